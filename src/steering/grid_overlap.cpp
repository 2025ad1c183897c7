/*
 * Tells the user when the wave grid covers the wet flow cells badly. The check counts the wet
 * cells inside the wave grid from the wave-to-flow interpolation table, then measures how far the
 * outside ones lie from the grid's edge cells. No wet cell inside is reported as an error, fewer
 * than half as a warning, and otherwise cells beyond the extrapolation distance get a warning of
 * their own. The table and the wet marks must be filled beforehand; nothing here changes them. The
 * bounding boxes only serve the messages and decide nothing.
 */
#include "steering/grid_overlap.hpp"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>

#include "control/math_constants.hpp"
#include "control/messages.hpp"

namespace qel {

namespace {

// Widens the box to hold a point. The first point sets all four sides, so the box needs no
// starting values and the origin is not drawn in by mistake.
void take(map_box& b, bool& first, double x, double y) {
    if (first) {
        b = {x, x, y, y};
        first = false;
        return;
    }
    b.x0 = std::min(b.x0, x);
    b.x1 = std::max(b.x1, x);
    b.y0 = std::min(b.y0, y);
    b.y1 = std::max(b.y1, y);
}

std::string metres(double v) {
    char buf[48];
    std::snprintf(buf, sizeof buf, "%.1f", v);
    return buf;
}

std::string box_line(const char* name, const map_box& b) {
    return std::string("  ") + name + ": x from " + metres(b.x0) + " to " + metres(b.x1) + ", y from " +
           metres(b.y0) + " to " + metres(b.y1) + " (m)";
}

}  // namespace

// The four corners are enough, since a turned rectangle has its extremes there. With azimuth 90,
// lengths 100 and 50 and the origin at 0, x runs from -50 to 0 and y from 0 to 100. For a slanted
// grid the box is larger than the grid, so overlapping boxes do not prove coverage.
map_box wave_grid_box(const steer_ctrl& sc, const wave_wgrid& wg) {
    // corners: origin + X (cos a, sin a) + Y (-sin a, cos a), X and Y from 0
    // to the grid's length along i and j
    double len_i = 0.0, len_j = 0.0;
    for (float d : wg.dx_wg) len_i += d;
    for (float d : wg.dy_wg) len_j += d;
    const double a = static_cast<double>(sc.wave_azimuth) * deg2rad_d;
    const double ca = std::cos(a), sa = std::sin(a);
    map_box b;
    bool first = true;
    for (double X : {0.0, len_i})
        for (double Y : {0.0, len_j})
            take(b, first, sc.wave_x0 + X * ca - Y * sa, sc.wave_y0 + X * sa + Y * ca);
    return b;
}

// Built from cell centres, so it stops short of the outer cell edges.
map_box flow_grid_box(const grid_geom& g) {
    // Cartesian and telescoping centres are in the grid's frame:
    // map = origin + (x cos g - y sin g, x sin g + y cos g)
    const bool frame = g.ncells_regular > 0;
    const double r = static_cast<double>(g.grid_angle) * deg2rad_d;
    const double cg = std::cos(r), sg = std::sin(r);
    map_box b;
    bool first = true;
    // Held to the coordinates present, so a short array is not read past its end.
    const int n = std::min(g.ncells, static_cast<int>(std::min(g.x.size(), g.y.size())));
    for (int i = 1; i <= n; ++i) {
        const double x = g.x(i), y = g.y(i);
        if (frame)
            take(b, first, g.grid_origin[0] + x * cg - y * sg, g.grid_origin[1] + x * sg + y * cg);
        else
            take(b, first, x, y);
    }
    return b;
}

beyond_reach wet_cells_beyond_reach(const steer_ctrl& sc, const wave_wgrid& wg, const grid_geom& g,
                                    const wave_forcing& wf) {
    beyond_reach r;
    const intp_coef_ij& t = wf.coef_wavfl;
    const wave_grid_frame w = steer_wave_frame(sc, wg);
    const int n = std::min({g.ncells, t.ntarget, static_cast<int>(wf.wet_mark.size()),
                            static_cast<int>(std::min(g.x.size(), g.y.size()))});
    // Without a usable wave frame the result goes back as it was initialised, before any edge-cell
    // centre is looked up.
    if (w.ni < 1 || w.nj < 1 || w.xc.size() < static_cast<std::size_t>(w.ni) ||
        w.yc.size() < static_cast<std::size_t>(w.nj))
        return r;
    // flow-cell centre on the map (Cartesian and telescoping centres are in
    // the grid's frame), then in the wave grid's frame:
    //   xw = dx cos a + dy sin a,  yw = -dx sin a + dy cos a
    const bool frame = g.ncells_regular > 0;
    // The transforms run in double because map coordinates may reach millions of metres, where a
    // float resolves only about 0.5 m.
    const double gr = static_cast<double>(g.grid_angle) * deg2rad_d;
    const double cg = std::cos(gr), sg = std::sin(gr);
    const double a = static_cast<double>(w.azimuth) * deg2rad_d;
    const double ca = std::cos(a), sa = std::sin(a);
    for (int c = 1; c <= n; ++c) {
        // Written as a negated comparison so that a NaN mark also counts as dry.
        if (!(wf.wet_mark(c) > 0.0f)) continue;
        // For a flow cell outside the wave grid the table holds its nearest edge cell with
        // negative signs: (-12, -1) becomes i = 12, j = 1. An inside cell such as (12, 5) turns
        // negative here and is skipped.
        const int i = -t.intp_ij(1, c), j = -t.intp_ij(2, c);
        if (i < 1 || j < 1 || i > w.ni || j > w.nj) continue;  // inside the wave grid
        const double x = g.x(c), y = g.y(c);
        const double xm = frame ? g.grid_origin[0] + x * cg - y * sg : x;
        const double ym = frame ? g.grid_origin[1] + x * sg + y * cg : y;
        const double dx = xm - w.x0, dy = ym - w.y0;
        const double xw = dx * ca + dy * sa, yw = -dx * sa + dy * ca;
        // the distance the taper was built on: to the nearest edge cell's centre
        const double d = std::hypot(xw - w.xc(i), yw - w.yc(j));
        // A cell exactly at the extrapolation distance already counts as beyond reach.
        if (d < static_cast<double>(sc.extrap_wavfl)) continue;
        ++r.count;
        // The strict comparison keeps the lower cell number when two cells are equally far.
        if (d > r.farthest) {
            r.farthest = d;
            r.cell = c;
            r.x = xm;
            r.y = ym;
        }
    }
    return r;
}

void steer_check_overlap(const steer_ctrl& sc, const wave_wgrid& wg, const grid_geom& g,
                         const wave_forcing& wf) {
    const intp_coef_ij& t = wf.coef_wavfl;
    const int n = std::min({g.ncells, t.ntarget, static_cast<int>(wf.wet_mark.size())});
    int wet = 0, inside = 0;
    for (int i = 1; i <= n; ++i) {
        if (!(wf.wet_mark(i) > 0.0f)) continue;
        ++wet;
        // Both indices must be positive; a pair with a zero or negative entry counts as outside.
        if (t.intp_ij(1, i) > 0 && t.intp_ij(2, i) > 0) ++inside;
    }
    // A fully dry flow grid has nothing to cover. Without this return it would show 0 cells inside
    // and raise the error below.
    if (wet == 0) return;
    const std::string count =
        "  Wet flow cells inside the wave grid: " + std::to_string(inside) + " of " + std::to_string(wet);
    const std::string wave = box_line("Wave grid", wave_grid_box(sc, wg));
    const std::string flow = box_line("Flow grid", flow_grid_box(g));
    if (inside == 0)
        diag_error("The wave grid does not cover the flow grid", count, wave, flow,
                   "  Check the origin and azimuth on the first line of the .sim file");
    const beyond_reach r = wet_cells_beyond_reach(sc, wg, g, wf);
    const std::string reach =
        "  Beyond WAVE_EXTRAPOLATION_DISTANCE (" + metres(sc.extrap_wavfl) + " m) from it they get no waves:";
    // The two leading blanks indent it as a line of its own; the combined warning strips them to
    // continue a sentence.
    const std::string blank = "  height 0, breaking and forcing 0, period 1 s";
    // Describes a real cell only when r.count is above 0, and each message that uses it is reached
    // only then.
    const std::string far = "  The farthest, flow cell " + std::to_string(r.cell) + " at x = " + metres(r.x) +
                            ", y = " + metres(r.y) + " (m), lies " + metres(r.farthest) +
                            " m from the wave grid's nearest cell";
    // Compares in whole numbers: 49 of 100 inside warns, 50 of 100 does not. This warning also
    // carries the beyond-reach count, so the return avoids a second one about the same cells.
    if (2 * inside < wet) {
        if (r.count == 0)
            diag_warning("The wave grid leaves most wet flow cells outside it", count, wave, flow,
                         "  Outside it the waves fade over the extrapolation distance");
        else
            diag_warning("The wave grid leaves most wet flow cells outside it", count, wave, flow,
                         "  Outside it the waves fade over the extrapolation distance",
                         "  " + std::to_string(r.count) + " of them lie beyond it: " + blank.substr(2), far);
        return;
    }
    // From here at least half of the wet cells are inside, and only those beyond reach are worth
    // reporting; cells within the taper distance pass silently.
    if (r.count == 0) return;
    diag_warning(std::to_string(r.count) + " wet flow cells lie outside the wave grid beyond its reach",
                 reach, blank, far, wave, flow, "  Widen the wave grid over the wet flow cells");
}

}  // namespace qel
