// Restarted GMRES(3) with incomplete-LU right preconditioning (see
// solver.hpp).
//
// Solves ap(i) phi(i) - sum over faces of acoef(k,i) phi(nb) = su(i) on the
// active cells, ghost values fixed. Every cycle starts from the true residual
// of the current phi and runs at most three Arnoldi steps; the call ends when
// the residual estimate falls to 0.001 times that of the first cycle, or
// after nsweep cycles, or at once when the starting residual is exactly
// zero (before the factorisation). The residual of the entering phi is the
// one solve has just formed when it hands it over (solver_work::r0), and is
// worked out here otherwise. Products with the matrix are taken from acoef
// and cell2cell directly; the compressed-row copy serves the factorisation
// only. The factors may be kept from an earlier solve (krylov_factors).
//
// The preconditioned basis vectors z_j = (LU)^-1 v_j are kept beside the
// basis, so the update phi += sum_j y_j z_j needs no triangular solve of its
// own: by the linearity of (LU)^-1 it is the update (LU)^-1 (sum_j y_j v_j),
// one triangular solve fewer per cycle. The cycles run in one parallel
// region, the triangular solves and products shared among its threads and
// the sums taken in thread order.
#include <omp.h>

#include <cmath>
#include <functional>
#include <utility>

#include "control/team_region.hpp"
#include "numerics/ilu.hpp"
#include "numerics/solver.hpp"
#include "numerics/team_sums.hpp"
#include "numerics/vector_kernels.hpp"

namespace qel {

void pgmres(const grid_geom& g, solver_mod& sm, int nsweep, const mat1<float>& acoef, const vec1<float>& ap,
            const vec1<float>& su, vec1<float>& phi) {
    pgmres(g, sm, sm.work, nsweep, acoef, ap, su, phi);
}

namespace {

constexpr int mr = 3;            // restart length
constexpr float eps = 1.0e-15f;  // guard of norms and divisions

// What the cycles of one solve read and write.
struct gmres_system {
    const grid_geom& g;
    csr_mat& csr;
    solver_work& w;
    int nsweep;
    const mat1<float>& acoef;
    const vec1<float>& ap;
    const vec1<float>& su;
    vec1<float>& phi;
    const float* r0;  // residual of the entering phi (rows 1..n from element 0)
    float sum0;       // its sum of squares

    int n() const { return g.ncells; }
    float* vcol(int j) const { return w.basis.data() + static_cast<std::ptrdiff_t>(j - 1) * n(); }
    float* zcol(int j) const { return w.zbasis.data() + static_cast<std::ptrdiff_t>(j - 1) * g.ncells_total; }

    // r = su - ap phi + sum_k acoef_k phi_k over the rows of chunk ch into
    // v (0-based), returning the chunk's sum of r^2.
    float residual_chunk(int ch, float* v) const {
        float part = 0.0f;
        for (int i = chunk_first(ch), e = chunk_last(ch, n()); i <= e; ++i) {
            float r = su(i) - ap(i) * phi(i);
            for (int k = 1; k <= g.ncface(i); ++k) r += acoef(k, i) * phi(g.cell2cell(k, i));
            v[i - 1] = r;
            part += r * r;
        }
        return part;
    }
};

// The cycles, by every member of the crew. Every thread keeps its own copy
// of the small Hessenberg system; all copies are updated from the same sums
// and so stay equal. Each thread works on its own share of the row chunks,
// the same in every loop. The crew's first member reports the outcome.
void run_cycles(const gmres_system& sy, const solve_crew& crew, gmres_outcome& out) {
    const int n = sy.n();
    const int nch = row_chunks(n);
    const grid_geom& g = sy.g;
    const mat1<float>& acoef = sy.acoef;
    const vec1<float>& ap = sy.ap;
    vec1<float>& phi = sy.phi;
    const int nsweep = sy.nsweep;
    team_chunk_sums tsum(sy.w.chunks.data(), n, &crew);
    int c0 = 0, c1 = 0;
    crew.chunks(nch, c0, c1);
    float h[mr + 2][mr + 1] = {};  // h[row][column], 1-based
    float c[mr + 1] = {}, s[mr + 1] = {}, gv[mr + 2] = {};
    float eps1 = 0.0f;

    for (int cycle = 1; cycle <= nsweep; ++cycle) {
        float* v1 = sy.vcol(1);
        const float* rsrc = cycle == 1 ? sy.r0 : v1;
        float sum = sy.sum0;
        if (cycle > 1) {
            // The sum's barrier ends the loop.
            for (int ch = c0; ch < c1; ++ch) tsum.put(ch, sy.residual_chunk(ch, v1));
            sum = tsum.total();
        }
        float rho = std::sqrt(sum + eps);
        if (cycle == 1) eps1 = 0.001f * rho;
        gv[1] = rho;

        // Each basis vector is scaled to unit length where it is next
        // read: the triangular solve takes it times its scale, and the
        // product's loop stores it scaled (no pass and barrier of its
        // own). v_i = scale * vsrc.
        float scale = 1.0f / (rho + eps);
        const float* vsrc = rsrc;
        int m = 0;
        for (int i = 1; i <= mr; ++i) {
            m = i;
            float* z = sy.zcol(i);
            float* vi = sy.vcol(i);
            lusol_csr_crew(n, sy.csr, vsrc, z, crew, scale, &sy.w.lu_tmp);
            float* vn = sy.vcol(i + 1);
            // The product, with its sum against the first basis vector.
            const float* v1p = sy.vcol(1);
            for (int ch = c0; ch < c1; ++ch) {
                float part = 0.0f;
                for (int r = chunk_first(ch), e = chunk_last(ch, n); r <= e; ++r) {
                    vi[r - 1] = scale * vsrc[r - 1];
                    float t = ap(r) * z[r - 1];
                    const float* ac = acoef.column(r);
                    const int* nbr = g.cell2cell.column(r);
                    for (int k = 0; k < g.ncface(r); ++k) t -= ac[k] * z[nbr[k] - 1];
                    vn[r - 1] = t;
                    part += v1p[r - 1] * t;
                }
                tsum.put(ch, part);
            }
            // Modified Gram-Schmidt against the basis so far, each update
            // taken together with the sum against the next basis vector
            // (after the last, with the sum of squares). Each thread
            // works on its own chunks, the same in every loop, so the
            // loops need no barrier between them.
            for (int j = 1; j <= i; ++j) {
                h[j][i] = tsum.total();
                const float hji = h[j][i];
                const float* vj = sy.vcol(j);
                const float* vnext = j < i ? sy.vcol(j + 1) : vn;
                for (int ch = c0; ch < c1; ++ch) {
                    float part = 0.0f;
                    for (int r = chunk_first(ch) - 1, e = chunk_last(ch, n); r < e; ++r) {
                        const float x = vn[r] - hji * vj[r];
                        vn[r] = x;
                        part += vnext[r] * x;
                    }
                    tsum.put(ch, part);
                }
            }
            const float t = std::sqrt(tsum.total() + eps);
            h[i + 1][i] = t;
            scale = 1.0f / t;
            vsrc = vn;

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
        // phi += sum_j y_j z_j. The next cycle's residual reads phi of
        // the neighbours: a barrier, except after the last cycle, which
        // the end of the region closes.
        const bool last = rho <= eps1 || cycle == nsweep;
        for (int ch = c0; ch < c1; ++ch) {
            for (int r = chunk_first(ch), e = chunk_last(ch, n); r <= e; ++r) {
                float t = 0.0f;
                for (int j = 1; j <= m; ++j) t += gv[j] * sy.zcol(j)[r - 1];
                phi(r) = phi(r) + t;
            }
        }
        if (!last) crew.sync();
        if (rho <= eps1) {
            if (crew.id == 0) {
                out.cycles = cycle;
                out.converged = true;
            }
            break;
        }
    }
}

}  // namespace

void gmres_storage(const grid_geom& g, solver_work& w) {
    const int n = g.ncells;
    const int nt = g.ncells_total;
    if (w.basis.size1() != static_cast<std::size_t>(n) || w.basis.size2() != mr + 1) {
        w.basis.resize(static_cast<std::size_t>(n), mr + 1, 0.0f);
    }
    // The preconditioned vectors are read through cell2cell: their ghost
    // rows stay zero (the triangular solves write rows 1..n only).
    if (w.zbasis.size1() != static_cast<std::size_t>(nt) || w.zbasis.size2() != mr) {
        w.zbasis.resize(static_cast<std::size_t>(nt), mr, 0.0f);
    }
    team_chunk_sums::size_store(w.chunks, n);
}

void pgmres_team(const grid_geom& g, solver_mod& sm, solver_work& w, int nsweep, const mat1<float>& acoef,
                 const vec1<float>& ap, const vec1<float>& su, vec1<float>& phi, gmres_outcome& out) {
    const gmres_system sy{g, sm.csr, w, nsweep, acoef, ap, su, phi, w.r0.data(), w.r0_sum};
    run_cycles(sy, solve_crew::team(), out);
}

void pgmres(const grid_geom& g, solver_mod& sm, solver_work& w, int nsweep, const mat1<float>& acoef,
            const vec1<float>& ap, const vec1<float>& su, vec1<float>& phi) {
    const int n = g.ncells;
    // A residual handed over by solve serves this call only.
    const bool handed = w.r0_ready && w.r0.size() == static_cast<std::size_t>(n);
    w.r0_ready = false;
    // The caller's work aside, done at once unless the cycles run on a crew
    // of two in a region of their own (below).
    std::function<void()> aside;
    std::swap(aside, w.aside);
    const auto aside_now = [&aside] {
        if (aside) aside();
        aside = nullptr;
    };
    gmres_storage(g, w);
    const int team = team_size(n, work_kind::solver_rows);
    const int nch = row_chunks(n);
    if (nsweep < 1 || n < 1) {
        aside_now();
        return;
    }
    gmres_system sy{g, sm.csr, w, nsweep, acoef, ap, su, phi, nullptr, 0.0f};

    // Residual of the entering phi, the first basis vector before scaling.
    if (handed) {
        // solve calls a solver only when some residual is not zero.
        sy.sum0 = w.r0_sum;
        sy.r0 = w.r0.data();
    } else {
        float* v1 = sy.vcol(1);
        sy.r0 = v1;
        chunk_parts parts(nch);
        const bool nonzero = reduce_cells(
            0, nch - 1, loop_work{n, work_kind::solver_rows}, false,
            [&](bool& any, int ch) {
                const float part = sy.residual_chunk(ch, v1);
                for (int i = chunk_first(ch) - 1, e = chunk_last(ch, n); i < e && !any; ++i)
                    any = v1[i] != 0.0f;
                parts.put(ch, part);
            },
            or_into);
        sy.sum0 = parts.total();
        // A starting residual of exactly zero: phi stays.
        if (!nonzero) {
            aside_now();
            return;
        }
    }

    krylov_factors factors(sm, w, acoef, ap, n, false);
    factors.prepare();

    // The cycles, in one parallel region (none for a team of one).
    gmres_outcome out{nsweep, false};
    const auto cycles = [&](const solve_crew& crew) { run_cycles(sy, crew, out); };
    // A system too small for a team of its own whose factors are solved in
    // two parts takes two threads of the caller's team when it has them: the
    // triangular solves on both, the loops on both (split_loops) with the
    // rows of the parts, or on the first. The region has the whole team, so
    // that no thread of the pool ends; the others wait at its end.
    // A solve of a u, v pair with a second thread waiting (w.crew) runs
    // its cycles on the two in the same way.
    const int pool = omp_get_level() == 0 ? omp_get_max_threads() : 1;
    const bool crew_region = w.crew == nullptr && team == 1 && sm.split_threads && pool >= 2 &&
                             lusol_two_parts(n, sm.csr);
    if (!crew_region) aside_now();
    if (w.crew != nullptr) {
        w.crew->lead(cycles);
    } else if (crew_region) {
        spin_barrier bar(2);
        solve_crew crew;
        crew.size = 2;
        crew.loops = sm.split_loops ? 2 : 1;
        crew.split_chunk = sm.csr.ilu_parts.split_chunk;
        crew.bar = &bar;
        crew_of_two(pool, crew, cycles, [&aside] {
            if (aside) aside();
        });
    } else {
        team_region(team, [&] { cycles(solve_crew::team()); });
    }
    factors.finish(out.cycles, !out.converged);
}

}  // namespace qel
