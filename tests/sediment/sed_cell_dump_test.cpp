// The cell dump of a large bed change: the column and row only on a
// Cartesian grid, the wave lines only in a run with waves (constant waves
// included), and one warning and one whole block per cell over the
// threshold, on the console and in the log.
#include "sediment/sed_cell_dump.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <numbers>
#include <sstream>
#include <string>
#include <vector>

#include "numerics/der_test_grids.hpp"
#include "run/sediment_step.hpp"
#include "sed_step_fixture.hpp"
#include "support/test_files.hpp"

namespace {

using qel::model;
using qel::sedtest::sed_basin;

using qel::testfiles::split_lines;

// The 16 labels that open a cell's value lines, in the order the dump must print them. The test
// relies on the positions: index 1 is Ctk and index 12 is dzb.
const std::vector<std::string> cell_labels = {
    " Ctk1(i,ks) =", " Ctk(i,ks) =", " Ctkstar(i,ks) =", " CtstarP(i,ks) =", " pbk(i,ks,1) =", " Sb(i,ks) =",
    " alphat(i) =",  " su(i) =",     " sp(i) =",         " h(i) =",          " eta(i) =",      " zb(i) =",
    " dzb(i) =",     " uv(i) =",     " u(i) =",          " v(i) ="};
// Six more labels, expected right after the cell labels when waves run. Whgt is first and Wper
// fifth; the Worb entry stops before any equals sign, so only that much of its line is compared.
const std::vector<std::string> wave_labels = {
    " Whgt(i) =", " Worb(i) ", " Worbrep(i) =", " Wang(i) =", " Wper(i) =", " Wlen(i) ="};

// One parameter set. `make` is a plain function pointer, so the lambdas passed below must capture
// nothing.
struct dump_case {
    const char* name;
    qel::grid_geom (*make)();
    bool cartesian;
    bool waves;  // constant waves: run mode 5
};
// GoogleTest finds this overload by argument-dependent lookup and prints the case name instead of
// the raw bytes of the struct.
void PrintTo(const dump_case& c, std::ostream* os) {
    *os << c.name;
}

class SedCellDump : public ::testing::TestWithParam<dump_case> {};

TEST_P(SedCellDump, ColumnRowOnlyOnCartesianAndWavesOnlyWithWaves) {
    const dump_case& c = GetParam();
    qel::runtest::quiet_run quiet("sed_dump_lines");
    sed_basin b(c.make(), 2.0f, {0.2f, 0.3f}, [&](model& m) {
        if (c.waves) {
            m.sed.const_wave_on = true;
            m.sed.const_wave_hgt = 0.5f;
            m.sed.const_wave_per = 6.0f;
        }
    });
    model& m = b.m();
    EXPECT_EQ(m.run.run_mode, c.waves ? 5 : 2);
    const int i = 7;
    // Both values are exact in binary, so the text compared below is free of rounding. Ctk is set
    // for class 2, the one the dump is asked for.
    m.sedst.Ctk(i, 2) = 0.125f;
    m.sedst.dzb(i) = -1.5f;
    const std::vector<std::string> l = qel::sed_cell_dump_lines(qel::sediment_env(m), m.sedst, i, 2);
    std::size_t at = 0;
    // Fatal on purpose: 2 + 16 lines are the least any case gives, and the code below indexes into
    // them.
    ASSERT_GE(l.size(), 2u + cell_labels.size());
    EXPECT_EQ(l[at++], "");
    // the input-grid number where the grid keeps one, else the active index
    const int id =
        static_cast<int>(m.grid.cell_id.size()) >= i && m.grid.cell_id(i) > 0 ? m.grid.cell_id(i) : i;
    EXPECT_EQ(l[at++], " id = " + std::to_string(id) + " ks = 2");
    if (c.cartesian) {
        // An exact count, so a stray wave line fails too: 3 + 16 = 19 lines without waves, 25 with
        // them.
        ASSERT_EQ(l.size(), 3u + cell_labels.size() + (c.waves ? wave_labels.size() : 0u));
        EXPECT_EQ(l[at++], "  Column = " + std::to_string(m.grid.cell_i(i)) +
                               "  Row = " + std::to_string(m.grid.cell_j(i)));
    } else {
        ASSERT_EQ(l.size(), 2u + cell_labels.size() + (c.waves ? wave_labels.size() : 0u));
    }
    for (const std::string& lab : cell_labels) {
        EXPECT_EQ(l[at].substr(0, lab.size()), lab);
        ++at;
    }
    EXPECT_EQ(l[at - 16 + 1], " Ctk(i,ks) = 0.125");
    EXPECT_EQ(l[at - 16 + 12], " dzb(i) = -1.5");
    if (c.waves) {
        for (const std::string& lab : wave_labels) {
            EXPECT_EQ(l[at].substr(0, lab.size()), lab);
            ++at;
        }
        // `at` has moved past the six wave lines, so at - 6 is the first of them and at - 2 the
        // fifth.
        EXPECT_EQ(l[at - 6], " Whgt(i) = 0.5");
        EXPECT_EQ(l[at - 2], " Wper(i) = 6.0");
    }
}

// The final lambda turns each case name into the test's suffix, so names must be unique and hold
// only letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(
    Kinds, SedCellDump,
    ::testing::Values(dump_case{"cartesian",
                                [] {
                                    return qel::testgrid::cart_grid(
                                        {.nx = 8, .ny = 6, .dx = 10.0f, .dy = 10.0f, .defaults = true});
                                },
                                true, false},
                      dump_case{"cartesian_waves",
                                [] {
                                    return qel::testgrid::cart_grid(
                                        {.nx = 8, .ny = 6, .dx = 10.0f, .dy = 10.0f, .defaults = true});
                                },
                                true, true},
                      dump_case{"telescoping", [] { return qel::dertest::tel_grid(6, 4, 20.0f, 2, 3, 2, 3); },
                                false, false},
                      dump_case{"mesh_waves", [] { return qel::dertest::tri_mesh(6, 4, 20.0f, 0.2f); }, false,
                                true}),
    [](const auto& info) { return std::string(info.param.name); });

// Two shallow cells eroded hard in one step: each gets the warning and,
// right after it, its whole block, on the console and in the log; no
// other cell is dumped.
TEST(SedCellDumpStep, TwoCellsOverTheThresholdGiveTwoWarningsAndTwoBlocks) {
    qel::runtest::quiet_run quiet("sed_dump_two");
    // Declared ahead of the basin because its setup callback assigns them by reference; the rest
    // of the test uses the values.
    int c1 = 0, c2 = 0;
    sed_basin b(qel::testgrid::cart_grid({.nx = 20, .ny = 12, .dx = 10.0f, .dy = 10.0f, .defaults = true}),
                2.0f, {0.2f}, [&](model& m) {
                    m.sed.morfac = 100.0f;
                    m.hydro.hdry = 0.05f;
                    c1 = 55;
                    c2 = 150;
                    for (int c : {c1, c2}) {
                        m.grid.zb(c) = -0.08f;
                        // The depth of 0.08 lies above hdry = 0.05, so the cell is shallow but not
                        // below the drying depth. Half of it is 0.04, the bed change beyond which
                        // a warning is due.
                        m.flow.h(c) = 0.08f;
                        m.flow.iwet(c) = 1;
                    }
                });
    model& m = b.m();
    // The function is zero at x = 0 and 200 and at y = 0 and 120, the extents of the 20 by 12 grid
    // of 10 m cells, and peaks at 40 in the middle.
    b.current([](double x, double y) {
        return 40.0 * std::sin(std::numbers::pi * x / 200.0) * std::sin(std::numbers::pi * y / 120.0);
    });
    // Two cells get 200 times the value of the others, which confines the large bed change to
    // them.
    m.sedst.CtstarP.fill(0.1f);
    m.sedst.CtstarP(c1, 1) = 20.0f;
    m.sedst.CtstarP(c2, 1) = 20.0f;
    // Kept from before the step, since the threshold is measured against the old depth.
    const qel::vec1<float> h_old = m.flow.h;
    b.step();
    std::vector<int> large;
    for (int i = 1; i <= m.grid.ncells; ++i)
        if (m.flow.iwet(i) == 1 && std::fabs(m.sedst.dzb(i)) > 0.5f * h_old(i)) large.push_back(i);
    // Checks the scenario itself before any text is read: exactly these two cells must pass the
    // threshold, listed in ascending order.
    ASSERT_EQ(large, (std::vector<int>{c1, c2}));

    for (const std::string& text : {quiet.console(), quiet.log()}) {
        const std::vector<std::string> l = split_lines(text);
        std::vector<std::string> ids;
        for (std::size_t j = 0; j < l.size(); ++j) {
            if (l[j] != "WARNING: Large bed change") continue;
            // the warning's closing empty line, then the block's own
            ASSERT_LT(j + 4, l.size());
            EXPECT_EQ(l[j + 1], "");
            EXPECT_EQ(l[j + 2], "");
            ids.push_back(l[j + 3]);
            EXPECT_EQ(l[j + 4].substr(0, 9), "  Column ");
            EXPECT_EQ(l[j + 5].substr(0, 13), " Ctk1(i,ks) =");
        }
        // Comparing whole vectors also fixes the order of the warnings and rejects a repeated one.
        EXPECT_EQ(ids, (std::vector<std::string>{" id = " + std::to_string(m.grid.cell_id(c1)) + " ks = 1",
                                                 " id = " + std::to_string(m.grid.cell_id(c2)) + " ks = 1"}));
        std::size_t blocks = 0;
        // Counts the lines that start with the id prefix anywhere in the text, so a block printed
        // without a warning is caught as well.
        for (const std::string& s : l) blocks += s.rfind(" id = ", 0) == 0;
        EXPECT_EQ(blocks, 2u);
    }
}

}  // namespace
