#pragma once
// The running statistics across a restart. A hot-start file carries, beside
// the model state, the sums, extremes and sample counts that the statistics
// groups have gathered up to its time (the sample of that very time
// included), under the simulation label:
//   <label>/Running/Current_Max_X, ..., <label>/Running/Flow_Samples
//   <label>/Running/Sed_Transp_Net_X, ..., <label>/Running/Sed_Samples
//   <label>/Running/Salinity_Avg, ..., <label>/Running/Sal_Samples
// (sums and extremes as gathered, not yet divided or scaled; the sample
// count as a field of equal values). On a mesh these datasets hold node
// values; the same sums and extremes stand per cell, exactly as gathered,
// in the group "Restart" of the file (stat_restart_arrays). A run started
// from that file takes them back for every group whose window holds the
// restart time, so the statistics it writes at the window's end are those
// of the whole window.
#include <string>
#include <string_view>
#include <vector>

#include "io/hotstart_state.hpp"
#include "io/kolf_writers.hpp"
#include "io/statistics_cards.hpp"
#include "io/statistics_flow.hpp"
#include "io/statistics_sed_sal.hpp"

namespace qel {

// The fields the groups sample at the hot-start time; null: group not sampled.
struct stat_sources {
    const flow_stat_inputs* flow = nullptr;
    const sed_stat_inputs* sed = nullptr;
    const sal_stat_inputs* sal = nullptr;
};

// The groups as a hot start at this time holds them: with the sample of
// this time taken (the restarted run does not sample its first time again).
stat_ctl stat_sampled_now(const stat_ctl& sc, const stat_sources& src);

// Writes the running statistics of the groups of `now` (stat_sampled_now)
// that are on into the model-data file `file` at time t (h); nothing when no
// group is on.
void write_stat_running(const stat_ctl& now, const kolf_write_env& env, const std::string& file, float t);

// The per-cell sums and extremes of the groups, for the group "Restart" of
// a hot-start file, named "stat_" and their dataset's name (e.g.
// "stat_Water_Level_Max", "stat_Sed_Wet_Samples"): of every group that is on
// when `restored_only` is false (writing), of the groups whose running
// datasets a hot start read back when it is true (reading).
void stat_restart_arrays(stat_ctl& sc, bool restored_only, state_list& l);

// The groups whose running sums a hot start took from the running datasets
// and for which the arrays of stat_restart_arrays were not all read: their
// names ("flow", "sediment", "salinity"), for the warning of a file written
// before the arrays were kept.
std::vector<std::string> stat_groups_without_cells(const stat_ctl& sc, const state_list& l,
                                                   const std::vector<bool>& read);

// At a hot start at t_secs (s), before the read-back: a group whose window
// ended by then, at t_secs included, and which the statistics file holds
// (cut to the windows that ended by t_secs) was written by the run being
// continued. It is done, as it is in that run: off, its times in hours; it
// samples and writes nothing again. A window ending at t_secs that the file
// lacks (that run stopped before writing it, or this run writes in another
// folder) stays on: the sums restored from the hot-start file hold its last
// sample, and the run writes it at its first output block.
void stat_windows_written(stat_ctl& sc, float t_secs);

// Reads them back from the hot-start file `file` for the groups whose window
// holds t_secs (the restart time, s). Warnings, and the run goes on with the
// groups as set up: "Could not open simulation statistics file: " when the
// file cannot be opened; "Invalid dataset in simulation statistics file: "
// with "  Path: " and the label when the label's group is missing; "No
// running statistics in file: " when a group's sample count is missing
// (a file of a run without that group). A sum missing beside its count
// ends the run (dataset_not_found). A group read back is marked
// running_read; on a mesh its sums are the node values averaged onto the
// cells until the per-cell arrays of the running state replace them.
void read_statistics(stat_ctl& sc, const grid_geom& g, std::string_view file, std::string_view sim_label,
                     float t_secs);

}  // namespace qel
