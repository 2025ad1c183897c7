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

// A barrier of the running team, left out when the team has one thread:
// there it has nothing to wait for, yet costs a wake-up call to the system
// (a solve on one thread inside an enclosing region, as the u and v solves
// that run at the same time, would make dozens of them). Outside any region
// it is nothing, as a barrier there is.
inline void team_barrier() {
    if (omp_get_num_threads() > 1) {
#pragma omp barrier
    }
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
        team_barrier();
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

// Rows 1..n in fixed chunks of row_chunk rows: the unit of the sums over
// the rows that the flow step's solves and kernels take. A sum adds each
// chunk's rows in row order and then the chunks' partial sums in chunk
// order, whichever thread took which chunk: its value does not depend on
// the number of threads, nor on the order in which they finish. (An OpenMP
// reduction of floats adds the threads' partial sums in the order they
// arrive, and the partial sums of a static share of rows depend on the
// number of threads.) The threads share the chunks, not the rows, with a
// static schedule, so that every such loop of a region gives a thread the
// same rows.
inline constexpr int row_chunk = 1024;

inline int row_chunks(int n) {
    return n > 0 ? (n + row_chunk - 1) / row_chunk : 0;
}
inline int chunk_first(int c) {
    return c * row_chunk + 1;
}
inline int chunk_last(int c, int n) {
    const int last = (c + 1) * row_chunk;
    return last < n ? last : n;
}

// Partial sums of the chunks of one loop, added in chunk order once the
// loop's region has ended.
class chunk_parts {
public:
    explicit chunk_parts(int chunks) : part_(static_cast<std::size_t>(chunks > 1 ? chunks : 1), 0.0f) {}

    void put(int c, float v) { part_[static_cast<std::size_t>(c)] = v; }

    float total() const {
        float s = part_[0];
        for (std::size_t c = 1; c < part_.size(); ++c) s += part_[c];
        return s;
    }

private:
    std::vector<float> part_;
};

// Chunk sums shared by the threads of a running region: each thread puts
// the partial sums of its chunks (one value, or two at once), and total()
// (a barrier) gives every thread the same totals. Two alternating rows of
// partial sums, as in team_sums: one barrier per sum suffices.
class team_chunk_sums {
public:
    // Sizes the store for sums over n rows (before the region).
    static void size_store(vec1<float>& store, int n) {
        const auto need = static_cast<std::size_t>(2 * 2 * chunks_of(n));
        if (store.size() != need) store.assign(need, 0.0f);
    }

    team_chunk_sums(float* store, int n) : part_(store), nch_(chunks_of(n)) {}

    void put(int c, float v) { part_[2 * (parity_ * nch_ + c)] = v; }
    void put(int c, float v0, float v1) {
        float* at = part_ + 2 * (parity_ * nch_ + c);
        at[0] = v0;
        at[1] = v1;
    }

    // Total of the single values put.
    float total() {
        float v[2];
        totals(v);
        return v[0];
    }

    // Totals of the pairs put.
    void totals(float (&v)[2]) {
        const float* row = part_ + 2 * parity_ * nch_;
        parity_ = 1 - parity_;
        team_barrier();
        v[0] = row[0];
        v[1] = row[1];
        for (int c = 1; c < nch_; ++c) {
            v[0] += row[2 * c];
            v[1] += row[2 * c + 1];
        }
    }

private:
    static int chunks_of(int n) {
        return row_chunks(n) > 1 ? row_chunks(n) : 1;
    }
    float* part_;
    int nch_;
    int parity_ = 0;
};

}  // namespace qel
