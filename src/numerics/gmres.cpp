// Restarted GMRES(3) with incomplete-LU right preconditioning (see
// solver.hpp).
//
// Solves ap(i) phi(i) - sum over faces of acoef(k,i) phi(nb) = su(i) on the
// active cells, ghost values fixed. Every cycle starts from the true residual
// of the current phi and runs at most three Arnoldi steps; the call ends when
// the residual estimate falls to 0.001 times that of the first cycle, or
// after nsweep cycles, or at once when the starting residual is exactly
// zero (before the factorisation). Products with the matrix are taken from acoef and
// cell2cell directly; the compressed-row copy serves the factorisation only.
// The factors may be kept from an earlier solve (krylov_factors).
#include <cmath>

#include "numerics/ilu.hpp"
#include "numerics/solver.hpp"
#include "numerics/vector_kernels.hpp"

namespace qel {

void pgmres(const grid_geom& g, solver_mod& sm, int nsweep, const mat1<float>& acoef, const vec1<float>& ap,
            const vec1<float>& su, vec1<float>& phi) {
    constexpr int mr = 3;        // restart length
    const float eps = 1.0e-15f;  // guard of norms and divisions
    const int n = g.ncells;
    const int nt = g.ncells_total;
    solver_work& w = sm.work;
    solver_work_size(w.w1, nt);
    vec1<float>& z = w.w1;
    if (w.basis.size1() != static_cast<std::size_t>(n) || w.basis.size2() != mr + 1) {
        w.basis.resize(static_cast<std::size_t>(n), mr + 1, 0.0f);
    }
    auto vcol = [&](int j) { return w.basis.column(j); };

#pragma omp parallel for schedule(static)
    for (int i = 1; i <= nt; ++i) z(i) = 0.0f;
    if (nsweep < 1 || n < 1) return;

    float h[mr + 2][mr + 1] = {};  // h[row][column], 1-based
    float c[mr + 1] = {}, s[mr + 1] = {}, gv[mr + 2] = {};
    float eps1 = 0.0f;
    krylov_factors factors(sm, acoef, ap, n, false);

    for (int cycle = 1; cycle <= nsweep; ++cycle) {
        float* v1 = vcol(1);
        float sum = 0.0f;
        int nonzero = 0;
#pragma omp parallel for schedule(static) reduction(+ : sum) reduction(max : nonzero)
        for (int i = 1; i <= n; ++i) {
            float r = su(i) - ap(i) * phi(i);
            for (int k = 1; k <= g.ncface(i); ++k) r += acoef(k, i) * phi(g.cell2cell(k, i));
            v1[i - 1] = r;
            sum += r * r;
            if (r != 0.0f) nonzero = 1;
        }
        if (cycle == 1) {
            // A starting residual of exactly zero: phi is the solution.
            if (nonzero == 0) return;
            factors.prepare();
        }
        float rho = std::sqrt(sum + eps);
        if (cycle == 1) eps1 = 0.001f * rho;
        aesmak(n, 1.0f / (rho + eps), v1);
        gv[1] = rho;

        int m = 0;
        for (int i = 1; i <= mr; ++i) {
            m = i;
            lusol_csr(n, sm.csr, vcol(i), z.data());
            float* vn = vcol(i + 1);
#pragma omp parallel for schedule(static)
            for (int r = 1; r <= n; ++r) {
                float t = ap(r) * z(r);
                for (int k = 1; k <= g.ncface(r); ++k) t -= acoef(k, r) * z(g.cell2cell(k, r));
                vn[r - 1] = t;
            }
            for (int j = 1; j <= i; ++j) {
                h[j][i] = adbk(n, vcol(j), vn);
                aesmbpak(n, -h[j][i], vcol(j), vn);
            }
            const float t = std::sqrt(adak(n, vn) + eps);
            h[i + 1][i] = t;
            aesmak(n, 1.0f / t, vn);

            for (int k = 2; k <= i; ++k) {
                const float tau = h[k - 1][i];
                h[k - 1][i] = c[k - 1] * tau + s[k - 1] * h[k][i];
                h[k][i] = -s[k - 1] * tau + c[k - 1] * h[k][i];
            }
            const float gamma = std::sqrt(h[i][i] * h[i][i] + h[i + 1][i] * h[i + 1][i]);
            c[i] = h[i][i] / gamma;
            s[i] = h[i + 1][i] / gamma;
            gv[i + 1] = -s[i] * gv[i];
            gv[i] = c[i] * gv[i];
            h[i][i] = c[i] * h[i][i] + s[i] * h[i + 1][i];
            rho = std::fabs(gv[i + 1]);
            if (!(rho > eps1)) break;
        }

        // Coefficients of the update in the basis, by back substitution.
        gv[m] = gv[m] / h[m][m];
        for (int k = m - 1; k >= 1; --k) {
            float t = gv[k];
            for (int j = k + 1; j <= m; ++j) t -= h[k][j] * gv[j];
            gv[k] = t / h[k][k];
        }
#pragma omp parallel for schedule(static)
        for (int i = 1; i <= n; ++i) {
            float t = 0.0f;
            for (int j = 1; j <= m; ++j) t += gv[j] * w.basis(i, j);
            z(i) = t;
        }
        lusol_csr(n, sm.csr, z.data(), z.data());
        aeapbk(n, phi.data(), z.data());
        if (rho <= eps1) {
            factors.finish(cycle, false);
            return;
        }
    }
    factors.finish(nsweep, true);
}

}  // namespace qel
