#pragma once
// Local interpolation weights inside one interval, triangle, quadrilateral or
// polygon, and the two forms of an interpolation coefficient set: built once
// by a builder (flow grid to wave grid, wave grid to flow grid, grid or mesh
// to a list of points) and applied to any field by an evaluator.
//
// Source-list form (intp_coef): per target t a code and up to W sources,
//   intp_idx(0, t)        code: n >= 1 interpolated (or matched) from n
//                         sources; 0 extrapolated from the nearest source,
//                         its weight the taper of its distance; -1 outside
//                         and left alone (source 1 the nearest ghost cell)
//   intp_idx(k, t)        k = 1..W, source index (0 beyond the count)
//   intp_wt(k, t)         k = 1..W, weight (0 beyond the count)
// stored as W + 1 integers (code first) and W reals per target.
//
// Wave-cell form (intp_coef_ij): per flow cell c a wave cell (i, j) and the
// weights of (i, j), (i+1, j), (i+1, j+1), (i, j+1) in that order; (i, j)
// negated when extrapolated from the edge cell (-i, -j) with the taper as
// weight 1; (0, 0) for an entry not yet built.
//
// Extrapolation taper of distance d over the distance D:
//   f(d) = 0.5 + 0.5 cos(pi min(d, D)/D)   (cos_taper).
#include <cstddef>
#include <memory>
#include <span>
#include <vector>

#include "control/array1.hpp"

namespace qel {

// Storage of a coefficient set: a plain array, zeroed on all threads when it
// is sized, so that a set of millions of targets is laid out in memory by
// the threads that later build it.
template <class T>
class coef_array {
public:
    void assign_zero(std::size_t n);
    std::size_t size() const { return n_; }
    T* data() { return p_.get(); }
    const T* data() const { return p_.get(); }
    T& operator[](std::size_t i) { return p_[i]; }
    const T& operator[](std::size_t i) const { return p_[i]; }
    T* begin() { return p_.get(); }
    T* end() { return p_.get() + n_; }
    const T* begin() const { return p_.get(); }
    const T* end() const { return p_.get() + n_; }

private:
    std::unique_ptr<T[]> p_;
    std::size_t n_ = 0;
};

struct intp_coef {
    int width = 0;    // W, sources per target
    int ntarget = 0;  // targets
    coef_array<int> idx;  // (W + 1) per target: code, then W sources
    coef_array<float> wt;  // W per target

    // Sizes the set for n targets of width w, every value 0.
    void allocate(int w, int n);
    void clear_all();

    // k = 0 the code, k = 1..W the sources; t = 1..ntarget.
    int& intp_idx(int k, int t) { return idx[static_cast<std::size_t>(t - 1) * (width + 1) + k]; }
    int intp_idx(int k, int t) const { return idx[static_cast<std::size_t>(t - 1) * (width + 1) + k]; }
    // k = 1..W.
    float& intp_wt(int k, int t) { return wt[static_cast<std::size_t>(t - 1) * width + (k - 1)]; }
    float intp_wt(int k, int t) const { return wt[static_cast<std::size_t>(t - 1) * width + (k - 1)]; }
};

struct intp_coef_ij {
    int ntarget = 0;
    mat1<int> intp_ij;    // (2, ntarget)
    mat1<float> intp_wt;  // (4, ntarget)

    // Sizes the set for n targets, every entry (0, 0) with zero weights.
    void allocate(int n);
};

// First target of a source-list set whose entry cannot be evaluated against
// nsource source points (a code above the width, or a source index outside
// 1..nsource among the entry's sources); 0 when every entry is sound. For a
// set read back from a file before it is used.
int intp_coef_first_bad(const intp_coef& set, int nsource);
// Likewise for a wave-cell set against an ni x nj wave grid.
int intp_coef_ij_first_bad(const intp_coef_ij& set, int ni, int nj);

// Ends the run with an error naming the routine when the extrapolation
// distance D of a builder is not positive (the taper divides by it).
void check_extrap_distance(float D, const char* routine);

// Linear interpolation between (x1, y1) and (x2, y2); the end value beyond
// either end.
float interp_lin2pt(std::span<const float, 2> x, std::span<const float, 2> y, float xi);
// Quadratic through three points (x1 < x2 < x3), Newton's form; the end value
// beyond either end.
float interp_quad3pt(std::span<const float, 3> x, std::span<const float, 3> y, float xi);

// Barycentric weights of the point in the triangle. Ends the run with a dump
// when the unnormalised weights miss a sum of 1 by more than 1e-5.
void interp_tri_wts(float xi, float yi, std::span<const float, 3> xt, std::span<const float, 3> yt,
                    std::span<float, 3> w);
// Inverse-distance weights of the four corners (distances in units of the
// bounding box's width and height).
void interp_quad_wts(float xi, float yi, std::span<const float, 4> xq, std::span<const float, 4> yq,
                     std::span<float, 4> w);
// Inverse-distance weights of np polygon vertices into w(1..np), w beyond np
// set to 0. Ends the run with a dump when np < 1.
void interp_poly_wts(float xi, float yi, int np, std::span<const float> xp, std::span<const float> yp,
                     std::span<float> w);

// The same weights without ending the run: false where the check fails (the
// weights are then as computed). Used where many targets are built at once and
// the failing one is reported afterwards.
bool interp_tri_wts_ok(float xi, float yi, std::span<const float, 3> xt, std::span<const float, 3> yt,
                       std::span<float, 3> w);
bool interp_poly_wts_ok(float xi, float yi, int np, std::span<const float> xp, std::span<const float> yp,
                        std::span<float> w);

}  // namespace qel
