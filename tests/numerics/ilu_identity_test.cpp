// The optimised incomplete-LU factorisation and triangular solves give
// exactly the factors and solutions of the plain serial routines, bit for
// bit, at one thread and at eight.
//
// namespace reference keeps the plain serial routines as first written (one
// row after the other, work arrays indexed from 1, every solve in row order);
// they work on a record of their own so that the storage of csr_mat may
// change. The systems cover a Cartesian Poisson equation, a non-symmetric
// convection-diffusion equation, an irregular grid with three to five faces
// per cell, a triangle mesh, and couplings strong enough to force column
// exchanges, with the GMRES and the BiCGSTAB fill limits.
#include <gtest/gtest.h>
#include <omp.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "numerics/csr_matrix.hpp"
#include "numerics/ilu.hpp"
#include "solver_test_grids.hpp"
#include "support/test_grids.hpp"

namespace qel {
namespace reference {

// The matrix and factor storage the plain routines read and write.
struct ref_mat {
    // Row i of the input matrix takes entries csr_rowptr(i) to csr_rowptr(i + 1) - 1 of csr_cols
    // and csr_vals, all counted from 1.
    vec1<int> csr_rowptr;
    vec1<int> csr_cols;
    vec1<float> csr_vals;
    // ilu_val and ilu_idx share one layout: slots 1 to n hold the inverted pivots and the row
    // pointers, and slot n + 1 of ilu_idx holds the end pointer. From n + 2 on come the
    // off-diagonal factors and their columns, with the L part of row i first and its U part
    // starting at ilu_ustart(i).
    vec1<float> ilu_val;
    vec1<int> ilu_idx;
    vec1<int> ilu_ustart;
    vec1<int> ilu_perm;
    bool ilu_permuted = false;
    vec1<float> ilu_w;
    vec1<int> ilu_jw;
    vec1<int> ilu_iperm;
    vec1<float> ilu_tmp;
};

// Partial quicksort by magnitude: it narrows [first, last] around ncut until a pivot lands there,
// leaving the ncut largest entries in front in no set order. For {1, -3, 2} and ncut = 1 the
// result is {-3, 2, 1}. ind follows each swap, and a cut outside 1..m changes nothing.
void qsplit_abs(float* a, int* ind, int m, int ncut) {
    if (ncut < 1 || ncut > m) return;
    auto A = [a](int i) -> float& { return a[i - 1]; };  // 1-based views
    auto I = [ind](int i) -> int& { return ind[i - 1]; };
    int first = 1, last = m;
    for (;;) {
        int mid = first;
        const float key = std::fabs(A(first));
        for (int j = first + 1; j <= last; ++j) {
            // The strict comparison leaves entries equal to the key behind it, so the order of
            // ties is part of the result that has to be matched.
            if (std::fabs(A(j)) > key) {
                ++mid;
                std::swap(A(mid), A(j));
                std::swap(I(mid), I(j));
            }
        }
        std::swap(A(mid), A(first));
        std::swap(I(mid), I(first));
        if (mid == ncut) return;
        if (mid > ncut) {
            last = mid - 1;
        } else {
            first = mid + 1;
        }
    }
}

// Row-wise incomplete LU with threshold, fill limit and column exchanges. Each row is spread into
// w and jw, reduced by the earlier rows, thinned to at most lfil entries in L and in U, and
// appended at p. The matrix itself is only read; exchanges are recorded in iperm alone.
void ilutp(int n, float droptol, float permtol, int lfil, ref_mat& csr, int& ierr) {
    ierr = 0;
    if (n < 1) return;
    if (lfil < 1) lfil = 1;
    // Room for n + 1 leading slots and, per row, lfil entries of L and lfil - 1 of U, since the
    // pivot is held apart. With n = 4 and lfil = 2 that is 5 + 4 * 3 = 17.
    const std::size_t cap = static_cast<std::size_t>(n) + 1 +
                            static_cast<std::size_t>(n) * static_cast<std::size_t>(2 * lfil - 1);
    if (csr.ilu_val.size() < cap) {
        csr.ilu_val.resize(cap, 0.0f);
        csr.ilu_idx.resize(cap, 0);
    }
    csr.ilu_ustart.resize(static_cast<std::size_t>(n), 0);
    csr.ilu_perm.resize(static_cast<std::size_t>(n), 0);
    csr.ilu_w.resize(static_cast<std::size_t>(n) + 1, 0.0f);
    csr.ilu_jw.resize(2 * static_cast<std::size_t>(n), 0);
    csr.ilu_iperm.resize(2 * static_cast<std::size_t>(n), 0);

    vec1<float>& alu = csr.ilu_val;
    vec1<int>& jlu = csr.ilu_idx;
    vec1<int>& ju = csr.ilu_ustart;
    vec1<float>& w = csr.ilu_w;
    vec1<int>& jw = csr.ilu_jw;
    vec1<int>& iperm = csr.ilu_iperm;
    const vec1<int>& ia = csr.csr_rowptr;
    const vec1<int>& ja = csr.csr_cols;
    const vec1<float>& a = csr.csr_vals;

    jlu(1) = n + 2;
    int p = n + 2;
    // jw(n + j) gives the slot of column j in the working row, 0 when absent. iperm(j) is the
    // original column now standing at position j, and iperm(n + c) is the position of original
    // column c; the two halves must stay inverse to each other.
    for (int j = 1; j <= n; ++j) {
        jw(n + j) = 0;
        iperm(j) = j;
        iperm(n + j) = j;
    }

    for (int ii = 1; ii <= n; ++ii) {
        const int j1 = ia(ii), j2 = ia(ii + 1) - 1;
        float tnorm = 0.0f;
        for (int k = j1; k <= j2; ++k) tnorm += std::fabs(a(k));
        // tnorm is the mean magnitude of the stored entries of the row, not their sum; it scales
        // the drop test for U and the replacement of a zero pivot.
        if (j2 >= j1) tnorm /= static_cast<float>(j2 - j1 + 1);

        // The L part grows from slot 1 and the U part from slot ii, so they cannot meet: at most
        // ii - 1 positions lie left of the diagonal. The diagonal slot is opened with zero so that
        // the row has a pivot even if the matrix stores none.
        int lenl = 0, lenu = 1;
        jw(ii) = ii;
        w(ii) = 0.0f;
        jw(n + ii) = ii;
        for (int j = j1; j <= j2; ++j) {
            const int k = iperm(n + ja(j));
            const float t = a(j);
            if (k < ii) {
                ++lenl;
                jw(lenl) = k;
                w(lenl) = t;
                jw(n + k) = lenl;
            } else if (k == ii) {
                w(ii) = t;
            } else {
                ++lenu;
                const int jpos = ii + lenu - 1;
                jw(jpos) = k;
                w(jpos) = t;
                jw(n + k) = jpos;
            }
        }

        int len = 0;
        // Positions must be eliminated in ascending order, because each step can change entries
        // further right. The smallest one left is searched for anew each time, as fill may have
        // lengthened the list; such fill lies beyond jrow and never in a column already done.
        for (int jj = 1; jj <= lenl; ++jj) {
            int jrow = jw(jj), kmin = jj;
            for (int j = jj + 1; j <= lenl; ++j) {
                if (jw(j) < jrow) {
                    jrow = jw(j);
                    kmin = j;
                }
            }
            if (kmin != jj) {
                std::swap(jw(jj), jw(kmin));
                jw(n + jrow) = jj;
                jw(n + jw(kmin)) = kmin;
                std::swap(w(jj), w(kmin));
            }
            // Clearing the marker here, before the drop test can skip the rest, means that only
            // the U markers remain to be reset at the end of the row.
            jw(n + jrow) = 0;
            // alu(jrow) already holds the inverted pivot, hence a product. The test below compares
            // the multiplier itself with droptol, without tnorm; at droptol = 0 only zero
            // multipliers are skipped.
            const float fact = w(jj) * alu(jrow);
            if (std::fabs(fact) <= droptol) continue;
            for (int k = ju(jrow); k <= jlu(jrow + 1) - 1; ++k) {
                const float s = fact * alu(k);
                // The U entries of finished rows are still stored under original column numbers,
                // so they are translated through the current order before the working row is
                // looked up.
                const int j = iperm(n + jlu(k));
                const int jpos = jw(n + j);
                if (j >= ii) {
                    if (jpos == 0) {
                        ++lenu;
                        const int i = ii + lenu - 1;
                        jw(i) = j;
                        jw(n + j) = i;
                        w(i) = -s;
                    } else {
                        w(jpos) -= s;
                    }
                } else {
                    if (jpos == 0) {
                        ++lenl;
                        jw(lenl) = j;
                        jw(n + j) = lenl;
                        w(lenl) = -s;
                    } else {
                        w(jpos) -= s;
                    }
                }
            }
            // Kept multipliers are packed to the front. len never passes jj, so only slots already
            // used up are overwritten.
            ++len;
            w(len) = fact;
            jw(len) = jrow;
        }

        // The markers must be zero again before the next row, or its fill would be added to stale
        // slots.
        for (int k = 1; k <= lenu; ++k) jw(n + jw(ii + k - 1)) = 0;

        lenl = len;
        len = std::min(lenl, lfil);
        qsplit_abs(&w(1), &jw(1), lenl, len);
        for (int k = 1; k <= len; ++k) {
            alu(p) = w(k);
            jlu(p) = iperm(jw(k));
            ++p;
        }
        ju(ii) = p;

        int mkept = 0;
        for (int k = 1; k <= lenu - 1; ++k) {
            if (std::fabs(w(ii + k)) > droptol * tnorm) {
                ++mkept;
                w(ii + mkept) = w(ii + k);
                jw(ii + mkept) = jw(ii + k);
            }
        }
        // From here lenu and len count the pivot too, so at most lfil - 1 off-diagonal entries are
        // stored. If all fit, len is mkept + 1, which lies outside the range of qsplit_abs, and
        // the entries keep their order.
        lenu = mkept + 1;
        len = std::min(lenu, lfil);
        if (mkept > 0) qsplit_abs(&w(ii + 1), &jw(ii + 1), mkept, len);

        int imax = ii;
        float xmax = std::fabs(w(ii));
        const float xmax0 = xmax;
        for (int k = ii + 1; k <= ii + len - 1; ++k) {
            const float t = std::fabs(w(k));
            // An entry takes over as pivot only if it beats the best so far and, times permtol,
            // the original diagonal. With permtol = 0.5 and a diagonal of 1, an entry of 1.9 is
            // refused (0.95) and one of 2.5 is accepted (1.25).
            if (t > xmax && t * permtol > xmax0) {
                imax = k;
                xmax = t;
            }
        }
        // The values and the two columns in iperm are exchanged, but jw is left alone: position jp
        // now belongs to the former pivot column, whose value has just moved to slot imax. Without
        // an exchange jp equals ii and all the swaps do nothing.
        std::swap(w(ii), w(imax));
        const int jp = jw(imax);
        std::swap(iperm(ii), iperm(jp));
        iperm(n + iperm(ii)) = ii;
        iperm(n + iperm(jp)) = jp;

        for (int k = ii + 1; k <= ii + len - 1; ++k) {
            // Stored as an original column number, since later rows may still move this column to
            // another position.
            jlu(p) = iperm(jw(k));
            alu(p) = w(k);
            ++p;
        }

        // A zero pivot becomes a small share of the row's mean magnitude, 0.0011 * tnorm at
        // droptol = 0.001. In a row of zeros that is still zero, so the second test sets it to 1
        // and the inversion stays finite.
        if (w(ii) == 0.0f) w(ii) = (droptol + 1.0e-4f) * tnorm;
        if (w(ii) == 0.0f) w(ii) = 1.0f;
        alu(ii) = 1.0f / w(ii);
        jlu(ii + 1) = p;
    }

    // Only now is the column order final, so all stored columns can be turned into positions,
    // which is what the triangular solves index by.
    for (int k = jlu(1); k <= jlu(n + 1) - 1; ++k) jlu(k) = iperm(n + jlu(k));
    bool permuted = false;
    for (int j = 1; j <= n; ++j) {
        csr.ilu_perm(j) = iperm(j);
        if (iperm(j) != j) permuted = true;
    }
    csr.ilu_permuted = permuted;
}

// Forward solve with L, whose unit diagonal is not stored, then backward solve with U times the
// inverted pivots. y and x may be the same array: the forward loop reads y[i - 1] before it writes
// that element.
void lusol_csr(int n, ref_mat& csr, const float* y, float* x) {
    if (n < 1) return;
    const vec1<float>& alu = csr.ilu_val;
    const vec1<int>& jlu = csr.ilu_idx;
    const vec1<int>& ju = csr.ilu_ustart;
    float* xs = x;
    // With exchanged columns the unknowns come out in pivot order and are scattered at the end;
    // doing that within x would overwrite values not yet moved, so the solve runs in scratch
    // storage.
    if (csr.ilu_permuted) {
        csr.ilu_tmp.resize(static_cast<std::size_t>(n));
        xs = csr.ilu_tmp.data();
    }
    auto X = [xs](int i) -> float& { return xs[i - 1]; };
    for (int i = 1; i <= n; ++i) {
        float s = y[i - 1];
        for (int k = jlu(i); k <= ju(i) - 1; ++k) s -= alu(k) * X(jlu(k));
        X(i) = s;
    }
    for (int i = n; i >= 1; --i) {
        float s = X(i);
        for (int k = ju(i); k <= jlu(i + 1) - 1; ++k) s -= alu(k) * X(jlu(k));
        X(i) = s * alu(i);
    }
    if (csr.ilu_permuted) {
        for (int j = 1; j <= n; ++j) x[csr.ilu_perm(j) - 1] = X(j);
    }
}

// The refill of the copy's values through the face lists and positions.
void coef2csr(const mat1<float>& acoef, const vec1<float>& ap, csr_mat& csr) {
    // The neighbour coefficients stand on the other side of the cell equation, so they enter the
    // matrix negated while the diagonal keeps its sign. Position 0 of pos is the diagonal, and k
    // from 1 up is a face.
    const int n = csr.n;
    for (int i = 1; i <= n; ++i) {
        for (int l = 1; l <= csr.csr_nlow(i); ++l) {
            const int k = csr.csr_lowface(l, i);
            csr.csr_vals(csr.pos(k, i)) = -acoef(k, i);
        }
        csr.csr_vals(csr.pos(0, i)) = ap(i);
        for (int l = 1; l <= csr.csr_nup(i); ++l) {
            const int k = csr.csr_upface(l, i);
            csr.csr_vals(csr.pos(k, i)) = -acoef(k, i);
        }
    }
}

}  // namespace reference

namespace {

// A cell system: neighbour coefficients and diagonal on some grid.
struct cell_system {
    // The name is more than a label: the test of the factors picks out "pivoting" by it.
    std::string name;
    grid_geom g;
    mat1<float> acoef;
    vec1<float> ap;
};

// Comparing bit patterns tells 0.0 from -0.0 and lets equal NaN patterns match, neither of which
// == on floats does.
std::uint32_t bits(float x) { return std::bit_cast<std::uint32_t>(x); }

// Coefficients are sized over ncells_total but the diagonal over ncells only, as only those cells
// have a matrix row.
void size_coefficients(cell_system& s) {
    s.acoef.resize(static_cast<std::size_t>(s.g.nmaxfaces), static_cast<std::size_t>(s.g.ncells_total), 0.0f);
    s.ap.assign(static_cast<std::size_t>(s.g.ncells), 0.0f);
}

// Cartesian nx x ny diffusion (ds/dn per face), diagonal the sum.
cell_system poisson(int nx, int ny) {
    test::test_grid t = test::cartesian_grid(nx, ny, 1.0, 0.7);
    cell_system s{"poisson", t.g, t.coef, {}};
    s.ap.assign(static_cast<std::size_t>(s.g.ncells), 0.0f);
    for (int i = 1; i <= s.g.ncells; ++i)
        for (int k = 1; k <= s.g.ncface(i); ++k) s.ap(i) += s.acoef(k, i);
    return s;
}

// Diffusion plus first-order upwind convection by a rotating velocity with
// cell Peclet numbers up to about 6: strongly non-symmetric rows.
cell_system convection_diffusion(int nx, int ny) {
    test::test_grid t = test::cartesian_grid(nx, ny);
    cell_system s{"convection_diffusion", t.g, {}, {}};
    size_coefficients(s);
    for (int i = 1; i <= s.g.ncells; ++i) {
        const double x = t.xc(i) / nx - 0.5, y = t.yc(i) / ny - 0.5;
        const double u = -6.0 * y + 1.5, v = 6.0 * x;
        float sum = 0.0f;
        for (int k = 1; k <= s.g.ncface(i); ++k) {
            const int side = s.g.face_dir(k, i);  // 1 north, 2 east, 3 south, 4 west
            // Only inflow adds to a coefficient. With u = 2 the outward flux through the west face
            // is -2, which adds 2 there, while the east face with +2 adds nothing.
            const double f = side == 1 ? v : side == 2 ? u : side == 3 ? -v : -u;  // outward flux
            s.acoef(k, i) = static_cast<float>(t.coef(k, i) + std::max(-f, 0.0));
            sum += s.acoef(k, i);
        }
        s.ap(i) = sum + 0.01f;
    }
    return s;
}

// Coefficients varying from face to face and cell to cell on any grid.
void patterned(cell_system& s, float diag_excess) {
    size_coefficients(s);
    for (int i = 1; i <= s.g.ncells; ++i) {
        float sum = 0.0f;
        for (int k = 1; k <= s.g.ncface(i); ++k) {
            // The remainder runs from 0 to 10, so coefficients lie between 0.2 and 1.5: cell 2,
            // face 1 gives 17 % 11 = 6 and 0.98. All are positive, so a positive diag_excess makes
            // the diagonal exceed their sum.
            s.acoef(k, i) = 0.2f + 0.13f * static_cast<float>((7 * i + 3 * k) % 11);
            sum += s.acoef(k, i);
        }
        s.ap(i) = sum + diag_excess;
    }
}

cell_system irregular() {
    cell_system s{"irregular", test::irregular_grid(6, 4, 7).g, {}, {}};
    patterned(s, 0.3f);
    return s;
}

cell_system triangles() {
    testgrid::tri_mesh_spec spec;
    spec.alternate_diagonals = true;
    cell_system s{"triangles", testgrid::tri_mesh_grid(18, 14, 1.0f, spec), {}, {}};
    patterned(s, 0.05f);
    return s;
}

// Every third cell has a neighbour coupling of several times its diagonal
// and one row is zero except for a diagonal that cancels in elimination:
// column exchanges and a replaced pivot.
cell_system pivoting() {
    cell_system s{"pivoting", test::cartesian_grid(23, 17).g, {}, {}};
    patterned(s, 0.1f);
    for (int i = 1; i <= s.g.ncells; i += 3) {
        const int k = 1 + i % s.g.ncface(i);
        // The factor is 3 to 7, and the minus sign turns into a positive matrix entry in the
        // refill. For cell 4 with four faces, face 1 gets -7 times the diagonal.
        s.acoef(k, i) = -(3.0f + static_cast<float>(i % 5)) * s.ap(i);
    }
    // Cell 40 is also one of the cells given a strong coupling (1 + 3 * 13), so it has to be
    // cleared after the loop. Its whole row is then zero and takes the last pivot replacement, 1.
    for (int k = 1; k <= s.g.ncface(40); ++k) s.acoef(k, 40) = 0.0f;
    s.ap(40) = 0.0f;
    return s;
}

std::vector<cell_system> systems() {
    std::vector<cell_system> v;
    v.push_back(poisson(40, 30));
    v.push_back(convection_diffusion(40, 30));
    v.push_back(irregular());
    v.push_back(triangles());
    v.push_back(pivoting());
    return v;
}

// Copies the matrix only, so it must follow the refill of c; the reference routine allocates its
// own factor storage.
reference::ref_mat reference_copy(const csr_mat& c) {
    reference::ref_mat r;
    r.csr_rowptr = c.csr_rowptr;
    r.csr_cols = c.csr_cols;
    r.csr_vals = c.csr_vals;
    return r;
}

// Right-hand sides of mixed sign and magnitude.
std::vector<std::vector<float>> right_hand_sides(int n) {
    std::vector<std::vector<float>> ys(3, std::vector<float>(static_cast<std::size_t>(n)));
    for (int i = 0; i < n; ++i) {
        ys[0][i] = 1.0f;
        ys[1][i] = std::sin(0.37f * static_cast<float>(i)) * (1.0f + static_cast<float>(i % 7));
        // Large negative values stand among tiny ones and exact zeros, for example -250 at i = 13,
        // 0.002 at i = 7 and 0 at i = 5.
        ys[2][i] = (i % 13 == 0) ? -250.0f : 1.0e-3f * static_cast<float>(i % 5);
    }
    return ys;
}

// Factors c and its reference copy r (same settings) and checks factors,
// the column order of the copy and solutions for equality of every bit.
void expect_identical(const std::string& label, int n, float droptol, int lfil, csr_mat& c,
                      reference::ref_mat& r) {
    // Both codes start at -1 and the reference sets 0, so equality also demands that ilutp reports
    // 0.
    int ierr = -1, rerr = -1;
    const vec1<int> cols = c.csr_cols;
    ilutp(n, droptol, 0.5f, lfil, c, ierr);
    reference::ilutp(n, droptol, 0.5f, lfil, r, rerr);
    EXPECT_EQ(ierr, rerr) << label;
    ASSERT_EQ(c.ilu_permuted, r.ilu_permuted) << label;
    // The end pointers are compared first, so that the loops below run over factors of equal
    // length. Slot n + 1 of the values is left out because the reference never writes it.
    ASSERT_EQ(c.ilu_idx(n + 1), r.ilu_idx(n + 1)) << label;
    for (int k = 1; k <= n + 1; ++k) ASSERT_EQ(c.ilu_idx(k), r.ilu_idx(k)) << label << " pointer " << k;
    for (int i = 1; i <= n; ++i) {
        ASSERT_EQ(c.ilu_ustart(i), r.ilu_ustart(i)) << label << " row " << i;
        ASSERT_EQ(bits(c.ilu_val(i)), bits(r.ilu_val(i))) << label << " pivot " << i;
        ASSERT_EQ(c.ilu_perm(i), r.ilu_perm(i)) << label << " permutation " << i;
    }
    for (int k = n + 2; k < r.ilu_idx(n + 1); ++k) {
        ASSERT_EQ(c.ilu_idx(k), r.ilu_idx(k)) << label << " column of entry " << k;
        ASSERT_EQ(bits(c.ilu_val(k)), bits(r.ilu_val(k))) << label << " entry " << k;
    }
    // The factorisation must hand back the matrix columns as they were before the call, even after
    // column exchanges.
    for (int p = 1; p <= c.nnz; ++p) ASSERT_EQ(c.csr_cols(p), cols(p)) << label;

    for (const auto& y : right_hand_sides(n)) {
        std::vector<float> x(y.size()), xr(y.size()), xi(y), xri(y);
        lusol_csr(n, c, y.data(), x.data());
        reference::lusol_csr(n, r, y.data(), xr.data());
        lusol_csr(n, c, xi.data(), xi.data());  // in place
        reference::lusol_csr(n, r, xri.data(), xri.data());
        for (std::size_t i = 0; i < y.size(); ++i) {
            ASSERT_EQ(bits(x[i]), bits(xr[i])) << label << " solution " << i + 1;
            ASSERT_EQ(bits(xi[i]), bits(xri[i])) << label << " in-place solution " << i + 1;
        }
    }
}

class ilu_identity : public ::testing::TestWithParam<int> {
protected:
    void SetUp() override {
        // The OpenMP thread count outlives a test, so the earlier setting is kept and put back in
        // TearDown.
        saved_ = omp_get_max_threads();
        omp_set_num_threads(GetParam());
    }
    void TearDown() override { omp_set_num_threads(saved_); }

private:
    int saved_ = 1;
};

TEST_P(ilu_identity, factors_and_solutions_match_the_serial_routines_bit_for_bit) {
    for (const float droptol : {0.001f, 0.0f}) {
        for (const int lfil : {8, 35}) {
            for (const cell_system& s : systems()) {
                const std::string label = s.name + " lfil " + std::to_string(lfil) + " droptol " +
                                          std::to_string(droptol) + " threads " + std::to_string(GetParam());
                csr_mat c;
                csr_init(s.g, c);
                coef2csr(s.acoef, s.ap, c);
                reference::ref_mat r = reference_copy(c);
                expect_identical(label, s.g.ncells, droptol, lfil, c, r);
                // A failed ASSERT leaves only the helper it stands in, so the caller has to stop
                // by itself.
                if (::testing::Test::HasFatalFailure()) return;
                if (s.name == "pivoting") {
                    // Guards the test itself: without an exchange the permuted branches of
                    // factorisation and solve would go unchecked.
                    EXPECT_TRUE(c.ilu_permuted) << label;
                }
            }
        }
    }
}

// The refill is checked in both its forms, coef2csr and coef2csr_serial, each into its own record,
// against the plain loop.
TEST_P(ilu_identity, matrix_copies_match_the_plain_refill) {
    for (const cell_system& s : systems()) {
        csr_mat c, cs, r;
        csr_init(s.g, c);
        csr_init(s.g, cs);
        csr_init(s.g, r);
        coef2csr(s.acoef, s.ap, c);
        coef2csr_serial(s.acoef, s.ap, cs);
        reference::coef2csr(s.acoef, s.ap, r);
        for (int p = 1; p <= r.nnz; ++p) {
            ASSERT_EQ(bits(c.csr_vals(p)), bits(r.csr_vals(p))) << s.name << ' ' << p;
            ASSERT_EQ(bits(cs.csr_vals(p)), bits(r.csr_vals(p))) << s.name << ' ' << p;
        }
    }
}

TEST_P(ilu_identity, repeated_factorisations_of_changing_values_match) {
    // One record factored again and again, as in a run: values that force
    // column exchanges, then plain ones, a change of fill limit and of
    // pattern size between calls, reusing the storage of the calls before.
    csr_mat c;
    reference::ref_mat r;
    int round = 0;
    for (const cell_system& s : {pivoting(), pivoting(), poisson(40, 30), convection_diffusion(40, 30), pivoting()}) {
        ++round;
        // The records start afresh only when the cell count changes, at 391 to 1,200 cells and
        // back; rounds 2 and 4 reuse the storage of the round before. Neighbours in the list with
        // equal counts must therefore share their connectivity.
        if (c.n != s.g.ncells) {
            c = csr_mat{};
            csr_init(s.g, c);
            r = reference::ref_mat{};
        }
        coef2csr(s.acoef, s.ap, c);
        r.csr_rowptr = c.csr_rowptr;
        r.csr_cols = c.csr_cols;
        r.csr_vals = c.csr_vals;
        const int lfil = round % 2 == 0 ? 35 : 8;
        expect_identical(s.name + " round " + std::to_string(round), s.g.ncells, 0.001f, lfil, c, r);
        if (::testing::Test::HasFatalFailure()) return;
    }
}

TEST_P(ilu_identity, partial_split_matches_on_ties_and_every_cut) {
    // Holds ties of either sign (three entries of magnitude 3) and both zeros. The cuts 0 and 13
    // lie outside the range and must leave the arrays untouched, and the distinct tags from 100 up
    // show which of several tied entries moved where.
    const std::vector<float> a0 = {0.5f, -3.0f, 3.0f, 0.0f, -0.5f, 2.0f, -2.0f, 3.0f, 1.0f, -0.0f, 7.0f, 0.5f};
    const int m = static_cast<int>(a0.size());
    for (int ncut = 0; ncut <= m + 1; ++ncut) {
        std::vector<float> a(a0), ar(a0);
        std::vector<int> ind(a0.size()), indr(a0.size());
        for (int i = 0; i < m; ++i) ind[i] = indr[i] = 100 + i;
        qsplit_abs(a.data(), ind.data(), m, ncut);
        reference::qsplit_abs(ar.data(), indr.data(), m, ncut);
        for (int i = 0; i < m; ++i) {
            EXPECT_EQ(bits(a[i]), bits(ar[i])) << ncut << ' ' << i;
            EXPECT_EQ(ind[i], indr[i]) << ncut << ' ' << i;
        }
    }
}

// One thread and eight run the same tests, with t1 and t8 in their names.
INSTANTIATE_TEST_SUITE_P(threads, ilu_identity, ::testing::Values(1, 8),
                         [](const ::testing::TestParamInfo<int>& p) { return "t" + std::to_string(p.param); });

}  // namespace
}  // namespace qel
