#include "grid/polygon_geometry.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

namespace qel {
namespace {

struct shape {
    std::string name;
    std::vector<float> x, y;
    float area, xc, yc;  // known from elementary geometry
};

// A polygon's results with the inputs' vectors kept alive.
struct props {
    bool ok = false;
    float area = 0.0f, xc = 0.0f, yc = 0.0f;
    std::vector<polygon_face> f;
};

props run(const std::vector<float>& x, const std::vector<float>& y) {
    props p;
    p.f.resize(x.size());
    p.ok = polygon_props(x, y, p.area, p.xc, p.yc, p.f);
    return p;
}

std::vector<shape> known_shapes() {
    return {
        {"right triangle", {0, 4, 0}, {0, 0, 3}, 6.0f, 4.0f / 3.0f, 1.0f},
        {"unit square", {0, 1, 1, 0}, {0, 0, 1, 1}, 1.0f, 0.5f, 0.5f},
        // Three unit squares with centres (0.5, 0.5), (1.5, 0.5), (0.5, 1.5).
        {"L-shape", {0, 2, 2, 1, 1, 0}, {0, 0, 1, 1, 2, 2}, 3.0f, 5.0f / 6.0f, 5.0f / 6.0f},
        {"hexagon",
         {2, 1, -1, -2, -1, 1},
         {0, 1.7320508f, 1.7320508f, 0, -1.7320508f, -1.7320508f},
         6.0f * 1.7320508f,
         0.0f,
         0.0f},
    };
}

std::vector<float> reversed(std::vector<float> v) {
    return {v.rbegin(), v.rend()};
}
std::vector<float> shifted(std::vector<float> v, float by) {
    for (float& a : v) a += by;
    return v;
}

// Face values that hold for every proper polygon, whatever its shape.
void expect_consistent_faces(const std::vector<float>& x, const std::vector<float>& y, const props& p) {
    const std::size_t n = x.size();
    float sum_x = 0.0f, sum_y = 0.0f;
    for (std::size_t k = 0; k < n; ++k) {
        const std::size_t j = (k + 1) % n;
        const polygon_face& f = p.f[k];
        SCOPED_TRACE("face " + std::to_string(k + 1));
        EXPECT_NEAR(std::hypot(f.fnx, f.fny), 1.0f, 1e-6f);
        EXPECT_NEAR(f.ds, std::hypot(x[j] - x[k], y[j] - y[k]), 1e-5f * f.ds);
        EXPECT_NEAR(f.fnx * (x[j] - x[k]) + f.fny * (y[j] - y[k]), 0.0f, 1e-5f * f.ds);  // normal to the face
        EXPECT_FLOAT_EQ(f.dsx, f.fnx * f.ds);
        EXPECT_FLOAT_EQ(f.dsy, f.fny * f.ds);
        // (rx, ry) runs from the centroid to the face midpoint, and the
        // normal points away from the centroid.
        const float mx = 0.5f * (x[k] + x[j]), my = 0.5f * (y[k] + y[j]);
        EXPECT_NEAR(p.xc + f.rx, mx, 1e-5f * (1.0f + std::fabs(mx)));
        EXPECT_NEAR(p.yc + f.ry, my, 1e-5f * (1.0f + std::fabs(my)));
        EXPECT_GT(f.fnx * f.rx + f.fny * f.ry, 0.0f);
        EXPECT_NEAR(f.rnx + f.rpx, f.rx, 1e-6f);
        EXPECT_NEAR(f.rny + f.rpy, f.ry, 1e-6f);
        sum_x += f.dsx;
        sum_y += f.dsy;
    }
    // A closed polygon: the face vectors sum to zero.
    EXPECT_NEAR(sum_x, 0.0f, 1e-5f);
    EXPECT_NEAR(sum_y, 0.0f, 1e-5f);
}

TEST(PolygonProps, AreaAndCentroidOfKnownShapesInEitherOrientation) {
    for (const shape& s : known_shapes()) {
        for (bool clockwise : {false, true}) {
            SCOPED_TRACE(s.name + (clockwise ? " clockwise" : " counterclockwise"));
            const auto x = clockwise ? reversed(s.x) : s.x;
            const auto y = clockwise ? reversed(s.y) : s.y;
            const props p = run(x, y);
            ASSERT_TRUE(p.ok);
            EXPECT_NEAR(p.area, s.area, 1e-5f * s.area);
            EXPECT_NEAR(p.xc, s.xc, 1e-5f);
            EXPECT_NEAR(p.yc, s.yc, 1e-5f);
            expect_consistent_faces(x, y, p);
        }
    }
}

TEST(PolygonProps, UnitSquareFacesPointOutwardToTheirMidpointsWithoutTangentialPart) {
    const props p = run({0, 1, 1, 0}, {0, 0, 1, 1});
    const float nx[] = {0, 1, 0, -1}, ny[] = {-1, 0, 1, 0};  // south, east, north, west
    for (int k = 0; k < 4; ++k) {
        SCOPED_TRACE(k + 1);
        EXPECT_FLOAT_EQ(p.f[k].fnx, nx[k]);
        EXPECT_FLOAT_EQ(p.f[k].fny, ny[k]);
        EXPECT_FLOAT_EQ(p.f[k].ds, 1.0f);
        EXPECT_FLOAT_EQ(p.f[k].rx, 0.5f * nx[k]);
        EXPECT_FLOAT_EQ(p.f[k].ry, 0.5f * ny[k]);
        EXPECT_FLOAT_EQ(p.f[k].rpx, 0.0f);
        EXPECT_FLOAT_EQ(p.f[k].rpy, 0.0f);
    }
}

TEST(PolygonProps, ShapesFarFromTheOriginKeepSinglePrecisionRelativeToTheirSize) {
    // Map coordinates of a few million metres: the sums are formed on
    // coordinates shifted by the polygon's smallest x and y. The reference is
    // the shape as the floats hold it, computed in double.
    for (const shape& s : known_shapes()) {
        SCOPED_TRACE(s.name);
        const float ox = 2.0e6f, oy = 3.5e6f;
        const auto x = shifted(s.x, ox), y = shifted(s.y, oy);
        double a = 0.0, cx = 0.0, cy = 0.0;
        for (std::size_t k = 0; k < x.size(); ++k) {
            const std::size_t j = (k + 1) % x.size();
            const double xk = double(x[k]) - ox, yk = double(y[k]) - oy;
            const double xj = double(x[j]) - ox, yj = double(y[j]) - oy;
            const double c = xk * yj - xj * yk;
            a += c;
            cx += (xk + xj) * c;
            cy += (yk + yj) * c;
        }
        cx = ox + cx / (3.0 * a);
        cy = oy + cy / (3.0 * a);
        a = std::fabs(a / 2.0);
        const props p = run(x, y);
        ASSERT_TRUE(p.ok);
        EXPECT_NEAR(p.area, a, 1e-5 * a);
        // The centroid to within the spacing of floats at that distance.
        EXPECT_NEAR(p.xc, cx, 0.25);
        EXPECT_NEAR(p.yc, cy, 0.25);
        for (std::size_t k = 0; k < x.size(); ++k)
            EXPECT_NEAR(std::hypot(p.f[k].fnx, p.f[k].fny), 1.0f, 1e-5f);
    }
}

TEST(PolygonProps, EquilateralTriangleSplitsEachFaceVectorIntoThePerpendicular) {
    const float h = std::sqrt(3.0f) / 2.0f;
    const props p = run({0, 1, 0.5f}, {0, 0, h});
    ASSERT_TRUE(p.ok);
    EXPECT_NEAR(p.xc, 0.5f, 1e-6f);
    EXPECT_NEAR(p.yc, h / 3.0f, 1e-6f);  // the centroid is the vertex mean
    const float inradius = h / 3.0f;
    for (const polygon_face& f : p.f) {
        EXPECT_NEAR(std::hypot(f.rnx, f.rny), inradius, 1e-6f);
        EXPECT_NEAR(f.rpx, 0.0f, 1e-6f);
        EXPECT_NEAR(f.rpy, 0.0f, 1e-6f);
    }
}

TEST(PolygonProps, StronglySkewedCellSplitsTheFaceVectorWhereItLeavesTheCell) {
    // A parallelogram leaning far to one side, turned by 30 degrees so that no
    // face is parallel to an axis. For its short right face, the foot point
    // of the plain split falls outside the cell.
    std::vector<float> x, y;
    const float c = std::cos(0.5235988f), s = std::sin(0.5235988f);
    const float px[] = {0, 10, 11, 1}, py[] = {0, 0, 1, 1};
    for (int k = 0; k < 4; ++k) {
        x.push_back(c * px[k] - s * py[k]);
        y.push_back(s * px[k] + c * py[k]);
    }
    const props p = run(x, y);
    ASSERT_TRUE(p.ok);
    EXPECT_NEAR(p.area, 10.0f, 1e-4f);
    expect_consistent_faces(x, y, p);

    const polygon_face& f = p.f[1];  // from vertex 2 to vertex 3
    // The split point lies on the top face (vertex 3 to vertex 4), strictly
    // between its ends; the normal part is cut short of the plain projection.
    const float sx = p.xc + f.rpx, sy = p.yc + f.rpy;
    const float tx = x[3] - x[2], ty = y[3] - y[2];
    const float cross = (sx - x[2]) * ty - (sy - y[2]) * tx;
    EXPECT_NEAR(cross / std::hypot(tx, ty), 0.0f, 1e-4f);
    const float along = ((sx - x[2]) * tx + (sy - y[2]) * ty) / (tx * tx + ty * ty);
    EXPECT_GT(along, 0.0f);
    EXPECT_LT(along, 1.0f);
    EXPECT_LT(std::hypot(f.rnx, f.rny), 0.5f * (f.fnx * f.rx + f.fny * f.ry));
}

TEST(PolygonProps, DegeneratePolygonsAreReportedWithFiniteResults) {
    struct degenerate {
        std::string name;
        std::vector<float> x, y;
    };
    const std::vector<degenerate> cases = {
        {"collinear vertices", {0, 1, 2}, {0, 1, 2}},
        {"repeated vertex", {0, 1, 1, 0}, {0, 0, 0, 1}},
        {"two vertices", {0, 1}, {0, 1}},
        {"all vertices at one point", {5, 5, 5}, {7, 7, 7}},
        {"sliver far from the origin", {1e6f, 1e6f + 100.0f, 1e6f + 50.0f}, {0, 0, 1e-4f}},
    };
    for (const auto& d : cases) {
        SCOPED_TRACE(d.name);
        const props p = run(d.x, d.y);
        EXPECT_FALSE(p.ok);
        EXPECT_TRUE(std::isfinite(p.area) && std::isfinite(p.xc) && std::isfinite(p.yc));
        for (const polygon_face& f : p.f) EXPECT_TRUE(std::isfinite(f.fnx) && std::isfinite(f.rnx));
    }
}

TEST(SegmentIntersect, CodesForCrossingParallelAndOutsideMeetings) {
    struct seg_case {
        std::string name;
        float s[8];
        int code;
        float x, y;
    };
    const std::vector<seg_case> cases = {
        {"diagonals of a square", {0, 0, 1, 1, 0, 1, 1, 0}, 0, 0.5f, 0.5f},
        {"parallel", {0, 0, 1, 1, 0, 1, 1, 2}, -1, 0.0f, 0.0f},
        {"collinear", {0, 0, 1, 1, 2, 2, 3, 3}, -1, 0.0f, 0.0f},
        {"lines meet beyond an end", {0, 0, 1, 1, 3, 0, 4, -1}, 1, 1.5f, 1.5f},
        {"meeting at an end point", {0, 0, 2, 2, 2, 2, 3, 0}, 1, 2.0f, 2.0f},
        {"crossing a horizontal segment", {0, -1, 2, 1, -1, 0, 3, 0}, 1, 1.0f, 0.0f},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const segment_hit h =
            segment_intersect(c.s[0], c.s[1], c.s[2], c.s[3], c.s[4], c.s[5], c.s[6], c.s[7]);
        EXPECT_EQ(h.code, c.code);
        EXPECT_NEAR(h.x, c.x, 1e-6f);
        EXPECT_NEAR(h.y, c.y, 1e-6f);
    }
}

TEST(PointInPoly, UnitSquareCountsLowerAndLeftBoundaryInsideAndUpperAndRightOutside) {
    struct pt {
        float x, y;
        bool inside;
    };
    const std::vector<pt> points = {
        {0.5f, 0.5f, true},  {2.0f, 2.0f, false}, {-0.5f, 0.5f, false}, {0.0f, 0.5f, true},
        {1.0f, 0.5f, false}, {0.5f, 0.0f, true},  {0.5f, 1.0f, false},  {0.0f, 0.0f, true},
        {1.0f, 0.0f, false}, {1.0f, 1.0f, false}, {0.0f, 1.0f, false},  {0.999f, 0.999f, true},
    };
    // The vertices are put in angular order first, so the order given does
    // not matter for a convex polygon.
    const std::vector<std::vector<int>> orders = {{0, 1, 2, 3}, {0, 2, 1, 3}, {3, 1, 0, 2}};
    const float sx[] = {0, 1, 1, 0}, sy[] = {0, 0, 1, 1};
    for (const auto& order : orders) {
        std::vector<float> x, y;
        for (int k : order) {
            x.push_back(sx[k]);
            y.push_back(sy[k]);
        }
        for (const pt& p : points) {
            SCOPED_TRACE(std::to_string(p.x) + ", " + std::to_string(p.y));
            EXPECT_EQ(point_in_poly(p.x, p.y, x, y), p.inside);
        }
    }
}

TEST(PointInPoly, HorizontalEdgeAtThePointsHeightIsDecidedByTheOtherEdges) {
    const std::vector<float> x = {0, 2, 1}, y = {0, 0, 2};
    EXPECT_TRUE(point_in_poly(1.0f, 0.0f, x, y));    // on the bottom edge
    EXPECT_FALSE(point_in_poly(-1.0f, 0.0f, x, y));  // on its line, to the left
    EXPECT_FALSE(point_in_poly(3.0f, 0.0f, x, y));   // and to the right
    EXPECT_TRUE(point_in_poly(1.0f, 1.0f, x, y));
    EXPECT_FALSE(point_in_poly(1.0f, 0.5f, {}, {}));  // no vertices
}

TEST(PointInPoly, WorksOnMapCoordinates) {
    const std::vector<float> x = {4.0e6f, 4.0e6f + 8.0f, 4.0e6f + 8.0f, 4.0e6f};
    const std::vector<float> y = {3.0e6f, 3.0e6f, 3.0e6f + 8.0f, 3.0e6f + 8.0f};
    EXPECT_TRUE(point_in_poly(4.0e6f + 4.0f, 3.0e6f + 4.0f, x, y));
    EXPECT_FALSE(point_in_poly(4.0e6f + 12.0f, 3.0e6f + 4.0f, x, y));
}

TEST(SortByAngle, SquareCornersComeOutClockwiseFromTheLowerLeftWhateverTheirOrder) {
    const std::vector<std::vector<int>> orders = {{0, 1, 2, 3}, {2, 0, 3, 1}, {3, 2, 1, 0}};
    const float sx[] = {0, 1, 1, 0}, sy[] = {0, 0, 1, 1};
    for (const auto& order : orders) {
        std::vector<float> x, y;
        for (int k : order) {
            x.push_back(sx[k]);
            y.push_back(sy[k]);
        }
        sort_by_angle(x, y);
        EXPECT_EQ(x, (std::vector<float>{0, 0, 1, 1}));
        EXPECT_EQ(y, (std::vector<float>{0, 1, 1, 0}));
    }
}

}  // namespace
}  // namespace qel
