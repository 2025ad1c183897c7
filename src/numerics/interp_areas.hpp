#pragma once
// Areas of triangles, quadrilaterals and polygons, the area-sum containment
// tests built on them, the bilinear map of a quadrilateral and its inverse,
// and the cosine taper of extrapolated values.
//
// Every area is formed in single precision on coordinates shifted by the
// smallest x and y of the vertices taking part, so that map coordinates of a
// million metres keep the digits of a cell a few metres wide. A containment
// test compares the area S of the shape with the sum of the areas of the
// triangles the point forms with its edges: the two agree for a point inside
// a convex shape and the sum exceeds S outside; the tolerance lets a thin
// band just outside the boundary count as inside.
//
// All routines are pure and may run on any number of threads at once.
#include <optional>
#include <span>

namespace qel {

float tri_area(std::span<const float, 3> x, std::span<const float, 3> y);
float quad_area(std::span<const float, 4> x, std::span<const float, 4> y);
// Area of the polygon of the first n vertices (0 for n < 1).
float poly_area(int n, std::span<const float> x, std::span<const float> y);

// Inside when |sum - S|/S <= 1e-4; false for a triangle of area <= 1e-15
// (collinear vertices). ref_area, when given, is used as S.
bool point_in_tri(float xp, float yp, std::span<const float, 3> x, std::span<const float, 3> y,
                  std::optional<float> ref_area = std::nullopt);
// Inside when |sum - S| < 1e-3 S (vertices in boundary order).
bool point_in_quad(float xp, float yp, std::span<const float, 4> x, std::span<const float, 4> y,
                   std::optional<float> ref_area = std::nullopt);
// Polygon of the first n vertices: false as soon as the running sum exceeds
// S by more than 0.5 %, else inside when the final sum is within 1e-3 S.
bool point_in_poly_area(float xp, float yp, int n, std::span<const float> x, std::span<const float> y,
                        std::optional<float> ref_area = std::nullopt);

// Bilinear map x = a1 + a2 l + a3 m + a4 l m (and y with b) of the
// quadrilateral with vertices 1..4 at (l, m) = (0,0), (1,0), (1,1), (0,1).
void bilin_coef(std::span<const float, 4> x, std::span<const float, 4> y, std::span<float, 4> a,
                std::span<float, 4> b);
// Weights of the four vertices at the point (xp, yp) by inverting the map
// (one root of its quadratic, the one of a counterclockwise quadrilateral);
// four zeros when (l, m) falls outside the unit square or is not finite
// (parallelograms, whose quadratic term vanishes, and clockwise order).
void bilin_inverse_wts(std::span<const float, 4> a, std::span<const float, 4> b, float xp, float yp,
                       std::span<float, 4> w);

// 0.5 + 0.5 cos(pi min(x, L)/L): 1 at x = 0, 0.5 at L/2, 0 from L on.
float cos_taper(float x, float L);

}  // namespace qel
