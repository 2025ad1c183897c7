#include "run/time_step_control.hpp"

#include <algorithm>
#include <cmath>
#include <iostream>

#include "control/fixed_format.hpp"
#include "control/messages.hpp"
#include "control/team_region.hpp"
#include "control/text_utils.hpp"
#include "control/time_calendar.hpp"
#include "hydro/time_weights.hpp"

namespace qel {

namespace {

constexpr std::size_t duration_text_length = 100;
constexpr double clock_resolution = 1.0e-3;  // s

std::string duration_text(double seconds) {
    return std::string(text_trimmed(time_sec2str(seconds, duration_text_length)));
}

}  // namespace

bool progress_due(int nstep, int nprint) {
    return nstep == 11 || (nprint > 0 && nstep % nprint == 0);
}

progress_figures progress_figures_at(double now, double clock_start, double clock_last, float timesecs,
                                     float t_last_print, float time_end) {
    progress_figures f;
    f.elapsed = now - clock_start;
    double wall = now - clock_last;
    if (!(wall >= clock_resolution)) wall = clock_resolution;
    f.speed = static_cast<double>(timesecs - t_last_print) / wall;
    const double left = static_cast<double>(time_end - timesecs);
    f.remaining = (f.speed > 0.0 && left > 0.0) ? left / f.speed : 0.0;
    return f;
}

std::vector<std::string> progress_lines(double timesecs_dbl, const progress_figures& f) {
    return {"Elapsed Simulation Time:  " + duration_text(timesecs_dbl),
            "Elapsed Clock Time:       " + duration_text(f.elapsed),
            "Computational Speed:      " + format_f_grow(f.speed, 10, 3),
            "Remaining Clock Time:     " + duration_text(f.remaining)};
}

void step_size_control(flow_ctrl& fc, int solver_status) {
    if (solver_status == 3 && fc.dtime_base / fc.dtime_dbl <= 8.0) {
        std::cout << free_line("Time Step Reduced") << '\n';
        ++fc.ndt_halvings;
        fc.dtime_dbl = fc.dtime_base / std::ldexp(1.0, fc.ndt_halvings);
        fc.dtime = static_cast<float>(fc.dtime_dbl);
        fc.nstep_same_dt = 0;
        return;
    }
    if (fc.ndt_halvings <= 0 || fc.nstep_same_dt < 2) return;
    const float target = fc.res_tol.p_target;
    const float res = fc.resnorm(1);
    const bool converged_well = res < target / 100.0f || (fc.nstep_same_dt >= 4 && res < target / 10.0f);
    if (!converged_well) return;
    const double candidate = fc.dtime_base / std::ldexp(1.0, fc.ndt_halvings - 1);
    // The doubled step is taken only where the flow time is a whole multiple
    // of it, so the run keeps landing on the times of the base step.
    const double g = std::fmod(fc.timesecs_dbl + candidate, candidate);
    if (g < 0.01 || std::fabs(g) / candidate < 0.01) {
        fc.dtime_dbl = candidate;
        fc.dtime = static_cast<float>(candidate);
        --fc.ndt_halvings;
        fc.nstep_same_dt = 0;
    }
}

void advance_time(flow_ctrl& fc) {
    fc.timesecs_dbl += fc.dtime_dbl;
    fc.timesecs = static_cast<float>(fc.timesecs_dbl);
    ++fc.nstep_same_dt;
    fc.timehrs = fc.timesecs / 3600.0f;
    fc.ramp = ramp_cosine(fc.timehrs, fc.ramp_duration);
    const bool level2 = fc.nstep + fc.nstep_before > 1;  // a second previous level exists
    fc.time_levels =
        (level2 && fc.weighting > 1.0e-4f && std::fabs(fc.dtime - fc.dtime_prev) < 1.0e-4f) ? 2 : 1;
}

void step_time_levels(const grid_geom& g, flow_ctrl& fc, flow_state& fs) {
    if (!(fc.weighting > 1.0e-4f)) return;
    const int n = g.ncells;
    // Every step after the run's first is three-level, also the step after
    // a change of its length (a step repeated at half its length, once or
    // more, or one doubled back): each cell keeps its water in the form its
    // wet states give it (b of the step's length, form_weight), and the
    // storage terms carry it on from the last step's forms, so that the
    // terms of a cell sum over any run of steps to the change of its water.
    // With the plain two-level terms h - h1 the water moved by
    // b (h - h1) - b1 (h1 - h2), made or lost where the cells' levels were
    // changing (a step of the small inlet in 900 s steps repeated twice made
    // 104,600 m^3). A step repeated is computed from the wet states its
    // first attempt started from (flow_recalculate): started from cells wet
    // again at their floor with less water than the floor, its storage terms
    // asked for water no shorter step could bring.
    const bool three = fc.nstep + fc.nstep_before > 1;  // a second previous level exists
    const bool before = fc.levels_before == 2;
    fc.levels_kept = three ? 2 : 1;
    fc.time_levels = three || before ? 2 : 1;
    const std::size_t size = static_cast<std::size_t>(n);
    if (fs.tb.size() != size) fs.tb.resize(size);
    const bool flags = fs.iwet1.size() >= size;
    const float b = form_weight(fc, fc.dtime_dbl);
    // b of each cell in this step (the last step's, tb1, water_held_at_start
    // set from the wet states that step started from)
    each_cell(1, n, work_kind::light_cells,
              [&](int i) { fs.tb(i) = three && flags && fs.iwet(i) == fs.iwet1(i) ? b : 0.0f; });
}

const vec1<float>* water_held_at_start(const grid_geom& g, const flow_ctrl& fc, flow_state& fs) {
    const int n = g.ncells;
    const std::size_t size = static_cast<std::size_t>(n);
    // With two levels a cell holds its depth of the last step, h1.
    if (!(fc.weighting > 1.0e-4f)) return fs.h1.size() >= size ? &fs.h1 : nullptr;
    if (fs.held_start.size() != size) fs.held_start.resize(size);
    if (fs.tb1.size() != size) fs.tb1.resize(size);
    const bool flags = fs.iwet1.size() >= size && fs.iwet2.size() >= size && fs.h2.size() >= size;
    const bool before = fc.levels_before == 2 && flags;
    const float b_last = form_weight(fc, fc.dtime_prev);  // of the last step's length
    // b1 of each cell, the form it kept its water in through the last step
    // (iwet1 against iwet2), and the water that form holds
    each_cell(1, n, work_kind::light_cells, [&](int i) {
        const float b1 = before && fs.iwet1(i) == fs.iwet2(i) ? b_last : 0.0f;
        fs.tb1(i) = b1;
        fs.held_start(i) = b1 > 0.0f ? (1.0f + b1) * fs.h1(i) - b1 * fs.h2(i) : fs.h1(i);
    });
    return &fs.held_start;
}

namespace {

bool before_end(double t, const flow_ctrl& fc) {
    const double end = static_cast<double>(fc.time_end);
    const double rounding = std::min(1.0e-6 * std::fabs(end), 0.01 * fc.dtime_dbl);
    return t < end - rounding;
}

}  // namespace

bool run_goes_on(const flow_ctrl& fc) {
    return before_end(fc.timesecs_dbl, fc);
}

double run_end_secs(const flow_ctrl& fc) {
    const double t0 = fc.timesecs_dbl, dt = fc.dtime_dbl;
    if (!(dt > 0.0) || !before_end(t0, fc)) return t0;
    long long k =
        std::max(0LL, static_cast<long long>(std::floor((static_cast<double>(fc.time_end) - t0) / dt)) - 1);
    while (before_end(t0 + static_cast<double>(k) * dt, fc)) ++k;
    return t0 + static_cast<double>(k) * dt;
}

void check_run_end(const flow_ctrl& fc, const std::string& card_file) {
    const double end = run_end_secs(fc);
    const double asked = static_cast<double>(fc.time_end);
    if (!(end - asked > 1.0e-4 * fc.dtime_dbl)) return;
    diag_warning("DURATION_RUN " + number_text(fc.run_duration) +
                     " hrs is not a whole number of time steps of " + number_text(fc.dtime_dbl) + " sec",
                 "  The run ends at the first step past it: " + number_text(end) + " sec (" +
                     format_f(end / 3600.0, 0, 4) + " hrs)",
                 "  Card file: " + card_file);
}

void time_step_control(flow_ctrl& fc, run_control& rc, progress_mark& pm, int solver_status) {
    ++fc.nstep;
    if (progress_due(fc.nstep, fc.nprint)) {
        const double now = wall_seconds();
        const progress_figures f =
            progress_figures_at(now, rc.clock_start, rc.clock_last, fc.timesecs, pm.t_last_print, fc.time_end);
        rc.clock_last = now;
        pm.t_last_print = fc.timesecs;
        const std::vector<std::string> lines = progress_lines(fc.timesecs_dbl, f);
        diag_message(" ", lines[0]);
        for (std::size_t k = 1; k < lines.size(); ++k) diag_message(lines[k]);
    }
    step_size_control(fc, solver_status);
    advance_time(fc);
}

}  // namespace qel
