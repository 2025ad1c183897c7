// The sediment step on a closed basin: the concentration equation keeps
// the sediment that the water column exchanges with the bed, still water
// stays still, and the step's lines.
#include <gtest/gtest.h>

#include <cmath>
#include <algorithm>
#include <numbers>
#include <string>

#include "numerics/der_test_grids.hpp"
#include "sediment/sed_conc_eq.hpp"
#include "sediment/sed_stats.hpp"
#include "sediment/sed_step.hpp"
#include "sed_step_fixture.hpp"

namespace {

using qel::model;
using qel::sedtest::sed_basin;

// A circulating current in a Lx x Ly basin: psi = Q sin(pi x/Lx) sin(pi y/Ly),
// zero on the walls.
std::function<double(double, double)> gyre(double lx, double ly, double q) {
    return [=](double x, double y) {
        return q * std::sin(std::numbers::pi * x / lx) * std::sin(std::numbers::pi * y / ly);
    };
}

// Capacity varying over the basin, so that some cells erode and others
// deposit.
void set_capacity(model& m, float c0) {
    for (int k = 1; k <= m.sed.nsed; ++k)
        for (int i = 1; i <= m.grid.ncells_total; ++i)
            m.sedst.CtstarP(i, k) = c0 * (1.0f + 0.8f * std::sin(0.05f * m.grid.x(i)) * std::cos(0.07f * m.grid.y(i))) /
                                    static_cast<float>(k);
}

// Over every step, the suspended load gained equals the exchange with the
// bed, sum A alpha ws (C* - C) dt at the converged concentrations (no bed
// change is applied here: the equation alone is checked), on each grid
// kind of a 200 m x 120 m basin.
struct basin_grid {
    const char* name;
    qel::grid_geom (*make)();
};

void PrintTo(const basin_grid& b, std::ostream* os) { *os << b.name; }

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
    ::testing::Values(basin_grid{"cartesian", [] { return qel::dertest::uniform_cart(20, 12, 10.0f, 10.0f); }},
                      basin_grid{"telescoping", [] { return qel::dertest::tel_grid(10, 6, 20.0f, 3, 6, 2, 3); }},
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
    sed_basin b(qel::dertest::uniform_cart(6, 4, 10.0f, 10.0f), 2.0f, {0.2f});
    model& m = b.m();
    const qel::grid_geom& g = m.grid;
    int dry = 0;
    for (int i = 1; i <= g.ncells && dry == 0; ++i)
        if (qel::dertest::interior(g, i)) dry = i;
    m.flow.iwet(dry) = 0;
    int lowest = g.ncells + 1;
    for (int k = 1; k <= g.ncface(dry); ++k) lowest = std::min(lowest, g.cell2cell(k, dry));
    for (int i = 1; i <= g.ncells; ++i) m.sedst.Ctk(i, 1) = 0.01f * static_cast<float>(i);
    qel::coeffsourcesink_c(inputs_of(m), qel::conv_upwind, 1, m.sed, m.sedst, m.flow.acoef, m.flow.su, m.flow.sp);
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

// The capacity of a hard-bottom cell is bounded by the sediment above the
// hard bottom; a cell on its hard bottom with no load gets none, and a cell
// with no exchange (alpha 0) is left alone.
TEST(SedConcEq, HardBottomLimitsTheCapacityWhereThereIsExchange) {
    qel::runtest::quiet_run quiet("sed_conc_hb");
    sed_basin b(qel::dertest::uniform_cart(6, 4, 10.0f, 10.0f), 2.0f, {0.2f});
    model& m = b.m();
    qel::sed_state& ss = m.sedst;
    ss.hb_cells = {3, 4, 5};
    ss.hb_zb(3) = m.grid.zb(3);          // on the hard bottom
    ss.hb_zb(4) = m.grid.zb(4);          // on it too, but no exchange
    ss.hb_zb(5) = m.grid.zb(5) - 1.0f;   // a metre of sand above it
    ss.alphat(4) = 0.0f;
    ss.CtstarP.fill(0.5f);
    ss.Ctk.fill(0.0f);
    ss.Sb.fill(0.0f);
    qel::coeffsourcesink_c(inputs_of(m), qel::conv_upwind, 1, m.sed, ss, m.flow.acoef, m.flow.su, m.flow.sp);
    EXPECT_EQ(ss.CtstarP(3, 1), 0.0f);
    EXPECT_EQ(ss.Ctkstar(3, 1), 0.0f);
    EXPECT_EQ(ss.CtstarP(4, 1), 0.5f);
    EXPECT_EQ(ss.CtstarP(5, 1), 0.5f);
    EXPECT_EQ(ss.CtstarP(6, 1), 0.5f);
}

// Still water over a sand bed: no capacity, so no load and no bed change.
TEST(SedStep, StillWaterStaysStill) {
    qel::runtest::quiet_run quiet("sed_still");
    sed_basin b(qel::dertest::uniform_cart(6, 4, 10.0f, 10.0f), 2.0f, {0.2f},
                [](model& m) { m.sed.sed_formula = qel::sedform_lundvarl; });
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
// beta stays as it was, to 1e-5 of the gross bed exchange (the bed, the
// depth and the load are single precision), over 200 steps, for one class and for three classes in five layers, with
// morfac 1 and 10. A graded bed keeps fractions that sum to 1.
struct budget_case {
    const char* name;
    qel::grid_geom (*make)();
    std::vector<float> diam;
    float morfac;
};

void PrintTo(const budget_case& b, std::ostream* os) { *os << b.name; }

class SedBudget : public ::testing::TestWithParam<budget_case> {};

TEST_P(SedBudget, BedAndLoadTogetherAreKept) {
    const budget_case& bc = GetParam();
    qel::runtest::quiet_run quiet("sed_budget");
    sed_basin b(bc.make(), 2.0f, bc.diam, [&bc](model& m) {
        m.sed.sed_maxiter = 40;
        m.sed.ctk_tol = 1.0e-12f;
        m.sed.pbk_tol = 1.0e-9f;
        m.sed.morfac = bc.morfac;
        m.ctrl.nsweep(qel::var_sed) = 30;
    });
    model& m = b.m();
    const auto psi = gyre(200.0, 120.0, 40.0);
    qel::sedtest::stream_fluxes(m.grid, psi, m.flow);
    qel::sedtest::stream_velocities(m.grid, psi, m.flow);
    set_capacity(m, 0.1f);
    const int n = m.grid.ncells;
    const double solid = static_cast<double>(m.sed.rhosed) * (1.0 - m.sed.porosity) / m.sed.morfac;
    const double total0 = b.suspended();
    double bed = 0.0, gross = 0.0, worst_frac = 0.0;
    for (int step = 0; step < 200; ++step) {
        b.step();
        // the bed's gain, each step's change summed in double
        for (int i = 1; i <= n; ++i) {
            bed += solid * m.grid.areap(i) * m.sedst.dzb(i);
            gross += solid * m.grid.areap(i) * std::fabs(m.sedst.dzb(i));
        }
        if (m.sed.nsed > 1)
            for (std::size_t l = 0; l < m.sedst.pbk.size(); ++l)
                for (int i = 1; i <= n; ++i) {
                    double sum = 0.0;
                    for (int k = 1; k <= m.sed.nsed; ++k) sum += m.sedst.pbk[l](i, k);
                    worst_frac = std::max(worst_frac, std::fabs(sum - 1.0));
                }
    }
    const double total = bed + b.suspended();
    EXPECT_GT(gross, 0.0);
    EXPECT_LT(std::fabs(total - total0), 1.0e-5 * gross) << "change " << total - total0 << ", gross " << gross;
    EXPECT_LT(worst_frac, 1.0e-5);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, SedBudget,
    ::testing::Values(
        budget_case{"cartesian_one_class", [] { return qel::dertest::uniform_cart(20, 12, 10.0f, 10.0f); }, {0.2f}, 1.0f},
        budget_case{"cartesian_morfac_10", [] { return qel::dertest::uniform_cart(20, 12, 10.0f, 10.0f); }, {0.2f}, 10.0f},
        budget_case{"cartesian_three_classes", [] { return qel::dertest::uniform_cart(20, 12, 10.0f, 10.0f); },
                    {0.1f, 0.2f, 0.4f}, 1.0f},
        budget_case{"telescoping_one_class", [] { return qel::dertest::tel_grid(10, 6, 20.0f, 3, 6, 2, 3); }, {0.2f}, 1.0f},
        budget_case{"telescoping_three_classes", [] { return qel::dertest::tel_grid(10, 6, 20.0f, 3, 6, 2, 3); },
                    {0.1f, 0.2f, 0.4f}, 1.0f},
        budget_case{"mesh_one_class", [] { return qel::dertest::tri_mesh(10, 6, 20.0f, 0.2f); }, {0.2f}, 1.0f},
        budget_case{"mesh_three_classes", [] { return qel::dertest::tri_mesh(10, 6, 20.0f, 0.2f); },
                    {0.1f, 0.2f, 0.4f}, 1.0f}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace

namespace {

// Morfac 0: the load still follows the current and the capacity, but the
// bed never moves, no warning is written and the bed change stays 0.
TEST(SedStep, MorfacZeroLeavesTheBedWhereItIs) {
    qel::runtest::quiet_run quiet("sed_morfac0");
    sed_basin b(qel::dertest::uniform_cart(20, 12, 10.0f, 10.0f), 2.0f, {0.2f},
                [](model& m) { m.sed.morfac = 0.0f; });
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
