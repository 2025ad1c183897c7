// The three solvers of the column system: point iteration (gsr), serial
// point iteration (gsm_solve) and alternating line relaxation (adi_solve).
#include <omp.h>

#include <algorithm>
#include <atomic>
#include <cmath>

#include "control/team_region.hpp"
#include "wave/column_system.hpp"
#include "wave/wave_console.hpp"

namespace qel {

void col_system::reserve(int n) {
    if (n <= rows) return;
    rows = n;
    const auto m = static_cast<std::size_t>(n);
    coef.assign(5 * m, 0.0f);
    cidx.assign(5 * m, 0);
    rhs.assign(m, 0.0f);
    sol.assign(m, 0.0f);
}

void adi_work::reserve(int ncells, int nbins) {
    const int n = (ncells + 2) * (nbins + 2);
    if (n > n_alloc) {
        n_alloc = n;
        for (auto* v : {&x, &xprev, &diag, &rhs, &a2, &a3, &a4, &a5})
            v->assign(static_cast<std::size_t>(n), 0.0f);
        pj.assign(static_cast<std::size_t>(n), 0);
        pk.assign(static_cast<std::size_t>(n), 0);
    }
    const int m = std::max(ncells, nbins) + 2;
    if (static_cast<int>(P.size()) < m) {
        P.assign(static_cast<std::size_t>(m), 0.0f);
        Q.assign(static_cast<std::size_t>(m), 0.0f);
    }
}

namespace {

struct point_limits {
    float tol;
    int limit;
};
// Fine tolerance for grids of cells of 0.5 or less.
point_limits point_limits_of(float dx) {
    return dx <= 0.5f ? point_limits{1.0e-6f, 10000} : point_limits{1.0e-3f, 1000};
}

// Start values N0(r) = rhs / diag where |diag| >= 1e-4, else 0; returns the
// largest magnitude and whether any value exceeds 1e-20.
bool point_start(col_system& sys, int nunk, float& m0) {
    bool any = false;
    m0 = 0.0f;
    for (int r = 1; r <= nunk; ++r) {
        const float d = sys.c(1, r);
        const float v = std::fabs(d) >= 1.0e-4f ? sys.b(r) / d : 0.0f;
        sys.x(r) = v;
        m0 = std::max(m0, std::fabs(v));
        if (v > 1.0e-20f) any = true;
    }
    return any;
}

// Copy-out: an iterate above 5000 is taken as 0.
void point_copy_out(col_system& sys, wave_array<float>& act, const col_solve_cfg& cfg, int jstart, int jend) {
    int r = 1;
    for (int j = jstart; j <= jend; ++j)
        for (int k = cfg.dir_first; k <= cfg.dir_last; ++k, ++r) {
            float v = sys.x(r);
            if (v > 5000.0f) {
                sys.x(r) = 0.0f;
                v = 0.0f;
            }
            act(j, k) = v;
        }
}

// The point update of row r (|diag| >= 1e-4):
//   N(r) = (rhs(r) - sum_q a_q N(c_q)) / diag,
// counting only links 1..nunk other than r with |a_q| >= 1e-4 and
// N(c_q) > 1e-18, and dropping a partial sum above 100 before the next slot.
template <class Get>
inline float point_update(const col_system& sys, int r, int nunk, float d, Get get) {
    float s = 0.0f;
    for (int q = 2; q <= 5; ++q) {
        const float a = sys.c(q, r);
        const int c = sys.l(q, r);
        if (std::fabs(a) < 1.0e-4f || c == r || c < 1 || c > nunk) continue;
        const float xc = get(c);
        if (!(xc > 1.0e-18f)) continue;
        if (std::fabs(s) > 100.0f) s = 0.0f;
        s += a * xc;
    }
    return (sys.rhs[static_cast<std::size_t>(r - 1)] - s) / d;
}

}  // namespace

void gsr(col_system& sys, wave_array<float>& act, const col_solve_cfg& cfg, int column, int jstart, int jend,
         int nunk, int& status) {
    const point_limits lim = point_limits_of(cfg.dx);
    float m0 = 0.0f;
    const bool any = point_start(sys, nunk, m0);
    if (nunk >= 1 && any) {
        const float thr = m0 / 1000.0f;
        float resid = 100.0f;
        int sweeps = 0;
        const bool par = cfg.allow_parallel && team_pays(nunk, work_kind::light_cells) &&
                         omp_get_max_threads() > 1 && !omp_in_parallel();
        float* xs = sys.sol.data();
        while (resid > lim.tol) {
            if (sweeps >= lim.limit) break;
            ++sweeps;
            float smax = 0.0f;
            int err = 0;
            if (par) {
                // Row blocks swept concurrently; a link into another block
                // reads that unknown's value of this sweep or the last one.
                struct sweep_end {
                    float smax = 0.0f;  // largest relative change
                    int err = 0;        // a row whose diagonal is not its own
                };
                const sweep_end e = reduce_cells(
                    1, nunk, work_kind::light_cells, sweep_end{},
                    [&](sweep_end& a, int r) {
                        const float d = sys.c(1, r);
                        if (std::fabs(d) < 1.0e-4f) return;
                        if (sys.l(1, r) != r) a.err = 1;
                        const float nw = point_update(sys, r, nunk, d, [xs](int c) {
                            return std::atomic_ref<float>(xs[c - 1]).load(std::memory_order_relaxed);
                        });
                        std::atomic_ref<float> xr(xs[r - 1]);
                        const float old = xr.load(std::memory_order_relaxed);
                        xr.store(nw, std::memory_order_relaxed);
                        if (std::fabs(old) >= thr) a.smax = std::max(a.smax, std::fabs((nw - old) / old));
                    },
                    [](sweep_end& all, const sweep_end& a) {
                        all.smax = std::max(all.smax, a.smax);
                        all.err = std::max(all.err, a.err);
                    });
                smax = e.smax;
                err = e.err;
            } else {
                for (int r = 1; r <= nunk; ++r) {
                    const float d = sys.c(1, r);
                    if (std::fabs(d) < 1.0e-4f) continue;
                    if (sys.l(1, r) != r) err = 1;
                    const float nw = point_update(sys, r, nunk, d, [xs](int c) { return xs[c - 1]; });
                    const float old = xs[r - 1];
                    xs[r - 1] = nw;
                    if (std::fabs(old) >= thr) smax = std::max(smax, std::fabs((nw - old) / old));
                }
            }
            resid = smax;
            if (err) {
                status = 1;
                wave_print({wave_line("GSR TYPE 1:", column)});
                return;
            }
        }
        // the last allowed sweep counts as not converged, met or not
        if (sweeps >= lim.limit) {
            status = 2;
            wave_print({wave_line("GSR TYPE 2:", column, sweeps, resid)});
            return;
        }
    }
    point_copy_out(sys, act, cfg, jstart, jend);
}

void gsm_solve(col_system& sys, wave_array<float>& act, const col_solve_cfg& cfg, int column, int jstart,
               int jend, int nunk, int& status) {
    const point_limits lim = point_limits_of(cfg.dx);
    float m0 = 0.0f;
    const bool any = point_start(sys, nunk, m0);
    if (nunk >= 1 && any) {
        const float thr = m0 / 1000.0f;
        float* xs = sys.sol.data();
        int sweeps = 0;
        for (;;) {
            ++sweeps;
            float change = 0.0f;
            for (int r = 1; r <= nunk; ++r) {
                const float d = sys.c(1, r);
                if (std::fabs(d) < 1.0e-4f) continue;
                if (sys.l(1, r) != r) {
                    status = 1;
                    wave_print({wave_line("GSM TYPE 1:", column)});
                    return;
                }
                const float nw = point_update(sys, r, nunk, d, [xs](int c) { return xs[c - 1]; });
                const float old = xs[r - 1];
                xs[r - 1] = nw;
                if (std::fabs(old) >= thr) change = std::max(change, std::fabs((nw - old) / old));
            }
            if (sweeps > lim.limit) {
                status = 2;
                wave_print({wave_line("GSM TYPE 2:", column, sweeps, change)});
                return;
            }
            if (change <= lim.tol) break;
        }
    }
    point_copy_out(sys, act, cfg, jstart, jend);
}

void adi_solve(const col_system& sys, adi_work& w, wave_array<float>& act, const col_solve_cfg& cfg,
               int column, int jstart, int jend, int nunk, int& status) {
    const float tol = cfg.dx <= 0.5f ? 1.0e-6f : 1.0e-3f;
    const int M = cfg.dx <= 0.5f ? 5000 : 500;
    const int n = jend - jstart + 1;
    const int nb = cfg.dir_last - cfg.dir_first + 1;
    if (n < 1 || nb < 1) return;
    w.reserve(n, nb);
    const int ld = nb + 2;
    // run position p = 0..n+1 (0 and n+1 the ghosts), bin position m = 0..nb+1
    auto at = [ld](int p, int m) {
        return static_cast<std::size_t>(p) * static_cast<std::size_t>(ld) + static_cast<std::size_t>(m);
    };
    float* x = w.x.data();
    std::fill(w.x.begin(), w.x.begin() + static_cast<std::ptrdiff_t>((n + 2) * ld), 0.0f);

    // load, with the link coefficients reversed: diag x = rhs + a2 xW + a3 xE + a4 x(k-1) + a5 x(k+1)
    bool any = false;
    for (int p = 1; p <= n; ++p)
        for (int m = 1; m <= nb; ++m) {
            const int r = (p - 1) * nb + m;
            const std::size_t e = at(p, m);
            const float d = sys.c(1, r);
            w.diag[e] = d;
            w.rhs[e] = sys.rhs[static_cast<std::size_t>(r - 1)];
            w.a2[e] = -sys.c(2, r);
            w.a3[e] = -sys.c(3, r);
            w.a4[e] = -sys.c(4, r);
            w.a5[e] = -sys.c(5, r);
            if (d > 1.0e-4f) x[e] = w.rhs[e] / d;
            if (x[e] > 1.0e-20f) any = true;
        }
    // reflection partners of the end cells, named by their link numbers
    // reflection partners of the end cells, named by their link numbers:
    // those of the first cell's slot 2 kept on the ghost row 0, those of the
    // last cell's slot 3 on the ghost row n+1
    auto partner = [&](int p, int q, int ghost) {
        for (int m = 1; m <= nb; ++m) {
            const int r = (p - 1) * nb + m;
            const int c = sys.l(q, r);
            const std::size_t g = at(ghost, m);
            w.pj[g] = w.pk[g] = 0;
            if (c >= 1 && c <= nunk) {
                w.pj[g] = 1 + (c - 1) / nb;
                w.pk[g] = 1 + (c - 1) % nb;
            }
        }
    };
    partner(1, 2, 0);
    partner(n, 3, n + 1);
    auto lower = [&](int m) {  // value beside the first cell in bin m
        const std::size_t g = at(0, m);
        if (w.pj[g] > 0) x[g] = x[at(w.pj[g], w.pk[g])];
        return x[g];
    };
    auto upper = [&](int m) {  // value beside the last cell in bin m
        const std::size_t g = at(n + 1, m);
        if (w.pj[g] > 0) x[g] = x[at(w.pj[g], w.pk[g])];
        return x[g];
    };

    float* P = w.P.data();
    float* Q = w.Q.data();
    int sweeps = 0;
    float change = 0.0f;
    if (any) {
        while (sweeps < M) {
            ++sweeps;
            // bin pass: along the bins of every cell, neighbour cells held
            P[0] = 0.0f;
            for (int p = 1; p <= n; ++p) {
                Q[0] = 0.0f;
                for (int m = 1; m <= nb; ++m) {
                    const std::size_t e = at(p, m);
                    w.xprev[e] = x[e];
                    const float xw = p == 1 ? lower(m) : x[at(p - 1, m)];
                    const float xe = p == n ? upper(m) : x[at(p + 1, m)];
                    const float den = w.diag[e] - w.a4[e] * P[m - 1] + 1.0e-10f;
                    P[m] = w.a5[e] / den;
                    Q[m] = (w.rhs[e] + w.a2[e] * xw + w.a3[e] * xe + w.a4[e] * Q[m - 1]) / den;
                }
                float after = 0.0f;
                for (int m = nb; m >= 1; --m) {
                    after = P[m] * after + Q[m];
                    x[at(p, m)] = after;
                }
            }
            // cell pass: along the cells of every bin, neighbour bins held
            P[0] = 0.0f;
            change = 0.0f;
            for (int m = 1; m <= nb; ++m) {
                Q[0] = w.pj[at(0, m)] > 0 ? lower(m) : 0.0f;
                for (int p = 1; p <= n; ++p) {
                    const std::size_t e = at(p, m);
                    const float den = w.diag[e] - w.a2[e] * P[p - 1] + 1.0e-10f;
                    P[p] = w.a3[e] / den;
                    Q[p] = (w.rhs[e] + w.a4[e] * x[at(p, m - 1)] + w.a5[e] * x[at(p, m + 1)] +
                            w.a2[e] * Q[p - 1]) /
                           den;
                }
                float after = upper(m);
                for (int p = n; p >= 1; --p) {
                    float nw = P[p] * after + Q[p];
                    if (std::fabs(nw) > 5000.0f) nw = 0.0f;
                    const std::size_t e = at(p, m);
                    x[e] = nw;
                    change = std::max(change, std::fabs((nw - w.xprev[e]) / (w.xprev[e] + 1.0e-20f)));
                    after = nw;
                }
            }
            if (change < tol) break;
        }
        // convergence only on the last allowed sweep still counts as failure
        if (sweeps >= M) {
            status = 2;
            wave_print({wave_line("ADI TYPE 2", column, sweeps, change)});
            return;
        }
    }
    for (int m = 1; m <= nb; ++m)
        for (int p = 1; p <= n; ++p) {
            float& v = x[at(p, m)];
            if (v > 5000.0f) v = 0.0f;
            act(jstart + p - 1, cfg.dir_first + m - 1) = v;
        }
}

}  // namespace qel
