#pragma once
// Geometry of one polygon: area, centroid and the face vectors of a mesh
// cell, and the small routines it is made of (angular ordering of vertices,
// the crossing-number containment test, the intersection of two segments).
//
// A polygon is given by its n vertices in two arrays; face k runs from
// vertex k to vertex k+1, the last face from vertex n back to vertex 1.
// Everything is computed in single precision on coordinates shifted by the
// smallest x and y of the polygon, so that map coordinates of a million
// metres do not eat the digits of a cell a few metres wide.
//
// All routines are pure: they keep no state and may be called from several
// threads at once.
#include <span>

namespace qel {

// The eleven values of one face of a polygon, in the order of the mesh
// geometry listing.
struct polygon_face {
    float fnx = 0.0f, fny = 0.0f;  // unit normal, pointing away from the centroid
    float ds = 0.0f;               // face length
    float dsx = 0.0f, dsy = 0.0f;  // fnx*ds, fny*ds
    float rx = 0.0f, ry = 0.0f;    // centroid to the face midpoint
    float rnx = 0.0f, rny = 0.0f;  // normal part of (rx, ry)
    float rpx = 0.0f, rpy = 0.0f;  // the rest: (rnx, rny) + (rpx, rpy) = (rx, ry)
};

// Area (>= 0, whatever the orientation of the vertex order), centroid and
// per-face values of the polygon with vertices (x(k), y(k)), k = 1..n,
// n = x.size() = y.size(); faces receives n values (it may be longer).
//
// (rnx, rny) is the projection of (rx, ry) on the face normal, except where
// the point centroid + (rpx, rpy) falls outside the polygon (a strongly
// skewed or non-convex cell): the split point is then moved to where the
// path from the face midpoint towards that point leaves the polygon.
//
// Returns false for a degenerate polygon: fewer than three vertices, a face
// of zero length or an area that is zero to single precision (below 1e-5 of
// the square of its longest face). The outputs are then finite but carry no
// meaning: the area as computed, the vertex mean as centroid, zero faces.
bool polygon_props(std::span<const float> x, std::span<const float> y, float& area, float& xc, float& yc,
                   std::span<polygon_face> faces);

// Reorders the vertices by ascending bearing atan2(x - xmean, y - ymean)
// around their plain mean: clockwise, starting from the -y direction.
// Vertices of equal bearing keep the order of index_sort.
void sort_by_angle(std::span<float> x, std::span<float> y);

// Crossing-number test of the point (xp, yp) against the polygon whose
// vertices are first put in angular order (the arrays are left unchanged).
// A horizontal edge never counts and a vertex shared by two edges counts
// once, so a point on the lower or left boundary of a square is inside and
// one on its upper or right boundary is outside. False for an empty polygon.
bool point_in_poly(float xp, float yp, std::span<const float> x, std::span<const float> y);

// Intersection of the lines through (x1, y1)-(x2, y2) and (x3, y3)-(x4, y4).
// code -1: parallel (|determinant| < 1e-10), point (0, 0); code 0: the point
// lies strictly inside the coordinate ranges of both segments; code 1: the
// lines meet elsewhere (at an end point, beyond a segment, or on a segment
// parallel to an axis, whose range in one coordinate is empty).
struct segment_hit {
    float x = 0.0f, y = 0.0f;
    int code = -1;
};
segment_hit segment_intersect(float x1, float y1, float x2, float y2, float x3, float y3, float x4, float y4);

}  // namespace qel
