// BiCGSTAB with incomplete-LU preconditioning (see solver.hpp).
//
// Solves ap(i) phi(i) - sum over faces of acoef(k,i) phi(nb) = su(i) on the
// active cells, ghost values fixed. The residual is formed once at entry and
// then updated by recurrence; the call ends when its L1 sum falls below 0.001
// times the entry value, or after nsweep iterations, or at once when the
// entry residual is exactly zero (before the factorisation). The
// iterations run in one parallel region, the triangular solves and products
// shared among its threads and the sums taken in thread order.
#include <algorithm>
#include <cmath>

#include "control/team_region.hpp"
#include "numerics/ilu.hpp"
#include "numerics/solver.hpp"
#include "numerics/team_sums.hpp"

namespace qel {

void pbicgstab(const grid_geom& g, solver_mod& sm, int nsweep, const mat1<float>& acoef,
               const vec1<float>& ap, const vec1<float>& su, vec1<float>& phi) {
    pbicgstab(g, sm, sm.work, nsweep, acoef, ap, su, phi);
}

void pbicgstab(const grid_geom& g, solver_mod& sm, solver_work& w, int nsweep, const mat1<float>& acoef,
               const vec1<float>& ap, const vec1<float>& su, vec1<float>& phi) {
    const float eps = 1.0e-15f;
    const int n = g.ncells;
    const int nt = g.ncells_total;
    for (vec1<float>* v : {&w.w1, &w.w2, &w.w3, &w.w4, &w.w5, &w.w6}) solver_work_size(*v, nt);
    vec1<float>& r = w.w1;
    vec1<float>& rhat = w.w2;
    vec1<float>& p = w.w3;
    vec1<float>& v = w.w4;
    vec1<float>& t = w.w5;
    vec1<float>& z = w.w6;

    const int team = team_size(n, work_kind::solver_rows);
    team_chunk_sums::size_store(w.chunks, n);

    const int nch = row_chunks(n);
    chunk_parts parts(nch);
    const bool nonzero = reduce_cells(
        0, nch - 1, loop_work{n, work_kind::solver_rows}, false,
        [&](bool& any, int ch) {
            float part = 0.0f;
            for (int i = chunk_first(ch), e = chunk_last(ch, n); i <= e; ++i) {
                float s = (su(i) + eps) - ap(i) * phi(i);
                float s0 = su(i) - ap(i) * phi(i);
                for (int k = 1; k <= g.ncface(i); ++k) {
                    const float t = acoef(k, i) * phi(g.cell2cell(k, i));
                    s += t;
                    s0 += t;
                }
                r(i) = s;
                rhat(i) = s;
                p(i) = v(i) = t(i) = 0.0f;
                part += std::fabs(s);
                if (s0 != 0.0f) any = true;
            }
            parts.put(ch, part);
        },
        or_into);
    const float n0 = parts.total();
    // A starting residual of exactly zero (without the guard eps): phi is
    // the solution.
    if (!nonzero) return;

    krylov_factors factors(sm, w, acoef, ap, n, true);
    factors.prepare();
    // An entry residual of exactly zero leaves nothing to reduce.
    if (!(n0 > 0.0f)) return;

    // The iterations, in one parallel region. Every thread holds the same
    // scalars, computed from the same sums, so all take the same branches.
    // The sums are taken over fixed chunks of rows (team_sums.hpp), so the
    // iterations do not depend on the number of threads; every sum ends in
    // a barrier, and a barrier stands before every product and triangular
    // solve, which read other threads' rows.
    int iters = nsweep;
    bool at_limit = true;
    team_region(team, [&] {
        team_chunk_sums tsum(w.chunks.data(), n);
        team_for(1, nt, [&](int i) { z(i) = 0.0f; });

        float rho_prev = 1.0f, alpha = 1.0f, omega = 1.0f;
        for (int it = 1; it <= nsweep; ++it) {
            team_for_nowait(0, nch - 1, [&](int ch) {
                float part = 0.0f;
                for (int i = chunk_first(ch), e = chunk_last(ch, n); i <= e; ++i) part += r(i) * rhat(i);
                tsum.put(ch, part);
            });
            const float rho = tsum.total();
            const float beta = (rho * alpha) / (eps + omega * rho_prev);
            rho_prev = rho;
            team_for(1, n, [&](int i) { p(i) = r(i) + beta * (p(i) - omega * v(i)); });

            // v = A z (ghost entries of z are 0), with r^.v.
            lusol_csr_team(n, sm.csr, p.data(), z.data(), 1.0f, &w.lu_tmp);
            team_for_nowait(0, nch - 1, [&](int ch) {
                float part = 0.0f;
                for (int i = chunk_first(ch), e = chunk_last(ch, n); i <= e; ++i) {
                    float s = ap(i) * z(i);
                    for (int k = 1; k <= g.ncface(i); ++k) s -= acoef(k, i) * z(g.cell2cell(k, i));
                    v(i) = s;
                    part += rhat(i) * s;
                }
                tsum.put(ch, part);
            });
            alpha = rho / tsum.total();
            // A vanishing r^.v breaks the recurrence down: keep the current phi.
            if (!std::isfinite(alpha)) {
                team_master([&] { iters = it; });
                break;
            }
            team_for(1, n, [&](int i) {
                phi(i) = phi(i) + alpha * z(i);
                r(i) = r(i) - alpha * v(i);
            });

            lusol_csr_team(n, sm.csr, r.data(), z.data(), 1.0f, &w.lu_tmp);
            team_for_nowait(0, nch - 1, [&](int ch) {
                float tt = 0.0f, sr = 0.0f;
                for (int i = chunk_first(ch), e = chunk_last(ch, n); i <= e; ++i) {
                    float s = ap(i) * z(i);
                    for (int k = 1; k <= g.ncface(i); ++k) s -= acoef(k, i) * z(g.cell2cell(k, i));
                    t(i) = s;
                    tt += s * s;
                    sr += s * r(i);
                }
                tsum.put(ch, tt, sr);
            });
            float tsr[2];
            tsum.totals(tsr);
            omega = tsr[1] / std::max(tsr[0], eps);

            team_for_nowait(0, nch - 1, [&](int ch) {
                float part = 0.0f;
                for (int i = chunk_first(ch), e = chunk_last(ch, n); i <= e; ++i) {
                    r(i) = r(i) - omega * t(i);
                    phi(i) = phi(i) + omega * z(i);
                    part += std::fabs(r(i));
                }
                tsum.put(ch, part);
            });
            const float nsum = tsum.total();
            if (nsum / n0 < 0.001f) {
                team_master([&] {
                    iters = it;
                    at_limit = false;
                });
                break;
            }
        }
    });
    factors.finish(iters, at_limit);
}

}  // namespace qel
