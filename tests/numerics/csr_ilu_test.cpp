// The compressed-row copy of the cell matrix and its incomplete-LU factors.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "numerics/csr_matrix.hpp"
#include "numerics/ilu.hpp"
#include "solver_test_grids.hpp"

namespace qel {
namespace {

// Unequal, unsymmetric coefficients and a diagonal that dominates them.
void fill_coefficients(const grid_geom& g, mat1<float>& acoef, vec1<float>& ap) {
    // The coefficient array spans ghost cells too, while the diagonal exists for active cells
    // only. Faces towards ghosts also receive a coefficient in the loop below, and it counts
    // towards the diagonal.
    acoef.resize(static_cast<std::size_t>(g.nmaxfaces), static_cast<std::size_t>(g.ncells_total), 0.0f);
    ap.assign(static_cast<std::size_t>(g.ncells), 0.0f);
    for (int i = 1; i <= g.ncells; ++i) {
        float s = 0.0f;
        for (int k = 1; k <= g.ncface(i); ++k) {
            // Values run from 0.3 to 1.1: face 1 of cell 7 gives (21 + 5) % 9 = 8, so 1.1, and
            // face 2 gives 31 % 9 = 4, so 0.7. The two sides of a face are numbered separately,
            // which makes the matrix unsymmetric.
            acoef(k, i) = 0.3f + 0.1f * static_cast<float>((3 * i + 5 * k) % 9);
            s += acoef(k, i);
        }
        // The sum covers ghost faces as well, so the diagonal exceeds the row's active couplings
        // by at least 0.5.
        ap(i) = s + 0.5f;
    }
}

// y = A x from the copy, and from the cell form with ghost values 0.
std::vector<double> csr_product(const csr_mat& c, const std::vector<double>& x) {
    std::vector<double> y(static_cast<std::size_t>(c.n), 0.0);
    // Row i fills positions csr_rowptr(i) up to, but not including, csr_rowptr(i + 1). Rows and
    // columns count from 1, the plain vectors from 0.
    for (int i = 1; i <= c.n; ++i)
        for (int p = c.csr_rowptr(i); p < c.csr_rowptr(i + 1); ++p)
            y[i - 1] += c.csr_vals(p) * x[c.csr_cols(p) - 1];
    return y;
}
std::vector<double> cell_product(const grid_geom& g, const mat1<float>& acoef, const vec1<float>& ap,
                                 const std::vector<double>& x) {
    std::vector<double> y(static_cast<std::size_t>(g.ncells), 0.0);
    for (int i = 1; i <= g.ncells; ++i) {
        double s = ap(i) * x[i - 1];
        for (int k = 1; k <= g.ncface(i); ++k) {
            const int nb = g.cell2cell(k, i);
            // Couplings enter the equation with a minus sign. A ghost is skipped because its value
            // is 0 and x has no entry for it.
            if (nb <= g.ncells) s -= acoef(k, i) * x[nb - 1];
        }
        y[i - 1] = s;
    }
    return y;
}

TEST(csr_matrix, rows_hold_lower_diagonal_upper_in_cell_order) {
    const test::test_grid t = test::cartesian_grid(5, 4);
    mat1<float> acoef;
    vec1<float> ap;
    fill_coefficients(t.g, acoef, ap);
    csr_mat c;
    // The pattern comes from the grid alone and must exist before coef2csr fills in the values.
    csr_init(t.g, c);
    coef2csr(acoef, ap, c);
    // Interior cell 7 (column 2, row 2): south 2, west 6, itself, east 8, north 12.
    const int r = 7;
    ASSERT_EQ(c.csr_rowptr(r + 1) - c.csr_rowptr(r), 5);
    const int cols[5] = {2, 6, 7, 8, 12};
    for (int l = 0; l < 5; ++l) EXPECT_EQ(c.csr_cols(c.csr_rowptr(r) + l), cols[l]);
    EXPECT_EQ(c.csr_nlow(r), 2);
    EXPECT_EQ(c.csr_nup(r), 2);
    // Cell 19 has the last active cell as its last upper entry.
    const int last = c.csr_rowptr(20) - 1;
    // Row 20 starts right after row 19, so the position just before it is row 19's last. Cell 20
    // is the east neighbour, face 2, of cell 19, whose north side is a ghost.
    EXPECT_EQ(c.csr_cols(last), 20);
    EXPECT_EQ(c.csr_vals(last), -acoef(2, 19));
    // A lone cell (all neighbours ghosts) has a row with its diagonal only.
    const test::test_grid one = test::cartesian_grid(1, 1);
    csr_mat c1;
    csr_init(one.g, c1);
    EXPECT_EQ(c1.nnz, 1);
    EXPECT_EQ(c1.csr_cols(1), 1);
}

TEST(csr_matrix, copy_round_trips_the_cell_equation_on_an_irregular_grid) {
    const test::test_grid t = test::irregular_grid();
    mat1<float> acoef;
    vec1<float> ap;
    fill_coefficients(t.g, acoef, ap);
    csr_mat c, cs;
    csr_init(t.g, c);
    csr_init(t.g, cs);
    coef2csr(acoef, ap, c);
    coef2csr_serial(acoef, ap, cs);
    // Both ways of filling the copy must agree bit for bit, hence no tolerance.
    for (int p = 1; p <= c.nnz; ++p) EXPECT_EQ(c.csr_vals(p), cs.csr_vals(p));
    for (int i = 1; i <= t.g.ncells; ++i) {
        // Position 0 of a cell is its diagonal, positions 1 and up are its faces; the diagonal
        // keeps its sign and the couplings are negated.
        EXPECT_EQ(c.csr_vals(c.pos(0, i)), ap(i));
        for (int k = 1; k <= t.g.ncface(i); ++k) {
            const int nb = t.g.cell2cell(k, i);
            if (nb > t.g.ncells) continue;
            EXPECT_EQ(c.csr_cols(c.pos(k, i)), nb);
            EXPECT_EQ(c.csr_vals(c.pos(k, i)), -acoef(k, i));
        }
        // Strictly rising columns also rule out duplicates. A row with its diagonal only compares
        // nothing.
        for (int p = c.csr_rowptr(i) + 1; p < c.csr_rowptr(i + 1); ++p)
            EXPECT_LT(c.csr_cols(p - 1), c.csr_cols(p));
    }
    std::vector<double> x(static_cast<std::size_t>(t.g.ncells));
    for (std::size_t i = 0; i < x.size(); ++i) x[i] = std::cos(0.7 * static_cast<double>(i));
    const auto y1 = csr_product(c, x), y2 = cell_product(t.g, acoef, ap, x);
    for (std::size_t i = 0; i < x.size(); ++i) EXPECT_NEAR(y1[i], y2[i], 1e-5);
}

// Factors without dropping or fill limit, so L U is the exact matrix and
// lusol_csr(A x) gives x back.
void expect_exact_inverse(const grid_geom& g, const mat1<float>& acoef, const vec1<float>& ap,
                          bool expect_pivot) {
    csr_mat c;
    csr_init(g, c);
    coef2csr(acoef, ap, c);
    // Kept from before the factorisation, to show that column exchanges leave the matrix's own
    // pattern as it was.
    const vec1<int> cols = c.csr_cols;
    // Starts nonzero so that the check for 0 passes only if ilutp sets it.
    int ierr = -1;
    ilutp(g.ncells, 0.0f, 0.5f, g.ncells, c, ierr);
    EXPECT_EQ(ierr, 0);
    EXPECT_EQ(c.ilu_permuted, expect_pivot);
    for (int p = 1; p <= c.nnz; ++p) EXPECT_EQ(c.csr_cols(p), cols(p));  // pattern kept
    std::vector<double> x(static_cast<std::size_t>(g.ncells));
    for (std::size_t i = 0; i < x.size(); ++i) x[i] = 1.0 + std::sin(1.3 * static_cast<double>(i));
    const auto y = csr_product(c, x);
    // The right-hand side is rounded to float here, which with the float factors is why x is
    // compared to 1e-3 only.
    std::vector<float> yf(y.begin(), y.end()), xs(y.size()), xa(yf);
    lusol_csr(g.ncells, c, yf.data(), xs.data());
    lusol_csr(g.ncells, c, xa.data(), xa.data());  // in place
    for (std::size_t i = 0; i < x.size(); ++i) {
        EXPECT_NEAR(xs[i], x[i], 1e-3) << i;
        EXPECT_EQ(xa[i], xs[i]) << i;
    }
}

TEST(ilu, full_factorisation_inverts_the_matrix) {
    const test::test_grid t = test::irregular_grid();
    mat1<float> acoef;
    vec1<float> ap;
    fill_coefficients(t.g, acoef, ap);
    expect_exact_inverse(t.g, acoef, ap, false);
}

TEST(ilu, column_pivots_are_undone_in_the_solution) {
    // East couplings four times the diagonal force column exchanges.
    const test::test_grid t = test::cartesian_grid(4, 3);
    mat1<float> acoef;
    vec1<float> ap;
    fill_coefficients(t.g, acoef, ap);
    // The matrix entry becomes +4 ap(i). With four columns, odd cells lie in columns 1 and 3, so
    // each has an active east neighbour to exchange with.
    for (int i = 1; i <= t.g.ncells; i += 2) acoef(2, i) = -4.0f * ap(i);
    expect_exact_inverse(t.g, acoef, ap, true);
}

TEST(ilu, drops_small_entries_and_keeps_a_finite_pivot_for_an_empty_row) {
    const test::test_grid t = test::cartesian_grid(3, 1);
    mat1<float> acoef(4, static_cast<std::size_t>(t.g.ncells_total), 0.0f);
    vec1<float> ap{2.0f, 0.0f, 2.0f};  // row 2 has nothing in it
    csr_mat c;
    csr_init(t.g, c);
    coef2csr(acoef, ap, c);
    int ierr = 0;
    ilutp(3, 0.001f, 0.5f, 8, c, ierr);
    for (int i = 1; i <= 3; ++i) EXPECT_TRUE(std::isfinite(c.ilu_val(i))) << i;
    // The factor stores the inverse of the pivot: 1 / 2 = 0.5.
    EXPECT_FLOAT_EQ(c.ilu_val(1), 0.5f);
    std::vector<float> y{2.0f, 1.0f, 4.0f}, x(3);
    lusol_csr(3, c, y.data(), x.data());
    // Without couplings each row solves alone: 2 * 0.5 = 1 and 4 * 0.5 = 2. Row 2 has no true
    // solution, so only finiteness is asked of it.
    EXPECT_FLOAT_EQ(x[0], 1.0f);
    EXPECT_FLOAT_EQ(x[2], 2.0f);
    EXPECT_TRUE(std::isfinite(x[1]));
}

TEST(qsplit_abs, splits_around_the_cut_by_magnitude) {
    std::vector<float> a{0.5f, -3.0f, 2.0f, -0.1f, 4.0f, 1.0f, -2.5f};
    std::vector<int> ind{1, 2, 3, 4, 5, 6, 7};
    const auto a0 = a;
    const auto i0 = ind;
    // Cuts outside 1 to 7 must leave both arrays untouched.
    qsplit_abs(a.data(), ind.data(), 7, 0);
    qsplit_abs(a.data(), ind.data(), 7, 8);
    EXPECT_EQ(a, a0);
    EXPECT_EQ(ind, i0);
    for (int ncut = 1; ncut <= 7; ++ncut) {
        // Each call reorders in place, so every cut starts again from the unsplit data.
        a = a0;
        ind = i0;
        qsplit_abs(a.data(), ind.data(), 7, ncut);
        // For ncut = 3 the key is 2.5, the third largest magnitude; 4 and -3 stand before it in
        // either order, and the rest follow unsorted.
        const float key = std::fabs(a[ncut - 1]);
        for (int i = 0; i < 7; ++i) {
            if (i < ncut - 1) {
                EXPECT_GE(std::fabs(a[i]), key);
            } else if (i > ncut - 1) {
                EXPECT_LE(std::fabs(a[i]), key);
            }
            EXPECT_EQ(a[i], a0[ind[i] - 1]);  // indices follow their values
        }
    }
}

}  // namespace
}  // namespace qel
