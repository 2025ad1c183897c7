// Nesting in a parent simulation: the parent's snapshot windows, the
// set-up of parents and stencils, and the levels and velocities the nested
// boundaries take from them.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "boundary/bnd_records.hpp"
#include "boundary/nest_init.hpp"
#include "boundary/nest_interp.hpp"
#include "boundary/parent_snapshots.hpp"
#include "boundary_test_support.hpp"
#include "control/line_reader.hpp"
#include "control/messages.hpp"
#include "control/time_calendar.hpp"
#include "grid/proj_convert.hpp"
#include "io/adcirc_solution.hpp"
#include "io/ts_file_writers.hpp"
#include "nest_fixture.hpp"

namespace qel {
namespace {

using bndtest::fatal_text;
using bndtest::temp_dir;

// The parent of the tests: 4 x 3 cells of 100 m, its level
//   eta(x, y, tau) = 0.1 + 0.001 x + 0.002 y + 0.05 tau^2
// at the cell centres, hourly for tau = 0..3 h of the parent's time, and its
// current (0.1 tau, -0.2) in its own axes.
float eta_at(float x, float y, double tau) {
    return 0.1f + 0.001f * x + 0.002f * y + 0.05f * static_cast<float>(tau * tau);
}
float centre_x(int k) {
    return 50.0f + 100.0f * static_cast<float>((k - 1) % 4);
}
float centre_y(int k) {
    return 50.0f + 100.0f * static_cast<float>((k - 1) / 4);
}

class ParentFiles : public ::testing::Test {
protected:
    void SetUp() override {
        nesttest::write_parent_grid(d.file("parent_grid.h5"), {100, 100, 100, 100}, {100, 100, 100},
                                    std::vector<int>(12, 1));
        nesttest::write_solution(d.file("parent_wse.h5"), "Simulation/Water_Elevation", {0, 1, 2, 3}, 12, 1,
                                 [](double t, int k, int) { return eta_at(centre_x(k), centre_y(k), t); });
        nesttest::write_solution(
            d.file("parent_vel.h5"), "Simulation/Current_Velocity", {0, 1, 2, 3}, 12, 2,
            [](double t, int, int c) { return c == 1 ? 0.1f * static_cast<float>(t) : -0.2f; });
    }

    // A parent record as the set-up leaves it, water-level window of order n.
    parent_sim parent(double offset, int n = 1) const {
        parent_sim p;
        p.ptype = 1;
        p.pwsefile = d.file("parent_wse.h5");
        p.pwsepath = "Simulation/Water_Elevation";
        p.pvelfile = d.file("parent_vel.h5");
        p.pvelpath = "Simulation/Current_Velocity";
        p.npts = p.pncells = 12;
        p.ptscale = 1.0f;
        p.pstarthrs = offset;
        p.porder = p.pvorder = n;
        p.ptimes.assign(static_cast<std::size_t>(n + 1), 0.0f);
        p.pwsesnap.resize(12, static_cast<std::size_t>(n + 1), 0.0f);
        p.pvtimes.assign(static_cast<std::size_t>(n + 1), 0.0f);
        p.pusnap.resize(12, static_cast<std::size_t>(n + 1), 0.0f);
        p.pvsnap.resize(12, static_cast<std::size_t>(n + 1), 0.0f);
        return p;
    }

    temp_dir d{"nest"};
};

struct window_case {
    double offset;
    int order;
    std::vector<float> times;   // model times at which the reader is called
    std::vector<float> window;  // held times afterwards
    int count;
};

TEST_F(ParentFiles, WindowMovesForwardWithTheModelTime) {
    const window_case cases[] = {
        {0.0, 1, {0.0f}, {0, 1}, 2},
        {0.0, 1, {0.0f, 0.5f, 1.0f}, {1, 2}, 3},  // reaching the second time counts as passing it
        {0.0, 1, {2.5f}, {2, 3}, 4},              // several snapshots in one call
        {-1.5, 1, {0.0f}, {-0.5f, 0.5f}, 3},      // a parent started before the child
        {1.0, 1, {0.0f}, {1, 2}, 2},              // ... or after it
        {0.0, 2, {0.0f}, {0, 1, 2}, 3},
        {0.0, 2, {1.2f}, {1, 2, 3}, 4},
        {0.0, 1, {3.0f}, {2, 3}, 4},  // the run ends at the parent's last snapshot: held
        {0.0, 1, {2.9f, 3.0f, 3.0f}, {2, 3}, 4},
    };
    for (const window_case& c : cases) {
        parent_sim p = parent(c.offset, c.order);
        for (float t : c.times) parent_wse_read(t, p);
        EXPECT_EQ(p.pcount_wse, c.count) << c.offset << " " << c.times.back();
        for (std::size_t j = 0; j < c.window.size(); ++j) {
            const int col = static_cast<int>(j) + 1;
            EXPECT_NEAR(p.ptimes(col), c.window[j], 1e-6) << c.offset << " " << c.times.back();
            // the values of the snapshot at parent time tau = model time - offset
            const double tau = c.window[j] - c.offset;
            for (int k : {1, 7, 12})
                EXPECT_NEAR(p.pwsesnap(k, col), eta_at(centre_x(k), centre_y(k), tau), 1e-5);
        }
    }
}

TEST_F(ParentFiles, RunPastTheParentOrAnUnknownFormatEndsTheRun) {
    parent_sim p = parent(0.0);
    EXPECT_EQ(fatal_text([&] { parent_wse_read(3.5f, p); }),
              "ERROR: Dataset not found:\nWater Elevation\n   File:\n" + d.file("parent_wse.h5") +
                  "\n Path:\nSimulation/Water_Elevation");
    // A run held at the end fails as soon as it goes on.
    parent_sim q = parent(0.0);
    parent_wse_read(3.0f, q);
    EXPECT_NE(fatal_text([&] { parent_wse_read(3.1f, q); }).find("Dataset not found"), std::string::npos);
    parent_sim r = parent(0.0);
    r.pwsefile = d.file("parent_wse.H5");
    EXPECT_EQ(fatal_text([&] { parent_wse_read(0.0f, r); }),
              "ERROR: Format not understood for file:\n" + d.file("parent_wse.H5"));
    parent_sim s = parent(0.0);
    s.pwsepath = "Other/Water_Elevation";
    EXPECT_NE(fatal_text([&] { parent_wse_read(0.0f, s); }).find("Path:\nOther/Water_Elevation"),
              std::string::npos);
}

// The first and last model times of a parent's solution, read before the
// run: a model-data dataset from its times, an ADCIRC file (times in seconds)
// from its records; a file without records has none.
TEST_F(ParentFiles, SolutionSpanInModelHours) {
    float first = 0.0f, last = 0.0f;
    parent_sim p = parent(-1.5);
    ASSERT_TRUE(parent_solution_span(p, false, first, last));
    EXPECT_FLOAT_EQ(first, -1.5f);
    EXPECT_FLOAT_EQ(last, 1.5f);
    ASSERT_TRUE(parent_solution_span(p, true, first, last));
    EXPECT_FLOAT_EQ(last, 1.5f);

    std::ofstream(d.file("span.63")) << "run\n3 2 3600 1 1\n0 1\n1 0.1\n2 0.2\n3600 2\n1 0.1\n2 0.2\n"
                                        "7200 3\n1 0.1\n2 0.2\n";
    std::ofstream(d.file("span.64")) << "run\n1 2 3600 1 2\n1800 1\n1 0.1 0.0\n2 0.2 0.0\n";
    std::ofstream(d.file("empty.63")) << "run\n0 2 3600 1 1\n";
    parent_sim a;
    a.npts = 2;
    a.ptscale = 1.0f / 3600.0f;
    a.pstarthrs = 1.0;
    a.pwsefile = d.file("span.63");
    a.pvelfile = d.file("span.64");
    ASSERT_TRUE(parent_solution_span(a, false, first, last));
    EXPECT_FLOAT_EQ(first, 1.0f);
    EXPECT_FLOAT_EQ(last, 3.0f);
    ASSERT_TRUE(parent_solution_span(a, true, first, last));
    EXPECT_FLOAT_EQ(first, 1.5f);
    EXPECT_FLOAT_EQ(last, 1.5f);
    a.pwsefile = d.file("empty.63");
    EXPECT_FALSE(parent_solution_span(a, false, first, last));
}

TEST_F(ParentFiles, VelocityPairsAreSplitIntoTheirComponents) {
    parent_sim p = parent(0.0);
    parent_vel_read(1.5f, p);
    EXPECT_EQ(p.pcount_vel, 3);
    EXPECT_FLOAT_EQ(p.pvtimes(1), 1.0f);
    EXPECT_FLOAT_EQ(p.pusnap(5, 1), 0.1f);
    EXPECT_FLOAT_EQ(p.pusnap(5, 2), 0.2f);
    EXPECT_FLOAT_EQ(p.pvsnap(5, 2), -0.2f);
    // the water-level window is independent
    EXPECT_EQ(p.pcount_wse, 0);
}

std::filesystem::path shinnecock() {
    return (std::filesystem::path(QEL_FIXTURES) / "../../../shared/data/adcirc-shinnecock")
        .lexically_normal();
}

TEST(AdcircParentWindow, SecondsAreMappedWithTheOffsetAndTheEndIsHeld) {
    if (!std::filesystem::exists(shinnecock() / "fort.63")) GTEST_SKIP() << "ADCIRC reference run not found";
    parent_sim p;
    p.ptype = 2;
    p.pwsefile = (shinnecock() / "fort.63").string();
    p.npts = p.pncells = 3070;
    p.ptscale = 1.0f / 3600.0f;
    p.pstarthrs = 1.0;
    p.porder = 1;
    p.ptimes.assign(2, 0.0f);
    p.pwsesnap.resize(3070, 2, 0.0f);
    // records at 3600, 7200 and 10800 s: model times 2, 3 and 4 h
    parent_wse_read(2.5f, p);
    EXPECT_FLOAT_EQ(p.ptimes(1), 2.0f);
    EXPECT_FLOAT_EQ(p.ptimes(2), 3.0f);
    parent_wse_read(4.0f, p);
    EXPECT_FLOAT_EQ(p.ptimes(1), 3.0f);
    EXPECT_FLOAT_EQ(p.ptimes(2), 4.0f);
    EXPECT_EQ(p.pcount_wse, 3);
    EXPECT_NE(fatal_text([&] { parent_wse_read(4.5f, p); }).find("The parent solution ends before the run"),
              std::string::npos);
    // A solution file of another mesh is refused before its records are read.
    temp_dir d("nest");
    std::ifstream src(shinnecock() / "fort.63");
    std::ofstream other(d.file("other.63"));
    std::string line;
    std::getline(src, line);
    other << line << "\n          3       3000  0.36E+004     1200     1\n";
    parent_sim q = p;
    q.pwsefile = d.file("other.63");
    q.pcount_wse = 0;
    q.pend_wse = false;
    q.pwse_in.reset();
    other.close();
    EXPECT_EQ(fatal_text([&] { parent_wse_read(2.5f, q); }),
              "ERROR: Parent solution file does not match the parent mesh:\n" + d.file("other.63") +
                  "\n  Nodes in the file: 3000, in the mesh: 3070");
}

// A child in UTM zone 18 nested in the ADCIRC run of the Shinnecock Inlet,
// which started one hour before it: its boundary points at mesh nodes take
// the nodes' levels, record 1 (3600 s) at model time 2 h, linear in time up
// to record 2 (7200 s) at 3 h.
TEST(AdcircChild, LevelsOfTheParentsNodesWithTheTimeOffset) {
    if (!std::filesystem::exists(shinnecock() / "fort.63")) GTEST_SKIP() << "ADCIRC reference run not found";
    temp_dir d("nest");
    bnd_state bs;
    parent_sim_add(bs);
    parent_sim& p = bs.parsim(1);
    p.ctlfile = (shinnecock() / "fort.15").string();
    p.pgridfile = (shinnecock() / "fort.14").string();
    p.pwsefile = (shinnecock() / "fort.63").string();
    p.pstarthrs = 1.0;
    p.porder = 1;
    grid_geom g;
    g.grid_proj.hdatum = 1;
    g.grid_proj.hsystem = 1;
    g.grid_proj.hzone = 18;
    g.avg_lat = 40.8f;
    const auto warned = [] {
        std::ifstream f(diag_file());
        long n = 0;
        for (std::string l; std::getline(f, l);)
            n += l == "WARNING: No horizontal projection defined for ADCIRC grid";
        return n;
    };
    const long before = warned();
    nest_parents_init(g, 40000.0, bs);
    EXPECT_EQ(warned() - before, 1);
    EXPECT_EQ(p.ptype, 2);
    EXPECT_FLOAT_EQ(p.ptscale, 1.0f / 3600.0f);
    EXPECT_EQ(p.pproj.hsystem, 0);  // geographic NAD83 degrees assumed

    // Three nodes wet in both first records.
    line_reader in((shinnecock() / "fort.63").string());
    in.next();
    in.next();
    vec1<float> e1(3070, 0.0f), e2(3070, 0.0f);
    float t1 = 0.0f, t2 = 0.0f;
    int st = 0;
    read_fort63_step(in, 3070, t1, e1, st);
    read_fort63_step(in, 3070, t2, e2, st);
    std::vector<int> nodes;
    for (int k = 500; k <= 3070 && nodes.size() < 3; k += 397)
        if (e1(k) > -90.0f && e2(k) > -90.0f && std::fabs(e2(k) - e1(k)) > 0.01f) nodes.push_back(k);
    ASSERT_EQ(nodes.size(), 3u);

    bnd_nestwse_add(bs);
    bnd_nestwse& r = bs.nesthstr(1);
    r.iparent = 1;
    r.torder = 1;
    r.nbcells = 3;
    r.bcells.assign(3, 1);
    r.xbnd.assign(3, 0.0f);
    r.ybnd.assign(3, 0.0f);
    for (int k = 1; k <= 3; ++k) {
        r.xbnd(k) = p.px(nodes[static_cast<std::size_t>(k - 1)]);
        r.ybnd(k) = p.py(nodes[static_cast<std::size_t>(k - 1)]);
        EXPECT_GT(r.xbnd(k), 1.0e5f);  // in metres of UTM, not degrees
    }
    r.wseout = true;
    r.wseoutfile = d.file("Nest_bnd_wse.tsd");
    nest_bnd_init(g, bs);
    nest_release(bs);
    EXPECT_EQ(r.nintp, 3);
    for (float t : {0.0f, 2.0f, 2.5f}) {
        bnd_nest_update(t, 1.0f, 40000.0, 0.0f, vec1<int>{}, bs);
        const float f = t <= 2.0f ? 0.0f : t - 2.0f;
        for (int k = 1; k <= 3; ++k) {
            const int node = nodes[static_cast<std::size_t>(k - 1)];
            EXPECT_NEAR(r.wsebnd(k), (1.0f - f) * e1(node) + f * e2(node), 2e-3) << t << " node " << node;
        }
    }
    std::ifstream f(d.file("Nest_bnd_wse.tsd"));
    std::vector<std::string> lines;
    for (std::string l; std::getline(f, l);) lines.push_back(l);
    ASSERT_EQ(lines.size(), 4u);
    EXPECT_EQ(lines[2].substr(0, 13), "     7200.000");
    EXPECT_EQ(lines[3].substr(0, 13), "    10800.000");
}

// ---- parents and stencils set up, boundaries driven ---------------------------

class NestedChild : public ParentFiles {
protected:
    // A parent of this model with the hourly files above, starting `lead`
    // hours before the child, and one water-level boundary of four points.
    void set_up(double lead, int torder = 1, const std::string& frame = "") {
        d.write("parent.qecards",
                "SIMULATION_LABEL Simulation\nGRID_FILE parent_grid.h5\n"
                "GRID_CELL_TYPES Grid/PROPERTIES/CellTypes\n"
                "STARTING_DATE_TIME 2020-01-01 00:00:00\n" +
                    frame);
        parent_sim_add(bs);
        parent_sim& p = bs.parsim(1);
        p.ctlfile = d.file("parent.qecards");
        p.porder = torder;
        p.pvel = true;
        start_jday = julian_date(2020, 1, 1, 0, 0, 0) + lead / 24.0;
        nest_parents_init(g, start_jday, bs);

        bnd_nestwse_add(bs);
        bnd_nestwse& r = bs.nesthstr(1);
        r.iparent = 1;
        r.torder = torder;
        r.nbcells = static_cast<int>(px.size());
        r.bcells.assign(px.size(), 0);
        r.xbnd.assign(px.size(), 0.0f);
        r.ybnd.assign(px.size(), 0.0f);
        for (int k = 1; k <= r.nbcells; ++k) {
            r.bcells(k) = k;
            r.xbnd(k) = px[static_cast<std::size_t>(k - 1)];
            r.ybnd(k) = py[static_cast<std::size_t>(k - 1)];
        }
        r.wseout = true;
        r.wseoutfile = d.file("Nest_bnd_wse.tsd");
        nest_bnd_init(g, bs);
        nest_release(bs);
    }

    grid_geom g;  // the child: local coordinates as the parent's
    bnd_state bs;
    double start_jday = 0.0;
    // on a centre, inside a block of centres, and beyond the last centre
    std::vector<float> px{150.0f, 180.0f, 290.0f, 390.0f};
    std::vector<float> py{50.0f, 120.0f, 210.0f, 290.0f};
};

TEST_F(NestedChild, StartFromTheParentCardFileAndStencilsIntoItsCells) {
    set_up(1.0);
    const parent_sim& p = bs.parsim(1);
    EXPECT_EQ(p.ptype, 1);
    EXPECT_NEAR(p.pstarthrs, -1.0, 1e-6);
    EXPECT_EQ(p.pnface, 4);
    EXPECT_EQ(p.pgrid.pncells, 0);  // released after the stencils
    const bnd_nestwse& r = bs.nesthstr(1);
    EXPECT_EQ(r.nintp, 4);
    EXPECT_EQ(r.intpcoef.index(1, 1), 1);  // on the centre of cell 2
    EXPECT_EQ(r.intpcoef.index(2, 1), 2);
    EXPECT_EQ(r.intpcoef.index(1, 2), 4);  // a block of four centres
    EXPECT_EQ(r.intpcoef.index(1, 4), 0);  // the nearest centre, cell 12
    EXPECT_EQ(r.intpcoef.index(2, 4), 12);
}

TEST_F(NestedChild, BoundaryLevelsAreTheParentsInSpaceAndLinearInTime) {
    set_up(1.0);
    // parent time tau = t + 1; linear in time between the hourly snapshots
    for (float t : {0.0f, 0.25f, 0.5f, 1.0f, 1.75f, 2.0f}) {
        bnd_nest_update(t, 1.0f, start_jday, 0.0f, vec1<int>{}, bs);
        const double tau = t + 1.0;
        const double lo = std::floor(tau), f = tau - lo;
        const double t2 = (1.0 - f) * lo * lo + f * (lo + 1) * (lo + 1);
        const bnd_nestwse& r = bs.nesthstr(1);
        for (int k = 1; k <= 3; ++k)
            EXPECT_NEAR(r.wsebnd(k), eta_at(px[k - 1], py[k - 1], 0.0) + 0.05 * t2, 2e-5) << t << " " << k;
        // beyond the last centre: the value of the nearest cell
        EXPECT_NEAR(r.wsebnd(4), eta_at(350.0f, 250.0f, 0.0) + 0.05 * t2, 2e-5) << t;
    }
    // The child ends at the parent's last snapshot (tau = 3 h) and holds it.
    bnd_nest_update(2.0f, 1.0f, start_jday, 0.0f, vec1<int>{}, bs);
    EXPECT_NEAR(bs.nesthstr(1).wsebnd(1), eta_at(150.0f, 50.0f, 3.0), 2e-5);

    // The series file lists every parent snapshot used, at its model time.
    std::ifstream f(d.file("Nest_bnd_wse.tsd"));
    std::vector<std::string> lines;
    for (std::string l; std::getline(f, l);) lines.push_back(l);
    ASSERT_EQ(lines.size(), 5u);  // header, model times 0, 1, 2 h (the first window and two more)
    EXPECT_EQ(lines[0], "TIME_SERIES");
    EXPECT_EQ(lines[1], ts_header_line("Boundary WSE", "Unassigned", 4, 0, start_jday));
    for (int s = 0; s < 3; ++s) {
        std::istringstream in(lines[static_cast<std::size_t>(s + 2)]);
        float time = 0.0f;
        in >> time;
        EXPECT_FLOAT_EQ(time, 3600.0f * static_cast<float>(s));
        float v1 = 0.0f;
        in >> v1;
        EXPECT_NEAR(v1, eta_at(150.0f, 50.0f, s + 1.0), 1e-4);
    }
}

// A parent grid turned by GRID_ANGLE 90 about its origin (1000, 500): its
// point (x, y) lies on the map at (1000 + y, 500 - x).
TEST_F(NestedChild, AParentGridInItsOwnFrame) {
    const std::vector<float> lx = px, ly = py;
    for (std::size_t k = 0; k < px.size(); ++k) {
        px[k] = 1000.0f + ly[k];
        py[k] = 500.0f - lx[k];
    }
    set_up(0.0, 1, "GRID_ORIGIN_X 1000\nGRID_ORIGIN_Y 500\nGRID_ANGLE 90\n");
    const bnd_nestwse& r = bs.nesthstr(1);
    EXPECT_EQ(r.intpcoef.index(1, 1), 1);
    EXPECT_EQ(r.intpcoef.index(2, 1), 2);
    EXPECT_EQ(r.intpcoef.index(1, 2), 4);
    bnd_nest_update(0.5f, 1.0f, start_jday, 0.0f, vec1<int>{}, bs);
    for (int k = 1; k <= 3; ++k)
        EXPECT_NEAR(r.wsebnd(k), eta_at(lx[k - 1], ly[k - 1], 0.0) + 0.05f * 0.5f, 2e-5) << k;
}

TEST_F(NestedChild, OffsetAndRampApplyToTheParentsLevel) {
    set_up(0.0);
    bnd_nestwse& r = bs.nesthstr(1);
    r.wseoff = 0.5f;
    for (int k = 1; k <= r.nbcells; ++k) r.wse0(k) = -1.0f;
    bnd_nest_update(0.5f, 0.25f, start_jday, 0.0f, vec1<int>{}, bs);
    const float target = eta_at(150.0f, 50.0f, 0.0) + 0.05f * 0.5f + 0.5f;
    EXPECT_NEAR(r.wsebnd(1), 0.75f * -1.0f + 0.25f * target, 1e-5);
}

TEST(NestedParentStart, AParentWithoutAStartEndsTheRun) {
    temp_dir d("nest");
    d.write("p_sol.h5", "");
    nesttest::write_parent_grid(d.file("g.h5"), {100}, {100}, {1});
    d.write("p.qecards", "GRID_FILE g.h5\nGRID_CELL_TYPES Grid/PROPERTIES/CellTypes\n");
    bnd_state bs;
    parent_sim_add(bs);
    bs.parsim(1).ctlfile = d.file("p.qecards");
    grid_geom g;
    EXPECT_EQ(
        fatal_text([&] { nest_parents_init(g, 40000.0, bs); }),
        "ERROR: No start date and time of the parent simulation\n  Control File: " + d.file("p.qecards") +
            "\n  Give STARTING_DATE_TIME or RELATIVE_START_TIME in the PARENT block, or a start date in the\n"
            "  parent card file");
    // A start given in the block wins.
    bs.parsim(1).pstarthrs = 2.0;
    bs.parsim(1).pstartday = 40000.0 + 2.0 / 24.0;
    nest_parents_init(g, 40000.0, bs);
    EXPECT_NEAR(bs.parsim(1).pstarthrs, 2.0, 1e-9);
    EXPECT_EQ(bs.parsim(1).pvtimes.size(), 0u);  // no velocity window without a velocity boundary
}

// ---- cache, gaps and velocities on a parent held in memory --------------------

// A parent of five points whose window holds two snapshots at 0 and 1 h,
// and a record whose cell k takes parent point idx[k] alone.
struct memory_nest {
    parent_sim p;
    bnd_nestwsevel r;

    memory_nest(const std::vector<int>& idx, const std::vector<float>& s1, const std::vector<float>& s2) {
        p.ptype = 2;
        p.npts = p.pncells = static_cast<int>(s1.size());
        p.porder = p.pvorder = 1;
        p.ptimes.assign(2, 0.0f);
        p.ptimes(2) = 1.0f;
        p.pvtimes = p.ptimes;
        p.pwsesnap.resize(s1.size(), 2, 0.0f);
        for (std::size_t k = 0; k < s1.size(); ++k) {
            p.pwsesnap(static_cast<int>(k) + 1, 1) = s1[k];
            p.pwsesnap(static_cast<int>(k) + 1, 2) = s2[k];
        }
        p.pusnap = p.pwsesnap;
        p.pvsnap = p.pwsesnap;
        const int n = static_cast<int>(idx.size());
        r.nbcells = n;
        r.nintp = 3;
        r.torder = r.vtorder = 1;
        r.bcells.assign(idx.size(), 0);
        r.intpcoef.index.resize(4, idx.size(), 0);
        r.intpcoef.weight.resize(3, idx.size(), 0.0f);
        for (int k = 1; k <= n; ++k) {
            r.bcells(k) = k;
            r.intpcoef.index(1, k) = 1;
            r.intpcoef.index(2, k) = idx[static_cast<std::size_t>(k - 1)];
            r.intpcoef.weight(1, k) = 1.0f;
        }
        for (vec1<float>* a : {&r.wsetimes, &r.veltimes}) a->assign(2, 0.0f);
        for (vec1<float>* a : {&r.wse0, &r.wsebnd, &r.ubnd0, &r.ubnd, &r.vbnd0, &r.vbnd})
            a->assign(idx.size(), 0.0f);
        for (mat1<float>* a : {&r.wsesnap, &r.usnap, &r.vsnap}) a->resize(idx.size(), 2, 0.0f);
    }
};

long log_count(const std::string& line) {
    std::ifstream f(diag_file());
    long n = 0;
    for (std::string l; std::getline(f, l);) n += l == line;
    return n;
}

TEST(NestedGaps, WetCellsWithoutParentDataAreFilledAlongTheString) {
    // parent points: 1 dry, 2 = 1.0, 3 = 4.0 (the same in both snapshots)
    const std::vector<float> s{-999.0f, 1.0f, 4.0f};
    // cells: gap, valid 1.0, gap, gap, valid 4.0, dry, gap
    memory_nest m({1, 2, 1, 1, 3, 1, 1}, s, s);
    vec1<int> iwet(7, 1);
    iwet(6) = 0;
    bnd_wse_interp(m.p, iwet, 0.5f, 0.0, m.r);
    // the cells beyond the last value take it, the dry cell 6 as well (its
    // ghost stands at the string's level)
    const std::vector<float> want{1.0f, 1.0f, 2.0f, 3.0f, 4.0f, 4.0f, 4.0f};
    for (int k = 1; k <= 7; ++k) EXPECT_NEAR(m.r.wsebnd(k), want[static_cast<std::size_t>(k - 1)], 1e-6) << k;
}

TEST(NestedGaps, AStringWithoutAnyParentDataWarnsForEveryCell) {
    const long before = log_count("WARNING: Could not fill-in gap");
    memory_nest m({1, 1, 1}, {-999.0f}, {-999.0f});
    bnd_wse_interp(m.p, vec1<int>{}, 0.5f, 0.0, m.r);
    for (int k = 1; k <= 3; ++k) EXPECT_EQ(m.r.wsebnd(k), nest_missing);
    EXPECT_EQ(log_count("WARNING: Could not fill-in gap") - before, 3);
}

TEST(NestedTime, FirstSnapshotWithinItsToleranceAndEachRecordFilledAtItsOwnTime) {
    // point 1 wet in both snapshots, point 2 dry in the second: cell 2 takes
    // cell 1's level of the second record, never the first record's level
    // held on (2.0) in place of the second's
    memory_nest m({1, 2}, {1.0f, 2.0f}, {3.0f, -999.0f});
    struct tcase {
        float t;
        float cell1, cell2;
    };
    for (const tcase& c : {tcase{0.0f, 1.0f, 2.0f}, tcase{0.000005f, 1.0f, 2.0f}, tcase{0.25f, 1.5f, 2.25f},
                           tcase{0.75f, 2.5f, 2.75f}, tcase{1.0f, 3.0f, 3.0f}}) {
        bnd_wse_interp(m.p, vec1<int>{}, c.t, 0.0, m.r);
        EXPECT_NEAR(m.r.wsebnd(1), c.cell1, 1e-6) << c.t;
        EXPECT_NEAR(m.r.wsebnd(2), c.cell2, 1e-6) << c.t;
    }
}

// A record without a value anywhere along the string leaves the time's
// values missing between it and its neighbours in time (never the other
// record alone); at the record with values they stand.
TEST(NestedTime, ARecordDryAlongTheWholeStringIsNotReplacedByAnother) {
    memory_nest m({1, 2}, {-999.0f, -999.0f}, {3.0f, 4.0f});
    vec1<int> dry(2, 0);
    bnd_wse_interp(m.p, dry, 0.5f, 0.0, m.r);
    EXPECT_EQ(m.r.wsebnd(1), nest_missing);
    EXPECT_EQ(m.r.wsebnd(2), nest_missing);
    bnd_wse_interp(m.p, dry, 1.0f, 0.0, m.r);
    EXPECT_NEAR(m.r.wsebnd(1), 3.0f, 1e-6);
    EXPECT_NEAR(m.r.wsebnd(2), 4.0f, 1e-6);
}

TEST(NestedVelocity, MissingValuesLargeValuesAndAxes) {
    // u = v = value of the point; point 2 dry (-999) in the first snapshot
    memory_nest m({1, 2, 3}, {0.5f, -999.0f, 3.5f}, {0.7f, 0.4f, 3.5f});
    temp_dir d("nest");
    m.r.velout = true;
    m.r.veloutfile = d.file("Nest_bnd_vel.tsd");
    const long before = log_count("WARNING: Large forcing velocities found");
    bnd_vel_interp(m.p, vec1<int>{}, 0.5f, 0.0, m.r);
    // the series: pairs (u, v) of every cell at the two cached snapshots
    std::ifstream f(d.file("Nest_bnd_vel.tsd"));
    std::vector<std::string> lines;
    for (std::string l; std::getline(f, l);) lines.push_back(l);
    ASSERT_EQ(lines.size(), 4u);
    EXPECT_EQ(lines[1], ts_header_line("Boundary Vel", "Unassigned", 6, 0, 0.0f));
    const std::vector<float> second{0.7f, 0.7f, 0.4f, 0.4f, 3.5f, 3.5f};
    EXPECT_EQ(lines[3], ts_record(3600.0f, second));
    EXPECT_NEAR(m.r.ubnd(1), 0.6f, 1e-6);
    // the first record's gap takes 2.0 along the string at that record, then linear in time
    EXPECT_NEAR(m.r.ubnd(2), 1.2f, 1e-6);
    EXPECT_NEAR(m.r.ubnd(3), 3.5f, 1e-6);  // reported, not changed
    EXPECT_EQ(log_count("WARNING: Large forcing velocities found") - before, 2);

    // A missing velocity with no value along the string is none at all.
    memory_nest dry({1}, {-999.0f}, {-999.0f});
    vec1<int> iwet(1, 0);
    bnd_vel_interp(dry.p, iwet, 0.5f, 0.0, dry.r);
    EXPECT_EQ(dry.r.ubnd(1), 0.0f);
    EXPECT_EQ(dry.r.vbnd(1), 0.0f);
}

TEST(NestedVelocity, ParentComponentsAreTurnedIntoTheGridsAxes) {
    struct acase {
        int ptype;
        float pangle, grid_angle;
        float u, v;  // the parent's (1, 0) in the grid's axes
    };
    // a parent grid turned by 90 degrees: its x axis is the map's north; a
    // child turned by 90 degrees sees north as its x axis
    for (const acase& c : {acase{1, 90.0f, 0.0f, 0.0f, 1.0f}, acase{1, 90.0f, 90.0f, 1.0f, 0.0f},
                           acase{2, 0.0f, 90.0f, 0.0f, -1.0f}, acase{2, 0.0f, 0.0f, 1.0f, 0.0f}}) {
        bnd_state bs;
        memory_nest m({1}, {1.0f}, {1.0f});
        m.p.ptype = c.ptype;
        m.p.pangle = c.pangle;
        m.p.pvsnap.fill(0.0f);
        m.p.pwse_in.reset();
        m.r.iparent = 1;
        // windows already filled: no file is read past them
        m.p.pcount_wse = m.p.pcount_vel = 2;
        m.p.pend_wse = m.p.pend_vel = true;
        m.p.pwsefile = "held.63";
        m.p.pvelfile = "held.64";
        m.p.pvel = true;
        bs.nparsim = 1;
        bs.parsim.resize(1);
        bs.parsim(1) = m.p;
        bs.nesthvstr.resize(1);
        bs.nesthvstr(1) = m.r;
        bnd_nest_update(0.5f, 1.0f, 0.0, c.grid_angle, vec1<int>{}, bs);
        EXPECT_NEAR(bs.nesthvstr(1).ubnd(1), c.u, 1e-6) << c.ptype << " " << c.pangle << " " << c.grid_angle;
        EXPECT_NEAR(bs.nesthvstr(1).vbnd(1), c.v, 1e-6) << c.ptype << " " << c.pangle << " " << c.grid_angle;
    }
}

}  // namespace
}  // namespace qel
