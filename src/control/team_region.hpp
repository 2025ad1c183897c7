#pragma once
// The one way of writing a parallel loop. Three forms, each with the team
// decided from the loop's work (team_size.hpp):
//
// 1. A single loop: each_cell(first, last, kind, f) calls f(i) for
//    i = first..last, on a team of every thread of the run when team_pays
//    for the work, on the calling thread otherwise (then no region is
//    opened at all). The iterations go out in equal runs of consecutive
//    items (a static schedule).
//
// 2. Several loops in one region: team_region(team_size(n, kind), body)
//    runs body on every thread of the team, and body holds the loops as
//    team_for(first, last, f) over the same item range, so that a thread
//    handles the same cells in every loop. team_for ends with the team's
//    barrier, so a loop reads everything the loops before it wrote.
//    team_for_nowait leaves the barrier out: for a loop whose iterations
//    read, of what the loops since the last barrier wrote, only what the
//    same iteration range wrote on the same thread (the same cells), or
//    nothing; and for the last loop of a region, whose end waits for the
//    whole team. The other forms of a region: team_barrier(), work for one
//    thread (team_single, which ends with the barrier, or team_single_nowait;
//    team_master on the first thread, without one), and a flag any thread
//    may raise (team_flag). Every thread of the team must reach the same
//    loops, barriers and single sections in the same order: a condition
//    that leaves one out must have the same value on every thread.
//
// 3. A reduction: reduce_cells(first, last, kind, init, f, merge) gives each
//    thread its accumulator, starting from init, which f(acc, i) updates for
//    each of its iterations; the accumulators are then merged into the
//    result (started from init too) by merge(result, acc), in thread order.
//    init must be the identity of merge. With add_into, max_into, min_into,
//    or_into on counts, extremes and flags (or a merge of several such
//    values, as an extreme and its cell) the result does not depend on the
//    team; a total of floats would (the threads' partial sums differ with
//    the team), so such totals are taken over fixed chunks of rows:
//    chunk_parts after each_cell over the chunks, or team_chunk_sums inside
//    a region (numerics/team_sums.hpp), which give the same bits on any
//    team.
//
// Items of large and uneven work (the blocks of an incomplete-LU
// factorisation) go out one at a time to whichever thread comes free:
// each_cell<shares::as_free>, team_for<shares::as_free> and
// reduce_cells<shares::as_free>.
//
// A region of one thread would still end every barrier by waking the team
// through a system call, a microsecond or more each: a flow step on a small
// mesh makes thousands of them. So a team of one opens no region: the body
// runs on the calling thread, its loops cover every iteration and its
// barriers are left out, doing the same work in the same order. Inside an
// enclosing region, a team_region body always gets a region of its own, as
// a nested parallel construct would (its loops must not be shared out over
// the enclosing team); so do each_cell and reduce_cells, whose calling
// thread then does every item. The f of each_cell and reduce_cells is the
// work of one item: it holds no loop, barrier or single section of the
// team. The loops take their f as a lambda capturing by reference (each
// thread of each_cell and reduce_cells runs a copy of it).
#include <omp.h>

#include <array>
#include <atomic>
#include <cstddef>
#include <utility>

#include "control/team_size.hpp"

namespace qel {

// How the iterations of a loop go to the threads of its team.
enum class shares {
    // Equal runs of consecutive items, fixed by the team and the range: every
    // loop over the same range gives a thread the same items.
    even,
    // One item at a time to whichever thread comes free.
    as_free,
};

namespace team_detail {

// True when a loop of work w takes a team of the run's threads: it pays,
// the run has more than one thread, and no region encloses the call.
inline bool takes_team(const loop_work& w) {
    return team_pays(w.items, w.kind) && omp_get_level() == 0 && omp_get_max_threads() > 1;
}

template <class Index>
loop_work work_of(Index first, Index last, work_kind k) {
    return loop_work{last >= first ? static_cast<long>(last - first + 1) : 0L, k};
}

// A region's body, called from this one place for the team and for the
// lone thread alike: the compiler then keeps a single copy of the body,
// with the lambda of each of its team_for loops put into the loop.
template <class Body>
[[gnu::noinline]] void run_body(Body& body) {
    body();
}

}  // namespace team_detail

// ---- regions ----------------------------------------------------------------

// Runs body on every thread of a team of nthreads (team_size), or on the
// calling thread alone, without a region, for a team of one outside any
// region. The body must not itself open parallel regions that would start
// more threads outside a region than inside one.
template <class Body>
void team_region(int nthreads, Body&& body) {
    if (nthreads <= 1 && omp_get_level() == 0) {
        team_detail::run_body(body);
        return;
    }
#pragma omp parallel num_threads(nthreads)
    team_detail::run_body(body);
}

// The barrier of the running team, left out when the team has one thread:
// there it has nothing to wait for, yet costs a wake-up call to the system
// (a solve on one thread inside an enclosing region, as the u and v solves
// that run at the same time, would make dozens of them). Outside any region
// it is nothing, as a barrier there is.
inline void team_barrier() {
    if (omp_get_num_threads() > 1) {
#pragma omp barrier
    }
}

// f(i) for i = first..last, shared by the running team (inside a
// team_region body), without a barrier at its end. Always inlined: the loop
// then stands in the body that calls it, as if written there.
template <shares S = shares::even, class Index, class F>
[[gnu::always_inline]] inline void team_for_nowait(Index first, Index last, F&& f) {
    if constexpr (S == shares::as_free) {
#pragma omp for schedule(dynamic, 1) nowait
        for (Index i = first; i <= last; ++i) f(i);
    } else {
#pragma omp for schedule(static) nowait
        for (Index i = first; i <= last; ++i) f(i);
    }
}

// The same, ended by the team's barrier.
template <shares S = shares::even, class Index, class F>
[[gnu::always_inline]] inline void team_for(Index first, Index last, F&& f) {
    team_for_nowait<S>(first, last, f);
    team_barrier();
}

// f() on one thread of the running team while the others wait at the
// barrier at its end.
template <class F>
void team_single(F&& f) {
#pragma omp single nowait
    f();
    team_barrier();
}

// f() on one thread of the running team while the others go on.
template <class F>
void team_single_nowait(F&& f) {
#pragma omp single nowait
    f();
}

// f() on the first thread of the running team; the others go on.
template <class F>
void team_master(F&& f) {
#pragma omp master
    f();
}

// A flag any thread of a team may raise, read once the team has passed a
// barrier or the region's end (a residual that is not zero, a value that
// differs).
class team_flag {
public:
    void raise() { on_.store(true, std::memory_order_relaxed); }
    bool raised() const { return on_.load(std::memory_order_relaxed); }

private:
    std::atomic<bool> on_{false};
};

// ---- single loops -------------------------------------------------------------

namespace team_detail {

// One thread's share of the loop of each_cell, a function of its own that
// calls f from one place: the compiler puts f's body into the loop, with a
// copy of f (a lambda of references, as the loops write it: a few
// pointers) held in registers.
template <shares S, class Index, class F>
[[gnu::noinline]] void shared_loop(Index first, Index last, const F& f) {
    F mine = f;
    team_for_nowait<S>(first, last, mine);
}

// The same for reduce_cells, on the thread's accumulator acc (worked on in
// a copy of its own, which the compiler keeps in registers).
template <shares S, class T, class Index, class F>
[[gnu::noinline]] void shared_reduction(Index first, Index last, const F& f, T& acc) {
    F mine = f;
    T a = acc;
    team_for_nowait<S>(first, last, [&](Index i) { mine(a, i); });
    acc = a;
}

}  // namespace team_detail

// f(i) for i = first..last, on a team of the run's threads when the work w
// pays for one, on the calling thread otherwise.
template <shares S = shares::even, class Index, class F>
void each_cell(Index first, Index last, loop_work w, F&& f) {
    team_region(team_detail::takes_team(w) ? omp_get_max_threads() : 1,
                [&] { team_detail::shared_loop<S>(first, last, f); });
}

// The same with one item of kind k per iteration.
template <shares S = shares::even, class Index, class F>
void each_cell(Index first, Index last, work_kind k, F&& f) {
    each_cell<S>(first, last, team_detail::work_of(first, last, k), std::forward<F>(f));
}

// ---- reductions ---------------------------------------------------------------

// Merges of reduce_cells: a += b, the larger, the smaller, a || b.
inline constexpr auto add_into = [](auto& a, const auto& b) { a += b; };
inline constexpr auto max_into = [](auto& a, const auto& b) {
    if (b > a) a = b;
};
inline constexpr auto min_into = [](auto& a, const auto& b) {
    if (b < a) a = b;
};
inline constexpr auto or_into = [](auto& a, const auto& b) { a = a || b; };

// Teams of up to this many threads merge their accumulators after the
// region, in thread order; larger ones one at a time as they finish.
inline constexpr int reduce_slots = 64;

// The reduction over i = first..last of the work w (see the top of the
// file): f(acc, i) for every i on an accumulator of each thread started from
// init, merge(result, acc) for every thread, the result started from init.
// T is default-constructible.
template <shares S = shares::even, class T, class Index, class F, class Merge>
T reduce_cells(Index first, Index last, loop_work w, T init, F&& f, Merge&& merge) {
    T result = init;
    const int team = team_detail::takes_team(w) ? omp_get_max_threads() : 1;
    if (team > reduce_slots) {
        team_region(team, [&] {
            T acc = init;
            team_detail::shared_reduction<S>(first, last, f, acc);
#pragma omp critical(qel_reduce_cells)  // a merge of many threads: one at a time
            merge(result, acc);
        });
        return result;
    }
    std::array<T, reduce_slots> part;
    int threads = 1;
    team_region(team, [&] {
        const int t = omp_get_thread_num();
        part[static_cast<std::size_t>(t)] = init;
        team_detail::shared_reduction<S>(first, last, f, part[static_cast<std::size_t>(t)]);
        if (t == 0) threads = omp_get_num_threads();
    });
    for (int t = 0; t < threads; ++t) merge(result, part[static_cast<std::size_t>(t)]);
    return result;
}

// The same with one item of kind k per iteration.
template <shares S = shares::even, class T, class Index, class F, class Merge>
T reduce_cells(Index first, Index last, work_kind k, T init, F&& f, Merge&& merge) {
    return reduce_cells<S>(first, last, team_detail::work_of(first, last, k), std::move(init),
                           std::forward<F>(f), std::forward<Merge>(merge));
}

}  // namespace qel
