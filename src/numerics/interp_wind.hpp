#pragma once
// Interpolation from a structured (possibly curvilinear) wind grid to the
// flow cells. Wind cell (i, j), 1 <= i <= ni-1, 1 <= j <= nj-1, is the
// quadrilateral of the data points c00 = (i, j), c10 = (i+1, j),
// c11 = (i+1, j+1), c01 = (i, j+1).
//
// Coefficients, per target k: the wind cell ij(1:2, k) and the weights
// w(1:4, k) of the corners (i, j), (i+1, j), (i, j+1), (i+1, j+1) in that
// order; ij = (0, 0) where nothing is stored. The caller sizes ij (2, ndim)
// and w (4, ndim) and sets them to 0.
//
// interp_coef_wind2flow looks for each target's cell first among the 3 x 3
// cells around the previous target's cell, then in windows widened one cell
// at a time: the cell taken is the first, with i outer and j inner, of the
// smallest window that holds one. The containing cells themselves are found
// through a bin index of the wind cells, so a target far from the previous
// one costs no more than a near one. A target outside the wind grid is
// reported once with a warning and takes the nearest data point; when
// `outside` is given, such targets are listed there instead of warned about
// one by one (they still take the nearest data point).
//
// Containment compares the area S of a wind cell (two triangles, c00-c10-c11
// and c00-c11-c01) with the four triangles the point forms with its sides,
// a1 + a2 + a3 + a4 < 1.001 S. All five areas are formed in single precision
// on coordinates shifted by the cell's smallest corner x and y: on map
// coordinates of millions of metres the unshifted products would lose more
// than the tolerance and report points inside a cell as outside the grid.
//
// The evaluators leave out corner values that are undefined (within 0.001
// of u0) or outside [lo, hi], renormalise the remaining weights, and give d0
// where nothing is left.
#include <vector>

#include "control/array1.hpp"

namespace qel {

void interp_coef_wind2flow(int ni, int nj, const mat1<float>& X, const mat1<float>& Y, int ndim, int n,
                           const vec1<float>& xc, const vec1<float>& yc, mat1<int>& ij, mat1<float>& w,
                           std::vector<int>* outside = nullptr);

// The same search for the listed targets given in a rotated local frame
// (map = (x0, y0) + R(theta) (xc, yc)), with a two-sided containment test, a
// message per widening and no nearest-point fall-back.
void wind_cell_search(int ni, int nj, const mat1<float>& X, const mat1<float>& Y, int ndim, double x0, double y0,
                      float theta, const vec1<float>& xc, const vec1<float>& yc, int m, const vec1<int>& list,
                      mat1<int>& ij, mat1<float>& w);

// Validity of a corner value: |v - u0| > 0.001 and lo <= v <= hi (both ends count).
struct curv_validity {
    float u0 = -9999.0f, lo = -100.0f, hi = 100.0f, d0 = 0.0f;
};

void interp_scal_curv2tel(int ni, int nj, int ndim, int n, const mat1<int>& ij, const mat1<float>& w,
                          const curv_validity& v, const mat1<float>& field, vec1<float>& out);
void interp_vec_curv2tel(int ni, int nj, int ndim, int n, const mat1<int>& ij, const mat1<float>& w,
                         const curv_validity& v, const mat1<float>& field1, vec1<float>& out1,
                         const mat1<float>& field2, vec1<float>& out2);
// The departure of a field from a reference value, field - ref, on the
// targets: the corners count as in interp_scal_curv2tel (judged by the
// field's own values) and each enters as its departure, so that a field of
// large values that varies little (the air pressure about its ambient
// value) keeps its differences to the precision of the departures instead
// of losing them to the rounding of the large values. A target without a
// valid corner takes d0 - ref.
void interp_scal_curv2tel_departure(int n, const mat1<int>& ij, const mat1<float>& w, const curv_validity& v,
                                    const mat1<float>& field, float ref, vec1<float>& out);
// Either form: the vector form when the second field and its output are given.
void interp_curv2pts(int ni, int nj, int n, const mat1<int>& ij, const mat1<float>& w, const curv_validity& v,
                     const mat1<float>& field1, vec1<float>& out1, const mat1<float>* field2 = nullptr,
                     vec1<float>* out2 = nullptr);

// First target of a coefficient set (n targets) whose wind cell lies outside
// 1..ni-1 x 1..nj-1 (an empty (0, 0) entry is sound); 0 when every entry is
// sound. For a set read back from a file.
int wind_coef_first_bad(int ni, int nj, int n, const mat1<int>& ij);

}  // namespace qel
