/*
 * Builds interpolation entries (a source count, source indices and weights) for scattered points,
 * taking sources from grid cells or from the nodes of a triangle mesh. The public functions check
 * their point arrays and pass a callback giving each target's map position to one of two shared
 * templates, one per kind of source. Each template tries its searches in a fixed order and keeps
 * the first that succeeds. When all fail, the entry gets count 0 but still names the nearest
 * source, with a distance taper as its weight.
 */
#include "numerics/interp_coef_pts.hpp"

#include <algorithm>
#include <cmath>
#include <optional>
#include <string>
#include <vector>

#include "control/fixed_format.hpp"
#include "control/math_constants.hpp"
#include "control/messages.hpp"
#include "numerics/bin_index.hpp"
#include "numerics/interp_areas.hpp"
#include "numerics/interp_cart_locator.hpp"

namespace qel {

namespace {

// Map position of listed point s of a rotated frame:
//   xm = x0 + xt cos h - yt sin h,  ym = y0 + xt sin h + yt cos h.
void frame_to_map(const point_frame& f, float xt, float yt, double& xm, double& ym) {
    // The frame angle is in degrees. With an angle of 90, xt = 10 and yt = 0, the point lands at
    // (x0, y0 + 10).
    const double h = static_cast<double>(f.angle) * deg2rad_interp_d;
    xm = f.x0 + xt * std::cos(h) - yt * std::sin(h);
    ym = f.y0 + xt * std::sin(h) + yt * std::cos(h);
}

// Must run before any position is asked for, because the callbacks index xt and yt through list
// without a test of their own. Repeated point numbers pass, and each occurrence gets its own
// entry.
void check_list(int npts, const vec1<int>& list, std::size_t nall, const char* routine) {
    if (npts < 0 || list.size() < static_cast<std::size_t>(npts))
        diag_error("Point list shorter than its count", std::string("  in ") + routine,
                   free_line("  npts =", npts, ", listed =", static_cast<long long>(list.size())));
    for (int t = 1; t <= npts; ++t)
        if (list(t) < 1 || static_cast<std::size_t>(list(t)) > nall)
            diag_error("Point number outside the point arrays", std::string("  in ") + routine,
                       free_line("  entry", t, ": point", list(t), ", points given =", static_cast<long long>(nall)));
}

// The entries of targets 1..npts from a grid; pos(t) gives the map position.
template <class Pos>
void grid_points(const grid_geom& g, int npts, Pos&& pos, float D, bool every_cell, intp_coef& set,
                 const char* routine) {
    check_extrap_distance(D, routine);
    // Four slots hold the widest result here, a bilinear block; a fan triangle fills three and a
    // match one.
    set.allocate(4, npts);
    const cart_locator loc(g);
    const double ga = static_cast<double>(g.grid_angle) * deg2rad_interp_d;
    const double cg = std::cos(ga), sg = std::sin(ga);
    for (int t = 1; t <= npts; ++t) {
        double xm, ym;
        pos(t, xm, ym);
        // into the grid's frame: xl = (xm - x0) cos g + (ym - y0) sin g, yl = -(xm - x0) sin g + (ym - y0) cos g
        const double dx = xm - g.grid_origin[0], dy = ym - g.grid_origin[1];
        // Narrowed to float only after the origin is taken off: near 500000 m a float step is
        // about 0.03 m, far coarser than the 0.001 m match below.
        const float xl = static_cast<float>(dx * cg + dy * sg);
        const float yl = static_cast<float>(-dx * sg + dy * cg);
        // Tried first so that a point on a cell centre takes that cell's value alone, even where
        // the neighbours needed for a block are inactive.
        if (const int c = loc.match_distance(xl, yl, 0.001f)) {
            set.intp_idx(0, t) = 1;
            set.intp_idx(1, t) = c;
            set.intp_wt(1, t) = 1.0f;
            continue;
        }
        int src[4];
        float wt[4];
        if (loc.block(xl, yl, 1e-15f, false, src, wt)) {
            set.intp_idx(0, t) = 4;
            for (int k = 0; k < 4; ++k) {
                set.intp_idx(k + 1, t) = src[k];
                set.intp_wt(k + 1, t) = wt[k];
            }
            continue;
        }
        bool ok = true;
        // With every_cell false only the first cell containing the point is tried, so a point near
        // a shared face can go on to extrapolation although the second cell's fan would hold it.
        // The loud flag ends the run on a failed weight check, so ok needs no test afterwards.
        if (loc.fan(xl, yl, !every_cell, true, src, wt, ok)) {
            set.intp_idx(0, t) = 3;
            for (int k = 0; k < 3; ++k) {
                set.intp_idx(k + 1, t) = src[k];
                set.intp_wt(k + 1, t) = wt[k];
            }
            continue;
        }
        // Unlike interp_coef_tel2cart there is no step for a holding cell, so a point inside an
        // edge cell but beyond the centres also ends here, tapered by its distance to the nearest
        // active centre.
        float d = 1e20f;
        const int n = loc.nearest_active(xl, yl, d);
        set.intp_idx(0, t) = 0;
        set.intp_idx(1, t) = n;
        set.intp_wt(1, t) = cos_taper(d, D);
    }
}

// The entries of targets 1..npts from the triangles of a mesh.
template <class Pos>
void tri_points(int ntri, int nnodes, const vec1<float>& xn, const vec1<float>& yn, const mat1<int>& tri, int npts,
                Pos&& pos, float D, bool ref_areas, int width, intp_coef& set, const char* routine) {
    check_extrap_distance(D, routine);
    if (ntri < 0 || nnodes < 0 || xn.size() < static_cast<std::size_t>(nnodes) ||
        yn.size() < static_cast<std::size_t>(nnodes) || tri.size1() < 3 || tri.size2() < static_cast<std::size_t>(ntri))
        diag_error("Triangle mesh arrays shorter than their counts", std::string("  in ") + routine,
                   free_line("  triangles =", ntri, ", nodes =", nnodes));
    // Node numbers are checked once here; the loops below use them to index xn and yn directly.
    for (int e = 1; e <= ntri; ++e)
        for (int k = 1; k <= 3; ++k)
            if (tri(k, e) < 1 || tri(k, e) > nnodes)
                diag_error("Triangle node number outside the mesh", std::string("  in ") + routine,
                           free_line("  triangle", e, ", node", tri(k, e), ", nodes =", nnodes));
    set.allocate(width, npts);

    std::vector<float> area;
    if (ref_areas) {
        area.resize(static_cast<std::size_t>(ntri));
        for (int e = 1; e <= ntri; ++e) {
            const float x[3] = {xn(tri(1, e)), xn(tri(2, e)), xn(tri(3, e))};
            const float y[3] = {yn(tri(1, e)), yn(tri(2, e)), yn(tri(3, e))};
            area[static_cast<std::size_t>(e - 1)] = tri_area(x, y);
        }
    }
    // triangles by their boxes, widened for the tolerance band of the test
    std::vector<bin_box> boxes(static_cast<std::size_t>(ntri));
    for (int e = 1; e <= ntri; ++e) {
        double xlo = xn(tri(1, e)), xhi = xlo, ylo = yn(tri(1, e)), yhi = ylo;
        for (int k = 2; k <= 3; ++k) {
            xlo = std::min<double>(xlo, xn(tri(k, e)));
            xhi = std::max<double>(xhi, xn(tri(k, e)));
            ylo = std::min<double>(ylo, yn(tri(k, e)));
            yhi = std::max<double>(yhi, yn(tri(k, e)));
        }
        // A triangle whose box misses the point is never tested, so the box must reach beyond the
        // test's tolerance. For corners (0,0), (100,0) and (0,50) the margin is 0.01 * 100 + 1e-6
        // * 150 + 1e-9, about 1.00015. The last term keeps the box from shrinking to nothing when
        // all corners sit at the origin.
        const double m = 0.01 * std::max(xhi - xlo, yhi - ylo) +
                         1e-6 * (std::fabs(xlo) + std::fabs(xhi) + std::fabs(ylo) + std::fabs(yhi)) + 1e-9;
        boxes[static_cast<std::size_t>(e - 1)] = {xlo - m, xhi + m, ylo - m, yhi + m};
    }
    box_bins bins;
    bins.build(std::move(boxes));
    point_bins nodes;
    // Given all mesh nodes, whether or not a triangle uses them, so extrapolation may pick an
    // unconnected node.
    if (nnodes > 0) nodes.build_all({xn.data(), static_cast<std::size_t>(nnodes)}, {yn.data(), static_cast<std::size_t>(nnodes)});

    for (int t = 1; t <= npts; ++t) {
        double xm, ym;
        pos(t, xm, ym);
        const float px = static_cast<float>(xm), py = static_cast<float>(ym);
        bool found = false;
        // A bin can offer triangles whose boxes miss the point, hence the cheap box test first. A
        // point on an edge shared by two triangles takes the first one accepted.
        for (int e : bins.candidates(px, py)) {
            if (!bins.box(e).contains(px, py)) continue;
            const float x[3] = {xn(tri(1, e)), xn(tri(2, e)), xn(tri(3, e))};
            const float y[3] = {yn(tri(1, e)), yn(tri(2, e)), yn(tri(3, e))};
            const std::optional<float> s =
                ref_areas ? std::optional<float>(area[static_cast<std::size_t>(e - 1)]) : std::nullopt;
            if (!point_in_tri(px, py, x, y, s)) continue;
            float w[3];
            interp_tri_wts(px, py, x, y, w);
            set.intp_idx(0, t) = 3;
            for (int k = 1; k <= 3; ++k) {
                set.intp_idx(k, t) = tri(k, e);
                set.intp_wt(k, t) = w[k - 1];
            }
            found = true;
            break;
        }
        if (found) continue;
        float d = 1e20f;
        // Same distance form as the grid's nearest-cell search: the 1e-15 keeps d at about 3e-8 or
        // more even on a node, and vanishes in float rounding at ordinary distances.
        const int n = nodes.nearest(
            px, py,
            [&](int k) {
                const float dx = xn(k) - px, dy = yn(k) - py;
                return std::sqrt(dx * dx + 1e-15f + dy * dy);
            },
            d);
        set.intp_idx(0, t) = 0;
        set.intp_idx(1, t) = n;
        set.intp_wt(1, t) = cos_taper(d, D);
    }
}

}  // namespace

void interp_coef_grid2pts(const grid_geom& src, int npts, const vec1<float>& xp, const vec1<float>& yp, float D,
                          intp_coef& set) {
    if (npts < 0 || xp.size() < static_cast<std::size_t>(npts) || yp.size() < static_cast<std::size_t>(npts))
        diag_error("Point arrays shorter than their count", "  in interp_coef_grid2pts", free_line("  npts =", npts));
    grid_points(
        src, npts,
        [&](int t, double& xm, double& ym) {
            xm = xp(t);
            ym = yp(t);
        },
        D, false, set, "interp_coef_grid2pts");
}

// Entry t belongs to point list(t), not to point t: a list of 7, 3 puts point 7 in entry 1 and
// point 3 in entry 2.
void interp_coef_pts_a(const grid_geom& src, const point_frame& f, const vec1<float>& xt, const vec1<float>& yt,
                       float D, int npts, const vec1<int>& list, intp_coef& set) {
    check_list(npts, list, std::min(xt.size(), yt.size()), "interp_coef_pts_a");
    grid_points(
        src, npts, [&](int t, double& xm, double& ym) { frame_to_map(f, xt(list(t)), yt(list(t)), xm, ym); }, D, true,
        set, "interp_coef_pts_a");
}

void interp_coef_tri2pts(int ntri, int nnodes, const vec1<float>& xn, const vec1<float>& yn, const mat1<int>& tri,
                         int npts, const vec1<float>& xp, const vec1<float>& yp, float D, intp_coef& set) {
    if (npts < 0 || xp.size() < static_cast<std::size_t>(npts) || yp.size() < static_cast<std::size_t>(npts))
        diag_error("Point arrays shorter than their count", "  in interp_coef_tri2pts", free_line("  npts =", npts));
    tri_points(
        ntri, nnodes, xn, yn, tri, npts,
        [&](int t, double& xm, double& ym) {
            xm = xp(t);
            ym = yp(t);
        },
        D, false, 3, set, "interp_coef_tri2pts");
}

// Differs from interp_coef_tri2pts in passing precomputed triangle areas to the inside test and in
// allocating four slots, of which at most three are filled.
void interp_coef_pts_b(int ntri, int nnodes, const vec1<float>& xn, const vec1<float>& yn, const mat1<int>& tri,
                       const point_frame& f, const vec1<float>& xt, const vec1<float>& yt, float D, int npts,
                       const vec1<int>& list, intp_coef& set) {
    check_list(npts, list, std::min(xt.size(), yt.size()), "interp_coef_pts_b");
    tri_points(
        ntri, nnodes, xn, yn, tri, npts,
        [&](int t, double& xm, double& ym) { frame_to_map(f, xt(list(t)), yt(list(t)), xm, ym); }, D, true, 4, set,
        "interp_coef_pts_b");
}

}  // namespace qel
