#pragma once
// Bounds that a NaN cannot slip through. std::min and std::max return their
// first argument when a comparison with NaN fails, so the result of a clamp
// written with them depends on the order of the arguments. These helpers
// state which side wins: the bound. A value that is not a number becomes the
// bound it is held to, so a chain of bounds applied in a stated order turns a
// NaN into the first bound of the chain:
//
//   a = max_bound(min_bound(a, 30.0f), 0.1f);   // NaN -> 30, else a in [0.1, 30]
//
// A NaN bound is the caller's fault; the value is then returned unchanged.
#include <cmath>

namespace qel {

// The smaller of v and the upper bound hi; hi when v is not a number.
template <class T>
T min_bound(T v, T hi) {
    return (v <= hi) ? v : (std::isnan(hi) ? v : hi);
}

// The larger of v and the lower bound lo; lo when v is not a number.
template <class T>
T max_bound(T v, T lo) {
    return (v >= lo) ? v : (std::isnan(lo) ? v : lo);
}

}  // namespace qel
