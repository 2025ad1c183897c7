#include "numerics/interp_coef_flwav.hpp"

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <vector>

#include "control/fixed_format.hpp"
#include "control/math_constants.hpp"
#include "control/messages.hpp"
#include "control/temp_names.hpp"
#include "grid/polygon_geometry.hpp"
#include "numerics/bin_index.hpp"
#include "numerics/interp_areas.hpp"
#include "numerics/interp_build_order.hpp"
#include "numerics/interp_cart_locator.hpp"
#include "numerics/interp_mesh_locator.hpp"

namespace qel {

namespace {

// Wave cell (i, j) of the visiting order k = j + nj (i - 1) (i outer, j inner).
void visit_cell(long long k, int nj, int& i, int& j) {
    i = static_cast<int>((k - 1) / nj) + 1;
    j = static_cast<int>((k - 1) % nj) + 1;
}

void clear_entry(intp_coef& set, int t) {
    for (int k = 0; k <= set.width; ++k) set.intp_idx(k, t) = 0;
    for (int k = 1; k <= set.width; ++k) set.intp_wt(k, t) = 0.0f;
}

std::string percent_line(double pct) {
    return "  Percent complete: " + format_f(pct, 6, 2);
}

}  // namespace

std::vector<int> holding_cells(const grid_geom& g, const wave_grid_frame& w) {
    // every wave cell's centre on the map, by t = i + ni (j - 1)
    const std::size_t nw =
        static_cast<std::size_t>(std::max(w.ni, 0)) * static_cast<std::size_t>(std::max(w.nj, 0));
    std::vector<double> xm(nw), ym(nw);
    for (int j = 1; j <= w.nj; ++j)
        for (int i = 1; i <= w.ni; ++i) {
            const auto t = static_cast<std::size_t>(i - 1) + static_cast<std::size_t>(w.ni) * (j - 1);
            wave_cell_map(w, i, j, xm[t], ym[t]);
        }
    return flow_cells_at(g, xm, ym);
}

void interp_coef_tel2cart(const grid_geom& g, const wave_grid_frame& w, float D, intp_coef& set,
                          std::ostream& out) {
    wave_frame_check(w, "interp_coef_tel2cart");
    check_extrap_distance(D, "interp_coef_tel2cart");
    const int ni = w.ni, nj = w.nj;
    const long long nw = static_cast<long long>(ni) * nj;
    if (set.ntarget != nw || set.width < 4)
        set.allocate(std::max(g.nmaxcells_node, 4), static_cast<int>(nw));
    else
        set.clear_all();

    // Wave-cell centres in the flow grid's frame: the map position turned by
    // the grid angle g about the grid origin,
    //   xl = dx cos g + dy sin g,  yl = -dx sin g + dy cos g.
    const double ga = static_cast<double>(g.grid_angle) * deg2rad_interp_d;
    const double cg = std::cos(ga), sg = std::sin(ga);
    auto local = [&](int i, int j, float& xl, float& yl) {
        double xm, ym;
        wave_cell_map(w, i, j, xm, ym);
        const double dx = xm - g.grid_origin[0], dy = ym - g.grid_origin[1];
        xl = static_cast<float>(dx * cg + dy * sg);
        yl = static_cast<float>(-dx * sg + dy * cg);
    };

    const cart_locator loc(g);
    // the flow cell whose rectangle holds each wave-cell centre, t = i + ni (j - 1)
    const std::vector<int> holder = holding_cells(g, w);

    auto fill = [&](long long k, bool loud) {
        int i, j;
        visit_cell(k, nj, i, j);
        const int t = i + ni * (j - 1);
        float xp, yp;
        local(i, j, xp, yp);
        if (const int c = loc.match_relative(xp, yp)) {
            set.intp_idx(0, t) = 1;
            set.intp_idx(1, t) = c;
            set.intp_wt(1, t) = 1.0f;
            return true;
        }
        int src[4];
        float wt[4];
        if (loc.block(xp, yp, 0.0f, true, src, wt)) {
            set.intp_idx(0, t) = 4;
            for (int m = 0; m < 4; ++m) {
                set.intp_idx(m + 1, t) = src[m];
                set.intp_wt(m + 1, t) = wt[m];
            }
            return true;
        }
        bool ok = true;
        if (loc.fan(xp, yp, false, loud, src, wt, ok)) {
            set.intp_idx(0, t) = 3;
            for (int m = 0; m < 3; ++m) {
                set.intp_idx(m + 1, t) = src[m];
                set.intp_wt(m + 1, t) = wt[m];
            }
            return ok;
        }
        // Inside a cell at the grid's edge, beyond the centres: that cell.
        if (const int c = holder[static_cast<std::size_t>(t - 1)]) {
            set.intp_idx(0, t) = 1;
            set.intp_idx(1, t) = c;
            set.intp_wt(1, t) = 1.0f;
            return true;
        }
        // Outside the grid, whatever its edge: extrapolated from the nearest
        // active cell with the taper as weight.
        float d = 1e20f;
        const int n = loc.nearest_active(xp, yp, d);
        set.intp_idx(0, t) = 0;
        set.intp_idx(1, t) = n;
        set.intp_wt(1, t) = cos_taper(d, D);
        return true;
    };

    detail::build_in_order(nw, 50000, fill, [&](long long k) {
        out << percent_line(100.0 * static_cast<double>(k) / static_cast<double>(nw)) << '\n';
    });
    out << percent_line(100.0) << '\n';
    out.flush();
}

void interp_coef_poly2cart(const grid_geom& g, const wave_grid_frame& w, float D, intp_coef& set,
                           std::ostream& out, const std::string& xyz_path) {
    wave_frame_check(w, "interp_coef_poly2cart");
    check_extrap_distance(D, "interp_coef_poly2cart");
    const int ni = w.ni, nj = w.nj;
    const long long nw = static_cast<long long>(ni) * nj;
    const int width = std::max(g.nmaxcells_node, 1);
    if (set.ntarget != nw || set.width != width)
        set.allocate(width, static_cast<int>(nw));
    else
        set.clear_all();

    const mesh_locator loc(g);
    const float rmatch = 0.1f * std::sqrt(g.area_min);
    // the flow cell whose polygon holds each wave-cell centre, t = i + ni (j - 1)
    const std::vector<int> holder = holding_cells(g, w);

    std::vector<char> mark(static_cast<std::size_t>(nw) + 1, 0);  // by visiting order
    std::vector<float> xmap(static_cast<std::size_t>(nw) + 1), ymap(static_cast<std::size_t>(nw) + 1);

    auto fill = [&](long long k, bool loud) {
        int i, j;
        visit_cell(k, nj, i, j);
        const int t = i + ni * (j - 1);
        clear_entry(set, t);
        double xm, ym;
        wave_cell_map(w, i, j, xm, ym);
        const float xp = static_cast<float>(xm), yp = static_cast<float>(ym);
        xmap[static_cast<std::size_t>(k)] = xp;
        ymap[static_cast<std::size_t>(k)] = yp;
        char& mk = mark[static_cast<std::size_t>(k)];
        if (const int c = loc.match_square(xp, yp, rmatch)) {
            set.intp_idx(0, t) = 1;
            set.intp_idx(1, t) = c;
            set.intp_wt(1, t) = 1.0f;
            mk = 1;
            return true;
        }
        int src[3];
        float wt[3];
        bool ok = true;
        if (loc.fan(xp, yp, loud, src, wt, ok)) {
            set.intp_idx(0, t) = 3;
            for (int m = 0; m < 3; ++m) {
                set.intp_idx(m + 1, t) = src[m];
                set.intp_wt(m + 1, t) = wt[m];
            }
            mk = 2;
            return ok;
        }
        const int np =
            loc.node_polygon(xp, yp, loud, &set.intp_idx(1, t),
                             std::span<float>(&set.intp_wt(1, t), static_cast<std::size_t>(width)), ok);
        if (np > 0) {
            set.intp_idx(0, t) = np;
            mk = 3;
            return ok;
        }
        // Beyond the cell centres at the mesh's edge: the cell that holds
        // the centre, or outside the mesh the nearest active cell with the
        // taper as weight (extrapolated).
        mk = 4;
        if (const int c = holder[static_cast<std::size_t>(t - 1)]) {
            set.intp_idx(0, t) = 1;
            set.intp_idx(1, t) = c;
            set.intp_wt(1, t) = 1.0f;
            return true;
        }
        float d = 1e20f;
        const int n = loc.nearest_active(xp, yp, d);
        set.intp_idx(0, t) = 0;
        set.intp_idx(1, t) = n;
        set.intp_wt(1, t) = cos_taper(d, D);
        return true;
    };

    out << " Percent   Matching  Interp.    Interp.   \n";
    out << " Complete   Points   Triangles  Polygons  Extrap.\n";
    long long counts[5] = {0, 0, 0, 0, 0};
    auto row = [&](double pct) {
        out << format_f(pct, 7, 2) << format_i(counts[1], 10) << format_i(counts[2], 10)
            << format_i(counts[3], 10) << format_i(counts[4], 10) << '\n';
    };
    long long counted = 1;  // next wave cell to count, in the visiting order
    auto count_to = [&](long long k) {
        for (; counted < k; ++counted) ++counts[static_cast<int>(mark[static_cast<std::size_t>(counted)])];
    };
    detail::build_in_order(nw, 5000, fill, [&](long long k) {
        count_to(k);
        row(100.0 * static_cast<double>(k) / static_cast<double>(nw));
    });
    count_to(nw + 1);
    row(100.0);
    out.flush();

    // The method of every wave cell, written beside and renamed into place.
    const std::filesystem::path target(xyz_path);
    const std::filesystem::path tmp = temp_file_made(target);
    temp_file_held held(tmp.string());
    {
        std::ofstream f(temp_file_path(tmp.string()), std::ios::out | std::ios::trunc);
        if (!f.is_open()) diag_error("Could not open file for writing", free_line("  File: ", tmp.string()));
        std::string line;
        for (long long k = 1; k <= nw; ++k) {
            const auto u = static_cast<std::size_t>(k);
            line = free_line(xmap[u], ymap[u], static_cast<int>(mark[u]));
            line += '\n';
            f << line;
        }
        f.close();
        if (!f) diag_error("Could not write file", free_line("  File: ", tmp.string()));
    }
    std::error_code ec;
    std::filesystem::rename(tmp, target, ec);
    if (ec)
        diag_error("Could not replace file", free_line("  File: ", target.string()),
                   free_line("  ", ec.message()));
    held.release();
}

namespace {

// Distance (m) from (xp, yp) to the segment from (xa, ya) to (xb, yb).
double segment_distance(double xp, double yp, double xa, double ya, double xb, double yb) {
    const double ex = xb - xa, ey = yb - ya, l2 = ex * ex + ey * ey;
    double s = l2 > 0.0 ? ((xp - xa) * ex + (yp - ya) * ey) / l2 : 0.0;
    s = std::clamp(s, 0.0, 1.0);
    return std::hypot(xp - xa - s * ex, yp - ya - s * ey);
}

// The margin (m) by which a cell's outline is widened: a millimetre and a
// few float steps of coordinates of the point's size.
double outline_margin(double x, double y) { return 1e-3 + 2.4e-7 * std::max(std::fabs(x), std::fabs(y)); }

}  // namespace

std::vector<int> flow_cells_at(const grid_geom& g, std::span<const double> xm, std::span<const double> ym) {
    const std::size_t np = std::min(xm.size(), ym.size());
    std::vector<int> cell(np, 0);
    const int n = g.ncells;
    if (n < 1 || np == 0) return cell;
    std::vector<bin_box> boxes(static_cast<std::size_t>(n));

    if (g.ncells_regular > 0) {
        // Cartesian and telescoping grids: the rectangle of dx by dy about the
        // centre, in the grid's frame, where the map point (xm, ym) lies at
        //   xl = dx cos g + dy sin g,  yl = -dx sin g + dy cos g
        // from the grid origin, g the grid angle.
        if (g.cell_dx.size() < static_cast<std::size_t>(n) || g.cell_dy.size() < static_cast<std::size_t>(n))
            return cell;
        for (int c = 1; c <= n; ++c) {
            const double hx = 0.5 * g.cell_dx(c), hy = 0.5 * g.cell_dy(c);
            const double m = outline_margin(g.x(c), g.y(c)) + 1e-6 * (hx + hy);
            boxes[static_cast<std::size_t>(c - 1)] = {g.x(c) - hx - m, g.x(c) + hx + m, g.y(c) - hy - m,
                                                      g.y(c) + hy + m};
        }
        box_bins bins;
        bins.build(std::move(boxes));
        const double ga = static_cast<double>(g.grid_angle) * deg2rad_interp_d;
        const double cg = std::cos(ga), sg = std::sin(ga);
        for (std::size_t k = 0; k < np; ++k) {
            const double dx = xm[k] - g.grid_origin[0], dy = ym[k] - g.grid_origin[1];
            const double xl = dx * cg + dy * sg, yl = -dx * sg + dy * cg;
            for (int c : bins.candidates(xl, yl))
                if (bins.box(c).contains(xl, yl)) {
                    cell[k] = c;
                    break;
                }
        }
        return cell;
    }
    if (g.ncells_poly <= 0) return cell;

    // Meshes: the polygon of the cell's nodes, in map coordinates, with a
    // point on or next to its outline taken as inside (a point on a face
    // shared by two cells finds the first of them).
    auto corners = [&](int c, float* x, float* y) {
        const int nf = g.ncface(c);
        if (nf < 3 || nf > 8) return 0;
        for (int k = 1; k <= nf; ++k) {
            const int nd = g.cell2node(k, c);
            if (nd < 1 || nd > g.nnodes) return 0;
            x[k - 1] = g.node_x(nd);
            y[k - 1] = g.node_y(nd);
        }
        return nf;
    };
    for (int c = 1; c <= n; ++c) {
        float x[8], y[8];
        const int nf = corners(c, x, y);
        if (nf == 0) continue;
        double xlo = x[0], xhi = x[0], ylo = y[0], yhi = y[0];
        for (int k = 1; k < nf; ++k) {
            xlo = std::min<double>(xlo, x[k]);
            xhi = std::max<double>(xhi, x[k]);
            ylo = std::min<double>(ylo, y[k]);
            yhi = std::max<double>(yhi, y[k]);
        }
        const double m = outline_margin(std::max(std::fabs(xlo), std::fabs(xhi)),
                                        std::max(std::fabs(ylo), std::fabs(yhi)));
        boxes[static_cast<std::size_t>(c - 1)] = {xlo - m, xhi + m, ylo - m, yhi + m};
    }
    box_bins bins;
    bins.build(std::move(boxes));
    for (std::size_t k = 0; k < np; ++k) {
        const double xp = xm[k], yp = ym[k];
        const double m = outline_margin(xp, yp);
        for (int c : bins.candidates(xp, yp)) {
            if (!bins.box(c).contains(xp, yp)) continue;
            float x[8], y[8];
            const int nf = corners(c, x, y);
            const auto nn = static_cast<std::size_t>(nf);
            bool in = nf > 0 && point_in_poly(static_cast<float>(xp), static_cast<float>(yp),
                                              std::span<const float>(x, nn), std::span<const float>(y, nn));
            for (int e = 0; !in && e < nf; ++e) {
                const int f = (e + 1) % nf;
                in = segment_distance(xp, yp, x[e], y[e], x[f], y[f]) <= m;
            }
            if (in) {
                cell[k] = c;
                break;
            }
        }
    }
    return cell;
}

void flow_cover_flwav(const grid_geom& g, const wave_grid_frame& w, const intp_coef& set,
                      std::vector<char>& covered) {
    const long long nw = static_cast<long long>(w.ni) * w.nj;
    covered.assign(static_cast<std::size_t>(nw), 1);
    if (set.ntarget != nw) return;
    const std::vector<int> cell = holding_cells(g, w);
    for (std::size_t t = 0; t < cell.size(); ++t) covered[t] = cell[t] != 0 ? 1 : 0;
}

}  // namespace qel
