#pragma once
// One-based array types for cell, face, class and layer arrays.
//
//   vec1<float> h(ncells);      h(1) ... h(ncells)
//   mat1<int>   c2c(nmaxfaces, ncells_total);  c2c(k, i), k fastest
//
// Storage is contiguous; data() hands the 0-based buffer to libraries
// (HDF5, compressed-row solvers). Bounds are checked when QEL_BOUNDS_CHECK is
// defined (the sanitizer build), and not otherwise: these are hot-path types.
//
// vec1<bool> stores real bools (one byte each), unlike std::vector<bool>, so
// that threads may write neighbouring flags without racing.
//
// An array of plain values sized with a value of all zero bits (0, 0.0f,
// false) takes its storage zeroed from the allocator instead of writing the
// zeros: a large block comes straight from the system as untouched zero
// pages, which cost nothing until a loop first writes them. Setting up the
// per-cell, per-class fields of a large grid would otherwise spend most of
// its time faulting in pages only to write zeros, one thread at a time.
//
// A block of 2 MiB or more is mapped by itself, aligned to 2 MiB and marked
// for transparent huge pages: its first touch then costs one fault per 2 MiB
// instead of one per 4 KiB page (on a virtual machine a page fault costs tens
// of microseconds), and the pages go to the memory of the thread that first
// writes them, so a field filled by the loop that later reads it lies near
// the threads of that loop. The block goes back to the system when freed.
// The mark is a hint: where huge pages are off, the block has small pages.

#include <algorithm>
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <initializer_list>
#include <limits>
#include <memory>
#include <new>
#include <type_traits>

#if defined(__linux__)
#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>
#endif

namespace qel {

namespace detail {
[[noreturn]] inline void array1_out_of_range(const char* what, std::ptrdiff_t i, std::ptrdiff_t n) {
    std::fprintf(stderr, "qel: %s index %td outside 1..%td\n", what, i, n);
    std::abort();
}

// Plain values live in malloc/calloc storage, everything else in new[].
template <class T>
inline constexpr bool array1_plain = std::is_trivially_copyable_v<T> && std::is_trivially_default_constructible_v<T> &&
                                     alignof(T) <= alignof(std::max_align_t);

// Blocks from this size on are mapped by themselves (see above).
inline constexpr std::size_t array1_huge_bytes = std::size_t{2} << 20;

// Frees malloc storage, or unmaps a block of its own of `mapped` bytes.
struct array1_free {
    std::size_t mapped = 0;
    void operator()(void* p) const {
#if defined(__linux__)
        if (mapped != 0) {
            ::munmap(p, mapped);
            return;
        }
#endif
        std::free(p);
    }
};

// A zeroed block of at least `bytes`, aligned to array1_huge_bytes and
// marked for huge pages; nullptr when the system refuses. `mapped` gets
// the length to unmap.
inline void* array1_map(std::size_t bytes, std::size_t& mapped) {
#if defined(__linux__)
    const std::size_t page = static_cast<std::size_t>(::sysconf(_SC_PAGESIZE));
    const std::size_t huge = array1_huge_bytes;
    const std::size_t len = (bytes + page - 1) / page * page;
    void* raw = ::mmap(nullptr, len + huge, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (raw == MAP_FAILED) return nullptr;
    // keep the aligned part, give back the rest
    const std::uintptr_t r = reinterpret_cast<std::uintptr_t>(raw);
    const std::uintptr_t a = (r + huge - 1) / huge * huge;
    if (a > r) ::munmap(raw, a - r);
    if (a - r < huge) ::munmap(reinterpret_cast<void*>(a + len), huge - (a - r));
    void* p = reinterpret_cast<void*>(a);
#if defined(MADV_HUGEPAGE)
    ::madvise(p, len, MADV_HUGEPAGE);
#endif
    mapped = len;
    return p;
#else
    (void)bytes;
    mapped = 0;
    return nullptr;
#endif
}

template <class T>
using array1_storage = std::conditional_t<array1_plain<T>, std::unique_ptr<T[], array1_free>, std::unique_ptr<T[]>>;

// Storage for n elements (none for n = 0); zeroed when asked and the values
// are plain, otherwise left to the caller to set.
template <class T>
array1_storage<T> array1_allocate(std::size_t n, bool zeroed) {
    if (n == 0) return array1_storage<T>();
    if (n > std::numeric_limits<std::size_t>::max() / 2 / sizeof(T)) throw std::bad_alloc();
    if constexpr (array1_plain<T>) {
        if (n >= array1_huge_bytes / sizeof(T) && n <= (std::size_t{1} << 62) / sizeof(T)) {
            std::size_t mapped = 0;
            if (void* p = array1_map(n * sizeof(T), mapped))
                return array1_storage<T>(static_cast<T*>(p), array1_free{mapped});
        }
        void* p = zeroed ? std::calloc(n, sizeof(T)) : std::malloc(n * sizeof(T));
        if (p == nullptr) throw std::bad_alloc();
        return array1_storage<T>(static_cast<T*>(p));
    } else {
        return array1_storage<T>(new T[n]);
    }
}

// True when v is a plain value of all zero bits, which zeroed storage holds.
template <class T>
bool array1_zero_bits(const T& v) {
    if constexpr (array1_plain<T>) {
        static constexpr unsigned char zero[sizeof(T)] = {};
        return std::memcmp(&v, zero, sizeof(T)) == 0;
    } else {
        return false;
    }
}
}  // namespace detail

template <class T>
class vec1 {
public:
    vec1() = default;
    explicit vec1(std::size_t n, const T& v = T{}) { resize(n, v); }
    vec1(std::initializer_list<T> il) : n_(il.size()), p_(detail::array1_allocate<T>(il.size(), false)) {
        std::copy(il.begin(), il.end(), p_.get());
    }
    vec1(const vec1& o) : n_(o.n_), p_(detail::array1_allocate<T>(o.n_, false)) {
        std::copy(o.begin(), o.end(), p_.get());
    }
    vec1(vec1&&) noexcept = default;
    vec1& operator=(const vec1& o) {
        if (this != &o) {
            vec1 t(o);
            *this = std::move(t);
        }
        return *this;
    }
    vec1& operator=(vec1&&) noexcept = default;

    // Resizes to n elements; existing values up to min(n, size) are kept and
    // new elements are set to v.
    void resize(std::size_t n, const T& v = T{}) {
        if (n == n_) return;
        const std::size_t keep = std::min(n, n_);
        const bool zeroed = keep == 0 && detail::array1_zero_bits(v);
        detail::array1_storage<T> q = detail::array1_allocate<T>(n, zeroed);
        std::copy(p_.get(), p_.get() + keep, q.get());
        if (!zeroed) std::fill(q.get() + keep, q.get() + n, v);
        p_ = std::move(q);
        n_ = n;
    }
    void assign(std::size_t n, const T& v) {
        if (n != n_) {
            // the old block goes first: both are never held at once
            p_.reset();
            n_ = 0;
            const bool zeroed = detail::array1_zero_bits(v);
            p_ = detail::array1_allocate<T>(n, zeroed);
            n_ = n;
            if (zeroed) return;
        }
        fill(v);
    }
    void clear() {
        p_.reset();
        n_ = 0;
    }
    void fill(const T& v) { std::fill(p_.get(), p_.get() + n_, v); }

    T& operator()(std::ptrdiff_t i) {
        check(i);
        return p_[i - 1];
    }
    const T& operator()(std::ptrdiff_t i) const {
        check(i);
        return p_[i - 1];
    }

    std::size_t size() const { return n_; }
    bool empty() const { return n_ == 0; }
    T* data() { return p_.get(); }
    const T* data() const { return p_.get(); }
    T* begin() { return p_.get(); }
    T* end() { return p_.get() + n_; }
    const T* begin() const { return p_.get(); }
    const T* end() const { return p_.get() + n_; }

private:
    void check([[maybe_unused]] std::ptrdiff_t i) const {
#ifdef QEL_BOUNDS_CHECK
        if (i < 1 || i > static_cast<std::ptrdiff_t>(n_)) detail::array1_out_of_range("vec1", i, n_);
#endif
    }
    std::size_t n_ = 0;
    detail::array1_storage<T> p_;
};

// Two-dimensional one-based array, column-major: a(k, i) with k running
// fastest, so the faces of one cell (k = 1..nmaxfaces) are adjacent in memory.
template <class T>
class mat1 {
public:
    mat1() = default;
    mat1(std::size_t n1, std::size_t n2, const T& v = T{}) { resize(n1, n2, v); }

    // Reshapes to n1 x n2. Values are not kept; every element is set to v.
    void resize(std::size_t n1, std::size_t n2, const T& v = T{}) {
        n1_ = n1;
        n2_ = n2;
        d_.assign(n1 * n2, v);
    }
    void clear() {
        d_.clear();
        n1_ = n2_ = 0;
    }
    void fill(const T& v) { d_.fill(v); }

    T& operator()(std::ptrdiff_t k, std::ptrdiff_t i) { return d_(index(k, i)); }
    const T& operator()(std::ptrdiff_t k, std::ptrdiff_t i) const { return d_(index(k, i)); }

    std::size_t size1() const { return n1_; }
    std::size_t size2() const { return n2_; }
    std::size_t size() const { return d_.size(); }
    bool empty() const { return d_.empty(); }
    T* data() { return d_.data(); }
    const T* data() const { return d_.data(); }
    // Pointer to the first element of column i: a(1, i) ... a(n1, i).
    T* column(std::ptrdiff_t i) { return d_.data() + (index(1, i) - 1); }
    const T* column(std::ptrdiff_t i) const { return d_.data() + (index(1, i) - 1); }

private:
    std::ptrdiff_t index(std::ptrdiff_t k, std::ptrdiff_t i) const {
#ifdef QEL_BOUNDS_CHECK
        if (k < 1 || k > static_cast<std::ptrdiff_t>(n1_)) detail::array1_out_of_range("mat1 row", k, n1_);
        if (i < 1 || i > static_cast<std::ptrdiff_t>(n2_)) detail::array1_out_of_range("mat1 column", i, n2_);
#endif
        return (i - 1) * static_cast<std::ptrdiff_t>(n1_) + k;
    }
    std::size_t n1_ = 0, n2_ = 0;
    vec1<T> d_;
};

}  // namespace qel
