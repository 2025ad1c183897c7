#pragma once
// Save points: named points at which groups of variables (hydrodynamics,
// sediment, salinity, waves, morphology) are written as text time series in
// global axes, one file per variable beside the card file (<base>_eta.sp,
// <base>_hgt-vec.sp, ...) with a card-style header, and a list file
// (<base>.spx) naming them. Each point takes the active cell nearest to its
// coordinates. A record is the time and the values of every point, each as
// " " and ES11.4, at most 255 values after the time on a line.
#include <array>
#include <span>
#include <string>
#include <vector>

#include "control/array1.hpp"
#include "io/cell_bins.hpp"
#include "io/output_cards.hpp"

namespace qel {

struct flow_state;
struct wave_forcing;

inline constexpr std::size_t savept_values_per_line = 255;

// What the set-up reads of the rest of the model.
struct savept_setup_env {
    std::string flow_path, flow_name;  // folder (with its separator) and base name of the card file
    float dtime = 0.0f;                // time step (s)
    bool cold_start = true;
    bool sed_on = false;
    bool sal_on = false;
    bool wave_present = false;
    float version = 0.0f;
    int revision = 0;
    std::array<int, 6> start_date{};  // year, month, day, hour, minute, second
    std::array<int, 5> now{};         // year, month, day, hour, minute of the creation date
    const grid_geom* grid = nullptr;
};

// The files init_save_points writes (the list file on a cold start and
// each variable of the groups written by this run), for the check against
// the inputs before anything is written.
std::vector<std::string> savept_files(const output_ctl& oc, const savept_setup_env& env);

// Completes the groups (intervals, files; groups whose module is off are
// switched off), writes the list file and the headers on a cold start
// (removing the variable files of an earlier run first) or adds the missing
// files on a hot start, and finds each point's cell. A point's cell id that
// differs from the nearest cell gets the warning "Specific cell ID for Save
// Point may be incorrect" and the nearest cell is used.
void init_save_points(output_ctl& oc, const savept_setup_env& env);

// The header of variable `var` (1-based) of group `grp` (0-based).
std::vector<std::string> savept_header_lines(const output_ctl& oc, int grp, int var,
                                             const savept_setup_env& env, bool blank_projection);

// The active cell nearest to (px, py) among centres (x, y) 1..n; the lowest
// number wins a tie. The second form searches a bin index built once over
// the same centres.
int nearest_cell(const vec1<float>& x, const vec1<float>& y, int n, float px, float py);
int nearest_cell(const cell_bins& bins, const vec1<float>& x, const vec1<float>& y, float px, float py);

// Fields the records read; null: not computed by this run.
struct savept_fields {
    const grid_geom& grid;
    const flow_state& flow;
    bool sed_on = false;
    bool sal_on = false;
    bool waves_on = false;
    const vec1<float>* ctot = nullptr;
    const vec1<float>* rstot = nullptr;
    const vec1<float>* qtx = nullptr;
    const vec1<float>* qty = nullptr;
    const vec1<float>* sal = nullptr;
    const vec1<float>* zb_start = nullptr;
    const wave_forcing* waves = nullptr;
    int nsed = 1;
    const mat1<float>* Ctk = nullptr;    // concentration per class (kg/m^3)
    const mat1<float>* epsvk = nullptr;  // vertical mixing coefficient per class (m^2/s): "susp_epsv"
    const mat1<float>* btk = nullptr;    // total-load correction factor per class: "susp_beta"
};

// The value of a per-class field x at cell c as the save points write it:
// x(c, 1) for one class; for several the mean over the classes weighted by
// their concentrations, sum_k C_k x_k / sum_k C_k, the plain mean where the
// water carries none. 0 when x is not computed.
float savept_class_mean(const mat1<float>* x, const mat1<float>* conc, int nsed, int c);

// Appends the record of every group due at this step: each group records
// at the multiples of its interval (raised to the time step, with a warning
// where it is shorter), every multiple at the first step that reaches it
// (output_clock), the record carrying the multiple's time.
void write_save_points(output_ctl& oc, const output_clock& clock, const savept_fields& f);

// A hot-started run, once its start time is known (hours): each file keeps
// the records before that time (savept_file_continue); the run writes those
// from it on again, each group taking up its records at the first one the
// files no longer hold.
void continue_save_points(output_ctl& oc, float start_hrs, float tol_hrs);

// One record, as written (lines without their line ends).
std::vector<std::string> savept_record_lines(float timehrs, std::span<const float> values);

}  // namespace qel
