#pragma once
// The linear system of one wet run of a column for one frequency bin, and
// the three solvers of it.
//
// Unknowns are the action densities of the run's cells jstart..jend in the
// active direction bins dir_first..dir_last, the direction bin fastest:
// row r = (j - jstart) nb + (k - dir_first) + 1, nb = dir_last - dir_first + 1.
// Every row holds five slots: 1 the diagonal (its link names the row
// itself), 2 the previous cell, 3 the next cell, 4 the previous bin, 5 the
// next bin. A link 0, or one outside 1..nunk, names no unknown. The row
// equation is
//   coef(1,r) N(r) + sum_{q=2..5} coef(q,r) N(cidx(q,r)) = rhs(r).
//
// The solvers write col_action(j, k) of the run only on success and report
// failures by status (0 success, 1 malformed system, 2 no convergence) with
// one console line.
#include <vector>

#include "wave/wave_array.hpp"

namespace qel {

struct col_system {
    int nunk = 0;
    int rows = 0;             // capacity
    std::vector<float> coef;  // 5 per row
    std::vector<int> cidx;    // 5 per row
    std::vector<float> rhs, sol;

    // Grows the arrays to hold n rows; never shrinks, so the storage is
    // allocated once for the largest run.
    void reserve(int n);
    float& c(int q, int r) {
        return coef[static_cast<std::size_t>(r - 1) * 5 + static_cast<std::size_t>(q - 1)];
    }
    float c(int q, int r) const {
        return coef[static_cast<std::size_t>(r - 1) * 5 + static_cast<std::size_t>(q - 1)];
    }
    int& l(int q, int r) {
        return cidx[static_cast<std::size_t>(r - 1) * 5 + static_cast<std::size_t>(q - 1)];
    }
    int l(int q, int r) const {
        return cidx[static_cast<std::size_t>(r - 1) * 5 + static_cast<std::size_t>(q - 1)];
    }
    float& b(int r) { return rhs[static_cast<std::size_t>(r - 1)]; }
    float& x(int r) { return sol[static_cast<std::size_t>(r - 1)]; }
};

// What every solver needs besides the system: the wave grid's constant cell
// size (0.5 or less selects the fine tolerance) and the active bins.
struct col_solve_cfg {
    float dx = 1.0f;
    int dir_first = 1, dir_last = 0;
    // gsr may fork its sweep over the threads for a system large enough to
    // pay for a team (a sweep is light work per row: team_size.hpp); false
    // keeps it on the calling thread (for a solve that already runs on a
    // thread of its own).
    bool allow_parallel = true;
};

// Work arrays of the line solver, allocated once and reused.
struct adi_work {
    int n_alloc = 0;  // (cells + 2) x (bins + 2) held
    std::vector<float> x, xprev, diag, rhs, a2, a3, a4, a5;
    std::vector<int> pj, pk;  // reflection partner (run position, bin position), 0 none
    std::vector<float> P, Q;
    void reserve(int ncells, int nbins);
};

// Point iteration: Gauss-Seidel sweeps in row order, or, for large systems
// and several threads, contiguous row blocks swept concurrently.
void gsr(col_system& sys, wave_array<float>& col_action, const col_solve_cfg& cfg, int column, int jstart,
         int jend, int nunk, int& status);
// Serial point iteration; a bad diagonal link stops it at that row.
void gsm_solve(col_system& sys, wave_array<float>& col_action, const col_solve_cfg& cfg, int column,
               int jstart, int jend, int nunk, int& status);
// Alternating line relaxation: a tridiagonal solve along the bins of every
// cell, then along the cells of every bin.
void adi_solve(const col_system& sys, adi_work& w, wave_array<float>& col_action, const col_solve_cfg& cfg,
               int column, int jstart, int jend, int nunk, int& status);

}  // namespace qel
