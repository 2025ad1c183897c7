#pragma once
// Hot start of a flow run: reading the initial-condition file, deriving a
// consistent starting state from it, and writing hot-start files during
// the run.
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "io/hotstart_writer.hpp"
#include "io/kolf_writers.hpp"
#include "run/model.hpp"

namespace qel {

// The model state a hot-start file holds, as views into the model.
hotstart_fields hotstart_view(model& m);
// The same with the running statistics as `sampled` holds them (taken before
// the statistics of this step were written; null: sampled now).
hotstart_fields hotstart_view(model& m, std::shared_ptr<const stat_ctl> sampled);

// The running statistics as a hot start of this instant keeps them: the
// groups with this step's sample taken, on a copy.
stat_ctl hotstart_stat_sampled(const model& m);
// That copy when the step from t_prev reaches a hot-start time (null
// otherwise): taken before the statistics windows ending at this step are
// written, so that the hot start written after them holds the sums as they
// stood.
std::shared_ptr<const stat_ctl> hotstart_stat_before(const model& m, float t_prev);

// What the hot-start writer reads of the model besides the fields.
kolf_write_env hotstart_write_env(const model& m);

// After the settings summaries, when the run starts from an
// initial-condition file: reads it and makes the state consistent.
//   clock at the restart time and its report; the statistics of the
//   interrupted run; depths, wet/dry states, previous levels and boundary
//   ghost cells from the pressure; the previous time levels; the start
//   values of the boundary ramps; "*** Hot Start Initialization Complete ***".
void hotstart_init(model& m);

// Within hotstart_init, with salinity on: the start salinity sal0 of every
// salinity boundary, which the inflow salinity at its faces adds to the
// series value, is taken back from the running state of the file (group
// "Restart"), so that the boundaries feed what they fed in the run that
// wrote it. A boundary without it in the file takes the salinity of its
// cells in the restored field, with a warning naming the boundaries.
void hotstart_sal_start(model& m);

// At the end of the flow set-up of a hot-started run whose file held no
// sediment concentrations: the capacities of the restored flow, bed and
// waves, computed as the sediment step computes them before its
// iteration, become the start concentrations, each class at its capacity
// weighted by its fraction in the top layer, C_k = p_k,1 C*_k (also left
// in Ctkstar, and in the previous levels). Nothing otherwise.
void hotstart_conc_at_capacity(model& m);

// At the end of the flow set-up of a hot-started run that took no running
// state from its file (its datasets alone): the sediment state that a step
// leaves and the next one reads is formed from the restored flow, bed,
// waves and concentrations, as that step formed it: the capacities, the
// adaptation and the total-load correction beta, whose previous levels
// take it (so that the water holds the load h C / beta of the file's
// concentrations), and the fields the output of the hot-start time shows
// (totals, transport, wave transport). Nothing otherwise.
void hotstart_sed_start(model& m);

// At the end of the flow set-up of a hot-started run: the running state
// kept in the file (group "Restart") replaces what the set-up derived, so
// that the run continues as the one that wrote the file: the state stands as
// it stood when the file was written, at the end of a step before its output
// and before its new values became the previous ones. False when the file
// holds none.
bool hotstart_restore_running_state(model& m);

// After the output at the restart time: the restored values become the
// previous time level, as at the end of every step (nothing when no running
// state was restored).
void hotstart_continue(model& m);

// Says the arrays of the running state of `file` that a hot start could not
// take (`skipped`, "<name>: <why>" as restart_report holds them), each with
// what the run uses in its place (`instead(name)`), in one warning.
void restart_say_skipped(const std::string& file, const std::vector<std::string>& skipped,
                         const std::function<std::string(const std::string&)>& instead);

// Called after each step that went from t_prev to the current time (hours).
void hotstart_step(model& m, float t_prev, std::shared_ptr<const stat_ctl> sampled = nullptr);

}  // namespace qel
