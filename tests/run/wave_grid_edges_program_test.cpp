// Where the wave grid and the flow grid part, through the program: a 1:50
// beach (10 m deep at x = 0, dry above x = 500 m) coupled with the waves of
// the plane-beach example (Hs 1 m, Tp 10 s, 10 degrees), wave grids larger
// or smaller than the flow grid, on Cartesian grids and on a mesh of quads
// and triangles.
#include <hdf5.h>

#include <cmath>
#include <filesystem>
#include <numbers>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "program_fixture.hpp"

namespace qel::runtest {
namespace {

// The flow grid, the wave grid on it and the run.
struct coupled_case {
    bool mesh = false;
    int nx = 27, ny = 7;
    double dx = 20.0, dy = 50.0;
    bool cross_shore = false;  // the south and north rows as cross-shore boundaries
    int wni = 54, wnj = 14;
    double wdx = 10.0, wdy = 25.0, wx0 = 0.0, wy0 = 0.0;
    // GRID_ANGLE (clockwise, deg) and the wave grid's turn against the flow
    // grid (counter-clockwise, deg); with either, (wx0, wy0) is the wave
    // grid's origin in the flow grid's frame and its bed the beach's there
    double angle = 0.0, wave_turn = 0.0;
    double level = 0.6;  // held along the seaward edge
    double hours = 0.5, ramp = 0.25, interval = 0.25;
};

double beach_depth(double x) {
    return 10.0 - x / 50.0;
}

class WaveGridEdges : public program_fixture {
protected:
    WaveGridEdges() : program_fixture("qel_wave_edges_") {}

    void write_case(const coupled_case& c) {
        std::ostringstream cards;
        cards << "QEL_VERSION 4.1\n";
        if (c.mesh) {
            // quads in the west half, each square of the east half two triangles;
            // node string 1 the seaward edge
            std::ostringstream m;
            m << "MESH2D\n";
            const auto node = [&](int i, int j) { return 1 + i + j * (c.nx + 1); };
            int e = 0;
            for (int j = 0; j < c.ny; ++j)
                for (int i = 0; i < c.nx; ++i) {
                    const int a = node(i, j), b = node(i + 1, j), d = node(i + 1, j + 1), f = node(i, j + 1);
                    if (i < c.nx / 2) {
                        m << "E4Q " << ++e << " " << a << " " << b << " " << d << " " << f << " 1\n";
                    } else {
                        m << "E3T " << ++e << " " << a << " " << b << " " << d << " 1\n";
                        m << "E3T " << ++e << " " << a << " " << d << " " << f << " 1\n";
                    }
                }
            for (int j = 0; j <= c.ny; ++j)
                for (int i = 0; i <= c.nx; ++i)
                    m << "ND " << node(i, j) << " " << c.dx * i << " " << c.dy * j << " "
                      << beach_depth(c.dx * i) << "\n";
            m << "NS";
            for (int j = 0; j <= c.ny; ++j) m << " " << (j == c.ny ? -node(0, j) : node(0, j));
            m << "\n";
            write("grid.2dm", m.str());
            cards << "GRID_FILE grid.2dm\n";
        } else {
            write("grid.cart",
                  beach_cart(c.nx, c.ny, c.dx, c.dy, [&](int i) { return beach_depth((i - 0.5) * c.dx); }));
            std::ostringstream bid;
            bid << (c.cross_shore ? 3 : 1) << "\n" << c.ny << "\n";
            for (int j = 0; j < c.ny; ++j) bid << 1 + j * c.nx << (j + 1 < c.ny ? " " : "\n");
            if (c.cross_shore)
                for (int row : {0, c.ny - 1}) {
                    bid << c.nx << "\n";
                    for (int i = 0; i < c.nx; ++i) bid << 1 + i + row * c.nx << (i + 1 < c.nx ? " " : "\n");
                }
            write("grid.bid", bid.str());
            cards << "GRID_FILE grid.cart\n";
        }
        const bool turned = c.angle != 0.0 || c.wave_turn != 0.0;
        if (turned) cards << "GRID_ANGLE " << c.angle << "\n";
        cards << "HYDRO_TIMESTEP 10 sec\nDURATION_RUN " << c.hours << " hrs\nDURATION_RAMP " << c.ramp
              << " hrs\nDRYING_DEPTH 0.05\nWAVE_SIM_FILE waves/w.sim\nSTEERING_INTERVAL " << c.interval
              << " hrs\nBOTTOM_FRICTION_COEF_CONSTANT 0.01\nWAVE-CURRENT_MEAN_STRESS QUAD\n"
              << "BOUNDARY_BEGIN\n"
              << (c.mesh ? "NODESTRING grid.2dm 1\n" : "CELLSTRING grid.bid 1\n")
              << "WSE_BEGIN\nWSE_CONSTANT " << c.level << "\nEND\nBOUNDARY_END\n";
        if (c.cross_shore) cards << "CROSS-SHORE_CELLSTRING grid.bid 2\nCROSS-SHORE_CELLSTRING grid.bid 3\n";
        cards << "END_PARAMETERS\n";
        write("case.qecards", cards.str());

        // the flow grid's i axis on the map (counter-clockwise from east) and
        // the wave grid's; a point of the flow grid's frame on the map
        const double deg = std::numbers::pi / 180.0;
        const double fa = -c.angle * deg, wa = fa + c.wave_turn * deg;
        const auto to_map = [&](double xf, double yf, double& xm, double& ym) {
            xm = xf * std::cos(fa) - yf * std::sin(fa);
            ym = xf * std::sin(fa) + yf * std::cos(fa);
        };
        double ox = c.wx0, oy = c.wy0;
        if (turned) to_map(c.wx0, c.wy0, ox, oy);
        std::ostringstream sim;
        sim << "QEL       " << ox << " " << oy << " " << (turned ? std::fmod(wa / deg + 360.0, 360.0) : 0.0)
            << "\nOPTS  w.opt\nDEP   w.dep\nSPEC  w.spc\nKOLF  w.h5\n";
        write("waves/w.sim", sim.str());
        const fs::path beach =
            (fs::path(QEL_FIXTURES) / "../../examples/plane-beach/waves").lexically_normal();
        fs::copy_file(beach / "plane_beach.opt", dir_ / "waves/w.opt");
        fs::copy_file(beach / "plane_beach.spc", dir_ / "waves/w.spc");
        std::ostringstream dep;
        dep << c.wni << " " << c.wnj << " " << c.wdx << " " << c.wdy << "\n";
        for (int j = 1; j <= c.wnj; ++j)
            for (int i = 1; i <= c.wni; ++i) {
                // the beach at the wave cell's centre, across the flow grid's shore
                const double xl = (i - 0.5) * c.wdx, yl = (j - 0.5) * c.wdy;
                const double xm = ox + xl * std::cos(wa) - yl * std::sin(wa);
                const double ym = oy + xl * std::sin(wa) + yl * std::cos(wa);
                const double xf = turned ? xm * std::cos(fa) + ym * std::sin(fa) : c.wx0 + xl;
                dep << beach_depth(xf) << (i < c.wni ? " " : "\n");
            }
        write("waves/w.dep", dep.str());
    }

    // The last record of a scalar dataset of the wave model's file.
    std::vector<float> last_record(const std::string& path) const {
        std::vector<float> v;
        const hid_t f = H5Fopen((dir_ / "waves/w_out.h5").string().c_str(), H5F_ACC_RDONLY, H5P_DEFAULT);
        if (f < 0) return v;
        const hid_t d = H5Dopen2(f, (path + "/Values").c_str(), H5P_DEFAULT);
        if (d >= 0) {
            const hid_t s = H5Dget_space(d);
            hsize_t dims[2] = {0, 0};
            if (H5Sget_simple_extent_ndims(s) == 2 && H5Sget_simple_extent_dims(s, dims, nullptr) == 2 &&
                dims[0] > 0) {
                hsize_t start[2] = {dims[0] - 1, 0}, count[2] = {1, dims[1]};
                H5Sselect_hyperslab(s, H5S_SELECT_SET, start, nullptr, count, nullptr);
                const hid_t ms = H5Screate_simple(2, count, nullptr);
                v.assign(dims[1], 0.0f);
                if (H5Dread(d, H5T_NATIVE_FLOAT, ms, s, H5P_DEFAULT, v.data()) < 0) v.clear();
                H5Sclose(ms);
            }
            H5Sclose(s);
            H5Dclose(d);
        }
        H5Fclose(f);
        return v;
    }

    std::string diag() const {
        std::ifstream in(dir_ / "QEL_DIAG.txt");
        std::stringstream t;
        t << in.rdbuf();
        return t.str();
    }
};

// A wave grid over and beyond the flow grid on every side: every wave cell
// of the sea, beyond the open edge, beyond the closed sides at any distance
// and inside the flow's edge cells beyond their centres, gets the sea's
// level, on a Cartesian grid and on a mesh alike.
TEST_F(WaveGridEdges, EveryWaveCellOfTheSeaGetsTheSeaLevel) {
    for (bool mesh : {false, true}) {
        SCOPED_TRACE(mesh ? "mesh" : "Cartesian");
        clear();
        coupled_case c;
        c.mesh = mesh;
        // 100 m beyond the flow grid (540 x 350 m) on every side
        c.wx0 = -100.0;
        c.wy0 = -100.0;
        c.wni = 74;
        c.wnj = 22;
        write_case(c);
        ASSERT_EQ(run("case.qecards"), 0) << diag();
        const std::vector<float> wl = last_record("Dataset/Water_Level");
        ASSERT_EQ(wl.size(), static_cast<std::size_t>(c.wni * c.wnj));
        const auto at = [&](int i, int j) { return wl[static_cast<std::size_t>(i - 1 + c.wni * (j - 1))]; };
        // every column of the sea (x up to 395 m, at least 2 m of water)
        // at the level of its middle row's cell, inside the flow grid
        for (int i = 1; i <= 50; ++i) {
            const float sea = at(i, 11);
            ASSERT_GT(sea, 0.5f) << i;
            for (int j = 1; j <= c.wnj; ++j)
                EXPECT_NEAR(at(i, j), sea, 0.01f) << "wave cell " << i << "," << j;
        }
    }
}

// The wave cells of a flow grid with closed sides under a wave grid of half
// its cells: the wave rows inside the flow's wall rows, beyond the cell
// centres, get the flow's level, not 0.
TEST_F(WaveGridEdges, WaveRowsInsideTheWallRowsGetTheFlowLevel) {
    coupled_case c;  // 27 x 7 cells of 20 x 50 m, waves 54 x 14 of 10 x 25 m
    write_case(c);
    ASSERT_EQ(run("case.qecards"), 0) << diag();
    const std::vector<float> wl = last_record("Dataset/Water_Level");
    ASSERT_EQ(wl.size(), static_cast<std::size_t>(c.wni * c.wnj));
    for (int i = 1; i <= 40; ++i) {  // x up to 395 m
        const float inner = wl[static_cast<std::size_t>(i - 1 + c.wni * 6)];
        ASSERT_GT(inner, 0.5f);
        for (int j : {1, c.wnj})
            EXPECT_NEAR(wl[static_cast<std::size_t>(i - 1 + c.wni * (j - 1))], inner, 0.01f) << i;
    }
}

// A wave grid that ends 100 m inside the flow grid's offshore edge leaves
// the flow cells beyond the extrapolation distance (50 m, twice the wave
// rows) without waves: the run says how many and which lies farthest.
TEST_F(WaveGridEdges, WaveGridStoppingShortIsSaid) {
    coupled_case c;
    c.nx = 53;
    c.ny = 14;
    c.dx = 10.0;
    c.dy = 25.0;
    c.level = 0.0;
    c.wx0 = 100.0;
    c.wni = 86;
    c.wdx = 5.0;
    c.hours = 0.01;
    write_case(c);
    ASSERT_EQ(run("case.qecards"), 0) << diag();
    // columns x = 5 .. 45 m: 57.5 to 97.5 m from the wave grid's first centres
    EXPECT_TRUE(
        has_line("QEL_DIAG.txt", "WARNING: 70 wet flow cells lie outside the wave grid beyond its reach"))
        << diag();
    EXPECT_TRUE(has_line("QEL_DIAG.txt", "  height 0, breaking and forcing 0, period 1 s"));
    EXPECT_TRUE(
        has_line("QEL_DIAG.txt",
                 "  The farthest, flow cell 1 at x = 5.0, y = 12.5 (m), lies 97.5 m from the wave grid's "
                 "nearest cell"));

    // the same wave grid reaching the offshore edge: no warning
    clear();
    c.wx0 = 0.0;
    c.wni = 106;
    write_case(c);
    ASSERT_EQ(run("case.qecards"), 0) << diag();
    EXPECT_EQ(diag().find("beyond its reach"), std::string::npos);
}

// A plain spectrum file of two dated records read by five wave runs: it
// starts again after its last record, and every wave run prints the id of
// the record it took, never a date no record has.
TEST_F(WaveGridEdges, DatedRecordsKeepTheirIdsWhenTheFileStartsAgain) {
    coupled_case c;
    c.hours = 0.2;
    c.interval = 0.05;
    c.ramp = 0.0;
    write_case(c);
    std::vector<std::string> spc = lines("waves/w.spc");
    ASSERT_GT(spc.size(), 4u);
    std::string text = spc[0] + "\n" + spc[1] + "\n";
    for (const char* id : {"202601010000", "202601010300"}) {
        text += std::string(id) + " 0 0 0.1 0\n";
        for (std::size_t k = 3; k < spc.size(); ++k) text += spc[k] + "\n";
    }
    write("waves/w.spc", text);
    ASSERT_EQ(run("case.qecards"), 0) << diag();
    std::vector<std::string> shown;
    for (const std::string& l : lines("QEL_DIAG.txt"))
        if (l.rfind("Wave Input Index =", 0) == 0) shown.push_back(l);
    const std::vector<std::string> expect = {
        "Wave Input Index = 202601010000", "Wave Input Index = 202601010300",
        "Wave Input Index = 202601010000", "Wave Input Index = 202601010300",
        "Wave Input Index = 202601010000"};
    EXPECT_EQ(shown, expect);
}

// Cross-shore boundaries beyond a wave grid narrower than the flow grid,
// beside the surf zone: the run stops at the first wave run, naming the
// boundary, instead of crawling with a falling step; the same case with a
// wave grid over the whole flow grid runs to its end.
TEST_F(WaveGridEdges, CrossShoreBoundaryOutsideTheWaveGridStopsAtOnce) {
    coupled_case c;
    c.nx = 53;
    c.ny = 14;
    c.dx = 10.0;
    c.dy = 25.0;
    c.level = 0.0;
    c.cross_shore = true;
    c.wdx = 5.0;
    c.wni = 106;
    c.wnj = 10;
    c.wy0 = 50.0;  // rows 3 to 12 of the flow grid
    c.hours = 0.25;
    c.interval = 0.125;
    write_case(c);
    EXPECT_EQ(run("case.qecards"), 1);
    const std::string log = diag();
    EXPECT_NE(
        log.find("ERROR: The cross-shore boundary (CROSS-SHORE_CELLSTRING grid.bid 2) lies outside the wave "
                 "grid beside the surf zone"),
        std::string::npos)
        << log;
    EXPECT_EQ(log.find("ntime="), std::string::npos) << "stopped before the first flow step";

    clear();
    c.wy0 = 0.0;
    c.wnj = 14;
    write_case(c);
    EXPECT_EQ(run("case.qecards"), 0) << diag();
    EXPECT_EQ(diag().find("cross-shore boundary ("), std::string::npos);
}

// A flow grid turned 30 degrees with cross-shore strings on both sides,
// under a wave grid turned 12 degrees against it that leaves the offshore
// end of the north string outside (the forcing along it ends part way),
// the waves ramped in over 72 s: every step runs at the set 10 s, where the
// outer iterations used to swing at the faces whose balance sends the
// longshore current out while the flow beside them barely came in (the
// step fell to 0.078 s and the run stopped, divergent, at 270 s).
TEST_F(WaveGridEdges, CrossShoreStringsUnderATurnedWaveGridRunAtTheSetStep) {
    coupled_case c;
    c.nx = 106;
    c.ny = 10;
    c.dx = 5.0;
    c.dy = 25.0;
    c.level = 0.0;
    c.cross_shore = true;
    c.angle = 30.0;
    c.wave_turn = 12.0;
    c.wni = 130;
    c.wnj = 14;
    c.wdx = 5.0;
    c.wdy = 25.0;
    c.wx0 = -30.0;
    c.wy0 = -150.0;
    c.hours = 0.1;
    c.ramp = 0.02;
    c.interval = 0.05;
    write_case(c);
    ASSERT_EQ(run("case.qecards"), 0) << diag();
    const std::string log = diag();
    EXPECT_EQ(log.find("Model is divergent"), std::string::npos);
    int steps = 0;
    const std::vector<std::string> out = lines("QEL_DIAG.txt");
    for (const std::string& l : out)
        if (l.rfind("ntime=", 0) == 0) {
            ++steps;
            EXPECT_NE(l.find("dt=  10.000"), std::string::npos) << l;
        }
    EXPECT_EQ(steps, 36);
    // The strings' outflow faces carry what their cells gave up: the run
    // keeps its water (1e-5 of the exchange).
    EXPECT_LT(std::fabs(summary_value(out, "   Error share of the exchange (%):")), 1e-3) << log;
}

}  // namespace
}  // namespace qel::runtest
