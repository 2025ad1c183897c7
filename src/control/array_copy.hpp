#pragma once
// Parallel whole-array copy of one time level into another.
#include <cstddef>

namespace qel {

// Below this many elements a copy between time levels stays on one thread:
// a thread team would cost more than it saves.
inline constexpr std::ptrdiff_t level_copy_parallel_min = 65536;

// dst := src over every element, in parallel. A pair that is not allocated
// to the same size (a level the settings did not ask for) is left alone.
template <class A>
void copy_level(A& dst, const A& src) {
    if (dst.size() != src.size() || dst.empty()) return;
    auto* d = dst.data();
    const auto* s = src.data();
    const std::ptrdiff_t n = static_cast<std::ptrdiff_t>(src.size());
#pragma omp parallel for schedule(static) if (n >= level_copy_parallel_min)
    for (std::ptrdiff_t k = 0; k < n; ++k) d[k] = s[k];
}

}  // namespace qel
