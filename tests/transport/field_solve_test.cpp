// The transported-field solve: when to refine, and what refining gives an
// under-relaxed iteration of a conservative system driven below what a
// single-precision field can show.
#include "transport/field_solve.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "sal_case.hpp"
#include "support/test_grids.hpp"

namespace qel {
namespace {

using saltest::sal_case;

TEST(FieldSolve, RefinesOnlyFarBelowWhatTheFieldCanShow) {
    struct row {
        float tol, scale;
        bool refine;
    };
    const row rows[] = {
        {1.0e-5f, 35.0f, false},                           // salinity defaults
        {1.0e-8f, 0.1f, false},                            // sediment defaults, a load of 0.1 kg/m^3
        {1.0e-12f, 0.1f, true},                            // driven to the limit
        {1.0e-8f, 1.0f, false},                            // the default tolerance on a load of 1 kg/m^3
        {1.0e-8f, 1000.0f, true},                          // ... on a load no sediment reaches
        {1.0e-13f, 0.01f, true},                           // a light load driven to its limit
        {1.0e-9f, 0.1f, false},                            // just below it: met as closely as floats allow
        {-1.0f, 30.0f, false},                             // no tolerance: run to the iteration limit
        {0.0f, 30.0f, false},    {1.0e-12f, 0.0f, false},  // an empty field
    };
    for (const row& r : rows)
        EXPECT_EQ(field_needs_refinement({r.tol, r.scale}), r.refine) << r.tol << " " << r.scale;
}

// A closed basin: diffusion with face coefficients alike on both sides of
// every face and the time term, a_P S_P = sum_k a_k S_k + A h S1 / dt, so
// that sum_P A h S / dt = sum_P A h S1 / dt exactly. Forty under-relaxed
// (0.8) solves with tolerance `tol`: the relative change of that sum, and
// the largest relative residual of the equation at the result.
struct drift {
    double mass = 0.0, residual = 0.0;
    long refinements = 0;
};

drift relaxed_iteration(float tol) {
    sal_case c(testgrid::cart_grid({.nx = 24, .ny = 16, .dx = 10.0f, .dy = 10.0f, .defaults = true}), 2.0f,
               10.0f);
    const grid_geom& g = c.g;
    const int n = g.ncells;
    c.ctrl.relax(var_sal) = 0.8f;
    c.ctrl.nsweep(var_sal) = 30;
    for (int i = 1; i <= n; ++i) {
        c.ss.sal1(i) = (g.x(i) < 120.0f ? 30.0f : 10.0f) + 0.37f * std::sin(0.9f * static_cast<float>(i));
        c.ss.sal(i) = c.ss.sal1(i);
        const float a0 = g.areap(i) * c.fs.h1(i) / c.ctrl.dtime;
        c.fs.sp(i) = -a0;
        c.ss.susal(i) = a0 * c.ss.sal1(i);
        for (int k = 1; k <= g.ncface(i); ++k) {
            const int nb = g.cell2cell(k, i);
            const float lo = static_cast<float>(std::min(i, nb)), hi = static_cast<float>(std::max(i, nb));
            c.fs.acoef(k, i) = nb <= n ? 3.0f + 2.0f * std::sin(0.31f * lo + 0.17f * hi) : 0.0f;
        }
    }
    field_refine w;
    field_low low;
    for (int it = 1; it <= 40; ++it) {
        c.fs.su = c.ss.susal;
        transport_solve(g, c.ctrl, c.fs, c.rc, c.sm, c.fs.acoef, c.fs.su, c.fs.sp, c.ss.rssal, c.ss.sal,
                        var_sal, c.ss.ilu, {tol, 30.0f}, w, &low);
    }
    drift d;
    double before = 0.0, after = 0.0;
    for (int i = 1; i <= n; ++i) {
        before += c.ss.susal(i);
        after += -static_cast<double>(c.fs.sp(i)) * c.ss.sal(i);
        double r = c.ss.susal(i), ap = -static_cast<double>(c.fs.sp(i));
        for (int k = 1; k <= g.ncface(i); ++k) {
            r += static_cast<double>(c.fs.acoef(k, i)) * c.ss.sal(g.cell2cell(k, i));
            ap += c.fs.acoef(k, i);
        }
        r -= ap * c.ss.sal(i);
        d.residual = std::max(d.residual, std::fabs(r) / (ap * c.ss.sal(i)));
    }
    d.mass = (after - before) / before;
    d.refinements = w.refinements;
    return d;
}

TEST(FieldSolve, RefinedRelaxedIterationKeepsTheMassToTheRoundingOfTheField) {
    const drift plain = relaxed_iteration(-1.0f);
    const drift refined = relaxed_iteration(1.0e-12f);
    EXPECT_EQ(plain.refinements, 0);
    EXPECT_EQ(refined.refinements, 40);
    // Every cell ends within a rounding unit of its solution (measured
    // 5.9e-8; the float iteration 2.1e-7).
    EXPECT_LT(refined.residual, 1.2e-7);
    // The float iteration stalls short of the solution on the side it came
    // from and keeps the bias of its rounded relaxation factors (measured
    // -2.4e-8); the refined one leaves only the rounding of each cell's
    // value (3e-10).
    EXPECT_LT(std::fabs(refined.mass), 3.0e-9);
    EXPECT_LT(std::fabs(refined.mass), 0.25 * std::fabs(plain.mass))
        << "refined " << refined.mass << ", plain " << plain.mass;
}

}  // namespace
}  // namespace qel
