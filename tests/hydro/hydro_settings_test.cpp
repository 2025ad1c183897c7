// Hydrodynamic defaults and the allocation of the flow state.
#include <gtest/gtest.h>

#include "hydro/flow_state_alloc.hpp"
#include "hydro/hydro_defaults.hpp"
#include "support/test_grids.hpp"

namespace qel {
namespace {

TEST(HydroDefaults, SetTheDocumentedValues) {
    hydro_params hp;
    flow_ctrl fc;
    // These fields get values other than the defaults first, so the checks below see what
    // hydro_default writes and not what construction left behind.
    hp.rhow = 0.0f;
    hp.turb_model = 0;
    fc.nprint = 0;
    fc.relax.fill(0.0f);
    hydro_default(hp, fc);

    // The values are copied into the table after the call, and the name tells which setting
    // failed. Some entries hang together: hdry1cell and hdry2cell are 5 and 2 times hdry, and
    // p_limit is 9.81 * 20, a water level of 20 m.
    const struct {
        const char* name;
        float value, expected;
    } reals[] = {
        {"rhow", hp.rhow, 1025.0f},          {"tempw", hp.tempw, 15.0f},
        {"viscos", hp.viscos, 1.1812e-6f},   {"salw", hp.salw, 35.0f},
        {"hmin", hp.hmin, 0.05f},            {"hdry", hp.hdry, 0.05f},
        {"hdry1cell", hp.hdry1cell, 0.25f},  {"hdry2cell", hp.hdry2cell, 0.1f},
        {"visc constant", hp.visc_coefs[0], 1e-6f}, {"visc bottom", hp.visc_coefs[1], 0.0667f},
        {"visc horiz", hp.visc_coefs[2], 0.2f},     {"visc wave", hp.visc_coefs[3], 0.5f},
        {"visc breaking", hp.visc_coefs[4], 0.1f},  {"visc max", hp.visc_coefs[5], 20.0f},
        {"fcor0", hp.fcor0, 0.0f},           {"weighting", fc.weighting, -1.0f},
        {"res p max", fc.res_tol.p_max, 0.001f},    {"res p min", fc.res_tol.p_min, 1e-8f},
        {"res p target", fc.res_tol.p_target, 1e-4f}, {"res v max", fc.res_tol.v_max, 0.01f},
        {"res v min", fc.res_tol.v_min, 1e-7f},     {"res v target", fc.res_tol.v_target, 0.001f},
        {"res_rel_p", fc.res_rel_p, 0.5f},   {"res_rel_v", fc.res_rel_v, 1.0f},
        {"relax pp", fc.relax(1), 1.0f},     {"relax u", fc.relax(2), 0.8f},
        {"relax v", fc.relax(3), 0.8f},      {"relax sed", fc.relax(4), 0.8f},
        {"relax sal", fc.relax(5), 0.8f},    {"relax p update", fc.relax(8), 1.0f},
        {"sor_const", fc.sor_const, 1.8f},   {"pres_corr_fac", fc.pres_corr_fac, 0.2f},
        {"p_limit", fc.p_limit, 196.2f},     {"vel_limit", fc.vel_limit, 10.0f},
        {"time_start", fc.time_start, 0.0f}, {"ramp", fc.ramp, 0.0f},
    };
    // EXPECT_FLOAT_EQ allows a few units in the last place, so the tolerance scales with the
    // number and still means something for values such as 1e-8.
    for (const auto& r : reals) EXPECT_FLOAT_EQ(r.value, r.expected) << r.name;

    // Switches are compared as integers here, with true as 1 and false as 0.
    const struct {
        const char* name;
        int value, expected;
    } ints[] = {
        {"dens_method", hp.dens_method, 2}, {"visc_method", hp.visc_method, 2},
        {"turb_model", hp.turb_model, 5},   {"coriolis_plane", hp.coriolis_plane, 1},
        {"waterponding", hp.waterponding, 0}, {"narrowchannels", hp.narrowchannels, 0},
        {"wave_flux", hp.wave_flux, 0},     {"water_balance", hp.water_balance, 0},
        {"nprint", fc.nprint, 20},          {"solution_scheme", fc.solution_scheme, 0},
        {"time_levels", fc.time_levels, 1}, {"advection_scheme", fc.advection_scheme, 4},
        {"iprint", fc.iprint, 10},          {"maxit", fc.maxit, 0},
        {"maxit0", fc.maxit0, 0},           {"skewcor", fc.skewcor, 1},
        {"autodt", fc.autodt, 1},           {"pred_corr", fc.pred_corr, 0},
        {"expl_order", fc.expl_order, 1},   {"riemann", fc.riemann, 2},
        {"nthreads", fc.nthreads, 1},       {"max_threads", fc.max_threads, 0},
    };
    for (const auto& r : ints) EXPECT_EQ(r.value, r.expected) << r.name;
    EXPECT_STREQ(turb_model_names[static_cast<std::size_t>(hp.turb_model)], "SUBGRID");
    EXPECT_STREQ(advection_scheme_names[static_cast<std::size_t>(fc.advection_scheme)], "EXPONENTIAL");
    // The Riemann solvers are numbered from 1 but their name table is indexed from 0, hence the
    // minus one. The two tables above are indexed by the setting itself.
    EXPECT_STREQ(riemann_names[static_cast<std::size_t>(fc.riemann - 1)], "HLL");
}

// Code that applies the defaults again relies on this: the time step, solver, start date and
// durations survive the call. Each gets a nonzero value first, so that a reset to zero would show.
TEST(HydroDefaults, LeaveTimeStepSolverStartDateAndDurationsAlone) {
    hydro_params hp;
    flow_ctrl fc;
    fc.dtime = 30.0f;
    fc.dtime_dbl = 30.0;
    fc.isolver = 7;
    fc.start_date = {2008, 7, 4, 6, 30, 0};
    // The fraction 0.2708333 is 6.5/24, the 06:30 of the start date. Near 39633 neighbouring
    // floats lie 1/256 day apart, more than five minutes, so a float could not hold this time.
    fc.start_jday = 39633.270833333336;
    fc.run_duration = 48.0f;
    fc.ramp_duration = 12.0f;
    hydro_default(hp, fc);
    EXPECT_EQ(fc.dtime, 30.0f);
    EXPECT_EQ(fc.dtime_dbl, 30.0);
    EXPECT_EQ(fc.isolver, 7);
    EXPECT_EQ(fc.start_date[0], 2008);
    EXPECT_EQ(fc.start_jday, 39633.270833333336);  // kept in double precision
    EXPECT_EQ(fc.run_duration, 48.0f);
    EXPECT_EQ(fc.ramp_duration, 12.0f);
}

TEST(FlowStateAlloc, GridWithoutGhostsGivesExactlyNcellsEntriesAllWet) {
    grid_geom g;
    // The grid is built by hand with counts alone. Equal ncells and ncells_total mean no ghost
    // cells, so an allocation that added spare entries would fail the size checks.
    g.ncells = g.ncells_total = 3;
    g.nmaxfaces = 4;
    hydro_params hp;
    flow_ctrl fc;
    flow_state fs;
    hydro_alloc(g, hp, fc, fs);
    EXPECT_EQ(fs.p.size(), 3u);
    EXPECT_EQ(fs.flux.size1(), 4u);
    EXPECT_EQ(fs.flux.size2(), 3u);
    for (int i = 1; i <= 3; ++i) {
        // Cells start wet at both the current and the previous level, and none is marked narrow.
        EXPECT_EQ(fs.iwet(i), 1);
        EXPECT_EQ(fs.iwet1(i), 1);
        EXPECT_EQ(fs.iwet_narrow(i), 0);
    }
    // These arrays are optional and stay empty under the settings used here; the next test
    // switches them on.
    EXPECT_TRUE(fs.u2.empty());
    EXPECT_TRUE(fs.dist2wall.empty());
    EXPECT_TRUE(fs.h_start.empty());
    // acoef holds one coefficient per face and cell: 4 faces times 3 cells gives 12.
    EXPECT_EQ(fs.acoef.size(), 12u);
    hydro_dealloc(fs);
    EXPECT_TRUE(fs.p.empty());
    EXPECT_TRUE(fs.acoef.empty());
}

TEST(FlowStateAlloc, SettingsDecideTheOptionalArrays) {
    grid_geom g = testgrid::cart_grid({.nx = 3, .ny = 2});
    hydro_params hp;
    flow_ctrl fc;
    // Three settings change together, and the arrays that were empty in the test above now get one
    // entry per cell, ghosts included.
    hp.turb_model = 4;
    hp.water_balance = true;
    fc.time_levels = 2;
    flow_state fs;
    // Leftover sums stand in for an earlier run. The allocation has to clear them, or the new
    // water balance would start from old volumes.
    fs.wb_totals = {1, 2, 3, 4, 5};
    fs.wb_storage_max = 6;
    hydro_alloc(g, hp, fc, fs);
    const std::size_t nt = static_cast<std::size_t>(g.ncells_total);
    ASSERT_EQ(fs.dist2wall.size(), nt);
    for (float d : fs.dist2wall) EXPECT_EQ(d, 1.0e8f);
    EXPECT_EQ(fs.h_start.size(), nt);
    for (double t : fs.wb_totals) EXPECT_EQ(t, 0.0);
    EXPECT_EQ(fs.wb_storage_max, 0.0);
    EXPECT_EQ(fs.u2.size(), nt);
    EXPECT_EQ(fs.h2.size(), nt);

    // Explicit schemes keep the implicit arrays, which the time step needs.
    flow_ctrl fe;
    fe.solution_scheme = 1;
    // A second, fresh state makes sure the arrays checked below come from the explicit settings
    // and were not left over from the allocation above.
    flow_state fx;
    hydro_alloc(g, hp, fe, fx);
    // The second dimension of acoef counts cells, so that is the one compared with the total
    // including ghosts.
    EXPECT_EQ(fx.acoef.size2(), nt);
    EXPECT_EQ(fx.pp.size(), nt);
    EXPECT_EQ(fx.detax.size(), nt);
}

}  // namespace
}  // namespace qel
