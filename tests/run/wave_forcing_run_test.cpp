// The wave forcing in the flow equations, through the implicit flow step, in
// a closed basin 10 km long and 5 m deep (run mode 3, the wave fields set on
// the flow grid as the coupling leaves them):
//   - a uniform radiation-stress forcing F tilts the surface until
//     g h d(eta)/dx = F;
//   - uniform waves with the wave mass flux on: the total flux stops, the
//     Eulerian current is the return flow -us, and the surface slope
//     balances the bed stress of that current, g h d(eta)/dx = cd us^2;
//   - waves present but of zero height leave still water still;
//   - the wave group of the output holds the forcing and the roller fields.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <sstream>

#include "flow_model_fixture.hpp"
#include "io/global_kolf_output.hpp"
#include "numerics/der_test_grids.hpp"
#include "run/output_hooks.hpp"
#include "steering/roller.hpp"
#include "steering/steer_coef.hpp"
#include "steering/steer_records.hpp"
#include "support/test_command.hpp"

namespace {

using qel::model;

constexpr float basin_length = 10000.0f, depth = 5.0f, dx = 500.0f;
constexpr int nx = 20, ny = 2;

class WaveForcingBasin : public qel::runtest::quiet_run_fixture {
protected:
    WaveForcingBasin() : quiet_run_fixture("wave_forcing_basin") {}

    // The basin at rest with the wave fields of a coupled run, every one
    // empty of waves; `waves` sets them, ramped in over `ramp` seconds by
    // the weight it is given, before every step.
    std::unique_ptr<model> basin(float cd) {
        qel::runtest::flow_model_opts o;
        o.dt = 60.0f;
        o.frictionless = false;
        o.cd = cd;
        o.tune = [](model& m) {
            m.run.run_mode = 3;
            m.fric.wave_fric_coef = 0.0f;  // the bed stress of the current alone
        };
        auto mp = qel::runtest::make_flow_model(
            qel::testgrid::cart_grid({.nx = nx, .ny = ny, .dx = dx, .dy = dx, .defaults = true}),
            [](float, float) { return -depth; }, [](float, float) { return 0.0f; }, o);
        qel::steer_alloc_flow(mp->grid, mp->hydro.hdry, mp->waves);
        return mp;
    }

    // Runs `steps` steps; the mean level difference between the east and the
    // west column and the mean u over the second half.
    struct means {
        double deta = 0.0, u = 0.0, us = 0.0, umax = 0.0;
    };
    means run(model& m, int steps, const std::function<void(model&, double weight)>& waves,
              double ramp = 7200.0) {
        means r;
        int count = 0;
        for (int s = 1; s <= steps; ++s) {
            const double t = (s - 1) * 60.0;
            waves(m, std::min(1.0, t / ramp));
            qel::runtest::flow_model_step(m);
            for (int i = 1; i <= m.grid.ncells; ++i)
                r.umax = std::max(r.umax, double(std::fabs(m.flow.u(i))));
            if (s <= steps / 2) continue;
            double east = 0.0, west = 0.0, u = 0.0, us = 0.0;
            for (int i = 1; i <= m.grid.ncells; ++i) {
                if (m.grid.x(i) > basin_length - dx) east += m.flow.eta(i);
                if (m.grid.x(i) < dx) west += m.flow.eta(i);
                u += m.flow.u(i);
                us += m.flow.us(i);
            }
            r.deta += (east - west) / ny;
            r.u += u / m.grid.ncells;
            r.us += us / m.grid.ncells;
            ++count;
        }
        r.deta /= count;
        r.u /= count;
        r.us /= count;
        return r;
    }
};

TEST_F(WaveForcingBasin, RadiationStressForcingTiltsTheSurfaceByFOverGh) {
    const float F = 1.0e-5f;
    auto mp = basin(0.0025f);
    const means r = run(*mp, 720, [&](model& m, double w) {
        m.waves.wavestrx.assign(m.waves.wavestrx.size(), static_cast<float>(F * w));
    });
    const double expect = F / (9.81 * depth) * (basin_length - dx);
    EXPECT_NEAR(r.deta, expect, 0.01 * expect);
}

TEST_F(WaveForcingBasin, MassFluxComesToRestWithAReturnCurrentAgainstTheBed) {
    const float cd = 0.0025f, H = 2.0f, T = 8.0f;
    auto mp = basin(cd);
    mp->hydro.wave_flux = true;
    const means r = run(*mp, 960, [&](model& m, double w) {
        qel::wave_forcing& wf = m.waves;
        wf.whgt.assign(wf.whgt.size(), static_cast<float>(H * std::sqrt(w)));
        wf.wper.assign(wf.wper.size(), T);
        wf.wunitx.assign(wf.wunitx.size(), 1.0f);
    });
    ASSERT_GT(r.us, 0.05);
    // total flux at rest, Eulerian current u - us = -us
    EXPECT_LT(std::fabs(r.u), 1.0e-4);
    EXPECT_LT(std::fabs(r.u), 0.01 * r.us);
    // g h d(eta)/dx = cd |u - us| (u - us) with u = 0
    const double expect = cd * r.us * r.us / (9.81 * depth) * (basin_length - dx);
    EXPECT_NEAR(r.deta, expect, 0.02 * expect);
}

TEST_F(WaveForcingBasin, WavesOfZeroHeightLeaveStillWaterStill) {
    auto mp = basin(0.0025f);
    mp->hydro.wave_flux = true;
    const means r = run(*mp, 60, [&](model& m, double) {
        qel::wave_forcing& wf = m.waves;
        wf.wper.assign(wf.wper.size(), 8.0f);
        wf.wunitx.assign(wf.wunitx.size(), 1.0f);
    });
    EXPECT_LE(r.umax, 1.0e-3);
    for (int i = 1; i <= mp->grid.ncells; ++i) EXPECT_EQ(mp->flow.us(i), 0.0f);
}

// The wave group of the global output in a run with waves and the roller:
// the wave forcing, the breaking indicator and the three roller fields, the
// roller's force and dissipation taken from the wave grid, readable without
// QEL.
TEST_F(WaveForcingBasin, WaveGroupWritesForcingBreakingAndRollerFields) {
    auto mp = basin(0.0025f);
    model& m = *mp;
    // a wave grid of 20 x 2 cells lying on the basin, both grids unturned
    qel::wave_grid& w = m.wave.grid;
    w.ni = nx;
    w.nj = ny;
    w.dx_arr.allocate(nx, 1, dx);
    w.dy_arr.allocate(ny, 1, dx);
    w.depth_still.allocate(nx, ny, depth);
    m.run.flow_path = dir_.string() + "/";
    m.run.wave_path = dir_.string() + "/";
    std::ostringstream sink;
    qel::steer_init(m.run, m.steer, m.grid, m.hydro.hdry, false, m.wave, m.waves, m.wgrid);
    qel::intpcoef_wavfl_init(m.steer, m.grid, m.wgrid, m.waves, sink);
    m.roller.roller_on = true;
    qel::roller_alloc(m.steer, m.wgrid, m.roller);
    std::fill(m.roller.rol_fx.data(), m.roller.rol_fx.data() + m.roller.rol_fx.size(), 0.01f);
    std::fill(m.roller.rol_fy.data(), m.roller.rol_fy.data() + m.roller.rol_fy.size(), -0.02f);
    std::fill(m.roller.rol_diss.data(), m.roller.rol_diss.data() + m.roller.rol_diss.size(), 5.0f);
    const auto nt = m.waves.whgt.size();
    m.waves.whgt.assign(nt, 1.0f);
    m.waves.wper.assign(nt, 8.0f);
    m.waves.wavestrx.assign(nt, 0.001f);
    m.waves.wavestry.assign(nt, 0.002f);
    m.waves.wbrkind.assign(nt, 0.5f);
    m.waves.rol_energy.assign(nt, 40.0f);

    qel::output_ctl& oc = m.output;
    qel::output_defaults(oc);
    qel::out_group& grp = oc.group(qel::og_wave);
    grp.active = true;
    grp.file = (dir_ / "run_wave.h5").string();
    grp.ntimes = 1;
    grp.times = {0.0};
    grp.next_time = 1;
    oc.wave_rad_output = oc.wave_break_index_output = oc.roller_energy_output = true;
    oc.roller_stress_output = oc.roller_dissipation_output = true;
    qel::output_pass pass = qel::output_pass_of(m.ctrl);
    qel::write_global_kolf(oc, m.ctrl, qel::output_sources_of(m), pass);

    int code = 0;
    qel::testfiles::run_command("/usr/bin/python3 -c 'import h5py' 2>/dev/null", code);
    if (code != 0) GTEST_SKIP() << "h5py is not installed for /usr/bin/python3";
    const std::string py =
        write("read.py",
              "import h5py\n"
              "f = h5py.File('" +
                  grp.file +
                  "', 'r')\n"
                  "s = f['Simulation']\n"
                  "def first(name):\n"
                  "    v = s[name]['Values'][0]\n"
                  "    return ' '.join('%g' % x for x in v.flatten()[:2])\n"
                  "for name in ['Wave_Rad_Str', 'Wave_Breaking', 'Roller_Energy', 'Roller_Stress',"
                  " 'Roller_Dissipation']:\n"
                  "    print(name, first(name))\n");
    const std::string out = qel::testfiles::run_command("/usr/bin/python3 '" + py + "' 2>&1", code);
    ASSERT_EQ(code, 0) << out;
    EXPECT_EQ(out,
              "Wave_Rad_Str 0.001 0.002\nWave_Breaking 0.5 0.5\nRoller_Energy 20 20\n"
              "Roller_Stress 0.01 -0.02\nRoller_Dissipation 5 5\n");
}

}  // namespace
