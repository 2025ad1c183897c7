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

#include <algorithm>
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <initializer_list>
#include <memory>

namespace qel {

namespace detail {
[[noreturn]] inline void array1_out_of_range(const char* what, std::ptrdiff_t i, std::ptrdiff_t n) {
    std::fprintf(stderr, "qel: %s index %td outside 1..%td\n", what, i, n);
    std::abort();
}
}  // namespace detail

template <class T>
class vec1 {
public:
    vec1() = default;
    explicit vec1(std::size_t n, const T& v = T{}) { resize(n, v); }
    vec1(std::initializer_list<T> il) : n_(il.size()), p_(new T[il.size()]) {
        std::copy(il.begin(), il.end(), p_.get());
    }
    vec1(const vec1& o) : n_(o.n_), p_(o.n_ ? new T[o.n_] : nullptr) {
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
        std::unique_ptr<T[]> q(n ? new T[n] : nullptr);
        std::size_t keep = std::min(n, n_);
        std::copy(p_.get(), p_.get() + keep, q.get());
        std::fill(q.get() + keep, q.get() + n, v);
        p_ = std::move(q);
        n_ = n;
    }
    void assign(std::size_t n, const T& v) {
        if (n != n_) {
            p_.reset(n ? new T[n] : nullptr);
            n_ = n;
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
    std::unique_ptr<T[]> p_;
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
