// Compressed-row copy of the active-cell matrix (see csr_matrix.hpp).
#include "numerics/csr_matrix.hpp"

#include "control/team_region.hpp"

namespace qel {

// The first pass orders each cell's faces and counts entries; the second, once nnz is known, fills
// columns, faces and positions. Example: n = 5 and cell 3 has neighbours 5, 1, 9, 2 across faces 1
// to 4. Cell 9 is a ghost, so the lower faces are 2, 4, the upper face is 1, and the row's columns
// are 1, 2, 3, 5.
void csr_init(const grid_geom& g, csr_mat& csr) {
    const int n = g.ncells;
    const int m = g.nmaxfaces;
    csr.n = n;
    csr.nmaxfaces = m;
    csr.csr_rowptr.assign(static_cast<std::size_t>(n) + 1, 0);
    csr.csr_nlow.assign(static_cast<std::size_t>(n), 0);
    csr.csr_nup.assign(static_cast<std::size_t>(n), 0);
    csr.csr_lowface.resize(static_cast<std::size_t>(m), static_cast<std::size_t>(n), 0);
    csr.csr_upface.resize(static_cast<std::size_t>(m), static_cast<std::size_t>(n), 0);
    // Positions count from 1, so a face without a stored entry keeps 0.
    csr.csr_pos.resize(static_cast<std::size_t>(m) + 1, static_cast<std::size_t>(n), 0);

    // Face lists: the lower neighbours in ascending cell number, then the
    // upper active neighbours likewise. Each step takes the smallest
    // neighbour above the one taken before, scanning all faces of the cell.
    int count = 0;
    csr.csr_rowptr(1) = 1;
    for (int i = 1; i <= n; ++i) {
        const int nf = g.ncface(i);
        int nlow = 0, prev = 0;
        for (;;) {
            int best = 0, bestk = 0;
            for (int k = 1; k <= nf; ++k) {
                const int nb = g.cell2cell(k, i);
                // Starting from prev = 0 leaves out neighbour numbers below 1. The strict
                // comparisons list a neighbour met across two faces once, under the lower face
                // number.
                if (nb > prev && nb < i && (best == 0 || nb < best)) {
                    best = nb;
                    bestk = k;
                }
            }
            if (bestk == 0) break;
            csr.csr_lowface(++nlow, i) = bestk;
            prev = best;
        }
        int nup = 0;
        // Starting from i keeps the cell itself out of its upper list.
        prev = i;
        for (;;) {
            int best = 0, bestk = 0;
            for (int k = 1; k <= nf; ++k) {
                const int nb = g.cell2cell(k, i);
                if (nb > prev && nb <= n && (best == 0 || nb < best)) {
                    best = nb;
                    bestk = k;
                }
            }
            if (bestk == 0) break;
            csr.csr_upface(++nup, i) = bestk;
            prev = best;
        }
        csr.csr_nlow(i) = nlow;
        csr.csr_nup(i) = nup;
        count += nlow + 1 + nup;
        csr.csr_rowptr(i + 1) = count + 1;
    }

    csr.nnz = count;
    csr.csr_cols.assign(static_cast<std::size_t>(count), 0);
    csr.csr_vals.assign(static_cast<std::size_t>(count), 0.0f);
    csr.csr_face.assign(static_cast<std::size_t>(count), 0);
    // Entries stored before row i. With p = 6, cell 3 of the example gets positions 7 and 8 for
    // its lower entries, 9 for the diagonal and 10 for the upper one.
    int p = 0;
    for (int i = 1; i <= n; ++i) {
        const int nlow = csr.csr_nlow(i), nup = csr.csr_nup(i);
        for (int l = 1; l <= nlow; ++l) {
            const int k = csr.csr_lowface(l, i);
            csr.csr_pos(k + 1, i) = p + l;
            csr.csr_cols(p + l) = g.cell2cell(k, i);
            csr.csr_face(p + l) = k;
        }
        csr.csr_pos(1, i) = p + nlow + 1;
        csr.csr_cols(p + nlow + 1) = i;
        for (int l = 1; l <= nup; ++l) {
            const int k = csr.csr_upface(l, i);
            csr.csr_pos(k + 1, i) = p + nlow + 1 + l;
            csr.csr_cols(p + nlow + 1 + l) = g.cell2cell(k, i);
            csr.csr_face(p + nlow + 1 + l) = k;
        }
        p += nlow + 1 + nup;
    }
}

namespace {

// Row i of the copy: -acoef of the face behind each off-diagonal entry, the
// diagonal ap(i). One pass over the row's positions in order.
inline void fill_row(const csr_mat& csr, const float* acoef_i, float ap_i, int i, float* vals) {
    const int* face = csr.csr_face.data();
    // 0-based bounds: a row at positions 7 to 10 with two lower entries has b = 6, d = 8, e = 10.
    const int b = csr.csr_rowptr(i) - 1, d = b + csr.csr_nlow(i), e = csr.csr_rowptr(i + 1) - 1;
    // The diagonal is stepped over because its face number 0 would index before the column.
    for (int q = b; q < d; ++q) vals[q] = -acoef_i[face[q] - 1];
    vals[d] = ap_i;
    for (int q = d + 1; q < e; ++q) vals[q] = -acoef_i[face[q] - 1];
}

}  // namespace

// Only values change here; csr_init must have built the pattern for the same grid, since the row
// count and faces come from csr.
void coef2csr(const mat1<float>& acoef, const vec1<float>& ap, csr_mat& csr) {
    const int n = csr.n;
    float* vals = csr.csr_vals.data();
    each_cell(1, n, work_kind::solver_rows, [&](int i) { fill_row(csr, acoef.column(i), ap(i), i, vals); });
}

// The lambda stores only into row i's own range, so threads working on different rows never write
// the same element.
void coef2csr_team(const mat1<float>& acoef, const vec1<float>& ap, csr_mat& csr) {
    const int n = csr.n;
    float* vals = csr.csr_vals.data();
    team_for(1, n, [&](int i) { fill_row(csr, acoef.column(i), ap(i), i, vals); });
}

// Each value depends on its own row alone, so the order of the rows does not affect the result.
void coef2csr_serial(const mat1<float>& acoef, const vec1<float>& ap, csr_mat& csr) {
    float* vals = csr.csr_vals.data();
    for (int i = 1; i <= csr.n; ++i) fill_row(csr, acoef.column(i), ap(i), i, vals);
}

}  // namespace qel
