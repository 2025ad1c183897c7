// Assembly of the column system (end rows, diffraction strength,
// reflection, the bin window) and the column solve (runs, the boundary
// column, pass-through, smoothing, solver agreement).
#include <gtest/gtest.h>
#include <omp.h>

#include <cmath>
#include <vector>

#include "column_fixture.hpp"
#include "wave/wave_breaking.hpp"

namespace {

using namespace qel;
using qel::wavetest::column_case;

constexpr float pi = 3.14159265f;

// A case on a gentle slope with a slight oblique current, so that every
// term of a row is present; column 2 is assembled after its kinematics.
struct assembly : ::testing::Test {
    column_case c{3, 6, 1, 35, 8.0f};
    wave_comp_grid g = c.sc.grid();
    column_ctx cx = c.ctx(g);

    assembly() {
        c.s().freq_bin[1] = 0.1f;
        c.s().freq_width[1] = 0.02f;
        c.depths([](int i) { return 9.0f - static_cast<float>(i); });
        for (int i = 1; i <= 4; ++i)
            for (int j = 1; j <= 7; ++j) c.s().node_v(i, j) = 0.02f * static_cast<float>(j);
        for (int j = 1; j <= 6; ++j)
            for (int k = 1; k <= 35; ++k) c.s().col_action(j, k) = 0.01f;
        c.s().fref_on = 1;
    }
    int assemble(int jstart, int jend) {
        c.s().col_depthvar[2] = c.s().col_depthvar[2];
        wave_column_wavenum(c.s(), g, 2, jstart, jend, 1);
        wave_cell_celerity(c.s(), g, 2, jstart, jend, 0.1f);
        return wave_column_coeffs(cx, 2, jstart, jend, 0.1f, 0.02f, 1, 0);
    }
    col_system& sys() { return c.w.sys.here(); }
    void wall(int j, float R, float psi) {
        c.s().fref_cells.list = {wave_fref_entry{2, j, R, psi}};
        fref_index_build(c.s().fref_cells, 3, 6);
    }
};

TEST_F(assembly, OneCellRunOfCode2FoldsBothNeighbours) {
    c.sc.cell_type(2, 3) = 1;
    assemble(3, 3);
    const col_system plain = sys();
    c.sc.cell_type(2, 3) = 2;
    assemble(3, 3);
    for (int r = 1; r <= 35; ++r) {
        EXPECT_FLOAT_EQ(sys().c(1, r), plain.c(1, r) + plain.c(2, r) + plain.c(3, r)) << r;
        for (int q : {2, 3}) {
            EXPECT_EQ(sys().c(q, r), 0.0f);
            EXPECT_EQ(sys().l(q, r), 0);
        }
        // a plain end keeps links that name no unknown
        EXPECT_EQ(plain.l(2, r), r - 35);
        EXPECT_EQ(plain.l(3, r), r + 35);
    }
}

TEST_F(assembly, EndCodesBinsAndDiffraction) {
    // a run 2..4 ending in a code-4 or code-6 cell keeps slot 3's link above nunk
    for (int code : {4, 6}) {
        c.sc.cell_type(2, 4) = code;
        const int nunk = assemble(2, 4);
        for (int r = nunk - 34; r <= nunk; ++r) EXPECT_GT(sys().l(3, r), nunk);
    }
    // the first and last active bins have empty slots 4 and 5
    c.sc.cell_type(2, 4) = 1;
    const int nunk = assemble(2, 4);
    for (int r = 1; r <= nunk; ++r) {
        const int m = (r - 1) % 35 + 1;
        if (m == 1) {
            EXPECT_TRUE(sys().c(4, r) == 0.0f && sys().l(4, r) == 0) << r;
        }
        if (m == 35) {
            EXPECT_TRUE(sys().c(5, r) == 0.0f && sys().l(5, r) == 0) << r;
        }
        if (m > 1) {
            EXPECT_EQ(sys().l(4, r), r - 1);
        }
        if (m < 35) {
            EXPECT_EQ(sys().l(5, r), r + 1);
        }
    }
}

TEST_F(assembly, DiffractionStrength) {
    // flat bed, no current: without diffraction the bin neighbours are not linked at all
    c.depths([](int) { return 8.0f; });
    for (int i = 1; i <= 4; ++i)
        for (int j = 1; j <= 7; ++j) c.s().node_v(i, j) = 0.0f;
    auto run = [&](float akap, int depthvar) {
        c.o.akap = akap;
        c.s().col_depthvar[2] = depthvar;
        assemble(1, 6);
        return sys();
    };
    const col_system none = run(0.0f, 1);
    for (int r = 1; r <= none.nunk; ++r) {
        EXPECT_EQ(none.c(4, r), 0.0f);
        EXPECT_EQ(none.c(5, r), 0.0f);
    }
    const col_system one = run(1.0f, 1);
    EXPECT_LT(one.c(4, 10), 0.0f);
    const col_system three_flat = run(3.0f, 0);  // a column whose bed does not vary yet: as 1
    const col_system three = run(3.0f, 1);
    for (int r = 1; r <= one.nunk; ++r)
        for (int q = 1; q <= 5; ++q) EXPECT_EQ(three_flat.c(q, r), one.c(q, r));
    EXPECT_NE(three.c(4, 10), one.c(4, 10));
}

TEST_F(assembly, ReflectionAtTheEnds) {
    // a code-4 first cell without reflection takes nothing from below
    c.sc.cell_type(2, 1) = 4;
    c.s().fref_on = 0;
    wall(1, 1.0f, 0.0f);
    assemble(1, 6);
    for (int r = 1; r <= 35; ++r) {
        // nothing, or a share linked to no unknown (the wall bin itself)
        EXPECT_TRUE(sys().c(2, r) == 0.0f || sys().l(2, r) < 1) << r;
    }
    // with reflection from a wall along i, bin k of the first cell links
    // to its mirror 36 - k when theta_k >= 0 (bins 18..35)
    c.s().fref_on = 1;
    assemble(1, 6);
    for (int r = 1; r <= 35; ++r) {
        const int mirror = 36 - r;
        if (r >= 18) {
            const bool linked = (mirror == r && sys().c(1, r) != 0.0f) || sys().l(2, r) == mirror ||
                                sys().l(4, r) == mirror || sys().l(5, r) == mirror;
            EXPECT_TRUE(linked) << r;
        }
        if (r < 18) {
            EXPECT_EQ(sys().l(2, r), mirror);
        }
        if (r < 18) {
            EXPECT_EQ(sys().c(2, r), 0.0f);  // theta_k < 0: no share
        }
    }
    // with iview the test direction shifts by half a bin: bin 18 (theta 0)
    // takes no share; the face kinematics stay (same diagonals elsewhere)
    const col_system plain = sys();
    c.o.iview = 1;
    assemble(1, 6);
    EXPECT_EQ(sys().l(2, 18), 18 - 35);
    EXPECT_NE(plain.c(1, 18), sys().c(1, 18));  // the share went to the diagonal before
    for (int r = 36; r <= plain.nunk; ++r)
        if (r % 35 != 18) {
            EXPECT_EQ(sys().c(1, r), plain.c(1, r)) << r;
        }
}

TEST_F(assembly, MirrorBinOutsideTheWindowIsDropped) {
    // a wall at +45 degrees on the upper side, 5-degree bins: the mirror of
    // bin k is 54 - k, outside the window for k < 19
    c.sc.cell_type(2, 6) = 5;
    wall(6, 1.0f, 45.0f);
    const int nunk = assemble(1, 6);
    for (int m = 1; m <= 35; ++m) {
        const int r = 5 * 35 + m;
        if (m < 19) {
            EXPECT_EQ(sys().c(3, r), 0.0f) << m;
            EXPECT_EQ(sys().l(3, r), 0) << m;
        } else {
            const int t = 5 * 35 + 54 - m;
            EXPECT_TRUE(t == r || sys().l(2, r) == t || sys().l(4, r) == t || sys().l(5, r) == t ||
                        sys().l(3, r) == t)
                << m;
            EXPECT_LE(t, nunk);
        }
    }
}

// ---- the column solve ---------------------------------------------------------------

TEST(ColumnSolve, BoundaryColumnKeepsEveryWetRun) {
    column_case c(3, 7, 2, 35, 6.0f);
    const int codes[] = {2, 1, 5, 0, 4, 1, 2};
    for (int j = 1; j <= 7; ++j) c.sc.cell_type(1, j) = codes[j - 1];
    for (int j = 1; j <= 7; ++j)
        for (int f = 1; f <= 2; ++f)
            for (int k = 1; k <= 35; ++k) c.s().col_spectrum(j, f, k) = j == 4 ? 0.0f : 0.001f * k;
    c.march(1);
    for (int j : {1, 2, 3, 5, 6, 7})
        for (int k = 1; k <= 35; ++k) EXPECT_FLOAT_EQ(c.s().col_spectrum(j, 2, k), 0.001f * k) << j;
    EXPECT_EQ(c.s().col_energy[4], 0.0f);
}

// isolv 3: no solver; the upwind action passes through, smoothed across
// the run by depth weights (the run 1..2 of a column whose later cells are
// dry: end-cell smoothing only).
TEST(ColumnSolve, NoSolverPassesTheUpwindActionThrough) {
    column_case c(3, 4, 1, 5, 6.0f);
    c.o.isolv = 3;
    c.depths([](int) { return 6.0f; });
    for (int j = 1; j <= 4; ++j) c.sc.cell_type(2, j) = j <= 2 ? 2 : 0;
    c.s().col_spectrum.fill(0.0f);
    c.s().col_spectrum(1, 1, 3) = 0.02f;
    c.s().col_spectrum(2, 1, 3) = 0.04f;
    const wave_comp_grid g = c.sc.grid();
    column_ctx cx = c.ctx(g);
    wave_solve_column(cx, 2, 0);
    const float d = 6.0f;
    EXPECT_FLOAT_EQ(c.s().col_spectrum(1, 1, 3), (0.02f * d + 0.04f * (d + 1e-4f)) / (2 * d + 1e-4f));
    EXPECT_FLOAT_EQ(c.s().col_spectrum(2, 1, 3), (0.04f * d + 0.02f * (d + 1e-4f)) / (2 * d + 1e-4f));
    // a one-cell run is left as it is
    c.s().col_spectrum.fill(0.0f);
    c.s().col_spectrum(2, 1, 3) = 0.04f;
    c.s().prev_sigma.fill(-1.0f);
    wave_column_wavenum(c.s(), g, 2, 2, 2, 1);
    c.s().col_action.fill(0.0f);
    wave_solve_run(cx, 2, 2, 2, 1, 0);
    EXPECT_FLOAT_EQ(c.s().col_action(2, 3) * c.s().col_sigma(2, 3), 0.04f);
}

TEST(ColumnSolve, EmptyFrequencyBinStaysEmptyWithoutWind) {
    column_case c(4, 6, 2, 35, 6.0f);
    c.s().col_spectrum.fill(0.0f);
    for (int j = 1; j <= 6; ++j) c.s().col_spectrum(j, 1, 18) = 0.05f;
    c.march(4);
    for (int j = 1; j <= 6; ++j) {
        EXPECT_GT(c.s().col_spectrum(j, 1, 18), 0.04f);
        for (int k = 1; k <= 35; ++k) EXPECT_EQ(c.s().col_spectrum(j, 2, k), 0.0f);
    }
}

// The three solvers on the assembled systems of a 600-cell column with 35
// bins (21,000 unknowns, large enough for the threaded sweep).
TEST(ColumnSolve, SolversAgreeOnAnAssembledColumn) {
    const int n = 600;
    std::vector<std::vector<float>> result;
    for (int variant = 0; variant < 4; ++variant) {
        column_case c(3, n, 1, 35, 8.0f);
        c.s().freq_bin[1] = 0.1f;
        c.depths([](int i) { return 9.0f - static_cast<float>(i); });
        for (int i = 1; i <= 4; ++i)
            for (int j = 1; j <= n + 1; ++j)
                c.s().node_v(i, j) = 0.1f * std::sin(0.05f * static_cast<float>(j));
        c.s().col_spectrum.fill(0.0f);
        for (int j = 1; j <= n; ++j)
            for (int k = 10; k <= 26; ++k)
                c.s().col_spectrum(j, 1, k) =
                    0.01f * (1.0f + 0.5f * std::sin(0.1f * static_cast<float>(j + k)));
        const int threads = omp_get_max_threads();
        c.o.isolv = variant == 3 ? 1 : variant == 2 ? 2 : 0;
        omp_set_num_threads(variant == 0 ? 1 : variant == 1 ? 8 : threads);
        c.march(2);
        omp_set_num_threads(threads);
        std::vector<float> e;
        for (int j = 1; j <= n; ++j)
            for (int k = 1; k <= 35; ++k) e.push_back(c.s().col_spectrum(j, 1, k));
        result.push_back(e);
    }
    // gsr on one thread is gsm_solve's update exactly
    EXPECT_EQ(result[0], result[2]);
    float emax = 0.0f;
    for (float v : result[2]) emax = std::max(emax, v);
    for (int v : {1, 3})
        for (std::size_t m = 0; m < result[2].size(); ++m)
            ASSERT_NEAR(result[v][m], result[2][m], 1.0e-2f * emax) << v << " " << m;
}

}  // namespace

namespace {

using namespace qel;
using qel::wavetest::column_case;

// A step from 10 m to 0.5 m shoals the action some threefold: without wind
// a successful solve keeps that growth; with wind the growth limit
// 1 + tanh(h / 5) / 2 caps it.
TEST(ColumnSolve, GrowthLimitOnlyWithWind) {
    for (const float wind : {0.0f, 0.1f}) {
        column_case c(3, 5, 1, 35, 10.0f);
        c.s().freq_bin[1] = 0.1f;
        c.s().freq_width[1] = 0.02f;
        c.wind_speed = wind;
        c.depths([](int i) { return i == 1 ? 10.0f : 0.5f; });
        c.boundary(1, 18, 0.01f);
        float e1 = 0.0f;
        c.march(2, [&](int i) {
            if (i == 1) e1 = c.s().col_energy[3];
        });
        const float ratio = c.s().col_energy[3] / e1;
        if (wind == 0.0f) {
            EXPECT_GT(ratio, 2.0f);
        } else {
            // the cap holds the action; the energy also carries the ratio of
            // the intrinsic frequencies of the explicit dispersion guess (< 1 %)
            EXPECT_LE(ratio, (1.0f + 0.5f * std::tanh(0.1f)) * 1.01f);
        }
    }
}

}  // namespace
