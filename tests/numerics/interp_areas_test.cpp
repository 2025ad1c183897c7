// Areas, area-sum containment tests, the bilinear map and its inverse, and
// the cosine taper.
#include "numerics/interp_areas.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace qel {
namespace {

// The label what is printed when a check fails, and inside is the answer expected for both vertex
// orders.
struct tri_case {
    const char* what;
    float xp, yp;
    bool inside;
};

// Triangle (0,0), (10,0), (0,10) in both vertex orders.
TEST(point_in_tri, VerticesEdgesAndCentroidAreInsideWhateverTheOrder) {
    // The areas of the three triangles that the point forms with the sides are weighed against the
    // triangle's own 50. At (5.1, 5.1) they are 25.5, 25.5 and 1, 52 in all, so the point is
    // outside; on a vertex two of them vanish and the third is the full 50.
    const tri_case cases[] = {
        {"vertex", 10.0f, 0.0f, true},          {"edge midpoint", 5.0f, 5.0f, true},
        {"centroid", 10.0f / 3, 10.0f / 3, true}, {"just beyond the hypotenuse", 5.1f, 5.1f, false},
        {"below the base", 5.0f, -0.1f, false},   {"far away", 100.0f, 100.0f, false},
    };
    const float x[3] = {0, 10, 0}, y[3] = {0, 0, 10};
    const float xr[3] = {0, 0, 10}, yr[3] = {0, 10, 0};
    for (const auto& c : cases) {
        EXPECT_EQ(point_in_tri(c.xp, c.yp, x, y), c.inside) << c.what;
        EXPECT_EQ(point_in_tri(c.xp, c.yp, xr, yr), c.inside) << c.what << " (clockwise)";
    }
}

// With collinear vertices the reference area and the partial areas are all zero for a point on the
// line, so an equal-sum test alone would report a hit; the degenerate triangle has to be refused
// separately.
TEST(point_in_tri, CollinearVerticesAndAZeroReferenceAreaHoldNothing) {
    const float x[3] = {0, 5, 10}, y[3] = {0, 5, 10};
    EXPECT_FALSE(point_in_tri(5.0f, 5.0f, x, y));
    EXPECT_FALSE(point_in_tri(0.0f, 0.0f, x, y));
    const float xt[3] = {0, 10, 0}, yt[3] = {0, 0, 10};
    // The last argument replaces the triangle's own area as reference. The partial areas of (3, 3)
    // are 15, 15 and 20, which match 50 but not 100.
    EXPECT_FALSE(point_in_tri(1.0f, 1.0f, xt, yt, 0.0f));
    // a reference area twice the true one makes even the centroid outside
    EXPECT_FALSE(point_in_tri(3.0f, 3.0f, xt, yt, 100.0f));
    EXPECT_TRUE(point_in_tri(3.0f, 3.0f, xt, yt, 50.0f));
}

// Near 5e6 neighbouring floats lie 0.5 apart, so these corners are exact, but a product of two raw
// coordinates is rounded by far more than the triangle's 8 square metres. The areas must therefore
// come from coordinate differences.
TEST(point_in_tri, LargeMapCoordinatesKeepTheirDigits) {
    const float x[3] = {1.0e6f, 1.0e6f + 4.0f, 1.0e6f}, y[3] = {5.0e6f, 5.0e6f, 5.0e6f + 4.0f};
    EXPECT_TRUE(point_in_tri(1.0e6f + 1.0f, 5.0e6f + 1.0f, x, y));
    EXPECT_FALSE(point_in_tri(1.0e6f + 3.5f, 5.0e6f + 3.5f, x, y));
}

TEST(point_in_quad, SquareCentreInsideBeyondASideOutsideDegenerateNever) {
    const float x[4] = {0, 10, 10, 0}, y[4] = {0, 0, 10, 10};
    EXPECT_TRUE(point_in_quad(5.0f, 5.0f, x, y));
    // A point on the right side has partial areas 25, 0, 25 and 50, exactly the square's 100; half
    // a metre further out they add up to 105.
    EXPECT_TRUE(point_in_quad(10.0f, 5.0f, x, y));
    EXPECT_FALSE(point_in_quad(10.5f, 5.0f, x, y));
    const float xd[4] = {0, 10, 20, 30}, yd[4] = {0, 0, 0, 0};
    EXPECT_FALSE(point_in_quad(5.0f, 0.0f, xd, yd));
}

// With no vertices the area is zero, even though the arrays passed hold a square.
TEST(poly_area, SquareNearAMillionMetresAndEmptyPolygon) {
    const float x[4] = {1.0e6f, 1.0e6f + 10, 1.0e6f + 10, 1.0e6f};
    const float y[4] = {1.0e6f, 1.0e6f, 1.0e6f + 10, 1.0e6f + 10};
    EXPECT_FLOAT_EQ(poly_area(4, x, y), 100.0f);
    EXPECT_FLOAT_EQ(quad_area(x, y), 100.0f);
    EXPECT_FLOAT_EQ(poly_area(0, x, y), 0.0f);
}

TEST(point_in_poly_area, ConvexInsideNonConvexHiddenPointOutsideEmptyFalse) {
    const float x[4] = {0, 10, 10, 0}, y[4] = {0, 0, 10, 10};
    EXPECT_TRUE(point_in_poly_area(2.0f, 7.0f, 4, x, y));
    EXPECT_FALSE(point_in_poly_area(12.0f, 7.0f, 4, x, y));
    EXPECT_FALSE(point_in_poly_area(2.0f, 7.0f, 0, x, y));
    // an L shape: the point in its lower arm cannot see the inner corner's
    // edges without overlap, so the sub-triangles overcount the area
    const float xl[6] = {0, 10, 10, 4, 4, 0}, yl[6] = {0, 0, 4, 4, 10, 10};
    // The L covers 64. From (8, 2) the six triangles are 10, 4, 6, 12, 16 and 40, 88 in all; from
    // (2, 2) they are 10, 16, 6, 6, 16 and 10, exactly 64.
    EXPECT_FALSE(point_in_poly_area(8.0f, 2.0f, 6, xl, yl));
    EXPECT_TRUE(point_in_poly_area(2.0f, 2.0f, 6, xl, yl));  // sees every edge
}

TEST(bilin_inverse_wts, ConvexCounterclockwiseQuadReproducesThePoint) {
    // No two opposite sides match here, so the map keeps its product term and the inverse needs
    // the general solution.
    const float x[4] = {0, 10, 12, -1}, y[4] = {0, 1, 9, 8};
    float a[4], b[4], w[4];
    bilin_coef(x, y, a, b);
    for (auto [xp, yp] : {std::pair{5.0f, 4.0f}, std::pair{1.0f, 1.0f}, std::pair{9.0f, 7.0f}}) {
        bilin_inverse_wts(a, b, xp, yp, w);
        EXPECT_NEAR(w[0] + w[1] + w[2] + w[3], 1.0f, 1e-5f);
        float xs = 0, ys = 0;
        for (int k = 0; k < 4; ++k) {
            xs += w[k] * x[k];
            ys += w[k] * y[k];
        }
        EXPECT_NEAR(xs, xp, 1e-3f);
        EXPECT_NEAR(ys, yp, 1e-3f);
    }
}

// Weights that are all zero tell the caller that no inverse was found, since a solved point has
// weights that add up to 1.
TEST(bilin_inverse_wts, ClockwiseOrderAndParallelogramsGiveZeros) {
    float a[4], b[4], w[4];
    const float xc[4] = {-1, 12, 10, 0}, yc[4] = {8, 9, 1, 0};  // the quad above, clockwise
    bilin_coef(xc, yc, a, b);
    bilin_inverse_wts(a, b, 5.0f, 4.0f, w);
    EXPECT_EQ(w[0] + w[1] + w[2] + w[3], 0.0f);
    const float xr[4] = {0, 10, 10, 0}, yr[4] = {0, 0, 5, 5};
    bilin_coef(xr, yr, a, b);
    // The point is the centre of the rectangle, so the zeros come from the shape, whose bilinear
    // map has no product term, and not from the point's position.
    bilin_inverse_wts(a, b, 5.0f, 2.5f, w);
    for (float v : w) EXPECT_EQ(v, 0.0f);
}

TEST(cos_taper, OneAtZeroHalfAtHalfDistanceZeroBeyond) {
    EXPECT_FLOAT_EQ(cos_taper(0.0f, 100.0f), 1.0f);
    EXPECT_NEAR(cos_taper(50.0f, 100.0f), 0.5f, 1e-6f);
    EXPECT_NEAR(cos_taper(100.0f, 100.0f), 0.0f, 1e-6f);
    // The distance has to be held at the taper's end, because a bare cosine would rise again
    // beyond it.
    EXPECT_NEAR(cos_taper(1e20f, 100.0f), 0.0f, 1e-6f);
}

}  // namespace
}  // namespace qel
