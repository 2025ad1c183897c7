#pragma once
// The state of the wave propagation solver: the bin tables and record values
// the march works with, the spectral state of the column being marched, the
// per-cell work arrays, the march flags read by the column solve, the cell
// type codes, the fields of the computational grid the kernels read, and the
// computed wave fields.
//
// Everything is allocated once per set-up from the grid (ni x nj input
// cells; a pass computes on ni x nj or, turned, nj x ni) and the spectrum
// file's counts, then shaped for each pass by wave_solver_shape without
// reallocating. Cell (i, j) is 1-based, i along the march (i = 1 the offshore
// column), i fastest. "Node" fields hold the cell corners: node (i, j) is the
// lower-left corner of cell (i, j), so they have one more entry each way.
// Spectral arrays are indexed (cell j, frequency bin f, direction bin k).
#include <algorithm>
#include <cstddef>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "wave/per_thread.hpp"
#include "wave/wave_array.hpp"
#include "wave/wave_kin_memo.hpp"

namespace qel {

inline constexpr int wave_bins_max = 50;  // frequency and direction bins

// A three-index array (a, b, c) from 1, a fastest, of fixed extents.
template <class T>
class wave_array3 {
public:
    void allocate(int n1, int n2, int n3, const T& v = T{}) {
        n1_ = n1;
        n2_ = n2;
        n3_ = n3;
        d_.assign(static_cast<std::size_t>(n1) * static_cast<std::size_t>(n2) * static_cast<std::size_t>(n3),
                  v);
    }
    void fill(const T& v) { std::fill(d_.begin(), d_.end(), v); }
    T& operator()(int a, int b, int c) { return d_[index(a, b, c)]; }
    const T& operator()(int a, int b, int c) const { return d_[index(a, b, c)]; }
    int n1() const { return n1_; }
    int n2() const { return n2_; }
    int n3() const { return n3_; }
    std::size_t size() const { return d_.size(); }

private:
    std::size_t index(int a, int b, int c) const {
#ifdef QEL_BOUNDS_CHECK
        if (a < 1 || a > n1_ || b < 1 || b > n2_ || c < 1 || c > n3_)
            throw std::out_of_range("wave_array3 index (" + std::to_string(a) + "," + std::to_string(b) +
                                    "," + std::to_string(c) + ") outside " + std::to_string(n1_) + " x " +
                                    std::to_string(n2_) + " x " + std::to_string(n3_));
#endif
        return (static_cast<std::size_t>(c - 1) * static_cast<std::size_t>(n2_) +
                static_cast<std::size_t>(b - 1)) *
                   static_cast<std::size_t>(n1_) +
               static_cast<std::size_t>(a - 1);
    }
    int n1_ = 0, n2_ = 0, n3_ = 0;
    std::vector<T> d_;
};

// The forward reflection list of a record: cell (i, j) of the pass, the
// reflection coefficient and the wall angle (degrees), with an index of the
// first entry of every cell (list order kept: a cell listed twice takes its
// first entry).
inline constexpr int fref_cells_max = 10000;
struct wave_fref_entry {
    int i = 0, j = 0;
    float coef = 0.0f;
    float angle = 0.0f;
};
struct wave_fref_cells {
    std::vector<wave_fref_entry> list;
    wave_array<int> first;  // 1-based entry of the cell's first listing, 0 none
};

// The backward reflection list of a pass: cell (i, j) of the pass, the
// reflection coefficient (amplitude ratio) and the reflection angle
// (degrees). The incident spectra kept for them (bref_spectra) have room
// for bref_cells_max entries; the march reflects only those.
inline constexpr int bref_cells_max = 5000;
struct wave_bref_cells {
    std::vector<wave_fref_entry> list;
};

// The computed wave fields on the computational grid of the current pass.
// "Cell" fields are ncols_i x ncells_col; "node" fields (stresses, forcing,
// flux) one larger each way.
struct wave_fields {
    wave_array<float> march_height;                        // significant height 4 sqrt(m0) of the march, m
    wave_array<float> wave_period;                         // peak period, s
    wave_array<float> wave_dir;                            // mean direction, degrees
    wave_array<int> break_flag;                            // 1 breaking or next to the shoreline
    wave_array<float> break_diss;                          // breaking dissipation per unit density (negative)
    wave_array<float> kept_height, kept_period, kept_dir;  // first pass of two (direction in rad)
    wave_array<int> kept_flag;                             // first pass of two: its breaking flag
    wave_array<float> kept_diss;                           // ... and its breaking dissipation
    wave_array<float> refl_height, refl_period, refl_dir;  // backward reflected waves (direction in degrees)
    wave_array<float> wave_height;                         // height of the record for output, m
    wave_array<float> swell_height, sea_height;
    wave_array<float> swell_period, sea_period;
    wave_array<float> swell_dir, sea_dir;
    wave_array<float> rs_xx, rs_xy, rs_yy;   // radiation stress per unit density, m3/s2
    wave_array<float> rs_grad_x, rs_grad_y;  // wave forcing, m2/s2
    wave_array<float> eflux_x, eflux_y;      // energy flux per unit density, m4/s3
    wave_array<float> march_setup;           // water-level rise of the run-up model, m
};

// The growth limits of a wind sea hold per column up to this length along
// the march (m) and per this length on a longer step: a limit counted in
// columns would hold the sea lower the coarser the cells.
inline constexpr float wave_growth_cap_length = 300.0f;

// The power a growth limit per wave_growth_cap_length takes over a step of
// length dx: 1 up to that length, dx / wave_growth_cap_length above it.
inline float wave_growth_cap_power(float dx) {
    return dx > wave_growth_cap_length ? dx / wave_growth_cap_length : 1.0f;
}

// Phillips' constant: the saturation level of a wind sea's spectrum,
// E(f) = alpha g^2 (2 pi)^-4 f^-5 in deep water.
inline constexpr float wave_saturation_alpha = 0.0081f;

// break_room of a cell whose breaking has no bound over a column.
inline constexpr float wave_break_room_none = 1.0e30f;

struct wave_solver_state {
    // ---- sizes of the allocation and of the current pass --------------------------
    int ncells_max = 0;   // largest column: max(ni, nj)
    int cells_alloc = 0;  // ni x nj
    int ncols_i = 0;      // columns of the current pass
    int ncells_col = 0;   // cells per column of the current pass

    // ---- bin tables (set by the driver per record) ----------------------------------
    int nf = 0;                       // working number of frequency bins
    int nd = 0;                       // number of direction bins of the input
    int dir_first = 1, dir_last = 0;  // active direction bins of the pass
    float dth = 0.0f;                 // direction-bin width, rad
    std::vector<float> freq_bin;      // bin frequency, Hz (1..nf)
    std::vector<float> freq_width;    // bin width, Hz
    std::vector<float> dir_angle;     // bin direction from the i axis towards +j, rad (1..50)
    std::vector<float> dir_cos, dir_sin;

    // ---- record values (set by the driver per record and pass) -------------------
    float peak_period = 0.0f;        // 1 / peak frequency, s
    float deep_wlen = 0.0f;          // 1.56 (peak_period / 1.05)^2, m
    int peak_bin = 0;                // frequency bin of the peak
    float peak_dir = 0.0f;           // principal direction, rad
    float hs_in = 0.0f;              // significant height of the incident spectrum, m
    float wind_peak = 0.0f;          // wind-sea peak angular frequency, rad/s
    std::vector<float> wind_spread;  // wind-sea target weight per direction bin
    int fast_mode = 0;               // 0 normal bins, 1 fast window, 2 regrouped bins
    int prop_mode = 0;               // working propagation mode
    int wind_field_on = 0;           // > 0: the wind field is used
    std::vector<float> bnd_weight;   // weight per boundary cell (1..ncells_max)
    std::vector<float> nest_shift;   // direction-bin shift per boundary cell (nested input)

    // ---- computational grid fields the kernels read ------------------------------
    wave_array<float> cell_u, cell_v;              // current at the cell centres, m/s
    wave_array<float> node_depth, node_u, node_v;  // depth and current at the corners
    wave_array<float> wind_u, wind_v;              // wind field, m/s
    wave_array<float> mud_field, fric_field;       // mud and friction coefficients
    std::vector<int> col_depthvar;                 // 1 from the first column whose depth varies
    std::vector<float> col_min_depth;              // shallowest depth per column (999 not set)

    // ---- spectral state of the column ------------------------------------------------
    wave_array3<float> col_spectrum;   // (j, f, k) energy of each bin, m2
    wave_array3<float> prev_spectrum;  // last derived column (increment in a multi-column step)
    wave_array3<float> kwav;           // (j, f, k) wave number, rad/m (ncells_max + 1 cells)
    std::vector<float> col_energy;     // m0 per cell
    wave_array<float> freq_energy;     // (j, f) energy per frequency bin
    std::vector<float> prev_energy;    // m0 of the last derived column
    wave_array3<float> obs_spectra;    // (p, f, k) observation and nest points
    wave_array3<float> bref_spectra;   // (n, f, k) incident spectrum at backward-reflection cells
    // (j, k) action of the current frequency bin: one per thread of a bin team
    per_thread<wave_array<float>> col_action;

    // ---- per-cell work arrays ------------------------------------------------------------
    std::vector<float> inc_height;       // incident height per cell j, m
    std::vector<float> cell_dir;         // direction of the last derived column, rad
    std::vector<float> peak_dir_col;     // strongest bin's angle of the last derived column, rad
    std::vector<float> last_col_height;  // height of the last derived column, m
    std::vector<float> cell_freq;        // peak frequency of the last derived column, Hz
    std::vector<float> hq_mean;          // run-up reference height per cell, m
    std::vector<float> runup_coef;       // run-up coefficient per row j (1.0: still to be computed)

    // ---- column kinematics ------------------------------------------------------------
    // Per frequency bin, one per thread of a bin team: intrinsic angular
    // frequency (j, k) with the column's and the upwind column's depth and
    // current, node speeds (b + 1, line, k) at node position b = 0..n of the
    // run on lines 1 and 2, and the breaking rate D_b (1/s) by run position.
    per_thread<wave_array<float>> col_sigma, prev_sigma;
    per_thread<wave_array3<float>> node_c, node_cg;
    per_thread<std::vector<float>> run_break;
    // The kinematics of the last column's cells (col_sigma's value and k per
    // bin) and downstream nodes (Cp and Cg per bin), per frequency bin and
    // row, for the next column's upwind cells and upstream nodes; emptied at
    // the start of every march.
    wave_kin_memo cell_kin_kept, node_kin_kept;
    // Kinematics of the run's cells at the upwind peak period, by position
    // in the run (the same for every frequency bin: set once per run).
    std::vector<float> run_depth, run_c, run_sigma, run_wlen, run_slope;
    // Per cell j of the column being solved: how far breaking may take the
    // energy over the column, (H_up / H_on)^2 - 1, H_on the rms height at
    // which the breaking formula stops (a large value: no bound).
    std::vector<float> break_room;

    // ---- march flags --------------------------------------------------------------------
    float step_dx = 0.0f;  // length along i of the current march step, m
    int bref_pass = 0;     // 1 while the backward-reflection march runs
    int struct_met = 0;    // a structure of type 1..5 was met
    int fref_on = 0, bref_on = 0;

    // Where an opposing current blocked the waves in the march of the pass
    // (U_d + Cg <= 0): the cells (i, j) of the pass's forward grid and the
    // frequencies (Hz) whose energy stopped there; cleared by each march.
    std::vector<std::pair<int, int>> blocked_cells;
    std::vector<float> blocked_freqs;
    // Cells of the march whose wind-sea growth was held at a limit: the
    // action of a column at most 1 + tanh(h/5)/2 times the upwind one, the
    // height at most 1.5 times the upwind one (then set to sqrt 2 times it),
    // each per wave_growth_cap_length of the step.
    long growth_held_column = 0, growth_held_height = 0;

    wave_fref_cells fref_cells;
    wave_bref_cells bref_cells;
    wave_fields fields;
};

// Allocates every array of the state for an input grid of ni x nj cells,
// nf frequency and nd direction bins (each at most 50), nbref backward
// reflection cells and nobs observation and nest points; every value 0.
// The arrays are then shaped for a pass of ni x nj cells.
void wave_solver_allocate(wave_solver_state& s, int ni, int nj, int nf, int nd, int nbref, int nobs);

// Shapes the two-dimensional arrays for a pass of ncols_i columns of
// ncells_col cells (ni x nj or nj x ni of the allocation); values stay in
// memory as they are. Throws std::logic_error beyond the allocation.
void wave_solver_shape(wave_solver_state& s, int ncols_i, int ncells_col);

}  // namespace qel
