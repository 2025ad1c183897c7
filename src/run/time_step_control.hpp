#pragma once
// The opening of every flow time step: the periodic progress report, the
// automatic halving and doubling of the time step, the advance of the
// simulation time with its ramp factor, and the choice of the time-level
// scheme.
#include <string>
#include <vector>

#include "run/model.hpp"

namespace qel {

// True at the steps that write a progress report: step 11 and every
// multiple of nprint.
bool progress_due(int nstep, int nprint);

// The figures of one progress report. speed is simulated seconds per
// wall-clock second since the last report; a wall-clock interval shorter
// than the clock's resolution (1 ms) counts as 1 ms, so the speed is never
// a division by zero. remaining is the wall-clock time the rest of the run
// takes at that speed (0 when nothing remains or no time was simulated).
struct progress_figures {
    double elapsed = 0.0;    // wall-clock seconds since the start of the run
    double speed = 0.0;      // simulated s per wall-clock s
    double remaining = 0.0;  // wall-clock seconds still to go
};

progress_figures progress_figures_at(double now, double clock_start, double clock_last, float timesecs,
                                     float t_last_print, float time_end);

// The four lines of a progress report (without the empty line before them):
// "Elapsed Simulation Time:  ", "Elapsed Clock Time:       ",
// "Computational Speed:      " and "Remaining Clock Time:     ".
std::vector<std::string> progress_lines(double timesecs_dbl, const progress_figures& f);

// Halves the time step after a step accepted without full convergence
// (solver_status 3), down to dtime_base / 16 and no further, writing "Time
// Step Reduced" on the console; otherwise doubles it back toward dtime_base
// once two or more steps at the current size have converged well, and only
// when the new time is a whole multiple of the doubled step.
void step_size_control(flow_ctrl& fc, int solver_status);

// Advances the simulation time by the step in force (in 64 bits), sets the
// time copies, the ramp factor and the time-level scheme of the step.
void advance_time(flow_ctrl& fc);

// The time levels of a three-level run's step, once its wet/dry state is
// known. Every step after the run's first is three-level (levels_kept 2),
// whatever its length; a cell keeps its water in the three-level form
// (b = form_weight of the step's length) in
// it where, besides, its wet state did not change at the step's start
// (iwet, iwet1): a cell that wets or dries joins or leaves the continuity
// with older levels that did not hold its water as a wet cell's do. Sets
// the form of the step cell by cell (flow_state::tb; the last step's, tb1,
// water_held_at_start set before the step's wet/dry state:
// cell_time_weights takes both) and the scheme of the step's terms,
// time_levels 2 where the step or the last one is three-level. A two-level
// run is left as it is.
void step_time_levels(const grid_geom& g, flow_ctrl& fc, flow_state& fs);

// The form each active cell of a three-level run kept its water in through
// the last step, b1 (form_weight of that step's length where it was
// three-level and the cell's wet state did not change at its start, iwet1
// against iwet2, else 0),
// into fs.tb1, and the water it holds at the start of the step, as a
// depth, (1 + b1) h1 - b1 h2, into fs.held_start; &fs.held_start
// (flow_wetdry's `water`). A two-level run's cells hold their depth of the
// last step: &fs.h1, the forms left as they are. Called before
// step_time_levels.
const vec1<float>* water_held_at_start(const grid_geom& g, const flow_ctrl& fc, flow_state& fs);

// The test of the time loop: true while the time lies before time_end by
// more than the end time's own rounding (a millionth of it, at most a
// hundredth of the step in force), so that a duration given in a unit
// whose conversion rounds it (DURATION_RUN 6 min) ends at the step that
// reaches it rather than a step later.
bool run_goes_on(const flow_ctrl& fc);

// The time (s) at which the time loop ends when it goes on from the clock
// as it stands with steps of dtime_dbl: the first step at or past
// time_end, as run_goes_on judges it.
double run_end_secs(const flow_ctrl& fc);

// The run ends at the first step at or past DURATION_RUN; where the steps
// from the clock as it stands do not reach it exactly, a warning names the
// end time the run uses.
void check_run_end(const flow_ctrl& fc, const std::string& card_file);

// The whole opening of a step: step count, progress report (to the console
// and the diagnostic log) at the steps progress_due names, step size
// control and time advance.
void time_step_control(flow_ctrl& fc, run_control& rc, progress_mark& pm, int solver_status);

}  // namespace qel
