// The column solve: runs, upwind action, spreading beside structures,
// assembly and solve, growth limit, smoothing and the energy of the column.
#include "wave/column_solve.hpp"

#include <omp.h>

#include <algorithm>
#include <cmath>

#include "control/math_constants.hpp"
#include "control/team_region.hpp"
#include "wave/wave_breaking.hpp"
#include "wave/wave_number.hpp"

namespace qel {

namespace {

// Raises col_action(j, k) to at least v.
inline void raise(wave_solver_state& s, int j, int k, float v) {
    s.col_action(j, k) = std::max(s.col_action(j, k), v);
}

// Largest action over the active bins and its bin (the first wins ties;
// dir_first with 0 when nothing is positive).
inline void peak_of(const wave_solver_state& s, int j, float& epk, int& kpk) {
    epk = 0.0f;
    kpk = s.dir_first;
    for (int k = s.dir_first; k <= s.dir_last; ++k)
        if (s.col_action(j, k) > epk) {
            epk = s.col_action(j, k);
            kpk = k;
        }
}

// Lateral spreading of the peak into the bins beside a structure cell.
void spread_beside_structures(wave_solver_state& s, wave_array<int>& cell_type, int i, int jstart, int jend) {
    const float mid =
        s.fast_mode == 2 ? static_cast<float>(s.dir_last) / 2.0f : static_cast<float>(s.nd) / 2.0f;
    const int k1 = s.dir_first, k2 = s.dir_last;
    for (int j = jstart; j <= jend; ++j) {
        if (!(j > 1 && j < s.ncells_col) || cell_type(i, j) != 1) continue;
        float epk;
        int kpk;
        peak_of(s, j, epk, kpk);
        if (cell_type(i, j - 1) >= 6 && kpk > k1) {
            const float x = static_cast<float>(kpk - k1);
            for (int k = k1; k <= kpk - 1; ++k)
                raise(s, j, k,
                      150.0f * static_cast<float>(kpk - k) * epk / (x * (x + 1.0f) * (2.0f * x + 1.0f)));
            const float y = static_cast<float>(k2 - kpk + 1);
            const float w = std::fabs(static_cast<float>(kpk) - mid) + 1.0f;
            for (int k = kpk; k <= k2; ++k)
                raise(s, j, k,
                      100.0f * static_cast<float>(k - kpk + 1) * epk /
                          (y * (y + 1.0f) * (2.0f * y + 1.0f) * w));
        }
        peak_of(s, j, epk, kpk);
        if (cell_type(i, j + 1) >= 6 && kpk < k2) {
            const float x = static_cast<float>(k2 - kpk);
            for (int k = kpk + 1; k <= k2; ++k)
                raise(s, j, k,
                      150.0f * static_cast<float>(k - kpk) * epk / (x * (x + 1.0f) * (2.0f * x + 1.0f)));
            const float y = static_cast<float>(kpk - k1 + 1);
            const float w = std::fabs(static_cast<float>(kpk) - mid) + 1.0f;
            for (int k = k1; k <= kpk; ++k)
                raise(s, j, k,
                      100.0f * static_cast<float>(kpk - k + 1) * epk /
                          (y * (y + 1.0f) * (2.0f * y + 1.0f) * w));
        }
    }
}

// Scales the action of each cell of the run in frequency bin f down to the
// saturation level of the bin, E = alpha / (2 k^3 Cg) dsigma (Phillips'
// alpha k^-3 / 2 in wave numbers: alpha g^2 sigma^-5 in deep water), the
// level weighted over the direction bins by their energy; never below the
// cell's upwind action, so that a swell above the level keeps what it
// brings.
void saturation_limit(wave_solver_state& s, const wave_comp_grid& g, const wave_array<float>& up_keep, int i,
                      int jstart, int jend, int f) {
    const float dsig = two_pi_f * s.freq_width[f];
    const float alpha = wave_saturation_alpha;
    for (int j = jstart; j <= jend; ++j) {
        const float h = std::fmax(g.depth_wl(i, j), 0.01f);
        double e = 0.0, level = 0.0;
        for (int k = s.dir_first; k <= s.dir_last; ++k) {
            const float sr = s.col_sigma(j, k);
            const float kk = s.kwav(j, f, k);
            if (sr <= 0.0f || kk <= 0.0f || s.col_action(j, k) <= 0.0f) continue;
            const float kh = std::fmin(10.0f, kk * h);
            const float cg = sr / kk * 0.5f * (1.0f + 2.0f * kh / std::sinh(2.0f * kh));
            const double ek = static_cast<double>(s.col_action(j, k)) * sr;
            e += ek;
            level += ek * alpha / (2.0f * kk * kk * kk * cg) * dsig;
        }
        if (e <= 0.0) continue;
        level /= e;
        if (e <= level) continue;
        double n = 0.0, n_up = 0.0;
        for (int k = s.dir_first; k <= s.dir_last; ++k) {
            n += s.col_action(j, k);
            n_up += up_keep(j, k);
        }
        const double allowed = std::max(n * level / e, n_up);
        if (n <= allowed) continue;
        const float r = static_cast<float>(allowed / n);
        for (int k = s.dir_first; k <= s.dir_last; ++k) s.col_action(j, k) *= r;
    }
}

}  // namespace

void wave_solve_run(column_ctx& c, int i, int jstart, int jend, int f, int open_cols) {
    wave_solver_state& s = c.s;
    const wave_comp_grid& g = c.g;
    column_work& w = c.w;
    const int k1 = s.dir_first, k2 = s.dir_last;
    wave_array<float>& up_keep = w.up_keep.here();
    std::vector<float>& up_total = w.up_total.here();
    wave_array<float>& act = s.col_action.here();

    wave_column_wavenum(s, g, i, jstart, jend, f);
    // upwind action N = E / sigma_r
    for (int j = jstart; j <= jend; ++j)
        for (int k = k1; k <= k2; ++k) {
            const float ps = s.prev_sigma(j, k);
            s.col_action(j, k) = ps < 1.0e-10f ? 1.0e-4f : s.col_spectrum(j, f, k) / ps;
        }
    if (i == 1) return;  // the offshore boundary keeps its spectrum

    if (s.bref_pass != 1 && c.o.akap != 0.0f) spread_beside_structures(s, g.cell_type, i, jstart, jend);

    for (int j = jstart; j <= jend; ++j) {
        float tot = 1.0e-6f;
        for (int k = k1; k <= k2; ++k) {
            up_keep(j, k) = s.col_action(j, k);
            tot += s.col_action(j, k);
        }
        up_total[static_cast<std::size_t>(j)] = tot;
    }

    wave_node_speeds(s, g, i, jstart, jend, s.freq_bin[f], f);
    for (int j = jstart; j <= jend; ++j)
        s.run_break[j - jstart + 1] = w.col_break[static_cast<std::size_t>(j)];
    const int nunk = wave_column_coeffs(c, i, jstart, jend, s.freq_bin[f], s.freq_width[f], f, open_cols);
    int status = 0;
    col_solve_cfg cfg;
    cfg.dx = c.dx;
    cfg.dir_first = k1;
    cfg.dir_last = k2;
    cfg.allow_parallel = !omp_in_parallel();  // a bin team solves each system on its thread
    switch (c.o.isolv) {
        case 0:
            gsr(w.sys.here(), act, cfg, i, jstart, jend, nunk, status);
            break;
        case 1:
            adi_solve(w.sys.here(), w.adi.here(), act, cfg, i, jstart, jend, nunk, status);
            break;
        case 2:
            gsm_solve(w.sys.here(), act, cfg, i, jstart, jend, nunk, status);
            break;
        default:
            break;
    }

    // growth limit: the action of a cell may grow by at most 1 + tanh(h/5)/2
    // per column of up to 300 m, (1 + tanh(h/5)/2)^(dx/300 m) over a longer one
    if (c.wind_speed >= 0.1f || status > 0) {
        for (int j = jstart; j <= jend; ++j) {
            const float tot = up_total[static_cast<std::size_t>(j)];
            if (tot < 1.0e-5f) continue;
            float sum = 0.0f;
            for (int k = k1; k <= k2; ++k) sum += s.col_action(j, k);
            const float ratio = sum / tot;
            const float cap =
                std::pow(1.0f + 0.5f * std::tanh(g.depth_wl(i, j) / 5.0f), wave_growth_cap_power(s.step_dx));
            if (ratio > cap) {
                for (int k = k1; k <= k2; ++k) s.col_action(j, k) = up_keep(j, k) * cap;
                if (c.wind_speed >= 0.1f)
                    w.blocked[static_cast<std::size_t>(f) +
                              (wave_bins_max + 1) * static_cast<std::size_t>(j)] |= column_flag_capped;
            } else if (ratio < 0.0f) {
                for (int k = k1; k <= k2; ++k) s.col_action(j, k) = up_keep(j, k);
            }
        }
    }

    // saturation of a wind sea: wind input and whitecapping balance in the
    // bins of highest frequency at up to 25 times the Phillips level; such a
    // tail held most of a young sea's energy, dragged its mean period down
    // and let breaking by steepness take its low frequencies, so that the
    // height hung on the frequency range and the cell size. Under a wind no
    // bin grows past the level E(sigma) = alpha / (2 k^3 Cg).
    if (c.wind_speed >= 0.1f) saturation_limit(s, g, up_keep, i, jstart, jend, f);

    // depth-weighted smoothing across the run's cells, from the unsmoothed values
    for (int j = jstart; j <= jend; ++j)
        for (int k = k1; k <= k2; ++k) up_keep(j, k) = s.col_action(j, k);
    const int n = jend - jstart + 1;
    auto d = [&](int j) { return g.depth_wl(i, j); };
    for (int k = k1; k <= k2; ++k) {
        if (n >= 3)
            for (int j = jstart + 1; j < jend; ++j)
                s.col_action(j, k) = (up_keep(j - 1, k) * d(j - 1) + up_keep(j, k) * (d(j) + 1.0e-4f) +
                                      up_keep(j + 1, k) * d(j + 1)) /
                                     (d(j - 1) + d(j) + 1.0e-4f + d(j + 1));
        if (n >= 2) {
            s.col_action(jstart, k) =
                (up_keep(jstart, k) * d(jstart) + up_keep(jstart + 1, k) * (d(jstart + 1) + 1.0e-4f)) /
                (d(jstart) + d(jstart + 1) + 1.0e-4f);
            s.col_action(jend, k) =
                (up_keep(jend, k) * d(jend) + up_keep(jend - 1, k) * (d(jend - 1) + 1.0e-4f)) /
                (d(jend) + d(jend - 1) + 1.0e-4f);
        }
    }
}

void wave_solve_column(column_ctx& c, int i, int open_cols) {
    wave_solver_state& s = c.s;
    wave_array<int>& cell_type = c.g.cell_type;
    column_work& w = c.w;
    const int nc = s.ncells_col;
    const int k1 = s.dir_first, k2 = s.dir_last;
    if (w.up_keep.slot(0).n1() < s.ncells_max || w.up_keep.slot(0).n2() < wave_bins_max)
        w.up_keep.slot(0).allocate(s.ncells_max, wave_bins_max);
    if (static_cast<int>(w.up_total.slot(0).size()) <= s.ncells_max)
        w.up_total.slot(0).assign(static_cast<std::size_t>(s.ncells_max) + 1, 0.0f);
    if (static_cast<int>(w.col_break.size()) <= s.ncells_max)
        w.col_break.assign(static_cast<std::size_t>(s.ncells_max) + 1, 0.0f);
    const std::size_t bstride = wave_bins_max + 1;
    if (w.blocked.size() < (static_cast<std::size_t>(s.ncells_max) + 1) * bstride)
        w.blocked.assign((static_cast<std::size_t>(s.ncells_max) + 1) * bstride, 0);
    std::fill(s.col_energy.begin(), s.col_energy.end(), 0.0f);

    // type fix-ups of the column (the same for every frequency bin)
    if (i > 1)
        for (int j = 1; j <= nc; ++j) {
            const int up = cell_type(i - 1, j);
            if (cell_type(i, j) >= 8 && (up == 2 || up == 1)) cell_type(i, j) = up;
        }
    if (cell_type(i, 1) == 1) cell_type(i, 1) = 2;
    if (cell_type(i, nc) == 1) cell_type(i, nc) = 2;
    if (cell_type(i, 1) == 0)
        for (int j = 2; j <= nc; ++j)
            if (cell_type(i, j) != 0) {
                cell_type(i, j) = 4;
                break;
            }
    if (cell_type(i, nc) == 0)
        for (int j = nc - 1; j >= 1; --j)
            if (cell_type(i, j) != 0) {
                cell_type(i, j) = 5;
                break;
            }

    // runs: open at a positive code, extend over codes 1 and 8 (and pass
    // dry cells), close at the next other positive code; a run still open
    // at the column's end is dropped
    w.runs.clear();
    int rows = 0;
    for (int j = 1; j <= nc;) {
        if (cell_type(i, j) <= 0) {
            ++j;
            continue;
        }
        const int jstart = j;
        int jend = 0;
        for (int jj = jstart + 1; jj <= nc; ++jj) {
            const int code = cell_type(i, jj);
            if (code <= 0 || code == 1 || code == 8) continue;
            jend = jj;
            break;
        }
        if (jend == 0) break;
        w.runs.emplace_back(jstart, jend);
        rows = std::max(rows, (jend - jstart + 1) * (k2 - k1 + 1));
        j = jend + 1;
    }

    // breaking does not depend on the frequency: once per run, from the
    // run's cell kinematics at the upwind peak period
    if (i > 1)
        for (const auto& [jstart, jend] : w.runs) {
            wave_cell_kinematics(s, c.g, i, jstart, jend, c.wind_speed >= 0.1f);
            wave_break_column(s, cell_type, c.o.iwvb, i, jstart, jend);
            for (int jj = jstart; jj <= jend; ++jj)
                w.col_break[static_cast<std::size_t>(jj)] = s.run_break[jj - jstart + 1];
        }

    // one frequency bin: every run, then back to energy E = N sigma_r (cells
    // of no run end with none)
    auto solve_bin = [&](int f) {
        wave_array<float>& act = s.col_action.here();
        wave_array<float>& sg = s.col_sigma.here();
        wave_array<float>& psg = s.prev_sigma.here();
        // reset of the column's cells and active bins (nothing reads beyond them)
        for (int k = k1; k <= k2; ++k) {
            std::fill(&act(1, k), &act(1, k) + nc, 0.0f);
            std::fill(&sg(1, k), &sg(1, k) + nc, -1.0f);
            std::fill(&psg(1, k), &psg(1, k) + nc, -1.0f);
        }
        for (const auto& [jstart, jend] : w.runs) wave_solve_run(c, i, jstart, jend, f, open_cols);
        for (int jj = 1; jj <= nc; ++jj)
            for (int k = k1; k <= k2; ++k) {
                const float sr = sg(jj, k);
                // a bin the current blocks carries no energy past the cell
                if (sr == wave_blocked_sigma && act(jj, k) > 1.0e-12f)
                    w.blocked[static_cast<std::size_t>(f) + bstride * static_cast<std::size_t>(jj)] |=
                        column_flag_blocked;
                float e = sr >= 0.0f ? act(jj, k) * sr : 0.0f;
                e = std::max(e, 0.0f);
                act(jj, k) = e;
                s.col_spectrum(jj, f, k) = e;
            }
    };

    const int nthreads = w.bin_threads > 0 ? w.bin_threads : omp_get_max_threads();
    const bool team = c.o.nonln != 1 && s.nf > 1 && nthreads > 1 && rows >= bin_team_min_rows && i > 1 &&
                      !omp_in_parallel();
    if (team) {
        const int nt = std::min(nthreads, s.nf);
        for (auto* a : {&s.col_action, &s.col_sigma, &s.prev_sigma, &w.up_keep}) a->ensure(nt);
        s.node_c.ensure(nt);
        s.node_cg.ensure(nt);
        s.run_break.ensure(nt);
        w.up_total.ensure(nt);
        w.sys.ensure(nt);
        w.adi.ensure(nt);
        // bins differ in their sweep counts: handed out one at a time, the
        // dearest first (the high-frequency bins take up to twice the sweeps
        // of the low ones), so that the cheap ones fill the gaps at the end;
        // each thread works in its own slot of the buffers
        team_region(nt, [&] {
            const bin_slot_scope slot;
            team_for_nowait<shares::as_free>(0, s.nf - 1, [&](int q) { solve_bin(s.nf - q); });
        });
    } else {
        for (int f = 1; f <= s.nf; ++f) solve_bin(f);
    }

    // the blocked cells and frequencies of the column, as the forward grid numbers them
    for (int jj = 1; jj <= nc; ++jj) {
        bool cell = false, capped = false;
        for (int f = 1; f <= s.nf; ++f) {
            unsigned char& b =
                w.blocked[static_cast<std::size_t>(f) + bstride * static_cast<std::size_t>(jj)];
            if (b == 0) continue;
            capped = capped || (b & column_flag_capped) != 0;
            const bool blocked = (b & column_flag_blocked) != 0;
            b = 0;
            if (!blocked) continue;
            cell = true;
            const float fr = s.freq_bin[static_cast<std::size_t>(f)];
            if (std::find(s.blocked_freqs.begin(), s.blocked_freqs.end(), fr) == s.blocked_freqs.end())
                s.blocked_freqs.push_back(fr);
        }
        if (cell) s.blocked_cells.emplace_back(s.bref_pass == 1 ? s.ncols_i + 1 - i : i, jj);
        if (capped) ++s.growth_held_column;
    }

    // m0 of every cell, summed in the same order whatever the team
    for (int f = 1; f <= s.nf; ++f)
        for (int jj = 1; jj <= nc; ++jj)
            for (int k = k1; k <= k2; ++k)
                s.col_energy[static_cast<std::size_t>(jj)] += s.col_spectrum(jj, f, k);
}

}  // namespace qel
