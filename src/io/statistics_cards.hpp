#pragma once
// Statistics settings: per-cell statistics of the solution gathered over a
// time window and written once, at the window's end, into the statistics
// file (card file's folder and base name + "_stat.h5"). Five groups: a
// global group, which spreads its window to the others, and the flow,
// sediment, salinity and wave groups.
//
//   FLOW_STATISTICS  0.0 48.0 0.5 hrs     start, end, interval, unit word
//
// From the card on the three times of a group are held in seconds; a group
// that has written its statistics holds them in hours. The sampling and the
// writers are in statistics_flow.hpp and statistics_sed_sal.hpp, the saving
// and restoring of the running sums at a hot start in statistics_restart.hpp.
#include <array>
#include <string>
#include <string_view>
#include <vector>

#include "control/array1.hpp"
#include "control/card_place.hpp"

namespace qel {

class line_reader;
struct grid_geom;
struct flow_state;

struct stat_group {
    bool on = false;
    int nsamples = 0;  // samples taken so far in the window
    float t_start = -1.0f;
    float t_end = -1.0f;
    float t_interval = -1.0f;
    // Whether each time is already in seconds: a value a card did not give
    // keeps the unit it holds, so a card given twice converts only what it reads.
    std::array<bool, 3> in_seconds{false, false, false};
    // Time (s) of the last sample; a group never samples the same time twice
    // (a restarted run's first output block repeats the restart time, whose
    // sample the restored sums may already hold).
    float t_last_sample = -1.0e30f;
    // Whether a hot start gave the group its running sums back.
    bool running_read = false;
    // The card that gave the interval, for the warning of an interval raised
    // to the time step; empty when no card gave one.
    card_place interval_card;
    // The group's own card, when one was given.
    card_place card;
};

// The per-cell sums, extremes and grid-quality fields of the flow group.
enum flow_acc : int {
    fa_cur_max_x = 1,
    fa_cur_max_y,
    fa_cur_max_mag,
    fa_wl_max,
    fa_cur_res_x,
    fa_cur_res_y,
    fa_cur_res_mag,
    fa_flow_curv,
    fa_hydroperiod,
    fa_wl_grad_max,
    fa_cur_grad_max,
    fa_vx_res_avg,
    fa_vy_res_avg,
    fa_p_res_avg,
    fa_vx_res_max,
    fa_vy_res_max,
    fa_p_res_max,
    fa_froude_x,
    fa_froude_y,
    fa_dudx,
    fa_dudy,
    fa_dvdx,
    fa_dvdy,
    fa_courant_x,
    fa_courant_y,
    fa_gq_courant_x,
    fa_gq_courant_y,
    fa_gq_froude_x,
    fa_gq_froude_y,
};
inline constexpr int n_flow_acc = 29;

enum sed_acc : int {
    sa_max_x = 1,
    sa_max_y,
    sa_max_mag,
    sa_net_x,
    sa_net_y,
    sa_net_mag,
    sa_gross_mag,
    sa_conc_res,
    sa_wet,  // samples at which the cell held water
};
inline constexpr int n_sed_acc = 9;

// la_wet: samples at which the cell held water
enum sal_acc : int { la_avg = 1, la_res, la_wet };
inline constexpr int n_sal_acc = 3;
inline constexpr int n_wave_acc = 3;

struct stat_ctl {
    std::string stat_file;  // statistics file
    std::string stat_path;  // dataset path prefix: simulation label and "/"
    stat_group global, flow, sediment, salinity, wave;
    // Accumulators of the groups that are on after statistics_init, one
    // array of ncells_total values per quantity (numbered by the enums).
    std::vector<vec1<float>> flow_acc, sed_acc, sal_acc, wave_acc;

    vec1<float>& fa(int k) { return flow_acc[static_cast<std::size_t>(k - 1)]; }
    const vec1<float>& fa(int k) const { return flow_acc[static_cast<std::size_t>(k - 1)]; }
    vec1<float>& sa(int k) { return sed_acc[static_cast<std::size_t>(k - 1)]; }
    const vec1<float>& sa(int k) const { return sed_acc[static_cast<std::size_t>(k - 1)]; }
    vec1<float>& la(int k) { return sal_acc[static_cast<std::size_t>(k - 1)]; }
    const vec1<float>& la(int k) const { return sal_acc[static_cast<std::size_t>(k - 1)]; }
};

// Start values: every group off with times -1; stat_file from the card
// file's folder (with its separator) and base name.
void statistics_defaults(stat_ctl& sc, std::string_view flow_path = {}, std::string_view flow_name = {});

// Offered each card name of the card file (the card line was the last one
// read from `cards`); true when it is a statistics card. The times are read
// from the card line in order up to the first missing or unreadable item.
// A unit word the unit table does not know ends the run.
bool statistics_cards(std::string_view name, line_reader& cards, stat_ctl& sc);

// What the set-up reads of the rest of the model.
struct stat_init_env {
    std::string sim_label = "Simulation";
    bool cold_start = true;
    int run_mode = 2;
    double dtime_base = 0.0;  // base time step (s)
    float dtime = 0.0f;       // time step in force (s)
    float time_end = -1.0f;   // end of the run (s); below 0 not checked
    bool sed_on = false;
    bool sal_on = false;
    const grid_geom* grid = nullptr;
    const flow_state* flow = nullptr;  // for the start values of the grid-quality fields
};

// Completes the groups (the global window spreads, groups whose module is
// off are turned off, intervals raised to the base step), allocates and
// zeroes the accumulators, sets the grid-quality start values and, on a
// cold start, removes a statistics file of an earlier run. A window that
// can never be written (zero length, or an end that no sample reaches
// within the run) is reported with a warning.
void statistics_init(stat_ctl& sc, const stat_init_env& env);

// The summary lines of the groups that are on (flow, sediment, salinity, wave).
std::vector<std::string> statistics_summary_lines(const stat_ctl& sc);

// Writes them to the screen and the diagnostic log.
void statistics_summary(const stat_ctl& sc);

// grid-quality start values of the active cells from the flow state.
void stat_grid_quality_start(stat_ctl& sc, const grid_geom& g, const flow_state& fs, float dtime);

}  // namespace qel
