#pragma once
// Evaluators of the coefficient sets between the flow grid and the wave grid:
// a field on the flow cells to the wave cells through a source-list set
// (tel2cart), and a field on the wave cells to the flow cells through a
// wave-cell set (cart2tel). A source counts only where its mask is 1; the
// weights of the sources that count are renormalised, and a target whose
// counting weights sum to 1e-6 or less gets `missing`.
//
// An extrapolated entry (code 0, or a negated wave cell) is treated by mode,
// with w its taper weight and v its source value:
//   mode <= 0   unchanged
//   1           w v
//   2           (1 - w) previous + w v
//   3           v
//   >= 4        unchanged
// and `missing` for modes >= 1 when the source does not count. Entries left
// alone by a set (code -1, an empty wave-cell entry) keep their value.
//
// A vector is two scalars with the same weights and mask, not rotated.
// Wave fields are (ni, nj) arrays, i fastest.
#include "control/array1.hpp"
#include "numerics/interp_weights.hpp"

namespace qel {

void interp_scal_tel2cart(int n, const vec1<float>& value, const vec1<int>& mask, int ni, int nj,
                          const intp_coef& set, mat1<float>& out, float missing, int mode);
void interp_vec_tel2cart(int n, const vec1<float>& u, const vec1<float>& v, const vec1<int>& mask, int ni, int nj,
                         const intp_coef& set, mat1<float>& outu, mat1<float>& outv, float missing, int mode);

void interp_scal_cart2tel(int ni, int nj, const mat1<float>& value, const mat1<int>& mask, const intp_coef_ij& set,
                          int ncount, int ndim, vec1<float>& out, float missing, int mode);
void interp_vec_cart2tel(int ni, int nj, const mat1<float>& u, const mat1<float>& v, const mat1<int>& mask,
                         const intp_coef_ij& set, int ncount, int ndim, vec1<float>& outu, vec1<float>& outv,
                         float missing, int mode);

}  // namespace qel
