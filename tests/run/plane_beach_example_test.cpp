// A shortened copy of the plane-beach example (examples/plane-beach): the
// coupled run goes to its end with status 0 through three steering cycles,
// and its flow, wave-forcing and wave-model outputs open in h5py with the
// times the run wrote them at.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "program_fixture.hpp"

namespace {

namespace fs = std::filesystem;

class PlaneBeachExample : public qel::runtest::program_fixture {
protected:
    PlaneBeachExample() : program_fixture("qel_plane_beach_example_") {}

    // The example's files in the scratch folder, the run cut to `hours`.
    void copy_example(double hours) {
        const std::string h = std::to_string(hours);
        program_fixture::copy_example("plane-beach", "plane_beach.qecards",
                                      {{"DURATION_RUN [^\n]*", "DURATION_RUN " + h + " hrs"},
                                       {"TIME_LIST_1 [^\n]*", "TIME_LIST_1 1 0.0 " + h + " 0.5"}});
    }
};

TEST_F(PlaneBeachExample, ShortCoupledRunEndsNormallyAndItsOutputsOpenInH5py) {
    copy_example(1.5);
    ASSERT_EQ(run("plane_beach.qecards", 120), 0) << "see " << (dir_ / "stdout.txt");
    EXPECT_TRUE(has_line("stdout.txt", "*** QEL-Wave run succesful ***"));

    // The console says what happens: the flow's success line once, after the
    // last wave run and right before the end block; the wave model's option
    // table, record and column lines are in the log, not on the console.
    const std::vector<std::string> console = lines("stdout.txt");
    EXPECT_EQ(count("stdout.txt", "*** QEL-Flow run succesful ***"), 1);
    const long success = find(console, "*** QEL-Flow run succesful ***");
    long last_wave = -1;
    for (long k = 0; (k = find(console, "*** QEL-Wave run succesful ***", k)) >= 0; ++k) last_wave = k;
    EXPECT_GT(success, last_wave);
    EXPECT_EQ(find(console, "  END OF SIMULATION", success), success + 3);
    const std::string log_name = " Warnings: none. Diagnostic log: ";
    ASSERT_FALSE(console.empty());
    ASSERT_TRUE(console.back().starts_with(log_name)) << console.back();
    const std::string log = console.back().substr(log_name.size());
    long columns = 0;
    for (const std::string& l : lines(log)) columns += l.starts_with("Column ") ? 1 : 0;
    EXPECT_GT(columns, 3 * 100) << log;  // four wave runs over the 106 columns of the grid
    for (const std::string& l : console)
        for (const char* wave_line : {"Column ", "Average wave height", "iprp ", "inside time loop"})
            EXPECT_FALSE(l.starts_with(wave_line)) << l;
    for (const char* f : {"plane_beach_wse.h5", "plane_beach_vel.h5", "plane_beach_wave.h5",
                          "waves/plane_beach_waves_out.h5"})
        EXPECT_TRUE(fs::exists(dir_ / f)) << f;

    int code = 0;
    qel::testfiles::run_command("/usr/bin/python3 -c 'import h5py' 2>/dev/null", code);
    if (code != 0) GTEST_SKIP() << "h5py is not installed for /usr/bin/python3";
    write("read.py",
          "import h5py, numpy as np\n"
          "def times(f, path):\n"
          "    return ' '.join('%g' % t for t in f[path]['Times'][:])\n"
          "with h5py.File('plane_beach_wse.h5', 'r') as f:\n"
          "    s = f['Simulation']\n"
          "    eta = s['Water_Elevation']['Values'][-1]\n"
          "    print('wse', times(s, 'Water_Elevation'), np.all(np.isfinite(eta)))\n"
          "with h5py.File('plane_beach_vel.h5', 'r') as f:\n"
          "    v = f['Simulation']['Current_Velocity']['Values'][-1]\n"
          "    print('vel', v.shape[-1], np.all(np.isfinite(v)))\n"
          "with h5py.File('plane_beach_wave.h5', 'r') as f:\n"
          "    r = f['Simulation']['Wave_Rad_Str']['Values'][-1]\n"
          "    print('forcing', np.abs(r).max() > 0)\n"
          "with h5py.File('waves/plane_beach_waves_out.h5', 'r') as f:\n"
          "    h = f['Dataset']['Height']['Values'][-1]\n"
          "    print('height', '%.1f' % h.max())\n");
    const std::string out =
        qel::testfiles::run_command("cd '" + dir_.string() + "' && /usr/bin/python3 read.py 2>&1", code);
    ASSERT_EQ(code, 0) << out;
    EXPECT_NE(out.find("wse 0 0.5 1 1.5 True\n"), std::string::npos) << out;
    EXPECT_NE(out.find("vel 2 True\n"), std::string::npos) << out;
    EXPECT_NE(out.find("forcing True\n"), std::string::npos) << out;
    EXPECT_NE(out.find("height 1."), std::string::npos) << out;
}

}  // namespace
