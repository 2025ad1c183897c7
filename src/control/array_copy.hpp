#pragma once
// Parallel whole-array copy of one time level into another.
#include <cstddef>

#include "control/team_region.hpp"

namespace qel {

// dst := src over every element, in parallel. A pair that is not allocated
// to the same size (a level the settings did not ask for) is left alone.
template <class A>
void copy_level(A& dst, const A& src) {
    if (dst.size() != src.size() || dst.empty()) return;
    auto* d = dst.data();
    const auto* s = src.data();
    const std::ptrdiff_t n = static_cast<std::ptrdiff_t>(src.size());
    each_cell(std::ptrdiff_t{0}, n - 1, work_kind::copy_values, [&](std::ptrdiff_t k) { d[k] = s[k]; });
}

}  // namespace qel
