#pragma once
// The boundary module's state: one growable list of records per boundary
// kind, the parent simulations of nested boundaries, the ghost-cell lists of
// every open boundary string and the closed grid edges.
//
// The kinds, their records and lists and what their strings hold stand in
// one table, bnd_kinds.hpp, with the visitors every consumer loops through.
//
// Records are filled by the boundary cards and blocks in card-file order and
// completed (cells, per-cell arrays) by the boundary initialisation. Lists
// are 1-based; a list's size is its count of strings. Plain records: no
// out-of-line code.
#include <memory>
#include <string>
#include <vector>

#include "control/array1.hpp"
#include "grid/proj_record.hpp"

namespace qel {

// Boundary kinds, by the code a ghost list carries (none: no kind yet).
enum class bnd_kind : int {
    none = 0,
    flux = 1,        // discharge
    tide = 2,        // tidal constituents, harmonics or a tidal station
    wse = 3,         // single water level
    mwse = 4,        // water level per cell
    mwsevel = 5,     // water level and velocity per cell
    xshore = 6,      // cross-shore
    nestwse = 7,     // water level from a parent simulation
    nestwsevel = 8,  // water level and velocity from a parent simulation
    tdbwse = 9,      // water level from a tidal database
    tdbwsevel = 10,  // water level and velocity from a tidal database
};

// The count of strings (records) in a list.
template <class R>
int bnd_count(const vec1<R>& list) {
    return static_cast<int>(list.size());
}

// One open boundary string of any kind: its active cells and, for each, the
// face toward the ghost cell outside the boundary.
struct bnd_ghost {
    bnd_kind bkind = bnd_kind::none;
    int nbcells = 0;
    vec1<int> bcells;  // (nbcells)
    vec1<int> bfaces;  // (nbcells)
};
using bnd_string = bnd_ghost;

// String types of a boundary record: the cells are named by a string of
// input-grid cells or by a string of mesh nodes.
enum : int { bnd_cellstring = 1, bnd_nodestring = 2 };

// "Not given" of directions, parent start times and block values.
inline constexpr float bnd_unset = -999.0f;

// Every boundary record starts with the string it acts on: idcs, strtype,
// bidfile, bidpath (read by bid_read into nbcells, bcells, bfaces).

// A flux boundary (kind 1).
struct bnd_flux {
    int idcs = 0;         // string id
    int strtype = 0;      // bnd_cellstring or bnd_nodestring
    int qmode = 0;        // 1 constant discharge, 2 discharge curve
    std::string bidfile;  // boundary-ID file
    std::string bidpath;  // string path (or id) inside it
    std::string name;  // the NAME of its boundary block (blank: none)
    int nbcells = 0;
    vec1<int> bcells;          // (nbcells)
    vec1<int> bfaces;          // (nbcells)
    int ncurve = 0;            // points of the discharge curve
    int icurve = 0;            // curve interval of the last evaluation
    float convcoef = 0.0f;     // exponent of the depth in the distribution weights, 0.5..1
    float qangle = 0.0f;       // inflow direction, grid degrees; bnd_unset: normal to the boundary
    float qangle_card = 0.0f;  // the card's direction (degrees from north); bnd_unset: none
    float qtotal = 0.0f;       // discharge at the current time (m^3/s, inflow positive)
    float qconst = 0.0f;       // constant discharge, card units until initialisation
    vec1<float> ctimes;        // (ncurve) hours
    vec1<float> cvalues;       // (ncurve)
    int qunits = 0;            // 0 m^3/s per cell, 1 m^3/s, 2 ft^3/s per boundary, 3 ft^3/s per cell
    int torder = 0;            // temporal interpolation order 1..3
    int tswidth = 0;           // time-smoothing width 0..9
    int tsiter = 0;            // time-smoothing iterations 0..3
    std::string qfile;         // discharge curve file
    std::string qpath;         // path of the curve inside qfile
};

// A tidal boundary from constituents, harmonics or a tidal station (kind 2).
struct bnd_tide {
    int idcs = 0;
    int strtype = 0;
    int nbcells = 0;
    std::string bidfile;
    std::string bidpath;
    std::string name;  // the NAME of its boundary block (blank: none)
    vec1<int> bcells;
    vec1<int> bfaces;
    bool nodalcor = false;  // nodal factors and equilibrium arguments applied
    // The card that last switched the corrections on ("TIDAL_CORRECTIONS,
    // line 9 of case.qecards"); blank when a block or the defaults did.
    std::string nodalcor_card;
    std::string tstation;   // tidal station name
    int nconst = 0;
    vec1<float> tcamp;         // (nconst) amplitudes, m
    vec1<float> tcspeed;       // (nconst) speeds, rad/h
    vec1<float> tcphase;       // (nconst) phases, rad
    vec1<float> tcfact;        // (nconst) nodal factors
    vec1<float> tceqarg;       // (nconst) equilibrium arguments, rad
    vec1<std::string> tcname;  // (nconst) constituent names (blank for harmonics)
    float incang = 0.0f;       // incident direction, grid radians; bnd_unset: none
    float incang_card = 0.0f;  // the card's direction (degrees from north); bnd_unset: none
    mat1<float> tcphlag;       // (nbcells, nconst) phase lag from the incident direction
    float wsegradx = 0.0f, wsegrady = 0.0f;
    float wseoff = 0.0f;                            // water-level offset, m
    vec1<float> wse0, wsebnd, wsegcell, wsecorbnd;  // (nbcells)
    bool wsecor = false;                            // water-level forcing correction
};

// A single water-level boundary: a constant or one curve (kind 3).
struct bnd_wse {
    int idcs = 0;
    int strtype = 0;
    std::string bidfile;
    std::string bidpath;
    std::string name;  // the NAME of its boundary block (blank: none)
    int nbcells = 0;
    vec1<int> bcells;
    vec1<int> bfaces;
    int ncurve = 0;  // 0: the constant wseconst
    int icurve = 0;
    float wseconst = 0.0f;                             // m
    float wseoff = 0.0f;                               // m
    float wsegradx = 0.0f, wsegrady = 0.0f;            // gradients along the grid axes
    float wsegradx_card = 0.0f, wsegrady_card = 0.0f;  // the card's gradients (east, north)
    vec1<float> wse0, wsebnd, wsegcell, wsecorbnd;     // (nbcells)
    vec1<float> ctimes, cvalues;                       // (ncurve) hours, m
    int torder = 0;                                    // 1..3, 0 for a constant level
    int tswidth = 0;                                   // 0..9
    int tsiter = 0;                                    // 0..10
    std::string wsefile;
    std::string wsepath;
    bool wsecor = false;
};

// One water-level series per boundary cell (kind 4).
struct bnd_mwse {
    int idcs = 0;
    int strtype = 0;
    std::string bidfile;
    std::string bidpath;
    std::string name;  // the NAME of its boundary block (blank: none)
    int nbcells = 0;
    vec1<int> bcells;
    vec1<int> bfaces;
    int ncurve = 0;
    int icurve = 0;
    float wseoff = 0.0f;
    vec1<float> wsebnd, wse0;  // (nbcells)
    vec1<float> ctimes;        // (ncurve) hours
    mat1<float> cvalues;       // (ncurve, nbcells) m
    int torder = 0;
    int tsiter = 0;
    int tswidth = 0;
    int ssiter = 0;  // space smoothing along the string
    int sswidth = 0;
    std::string wsefile;
    std::string wsepath;
};

// One water-level and one velocity series per boundary cell (kind 5).
struct bnd_mwsevel {
    int idcs = 0;
    int strtype = 0;
    std::string bidfile;
    std::string bidpath;
    std::string name;  // the NAME of its boundary block (blank: none)
    int nbcells = 0;
    vec1<int> bcells;
    vec1<int> bfaces;
    int ncurve = 0, icurve = 0;
    float wseoff = 0.0f;
    vec1<float> wsebnd, wse0;  // (nbcells)
    int nvcurve = 0, ivcurve = 0;
    vec1<float> ubnd, ubnd0;       // (nbcells) m/s
    vec1<float> vbnd, vbnd0;       // (nbcells) m/s
    vec1<float> ctimes;            // (ncurve) hours
    mat1<float> cvalues;           // (ncurve, nbcells) m
    vec1<float> vtimes;            // (nvcurve) hours
    mat1<float> uvalues, vvalues;  // (nvcurve, nbcells) m/s
    int torder = 0, vtorder = 0;
    int tswidth = 0, tsiter = 0;
    int vtswidth = 0, vtsiter = 0;
    int ssiter = 0, sswidth = 0;
    int vssiter = 0, vsswidth = 0;
    std::string wsefile, wsepath;
    std::string velfile, velpath;
};

// A cross-shore boundary (kind 6; older card form only).
struct bnd_xshore {
    int idcs = 0;
    int strtype = 0;
    std::string bidfile;
    std::string bidpath;
    std::string name;  // the NAME of its boundary block (blank: none)
    std::string card;  // the card and its place: "CROSS-SHORE_CELLSTRING at line 5 of case.qecards"
    int nbcells = 0;
    vec1<int> bcells;             // (nbcells)
    vec1<int> bfaces;             // (nbcells)
    vec1<float> xswse, xsu, xsv;  // (nbcells)
};

// Interpolation coefficients from parent points to boundary cells: per cell
// the number of points used and their indices, and their weights.
struct nest_coef {
    mat1<int> index;     // (nintp + 1, nbcells)
    mat1<float> weight;  // (nintp, nbcells)
};

// Water level from a parent simulation (kind 7).
struct bnd_nestwse {
    int idcs = 0;
    int strtype = 0;
    std::string bidfile;
    std::string bidpath;
    std::string name;  // the NAME of its boundary block (blank: none)
    int nbcells = 0;
    vec1<int> bcells;
    vec1<int> bfaces;
    vec1<float> xbnd, ybnd;  // (nbcells) cell positions, grid projection
    int torder = 0;
    vec1<float> wsetimes;  // (torder + 1)
    float wseoff = 0.0f;
    vec1<float> wse0, wsebnd;  // (nbcells)
    mat1<float> wsesnap;       // (nbcells, torder + 1)
    int nintp = 0;             // parent points per cell: 4 this model, 3 ADCIRC
    nest_coef intpcoef;
    bool wseout = false;  // write the boundary levels as a series
    std::string wseoutfile;
    int iparent = 0;  // index in parsim
};

// Water level and velocity from a parent simulation (kind 8).
struct bnd_nestwsevel {
    int idcs = 0;
    int strtype = 0;
    std::string bidfile;
    std::string bidpath;
    std::string name;  // the NAME of its boundary block (blank: none)
    int nbcells = 0;
    vec1<int> bcells;
    vec1<int> bfaces;
    vec1<float> xbnd, ybnd;
    int torder = 0;
    int vtorder = 0;
    float wseoff = 0.0f;
    vec1<float> wse0, wsebnd;
    mat1<float> wsesnap;  // (nbcells, torder + 1)
    vec1<float> ubnd0, ubnd;
    mat1<float> usnap;  // (nbcells, vtorder + 1)
    vec1<float> vbnd0, vbnd;
    mat1<float> vsnap;     // (nbcells, vtorder + 1)
    vec1<float> wsetimes;  // (torder + 1)
    vec1<float> veltimes;  // (vtorder + 1)
    int nintp = 0;
    nest_coef intpcoef;
    bool wseout = false;
    bool velout = false;
    std::string wseoutfile;
    std::string veloutfile;
    int iparent = 0;
};

// Water level from a tidal database (kind 9).
struct bnd_tdbwse {
    int idcs = 0;
    int strtype = 0;
    std::string bidfile;
    std::string bidpath;
    std::string name;  // the NAME of its boundary block (blank: none)
    int nbcells = 0;
    vec1<int> bcells;
    vec1<int> bfaces;
    vec1<float> xbnd, ybnd;
    float wseoff = 0.0f;
    vec1<float> wsebnd, wsecorbnd, wse0;      // (nbcells)
    int nconst = 0;                           // constituents named on the block's card
    vec1<std::string> tdbcname;               // (nconst)
    int ntdbc = 0;                            // constituents taken from the database
    mat1<float> tdbamp;                       // (nbcells, ntdbc) m
    mat1<float> tdbphase;                     // (nbcells, ntdbc) rad
    vec1<float> tdbfact, tdbeqarg, tdbspeed;  // (ntdbc)
    vec1<std::string> tdbdbname;              // (ntdbc)
    std::string tdbname;                      // database name
    std::string tdbpath;                      // folder of the database files
    proj_record tdbproj;
    bool wseout = false;
    int ssiter = 0;
    int sswidth = 0;
    bool wsecor = false;
};

// Water level and velocity from a tidal database (kind 10).
struct bnd_tdbwsevel {
    int idcs = 0;
    int strtype = 0;
    std::string bidfile;
    std::string bidpath;
    std::string name;  // the NAME of its boundary block (blank: none)
    int nbcells = 0;
    vec1<int> bcells;
    vec1<int> bfaces;
    vec1<float> xbnd, ybnd;
    float wseoff = 0.0f;
    vec1<float> wse0, wsecorbnd, wsebnd;
    vec1<float> ubnd0, ubnd, vbnd0, vbnd;
    int nconst = 0;
    vec1<std::string> tdbcname;
    int ntdbc = 0;
    mat1<float> tdbamp, tdbuamp, tdbvamp;        // (nbcells, ntdbc)
    mat1<float> tdbphase, tdbuphase, tdbvphase;  // (nbcells, ntdbc) rad
    vec1<float> tdbfact, tdbeqarg, tdbspeed;     // (ntdbc)
    vec1<std::string> tdbdbname;
    std::string tdbname;
    std::string tdbpath;
    proj_record tdbproj;
    bool wseout = false;
    bool velout = false;
    int ssiter = 0;
    int sswidth = 0;
    float tdbangle = 0.0f;  // grid angle, rad
    bool wsecor = false;
};

class line_reader;

// The grid of a parent simulation of this model, in the grid's own frame
// (distances from its origin along its axes), as read from its grid file:
// every cell of the file, active or not, numbered as the solution files
// number them. Neighbour slots: 4 per cell (Cartesian) or 6 (telescoping),
// pside(s, c) the side 1..4 (north, east, south, west) of slot s.
struct parent_grid {
    int pncells = 0;
    int pnactive = 0;
    int pmaxfaces = 0;
    vec1<float> px, py;    // (pncells) cell centres
    vec1<float> pdx, pdy;  // (pncells) cell sizes along I and J
    mat1<int> pnbr;        // (pmaxfaces, pncells) neighbour cell, 0 none
    mat1<int> pside;       // (pmaxfaces, pncells)
    vec1<int> pncface;     // (pncells) slots in use
    vec1<int> pflag;       // (pncells) 1 active, 0 inactive
};

// How the start of a parent simulation was given.
enum : int { parent_start_none = 0, parent_start_date = 1, parent_start_offset = 2 };

// One parent simulation, shared by the nested boundaries naming its grid.
// Start day and hours are double: a day number in single precision is
// coarser than six minutes.
struct parent_sim {
    int ptype = 0;      // 1 this model, 2 ADCIRC
    bool pvel = false;  // velocities needed (a kind-8 boundary names it)
    int porder = 0;     // largest water-level order of its boundaries
    int pvorder = 0;    // largest velocity order of its kind-8 boundaries
    int nwsesnap = 0;
    int nvelsnap = 0;
    float ptscale = 0.0f;        // parent solution time to hours
    double pstartday = 0.0;      // parent start, day number; bnd_unset: not given
    double pstarthrs = 0.0;      // parent start after the run start, h; bnd_unset: not given
    int pstart_given = 0;        // parent_start_none/date/offset: which of the two the cards gave
    vec1<float> ptimes;          // (porder + 1)
    vec1<float> pvtimes;         // (pvorder + 1)
    mat1<float> pwsesnap;        // (npts, porder + 1)
    mat1<float> pusnap, pvsnap;  // (npts, pvorder + 1)
    int npts = 0;
    std::string ctlfile;    // parent control (card) file
    std::string pgridfile;  // parent grid file: the key of sharing
    std::string pwsefile, pwsepath;
    std::string pvelfile, pvelpath;
    std::string pgridpath;
    bool ptel = false;
    proj_record pproj;
    int pncells = 0;
    int pnface = 0;
    float pxorig = 0.0f, pyorig = 0.0f;
    float pangle = 0.0f;
    int pnelem = 0;
    mat1<int> pelem;     // (3, pnelem)
    vec1<float> px, py;  // (npts) parent points, model projection
    std::string pcelltypes;  // CellTypes path of a model-data parent grid
    parent_grid pgrid;       // this model's parent: its grid until the coefficients are built
    // Snapshot windows: snapshots read so far (the step number of the
    // last), and whether the solution file has no snapshot after the window.
    int pcount_wse = 0, pcount_vel = 0;
    bool pend_wse = false, pend_vel = false;
    // An ADCIRC parent's solution files, open for the whole run.
    std::shared_ptr<line_reader> pwse_in, pvel_in;
};

// A boundary string as a card or block named it, so that a second boundary
// on the same string is refused: its type, file, id (or path inside a
// model-data file) and the card that named it ("CELLSTRING at line 3 of
// case.qecards"), with the older card's kind where two older cards may share
// a string (multiple water levels merged into levels and velocities).
struct bnd_string_use {
    int strtype = 0;
    std::string file;  // the file as the card resolved it, made absolute where it exists
    int id = 0;
    std::string path;  // the path inside a model-data file (blank otherwise)
    std::string place;
    bnd_kind older = bnd_kind::none;  // mwse or mwsevel for those older cards
};

struct bnd_state {
    float veldamp = 0.0f;  // velocity damping of water-level boundaries, 0..100
    int nbndstr = 0;
    vec1<bnd_ghost> bndstr;  // every open boundary string, in kind order
    // Closed-boundary faces: active cell and face whose ghost neighbour
    // belongs to no open boundary string, by cell and then face.
    int nwallfaces = 0;
    vec1<int> wallcells;  // (nwallfaces)
    vec1<int> wallfaces;  // (nwallfaces)
    // Older tidal cards: a cell string waits for its constituent block
    // (tide_pending), or a block waits for its cell string (tide_first).
    bool tide_pending = false;
    bool tide_first = false;
    // The strings of each kind (the table of bnd_kinds.hpp names the list of
    // each kind).
    vec1<bnd_flux> qstr;
    vec1<bnd_tide> tidestr;
    vec1<bnd_wse> hstr;
    vec1<bnd_mwse> mhstr;
    vec1<bnd_mwsevel> mhvstr;
    vec1<bnd_xshore> xshstr;
    vec1<bnd_nestwse> nesthstr;
    vec1<bnd_nestwsevel> nesthvstr;
    vec1<bnd_tdbwse> tdbhstr;
    vec1<bnd_tdbwsevel> tdbhvstr;
    int nparsim = 0;
    vec1<parent_sim> parsim;
    // Set once the card values that depend on other modules' cards (start
    // year, parent start offsets, directions in the grid frame) are resolved.
    bool cards_resolved = false;
    // A run from its own hot start: the nested boundaries' series files keep
    // their records from before the first one the run writes.
    bool nest_series_continue = false;
    // Every string a boundary card or block has named, in card-file order.
    std::vector<bnd_string_use> string_uses;
};

}  // namespace qel
