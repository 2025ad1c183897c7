#pragma once
// A field over the cells (or corner nodes) of the wave grid, indexed (i, j)
// from 1 with i running fastest. It is allocated once per set-up from the
// depth file's counts; a record computed on the turned grid (j along the
// first axis) reshapes it to the exchanged counts without reallocating.
#include <algorithm>
#include <cstddef>
#include <stdexcept>
#include <string>
#include <vector>

namespace qel {

template <class T>
class wave_array {
public:
    wave_array() = default;

    // Allocates n1 x n2 values, every one set to v.
    void allocate(int n1, int n2, const T& v = T{}) {
        n1_ = n1;
        n2_ = n2;
        d_.assign(static_cast<std::size_t>(n1) * static_cast<std::size_t>(n2), v);
    }
    // Gives the same storage the shape n1 x n2; the element count must not
    // grow. Values stay where they are in memory.
    void reshape(int n1, int n2) {
        if (static_cast<std::size_t>(n1) * static_cast<std::size_t>(n2) > d_.size())
            throw std::logic_error("wave_array::reshape beyond the allocated size");
        n1_ = n1;
        n2_ = n2;
    }
    // The shape n1 x n2: reshaped in place where the storage holds it,
    // allocated anew (every value T{}) where it does not.
    void fit(int n1, int n2) {
        if (static_cast<std::size_t>(n1) * static_cast<std::size_t>(n2) > d_.size())
            allocate(n1, n2);
        else
            reshape(n1, n2);
    }
    void fill(const T& v) { std::fill(d_.begin(), d_.end(), v); }

    T& operator()(int i, int j) { return d_[index(i, j)]; }
    const T& operator()(int i, int j) const { return d_[index(i, j)]; }

    int n1() const { return n1_; }
    int n2() const { return n2_; }
    std::size_t size() const { return d_.size(); }
    bool empty() const { return d_.empty(); }
    T* data() { return d_.data(); }
    const T* data() const { return d_.data(); }

private:
    std::size_t index(int i, int j) const {
#ifdef QEL_BOUNDS_CHECK
        if (i < 1 || i > n1_ || j < 1 || j > n2_)
            throw std::out_of_range("wave_array index (" + std::to_string(i) + "," + std::to_string(j) +
                                    ") outside " + std::to_string(n1_) + " x " + std::to_string(n2_));
#endif
        return static_cast<std::size_t>(j - 1) * static_cast<std::size_t>(n1_) +
               static_cast<std::size_t>(i - 1);
    }
    int n1_ = 0, n2_ = 0;
    std::vector<T> d_;
};

}  // namespace qel
