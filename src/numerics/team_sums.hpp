#pragma once
// Sums shared by the threads of one solver's parallel region.
//
// A solver runs its iterations in one parallel region; each thread adds up
// its static share of the rows and team_sums gives every thread the same
// totals, the partial sums taken in thread order. Two alternating rows of
// partial sums: a row is written again only after every thread has passed
// the barrier of the sum in between, so one barrier per sum suffices.
#include <omp.h>

#include <cstddef>
#include <vector>

#include "control/array1.hpp"

namespace qel {

// Below this many cells a solve runs on one thread: a team costs more in
// starting and waiting than it saves.
inline constexpr int solver_parallel_min = 8192;

// Threads of the team of a solve on n cells.
inline int solver_team(int n) {
    return n >= solver_parallel_min ? omp_get_max_threads() : 1;
}

class team_sums {
public:
    static constexpr int stride = 16;  // one cache line per thread, up to stride values

    // Sizes the partial-sum store for a team of nthreads (before the region).
    static void size_store(vec1<float>& store, int nthreads) {
        const auto need = static_cast<std::size_t>(2 * stride * nthreads);
        if (store.size() != need) store.assign(need, 0.0f);
    }

    team_sums(float* part, int nthreads) : part_(part), nthreads_(nthreads) {}

    // Total of one value over the team.
    float operator()(float mine) {
        float s[1] = {mine};
        sum<1>(s);
        return s[0];
    }

    // Totals of N values over the team, in place.
    template <int N>
    void sum(float (&v)[N]) {
        static_assert(N <= stride, "too many values for one sum");
        const int t = omp_get_thread_num();
        float* row = part_ + parity_ * stride * nthreads_;
        parity_ = 1 - parity_;
        for (int j = 0; j < N; ++j) row[t * stride + j] = v[j];
#pragma omp barrier
        for (int j = 0; j < N; ++j) {
            float s = 0.0f;
            for (int k = 0; k < nthreads_; ++k) s += row[k * stride + j];
            v[j] = s;
        }
    }

private:
    float* part_;
    int nthreads_;
    int parity_ = 0;
};

// A sum over a parallel loop whose result does not depend on the order in
// which the threads finish: each thread puts its partial sum (of its static
// share, in index order) in its own slot, and total() adds the slots in
// thread order once the region has ended. (An OpenMP reduction of floats
// adds the threads' partial sums in the order they arrive, so that two runs
// on the same number of threads could differ in the last bits.) With one
// thread the total is that thread's sum.
class ordered_parts {
public:
    explicit ordered_parts(int team) : part_(static_cast<std::size_t>(team > 1 ? team : 1) * stride, 0.0f) {}

    // This thread's partial sum (once per thread, inside the region).
    void put(float mine) { part_[static_cast<std::size_t>(omp_get_thread_num()) * stride] = mine; }

    // The partial sums in thread order (after the region).
    float total() const {
        float s = part_[0];
        for (std::size_t k = stride; k < part_.size(); k += stride) s += part_[k];
        return s;
    }

private:
    static constexpr std::size_t stride = 16;  // one cache line per thread
    std::vector<float> part_;
};

}  // namespace qel
