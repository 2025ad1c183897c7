/*
 * Applies prebuilt coefficient sets to fields in both directions between flow cells and the wave
 * grid. The four public functions pack their fields and outputs into small pointer arrays and hand
 * them to one template per direction, with NV = 1 for a scalar and 2 for a vector. A target
 * becomes a weighted mean over its counting sources, a tapered copy of one source, or stays as it
 * was. Outputs can therefore be read as well as written, and must hold meaningful values before a
 * call that may blend or skip entries.
 */
#include "numerics/interp_grid_eval.hpp"

#include <algorithm>

#include "control/team_region.hpp"

namespace qel {

namespace {

// Loops shorter than this run on one thread.

// An extrapolated entry of source value v (counting or not) and taper w.
inline void extrapolated(float& out, bool counts, float v, float w, float missing, int mode) {
    // This test comes before the mask test, so with mode 0 or below even a source that does not
    // count leaves the entry untouched.
    if (mode <= 0) return;
    if (!counts) {
        out = missing;
        return;
    }
    switch (mode) {
        case 1:
            out = w * v;
            break;
        case 2:
            // Reads the previous value: out = 2, v = 6 and w = 0.25 give 0.75 * 2 + 0.25 * 6 = 3.
            out = (1.0f - w) * out + w * v;
            break;
        case 3:
            out = v;
            break;
        default:
            break;
    }
}

// One wave cell of the flow-to-wave set; NV components.
template <int NV>
inline void flow_to_wave(const intp_coef& set, int t, const vec1<int>& mask, const vec1<float>* const* val,
                         float* const* out, float missing, int mode) {
    const int m = set.intp_idx(0, t);
    if (m >= 1) {
        // out = sum w_k phi(s_k) / sum w_k over the sources with mask 1
        const int mm = std::min(m, set.width);
        // Weights 0.5, 0.3 and 0.2 with the third source masked out leave s = 0.8, so values 10
        // and 20 give (5 + 6) / 0.8 = 13.75. Dividing by s keeps a constant field constant next to
        // masked sources.
        float s = 0.0f;
        float a[NV] = {};
        for (int k = 1; k <= mm; ++k) {
            const int src = set.intp_idx(k, t);
            if (mask(src) != 1) continue;
            const float w = set.intp_wt(k, t);
            s += w;
            for (int c = 0; c < NV; ++c) a[c] += w * (*val[c])(src);
        }
        for (int c = 0; c < NV; ++c) *out[c] = s > 1e-6f ? a[c] / s : missing;
    } else if (m == 0) {
        // Slot 1 holds the single source, and its weight is the taper, so nothing is renormalised
        // here.
        const int src = set.intp_idx(1, t);
        const bool counts = mask(src) == 1;
        for (int c = 0; c < NV; ++c)
            extrapolated(*out[c], counts, (*val[c])(src), set.intp_wt(1, t), missing, mode);
    }
}

template <int NV>
void tel2cart(const vec1<int>& mask, int ni, int nj, const intp_coef& set, const vec1<float>* const* val,
              mat1<float>* const* out, float missing, int mode) {
    each_cell(1, nj, loop_work{static_cast<long>(ni) * nj, work_kind::heavy_cells}, [&](int j) {
        for (int i = 1; i <= ni; ++i) {
            float* o[NV];
            for (int c = 0; c < NV; ++c) o[c] = &(*out[c])(i, j);
            // Targets are numbered with i fastest: for ni = 4, cell (3, 2) is target 3 + 4 * 1 =
            // 7. The set must have been built for the same ni.
            flow_to_wave<NV>(set, i + ni * (j - 1), mask, val, o, missing, mode);
        }
    });
}

template <int NV>
void cart2tel(int ni, int nj, const mat1<float>* const* val, const mat1<int>& mask, const intp_coef_ij& set,
              int ncount, vec1<float>* const* out, float missing, int mode) {
    each_cell(1, ncount, work_kind::heavy_cells, [&](int c) {
        const int i = set.intp_ij(1, c), j = set.intp_ij(2, c);
        if (i >= 1 && j >= 1) {
            // corners (i, j), (i', j), (i', j'), (i, j') with i' = min(i+1, ni), j' = min(j+1, nj)
            const int ip = std::min(i + 1, ni), jp = std::min(j + 1, nj);
            // At the upper edge corners coincide: with i = ni both ci values are ni, so that cell
            // is visited twice and collects both weights, without reading past the array.
            const int ci[4] = {i, ip, ip, i}, cj[4] = {j, j, jp, jp};
            float e = 0.0f;
            float f[NV] = {};
            for (int k = 0; k < 4; ++k) {
                if (mask(ci[k], cj[k]) != 1) continue;
                const float w = set.intp_wt(k + 1, c);
                e += w;
                for (int q = 0; q < NV; ++q) f[q] += w * (*val[q])(ci[k], cj[k]);
            }
            for (int q = 0; q < NV; ++q) (*out[q])(c) = e > 1e-6f ? f[q] / e : missing;
        } else if (i <= -1 && j <= -1) {
            // Both indices are negative here, and negating them recovers the edge cell. An entry
            // of (0, 0) or of mixed signs enters neither branch and keeps its output value.
            const bool counts = mask(-i, -j) == 1;
            for (int q = 0; q < NV; ++q)
                extrapolated((*out[q])(c), counts, (*val[q])(-i, -j), set.intp_wt(1, c), missing, mode);
        }
    });
}

}  // namespace

void interp_scal_tel2cart(int /*n*/, const vec1<float>& value, const vec1<int>& mask, int ni, int nj,
                          const intp_coef& set, mat1<float>& out, float missing, int mode) {
    const vec1<float>* val[1] = {&value};
    mat1<float>* o[1] = {&out};
    tel2cart<1>(mask, ni, nj, set, val, o, missing, mode);
}

void interp_vec_tel2cart(int /*n*/, const vec1<float>& u, const vec1<float>& v, const vec1<int>& mask, int ni,
                         int nj, const intp_coef& set, mat1<float>& outu, mat1<float>& outv, float missing,
                         int mode) {
    const vec1<float>* val[2] = {&u, &v};
    mat1<float>* o[2] = {&outu, &outv};
    tel2cart<2>(mask, ni, nj, set, val, o, missing, mode);
}

void interp_scal_cart2tel(int ni, int nj, const mat1<float>& value, const mat1<int>& mask,
                          const intp_coef_ij& set, int ncount, int /*ndim*/, vec1<float>& out, float missing,
                          int mode) {
    const mat1<float>* val[1] = {&value};
    vec1<float>* o[1] = {&out};
    cart2tel<1>(ni, nj, val, mask, set, ncount, o, missing, mode);
}

void interp_vec_cart2tel(int ni, int nj, const mat1<float>& u, const mat1<float>& v, const mat1<int>& mask,
                         const intp_coef_ij& set, int ncount, int /*ndim*/, vec1<float>& outu,
                         vec1<float>& outv, float missing, int mode) {
    const mat1<float>* val[2] = {&u, &v};
    vec1<float>* o[2] = {&outu, &outv};
    cart2tel<2>(ni, nj, val, mask, set, ncount, o, missing, mode);
}

}  // namespace qel
