// Salinity initialisation: constant, dataset and scatter-set initial
// conditions, the previous levels and the start salinity of the boundary
// cells.
#include "transport/sal_init.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <sstream>
#include <string>
#include <vector>

#include "boundary/bnd_ghost.hpp"
#include "sal_test_support.hpp"

namespace qel {
namespace {

using saltest::console_capture;
using saltest::diag_scope;
using saltest::sal_case;
using saltest::split_lines;
using testfiles::fatal_text;
using testfiles::temp_dir;

// A 4 x 1 channel of 10 m cells and a case for the fill.
sal_case channel(int nx = 4) {
    // Cells are numbered from 1 along x, so cell i spans 10(i - 1) to 10i metres: a point at x =
    // 25 lies in cell 3. The single row covers y from 0 to 10, which is why the points below use y
    // = 5.
    return sal_case(testgrid::cart_grid({.nx = nx, .ny = 1, .dx = 10.0f, .dy = 10.0f, .defaults = true}),
                    2.0f, 10.0f);
}

// The default argument is an empty boundary state, so only a test that passes its own bs sets up
// boundary strings. Everything sal_init changes stays in c, where the tests read it.
void run_init(sal_case& c, const bnd_state& bs = bnd_state{}) {
    sal_init(c.g, bs, c.ctrl, c.fs, c.rc, c.sm, c.sp, c.ss);
}

TEST(SalinityInit, ConstantFillsEveryCellEveryLevelAndEveryStartValue) {
    temp_dir d("sal_init_const");
    sal_case c(testgrid::cart_grid({.nx = 5, .ny = 4, .dx = 10.0f, .dy = 10.0f, .defaults = true}), 2.0f,
               10.0f);
    const std::string f = saltest::bid_file(d, "bid.h5", {{"West", {0, 1}, {0, 1}}, {"East", {0}, {2}}});
    bnd_state bs;
    bs.qstr = vec1<bnd_flux>(1);
    bs.qstr(1).bidfile = f;
    bs.qstr(1).bidpath = "West";
    bs.qstr(1).nbcells = 2;
    // In a grid five cells wide, cells 1 and 6 start the first two rows and face 4 is their west
    // side. The other string takes cell 5, the end of the first row, through its east face 2.
    bs.qstr(1).bcells = vec1<int>{1, 6};
    bs.qstr(1).bfaces = vec1<int>{4, 4};
    bs.hstr = vec1<bnd_wse>(1);
    bs.hstr(1).bidfile = f;
    bs.hstr(1).bidpath = "East";
    bs.hstr(1).nbcells = 1;
    bs.hstr(1).bcells = vec1<int>{5};
    bs.hstr(1).bfaces = vec1<int>{2};
    c.sp.sal_ic_value = 35.0f;
    // This setting is what makes sal_init size and fill sal2. The second case below leaves
    // time_levels alone and expects sal2 to stay empty.
    c.ctrl.time_levels = 2;
    run_init(c, bs);
    const std::size_t nt = static_cast<std::size_t>(c.g.ncells_total);
    ASSERT_EQ(c.ss.sal.size(), nt);
    ASSERT_EQ(c.ss.sal2.size(), nt);
    // The range runs to ncells_total, so the ghost cells past ncells must hold the constant as
    // well.
    for (std::size_t i = 1; i <= nt; ++i) {
        const auto k = static_cast<std::ptrdiff_t>(i);
        EXPECT_EQ(c.ss.sal(k), 35.0f) << i;
        EXPECT_EQ(c.ss.sal1(k), 35.0f) << i;
        EXPECT_EQ(c.ss.sal2(k), 35.0f) << i;
    }
    // One flux string and one water-level string give two salinity boundaries. The flux string
    // comes first: salbnd(1) has two start values, one for each of its two cells.
    ASSERT_EQ(c.sp.nsalbnd, 2);
    EXPECT_EQ(c.sp.salbnd(1).sal0.size(), 2u);
    for (int b = 1; b <= 2; ++b)
        for (float s0 : c.sp.salbnd(b).sal0) EXPECT_EQ(s0, 35.0f) << b;

    // Two levels: no second previous level.
    sal_case two(testgrid::cart_grid({.nx = 3, .ny = 3, .dx = 10.0f, .dy = 10.0f, .defaults = true}), 2.0f,
                 10.0f);
    run_init(two);
    EXPECT_TRUE(two.ss.sal2.empty());
}

TEST(SalinityInit, DatasetFillsTheActiveCellsAndLeavesGhostsAtZero) {
    temp_dir d("sal_init_ds");
    sal_case c(testgrid::cart_grid({.nx = 3, .ny = 2, .dx = 10.0f, .dy = 10.0f, .defaults = true}), 2.0f,
               10.0f);
    const std::string file = d.file("ic.h5");
    int st = 0;
    ko_initialize(st);
    hid_t f = -1, g = -1, g2 = -1;
    ko_create_file(file, 1, f, st);
    ko_create_scalar_dataset(f, "Datasets/Sal", "ppt", "Hours", -1, g, st);
    const std::vector<float> v = {10, 11, 12, 13, 14, 15};
    ko_write_scalar_timestep(g, 0.0, 6, v, st);
    ko_close_group(g, st);
    // This dataset gets no time step, so its path exists in the file but holds no values. The
    // second case below depends on that.
    ko_create_scalar_dataset(f, "Datasets/Empty", "ppt", "Hours", -1, g2, st);
    ko_close_group(g2, st);
    ko_close_file(f, st);
    // The file must be written and closed before sal_init opens it by name; a negative status ends
    // the test here.
    ASSERT_GE(st, 0);
    c.sp.sal_ic_type = sal_ic_dataset;
    c.sp.sal_ic_file = file;
    c.sp.sal_ic_path = "Datasets/Sal";
    run_init(c);
    // Values are taken in cell order, the first going to cell 1. The 3 x 2 grid has six active
    // cells, so indices from 7 on are ghosts.
    for (int i = 1; i <= 6; ++i) EXPECT_EQ(c.ss.sal(i), v[static_cast<std::size_t>(i - 1)]) << i;
    for (int i = 7; i <= c.g.ncells_total; ++i) EXPECT_EQ(c.ss.sal(i), 0.0f) << i;
    // The previous level must receive the same field: cell 4 takes v[3], which is 13.
    EXPECT_EQ(c.ss.sal1(4), 13.0f);

    // A dataset without values: the run ends naming the card, the file and the path.
    sal_case e(testgrid::cart_grid({.nx = 3, .ny = 2, .dx = 10.0f, .dy = 10.0f, .defaults = true}), 2.0f,
               10.0f);
    e.sp.sal_ic_type = sal_ic_dataset;
    e.sp.sal_ic_file = file;
    e.sp.sal_ic_path = "Datasets/Empty";
    diag_scope log;
    const auto lines = split_lines(fatal_text([&] { run_init(e); }));
    // The size check guards the indexing up to lines[3]. The first line of the message is not
    // compared.
    ASSERT_GE(lines.size(), 4u);
    EXPECT_EQ(lines[1], "  Card: SALINITY_IC_DATASET");
    EXPECT_EQ(lines[2], "   File: " + file);
    EXPECT_EQ(lines[3], "   Path: Datasets/Empty");

    // A value below 0 ppt ends the run naming the file, the path and the cell.
    {
        ko_open_file(file, 0, f, st);
        // Only the third value is out of range, so valid cells before and after it must not hide
        // it.
        const std::vector<float> bad = {10, 11, -1.0e38f, 13, 14, 15};
        ko_create_scalar_dataset(f, "Datasets/Bad", "ppt", "Hours", -1, g, st);
        ko_write_scalar_timestep(g, 0.0, 6, bad, st);
        ko_close_group(g, st);
        ko_close_file(f, st);
        ASSERT_GE(st, 0);
    }
    sal_case b(testgrid::cart_grid({.nx = 3, .ny = 2, .dx = 10.0f, .dy = 10.0f, .defaults = true}), 2.0f,
               10.0f);
    b.sp.sal_ic_type = sal_ic_dataset;
    b.sp.sal_ic_file = file;
    b.sp.sal_ic_path = "Datasets/Bad";
    const auto bad_lines = split_lines(fatal_text([&] { run_init(b); }));
    ASSERT_EQ(bad_lines.size(), 3u);
    EXPECT_EQ(bad_lines[0], "ERROR: Invalid salinity in dataset: " + file);
    // The first 29 characters end with the word "cell", so the cell number and whatever follows it
    // are left out of the comparison.
    EXPECT_EQ(bad_lines[1].substr(0, 29), "  Dataset: Datasets/Bad, cell");
    EXPECT_EQ(bad_lines[2], "  The salinity must be from 0 to 1000");
}

// Scatter-set fills on the 4 x 1 channel: which cell a point fixes.
TEST(SalinityInit, ScatterPointsFixTheirCells) {
    // Two pairs of parallel lists: cells[p] belongs to point p, while fixed[j] belongs to
    // value[j]. They differ in length when two points share a cell or when a dry cell is checked
    // without having a point.
    struct scatter_case {
        const char* name;
        std::string points;        // after the header line
        std::vector<int> cells;    // column 4 of each point
        std::vector<int> fixed;    // cells expected ...
        std::vector<float> value;  // ... with these values
        float angle = 0.0f;
        double x0 = 0.0, y0 = 0.0;
        int dry = 0;  // a dry cell, 0 none
    };
    // Edge case: x = 10 is the face between cells 1 and 2 and goes to 1, while x = 40 is the outer
    // end and still counts as cell 4. Turned case: (995, 2015) is (-5, 15) from the origin, and
    // turning it back by 90 degrees gives (15, 5), which lies in cell 2; the second point becomes
    // (35, 5), in cell 4.
    const std::vector<scatter_case> cases = {
        {"point on an edge goes to the lower index", "10 5 20\n40 5 30\n", {1, 4}, {1, 4}, {20, 30}},
        {"later point of one cell decides", "12 5 20\n17 5 30\n35 5 10\n", {2, 2, 4}, {2, 4}, {30, 10}},
        {"dry cell ends at zero", "5 5 20\n35 5 10\n", {1, 4}, {1, 3, 4}, {20, 0, 10}, 0.0f, 0.0, 0.0, 3},
        {"points turned into the grid frame",
         "995 2015 20\n995 2035 30\n",
         {2, 4},
         {2, 4},
         {20, 30},
         90.0f,
         1000.0,
         2000.0},
    };
    for (const scatter_case& k : cases) {
        temp_dir d("sal_scatter");
        sal_case c = channel();
        c.g.grid_angle = k.angle;
        c.g.grid_origin = {k.x0, k.y0};
        // The cell has to be dry before run_init, since the fill reads the wet flags from c.fs.
        if (k.dry != 0) c.fs.iwet(k.dry) = 0;
        c.sp.sal_ic_type = sal_ic_scatter;
        c.sp.sal_scat_file = d.write("pts.xyz", "x y sal\n" + k.points);
        c.sp.sal_maxit = 100;
        {
            console_capture out;
            run_init(c);
            // One line per point: the cell, its column and its row.
            const auto lines = out.lines();
            // With a single row the column equals the cell index and the row is 1, so the index is
            // expected twice. A point that shares its cell with another still gets its own line.
            for (std::size_t p = 0; p < k.cells.size(); ++p)
                EXPECT_EQ(lines.at(p),
                          " " + std::to_string(k.cells[p]) + " " + std::to_string(k.cells[p]) + " 1")
                    << k.name;
        }
        // nsalpts counts points, not distinct cells: the case with two points in cell 2 expects 3.
        ASSERT_EQ(c.ss.nsalpts, static_cast<int>(k.cells.size())) << k.name;
        // Column 4 of sal_scat stores the cell index as a float, hence the cast; such small
        // integers are exact in a float.
        for (std::size_t p = 0; p < k.cells.size(); ++p)
            EXPECT_EQ(c.ss.sal_scat(4, static_cast<std::ptrdiff_t>(p) + 1), static_cast<float>(k.cells[p]))
                << k.name;
        for (std::size_t j = 0; j < k.fixed.size(); ++j)
            EXPECT_FLOAT_EQ(c.ss.sal(k.fixed[j]), k.value[j]) << k.name << " cell " << k.fixed[j];
    }
}

TEST(SalinityInit, ScatterFillOfAChannelIsTheStraightLineBetweenItsPoints) {
    temp_dir d("sal_line");
    sal_case c = channel(20);
    c.sp.sal_ic_type = sal_ic_scatter;
    // Cells 3 and 18 are fixed at 10 and 40; the walls hold no value.
    c.sp.sal_scat_file = d.write("pts.xyz", "header\n25 5 10\n175 5 40\n");
    c.sp.sal_maxit = 300;
    // The tight tolerance and the raised iteration limit let the iteration come close enough to
    // the exact line for the 2.0e-3 margin below.
    c.sp.sal_tol = 1.0e-7f;
    {
        console_capture out;
        run_init(c);
    }
    for (int i = 1; i <= 20; ++i) {
        // Outside the two fixed cells the profile is flat, because nothing passes the closed ends.
        // Between them it rises by 30 over 15 cell steps: cell 8 expects 10 + 30 * 5 / 15 = 20.
        const float expect =
            i <= 3 ? 10.0f : (i >= 18 ? 40.0f : 10.0f + 30.0f * static_cast<float>(i - 3) / 15.0f);
        EXPECT_NEAR(c.ss.sal(i), expect, 2.0e-3f) << i;
    }
}

TEST(SalinityInit, ScatterFillReportsEveryFifthIterationUpToThreeTimesTheLimit) {
    temp_dir d("sal_iters");
    sal_case c = channel(12);
    c.sp.sal_ic_type = sal_ic_scatter;
    c.sp.sal_scat_file = d.write("pts.xyz", "h\n5 5 10\n115 5 40\n");
    c.sp.sal_tol = -1.0f;  // never met: the limit ends the iterations
    console_capture out;
    run_init(c);
    std::vector<std::string> iter_lines;
    bool header = false;
    for (const auto& l : out.lines()) {
        // The lines printed for the points come before this header, so only what follows it is
        // collected as iteration lines.
        if (l == "          itersal  ResidueSal")
            header = true;
        else if (header)
            iter_lines.push_back(l);
    }
    // One line for every fifth iteration makes 18 lines up to iteration 90, three times a limit of
    // 30, which this case leaves at its default.
    ASSERT_EQ(iter_lines.size(), 18u);
    for (std::size_t j = 0; j < iter_lines.size(); ++j) {
        // Only the leading count is parsed; the residual after it is not compared.
        std::istringstream in(iter_lines[j]);
        int n = 0;
        in >> n;
        EXPECT_EQ(n, 5 * static_cast<int>(j + 1));
    }
}

TEST(SalinityInit, ScatterFilesReadEveryPointAndRefuseEmptyOrMissingOnes) {
    temp_dir d("sal_files");
    {
        sal_case c(testgrid::cart_grid({.nx = 40, .ny = 30, .dx = 10.0f, .dy = 10.0f, .defaults = true}),
                   2.0f, 10.0f);
        std::string text = "x y s\n";
        // Point p sits at the centre of cell p + 1, with p % 40 as its column and p / 40 as its
        // row. The last one, p = 1199, lies at (395, 295) in cell 1200 and carries 1199 % 7 = 2.
        for (int p = 0; p < 1200; ++p)
            text += std::to_string(5 + 10 * (p % 40)) + " " + std::to_string(5 + 10 * (p / 40)) + " " +
                    std::to_string(p % 7) + "\n";
        c.sp.sal_ic_type = sal_ic_scatter;
        c.sp.sal_scat_file = d.write("many.xyz", text);
        // With a point in every cell no value is left to iterate for, so one iteration is enough.
        c.sp.sal_maxit = 1;
        console_capture out;
        run_init(c);
        EXPECT_EQ(c.ss.nsalpts, 1200);
        // Every cell holds a point: the last 200 fix cells 1001..1200.
        EXPECT_FLOAT_EQ(c.ss.sal(1200), static_cast<float>(1199 % 7));
    }
    struct refuse_case {
        const char* name;
        std::string file;
        std::vector<std::string> lines;
    };
    const std::string header_only = d.write("empty.xyz", "x y salinity\n");
    const std::string bad = d.write("bad.xyz", "x y s\n5 5 abc\n");
    // The channel is only 10 m wide, so y = 50 lies beyond it although x = 5 is within its length.
    const std::string outside = d.write("outside.xyz", "x y s\n5 50 10\n");
    const std::vector<refuse_case> cases = {
        {"header only",
         header_only,
         {"ERROR: Salinity initial condition scatterset holds no points:", header_only,
          "  Check QEL-Flow card: SALINITY_IC_ASCII"}},
        {"missing",
         d.file("none.xyz"),
         {"ERROR: Salinity initial condition scatterset not found:", d.file("none.xyz"),
          "  Check QEL-Flow card: SALINITY_IC_ASCII"}},
        {"not a number",
         bad,
         {"ERROR: Salinity initial condition scatterset holds a value that is not a number:", bad,
          "  Line 2: abc"}},
        {"outside the grid",
         outside,
         {"ERROR: Found salinity initial condition measurement point outside of computational grid"}},
    };
    for (const refuse_case& k : cases) {
        sal_case c = channel();
        c.sp.sal_ic_type = sal_ic_scatter;
        c.sp.sal_scat_file = k.file;
        diag_scope log;
        console_capture out;
        EXPECT_EQ(split_lines(fatal_text([&] { run_init(c); })), k.lines) << k.name;
    }
}

TEST(SalinityInit, ScatterPointsOnAMeshGoToTheCellThatHoldsThem) {
    temp_dir d("sal_mesh");
    // Cells of a triangle mesh have no row and column to compute from a coordinate, so the holding
    // cell has to be found from the geometry.
    sal_case c(dertest::tri_mesh(4, 3, 10.0f, 0.2f), 2.0f, 10.0f);
    std::string text = "x y s\n";
    const std::vector<int> cells = {1, 7, 13, c.g.ncells};
    for (int i : cells) {
        std::ostringstream line;
        // Nine significant digits reproduce a float exactly; the stream's default of six could
        // shift the point away from the cell centre.
        line.precision(9);
        line << c.g.x(i) << ' ' << c.g.y(i) << ' ' << i << '\n';
        text += line.str();
    }
    c.sp.sal_ic_type = sal_ic_scatter;
    c.sp.sal_scat_file = d.write("pts.xyz", text);
    // Only the cell recorded for each point is checked here, not the filled field, so the
    // iteration need not converge.
    c.sp.sal_maxit = 1;
    console_capture out;
    run_init(c);
    for (std::size_t p = 0; p < cells.size(); ++p)
        EXPECT_EQ(c.ss.sal_scat(4, static_cast<std::ptrdiff_t>(p) + 1), static_cast<float>(cells[p]));
}

}  // namespace
}  // namespace qel
