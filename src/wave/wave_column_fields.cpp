// The wave fields of a derived column: height with the depth-limited
// breaking test, breaking flags near the shoreline, peak period, mean
// direction, swell and sea, the incident height under wind, the radiation
// stresses and the energy flux.
#include <algorithm>
#include <cmath>

#include "control/fixed_format.hpp"
#include "control/gravity.hpp"
#include "control/math_constants.hpp"
#include "control/team_region.hpp"
#include "wave/wave_console.hpp"
#include "wave/wave_flow_formulas.hpp"
#include "wave/wave_march_detail.hpp"

namespace qel {

namespace march {

namespace {

// Swell (bins 1..split) and sea (split+1..nf) of cell j: height, period
// m0/m1 and mean direction (degrees), combined with the first pass's in a
// second pass.
void partitions(state& m, int ii, int j) {
    wave_solver_state& s = m.s;
    wave_fields& fl = s.fields;
    const int nf = s.nf;
    const float fp = s.cell_freq[static_cast<std::size_t>(j)];
    int split = nf;
    // With the peak above 0.09 Hz the swell runs up to and including the first bin above 0.09 Hz.
    // Bins of 0.07, 0.08, 0.09, 0.10 and 0.11 with the peak at 0.11 give split = 4, so only the
    // last bin is sea.
    if (fp > 0.09f) {
        for (int f = 1; f <= nf; ++f)
            if (s.freq_bin[static_cast<std::size_t>(f)] > 0.09f) {
                split = f;
                break;
            }
        // When even the lowest bin lies above 0.09 Hz there is no swell: split = 0 makes the swell
        // range empty and every bin sea.
        if (split == 1) split = 0;
    } else {
        split = 1;
        // The exact comparison works because derive_column copied fp from freq_bin. One more bin
        // joins the swell if it is at or below 0.11 Hz and a bin is still left for the sea: a peak
        // at 0.08 in bins 0.07, 0.08, 0.09, ... gives split 2, then 3.
        for (int f = 1; f <= nf; ++f)
            if (s.freq_bin[static_cast<std::size_t>(f)] == fp) split = f;
        if (split + 1 < nf && s.freq_bin[static_cast<std::size_t>(split + 1)] <= 0.11f) ++split;
    }
    auto part = [&](int f1, int f2, float t_none, float& H, float& T, float& D) {
        float E = 0.0f, M = 0.0f, sx = 0.0f, sy = 0.0f;
        for (int f = f1; f <= f2; ++f) {
            E += s.freq_energy(j, f);
            M += s.freq_bin[static_cast<std::size_t>(f)] * s.freq_energy(j, f);
            for (int k = m.k1; k <= m.k2; ++k) {
                sx += s.col_spectrum(j, f, k) * s.dir_cos[static_cast<std::size_t>(k)];
                sy += s.col_spectrum(j, f, k) * s.dir_sin[static_cast<std::size_t>(k)];
            }
        }
        H = 4.0f * std::sqrt(E);
        // The period needs E above 1e-4, which is a height of 0.04 m; below that, or for an empty
        // bin range, t_none stands in and M is not divided by.
        T = E > 1.0e-4f ? E / M : t_none;
        D = std::atan2(sy, sx) / deg2rad_f;
    };
    auto store = [&](wave_array<float>& fh, wave_array<float>& ft, wave_array<float>& fd, float H, float T,
                     float D) {
        if (m.r.npass <= 1) {
            fh(ii, j) = H;
            ft(ii, j) = T;
            fd(ii, j) = D;
            return;
        }
        // with the first pass's values, its direction turned by 180 degrees
        const float Ho = fh(ii, j), To = ft(ii, j), Do = (fd(ii, j) + 180.0f) * deg2rad_f;
        const float H2 = H * H, Ho2 = Ho * Ho;
        // Energies add, not heights: 0.3 m and 0.4 m give 0.5 m.
        fh(ii, j) = std::sqrt(H2 + Ho2);
        // Periods are weighted by height squared. The 0.01 keeps the quotient defined when both
        // heights are 0 and pulls the result down a little: 8 s at 0.4 m with 4 s at 0.3 m gives
        // 1.64 / 0.26 = 6.3 s.
        ft(ii, j) = (To * Ho2 + T * H2) / (H2 + 0.01f + Ho2);
        fd(ii, j) = std::atan2(H2 * std::sin(D * deg2rad_f) + Ho2 * std::sin(Do),
                               H2 * std::cos(D * deg2rad_f) + Ho2 * std::cos(Do)) /
                    deg2rad_f;
    };
    float H, T, D;
    part(1, split, 10.0f, H, T, D);
    store(fl.swell_height, fl.swell_period, fl.swell_dir, H, T, D);
    part(split + 1, nf, 1.0f, H, T, D);
    store(fl.sea_height, fl.sea_period, fl.sea_dir, H, T, D);
}

// Incident height along the column under wind, lowered in shallow cells.
void incident_height(state& m, int ii) {
    wave_solver_state& s = m.s;
    const int n = m.nJ;
    // The lowered heights go to a work row first, so that each cell reads its neighbours'
    // unchanged inc_height whatever the order of the cells.
    std::vector<float>& t = m.w.t_row;
    auto inc = [&](int j) { return s.inc_height[static_cast<std::size_t>(j)]; };
    for (int j = 1; j <= n; ++j) {
        float v;
        if (m.d(ii, j) > 2.5f) {
            v = inc(j);
        } else {
            // Divisor for cells of 2.5 m depth or less. It is 1 at 2.5 m, so the height does not
            // jump there, 1.67 at 0.5 m and about 2 at the 0.01 m floor, which also covers
            // negative depths.
            const float r = 5.0f / (std::max(m.d(ii, j), 0.01f) + 2.5f);
            if (j == 1) {
                v = n >= 2 ? inc(2) / r : inc(1) / r;
            } else if (j == n) {
                v = inc(j - 1) / r;
            } else {
                // The order of the tests matters. Two neighbours under 0.5 m give 0, two of at
                // least 2.5 m keep the full height without the divisor, and a single deep one
                // averages the cell with its other neighbour before dividing.
                const float dl = m.d(ii, j - 1), dr = m.d(ii, j + 1);
                if (dl < 0.5f && dr < 0.5f)
                    v = 0.0f;
                else if (dl >= 2.5f && dr >= 2.5f)
                    v = inc(j);
                else if (dl >= 2.5f)
                    v = 0.5f * (inc(j) + inc(j + 1)) / r;
                else if (dr >= 2.5f)
                    v = 0.5f * (inc(j) + inc(j - 1)) / r;
                else
                    v = (inc(j - 1) + inc(j) + inc(j + 1)) / 3.0f / r;
            }
        }
        t[static_cast<std::size_t>(j)] = v;
    }
    // A single cell has no neighbour to smooth with, and the end formulas below would read t[2].
    if (n < 2) {
        s.inc_height[1] = t[1];
        return;
    }
    for (int j = 2; j <= n - 1; ++j)
        s.inc_height[static_cast<std::size_t>(j)] =
            (t[static_cast<std::size_t>(j - 1)] + t[static_cast<std::size_t>(j)] +
             t[static_cast<std::size_t>(j + 1)]) /
            3.0f;
    s.inc_height[1] = (t[1] + t[2]) / 2.0f;
    s.inc_height[static_cast<std::size_t>(n)] =
        (t[static_cast<std::size_t>(n)] + t[static_cast<std::size_t>(n - 1)]) / 2.0f;
}

}  // namespace

// Works on column ii in a fixed order. Breaking comes first, because it scales the spectrum from
// which the periods, directions, stresses and flux are then taken. It also reads cell_dir as the
// previous column left it, before step 2 overwrites it with this column's direction.
void derive_column(state& m, int ii) {
    wave_solver_state& s = m.s;
    wave_fields& fl = s.fields;
    const wave_grid& g = m.g;
    const int n = m.nJ;
    const int nf = s.nf;

    // 1. heights, the depth-limited breaking test and the shoreline flag
    float hmax = 0.0f, hsum = 0.0f;
    int count = 0;
    // Fallback row of the highest wave, kept when every cell of the column is skipped as dry.
    m.jmax = n / 2;
    for (int j = 1; j <= n; ++j) {
        if (m.d(ii, j) < 0.01f) continue;
        float H = 4.0f * std::sqrt(std::max(s.col_energy[static_cast<std::size_t>(j)], 1.0e-15f));
        bool breaking = false;
        if (ii >= 2) {
            // breaker height Hb(h, k) at the bin nearest to the upwind column's direction
            const float dir = s.cell_dir[static_cast<std::size_t>(j)];
            // Adding 1.5 before the cast rounds to the nearest bin, as bin k stands for theta0 +
            // dir = k dth: a quotient (theta0 + dir) / dth of 18.3 becomes 18.8 and is cut to 18.
            // The clamp keeps the result within the marched bins.
            const int kd = std::clamp(static_cast<int>((theta0 + dir - s.dth) / s.dth + 1.5f), m.k1, m.k2);
            // at the record's peak bin; under wind at the cell's own (the
            // higher on ties): the record's would hold a growing wind sea at
            // the steepness of the incident frequency
            int fpk = std::clamp(s.peak_bin, 1, nf);
            if (m.r.wind_speed >= 0.1f) {
                float best = 0.0f;
                for (int f = nf; f >= 1; --f) {
                    // Summed here because freq_energy is not filled for this column until step 2.
                    float e = 0.0f;
                    for (int k = m.k1; k <= m.k2; ++k) e += s.col_spectrum(j, f, k);
                    if (e > best) {
                        best = e;
                        fpk = f;
                    }
                }
            }
            const float k = std::fabs(s.kwav(j, fpk, kd));
            const float Hb = break_height_kh(m.d(ii, j), k);
            const float Hrms = H / 1.4142135f;
            // Breaking needs the rms height to exceed Hb by 1 percent. Energy goes with height
            // squared, so Hb = 0.8 and Hrms = 1.0 scale the spectrum by 0.64, and H is reset to
            // 1.41 x 0.8 = 1.13 to match it.
            if (Hrms >= 1.01f * Hb) {
                const float a = (Hb / Hrms) * (Hb / Hrms);
                m.scale_spectrum(j, a);
                H = 1.4142135f * Hb;
                fl.break_flag(ii, j) = 1;
                breaking = true;
            }
        }
        if (!breaking && fl.break_flag(ii, j) != 1) {
            // a dry cell of the domain within reach of the waves
            const float dx = g.dx_c(ii, 1), dy = g.dy_c(j, 1);
            bool near = false;
            // Looks up to three columns ahead and three cells to either side, never behind, and
            // stops at the first hit.
            for (int jj = std::max(1, j - 3); jj <= std::min(j + 3, n) && !near; ++jj)
                for (int i2 = ii; i2 <= std::min(ii + 3, m.nI) && !near; ++i2) {
                    if (m.d(i2, jj) >= 0.01f || g.cell_type(i2, jj) == -1) continue;
                    const int di = i2 - ii, dj = jj - j;
                    const float ax = static_cast<float>(di) * dx, ay = static_cast<float>(dj) * dy;
                    // An adjacent cell, diagonals included, counts at any spacing. Farther ones
                    // must lie within about 3.16 H, with the squared distance cut to whole square
                    // metres: two cells of 5 m give 100 <= 10 H^2, so H must be about 3.2 m or
                    // more.
                    near = di * di + dj * dj <= 2 ||
                           static_cast<float>(static_cast<long long>(ax * ax + ay * ay)) <= 10.0f * H * H;
                }
            if (near) fl.break_flag(ii, j) = 1;
        }
        m.H(ii, j) = H;
        s.last_col_height[static_cast<std::size_t>(j)] = H;
        if (m.r.npass == 1) fl.kept_height(ii, j) = H;
        if (H > hmax) {
            hmax = H;
            m.jmax = j;
        }
        // Heights of 5 mm or less stay out of the printed average, so nearly calm cells do not
        // lower it.
        if (H > 0.005f) {
            hsum += H;
            ++count;
        }
    }

    // 2. period, direction and partitions
    const float fnf = s.freq_bin[static_cast<std::size_t>(nf)];
    for (int j = 1; j <= n; ++j) {
        float& fp = s.cell_freq[static_cast<std::size_t>(j)];
        // The highest bin frequency stands when no bin from 0.04 Hz up has energy, as in an empty
        // cell, so that 1 / fp below stays defined.
        fp = fnf;
        float best = 0.0f;
        for (int f = 1; f <= nf; ++f) {
            float e = 0.0f;
            for (int k = m.k1; k <= m.k2; ++k) e += s.col_spectrum(j, f, k);
            s.freq_energy(j, f) = e;
        }
        for (int f = nf; f >= 1; --f)  // ties go to the higher frequency
            if (s.freq_bin[static_cast<std::size_t>(f)] >= 0.04f && s.freq_energy(j, f) > best) {
                best = s.freq_energy(j, f);
                fp = s.freq_bin[static_cast<std::size_t>(f)];
            }
        // Has to come after freq_energy is filled and before the young-sea limit changes fp, since
        // partitions looks for the bin equal to fp.
        if (m.o.iwet < 0) partitions(m, ii, j);
        if (m.o.irs >= 2 && fl.break_flag(ii, j) == 0 && m.H(ii, j) > 0.001f) {
            // run-up reference heights; Qp = 2 sum f E_f^2 / df / m0^2
            const float H = m.H(ii, j);
            float q = 0.0f;
            for (int f = 1; f <= nf; ++f)
                q += s.freq_bin[static_cast<std::size_t>(f)] * s.freq_energy(j, f) * s.freq_energy(j, f) /
                     s.freq_width[static_cast<std::size_t>(f)];
            const float m0 = (H / 4.0f) * (H / 4.0f);
            const float Qp = 2.0f * q / (m0 * m0);
            float& hq = s.hq_mean[static_cast<std::size_t>(j)];
            float& hm = m.w.hs_mean[static_cast<std::size_t>(j)];
            float& hsm = m.w.hs_smooth[static_cast<std::size_t>(j)];
            // These three carry over from column to column and change only in unbroken cells. hq
            // moves halfway to the new value, hsm takes two thirds of H, and hm follows only
            // changes under 5 percent: from 1.00, an H of 1.04 gives 1.02, while 1.06 leaves it
            // alone.
            hq = 0.5f * (hq + H / std::sqrt(Qp));
            if (std::fabs(hm - H) < 0.05f * hm) hm = (hm + H) / 2.0f;
            hsm = 0.6666f * H + 0.3333f * hsm;
        }
        float T = 1.0f / fp;
        if (s.struct_met == 0 && s.hs_in < 0.3f && m.r.wind_speed > 0.1f) {
            // young wind sea under a light incident sea
            T = std::min(T, std::max(1.0f, 0.5f * (std::sqrt(m.H(ii, j) / 0.04f) + 1.0f / fnf)));
            fp = 1.0f / T;
        }
        fl.wave_period(ii, j) = T;

        float dpk = 0.0f, sx = 0.0f, sy = 0.0f;
        // The wind direction stands when no direction bin holds energy.
        s.peak_dir_col[static_cast<std::size_t>(j)] = m.r.wind_dir;
        for (int k = m.k1; k <= m.k2; ++k) {
            float D = 0.0f;
            for (int f = 1; f <= nf; ++f) D += s.col_spectrum(j, f, k);
            if (D > dpk) {
                dpk = D;
                s.peak_dir_col[static_cast<std::size_t>(j)] = s.dir_angle[static_cast<std::size_t>(k)];
            }
            sx += D * s.dir_cos[static_cast<std::size_t>(k)];
            sy += D * s.dir_sin[static_cast<std::size_t>(k)];
        }
        const float theta = std::atan2(sy, sx);
        // Kept in radians for the next column's breaking test, while wave_dir gets degrees.
        s.cell_dir[static_cast<std::size_t>(j)] = theta;
        if (m.r.npass == 1) {
            fl.kept_dir(ii, j) = theta;
            fl.kept_period(ii, j) = T;
        }
        fl.wave_dir(ii, j) = theta / deg2rad_f;
    }
    // the incident spectra of the backward-reflection cells of the column
    if (s.bref_on == 1)
        each_in_column(m.w.bref_first, m.w.bref_next, ii, [&](int e) {
            // Entries e count from 1 and the list from 0. The spectrum copied here is the one
            // already reduced by breaking.
            const int j = s.bref_cells.list[static_cast<std::size_t>(e - 1)].j;
            for (int f = 1; f <= nf; ++f)
                for (int k = m.k1; k <= m.k2; ++k) s.bref_spectra(e, f, k) = s.col_spectrum(j, f, k);
        });

    // 3. incident height under wind
    if (m.r.wind_speed >= 0.1f) incident_height(m, ii);

    // 4. the height line
    const float hm = count > 0 ? hsum / static_cast<float>(count) : 0.0f;
    const std::string line =
        (m.r.npass < 2 ? "Average wave height = " : "Seaward wave height = ") + format_f(hm, 10, 2);
    wave_print_logged({line});

    // 5., 6. stresses, setup and run-up, overtopping, energy flux
    if (m.o.irs > 0) wave_radstress_col(s, m.cg, ii);
    if (m.o.irs >= 2) setup_runup(m, ii);
    overtop(m, ii);
    if (m.o.ibre == 2) wave_column_flux(s, m.cg, ii, m.r.npass);
}

// Column i receives the stresses and column id supplies the depths, so the two may differ when the
// grid is turned. The spectrum and wave numbers come from the column held in s.
void radstress(wave_solver_state& s, const wave_comp_grid& g, int i, int id) {
    wave_fields& fl = s.fields;
    const int n = s.ncells_col;
    // every cell on its own: with a current each bin has its own wave number
    const long values = static_cast<long>(std::max(n - 2, 0)) * (s.dir_last - s.dir_first + 1) * s.nf;
    each_cell(2, n - 1, loop_work{values, work_kind::wave_bulk_values}, [&](int j) {
        float sxx = 0.0f, syy = 0.0f, sxy = 0.0f;
        if (g.depth_wl(id, j) > 0.001f) {
            float h = (g.depth_wl(id, j - 1) + g.depth_wl(id, j) + g.depth_wl(id, j + 1)) / 3.0f;
            // Dry neighbours with negative depth can pull the mean down: -0.4, 0.05 and 0.1
            // average to -0.08, and the cell's own 0.05 is used instead.
            if (h <= 0.01f) h = g.depth_wl(id, j);
            float kseen[wave_bins_max + 1], nseen[wave_bins_max + 1];  // n of the last k per frequency bin
            // No usable wave number equals -1, so the first bin of each frequency computes its
            // value.
            std::fill(kseen, kseen + wave_bins_max + 1, -1.0f);
            for (int k = s.dir_first; k <= s.dir_last; ++k) {
                const float c = s.dir_cos[static_cast<std::size_t>(k)],
                            sn = s.dir_sin[static_cast<std::size_t>(k)];
                for (int f = 1; f <= s.nf; ++f) {
                    const float kw = s.kwav(j, f, k);
                    // (a bin without energy adds nothing)
                    if (kw <= 1.0e-10f || s.col_spectrum(j, f, k) == 0.0f) continue;
                    // n = (1 + 2kh / sinh 2kh) / 2; Sxx = ((cos^2 + 1) n - 1/2) E, Syy likewise, Sxy = cos
                    // sin n E
                    if (kw != kseen[f]) {  // the bins of a cell share it without a current
                        const float x = 2.0f * h * kw;
                        kseen[f] = kw;
                        // Capping the argument at 10 keeps sinh from overflowing in deep water and
                        // hardly changes n: x = 20 gives 20 / 11013, so n = 0.501. As x goes to 0,
                        // n goes to 1.
                        nseen[f] = 0.5f * (1.0f + x / std::sinh(std::min(x, 10.0f)));
                    }
                    const float nn = nseen[f];
                    const float E = s.col_spectrum(j, f, k);
                    // For waves along i, deep water (n = 0.5) gives sxx = 0.5 E and syy = 0, and
                    // shallow water (n = 1) gives 1.5 E and 0.5 E.
                    sxx += ((c * c + 1.0f) * nn - 0.5f) * E;
                    syy += ((sn * sn + 1.0f) * nn - 0.5f) * E;
                    sxy += c * sn * nn * E;
                }
            }
        }
        sxx *= wave_grav;
        syy *= wave_grav;
        sxy *= wave_grav;
        if (s.bref_pass == 0) {
            fl.rs_xx(i, j) = sxx;
            fl.rs_yy(i, j) = syy;
            fl.rs_xy(i, j) = sxy;
        } else {  // the reflected waves of the turned grid: the i axis reversed
            // Reversing i flips the sign of the cosine: its square in sxx is unchanged, but the
            // product in sxy changes sign.
            fl.rs_xx(i, j) += sxx;
            fl.rs_yy(i, j) += syy;
            fl.rs_xy(i, j) -= sxy;
        }
    });
    // The loop covers cells 2 to n-1 only, so the end cells take their neighbours' stresses.
    for (auto* a : {&fl.rs_xx, &fl.rs_yy, &fl.rs_xy}) {
        (*a)(i, 1) = (*a)(i, 2);
        if (n >= 2) (*a)(i, n) = (*a)(i, n - 1);
    }
}

}  // namespace march

void wave_radstress_col(wave_solver_state& s, const wave_comp_grid& g, int i) {
    march::radstress(s, g, i, i);
}

// Sums the energy flux vector of column i over the bins, using the cell's own depth and not a
// three-cell mean. The end cells 1 and n are not written, and a column under three cells is left
// alone.
void wave_column_flux(wave_solver_state& s, const wave_comp_grid& g, int i, int npass) {
    const int n = s.ncells_col;
    if (n < 3) return;
    wave_fields& fl = s.fields;
    const long values = static_cast<long>(n - 2) * (s.dir_last - s.dir_first + 1) * s.nf;
    each_cell(2, n - 1, loop_work{values, work_kind::wave_bulk_values}, [&](int j) {
        float fx = 0.0f, fy = 0.0f;
        const float h = g.depth_wl(i, j);
        float kseen[wave_bins_max + 1], cseen[wave_bins_max + 1];  // Cg of the last k per frequency bin
        std::fill(kseen, kseen + wave_bins_max + 1, -1.0f);
        if (h > 0.001f)
            for (int k = s.dir_first; k <= s.dir_last; ++k)
                for (int f = 1; f <= s.nf; ++f) {
                    const float kw = s.kwav(j, f, k);
                    if (kw <= 1.0e-10f || s.col_spectrum(j, f, k) == 0.0f) continue;
                    // F = g Cg E (cos, sin), Cg = pi f (1 + 2kh / sinh 2kh) / k
                    if (kw != kseen[f]) {
                        const float x = 2.0f * h * kw;
                        kseen[f] = kw;
                        // The bracket runs from 2 in shallow water, where Cg equals the phase
                        // speed 2 pi f / k, to 1 in deep water, where it is half of that.
                        cseen[f] = pi_f * s.freq_bin[static_cast<std::size_t>(f)] *
                                   (1.0f + x / std::sinh(std::min(x, 10.0f))) / kw;
                    }
                    const float cg = cseen[f];
                    const float E = s.col_spectrum(j, f, k);
                    fx += wave_grav * s.dir_cos[static_cast<std::size_t>(k)] * cg * E;
                    fy += wave_grav * s.dir_sin[static_cast<std::size_t>(k)] * cg * E;
                }
        // A later pass adds its flux to the first pass's; the first overwrites, so nothing is left
        // from an earlier run.
        if (npass > 1) {
            fl.eflux_x(i, j) += fx;
            fl.eflux_y(i, j) += fy;
        } else {
            fl.eflux_x(i, j) = fx;
            fl.eflux_y(i, j) = fy;
        }
    });
}

}  // namespace qel
