// Two coupled runs started in one folder at once write files of one name
// (the default log, the wave model's files of the working folder such as
// "setup.wav", the flow-to-wave table of a mesh and its cache,
// "Poly2cart.xyz"): a run that would write a file the other still writes
// ends at its set-up naming it, and the other finishes. Whichever runs
// leaves those files whole: they are written under temporary names of its
// own, so no run renames away another's temporary file.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "program_fixture.hpp"

namespace {

namespace fs = std::filesystem;

class TwoRunsOneFolder : public qel::runtest::program_fixture {
protected:
    TwoRunsOneFolder() : program_fixture("qel_two_runs_") {}

    // The strip mesh of 20 x 2 squares of 100 m, 2 m deep, and over it a
    // wave grid of 40 x 4 cells of 50 m in `folder`, with a narrow spectrum
    // from the west.
    void write_case(const std::string& folder) {
        std::ostringstream dep, spc;
        dep << "40 4 50 50\n";
        for (int j = 1; j <= 4; ++j)
            for (int i = 1; i <= 40; ++i) dep << 2.0 << (i < 40 ? " " : "\n");
        write(folder + "/strip.dep", dep.str());
        write(folder + "/strip.sim",
              "QEL       0.0 0.0 0.0\nOPTS  strip.opt\nDEP   strip.dep\nSPEC  strip.spc\n");
        write(folder + "/strip.opt", "0 0 1 1 0 0 0 0 0 0 0.0 0.0 0.5 0.3 2 0 0 0 0 0 0 1 1 0 0\n0\n");
        spc << "34 35\n";
        for (int f = 0; f < 34; ++f) spc << 0.04 + 0.01 * f << (f < 33 ? " " : "\n");
        spc << "1 0 0 0.1 0\n";
        for (int f = 0; f < 34; ++f)
            for (int d = 1; d <= 35; ++d) spc << (d == 18 && f == 9 ? 0.5 : 0.0) << (d < 35 ? " " : "\n");
        write(folder + "/strip.spc", spc.str());
    }
    static std::string cards(const std::string& folder) {
        return "GRID_FILE strip.2dm\nHYDRO_TIMESTEP 60 sec\nDURATION_RUN 0.25 hrs\nWAVE_SIM_FILE " + folder +
               "/strip.sim\nSTEERING_INTERVAL 0.25 hrs\nEND_PARAMETERS\n";
    }
};

TEST_F(TwoRunsOneFolder, CoupledMeshRunsStartedAtOnceBothFinish) {
    write("strip.2dm", qel::testgrid::strip_mesh(""));
    write_case("wa");
    write_case("wb");
    write("a.qecards", cards("wa"));
    write("b.qecards", cards("wb"));
    // A few pairs, each started together, so that their writes of the
    // shared files fall at the same moments.
    for (int round = 1; round <= 3; ++round) {
        SCOPED_TRACE(round);
        // each round builds the tables again
        for (const auto& e : fs::directory_iterator(dir_))
            if (e.path().extension() == ".bin" || e.path().filename() == "Poly2cart.xyz")
                fs::remove(e.path());
        const std::string exe = std::string("timeout 120 '") + QEL_EXE + "' ";
        const std::string cmd = "cd '" + dir_.string() + "' && (" + exe +
                                "a.qecards </dev/null >a.txt 2>&1 & pa=$!; " + exe +
                                "b.qecards </dev/null >b.txt 2>&1 & pb=$!; wait $pa; ra=$?; wait $pb; " +
                                "echo $ra $? >status.txt)";
        ASSERT_EQ(std::system(cmd.c_str()), 0);
        const std::vector<std::string> status = lines("status.txt");
        ASSERT_EQ(status.size(), 1u);
        // each finished, or ended at its set-up as the other held a file
        // (when the two met), and one at least finished
        const std::string a = qel::testfiles::file_text(dir_ / "a.txt"),
                          b = qel::testfiles::file_text(dir_ / "b.txt");
        EXPECT_TRUE(status[0] == "0 0" || status[0] == "0 1" || status[0] == "1 0") << a << b;
        if (status[0] == "1 0") {
            EXPECT_NE(a.find(" is in use by another run: "), std::string::npos) << a;
        }
        if (status[0] == "0 1") {
            EXPECT_NE(b.find(" is in use by another run: "), std::string::npos) << b;
        }
        // both wrote their table listing whole: one line per wave cell
        EXPECT_EQ(lines("Poly2cart.xyz").size(), 160u);
        // and no temporary file is left behind
        for (const auto& e : fs::directory_iterator(dir_)) {
            const std::string name = e.path().filename().string();
            EXPECT_FALSE(name.ends_with(".tmp") || name.ends_with(".part") || name.ends_with(".writing"))
                << name;
        }
    }
}

}  // namespace
