#include "run/flow_setup.hpp"

#include <unistd.h>

#include <algorithm>
#include <iostream>
#include <string>
#include <vector>

#include "boundary/bnd_kinds.hpp"
#include "boundary/boundary_cards.hpp"
#include "boundary/boundary_hooks.hpp"
#include "control/debug_cards.hpp"
#include "control/fixed_format.hpp"
#include "control/gravity.hpp"
#include "control/input_guard.hpp"
#include "control/log_defer.hpp"
#include "control/messages.hpp"
#include "control/team_region.hpp"
#include "control/text_utils.hpp"
#include "control/time_calendar.hpp"
#include "flow/deferred_correction.hpp"
#include "flow/face_values.hpp"
#include "flow/imp_state.hpp"
#include "flow/iteration_repeat.hpp"
#include "forcing/met_cards.hpp"
#include "forcing/met_init.hpp"
#include "grid/cell_latitudes.hpp"
#include "grid/grid_cards.hpp"
#include "grid/grid_defaults.hpp"
#include "grid/grid_setup.hpp"
#include "grid/grid_summary.hpp"
#include "grid/mesh_reader.hpp"
#include "hydro/bed_stress.hpp"
#include "hydro/face_flux_init.hpp"
#include "hydro/hydro_card_settle.hpp"
#include "hydro/hydro_cards.hpp"
#include "hydro/hydro_defaults.hpp"
#include "hydro/hydro_init.hpp"
#include "hydro/hydro_summary.hpp"
#include "hydro/wall_distance.hpp"
#include "io/hotstart_writer.hpp"
#include "io/kolf_dataset_readers.hpp"
#include "io/obs_cells.hpp"
#include "io/output_summary.hpp"
#include "io/save_points.hpp"
#include "numerics/der_eval.hpp"
#include "numerics/der_setup.hpp"
#include "numerics/interp_face.hpp"
#include "run/card_loop.hpp"
#include "run/divergence_dump.hpp"
#include "run/hotstart_start.hpp"
#include "run/structure_strings.hpp"
#include "run/time_step_control.hpp"
#include "run/wave_steering.hpp"
#include "sediment/sed_init.hpp"
#include "sediment/sed_summary.hpp"
#include "steering/roller.hpp"
#include "steering/steering.hpp"
#include "structures/structure_hooks.hpp"
#include "structures/structures_cards.hpp"
#include "structures/tidegate_status.hpp"
#include "transport/sal_boundary.hpp"
#include "transport/sal_init.hpp"

namespace qel {

namespace {

void console_line(const std::string& text) {
    std::cout << free_line(text) << '\n';
}

void set_defaults(model& m) {
    console_line("Setting Module Defaults");
    grid_defaults(m.grid);
    hydro_default(m.hydro, m.ctrl);
    m.run.make_flow_1d = 0;
    solver_default(m.ctrl, m.solver);
    fric_default(m.fric);
    bnd_default(m.bnd);
    m.nodestr.clear();
    struct_default(m.structs);
    hotstart_defaults(m.hotstart, m.run.flow_path);
    sed_defaults(m.sed);
    sal_default(m.sal);
    wind_default(m.met);
    roller_default(m.roller);
    output_defaults(m.output);
    statistics_defaults(m.stat, m.run.flow_path, m.run.flow_name);
    der_default(m.der);
    debug_defaults(m.run);
}

void read_cards(model& m) {
    const path_parts parts = split_path(m.run.card_file);
    std::string ext = parts.extension;
    if (ext.size() > card_name_length) ext.resize(card_name_length);
    console_line("Reading QEL-Flow Card File: " + std::string(text_trimmed(parts.base)) + "." +
                 std::string(text_trimmed(ext)));
    card_loop(m.run.card_file, flow_card_chain(), m);
    sed_cards_end(m.sed, m.ctrl);
    hydro_check_run_time(m.ctrl, m.run.card_file);
}

void read_grid(model& m) {
    console_line("Reading Grid");
    grid_listings listings;
    listings.prefix = m.run.flow_path + m.run.flow_name;
    listings.cell2cell = m.output.cell_to_cell_output;
    listings.cell2node = m.output.cell_to_node_output;
    listings.node2cell = m.output.node_to_cell_output;
    listings.geometry = m.output.geometry_output;
    grid_read_and_build(m.grid, m.nodestr, listings);
}

// The boundary lists as wetting and drying and the eddy viscosity read them.
void link_boundaries(model& m) {
    const bnd_state& b = m.bnd;
    m.wd_links.wallcells = b.wallcells;
    m.wd_links.wallfaces = b.wallfaces;
    std::size_t n = 0;
    for (int s = 1; s <= b.nbndstr; ++s) n += static_cast<std::size_t>(b.bndstr(s).nbcells);
    vec1<int> cells(n), faces(n);
    std::size_t k = 0;
    for (int s = 1; s <= b.nbndstr; ++s) {
        const bnd_string& str = b.bndstr(s);
        for (int j = 1; j <= str.nbcells; ++j) {
            ++k;
            cells(static_cast<std::ptrdiff_t>(k)) = str.bcells(j);
            faces(static_cast<std::ptrdiff_t>(k)) = str.bfaces(j);
        }
    }
    m.wd_links.obcells = cells;
    m.wd_links.obfaces = faces;
    m.ev_links.obcells = cells;
    m.ev_links.obfaces = faces;
    // The mixing length of the MIXING-LENGTH model is limited by the distance
    // to the nearest wall or dry cell, recomputed after every wetting and
    // drying from its new flags (the wetting and drying calls it only under
    // that model).
    m.wd_links.distance2wall = [&m](flow_state& fs) { distance2wall(m.grid, fs.iwet, fs.dist2wall, m.wall); };
}

// Every time step solves its equations at least once. The card reader
// rejects a limit below 1; the one matrix solver without an iteration default
// (ADI, run as Gauss-Seidel sweeps) takes the Gauss-Seidel default, so that
// no step advances the time without solving.
void keep_outer_iterations(const grid_geom& g, flow_ctrl& fc) {
    if (fc.maxit >= 1) return;
    fc.maxit = g.ncells / 5000 + 30;
    fc.maxit0 = fc.maxit;
}

// What the output set-up reads of the other modules.
output_setup_env output_env(const model& m) {
    output_setup_env e;
    e.flow_path = m.run.flow_path;
    e.flow_name = m.run.flow_name;
    e.input_version = m.run.input_version;
    e.sed_on = m.sed.sed_on;
    e.nsed = m.sed.nsed;
    e.sal_on = m.sal.calc_sal;
    e.waves = m.run.run_mode >= 3;
    e.roller_on = m.roller.roller_on;
    e.wave_flux = m.hydro.wave_flux;
    e.wind_on = m.met.metsta_on || m.met.wnd_curve_on || m.met.wndfld_on;
    e.pres_on = m.met.pres_curve_on || m.met.presfld_on;
    e.pred_corr = m.ctrl.pred_corr;
    e.grid_listings = m.grid.grid_type == 2;
    e.sed_model = m.sed.sed_model;
    const met_state& met = m.met;
    const bool wind_cells = met.metsta_on || met.wndfld_on;
    e.wind_curve_only = met.wnd_curve_on && !wind_cells;
    e.wind_no_velocity = met.wndfld_on && met.wndtype == 7;
    e.wind_no_stress = wind_cells && static_cast<int>(met.tauwindx.size()) < m.grid.ncells;
    e.pres_curve_only = met.pres_curve_on && !met.presfld_on;
    e.bedform_roughness = m.fric.fric_method == fric_dynamic;
    e.implicit = m.ctrl.solution_scheme == 0;
    e.debug_mode = m.run.debug_mode;
    e.time_start_hrs = m.ctrl.time_start / 3600.0f;
    e.time_end_hrs = m.ctrl.time_end / 3600.0f;
    e.reftime = output_reftime(m.ctrl.start_date);
    e.cold_start = m.hotstart.cold_start;
    e.grid = &m.grid;
    e.nodewt = &m.interp.nodewt;
    return e;
}

obs_setup_env obs_env(const model& m) {
    obs_setup_env e;
    e.flow_path = m.run.flow_path;
    e.flow_name = m.run.flow_name;
    e.dtime_base = m.ctrl.dtime_base;
    e.cold_start = m.hotstart.cold_start;
    e.sed_on = m.sed.sed_on;
    e.sal_on = m.sal.calc_sal;
    e.grid = &m.grid;
    return e;
}

savept_setup_env savept_env(const model& m) {
    savept_setup_env e;
    e.flow_path = m.run.flow_path;
    e.flow_name = m.run.flow_name;
    e.dtime = m.ctrl.dtime;
    e.cold_start = m.hotstart.cold_start;
    e.sed_on = m.sed.sed_on;
    e.sal_on = m.sal.calc_sal;
    e.wave_present = m.run.wave_present;
    e.version = m.run.version;
    e.revision = m.run.revision;
    e.start_date = m.ctrl.start_date;
    const date_time_values now = date_time_now();
    e.now = {now.year, now.month, now.day, now.hour, now.minute};
    e.grid = &m.grid;
    return e;
}

stat_init_env stat_env(const model& m) {
    stat_init_env e;
    e.sim_label = m.output.sim_label;
    e.cold_start = m.hotstart.cold_start;
    e.run_mode = m.run.run_mode;
    e.dtime_base = m.ctrl.dtime_base;
    e.dtime = m.ctrl.dtime;
    e.time_end = m.ctrl.time_end;
    e.sed_on = m.sed.sed_on;
    e.sal_on = m.sal.calc_sal;
    e.grid = &m.grid;
    e.flow = &m.flow;
    return e;
}

void initial_wetting(model& m);

// Why the bed of this run never moves; empty when it moves.
std::string still_bed(const model& m) {
    if (!m.sed.sed_on) return "the bed moves with CALC_SEDIMENT_TRANSPORT ON only";
    if (m.sed.morfac < 1.0e-6f) return "MORPH_ACCEL_FACTOR 0 keeps the bed still";
    if (m.ctrl.run_duration > 0.0f && m.sed.morph_start > m.ctrl.run_duration)
        return "the bed starts to change after the end of the run";
    return "";
}

void init_modules(model& m) {
    console_line("Initializing Modules");
    bnd_init(m.grid, m.nodestr, m.ctrl, m.bnd);
    link_boundaries(m);
    struct_init(m.grid, m.structs, m.hydro.viscos);
    check_structures_off_open_strings(m.grid, m.bnd, m.structs);
    struct_link_wetdry(m.grid, m.hydro, m.ctrl, m.structs, m.wd_links);
    struct_link_eddyvis(m.grid, m.structs, m.ev_links);
    struct_report_to(m.run.flow_path + m.run.flow_name, m.hotstart.cold_start, m.structs);
    solver_alloc(m.grid, m.ctrl, m.solver);
    hydro_init(m.grid, m.hydro, m.ctrl, m.flow, m.wd_links, m.wd_work,
               [&m](vec1<float>& lat) { read_cell_lats(m.grid, lat); });
    keep_outer_iterations(m.grid, m.ctrl);
    imp_check_settings(m.ctrl);
    hydro_warn_debug_limits(m.ctrl, m.run.debug_mode);
    // Only a closed basin without structures keeps the state its outer
    // iterations are compared with.
    imp_alloc(m.grid, m.imp, iter_repeat_allowed(m.bnd, m.structs, m.met, m.run.debug_mode));
    deferred_alloc(m.grid, m.defcor);
    node_interp_setup(m.grid, m.interp);
    der_coef_init(m.der, m.grid, m.ctrl.skewcor, wet_flags{m.flow.iwet, m.flow.iwet1}, m.interp, m.ders);
    // A mesh element that shares no side with another element and has no
    // open boundary holds its water apart from the rest (after the
    // elements' own geometry has been checked).
    if (m.grid.grid_type == 2) {
        std::vector<char> open(static_cast<std::size_t>(std::max(m.grid.ncells_total, 0)) + 1, 0);
        for (const bnd_ghost& r : m.bnd.bndstr)
            for (int k = 1; k <= r.nbcells; ++k) {
                const int gh = m.grid.cell2cell(r.bfaces(k), r.bcells(k));
                if (gh >= 1 && gh <= m.grid.ncells_total) open[static_cast<std::size_t>(gh)] = 1;
            }
        mesh_check_lone_elements(m.grid, open);
    }
    const auto read_roughness = [&m](const std::string& file, const std::string& path,
                                     const std::string& card, vec1<float>& values) {
        int status = 0;
        read_kolf_scal(m.grid, file, path, values, status, card);
        return status;
    };
    fric_init(m.grid, m.fric, m.fricst, read_roughness, m.sed.sed_on, m.sedst.d50, m.sedst.d90);
    fric_settle_bedslope(m.fric, still_bed(m));
    wind_init(m.grid, m.ctrl, m.run, m.hydro.rhow, m.met, &m.output, &m.ders);
    if (m.sed.sed_on)
        sed_init({m.grid, m.hydro, m.ctrl, m.structs, m.run, m.waves, m.flow.h, m.bnd}, m.sed, m.sedst);
    // The scatter fill of the salinity start field holds the dry cells at 0
    // and relaxes the wet ones: it needs the start's wet cells as the run
    // will have them. A basin without an open boundary is one pond that the
    // first wetting dries whole; the run then keeps its ponds, which the
    // fill must see too.
    if (m.sal.calc_sal && m.sal.sal_ic_type == sal_ic_scatter) initial_wetting(m);
    if (m.sal.calc_sal) sal_init(m.grid, m.bnd, m.ctrl, m.flow, m.run, m.solver, m.sal, m.salst);
    // the run mode is final here: the roller needs the wave model in the run
    roller_check_flux(m.hydro.wave_flux, m.hydro.roller_flux_card, m.roller);
    roller_check_mode(m.run.run_mode, m.roller);
    steer_settle_bed(m.run, m.steer, m.sed.sed_on);
    // The observation-cell and save-point files are checked against the
    // inputs with the model-data files, before any of them is written.
    for (const std::string& f : obs_cell_files(m.output, obs_env(m)))
        input_guard_check_output(f, "observation-cell file");
    for (const std::string& f : savept_files(m.output, savept_env(m)))
        input_guard_check_output(f, "save-point file");
    init_output_files(m.output, output_env(m));
    if (m.output.obs_cells_on) init_obs_cells(m.output, obs_env(m));
    if (m.output.save_points_on) init_save_points(m.output, savept_env(m));
    statistics_init(m.stat, stat_env(m));
    // The linear solvers report a cell whose solution is not a number with
    // the divergence dump.
    m.solver.fail_dump = [&m](int cell, int equation) { solver_fail_dump(m, cell, equation); };
}

// A gridded pressure field acts in the momentum equations only: the levels
// of the open water-level strings stay as given (a pressure curve lifts the
// tidal and single water-level strings by the inverse barometer). Said for
// the strings no source lifts; nested strings carry their parent's levels.
void gridded_pressure_at_boundaries(const met_state& ms, const bnd_state& bs) {
    if (!ms.presfld_on) return;
    int held = 0, tilted = 0;
    bnd_each_kind(bs, [&](auto row, const auto& list) {
        constexpr bnd_kind k = decltype(row)::kind;
        if constexpr (decltype(row)::level && k != bnd_kind::nestwse && k != bnd_kind::nestwsevel)
            if (!ms.pres_curve_on || (k != bnd_kind::tide && k != bnd_kind::wse)) {
                held += bnd_count(list);
                for (int i = 1; i <= bnd_count(list); ++i)
                    if constexpr (requires { list(i).wsecor; })
                        if (list(i).wsecor) ++tilted;
            }
    });
    if (held == 0) return;
    const std::string lines[] = {
        "  Water-level strings held at the levels given: " + std::to_string(held),
        "  A pressure curve (ATM_PRESSURE_INPUT_CURVE) of the pressure at the boundary lifts the tidal",
        "  and single water-level strings by (p_amb - p) / (rho_w g); other levels must hold it"};
    if (tilted == 0)
        diag_warning("The gridded pressure does not lift the water levels of the open boundaries", lines[0],
                     lines[1], lines[2]);
    else
        // The forcing correction holds the cell n/2 of a string at its level
        // and moves the others by the pressure difference to that cell.
        diag_warning("The gridded pressure does not lift the water levels of the open boundaries", lines[0],
                     lines[1], lines[2],
                     "  Strings tilted by the pressure along them (WSE_ADJUSTMENT ON), each held at its level at "
                     "its cell n/2: " + std::to_string(tilted),
                     "  Give the curve the pressure at that cell (docs/CARDS.md: \"The water-level forcing "
                     "correction\")");
}

void print_summaries(const model& m) {
    steering_summary(m.run, m.steer);
    steer_card_warnings(m.steer);
    steer_check_interval(m.run, m.ctrl);
    debug_summary(m.run);
    grid_summary(m.grid);
    hydro_print(m.hydro, m.ctrl, m.der,
                {m.run.run_mode, m.roller.roller_flux, m.grid.avg_lat, m.grid.ncells, m.run.debug_mode});
    bnd_summary(m.bnd, m.grid);
    struct_print(m.grid, m.flow, m.structs, m.hotstart.cold_start);
    fric_print(m.fric, m.run.run_mode);
    wind_summary(m.met);
    gridded_pressure_at_boundaries(m.met, m.bnd);
    sed_summary({m.grid, m.ctrl, m.der}, m.sed, m.sedst);
    sal_print(m.sal);
    output_summary(m.output, m.sed.sed_on, m.sal.calc_sal);
    statistics_summary(m.stat);
    roller_print(m.roller);
    hotstart_summary(m.hotstart);
}

void initial_wetting(model& m) {
    flow_wetdry(m.grid, m.hydro, m.wd_links, m.flow, m.wd_work, 0);
    bool all_dry = true;
    for (int i = 1; i <= m.grid.ncells && all_dry; ++i) all_dry = m.flow.iwet(i) == 0;
    if (all_dry) {
        m.hydro.waterponding = true;
        flow_wetdry(m.grid, m.hydro, m.wd_links, m.flow, m.wd_work, 0);
    }
}

void initial_fields(model& m) {
    flow_state& fs = m.flow;
    const int n = m.grid.ncells_total;
    if (fs.eta.size() != static_cast<std::size_t>(n)) fs.eta.assign(static_cast<std::size_t>(n), 0.0f);
    each_cell(1, n, work_kind::light_cells, [&](int i) {
        fs.iwet1(i) = fs.iwet(i);
        if (fs.iwet2.size() == fs.iwet.size()) fs.iwet2(i) = fs.iwet(i);
        const float wet = static_cast<float>(fs.iwet(i));
        fs.eta(i) = fs.p(i) * flow_grav_inv * wet - 999.0f * (1.0f - wet);
    });
    if (m.hydro.water_balance) {
        fs.h_start = fs.h;
        for (float& h : fs.h_start)
            if (h < m.hydro.hmin) h = m.hydro.hmin;
    }
}

void initial_gradients_and_fluxes(model& m) {
    grid_geom& g = m.grid;
    der_grad_eval(m.ders, m.ders.grad_op_all, g, 0, g.zb, g.dzbx, g.dzby);
    interp_scal_cell2face(g, m.interp, m.flow.iwet, m.ctrl.skewcor, g.zb, face_interp_linear, g.zbk, &g.dzbx,
                          &g.dzby);
    flow_grad_interp(g, m.hydro, m.ctrl, m.interp, m.ders, m.der, m.flow);
    // The faces of the discharge boundaries carry the flux of their ghost
    // velocities, as every step sets them.
    if (m.hotstart.cold_start || !m.hotstart.flux_read) {
        if (flux_face_fluxes_none(m.bnd))
            flow_convflux(g, m.interp.fintp, m.flow);
        else
            flow_convflux(g, m.interp.fintp, m.flow,
                          [&m](flow_state& fs) { flux_face_fluxes(m.grid, m.bnd, fs); });
    }
    fric_eval(g, m.hydro, m.fric, m.run.run_mode, m.sed.sed_on && m.sed.morph_now, m.waves, m.flow, m.fricst);
    flow_eddyvis(g, m.hydro, m.fricst, m.waves, m.run.run_mode, m.interp, m.ev_links, m.flow, m.ev_work);
}

}  // namespace

void flow_setup(model& m) {
    card_version_scan(m.run.card_file, m.run);
    set_defaults(m);
    read_cards(m);
    // The log is known now: it is claimed before the set-up writes anything
    // (a log another run still writes ends the run here).
    input_guard_log_claim();
    hotstart_check_output_name(m.hotstart, m.run.card_file, m.grid.grid_file);
    hotstart_settle(m.hotstart, m.ctrl.start_jday, m.ctrl.dtime_base);
    hotstart_check_times(m.hotstart, m.ctrl.time_start / 3600.0f, m.ctrl.time_end / 3600.0f);
    // A continued run reads a copy of its model-data initial-condition file
    // made beside it: that folder is one the run writes in, claimed as the
    // folders of its outputs are before anything is written.
    if (const std::string ic(text_trimmed(m.hotstart.ic_file));
        !m.hotstart.cold_start && path_extension(ic).starts_with("h5"))
        input_guard_check_folder(
            path_folder(ic) + "temp." + std::to_string(static_cast<long long>(::getpid())) + ".h5",
            "copy of the initial condition file");
    read_grid(m);
    init_modules(m);
    // Every input of the run is known now (the wave model's were read from
    // its simulation file at the start): the log is written from here on,
    // after it has been checked against them.
    input_guard_log_final();
    diag_write_deferred_log();
    print_summaries(m);
    // a run from its own hot start writes on behind the nested boundaries'
    // earlier records (their series start with the boundary values at the
    // restart time, in hotstart_init)
    m.bnd.nest_series_continue = !m.hotstart.cold_start;
    if (!m.hotstart.cold_start) {
        hotstart_init(m);
        hotstart_check_continued_time(m.hotstart);
    }
    initial_wetting(m);
    initial_fields(m);
    // The wet-only gradients follow the starting wet state; from here on
    // each step rebuilds them where the flags change.
    der_coef_wet_all(m.der, m.grid, wet_flags{m.flow.iwet, m.flow.iwet1}, m.interp, m.ders);
    initial_gradients_and_fluxes(m);
    if (!m.hotstart.cold_start) {
        // the wind and pressure of the hot start time, the fields the run
        // that wrote the file had (read back with its running state)
        met_restart_eval(m.grid, m.ctrl, m.hydro.rhow, m.ders, m.met, &m.flow.iwet);
        hotstart_restore_running_state(m);
    }
    // the boundary series against the run, whose start a hot start has moved,
    // to the end its steps reach (past DURATION_RUN when that is no whole
    // number of steps)
    bnd_series_coverage(m.bnd, m.ctrl.time_start / 3600.0f,
                        static_cast<float>(run_end_secs(m.ctrl) / 3600.0));
    if (m.sal.calc_sal)
        sal_bnd_coverage(m.bnd, m.sal, m.ctrl.time_start / 3600.0f, m.ctrl.time_end / 3600.0f);
    // the first wave fields, at the time the run starts from
    steer_first_step(m);
    hotstart_conc_at_capacity(m);
    hotstart_sed_start(m);
}

}  // namespace qel
