// BiCGSTAB with incomplete-LU preconditioning (see solver.hpp).
//
// Solves ap(i) phi(i) - sum over faces of acoef(k,i) phi(nb) = su(i) on the
// active cells, ghost values fixed. The residual is formed once at entry and
// then updated by recurrence; the call ends when its L1 sum falls below 0.001
// times the entry value, or after nsweep iterations, or at once when the
// entry residual is exactly zero (before the factorisation).
#include <algorithm>
#include <cmath>

#include "numerics/ilu.hpp"
#include "numerics/solver.hpp"
#include "numerics/vector_kernels.hpp"

namespace qel {

namespace {

// out = A z (ghost entries of z are 0), with the sum of rhat*out.
float product_dot(const grid_geom& g, const mat1<float>& acoef, const vec1<float>& ap, const vec1<float>& z,
                  const vec1<float>& rhat, vec1<float>& out) {
    const int n = g.ncells;
    float d = 0.0f;
#pragma omp parallel for schedule(static) reduction(+ : d)
    for (int i = 1; i <= n; ++i) {
        float s = ap(i) * z(i);
        for (int k = 1; k <= g.ncface(i); ++k) s -= acoef(k, i) * z(g.cell2cell(k, i));
        out(i) = s;
        d += rhat(i) * s;
    }
    return d;
}

}  // namespace

void pbicgstab(const grid_geom& g, solver_mod& sm, int nsweep, const mat1<float>& acoef,
               const vec1<float>& ap, const vec1<float>& su, vec1<float>& phi) {
    const float eps = 1.0e-15f;
    const int n = g.ncells;
    const int nt = g.ncells_total;
    solver_work& w = sm.work;
    for (vec1<float>* v : {&w.w1, &w.w2, &w.w3, &w.w4, &w.w5, &w.w6}) solver_work_size(*v, nt);
    vec1<float>& r = w.w1;
    vec1<float>& rhat = w.w2;
    vec1<float>& p = w.w3;
    vec1<float>& v = w.w4;
    vec1<float>& t = w.w5;
    vec1<float>& z = w.w6;

    float n0 = 0.0f;
    int nonzero = 0;
#pragma omp parallel for schedule(static) reduction(+ : n0) reduction(max : nonzero)
    for (int i = 1; i <= n; ++i) {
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
        n0 += std::fabs(s);
        if (s0 != 0.0f) nonzero = 1;
    }
    // A starting residual of exactly zero (without the guard eps): phi is
    // the solution.
    if (nonzero == 0) return;

    krylov_factors factors(sm, acoef, ap, n, true);
    factors.prepare();

#pragma omp parallel for schedule(static)
    for (int i = 1; i <= nt; ++i) z(i) = 0.0f;
    // An entry residual of exactly zero leaves nothing to reduce.
    if (!(n0 > 0.0f)) return;

    float rho_prev = 1.0f, alpha = 1.0f, omega = 1.0f;
    for (int it = 1; it <= nsweep; ++it) {
        const float rho = adbk(n, r.data(), rhat.data());
        const float beta = (rho * alpha) / (eps + omega * rho_prev);
        rho_prev = rho;
#pragma omp parallel for schedule(static)
        for (int i = 1; i <= n; ++i) p(i) = r(i) + beta * (p(i) - omega * v(i));

        lusol_csr(n, sm.csr, p.data(), z.data());
        const float d = product_dot(g, acoef, ap, z, rhat, v);
        alpha = rho / d;
        // A vanishing r^.v breaks the recurrence down: keep the current phi.
        if (!std::isfinite(alpha)) {
            factors.finish(it, true);
            return;
        }
#pragma omp parallel for schedule(static)
        for (int i = 1; i <= n; ++i) {
            phi(i) = phi(i) + alpha * z(i);
            r(i) = r(i) - alpha * v(i);
        }

        lusol_csr(n, sm.csr, r.data(), z.data());
        float tt = 0.0f, tr = 0.0f;
#pragma omp parallel for schedule(static) reduction(+ : tt, tr)
        for (int i = 1; i <= n; ++i) {
            float s = ap(i) * z(i);
            for (int k = 1; k <= g.ncface(i); ++k) s -= acoef(k, i) * z(g.cell2cell(k, i));
            t(i) = s;
            tt += s * s;
            tr += s * r(i);
        }
        omega = tr / std::max(tt, eps);

        float nsum = 0.0f;
#pragma omp parallel for schedule(static) reduction(+ : nsum)
        for (int i = 1; i <= n; ++i) {
            r(i) = r(i) - omega * t(i);
            phi(i) = phi(i) + omega * z(i);
            nsum += std::fabs(r(i));
        }
        if (nsum / n0 < 0.001f) {
            factors.finish(it, false);
            return;
        }
    }
    factors.finish(nsweep, true);
}

}  // namespace qel
