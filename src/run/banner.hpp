#pragma once
// The version banner at the start of every run and the two run-log blocks
// that open and close a simulation, on the console and in the diagnostic log.
#include <string>
#include <vector>

#include "control/run_control.hpp"
#include "flow/step_timing.hpp"

namespace qel {

// The banner's lines, in order (version line, build kind, date, notices).
std::vector<std::string> banner_lines(const run_control& rc);

// Writes the banner to the console and starts the diagnostic file afresh
// with it.
void print_banner(const run_control& rc);

// Records the processor and wall-clock times of the start (cpu_start,
// clock_start, clock_last) and writes the "START OF SIMULATION" block.
void log_run_start(run_control& rc);

// Writes the "END OF SIMULATION" block with the elapsed wall-clock and
// processor times and, for a flow run, the computational speed: the
// seconds this run simulated (from its own start, a hot start's time when
// it continues another run) per wall-clock second (Fw.d, wider where the
// speed does not fit). Given the flow's step timing, the block gives the
// clock time of the flow steps with its assembly and solve parts and, when
// the run made wave runs, their clock time and share (rc.wave_clock). After
// it an empty line and the summary of the run's warnings
// (diag_warning_summary).
void log_run_end(const run_control& rc, double simulated_secs, const imp_timing* flow = nullptr);

}  // namespace qel
