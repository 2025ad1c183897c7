#pragma once
// Flow statistics: per-cell extremes and means of currents, water level,
// residuals, Courant and Froude numbers, velocity derivatives and grid
// quality, sampled at the output block that reaches each multiple of the
// flow group's interval inside its window, and written into the statistics
// file at the window's end: each dataset at the window start (a zero field,
// or the grid-quality field) and at the window end. The group then turns
// itself off and holds its times in hours.
#include <memory>
#include <string>

#include "control/array1.hpp"
#include "control/temp_names.hpp"
#include "io/kolf_writers.hpp"
#include "io/statistics_cards.hpp"

namespace qel {

struct flow_state;
struct der_op;

// What the flow statistics read of the model at one output block.
struct flow_stat_inputs {
    const grid_geom& grid;
    const flow_state& flow;
    const der_op* grad_op_wet = nullptr;  // derivative extremes (zero without it)
    float timesecs = 0.0f;                // simulation time (s), as the output step left it
    float timehrs = 0.0f;
    float dtime = 0.0f;  // time step in force (s)
    double reach = 0.0;  // how far ahead of the step a sampling time counts as reached (s)
};

// The larger of an accumulator and a sample; a sample that is not a number
// never replaces the accumulator.
inline float stat_max(float acc, float x) {
    return x > acc ? x : acc;
}

// Whether cell i holds water as every output counts it: wet-flagged, and not
// a cell that dried during the step (its level the dry marker).
inline bool stat_cell_wet(const vec1<int>& iwet, const vec1<float>& eta, int i) {
    return iwet(i) != 0 && eta(i) != kolf_null_value;
}

// The sample of one output block, without the end-of-window test: true when
// the time lies in the window and on the interval and the sample was taken.
bool flow_stat_sample(stat_ctl& sc, const flow_stat_inputs& in);

// One output block: the sample and, at the window's end, the datasets.
void flow_stat(stat_ctl& sc, const flow_stat_inputs& in, const kolf_write_env& env);

// Grid smoothness of every active cell: the largest area jump between the
// cell's largest and smallest face neighbours, and between the cell and
// every other active cell,
//   S(i) = max over j of |A_i - A_j| / sqrt(min(A_i, A_j)) / |x_i - x_j|,
// found through a tree of boxes over the cell centres that passes over every
// box whose cells cannot raise the value. s gets ncells_total values.
void grid_smoothness(const grid_geom& g, vec1<float>& s);

// Whether the grid has cell sizes (no polygonal cells): the Courant numbers
// and the grid-quality fields are kept only then.
bool stat_cell_sizes(const grid_geom& g);

// The console line written at the window's end, e.g.
// "Writing Flow Statistics at:   72.50 hrs".
std::string stat_writing_line(const char* what, float timehrs);

// Shared by the flow, sediment and salinity groups.
//
// Sampling times are the whole multiples of the group's interval from its
// window start to its end. Each is sampled once, at the first output block
// that reaches it as an output time is reached: a time less than `reach`
// ahead of the step (half the step, the output clock's reach), so that a step that does not divide the
// interval samples where the global output writes the same time. The window ends at the sample of its end
// time, which must be a sampling time.
inline constexpr float stat_sample_tol = 0.0001f;

// Index of the last sampling time reached at time t (s): the largest k with
// k * interval < t + reach (reach at least stat_sample_tol).
double stat_sample_index(const stat_group& g, double t, double reach);

// Whether the window's end is a sampling time (a multiple of the interval).
bool stat_end_on_interval(const stat_group& g);

// Number of sampling times from the window's start to its end.
int stat_window_samples(const stat_group& g);

// Whether time t (s) reaches a sampling time of the group not sampled yet
// and not past the window's end; marks it sampled when it does. A group without a positive interval
// samples every output block of its window.
bool stat_sample_due(stat_group& g, float t, double reach);

// Whether time t (s) has been sampled: just now, or before a restart (the
// sums a hot-started run restores hold the sample of its start time).
bool stat_sampled_at(const stat_group& g, float t);

// Whether the sample at t (s) is that of the window's end; if so turns the
// group off and writes its console line.
bool stat_window_ends(stat_group& g, float t, double reach, const char* what, float timehrs);

// The group's window and interval turned from seconds into hours.
void stat_to_hours(stat_group& g);

// The statistics that windows ending at one step write go into a copy of the
// statistics file (made at the first of them, under a temporary name
// beside it) that replaces the file when all are written: a run stopped on
// the way leaves the file with every statistic of the windows ended before
// and none of these. In force for its lifetime; without commit the copy
// goes.
class stat_file_batch {
public:
    explicit stat_file_batch(stat_ctl& sc);
    ~stat_file_batch();
    stat_file_batch(const stat_file_batch&) = delete;
    stat_file_batch& operator=(const stat_file_batch&) = delete;
    // The file the statistics are written into now.
    const std::string& file();
    const stat_ctl& target() const { return sc_; }
    void commit();

private:
    stat_ctl& sc_;
    std::string copy_;
    std::unique_ptr<temp_file_held> held_;
};

// Writes one dataset of a group into the statistics file at the window's
// start and at its end.
struct stat_pair_writer {
    const kolf_write_env& env;
    const stat_ctl& sc;
    const stat_group& grp;
    const vec1<float>& zero;  // ncells_total zeros

    // The statistics file, or the copy of sc.batch.
    const std::string& file() const;

    void scalar(const char* name, const vec1<float>& first, const vec1<float>& last, const char* units) const;
    // A zero field at the start; at the end the cells where `holds` is 1
    // carry their value and the others the dry marker (-999).
    void scalar_of(const char* name, const vec1<float>& last, const vec1<int>& holds,
                   const char* units) const;
    // A zero vector at the start, (x, y) at the end.
    void vector(const char* name, const vec1<float>& x, const vec1<float>& y, const char* units) const;

    // A statistic of the cells that held water at one sample at least
    // (`ever_wet` 1): a zero field at the start, the field at the end. A grid
    // of cells writes every cell's value. A mesh writes at each node the
    // mean over the node's cells that held water, weighted by their node
    // weights, a cell never wet left out; a node none of whose cells held
    // water gets `dry`.
    void over_wet(const char* name, const vec1<float>& last, const vec1<int>& ever_wet, const char* units,
                  float dry = kolf_null_value) const;
    // The same for a vector (the dry marker at a node of no wet cell).
    void vector_over_wet(const char* name, const vec1<float>& x, const vec1<float>& y,
                         const vec1<int>& ever_wet, const char* units) const;
};

}  // namespace qel
