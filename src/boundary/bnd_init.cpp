/*
 * Prepares the open boundaries for the run: it takes the records left by the cards, finds their
 * cells and faces, reads and smooths their series, and sizes the arrays that hold levels and
 * velocities along each string. Strings with forcing of their own come first, then nested ones
 * after their parents, then those fed by a tidal database, and the ghost and wall lists last,
 * because they need the cells of every string. Within a record the cell list is read before
 * anything else, since array sizes, reference cells and per-cell series depend on it. A separate
 * check compares the series and parent solutions with the run's start and end, and so needs them
 * loaded.
 */
#include <algorithm>
#include <cmath>
#include <string>
#include <utility>

#include "boundary/bid_files.hpp"
#include "boundary/bnd_ghost.hpp"
#include "boundary/bnd_kinds.hpp"
#include "boundary/bnd_series.hpp"
#include "boundary/bnd_string_uses.hpp"
#include "boundary/boundary_cards.hpp"
#include "boundary/nest_init.hpp"
#include "boundary/parent_snapshots.hpp"
#include "boundary/tdb_constituents.hpp"
#include "boundary/tide_table.hpp"
#include "control/fixed_format.hpp"
#include "control/gravity.hpp"
#include "control/math_constants.hpp"
#include "control/messages.hpp"
#include "control/text_utils.hpp"
#include "hydro/hydro_settings.hpp"
#include "io/input_file_kind.hpp"
#include "numerics/series_utils.hpp"

namespace qel {

namespace {

// Cubic feet to cubic metres.
constexpr float ft3_to_m3 = 0.028316848f;

std::string string_name(std::string_view bidfile, std::string_view bidpath) {
    return "  Cellstring File: " + std::string(text_trimmed(bidfile)) +
           "  Path: " + std::string(text_trimmed(bidpath));
}

// The reference cell of a string: its middle pair, nbcells/2, or the only
// pair of a one-pair string. A string without cells has none.
template <class Rec>
int reference_pair(const Rec& r, std::string_view what) {
    if (r.nbcells < 1)
        diag_error("Boundary string without cells: " + std::string(what), string_name(r.bidfile, r.bidpath));
    // Integer division picks the pair: 7 pairs give pair 3, 2 pairs give pair 1, and 1 pair gives
    // 0, which is raised to 1.
    return r.nbcells / 2 >= 1 ? r.nbcells / 2 : 1;
}

void zeros(vec1<float>& a, int n) {
    a.assign(static_cast<std::size_t>(n > 0 ? n : 0), 0.0f);
}

// The interpolation order of a curve of n points: at most n - 1, at least 1.
// An order above the kind's default (one a card raised) that the points cut
// is named in a warning.
int curve_order(int torder, int n, int default_order, std::string_view file) {
    // The cut needs the number of points, so it follows the reading of the curve. With order 3 and
    // 3 points the result is 2; with a single point n - 1 is 0 and the result is raised to 1.
    // Order 2 on 2 points with a default of 2 drops to 1 without a warning, as no card raised it.
    const int o0 = torder < n - 1 ? torder : n - 1;
    const int o = o0 <= 0 ? 1 : o0;
    if (o < torder && torder > default_order)
        diag_warning("Interpolation order " + std::to_string(torder) + " of the boundary series " +
                         std::string(text_trimmed(file)) + " is above its limit of " + std::to_string(o) +
                         " for " + std::to_string(n) + " points",
                     "  Using " + std::to_string(o));
    return o;
}

// Smooths every row values(t, 1..ncol) along the string.
void smooth_rows(int iter, int& width, mat1<float>& values, int nrow, int ncol) {
    // Rows are times and columns are cells. Each row is copied out, smoothed as a plain series and
    // copied back, so neighbouring cells are mixed but different times are not.
    vec1<float> row(static_cast<std::size_t>(ncol), 0.0f);
    for (int t = 1; t <= nrow; ++t) {
        for (int k = 1; k <= ncol; ++k) row(k) = values(t, k);
        smooth_series_window(iter, width, ncol, row);
        for (int k = 1; k <= ncol; ++k) values(t, k) = row(k);
    }
}

// Smooths every column values(1..nrow, k) over time.
void smooth_columns(int iter, int& width, mat1<float>& values, int nrow, int ncol) {
    // The counterpart of the row smoother: each cell's series is smoothed over time without
    // touching its neighbours.
    vec1<float> col(static_cast<std::size_t>(nrow), 0.0f);
    for (int k = 1; k <= ncol; ++k) {
        for (int t = 1; t <= nrow; ++t) col(t) = values(t, k);
        smooth_series_window(iter, width, nrow, col);
        for (int t = 1; t <= nrow; ++t) values(t, k) = col(t);
    }
}

// Two records are the same string when the string type, file and path agree. Blanks around the
// names are ignored, but upper and lower case count as different.
bool same_string(const bnd_mwse& a, const bnd_mwsevel& b) {
    return a.strtype == b.strtype && text_trimmed(a.bidfile) == text_trimmed(b.bidfile) &&
           text_trimmed(a.bidpath) == text_trimmed(b.bidpath);
}

// A water-level string given also as a level-and-velocity string stays only
// as the latter.
void merge_mwse_strings(bnd_state& bs) {
    // The list is closed up in place: kept trails h, and a record moves down once one before it
    // has been dropped. With three records and the second matching, the third moves to place 2 and
    // the list is cut to 2. The test on kept and h avoids moving a record onto itself.
    for (const bnd_mwsevel& v : bs.mhvstr) {
        int kept = 0;
        for (int h = 1; h <= bnd_count(bs.mhstr); ++h) {
            if (same_string(bs.mhstr(h), v)) continue;
            ++kept;
            if (kept != h) bs.mhstr(kept) = std::move(bs.mhstr(h));
        }
        bs.mhstr.resize(static_cast<std::size_t>(kept));
    }
}

// Runs before any string file is read, so a constituent record without a string is gone by the
// time the tidal strings are set up.
void old_tidal_cards(bnd_state& bs) {
    if (bs.tide_pending) {
        diag_error("Missing tidal constituents for cell string",
                   std::string("Tread= ") + (bs.tide_pending ? "T" : "F") +
                       "  Tide_read=" + (bs.tide_first ? "T" : "F"));
    }
    if (bs.tide_first && !bs.tidestr.empty()) {
        // The last block found no cell string: only that record is dropped.
        diag_warning("Missing cell string for tidal constituents", "  Tidal constituents will be ignored");
        bs.tidestr.resize(bs.tidestr.size() - 1);
    }
}

void flux_init(const grid_geom& g, const std::vector<node_str>& ns, double start_day, bnd_flux& r) {
    // The cells come first: the default angle needs a reference pair and two of the unit codes
    // need the number of pairs.
    bid_read(g, ns, r);
    // A value below -900 marks an angle that was not given; any other angle is kept as it is.
    if (r.qangle < -900.0f) {
        // Inflow opposite to the outward face of the reference pair.
        const int m = reference_pair(r, "flux boundary");
        const int c = r.bcells(m), f = r.bfaces(m);
        // For a cell string on a grid other than type 2 the angle follows from the side number:
        // side 1 gives 270 degrees and side 4 gives 0. Otherwise it comes from the vector (rx, ry)
        // of the face, turned by half a circle: a vector along +x gives 0 - 180 = -180 degrees.
        if (r.strtype == bnd_cellstring && g.grid_type != 2)
            r.qangle = 90.0f * static_cast<float>(4 - g.face_side(f, c));
        else
            r.qangle = std::atan2(g.ry(f, c), g.rx(f, c)) * 57.29578f - 180.0f;
    }
    // The unit code becomes one factor. Codes 0 and 3 multiply by the number of pairs, codes 2 and
    // 3 convert from cubic feet, and other codes leave the value alone. With 10 pairs and code 3
    // the factor is 10 x 0.028316848 = 0.28316848.
    const float nb = static_cast<float>(r.nbcells);
    float factor = 1.0f;
    switch (r.qunits) {
        case 0:
            factor = nb;
            break;
        case 2:
            factor = ft3_to_m3;
            break;
        case 3:
            factor = nb * ft3_to_m3;
            break;
        default:
            break;
    }
    // Mode 2 reads a curve and scales each of its values; the other modes scale the constant and
    // open no file. The factor is applied once per record, so a second pass over the same record
    // would scale it again.
    if (r.qmode == 2) {
        bnd_read_flow_ts(r.qfile, r.qpath, start_day, r.ncurve, r.ctimes, r.cvalues);
        r.torder = curve_order(r.torder, r.ncurve, 1, r.qfile);
        if (r.tsiter > 0 && r.tswidth > 0) smooth_series_window(r.tsiter, r.tswidth, r.ncurve, r.cvalues);
        for (int i = 1; i <= r.ncurve; ++i) r.cvalues(i) *= factor;
    } else {
        r.qconst *= factor;
    }
}

// Level offsets along the string from the gradients: gx dx + gy dy from the
// reference cell c0.
template <class Rec>
void level_gradient(const grid_geom& g, Rec& r, std::string_view what) {
    // The offsets array must already have its size. The reference cell gets an offset of 0, and
    // the others grow with distance along the grid axes: a gradient of 0.00001 along x gives 0.02
    // m at a cell 2000 m further in x.
    const int c0 = r.bcells(reference_pair(r, what));
    for (int k = 1; k <= r.nbcells; ++k) {
        const int c = r.bcells(k);
        r.wsegcell(k) = r.wsegradx * (g.x(c) - g.x(c0)) + r.wsegrady * (g.y(c) - g.y(c0));
    }
}

void tide_init(const grid_geom& g, const std::vector<node_str>& ns, bnd_tide& r) {
    bid_read(g, ns, r);
    // With fewer than three pairs the level correction is switched off, and its array below is
    // then not sized. Code that uses the array must look at the flag first.
    if (r.nbcells < 3) r.wsecor = false;
    zeros(r.wse0, r.nbcells);
    zeros(r.wsebnd, r.nbcells);
    zeros(r.wsegcell, r.nbcells);
    if (r.wsecor) zeros(r.wsecorbnd, r.nbcells);
    // The phase lags start at zero, which is what a boundary without an incident direction keeps
    // after the early return below.
    r.tcphlag.resize(static_cast<std::size_t>(r.nbcells), static_cast<std::size_t>(r.nconst), 0.0f);
    level_gradient(g, r, "tidal boundary");
    if (r.incang <= -900.0f) return;
    const int c0 = r.bcells(reference_pair(r, "tidal boundary"));
    // Mean depth below the offset level and long-wave celerity sqrt(g h).
    float hmean = 0.0f;
    // A cell whose bed lies above the offset level counts with a negative depth and lowers the
    // mean. Division by zero cannot happen, since an empty string has already been refused by the
    // gradient step.
    for (int k = 1; k <= r.nbcells; ++k) hmean += r.wseoff - g.zb(r.bcells(k));
    hmean /= static_cast<float>(r.nbcells);
    // Written as "not greater than zero" so that a depth that is not a number is refused too,
    // before the square root.
    if (!(hmean > 0.0f))
        diag_error("Tidal boundary with an incident direction has no water depth",
                   string_name(r.bidfile, r.bidpath),
                   free_line("  Mean depth below the water level offset (m):", hmean));
    const float celerity = std::sqrt(flow_grav * hmean);
    // The incident direction is in radians here, measured from the grid's x axis.
    const float ca = std::cos(r.incang), sa = std::sin(r.incang);
    // Phase lag = speed x travel time of the wave from the reference cell.
    for (int k = 1; k <= r.nbcells; ++k) {
        const int c = r.bcells(k);
        // The distance is the projection onto the incident direction, so a cell on the near side
        // of the reference cell gets a negative distance and leads in phase. The 3600 turns
        // seconds into hours, to match speeds in radians per hour: 0.5 rad/h over 36000 m at 10
        // m/s gives 0.5 x 36000 / 36000 = 0.5 rad.
        const float dist = (g.x(c) - g.x(c0)) * ca + (g.y(c) - g.y(c0)) * sa;
        for (int j = 1; j <= r.nconst; ++j) r.tcphlag(k, j) = r.tcspeed(j) * dist / (celerity * 3600.0f);
    }
}

void wse_init(const grid_geom& g, const std::vector<node_str>& ns, double start_day, bnd_wse& r) {
    bid_read(g, ns, r);
    if (r.nbcells < 3) r.wsecor = false;
    // An empty file name means a constant level: no curve is read, and the order and smoothing
    // settings are not looked at.
    if (!text_trimmed(r.wsefile).empty()) {
        bnd_read_wse_ts(r.wsefile, r.wsepath, start_day, r.ncurve, r.ctimes, r.cvalues);
        // The default order of a level curve is 2, against 1 for discharge, so an order of 2 cut
        // by too few points gives no warning here.
        r.torder = curve_order(r.torder, r.ncurve, 2, r.wsefile);
        if (r.tsiter > 0 && r.tswidth > 0) smooth_series_window(r.tsiter, r.tswidth, r.ncurve, r.cvalues);
    }
    zeros(r.wse0, r.nbcells);
    zeros(r.wsebnd, r.nbcells);
    zeros(r.wsegcell, r.nbcells);
    if (r.wsecor) zeros(r.wsecorbnd, r.nbcells);
    // With both gradients practically zero the offsets stay at the zeros set above, and no
    // reference cell is looked up.
    if (std::fabs(r.wsegradx) > 1e-20f || std::fabs(r.wsegrady) > 1e-20f)
        level_gradient(g, r, "water level boundary");
}

void mwse_init(const grid_geom& g, const std::vector<node_str>& ns, double start_day, bnd_mwse& r) {
    bid_read(g, ns, r);
    // The series are read for the cells of the string, one column per cell, so the cell list must
    // be complete before this call.
    bnd_read_mwse_ts(g, r.wsefile, r.wsepath, start_day, r.nbcells, r.bcells, r.ncurve, r.ctimes, r.cvalues);
    // Smoothing along the string needs a width above 2, while smoothing over time below takes any
    // positive width. The string is smoothed first, then time.
    if (r.ssiter > 0 && r.sswidth > 2) smooth_rows(r.ssiter, r.sswidth, r.cvalues, r.ncurve, r.nbcells);
    if (r.tsiter > 0 && r.tswidth > 0) smooth_columns(r.tsiter, r.tswidth, r.cvalues, r.ncurve, r.nbcells);
    zeros(r.wsebnd, r.nbcells);
    zeros(r.wse0, r.nbcells);
}

void mwsevel_init(const grid_geom& g, const std::vector<node_str>& ns, double start_day, bnd_mwsevel& r) {
    bid_read(g, ns, r);
    bnd_read_mwse_ts(g, r.wsefile, r.wsepath, start_day, r.nbcells, r.bcells, r.ncurve, r.ctimes, r.cvalues);
    // Velocities have their own count of times and their own time axis, so they may come at other
    // times than the levels. Code that loops over the velocity arrays must use nvcurve and not
    // ncurve.
    bnd_read_mwsevel_ts(g, r.velfile, r.velpath, start_day, r.nbcells, r.bcells, r.nvcurve, r.vtimes,
                        r.uvalues, r.vvalues);
    if (r.ssiter > 0 && r.sswidth > 2) smooth_rows(r.ssiter, r.sswidth, r.cvalues, r.ncurve, r.nbcells);
    // Both velocity components are smoothed with the same settings, separate from those of the
    // levels.
    if (r.vssiter > 0 && r.vsswidth > 2) {
        smooth_rows(r.vssiter, r.vsswidth, r.uvalues, r.nvcurve, r.nbcells);
        smooth_rows(r.vssiter, r.vsswidth, r.vvalues, r.nvcurve, r.nbcells);
    }
    if (r.tsiter > 0 && r.tswidth > 0) smooth_columns(r.tsiter, r.tswidth, r.cvalues, r.ncurve, r.nbcells);
    if (r.vtsiter > 0 && r.vtswidth > 0) {
        smooth_columns(r.vtsiter, r.vtswidth, r.uvalues, r.nvcurve, r.nbcells);
        smooth_columns(r.vtsiter, r.vtswidth, r.vvalues, r.nvcurve, r.nbcells);
    }
    for (vec1<float>* a : {&r.wsebnd, &r.wse0, &r.ubnd, &r.ubnd0, &r.vbnd, &r.vbnd0}) zeros(*a, r.nbcells);
}

void xshore_init(const grid_geom& g, const std::vector<node_str>& ns, bnd_xshore& r) {
    bid_read(g, ns, r);
    // The string starts at its deeper end.
    if (r.nbcells > 0 && g.zb(r.bcells(1)) > g.zb(r.bcells(r.nbcells))) {
        // Both lists are turned round together, as a cell and its face share one place. Beds of -2
        // at the first cell and -8 at the last lead to a reversal, so the string then starts at
        // -8.
        std::reverse(r.bcells.begin(), r.bcells.end());
        std::reverse(r.bfaces.begin(), r.bfaces.end());
    }
    for (vec1<float>* a : {&r.xswse, &r.xsu, &r.xsv}) zeros(*a, r.nbcells);
}

// Needs the cells of the string, and must come before the stencils of a nested boundary or the
// database constants are worked out, since the latter are found at these positions.
template <class Rec>
void cell_positions(const grid_geom& g, Rec& r) {
    // Map positions: the centres on the map of a grid in its own frame, the
    // centres themselves on a mesh.
    const bool map = !g.xglobal.empty();
    zeros(r.xbnd, r.nbcells);
    zeros(r.ybnd, r.nbcells);
    for (int k = 1; k <= r.nbcells; ++k) {
        const int c = r.bcells(k);
        r.xbnd(k) = map ? g.xglobal(c) : g.x(c);
        r.ybnd(k) = map ? g.yglobal(c) : g.y(c);
    }
}

void tdb_velocity_check(const bnd_tdbwsevel& r) {
    const std::string_view name = text_trimmed(r.tdbname);
    // The start of the name is enough, so FES952 and FES2004 are both caught by the three letters.
    // The comparison is case-sensitive.
    if (name.substr(0, 9) == "LEPROVOST" || name.substr(0, 3) == "FES")
        diag_error(
            "Invalid Boundary Specified", "  Cannot use the LEPROVOST, FES952 or FES2004 tidal databases",
            "  These databases do not contain velocities.",
            "  Either change the boundary condition or select",
            "  a the tidal database which contains current velocities", "  such as EC2001 or ENPAC2003");
}

// The database constants of one string at its cells: read, gaps filled,
// matched with the constituent table of the start year, in radians, smoothed.
template <class Rec>
void tdb_setup(const grid_geom& g, const tdb_table_view& table, bool with_vel, Rec& r, float& angle) {
    // Used for both database records; the flag with_vel asks for velocity constants as well. The
    // inputs are gathered here so that the setup call does not depend on the record's type.
    tdb_boundary_in in;
    in.name = std::string(text_trimmed(r.tdbname));
    in.path = std::string(text_trimmed(r.tdbpath));
    in.outdir = ".";  // the point files of gridded databases: the working folder
    in.grid_proj = &g.grid_proj;
    in.avg_lat = g.avg_lat;
    in.grid_angle = g.grid_angle;
    in.with_vel = with_vel;
    for (int k = 1; k <= r.nconst; ++k) in.requested.emplace_back(text_trimmed(r.tdbcname(k)));
    tdb_harmonics h;
    vec1<float> fact, eqarg;
    // The window width goes through a local variable and is written back, so the record keeps the
    // width the setup ends with.
    int width = r.sswidth;
    tdb_boundary_setup(in, table, r.tdbproj, r.xbnd, r.ybnd, r.ssiter, width, h, fact, eqarg, angle);
    r.sswidth = width;
    // Sizes follow the number of constituents the setup returns, not the number requested on the
    // cards. Later loops over the constants must therefore use ntdbc and not nconst.
    const int n = r.nbcells, nc = h.nconst;
    r.ntdbc = nc;
    r.tdbdbname = vec1<std::string>(static_cast<std::size_t>(nc));
    r.tdbspeed.assign(static_cast<std::size_t>(nc), 0.0f);
    // The starting values are neutral: a factor of 1 and an argument of 0 remain for a constituent
    // beyond the end of the lists returned.
    r.tdbfact.assign(static_cast<std::size_t>(nc), 1.0f);
    r.tdbeqarg.assign(static_cast<std::size_t>(nc), 0.0f);
    r.tdbamp.resize(static_cast<std::size_t>(n), static_cast<std::size_t>(nc), 0.0f);
    r.tdbphase.resize(static_cast<std::size_t>(n), static_cast<std::size_t>(nc), 0.0f);
    for (int k = 1; k <= nc; ++k) {
        // The names sit in a standard vector counted from 0, the other arrays count from 1, hence
        // the k - 1 in this line alone.
        r.tdbdbname(k) = h.name[static_cast<std::size_t>(k - 1)];
        r.tdbspeed(k) = h.speed(k);
        if (static_cast<std::size_t>(k) <= fact.size()) r.tdbfact(k) = fact(k);
        if (static_cast<std::size_t>(k) <= eqarg.size()) r.tdbeqarg(k) = eqarg(k);
        for (int i = 1; i <= n; ++i) {
            r.tdbamp(i, k) = h.amp(i, k);
            r.tdbphase(i, k) = h.pha(i, k);
        }
    }
    // Compiled just for a record that has velocity constants, so the level-only record needs no
    // such fields. The arrays are sized even when the setup returned no velocities, and then hold
    // zeros.
    if constexpr (requires { r.tdbuamp; }) {
        for (mat1<float>* a : {&r.tdbuamp, &r.tdbuphase, &r.tdbvamp, &r.tdbvphase})
            a->resize(static_cast<std::size_t>(n), static_cast<std::size_t>(nc), 0.0f);
        if (h.vel)
            for (int k = 1; k <= nc; ++k)
                for (int i = 1; i <= n; ++i) {
                    r.tdbuamp(i, k) = h.uamp(i, k);
                    r.tdbuphase(i, k) = h.upha(i, k);
                    r.tdbvamp(i, k) = h.vamp(i, k);
                    r.tdbvphase(i, k) = h.vpha(i, k);
                }
    }
}

// One series of a boundary against the run: a warning when it starts after
// the run's start or ends before its end.
void series_cover(std::string_view what, int s, std::string_view file, std::string_view path,
                  const vec1<float>& times, int n, float start_hrs, float end_hrs) {
    // A boundary without a curve, such as one with a constant level, has nothing to compare and is
    // passed over.
    if (n < 1 || times.size() < static_cast<std::size_t>(n)) return;
    const float first = times(1), last = times(n);
    // The tolerance grows with the run's end time but does not fall below 0.0001 h: an end at 5000
    // h allows 0.5 h. It absorbs the rounding of times held as floats.
    const float tol = 1.0e-4f * std::max(1.0f, std::fabs(end_hrs));
    if (first <= start_hrs + tol && last >= end_hrs - tol) return;
    std::string name(text_trimmed(file));
    // One HDF5 file can hold many series, so its name alone would not tell which one is meant.
    if (input_file_kind(name) == file_kind::h5) name += ", path " + std::string(text_trimmed(path));
    diag_warning("Boundary series does not cover the run: " + name,
                 "  " + std::string(what) + " of boundary " + std::to_string(s),
                 "  Series (hrs): " + number_text(first) + " to " + number_text(last) +
                     ", run (hrs): " + number_text(start_hrs) + " to " + number_text(end_hrs),
                 "  Before its first time its first value is held, after its last time its last value");
}

// The water-level or velocity solution of a parent against the run: one
// that ends before the run ends stops it now, with both times; one that
// starts after the run's start is named in a warning (its first snapshot is
// held until then).
void parent_cover(const parent_sim& p, bool vel, float start_hrs, float end_hrs) {
    float first = 0.0f, last = 0.0f;
    std::string name(text_trimmed(vel ? p.pvelfile : p.pwsefile));
    if (input_file_kind(name) == file_kind::h5)
        name += ", path " + std::string(text_trimmed(vel ? p.pvelpath : p.pwsepath));
    const std::string what = std::string(vel ? "  Velocities" : "  Water levels") + " of parent simulation " +
                             std::string(text_trimmed(p.ctlfile));
    // The times span must be found before either end can be compared; a solution without records
    // stops the run here.
    if (!parent_solution_span(p, vel, first, last))
        diag_error("The parent solution holds no records: " + name, what);
    // The two ends are treated differently: a solution that stops short ends the run, beyond a
    // fixed tolerance, while a late start below gives just a warning.
    if (last < end_hrs - parent_hold_tolerance)
        diag_error(
            "The parent solution ends before the run: " + name, what,
            "  Parent's last time (hrs): " + number_text(last) + ", run ends (hrs): " + number_text(end_hrs));
    const float tol = 1.0e-4f * std::max(1.0f, std::fabs(end_hrs));
    if (first > start_hrs + tol)
        diag_warning("Boundary series does not cover the run: " + name, what,
                     "  Series (hrs): " + number_text(first) + " to " + number_text(last) +
                         ", run (hrs): " + number_text(start_hrs) + " to " + number_text(end_hrs),
                     "  Before its first time its first value is held");
}

}  // namespace

// Call this after the boundaries are initialised, because the times compared here are read there.
// Kinds without a series of their own fall to the last, empty case.
void bnd_series_coverage(const bnd_state& bs, float start_hrs, float end_hrs) {
    bnd_each_string(
        bs,
        bnd_overload{
            [&](const bnd_flux& r, int s) {
                // In the other modes the discharge is a constant and no curve was read.
                if (r.qmode == 2)
                    series_cover("Discharge", s, r.qfile, r.qpath, r.ctimes, r.ncurve, start_hrs, end_hrs);
            },
            [&](const bnd_wse& r, int s) {
                series_cover("Water level", s, r.wsefile, r.wsepath, r.ctimes, r.ncurve, start_hrs, end_hrs);
            },
            [&](const bnd_mwse& r, int s) {
                series_cover("Water levels", s, r.wsefile, r.wsepath, r.ctimes, r.ncurve, start_hrs, end_hrs);
            },
            [&](const bnd_mwsevel& r, int s) {
                series_cover("Water levels", s, r.wsefile, r.wsepath, r.ctimes, r.ncurve, start_hrs, end_hrs);
                series_cover("Velocities", s, r.velfile, r.velpath, r.vtimes, r.nvcurve, start_hrs, end_hrs);
            },
            [](const auto&, int) {},
        });
    // Nested boundaries are checked through their parents, so a parent shared by several strings
    // is reported once. Velocities are checked just for a parent that supplies them.
    for (const parent_sim& p : bs.parsim) {
        parent_cover(p, false, start_hrs, end_hrs);
        if (p.pvel) parent_cover(p, true, start_hrs, end_hrs);
    }
}

namespace {

// A cross-shore string on a mesh: its balances run along the rows of a
// Cartesian (or telescoping) grid, which a mesh does not have.
[[noreturn]] void xshore_on_mesh(const grid_geom& g, const bnd_xshore& r) {
    // The message names the card as it was written, or the usual card name when the record holds
    // none.
    diag_error("Cross-shore boundary condition not supported", "  The grid is a mesh: " + g.grid_file,
               "  " + (r.card.empty() ? std::string("CROSS-SHORE_CELLSTRING") : r.card),
               "  A cross-shore boundary needs a Cartesian or telescoping grid; on a mesh give the side a "
               "wall or a water-level boundary");
}

}  // namespace

void bnd_init(const grid_geom& g, const std::vector<node_str>& nodestr, const flow_ctrl& fc, bnd_state& bs) {
    // The card values are resolved first, with the start date and grid angle, because the steps
    // below work on the resolved records.
    bnd_cards_resolve(fc.start_date[0], fc.start_jday, g.grid_angle, bs);
    const double start_day = fc.start_jday;
    // Merging before the strings are read means the files of a dropped duplicate are not opened.
    merge_mwse_strings(bs);
    old_tidal_cards(bs);
    // The strings whose forcing the cards and their files give; nested and
    // tidal-database strings follow their parents and databases below.
    bnd_each_string(bs, bnd_overload{
                            [&](bnd_flux& r) { flux_init(g, nodestr, start_day, r); },
                            [&](bnd_tide& r) { tide_init(g, nodestr, r); },
                            [&](bnd_wse& r) { wse_init(g, nodestr, start_day, r); },
                            [&](bnd_mwse& r) { mwse_init(g, nodestr, start_day, r); },
                            [&](bnd_mwsevel& r) { mwsevel_init(g, nodestr, start_day, r); },
                            [&](bnd_xshore& r) {
                                // The mesh test comes before the string is read, so the run stops
                                // with the reason and not with a later failure along the way.
                                if (g.ncells_poly > 0) xshore_on_mesh(g, r);
                                xshore_init(g, nodestr, r);
                            },
                            [](bnd_nestwse&) {},
                            [](bnd_nestwsevel&) {},
                            [](bnd_tdbwse&) {},
                            [](bnd_tdbwsevel&) {},
                        });
    // Nested boundaries: their parents, then their strings and stencils.
    nest_parents_init(g, start_day, bs);
    // A nested string needs its cells and map positions before the stencils are built, and the
    // parents must already be set up by then.
    const auto nested = [&](auto& r) {
        bid_read(g, nodestr, r);
        cell_positions(g, r);
    };
    for (bnd_nestwse& r : bs.nesthstr) nested(r);
    for (bnd_nestwsevel& r : bs.nesthvstr) nested(r);
    nest_bnd_init(g, bs);
    // Tidal databases: a level-and-velocity boundary on a database without
    // velocities is refused before any database is read.
    for (const bnd_tdbwsevel& r : bs.tdbhvstr) tdb_velocity_check(r);
    // One constituent table for the start year serves every database string. The view below is
    // built from its arrays, so the table has to stay in place until the last string is done.
    const tide_table tt = tide_const_table(fc.start_date[0]);
    const tdb_table_view table{tt.name, tt.speed, tt.fact, tt.eqarg};
    for (bnd_tdbwse& r : bs.tdbhstr) {
        bid_read(g, nodestr, r);
        cell_positions(g, r);
        // The correction array is sized here whatever the string's length, unlike that of the
        // tidal and single-level strings.
        for (vec1<float>* a : {&r.wsebnd, &r.wsecorbnd, &r.wse0}) zeros(*a, r.nbcells);
        // The setup hands back an angle, which a level-only boundary has no use for.
        float unused = 0.0f;
        tdb_setup(g, table, false, r, unused);
    }
    for (bnd_tdbwsevel& r : bs.tdbhvstr) {
        bid_read(g, nodestr, r);
        cell_positions(g, r);
        for (vec1<float>* a : {&r.wse0, &r.wsecorbnd, &r.wsebnd, &r.ubnd0, &r.ubnd, &r.vbnd0, &r.vbnd})
            zeros(*a, r.nbcells);
        // The angle starts as the grid angle in radians and is passed by reference, so the setup
        // can replace it.
        r.tdbangle = g.grid_angle * deg2rad_f;
        tdb_setup(g, table, true, r, r.tdbangle);
    }
    // The parent grids and meshes served only the stencils.
    nest_release(bs);
    // The last two steps look across the strings of every kind, so each string must have its final
    // cells and faces by now.
    bnd_shared_faces_check(g, bs);
    bnd_ghost_lists(g, bs);
}

}  // namespace qel
