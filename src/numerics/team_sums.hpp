#pragma once
// Sums shared by the threads of one solver's parallel region.
//
// A solver runs its iterations in one parallel region; each thread adds up
// its static share of the rows and team_sums gives every thread the same
// totals, the partial sums taken in thread order. Two alternating rows of
// partial sums: a row is written again only after every thread has passed
// the barrier of the sum in between, so one barrier per sum suffices.
#include <omp.h>

#include <atomic>
#include <cstddef>
#include <thread>
#include <utility>
#include <vector>

#include "control/array1.hpp"
#include "control/team_region.hpp"
#include "control/team_size.hpp"

namespace qel {

// The spin-th look of a thread waiting for another: a pause of the
// processor for the first 20,000 looks, then its core yielded at each.
inline void wait_a_while(int spin) {
    if (spin < 20000) {
#if defined(__x86_64__) || defined(__i386__)
        __builtin_ia32_pause();
#endif
    } else {
        std::this_thread::yield();
    }
}

// A barrier among a fixed number of threads that are a part of a running
// team (the others elsewhere, e.g. waiting at the region's end): a waiting
// thread spins a bounded while, then yields its core at every further look.
class spin_barrier {
public:
    explicit spin_barrier(int nthreads) : n_(nthreads) {}
    spin_barrier(const spin_barrier&) = delete;
    spin_barrier& operator=(const spin_barrier&) = delete;

    void wait() {
        const int g = gen_.load(std::memory_order_acquire);
        if (count_.fetch_add(1, std::memory_order_acq_rel) == n_ - 1) {
            count_.store(0, std::memory_order_relaxed);
            gen_.store(g + 1, std::memory_order_release);
            return;
        }
        for (int spin = 0; gen_.load(std::memory_order_acquire) == g; ++spin) wait_a_while(spin);
    }

private:
    alignas(64) std::atomic<int> count_{0};
    alignas(64) std::atomic<int> gen_{0};
    int n_;
};

// The threads that work on one solve: this thread's number among them, how
// many take part in the triangular solves (size) and how many of them share
// the loops over the row chunks (loops), and the barrier among them (the
// running team's when bar is null). With two loop threads and split_chunk
// set, the first takes chunks 0..split_chunk-1, the second the rest;
// otherwise the chunks are shared as a static schedule would.
struct solve_crew {
    int id = 0;
    int size = 1;
    int loops = 1;
    int split_chunk = 0;
    spin_barrier* bar = nullptr;

    // The running team (or the calling thread outside any region).
    static solve_crew team() {
        solve_crew c;
        c.id = omp_get_thread_num();
        c.size = omp_get_num_threads();
        c.loops = c.size;
        return c;
    }

    void sync() const {
        if (bar != nullptr) {
            bar->wait();
        } else {
            team_barrier();
        }
    }

    // This thread's chunks lo..hi-1 of nch.
    void chunks(int nch, int& lo, int& hi) const {
        if (id >= loops) {
            lo = hi = 0;
            return;
        }
        if (loops == 2 && split_chunk > 0 && split_chunk < nch) {
            lo = id == 0 ? 0 : split_chunk;
            hi = id == 0 ? split_chunk : nch;
            return;
        }
        const int q = nch / loops, r = nch % loops;
        lo = id * q + (id < r ? id : r);
        hi = lo + q + (id < r ? 1 : 0);
    }
};

// The member of a crew of two that thread t of a running team of nth (two
// or more) is: 0 for the first thread, 1 for the middle one (nth / 2),
// 2 (none) for the others.
inline int crew_member(int t, int nth) {
    return t == 0 ? 0 : (t == nth / 2 ? 1 : 2);
}

// Runs body(crew) on a crew of two threads of a region of pool threads
// (the caller's whole pool, so that none of its threads ends; the others
// wait at the region's end). The crew's second thread is the one at the
// middle of the team: in the step's static cell loops it takes the rows
// from about the middle on, which are the rows it works on in the crew, so
// they stay in its cache from one to the other. Should the runtime give the
// region a single thread, it does the work of the whole crew alone (the
// same steps in the same order). Work that needs none of the crew's results
// (aside) is done meanwhile by the team's last thread, outside the crew, or
// by the crew's first member before its part when the team has no thread
// to spare.
template <class Body, class Aside>
void crew_of_two(int pool, const solve_crew& proto, Body&& body, Aside&& aside) {
    team_region(pool, [&] {
        const int nth = omp_get_num_threads();
        const int t = omp_get_thread_num();
        if (nth < 3 && t == 0) aside();
        if (nth < 2) {
            body(solve_crew{});
        } else {
            solve_crew mine = proto;
            mine.id = crew_member(t, nth);
            if (mine.id < 2) {
                body(mine);
            } else if (t == nth - 1) {
                aside();
            }
        }
    });
}

template <class Body>
void crew_of_two(int pool, const solve_crew& proto, Body&& body) {
    crew_of_two(pool, proto, std::forward<Body>(body), [] {});
}

// Work one thread of a running team hands to a second thread of it that
// waits for it, the two then doing it as a crew of two (solve_crew, the
// barrier the handoff's own): how the u and the v solve each take two
// threads of the momentum solve's team. The leader calls lead(body), which
// runs body as member 0 once the helper has been told, and returns when
// both are done; it then calls close() whether it led or not. The helper
// calls serve(), which runs body as member 1 when work comes and returns
// at the close. The body must reach the crew's barriers the same number of
// times on both threads, and at least once.
class crew_handoff {
public:
    explicit crew_handoff(const solve_crew& proto) : proto_(proto) {
        proto_.size = 2;
        proto_.bar = &bar_;
    }
    crew_handoff(const crew_handoff&) = delete;
    crew_handoff& operator=(const crew_handoff&) = delete;

    template <class Body>
    void lead(const Body& body) {
        run_ = [](const void* b, const solve_crew& c) { (*static_cast<const Body*>(b))(c); };
        body_ = &body;
        state_.store(posted, std::memory_order_release);
        solve_crew mine = proto_;
        mine.id = 0;
        body(mine);
        bar_.wait();
    }

    void close() { state_.store(closed, std::memory_order_release); }

    void serve() {
        // The leader cannot end its work before the helper has joined it
        // (the body's barriers), so a close seen here comes after any work.
        bool done = false;
        for (int spin = 0;; ++spin) {
            const int s = state_.load(std::memory_order_acquire);
            if (s == closed) return;
            if (s == posted && !done) {
                solve_crew mine = proto_;
                mine.id = 1;
                run_(body_, mine);
                bar_.wait();
                done = true;
                spin = 0;
            } else {
                wait_a_while(spin);
            }
        }
    }

private:
    static constexpr int waiting = 0, posted = 1, closed = 2;
    solve_crew proto_;
    spin_barrier bar_{2};
    alignas(64) std::atomic<int> state_{waiting};
    void (*run_)(const void*, const solve_crew&) = nullptr;
    const void* body_ = nullptr;
};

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

    team_chunk_sums(float* store, int n, const solve_crew* crew = nullptr)
        : part_(store), nch_(chunks_of(n)), crew_(crew) {}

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
        if (crew_ != nullptr) {
            crew_->sync();
        } else {
            team_barrier();
        }
        v[0] = row[0];
        v[1] = row[1];
        for (int c = 1; c < nch_; ++c) {
            v[0] += row[2 * c];
            v[1] += row[2 * c + 1];
        }
    }

private:
    static int chunks_of(int n) { return row_chunks(n) > 1 ? row_chunks(n) : 1; }
    float* part_;
    int nch_;
    const solve_crew* crew_;
    int parity_ = 0;
};

}  // namespace qel
