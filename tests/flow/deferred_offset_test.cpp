// Deferred offset correction at joint and polygonal faces.
#include <gtest/gtest.h>

#include <cmath>

#include "deferred_fixture.hpp"
#include "flow/offset_correction.hpp"

namespace qel::test {

// Exact zeros are required rather than small values: with random fields, a correction applied to
// even one aligned face would leave a nonzero source.
TEST(DeferredOffset, RegularGridIsLeftUnchanged) {
    dc_case c;
    dc_setup(c, testgrid::cart_grid({.nx = 6, .ny = 5, .depth = 2.0f}));
    dc_random(c, 1);
    defcorparagrad(c.g, c.fs, c.st, c.fs.dux, c.fs.duy, c.fs.su);
    defcorparagradvec(c.g, c.fs, c.st, c.fs.dux, c.fs.duy, c.fs.dvx, c.fs.dvy, c.fs.su, c.fs.sv);
    for (int i = 1; i <= c.g.ncells; ++i) {
        EXPECT_EQ(c.fs.su(i), 0.0f) << "cell " << i;
        EXPECT_EQ(c.fs.sv(i), 0.0f) << "cell " << i;
    }
}

TEST(DeferredOffset, JointFacesCarryTheShiftOfTheOwnersValue) {
    // (acoef + F) gy(g) rpy on the x faces, (acoef + F) gx(g) rpx on the y
    // faces; zero on aligned faces; with a zero gradient nothing at all.
    dc_case c;
    dc_setup(c, tel_geom(5, 4, 4.0f, 2, 3, 2, 3, -2.0f));
    dc_random(c, 4);
    const grid_geom& g = c.g;
    // Interior cells are all made wet and ghosts all dry, so the expected values below need no
    // case for a dry interior neighbour.
    for (int i = 1; i <= g.ncells_total; ++i) c.fs.iwet(i) = i <= g.ncells ? 1 : 0;
    // The copy is taken before the first call, so the second run starts from sources that call has
    // not touched and from the same random coefficients.
    dc_case flat = c;
    defcorparagrad(c.g, c.fs, c.st, c.fs.dux, c.fs.duy, c.fs.su);
    int offset_faces = 0;
    for (int m = 1; m <= g.ncells_joint; ++m) {
        const int gc = g.cells_joint(m);
        for (const bool xf : {true, false}) {
            const int nown = xf ? g.nface_own_x(gc) : g.nface_own_y(gc);
            for (int j = 1; j <= nown; ++j) {
                const int h = xf ? g.face_own_x(j, gc) : g.face_own_y(j, gc);
                if (g.cell2cell(h, gc) > g.ncells) continue;
                const float s = xf ? g.rpy(h, gc) : g.rpx(h, gc);
                const float grad = xf ? c.fs.duy(gc) : c.fs.dux(gc);
                // The offset runs along the face, so x faces pair the y gradient with rpy. With a
                // coefficient of 3, a flux of 1, a gradient of 0.5 and an offset of 2, the
                // correction is (3 + 1) * 0.5 * 2 = 4.
                const float want =
                    std::fabs(s) > 1e-6f ? (c.fs.acoef(h, gc) + c.fs.flux(h, gc)) * grad * s : 0.0f;
                EXPECT_FLOAT_EQ(c.st.face_cor(h, gc), want) << "cell " << gc << " face " << h;
                offset_faces += std::fabs(s) > 1e-6f ? 1 : 0;
            }
        }
    }
    // Without this count the loop above could pass on aligned faces alone, where the expected
    // value is zero.
    EXPECT_GT(offset_faces, 4);
    // What one cell loses through a face its neighbour gains, so the sources cancel over the grid
    // up to rounding, which is scaled here by the size of the corrections.
    EXPECT_NEAR(dc_sum(g, c.fs.su), 0.0, 1e-6 * dc_abs_sum(g, c.st.face_cor));

    for (int i = 1; i <= g.ncells_total; ++i) flat.fs.dux(i) = flat.fs.duy(i) = 0.0f;
    defcorparagrad(flat.g, flat.fs, flat.st, flat.fs.dux, flat.fs.duy, flat.fs.su);
    for (int i = 1; i <= g.ncells; ++i) EXPECT_EQ(flat.fs.su(i), 0.0f) << "cell " << i;
}

TEST(DeferredOffset, MomentumFormLeavesTheOwnedFacesOfBoundaryPolygonsUncorrected) {
    dc_case c;
    dc_setup(c, mesh_geom(5, 4, 10.0f, -2.0f));
    dc_random(c, 8);
    const grid_geom& g = c.g;
    for (int i = 1; i <= g.ncells_total; ++i) c.fs.iwet(i) = i <= g.ncells ? 1 : 0;
    // Both forms start from identical data, so the scalar result can serve as the reference for
    // the momentum form.
    dc_case vec = c;
    defcorparagrad(c.g, c.fs, c.st, c.fs.dux, c.fs.duy, c.fs.su);
    defcorparagradvec(vec.g, vec.fs, vec.st, vec.fs.dux, vec.fs.duy, vec.fs.dvx, vec.fs.dvy, vec.fs.su,
                      vec.fs.sv);
    int boundary_faces = 0, inner_faces = 0;
    for (int i = 1; i <= g.ncells; ++i) {
        bool boundary = false;
        // One face toward a ghost is enough to mark the whole cell, including its owned faces
        // toward interior neighbours.
        for (int k = 1; k <= g.ncface(i); ++k) boundary = boundary || g.cell2cell(k, i) > g.ncells;
        for (int j = 1; j <= g.nface_own(i); ++j) {
            const int h = g.face_own(j, i);
            if (g.cell2cell(h, i) > g.ncells) {
                EXPECT_EQ(c.st.face_cor(h, i), 0.0f);
                continue;
            }
            // The scalar form corrects every face between two wet cells
            // (the same value as the momentum form's u where that runs).
            EXPECT_NE(c.st.face_cor(h, i), 0.0f) << "cell " << i;
            if (boundary) {
                EXPECT_EQ(vec.st.face_cor(h, i), 0.0f) << "cell " << i;
                EXPECT_EQ(vec.st.face_cor_v(h, i), 0.0f) << "cell " << i;
                ++boundary_faces;
            } else {
                EXPECT_EQ(vec.st.face_cor(h, i), c.st.face_cor(h, i)) << "cell " << i;
                ++inner_faces;
            }
        }
    }
    // Both kinds of face must occur, or one of the two branches would go untested.
    EXPECT_GT(boundary_faces, 0);
    EXPECT_GT(inner_faces, 0);
}

}  // namespace qel::test
