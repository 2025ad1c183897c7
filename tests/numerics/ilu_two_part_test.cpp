// Incomplete-LU factors in the two-part order of the unknowns ([A][B][S],
// A and B coupled only through the separator S): the factors keep A and B
// apart, the triangular solves with A and B on two threads give the bits of
// one, factors whose column exchanges cross the parts are solved on one
// thread and still solve the system, and GMRES on such factors reaches the
// same solution as on factors in natural order, with the same bits on any
// team.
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

using test::diffusion_case;

grid_geom triangles(int nx, int ny) {
    testgrid::tri_mesh_spec spec;
    spec.alternate_diagonals = true;
    return testgrid::tri_mesh_grid(nx, ny, 1.0f, spec);
}

// A flow-like system: coefficients varying from face to face, larger
// towards lower-numbered neighbours (upwind convection), a diagonal
// dominant by diag_excess.
struct lu_system {
    grid_geom g;
    mat1<float> acoef;
    vec1<float> ap;
    int n() const { return g.ncells; }
};

lu_system make_system(grid_geom g, float diag_excess) {
    lu_system s{std::move(g), {}, {}};
    s.acoef.resize(static_cast<std::size_t>(s.g.nmaxfaces), static_cast<std::size_t>(s.g.ncells_total), 0.0f);
    s.ap.assign(static_cast<std::size_t>(s.g.ncells), 0.0f);
    for (int i = 1; i <= s.n(); ++i) {
        float sum = 0.0f;
        for (int k = 1; k <= s.g.ncface(i); ++k) {
            float a = 0.2f + 0.13f * static_cast<float>((7 * i + 3 * k) % 11);
            if (s.g.cell2cell(k, i) < i) a += 0.6f;
            s.acoef(k, i) = a;
            sum += a;
        }
        s.ap(i) = sum + diag_excess;
    }
    return s;
}

void factor(const lu_system& s, csr_mat& csr, bool two_part, int lfil = 8, float droptol = 0.001f) {
    csr_init(s.g, csr);
    csr.ilu_two_part = two_part;
    coef2csr(s.acoef, s.ap, csr);
    int ierr = -1;
    ilutp(s.n(), droptol, 0.5f, lfil, csr, ierr);
    ASSERT_EQ(ierr, 0);
}

std::vector<float> right_hand_side(int n) {
    std::vector<float> y(static_cast<std::size_t>(n));
    for (int i = 0; i < n; ++i) y[static_cast<std::size_t>(i)] = std::sin(0.37f * static_cast<float>(i)) + 0.1f;
    return y;
}

bool same_bits(const std::vector<float>& a, const std::vector<float>& b) {
    return a.size() == b.size() && std::memcmp(a.data(), b.data(), a.size() * sizeof(float)) == 0;
}

// The part of each position: 0 A, 1 B, 2 S.
int part_of(const ilu_two_part_order& p, int pos) {
    return pos <= p.na ? 0 : (pos <= p.na + p.nb ? 1 : 2);
}

TEST(two_part_order, factors_of_grids_numbered_with_locality_keep_a_and_b_apart) {
    struct grid_case {
        std::string name;
        grid_geom g;
        bool usable;
    };
    const std::vector<grid_case> grids = {
        {"triangle mesh", triangles(48, 30), true},
        {"cartesian", test::cartesian_grid(60, 40).g, true},
        // Numbered at random: every half touches the other almost
        // everywhere, so the system is factored in natural order.
        {"shuffled triangles", test::shuffled_cells(triangles(48, 30), 5), false},
        // A single chunk of rows cannot be cut.
        {"one chunk", triangles(20, 20), false},
    };
    for (const grid_case& c : grids) {
        const lu_system s = make_system(c.g, 0.02f);
        const int n = s.n();
        csr_mat csr;
        factor(s, csr, true);
        if (HasFatalFailure()) return;
        const ilu_two_part_order& p = csr.ilu_parts;
        ASSERT_EQ(p.usable, c.usable) << c.name;
        EXPECT_EQ(csr.ilu_nd, c.usable) << c.name;
        EXPECT_EQ(lusol_two_parts(n, csr), c.usable) << c.name;
        if (!c.usable) continue;

        // The order is a permutation: each cell once, the separator a
        // small share of the rows.
        ASSERT_EQ(p.na + p.nb + p.ns, n) << c.name;
        EXPECT_GT(p.na, n / 4) << c.name;
        EXPECT_GT(p.nb, n / 4) << c.name;
        EXPECT_LT(8 * p.ns, n) << c.name;
        std::vector<int> seen(static_cast<std::size_t>(n) + 1, 0);
        for (int j = 1; j <= n; ++j) ++seen[static_cast<std::size_t>(p.cell(j))];
        EXPECT_EQ(std::count(seen.begin() + 1, seen.end(), 1), n) << c.name;

        // No cell of A is a neighbour of a cell of B.
        for (int i = 1; i <= n; ++i) {
            const int pi = part_of(p, p.position(i));
            for (int k = 1; k <= s.g.ncface(i); ++k) {
                const int nb = s.g.cell2cell(k, i);
                if (nb < 1 || nb > n) continue;
                const int pn = part_of(p, p.position(nb));
                EXPECT_FALSE((pi == 0 && pn == 1) || (pi == 1 && pn == 0))
                    << c.name << ": cells " << i << " and " << nb;
            }
        }

        // No L or U entry of a row of A lies in B, none of B in A.
        ASSERT_FALSE(csr.ilu_permuted) << c.name;
        const int* jlu = csr.ilu_idx.data();
        int couplings = 0;
        for (int i = 1; i <= n; ++i) {
            const int pi = part_of(p, i);
            for (int k = jlu[i - 1]; k < jlu[i]; ++k) {
                const int pj = part_of(p, jlu[k - 1]);
                couplings += (pi == 0 && pj == 1) || (pi == 1 && pj == 0) ? 1 : 0;
            }
        }
        EXPECT_EQ(couplings, 0) << c.name;
        // The separator's rows do read both parts (the factors are not
        // simply two separate systems).
        bool reads_a = false, reads_b = false;
        for (int i = p.na + p.nb + 1; i <= n; ++i) {
            for (int k = jlu[i - 1]; k < csr.ilu_ustart(i); ++k) {
                reads_a = reads_a || part_of(p, jlu[k - 1]) == 0;
                reads_b = reads_b || part_of(p, jlu[k - 1]) == 1;
            }
        }
        EXPECT_TRUE(reads_a && reads_b) << c.name;
    }
}

// Solves y by the given crew: the threads of a region of `region` threads
// with ids below crew_size work, the others wait at the region's end.
std::vector<float> crew_solve(csr_mat& csr, int n, const std::vector<float>& y, float scale, int region,
                              int crew_size, bool team_barrier_crew, bool in_place) {
    std::vector<float> x = in_place ? y : std::vector<float>(y.size(), -7.0f);
    const float* src = in_place ? x.data() : y.data();
    spin_barrier bar(crew_size);
#pragma omp parallel num_threads(region)
    {
        solve_crew c = solve_crew::team();
        if (!team_barrier_crew) {
            c.size = crew_size;
            c.loops = crew_size;
            c.bar = &bar;
        }
        if (team_barrier_crew || c.id < crew_size) lusol_csr_crew(n, csr, src, x.data(), c, scale);
    }
    return x;
}

TEST(two_part_order, solves_on_two_threads_give_the_bits_of_one) {
    const lu_system s = make_system(triangles(48, 30), 0.02f);
    const int n = s.n();
    csr_mat csr;
    factor(s, csr, true);
    if (HasFatalFailure()) return;
    ASSERT_TRUE(lusol_two_parts(n, csr));
    const std::vector<float> y = right_hand_side(n);

    for (float scale : {1.0f, 0.37f}) {
        // One thread, rows in the built order; and in plain row order of
        // the positions (gathered and scattered around).
        std::vector<float> serial(y.size()), plain(y.size()), scaled(y.size());
        for (int i = 0; i < n; ++i) scaled[static_cast<std::size_t>(i)] = scale * y[static_cast<std::size_t>(i)];
        lusol_csr(n, csr, scaled.data(), serial.data());
        lusol_csr_plain(n, csr, scaled.data(), plain.data());
        ASSERT_TRUE(same_bits(serial, plain)) << "scale " << scale;
        if (scale == 1.0f) {
            // The ordered solve in place gives the same.
            std::vector<float> x = y;
            lusol_csr(n, csr, x.data(), x.data());
            EXPECT_TRUE(same_bits(x, serial));
        }

        struct crew_case {
            const char* name;
            int region, crew;
            bool team;
        };
        for (const crew_case& c : {crew_case{"team of two", 2, 2, true}, crew_case{"team of three", 3, 3, true},
                                   crew_case{"two of a team of four", 4, 2, false},
                                   crew_case{"one of a team of two", 2, 1, false}}) {
            for (bool in_place : {false, true}) {
                const std::vector<float> x = crew_solve(csr, n, y, scale, c.region, c.crew, c.team, in_place);
                EXPECT_TRUE(same_bits(x, serial))
                    << c.name << (in_place ? ", in place" : "") << ", scale " << scale;
            }
        }
    }
}

TEST(two_part_order, column_exchanges_across_the_parts_are_solved_on_one_thread_and_still_solve) {
    // The cells next to the separator couple to it several times more
    // strongly than to their diagonal: their pivots are exchanged with
    // separator columns, which moves separator unknowns into A and B.
    // Factors kept in full (no drop, fill without limit) are the exact LU,
    // so the solve must return A^-1 y.
    lu_system s = make_system(triangles(40, 16), 0.05f);
    const int n = s.n();
    csr_mat probe;
    factor(s, probe, true);
    if (HasFatalFailure()) return;
    ASSERT_TRUE(probe.ilu_parts.usable);
    const ilu_two_part_order& p0 = probe.ilu_parts;
    int strong = 0;
    for (int i = 1; i <= n; ++i) {
        if (part_of(p0, p0.position(i)) == 2) continue;
        for (int k = 1; k <= s.g.ncface(i); ++k) {
            const int nb = s.g.cell2cell(k, i);
            if (nb >= 1 && nb <= n && part_of(p0, p0.position(nb)) == 2) {
                s.acoef(k, i) = -6.0f * s.ap(i);
                ++strong;
                break;
            }
        }
    }
    ASSERT_GT(strong, 0);

    csr_mat csr;
    factor(s, csr, true, n, 0.0f);
    if (HasFatalFailure()) return;
    ASSERT_TRUE(csr.ilu_nd);
    ASSERT_TRUE(csr.ilu_permuted);
    EXPECT_GE(csr.ilu_parts.crossed, 1);
    EXPECT_FALSE(lusol_two_parts(n, csr));

    const std::vector<float> y = right_hand_side(n);
    std::vector<float> serial(y.size());
    lusol_csr(n, csr, y.data(), serial.data());
    const std::vector<float> two = crew_solve(csr, n, y, 1.0f, 4, 2, false, true);
    EXPECT_TRUE(same_bits(two, serial));

    // A x = y: ap x_i - sum_k acoef_k x_nb = y_i (ghost terms left out).
    double worst = 0.0, ymax = 0.0;
    for (int i = 1; i <= n; ++i) {
        double r = s.ap(i) * serial[static_cast<std::size_t>(i - 1)];
        for (int k = 1; k <= s.g.ncface(i); ++k) {
            const int nb = s.g.cell2cell(k, i);
            if (nb >= 1 && nb <= n) r -= s.acoef(k, i) * serial[static_cast<std::size_t>(nb - 1)];
        }
        worst = std::max(worst, std::fabs(r - y[static_cast<std::size_t>(i - 1)]));
        ymax = std::max(ymax, std::fabs(static_cast<double>(y[static_cast<std::size_t>(i - 1)])));
    }
    EXPECT_LT(worst, 1e-4 * ymax);
}

// The factors of s made with `threads` threads at hand: pivots, entries,
// columns, row starts and permutation.
struct factor_arrays {
    std::vector<float> val;
    std::vector<int> idx, ustart, perm;
    bool permuted = false;
};

factor_arrays factors_on(const lu_system& s, int threads, int lfil, float droptol) {
    const int saved = omp_get_max_threads();
    omp_set_num_threads(threads);
    csr_mat csr;
    factor(s, csr, true, lfil, droptol);
    omp_set_num_threads(saved);
    factor_arrays f;
    const int n = s.n();
    const int end = csr.ilu_idx(n + 1);  // one past the last entry
    f.val.assign(csr.ilu_val.data(), csr.ilu_val.data() + (end - 1));
    f.idx.assign(csr.ilu_idx.data(), csr.ilu_idx.data() + (end - 1));
    f.ustart.assign(csr.ilu_ustart.data(), csr.ilu_ustart.data() + n);
    f.perm.assign(csr.ilu_perm.data(), csr.ilu_perm.data() + n);
    f.permuted = csr.ilu_permuted;
    return f;
}

// The factors of the two-part order are the same, position for position,
// whatever the number of threads, with and without column exchanges in A,
// in B or in both.
TEST(two_part_order, factors_are_the_same_position_for_position_on_any_team) {
    const lu_system plain = make_system(triangles(48, 30), 0.02f);
    csr_mat probe;
    factor(plain, probe, true);
    if (HasFatalFailure()) return;
    ASSERT_TRUE(probe.ilu_parts.usable);
    const ilu_two_part_order& p0 = probe.ilu_parts;
    // A system whose cells of the given parts next to the separator couple
    // to it far more strongly than to their diagonal (column exchanges).
    const auto exchanging = [&](bool in_a, bool in_b) {
        lu_system s = plain;
        for (int i = 1; i <= s.n(); ++i) {
            const int part = part_of(p0, p0.position(i));
            if (!((part == 0 && in_a) || (part == 1 && in_b))) continue;
            for (int k = 1; k <= s.g.ncface(i); ++k) {
                const int nb = s.g.cell2cell(k, i);
                if (nb >= 1 && nb <= s.n() && part_of(p0, p0.position(nb)) == 2) {
                    s.acoef(k, i) = -6.0f * s.ap(i);
                    break;
                }
            }
        }
        return s;
    };
    struct system_case {
        std::string name;
        lu_system s;
        bool exchanges;
    };
    const std::vector<system_case> cases = {{"no exchange", plain, false},
                                            {"exchanges in A", exchanging(true, false), true},
                                            {"exchanges in B", exchanging(false, true), true},
                                            {"exchanges in both", exchanging(true, true), true}};
    for (const system_case& c : cases) {
        for (const int lfil : {8, 3}) {
            SCOPED_TRACE(c.name + ", lfil " + std::to_string(lfil));
            const factor_arrays one = factors_on(c.s, 1, lfil, 0.001f);
            EXPECT_EQ(one.permuted, c.exchanges);
            for (const int threads : {2, 4}) {
                const factor_arrays more = factors_on(c.s, threads, lfil, 0.001f);
                EXPECT_TRUE(more.val.size() == one.val.size() &&
                            std::memcmp(more.val.data(), one.val.data(), one.val.size() * sizeof(float)) == 0)
                    << threads << " threads";
                EXPECT_EQ(more.idx, one.idx) << threads << " threads";
                EXPECT_EQ(more.ustart, one.ustart) << threads << " threads";
                EXPECT_EQ(more.perm, one.perm) << threads << " threads";
                EXPECT_EQ(more.permuted, one.permuted) << threads << " threads";
            }
        }
    }
}

TEST(two_part_order, gmres_reaches_the_solution_of_natural_order_with_the_same_bits_on_any_team) {
    // A field with a uniform Laplacian on a 64 x 40 grid (two and a half
    // chunks of rows): the pressure correction's factors take the two-part
    // order, and solve repeats GMRES until the residual is gone.
    const int saved = omp_get_max_threads();
    const auto field = [](double x, double y) { return 0.001 * x * x - 0.002 * y * y + 0.03 * x - 0.01 * y; };
    const double laplacian = 0.002 - 0.004;
    diffusion_case nat, parts;
    for (diffusion_case* c : {&nat, &parts})
        test::setup_case(*c, test::cartesian_grid(64, 40), field, laplacian, solver_gmres, 20);
    nat.sm.ilu_split[0] = false;
    parts.sm.ilu_split[0] = true;

    // The first solve on the two-part factors on 1, 2 and 4 threads, the
    // row loops on both threads of the solve or on the first: the same bits.
    vec1<float> first;
    for (int threads : {1, 2, 4}) {
        for (bool loops : {true, false}) {
            omp_set_num_threads(threads);
            diffusion_case c = parts;
            c.sm.split_loops = loops;
            vec1<float> su = c.su;
            solve(c.g(), c.ctrl, c.fs.iwet, c.rc, c.sm, c.acoef, su, c.sp, c.res, c.phi, 1);
            ASSERT_TRUE(c.sm.ilu_keep[0].nd);
            if (first.empty()) {
                first = c.phi;
                continue;
            }
            for (int i = 1; i <= c.n(); ++i)
                ASSERT_EQ(c.phi(i), first(i)) << threads << " threads, loops " << loops << ", cell " << i;
        }
    }

    omp_set_num_threads(4);
    const int calls_nat = test::solve_until(nat, 1, 1e-7f, 40);
    const int calls_parts = test::solve_until(parts, 1, 1e-7f, 40);
    omp_set_num_threads(saved);
    EXPECT_TRUE(parts.sm.ilu_keep[0].nd);
    EXPECT_LT(test::max_error(nat), 1e-3);
    EXPECT_LT(test::max_error(parts), 1e-3);
    double diff = 0.0;
    for (int i = 1; i <= nat.n(); ++i) diff = std::max(diff, static_cast<double>(std::fabs(nat.phi(i) - parts.phi(i))));
    EXPECT_LT(diff, 1e-4);
    // Not clearly slower to converge.
    EXPECT_LE(calls_parts, calls_nat + 1);
}

}  // namespace
}  // namespace qel
