// Wave-induced transport: it only moves bed between cells (closed basins of
// every grid kind), a uniform rate changes no interior cell, a rate that
// grows along the wave direction erodes by its gradient (Exner), the hard
// bottom closes faces, and only the LUND-VARL capacity drives it in a step
// of constant waves.
#include "sediment/sed_wave_transport.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <sstream>
#include <string>
#include <vector>

#include "numerics/der_test_grids.hpp"
#include "run/sediment_step.hpp"
#include "sed_step_fixture.hpp"

namespace {

using qel::model;
using qel::sedtest::sed_basin;

// A basin of constant waves with wave-induced transport switched on.
void wave_run(model& m) {
    m.sed.const_wave_on = true;
    m.sed.const_wave_hgt = 0.5f;
    m.sed.const_wave_per = 6.0f;
    m.sed.wave_sed_on = true;
}

// Waves from the direction theta(x, y) (radians) at every active cell.
void set_direction(model& m, const std::function<double(double, double)>& theta) {
    for (int i = 1; i <= m.grid.ncells; ++i) {
        const double t = theta(m.grid.x(i), m.grid.y(i));
        m.waves.wunitx(i) = static_cast<float>(std::cos(t));
        m.waves.wunity(i) = static_cast<float>(std::sin(t));
    }
}

void set_rate(model& m, const std::function<double(double, double)>& q) {
    for (int k = 1; k <= m.sed.nsed; ++k)
        for (int i = 1; i <= m.grid.ncells; ++i)
            m.sedst.QwsP(i, k) = static_cast<float>(q(m.grid.x(i), m.grid.y(i))) / static_cast<float>(k);
}

struct grid_kind {
    const char* name;
    qel::grid_geom (*make)();
};
void PrintTo(const grid_kind& k, std::ostream* os) { *os << k.name; }

class SedWaveGrids : public ::testing::TestWithParam<grid_kind> {};

// A uniform rate in a uniform direction: what enters an interior cell
// leaves it, so its bed term stays as it was.
TEST_P(SedWaveGrids, UniformRateAndDirectionLeaveInteriorCellsUnchanged) {
    qel::runtest::quiet_run quiet("sed_wave_uniform");
    sed_basin b(GetParam().make(), 2.0f, {0.2f, 0.4f}, wave_run);
    model& m = b.m();
    auto e = qel::sediment_env(m);
    set_direction(m, [](double, double) { return 0.5; });
    set_rate(m, [](double, double) { return 0.02; });
    m.sedst.Sb.fill(1.0e-4f);
    qel::sed_wave_transport(e, m.sed, m.sedst);
    int interior = 0;
    for (int i = 1; i <= m.grid.ncells; ++i) {
        if (!qel::dertest::interior(m.grid, i)) continue;
        ++interior;
        // the face lengths of the cell add up to its perimeter: rounding of that order
        float perim = 0.0f;
        for (int j = 1; j <= m.grid.ncface(i); ++j) perim += m.grid.ds(j, i);
        const float tol = 4.0e-7f * 0.02f * perim / m.grid.areap(i);
        for (int k = 1; k <= 2; ++k) EXPECT_NEAR(m.sedst.Sb(i, k), 1.0e-4f, tol) << "cell " << i << " class " << k;
    }
    EXPECT_GT(interior, 10);
    EXPECT_EQ(m.sedst.Qws(5, 2), 0.01f * m.sedst.pbk.front()(5, 2));
}

// The term only moves bed between cells: sum A Sb over a closed basin is 0
// to rounding, with a rate and a direction that vary over the basin, and
// a few dry cells.
TEST_P(SedWaveGrids, ClosedBasinKeepsItsBed) {
    qel::runtest::quiet_run quiet("sed_wave_closed");
    sed_basin b(GetParam().make(), 2.0f, {0.2f}, wave_run);
    model& m = b.m();
    auto e = qel::sediment_env(m);
    set_direction(m, [](double x, double y) { return 0.3 + 0.02 * x - 0.015 * y; });
    set_rate(m, [](double x, double y) { return 0.01 + 0.008 * std::sin(0.07 * x) * std::cos(0.05 * y); });
    for (int i = 7; i <= m.grid.ncells; i += 23) m.flow.iwet(i) = 0;
    m.sedst.Sb.fill(0.0f);
    qel::sed_wave_transport(e, m.sed, m.sedst);
    double sum = 0.0, gross = 0.0;
    for (int i = 1; i <= m.grid.ncells; ++i) {
        const double a = static_cast<double>(m.grid.areap(i)) * m.sedst.Sb(i, 1);
        sum += a;
        gross += std::fabs(a);
        if (m.flow.iwet(i) == 0) {
            EXPECT_EQ(m.sedst.Sb(i, 1), 0.0f) << "dry cell " << i;
        }
    }
    EXPECT_GT(gross, 0.0);
    EXPECT_LT(std::fabs(sum), 1.0e-6 * gross) << sum << " of " << gross;
}

INSTANTIATE_TEST_SUITE_P(
    Kinds, SedWaveGrids,
    ::testing::Values(grid_kind{"cartesian",
                                [] {
                                    return qel::testgrid::cart_grid(
                                        {.nx = 20, .ny = 12, .dx = 10.0f, .dy = 10.0f, .defaults = true});
                                }},
                      grid_kind{"telescoping",
                                [] { return qel::dertest::tel_grid(10, 6, 20.0f, 3, 6, 2, 3); }},
                      grid_kind{"mesh", [] { return qel::dertest::tri_mesh(10, 6, 20.0f, 0.2f); }}),
    [](const auto& info) { return std::string(info.param.name); });

// Exner: a rate growing along the wave direction by dQ/dx takes dQ/dx from
// the bed term of every interior cell (upwind differences of a linear rate
// are exact), whatever the term held before.
TEST(SedWave, RateGrowingDownWaveErodesByItsGradient) {
    qel::runtest::quiet_run quiet("sed_wave_exner");
    sed_basin b(qel::testgrid::cart_grid({.nx = 12, .ny = 3, .dx = 10.0f, .dy = 10.0f, .defaults = true}),
                2.0f, {0.2f}, wave_run);
    model& m = b.m();
    auto e = qel::sediment_env(m);
    const double dqdx = 1.0e-4;  // kg/m/s per m
    set_direction(m, [](double, double) { return 0.0; });
    set_rate(m, [&](double x, double) { return 0.01 + dqdx * x; });
    m.sedst.Sb.fill(2.0e-5f);
    qel::sed_wave_transport(e, m.sed, m.sedst);
    for (int i = 1; i <= m.grid.ncells; ++i) {
        if (!qel::dertest::interior(m.grid, i)) continue;
        EXPECT_NEAR(m.sedst.Sb(i, 1), 2.0e-5 - dqdx, 1.0e-9) << "cell " << i;
    }
    // at the up-wave wall nothing enters, the cell's own rate leaves
    const int west = 13;  // first column, middle row
    ASSERT_EQ(m.grid.cell_i(west), 1);
    EXPECT_NEAR(m.sedst.Sb(west, 1), 2.0e-5 - m.sedst.Qws(west, 1) * 10.0 / 100.0, 1.0e-9);
}

// A hard-bottom cell whose bed has reached its hard bottom passes nothing
// across a face to a neighbour that lies lower or is on its own hard
// bottom, in either direction; otherwise the face stays open.
struct hb_case {
    const char* what;
    float cell_above_hb;  // bed of the cell above its hard bottom (m)
    float nb_dz;          // bed of the east neighbour relative to the cell (m)
    bool nb_on_hb;        // the neighbour is on its hard bottom too
    bool closed;
};

TEST(SedWave, ExposedHardBottomPassesNothingToALowerNeighbour) {
    const std::vector<hb_case> cases = {
        {"exposed, neighbour lower", 0.0f, -0.3f, false, true},
        {"exposed, neighbour higher", 0.0f, 0.3f, false, false},
        {"exposed, neighbour higher and on its hard bottom", 0.0f, 0.3f, true, true},
        {"covered by sand, neighbour lower", 0.2f, -0.3f, false, false},
    };
    for (const hb_case& c : cases) {
        qel::runtest::quiet_run quiet("sed_wave_hb");
        sed_basin b(qel::testgrid::cart_grid({.nx = 6, .ny = 3, .dx = 10.0f, .dy = 10.0f, .defaults = true}),
                    2.0f, {0.2f}, wave_run);
        model& m = b.m();
        auto e = qel::sediment_env(m);
        qel::sed_state& ss = m.sedst;
        const int a = 9, nb = 10;  // middle row, columns 3 and 4
        ASSERT_EQ(m.grid.cell2cell(2, a), nb);
        m.grid.zb(nb) = m.grid.zb(a) + c.nb_dz;
        ss.hb_zb.assign(static_cast<std::size_t>(m.grid.ncells_total), -999.0f);
        ss.hb_zb(a) = m.grid.zb(a) - c.cell_above_hb;
        ss.hb_cells = {a};
        if (c.nb_on_hb) {
            ss.hb_zb(nb) = m.grid.zb(nb);
            ss.hb_cells = {a, nb};
        }
        set_direction(m, [](double, double) { return 0.0; });  // towards the east
        set_rate(m, [](double, double) { return 0.01; });
        ss.Sb.fill(0.0f);
        qel::sed_wave_transport(e, m.sed, ss);
        const float w_out = m.flow.acoef(2, a), w_in = m.flow.acoef(4, nb);
        if (c.closed) {
            EXPECT_EQ(w_out, 0.0f) << c.what;
            EXPECT_EQ(w_in, 0.0f) << c.what;
            // a keeps what comes from the west, its neighbour gets nothing
            // from a and still gives to the east, unless it is on its own
            // hard bottom (its east neighbour lies lower)
            EXPECT_NEAR(ss.Sb(a, 1), 0.01f * 10.0f / 100.0f, 1.0e-9f) << c.what;
            EXPECT_NEAR(ss.Sb(nb, 1), c.nb_on_hb ? 0.0f : -0.01f * 10.0f / 100.0f, 1.0e-9f) << c.what;
        } else {
            EXPECT_EQ(w_out, 10.0f) << c.what;
            EXPECT_EQ(w_in, -10.0f) << c.what;
            EXPECT_NEAR(ss.Sb(a, 1), 0.0f, 1.0e-9f) << c.what;
            EXPECT_NEAR(ss.Sb(nb, 1), 0.0f, 1.0e-9f) << c.what;
        }
    }
}

// A bed term above 50 is reported by five lines on the console; exactly
// 50 is not.
TEST(SedWave, BedTermAboveFiftyPrintsTheFiveLines) {
    qel::runtest::quiet_run quiet("sed_wave_big");
    sed_basin b(qel::testgrid::cart_grid({.nx = 6, .ny = 3, .dx = 10.0f, .dy = 10.0f, .defaults = true}),
                2.0f, {0.2f}, wave_run);
    model& m = b.m();
    auto e = qel::sediment_env(m);
    set_direction(m, [](double, double) { return 0.0; });
    set_rate(m, [](double, double) { return 0.25; });
    m.sedst.Sb.fill(0.0f);
    m.sedst.Sb(9, 1) = 50.0f;
    m.sedst.Sb(10, 1) = 60.0f;
    m.sedst.Ctk(10, 1) = 0.5f;
    m.sedst.Ctkstar(10, 1) = 0.75f;
    const std::size_t from = quiet.console().size();
    qel::sed_wave_transport(e, m.sed, m.sedst);
    EXPECT_EQ(m.sedst.Sb(9, 1), 50.0f);
    const std::string want =
        " acoef(k,i)  0.0 10.0 0.0 -10.0\n"
        " pbk(i,ks,1) 1.0\n"
        " Qws(i,ks) 0.25\n"
        " Ctk(i,ks) 0.5\n"
        " Ctkstar(i,ks) 0.75\n";
    EXPECT_EQ(quiet.console().substr(from), want);
    EXPECT_EQ(quiet.log().find("acoef"), std::string::npos);
}

// A step of constant waves (run mode 5): the LUND-VARL capacity gives a
// potential rate, and the bed term differs from the same step without
// wave-induced transport; with another formula the rate stays 0 and the
// bed term is the same to the bit.
TEST(SedWave, OnlyTheLundVarlCapacityMovesBedByWaves) {
    for (const int formula : {qel::sedform_lundvarl, qel::sedform_vanrijn, qel::sedform_soulsby}) {
        qel::runtest::quiet_run quiet("sed_wave_formula");
        const auto run = [&](bool waves_move) {
            auto b = std::make_unique<sed_basin>(
                qel::testgrid::cart_grid({.nx = 10, .ny = 6, .dx = 10.0f, .dy = 10.0f, .defaults = true}),
                1.0f, std::vector<float>{0.2f}, [&](model& m) {
                    wave_run(m);
                    m.sed.wave_sed_on = waves_move;
                    m.sed.sed_formula = formula;
                    m.sed.morfac = 1.0f;
                });
            b->current([](double x, double y) {
                return 0.2 * std::sin(std::numbers::pi * x / 100.0) * std::sin(std::numbers::pi * y / 60.0);
            });
            b->step();
            return b;
        };
        auto with = run(true);
        auto without = run(false);
        const qel::sed_state& a = with->m().sedst;
        const qel::sed_state& o = without->m().sedst;
        const int n = with->m().grid.ncells;
        EXPECT_EQ(with->m().run.run_mode, 5);
        double rate = 0.0, diff = 0.0;
        for (int i = 1; i <= n; ++i) {
            rate += std::fabs(a.QwsP(i, 1));
            diff += std::fabs(a.Sb(i, 1) - o.Sb(i, 1));
        }
        if (formula == qel::sedform_lundvarl) {
            EXPECT_GT(rate, 0.0);
            EXPECT_GT(diff, 0.0);
        } else {
            EXPECT_EQ(rate, 0.0) << formula;
            EXPECT_EQ(diff, 0.0) << formula;
        }
    }
}

}  // namespace
