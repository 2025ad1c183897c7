/*
 * Runs the output of one time step: Tecplot files first, then the global and ASCII writers in
 * rounds, then observation cells and save points. The step's own time is copied into a pass before
 * a writer runs, because a due group overwrites the single-precision time fields with its listed
 * time. The pass also holds each group's range of due times, filled while round 0 runs and reused
 * by later rounds. Field bundles passed to the writers hold pointers into the model, so the
 * sources must outlive the call.
 */
#include "io/output_step.hpp"

#include <algorithm>
#include <cmath>

#include "control/messages.hpp"
#include "control/text_utils.hpp"
#include "control/time_calendar.hpp"
#include "hydro/met_fields.hpp"
#include "grid/grid_geom.hpp"
#include "hydro/flow_state.hpp"
#include "hydro/friction_settings.hpp"
#include "hydro/hydro_settings.hpp"
#include "io/global_ascii_output.hpp"
#include "io/global_kolf_output.hpp"
#include "io/obs_cells.hpp"
#include "io/save_points.hpp"
#include "io/tecplot_writers.hpp"
#include "hydro/wave_forcing.hpp"

namespace qel {

namespace {

// Gives null for an array shorter than n, so the callers below, which ask for one element, can
// test the pointer alone.
const vec1<float>* if_sized(const vec1<float>& a, int n) {
    return static_cast<int>(a.size()) >= n ? &a : nullptr;
}

// The grid and flow pointers are dereferenced unchecked and must be set; friction, waves and met
// may be null.
tecplot_fields tecplot_fields_of(const flow_ctrl& fc, const output_sources& src) {
    const grid_geom& g = *src.grid;
    const flow_state& fs = *src.flow;
    tecplot_fields f;
    f.n = g.ncells_total;
    f.timesecs = fc.timesecs;
    f.x = &g.x;
    f.y = &g.y;
    f.u = &fs.u;
    f.v = &fs.v;
    f.uv = &fs.uv;
    f.h = &fs.h;
    f.p = &fs.p;
    f.zb = &g.zb;
    // Static because the returned struct keeps its address after this function ends; without
    // friction, taub is an empty array, not null.
    static const vec1<float> none;
    f.taub = src.fric ? &src.fric->taub : &none;
    f.vis = &fs.vis;
    f.iwet = &fs.iwet;
    f.sed_on = src.sed_on && src.ctot != nullptr;
    f.sed = src.ctot;
    f.sal_on = src.sal_on && src.sal != nullptr;
    f.sal = src.sal;
    const wave_forcing* w = src.waves;
    // The wave pointers are set together or not at all, so waves_on implies that both forcing
    // components are there.
    if (src.waves_on && w != nullptr && src.wavestrx && src.wavestry && w->has_fields(1)) {
        f.waves_on = true;
        f.wavestrx = src.wavestrx;
        f.wavestry = src.wavestry;
        f.whgt = &w->whgt;
        f.wper = &w->wper;
        f.worb = &w->worb;
        f.wang = &w->wang;
        f.wdiss = &w->wdiss;
    }
    if (src.met != nullptr) {
        const met_fields& met = *src.met;
        f.tauwindx = if_sized(met.tauwindx, 1);
        f.tauwindy = if_sized(met.tauwindy, 1);
        // Wind counts as on only with both stress components present, whether it comes from a
        // curve or a field.
        f.wind_on = (met.wnd_curve_on || met.wndfld_on) && f.tauwindx && f.tauwindy;
        f.pressatm = if_sized(met.pressatm, 1);
        f.pres_on = met.presfld_on && f.pressatm;
    }
    return f;
}

}  // namespace

output_pass output_pass_of(const flow_ctrl& fc) {
    output_pass p;
    p.step_hrs = fc.timehrs;
    p.step_secs_f = fc.timesecs;
    p.step_secs = fc.timesecs_dbl;
    return p;
}

// The due range is taken once per pass and then only looked up. With a 600 s step at 3600 s the
// reach is just under 3900 s: listed times of 1.0, 1.05 and 1.1 h (3600, 3780, 3960 s) give first
// = 1, last = 2, so rounds 0 and 1 return true and round 2 false.
bool is_output_time(output_ctl& oc, int g, flow_ctrl& fc, output_pass& pass) {
    out_group& grp = oc.group(g);
    if (!grp.active || grp.ntimes < 1 || grp.times.empty()) return false;
    output_due& due = pass.due[static_cast<std::size_t>(g - 1)];
    if (!due.taken) {
        // In seconds and double precision: the step's master time and the
        // listed times, so that a time half a step ahead of the step goes
        // the same way at any hour of the run (a listed time in hours,
        // times 3600, may miss a whole second by a rounding).
        const double reach = pass.step_secs + output_reach(fc) - output_time_slack;
        // Keeps the scan inside the list if ntimes exceeds its size. The scan stops at the first
        // time not yet due, so the list must ascend.
        const int n = std::min(grp.ntimes, static_cast<int>(grp.times.size()));
        due.first = std::max(grp.next_time, 1);
        due.last = due.first - 1;
        while (due.last < n && 3600.0 * grp.times[static_cast<std::size_t>(due.last)] < reach) ++due.last;
        // Moves on before anything is written; from here only the pass remembers which times are
        // due, and taking them again would find none.
        grp.next_time = due.last + 1;
        due.taken = true;
    }
    const int k = due.first + pass.round;
    if (k > due.last) return false;
    const float d = static_cast<float>(grp.times[static_cast<std::size_t>(k - 1)]);
    fc.timehrs = d;
    // Computed from the rounded hours, so both stamped fields name the same time.
    fc.timesecs = 3600.0f * d;
    return true;
}

double output_reach(const flow_ctrl& fc) {
    return 0.5 * static_cast<double>(fc.dtime);
}

output_clock output_clock_of(const flow_ctrl& fc) {
    output_clock c;
    c.secs = fc.timesecs_dbl;
    c.reach = output_reach(fc);
    return c;
}

// A tested group with nothing due counts 0 and an untested one is skipped, so the result is
// meaningful only after round 0 has tested the groups.
int output_rounds(const output_pass& pass) {
    int rounds = 1;
    for (const output_due& d : pass.due)
        if (d.taken) rounds = std::max(rounds, d.last - d.first + 1);
    return rounds;
}

std::string output_time_line(double timesecs_dbl) {
    const std::string t = time_sec2str(timesecs_dbl, 50);
    std::string line = " WRITING GLOBAL OUTPUT - " + std::string(text_trimmed(t));
    if (line.size() > 200) line.resize(200);
    return line;
}

void print_output_time(output_pass& pass) {
    // The pass is shared by all rounds, so a step with several due times still prints one line,
    // with the master time.
    if (pass.announced) return;
    diag_message(" ", output_time_line(pass.step_secs));
    pass.announced = true;
}

void write_tecplot_step(output_ctl& oc, const flow_ctrl& fc, const output_sources& src) {
    // steps since the run's own start, those before a hot start included
    const int nstep = fc.nstep + fc.nstep_before;
    // As 12 is even, a zone step is also a snapshot step: step 24 writes both, 14 a snapshot only,
    // 13 nothing.
    const bool snap = nstep % 2 == 0;
    const bool zone = nstep % 12 == 0;
    if (!snap && !zone) return;
    tecplot_fields f = tecplot_fields_of(fc, src);
    vec1<int> wet;
    text_wet_flags(*src.grid, *src.flow, wet);
    f.wet = &wet;
    if (snap) write_tecplot_snap(oc.tecplot_snap_file, f);
    if (!zone) return;
    if (!oc.tecplot_hist) {
        // Opened before its first zone, at step 0 or at the first zone of a
        // hot-started run, which goes on after the zones before its start
        // (tecplot_history_continue).
        auto hist = std::make_shared<text_file_appender>();
        if (src.cold_start)
            *hist = open_tecplot_history(oc.tecplot_hist_file);
        else
            *hist = text_file_appender(oc.tecplot_hist_file);
        if (!hist->is_open()) diag_error("Could not write file: ", oc.tecplot_hist_file);
        // Kept in the output control, so later zones go through the same appender and the
        // cold-start opening is not repeated.
        oc.tecplot_hist = std::move(hist);
    }
    write_tecplot_zone(*oc.tecplot_hist, oc.tecplot_hist_file, f);
}

void output_step(output_ctl& oc, flow_ctrl& fc, const output_sources& src) {
    output_pass pass = output_pass_of(fc);
    // Must precede the rounds: the Tecplot fields take fc.timesecs, which a due group would have
    // changed.
    if (oc.tecplot_on) write_tecplot_step(oc, fc, src);
    // The body runs before the count is known, since the writers' own tests fill the due ranges
    // that output_rounds reads. Groups with fewer due times return false in the extra rounds.
    do {
        write_global_kolf(oc, fc, src, pass);
        if (oc.super_on) write_global_ascii(oc, fc, src, pass);
    } while (++pass.round < output_rounds(pass));
    // The point outputs keep their own times, from the step's time.
    fc.timehrs = pass.step_hrs;
    fc.timesecs = pass.step_secs_f;
    const output_clock clock = output_clock_of(fc);
    if (oc.obs_cells_on) {
        obs_fields f{*src.flow};
        f.sed_on = src.sed_on;
        f.sal_on = src.sal_on;
        f.ctot = src.ctot;
        f.rstot = src.frac_susp;
        f.qtx = src.qtx;
        f.qty = src.qty;
        f.sal = src.sal;
        // Without sediment the class count is 0 here, whereas the save points below get nsed
        // unchanged.
        f.nsed = src.sed_on ? src.nsed : 0;
        f.pbk = src.pbk;
        write_obs_series(oc, clock, f);
    }
    if (oc.save_points_on) {
        savept_fields f{*src.grid, *src.flow};
        f.sed_on = src.sed_on;
        f.sal_on = src.sal_on;
        f.waves_on = src.waves_on;
        f.ctot = src.ctot;
        f.rstot = src.frac_susp;
        f.qtx = src.qtx;
        f.qty = src.qty;
        f.sal = src.sal;
        f.zb_start = src.zb_start;
        f.waves = src.waves;
        f.nsed = src.nsed;
        f.Ctk = src.Ctk;
        f.epsvk = src.epsvk;
        f.btk = src.btk;
        write_save_points(oc, clock, f);
    }
}

}  // namespace qel
