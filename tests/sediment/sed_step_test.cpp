// The sediment step on a closed basin: the concentration equation keeps
// the sediment that the water column exchanges with the bed, still water
// stays still, and the step's lines.
#include <gtest/gtest.h>

#include <cmath>
#include <iostream>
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
// change is applied here: the equation alone is checked).
TEST(SedStep, ClosedBasinLoadChangesOnlyByTheBedExchange) {
    qel::runtest::quiet_run quiet("sed_step_exchange");
    sed_basin b(qel::dertest::uniform_cart(20, 12, 10.0f, 10.0f), 2.0f, {0.2f}, [](model& m) {
        m.sed.sed_maxiter = 40;
        m.sed.ctk_tol = 1.0e-12f;
        m.sed.morfac = 0.0f;
        m.ctrl.nsweep(qel::var_sed) = 30;
    });
    model& m = b.m();
    qel::sedtest::stream_fluxes(m.grid, gyre(200.0, 120.0, 40.0), m.flow);
    qel::sedtest::stream_velocities(m.grid, gyre(200.0, 120.0, 40.0), m.flow);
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

}  // namespace
