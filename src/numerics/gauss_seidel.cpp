// Gauss-Seidel and SOR sweeps (see solver.hpp).
//
// Point update of cell P with S(P) = sum over faces of acoef(k,P) phi(nb):
//   plain:          phi(P) = (S + su(P)) / ap(P)
//   over-relaxed:   phi(P) = phi(P) (1 - omega) + (S + su(P)) omega / ap(P)
// Each thread owns one contiguous block of cells and sweeps it in cell order
// (ascending forward, descending backward), so within a block a sweep is a
// true Gauss-Seidel sweep. A neighbour in another thread's block is read as it
// stood at the start of the sweep, from a copy taken before the sweep, so no
// thread reads a value another thread is writing; the coupling between blocks
// is Jacobi-like. With one thread these are the classical lexicographic
// methods; with several the result depends only on the thread count.
//
// Over-relaxed sweeps (omega other than 1) run on the calling thread only:
// over-relaxation applied across Jacobi-coupled block borders amplifies the
// error there and the iteration diverges (already with two blocks on a
// plain Poisson system), while the lexicographic SOR sweep converges for
// every omega in (0, 2) on the symmetric positive definite systems it is
// used for. Plain sweeps stay parallel: for the diagonally dominant
// M-matrices of the flow model the block splitting converges.
#include <omp.h>

#include "control/run_threads.hpp"
#include "control/team_region.hpp"
#include "numerics/solver.hpp"

namespace qel {

namespace {

enum class sweep_kind { forward, symmetric };

template <bool Relaxed>
void run_sweeps(const grid_geom& g, solver_mod& sm, int npass, sweep_kind kind, float omega,
                const mat1<float>& acoef, const vec1<float>& ap, const vec1<float>& su, vec1<float>& phi) {
    const int n = g.ncells;
    if (npass <= 0 || n <= 0) return;
    vec1<float>& old = sm.work.w1;
    solver_work_size(old, g.ncells_total);
    const float keep = 1.0f - omega;
    // The run's threads: the blocks, and so the result, follow the thread
    // count, not the size of the system.
    const int team = !Relaxed || omega == 1.0f ? run_threads() : 1;

    team_region(team, [&] {
        const int nt = omp_get_num_threads();
        const int t = omp_get_thread_num();
        const int lo = static_cast<int>(1 + static_cast<long long>(n) * t / nt);
        const int hi = static_cast<int>(static_cast<long long>(n) * (t + 1) / nt);
        const bool shared = nt > 1;

        auto update = [&](int p) {
            const int nf = g.ncface(p);
            float s = 0.0f;
            for (int k = 1; k <= nf; ++k) {
                const int nb = g.cell2cell(k, p);
                const bool mine = !shared || nb > n || (nb >= lo && nb <= hi);
                s += acoef(k, p) * (mine ? phi(nb) : old(nb));
            }
            if constexpr (Relaxed) {
                phi(p) = phi(p) * keep + (s + su(p)) * omega / ap(p);
            } else {
                phi(p) = (s + su(p)) / ap(p);
            }
        };
        auto snapshot = [&]() {
            if (!shared) return;
            for (int p = lo; p <= hi; ++p) old(p) = phi(p);
            team_barrier();
        };

        for (int pass = 0; pass < npass; ++pass) {
            snapshot();
            for (int p = lo; p <= hi; ++p) update(p);
            team_barrier();
            if (kind == sweep_kind::symmetric) {
                snapshot();
                for (int p = hi; p >= lo; --p) update(p);
                team_barrier();
            }
        }
    });
}

}  // namespace

void gauss_seidel(const grid_geom& g, solver_mod& sm, int nsweep, const mat1<float>& acoef,
                  const vec1<float>& ap, const vec1<float>& su, vec1<float>& phi) {
    run_sweeps<false>(g, sm, nsweep, sweep_kind::forward, 1.0f, acoef, ap, su, phi);
}

void gauss_seidel_sor(const grid_geom& g, solver_mod& sm, int nsweep, float omega, const mat1<float>& acoef,
                      const vec1<float>& ap, const vec1<float>& su, vec1<float>& phi) {
    run_sweeps<true>(g, sm, nsweep, sweep_kind::forward, omega, acoef, ap, su, phi);
}

void solv_sgs(const grid_geom& g, solver_mod& sm, int nsweep, const mat1<float>& acoef, const vec1<float>& ap,
              const vec1<float>& su, vec1<float>& phi) {
    run_sweeps<false>(g, sm, nsweep / 2, sweep_kind::symmetric, 1.0f, acoef, ap, su, phi);
}

void solv_ssor(const grid_geom& g, solver_mod& sm, int nsweep, float omega, const mat1<float>& acoef,
               const vec1<float>& ap, const vec1<float>& su, vec1<float>& phi) {
    run_sweeps<true>(g, sm, nsweep / 2, sweep_kind::symmetric, omega, acoef, ap, su, phi);
}

}  // namespace qel
