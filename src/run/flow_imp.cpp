#include "run/flow_imp.hpp"

#include <algorithm>
#include <iostream>
#include <span>

#include "boundary/bnd_kinds.hpp"
#include "boundary/boundary_hooks.hpp"
#include "control/fixed_format.hpp"
#include "control/messages.hpp"
#include "control/run_threads.hpp"
#include "control/stopwatch.hpp"
#include "control/team_region.hpp"
#include "flow/conv_functions.hpp"
#include "flow/convergence_test.hpp"
#include "flow/debug_checks.hpp"
#include "flow/drying_water.hpp"
#include "flow/end_of_step.hpp"
#include "flow/face_values.hpp"
#include "flow/iteration_repeat.hpp"
#include "flow/momentum_assembly.hpp"
#include "flow/pressure_correction.hpp"
#include "flow/pv_correction.hpp"
#include "flow/step_continuity.hpp"
#include "flow/volume_residual.hpp"
#include "flow/water_balance.hpp"
#include "forcing/met_curves.hpp"
#include "forcing/met_init.hpp"
#include "hydro/bed_stress.hpp"
#include "hydro/hydro_init.hpp"
#include "hydro/wetting_drying.hpp"
#include "io/debug_dump.hpp"
#include "numerics/der_setup.hpp"
#include "numerics/solver.hpp"
#include "run/output_hooks.hpp"
#include "run/step_recalc.hpp"
#include "run/time_step_control.hpp"
#include "steering/wave_wetdry.hpp"
#include "structures/structure_hooks.hpp"

namespace qel {

namespace {

// Largest |p| and largest |u|, |v| of the wet cells: the scales of the
// convergence test's precision rule.
void field_scales(const grid_geom& g, const flow_state& fs, float& p_scale, float& uv_scale) {
    struct scales {
        float p = 0.0f, uv = 0.0f;
    };
    const scales m = reduce_cells(
        1, g.ncells, work_kind::solver_rows, scales{},
        [&](scales& s, int i) {
            if (fs.iwet(i) != 1) return;
            s.p = std::max(s.p, std::fabs(fs.p(i)));
            s.uv = std::max(s.uv, std::max(std::fabs(fs.u(i)), std::fabs(fs.v(i))));
        },
        [](scales& all, const scales& s) {
            all.p = std::max(all.p, s.p);
            all.uv = std::max(all.uv, s.uv);
        });
    p_scale = m.p;
    uv_scale = m.uv;
}

// The solver fields written for inspection before a failed step is repeated
// or the run stops.
void dump_debug_fields(model& m) {
    write_debug_fields(m.output, output_sources_of(m), m.ctrl.timehrs);
}

void console_line(const std::string& line) {
    std::cout << line << '\n';
}

void log_line(const std::string& line) {
    diag_log_lines({line});
}

// The forcing of the new time and the wet/dry state, before the iterations.
void step_forcing(model& m) {
    bnd_update(m.grid, m.ctrl, m.flow.iwet, m.bnd);
    flow_wetdry(m.grid, m.hydro, m.wd_links, m.flow, m.wd_work, 0,
                water_held_at_start(m.grid, m.ctrl, m.flow));
    step_time_levels(m.grid, m.ctrl, m.flow);
    dry_cells_keep_depth(m.grid, m.ctrl, m.hydro.hmin, m.flow);
    der_coef_update(m.der, m.grid, wet_flags{m.flow.iwet, m.flow.iwet1}, m.interp, m.ders);
    // The wave parameters for the new depths and wet/dry state; then the
    // wind curve, the pressure curve and the stations at the step's time.
    if (waves_present(m.run.run_mode, m.waves, m.grid.ncells))
        wave_wetdry(m.grid, m.hydro, m.roller, m.flow, m.waves);
    met_step_eval(m.grid, m.ctrl, m.hydro.rhow, m.met);
    met_field_step(m.grid, m.ctrl, m.ders, m.met, &m.flow.iwet);
    // A uniform pressure curve lifts the tidal and single water levels of
    // the boundaries by the inverse barometer, d_eta = (p_amb - p) / (g rho_w).
    if (m.met.pres_curve_on) {
        const auto lift = [&](vec1<float>& level) {
            ib_offset_add(std::span<float>(level.data(), level.size()), m.met.ib_offset);
        };
        bnd_each_level_string(m.bnd, bnd_overload{
                                         [&](bnd_tide& b) { lift(b.wsebnd); },
                                         [&](bnd_wse& b) { lift(b.wsebnd); },
                                         [](auto&) {},
                                     });
    }
}

// The step a stop happens at: "  Step 183 of 300 s, ending at 15.25 h,
// at outer iteration 20 of 20 (HYDRO_MAX_ITERATIONS)".
std::string step_named(const flow_ctrl& fc, bool at_iteration) {
    std::string line = "  Step " + std::to_string(fc.nstep) + " of " + number_text(fc.dtime_dbl) +
                       " s, ending at " + number_text(fc.timesecs_dbl / 3600.0, 6) + " h";
    if (at_iteration)
        line += ", at outer iteration " + std::to_string(fc.iter) + " of " + std::to_string(fc.maxit) +
                " (HYDRO_MAX_ITERATIONS)";
    return line;
}

// Without the automatic time step a step the residual test did not accept
// stops the run: what ended it, at which step, and what lets the run go on.
void say_unaccepted_step(const flow_ctrl& fc, const conv_state& cs) {
    const std::string why = conv_cause_text(fc, cs);
    std::string head;
    switch (cs.cause) {
    case conv_cause::above_target:
        head = " The step's outer iterations ended with residuals above their targets: ";
        break;
    case conv_cause::above_limit:
        head = " The step's outer iterations ended with residuals above their limits: ";
        break;
    case conv_cause::diverged:
        head = " The step's outer iterations diverged: ";
        break;
    case conv_cause::debug_guard:
        head = " The step broke the limits of the debug mode: ";
        break;
    case conv_cause::none:
        return;
    }
    const std::string advice =
        cs.cause == conv_cause::above_target
            ? "  Without VARIABLE_TIMESTEP such a step stops the run: turn VARIABLE_TIMESTEP on (such a step is "
              "then accepted and the next one halved) or take a shorter step (HYDRO_TIMESTEP)"
            : "  Without VARIABLE_TIMESTEP such a step stops the run: turn VARIABLE_TIMESTEP on (such a step is "
              "then computed again at half its length) or take a shorter step (HYDRO_TIMESTEP)";
    diag_message(head + why, step_named(fc, true), advice);
}

// A failed linear solve (a NaN in the solution, or a solver that diverged):
// repeat the step (false) or, without the automatic time step, stop.
bool solve_failed(model& m, const debug_fields_writer& dump) {
    flow_ctrl& fc = m.ctrl;
    if (fc.autodt) {
        ++m.imp.tally.repeat_solve;
        m.imp.tally.last_failure = "a linear solve failed: its solution is not a number, or its solver diverged";
        return false;
    }
    if (!(fc.iprint > 0 && fc.iter % fc.iprint == 0)) diag_message(flow_residual_line(fc.iter, fc));
    diag_message(" A linear solve of the step failed: its solution is not a number, or its solver diverged",
                 step_named(fc, true),
                 "  Without VARIABLE_TIMESTEP such a step stops the run: turn VARIABLE_TIMESTEP on (such a step "
                 "is then computed again at half its length) or take a shorter step (HYDRO_TIMESTEP)");
    flow_step_stat(m.grid, fc, m.flow, m.stats, 1);
    dump();
    flow_divergent_stop();
}

// The water of an accepted step: rain, the drain to the floor, evaporation
// and the continuity of the close. False when the close had to move the
// levels further from those of the iterations than a step is accepted with
// (the norm of the moves of p, taken as the residual norms are, above
// PRESSURE_MAX_RESIDUAL): the levels and currents of the iterations then
// do not carry the water the faces moved, and the step is repeated at a
// shorter step, as a failed one is. Without the automatic time step the
// run stops, as at a failed step.
bool step_water(model& m) {
    scoped_wall_time t(&m.imp_time.close);
    grid_geom& g = m.grid;
    flow_state& fs = m.flow;
    // The share of each cell that stores water: the wet flags stand through
    // the step's close.
    const std::span<const float> share = struct_storage_share(g, m.structs, fs);
    if (m.met.precip_on) flow_rain(g, m.hydro, m.ctrl, m.met, share, fs);
    // No cell is drained below its floor, through its faces or through a
    // structure; what a structure gives back is taken off its discharge.
    cell_links& links = struct_floor_links(g, m.structs);
    const float t0 = m.ctrl.time_levels == 2 ? m.ctrl.tcoef_new : 1.0f;
    drain_to_floor(g, m.hydro.hmin, m.ctrl.dtime, t0, fs, &links, share, &m.ctrl);
    // Evaporation takes the water the cells hold once the faces have
    // drained none of them below its floor, no more than a cell holds.
    if (m.met.precip_on) flow_evap(g, m.hydro, m.ctrl, m.met, share, fs);
    // An accepted step keeps the water of its cells, whatever ended its
    // iterations (the tolerances, the stall rule, the iteration limit). The
    // water-level boundaries take the discharge their cells stored (the last
    // correction moved the cells' levels but not yet the boundary faces'
    // fluxes); then every cell stores what its faces carried: what the last
    // linear solve left of its imbalance stays in no cell (and a cell that
    // takes below its floor is drained again).
    open_faces_from_storage(g, m.ctrl, m.bnd, share, &links, fs);
    const double moved = levels_from_fluxes(g, m.ctrl, m.hydro.hmin, share, &links, fs);
    const float limit = m.ctrl.res_tol.p_max;
    if (!(moved <= limit)) {
        if (!m.ctrl.autodt) {
            diag_message(" The step's faces carried water its levels do not hold: the levels would move by " +
                             format_es(static_cast<float>(moved), 10, 3) + ", above PRESSURE_MAX_RESIDUAL " +
                             format_es(limit, 10, 3),
                         step_named(m.ctrl, false),
                         "  Take a shorter step (HYDRO_TIMESTEP) or turn VARIABLE_TIMESTEP on");
            flow_step_stat(g, m.ctrl, fs, m.stats, 1);
            dump_debug_fields(m);
            flow_divergent_stop();
        }
        ++m.imp.tally.repeat_water;
        m.imp.tally.last_failure = "its levels would move by " + format_es(static_cast<float>(moved), 10, 3) +
                                   " to hold the water its faces carried, above PRESSURE_MAX_RESIDUAL " +
                                   format_es(limit, 10, 3);
        return false;
    }
    // A three-level cell that dried below its floor takes the water the
    // floor gave it from its wet neighbours (dry_cells_draw), which the drain
    // keeps at their own floor.
    dry_cells_draw(g, m.ctrl, m.hydro.hmin, fs, share);
    drain_to_floor(g, m.hydro.hmin, m.ctrl.dtime, t0, fs, &links, share, &m.ctrl);
    return true;
}

// The work after the water of an accepted step; `converged` tells whether
// its iterations met the convergence test.
void step_close(model& m, bool converged) {
    grid_geom& g = m.grid;
    flow_state& fs = m.flow;
    if (!converged) {
        // counted by the residuals the step ended with against its targets
        const flow_ctrl& fc = m.ctrl;
        const float ruv = std::max(fc.resnorm(var_u), fc.resnorm(var_v));
        if (!(fc.resnorm(var_pp) <= fc.res_tol.p_target && ruv <= fc.res_tol.v_target))
            ++m.imp.tally.above_targets;
        else
            ++m.imp.tally.within_targets;
    }
    m.imp.tally.accept(m.ctrl.dtime_dbl);
    struct_floor_kept(m.structs);
    // A dry cell of a three-level run keeps its water below hmin also in
    // the run's first step, of the plain two-level terms
    // (dry_cells_keep_depth).
    velface_eta(g, m.hydro, m.bnd, m.structs, m.run, m.imp, fs, m.ctrl.weighting > 1.0e-4f);
    fric_eval(g, m.hydro, m.fric, m.run.run_mode, m.sed.sed_on && m.sed.morph_now, m.waves, fs, m.fricst);
    struct_update(g, m.ctrl, fs, m.structs);
    flow_step_stat(g, m.ctrl, fs, m.stats, 1);
    // Every run keeps its water balance; the card prints it step by step.
    flow_mass_balance(g, m.ctrl, fs, m.bnd, m.met, struct_storage_share(g, m.structs, fs),
                      m.hydro.water_balance);
}

// One attempt at the step. True when the step is complete (converged or
// iterations exhausted); false when it failed and is to be repeated with a
// smaller step. Ends the run when it failed without the automatic time step.
bool flow_attempt(model& m) {
    grid_geom& g = m.grid;
    flow_ctrl& fc = m.ctrl;
    flow_state& fs = m.flow;
    solver_mod& sm = m.solver;
    imp_timing& tm = m.imp_time;
    const bool debug = m.run.debug_mode;
    const debug_fields_writer dump = [&m] { dump_debug_fields(m); };

    step_forcing(m);
    // The gate and weir discharges the step starts from are those of its
    // start levels (the last step left the water its solve moved), so that a
    // run goes on from its hot start as it would have gone on.
    struct_flow_gates_weirs(g, m.hydro.hmin, fs, m.structs);
    diag_message(" ", flow_step_line(fc));
    if (fc.nstep == 1 || progress_due(fc.nstep, fc.nprint)) diag_message(flow_residual_heading());
    {
        scoped_wall_time t(&tm.assembly);
        flow_srcsnk_static(g, fc, m.run, m.met, m.waves.wavestrx, m.waves.wavestry, fs);
    }

    const conv_fn conv = conv_for_momentum(fc.advection_scheme);
    // Every step solves the equations at least once: the card reader and the
    // flow set-up keep the limit at 1 or more.
    const int maxit = fc.maxit > 0 ? fc.maxit : 1;
    conv_inputs cin{debug, fc.autodt};
    field_scales(g, fs, cin.p_scale, cin.uv_scale);

    // An iteration that ends in exactly the state it started from is
    // repeated by every later one: from then on only the residual lines and
    // the convergence test of the later iterations are run. An iteration is
    // watched (its starting state stored) when the one before it had
    // residuals of exact zeros, the first one when the previous step ended
    // repeating.
    iter_start& start = m.imp.start;
    const bool may_repeat = start.repeat_on && iter_repeat_allowed(m.bnd, m.structs, m.met, debug);
    bool repeating = false;
    bool watch = may_repeat && start.last_step_repeated;
    start.last_step_repeated = false;

    for (fc.iter = 1; fc.iter <= maxit; ++fc.iter) {
        ++tm.iterations;
        if (repeating) {
            ++start.repeated;
        } else {
            if (watch) iter_start_take(g, fc, fs, m.fricst, sm, start);
            const bnd_step_env benv{m.hydro, m.fric, m.fricst,       m.met,
                                    m.waves, m.ders, m.run.run_mode, fc.iter};
            flux_distribute(g, m.fricst, m.bnd, fs);
            if (m.met.wndframe == 1) wind_lagrangian_update(g, fc, fs, m.met);
            {
                scoped_wall_time t(&tm.assembly);
                momentum_systems(g, m.hydro, m.run, m.met, m.fricst, conv, fc.advection_scheme, m.interp,
                                 m.defcor, benv, m.bnd, fs);
                struct_bound_uv(g, fc, m.structs, fs);
            }
            if (debug) flow_nan_diag(g, fs, sm, dump);
            {
                // u and v share acoef and are independent of each other.
                scoped_wall_time t(&tm.solves);
                solve_uv(g, fc, fs.iwet, m.run, sm, fs.acoef, {fs.su, fs.spu, fs.rsu, fs.u},
                         {fs.sv, fs.spv, fs.rsv, fs.v});
            }
            if (sm.solver_status == 0) return solve_failed(m, dump);
            {
                scoped_wall_time t(&tm.assembly);
                // The dry rows of the boundary conditions are formed with the
                // sources (struct_flow reads only iwet and p).
                coefsourcesink_pp(g, fc, m.interp, m.ders, m.der, m.bnd, m.structs, m.imp, fs, true);
                struct_flow(g, m.hydro.hmin, fs, m.structs);
                struct_flow_cap(g, m.hydro.hmin, fc.dtime, fs, m.structs);
                bound_pp_open(g, benv, m.bnd, fs);
                struct_bound_pp(g, fc, m.structs, fs);
            }
            if (debug) linsys_nan_check(g, fs, sm, dump, var_pp);
            {
                scoped_wall_time t(&tm.solves);
                solve(g, fc, struct_pp_rows(m.structs, fs), m.run, sm, fs.acoef, fs.su, fs.sp, fs.rsp, fs.pp,
                      var_pp);
            }
            if (sm.solver_status == 0) return solve_failed(m, dump);
            struct_pp_solved(g, m.structs, fs);

            {
                scoped_wall_time t(&tm.correction);
                pvfc(g, m.hydro, fc, m.bnd, m.ders, m.der, fs);
                flow_grad_interp(g, m.hydro, fc, m.interp, m.ders, m.der, fs);
                flux_distribute(g, m.fricst, m.bnd, fs);
                flux_face_fluxes(g, m.bnd, fs);
                // The gate and weir discharges stay the water the solve
                // moved (struct_pp_solved): what the step reports and
                // carries is what crossed.
                struct_flow(g, m.hydro.hmin, fs, m.structs, true);
                fric_eddyvis(g, m.hydro, m.fric, m.run.run_mode, m.sed.sed_on && m.sed.morph_now, m.waves,
                             m.interp, m.ev_links, fs, m.fricst, m.ev_work);
            }
            if (debug) flow_step_stat(g, fc, fs, m.stats, 0);
            repeating = watch && iter_start_same(g, fc, fs, m.fricst, sm, start);
            watch = may_repeat && fc.resnorm(var_pp) == 0.0f && fc.resnorm(var_u) == 0.0f &&
                    fc.resnorm(var_v) == 0.0f;
        }

        // The console shows the first residuals once the second iteration
        // has run, and every iprint-th iteration.
        const bool print_due = fc.iprint > 0 && fc.iter % fc.iprint == 0;
        const std::string line = flow_residual_line(fc.iter, fc);
        if (fc.iter == 2) console_line(flow_residual_line(1, fc));
        if (print_due) console_line(line);

        const int status = flow_conv_test(fc, m.conv, m.stats, cin);
        sm.solver_status = status;
        if (status == conv_converged) {
            if (!print_due && !debug) console_line(line);
            log_line(line);
            start.last_step_repeated = repeating;
            return true;
        }
        if (status == conv_failed) {
            if (!print_due) console_line(line);
            log_line(line);
            flow_step_stat(g, fc, fs, m.stats, 1);
            dump();
            if (fc.autodt) {
                step_tally& tally = m.imp.tally;
                ++(m.conv.cause == conv_cause::above_limit   ? tally.repeat_above_limit
                   : m.conv.cause == conv_cause::debug_guard ? tally.repeat_debug
                                                             : tally.repeat_diverged);
                tally.last_failure = conv_cause_text(fc, m.conv);
                return false;
            }
            say_unaccepted_step(fc, m.conv);
            flow_divergent_stop();
        }
        if (fc.iter == maxit) {
            if (!print_due) console_line(line);
            log_line(line);
        }
    }
    start.last_step_repeated = repeating;
    return true;
}

}  // namespace

std::string flow_step_line(const flow_ctrl& fc) {
    return "ntime=" + format_i(fc.nstep, 8) + ",  dt=" + format_f(fc.dtime, 8, 3) +
           ", time=" + format_es(fc.timesecs, 12, 5);
}

std::string flow_residual_line(int iter, const flow_ctrl& fc) {
    std::string line = " " + format_i(iter, 8);
    for (int e : {var_pp, var_u, var_v}) line += "   " + format_es(fc.resnorm(e), 12, 4);
    return line;
}

std::string flow_residual_heading() {
    // each title right-aligned over its column
    const auto over = [](std::string_view title, std::size_t width) {
        return std::string(width - title.size(), ' ') + std::string(title);
    };
    std::string line = " " + over("iter", 8);
    for (const char* title : {"p-corr. res.", "u-mom. res.", "v-mom. res."}) line += "   " + over(title, 12);
    return line;
}

int flow_step_team(const model& m) {
    const int run = run_threads();
    const int team = m.imp.cores.team;
    return team >= 1 ? std::min(team, run) : flow_step_threads(m.grid.ncells, run);
}

void flow_imp(model& m) {
    scoped_wall_time t(&m.imp_time.total);
    // On a small grid every parallel loop of the step would cost more than
    // it saves, and on a shared machine a team waits for its slowest thread
    // at every join: the step runs on fewer threads (one on small grids, no
    // more than the cores other programs leave free), and the run's count is
    // restored after it.
    const run_threads_scope threads(
        team_for_step(flow_step_threads(m.grid.ncells, run_threads()), m.imp.cores));
    // A failed attempt, or one whose close cannot keep its water, is computed
    // again from the start of the step with the halved time step, until it
    // completes or flow_recalculate stops the run.
    const double first = m.ctrl.dtime_dbl;
    while (!(flow_attempt(m) && step_water(m))) flow_recalculate(m, [&m] { dump_debug_fields(m); }, first);
    m.wd_work.repeated_step = false;
    scoped_wall_time tc(&m.imp_time.close);
    step_close(m, m.solver.solver_status == conv_converged);
    ++m.imp_time.steps;
}

}  // namespace qel
