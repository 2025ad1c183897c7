#pragma once
// Small helpers of the output writers: whether a field holds a value for
// every active cell, and the per-cell fill of a derived field into a work
// array, run in parallel on large grids only.
#include <cstddef>

#include "control/array1.hpp"
#include "control/team_size.hpp"
#include "io/output_cards.hpp"

namespace qel {

inline bool has_cells(const vec1<float>& a, int n) {
    return static_cast<long>(a.size()) >= n;
}
inline bool has_cells(const vec1<float>* a, int n) {
    return a != nullptr && has_cells(*a, n);
}

// out(i) = f(i), i = 1..n. out is sized by output_work_size beforehand.
template <class F>
void cell_map(int n, vec1<float>& out, F f) {
#pragma omp parallel for schedule(static) if (team_pays(n, work_kind::light_cells))
    for (int i = 1; i <= n; ++i) out(i) = f(i);
}

// Gives the three work arrays ncells_total values each; they are allocated
// once and kept for the run.
inline void output_work_size(output_ctl& oc, int ncells_total) {
    const auto n = static_cast<std::size_t>(ncells_total > 0 ? ncells_total : 0);
    for (vec1<float>& w : oc.work)
        if (w.size() != n) w.assign(n, 0.0f);
}

}  // namespace qel
