/*
 * Prepares nested boundaries, which take their forcing from a parent simulation's solution.
 * nest_parents_init comes first: it reads each parent's grid, brings its points into this grid's
 * projection, fixes its start in hours after the run's start and sizes its snapshot windows.
 * nest_bnd_init then gives the nested boundary cells the parent points and weights to interpolate
 * from, reports cells outside the parent and sizes the boundaries' own arrays. nest_release comes
 * last, because the stencils are built from the grid data it drops. Results pass between the three
 * through bnd_state.
 */
#include "boundary/nest_init.hpp"

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "boundary/adcirc_grid.hpp"
#include "boundary/parent_grid.hpp"
#include "control/fixed_format.hpp"
#include "control/math_constants.hpp"
#include "control/messages.hpp"
#include "control/text_utils.hpp"
#include "grid/proj_convert.hpp"
#include "numerics/interp_coef_pts.hpp"

namespace qel {

namespace {

// Reach handed to both stencil searches, wide enough that a cell beyond the parent's edge can
// still get its nearest parent point; outside_parent then decides between a warning and a stop.
constexpr float extrap_distance = 1.0e6f;  // m

// -999 marks a start value that was not given; the tolerance absorbs rounding of the stored
// number.
bool unset(double v) {
    return std::fabs(v + 999.0) < 1.0e-4;
}

// A projection that cannot be converted to or from; adcirc_parent applies the same test to find
// that no projection was defined.
bool local(const proj_record& p) {
    return p.hdatum == 2 || p.hsystem == 22;
}

[[noreturn]] void no_start(const parent_sim& p) {
    diag_error("No start date and time of the parent simulation",
               "  Control File: " + std::string(text_trimmed(p.ctlfile)),
               "  Give STARTING_DATE_TIME or RELATIVE_START_TIME in the PARENT block, or a start date in the",
               "  parent card file");
}

// The PARENT block's start (RELATIVE_START_TIME or STARTING_DATE_TIME)
// places the parent's records; where it differs from the start the parent
// card file gives, by a second or more, a warning names both.
void given_start_differs(const parent_sim& p, double card_day, double start_jday) {
    // Hours of the card file's start after the run's start, negative for an earlier parent: two
    // days earlier gives -48.
    const double card_hrs = (card_day - start_jday) * 24.0;
    if (std::fabs(card_hrs - p.pstarthrs) * 3600.0 < 1.0) return;
    const char* card = p.pstart_given == parent_start_offset ? "RELATIVE_START_TIME" : "STARTING_DATE_TIME";
    diag_warning("The parent's start of the PARENT block differs from its card file's",
                 "  Control File: " + std::string(text_trimmed(p.ctlfile)),
                 "  " + std::string(card) + ": " + number_text(p.pstarthrs) +
                     " hrs after the run's start; the parent card file: " + number_text(card_hrs) + " hrs",
                 "  The parent's records are placed by " + std::string(card));
}

// Sets up a parent that has its own card file. The start comes from the PARENT block when given
// there, otherwise from the card file's day, and the run stops when neither has one.
void qel_parent(const grid_geom& g, double start_jday, parent_sim& p) {
    p.ptype = 1;
    const double day = parent_ctl_read(g.grid_proj, p);
    if (!p.ptel) {
        p.pnface = 4;
        parent_grid_read_kolf(p.pgridfile, p.pcelltypes, p.pgrid);
    } else {
        p.pnface = 6;
        parent_grid_read_text(p.pgridfile, p.pgrid);
    }
    p.pncells = p.pgrid.pncells;
    p.npts = p.pncells;
    // Cell centres on the map: origin + R(angle) (x, y), then into the
    // grid's projection.
    const double a = static_cast<double>(p.pangle) * deg2rad_d;
    const double ca = std::cos(a), sa = std::sin(a);
    p.px.assign(static_cast<std::size_t>(p.npts), 0.0f);
    p.py.assign(static_cast<std::size_t>(p.npts), 0.0f);
    for (int c = 1; c <= p.npts; ++c) {
        // The parent's own coordinates in pgrid stay as read, since parent_grid_geom needs them;
        // only the copies in px and py are moved. At 90 degrees the point (10, 0) lands at the
        // origin plus (0, 10).
        const double x = p.pgrid.px(c), y = p.pgrid.py(c);
        p.px(c) = static_cast<float>(p.pxorig + x * ca - y * sa);
        p.py(c) = static_cast<float>(p.pyorig + x * sa + y * ca);
    }
    proj_convert(p.pproj, g.grid_proj, p.px, p.py, g.avg_lat);
    p.ptscale = 1.0f;
    // Compared before the gaps below are filled, while pstarthrs can only be a given value;
    // afterwards it could be the card file's own start.
    if (!unset(day) && !unset(p.pstarthrs)) given_start_differs(p, day, start_jday);
    if (unset(p.pstartday)) p.pstartday = day;
    if (unset(p.pstarthrs)) {
        if (unset(p.pstartday)) no_start(p);
        p.pstarthrs = (p.pstartday - start_jday) * 24.0;
    }
}

// Sets up a parent on an ADCIRC triangle mesh. Its solution sits on the nodes, so the node count
// serves as both point and cell count, and pelem keeps the three nodes of each triangle for the
// stencil search.
void adcirc_parent(const grid_geom& g, parent_sim& p) {
    p.ptype = 2;
    p.pnface = 3;
    adcirc_mesh mesh;
    adcirc_grid_read(std::string(text_trimmed(p.pgridfile)), mesh);
    p.pnelem = mesh.ne;
    p.npts = mesh.np;
    p.pncells = mesh.np;
    p.px = std::move(mesh.x);
    p.py = std::move(mesh.y);
    p.pelem = std::move(mesh.nm);
    if (p.pproj.hdatum == 2 || p.pproj.hsystem == 22) {
        diag_warning("No horizontal projection defined for ADCIRC grid",
                     "   Assuming Geographic, NAD83, Degrees");
        // Only the horizontal fields take the assumed values; the vertical ones go back to a new
        // record's defaults. This has to precede the conversion below, which reads the record.
        proj_record fresh;
        p.pproj.hdatum = 1;
        p.pproj.hsystem = 0;
        p.pproj.hunits = 4;
        p.pproj.vdatum = fresh.vdatum;
        p.pproj.vunits = fresh.vunits;
        p.pproj.voffset = fresh.voffset;
    }
    proj_convert(p.pproj, g.grid_proj, p.px, p.py, g.avg_lat);
    // Turns the solution's times from seconds into hours, so 7200 becomes 2.
    p.ptscale = 1.0f / 3600.0f;
    // There is no parent card file to fall back on here, so the PARENT block must give the start.
    if (unset(p.pstarthrs)) no_start(p);
}

// Whether the point (x, y) of the parent's projection lies in the
// rectangle of parent cell c (active numbering), in the parent's frame:
//   xl = (x - x0) cos g + (y - y0) sin g,  yl = -(x - x0) sin g + (y - y0) cos g.
bool in_parent_cell(const grid_geom& pg, int c, float x, float y) {
    // Points on an edge shared by two cells count as inside despite rounding: a 10 m cell centred
    // at 5 accepts xl from -0.001 to 10.001.
    constexpr double tol = 1.0e-3;  // m
    const double ga = static_cast<double>(pg.grid_angle) * deg2rad_d;
    const double dx = x - pg.grid_origin[0], dy = y - pg.grid_origin[1];
    const double xl = dx * std::cos(ga) + dy * std::sin(ga);
    const double yl = -dx * std::sin(ga) + dy * std::cos(ga);
    return std::fabs(xl - pg.x(c)) <= 0.5 * pg.cell_dx(c) + tol &&
           std::fabs(yl - pg.y(c)) <= 0.5 * pg.cell_dy(c) + tol;
}

// Boundary cells that the stencil found outside the parent (the nearest
// parent point stands in for them): one warning with their count and the
// farthest; none inside the parent ends the run.
template <class Rec>
void outside_parent(const grid_geom& g, const parent_sim& p, const grid_geom* pgeom, const vec1<float>& xt,
                    const vec1<float>& yt, const intp_coef& set, const vec1<int>& act2full, const Rec& r) {
    int outside = 0, far_k = 0;
    // Starts below any distance, so the first outside cell is taken even when it lies right on a
    // parent point.
    double far_d = -1.0;
    for (int k = 1; k <= r.nbcells; ++k) {
        if (set.intp_idx(0, k) != 0) continue;
        const int i = set.intp_idx(1, k);
        // The stencil also flags points between the outermost cell centres and the parent's edge,
        // as no four centres surround them. They still lie in a parent cell and are not counted.
        if (p.ptype == 1 && i > 0 && in_parent_cell(*pgeom, i, xt(k), yt(k))) continue;
        ++outside;
        // distance on the grid's map to the parent point that stands in
        const int pi = p.ptype == 1 && i > 0 ? act2full(i) : i;
        const double d = pi > 0 ? std::hypot(static_cast<double>(r.xbnd(k)) - p.px(pi),
                                             static_cast<double>(r.ybnd(k)) - p.py(pi))
                                : 1.0e20;
        if (d > far_d) {
            far_d = d;
            far_k = k;
        }
    }
    if (outside == 0) return;
    const int c = r.bcells(far_k);
    const int id = static_cast<std::size_t>(c) <= g.cell_id.size() ? g.cell_id(c) : c;
    const std::string where = "  Cellstring File: " + std::string(text_trimmed(r.bidfile)) +
                              "  Path: " + std::string(text_trimmed(r.bidpath));
    const std::string parent = "  Parent: " + std::string(text_trimmed(p.ctlfile));
    const std::string farthest = "  Farthest: cell " + std::to_string(id) + ", " + number_text(far_d) +
                                 " m from the nearest parent " + (p.ptype == 1 ? "cell centre" : "node");
    if (outside == r.nbcells)
        diag_error("No cell of the nested boundary lies inside the parent grid", where, parent,
                   "  Boundary cells: " + std::to_string(r.nbcells), farthest);
    diag_warning(
        "Nested boundary cells outside the parent grid", where, parent,
        "  Cells outside: " + std::to_string(outside) + " of " + std::to_string(r.nbcells), farthest,
        "  They take the values of the nearest parent " + std::string(p.ptype == 1 ? "cell" : "node"));
}

// Stencil of the boundary's cells into the parent's points.
template <class Rec>
void parent_stencil(const grid_geom& g, const parent_sim& p, const grid_geom* pgeom,
                    const vec1<int>& act2full, int nintp, Rec& r) {
    // In coef.index row 1 holds the search's flag (0 when no parent cell or triangle encloses the
    // point) and rows 2 to nintp+1 the parent points; coef.weight has no flag row, so weight j
    // belongs to index j+1.
    const int n = r.nbcells;
    nest_coef& coef = r.intpcoef;
    coef.index.resize(static_cast<std::size_t>(nintp + 1), static_cast<std::size_t>(n), 0);
    coef.weight.resize(static_cast<std::size_t>(nintp), static_cast<std::size_t>(n), 0.0f);
    if (n < 1) return;
    intp_coef set;
    // The points in the parent's own projection, where its grid is a grid.
    vec1<float> xt = r.xbnd, yt = r.ybnd;
    if (p.ptype == 1) {
        // Parent cells are axis-aligned rectangles only in the parent's own projection, so copies
        // of the boundary points go there and xbnd, ybnd stay on this grid's map. When either side
        // is local the coordinates are used as they are.
        if (!local(g.grid_proj) && !local(p.pproj)) proj_convert(g.grid_proj, p.pproj, xt, yt, g.avg_lat);
        interp_coef_grid2pts(*pgeom, n, xt, yt, extrap_distance, set);
    } else {
        // The mesh nodes were already converted to this grid's projection, so the boundary points
        // are used directly.
        interp_coef_tri2pts(p.pnelem, p.npts, p.px, p.py, p.pelem, n, r.xbnd, r.ybnd, extrap_distance, set);
    }
    outside_parent(g, p, pgeom, xt, yt, set, act2full, r);
    for (int k = 1; k <= n; ++k) {
        coef.index(1, k) = set.intp_idx(0, k);
        for (int j = 1; j <= nintp && j <= set.width; ++j) {
            int i = set.intp_idx(j, k);
            // The search ran on active cells only, but the parent's snapshots are sized for all
            // its cells, so the index goes back to full numbering.
            if (p.ptype == 1 && i > 0) i = act2full(i);
            coef.index(j + 1, k) = i;
            coef.weight(j, k) = set.intp_wt(j, k);
        }
    }
}

void zeros(vec1<float>& a, int n) {
    a.assign(static_cast<std::size_t>(n > 0 ? n : 0), 0.0f);
}

}  // namespace

// Copies the active cells of the parent into a flow grid with consecutive numbers, and returns in
// act2full the way back. With flags 1, 0, 1 full2act is 1, 0, 2 and act2full is 1, 3. The
// numbering is finished before any cell is copied, because a neighbour may have a higher number
// than the cell itself.
void parent_grid_geom(const parent_sim& p, grid_geom& pg, vec1<int>& act2full) {
    const parent_grid& t = p.pgrid;
    vec1<int> full2act(static_cast<std::size_t>(t.pncells), 0);
    int nact = 0;
    for (int c = 1; c <= t.pncells; ++c)
        if (t.pflag(c) == 1) full2act(c) = ++nact;
    act2full.assign(static_cast<std::size_t>(nact), 0);
    pg = grid_geom{};
    pg.grid_type = p.ptel ? 1 : 0;
    pg.nmaxfaces = t.pmaxfaces > 0 ? t.pmaxfaces : 4;
    pg.ncells = nact;
    pg.ncells_total = nact;
    pg.grid_origin = {static_cast<double>(p.pxorig), static_cast<double>(p.pyorig)};
    pg.grid_angle = p.pangle;
    const std::size_t n = static_cast<std::size_t>(nact), nf = static_cast<std::size_t>(pg.nmaxfaces);
    for (vec1<float>* a : {&pg.x, &pg.y, &pg.cell_dx, &pg.cell_dy}) a->assign(n, 0.0f);
    pg.ncface.assign(n, 0);
    pg.cell2cell.resize(nf, n, 0);
    pg.face_dir.resize(nf, n, 0);
    for (int c = 1; c <= t.pncells; ++c) {
        const int a = full2act(c);
        if (a == 0) continue;
        act2full(a) = c;
        pg.x(a) = t.px(c);
        pg.y(a) = t.py(c);
        pg.cell_dx(a) = t.pdx(c);
        pg.cell_dy(a) = t.pdy(c);
        pg.ncface(a) = t.pncface(c);
        for (int s = 1; s <= t.pncface(c); ++s) {
            const int nb = t.pnbr(s, c);
            // An inactive neighbour becomes 0, the same as no neighbour at all.
            pg.cell2cell(s, a) = nb > 0 ? full2act(nb) : 0;
            pg.face_dir(s, a) = t.pside(s, c);
        }
    }
}

void nest_parents_init(const grid_geom& g, double start_jday, bnd_state& bs) {
    for (int i = 1; i <= bs.nparsim; ++i) {
        parent_sim& p = bs.parsim(i);
        const std::string ext = path_extension(text_trimmed(p.ctlfile));
        // Only the first seven letters of the control file's extension are compared; any other
        // extension is taken as an ADCIRC parent.
        if (ext.substr(0, 7) == "qecards")
            qel_parent(g, start_jday, p);
        else
            adcirc_parent(g, p);
        if (p.porder < 1) p.porder = 1;
        if (p.pvorder < 1) p.pvorder = 1;
        // Interpolation of order n in time needs n+1 snapshots, so order 2 keeps three. The orders
        // were raised to at least 1 above, and nest_bnd_init later uses them as upper limits.
        p.ptimes.assign(static_cast<std::size_t>(p.porder + 1), 0.0f);
        p.pwsesnap.resize(static_cast<std::size_t>(p.npts), static_cast<std::size_t>(p.porder + 1), 0.0f);
        if (p.pvel) {
            p.pvtimes.assign(static_cast<std::size_t>(p.pvorder + 1), 0.0f);
            p.pusnap.resize(static_cast<std::size_t>(p.npts), static_cast<std::size_t>(p.pvorder + 1), 0.0f);
            p.pvsnap.resize(static_cast<std::size_t>(p.npts), static_cast<std::size_t>(p.pvorder + 1), 0.0f);
        }
        p.pcount_wse = p.pcount_vel = 0;
        p.pend_wse = p.pend_vel = false;
    }
}

void nest_bnd_init(const grid_geom& g, bnd_state& bs) {
    // The parent grids of this model as flow grids, built once per parent.
    std::vector<std::unique_ptr<grid_geom>> geoms(static_cast<std::size_t>(bs.nparsim) + 1);
    std::vector<vec1<int>> maps(static_cast<std::size_t>(bs.nparsim) + 1);
    const auto parent_of = [&](int ip) -> const parent_sim& {
        if (ip < 1 || ip > bs.nparsim)
            diag_error("Nested boundary without a parent simulation",
                       "  Parent index: " + std::to_string(ip));
        parent_sim& p = bs.parsim(ip);
        const std::size_t k = static_cast<std::size_t>(ip);
        // Built on first use and shared by later boundaries of the same parent. An ADCIRC parent
        // keeps a null grid and an empty map, which the triangle branch of parent_stencil does not
        // touch.
        if (p.ptype == 1 && !geoms[k]) {
            geoms[k] = std::make_unique<grid_geom>();
            parent_grid_geom(p, *geoms[k], maps[k]);
        }
        return p;
    };
    const auto stencil = [&](auto& r) {
        const parent_sim& p = parent_of(r.iparent);
        const std::size_t k = static_cast<std::size_t>(r.iparent);
        r.nintp = p.ptype == 1 ? 4 : 3;
        parent_stencil(g, p, geoms[k].get(), maps[k], r.nintp, r);
        // Orders within the parent's window.
        r.torder = r.torder < 1 ? 1 : (r.torder > p.porder ? p.porder : r.torder);
        // Sized after the order is limited: a boundary asking for order 3 from a parent of order 2
        // gets order 2 and three times.
        zeros(r.wsetimes, r.torder + 1);
        zeros(r.wse0, r.nbcells);
        zeros(r.wsebnd, r.nbcells);
        r.wsesnap.resize(static_cast<std::size_t>(r.nbcells), static_cast<std::size_t>(r.torder + 1), 0.0f);
    };
    for (bnd_nestwse& r : bs.nesthstr) stencil(r);
    for (bnd_nestwsevel& r : bs.nesthvstr) {
        stencil(r);
        const parent_sim& p = bs.parsim(r.iparent);
        // The velocity order has its own limit, so levels and velocities may be interpolated with
        // different orders.
        r.vtorder = r.vtorder < 1 ? 1 : (r.vtorder > p.pvorder ? p.pvorder : r.vtorder);
        zeros(r.veltimes, r.vtorder + 1);
        for (vec1<float>* a : {&r.ubnd0, &r.ubnd, &r.vbnd0, &r.vbnd}) zeros(*a, r.nbcells);
        r.usnap.resize(static_cast<std::size_t>(r.nbcells), static_cast<std::size_t>(r.vtorder + 1), 0.0f);
        r.vsnap.resize(static_cast<std::size_t>(r.nbcells), static_cast<std::size_t>(r.vtorder + 1), 0.0f);
    }
}

// Frees the grid data that only the stencil set-up needs: the cell grid of one kind of parent, the
// triangles of the other. The points px, py and the snapshots remain. nest_bnd_init cannot be run
// again after this without reading the parents anew.
void nest_release(bnd_state& bs) {
    for (int i = 1; i <= bs.nparsim; ++i) {
        parent_sim& p = bs.parsim(i);
        if (p.ptype == 1)
            p.pgrid = parent_grid{};
        else
            p.pelem.clear();
    }
}

}  // namespace qel
