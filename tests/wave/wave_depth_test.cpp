// The depth grid: header and limits, clipping, cell sizes, the water-level
// file and the values derived at set-up.
#include "wave/wave_depth.hpp"

#include <gtest/gtest.h>

#include "control/line_reader.hpp"
#include "wave_fixture.hpp"

namespace {

using qel::line_reader;
using qel::wave_grid;
using qel::wavetest::flat_depth;

class DepthGrid : public qel::wavetest::wave_fixture {
protected:
    void load(const std::string& text, int iwet, int mode) {
        write("case.dep", text);
        line_reader in("case.dep");
        g_ = wave_grid{};
        qel::wave_depth_read(in, "eta.in", iwet, mode, g_);
    }
    std::vector<std::string> read(const std::string& text, int iwet = 0, int mode = 1) {
        return console([&] { load(text, iwet, mode); });
    }
    std::vector<std::string> read_fatal(const std::string& text, int iwet = 0) {
        return fatal_console([&] { load(text, iwet, 1); });
    }
    wave_grid g_;
};

TEST_F(DepthGrid, HeaderGivesSquareOrConstantCells) {
    EXPECT_TRUE(read(flat_depth(100, 80, 5.0f, 2.0f)).empty());
    EXPECT_EQ(g_.ni, 100);
    EXPECT_EQ(g_.nj, 80);
    EXPECT_FLOAT_EQ(g_.dx_arr(100, 1), 5.0f);
    EXPECT_FLOAT_EQ(g_.dy_arr(80, 1), 5.0f);
    EXPECT_FLOAT_EQ(g_.grid_len_x, 500.0f);
    EXPECT_FLOAT_EQ(g_.grid_len_y, 400.0f);

    const std::vector<std::string> constant{"", "Constant dx= 5.0", "Constant dy= 10.0"};
    EXPECT_EQ(read(flat_depth(100, 80, 5.0f, 2.0f, "10.0")), constant);
    EXPECT_FLOAT_EQ(g_.dx_arr(1, 1), 5.0f);
    EXPECT_FLOAT_EQ(g_.dy_arr(1, 1), 10.0f);
    EXPECT_FLOAT_EQ(g_.grid_len_y, 800.0f);
    EXPECT_TRUE(log().empty());
    read(flat_depth(100, 80, 5.0f, 2.0f, "10.0"), 0, 3);
    EXPECT_EQ(log(), constant);
}

TEST_F(DepthGrid, VariableCellSizesFollowTheRows) {
    const auto out = read(flat_depth(3, 4, 5.0f, 2.0f, "999") + "1 2\n3\n4 5 6 7\n");
    EXPECT_EQ(out, (std::vector<std::string>{"", " *** Variable dx and dy arrays ***"}));
    EXPECT_FLOAT_EQ(g_.dx_arr(3, 1), 3.0f);
    EXPECT_FLOAT_EQ(g_.dy_arr(4, 1), 7.0f);
    EXPECT_FLOAT_EQ(g_.grid_len_x, 6.0f);
    EXPECT_FLOAT_EQ(g_.grid_len_y, 22.0f);
    read(flat_depth(3, 4, 5.0f, 2.0f, "999") + "1 2 3\n4 5 6 7\n", 0, 3);
    EXPECT_EQ(log(), (std::vector<std::string>{"", "*** Variable dx & dy arrays ***", ""}));

    // A short list ends the run: the grid the header promises cannot be made.
    const auto short_out = read_fatal(flat_depth(3, 4, 5.0f, 2.0f, "999") + "1 2 3\n4 5\n");
    EXPECT_TRUE(
        has(short_out,
            "ERROR: Depth file case.dep, line 7: expected 4 cell sizes dy (the header's dy 999 asks for "
            "the lists of dx and dy), read 2; the file ends"));
}

TEST_F(DepthGrid, DepthsAreClippedAndTheTopRowComesFirst) {
    read("3 3 1.0\n-35 1 2\n3 4 5\n6 7 8\n");
    EXPECT_FLOAT_EQ(g_.depth_in(1, 3), -20.0f);
    EXPECT_FLOAT_EQ(g_.depth_in(3, 3), 2.0f);
    EXPECT_FLOAT_EQ(g_.depth_in(1, 1), 6.0f);
    EXPECT_FLOAT_EQ(g_.depth_max, 8.0f);
    EXPECT_FLOAT_EQ(g_.depth_min, -20.0f);
    EXPECT_FLOAT_EQ(g_.depth_max_col1, 6.0f);
    EXPECT_FLOAT_EQ(g_.depth_min_col1, -35.0f);  // column 1 as read
    EXPECT_FLOAT_EQ(g_.hs_max_bnd, 0.78f * 6.0f);

    // With iwet 1 every depth below 0.01 m is land at -10 m.
    read("3 3 1.0\n0.005 -15 0.01\n1 1 1\n1 1 1\n", 1);
    EXPECT_FLOAT_EQ(g_.depth_in(1, 3), -10.0f);
    EXPECT_FLOAT_EQ(g_.depth_in(2, 3), -10.0f);
    EXPECT_FLOAT_EQ(g_.depth_in(3, 3), 0.01f);
}

TEST_F(DepthGrid, CalmThresholdFollowsTheDeepestCell) {
    read("3 3 1.0\n2.5 1 1\n1 1 1\n1 1 1\n");
    EXPECT_FLOAT_EQ(g_.hs_min, 0.001f);
    read("3 3 1.0\n3.5 1 1\n1 1 1\n1 1 1\n");
    EXPECT_FLOAT_EQ(g_.hs_min, 0.05f);
}

TEST_F(DepthGrid, WaterLevelFillsSingleGapsAndRaisesTheDepths) {
    // Column i = 1 holds 0.7, -999, 0.5 from the top: 0.6 in the middle.
    // Column i = 2 holds two adjacent gaps: they end as 0.
    write("eta.in", "water levels\n1.0\n0.7 -999 0.1\n-999 -999 0.1\n0.5 0.3 0.1\n");
    const std::string depths = "3 3 1.0\n2 1 3\n4 5 6\n7 8 9\n";
    read(depths);
    EXPECT_TRUE(g_.eta_on);
    EXPECT_FLOAT_EQ(g_.eta_in(1, 2), 0.6f);
    EXPECT_FLOAT_EQ(g_.eta_in(2, 2), 0.0f);
    EXPECT_FLOAT_EQ(g_.eta_in(2, 3), 0.0f);
    EXPECT_FLOAT_EQ(g_.depth_in(1, 2), 4.6f);
    EXPECT_FLOAT_EQ(g_.depth_still(1, 2), 4.0f);
    EXPECT_FLOAT_EQ(g_.depth_in(2, 1), 8.3f);
    EXPECT_FLOAT_EQ(g_.eta_grid(1, 2), 0.6f);

    // A coupled run looks for no water-level file.
    read(depths, 0, 3);
    EXPECT_FALSE(g_.eta_on);
    EXPECT_FLOAT_EQ(g_.depth_in(1, 2), 4.0f);
    EXPECT_FLOAT_EQ(g_.eta_grid(1, 2), 0.0f);
}

TEST_F(DepthGrid, FlatEdgeRowsRepeatTheirNeighbourLevel) {
    write("eta.in", "water levels\n1.0\n0.9 0.9 0.9\n0.5 0.5 0.5\n0.1 0.1 0.1\n");
    // Column 1 is flat at both edges, column 2 at none.
    read("3 3 1.0\n4 3 1\n4 5 1\n4 6 1\n");
    EXPECT_FLOAT_EQ(g_.eta_in(1, 1), 0.5f);
    EXPECT_FLOAT_EQ(g_.eta_in(1, 3), 0.5f);
    EXPECT_FLOAT_EQ(g_.eta_in(2, 1), 0.1f);
    EXPECT_FLOAT_EQ(g_.eta_in(2, 3), 0.9f);
}

// The water-level rows are read as the depth rows: a file that ends within
// them, a row with a value too many (which would shift every level after
// it) or a line between blocks that begins none ends the run naming the
// file, the line, the row and both counts.
TEST_F(DepthGrid, WaterLevelRowsHoldTheGridsColumnsOrTheRunEnds) {
    const std::string depths = "3 3 1.0\n1 1 1\n1 1 1\n1 1 1\n";
    const struct {
        const char* text;
        const char* line;
    } cases[] = {
        {"water levels\n1.0\n0.7 0.2 0.1\n0.3\n",
         "ERROR: Water-level file eta.in, line 4: expected 3 levels of row j = 2, read 1; the file ends"},
        {"water levels\n1.0\n0.7 0.2 0.1 0.3\n0.3 0.3 0.3\n0.3 0.3 0.3\n",
         "ERROR: Water-level file eta.in, line 3: \"0.3\" is left over after the 3 levels of row j = 3"},
        {"water levels\n1.0\n0.7 0.2 0.1\n0.3 0.3 0.3\n0.3 0.3 0.3\nend of the levels\n",
         "ERROR: Water-level file eta.in, line 6: expected the line of a block, its number first"},
    };
    for (const auto& c : cases) {
        write("eta.in", c.text);
        EXPECT_TRUE(has(read_fatal(depths), c.line)) << c.text << "\n" << last_out_;
        EXPECT_TRUE(has(log(), c.line)) << c.text;
    }
    // Two whole blocks: the first is added to the depths (the flat edge
    // rows take the level of the row inside them).
    write("eta.in", "water levels\n1.0\n0.7 0.7 0.7\n0.5 0.5 0.5\n0.3 0.3 0.3\n\n2.0\n0 0 0\n0 0 0\n0 0 0\n");
    EXPECT_TRUE(read(depths).empty());
    EXPECT_FLOAT_EQ(g_.depth_in(2, 2), 1.5f);
    EXPECT_FLOAT_EQ(g_.depth_in(1, 3), 1.5f);
    // A file of its title line alone holds no level: it is refused, not
    // taken as no file.
    write("eta.in", "water levels\n");
    EXPECT_TRUE(has(read_fatal(depths), "ERROR: Water-level file eta.in ends after its title line"))
        << last_out_;
}

TEST_F(DepthGrid, TheLargestGridIsAcceptedAlongEitherAxis) {
    for (const auto& [ni, nj] : {std::pair{2500, 3}, std::pair{3, 2500}}) {
        write("eta.in",
              "levels\n0\n" +
                  flat_depth(ni, nj, 1.0f, 0.5f).substr(flat_depth(ni, nj, 1.0f, 0.5f).find('\n') + 1));
        read(flat_depth(ni, nj, 2.0f, 3.0f));
        EXPECT_EQ(g_.ni, ni);
        EXPECT_EQ(g_.nj, nj);
        EXPECT_FLOAT_EQ(g_.depth_in(ni, nj), 3.5f);
        EXPECT_FLOAT_EQ(g_.grid_len_x, 2.0f * static_cast<float>(ni));
    }
}

TEST_F(DepthGrid, BadHeadersAndShortFilesEndTheRun) {
    const std::string s52(52, '*');
    const auto big = read_fatal("2501 3 1.0\n");
    const std::vector<std::string> six{s52,
                                       "This version of QEL-Wave is statically dimensioned",
                                       "and has a limit of NI = 2500, NJ = 2500",
                                       "in the near future a dynamically dimensioned version",
                                       "will become available.",
                                       s52};
    EXPECT_EQ(block(big, s52, 6), six);
    EXPECT_TRUE(has(big,
                    "ERROR: Depth file case.dep, line 1: a grid of 2501 x 3 cells exceeds the limit of 2500 "
                    "per axis"));
    EXPECT_EQ(block(log(), s52, 6), six);

    const struct {
        const char* text;
        const char* line;
    } cases[] = {
        {"2 5 1.0\n",
         "ERROR: Depth file case.dep, line 1: the grid needs at least 3 cells along each axis; ni = 2, "
         "nj = 5"},
        {"3 3 0.0\n", "ERROR: Depth file case.dep, line 1: the cell size dx must be at least 0.01 m, found 0.0"},
        {"3 3 -1.0\n", "ERROR: Depth file case.dep, line 1: the cell size dx must be at least 0.01 m, found -1.0"},
        {"3 3 1e-30\n",
         "ERROR: Depth file case.dep, line 1: the cell size dx must be at least 0.01 m, found 1.0E-30"},
        {"3 3 1.0 -5\n",
         "ERROR: Depth file case.dep, line 1: the cell size dy must be 0, 999 or at least 0.01 m, found -5.0"},
        {"x 3 1.0\n", "ERROR: Depth file case.dep, line 1: expected ni nj dx, found \"x\""},
        {"", "ERROR: Depth file case.dep is empty: expected the header ni nj dx [dy]"},
        {"3 3 1.0\n1 1 1\n1 1 1\n",
         "ERROR: Depth file case.dep, line 3: expected 3 depths of row j = 1, read 0; the file ends"},
        {"3 3 1.0\n1 1 1\n1 x 1\n1 1 1\n",
         "ERROR: Depth file case.dep, line 3: expected 3 depths of row j = 2, read 1; found \"x\""},
        {"3 3 1.0 999\n1 1 1\n1 1 1\n1 1 1\n1 0 1\n1 1 1\n",
         "ERROR: Depth file case.dep: the variable cell size dx(2) must be at least 0.01 m, found 0.0"},
    };
    for (const auto& c : cases) EXPECT_TRUE(has(read_fatal(c.text), c.line)) << c.text << "\n" << last_out_;
}

}  // namespace
