// Incomplete-Cholesky BiCGSTAB for five-point systems (see solver.hpp).
//
// The equation and face roles are those of iccg5: faces 3 and 4 lower,
// faces 1 and 2 upper neighbours, faces 5 and above not part of it. The
// preconditioner has the same shape as iccg5's (the same for a symmetric
// matrix) with pivots that are not floored; convergence is tested from the
// first iteration on the L1 residual, and there is no divergence test.
// A solve is one parallel region: the factorisation and the triangular
// sweeps by one thread, the products and vector updates shared, the sums
// taken in thread order.
#include <algorithm>
#include <cmath>

#include "control/team_region.hpp"
#include "numerics/solver.hpp"
#include "numerics/team_sums.hpp"

namespace qel {

namespace {

// y = M^-1 x on the active cells; y stays 0 on ghost cells. One thread.
void ic_precond(const grid_geom& g, const mat1<float>& acoef, const vec1<float>& d, const vec1<float>& x,
                vec1<float>& y) {
    const int n = g.ncells;
    for (int i = 1; i <= n; ++i) {
        y(i) = d(i) * (acoef(4, i) * y(g.cell2cell(4, i)) + x(i) + acoef(3, i) * y(g.cell2cell(3, i)));
    }
    for (int i = 1; i <= n; ++i) y(i) = y(i) / (d(i) + 1.0e-20f);
    for (int i = n; i >= 1; --i) {
        y(i) = d(i) * (acoef(2, i) * y(g.cell2cell(2, i)) + y(i) + acoef(1, i) * y(g.cell2cell(1, i)));
    }
}

}  // namespace

void iccgstab5(const grid_geom& g, solver_mod& sm, int nsweep, const mat1<float>& acoef,
               const vec1<float>& ap, const vec1<float>& su, vec1<float>& phi) {
    const int n = g.ncells;
    const int nt = g.ncells_total;
    solver_work& w = sm.work;
    for (vec1<float>* v : {&w.w1, &w.w2, &w.w3, &w.w4, &w.w5, &w.w6, &w.w7}) solver_work_size(*v, nt);
    vec1<float>& r = w.w1;
    vec1<float>& rhat = w.w2;
    vec1<float>& p = w.w3;
    vec1<float>& v = w.w4;
    vec1<float>& t = w.w5;
    vec1<float>& y = w.w6;
    vec1<float>& d = w.w7;

    const int team = team_size(n, work_kind::solver_rows);
    team_sums::size_store(w.team, team);

    team_region(team, [&] {
        team_sums tsum(w.team.data(), omp_get_num_threads());
        float part = 0.0f;
        team_for_nowait(1, n, [&](int i) {
            float s = su(i);
            for (int k = 1; k <= 4; ++k) s += acoef(k, i) * phi(g.cell2cell(k, i));
            r(i) = s - ap(i) * phi(i);
            part += std::fabs(r(i));
        });
        team_for(1, nt, [&](int i) { d(i) = 0.0f; });
        const float res0 = tsum(part);

        // Pivots of the incomplete factor (D - L) D^-1 (D - U) of the
        // matrix: each lower coupling times the coupling back from that
        // neighbour. (The square of the cell's own coefficient is the same
        // for a symmetric matrix, but for a convection-dominated one it
        // makes the pivots collapse and the iteration diverge.)
        team_single([&] {
            for (int i = 1; i <= n; ++i) {
                const int w4 = g.cell2cell(4, i), s3 = g.cell2cell(3, i);
                const float f =
                    ap(i) - acoef(4, i) * acoef(2, w4) * d(w4) - acoef(3, i) * acoef(1, s3) * d(s3);
                d(i) = 1.0f / f + 1.0e-20f;
            }
        });

        team_for(1, nt, [&](int i) {
            if (i <= n) rhat(i) = r(i);
            p(i) = v(i) = y(i) = t(i) = 0.0f;
        });

        float rho_old = 1.0f, alpha = 1.0f, omega = 1.0f;
        for (int it = 1; it <= nsweep; ++it) {
            part = 0.0f;
            team_for_nowait(1, n, [&](int i) { part += r(i) * rhat(i); });
            const float rho = tsum(part);
            const float beta = alpha * rho / (rho_old * omega + 1.0e-20f);
            rho_old = rho;

            team_for(1, n, [&](int i) { p(i) = (p(i) - omega * v(i)) * beta + r(i); });

            team_single([&] { ic_precond(g, acoef, d, p, y); });
            // v = A y over faces 1..4 (y is zero on ghost cells), with r^.v.
            part = 0.0f;
            team_for_nowait(1, n, [&](int i) {
                float s = ap(i) * y(i);
                for (int k = 1; k <= 4; ++k) s -= acoef(k, i) * y(g.cell2cell(k, i));
                v(i) = s;
                part += rhat(i) * s;
            });
            alpha = rho / (tsum(part) + 1.0e-20f);

            team_for(1, n, [&](int i) {
                phi(i) = phi(i) + alpha * y(i);
                r(i) = r(i) - alpha * v(i);
            });

            team_single([&] { ic_precond(g, acoef, d, r, y); });
            float ts[2] = {0.0f, 0.0f};
            team_for_nowait(1, n, [&](int i) {
                float s = ap(i) * y(i);
                for (int k = 1; k <= 4; ++k) s -= acoef(k, i) * y(g.cell2cell(k, i));
                t(i) = s;
                ts[0] += s * r(i);
                ts[1] += s * s;
            });
            tsum.sum(ts);
            omega = ts[0] / (ts[1] + 1.0e-20f);

            part = 0.0f;
            team_for_nowait(1, n, [&](int i) {
                phi(i) = phi(i) + omega * y(i);
                r(i) = r(i) - omega * t(i);
                part += std::fabs(r(i));
            });
            if (tsum(part) / std::max(res0, 1.0e-10f) < 0.001f) break;
        }
    });
}

}  // namespace qel
