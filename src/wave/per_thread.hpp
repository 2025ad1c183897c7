#pragma once
// Buffers of the column solve that every thread of a frequency-bin team
// holds for itself. The frequency bins of a column are solved concurrently,
// each on one thread, and each bin's kinematics, action and system live in
// buffers that only that thread touches: a per_thread<A> holds one A per
// thread and every access goes to the calling thread's slot, so the
// routines of the solve read the same way on one thread or on many.
//
// Outside a bin team every thread works on slot 0. Each thread of the
// team's region sets wave_bin_slot to its number in the team for the
// region's duration (bin_slot_scope).
#include <omp.h>

#include <cstddef>
#include <utility>
#include <vector>

namespace qel {

inline thread_local int wave_bin_slot = 0;

// Sets the calling thread's slot, its number in the running team, for a
// scope and restores slot 0 after it.
struct bin_slot_scope {
    bin_slot_scope() { wave_bin_slot = omp_get_thread_num(); }
    ~bin_slot_scope() { wave_bin_slot = 0; }
    bin_slot_scope(const bin_slot_scope&) = delete;
    bin_slot_scope& operator=(const bin_slot_scope&) = delete;
};

template <class A>
class per_thread {
public:
    per_thread() : slots_(1) {}

    A& here() { return slots_[static_cast<std::size_t>(wave_bin_slot)]; }
    const A& here() const { return slots_[static_cast<std::size_t>(wave_bin_slot)]; }
    A& slot(int m) { return slots_[static_cast<std::size_t>(m)]; }
    int slots() const { return static_cast<int>(slots_.size()); }

    // n slots, each a copy of slot 0 where its shape differs (slot 0 is
    // the one allocated and shaped by the serial code).
    void ensure(int n) {
        if (static_cast<int>(slots_.size()) < n) slots_.resize(static_cast<std::size_t>(n));
        for (std::size_t m = 1; m < slots_.size(); ++m)
            if (!same_shape(slots_[m], slots_[0])) slots_[m] = slots_[0];
    }

    // The array's own interface, on the calling thread's slot.
    template <class... I>
    decltype(auto) operator()(I... i) {
        return here()(i...);
    }
    template <class... I>
    decltype(auto) operator()(I... i) const {
        return here()(i...);
    }
    decltype(auto) operator[](std::size_t n) { return here()[n]; }
    decltype(auto) operator[](std::size_t n) const { return here()[n]; }
    template <class... Args>
    void allocate(Args&&... a) {
        here().allocate(std::forward<Args>(a)...);
    }
    template <class... Args>
    void assign(Args&&... a) {
        here().assign(std::forward<Args>(a)...);
    }
    template <class V>
    void fill(const V& v) {
        here().fill(v);
    }
    void reshape(int n1, int n2) { here().reshape(n1, n2); }
    int n1() const { return here().n1(); }
    int n2() const { return here().n2(); }
    int n3() const { return here().n3(); }
    std::size_t size() const { return here().size(); }

private:
    template <class T>
    static auto same_shape(const T& a, const T& b, int) -> decltype(a.n1(), bool()) {
        return a.size() == b.size() && a.n1() == b.n1() && a.n2() == b.n2();
    }
    template <class T>
    static auto same_shape(const T& a, const T& b, long) -> decltype(a.size(), bool()) {
        return a.size() == b.size();
    }
    // Buffers that size themselves on use (systems, line-solver work).
    template <class T>
    static bool same_shape(const T&, const T&, ...) {
        return true;
    }
    static bool same_shape(const A& a, const A& b) { return same_shape<A>(a, b, 0); }
    std::vector<A> slots_;
};

}  // namespace qel
