// scripts/plot_water_level.py on the outputs of a short Cartesian run and a
// short mesh run: the map (dry cells and nodes left blank) and the time
// series at a point are written as PNG files (their pixels are not checked).
#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>
#include <string>

#include "program_fixture.hpp"
#include "support/test_command.hpp"

namespace {

namespace fs = std::filesystem;

const std::string script =
    (fs::path(QEL_FIXTURES) / "../../scripts/plot_water_level.py").lexically_normal().string();

// A 4 x 2 mesh of squares of 100 m split into triangles, its bed rising from
// 2 m deep in the west to 0.5 m above datum in the east, closed all round.
std::string small_2dm() {
    std::ostringstream f;
    f << "MESH2D\n";
    const int nx = 4, ny = 2;
    const auto node = [](int i, int j) { return 1 + i + j * (nx + 1); };
    int e = 0;
    for (int j = 0; j < ny; ++j)
        for (int i = 0; i < nx; ++i) {
            f << "E3T " << ++e << ' ' << node(i, j) << ' ' << node(i + 1, j) << ' ' << node(i + 1, j + 1)
              << " 1\n";
            f << "E3T " << ++e << ' ' << node(i, j) << ' ' << node(i + 1, j + 1) << ' ' << node(i, j + 1)
              << " 1\n";
        }
    for (int j = 0; j <= ny; ++j)
        for (int i = 0; i <= nx; ++i)
            f << "ND " << node(i, j) << ' ' << 100 * i << ' ' << 100 * j << ' ' << 2.0 - 0.625 * i << '\n';
    return f.str();
}

// The mesh above without the two eastern squares of its northern row: an L
// whose extent holds the corner it lacks.
std::string l_shaped_2dm() {
    std::ostringstream f;
    f << "MESH2D\n";
    const auto node = [](int i, int j) { return j < 2 ? 1 + i + j * 5 : 11 + i; };
    int e = 0;
    for (int j = 0; j < 2; ++j)
        for (int i = 0; i < (j == 0 ? 4 : 2); ++i) {
            f << "E3T " << ++e << ' ' << node(i, j) << ' ' << node(i + 1, j) << ' ' << node(i + 1, j + 1)
              << " 1\n";
            f << "E3T " << ++e << ' ' << node(i, j) << ' ' << node(i + 1, j + 1) << ' ' << node(i, j + 1)
              << " 1\n";
        }
    for (int j = 0; j <= 2; ++j)
        for (int i = 0; i <= (j < 2 ? 4 : 2); ++i)
            f << "ND " << node(i, j) << ' ' << 100 * i << ' ' << 100 * j << ' ' << 2.0 - 0.625 * i << '\n';
    return f.str();
}

class PlotScript : public qel::runtest::program_fixture {
protected:
    PlotScript() : program_fixture("qel_plot_") {}
    void SetUp() override {
        program_fixture::SetUp();
        int code = 0;
        qel::testfiles::run_command("/usr/bin/python3 -c 'import h5py, matplotlib' 2>/dev/null", code);
        if (code != 0) GTEST_SKIP() << "h5py or matplotlib is not installed for /usr/bin/python3";
        ASSERT_TRUE(fs::exists(script)) << script;
    }
    // Runs the script in the scratch folder; returns its exit status.
    int plot(const std::string& args, std::string& out) {
        int code = 0;
        out = qel::testfiles::run_command("cd '" + dir_.string() + "' && '" + script + "' " + args + " 2>&1",
                                          code);
        return code;
    }
    static std::string cards(const std::string& grid) {
        return "QEL_VERSION 4.1\nGRID_FILE " + grid +
               "\nHYDRO_TIMESTEP 300\nDURATION_RUN 1 hrs\nRAIN_VALUE 0.1 m/hr\n"
               "TIME_LIST_1 1 0 1 0.5\nWSE_OUT_TIMES_LIST 1\nVEL_OUT_TIMES_LIST 1\nEND_PARAMETERS\n";
    }
    bool png(const std::string& name) const {
        const fs::path p = dir_ / name;
        return fs::exists(p) && fs::file_size(p) > 1000;
    }
};

TEST_F(PlotScript, MapAndSeriesOfACartesianRun) {
    write("basin.cart", qel::runtest::basin_cart());
    write("c.qecards", cards("basin.cart"));
    ASSERT_EQ(run("c.qecards"), 0);
    std::string out;
    EXPECT_EQ(plot("c_wse.h5 basin.cart", out), 0) << out;
    EXPECT_TRUE(png("c_wse_Water_Elevation_1h.png")) << out;
    // the time of the map is in its name: a second map does not replace the first
    EXPECT_EQ(plot("c_wse.h5 basin.cart --time 0.5", out), 0) << out;
    EXPECT_EQ(out, "c_wse_Water_Elevation_0.5h.png\n");
    EXPECT_TRUE(png("c_wse_Water_Elevation_1h.png")) << out;
    EXPECT_EQ(plot("c_vel.h5 basin.cart --dataset Current_Velocity --time 0.5 --out v.png", out), 0) << out;
    EXPECT_TRUE(png("v.png")) << out;
    EXPECT_EQ(plot("c_wse.h5 basin.cart --series 150 150", out), 0) << out;
    EXPECT_TRUE(png("c_wse_Water_Elevation_series_150_150.png")) << out;
    // a grid of another size is refused with a message, not a wrong picture
    write("other.cart", qel::runtest::channel_cart(3, 3, 10.0f, 1.0f));
    EXPECT_NE(plot("c_wse.h5 other.cart --out bad.png", out), 0);
    EXPECT_NE(out.find("the grid other.cart has 9 cells"), std::string::npos) << out;
    EXPECT_FALSE(fs::exists(dir_ / "bad.png"));
}

TEST_F(PlotScript, MapWithDryNodesAndSeriesOfAMeshRun) {
    write("m.2dm", small_2dm());
    write("m.qecards", cards("m.2dm"));
    ASSERT_EQ(run("m.qecards"), 0);
    std::string out;
    EXPECT_EQ(plot("m_wse.h5 m.2dm --time 0", out), 0) << out;
    EXPECT_TRUE(png("m_wse_Water_Elevation_0h.png")) << out;
    EXPECT_EQ(plot("m_vel.h5 m.2dm --dataset Current_Velocity --series 50 50", out), 0) << out;
    EXPECT_TRUE(png("m_vel_Current_Velocity_series_50_50.png")) << out;
    // a series at another point is a picture of its own
    EXPECT_EQ(plot("m_vel.h5 m.2dm --dataset Current_Velocity --series 250 150", out), 0) << out;
    EXPECT_TRUE(png("m_vel_Current_Velocity_series_250_150.png")) << out;
    EXPECT_TRUE(png("m_vel_Current_Velocity_series_50_50.png")) << out;
}

// Asked of a place the grid does not hold, the script says so: a box with
// no node in it stops with the mesh's extent instead of drawing an empty
// map, and a series names its node and how far that lies from the point
// asked for, outside the grid or not.
TEST_F(PlotScript, AnEmptyBoxStopsAndASeriesSaysHowFarItsNodeLies) {
    write("m.2dm", small_2dm());
    write("m.qecards", cards("m.2dm"));
    ASSERT_EQ(run("m.qecards"), 0);
    std::string out;
    EXPECT_EQ(plot("m_wse.h5 m.2dm --box -12000 6000 8000 18000 --out empty.png", out), 1) << out;
    EXPECT_EQ(out,
              "plot_water_level.py: no node of m.2dm lies in the box x -12000 to 6000, y 8000 to 18000 m; "
              "its nodes span x 0.0 to 400.0, y 0.0 to 200.0 m\n");
    EXPECT_FALSE(fs::exists(dir_ / "empty.png"));
    EXPECT_EQ(plot("m_wse.h5 m.2dm --box 150 250 -50 50 --out part.png", out), 0) << out;
    EXPECT_TRUE(png("part.png")) << out;

    EXPECT_EQ(plot("m_wse.h5 m.2dm --series 110 90", out), 0) << out;
    EXPECT_EQ(out,
              "Series at node 7 at 100.0, 100.0 m, 14.1 m from the point asked for (110, 90)\n"
              "m_wse_Water_Elevation_series_110_90.png\n");
    EXPECT_EQ(plot("m_wse.h5 m.2dm --series 410 -30", out), 0) << out;
    EXPECT_EQ(out,
              "Series at node 5 at 400.0, 0.0 m, 31.6 m from the point asked for (410, -30), which lies "
              "outside the grid (x 0.0 to 400.0, y 0.0 to 200.0 m)\n"
              "m_wse_Water_Elevation_series_410_-30.png\n");

    // a point within the mesh's extent but in none of its elements: the
    // north-east corner of an L-shaped mesh
    write("l.2dm", l_shaped_2dm());
    write("l.qecards", cards("l.2dm"));
    ASSERT_EQ(run("l.qecards"), 0);
    EXPECT_EQ(plot("l_wse.h5 l.2dm --series 370 160", out), 0) << out;
    EXPECT_EQ(out,
              "Series at node 10 at 400.0, 100.0 m, 67.1 m from the point asked for (370, 160), which lies "
              "outside the grid (in no element of it)\n"
              "l_wse_Water_Elevation_series_370_160.png\n");
    EXPECT_EQ(plot("l_wse.h5 l.2dm --series 150 150", out), 0) << out;
    EXPECT_EQ(out.find("outside"), std::string::npos) << out;

    // on a Cartesian grid the same, by cell centres
    write("basin.cart", qel::runtest::basin_cart());
    write("c.qecards", cards("basin.cart"));
    ASSERT_EQ(run("c.qecards"), 0);
    EXPECT_EQ(plot("c_wse.h5 basin.cart --box 1000 2000 1000 2000", out), 1) << out;
    EXPECT_NE(out.find("no cell centre of basin.cart lies in the box"), std::string::npos) << out;
}

// What the maps show: a vector dataset is named as its magnitude, and a
// signed change (Morphology_Change, or any dataset with --diverging) takes a
// diverging colour map whose range is even about 0; a level keeps its
// sequential map.
TEST_F(PlotScript, VectorsAreLabelledAsMagnitudesAndChangesDivergeAboutZero) {
    write("check.py",
          "import importlib.util, numpy as np\n"
          "spec = importlib.util.spec_from_file_location('plot', '" +
              script +
              "')\n"
              "p = importlib.util.module_from_spec(spec)\n"
              "spec.loader.exec_module(p)\n"
              "print(p.drawn_name('Current_Velocity', True), '|', p.drawn_name('Depth', False))\n"
              "v = np.array([-0.02, 0.5, -999.0, 0.0])\n"
              "dry = v <= -998.0\n"
              "print(p.map_colours('Morphology_Change', v, dry))\n"
              "print(p.map_colours('Water_Elevation', v, dry))\n"
              "print(p.map_colours('Water_Elevation', v, dry, True))\n"
              "print(p.map_colours('Morphology_Change', np.zeros(3), np.zeros(3, bool)))\n");
    int code = 0;
    const std::string out =
        qel::testfiles::run_command("cd '" + dir_.string() + "' && /usr/bin/python3 check.py 2>&1", code);
    ASSERT_EQ(code, 0) << out;
    EXPECT_EQ(out,
              "Current_Velocity magnitude | Depth\n"
              "{'cmap': 'RdBu_r', 'vmin': -0.5, 'vmax': 0.5}\n"
              "{'cmap': 'viridis'}\n"
              "{'cmap': 'RdBu_r', 'vmin': -0.5, 'vmax': 0.5}\n"
              "{'cmap': 'RdBu_r', 'vmin': -1.0, 'vmax': 1.0}\n");
}

}  // namespace
