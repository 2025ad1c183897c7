#pragma once
// The output step, run by the flow driver before the first time step and
// after every step: the Tecplot snapshot and history by the step count, then
// the global model-data output and the ASCII output, whose groups each ask
// the output-time test whether they are due at this step.
//
// Output-time test of a group: every listed time not yet written that lies
// less than half a step after the step's time (output_reach) is due at this
// step, the times compared in seconds in double precision. Each listed time
// is written once, at the step nearest to it: the one step within a third
// of a step of it where there is one (a step ending a third of a step
// before it included), else the nearer of the two steps around it (the
// later one at exactly half a step), so no record is more than half a step
// from its listed time; a time the steps have passed is written at the
// next step. A due group stamps the single-precision
// time fields with its listed time, so its datasets carry exactly that
// time; the output step gives the step's own time back once the model-data
// and ASCII writers are done.
//
// A step that reaches several listed times of one group (times closer than
// a step) writes one record for each, in order, all holding the values of
// that step: the writers run once per round, round r writing each group's
// r-th due time. Every group of a step is tested against the step's own
// time, not against a time another group of the same step snapped to.
#include <array>
#include <string>

#include "io/output_cards.hpp"
#include "io/output_sources.hpp"

namespace qel {

struct flow_ctrl;

// State of one output step: the step's own time, whether the progress line
// has been written, and for each group the listed times due at this step.
struct output_due {
    bool taken = false;  // the group's due times have been taken from its list
    int first = 1;       // indices of the first and last due time (first > last: none)
    int last = 0;
};

struct output_pass {
    float step_hrs = 0.0f;     // timehrs at the start of the step
    float step_secs_f = 0.0f;  // timesecs at the start of the step
    double step_secs = 0.0;    // the master time (s) at the start of the step
    bool announced = false;    // " WRITING GLOBAL OUTPUT - " written in this step
    int round = 0;             // the writers' round: which due time of each group they write
    std::array<output_due, n_out_groups> due{};
};

// A fresh pass for the step the time fields of fc describe.
output_pass output_pass_of(const flow_ctrl& fc);

// The output-time test of group g (1..13), see above. At its first call for
// the group in a pass it takes the group's due times from its list (the
// group's next output time moves past them); it is true when the group has
// a due time for the pass's round, and then sets fc.timehrs and fc.timesecs
// to that listed time. A second call in the same round (the ASCII writer
// after the model-data writer) gives the same answer.
bool is_output_time(output_ctl& oc, int g, flow_ctrl& fc, output_pass& pass);

// The rounds the writers run in this pass: the most due times of any group
// tested so far (1 when none is due).
int output_rounds(const output_pass& pass);

// How far ahead of a step's time (s) a listed time, a record of the point
// outputs or a sampling time of the statistics is taken at that step: half
// the step in force, with every solution scheme.
double output_reach(const flow_ctrl& fc);

// A listed time less than this (s) short of half a step ahead of the step
// counts as half a step ahead: its hours times 3600 may fall a rounding
// short of the second it names.
inline constexpr double output_time_slack = 1.0e-6;

// The clock the point outputs (observation cells, save points) read at the
// step the time fields of fc describe: its master time and output_reach.
output_clock output_clock_of(const flow_ctrl& fc);

// The progress line " WRITING GLOBAL OUTPUT - " and the master time as text,
// preceded by an empty line, on the console and in the diagnostic log, once
// per output step.
void print_output_time(output_pass& pass);
std::string output_time_line(double timesecs_dbl);

// The Tecplot portion of the output step: snapshot at even steps, history
// zone at multiples of 12, counting the steps since the run's own start
// (the history file is opened, emptied on a cold start, before its first
// zone).
void write_tecplot_step(output_ctl& oc, const flow_ctrl& fc, const output_sources& src);

// One output step: the Tecplot files, the global outputs (a round for each
// due time), then, at the step's own time again, the observation cells and
// the save points.
void output_step(output_ctl& oc, flow_ctrl& fc, const output_sources& src);

}  // namespace qel
