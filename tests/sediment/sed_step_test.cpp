// The sediment step on a closed basin: the concentration equation keeps
// the sediment that the water column exchanges with the bed, still water
// stays still, the bed update (gradients, depths, loads, warnings), the
// graded layers' content and the same bits on any thread count.
#include "sediment/sed_step.hpp"

#include <gtest/gtest.h>
#include <omp.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <memory>
#include <numbers>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "control/fatal.hpp"
#include "control/run_threads.hpp"
#include "control/team_size.hpp"
#include "flow/volume_residual.hpp"
#include "numerics/der_eval.hpp"
#include "numerics/der_test_grids.hpp"
#include "numerics/interp_face.hpp"
#include "numerics/team_sums.hpp"
#include "run/structure_run_fixture.hpp"
#include "sed_step_fixture.hpp"
#include "sediment/bed_supply.hpp"
#include "sediment/sed_conc_eq.hpp"
#include "sediment/sed_stats.hpp"

namespace {

using qel::model;
using qel::sedtest::gyre;
using qel::sedtest::sed_basin;
using qel::sedtest::set_capacity;

// Over every step, the suspended load gained equals the exchange with the
// bed, sum A alpha ws (C* - C) dt at the converged concentrations (no bed
// change is applied here: the equation alone is checked), on each grid
// kind of a 200 m x 120 m basin.
struct basin_grid {
    const char* name;
    qel::grid_geom (*make)();
};

void PrintTo(const basin_grid& b, std::ostream* os) {
    *os << b.name;
}

class SedStepGrids : public ::testing::TestWithParam<basin_grid> {};

TEST_P(SedStepGrids, ClosedBasinLoadChangesOnlyByTheBedExchange) {
    qel::runtest::quiet_run quiet("sed_step_exchange");
    sed_basin b(GetParam().make(), 2.0f, {0.2f}, [](model& m) {
        m.sed.sed_maxiter = 40;
        m.sed.ctk_tol = 1.0e-12f;
        m.sed.morfac = 0.0f;
        m.ctrl.nsweep(qel::var_sed) = 30;
    });
    model& m = b.m();
    const auto psi = gyre(200.0, 120.0, 40.0);
    qel::sedtest::stream_fluxes(m.grid, psi, m.flow);
    qel::sedtest::stream_velocities(m.grid, psi, m.flow);
    // continuity holds to the last bit
    for (int i = 1; i <= m.grid.ncells; ++i) {
        float sum = 0.0f;
        for (int k = 1; k <= m.grid.ncface(i); ++k) sum += m.flow.flux(k, i);
        ASSERT_EQ(sum, 0.0f) << "cell " << i;
    }
    set_capacity(m, 0.1f);
    double worst = 0.0, gross_total = 0.0;
    for (int step = 0; step < 30; ++step) {
        const double before = b.suspended();
        b.step();
        double exch = 0.0, gross = 0.0;
        for (int i = 1; i <= m.grid.ncells; ++i) {
            const double e = static_cast<double>(m.grid.areap(i)) * m.sedst.alphat(i) * m.sedst.wsfall(1) *
                             (m.sedst.Ctkstar(i, 1) - m.sedst.Ctk(i, 1)) * m.ctrl.dtime;
            exch += e;
            gross += std::fabs(e);
        }
        gross_total += gross;
        worst = std::max(worst, std::fabs(b.suspended() - before - exch) / gross);
    }
    EXPECT_GT(gross_total, 0.0);
    EXPECT_LT(worst, 1.0e-5);
}

INSTANTIATE_TEST_SUITE_P(
    Kinds, SedStepGrids,
    ::testing::Values(basin_grid{"cartesian",
                                 [] {
                                     return qel::testgrid::cart_grid(
                                         {.nx = 20, .ny = 12, .dx = 10.0f, .dy = 10.0f, .defaults = true});
                                 }},
                      basin_grid{"telescoping",
                                 [] { return qel::dertest::tel_grid(10, 6, 20.0f, 3, 6, 2, 3); }},
                      basin_grid{"mesh", [] { return qel::dertest::tri_mesh(10, 6, 20.0f, 0.2f); }}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace

namespace {

qel::sed_conc_inputs inputs_of(model& m) {
    return {m.grid, m.ctrl, m.flow, m.interp.fintp, m.fricst.ustar, {}};
}

// A dry cell takes part in the solve as the mean of its wet neighbours and
// starts from the concentration of the lowest-numbered one; its wet
// neighbours exchange nothing with it.
TEST(SedConcEq, DryCellIsTheMeanOfItsWetNeighboursAndStartsFromTheLowest) {
    qel::runtest::quiet_run quiet("sed_conc_dry");
    sed_basin b(qel::testgrid::cart_grid({.nx = 6, .ny = 4, .dx = 10.0f, .dy = 10.0f, .defaults = true}),
                2.0f, {0.2f});
    model& m = b.m();
    const qel::grid_geom& g = m.grid;
    int dry = 0;
    for (int i = 1; i <= g.ncells && dry == 0; ++i)
        if (qel::dertest::interior(g, i)) dry = i;
    m.flow.iwet(dry) = 0;
    int lowest = g.ncells + 1;
    for (int k = 1; k <= g.ncface(dry); ++k) lowest = std::min(lowest, g.cell2cell(k, dry));
    for (int i = 1; i <= g.ncells; ++i) m.sedst.Ctk(i, 1) = 0.01f * static_cast<float>(i);
    qel::coeffsourcesink_c(inputs_of(m), qel::conv_upwind, 1, m.sed, m.sedst, m.flow.acoef, m.flow.su,
                           m.flow.sp);
    EXPECT_EQ(m.sedst.Ctk(dry, 1), 0.01f * static_cast<float>(lowest));
    EXPECT_EQ(m.flow.su(dry), 0.0f);
    EXPECT_EQ(m.flow.sp(dry), 0.0f);
    for (int k = 1; k <= g.ncface(dry); ++k) {
        EXPECT_EQ(m.flow.acoef(k, dry), 1.0f);
        const int nb = g.cell2cell(k, dry);
        for (int j = 1; j <= g.ncface(nb); ++j) {
            if (g.cell2cell(j, nb) == dry) {
                EXPECT_EQ(m.flow.acoef(j, nb), 0.0f);
            }
        }
    }
}

// A hard-bottom cell gives the water no more than lies above its hard
// bottom: a cell on its hard bottom, which a flow at capacity would erode,
// exchanges nothing (its system is that of a cell without exchange, alpha
// 0) and is marked as out of sand; a cell with a metre of sand above its hard
// bottom, and a cell with no exchange, keep the system of a bed without
// limit.
TEST(SedConcEq, HardBottomLimitsTheExchangeToTheSandAboveIt) {
    qel::runtest::quiet_run quiet("sed_conc_hb");
    sed_basin b(qel::testgrid::cart_grid({.nx = 6, .ny = 4, .dx = 10.0f, .dy = 10.0f, .defaults = true}),
                2.0f, {0.2f});
    model& m = b.m();
    qel::sed_state& ss = m.sedst;
    m.sed.morph_now = true;
    ss.CtstarP.fill(0.5f);
    ss.Ctk.fill(0.0f);
    ss.Sb.fill(0.0f);
    // the system without any limit, and with cell 3 exchanging nothing
    const auto assemble = [&] {
        qel::coeffsourcesink_c(inputs_of(m), qel::conv_upwind, 1, m.sed, ss, m.flow.acoef, m.flow.su,
                               m.flow.sp);
        return std::pair{m.flow.su, m.flow.sp};
    };
    const auto free_bed = assemble();
    const float alpha3 = ss.alphat(3);
    ss.alphat(3) = 0.0f;
    const auto no_exchange = assemble();
    ss.alphat(3) = alpha3;

    ss.hb_cells = {3, 4, 5};
    ss.hb_zb(3) = m.grid.zb(3);         // on the hard bottom
    ss.hb_zb(4) = m.grid.zb(4);         // on it too, but no exchange
    ss.hb_zb(5) = m.grid.zb(5) - 1.0f;  // a metre of sand above it
    ss.alphat(4) = 0.0f;
    qel::bed_sand_held(m.grid, m.sed, ss);
    EXPECT_EQ(ss.sand_held(3), 0.0f);
    EXPECT_FLOAT_EQ(ss.sand_held(5), 1.0f);
    const auto limited = assemble();
    EXPECT_EQ(limited.first(3), no_exchange.first(3));
    EXPECT_FLOAT_EQ(limited.second(3), no_exchange.second(3));
    EXPECT_EQ(ss.supply_cap(3, 1), 0.0f);
    EXPECT_EQ(ss.sand_short[2], 1);
    for (int i : {5, 6}) {
        EXPECT_EQ(limited.first(i), free_bed.first(i)) << i;
        EXPECT_EQ(limited.second(i), free_bed.second(i)) << i;
        EXPECT_EQ(ss.supply_cap(i, 1), -1.0f) << i;
    }
    EXPECT_EQ(ss.supply_cap(4, 1), -1.0f);
    EXPECT_EQ(ss.sand_short[3], 0);
    // after the solve, C* = C: the bed change alpha ws (C - C*) is 0
    ss.Ctk(3, 1) = 0.02f;
    qel::sed_supply_capped(m.grid.ncells, 1, ss);
    EXPECT_EQ(ss.Ctkstar(3, 1), 0.02f);
}

// Still water over a sand bed: no capacity, so no load and no bed change.
TEST(SedStep, StillWaterStaysStill) {
    qel::runtest::quiet_run quiet("sed_still");
    sed_basin b(qel::testgrid::cart_grid({.nx = 6, .ny = 4, .dx = 10.0f, .dy = 10.0f, .defaults = true}),
                2.0f, {0.2f}, [](model& m) { m.sed.sed_formula = qel::sedform_lundvarl; });
    model& m = b.m();
    const qel::vec1<float> zb0 = m.grid.zb;
    for (int s = 0; s < 3; ++s) b.step();
    for (int i = 1; i <= m.grid.ncells; ++i) {
        EXPECT_EQ(m.sedst.Ctk(i, 1), 0.0f) << i;
        EXPECT_EQ(m.sedst.dzb(i), 0.0f) << i;
        EXPECT_EQ(m.grid.zb(i), zb0(i)) << i;
    }
    EXPECT_NE(quiet.log().find("   Ct(     1)=  0.00000, dzb(     1)=  0.00000"), std::string::npos);
}

}  // namespace

namespace {

// The whole sediment budget of a closed basin under the circulating
// current: bed (1 - n) rho_s sum A dzb / morfac plus suspended sum A h C /
// beta stays as it was over 200 steps, for one class and for three classes
// in five layers, with morfac 1 and 10, on every grid kind.
//
// With the iteration run to its limit and the class solves to a residual
// of 1e-12 the budget closes to 1e-6 of the gross bed exchange (measured
// 1e-9 to 3e-8): a tolerance that fine lies below what the single-precision
// concentrations can show, so every class solve is refined in mixed
// precision, its relaxed system's residual formed in double and the result
// carried with its low part through the step. Without that the
// under-relaxed iteration stalls a fraction of a rounding unit short of the
// solution on the side it came from, and rounding its relaxation factors
// leaves a bias of 1.5e-8 on every diagonal (2.3e-6 was measured). With
// the default settings (no refinement) the budget closes to 0.1 %.
//
// Through every step of the graded runs each layer's fractions lie in
// [1e-20, 1] and sum to 1 within 1e-6, and each class's content of the
// layers, sum_l db pbk, changes by that class's bed change dzbk alone (to
// 1e-7 of the cell's stack).
struct budget_case {
    const char* name;
    qel::grid_geom (*make)();
    std::vector<float> diam;
    float morfac;
    bool converged;  // iteration and class solves driven to the limit, else the default settings
};

void PrintTo(const budget_case& b, std::ostream* os) {
    *os << b.name;
}

class SedBudget : public ::testing::TestWithParam<budget_case> {};

TEST_P(SedBudget, BedAndLoadTogetherAreKept) {
    const budget_case& bc = GetParam();
    qel::runtest::quiet_run quiet("sed_budget");
    sed_basin b(bc.make(), 2.0f, bc.diam, [&bc](model& m) {
        if (bc.converged) {
            m.sed.sed_maxiter = 40;
            m.sed.ctk_tol = 1.0e-12f;
            m.sed.pbk_tol = 1.0e-9f;
            m.ctrl.nsweep(qel::var_sed) = 30;
        }
        m.sed.morfac = bc.morfac;
    });
    model& m = b.m();
    const auto psi = gyre(200.0, 120.0, 40.0);
    qel::sedtest::stream_fluxes(m.grid, psi, m.flow);
    qel::sedtest::stream_velocities(m.grid, psi, m.flow);
    set_capacity(m, 0.1f);
    const int n = m.grid.ncells, nsed = m.sed.nsed, nl = m.sed.nlayers;
    const double solid = static_cast<double>(m.sed.rhosed) * (1.0 - m.sed.porosity) / m.sed.morfac;
    const double total0 = b.suspended();
    double bed = 0.0, gross = 0.0, worst_sum = 0.0, worst_content = 0.0;
    float pmin = 1.0f, pmax = 0.0f;
    std::vector<double> before(static_cast<std::size_t>(n * nsed) + 1);
    for (int step = 0; step < 200; ++step) {
        if (nsed > 1)
            for (int k = 1; k <= nsed; ++k)
                for (int i = 1; i <= n; ++i)
                    before[static_cast<std::size_t>((k - 1) * n + i)] = b.layer_content(i, k);
        b.step();
        // the bed's gain, each step's change summed in double
        for (int i = 1; i <= n; ++i) {
            bed += solid * m.grid.areap(i) * m.sedst.dzb(i);
            gross += solid * m.grid.areap(i) * std::fabs(m.sedst.dzb(i));
        }
        if (nsed == 1) continue;
        for (int i = 1; i <= n; ++i) {
            double stack = 0.0;
            for (int l = 1; l <= nl; ++l) {
                stack += m.sedst.db(i, l);
                double sum = 0.0;
                for (int k = 1; k <= nsed; ++k) {
                    const float p = m.sedst.pbk[static_cast<std::size_t>(l - 1)](i, k);
                    pmin = std::min(pmin, p);
                    pmax = std::max(pmax, p);
                    sum += p;
                }
                worst_sum = std::max(worst_sum, std::fabs(sum - 1.0));
            }
            for (int k = 1; k <= nsed; ++k) {
                const double d = b.layer_content(i, k) - before[static_cast<std::size_t>((k - 1) * n + i)];
                worst_content = std::max(worst_content, std::fabs(d - m.sedst.dzbk(i, k)) / stack);
            }
        }
    }
    const double total = bed + b.suspended();
    EXPECT_GT(gross, 0.0);
    EXPECT_LT(std::fabs(total - total0), (bc.converged ? 1.0e-6 : 1.0e-3) * gross)
        << "change " << total - total0 << ", gross " << gross;
    if (bc.converged) {
        EXPECT_GT(m.sedst.refine.refinements, 0);
    }
    if (nsed > 1) {
        EXPECT_EQ(nl, 5);
        EXPECT_LT(worst_sum, 1.0e-6);
        EXPECT_GE(pmin, 1.0e-20f);
        EXPECT_LE(pmax, 1.0f);
        EXPECT_LT(worst_content, 1.0e-7);
    }
}

qel::grid_geom basin_cart() {
    return qel::testgrid::cart_grid({.nx = 20, .ny = 12, .dx = 10.0f, .dy = 10.0f, .defaults = true});
}
qel::grid_geom basin_tel() {
    return qel::dertest::tel_grid(10, 6, 20.0f, 3, 6, 2, 3);
}
qel::grid_geom basin_mesh() {
    return qel::dertest::tri_mesh(10, 6, 20.0f, 0.2f);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, SedBudget,
    ::testing::Values(budget_case{"cartesian_one_class", basin_cart, {0.2f}, 1.0f, true},
                      budget_case{"cartesian_morfac_10", basin_cart, {0.2f}, 10.0f, true},
                      budget_case{"cartesian_three_classes", basin_cart, {0.1f, 0.2f, 0.4f}, 1.0f, true},
                      budget_case{"telescoping_one_class", basin_tel, {0.2f}, 1.0f, true},
                      budget_case{"telescoping_three_classes", basin_tel, {0.1f, 0.2f, 0.4f}, 1.0f, true},
                      budget_case{"mesh_one_class", basin_mesh, {0.2f}, 1.0f, true},
                      budget_case{"mesh_three_classes", basin_mesh, {0.1f, 0.2f, 0.4f}, 1.0f, true},
                      budget_case{"cartesian_one_class_defaults", basin_cart, {0.2f}, 1.0f, false},
                      budget_case{
                          "mesh_three_classes_defaults", basin_mesh, {0.1f, 0.2f, 0.4f}, 10.0f, false}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace

namespace {

// Morfac 0: the load still follows the current and the capacity, but the
// bed never moves, no warning is written and the bed change stays 0.
TEST(SedStep, MorfacZeroLeavesTheBedWhereItIs) {
    qel::runtest::quiet_run quiet("sed_morfac0");
    sed_basin b(qel::testgrid::cart_grid({.nx = 20, .ny = 12, .dx = 10.0f, .dy = 10.0f, .defaults = true}),
                2.0f, {0.2f}, [](model& m) { m.sed.morfac = 0.0f; });
    model& m = b.m();
    const auto psi = gyre(200.0, 120.0, 40.0);
    qel::sedtest::stream_fluxes(m.grid, psi, m.flow);
    qel::sedtest::stream_velocities(m.grid, psi, m.flow);
    set_capacity(m, 0.1f);
    const qel::vec1<float> zb0 = m.grid.zb;
    for (int s = 0; s < 5; ++s) b.step();
    float cmax = 0.0f;
    for (int i = 1; i <= m.grid.ncells; ++i) {
        EXPECT_EQ(m.sedst.dzb(i), 0.0f) << i;
        EXPECT_EQ(m.grid.zb(i), zb0(i)) << i;
        cmax = std::max(cmax, m.sedst.Ctk(i, 1));
    }
    EXPECT_GT(cmax, 0.0f);
    EXPECT_EQ(quiet.log().find("WARNING"), std::string::npos);
}

}  // namespace

namespace {

// The settings of a run whose concentration iteration is driven to its
// tolerance.
void converged(model& m) {
    m.sed.sed_maxiter = 40;
    m.sed.ctk_tol = 1.0e-12f;
    m.sed.pbk_tol = 1.0e-9f;
    m.ctrl.nsweep(qel::var_sed) = 30;
}

// The active cell whose centre is nearest (x, y).
int cell_at(const qel::grid_geom& g, double x, double y) {
    int best = 1;
    for (int i = 1; i <= g.ncells; ++i)
        if (std::hypot(g.x(i) - x, g.y(i) - y) < std::hypot(g.x(best) - x, g.y(best) - y)) best = i;
    return best;
}

template <class A>
std::vector<float> flat(const A& a) {
    return std::vector<float>(a.data(), a.data() + a.size());
}

// Index of the first element where a and b differ (bitwise for numbers), or
// -1 when they are the same.
std::ptrdiff_t first_difference(const std::vector<float>& a, const std::vector<float>& b) {
    if (a.size() != b.size()) return 0;
    for (std::size_t j = 0; j < a.size(); ++j)
        if (!(a[j] == b[j] || (std::isnan(a[j]) && std::isnan(b[j])))) return static_cast<std::ptrdiff_t>(j);
    return -1;
}

// The three-class graded run, with slope diffusion and avalanching, on a
// basin large enough for every thread to work: after three steps the bed, the layers and their fractions, the
// concentrations and the printed lines are the same bits on 1 and 8
// threads.
TEST(SedStep, GradedRunIsTheSameOnOneAndEightThreads) {
    struct result {
        std::vector<std::vector<float>> fields;
        std::string console;
    };
    const char* names[] = {"zb", "dzb", "dzbk", "Ctk", "db", "pbk1", "pbk2", "pbk5", "zbk", "dzbx"};
    const int keep = omp_get_max_threads();
    std::vector<result> res;
    for (int nth : {1, 8}) {
        omp_set_num_threads(nth);
        qel::runtest::quiet_run quiet("sed_threads");
        sed_basin b(
            qel::testgrid::cart_grid({.nx = 96, .ny = 96, .dx = 10.0f, .dy = 10.0f, .defaults = true}), 2.0f,
            {0.1f, 0.2f, 0.4f}, [](model& m) {
                m.sed.morfac = 10.0f;
                m.sed.aval_on = true;
                m.sed.slope_diff_on = true;
            });
        model& m = b.m();
        ASSERT_GE(m.grid.ncells, qel::team_min_items(qel::work_kind::solver_rows));
        b.current(gyre(960.0, 960.0, 200.0));
        set_capacity(m, 0.1f);
        for (int s = 0; s < 3; ++s) b.step();
        const qel::sed_state& ss = m.sedst;
        res.push_back(
            {{flat(m.grid.zb), flat(ss.dzb), flat(ss.dzbk), flat(ss.Ctk), flat(ss.db), flat(ss.pbk[0]),
              flat(ss.pbk[1]), flat(ss.pbk[4]), flat(m.grid.zbk), flat(m.grid.dzbx)},
             quiet.console()});
    }
    omp_set_num_threads(keep);
    for (std::size_t f = 0; f < res[0].fields.size(); ++f)
        EXPECT_EQ(first_difference(res[0].fields[f], res[1].fields[f]), -1) << names[f];
    float dzb_max = 0.0f;
    for (float d : res[0].fields[1]) dzb_max = std::max(dzb_max, std::fabs(d));
    EXPECT_GT(dzb_max, 0.0f);
    EXPECT_EQ(res[0].console, res[1].console);
}

// After the bed update the bed's cell gradients and face values are those
// of the new bed: the same as a fresh evaluation, on every grid kind, and
// no longer those of the flat bed the run started from.
TEST_P(SedStepGrids, BedGradientsAndFaceValuesFollowTheNewBed) {
    qel::runtest::quiet_run quiet("sed_bed_grad");
    sed_basin b(GetParam().make(), 2.0f, {0.2f}, [](model& m) { m.sed.morfac = 100.0f; });
    model& m = b.m();
    qel::grid_geom& g = m.grid;
    b.current(gyre(200.0, 120.0, 40.0));
    set_capacity(m, 0.1f);
    for (int s = 0; s < 2; ++s) b.step();
    // The gradient of a telescoping or mesh cell corrects the plain stencil
    // sum with the gradients held so far: the fresh evaluation starts from
    // those the last step started from.
    qel::vec1<float> gx = g.dzbx, gy = g.dzby;
    qel::mat1<float> zbk = g.zbk;
    b.step();
    const qel::vec1<float> zb = g.zb;
    qel::der_grad_eval(m.ders, m.ders.grad_op_all, g, 0, zb, gx, gy);
    qel::interp_scal_cell2face(g, m.interp, m.flow.iwet, m.ctrl.skewcor, zb, qel::face_interp_linear, zbk,
                               &gx, &gy);
    float slope = 0.0f;
    for (int i = 1; i <= g.ncells; ++i) {
        EXPECT_EQ(g.dzbx(i), gx(i)) << i;
        EXPECT_EQ(g.dzby(i), gy(i)) << i;
        slope = std::max(slope, std::hypot(gx(i), gy(i)));
        for (int k = 1; k <= g.ncface(i); ++k) EXPECT_EQ(g.zbk(k, i), zbk(k, i)) << i << " face " << k;
    }
    EXPECT_GT(slope, 0.0f);
}

// Two cells made shallow, one below and one at twice the drying depth. The
// same step run with and without the bed update (its start far ahead)
// iterates alike; with it, the load h C of every wet cell is kept
// (C := C h_old / h), the two shallow ones included, which strong erosion
// deepens (a cell at most twice the drying depth deep kept its
// concentration before, and its water gained a load from nothing). Every
// wet cell whose bed moves by more than half its depth is reported by one
// whole warning line, and no other.
TEST(SedStep, BedUpdateKeepsTheLoadOfWetCellsAndWarnsOfLargeChanges) {
    qel::runtest::quiet_run quiet("sed_bed_update");
    const float hdry = 0.05f;
    int c1 = 0, c2 = 0;
    const auto run = [&](float morph_start) {
        auto b = std::make_unique<sed_basin>(
            qel::testgrid::cart_grid({.nx = 20, .ny = 12, .dx = 10.0f, .dy = 10.0f, .defaults = true}), 2.0f,
            std::vector<float>{0.2f}, [&](model& m) {
                converged(m);
                m.hydro.hdry = hdry;
                m.sed.morfac = 100.0f;
                m.sed.morph_start = morph_start;
                c1 = cell_at(m.grid, 55.0, 55.0);
                c2 = cell_at(m.grid, 145.0, 65.0);
                for (const auto& [c, h] : {std::pair{c1, 0.08f}, std::pair{c2, 2.0f * hdry}}) {
                    m.grid.zb(c) = -h;
                    m.flow.h(c) = h;
                    m.flow.iwet(c) = 1;
                }
            });
        b->current(gyre(200.0, 120.0, 40.0));
        set_capacity(b->m(), 0.1f);
        b->m().sedst.CtstarP(c1, 1) = 20.0f;  // strong erosion in the shallow cell
        return b;
    };
    auto fixed = run(1.0e6f);
    fixed->step();
    auto moving = run(0.0f);
    model& m = moving->m();
    const int n = m.grid.ncells;
    const qel::vec1<float> h_old = m.flow.h;
    const std::size_t warned_before = [&] {
        std::size_t c = 0;
        std::istringstream in(quiet.log());
        for (std::string l; std::getline(in, l);) c += l == "WARNING: Large bed change";
        return c;
    }();
    EXPECT_EQ(warned_before, 0u);
    moving->step();

    const qel::sed_state &a = m.sedst, &f = fixed->m().sedst;
    int rescaled = 0, large = 0;
    for (int i = 1; i <= n; ++i) {
        EXPECT_EQ(f.dzb(i), 0.0f) << i;
        const float h = m.flow.h(i);
        const bool kept = m.flow.iwet(i) == 1 || (h > 2.0f * hdry && h_old(i) > 2.0f * hdry);
        const float want = kept && h != h_old(i) ? f.Ctk(i, 1) * h_old(i) / h : f.Ctk(i, 1);
        EXPECT_EQ(a.Ctk(i, 1), want) << "cell " << i << ", h " << h_old(i) << " -> " << h;
        rescaled += a.Ctk(i, 1) != f.Ctk(i, 1);
        large += m.flow.iwet(i) == 1 && std::fabs(a.dzb(i)) > 0.5f * h_old(i);
    }
    for (const int c : {c1, c2}) {
        ASSERT_EQ(m.flow.iwet(c), 1);
        EXPECT_GT(m.flow.h(c), h_old(c)) << c;  // eroded
        EXPECT_NEAR(a.Ctk(c, 1) * m.flow.h(c), f.Ctk(c, 1) * h_old(c), 1.0e-6f * f.Ctk(c, 1) * h_old(c)) << c;
    }
    EXPECT_NE(a.dzb(c1), 0.0f);
    EXPECT_NE(a.dzb(c2), 0.0f);
    EXPECT_GT(rescaled, 0);
    EXPECT_GE(large, 1);
    EXPECT_LT(large, n);
    std::size_t warned = 0;
    std::istringstream in(quiet.log());
    for (std::string l; std::getline(in, l);) warned += l == "WARNING: Large bed change";
    EXPECT_EQ(warned, static_cast<std::size_t>(large)) << quiet.log();
}

// Graded bed: through every step of the three-class run, each class's
// material in the layers, sum_l db pbk, changes by that class's bed change
// and nothing else, to the rounding of the single-precision layers.
TEST_P(SedStepGrids, GradedLayersChangeOnlyByEachClassesBedChange) {
    qel::runtest::quiet_run quiet("sed_layer_content");
    sed_basin b(GetParam().make(), 2.0f, {0.1f, 0.2f, 0.4f}, [](model& m) {
        converged(m);
        // centimetres of change on layers of 4 cm: the layers merge and split
        m.sed.morfac = 1000.0f;
        m.sed.layer_max_thick = 0.05f;
        for (int l = 2; l <= m.sed.nlayers; ++l) {
            m.sed.layer(l).thick_mode = 1;
            m.sed.layer(l).thickness = 0.04f;
        }
    });
    model& m = b.m();
    b.current(gyre(200.0, 120.0, 40.0));
    set_capacity(m, 0.1f);
    const int n = m.grid.ncells, nsed = m.sed.nsed;
    double worst = 0.0, change = 0.0;
    const qel::mat1<float> db0 = m.sedst.db;
    for (int s = 0; s < 10; ++s) {
        std::vector<double> before;
        for (int k = 1; k <= nsed; ++k)
            for (int i = 1; i <= n; ++i) before.push_back(b.layer_content(i, k));
        b.step();
        std::size_t j = 0;
        for (int k = 1; k <= nsed; ++k)
            for (int i = 1; i <= n; ++i, ++j) {
                double thick = 0.0;
                for (int l = 1; l <= m.sed.nlayers; ++l) thick += m.sedst.db(i, l);
                const double d = b.layer_content(i, k) - before[j];
                worst = std::max(worst, std::fabs(d - m.sedst.dzbk(i, k)) / thick);
                change = std::max(change, std::fabs(static_cast<double>(m.sedst.dzbk(i, k))));
            }
    }
    int restacked = 0;
    for (int i = 1; i <= n; ++i) restacked += m.sedst.db(i, 3) != db0(i, 3);
    EXPECT_GT(restacked, 0);
    EXPECT_GT(change, 0.0);
    EXPECT_LT(worst, 1.0e-7) << "largest class bed change " << change;
}

}  // namespace

namespace {

// Exner balance of every cell, step by step, under morfac 10: the bed's
// gain (1 - n) rho_s A dzb / (morfac dt) is what the water column gave up,
// -(change of the stored load A h C / beta + net upwind outflow F C through
// the faces) + A Sb, at the converged concentrations of the step (before
// the bed update rescaled them by h_old / h). Upwind transport without
// diffusion and without the joint-cell correction, so that the face fluxes
// are the whole of the transport, on every grid kind.
TEST_P(SedStepGrids, EveryCellsBedChangeIsWhatItsWaterColumnGaveUp) {
    qel::runtest::quiet_run quiet("sed_exner");
    sed_basin b(GetParam().make(), 2.0f, {0.2f}, [](model& m) {
        converged(m);
        m.sed.morfac = 10.0f;
        m.sed.constmix = 0.0f;
        m.sed.bedload_disp = 0.0f;
        m.ctrl.advection_scheme = 1;
        m.ctrl.skewcor = false;
        m.ctrl.weighting = 0.0f;  // two time levels
        m.ctrl.time_levels = 1;
    });
    model& m = b.m();
    m.imp.visk_face.fill(0.0f);
    b.current(gyre(200.0, 120.0, 40.0));
    set_capacity(m, 0.1f);
    const qel::grid_geom& g = m.grid;
    const qel::sed_state& ss = m.sedst;
    const int n = g.ncells;
    const double solid = static_cast<double>(m.sed.rhosed) * (1.0 - m.sed.porosity);
    double worst = 0.0, largest = 0.0;
    for (int s = 0; s < 20; ++s) {
        std::vector<double> h0(n + 1), stored0(n + 1);
        for (int i = 1; i <= n; ++i) {
            h0[i] = m.flow.h(i);
            stored0[i] = static_cast<double>(g.areap(i)) * h0[i] * ss.Ctk(i, 1) / ss.btk(i, 1);
        }
        b.step();
        const double dt = m.ctrl.dtime;
        // the concentration the class solve converged to
        std::vector<double> c(n + 1);
        for (int i = 1; i <= n; ++i) c[i] = static_cast<double>(ss.Ctk(i, 1)) * m.flow.h(i) / h0[i];
        for (int i = 1; i <= n; ++i) {
            const double area = g.areap(i);
            const double stored = area * h0[i] * c[i] / ss.btk(i, 1);
            double out = 0.0;
            for (int k = 1; k <= g.ncface(i); ++k) {
                const double f = m.flow.flux(k, i);
                const int nb = g.cell2cell(k, i);
                out += f > 0.0 ? f * c[i] : (nb <= n ? f * c[nb] : 0.0);
            }
            const double given = -((stored - stored0[i]) / dt + out) + area * ss.Sb(i, 1);
            const double bed = solid * area * ss.dzb(i) / (m.sed.morfac * dt);
            worst = std::max(worst, std::fabs(bed - given));
            largest = std::max(largest, std::fabs(bed));
        }
    }
    EXPECT_GT(largest, 0.0);
    EXPECT_LT(worst, 2.0e-5 * largest) << "largest bed gain " << largest << " kg/s";
}

}  // namespace

namespace {

// The step's records as the run's driver hands them over, with a dump that
// only counts its calls.
qel::sed_step_env env_of(model& m, int& dumps) {
    return {m.grid, m.ctrl,     m.flow,   m.imp.visk_face, m.hydro,  m.fricst,
            m.run,  m.solver,   m.defcor, m.interp,        m.ders,   m.der.slope_limiter,
            m.bnd,  &m.structs, m.waves,  m.met,           m.roller, [&dumps] { ++dumps; }};
}

// A concentration that is not a number after a class solve: outside debug
// mode it becomes 0 with one warning per class and step (class, iteration,
// first cell, count) and the step goes on; the other class is untouched.
// In debug mode the solve has failed: the debug fields are written and the
// run ends naming the sediment equation, the class, the iteration and the
// time.
TEST(SedStep, NanAfterAClassSolveIsReportedOrEndsTheRunInDebugMode) {
    const auto basin = [] {
        auto b = std::make_unique<sed_basin>(
            qel::testgrid::cart_grid({.nx = 20, .ny = 12, .dx = 10.0f, .dy = 10.0f, .defaults = true}), 2.0f,
            std::vector<float>{0.2f, 0.4f});
        model& m = b->m();
        const auto psi = gyre(200.0, 120.0, 40.0);
        b->current(psi);
        set_capacity(m, 0.1f);
        m.sedst.Ctk1(57, 2) = std::numeric_limits<float>::quiet_NaN();  // a corrupt old level
        return b;
    };
    {
        qel::runtest::quiet_run quiet("sed_nan_warn");
        auto b = basin();
        model& m = b->m();
        int dumps = 0;
        qel::sed_step_env e = env_of(m, dumps);
        time_step_control(m.ctrl, m.run, m.progress, m.solver.solver_status);
        ASSERT_NO_THROW(qel::sed_imp(e, m.sed, m.sedst));
        EXPECT_EQ(dumps, 0);
        int zero2 = 0;
        for (int i = 1; i <= m.grid.ncells; ++i) {
            ASSERT_FALSE(std::isnan(m.sedst.Ctk(i, 1))) << i;
            ASSERT_FALSE(std::isnan(m.sedst.Ctk(i, 2))) << i;
            EXPECT_GT(m.sedst.Ctk(i, 1), 0.0f) << i;
            if (m.sedst.Ctk(i, 2) == 0.0f) ++zero2;
        }
        EXPECT_GE(zero2, 1);
        const std::string log = quiet.log();
        std::size_t count = 0;
        for (std::size_t p = log.find("not a number"); p != std::string::npos;
             p = log.find("not a number", p + 1))
            ++count;
        EXPECT_EQ(count, 1u) << log;
        EXPECT_NE(log.find("  Size class: 2, iteration 1"), std::string::npos) << log;
        EXPECT_NE(log.find("  First cell: "), std::string::npos) << log;
    }
    {
        qel::runtest::quiet_run quiet("sed_nan_debug");
        auto b = basin();
        model& m = b->m();
        m.run.debug_mode = true;
        int dumps = 0;
        qel::sed_step_env e = env_of(m, dumps);
        time_step_control(m.ctrl, m.run, m.progress, m.solver.solver_status);
        try {
            qel::sed_imp(e, m.sed, m.sedst);
            ADD_FAILURE() << "the step went on after a failed solve";
        } catch (const qel::fatal&) {
        }
        EXPECT_GE(dumps, 1);
        const std::string log = quiet.log();
        EXPECT_NE(log.find("ERROR: The solver of the sediment transport equation failed"), std::string::npos)
            << log;
        EXPECT_NE(log.find("  Size class: 2"), std::string::npos) << log;
        EXPECT_NE(log.find("  Iteration:  1"), std::string::npos) << log;
        EXPECT_NE(log.find("  Time (hrs): "), std::string::npos) << log;
    }
}

}  // namespace

namespace {

// Behind the real flow step: a closed basin of 2 m sloshing from a level
// tilted by 0.3 m, a sand bed whose capacity varies over the basin, the
// sediment step after every flow step. The flow runs one outer iteration
// with one pressure sweep per step of 30 s, so that its continuity holds
// only to a residual well above rounding: flow_volres V_i = A (h - h1) + dt
// sum_k F_k. A concentration equation whose storage term took the load on
// the previous depth gained C_i V_i in cell i where the water's volume did
// (sum_i C_i V_i at the converged concentrations, "explained" below); its
// storage term now takes the net outflow of the cell's faces, so the whole
// budget, bed plus suspended load, keeps to the single-precision
// allowance, one rounding unit (2^-23) of the step's stored load, which
// the concentration iteration leaves (see SedBudget), however large the
// flow's residual.
TEST(SedStep, BehindTheFlowStepTheBudgetMovesOnlyByTheFlowsVolumeResidual) {
    qel::runtest::quiet_run quiet("sed_volres");
    qel::runtest::flow_model_opts o;
    o.dt = 30.0f;
    auto mp = qel::runtest::make_flow_model(
        qel::testgrid::cart_grid({.nx = 20, .ny = 12, .dx = 10.0f, .dy = 10.0f, .defaults = true}),
        [](float, float) { return -2.0f; },
        [](float x, float) { return 0.3f * std::cos(std::numbers::pi_v<float> * x / 200.0f); }, o);
    model& m = *mp;
    m.ctrl.maxit = m.ctrl.maxit0 = 1;
    m.ctrl.nsweep(qel::var_pp) = m.ctrl.nsweep0(qel::var_pp) = 1;
    // The one iteration is accepted whatever its residuals: the flow leaves
    // a volume residual behind every step.
    qel::res_tolerances& tol = m.ctrl.res_tol;
    tol.p_target = tol.v_target = tol.p_max = tol.v_max = 1.0e30f;
    qel::sedtest::sed_test_classes(m.sed, {0.2f});
    converged(m);
    m.sed.morfac = 1.0f;
    qel::sed_init({m.grid, m.hydro, m.ctrl, m.structs, m.run, m.waves, m.flow.h, m.bnd}, m.sed, m.sedst);
    set_capacity(m, 0.1f);
    const int n = m.grid.ncells;
    const qel::sed_state& ss = m.sedst;
    const auto suspended = [&] {
        double s = 0.0;
        for (int i = 1; i <= n; ++i)
            s += static_cast<double>(m.grid.areap(i)) * m.flow.h(i) * ss.Ctk(i, 1) / ss.btk(i, 1);
        return s;
    };
    const double solid = static_cast<double>(m.sed.rhosed) * (1.0 - m.sed.porosity) / m.sed.morfac;
    const double unit = std::ldexp(1.0, -23);
    const double total0 = suspended();
    double bed = 0.0, gross = 0.0, explained = 0.0, bound = 0.0, allowance = 0.0, worst_step = 0.0;
    qel::vec1<float> res(static_cast<std::size_t>(m.grid.ncells_total), 0.0f);
    std::vector<double> h_flow(static_cast<std::size_t>(n) + 1);
    for (int step = 0; step < 200; ++step) {
        const double total_before = bed + suspended();
        double step_explained = 0.0;
        qel::runtest::flow_model_step(m, [&](model& mm) {
            qel::flow_volres(mm.grid, mm.ctrl, mm.flow, res);
            for (int i = 1; i <= n; ++i) h_flow[static_cast<std::size_t>(i)] = mm.flow.h(i);
            qel::sediment_step(mm);
            for (int i = 1; i <= n; ++i) {
                // the converged concentration, before the bed update kept h C
                const double c =
                    static_cast<double>(ss.Ctk(i, 1)) * mm.flow.h(i) / h_flow[static_cast<std::size_t>(i)];
                step_explained += c * res(i);
                bound += c * std::fabs(res(i));
                const double d = solid * mm.grid.areap(i) * ss.dzb(i);
                bed += d;
                gross += std::fabs(d);
            }
        });
        const double step_allowance = unit * suspended();
        allowance += step_allowance;
        explained += step_explained;
        const double change = bed + suspended() - total_before;
        worst_step = std::max(worst_step, std::fabs(change) / step_allowance);
    }
    const double change = bed + suspended() - total0;
    EXPECT_GT(gross, 0.0);
    // The flow step now leaves its cells' continuity closed (the boundary
    // cells in every step, every cell in a step accepted before it
    // converged), so what its residual explains is no more than rounding; the
    // budget moves by no more than that.
    EXPECT_LT(std::fabs(explained), allowance);
    EXPECT_LT(std::fabs(change), allowance)
        << "change " << change << ", explained " << explained << ", allowance " << allowance;
    EXPECT_LT(std::fabs(change), bound + allowance) << "change " << change << ", bound " << bound;
    EXPECT_LT(worst_step, 1.0);
}

// Behind the flow step, the sediment step runs on the flow step's team:
// one thread on a grid of 240 cells, where a team costs more than it
// saves, and on a grid of 1,440 cells the two threads the flow step took
// of the run's eight (one per 700 cells); the run's count is eight again
// after the step.
TEST(SedStep, RunsOnTheTeamOfTheFlowStep) {
    struct grid_case {
        int nx, ny, team;
    };
    const int keep = omp_get_max_threads();
    for (const grid_case c : {grid_case{20, 12, 1}, grid_case{40, 36, 2}}) {
        SCOPED_TRACE(std::to_string(c.nx * c.ny) + " cells");
        qel::runtest::quiet_run quiet("sed_team");
        qel::runtest::flow_model_opts o;
        o.dt = 30.0f;
        auto mp = qel::runtest::make_flow_model(
            qel::testgrid::cart_grid({.nx = c.nx, .ny = c.ny, .dx = 10.0f, .dy = 10.0f, .defaults = true}),
            [](float, float) { return -2.0f; },
            [c](float x, float) { return 0.1f * std::cos(std::numbers::pi_v<float> * x / (10.0f * c.nx)); }, o);
        model& m = *mp;
        qel::sedtest::sed_test_classes(m.sed, {0.2f});
        qel::sed_init({m.grid, m.hydro, m.ctrl, m.structs, m.run, m.waves, m.flow.h, m.bnd}, m.sed, m.sedst);
        set_capacity(m, 0.1f);
        qel::set_run_threads(8);
        qel::runtest::flow_model_step(m, [](model& mm) { qel::sediment_step(mm); });
        EXPECT_EQ(m.imp.cores.team, c.team);
        EXPECT_EQ(m.sedst.step_team, c.team);
        EXPECT_EQ(omp_get_max_threads(), 8);
    }
    omp_set_num_threads(keep);
}

}  // namespace

namespace {

// Structures in the basin under the circulating current, morfac 10: the
// cells of a tide gate and of a weir never change their bed, and a rubble
// mound's cell changes by the bed change of its water column divided by the
// mound's porosity, (morfac dt / ((1 - n) rho_s)) (alpha ws (C - C*) + Sb) /
// porosity at the converged concentration, in every step.
TEST(SedStep, GateAndWeirCellsKeepTheirBedAndAMoundsChangeFillsItsPores) {
    qel::runtest::quiet_run quiet("sed_structures");
    const auto dir = qel::dertest::fresh_dir("sed_structures_reports");
    qel::runtest::flow_model_opts o;
    o.dt = 10.0f;
    o.structures = [&dir](model& m) {
        const auto id = [&m](float x, float y) {
            return std::to_string(qel::runtest::input_id_at(m.grid, x, y));
        };
        qel::runtest::add_structures(
            m,
            "TIDE_GATE 1 1 " + id(55.0f, 55.0f) +
                " 1 2 0.8 0.8 1 -3 1\n"
                "WEIR_BEGIN\nNUMBER_WEIRS 1\nNUM_CELL_WEIRS 1\nCELLS " +
                id(145.0f, 65.0f) +
                "\nDISTRIBUTION_COEFFICIENT 1\nORIENTATION 2\nTYPE 1\n"
                "FLOW_COEFFICIENT 0.55 0.55\nCREST_ELEVATION -1.5\nMETH 1\nWEIR_END\n"
                "RUBBLE_MOUND 1 1 " +
                id(95.0f, 35.0f) + " 0.5 0.4 3\n",
            (dir / "run").string());
    };
    auto mp = qel::runtest::make_flow_model(
        qel::testgrid::cart_grid({.nx = 20, .ny = 12, .dx = 10.0f, .dy = 10.0f, .defaults = true}),
        [](float, float) { return -2.0f; }, [](float, float) { return 0.0f; }, o);
    model& m = *mp;
    ASSERT_EQ(m.structs.tg.ntidegate, 1);
    ASSERT_EQ(m.structs.wr.nweir, 1);
    ASSERT_EQ(m.structs.rm.nrubble, 1);
    const int gate = qel::runtest::cell_at(m.grid, 55.0f, 55.0f),
              weir = qel::runtest::cell_at(m.grid, 145.0f, 65.0f),
              mound = qel::runtest::cell_at(m.grid, 95.0f, 35.0f);
    qel::sedtest::sed_test_classes(m.sed, {0.2f});
    converged(m);
    m.sed.morfac = 10.0f;
    qel::sed_init({m.grid, m.hydro, m.ctrl, m.structs, m.run, m.waves, m.flow.h, m.bnd}, m.sed, m.sedst);
    m.imp.visk_face.fill(0.05f);
    const auto psi = gyre(200.0, 120.0, 40.0);
    qel::sedtest::stream_fluxes(m.grid, psi, m.flow);
    qel::sedtest::stream_velocities(m.grid, psi, m.flow);
    set_capacity(m, 0.1f);
    const qel::sed_state& ss = m.sedst;
    const float zb_gate = m.grid.zb(gate), zb_weir = m.grid.zb(weir);
    const double f =
        static_cast<double>(m.sed.morfac) * m.ctrl.dtime / ((1.0 - m.sed.porosity) * m.sed.rhosed);
    double mound_change = 0.0;
    for (int s = 0; s < 20; ++s) {
        const float h_old = m.flow.h(mound);
        time_step_control(m.ctrl, m.run, m.progress, m.solver.solver_status);
        qel::sediment_step(m);
        EXPECT_EQ(ss.dzb(gate), 0.0f) << "step " << s;
        EXPECT_EQ(ss.dzb(weir), 0.0f) << "step " << s;
        // the converged concentration, before the bed update kept h C
        const double c = static_cast<double>(ss.Ctk(mound, 1)) * m.flow.h(mound) / h_old;
        const double column =
            f * (ss.alphat(mound) * ss.wsfall(1) * (c - ss.Ctkstar(mound, 1)) + ss.Sb(mound, 1));
        EXPECT_NEAR(ss.dzb(mound), column / 0.4, 1.0e-5 * std::fabs(column) + 1.0e-12) << "step " << s;
        mound_change += std::fabs(ss.dzb(mound));
        qel::flow_update(m.grid, m.ctrl, m.flow, m.sed, m.sedst, m.sal, m.salst);
    }
    EXPECT_EQ(m.grid.zb(gate), zb_gate);
    EXPECT_EQ(m.grid.zb(weir), zb_weir);
    EXPECT_GT(mound_change, 0.0);
    std::filesystem::remove_all(dir);
}

}  // namespace
