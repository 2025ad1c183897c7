#pragma once
// What the parts of the march share within one call of wave_propagate:
// the records, a view of the grid for the column routines, the column
// solve's context and the march's running values.
#include "control/gravity.hpp"
#include "control/math_constants.hpp"
#include "wave/column_solve.hpp"
#include "wave/wave_march.hpp"

namespace qel::march {

inline constexpr float theta0 = half_pi_f;     // bin angle offset
inline constexpr float land_depth = -2.0002f;  // the driver's marker depth of dry land

struct state {
    wave_solver_state& s;
    wave_grid& g;
    const wave_options& o;
    const march_record& r;
    march_work& w;
    wave_comp_grid cg;
    column_ctx col;
    int nI = 0, nJ = 0;      // columns and cells per column of the pass
    int k1 = 1, k2 = 0;      // active direction bins
    float period_nf = 0.0f;  // 1 / freq_bin(nf)
    int jmax = 0;            // cell of the largest height of the last derived column
    int nobs = 0;            // observation points; nest points follow them

    float& d(int i, int j) { return g.depth_wl(i, j); }
    float& H(int i, int j) { return s.fields.march_height(i, j); }
    float& eta(int i, int j) { return s.fields.march_setup(i, j); }
    // Scales the energy of cell j of the column and its spectrum by a.
    void scale_cell(int j, float a);
    void scale_spectrum(int j, float a);
};

// Visits the entries of a list indexed by column (first/next, 1-based
// entries, 0 ends) of column i in list order.
template <class F>
inline void each_in_column(const std::vector<int>& first, const std::vector<int>& next, int i, F f) {
    if (i < 1 || i >= static_cast<int>(first.size())) return;
    for (int n = first[static_cast<std::size_t>(i)]; n > 0; n = next[static_cast<std::size_t>(n)]) f(n);
}

// The fields of column ii from the column spectrum, with the stresses,
// setup, run-up, overtopping and energy flux.
void derive_column(state& m, int ii);
// Setup, run-up, smoothing after flooding and the last column (irs >= 2).
void setup_runup(state& m, int ii);
// Overtopping of the low structures ahead of column ii.
void overtop(state& m, int ii);
// The backward-reflection march.
void backward(state& m, int open_cols);
// Radiation stresses stored at column i_store from the spectrum with the
// depths of column i_depth.
void radstress(wave_solver_state& s, const wave_comp_grid& g, int i_store, int i_depth);

}  // namespace qel::march
