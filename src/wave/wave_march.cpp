// The wave propagation march: step control, the limiters of a solved
// column, structures, observation spectra and the end of the march.
#include "wave/wave_march.hpp"

#include <algorithm>
#include <cmath>

#include "control/fixed_format.hpp"
#include "wave/wave_console.hpp"
#include "wave/wave_march_detail.hpp"
#include "wave/wave_orient.hpp"

namespace qel {

namespace march {

// Changes the active bins of cell j only and leaves col_energy alone. The limiters that set the
// energy directly call it with the ratio of new to old energy, so that the spectrum keeps matching
// its total.
void state::scale_spectrum(int j, float a) {
    for (int f = 1; f <= s.nf; ++f)
        for (int k = k1; k <= k2; ++k) s.col_spectrum(j, f, k) *= a;
}
// Scales the energy and the spectrum together, for a caller such as structures that has a factor
// but has not written the new energy itself.
void state::scale_cell(int j, float a) {
    s.col_energy[static_cast<std::size_t>(j)] *= a;
    scale_spectrum(j, a);
}

}  // namespace march

namespace {

using namespace march;

// Grows v to n + 1 entries (1-based use) without shrinking.
template <class T>
void at_least(std::vector<T>& v, int n, const T& fill = T{}) {
    // Growing refills the whole vector and drops what it held; a vector that is already large
    // enough keeps its old values. Callers therefore have to reset entries they rely on.
    if (static_cast<int>(v.size()) < n + 1) v.assign(static_cast<std::size_t>(n) + 1, fill);
}

// Indexes `count` entries by their column of the pass, keeping list order:
// col(n) gives entry n's column (0: outside the pass) and row j.
template <class Where>
void index_by_column(std::vector<int>& first, std::vector<int>& next, std::vector<int>& row, int ncols,
                     int count, Where where) {
    at_least(first, ncols);
    // The heads are cleared on every call because at_least leaves a large enough vector as it was,
    // and an old head would lead into the list of an earlier pass.
    std::fill(first.begin(), first.end(), 0);
    at_least(next, count);
    at_least(row, count);
    for (int n = count; n >= 1; --n) {  // backwards: the first entry ends at the head
        int i = 0, j = 0;
        where(n, i, j);
        // An entry outside the pass is linked to no column, so its stale row and next values are
        // not reached from a head.
        if (i < 1 || i > ncols) continue;
        row[static_cast<std::size_t>(n)] = j;
        // Pushes entry n in front of its column's chain, with 0 as the end mark. With entries 1
        // and 3 in column 5, n = 3 gives next[3] = 0 and first[5] = 3, then n = 1 gives next[1] =
        // 3 and first[5] = 1, so the chain reads 1, 3, end.
        next[static_cast<std::size_t>(n)] = first[static_cast<std::size_t>(i)];
        first[static_cast<std::size_t>(i)] = n;
    }
}

// The cell of the pass of an input-grid cell (I, J); (0, 0) outside.
void pass_cell(const state& m, int I, int J, int& i, int& j) {
    const int imod = m.g.imod;
    const bool odd = imod == 1 || imod == 3;
    // The counts in m belong to the turned grid, so an odd number of quarter turns swaps them back
    // to input counts. A pass of 200 x 100 cells with imod = 1 comes from an input grid of 100 x
    // 200, and the range test below needs those input counts.
    const int ni_in = odd ? m.nJ : m.nI, nj_in = odd ? m.nI : m.nJ;
    i = j = 0;
    if (I < 1 || I > ni_in || J < 1 || J > nj_in) return;
    orient_cell(imod, ni_in, nj_in, I, J, i, j);
}

// Rebuilt for every call, since the lists are in input orientation and the column an entry falls
// in depends on imod and on the size of the pass.
void build_indices(state& m) {
    march_work& w = m.w;
    const march_record& r = m.r;
    index_by_column(w.struct_first, w.struct_next, w.struct_j, m.nI, static_cast<int>(r.structs.size()),
                    [&](int n, int& i, int& j) {
                        const auto& e = r.structs[static_cast<std::size_t>(n - 1)];
                        pass_cell(m, e.i, e.j, i, j);
                    });
    index_by_column(w.runup_first, w.runup_next, w.runup_j, m.nI, static_cast<int>(r.runup.size()),
                    [&](int n, int& i, int& j) {
                        const auto& e = r.runup[static_cast<std::size_t>(n - 1)];
                        pass_cell(m, e.i, e.j, i, j);
                    });
    index_by_column(w.over_first, w.over_next, w.over_j, m.nI, static_cast<int>(r.overtop.size()),
                    [&](int n, int& i, int& j) {
                        const auto& e = r.overtop[static_cast<std::size_t>(n - 1)];
                        pass_cell(m, e.i, e.j, i, j);
                    });
    // observation points 1..|kout|, then the nest points
    const int nobs = std::min(std::abs(m.o.kout), static_cast<int>(m.o.obs_cells.size()));
    const int nnest = std::min(m.o.inest, static_cast<int>(m.o.nest_points.size()));
    m.nobs = nobs;
    // The entry number is also the first index into obs_spectra when the densities are stored, so
    // points beyond its first extent are left out.
    const int npts = std::min(nobs + nnest, m.s.obs_spectra.n1());
    index_by_column(w.obs_first, w.obs_next, w.obs_j, m.nI, npts, [&](int n, int& i, int& j) {
        // Observation points take the slots first and nest points follow on. With nobs = 3, slot 3
        // is obs_cells[2] and slot 4 is nest_points[0].
        const wave_cell_ref& c = n <= nobs ? m.o.obs_cells[static_cast<std::size_t>(n - 1)]
                                           : m.o.nest_points[static_cast<std::size_t>(n - nobs - 1)];
        pass_cell(m, c.i, c.j, i, j);
    });
    // backward-reflection cells, already in the pass's cells; only as many
    // as there are kept spectra
    const int nbref =
        std::min({static_cast<int>(m.s.bref_cells.list.size()), bref_cells_max, m.s.bref_spectra.n1()});
    std::vector<int> unused;
    index_by_column(w.bref_first, w.bref_next, unused, m.nI, nbref, [&](int n, int& i, int& j) {
        const auto& e = m.s.bref_cells.list[static_cast<std::size_t>(n - 1)];
        // A row outside the column is turned into column 0, which index_by_column skips.
        i = e.j >= 1 && e.j <= m.nJ ? e.i : 0;
        j = e.j;
    });
}

// Second pass with a strong wind: the energy may grow along the column by
// at most fac = 1.02 + 0.001 U |sin(wind_dir)| per cell.
void wind_limiter(state& m, int i) {
    wave_solver_state& s = m.s;
    // A wind of 20 m/s blowing straight along the column gives fac = 1.02 + 0.02 = 1.04.
    const float fac = 1.02f + 0.001f * m.r.wind_speed * std::fabs(std::sin(m.r.wind_dir));
    auto E = [&](int j) -> float& { return s.col_energy[static_cast<std::size_t>(j)]; };
    auto copy_from = [&](int to, int from) {
        // The capped cell takes the neighbour's whole spectrum times fac instead of having its own
        // scaled down, so its spectral shape becomes the neighbour's as well.
        E(to) = fac * E(from);
        for (int f = 1; f <= s.nf; ++f)
            for (int k = m.k1; k <= m.k2; ++k) s.col_spectrum(to, f, k) = fac * s.col_spectrum(from, f, k);
    };
    // Runs upward so that a cell capped here is already the base for the next one, and a chain of
    // cells grows by fac at each link. The test E(j) >= 0.01 stands before the ratio and keeps its
    // divisor away from zero.
    for (int j = 1; j <= m.nJ - 1; ++j)
        if (std::sin(s.peak_dir_col[static_cast<std::size_t>(j + 1)]) > 0.0f && E(j + 1) >= 0.001f &&
            m.d(i, j) >= 1.0f && E(j) >= 0.01f && E(j + 1) / E(j) > fac)
            copy_from(j + 1, j);
    // The same cap for peak directions with a negative sine, run downward so that the limit again
    // passes on from cell to cell.
    for (int j = m.nJ; j >= 2; --j)
        if (std::sin(s.peak_dir_col[static_cast<std::size_t>(j - 1)]) < 0.0f && E(j - 1) >= 0.001f &&
            m.d(i, j) >= 1.0f && E(j) >= 0.01f && E(j - 1) / E(j) > fac)
            copy_from(j - 1, j);
    // behind a dry cell the height is held at 0.4 times the depth
    for (int j = 1; j <= m.nJ; ++j) {
        const float h = m.d(i, j);
        // Reads column i - 1, which is why the march calls this limiter from the second column on.
        if (m.d(i - 1, j) >= 0.01f || h < 0.1f) continue;
        const float x = std::sqrt(E(j)) / h;
        // As H = 4 sqrt(E), x > 0.1 means H > 0.4 h. With h = 2 m and E = 0.16, x is 0.2 and H is
        // 1.6 m; E becomes 0.04, H becomes 0.8 m, and the spectrum is multiplied by 0.01 / 0.04 =
        // 0.25.
        if (x > 0.1f) {
            E(j) = 0.01f * h * h;
            m.scale_spectrum(j, 0.01f / (x * x));
        }
    }
}

// Growth caps of a single-column step.
void growth_caps(state& m, int i) {
    wave_solver_state& s = m.s;
    const bool wind = m.r.wind_speed >= 0.1f;
    for (int j = 1; j <= m.nJ; ++j) {
        if (m.d(i, j) < 0.01f) continue;
        float& E = s.col_energy[static_cast<std::size_t>(j)];
        const float H = 4.0f * std::sqrt(E);
        if (!wind) {
            if (i == 1) continue;
            const float Hp = m.H(i - 1, j);
            // Without wind a height that grew by 15 % or more is put back to sqrt(1.32), about
            // 1.149, times that of the previous column. For Hp = 1 m and H = 1.3 m the spectrum
            // factor is 1.32 / 1.69 = 0.78. Heights below 0.5 m on either side are left as solved.
            if (H >= 0.5f && Hp >= 0.5f && H / Hp >= 1.15f) {
                const float r = H / Hp;
                E = 1.32f * (Hp / 4.0f) * (Hp / 4.0f);
                m.scale_spectrum(j, 1.32f / (r * r));
            }
        } else if (i == 1) {
            if (m.o.ibnd != 0) continue;
            const float hin = s.inc_height[static_cast<std::size_t>(j)];
            const float r = 4.0f * std::sqrt(std::max(E, 1.0e-15f)) / hin;
            // In the first column the reference is the incident height, and a cell at 1.2 times it
            // or more goes back to the incident height itself, not to the threshold. With hin = 1
            // m and H = 1.5 m the spectrum is multiplied by 1 / 2.25.
            if (hin > 0.0f && r >= 1.2f) {
                E = (hin / 4.0f) * (hin / 4.0f);
                m.scale_spectrum(j, 1.0f / (r * r));
            }
        } else {
            // Energies below this limit, heights under about 0.013 m, are not capped; the test
            // also keeps H above zero for the division below.
            if (E < 1.0e-5f) continue;
            const float Hp = m.H(i - 1, j);
            if (Hp / H > 0.85f) continue;
            // The reference height is the previous column's, except where that is too small to
            // give a meaningful ratio: under 0.012 m in a wet cell it is raised to 0.012 m,
            // provided the present depth is at least 0.1 m, and behind a dry cell it is 0.5 m.
            float Hr = Hp;
            if (m.d(i - 1, j) >= 0.01f) {
                if (Hp < 0.012f) {
                    if (m.d(i, j) < 0.1f) continue;
                    Hr = 0.012f;
                }
            } else {
                Hr = 0.5f;
            }
            // H / Hr >= 1.5 gives H = sqrt(2) Hr per 300 m of the column
            const float p = wave_growth_cap_power(m.g.dx_c(i, 1));
            const float r = H / Hr;
            // The power p fits both the threshold and the capped height to the cell size. With p =
            // 1, Hr = 1 m and H = 2 m, r = 2 passes 1.5, E falls from 0.25 to 2 / 16 = 0.125 and
            // the spectrum is halved to match.
            if (r >= std::pow(1.5f, p)) {
                const float e2 = std::pow(2.0f, p);
                E = e2 * (Hr / 4.0f) * (Hr / 4.0f);
                m.scale_spectrum(j, e2 / (r * r));
                ++s.growth_held_height;
            }
        }
    }
}

// Block cells of code 2 take the spectrum of their wet neighbour.
void block_fill(state& m, int i) {
    wave_solver_state& s = m.s;
    const wave_array<int>& ct = m.g.cell_type;
    auto take = [&](int j, int from) {
        s.col_energy[static_cast<std::size_t>(j)] = s.col_energy[static_cast<std::size_t>(from)];
        for (int f = 1; f <= s.nf; ++f)
            for (int k = m.k1; k <= m.k2; ++k) s.col_spectrum(j, f, k) = s.col_spectrum(from, f, k);
    };
    // The four cells at either end of the column are left alone.
    for (int j = 5; j <= m.nJ - 4; ++j) {
        if (ct(i, j) != 2) continue;
        // A dry cell on one side means the spectrum is taken from the cell on the other side.
        if (ct(i, j + 1) == 0) take(j, j - 1);
        if (ct(i, j - 1) == 0) take(j, j + 1);
    }
}

// The first cell takes the second's values when their mean wave numbers
// differ by more than 5 %.
void first_cell_check(state& m) {
    wave_solver_state& s = m.s;
    if (m.nJ < 2) return;
    double m1 = 0.0, m2 = 0.0;
    for (int f = 1; f <= s.nf; ++f)
        for (int k = m.k1; k <= m.k2; ++k) {
            m1 += s.kwav(1, f, k);
            m2 += s.kwav(2, f, k);
        }
    // Both sums run over the same bins, so their ratio is the ratio of the means. A zero sum in
    // cell 2 leaves cell 1 as it is and avoids the division. A ratio of 1.04 changes nothing, one
    // of 1.08 makes cell 1 a copy of cell 2.
    if (m2 == 0.0 || std::fabs(static_cast<float>(m1 / m2) - 1.0f) <= 0.05f) return;
    for (int f = 1; f <= s.nf; ++f)
        for (int k = m.k1; k <= m.k2; ++k) {
            s.kwav(1, f, k) = s.kwav(2, f, k);
            s.col_spectrum(1, f, k) = s.col_spectrum(2, f, k);
        }
    s.col_energy[1] = s.col_energy[2];
}

// Energy factor 1 / fac of the structure cells of column ii.
void structures(state& m, int ii) {
    wave_solver_state& s = m.s;
    const wave_grid& g = m.g;
    each_in_column(m.w.struct_first, m.w.struct_next, ii, [&](int n) {
        const march_struct& e = m.r.structs[static_cast<std::size_t>(n - 1)];
        const int j = m.w.struct_j[static_cast<std::size_t>(n)];
        // D is the cell size along the input grid's i axis in every orientation: after an odd
        // number of quarter turns that axis runs along the computational j.
        const float D = (g.imod == 0 || g.imod == 2) ? g.dx_c(ii, 1) : g.dy_c(j, 1);
        float fac = 1.0f;
        if (e.type >= 1 && e.type <= 5) {
            s.struct_met = 1;
            // Rounds the cell's direction to the nearest bin: the expression is (theta0 +
            // direction) / dth + 0.5, cut to an integer. A sum of 2.6 dth gives 3.1 and so bin 3.
            // The clamp keeps the index within the active bins.
            const int kd = std::clamp(
                static_cast<int>((theta0 + s.cell_dir[static_cast<std::size_t>(j)] - s.dth) / s.dth + 1.5f),
                m.k1, m.k2);
            // The period comes from the column before because this one is derived only after its
            // structures are treated; the first column uses the peak period.
            const float T = ii > 1 ? s.fields.wave_period(ii - 1, j) : s.peak_period;
            int fb = 1;
            float best = std::fabs(s.freq_bin[1] - 1.0f / T);
            // Finds the frequency bin nearest to 1 / T; the strict comparison keeps the lower bin
            // on a tie.
            for (int f = 2; f <= s.nf; ++f)
                if (std::fabs(s.freq_bin[static_cast<std::size_t>(f)] - 1.0f / T) < best) {
                    best = std::fabs(s.freq_bin[static_cast<std::size_t>(f)] - 1.0f / T);
                    fb = f;
                }
            const float k = std::fabs(s.kwav(j, fb, kd));
            const float x = std::min(k * m.d(ii, j), 10.0f);
            const float a = k * D * std::tanh(x);
            // With k = 0.1 per m, D = 10 m and a depth of 50 m, x is 5 and tanh(x) is nearly 1, so
            // a is about 1, fac about 2, and the cell keeps half its energy.
            fac = 1.0f + a * a;
        } else if (e.type == 6 || e.type == 7) {
            // transmission past a breakwater: Kt = 0.64 (H/D)^0.31 + 0.4 v+ / (H + 0.01)
            const float H = ii > 1 ? m.H(ii - 1, j) : s.hs_in;
            const float Kt = std::clamp(
                0.64f * std::pow(H / D, 0.31f) + 0.4f * std::max(e.value, 0.0f) / (H + 0.01f), 0.01f, 0.99f);
            // Kt is a ratio of heights and energy goes with the square of height, hence the
            // square. Kt = 0.5 gives fac = 4.
            fac = 1.0f / (Kt * Kt);
            const float Hrel = 4.0f * std::sqrt(s.col_energy[static_cast<std::size_t>(j)]) / (H + 0.01f);
            // Where the solved height is already close to or above the incoming one, this factor
            // replaces the transmission one. Hrel cancels when it is applied, so the height ends
            // at (H + 0.01) / sqrt(1.25), about 0.89 of the incoming height; for type 7 the
            // divisor is sqrt(1.5), giving about 0.82.
            if (e.type == 6 && Hrel > 0.9f) fac = 1.25f * Hrel * Hrel;
            if (e.type == 7 && Hrel > 1.01f) fac = 1.5f * Hrel * Hrel;
        } else {
            // Leaves only this entry, which has a type that does not act on the energy here.
            return;
        }
        m.scale_cell(j, 1.0f / fac);
    });
}

// Spectral densities of the observation and nest points of column ii.
void observations(state& m, int ii) {
    // Dividing each bin's energy by its frequency width and by the direction step turns it into a
    // density. The march calls this after structures, so a point in a structure cell records the
    // reduced spectrum.
    wave_solver_state& s = m.s;
    each_in_column(m.w.obs_first, m.w.obs_next, ii, [&](int p) {
        const int j = m.w.obs_j[static_cast<std::size_t>(p)];
        for (int f = 1; f <= s.nf; ++f)
            for (int k = m.k1; k <= m.k2; ++k)
                s.obs_spectra(p, f, k) =
                    s.col_spectrum(j, f, k) / s.freq_width[static_cast<std::size_t>(f)] / s.dth;
    });
}

// The spectra and energies of the active bins: dst := src.
void copy_spectra(state& m, wave_array3<float>& dst, const wave_array3<float>& src) {
    for (int k = m.k1; k <= m.k2; ++k)
        for (int f = 1; f <= m.s.nf; ++f)
            for (int j = 1; j <= m.nJ; ++j) dst(j, f, k) = src(j, f, k);
}

}  // namespace

void wave_propagate(wave_solver_state& s, wave_grid& g, const wave_options& o, const march_record& r,
                    march_work& w, int open_cols) {
    // The largest working depth of the pass, never below 0, is handed to the grid view that the
    // column solve and the derivations share.
    float dmax = 0.0f;
    for (int j = 1; j <= s.ncells_col; ++j)
        for (int i = 1; i <= s.ncols_i; ++i) dmax = std::max(dmax, g.depth_wl(i, j));
    // The members are initialised in their declared order, and column_ctx is given m.cg, so the
    // grid view has to stay ahead of the column context in state.
    state m{s,
            g,
            o,
            r,
            w,
            wave_comp_grid{g.depth_wl, g.dx_c, g.dy_c, g.cell_type, dmax},
            column_ctx{s, m.cg, o, w.col, g.dx, r.wind_speed, r.wind_dir}};
    m.nI = s.ncols_i;
    m.nJ = s.ncells_col;
    m.k1 = s.dir_first;
    m.k2 = s.dir_last;
    m.period_nf = 1.0f / s.freq_bin[static_cast<std::size_t>(s.nf)];
    const int nI = m.nI, nJ = m.nJ;

    // start of the call: work rows, the codes as they stand, reset fields
    at_least(w.hs_mean, nJ + 1);
    at_least(w.hs_smooth, nJ + 1);
    at_least(w.t_row, nJ + 1);
    at_least(w.u_row, nJ + 1);
    at_least(w.bref_at, nJ + 1);
    // Reallocated only when the buffer holds too few cells in total; a smaller or differently
    // shaped pass just reshapes it.
    if (w.type_copy.size() < static_cast<std::size_t>(nI) * static_cast<std::size_t>(nJ))
        w.type_copy.allocate(nI, nJ);
    w.type_copy.reshape(nI, nJ);
    for (int j = 1; j <= nJ; ++j)
        for (int i = 1; i <= nI; ++i) w.type_copy(i, j) = g.cell_type(i, j);
    wave_fields& fl = s.fields;
    fl.march_height.fill(0.0f);
    fl.wave_period.fill(m.period_nf);
    fl.wave_dir.fill(0.0f);
    fl.march_setup.fill(0.0f);
    fl.refl_height.fill(0.0f);
    fl.refl_period.fill(0.0f);
    fl.refl_dir.fill(0.0f);
    s.obs_spectra.fill(0.0f);
    // The second pass of a two-pass record must find what the first one left in the kept fields,
    // so they are reset only for a single or a first pass.
    if (r.npass < 2) {
        fl.kept_height.fill(0.0f);
        fl.kept_period.fill(m.period_nf);
        fl.kept_dir.fill(0.0f);
    }
    for (int j = 1; j <= nJ; ++j) {
        s.hq_mean[static_cast<std::size_t>(j)] = s.hs_in;
        w.hs_mean[static_cast<std::size_t>(j)] = s.hs_in;
        w.hs_smooth[static_cast<std::size_t>(j)] = s.hs_in;
    }
    w.wetting = 0;
    s.blocked_cells.clear();
    s.blocked_freqs.clear();
    s.growth_held_column = s.growth_held_height = 0;
    // room for the incident spectrum of every backward-reflection cell of the pass
    const int nbref = std::min(static_cast<int>(s.bref_cells.list.size()), bref_cells_max);
    // Has to come before build_indices, which limits the backward-reflection entries to the
    // spectra there is room for.
    if (s.bref_on == 1 && s.bref_spectra.n1() < nbref)
        s.bref_spectra.allocate(nbref, s.bref_spectra.n2(), s.bref_spectra.n3());
    build_indices(m);
    // nothing kept from another march: the bins or the fields may differ
    s.cell_kin_kept.shape(s.nf, nJ, m.k2 - m.k1 + 1, 2);
    // Node lines get one row more than cells, since nJ cells in a column have nJ + 1 bounding
    // nodes.
    s.node_kin_kept.shape(s.nf, nJ + 1, m.k2 - m.k1 + 1, 2);

    int shore_seen = 0;
    int i = 1, step = 1;
    m.jmax = nJ / 2;
    for (;;) {
        wave_solve_column(m.col, i, open_cols);
        if (r.npass >= 2 && i >= 2 && r.wind_speed >= 3.0f) wind_limiter(m, i);
        // The caps compare with the height of column i - 1, which is not yet derived when a step
        // has jumped over it, so longer steps go without them.
        if (step == 1) growth_caps(m, i);
        if (r.block_cells) block_fill(m, i);
        first_cell_check(m);
        if (step > 1) {
            // the solved column becomes the end of a linear interpolation
            // from the last derived one: prev holds the increment per column
            const float inv = 1.0f / static_cast<float>(step);
            for (int k = m.k1; k <= m.k2; ++k)
                for (int f = 1; f <= s.nf; ++f)
                    for (int j = 1; j <= nJ; ++j) {
                        // Turns the two arrays into a start value and an increment. With step = 4,
                        // a last derived value of 2.0 and a solved one of 3.0, col_spectrum
                        // becomes 2.0 and prev_spectrum 0.25, and the loop below then yields 2.25,
                        // 2.5, 2.75 and 3.0.
                        const float solved = s.col_spectrum(j, f, k);
                        s.col_spectrum(j, f, k) = s.prev_spectrum(j, f, k);
                        s.prev_spectrum(j, f, k) = (solved - s.prev_spectrum(j, f, k)) * inv;
                    }
            for (int j = 1; j <= nJ; ++j) {
                const float solved = s.col_energy[static_cast<std::size_t>(j)];
                s.col_energy[static_cast<std::size_t>(j)] = s.prev_energy[static_cast<std::size_t>(j)];
                s.prev_energy[static_cast<std::size_t>(j)] =
                    (solved - s.prev_energy[static_cast<std::size_t>(j)]) * inv;
            }
        }
        // Handles every column the step covers, in order, because structures reads the period and
        // height of column ii - 1. For a single step it runs once with ii = i.
        for (int ii = i - step + 1; ii <= i; ++ii) {
            if (step > 1) {
                for (int k = m.k1; k <= m.k2; ++k)
                    for (int f = 1; f <= s.nf; ++f)
                        for (int j = 1; j <= nJ; ++j) s.col_spectrum(j, f, k) += s.prev_spectrum(j, f, k);
                for (int j = 1; j <= nJ; ++j)
                    s.col_energy[static_cast<std::size_t>(j)] += s.prev_energy[static_cast<std::size_t>(j)];
            }
            structures(m, ii);
            observations(m, ii);
            const std::string line = wave_line("Column ", ii);
            wave_print_logged({line});
            derive_column(m, ii);
        }
        // Replaces the increments, if any, by the finished column, after structures and
        // derive_column have had their effect on it, as the starting point of the next step.
        copy_spectra(m, s.prev_spectrum, s.col_spectrum);
        std::copy(s.col_energy.begin() + 1, s.col_energy.begin() + nJ + 1, s.prev_energy.begin() + 1);

        // end of the march: the last column, or the waves died out past the middle
        if (i >= nI || (m.H(i, m.jmax) < 1.0e-15f && i >= nI / 2)) break;

        // step control
        step = 1;
        s.step_dx = 0.0f;
        // Once a dry or breaking cell has been met the flag stays set, and the rest of the march
        // goes column by column. Cells outside the domain and the first and last rows do not
        // count.
        if (shore_seen == 0) {
            for (int j = 2; j <= nJ - 1; ++j)
                if (g.cell_type(i, j) != -1 && (m.d(i, j) < 0.01f || fl.break_flag(i, j) == 1)) {
                    shore_seen = 1;
                    break;
                }
            if (shore_seen == 0) {
                const int fsc = r.first_struct_col;
                // A current changes the waves' action from column to column:
                // a step never passes over a column where one acts.
                const auto current = [&](int c) {
                    for (int j = 1; j <= nJ; ++j)
                        if (std::sqrt(s.cell_u(c, j) * s.cell_u(c, j) + s.cell_v(c, j) * s.cell_v(c, j)) >=
                            0.01f)
                            return true;
                    return false;
                };
                if (i + 2 <= nI && i + 2 < fsc && !current(i) && !current(i + 1)) {
                    // Each further deep column lengthens the step by one, and the last one
                    // accepted is the one the march lands on: if columns i + 2 to i + 4 pass, step
                    // is 4. The first column that is shallow, carries a current or reaches the
                    // structure limit ends the search.
                    for (int c = i + 2; c <= nI && c < fsc; ++c) {
                        bool deep = !current(c);
                        for (int j = 2; j <= nJ - 1 && deep; ++j) {
                            // A cell outside the domain counts as 10 m, below the 25 m needed, so
                            // a column with one in its inner rows is not stepped over.
                            const float h = g.cell_type(c, j) == -1 ? 10.0f : m.d(c, j);
                            deep = h >= 25.0f;
                        }
                        if (!deep) break;
                        ++step;
                    }
                    // The limit of ten columns holds only with wind; in calm conditions the length
                    // limit of 250 m further down bounds the step.
                    if (step > 10 && r.wind_speed >= 0.1f) step = 10;
                }
                if (r.wind_speed >= 10.0f) {
                    const float dmin = s.col_min_depth[static_cast<std::size_t>(i)];
                    // never longer than the look-ahead allows
                    step = std::min(step, dmin >= 30.0f ? 3 : 2);
                    // In strong wind longer steps need at least 20 m of water in the present
                    // column and at least 20 columns behind: 35 m allows three columns, 25 m two,
                    // 15 m one.
                    if (dmin < 20.0f || i < 20) step = 1;
                }
            }
        }
        step = std::max(1, std::min(step, nI - i));
        bool single = false;
        for (int c = i; c <= i + step - 1; ++c) {
            s.step_dx += g.dx_c(c, 1);
            // Cuts the step so that it spans no more than 250 m. With 100 m columns and step = 5
            // the sum passes 250 at the third column, falls back to 200, and step becomes 2. If
            // the first column alone is longer, as with 300 m, its length is put back and a single
            // step is taken.
            if (s.step_dx > 250.0f && step > 1) {
                s.step_dx -= g.dx_c(c, 1);
                step = c - i;
                if (step < 1) {
                    step = 1;
                    s.step_dx += g.dx_c(c, 1);
                    single = true;
                }
                break;
            }
        }
        if (single) {
            ++i;
            continue;
        }
        const int iold = i;
        i += step;
        if (step > 1)
            for (int j = 1; j <= nJ; ++j) fl.wave_period(iold + step - 1, j) = fl.wave_period(iold, j);
    }

    // Starts only when the forward loop has ended, and needs both the switch and at least one
    // listed cell.
    if (s.bref_on == 1 && !s.bref_cells.list.empty()) backward(m, open_cols);
}

}  // namespace qel
