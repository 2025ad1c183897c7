// The triangular solves of the incomplete-LU factors take the rows in the
// orders built with the factors. Every row's sum is formed as in plain row
// order, so the solutions must equal those of the plain solves bit for bit,
// on grids numbered line by line, on a mesh numbered at random, with column
// exchanges, whole and in row blocks, in place or not; the orders must
// respect every dependency; and a kept factor set must bring its own orders.
#include <gtest/gtest.h>
#include <omp.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "numerics/csr_matrix.hpp"
#include "numerics/ilu.hpp"
#include "numerics/solver.hpp"
#include "solver_test_grids.hpp"
#include "support/test_grids.hpp"

namespace qel {
namespace {

struct order_case {
    std::string name;
    grid_geom g;
    int block_rows = ilu_block_min_rows;  // rows from which the system is factored in blocks
    mat1<float> acoef{};
    vec1<float> ap{};
};

// Coefficients varying from face to face, larger towards lower-numbered
// neighbours (non-symmetric rows, as with upwind convection), diagonal the
// row sum plus diag_excess.
void coefficients(order_case& c, float diag_excess) {
    const grid_geom& g = c.g;
    c.acoef.resize(static_cast<std::size_t>(g.nmaxfaces), static_cast<std::size_t>(g.ncells_total), 0.0f);
    c.ap.assign(static_cast<std::size_t>(g.ncells), 0.0f);
    for (int i = 1; i <= g.ncells; ++i) {
        float sum = 0.0f;
        for (int k = 1; k <= g.ncface(i); ++k) {
            float a = 0.2f + 0.13f * static_cast<float>((7 * i + 3 * k) % 11);
            if (g.cell2cell(k, i) < i) a += 0.6f;
            c.acoef(k, i) = a;
            sum += a;
        }
        c.ap(i) = sum + diag_excess;
    }
}

// Every third cell gets a neighbour coupling several times its diagonal:
// the factorisation exchanges columns.
void strong_couplings(order_case& c) {
    for (int i = 1; i <= c.g.ncells; i += 3) {
        const int k = 1 + i % c.g.ncface(i);
        c.acoef(k, i) = -(3.0f + static_cast<float>(i % 5)) * c.ap(i);
    }
}

grid_geom triangles(int nx, int ny) {
    testgrid::tri_mesh_spec spec;
    spec.alternate_diagonals = true;
    return testgrid::tri_mesh_grid(nx, ny, 1.0f, spec);
}

const std::vector<order_case>& cases() {
    static const std::vector<order_case> all = [] {
        std::vector<order_case> v;
        v.push_back({"cartesian", test::cartesian_grid(90, 40).g});
        coefficients(v.back(), 0.05f);
        v.push_back({"cartesian_blocks", test::cartesian_grid(90, 60).g, 1000});
        coefficients(v.back(), 0.05f);
        v.push_back({"triangles", triangles(30, 20)});
        coefficients(v.back(), 0.02f);
        // 8,400 rows numbered at random: more than a run of the orders holds.
        v.push_back({"shuffled_triangles", test::shuffled_cells(triangles(70, 60), 11)});
        coefficients(v.back(), 0.02f);
        v.push_back({"pivoting", test::cartesian_grid(60, 40).g});
        coefficients(v.back(), 0.1f);
        strong_couplings(v.back());
        v.push_back({"pivoting_blocks", test::cartesian_grid(60, 40).g, 600});
        coefficients(v.back(), 0.1f);
        strong_couplings(v.back());
        return v;
    }();
    return all;
}

void factor(const order_case& c, int lfil, csr_mat& csr, bool two_part = false) {
    csr_init(c.g, csr);
    csr.ilu_block_rows = c.block_rows;
    csr.ilu_two_part = two_part;
    coef2csr(c.acoef, c.ap, csr);
    int ierr = -1;
    ilutp(c.g.ncells, 0.001f, 0.5f, lfil, csr, ierr);
    ASSERT_EQ(ierr, 0);
}

// The factors of one system: the whole system's or each block's.
std::vector<const csr_mat*> factor_sets(const csr_mat& csr) {
    std::vector<const csr_mat*> v;
    if (csr.ilu_blocks.empty()) {
        v.push_back(&csr);
    } else {
        for (const csr_mat& b : csr.ilu_blocks) v.push_back(&b);
    }
    return v;
}

// Both solves take every row once, each after the rows it reads (L: its
// entries left of the diagonal; U: right of it), and each step reads
// exactly the stored entries of its row.
void expect_order_sound(const std::string& label, const csr_mat& f) {
    const int n = f.n;
    const ilu_solve_order& o = f.ilu_order;
    ASSERT_NE(o.built_for, nullptr) << label;
    ASSERT_EQ(o.built_for, f.ilu_idx.data()) << label;
    ASSERT_EQ(o.row.size(), 2 * static_cast<std::size_t>(n)) << label;
    ASSERT_EQ(o.start.size(), 2 * static_cast<std::size_t>(n) + 1) << label;
    for (const bool lower : {true, false}) {
        const int first = lower ? 0 : n;  // steps first .. first + n - 1, 0-based
        std::vector<int> at(static_cast<std::size_t>(n) + 1, -1);
        for (int t = 0; t < n; ++t) {
            const int i = o.row(first + t + 1);
            ASSERT_TRUE(i >= 1 && i <= n) << label;
            ASSERT_EQ(at[static_cast<std::size_t>(i)], -1) << label << " row " << i << " taken twice";
            at[static_cast<std::size_t>(i)] = t;
        }
        for (int i = 1; i <= n; ++i) {
            const int k0 = lower ? f.ilu_idx(i) : f.ilu_ustart(i);
            const int k1 = lower ? f.ilu_ustart(i) : f.ilu_idx(i + 1);
            const int t = first + at[static_cast<std::size_t>(i)];
            ASSERT_EQ(o.start(t + 2) - o.start(t + 1), k1 - k0) << label << " row " << i;
            for (int k = k0; k < k1; ++k) {
                const int j = f.ilu_idx(k);
                ASSERT_LT(at[static_cast<std::size_t>(j)], at[static_cast<std::size_t>(i)])
                    << label << (lower ? " L" : " U") << " row " << i << " taken before row " << j;
                const ilu_entry& e = o.entry(o.start(t + 1) + (k - k0) + 1);
                ASSERT_EQ(std::memcmp(&e.a, &f.ilu_val(k), sizeof(float)), 0) << label << " row " << i;
                ASSERT_EQ(e.x, j - 1) << label << " row " << i;
            }
        }
    }
}

std::vector<float> right_hand_side(int n) {
    std::vector<float> y(static_cast<std::size_t>(n));
    for (int i = 0; i < n; ++i)
        y[static_cast<std::size_t>(i)] =
            (i % 13 == 0) ? -250.0f
                          : std::sin(0.37f * static_cast<float>(i)) * (1.0f + static_cast<float>(i % 7));
    return y;
}

bool same_bits(const std::vector<float>& a, const std::vector<float>& b) {
    return a.size() == b.size() && std::memcmp(a.data(), b.data(), a.size() * sizeof(float)) == 0;
}

TEST(ilu_orders, solves_equal_the_plain_row_order_bit_for_bit) {
    for (const order_case& c : cases()) {
        for (const int lfil : {8, 35}) {
            const std::string label = c.name + " lfil " + std::to_string(lfil);
            const int n = c.g.ncells;
            csr_mat csr;
            factor(c, lfil, csr);
            if (HasFatalFailure()) return;
            EXPECT_EQ(csr.ilu_blocks.empty(), c.block_rows > n) << label;
            if (c.name == "pivoting") {
                EXPECT_TRUE(csr.ilu_permuted) << label;
            }
            for (const csr_mat* f : factor_sets(csr)) {
                expect_order_sound(label, *f);
                if (HasFatalFailure()) return;
            }

            const std::vector<float> y = right_hand_side(n);
            std::vector<float> plain(y.size()), x(y.size()), inplace(y), team(y.size());
            lusol_csr_plain(n, csr, y.data(), plain.data());
            lusol_csr(n, csr, y.data(), x.data());
            lusol_csr(n, csr, inplace.data(), inplace.data());
            EXPECT_TRUE(same_bits(x, plain)) << label;
            EXPECT_TRUE(same_bits(inplace, plain)) << label << " in place";

            // A team solving scale * y in place, against the plain solve of
            // the right-hand side scaled beforehand (the same products).
            const float scale = 0.37f;
            std::vector<float> ys(y.size()), plain_scaled(y.size());
            for (std::size_t i = 0; i < y.size(); ++i) ys[i] = scale * y[i];
            lusol_csr_plain(n, csr, ys.data(), plain_scaled.data());
            team = y;
#pragma omp parallel num_threads(3)
            lusol_csr_team(n, csr, team.data(), team.data(), scale);
            EXPECT_TRUE(same_bits(team, plain_scaled)) << label << " team, scaled";
        }
    }
}

TEST(ilu_orders, consecutive_rows_of_a_grid_are_mostly_independent) {
    // In plain row order nearly every row reads the row just before it; the
    // orders interleave grid lines so that most consecutive rows do not.
    for (const order_case& c : cases()) {
        if (c.name != "cartesian" && c.name != "triangles") continue;
        csr_mat csr;
        factor(c, 8, csr);
        if (HasFatalFailure()) return;
        for (const bool lower : {true, false}) {
            const int first = lower ? 0 : csr.n;
            int chained = 0, plain_chained = 0;
            for (int t = 2; t <= csr.n; ++t) {
                const int prev = csr.ilu_order.row(first + t - 1), i = csr.ilu_order.row(first + t);
                const int prev_plain = lower ? t - 1 : csr.n - t + 2, i_plain = lower ? t : csr.n - t + 1;
                const int k0 = lower ? csr.ilu_idx(i) : csr.ilu_ustart(i);
                const int k1 = lower ? csr.ilu_ustart(i) : csr.ilu_idx(i + 1);
                for (int k = k0; k < k1; ++k) chained += csr.ilu_idx(k) == prev ? 1 : 0;
                const int p0 = lower ? csr.ilu_idx(i_plain) : csr.ilu_ustart(i_plain);
                const int p1 = lower ? csr.ilu_ustart(i_plain) : csr.ilu_idx(i_plain + 1);
                for (int k = p0; k < p1; ++k) plain_chained += csr.ilu_idx(k) == prev_plain ? 1 : 0;
            }
            EXPECT_GT(plain_chained, csr.n * 9 / 10) << c.name << (lower ? " L" : " U");
            EXPECT_LT(chained, csr.n / 4) << c.name << (lower ? " L" : " U");
        }
    }
}

// Whether kept set `set` is factored in the two-part order by default.
bool sm_split_default(int set) {
    return solver_mod{}.ilu_split[static_cast<std::size_t>(set)];
}

TEST(ilu_orders, kept_factor_sets_bring_their_own_orders) {
    // Two systems on one pattern, kept in sets 0 and 1 and taken in turn, as
    // the pressure correction and the velocities are: each set must be
    // solved with its own orders, exactly as its plain solve (in the
    // two-part order of the unknowns where the set's default asks for it).
    const grid_geom g = triangles(30, 20);
    order_case a{"a", g}, b{"b", g};
    coefficients(a, 0.02f);
    coefficients(b, 0.5f);
    strong_couplings(b);
    const int n = g.ncells;
    const std::vector<float> y = right_hand_side(n);

    std::vector<std::vector<float>> expected;
    for (const order_case* c : {&a, &b}) {
        csr_mat fresh;
        factor(*c, 8, fresh, sm_split_default(c == &a ? 0 : 1));
        if (HasFatalFailure()) return;
        expected.emplace_back(y.size());
        lusol_csr_plain(n, fresh, y.data(), expected.back().data());
    }

    solver_mod sm;
    csr_init(g, sm.csr);
    sm.ilut_lfil = 8;
    for (int round = 0; round < 3; ++round) {
        for (int set = 0; set < 2; ++set) {
            const order_case& c = set == 0 ? a : b;
            sm.ilu_set = set;
            krylov_factors f(sm, c.acoef, c.ap, n, false);
            f.prepare();
            EXPECT_EQ(f.fresh(), round == 0);
            const std::string label = "set " + std::to_string(set) + " round " + std::to_string(round);
            EXPECT_EQ(sm.csr.ilu_order.built_for, sm.csr.ilu_idx.data()) << label;
            std::vector<float> x(y.size());
            lusol_csr(n, sm.csr, y.data(), x.data());
            EXPECT_TRUE(same_bits(x, expected[static_cast<std::size_t>(set)])) << label;
        }
    }

    // Factors moved without their orders are solved in plain row order.
    csr_mat moved;
    factor(a, 8, moved);
    csr_mat other;
    factor(b, 8, other);
    std::swap(moved.ilu_val, other.ilu_val);
    std::swap(moved.ilu_idx, other.ilu_idx);
    std::swap(moved.ilu_ustart, other.ilu_ustart);
    std::swap(moved.ilu_perm, other.ilu_perm);
    std::swap(moved.ilu_permuted, other.ilu_permuted);
    std::vector<float> x(y.size());
    lusol_csr(n, moved, y.data(), x.data());
    csr_mat b_natural;
    factor(b, 8, b_natural);
    std::vector<float> b_plain(y.size());
    lusol_csr_plain(n, b_natural, y.data(), b_plain.data());
    EXPECT_TRUE(same_bits(x, b_plain)) << "factors of b without their orders";
}

}  // namespace
}  // namespace qel
