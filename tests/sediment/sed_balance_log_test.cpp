// The sediment balance log: a closed basin that conserves its sediment
// shows a balance error near zero in every row, the table's lines, and no
// table nor accumulation before the morphology starts.
#include "sediment/sed_balance_log.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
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
using qel::sedtest::gyre;
using qel::sedtest::sed_basin;
using qel::sedtest::set_capacity;

using qel::testfiles::split_lines;

std::size_t count_of(const std::string& text, const std::string& line) {
    std::size_t c = 0;
    for (const std::string& l : split_lines(text)) c += l == line;
    return c;
}

const std::string title = " Sediment Balance Volumes, m^3 (Including Morphologic Acceleration Factor)";

// A closed basin under a circulating current with a capacity that moves
// bed about: nothing leaves, so the balance of every step and of the run
// so far closes, to 0.01 % with the iteration run to its tolerance and to
// 0.1 % with the default settings, per class and for all classes, with
// and without morphologic acceleration.
struct closure_case {
    const char* name;
    qel::grid_geom (*make)();
    std::vector<float> diam;
    float morfac;
    bool tight;
};
void PrintTo(const closure_case& c, std::ostream* os) {
    *os << c.name;
}

class SedBalanceClosure : public ::testing::TestWithParam<closure_case> {};

TEST_P(SedBalanceClosure, ClosedBasinBalanceCloses) {
    const closure_case& c = GetParam();
    qel::runtest::quiet_run quiet("sed_balance_closed");
    sed_basin b(c.make(), 2.0f, c.diam, [&](model& m) {
        m.sed.balance_on = true;
        m.sed.morfac = c.morfac;
        if (c.tight) {
            m.sed.sed_maxiter = 40;
            m.sed.ctk_tol = 1.0e-12f;
            m.sed.pbk_tol = 1.0e-9f;
            m.ctrl.nsweep(qel::var_sed) = 30;
        }
    });
    model& m = b.m();
    b.current(gyre(200.0, 120.0, 40.0));
    set_capacity(m, 0.1f);
    const double limit = c.tight ? 0.01 : 0.1;
    const int nsed = m.sed.nsed;
    double worst = 0.0, gross = 0.0;
    for (int step = 1; step <= 20; ++step) {
        b.step();
        for (int k = 0; k <= nsed; ++k) {
            const auto& s = m.sedst.bal_step[static_cast<std::size_t>(k)];
            const auto& cum = m.sedst.bal_cum[static_cast<std::size_t>(k)];
            EXPECT_EQ(s.net_efflux, 0.0);
            EXPECT_LT(std::fabs(s.pct_error), limit) << "step " << step << ", entry " << k;
            EXPECT_LT(std::fabs(cum.pct_error), limit) << "step " << step << ", entry " << k;
            worst = std::max({worst, std::fabs(s.pct_error), std::fabs(cum.pct_error)});
        }
        gross += m.sedst.bal_step[0].deposition - m.sedst.bal_step[0].erosion;
    }
    EXPECT_GT(gross, 0.0);  // the bed did move
    EXPECT_EQ(count_of(quiet.log(), title), 20u);
    EXPECT_EQ(count_of(quiet.console(), title), 20u);
    RecordProperty("worst_pct_error", std::to_string(worst));
}

INSTANTIATE_TEST_SUITE_P(
    Cases, SedBalanceClosure,
    ::testing::Values(
        closure_case{"cartesian_one_class",
                     [] {
                         return qel::testgrid::cart_grid(
                             {.nx = 20, .ny = 12, .dx = 10.0f, .dy = 10.0f, .defaults = true});
                     },
                     {0.2f},
                     1.0f,
                     true},
        closure_case{
            "mesh_morfac_10", [] { return qel::dertest::tri_mesh(10, 6, 20.0f, 0.2f); }, {0.2f}, 10.0f, true},
        closure_case{"telescoping_three_classes",
                     [] { return qel::dertest::tel_grid(10, 6, 20.0f, 3, 6, 2, 3); },
                     {0.1f, 0.2f, 0.4f},
                     1.0f,
                     true},
        closure_case{"cartesian_defaults",
                     [] {
                         return qel::testgrid::cart_grid(
                             {.nx = 20, .ny = 12, .dx = 10.0f, .dy = 10.0f, .defaults = true});
                     },
                     {0.2f},
                     1.0f,
                     false},
        closure_case{"cartesian_three_classes_morfac_10_defaults",
                     [] {
                         return qel::testgrid::cart_grid(
                             {.nx = 20, .ny = 12, .dx = 10.0f, .dy = 10.0f, .defaults = true});
                     },
                     {0.1f, 0.2f, 0.4f},
                     10.0f,
                     false}),
    [](const auto& info) { return std::string(info.param.name); });

// The table, whole lines: the title and the header, then a row per entry,
// each a label of 15 characters and six values as 1X, ES13.6.
qel::sed_balance entry(double storage, double efflux, double erosion, double deposition, double balance,
                       double pct) {
    qel::sed_balance b;
    b.storage = storage;
    b.net_efflux = efflux;
    b.erosion = erosion;
    b.deposition = deposition;
    b.balance = balance;
    b.pct_error = pct;
    return b;
}

TEST(SedBalanceTable, OneClassHasNoClassRows) {
    qel::sed_state ss;
    ss.bal_step = {entry(1.5, 0.25, -3.0, 1.0, 1.0e-6, 2.0e-5)};
    ss.bal_cum = {entry(-12.5, 1.0e3, -456.0, 0.0123, -1.0e-3, -4.56e-3)};
    ss.bal_net = {entry(7.0, 99.0, -2.0e4, 1.0e5, 0.5, 1.0e2)};
    const std::vector<std::string> want = {
        title,
        "                 Storage, Net Efflux, Erosion, Deposition, Balance, % Error ",
        " Current         1.500000E+00  2.500000E-01 -3.000000E+00  1.000000E+00  1.000000E-06  2.000000E-05",
        " Cumulative     -1.250000E+01  1.000000E+03 -4.560000E+02  1.230000E-02 -1.000000E-03 -4.560000E-03",
        // the net row takes the cumulative efflux
        " Net             7.000000E+00  1.000000E+03 -2.000000E+04  1.000000E+05  5.000000E-01  1.000000E+02",
    };
    EXPECT_EQ(qel::sed_balance_table(ss, 1), want);
}

TEST(SedBalanceTable, TwelveClassesHaveTwelveRowsAfterCurrentAndCumulative) {
    qel::sed_state ss;
    for (int k = 0; k <= 12; ++k) {
        ss.bal_step.push_back(entry(k, 0.0, -1.0, 2.0, 0.0, 0.0));
        ss.bal_cum.push_back(entry(-k, 0.0, -10.0, 20.0, 0.0, 0.0));
        ss.bal_net.push_back(entry(0.0, 0.0, 0.0, 0.0, 0.0, 0.0));
    }
    const std::vector<std::string> t = qel::sed_balance_table(ss, 12);
    ASSERT_EQ(t.size(), 2u + 1u + 12u + 1u + 12u + 1u);
    const std::string cur =
        "  1.000000E+00  0.000000E+00 -1.000000E+00  2.000000E+00  0.000000E+00  0.000000E+00";
    EXPECT_EQ(t[2],
              " Current         0.000000E+00  0.000000E+00 -1.000000E+00 "
              " 2.000000E+00  0.000000E+00  0.000000E+00");
    EXPECT_EQ(t[3], " Current_01    " + cur);
    EXPECT_EQ(t[14],
              " Current_12      1.200000E+01  0.000000E+00 -1.000000E+00 "
              " 2.000000E+00  0.000000E+00  0.000000E+00");
    EXPECT_EQ(t[15],
              " Cumulative      0.000000E+00  0.000000E+00 -1.000000E+01 "
              " 2.000000E+01  0.000000E+00  0.000000E+00");
    EXPECT_EQ(t[16],
              " Cummulative_01 -1.000000E+00  0.000000E+00 -1.000000E+01 "
              " 2.000000E+01  0.000000E+00  0.000000E+00");
    EXPECT_EQ(t[27],
              " Cummulative_12 -1.200000E+01  0.000000E+00 -1.000000E+01 "
              " 2.000000E+01  0.000000E+00  0.000000E+00");
    EXPECT_EQ(t[28].substr(0, 15), " Net           ");
    for (int k = 1; k <= 12; ++k) {
        char lab[32];
        std::snprintf(lab, sizeof lab, " Current_%02d    ", k);
        EXPECT_EQ(t[static_cast<std::size_t>(2 + k)].substr(0, 15), lab);
        std::snprintf(lab, sizeof lab, " Cummulative_%02d", k);
        EXPECT_EQ(t[static_cast<std::size_t>(15 + k)].substr(0, 15), lab);
    }
    for (const std::string& l : t) {
        if (l != t[0] && l != t[1]) {
            EXPECT_EQ(l.size(), 99u) << l;
        }
    }
}

// A run with twelve classes writes the table of twelve class rows each
// morphology step, to the console and the log (whose lines keep no
// trailing blank).
TEST(SedBalanceTable, TwelveClassRunWritesTheWholeTable) {
    qel::runtest::quiet_run quiet("sed_balance_twelve");
    std::vector<float> diam;
    for (int k = 1; k <= 12; ++k) diam.push_back(0.1f * static_cast<float>(k));
    sed_basin b(qel::testgrid::cart_grid({.nx = 6, .ny = 4, .dx = 10.0f, .dy = 10.0f, .defaults = true}),
                2.0f, diam, [](model& m) { m.sed.balance_on = true; });
    b.current(gyre(60.0, 40.0, 5.0));
    set_capacity(b.m(), 0.05f);
    b.step();
    const std::vector<std::string> want = qel::sed_balance_table(b.m().sedst, 12);
    const std::vector<std::string> log = split_lines(quiet.log());
    const auto at = std::find(log.begin(), log.end(), title);
    ASSERT_NE(at, log.end());
    ASSERT_GE(static_cast<std::size_t>(log.end() - at), want.size());
    for (std::size_t j = 0; j < want.size(); ++j) {
        const std::string& w = want[j];
        EXPECT_EQ(at[static_cast<std::ptrdiff_t>(j)], w.substr(0, w.find_last_not_of(' ') + 1));
    }
    EXPECT_EQ(at[14].substr(0, 15), " Current_12    ");
    EXPECT_EQ(at[27].substr(0, 15), " Cummulative_12");
    EXPECT_NE(quiet.console().find(want[28]), std::string::npos);
}

// Before the morphology starts no table is written and nothing
// accumulates; at the first balance step the cumulative row is the current
// row; afterwards the cumulative sums grow by each step's.
// At the end of a run, a row after Net whose amount lies beyond 0.01 % of
// the sediment the water exchanged (the Cumulative row's normaliser) is
// warned, as the water balance is, and so is the Cumulative row's own
// balance beyond it (sediment nothing accounts for; the rounding of the
// fields is a few millionths); one within it is not, nor a row of a run
// without the balance. The cells whose bed ran out of sand are counted
// with the first and the last.
TEST(SedRunSummary, RowsBeyondTheirToleranceAreWarned) {
    struct row {
        const char* name;
        double shallow, bounded, sorting;
        std::vector<std::string> warned;
        double balance = 0.0;  // of the Cumulative row
    };
    const std::string lost =
        "WARNING: The run's sediment balance is off by more than 0.01 % of the sediment exchanged";
    const row rows[] = {
        {"at rounding", 1.0e-6, -2.0e-7, 3.0e-6, {}, -3.0e-4},
        {"bounded within its tolerance", 0.0, 0.099, 0.0, {}, 0.099},
        {"bounded and sorting beyond",
         5.0e-5,
         0.5,
         -0.2,
         {"WARNING: The run's sediment balance: Bounded Conc. is more than 0.01 % of the sediment exchanged",
          "WARNING: The run's sediment balance: Bed Sorting is more than 0.01 % of the sediment exchanged"}},
        {"unscaled load beyond",
         -0.25,
         0.0,
         0.0,
         {"WARNING: The run's sediment balance: Unscaled Load is more than 0.01 % of the sediment "
          "exchanged"}},
        // sediment the rows do not account for: lost (or made) through the
        // faces, the beds or the boundaries
        {"cumulative balance beyond", 0.0, 0.0, 0.0, {lost}, -0.11},
        {"cumulative and bounded beyond",
         0.0,
         0.2,
         0.0,
         {lost,
          "WARNING: The run's sediment balance: Bounded Conc. is more than 0.01 % of the sediment exchanged"},
         0.3},
    };
    const qel::grid_geom g =
        qel::testgrid::cart_grid({.nx = 4, .ny = 3, .dx = 10.0f, .dy = 10.0f, .defaults = true});
    for (const row& r : rows) {
        SCOPED_TRACE(r.name);
        qel::runtest::quiet_run quiet("sed_run_summary");
        qel::sed_params sp;
        sp.balance_on = true;
        qel::sed_state ss;
        ss.bal_cum = {entry(0.0, 0.0, 0.0, 0.0, r.balance, 0.0)};
        ss.bal_cum[0].normaliser = 1000.0;
        ss.shallow_cum = {r.shallow};
        ss.clip_cum = {r.bounded};
        ss.sort_cum = {r.sorting};
        qel::sed_run_summary(g, sp, ss);
        std::vector<std::string> warned;
        for (const std::string& l : split_lines(quiet.log()))
            if (l.rfind("WARNING: ", 0) == 0) warned.push_back(l);
        EXPECT_EQ(warned, r.warned);
        // without the balance, nothing more
        sp.balance_on = false;
        qel::sed_run_summary(g, sp, ss);
        std::size_t all = 0;
        for (const std::string& l : split_lines(quiet.log())) all += l.rfind("WARNING: ", 0) == 0;
        EXPECT_EQ(all, r.warned.size());
    }
    qel::runtest::quiet_run quiet("sed_run_summary_cells");
    qel::sed_params sp;
    qel::sed_state ss;
    ss.sand_out_cells = 3;
    ss.sand_out_first = 2;
    ss.sand_out_first_hrs = 0.5f;
    ss.sand_out_last = 11;
    ss.sand_out_last_hrs = 2.25f;
    qel::sed_run_summary(g, sp, ss);
    EXPECT_EQ(count_of(quiet.log(),
                       " Cells whose bed ran out of sand: 3, the first cell 2 at 0.5 h, the last cell "
                       "11 at 2.25 h"),
              1u);
}

TEST(SedBalanceLog, NothingBeforeTheMorphologyStartsThenCumulativeFromTheFirstStep) {
    qel::runtest::quiet_run quiet("sed_balance_start");
    sed_basin b(qel::testgrid::cart_grid({.nx = 20, .ny = 12, .dx = 10.0f, .dy = 10.0f, .defaults = true}),
                2.0f, {0.2f, 0.4f}, [](model& m) {
                    m.sed.balance_on = true;
                    m.sed.morph_start = 2.5f * 10.0f / 3600.0f;  // after two steps of 10 s
                });
    model& m = b.m();
    b.current(gyre(200.0, 120.0, 40.0));
    set_capacity(m, 0.1f);
    for (int s = 1; s <= 2; ++s) {
        b.step();
        EXPECT_FALSE(m.sed.morph_now);
        EXPECT_EQ(quiet.log().find(title), std::string::npos);
        EXPECT_EQ(quiet.console().find(title), std::string::npos);
        for (const auto& c : m.sedst.bal_cum) {
            EXPECT_EQ(c.storage, 0.0);
            EXPECT_EQ(c.bed_change, 0.0);
            EXPECT_EQ(c.erosion, 0.0);
            EXPECT_EQ(c.deposition, 0.0);
            EXPECT_EQ(c.net_efflux, 0.0);
        }
    }
    b.step();
    ASSERT_TRUE(m.sed.morph_now);
    const std::vector<std::string> t = qel::sed_balance_table(m.sedst, 2);
    EXPECT_EQ(t[5].substr(15), t[2].substr(15));  // Cumulative, Current
    EXPECT_EQ(t[6].substr(15), t[3].substr(15));  // class 1
    EXPECT_EQ(t[7].substr(15), t[4].substr(15));  // class 2
    EXPECT_NE(m.sedst.bal_step[0].erosion, 0.0);
    const std::vector<qel::sed_balance> first = m.sedst.bal_cum;
    b.step();
    for (std::size_t k = 0; k < first.size(); ++k) {
        const auto& s = m.sedst.bal_step[k];
        const auto& c = m.sedst.bal_cum[k];
        EXPECT_EQ(c.storage, first[k].storage + s.storage);
        EXPECT_EQ(c.erosion, first[k].erosion + s.erosion);
        EXPECT_EQ(c.deposition, first[k].deposition + s.deposition);
        EXPECT_EQ(c.bed_change, first[k].bed_change + s.bed_change);
    }
    EXPECT_EQ(count_of(quiet.log(), title), 2u);
}

}  // namespace

namespace {

// What leaves through an open boundary face is its volume flux, as the
// concentration equation carried it, times the ghost's concentration: an
// outflow face counts positive, an inflow face negative, and the interior
// cell's velocity plays no part (here it is 0 while water flows).
TEST(SedBalanceLog, EffluxIsTheFaceFluxTimesTheGhostConcentration) {
    qel::runtest::quiet_run quiet("sed_balance_efflux");
    sed_basin b(qel::testgrid::cart_grid({.nx = 6, .ny = 4, .dx = 10.0f, .dy = 10.0f, .defaults = true}),
                2.0f, {0.2f, 0.4f}, [](model& m) { m.sed.balance_on = true; });
    model& m = b.m();
    const qel::grid_geom& g = m.grid;
    qel::bnd_state& bs = m.bnd;
    bs.nbndstr = 2;
    bs.bndstr.assign(2, qel::bnd_ghost{});
    const int face[2] = {2, 4}, col[2] = {6, 1};
    const float q[2] = {3.0f, -1.25f};  // out on the east, in on the west (m^3/s per face)
    double want[3] = {0.0, 0.0, 0.0};
    for (int s = 0; s < 2; ++s) {
        qel::bnd_ghost& r = bs.bndstr(s + 1);
        r.bkind = qel::bnd_kind::flux;
        r.nbcells = 4;
        r.bcells.assign(4, 0);
        r.bfaces.assign(4, face[s]);
        int j = 0;
        for (int i = 1; i <= g.ncells; ++i) {
            if (g.cell_i(i) != col[s]) continue;
            r.bcells(++j) = i;
            m.flow.flux(face[s], i) = q[s];
            const int gh = g.cell2cell(face[s], i);
            for (int k = 1; k <= 2; ++k) {
                m.sedst.Ctk(gh, k) = 0.2f * static_cast<float>(j) / static_cast<float>(k);
                const double e = static_cast<double>(q[s]) * m.sedst.Ctk(gh, k) * m.ctrl.dtime / m.sed.rhosed;
                want[k] += e;
                want[0] += e;
            }
        }
        ASSERT_EQ(j, 4);
    }
    m.flow.u.fill(0.0f);
    m.flow.v.fill(0.0f);
    auto e = qel::sediment_env(m);
    qel::sed_balance_log(e, m.sed, m.sedst);
    for (int k = 0; k <= 2; ++k) {
        EXPECT_NEAR(m.sedst.bal_step[static_cast<std::size_t>(k)].net_efflux, want[k], 1.0e-12) << k;
        EXPECT_EQ(m.sedst.bal_cum[static_cast<std::size_t>(k)].net_efflux,
                  m.sedst.bal_step[static_cast<std::size_t>(k)].net_efflux);
    }
    EXPECT_GT(want[0], 0.0);
}

}  // namespace
