/*
 * Sets the salinity field at the start of a run from a constant, a dataset or a set of measured
 * points, and prepares the arrays the salinity steps work on. For points, the path is read, place,
 * interpolate, smooth: sal_scatter_read turns them into grid coordinates, sal_scatter_place finds
 * their cells, an inverse-distance field gives the first guess, and a Laplace equation is then
 * solved repeatedly with the points held fixed. The points and their cells travel between these
 * steps in ss.sal_scat. The boundary records must exist before the fill, and their start
 * salinities are taken from the field once it is complete.
 */
#include "transport/sal_init.hpp"

#include <cmath>
#include <filesystem>
#include <iostream>
#include <string>
#include <vector>

#include "boundary/bnd_ghost.hpp"
#include "control/fixed_format.hpp"
#include "control/free_reader.hpp"
#include "control/input_guard.hpp"
#include "control/line_reader.hpp"
#include "control/math_constants.hpp"
#include "control/messages.hpp"
#include "control/team_region.hpp"
#include "control/text_utils.hpp"
#include "grid/cell_value_check.hpp"
#include "grid/polygon_geometry.hpp"
#include "io/kolf_dataset_readers.hpp"
#include "numerics/bin_index.hpp"
#include "transport/sal_boundary.hpp"

namespace qel {

namespace {

// The saltiest brine is some 350 ppt: a value far above is a damaged file.
constexpr float max_salinity = 1000.0f;

// With `ec` passed, a name that cannot be examined counts as no file instead of throwing; a
// directory counts as no file too.
bool file_exists(const std::string& name) {
    std::error_code ec;
    return !name.empty() && std::filesystem::is_regular_file(name, ec);
}

void zeroed(vec1<float>& a, int n) {
    a.assign(static_cast<std::size_t>(n), 0.0f);
}

// The cell that holds (xp, yp) on grids with cell sizes: the first active
// cell in index order with |xp - x| <= dx/2 and |yp - y| <= dy/2.
class cell_finder {
public:
    explicit cell_finder(const grid_geom& g) : g_(g) {
        // Where some active cell has no size, the boxes come from the corner nodes and find tests
        // the cell's polygon instead. Either way the boxes only narrow the search and the test in
        // find decides. The grid is kept by reference and must outlive the finder.
        const bool sized = g.cell_dx.size() >= static_cast<std::size_t>(g.ncells) &&
                           g.cell_dy.size() >= static_cast<std::size_t>(g.ncells) && g.ncells > 0;
        boxed_ = sized;
        std::vector<bin_box> boxes(static_cast<std::size_t>(g.ncells));
        for (int i = 1; i <= g.ncells; ++i) {
            bin_box& b = boxes[static_cast<std::size_t>(i - 1)];
            if (sized) {
                // A little wider than the cell, so that rounding never drops a
                // cell whose own test holds.
                const double hx = 0.5 * g.cell_dx(i) * (1.0 + 1.0e-4) + 1.0e-6;
                const double hy = 0.5 * g.cell_dy(i) * (1.0 + 1.0e-4) + 1.0e-6;
                b = {g.x(i) - hx, g.x(i) + hx, g.y(i) - hy, g.y(i) + hy};
            } else {
                // An inverted box, so that the first corner node sets all four bounds.
                b = {1.0e300, -1.0e300, 1.0e300, -1.0e300};
                for (int k = 1; k <= g.ncface(i); ++k) {
                    const int nd = g.cell2node(k, i);
                    b.xlo = std::min<double>(b.xlo, g.node_x(nd));
                    b.xhi = std::max<double>(b.xhi, g.node_x(nd));
                    b.ylo = std::min<double>(b.ylo, g.node_y(nd));
                    b.yhi = std::max<double>(b.yhi, g.node_y(nd));
                }
                // The margin follows the longer side: a cell 100 by 50 gets about 0.01 on each
                // side. It also gives a box some width where the nodes alone would give none.
                const double pad = 1.0e-4 * std::max(b.xhi - b.xlo, b.yhi - b.ylo) + 1.0e-6;
                b.xlo -= pad, b.xhi += pad, b.ylo -= pad, b.yhi += pad;
            }
        }
        bins_.build(std::move(boxes));
    }

    // Takes grid coordinates, as sal_scatter_read leaves them. A point on a side shared by two
    // cells goes to the candidate that comes first; 0 means that no cell holds the point.
    int find(float xp, float yp) const {
        for (const int i : bins_.candidates(xp, yp)) {
            if (boxed_) {
                if (std::fabs(xp - g_.x(i)) <= 0.5f * g_.cell_dx(i) &&
                    std::fabs(yp - g_.y(i)) <= 0.5f * g_.cell_dy(i))
                    return i;
            } else {
                const int nf = g_.ncface(i);
                float px[16], py[16];
                // The corner arrays hold 16 entries, so a cell with more faces is passed over
                // before they are filled.
                if (nf > 16) continue;
                for (int k = 1; k <= nf; ++k) {
                    px[k - 1] = g_.node_x(g_.cell2node(k, i));
                    py[k - 1] = g_.node_y(g_.cell2node(k, i));
                }
                if (point_in_poly(xp, yp, std::span<const float>(px, static_cast<std::size_t>(nf)),
                                  std::span<const float>(py, static_cast<std::size_t>(nf))))
                    return i;
            }
        }
        return 0;
    }

private:
    const grid_geom& g_;
    bool boxed_ = false;
    box_bins bins_;
};

// Inverse-distance field over every cell, ghosts included:
// S_i = sum_p w_p S_p / sum_p w_p, w_p = 1 / ((x_i - x_p)^2 + 1e-15 + (y_i - y_p)^2).
void idw_field(const grid_geom& g, sal_state& ss) {
    const int n = g.ncells_total;
    const int np = ss.nsalpts;
    const mat1<float>& pts = ss.sal_scat;
    each_cell(1, n, work_kind::heavy_cells, [&](int i) {
        float sw = 0.0f, sws = 0.0f;
        for (int p = 1; p <= np; ++p) {
            const float dx = g.x(i) - pts(1, p), dy = g.y(i) - pts(2, p);
            // The 1e-15 keeps the divisor above zero where a cell centre coincides with a point,
            // and that point then outweighs the others. With points of 10 and 30 ppt at distances
            // 1 and 2 the weights are 1 and 0.25, which gives 17.5 / 1.25 = 14 ppt.
            const float w = 1.0f / (dx * dx + 1.0e-15f + dy * dy);
            sw += w;
            sws += w * pts(3, p);
        }
        ss.sal(i) = sws / sw;
    });
}

// Fills ss.sal from the points of the scatter file. The fill borrows the flow state's coefficient
// and source arrays and overwrites them for the active cells, so nothing may rely on their earlier
// contents afterwards.
void scatter_fill(const grid_geom& g, const bnd_state& bs, flow_ctrl& ctrl, flow_state& fs,
                  const run_control& rc, solver_mod& sm, sal_params& sp, sal_state& ss) {
    std::string file = sp.sal_scat_file;
    // The name is tried as given first, and only then below the flow path.
    if (!file_exists(file) && file_exists(rc.flow_path + file)) file = rc.flow_path + file;
    refuse_not_regular(file, "salinity initial condition scatterset");
    if (!file_exists(file))
        diag_error("Salinity initial condition scatterset not found: ", sp.sal_scat_file,
                   "  Check QEL-Flow card: SALINITY_IC_ASCII");
    input_guard_add(file, "file of the SALINITY_IC_ASCII card");
    sal_scatter_read(g, file, ss);
    sal_scatter_place(g, ss);
    idw_field(g, ss);

    std::cout << "Salinity Initial Condition\n"
              << "          itersal  ResidueSal\n";
    const int nt = g.ncells_total;
    // Grown only where too small, since these arrays belong to the flow state and may already have
    // their size.
    if (fs.acoef.size1() < static_cast<std::size_t>(g.nmaxfaces) ||
        fs.acoef.size2() < static_cast<std::size_t>(nt))
        fs.acoef.resize(static_cast<std::size_t>(g.nmaxfaces), static_cast<std::size_t>(nt), 0.0f);
    if (fs.su.size() < static_cast<std::size_t>(nt)) zeroed(fs.su, nt);
    if (fs.sp.size() < static_cast<std::size_t>(nt)) zeroed(fs.sp, nt);
    // A bound on the passes in case the residual stays above sal_tol: with sal_maxit = 50 the fill
    // stops after 150.
    const int limit = 3 * sp.sal_maxit;
    int n = 0;
    ilu_kept factors;  // of the fill's one matrix
    while (n < limit) {
        // Laplace equation of the field: a_k = dsxy_k, no source.
        for (int i = 1; i <= g.ncells; ++i) {
            // The coefficients are set afresh on each pass, before sal_mat_drycells changes them.
            // Slots beyond a cell's own faces are zeroed, as cells with fewer faces than nmaxfaces
            // would otherwise keep old values there.
            for (int k = 1; k <= g.nmaxfaces; ++k) fs.acoef(k, i) = k <= g.ncface(i) ? g.dsxy(k, i) : 0.0f;
            fs.su(i) = 0.0f;
            fs.sp(i) = 0.0f;
        }
        sal_mat_drycells(g, fs.iwet, sp, ss, fs.acoef, fs.su, fs.sp);
        solve_field(g, ctrl, fs.iwet, rc, sm, fs.acoef, fs.su, fs.sp, ss.rssal, ss.sal, var_sal, factors);
        ++n;
        if (n % 5 == 0) std::cout << free_line(n, ctrl.resnorm(var_sal)) << '\n';
        if (!(ctrl.resnorm(var_sal) > sp.sal_tol)) break;
    }
    bnd_ghost_copy(g, bs, ss.sal);
}

}  // namespace

// Reads and checks all points first and fills ss.sal_scat afterwards, so a bad line leaves the
// state untouched. Blank lines are skipped; values after the third are ignored with one warning
// for the whole file.
void sal_scatter_read(const grid_geom& g, const std::string& file, sal_state& ss) {
    std::vector<float> xs, ys, vs;
    long extra_line = 0;  // the first line with values after its point
    std::string extra_text;
    try {
        line_reader in(file);
        in.next();  // header
        // One point per line: a line short of its three values would take
        // the next line's first values and shift every point after it.
        while (in.next()) {
            if (text_trimmed(in.line()).empty()) continue;
            float x = 0.0f, y = 0.0f, s = 0.0f;
            free_reader r(in.line());
            r.read(x, y, s);
            if (r.status() == read_status::bad_data)
                diag_error("Salinity initial condition scatterset holds a value that is not a number: ", file,
                           "  Line " + std::to_string(in.line_number()) + ": " + r.bad_text());
            if (r.status() != read_status::ok || r.values_read() < 3)
                diag_error("Salinity initial condition scatterset holds a line short of its values: ", file,
                           "  Line " + std::to_string(in.line_number()) + " holds " +
                               std::to_string(r.values_read()) + " of the values x y salinity: " +
                               std::string(text_trimmed(in.line())),
                           "  Each point stands on a line of its own");
            if (extra_line == 0 && !text_trimmed(r.rest_of_line()).empty()) {
                extra_line = in.line_number();
                extra_text = std::string(text_trimmed(r.rest_of_line()));
            }
            // One value far out of range spoils the whole interpolated field.
            if (!(std::isfinite(x) && std::isfinite(y) && s >= 0.0f && s <= max_salinity))
                diag_error("Salinity initial condition scatterset holds a value out of range: ", file,
                           "  Line " + std::to_string(in.line_number()) + ":" + free_line(x, y, s),
                           "  Salinity must be from 0 to " + free_number(max_salinity) +
                               " ppt and the coordinates finite");
            xs.push_back(x);
            ys.push_back(y);
            vs.push_back(s);
        }
    } catch (const fatal&) {
        // A fatal message raised inside the block passes on as it is, with its line number; other
        // exceptions end in the general message.
        throw;
    } catch (const std::exception&) {
        diag_error("Could not read salinity initial condition scatterset: ", file);
    }
    if (extra_line != 0)
        diag_warning("Salinity initial condition scatterset holds values after x y salinity: " + file,
                     "  Line " + std::to_string(extra_line) + ": " + extra_text + " is not read",
                     "  (the first such line of the file)");
    if (xs.empty())
        diag_error("Salinity initial condition scatterset holds no points: ", file,
                   "  Check QEL-Flow card: SALINITY_IC_ASCII");
    const int np = static_cast<int>(xs.size());
    ss.nsalpts = np;
    // Rows are x, y, salinity and the number of the holding cell; each column is a point.
    ss.sal_scat.resize(4, static_cast<std::size_t>(np), 0.0f);
    // x' = cos(t)(x - x0) + sin(t)(y - y0), y' = -sin(t)(x - x0) + cos(t)(y - y0)
    const float th = g.grid_angle * deg2rad_f;
    const float c = std::cos(th), s = std::sin(th);
    const float x0 = static_cast<float>(g.grid_origin[0]), y0 = static_cast<float>(g.grid_origin[1]);
    for (int p = 1; p <= np; ++p) {
        // Shifting to the grid origin comes before the turn, as the angle is about that origin.
        // With a grid angle of 90 degrees, a point 5 north of the origin has dx = 0, dy = 5 and
        // lands at x' = 5, y' = 0.
        const float dx = xs[static_cast<std::size_t>(p - 1)] - x0,
                    dy = ys[static_cast<std::size_t>(p - 1)] - y0;
        ss.sal_scat(1, p) = c * dx + s * dy;
        ss.sal_scat(2, p) = -s * dx + c * dy;
        ss.sal_scat(3, p) = vs[static_cast<std::size_t>(p - 1)];
        // No cell yet: sal_mat_drycells passes over a point with a cell number below 1 until
        // sal_scatter_place has set it.
        ss.sal_scat(4, p) = -1.0f;
    }
}

// Must follow sal_scatter_read, whose turned coordinates it looks up. A single point outside the
// grid ends the run.
void sal_scatter_place(const grid_geom& g, sal_state& ss) {
    const cell_finder finder(g);
    for (int p = 1; p <= ss.nsalpts; ++p) {
        ss.sal_scat(4, p) = -1.0f;
        const int i = finder.find(ss.sal_scat(1, p), ss.sal_scat(2, p));
        if (i == 0)
            diag_error("Found salinity initial condition measurement point outside of computational grid");
        // The cell number is kept as a float beside the point's values and is cast back in
        // sal_mat_drycells; a float holds whole numbers exactly up to 16777216.
        ss.sal_scat(4, p) = static_cast<float>(i);
        // A grid without row and column numbers prints 0 for them.
        const int ci = g.cell_i.size() >= static_cast<std::size_t>(i) ? g.cell_i(i) : 0;
        const int cj = g.cell_j.size() >= static_cast<std::size_t>(i) ? g.cell_j(i) : 0;
        std::cout << free_line(i, ci, cj) << '\n';
    }
}

// Changes the assembled equations in three steps: dry cells are set to 0, open faces are closed,
// and the cells of the points are fixed. It has to run after the coefficients are set and before
// the solve, on every pass. `iwet` is read for neighbours too, so it must be set for them as well.
void sal_mat_drycells(const grid_geom& g, const vec1<int>& iwet, const sal_params& sp, sal_state& ss,
                      mat1<float>& acoef, vec1<float>& su, vec1<float>& spc) {
    const int nf = g.nmaxfaces;
    for (int i = 1; i <= g.ncells; ++i) {
        if (iwet(i) == 0) {
            ss.sal(i) = 0.0f;
            for (int k = 1; k <= nf; ++k) acoef(k, i) = 0.0f;
            spc(i) = -1.0f;
            su(i) = 0.0f;
        } else if (iwet(i) == 1) {
            // Closing the face towards a dry neighbour keeps the 0 held there from pulling the wet
            // cell's salinity down.
            for (int k = 1; k <= g.ncface(i); ++k)
                if (iwet(g.cell2cell(k, i)) == 0) acoef(k, i) = 0.0f;
        }
    }
    // A fixed cell's equation is sal = v; the field takes v at once, as a dry
    // cell takes 0, so that the under-relaxed solve does not approach it
    // step by step and the cell ends holding v exactly.
    const auto fix = [&](int c, float v) {
        ss.sal(c) = v;
        for (int k = 1; k <= nf; ++k) acoef(k, c) = 0.0f;
        spc(c) = -1.0f;
        su(c) = v;
    };
    // An open boundary's cells belong to the points' field, as with a
    // constant or a dataset start: their salinity is the start salinity S0
    // that the boundary's series changes (inflow S_G = series + S0). Their
    // open faces carry nothing in the fill (zero gradient), so that the
    // ghost cells beyond take no part in it.
    for (int b = 1; b <= sp.nsalbnd; ++b) {
        const sal_bnd& r = sp.salbnd(b);
        for (int j = 1; j <= r.nbcells; ++j) {
            const int c = r.bcells(j);
            const int k = r.bfaces.size() >= static_cast<std::size_t>(j) ? r.bfaces(j) : 0;
            if (c >= 1 && c <= g.ncells && k >= 1 && k <= g.ncface(c)) acoef(k, c) = 0.0f;
        }
    }
    // The points come last and so override the dry-cell rule: a point of 12 ppt in a dry cell
    // leaves 12 there, not 0. Where two points share a cell, the later one in the file stands.
    for (int p = 1; p <= ss.nsalpts; ++p) {
        const int c = static_cast<int>(ss.sal_scat(4, p));
        if (c >= 1 && c <= g.ncells) fix(c, ss.sal_scat(3, p));
    }
}

void sal_init(const grid_geom& g, const bnd_state& bs, flow_ctrl& ctrl, flow_state& fs, const run_control& rc,
              solver_mod& sm, sal_params& sp, sal_state& ss) {
    // Has to come first: the fill closes the open faces listed in these records, and sal_bnd_start
    // at the end writes into them.
    sal_bnd_init(bs, sp);
    const int nt = g.ncells_total;
    zeroed(ss.sal, nt);
    zeroed(ss.sal1, nt);
    zeroed(ss.dsalx, nt);
    zeroed(ss.dsaly, nt);
    zeroed(ss.susal, nt);
    zeroed(ss.rssal, nt);
    if (sp.sal_ic_type == sal_ic_constant) {
        ss.sal.fill(sp.sal_ic_value);
    } else if (sp.sal_ic_type == sal_ic_dataset) {
        int status = 0;
        // The status is checked before the values are, so a wrong path is reported as such and not
        // as a bad salinity.
        read_kolf_scal(g, sp.sal_ic_file, sp.sal_ic_path, ss.sal, status, "SALINITY_IC_DATASET");
        if (status != 0)
            diag_error("Check path for salinity initial concentration dataset", "  File: " + sp.sal_ic_file,
                       "  Path: " + sp.sal_ic_path);
        check_cell_values(g, ss.sal, sp.sal_ic_file, sp.sal_ic_path, "salinity",
                          card_range::between(0.0, max_salinity));
    } else {
        scatter_fill(g, bs, ctrl, fs, rc, sm, sp, ss);
    }
    // The older time levels start equal to the new one, so the first step sees no change of
    // salinity before the start. The third level is set only when time_levels is 2.
    ss.sal1 = ss.sal;
    if (ctrl.time_levels == 2) ss.sal2 = ss.sal1;
    // Last, because the boundary cells' start salinity must come from the finished field,
    // whichever of the three ways filled it.
    sal_bnd_start(ss.sal, sp);
}

}  // namespace qel
