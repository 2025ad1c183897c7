// The sediment step's text: iteration lines and their stopping rule, the
// statistics line with its extremes, the totals, and the parts of the
// concentration equation that act on single cells.
#include <gtest/gtest.h>

#include <omp.h>

#include <sstream>
#include <string>
#include <vector>

#include "control/fixed_format.hpp"
#include "numerics/der_test_grids.hpp"
#include "sed_fixtures.hpp"
#include "sed_step_fixture.hpp"
#include "sediment/sed_conc_eq.hpp"
#include "sediment/sed_stats.hpp"
#include "sediment/sed_step.hpp"

namespace {

using qel::model;

TEST(SedStepLines, IterationLinesInOneAndTwoColumns) {
    EXPECT_EQ(qel::sed_iter_header(true), " Sediment: iter      Ctk_res       errpbk");
    EXPECT_EQ(qel::sed_iter_header(false), " Sediment: iter      Ctk_res");
    EXPECT_EQ(qel::sed_iter_line(10, 1.23456e-5f, false, 0.0f), "            10    1.2346E-05 ");
    EXPECT_EQ(qel::sed_iter_line(1, 2.0e-3f, true, 5.0e-9f), "             1    2.0000E-03    5.0000E-09 ");
}

// The stopping rule, case by case: iteration, maximum, single size, the
// residuals now and before, errpbk, and whether the iteration stops.
struct stop_case {
    int it, maxiter;
    bool single;
    float res, prev, errpbk;
    bool stops;
};

TEST(SedStepLines, StoppingRuleWaitsForHalfTheIterations) {
    const std::vector<stop_case> cases = {
        {9, 20, true, 1.0e-12f, 0.0f, 0.0f, false},   // before half, residual above 1e-13
        {3, 20, true, 1.0e-14f, 0.0f, 0.0f, true},    // before half, residual below 1e-13
        {10, 20, true, 1.0e-9f, 0.0f, 0.0f, true},    // at or below ctk_tol
        {10, 20, true, 1.0e-4f, 0.0f, 0.0f, false},   // first look: change is the residual itself
        {11, 20, true, 1.0e-4f, 1.005e-4f, 0.0f, true},  // 0.5 % change
        {11, 20, true, 1.0e-4f, 2.0e-4f, 0.0f, false},   // 50 % change
        {11, 20, true, 3.0e-8f, 3.5e-8f, 0.0f, true},    // absolute change below 1e-8
        {10, 20, false, 1.0e-9f, 0.0f, 2.0e-8f, false},  // graded: errpbk above pbk_tol
        {10, 20, false, 1.0e-9f, 0.0f, 1.0e-8f, true},
        {10, 20, false, 1.0e-7f, 1.0e-7f, 0.0f, false},  // graded: no relative rule
    };
    for (const stop_case& c : cases) {
        qel::sed_params sp;
        qel::sed_defaults(sp);
        sp.sed_maxiter = c.maxiter;
        sp.single_size = c.single;
        sp.Ctk_res = c.res;
        sp.Ctk_res_prev = c.prev;
        sp.errpbk = c.errpbk;
        EXPECT_EQ(qel::sed_iter_stop(c.it, sp), c.stops) << "iteration " << c.it << ", residual " << c.res;
        if (!c.stops && c.it >= c.maxiter / 2) {
            EXPECT_EQ(sp.Ctk_res_prev, c.res);
        }
    }
}

// A step that runs to its limit of 20: progress lines at 1, 10 and 20 on
// the console, the header and the line of iteration 20 in the log.
TEST(SedStepLines, StepRunToItsLimitPrintsIterationsOneTenAndTwenty) {
    qel::runtest::quiet_run quiet("sed_step_lines");
    qel::sedtest::sed_basin b(
        qel::testgrid::cart_grid({.nx = 6, .ny = 4, .dx = 10.0f, .dy = 10.0f, .defaults = true}), 2.0f,
        {0.1f, 0.3f}, [](model& m) {
            m.sed.sed_maxiter = 20;
            m.sed.pbk_tol = -1.0f;  // never met: the iteration runs to its limit
        });
    b.step();
    std::vector<std::string> lines;
    std::istringstream in(quiet.console());
    for (std::string l; std::getline(in, l);)
        if (l.rfind(" Sediment:", 0) == 0 || l.rfind("     ", 0) == 0) lines.push_back(l);
    ASSERT_EQ(lines.size(), 4u) << quiet.console();
    EXPECT_EQ(lines[0], " Sediment: iter      Ctk_res       errpbk");
    EXPECT_EQ(lines[1].substr(0, 15), "             1 ");
    EXPECT_EQ(lines[2].substr(0, 15), "            10 ");
    EXPECT_EQ(lines[3].substr(0, 15), "            20 ");
    EXPECT_EQ(lines[3].size(), 43u);
    const std::string log = quiet.log();  // the log keeps no trailing blanks
    const std::string last = lines[3].substr(0, lines[3].find_last_not_of(' ') + 1);
    EXPECT_NE(log.find(" Sediment: iter      Ctk_res       errpbk\n" + last + "\n"), std::string::npos) << log;
    // the statistics line follows, with the dpbk part of a graded bed
    EXPECT_NE(log.find(", dpbk("), std::string::npos) << log;
}

struct stat_fixture : ::testing::Test {
    qel::grid_geom g = qel::testgrid::cart_grid({.nx = 4, .ny = 3, .depth = 2.0f, .geometry = false});
    qel::sed_params sp;
    qel::sed_state ss;
    qel::vec1<int> iwet;

    void SetUp() override {
        qel::sed_defaults(sp);
        const auto nt = static_cast<std::size_t>(g.ncells_total);
        iwet.assign(nt, 1);
        ss.ctot.assign(nt, 0.0f);
        ss.dzb.assign(nt, 0.0f);
    }
    void classes(int n) {
        const auto nt = static_cast<std::size_t>(g.ncells_total);
        sp.nsed = n;
        ss.pbk.assign(1, qel::mat1<float>(nt, static_cast<std::size_t>(n), 0.5f));
        ss.pbk1.resize(nt, static_cast<std::size_t>(n), 0.5f);
    }
    std::string id(int i) const { return qel::format_i(g.cell_id(i), 6); }
};

TEST_F(stat_fixture, LargestBedChangeKeepsItsSignAndItsCell) {
    classes(1);
    ss.dzb(3) = 0.20f;
    ss.dzb(7) = -0.30f;
    ss.ctot(5) = 1.5f;
    ss.ctot(9) = 9.0f;
    iwet(9) = 0;  // a dry cell is not reported
    ss.dzb(10) = 5.0f;
    iwet(10) = 0;
    EXPECT_EQ(qel::sed_step_stat_line(g, iwet, sp, ss),
              "   Ct(" + id(5) + ")=  1.50000, dzb(" + id(7) + ")= -0.30000");
}

TEST_F(stat_fixture, EqualExtremesReportTheLowestCellOnAnyThreadCount) {
    classes(2);
    for (int i = 1; i <= g.ncells; ++i) ss.ctot(i) = 2.0f;
    ss.dzb(4) = -0.1f;
    ss.dzb(11) = 0.1f;
    ss.pbk1(6, 2) = 0.7f;
    ss.pbk1(2, 1) = 0.3f;  // the same size of change, previous minus now: -0.2
    const std::string want =
        "   Ct(" + id(1) + ")=  2.00000, dzb(" + id(4) + ")= -0.10000, dpbk(" + id(2) + ")= -0.20000";
    for (int nth : {1, 3, 8}) {
        omp_set_num_threads(nth);
        EXPECT_EQ(qel::sed_step_stat_line(g, iwet, sp, ss), want) << nth << " threads";
    }
    omp_set_num_threads(omp_get_num_procs());
}

TEST_F(stat_fixture, ValuesTooWideFillTheirFieldWithAsterisks) {
    classes(1);
    ss.ctot(2) = 12345.0f;
    g.cell_id(2) = 1234567;
    EXPECT_EQ(qel::sed_step_stat_line(g, iwet, sp, ss), "   Ct(******)=*********, dzb(" + id(1) + ")=  0.00000");
}

TEST_F(stat_fixture, TotalsOfADryCellCarryNoTransport) {
    classes(2);
    const auto nt = static_cast<std::size_t>(g.ncells_total);
    for (auto* a : {&ss.Ctk, &ss.Ctkstar, &ss.rsk, &ss.dCtkx, &ss.dCtky, &ss.qbk}) a->resize(nt, 2, 0.0f);
    for (auto* a : {&ss.ctotstar, &ss.rstot, &ss.qtx, &ss.qty}) a->assign(nt, 0.0f);
    qel::flow_state fs;
    fs.iwet.assign(nt, 1);
    for (auto* a : {&fs.h, &fs.u, &fs.v, &fs.vis}) a->assign(nt, 0.0f);
    g.dzbx.assign(nt, 0.0f);
    g.dzby.assign(nt, 0.0f);
    for (int i : {1, 2}) {
        fs.h(i) = 2.0f;
        fs.u(i) = 0.5f;
        fs.v(i) = -0.25f;
        ss.Ctk(i, 1) = 0.1f;
        ss.Ctk(i, 2) = 0.3f;
        ss.rsk(i, 1) = 1.0f;
        ss.rsk(i, 2) = 0.5f;
        ss.Ctkstar(i, 2) = 0.4f;
    }
    fs.iwet(2) = 0;
    qel::sed_total(g, fs, nullptr, sp, ss);
    EXPECT_FLOAT_EQ(ss.ctot(1), 0.4f);
    EXPECT_FLOAT_EQ(ss.rstot(1), 0.25f / 0.4f);
    EXPECT_FLOAT_EQ(ss.qtx(1), 0.5f * 2.0f * 0.4f);
    EXPECT_FLOAT_EQ(ss.qty(1), -0.25f * 2.0f * 0.4f);
    EXPECT_FLOAT_EQ(ss.ctot(2), 0.4f);
    EXPECT_FLOAT_EQ(ss.ctotstar(2), 0.4f);
    EXPECT_EQ(ss.qtx(2), 0.0f);
    EXPECT_EQ(ss.qty(2), 0.0f);
    EXPECT_EQ(ss.rstot(3), 0.0f);  // no sediment: fraction 0
}

}  // namespace
