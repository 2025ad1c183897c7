#pragma once
// Observation cells: plain-text time series of chosen variables at listed
// cells, one file per variable beside the card file (<base>_eta.txt, ...).
// At set-up each file is started with a header line of the listed ids
// ("% time(hrs)" and the ids in fields of 10, at most 255 to a line); a
// restarted run appends a new header to the files it finds. Each kind
// records at the multiples of its increment (an increment shorter than the
// time step is raised to it, with a warning): every multiple is written at
// the first step that reaches it (output_clock), one record per variable
// carrying the multiple's time:
//    <time F10.4> then " " and ES11.4 per cell, at most 255 values to a line
#include <span>
#include <string>
#include <vector>

#include "control/array1.hpp"
#include "io/output_cards.hpp"

namespace qel {

struct flow_state;

inline constexpr std::size_t obs_values_per_line = 255;

// What the set-up reads of the rest of the model.
struct obs_setup_env {
    std::string flow_path, flow_name;  // folder (with its separator) and base name of the card file
    double dtime_base = 0.0;           // base time step (s)
    bool cold_start = true;
    bool sed_on = false;
    bool sal_on = false;
    const grid_geom* grid = nullptr;
};

// The files init_obs_cells starts (each variable written by this run of
// each kind switched on), for the check against the inputs before anything
// is written.
std::vector<std::string> obs_cell_files(const output_ctl& oc, const obs_setup_env& env);

// Completes the kinds (increments, files, active cells) and, on a cold
// start, writes the headers (each file replaced). A listed id outside the
// input grid or on an inactive cell is reported with a warning and dropped
// from the list.
void init_obs_cells(output_ctl& oc, const obs_setup_env& env);

// A hot-started run, once its start time is known (hours): each file keeps
// the records before that time (obs_file_continue) and goes on after them;
// a file whose last header is not this run's cell list (or that is not
// there) gets this run's header first. Each kind takes up its records at
// the first one the files no longer hold.
void continue_obs_cells(output_ctl& oc, float start_hrs, float tol_hrs);

// Fields the records read; a null field is not computed by this run.
struct obs_fields {
    const flow_state& flow;
    bool sed_on = false;
    bool sal_on = false;
    const vec1<float>* ctot = nullptr;   // total concentration (kg/m^3)
    const vec1<float>* rstot = nullptr;  // fraction of the load in suspension
    const vec1<float>* qtx = nullptr;    // total transport (kg/m/s)
    const vec1<float>* qty = nullptr;
    const vec1<float>* sal = nullptr;
    int nsed = 0;
    const std::vector<mat1<float>>* pbk = nullptr;  // bed fractions, pbk[layer - 1](cell, class)
};

// Appends the record of every kind due at this step.
void write_obs_series(output_ctl& oc, const output_clock& clock, const obs_fields& f);

// The header lines of a list of ids, and one record, as written (each line
// without its line end).
std::vector<std::string> obs_header_lines(std::span<const int> ids);
std::vector<std::string> obs_record_lines(float timehrs, std::span<const float> values);

}  // namespace qel
