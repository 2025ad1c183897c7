// Allocation and per-pass shape of the wave solver state.
#include "wave/wave_solver_state.hpp"

#include <algorithm>
#include <stdexcept>

namespace qel {

namespace {

// Cell fields of the pass: ncols_i x ncells_col.
template <class F>
void for_cell_fields(wave_solver_state& s, F f) {
    wave_fields& w = s.fields;
    // One braced list deduces one pointer type, so the int arrays break_flag and kept_flag cannot
    // join it; both functions below handle them separately. A float cell field left out here would
    // be neither allocated nor reshaped.
    for (auto* a :
         {&w.march_height, &w.wave_period,  &w.wave_dir,    &w.break_diss, &w.kept_height, &w.kept_period,
          &w.kept_dir,     &w.kept_diss,    &w.refl_height,  &w.refl_period, &w.refl_dir,   &w.wave_height, &w.swell_height,
          &w.sea_height,   &w.swell_period, &w.sea_period,  &w.swell_dir,  &w.sea_dir,     &w.march_setup,
          &s.cell_u,       &s.cell_v,       &s.wind_u,      &s.wind_v,     &s.mud_field,   &s.fric_field})
        f(*a);
}
// Node fields of the pass: (ncols_i + 1) x (ncells_col + 1).
template <class F>
void for_node_fields(wave_solver_state& s, F f) {
    wave_fields& w = s.fields;
    for (auto* a : {&w.rs_xx, &w.rs_xy, &w.rs_yy, &w.rs_grad_x, &w.rs_grad_y, &w.eflux_x, &w.eflux_y,
                    &s.node_depth, &s.node_u, &s.node_v})
        f(*a);
}

}  // namespace

// Checks the sizes before touching the state, so a throw leaves it as it was.
void wave_solver_allocate(wave_solver_state& s, int ni, int nj, int nf, int nd, int nbref, int nobs) {
    // Frequencies: a spectrum file's 50 and the three bins the driver may add.
    if (ni < 1 || nj < 1 || nf < 1 || nf > wave_bins_max + 3 || nd < 1 || nd > wave_bins_max || nbref < 0 ||
        nobs < 0)
        throw std::logic_error("wave_solver_allocate: sizes out of range");
    // A pass may be turned, so arrays along a column must fit the longer side: a 4 x 3 grid needs
    // room for 4 cells either way.
    const int nmax = std::max(ni, nj);
    const int nb = wave_bins_max;  // direction bins: the working bins may be regrouped up to 50
    s.ncells_max = nmax;
    s.cells_alloc = ni * nj;
    s.nf = nf;
    s.nd = nd;

    // Bins count from 1 and element 0 is spare: 50 + 3 + 1 = 54 entries give indices 1..53.
    s.freq_bin.assign(wave_bins_max + 4, 0.0f);
    s.freq_width.assign(wave_bins_max + 4, 0.0f);
    s.dir_angle.assign(nb + 1, 0.0f);
    s.dir_cos.assign(nb + 1, 0.0f);
    s.dir_sin.assign(nb + 1, 0.0f);
    s.wind_spread.assign(nb + 1, 0.0f);
    s.bnd_weight.assign(nmax + 1, 0.0f);
    s.nest_shift.assign(nmax + 1, 0.0f);
    s.col_depthvar.assign(nmax + 1, 0);
    s.col_min_depth.assign(nmax + 1, 0.0f);

    for_cell_fields(s, [&](wave_array<float>& a) { a.allocate(ni, nj); });
    s.fields.break_flag.allocate(ni, nj);
    s.fields.kept_flag.allocate(ni, nj);
    for_node_fields(s, [&](wave_array<float>& a) { a.allocate(ni + 1, nj + 1); });

    // The frequency extent is exactly nf, so s.nf must not rise above it before the next
    // allocation; directions have all 50 whatever nd is.
    s.col_spectrum.allocate(nmax, nf, nb);
    s.prev_spectrum.allocate(nmax, nf, nb);
    s.kwav.allocate(nmax + 1, nf, nb);
    s.col_energy.assign(nmax + 1, 0.0f);
    s.freq_energy.allocate(nmax, nf);
    s.prev_energy.assign(nmax + 1, 0.0f);
    // A count of 0 still gets one entry, so the array is never empty.
    s.obs_spectra.allocate(std::max(nobs, 1), nf, nb);
    s.bref_spectra.allocate(std::max(nbref, 1), nf, nb);
    s.col_action.allocate(nmax, nb);

    for (auto* v : {&s.inc_height, &s.cell_dir, &s.peak_dir_col, &s.last_col_height, &s.cell_freq, &s.hq_mean,
                    &s.runup_coef, &s.run_depth, &s.run_c, &s.run_sigma, &s.run_wlen, &s.run_slope})
        v->assign(nmax + 1, 0.0f);
    // Must follow the loop above, which also sets runup_coef to 0.
    s.runup_coef.assign(nmax + 1, 1.0f);
    s.run_break.assign(nmax + 1, 0.0f);
    // Starts without a bound, since 0 would mean H_up = H_on, with no room left for breaking.
    s.break_room.assign(nmax + 1, wave_break_room_none);
    s.col_sigma.allocate(nmax, nb);
    s.prev_sigma.allocate(nmax, nb);
    s.node_c.allocate(nmax + 1, 2, nb);
    s.node_cg.allocate(nmax + 1, 2, nb);

    s.step_dx = 0.0f;
    s.bref_pass = s.struct_met = s.fref_on = s.bref_on = 0;
    // Needs ncells_max and cells_alloc, set above, for its check.
    wave_solver_shape(s, ni, nj);
}

void wave_solver_shape(wave_solver_state& s, int ncols_i, int ncells_col) {
    // Both limits are needed. On a 4 x 3 allocation (12 cells, 20 nodes) a 12 x 1 pass has 12
    // cells but 26 nodes; the longest-side limit rejects it.
    if (ncols_i < 1 || ncells_col < 1 || std::max(ncols_i, ncells_col) > s.ncells_max ||
        static_cast<long>(ncols_i) * ncells_col > s.cells_alloc)
        throw std::logic_error("wave_solver_shape: pass larger than the allocation");
    s.ncols_i = ncols_i;
    s.ncells_col = ncells_col;
    // With i fastest, cell (1, 2) sits at offset 4 in a 4 x 3 pass but at 3 in a 3 x 4 one, so
    // fields must be refilled after a turn.
    for_cell_fields(s, [&](wave_array<float>& a) { a.reshape(ncols_i, ncells_col); });
    s.fields.break_flag.reshape(ncols_i, ncells_col);
    s.fields.kept_flag.reshape(ncols_i, ncells_col);
    for_node_fields(s, [&](wave_array<float>& a) { a.reshape(ncols_i + 1, ncells_col + 1); });
}

}  // namespace qel
