// Gridded wind and pressure driving the implicit flow step in a closed
// basin 10 km long and 5 m deep:
// - a uniform wind from a single file sets up the water as the same wind
//   from a curve does;
// - a pressure falling linearly along the basin tilts the water by the
//   inverse barometer, d(eta)/dx = -(1 / rho_w g) dp/dx, about 0.99 cm per hPa;
// - a wind grid that covers part of the basin leaves no pressure gradient
//   at its edge;
// - the field update gives the same result on one thread and on eight.
#include <gtest/gtest.h>
#include <omp.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>

#include "control/messages.hpp"
#include "flow_model_fixture.hpp"
#include "forcing/met_fields.hpp"
#include "forcing/met_init.hpp"
#include "numerics/der_test_grids.hpp"

namespace {

namespace fs = std::filesystem;
using qel::model;

constexpr float basin_length = 10000.0f, depth = 5.0f, dx = 500.0f;
constexpr int nx = 20, ny = 2;

class MetFieldRun : public qel::runtest::quiet_run_fixture {
protected:
    MetFieldRun() : quiet_run_fixture("met_field_run") {}

    std::string folder() const { return dir_.string() + "/"; }

    // A single file of `records` hourly records on an ni x nj grid, the
    // values of point (i, j) given by f(i, j) as "u v p".
    std::string single_file(int ni, int nj, int records,
                            const std::function<std::array<float, 3>(int, int)>& f) const {
        std::ostringstream t;
        for (int r = 0; r < records; ++r)
            for (int i = 1; i <= ni; ++i)
                for (int j = 1; j <= nj; ++j) {
                    const auto v = f(i, j);
                    t << v[0] << ' ' << v[1] << ' ' << v[2] << '\n';
                }
        return write("single.txt", t.str());
    }
    static void grid_card(qel::met_state& ms, int ni, int nj, float x0, float y0, float ddx, float ddy) {
        ms.wndtype = 6;
        ms.wndfld_on = ms.presfld_on = true;
        ms.wgrid_ni = ni;
        ms.wgrid_nj = nj;
        ms.wgrid_x0 = x0;
        ms.wgrid_y0 = y0;
        ms.wgrid_dx = ddx;
        ms.wgrid_dy = ddy;
        ms.wnd_dt = 1.0f;
    }

    std::unique_ptr<model> basin(int cx, int cy, float cdx, const std::function<void(qel::met_state&)>& met) {
        qel::runtest::flow_model_opts o;
        o.dt = 60.0f;
        o.frictionless = false;
        o.cd = 0.0025f;
        o.tune = [](model& m) { m.ctrl.ramp_duration = 1.0f; };
        auto mp = qel::runtest::make_flow_model(
            qel::testgrid::cart_grid({.nx = cx, .ny = cy, .dx = cdx, .dy = cdx, .defaults = true}),
            [](float, float) { return -depth; }, [](float, float) { return 0.0f; }, o);
        model& m = *mp;
        m.run.flow_path = folder();
        met(m.met);
        qel::wind_init(m.grid, m.ctrl, m.run, m.hydro.rhow, m.met, nullptr, &m.ders);
        return mp;
    }

    // Mean level of column i (1-based) over the rows.
    static double column_level(const model& m, int i) {
        double s = 0.0;
        int n = 0;
        for (int c = 1; c <= m.grid.ncells; ++c)
            if (std::fabs(m.grid.x(c) - (static_cast<float>(i) - 0.5f) * dx) < 1.0f) {
                s += m.flow.eta(c);
                ++n;
            }
        return s / n;
    }

    // Runs the basin and returns the mean over the last seiche periods of
    // level(i2) - level(i1).
    double run_difference(const std::function<void(qel::met_state&)>& met, int i1, int i2) {
        auto mp = basin(nx, ny, dx, met);
        model& m = *mp;
        const int steps = 480, average_from = 240;  // seiche period about 2860 s
        double sum = 0.0;
        int count = 0;
        for (int s = 1; s <= steps; ++s) {
            qel::runtest::flow_model_step(m);
            if (s <= average_from) continue;
            sum += column_level(m, i2) - column_level(m, i1);
            ++count;
        }
        return sum / count;
    }
};

TEST_F(MetFieldRun, UniformSingleFileWindSetsUpTheBasinAsTheCurveDoes) {
    const double from_curve = run_difference(
        [&](qel::met_state& ms) {
            ms.wnd_curve_on = true;
            ms.wnd_file = write("speed.xys", "XYS 1 1\n0 10\n");
            ms.wnd_path = write("dir.xys", "XYS 1 1\n0 270\n");
        },
        1, nx);
    const double from_file = run_difference(
        [&](qel::met_state& ms) {
            grid_card(ms, 2, 2, -500.0f, 1500.0f, 11000.0f, 2000.0f);
            ms.wnd_file = single_file(2, 2, 10, [](int, int) {
                return std::array<float, 3>{10.0f, 0.0f, 101325.0f};
            });
        },
        1, nx);
    EXPECT_GT(from_curve, 0.03);
    EXPECT_NEAR(from_file, from_curve, 0.01 * from_curve);
}

TEST_F(MetFieldRun, LinearPressureFallTiltsTheWaterByTheInverseBarometer) {
    // 10 hPa less at the east wall than at the west wall
    const double tilt = run_difference(
        [&](qel::met_state& ms) {
            grid_card(ms, 2, 2, 0.0f, 1000.0f, basin_length, 1000.0f);
            ms.wnd_file = single_file(2, 2, 10, [](int, int j) {
                return std::array<float, 3>{0.0f, 0.0f, j == 1 ? 101825.0f : 100825.0f};
            });
        },
        6, 15);
    // slope in the interior, carried over the basin's length
    const double across = tilt * basin_length / (9.0 * dx);
    const double expect = 1000.0 / (1025.0 * 9.81);
    EXPECT_NEAR(expect, 0.0994, 0.0005);
    EXPECT_NEAR(across, expect, 0.02 * expect);
}

TEST_F(MetFieldRun, PartialWindGridLeavesNoPressureGradientAtItsEdge) {
    auto mp = basin(nx, ny, dx, [&](qel::met_state& ms) {
        // covers the western half of the basin only
        grid_card(ms, 2, 2, -500.0f, 1500.0f, 5500.0f, 2000.0f);
        ms.wnd_file = single_file(2, 2, 2, [](int, int) {
            return std::array<float, 3>{0.0f, 0.0f, 101325.0f};
        });
    });
    model& m = *mp;
    m.ctrl.ramp = 1.0f;
    qel::windpresfield_eval(m.grid, qel::met_clock_of(m.ctrl), &m.ders, m.met);
    EXPECT_EQ(m.met.wgrid_outside, nx * ny / 2);
    // The no-data pressure of -9999 Pa outside would give some 200 Pa/m at
    // the edge; what is left is single-precision rounding of the weights.
    for (int c = 1; c <= m.grid.ncells; ++c) {
        EXPECT_NEAR(m.met.pressatm(c), 101325.0f, 0.02f) << c;
        EXPECT_NEAR(m.met.dpatmx(c), 0.0f, 1e-4f) << c;
        EXPECT_NEAR(m.met.dpatmy(c), 0.0f, 1e-4f) << c;
    }
}

// A pressure falling 1 hPa per 100 km, the gentlest gradient of a storm's
// edge, is a difference of a tenth of a pascal between cells of 100 m: the
// absolute pressure in single precision, rounded to 1/128 Pa, would give
// each cell's gradient wrong by up to a tenth of itself, a force no level
// balances. The gradient is the field's in every cell to a part in 1000.
TEST_F(MetFieldRun, GentlePressureFallGivesItsGradientInEveryCell) {
    const float dpdx = -1.0e-3f;  // Pa/m
    auto mp = basin(24, 8, 100.0f, [&](qel::met_state& ms) {
        // x from -1000 m to 3000 m: 101326 and 101322 Pa
        grid_card(ms, 2, 2, -1000.0f, 1800.0f, 4000.0f, 2800.0f);
        ms.wnd_file = single_file(2, 2, 2, [&](int, int j) {
            return std::array<float, 3>{0.0f, 0.0f, 101325.0f + dpdx * (j == 1 ? -1000.0f : 3000.0f)};
        });
    });
    model& m = *mp;
    m.ctrl.ramp = 1.0f;
    qel::windpresfield_eval(m.grid, qel::met_clock_of(m.ctrl), &m.ders, m.met);
    ASSERT_EQ(m.met.wgrid_outside, 0);
    float worst = 0.0f;
    for (int c = 1; c <= m.grid.ncells; ++c)
        worst = std::max({worst, std::fabs(m.met.dpatmx(c) - dpdx), std::fabs(m.met.dpatmy(c))});
    EXPECT_LT(worst, 1e-3f * std::fabs(dpdx));
}

TEST_F(MetFieldRun, FieldUpdateIsTheSameOnOneAndEightThreads) {
    // 25 600 cells: every per-cell loop runs in parallel
    const int n = 160;
    auto make = [&] {
        return basin(n, n, 100.0f, [&](qel::met_state& ms) {
            grid_card(ms, 6, 7, -50.0f, 16100.0f, 2700.0f, 3240.0f);
            ms.wnd_smooth = 2;
            ms.pres_smooth = 5;
            ms.wnd_file = single_file(6, 7, 3, [](int i, int j) {
                return std::array<float, 3>{static_cast<float>(i * j % 5) + 1.0f, static_cast<float>(j - i),
                                            101000.0f + 37.0f * static_cast<float>(i * i + 3 * j)};
            });
        });
    };
    const int saved = omp_get_max_threads();
    omp_set_num_threads(1);
    auto one = make();
    omp_set_num_threads(8);
    auto eight = make();
    for (auto* mp : {one.get(), eight.get()}) {
        mp->ctrl.timehrs = 0.4f;
        mp->ctrl.ramp = 0.7f;
        qel::windpresfield_eval(mp->grid, qel::met_clock_of(mp->ctrl), &mp->ders, mp->met);
    }
    omp_set_num_threads(saved);
    const qel::met_state &a = one->met, &b = eight->met;
    int differ = 0;
    for (int c = 1; c <= one->grid.ncells; ++c)
        if (a.wndvelx(c) != b.wndvelx(c) || a.wndvely(c) != b.wndvely(c) || a.tauwindx(c) != b.tauwindx(c) ||
            a.tauwindy(c) != b.tauwindy(c) || a.pressatm(c) != b.pressatm(c) || a.dpatmx(c) != b.dpatmx(c) ||
            a.dpatmy(c) != b.dpatmy(c))
            ++differ;
    EXPECT_EQ(differ, 0);
    double gsum = 0.0;
    for (int c = 1; c <= one->grid.ncells; ++c) gsum += std::fabs(a.dpatmx(c)) + std::fabs(a.dpatmy(c));
    EXPECT_GT(gsum, 0.0);
}

}  // namespace
