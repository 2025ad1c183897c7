#include "run/step_recalc.hpp"

#include <cmath>
#include <cstddef>
#include <iostream>
#include <string>
#include <vector>

#include "boundary/boundary_hooks.hpp"
#include "control/array_copy.hpp"
#include "control/fixed_format.hpp"
#include "control/messages.hpp"
#include "control/team_region.hpp"
#include "flow/drying_water.hpp"
#include "flow/face_values.hpp"
#include "grid/grid_maps.hpp"
#include "hydro/bed_stress.hpp"
#include "hydro/wetting_drying.hpp"
#include "run/time_step_control.hpp"
#include "structures/structure_hooks.hpp"

namespace qel {

namespace {

void restore_flow(const grid_geom& g, flow_state& fs) {
    const int n = g.ncells_total;
    const int nf = static_cast<int>(fs.flux.size1());
    const bool flux_levels = fs.flux1.size1() == fs.flux.size1() && fs.flux1.size2() == fs.flux.size2() &&
                             static_cast<int>(fs.flux.size2()) >= n;
    each_cell(1, n, work_kind::flow_cells, [&](int i) {
        fs.p(i) = fs.p1(i);
        fs.u(i) = fs.u1(i);
        fs.v(i) = fs.v1(i);
        fs.h(i) = fs.h1(i);
        fs.iwet(i) = fs.iwet1(i);
        if (flux_levels)
            for (int k = 1; k <= nf; ++k) fs.flux(k, i) = fs.flux1(k, i);
        fs.pp(i) = 0.0f;
        fs.dppx(i) = 0.0f;
        fs.dppy(i) = 0.0f;
    });
}

void restore_transport(model& m) {
    if (m.sed.sed_on) {
        sed_state& s = m.sedst;
        copy_level(m.grid.zb, s.zb1);
        copy_level(s.Ctk, s.Ctk1);
        if (m.sed.btk_method > 0) copy_level(s.btk, s.btk1);
        if (!m.sed.single_size) {
            if (!s.pbk.empty()) copy_level(s.pbk.front(), s.pbk1);
            copy_level(s.db, s.db1);
        }
    }
    if (m.sal.calc_sal) copy_level(m.salst.sal, m.salst.sal1);
}

// The culverts of a run that no longer settles: a culvert couples its two
// end cells strongly, and is the first thing to look at.
void name_culverts(const model& m) {
    const culvert& cv = m.structs.cv;
    if (cv.nculvert < 1) return;
    std::vector<std::string> out{" Culverts of the run (the flow of the last iteration):"};
    for (int k = 1; k <= cv.nculvert; ++k)
        out.push_back("  Culvert " + std::to_string(k) + ", cells " +
                      std::to_string(cell_id_of_active(m.grid, cv.cv_cell(k, 1))) + " and " +
                      std::to_string(cell_id_of_active(m.grid, cv.cv_cell(k, 2))) + ": " +
                      free_number(cv.cv_q(k)) + " m3/s (" + cv.cells_where + ")");
    diag_print_lines(out);
}

}  // namespace

bool recalc_step_time(flow_ctrl& fc) {
    const double t_old = fc.timesecs_dbl;
    const double dt_old = fc.dtime_dbl;
    ++fc.ndt_halvings;
    fc.time_levels = 1;
    fc.nstep_same_dt = 1;
    const double dt = fc.dtime_base / std::ldexp(1.0, fc.ndt_halvings);
    const double start = t_old - dt_old;
    const double t0 = static_cast<double>(fc.time_start);
    const double t = (start > t0 ? start : t0) + dt;
    fc.dtime_dbl = dt;
    fc.dtime = static_cast<float>(dt);
    fc.timesecs_dbl = t;
    fc.timesecs = static_cast<float>(t);
    fc.timehrs = fc.timesecs / 3600.0f;
    return 0.00390625 * fc.dtime_base < dt;
}

void flow_divergent_stop() {
    diag_error("Model is divergent", "  Please check model setup and restart run");
}

void flow_recalculate(model& m, const recalc_dump& dump, double first) {
    if (!recalc_step_time(m.ctrl)) {
        const flow_ctrl& fc = m.ctrl;
        const double failed = 2.0 * fc.dtime_dbl;
        // The lengths the step was tried at: from the base step, or from the
        // shorter step in force when it began (the steps before it had
        // halved it), down to the last.
        std::string lengths = "failed at every length down to " + number_text(failed);
        if (first > 0.0 && first < fc.dtime_base * (1.0 - 1.0e-9))
            lengths = first > failed * (1.0 + 1.0e-9) ? "failed at every length from " + number_text(first) +
                                                            " s down to " + number_text(failed)
                                                      : "failed at " + number_text(failed);
        diag_message(" Step " + std::to_string(fc.nstep) + " " + lengths + " s, HYDRO_TIMESTEP " +
                         number_text(fc.dtime_base) + " s halved " + std::to_string(fc.ndt_halvings - 1) +
                         " times, from " + number_text((fc.timesecs_dbl - fc.dtime_dbl) / 3600.0, 6) + " h",
                     "  Its last attempt: " + m.imp.tally.last_failure);
        if (dump) dump();
        name_culverts(m);
        flow_divergent_stop();
    }
    std::cout << "\n Time Step Reduced. Recalculating ...\n";

    grid_geom& g = m.grid;
    flow_state& fs = m.flow;
    restore_flow(g, fs);
    restore_transport(m);
    m.wd_work.repeated_step = m.ctrl.weighting > 1.0e-4f;

    // A three-level run's attempt sets the step's wet/dry state from the
    // restored one, as the step's first attempt did (step_forcing). Set here
    // as well, it was set twice from the start, and the second time wet again
    // a cell the first had dried at its floor (it holds no water above it,
    // (1 + b1) h1 - b1 h2 at or below the drying depth, and nothing feeds it):
    // its storage terms then asked for the water it lacks, the same at every
    // length of the step, and the step failed down to its shortest.
    if (!(m.ctrl.weighting > 1.0e-4f)) {
        flow_wetdry(g, m.hydro, m.wd_links, fs, m.wd_work, 0, water_held_at_start(g, m.ctrl, fs));
        dry_cells_keep_depth(g, m.ctrl, m.hydro.hmin, fs);
    }
    flux_face_fluxes(g, m.bnd, fs);
    struct_flow(g, m.hydro.hmin, fs, m.structs);
    flow_grad_interp(g, m.hydro, m.ctrl, m.interp, m.ders, m.der, fs);
    fric_eval(g, m.hydro, m.fric, m.run.run_mode, m.sed.sed_on && m.sed.morph_now, m.waves, fs, m.fricst);
    flow_eddyvis(g, m.hydro, m.fricst, m.waves, m.run.run_mode, m.interp, m.ev_links, fs, m.ev_work);
}

}  // namespace qel
