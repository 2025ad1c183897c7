// End-to-end: a small tidal inlet (a sea in front of a wall with one open
// cell, a basin behind it, an M2 tide on the sea's west side) writes its
// water level, depth, current and speed into model-data files that open in
// h5dump and h5py without QEL, and the water-level map script draws a PNG
// from them. A run killed mid-way leaves every file it had written readable.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "program_fixture.hpp"

namespace {

namespace fs = std::filesystem;

constexpr int nx = 14, ny = 9;  // 100 m cells
constexpr int wall = 5, inlet_row = 5;

// Sea 4 m deep in columns 1-4, a wall in column 5 open at row 5 (3 m),
// basin 2 m deep in columns 6-14.
std::string inlet_cart() {
    std::string t = "GRID_NUMBER_CELLS_X " + std::to_string(nx) + "\nGRID_NUMBER_CELLS_Y " +
                    std::to_string(ny) + "\nGRID_RESOLUTION_X_BEGIN\n";
    for (int k = 0; k < nx; ++k) t += "100\n";
    t += "GRID_RESOLUTION_X_END\nGRID_RESOLUTION_Y_BEGIN\n";
    for (int k = 0; k < ny; ++k) t += "100\n";
    std::string depths, active;
    for (int j = 1; j <= ny; ++j)
        for (int i = 1; i <= nx; ++i) {
            const bool is_wall = i == wall && j != inlet_row;
            depths += i < wall ? "4.0\n" : i == wall ? "3.0\n" : "2.0\n";
            active += is_wall ? "0\n" : "1\n";
        }
    return t + "GRID_RESOLUTION_Y_END\nGRID_DEPTHS_BEGIN\n" + depths +
           "GRID_DEPTHS_END\nGRID_ACTIVITY_BEGIN\n" + active + "GRID_ACTIVITY_END\n";
}

// The west column as one cell string.
std::string west_bid() {
    std::string t = "1\n" + std::to_string(ny) + "\n";
    for (int j = 1; j <= ny; ++j) t += std::to_string((j - 1) * nx + 1) + (j < ny ? " " : "\n");
    return t;
}

std::string inlet_cards(const std::string& version, const std::string& duration, const std::string& times) {
    return "QEL_VERSION " + version +
           "\nGRID_FILE inlet.cart\nSTARTING_DATE_TIME 2020-01-01 00:00:00\n"
           "HYDRO_TIMESTEP 60 sec\nDURATION_RUN " +
           duration +
           "\nDURATION_RAMP 0.5 hrs\n"
           "BOUNDARY_BEGIN\nCELLSTRING west.bid 1\nTIDAL_BEGIN\nCONSTITUENT M2 0.5 0\nEND\nBOUNDARY_END\n" +
           times +
           "\nWSE_OUT_TIMES_LIST 1\nVEL_OUT_TIMES_LIST 1\n"
           "TOTAL_DEPTH_OUTPUT ON\nVEL_MAG_OUTPUT ON\nEND_PARAMETERS\n";
}

class TidalInletOutput : public qel::runtest::program_fixture {
protected:
    TidalInletOutput() : program_fixture("qel_tidal_inlet_output_") {}

    void SetUp() override {
        program_fixture::SetUp();
        write("inlet.cart", inlet_cart());
        write("west.bid", west_bid());
    }

    static std::string shell(const std::string& cmd, int& code) {
        return qel::testfiles::run_command(cmd + " 2>&1", code);
    }

    std::vector<fs::path> h5_files() const {
        std::vector<fs::path> out;
        for (const auto& e : fs::directory_iterator(dir_))
            if (e.path().extension() == ".h5") out.push_back(e.path());
        return out;
    }

    // True when /usr/bin/python3 imports every module named.
    static bool python_has(const std::string& modules) {
        int code = 0;
        shell("/usr/bin/python3 -c 'import " + modules + "'", code);
        return code == 0;
    }
};

// Runs a few lines of Python on `file` (bound to f, an open h5py.File).
std::string h5py_run(const std::string& file, const std::string& body, int& code) {
    const std::string cmd = "/usr/bin/python3 - 2>&1 <<'EOF'\nimport h5py\nf = h5py.File('" + file +
                            "', 'r')\n" + body + "\nEOF\n";
    return qel::testfiles::run_command(cmd, code);
}

TEST_F(TidalInletOutput, LevelAndCurrentFilesOpenWithoutQelAndPlotAWaterLevelMap) {
    write("inlet.qecards", inlet_cards("4.1", "2.0", "TIME_SERIES_1 5 0 0.5 1.0 1.5 2.0"));
    ASSERT_EQ(run("inlet.qecards", 120), 0) << fs::path(dir_ / "stderr.txt");
    const std::string wse = (dir_ / "inlet_wse.h5").string(), vel = (dir_ / "inlet_vel.h5").string();
    ASSERT_TRUE(fs::exists(wse));
    ASSERT_TRUE(fs::exists(vel));
    EXPECT_FALSE(fs::exists(dir_ / "inlet_sol.h5"));

    // Every file the run wrote opens in h5dump, data included.
    for (const fs::path& f : h5_files()) {
        int code = 0;
        const std::string out = shell("h5dump '" + f.string() + "' >/dev/null", code);
        EXPECT_EQ(code, 0) << f << "\n" << out;
    }
    int code = 0;
    std::string out = shell("h5dump -H '" + wse + "'", code);
    ASSERT_EQ(code, 0) << out;
    for (const char* g : {"GROUP \"Water_Elevation\"", "GROUP \"Total_Water_Depth\""})
        EXPECT_NE(out.find(g), std::string::npos) << g;
    out = shell("h5dump -H '" + vel + "'", code);
    ASSERT_EQ(code, 0) << out;
    for (const char* g : {"GROUP \"Current_Velocity\"", "GROUP \"Current_Magnitude\""})
        EXPECT_NE(out.find(g), std::string::npos) << g;

    if (!python_has("h5py, numpy")) GTEST_SKIP() << "h5py is not installed for /usr/bin/python3";
    // Five output times of every cell; the tide has come in through the
    // inlet (the basin stands above still water at 2 h, half an M2 quarter
    // period after the ramp), walls hold the null value, and the depth is
    // level plus bed depth.
    out = h5py_run(
        wse,
        "import numpy as np\n"
        "g = f['Simulation']\n"
        "eta, h = g['Water_Elevation/Values'][...], g['Total_Water_Depth/Values'][...]\n"
        "print('times', list(g['Water_Elevation/Times'][...]))\n"
        "print('shape', eta.shape)\n"
        "e = eta[-1].reshape(" +
            std::to_string(ny) + ", " + std::to_string(nx) +
            ")\n"
            "print('wall', e[0, 4], e[8, 4])\n"
            "print('basin_up', bool(e[:, 6:].min() > 0.01))\n"
            "ok = eta > -900\n"
            "print('depth', bool(np.allclose(h[ok] - eta[ok], np.where(np.arange(14) < 4, 4.0, "
            "np.where(np.arange(14) == 4, 3.0, 2.0))[np.tile(np.arange(14), 9)][None, :].repeat(5, 0)[ok], "
            "atol=1e-4)))",
        code);
    ASSERT_EQ(code, 0) << out;
    EXPECT_NE(out.find("times [0.0, 0.5, 1.0, 1.5, 2.0]"), std::string::npos) << out;
    EXPECT_NE(out.find("shape (5, 126)"), std::string::npos) << out;
    EXPECT_NE(out.find("wall -999.0 -999.0"), std::string::npos) << out;
    EXPECT_NE(out.find("basin_up True"), std::string::npos) << out;
    EXPECT_NE(out.find("depth True"), std::string::npos) << out;

    // Current: two components per cell; the magnitude is their length.
    out = h5py_run(vel,
                   "import numpy as np\n"
                   "g = f['Simulation']\n"
                   "u, s = g['Current_Velocity/Values'][...], g['Current_Magnitude/Values'][...]\n"
                   "print('shape', u.shape, s.shape)\n"
                   "ok = s > -900\n"
                   "print('mag', bool(np.allclose(np.hypot(u[..., 0], u[..., 1])[ok], s[ok], atol=1e-5)))\n"
                   "print('inlet_flows', bool(s[-1, 4 * 14 + 4] > 0.01))",
                   code);
    ASSERT_EQ(code, 0) << out;
    EXPECT_NE(out.find("shape (5, 126, 2) (5, 126)"), std::string::npos) << out;
    EXPECT_NE(out.find("mag True"), std::string::npos) << out;
    EXPECT_NE(out.find("inlet_flows True"), std::string::npos) << out;

    if (!python_has("matplotlib")) GTEST_SKIP() << "matplotlib is not installed for /usr/bin/python3";
    const fs::path script =
        fs::path(QEL_FIXTURES).parent_path().parent_path() / "scripts" / "plot_water_level.py";
    out = shell("cd '" + dir_.string() + "' && /usr/bin/python3 '" + script.string() + "' inlet_wse.h5 " +
                    std::to_string(nx) + " " + std::to_string(ny),
                code);
    ASSERT_EQ(code, 0) << out;
    std::ifstream png(dir_ / "inlet_wse.h5.png", std::ios::binary);
    std::string magic(8, '\0');
    png.read(magic.data(), 8);
    EXPECT_EQ(magic, std::string("\x89PNG\r\n\x1a\n", 8));
}

TEST_F(TidalInletOutput, OldCardVersionWritesOneSolutionFileOpenInH5py) {
    write("inlet.qecards", inlet_cards("3.7", "0.5", "TIME_SERIES_1 2 0 0.5"));
    ASSERT_EQ(run("inlet.qecards", 120), 0) << fs::path(dir_ / "stderr.txt");
    const std::string sol = (dir_ / "inlet_sol.h5").string();
    ASSERT_TRUE(fs::exists(sol));
    EXPECT_FALSE(fs::exists(dir_ / "inlet_wse.h5"));
    EXPECT_FALSE(fs::exists(dir_ / "inlet_vel.h5"));
    int code = 0;
    std::string out = shell("h5dump '" + sol + "' >/dev/null", code);
    EXPECT_EQ(code, 0) << out;
    if (!python_has("h5py")) GTEST_SKIP() << "h5py is not installed for /usr/bin/python3";
    out = h5py_run(
        sol,
        "g = f['Simulation']\n"
        "for n in ('Water_Elevation', 'Total_Water_Depth', 'Current_Velocity', 'Current_Magnitude'):\n"
        "    print(n, g[n]['Values'].shape[0], len(g[n]['Times']))",
        code);
    ASSERT_EQ(code, 0) << out;
    for (const char* n :
         {"Water_Elevation 2 2", "Total_Water_Depth 2 2", "Current_Velocity 2 2", "Current_Magnitude 2 2"})
        EXPECT_NE(out.find(n), std::string::npos) << n << "\n" << out;
}

// The run is killed with SIGKILL at chosen writes to its velocity file
// while it writes its output every third step (the probe of
// tests/tools/kill_at_write.c counts the writes; the instant is the same on
// any machine): every model-data file it leaves opens in h5dump with its
// data, and each group's values, maxima and minima hold as many records as
// its times count, or the next one too (a kill between the writes that lay
// down the record's extents: `Times` goes last).
TEST_F(TidalInletOutput, RunKilledMidwayLeavesEveryWrittenFileReadable) {
    write("inlet.qecards", inlet_cards("4.1", "2.0", "TIME_LIST_1 1 0.0 2.0 0.05"));
    const auto probed = [&](long at, long* counted) {
        for (const fs::path& f : h5_files()) fs::remove(f);
        const std::string count = (dir_ / "writes.txt").string();
        const std::string cmd = "cd '" + dir_.string() + "' && LD_PRELOAD='" + QEL_KILL_PROBE +
                                "' QEL_KILL_FILE=inlet_vel.h5 QEL_KILL_AT=" + std::to_string(at) +
                                " QEL_KILL_COUNT='" + count + "' '" + QEL_EXE +
                                "' inlet.qecards </dev/null >stdout.txt 2>stderr.txt";
        const int st = std::system(cmd.c_str());
        if (counted != nullptr) std::ifstream(count) >> *counted;
        return WIFEXITED(st) ? WEXITSTATUS(st) : -1;
    };
    long total = 0;
    ASSERT_EQ(probed(0, &total), 0);
    ASSERT_GT(total, 20);
    int checked = 0;
    for (long at : {1L, 2L, 3L, 5L, total / 3, total / 2, total / 2 + 1, total / 2 + 2, total - 1, total}) {
        ASSERT_EQ(probed(at, nullptr), 137) << "write " << at;
        for (const fs::path& f : h5_files()) {
            int code = 0;
            // h5dump's own account of what it could not read, without the dump.
            const std::string out =
                qel::testfiles::run_command("h5dump '" + f.string() + "' 2>&1 >/dev/null", code);
            EXPECT_EQ(code, 0) << f << " killed at write " << at << " to inlet_vel.h5\n" << out;
            ++checked;
        }
        if (!python_has("h5py")) continue;
        for (const char* file : {"inlet_wse.h5", "inlet_vel.h5"}) {
            if (!fs::exists(dir_ / file)) continue;
            int code = 0;
            const std::string out =
                h5py_run((dir_ / file).string(),
                         "g = f['Simulation']\n"
                         "for n in g:\n"
                         "    t = len(g[n]['Times'])\n"
                         "    print(n, all(k in (t, t + 1) for k in (g[n]['Values'].shape[0], "
                         "len(g[n]['Maxs']), len(g[n]['Mins']))))",
                         code);
            EXPECT_EQ(code, 0) << out;
            EXPECT_EQ(out.find("False"), std::string::npos) << file << " killed at write " << at << "\n"
                                                            << out;
        }
    }
    EXPECT_GT(checked, 0);
}

}  // namespace
