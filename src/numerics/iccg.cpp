// Incomplete-Cholesky conjugate gradient for five-point systems (see
// solver.hpp).
//
// Solves ap(i) phi(i) - sum over faces 1..4 of acoef(k,i) phi(nb_k) = su(i)
// on the active cells, ghost values fixed. Faces 3 and 4 are the lower and
// faces 1 and 2 the upper neighbours (solve only runs it on grids with that
// layout). The preconditioner is the zero-fill incomplete Cholesky factor
// M = (D - L) D^-1 (D - U), pivots floored at 0.001. Residuals are L1 sums.
// A solve is one parallel region: the factorisation and the triangular
// sweeps by one thread, the products and vector updates shared, the sums
// taken in thread order.
//
// Conjugate gradients need a symmetric matrix. The pressure correction's
// wet rows are symmetric and take nothing from dry cells, but a dry cell's
// row follows its neighbours (a mean of its wet ones, or of its dry ones
// weighted by ds/dxy) and nobody follows it back. Given the rows the solve
// counts, the iterations run on them alone, a dry row as identity (r, z,
// p = 0 there); the dry rows are then solved in order by Gauss-Seidel sweeps,
// forward and back, until their L1 residual is below 0.001 of its first
// value or the budget is spent. Their values change nothing in the wet rows,
// so the wet cells take exactly the conjugate-gradient solution.
#include <algorithm>
#include <cmath>
#include <vector>

#include "control/team_region.hpp"
#include "numerics/solver.hpp"
#include "numerics/sweep_stop.hpp"
#include "numerics/team_sums.hpp"

namespace qel {

namespace {

// The rows the iterations left out, each
//     ap(i) phi(i) - sum_k acoef(k,i) phi(nb_k) = su(i),
// solved by Gauss-Seidel sweeps over them alone, forward then back, the
// counted rows' values held; stops once their L1 residual is below 0.001 of
// its first value, after nsweep sweeps at most.
template <class counted_fn>
void follow_rows(const grid_geom& g, int nsweep, const mat1<float>& acoef, const vec1<float>& ap,
                 const vec1<float>& su, vec1<float>& phi, const counted_fn& counted) {
    // The list of those rows, kept between calls: no allocation per solve
    // once it has grown.
    thread_local std::vector<int> left;
    left.clear();
    for (int i = 1; i <= g.ncells; ++i)
        if (!counted(i) && ap(i) != 0.0f) left.push_back(i);
    if (left.empty()) return;
    const auto rest = [&](int i) {
        float s = su(i);
        for (int k = 1; k <= 4; ++k) s += acoef(k, i) * phi(g.cell2cell(k, i));
        return s;
    };
    const auto residual = [&] {
        float sum = 0.0f;
        for (const int i : left) sum += std::fabs(rest(i) - ap(i) * phi(i));
        return sum;
    };
    const float res0 = residual();
    if (res0 == 0.0f) return;
    for (int it = 1; it <= nsweep; ++it) {
        if (it % 2 == 1) {
            for (const int i : left) phi(i) = rest(i) / ap(i);
        } else {
            for (auto i = left.rbegin(); i != left.rend(); ++i) phi(*i) = rest(*i) / ap(*i);
        }
        if (residual() < 0.001f * res0) return;
    }
}

}  // namespace

void iccg5(const grid_geom& g, solver_mod& sm, int nsweep, const mat1<float>& acoef, const vec1<float>& ap,
           const vec1<float>& su, vec1<float>& phi, const vec1<int>* rows) {
    const int n = g.ncells;
    // The rows the iterations run on: all, or those flagged.
    const auto counted = [rows](int i) { return rows == nullptr || (*rows)(i) != 0; };
    const int nt = g.ncells_total;
    solver_work& w = sm.work;
    for (vec1<float>* v : {&w.w1, &w.w2, &w.w3, &w.w4}) solver_work_size(*v, nt);
    vec1<float>& d = w.w1;
    vec1<float>& r = w.w2;
    vec1<float>& z = w.w3;
    vec1<float>& p = w.w4;

    const int team = team_size(n, work_kind::solver_rows);
    team_sums::size_store(w.team, team);
    bool diverged = false;

    team_region(team, [&] {
        team_sums tsum(w.team.data(), omp_get_num_threads());
        team_for(1, nt, [&](int i) { d(i) = z(i) = p(i) = 0.0f; });

        float part = 0.0f;
        team_for_nowait(1, n, [&](int i) {
            if (!counted(i)) {
                r(i) = 0.0f;
                return;
            }
            float s = su(i);
            for (int k = 1; k <= 4; ++k) s += acoef(k, i) * phi(g.cell2cell(k, i));
            r(i) = s - ap(i) * phi(i);
            part += std::fabs(r(i));
        });
        const float res0 = tsum(part);

        team_single([&] {
            for (int i = 1; i <= n; ++i) {
                if (!counted(i)) continue;  // d = 0: no part in the iterations
                const float a4 = acoef(4, i), a3 = acoef(3, i);
                const float f = ap(i) - a4 * a4 * d(g.cell2cell(4, i)) - a3 * a3 * d(g.cell2cell(3, i));
                d(i) = 1.0f / std::max(f, 0.001f);
            }
        });

        float rho_old = 1.0e20f;
        for (int it = 1; it <= nsweep; ++it) {
            // z = M^-1 r
            team_single([&] {
                for (int i = 1; i <= n; ++i) {
                    z(i) = d(i) *
                           (r(i) + acoef(3, i) * z(g.cell2cell(3, i)) + acoef(4, i) * z(g.cell2cell(4, i)));
                }
                for (int i = 1; i <= n; ++i) z(i) = d(i) != 0.0f ? z(i) / d(i) : 0.0f;
                for (int i = n; i >= 1; --i) {
                    z(i) = d(i) *
                           (z(i) + acoef(1, i) * z(g.cell2cell(1, i)) + acoef(2, i) * z(g.cell2cell(2, i)));
                }
            });

            part = 0.0f;
            team_for_nowait(1, n, [&](int i) { part += r(i) * z(i); });
            const float rho = tsum(part);

            const float beta = rho / std::max(rho_old, 1.0e-10f);
            team_for(1, n, [&](int i) { p(i) = z(i) + beta * p(i); });

            // q = A p, kept in z (p is zero on ghost cells)
            part = 0.0f;
            team_for_nowait(1, n, [&](int i) {
                if (!counted(i)) {
                    z(i) = 0.0f;
                    return;
                }
                float s = ap(i) * p(i);
                for (int k = 1; k <= 4; ++k) s -= acoef(k, i) * p(g.cell2cell(k, i));
                z(i) = s;
                part += p(i) * s;
            });
            const float alpha = rho / std::max(tsum(part), 1.0e-10f);

            part = 0.0f;
            team_for_nowait(1, n, [&](int i) {
                r(i) = r(i) - alpha * z(i);
                part += std::fabs(r(i));
                phi(i) = phi(i) + alpha * p(i);
            });
            const float ratio = tsum(part) / std::max(res0, 1.0e-10f);
            rho_old = rho;
            const sweep_stop stop = sweep_verdict(it, nsweep, ratio);
            if (stop == sweep_stop::diverged) team_master([&] { diverged = true; });
            if (stop != sweep_stop::go_on) break;
        }
    });
    if (diverged) {
        sm.solver_status = 0;
        return;
    }
    if (rows != nullptr) follow_rows(g, nsweep, acoef, ap, su, phi, counted);
}

}  // namespace qel
