#pragma once
// The output step, run by the flow driver before the first time step and
// after every step: the Tecplot snapshot and history by the step count, then
// the global model-data output and the ASCII output, whose groups each ask
// the output-time test whether they are due at this step.
//
// Output-time test of a group: with tol a third of the time step (implicit
// scheme) or half of it (explicit and semi-implicit), listed times more
// than tol before the step's time are passed over for good; the next one is
// due when it lies strictly within tol of the step's time. A due group
// stamps the single-precision time fields with its listed time, so its
// datasets, and every later user of the time in the same step, see exactly
// that time; the next step recomputes them from the master time.
//
// Every group of a step is tested against the step's own time, not against
// a time another group of the same step snapped to, so two groups listed at
// different times near the same step are both written, each stamped with
// its own listed time.
#include <string>

#include "io/output_cards.hpp"
#include "io/output_sources.hpp"

namespace qel {

struct flow_ctrl;

// State of one output step: the step's own time and whether the progress
// line has been written.
struct output_pass {
    float step_hrs = 0.0f;   // timehrs at the start of the step
    double step_secs = 0.0;  // the master time (s) at the start of the step
    bool announced = false;  // " WRITING GLOBAL OUTPUT - " written in this step
};

// A fresh pass for the step the time fields of fc describe.
output_pass output_pass_of(const flow_ctrl& fc);

// The output-time test of group g (1..13), see above. Moves the group's next
// output time forward (never past the last listed time) and, when due, sets
// fc.timehrs and fc.timesecs to the listed time.
bool is_output_time(output_ctl& oc, int g, flow_ctrl& fc, const output_pass& pass);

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

// One output step: the Tecplot files, the global outputs, then the
// observation cells and the save points.
void output_step(output_ctl& oc, flow_ctrl& fc, const output_sources& src);

}  // namespace qel
