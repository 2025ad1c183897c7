// Flow-to-wave coefficients: matching cells, bilinear blocks, triangle fans,
// node polygons and extrapolation beyond open boundaries, against the cases
// the builders must meet and against plain scans of every cell in index
// order.
#include "numerics/interp_coef_flwav.hpp"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>
#include <tuple>
#include <vector>

#include "control/fixed_format.hpp"
#include "der_test_grids.hpp"
#include "interp_grid_reference.hpp"
#include "numerics/interp_areas.hpp"

namespace qel {
namespace {

using reftest::wave_frame;

// Finds a cell by column and row, so that the tests do not depend on how the grid numbers its
// cells. Cell numbers start at 1, so 0 means that no cell has that position.
int cell_at(const grid_geom& g, int i, int j) {
    for (int c = 1; c <= g.ncells; ++c)
        if (g.cell_i(c) == i && g.cell_j(c) == j) return c;
    return 0;
}

// A one-cell wave grid (cell size 2 m) whose centre lies at the grid-frame
// point (x, y) of g.
wave_grid_frame wave_cell_at(const grid_geom& g, double x, double y) {
    // The frame is placed by its corner, which lies half a cell, 1 m, back from the centre along
    // both grid axes. The offset is taken before the turn to map coordinates, and it holds because
    // the wave cell has the same angle as g.
    double xm, ym;
    reftest::grid_to_map(g, x - 1.0, y - 1.0, xm, ym);
    return wave_frame(1, 1, 2.0f, 2.0f, xm, ym, g.grid_angle);
}

// Covers 60 m by 50 m, with cell centres at 5, 15, 25 m and so on along each axis. The shifted
// origin and the turn of 30 degrees make the tests that use it go through the full conversion
// between map and grid frame.
grid_geom cart_6x5() {
    grid_geom g = testgrid::cart_grid({.nx = 6, .ny = 5, .dx = 10.0f, .dy = 10.0f, .defaults = true});
    g.grid_origin = {1000.0, 2000.0};
    g.grid_angle = 30.0f;
    return g;
}

void expect_weights_sum_to_one(const intp_coef& s) {
    for (int t = 1; t <= s.ntarget; ++t) {
        const int m = s.intp_idx(0, t);
        // Slot 0 holds the code of the method. Codes 0 and -1 stand for extrapolated and unreached
        // targets, whose weights need not add up to 1.
        if (m < 1) continue;
        float sum = 0;
        // The sum runs over the full width, so a value left behind in an unused slot, such as the
        // fourth of a triangle entry, would show up too.
        for (int k = 1; k <= s.width; ++k) sum += s.intp_wt(k, t);
        if (m == 1 && s.intp_wt(1, t) < 1.0f) continue;  // extrapolated mesh entry: the taper
        EXPECT_NEAR(sum, 1.0f, 1e-5f) << "target " << t;
    }
}

TEST(interp_coef_tel2cart, WaveGridOnTheFlowGridMatchesEveryCell) {
    const grid_geom g = cart_6x5();
    // Same origin, cell size and angle as the flow grid, so each wave centre falls on a flow
    // centre.
    const wave_grid_frame w = wave_frame(6, 5, 10.0f, 10.0f, 1000.0, 2000.0, 30.0f);
    intp_coef s;
    std::ostringstream out;
    interp_coef_tel2cart(g, w, 100.0f, s, out);
    EXPECT_EQ(s.width, 4);
    for (int j = 1; j <= 5; ++j)
        for (int i = 1; i <= 6; ++i) {
            // Targets run along i first: wave cell (2, 3) is target 2 + 6 * 2 = 14.
            const int t = i + 6 * (j - 1);
            EXPECT_EQ(s.intp_idx(0, t), 1);
            EXPECT_EQ(s.intp_idx(1, t), cell_at(g, i, j));
            EXPECT_EQ(s.intp_wt(1, t), 1.0f);
        }
    // fewer than 50000 wave cells: only the closing line
    EXPECT_EQ(out.str(), "  Percent complete: 100.00\n");
}

TEST(interp_coef_tel2cart, BlockCentreAndBlockEdge) {
    const grid_geom g = cart_6x5();
    // P is the south-west cell of a block of four centres, and the slots go round it
    // counterclockwise as P, E, NE, N. For (17.5, 22.5) P has its centre at (15, 15), so s = 0.25
    // and t = 0.75; the weights are 0.75 * 0.25 = 0.1875, 0.25 * 0.25 = 0.0625, 0.25 * 0.75 =
    // 0.1875 and 0.75 * 0.75 = 0.5625.
    struct blk {
        double x, y;
        int pi, pj;  // block corner P
        float w[4];  // of P, E, NE, N
    };
    // (20, 20) is the corner of four cells. (20, 15) lies on the line through
    // the centres of cells (2, 2) and (3, 2): it is the top edge of the block
    // of row 1, met first in index order, whose near side (P, E) weighs nothing.
    for (const blk& b : {blk{20, 20, 2, 2, {0.25f, 0.25f, 0.25f, 0.25f}}, blk{20, 15, 2, 1, {0.0f, 0.0f, 0.5f, 0.5f}},
                         blk{17.5, 22.5, 2, 2, {0.1875f, 0.0625f, 0.1875f, 0.5625f}}}) {
        const int p = cell_at(g, b.pi, b.pj), e = cell_at(g, b.pi + 1, b.pj);
        const int ne = cell_at(g, b.pi + 1, b.pj + 1), n = cell_at(g, b.pi, b.pj + 1);
        intp_coef s;
        std::ostringstream out;
        interp_coef_tel2cart(g, wave_cell_at(g, b.x, b.y), 100.0f, s, out);
        // The four slots below mean block corners only under code 4, so the test stops here on
        // another code.
        ASSERT_EQ(s.intp_idx(0, 1), 4) << b.x << "," << b.y;
        EXPECT_EQ(s.intp_idx(1, 1), p);
        EXPECT_EQ(s.intp_idx(2, 1), e);
        EXPECT_EQ(s.intp_idx(3, 1), ne);
        EXPECT_EQ(s.intp_idx(4, 1), n);
        for (int k = 0; k < 4; ++k) EXPECT_NEAR(s.intp_wt(k + 1, 1), b.w[k], 2e-5f) << b.x << "," << b.y;
    }
}

TEST(interp_coef_tel2cart, MatchToleranceIsOneHundredthOfTheCell) {
    const grid_geom g = testgrid::cart_grid({.nx = 6, .ny = 5, .dx = 10.0f, .dy = 10.0f, .defaults = true});
    const int c = cell_at(g, 3, 3);
    intp_coef s;
    std::ostringstream out;
    // For 10 m cells the tolerance is 0.1 m: an offset of 0.0999 m still counts as a match, while
    // 0.2 m goes to the bilinear block. The second call reuses s, so the builder must replace what
    // the first one left there.
    interp_coef_tel2cart(g, wave_cell_at(g, 25.0 + 0.0999, 25.0), 100.0f, s, out);
    EXPECT_EQ(s.intp_idx(0, 1), 1);
    EXPECT_EQ(s.intp_idx(1, 1), c);
    interp_coef_tel2cart(g, wave_cell_at(g, 25.0 + 0.2, 25.0), 100.0f, s, out);
    EXPECT_EQ(s.intp_idx(0, 1), 4);
}

// Outside the grid every edge extrapolates alike, from the nearest active
// cell with the taper; between an edge cell's centre and the edge the wave
// cell takes that cell itself.
TEST(interp_coef_tel2cart, OutsideEveryEdgeExtrapolatedInsideAnEdgeCellTakesIt) {
    const grid_geom g = cart_6x5();
    const int west = cell_at(g, 1, 3);   // west edge, centre (5, 25)
    const int south = cell_at(g, 4, 1);  // south edge, centre (35, 5)
    // The distance for the taper is measured from the cell's centre and not from the grid's edge:
    // x = -45 is 45 m outside the grid but 50 m from the centre at x = 5, half of the 100 m, hence
    // 0.5. At 100 m and beyond the weight is zero, yet the nearest cell is still recorded.
    struct out_case {
        double x, y;
        int cell;
        float wt;
    } cases[] = {{5.0 - 50.0, 25.0, west, 0.5f},
                 {5.0 - 100.0, 25.0, west, 0.0f},
                 {5.0 - 150.0, 25.0, west, 0.0f},
                 {35.0, 5.0 - 50.0, south, 0.5f},
                 {35.0, 5.0 - 25.0, south, cos_taper(25.0f, 100.0f)}};
    for (const out_case& oc : cases) {
        intp_coef s;
        std::ostringstream out;
        interp_coef_tel2cart(g, wave_cell_at(g, oc.x, oc.y), 100.0f, s, out);
        EXPECT_EQ(s.intp_idx(0, 1), 0) << oc.x << "," << oc.y;
        EXPECT_EQ(s.intp_idx(1, 1), oc.cell);
        EXPECT_NEAR(s.intp_wt(1, 1), oc.wt, 1e-4f) << oc.x << "," << oc.y;
        for (int k = 2; k <= 4; ++k) EXPECT_EQ(s.intp_wt(k, 1), 0.0f);
    }
    // inside the edge cells, beyond their centres: the cell itself
    for (auto [x, y, c] : {std::tuple{1.5, 25.0, west}, std::tuple{35.0, 1.0, south},
                           std::tuple{1.0, 1.0, cell_at(g, 1, 1)}}) {
        intp_coef s;
        std::ostringstream out;
        interp_coef_tel2cart(g, wave_cell_at(g, x, y), 100.0f, s, out);
        // These points are inside the grid but not surrounded by four centres. They get the same
        // code and full weight as a match, so the taper does not begin until the grid's edge is
        // crossed.
        EXPECT_EQ(s.intp_idx(0, 1), 1) << x << "," << y;
        EXPECT_EQ(s.intp_idx(1, 1), c);
        EXPECT_EQ(s.intp_wt(1, 1), 1.0f);
    }
}

TEST(interp_coef_tel2cart, EquallyNearCellsGoToTheLowerIndex) {
    const grid_geom g = testgrid::cart_grid({.nx = 6, .ny = 5, .dx = 10.0f, .dy = 10.0f, .defaults = true});
    // west of the grid, halfway between the centres of (1, 2) and (1, 3)
    const int a = cell_at(g, 1, 2), b = cell_at(g, 1, 3);
    intp_coef s;
    std::ostringstream out;
    // Both centres are 35 m away in x and 5 m in y, about 35.4 m in all. The expected cell is the
    // smaller of the two numbers, whichever row the grid happens to number first.
    interp_coef_tel2cart(g, wave_cell_at(g, -30.0, 20.0), 100.0f, s, out);
    EXPECT_EQ(s.intp_idx(0, 1), 0);
    EXPECT_EQ(s.intp_idx(1, 1), std::min(a, b));
}

TEST(interp_coef_tel2cart, TelescopingGridAgreesWithAScanOfEveryCell) {
    grid_geom g = dertest::tel_grid(6, 6, 8.0f, 2, 4, 2, 3);
    g.grid_origin = {300.0, 500.0};
    g.grid_angle = 10.0f;
    double xm, ym;
    reftest::grid_to_map(g, -12.0, -9.0, xm, ym);
    // The wave grid starts outside the flow grid and is turned 17 degrees against it, with steps
    // that do not divide the cell size, so its centres fall at many different places within cells
    // and blocks and also beyond the edges.
    const wave_grid_frame w = wave_frame(45, 41, 1.7f, 1.6f, xm, ym, 27.0f);
    intp_coef s;
    std::ostringstream out;
    interp_coef_tel2cart(g, w, 20.0f, s, out);
    const intp_coef r = reftest::ref_tel2cart(g, w, 20.0f);
    int n3 = 0, n0 = 0, nm1 = 0;
    for (int t = 1; t <= s.ntarget; ++t) {
        // Indices and weights are compared exactly: whatever way the builder searches, it must
        // choose the same cells as the plain scan and do the same arithmetic on them.
        for (int k = 0; k <= 4; ++k) ASSERT_EQ(s.intp_idx(k, t), r.intp_idx(k, t)) << "target " << t << " slot " << k;
        for (int k = 1; k <= 4; ++k) ASSERT_EQ(s.intp_wt(k, t), r.intp_wt(k, t)) << "target " << t;
        // The counts make sure that the comparison covers the fans and the extrapolation; without
        // them it would also pass on a grid where neither occurs.
        n3 += s.intp_idx(0, t) == 3;
        n0 += s.intp_idx(0, t) == 0;
        nm1 += s.intp_idx(0, t) == -1;
    }
    EXPECT_GT(n3, 0) << "split corners send some wave cells to the triangle fans";
    EXPECT_GT(n0, 0);
    EXPECT_EQ(nm1, 0) << "no wave cell is left out of reach";
    expect_weights_sum_to_one(s);
}

TEST(interp_coef_tel2cart, ProgressEveryFiftyThousandWaveCells) {
    const grid_geom g = testgrid::cart_grid({.nx = 4, .ny = 4, .dx = 10.0f, .dy = 10.0f, .defaults = true});
    // There are 300 * 200 = 60000 wave cells, so one progress line appears after 50000, at 50000 /
    // 60000 = 83.33 percent, and then the closing line.
    const wave_grid_frame w = wave_frame(300, 200, 0.1f, 0.1f, 0.0, 0.0, 0.0f);
    intp_coef s;
    std::ostringstream out;
    interp_coef_tel2cart(g, w, 10.0f, s, out);
    EXPECT_EQ(out.str(), "  Percent complete:  83.33\n  Percent complete: 100.00\n");
    expect_weights_sum_to_one(s);
}

// ---- unstructured meshes ----------------------------------------------------

struct poly_run {
    // The three results of one run: the coefficients, the progress table as printed, and the lines
    // of the listing file.
    intp_coef s;
    std::string table;
    std::vector<std::string> xyz;
};

// Runs the mesh builder with its listing sent to a scratch directory. The listing is read into
// memory before the directory is removed, so the caller has no file to clean up.
poly_run run_poly(const grid_geom& g, const wave_grid_frame& w, float D) {
    poly_run r;
    const auto dir = dertest::fresh_dir("poly2cart");
    const auto path = (dir / "Poly2cart.xyz").string();
    std::ostringstream out;
    interp_coef_poly2cart(g, w, D, r.s, out, path);
    r.table = out.str();
    std::ifstream f(path);
    for (std::string line; std::getline(f, line);) r.xyz.push_back(line);
    std::filesystem::remove_all(dir);
    return r;
}

TEST(interp_coef_poly2cart, MeshAgreesWithAScanOfEveryCellNodeAndTriangle) {
    const grid_geom g = dertest::tri_mesh(8, 6, 10.0f, 0.2f);
    const wave_grid_frame w = wave_frame(37, 29, 2.9f, 2.7f, -12.0, -8.0, 8.0f);
    const poly_run run = run_poly(g, w, 15.0f);
    // Filled by the reference with the method of each wave cell, in the order of the listing.
    // Entry 0 is unused, which is why the loops below start at 1 or add 1.
    std::vector<int> marks;
    const intp_coef r = reftest::ref_poly2cart(g, w, 15.0f, marks);
    // A node polygon can take in all the cells around a node, so the width follows the largest
    // such number in the mesh.
    ASSERT_EQ(run.s.width, g.nmaxcells_node);
    // Indexed by mark: 1 matching, 2 triangles, 3 polygons, 4 extrapolated.
    long long counts[5] = {};
    for (int t = 1; t <= run.s.ntarget; ++t) {
        for (int k = 0; k <= run.s.width; ++k) ASSERT_EQ(run.s.intp_idx(k, t), r.intp_idx(k, t)) << "target " << t;
        for (int k = 1; k <= run.s.width; ++k) ASSERT_EQ(run.s.intp_wt(k, t), r.intp_wt(k, t)) << "target " << t;
    }
    for (std::size_t k = 1; k < marks.size(); ++k) ++counts[marks[k]];
    EXPECT_GT(counts[2], 0);
    EXPECT_GT(counts[4], 0);
    expect_weights_sum_to_one(run.s);

    // the closing row holds the four counters, which add up to ni nj
    std::istringstream tin(run.table);
    std::string h1, h2, last, line;
    std::getline(tin, h1);
    std::getline(tin, h2);
    EXPECT_EQ(h1, " Percent   Matching  Interp.    Interp.   ");
    EXPECT_EQ(h2, " Complete   Points   Triangles  Polygons  Extrap.");
    while (std::getline(tin, line)) last = line;
    EXPECT_EQ(last, format_f(100.0, 7, 2) + format_i(counts[1], 10) + format_i(counts[2], 10) +
                        format_i(counts[3], 10) + format_i(counts[4], 10));
    // A wave cell left without one of the four marks would make this sum fall short of 1073.
    EXPECT_EQ(counts[1] + counts[2] + counts[3] + counts[4], 37LL * 29);

    // one listing line per wave cell, i outer, j inner, with its method
    ASSERT_EQ(run.xyz.size(), 37u * 29);
    // k counts lines and not targets: j runs fastest, so wave cell (2, 1) is on the thirtieth
    // line, where k is 29 and its mark is marks[30].
    for (int i = 1, k = 0; i <= 37; ++i)
        for (int j = 1; j <= 29; ++j, ++k) {
            double xm, ym;
            wave_cell_map(w, i, j, xm, ym);
            std::istringstream in(run.xyz[static_cast<std::size_t>(k)]);
            float x, y;
            int m;
            in >> x >> y >> m;
            // Exact equality after reading back requires the listing to carry enough digits to
            // restore a float.
            EXPECT_EQ(x, static_cast<float>(xm));
            EXPECT_EQ(y, static_cast<float>(ym));
            EXPECT_EQ(m, marks[static_cast<std::size_t>(k) + 1]);
        }
}

TEST(interp_coef_poly2cart, CellCentreMatchesEdgeCellHoldsOutsideTakesTheNearestCellWithTheTaper) {
    const grid_geom g = dertest::tri_mesh(4, 3, 10.0f, 0.0f);
    const int c = 5;
    // The corner is set 1 m back in x and y, so the single 2 m cell has its centre on that of cell
    // 5.
    poly_run run = run_poly(g, wave_frame(1, 1, 2.0f, 2.0f, g.x(c) - 1.0, g.y(c) - 1.0, 0.0f), 10.0f);
    EXPECT_EQ(run.s.intp_idx(0, 1), 1);
    EXPECT_EQ(run.s.intp_idx(1, 1), c);
    EXPECT_EQ(run.s.intp_wt(1, 1), 1.0f);
    ASSERT_EQ(run.xyz.size(), 1u);
    EXPECT_EQ(run.xyz[0].back(), '1');

    // well outside: code 0, nearest cell, the taper as weight, mark 4
    float best = 1e20f;
    int n = 0;
    for (int q = 1; q <= g.ncells; ++q) {
        // The wave cell's centre, (-5 + 1, 14 + 1). The strict comparison below keeps the lowest
        // index when two cells are equally near.
        const float d = std::hypot(g.x(q) - (-4.0f), g.y(q) - 15.0f);
        if (d < best) best = d, n = q;
    }
    run = run_poly(g, wave_frame(1, 1, 2.0f, 2.0f, -5.0, 14.0, 0.0f), 10.0f);
    EXPECT_EQ(run.s.intp_idx(0, 1), 0);
    EXPECT_EQ(run.s.intp_idx(1, 1), n);
    EXPECT_NEAR(run.s.intp_wt(1, 1), cos_taper(best, 10.0f), 1e-5f);
    EXPECT_EQ(run.xyz[0].back(), '4');
    EXPECT_NE(run.table.find("\n 100.00         0         0         0         1\n"), std::string::npos) << run.table;

    // inside an edge cell, beyond every centre: code 1, that cell, weight 1
    const int holder = reftest::ref_mesh_holder(g, 0.5f, 15.0f);
    ASSERT_GE(holder, 1);
    run = run_poly(g, wave_frame(1, 1, 1.0f, 1.0f, 0.0, 14.5, 0.0f), 10.0f);
    EXPECT_EQ(run.s.intp_idx(0, 1), 1);
    EXPECT_EQ(run.s.intp_idx(1, 1), holder);
    EXPECT_EQ(run.s.intp_wt(1, 1), 1.0f);
    // Mark and code differ here: the listing counts the cell as extrapolated, although its
    // coefficients are those of a match, with full weight and no taper.
    EXPECT_EQ(run.xyz[0].back(), '4');
}

}  // namespace
}  // namespace qel

namespace qel {
namespace {

TEST(interp_coef_tel2cart, ExtrapolationDistanceMustBePositive) {
    const grid_geom g = testgrid::cart_grid({.nx = 3, .ny = 3, .dx = 10.0f, .dy = 10.0f, .defaults = true});
    const wave_grid_frame w = wave_frame(2, 2, 5.0f, 5.0f, 0.0, 0.0, 0.0f);
    intp_coef s;
    std::ostringstream out;
    // NaN fails every ordered comparison, so a check for D <= 0 would let it through; the builder
    // has to refuse whatever is not greater than zero.
    for (float D : {0.0f, -5.0f, std::nanf("")})
        EXPECT_EQ(dertest::fatal_first_line([&] { interp_coef_tel2cart(g, w, D, s, out); }),
                  "ERROR: Extrapolation distance must be positive")
            << D;
}

}  // namespace
}  // namespace qel
