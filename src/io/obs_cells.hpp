#pragma once
// Observation cells: plain-text time series of chosen variables at listed
// cells, one file per variable beside the card file (<base>_eta.txt, ...).
// At set-up each file is started with a header line of the listed ids
// ("% time(hrs)" and the ids in fields of 10, at most 255 to a line); a
// restarted run appends a new header to the files it finds. At every
// output block each kind whose increment divides the time (within 0.5 s)
// appends one record per variable:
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

// Completes the kinds (increments, files, active cells) and, on a cold
// start, writes the headers (each file replaced). A listed id outside the
// input grid or on an inactive cell is reported with a warning and dropped
// from the list.
void init_obs_cells(output_ctl& oc, const obs_setup_env& env);

// A hot-started run, once its start time is known (hours): each file keeps
// the records before that time (obs_file_continue) and goes on after them;
// a file whose last header is not this run's cell list (or that is not
// there) gets this run's header first.
void continue_obs_cells(const output_ctl& oc, float start_hrs, float tol_hrs);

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

// Appends the records of every kind due at this time (timesecs, timehrs
// as the output step left them).
void write_obs_series(output_ctl& oc, float timesecs, float timehrs, const obs_fields& f);

// The header lines of a list of ids, and one record, as written (each line
// without its line end).
std::vector<std::string> obs_header_lines(std::span<const int> ids);
std::vector<std::string> obs_record_lines(float timehrs, std::span<const float> values);

}  // namespace qel
