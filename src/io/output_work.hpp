#pragma once
// Small helpers of the output writers: whether a field holds a value for
// every active cell, and the work arrays that derived fields are filled
// into (sized by output_work_size beforehand).
#include <cstddef>

#include "control/array1.hpp"
#include "io/output_cards.hpp"

namespace qel {

inline bool has_cells(const vec1<float>& a, int n) {
    return static_cast<long>(a.size()) >= n;
}
inline bool has_cells(const vec1<float>* a, int n) {
    return a != nullptr && has_cells(*a, n);
}

// Gives the three work arrays ncells_total values each; they are allocated
// once and kept for the run.
inline void output_work_size(output_ctl& oc, int ncells_total) {
    const auto n = static_cast<std::size_t>(ncells_total > 0 ? ncells_total : 0);
    for (vec1<float>& w : oc.work)
        if (w.size() != n) w.assign(n, 0.0f);
}

}  // namespace qel
