// Cell-to-face interpolation: the factors place the value at the face, the
// wet/dry modes, and the skewness correction's bounds.
#include "numerics/interp_face.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <random>

#include "der_test_grids.hpp"

namespace qel::dertest {
namespace {

float linear(float x, float y) {
    return 0.8f * x - 1.3f * y + 2.0f;
}

mat1<float> face_field(const grid_geom& g) {
    return mat1<float>(static_cast<std::size_t>(g.nmaxfaces), static_cast<std::size_t>(g.ncells_total),
                       -7.0f);
}

// The two factors of a face add up to 1 on every kind of grid, so both
// sides describe the same point.
TEST(interp_cell2face, FactorsOfBothSidesAddUpToOne) {
    for (grid_geom g : {testgrid::cart_grid({.widths = {1, 2, 4}, .heights = {3, 1}, .defaults = true}),
                        tel_grid(4, 4, 8.0f, 2, 3, 2, 3), tri_mesh(4, 3, 2.0f, 0.2f)}) {
        interp_state is;
        interp_cell2face_init(g, is);
        for (int p = 1; p <= g.ncells; ++p)
            for (int k = 1; k <= g.ncface(p); ++k) {
                const int n = g.cell2cell(k, p), kb = g.cell2cell_back(k, p);
                if (n > g.ncells && g.grid_type != 2) continue;  // ghosts' own faces stay 0
                EXPECT_NEAR(is.fintp(k, p) + is.fintp(kb, n), 1.0f, 1e-6f);
            }
    }
}

// Between cells of sizes 1 and 2 along the normal the neighbour weighs 1/3
// seen from the small cell; linear mode puts a linear field's value at the
// face centre of every regular face, the same on both sides.
TEST(interp_cell2face, LinearModeIsExactOnRegularFaces) {
    der_case dc(testgrid::cart_grid({.widths = {1, 2, 4, 3}, .heights = {2, 1, 3}, .defaults = true}));
    const grid_geom& g = dc.g;
    EXPECT_NEAR(dc.is.fintp(side_east, 1), 1.0f / 3.0f, 1e-6f);
    EXPECT_NEAR(dc.is.fintp(side_west, 2), 2.0f / 3.0f, 1e-6f);
    const vec1<float> phi = dc.field(linear);
    mat1<float> phik = face_field(g);
    interp_scal_cell2face(g, dc.is, dc.fs.iwet, true, phi, face_interp_linear, phik);
    for (int p = 1; p <= g.ncells; ++p)
        for (int k = 1; k <= 4; ++k) {
            const float fx = g.x(p) + g.fnx(k, p) * 0.5f * g.cell_dx(p);
            const float fy = g.y(p) + g.fny(k, p) * 0.5f * g.cell_dy(p);
            EXPECT_NEAR(phik(k, p), linear(fx, fy), 1e-4f) << p << ' ' << k;
            EXPECT_EQ(phik(k, p), phik(g.cell2cell_back(k, p), g.cell2cell(k, p)));
        }
}

// The wet/dry modes on the four combinations of two cells.
TEST(interp_cell2face, WetDryModes) {
    der_case dc(testgrid::cart_grid({.nx = 2,
                                     .ny = 1,
                                     .dx = 1.0f,
                                     .dy = 1.0f,
                                     .defaults = true}));  // cells 1, 2; face 2 of cell 1 between them
    const grid_geom& g = dc.g;
    vec1<float> phi = dc.zeros();
    phi(1) = 2.0f;
    phi(2) = 6.0f;
    const int ghost_e = g.cell2cell(side_east, 2);
    phi(ghost_e) = 10.0f;
    const struct {
        int w1, w2, mode;
        float expect;
    } cases[] = {
        {1, 1, 1, 4.0f}, {1, 0, 1, 2.0f}, {0, 1, 1, 6.0f}, {0, 0, 1, 4.0f},  // one-sided fall-back
        {1, 1, 3, 4.0f}, {1, 0, 3, 0.0f}, {0, 1, 3, 0.0f}, {0, 0, 3, 0.0f},  // zero unless both wet
        {1, 0, 2, 4.0f}, {0, 0, 0, 4.0f},                                    // a dry active cell: linear
    };
    for (const auto& c : cases) {
        dc.fs.iwet(1) = c.w1;
        dc.fs.iwet(2) = c.w2;
        mat1<float> phik = face_field(g);
        interp_scal_cell2face(g, dc.is, dc.fs.iwet, true, phi, c.mode, phik);
        EXPECT_FLOAT_EQ(phik(side_east, 1), c.expect) << c.w1 << c.w2 << " mode " << c.mode;
        EXPECT_FLOAT_EQ(phik(side_west, 2), c.expect);
    }
    // Mode 2: a dry ghost cell gives the inner cell's value, a wet one the linear value.
    mat1<float> phik = face_field(g);
    dc.fs.iwet(ghost_e) = 0;
    interp_scal_cell2face(g, dc.is, dc.fs.iwet, true, phi, face_interp_ghost, phik);
    EXPECT_FLOAT_EQ(phik(side_east, 2), 6.0f);
    dc.fs.iwet(ghost_e) = 1;
    interp_scal_cell2face(g, dc.is, dc.fs.iwet, true, phi, face_interp_ghost, phik);
    EXPECT_FLOAT_EQ(phik(side_east, 2), 8.0f);
    // A mode outside -1..3 leaves the face field alone.
    mat1<float> untouched = face_field(g);
    interp_scal_cell2face(g, dc.is, dc.fs.iwet, true, phi, 7, untouched);
    EXPECT_EQ(untouched(side_east, 1), -7.0f);
}

// With gradients and skewcor the faces of joint and polygon cells are
// corrected; a face between two wet cells never leaves the range of its two
// cell values, and both sides stay equal. Without gradients, or with
// skewcor off, the face values are those of the mode alone.
TEST(interp_cell2face, SkewnessCorrectionStaysWithinTheTwoCells) {
    for (grid_geom grid : {tel_grid(5, 5, 8.0f, 2, 4, 2, 3), tri_mesh(6, 5, 3.0f, 0.25f)}) {
        der_case dc(std::move(grid));
        const grid_geom& g = dc.g;
        std::mt19937 rng(3);
        std::uniform_real_distribution<float> u(-1.0f, 1.0f);
        vec1<float> phi = dc.zeros(), gx = dc.zeros(), gy = dc.zeros();
        for (int i = 1; i <= g.ncells_total; ++i) phi(i) = u(rng), gx(i) = u(rng), gy(i) = u(rng);
        mat1<float> plain = face_field(g), off = face_field(g), corr = face_field(g);
        interp_scal_cell2face(g, dc.is, dc.fs.iwet, true, phi, face_interp_linear, plain);
        interp_scal_cell2face(g, dc.is, dc.fs.iwet, false, phi, face_interp_linear, off, &gx, &gy);
        interp_scal_cell2face(g, dc.is, dc.fs.iwet, true, phi, face_interp_linear, corr, &gx, &gy);
        int changed = 0;
        for (int p = 1; p <= g.ncells; ++p)
            for (int k = 1; k <= g.ncface(p); ++k) {
                const int n = g.cell2cell(k, p), kb = g.cell2cell_back(k, p);
                EXPECT_EQ(off(k, p), plain(k, p));
                EXPECT_EQ(corr(k, p), corr(kb, n));
                if (corr(k, p) != plain(k, p)) ++changed;
                if (n <= g.ncells) {
                    EXPECT_GE(corr(k, p), std::fmin(phi(p), phi(n)) - 1e-6f);
                    EXPECT_LE(corr(k, p), std::fmax(phi(p), phi(n)) + 1e-6f);
                }
            }
        EXPECT_GT(changed, 0);
    }
}

// Mode -1 with the exact gradient of a linear field: each cell's
// extrapolation reaches its own face point; between two wet cells the value
// is kept between them.
TEST(interp_cell2face, ReconstructionModeWithOneWetSideExtrapolates) {
    der_case dc(testgrid::cart_grid({.nx = 3, .ny = 3, .dx = 2.0f, .dy = 2.0f, .defaults = true}));
    const grid_geom& g = dc.g;
    const vec1<float> phi = dc.field(linear);
    vec1<float> gx = dc.zeros(), gy = dc.zeros();
    gx.fill(0.8f);
    gy.fill(-1.3f);
    dc.fs.iwet(g.cell2cell(side_east, 5)) = 0;
    mat1<float> phik = face_field(g);
    interp_scal_cell2face(g, dc.is, dc.fs.iwet, false, phi, face_interp_recon, phik, &gx, &gy);
    EXPECT_NEAR(phik(side_east, 5), linear(g.x(5) + 1.0f, g.y(5)), 1e-5f);
    EXPECT_NEAR(phik(side_north, 5), linear(g.x(5), g.y(5) + 1.0f), 1e-5f);
}

}  // namespace
}  // namespace qel::dertest
