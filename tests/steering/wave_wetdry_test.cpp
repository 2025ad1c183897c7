// The wave parameters of a flow step: the height limit, the dry cells, the
// wave length against linear dispersion, the mass-flux velocity with and
// without the roller's energy, the wet mark, and the same results on one
// thread and on many.
#include "steering/wave_wetdry.hpp"

#include <gtest/gtest.h>
#include <omp.h>

#include <cmath>
#include <sstream>

#include "control/messages.hpp"
#include "numerics/der_test_grids.hpp"
#include "steer_test_helpers.hpp"
#include "wave/wave_flow_formulas.hpp"

namespace qel {
namespace {

using steertest::exact_k;
using steertest::same_bits;

constexpr float twopi = 6.2831855f;

// n active cells (plus the ghosts of a uniform grid), wet, still, depth h,
// waves of height H and period T along x.
struct wetdry_case {
    grid_geom g;
    hydro_params hp;
    roller_ctrl rc;
    flow_state fs;
    wave_forcing wf;

    wetdry_case(int nx, int ny, float h, float H, float T)
        : g(testgrid::cart_grid({.nx = nx, .ny = ny, .dx = 10.0f, .dy = 10.0f, .defaults = true})) {
        const auto nt = static_cast<std::size_t>(g.ncells_total);
        fs.h.assign(nt, h);
        fs.iwet.assign(nt, 1);
        for (vec1<float>* a : {&fs.u, &fs.v, &fs.us, &fs.vs}) a->assign(nt, 0.0f);
        wf.whgt.assign(nt, H);
        wf.wper.assign(nt, T);
        for (vec1<float>* a : {&wf.wang, &wf.wavestrx, &wf.wavestry, &wf.wlen, &wf.worb, &wf.worbrep,
                               &wf.wunity, &wf.rol_energy, &wf.wet_mark})
            a->assign(nt, 0.0f);
        wf.wunitx.assign(nt, 1.0f);
        wf.wavestrx.assign(nt, 0.01f);
        wf.wavestry.assign(nt, -0.02f);
    }
    void run() { wave_wetdry(g, hp, rc, fs, wf); }
};

TEST(WaveWetdry, HeightLimitedToDepthBeforeOrbitalVelocities) {
    wetdry_case c(4, 3, 1.0f, 1.0f, 8.0f);
    c.run();
    for (int i = 1; i <= c.g.ncells; ++i) {
        EXPECT_FLOAT_EQ(c.wf.whgt(i), 0.88f);
        EXPECT_FLOAT_EQ(c.wf.worb(i), orbital_velocity(1.0f, 0.88f, 8.0f, c.wf.wlen(i)));
        EXPECT_FLOAT_EQ(c.wf.worbrep(i), orbital_velocity_alt(1.0f, 0.88f, 8.0f));
        EXPECT_GT(c.wf.worb(i), 0.0f);
    }
}

TEST(WaveWetdry, DryCellsLoseHeightForcingAndMassFluxButKeepWaveLength) {
    wetdry_case c(4, 3, 2.0f, 0.5f, 6.0f);
    c.hp.wave_flux = true;
    c.rc.roller_on = c.rc.roller_flux = true;
    c.wf.rol_energy.assign(c.wf.rol_energy.size(), 40.0f);
    const int dry = 5;
    c.fs.iwet(dry) = 0;
    c.fs.h(dry) = 0.01f;
    c.run();
    EXPECT_EQ(c.wf.whgt(dry), 0.0f);
    EXPECT_EQ(c.wf.wavestrx(dry), 0.0f);
    EXPECT_EQ(c.wf.wavestry(dry), 0.0f);
    EXPECT_EQ(c.fs.us(dry), 0.0f);
    EXPECT_EQ(c.fs.vs(dry), 0.0f);
    EXPECT_EQ(c.wf.rol_energy(dry), 0.0f);
    EXPECT_EQ(c.wf.worb(dry), 0.0f);
    EXPECT_EQ(c.wf.worbrep(dry), 0.0f);
    // the length of the floor depth: shallow water, L = T sqrt(g h)
    EXPECT_NEAR(c.wf.wlen(dry), 6.0f * std::sqrt(9.81f * 0.01f), 0.01f);
    // a wet neighbour keeps its forcing
    EXPECT_EQ(c.wf.wavestrx(dry + 1), 0.01f);
    EXPECT_EQ(c.wf.wavestry(dry + 1), -0.02f);
    EXPECT_EQ(c.wf.rol_energy(dry + 1), 40.0f);
}

TEST(WaveWetdry, WaveLengthWithoutCurrentFollowsLinearDispersion) {
    wetdry_case c(5, 1, 1.0f, 0.0f, 1.0f);
    const double h = 4.0;
    // kh from 0.1 to 10 over the cells of one call
    const int n = c.g.ncells;
    std::vector<double> L(n + 1);
    for (int i = 1; i <= n; ++i) {
        const double kh = 0.1 * std::pow(100.0, (i - 1.0) / (n - 1.0));
        const double k = kh / h;
        const double sigma = std::sqrt(9.81 * k * std::tanh(kh));
        c.fs.h(i) = static_cast<float>(h);
        c.wf.wper(i) = static_cast<float>(2.0 * 3.14159265358979 / sigma);
        L[i] = 2.0 * 3.14159265358979 / exact_k(h, sigma);
    }
    c.run();
    for (int i = 1; i <= n; ++i) EXPECT_NEAR(c.wf.wlen(i), L[i], 0.01 * L[i]) << "cell " << i;
}

TEST(WaveWetdry, MassFluxVelocityOfWaveEnergyAndRollerShare) {
    const float h = 3.0f, H = 1.2f, T = 7.0f, Er = 150.0f;
    struct {
        bool flux, roller_on, roller_flux;
        bool roller_counts;
    } cases[] = {
        {true, false, false, false},
        {true, true, false, false},
        {true, false, true, false},
        {true, true, true, true},
    };
    for (const auto& k : cases) {
        wetdry_case c(3, 3, h, H, T);
        c.hp.wave_flux = k.flux;
        c.rc.roller_on = k.roller_on;
        c.rc.roller_flux = k.roller_flux;
        const float ang = 0.6f;
        for (int i = 1; i <= c.g.ncells_total; ++i) {
            c.wf.wunitx(i) = std::cos(ang);
            c.wf.wunity(i) = std::sin(ang);
            c.wf.wang(i) = ang;
            c.wf.rol_energy(i) = Er;
        }
        c.run();
        for (int i = 1; i <= c.g.ncells; ++i) {
            const double cel = c.wf.wlen(i) / T;
            double e = 9.81 * H * H / 16.0;
            if (k.roller_counts) e += Er / c.hp.rhow;
            const double U = e / (h * cel);
            EXPECT_NEAR(c.fs.us(i), std::cos(ang) * U, 1e-5 * U) << k.roller_on << k.roller_flux;
            EXPECT_NEAR(c.fs.vs(i), std::sin(ang) * U, 1e-5 * U) << k.roller_on << k.roller_flux;
        }
    }
}

TEST(WaveWetdry, FlagsOffLeaveMassFluxRollerEnergyAndGhostsAlone) {
    wetdry_case c(4, 3, 2.0f, 0.5f, 6.0f);
    const int dry = 2, ghost = c.g.ncells + 1;
    c.fs.iwet(dry) = 0;
    c.fs.us.assign(c.fs.us.size(), 0.3f);
    c.fs.vs.assign(c.fs.vs.size(), -0.1f);
    c.wf.rol_energy.assign(c.wf.rol_energy.size(), 9.0f);
    c.wf.whgt(ghost) = 7.0f;
    c.wf.wlen(ghost) = 3.0f;
    c.run();
    for (int i = 1; i <= c.g.ncells; ++i) {
        EXPECT_EQ(c.fs.us(i), 0.3f);
        EXPECT_EQ(c.fs.vs(i), -0.1f);
    }
    EXPECT_EQ(c.wf.rol_energy(dry), 9.0f);
    EXPECT_EQ(c.wf.whgt(ghost), 7.0f);
    EXPECT_EQ(c.wf.wlen(ghost), 3.0f);
    // with the mass flux on but not the roller's share, the roller energy stays
    c.hp.wave_flux = true;
    c.rc.roller_on = true;
    c.run();
    EXPECT_EQ(c.wf.rol_energy(dry), 9.0f);
}

// The wet mark rises on every cell wet in a step, with or without sediment
// transport, and never falls: a cell that the set-up wets after the start
// counts as wet for the next wave run, and one that dried again keeps the
// mark it had.
TEST(WaveWetdry, WetCellsAreMarkedWhetherOrNotSedimentMoves) {
    wetdry_case c(4, 3, 2.0f, 0.5f, 6.0f);
    const int dry = 2, wetted = 3;
    c.fs.iwet(dry) = 0;
    c.fs.iwet(wetted) = 0;
    c.run();
    EXPECT_EQ(c.wf.wet_mark(dry), 0.0f);
    EXPECT_EQ(c.wf.wet_mark(wetted), 0.0f);
    EXPECT_EQ(c.wf.wet_mark(1), 1.0f);
    c.fs.iwet(wetted) = 1;  // wetted by the set-up
    c.fs.iwet(1) = 0;       // dried
    c.run();
    EXPECT_EQ(c.wf.wet_mark(dry), 0.0f);
    EXPECT_EQ(c.wf.wet_mark(wetted), 1.0f);
    EXPECT_EQ(c.wf.wet_mark(1), 1.0f);
}

TEST(WaveWetdry, SameResultsOnOneThreadAndOnMany) {
    // large enough for a team; depths, currents and directions vary per cell
    auto make = [] {
        wetdry_case c(120, 80, 1.0f, 1.0f, 5.0f);
        for (int i = 1; i <= c.g.ncells; ++i) {
            const float s = static_cast<float>(i);
            c.fs.h(i) = 0.2f + 0.001f * static_cast<float>(i % 5000);
            c.fs.u(i) = 0.5f * std::sin(0.01f * s);
            c.fs.v(i) = 0.3f * std::cos(0.013f * s);
            c.fs.iwet(i) = i % 17 == 0 ? 0 : 1;
            c.wf.whgt(i) = 0.1f + 0.0003f * static_cast<float>(i % 3000);
            c.wf.wper(i) = 2.0f + 0.001f * static_cast<float>(i % 7000);
            c.wf.wang(i) = 0.0005f * s;
            c.wf.wunitx(i) = std::cos(c.wf.wang(i));
            c.wf.wunity(i) = std::sin(c.wf.wang(i));
            c.wf.rol_energy(i) = 0.01f * static_cast<float>(i % 900);
        }
        c.hp.wave_flux = true;
        c.rc.roller_on = c.rc.roller_flux = true;
        return c;
    };
    wetdry_case one = make(), many = make();
    const int saved = omp_get_max_threads();
    omp_set_num_threads(1);
    one.run();
    omp_set_num_threads(8);
    many.run();
    omp_set_num_threads(saved);
    for (auto [a, b] : {std::pair{&one.wf.whgt, &many.wf.whgt},
                        {&one.wf.wlen, &many.wf.wlen},
                        {&one.wf.worb, &many.wf.worb},
                        {&one.wf.worbrep, &many.wf.worbrep},
                        {&one.fs.us, &many.fs.us},
                        {&one.fs.vs, &many.fs.vs},
                        {&one.wf.wet_mark, &many.wf.wet_mark},
                        {&one.wf.rol_energy, &many.wf.rol_energy}})
        EXPECT_TRUE(same_bits(*a, *b));
}

TEST(WaveForcingNanCheck, ReportsLargeForcingWithoutWaitingOffATerminal) {
    wetdry_case c(6, 5, 2.0f, 1.0f, 6.0f);
    c.run();
    der_state ders;
    // each cell's x derivative reads the cell itself with a weight of 1/m
    der_op& op = ders.grad_op_wet;
    const auto nt = static_cast<std::size_t>(c.g.ncells_total);
    op.nstenx.assign(nt, 1);
    op.nsteny.assign(nt, 0);
    op.istenx.resize(1, nt, 0);
    op.wgx.resize(1, nt, 1.0f);
    for (int i = 1; i <= c.g.ncells_total; ++i) op.istenx(1, i) = i;
    c.wf.whgt.assign(nt, 0.0f);  // no waves: zero stresses, nothing reported
    wave_nan_check_work w;
    std::ostringstream out;
    EXPECT_EQ(wave_forcing_nan_check(c.g, c.fs, c.wf, ders, w, out), 0);
    EXPECT_EQ(out.str(), "");
    // a 10 m wave at cell 3 gives a forcing far above 10; the input is not a terminal
    std::istringstream key("\n");
    diag_set_console_input(&key, false);
    c.wf.whgt(3) = 10.0f;
    const int n = wave_forcing_nan_check(c.g, c.fs, c.wf, ders, w, out);
    diag_set_console_input(nullptr, false);
    EXPECT_EQ(n, 1);
    std::istringstream lines(out.str());
    std::string first, second;
    std::getline(lines, first);
    std::getline(lines, second);
    EXPECT_EQ(first, "ERROR: Found NaN");
    EXPECT_EQ(second, " i:           3");
    EXPECT_NE(out.str().find("  Press any key to continue\n"), std::string::npos);
    EXPECT_EQ(key.tellg(), 0);  // nothing read
}

}  // namespace
}  // namespace qel
