// Column kinematics of the wave model.
#include "wave/wave_number.hpp"

#include <algorithm>
#include <cmath>

#include "control/math_constants.hpp"
#include "control/team_region.hpp"

namespace qel {

namespace {

// Cell sizes of the pass; a neighbour past the last column or row takes the
// size of the last one.
inline float dxc(const wave_comp_grid& g, int i) {
    return g.dx_c(std::min(i, g.dx_c.n1()), 1);
}
inline float dyc(const wave_comp_grid& g, int j) {
    return g.dy_c(std::min(j, g.dy_c.n1()), 1);
}

// One point whose kinematics a column routine needs in every active bin:
// depth, current, and where the values go (what and row j, with `line` the
// node line and `out` the slot kept for the next column, or null).
struct kin_job {
    float h, u, v;
    int j, line;
    float* out;
};

// A point without current: the direction-free relation once, handed to
// store(k, kinematics) for every bin; false where the point needs the
// solve of every bin.
template <class Store>
inline bool still_bins(const wave_solver_state& s, float h, float u, float v, float sigma, Store store) {
    if (!(std::sqrt(u * u + v * v) < 0.01f)) return false;
    const wave_kin r = wavenumber_still(h, sigma);  // independent of the direction
    if (!(r.cg >= 0.01f)) return false;
    for (int k = s.dir_first; k <= s.dir_last; ++k) store(k, r);
    return true;
}

// The points of jobs[0..n-1], store(job, k, kinematics): those without a
// current at once, those with one in the lanes of wave_lane_kin, their bins
// in turn. Every point gets the values it gets alone.
template <class Store>
void solve_jobs(const wave_solver_state& s, float sigma, const kin_job* jobs, int n, Store store) {
    int moving[2 * wave_lane_kin::width];
    int nm = 0;
    for (int q = 0; q < n; ++q) {
        const kin_job& a = jobs[q];
        if (!still_bins(s, a.h, a.u, a.v, sigma, [&](int k, const wave_kin& r) { store(a, k, r); }))
            moving[nm++] = q;
    }
    for (int q0 = 0; q0 < nm; q0 += wave_lane_kin::width) {
        const int m = std::min(wave_lane_kin::width, nm - q0);
        wave_lane_kin lk;
        for (int c = 0; c < m; ++c) {
            const kin_job& a = jobs[moving[q0 + c]];
            lk.set(c, a.h, a.u, a.v, sigma);
        }
        for (int k = s.dir_first; k <= s.dir_last; ++k) {
            wave_kin r[wave_lane_kin::width];
            lk(s.dir_angle[k], s.dir_cos[k], s.dir_sin[k], r);
            for (int c = 0; c < m; ++c) store(jobs[moving[q0 + c]], k, r[c]);
        }
    }
}

}  // namespace

void wave_column_wavenum(wave_solver_state& s, const wave_comp_grid& g, int i, int jstart, int jend, int f) {
    const float sigma = two_pi_f * s.freq_bin[f];
    const int k1 = s.dir_first, nb = s.dir_last - s.dir_first + 1;
    const int n = jend - jstart + 1;
    wave_kin_memo& kept = s.cell_kin_kept;
    // line 0: the upwind cell (prev_sigma), line 1: the cell itself
    const auto store = [&](const kin_job& w, int k, const wave_kin& r) {
        if (w.line == 0) {
            s.prev_sigma(w.j, k) = r.sigma_r;
            return;
        }
        const float sr = r.blocked ? wave_blocked_sigma : r.sigma_r;
        s.col_sigma(w.j, k) = sr;
        s.kwav(w.j, f, k) = r.k;
        if (w.out != nullptr) {
            w.out[2 * (k - k1)] = sr;
            w.out[2 * (k - k1) + 1] = r.k;
        }
    };
    // the cells wave_lane_kin::width at a time
    constexpr int w = wave_lane_kin::width;
    each_cell(0, (n - 1) / w, loop_work{static_cast<long>(n) * nb, work_kind::wave_number_solves},
              [&](int p) {
                  kin_job jobs[2 * w];
                  int nj = 0;
                  for (int j = jstart + w * p; j <= std::min(jstart + w * p + w - 1, jend); ++j) {
                      // the upwind cell: solved by the column before where it was that
                      // column's own (col_sigma's value: the fall-back sigma_r = sigma
                      // where blocked)
                      if (i > 1) {
                          const float hu = std::fmax(g.depth_wl(i - 1, j), 0.01f);
                          const float uu = s.cell_u(i - 1, j), vu = s.cell_v(i - 1, j);
                          if (const float* e = kept.find(f, j, hu, uu, vu, sigma)) {
                              for (int k = k1; k <= s.dir_last; ++k) {
                                  const float sr = e[2 * (k - k1)];
                                  s.prev_sigma(j, k) = sr == wave_blocked_sigma ? sigma : sr;
                              }
                          } else {
                              jobs[nj++] = kin_job{hu, uu, vu, j, 0, nullptr};
                          }
                      }
                      // the cell itself, kept for the next column
                      const float h = std::fmax(g.depth_wl(i, j), 0.01f);
                      const float u = s.cell_u(i, j), v = s.cell_v(i, j);
                      if (const float* e = kept.find(f, j, h, u, v, sigma)) {
                          for (int k = k1; k <= s.dir_last; ++k) {
                              s.col_sigma(j, k) = e[2 * (k - k1)];
                              s.kwav(j, f, k) = e[2 * (k - k1) + 1];
                          }
                      } else {
                          jobs[nj++] = kin_job{h, u, v, j, 1, kept.fill(f, j, h, u, v, sigma)};
                      }
                  }
                  solve_jobs(s, sigma, jobs, nj, store);
                  if (i == 1)
                      for (int j = jstart + w * p; j <= std::min(jstart + w * p + w - 1, jend); ++j)
                          for (int k = k1; k <= s.dir_last; ++k)
                              s.prev_sigma(j, k) =
                                  s.col_sigma(j, k) == wave_blocked_sigma ? sigma : s.col_sigma(j, k);
              });
}

void wave_node_speeds(wave_solver_state& s, const wave_comp_grid& /*g*/, int i, int jstart, int jend,
                      float freq, int f) {
    const int n = jend - jstart + 1;
    const int k1 = s.dir_first, nb = s.dir_last - s.dir_first + 1;
    const float sigma = two_pi_f * freq;
    wave_kin_memo& kept = s.node_kin_kept;
    // (j of a job: the node's position b in the run)
    const auto store = [&](const kin_job& w, int k, const wave_kin& r) {
        s.node_c(w.j + 1, w.line, k) = r.cp;
        s.node_cg(w.j + 1, w.line, k) = r.cg;
        if (w.out != nullptr) {
            w.out[2 * (k - k1)] = r.cp;
            w.out[2 * (k - k1) + 1] = r.cg;
        }
    };

    // node speeds of the bin frequency on both node lines, wave_lane_kin::width
    // nodes at a time; line 2 is the next column's line 1, kept for it
    constexpr int w = wave_lane_kin::width;
    each_cell(0, n / w, loop_work{static_cast<long>(n + 1) * nb, work_kind::wave_number_solves}, [&](int p) {
        kin_job jobs[2 * w];
        int nj = 0;
        for (int b = w * p; b <= std::min(w * p + w - 1, n); ++b) {
            const int j = jstart + b;
            for (int line = 1; line <= 2; ++line) {
                const int in = i + line - 1;
                const float h = std::fmax(s.node_depth(in, j), 0.01f);
                const float u = s.node_u(in, j), v = s.node_v(in, j);
                if (const float* e = kept.find(f, j, h, u, v, sigma)) {
                    for (int k = k1; k <= s.dir_last; ++k) {
                        s.node_c(b + 1, line, k) = e[2 * (k - k1)];
                        s.node_cg(b + 1, line, k) = e[2 * (k - k1) + 1];
                    }
                    continue;
                }
                jobs[nj++] = kin_job{h, u, v, b, line, line == 2 ? kept.fill(f, j, h, u, v, sigma) : nullptr};
            }
        }
        solve_jobs(s, sigma, jobs, nj, store);
    });
}

void wave_cell_kinematics(wave_solver_state& s, const wave_comp_grid& g, int i, int jstart, int jend,
                          bool wind_sea) {
    const int n = jend - jstart + 1;
    // per cell: kinematics at the upwind peak period and the bottom slope
    each_cell(1, n, loop_work{4L * n, work_kind::wave_number_solves}, [&](int b) {
        const int j = jstart + b - 1;
        float T;
        if (i >= 2)
            T = s.fields.wave_period(i - 1, j);
        else
            T = g.depth_max < 0.01f ? 1.0f : s.peak_period;
        if (wind_sea && i >= 2) {
            // T = max(Tp, m0 / m1) of the upwind spectrum, still in col_spectrum
            double m0 = 0.0, m1 = 0.0;
            for (int f = 1; f <= s.nf; ++f) {
                double e = 0.0;
                for (int k = s.dir_first; k <= s.dir_last; ++k) e += s.col_spectrum(j, f, k);
                m0 += e;
                m1 += e * s.freq_bin[f];
            }
            if (m1 > 0.0) T = std::fmax(T, static_cast<float>(m0 / m1));
        }
        const float sigma_p = two_pi_f / T;

        const float d11 = std::fmax(s.node_depth(i, j), 0.01f);
        const float d21 = std::fmax(s.node_depth(i + 1, j), 0.01f);
        const float d12 = std::fmax(s.node_depth(i, j + 1), 0.01f);
        const float d22 = std::fmax(s.node_depth(i + 1, j + 1), 0.01f);
        float h = 0.25f * (d11 + d21 + d12 + d22);
        // A forward-reflection cell, and in the forward march the last wet
        // cell before land (a dry cell ahead), take their own depth: the mean
        // of the corners would count the dry corners ahead as water 1 cm
        // deep. The wall's cell takes it whether the wall reflects or not
        // (iarkr 0 as iarkr 1 with arkr 0).
        const int inext = std::min(i + 1, g.depth_wl.n1());
        if ((s.fref_on == 1 && g.cell_type(i, j) >= 4) ||
            (s.bref_pass == 0 && g.depth_wl(i, j) > 0.01f && inext > i && g.depth_wl(inext, j) <= 0.0f))
            h = g.depth_wl(i, j);
        h = std::fmax(h, 0.01f);

        const float theta = s.cell_dir[j];
        const wave_kin r = wavenumber_current(theta, h, s.cell_u(i, j), s.cell_v(i, j), sigma_p);
        s.run_sigma[b] = r.sigma_r;
        s.run_c[b] = r.cp;
        s.run_wlen[b] = two_pi_f / r.k;
        s.run_depth[b] = h;

        // slope along theta, positive where the depth decreases
        if (g.cell_type(i, j) >= 6) {
            s.run_slope[b] = 0.0f;
        } else {
            s.run_slope[b] = std::cos(theta) * (d11 + d12 - d21 - d22) / (dxc(g, i) + dxc(g, i + 1)) +
                             std::sin(theta) * (d11 + d21 - d12 - d22) / (dyc(g, j) + dyc(g, j + 1));
        }
    });
}

void wave_cell_celerity(wave_solver_state& s, const wave_comp_grid& g, int i, int jstart, int jend,
                        float freq) {
    wave_node_speeds(s, g, i, jstart, jend, freq);
    wave_cell_kinematics(s, g, i, jstart, jend);
}

}  // namespace qel
