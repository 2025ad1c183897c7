// Boundary initialisation: strings read into cells and faces, forcing in
// model units, per-cell data, and the open-boundary ghost lists with the
// closed-boundary faces that remain.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <utility>
#include <vector>

#include "boundary/bnd_ghost.hpp"
#include "boundary/boundary_cards.hpp"
#include "boundary/boundary_hooks.hpp"
#include "boundary/tide_table.hpp"
#include "boundary_test_support.hpp"
#include "hydro/hydro_settings.hpp"
#include "support/test_grids.hpp"

namespace qel {
namespace {

using bndtest::fatal_text;
using bndtest::temp_dir;

// 4 x 3 cells of 10 m; faces 1 north, 2 east, 3 south, 4 west. Cell k of
// the grid is input cell k. Bed deepening towards the east: zb = -i.
struct init_case {
    temp_dir dir;
    grid_geom g = testgrid::cart_grid({.nx = 4, .ny = 3});
    std::vector<node_str> nodestr;
    flow_ctrl fc;
    bnd_state bs;
    std::string bid;

    init_case() {
        for (int c = 1; c <= g.ncells; ++c) g.zb(c) = -static_cast<float>((c - 1) % 4 + 1);
        g.ncells_full = g.ncells;
        g.cell_id.assign(static_cast<std::size_t>(g.ncells), 0);
        for (int c = 1; c <= g.ncells; ++c) g.cell_id(c) = c;
        g.full2act.assign(static_cast<std::size_t>(g.ncells), 0);
        for (int c = 1; c <= g.ncells; ++c) g.full2act(c) = c;
        fc.start_date = {2000, 1, 1, 0, 0, 0};
        fc.start_jday = 36526.0;  // 2000-01-01
        // String 1: west column, 2: east column, 3: east column top down.
        bid = dir.write("str.bid", "3\n3\n1 5 9\n3\n4 8 12\n3\n12 8 4\n");
    }
    template <class Rec>
    void on(Rec& r, int id) {
        r.bidfile = bid;
        r.idcs = id;
        r.strtype = bnd_cellstring;
    }
    bnd_flux& flux(int id) {
        bs.qstr.resize(bs.qstr.size() + 1);
        bnd_flux& r = bs.qstr(bnd_count(bs.qstr));
        on(r, id);
        r.qangle_card = bnd_unset;
        r.qmode = 1;
        r.qunits = 1;
        return r;
    }
    bnd_wse& wse(int id) {
        bs.hstr.resize(bs.hstr.size() + 1);
        bnd_wse& r = bs.hstr(bnd_count(bs.hstr));
        on(r, id);
        return r;
    }
    bnd_tide& tide(int id) {
        bs.tidestr.resize(bs.tidestr.size() + 1);
        bnd_tide& r = bs.tidestr(bnd_count(bs.tidestr));
        on(r, id);
        r.incang_card = bnd_unset;
        return r;
    }
    void init() { bnd_init(g, nodestr, fc, bs); }
};

std::vector<std::pair<int, int>> pairs(int n, const vec1<int>& a, const vec1<int>& b) {
    std::vector<std::pair<int, int>> p;
    for (int k = 1; k <= n; ++k) p.emplace_back(a(k), b(k));
    return p;
}

TEST(BoundaryInit, FluxUnitsGiveCubicMetresPerSecondForTheWholeString) {
    struct unit_case {
        int qunits;
        float factor;
    };
    for (const unit_case u : {unit_case{0, 3.0f}, unit_case{1, 1.0f}, unit_case{2, 0.028316848f},
                              unit_case{3, 3.0f * 0.028316848f}}) {
        init_case k;
        bnd_flux& r = k.flux(1);
        r.qunits = u.qunits;
        r.qconst = 2.0f;
        k.init();
        EXPECT_FLOAT_EQ(k.bs.qstr(1).qconst, 2.0f * u.factor) << "units " << u.qunits;
    }
}

TEST(BoundaryInit, FluxCurveIsScaledOrderLimitedAndSmoothedWithAnOddWidth) {
    init_case k;
    bnd_flux& r = k.flux(1);
    r.qmode = 2;
    r.qunits = 0;
    r.torder = 3;
    r.tsiter = 1;
    r.tswidth = 2;
    r.qfile = k.dir.write("q.xys", "XYS 1 3\n0 1\n1 4\n2 1\n");
    k.init();
    const bnd_flux& q = k.bs.qstr(1);
    ASSERT_EQ(q.ncurve, 3);
    EXPECT_EQ(q.torder, 2);
    EXPECT_EQ(q.tswidth, 3);  // raised to odd and kept
    // Centred mean of width 3 in the middle, ends fixed; times 3 cells.
    EXPECT_FLOAT_EQ(q.cvalues(1), 3.0f);
    EXPECT_FLOAT_EQ(q.cvalues(2), 6.0f);
    EXPECT_FLOAT_EQ(q.cvalues(3), 3.0f);

    init_case two;
    bnd_flux& r2 = two.flux(1);
    r2.qmode = 2;
    r2.torder = 3;
    r2.qfile = two.dir.write("q.xys", "XYS 1 2\n0 1\n1 4\n");
    two.init();
    EXPECT_EQ(two.bs.qstr(1).torder, 1);
}

TEST(BoundaryInit, InflowDirectionIsAgainstTheOutwardFaceUnlessGiven) {
    init_case k;
    k.flux(1);  // west face, side 4: inflow along +x, 0 degrees
    k.flux(2);  // east face, side 2: 180 degrees
    k.init();
    EXPECT_FLOAT_EQ(k.bs.qstr(1).qangle, 0.0f);
    EXPECT_FLOAT_EQ(k.bs.qstr(2).qangle, 180.0f);
    // given on the card: kept (a case of its own, as two boundaries on the
    // east cells would be refused)
    init_case given;
    given.flux(2).qangle_card = 30.0f;
    given.init();
    EXPECT_FLOAT_EQ(given.bs.qstr(1).qangle, 60.0f);  // 90 - 30 on an unturned grid
}

TEST(BoundaryInit, TidalPhaseLagsFollowTheLongWaveFromTheReferenceCell) {
    init_case k;
    bnd_tide& r = k.tide(2);  // east column: depths 4 m below offset 0
    r.nconst = 1;
    r.tcspeed.assign(1, 0.5f);
    r.tcamp.assign(1, 1.0f);
    r.tcphase.assign(1, 0.0f);
    r.tcname.assign(1, "M2");
    r.tcfact.assign(1, 1.0f);
    r.tceqarg.assign(1, 0.0f);
    r.incang_card = 0.0f;  // card direction 0: the grid's +y on an unturned grid
    r.wsecor = true;
    r.wsegradx = 0.0f;
    r.wsegrady = 0.01f;
    k.init();
    const bnd_tide& t = k.bs.tidestr(1);
    ASSERT_EQ(t.nbcells, 3);
    const int c0 = t.bcells(1);  // nbcells / 2
    const float celerity = std::sqrt(9.81f * 4.0f);
    for (int j = 1; j <= 3; ++j) {
        const float dy = k.g.y(t.bcells(j)) - k.g.y(c0);
        EXPECT_NEAR(t.wsegcell(j), 0.01f * dy, 1e-6f);
        EXPECT_NEAR(t.tcphlag(j, 1), 0.5f * dy / (celerity * 3600.0f), 1e-9f);
    }
    EXPECT_TRUE(t.wsecor);
    EXPECT_EQ(t.wsecorbnd.size(), 3u);
}

TEST(BoundaryInit, TidalIncidentDirectionOverDryBedEndsTheRun) {
    init_case k;
    bnd_tide& r = k.tide(1);
    r.nconst = 0;
    r.incang_card = 90.0f;
    r.wseoff = -5.0f;  // below the bed of every cell
    EXPECT_NE(fatal_text([&] {
                  k.init();
              }).find("ERROR: Tidal boundary with an incident direction has no water depth"),
              std::string::npos);
}

TEST(BoundaryInit, ShortStringsSwitchTheForcingCorrectionOff) {
    init_case k;
    k.bid = k.dir.write("two.bid", "1\n2\n2 3\n");  // two south faces
    bnd_wse& r = k.wse(1);
    r.wsecor = true;
    r.wsegradx_card = 0.1f;
    k.init();
    const bnd_wse& w = k.bs.hstr(1);
    EXPECT_FALSE(w.wsecor);
    EXPECT_TRUE(w.wsecorbnd.empty());
    // Reference cell of a two-cell string: its first cell.
    EXPECT_FLOAT_EQ(w.wsegcell(1), 0.0f);
}

TEST(BoundaryInit, CrossShoreStringStartsAtItsDeeperEnd) {
    struct xs_case {
        const char* name;
        std::string bid;
        std::vector<int> cells;
    };
    const std::vector<xs_case> cases = {
        {"north row, west end shallower", "1\n4\n9 10 11 12\n", {12, 11, 10, 9}},
        {"north row from the east", "1\n4\n12 11 10 9\n", {12, 11, 10, 9}},
        {"equal ends keep their order", "1\n3\n4 8 12\n", {4, 8, 12}},
    };
    for (const auto& c : cases) {
        init_case k;
        k.bid = k.dir.write("xs.bid", c.bid);
        k.bs.xshstr.resize(1);
        k.on(k.bs.xshstr(1), 1);
        k.init();
        const bnd_xshore& x = k.bs.xshstr(1);
        std::vector<int> got(x.bcells.begin(), x.bcells.end());
        EXPECT_EQ(got, c.cells) << c.name;
        for (int j = 1; j <= x.nbcells; ++j)
            EXPECT_GT(k.g.cell2cell(x.bfaces(j), x.bcells(j)), k.g.ncells) << c.name;
        EXPECT_EQ(x.xswse.size(), static_cast<std::size_t>(x.nbcells));
    }
}

TEST(BoundaryInit, CrossShoreStringOnPolygonalGridEndsTheRunNamingTheMeshAndTheCard) {
    init_case k;
    k.g.ncells_poly = 1;
    k.g.grid_file = "inlet.2dm";
    k.bs.xshstr.resize(1);
    k.on(k.bs.xshstr(1), 1);
    k.bs.xshstr(1).card = "CROSS-SHORE_CELLSTRING at line 7 of inlet.qecards";
    EXPECT_EQ(fatal_text([&] { k.init(); }),
              "ERROR: Cross-shore boundary condition not supported\n"
              "  The grid is a mesh: inlet.2dm\n"
              "  CROSS-SHORE_CELLSTRING at line 7 of inlet.qecards\n"
              "  A cross-shore boundary needs a Cartesian or telescoping grid; on a mesh give the side a "
              "wall or a water-level boundary");
}

TEST(BoundaryInit, OldConstituentBlockWithoutCellStringDropsOnlyItsOwnRecord) {
    init_case k;
    k.tide(1);
    k.tide(2);  // the block that waited in vain: no string read for it
    k.bs.tidestr(2).bidfile.clear();
    k.bs.tide_first = true;
    k.init();
    EXPECT_EQ(bnd_count(k.bs.tidestr), 1);
    EXPECT_EQ(k.bs.tidestr(1).nbcells, 3);

    init_case p;
    p.tide(1);
    p.bs.tide_pending = true;
    EXPECT_EQ(fatal_text([&] { p.init(); }),
              "ERROR: Missing tidal constituents for cell string\nTread= T  Tide_read=F");
}

TEST(BoundaryInit, LevelStringAlsoGivenWithVelocitiesIsMergedOnlyWhenFilePathAndTypeAgree) {
    init_case k;
    const std::string wse = k.dir.write("w.tsd", "\"a\" \"b\" 4 1 \"01/01/2000 00:00:00\"\n0 1 2 3\n");
    const std::string vel = k.dir.write("v.tsd", "\"a\" \"b\" 7 1 \"01/01/2000 00:00:00\"\n0 1 2 3 4 5 6\n");
    // the east cells: the same cells as the velocities' string would be
    // two boundaries on them
    const std::string other = k.dir.write("other.bid", "1\n3\n4 8 12\n");
    auto add_mwse = [&](const std::string& bidfile) {
        k.bs.mhstr.resize(k.bs.mhstr.size() + 1);
        bnd_mwse& r = k.bs.mhstr(bnd_count(k.bs.mhstr));
        k.on(r, 1);
        r.bidfile = bidfile;
        r.bidpath = "1";
        r.wsefile = wse;
    };
    add_mwse(k.bid);  // same string: dropped
    add_mwse(other);  // same path, another file: kept
    k.bs.mhvstr.resize(1);
    bnd_mwsevel& v = k.bs.mhvstr(1);
    k.on(v, 1);
    v.bidpath = "1";
    v.wsefile = wse;
    v.velfile = vel;
    k.init();
    ASSERT_EQ(bnd_count(k.bs.mhstr), 1);
    EXPECT_EQ(k.bs.mhstr(1).bidfile, other);
    const bnd_mwsevel& m = k.bs.mhvstr(1);
    ASSERT_EQ(m.nvcurve, 1);
    EXPECT_FLOAT_EQ(m.uvalues(1, 2), 3.0f);
    EXPECT_FLOAT_EQ(m.vvalues(1, 2), 4.0f);
    EXPECT_FLOAT_EQ(m.cvalues(1, 3), 3.0f);
}

TEST(BoundaryInit, PerCellSmoothingAlongTheStringNeedsAWidthAboveTwoOverTimeAboveZero) {
    struct smooth_case {
        int ssiter, sswidth, tsiter, tswidth;
        int sswidth_after, tswidth_after;
        float middle;  // value of the middle cell at the middle time
    };
    // Rows of the levels at three times for three cells: a spike at the centre.
    const std::vector<smooth_case> cases = {
        {1, 2, 0, 0, 2, 0, 9.0f},  // along the string: width 2 is off
        {1, 3, 0, 0, 3, 0, 3.0f},  // (0 + 9 + 0) / 3
        {0, 0, 1, 2, 0, 3, 3.0f},  // over time: width 2 used as 3
        {1, 4, 0, 0, 5, 0, 3.0f},  // width 4 used as 5, the window shrinking at the ends
    };
    for (const auto& c : cases) {
        init_case k;
        const std::string rows = "0 0 0 0\n3600 0 9 0\n7200 0 0 0\n";
        k.bs.mhstr.resize(1);
        bnd_mwse& r = k.bs.mhstr(1);
        k.on(r, 2);
        r.wsefile = k.dir.write("w.tsd", "\"a\" \"b\" 4 3 \"01/01/2000 00:00:00\"\n" + rows);
        r.ssiter = c.ssiter;
        r.sswidth = c.sswidth;
        r.tsiter = c.tsiter;
        r.tswidth = c.tswidth;
        k.init();
        const bnd_mwse& m = k.bs.mhstr(1);
        EXPECT_EQ(m.sswidth, c.sswidth_after) << c.sswidth;
        EXPECT_EQ(m.tswidth, c.tswidth_after) << c.tswidth;
        EXPECT_FLOAT_EQ(m.cvalues(2, 2), c.middle) << c.ssiter << " " << c.sswidth << " " << c.tswidth;
        EXPECT_EQ(m.wsebnd.size(), 3u);
    }
}

// ---- ghost lists and closed-boundary faces ----------------------------------

TEST(BoundaryGhosts, KindsInFixedOrderAndClosedFacesAreGhostFacesMinusOpenOnes) {
    init_case k;
    k.wse(2);   // east column, kind 3
    k.flux(1);  // west column, kind 1
    k.init();
    ASSERT_EQ(k.bs.nbndstr, 2);
    EXPECT_EQ(k.bs.bndstr(1).bkind, bnd_kind::flux);
    EXPECT_EQ(k.bs.bndstr(2).bkind, bnd_kind::wse);
    EXPECT_EQ(pairs(k.bs.bndstr(1).nbcells, k.bs.bndstr(1).bcells, k.bs.bndstr(1).bfaces),
              (std::vector<std::pair<int, int>>{{1, 4}, {5, 4}, {9, 4}}));
    // 14 ghost faces of a 4 x 3 grid, 6 of them open (west and east sides):
    // the faces of the north and south rows remain closed.
    const std::vector<std::pair<int, int>> walls = {{1, 3}, {2, 3},  {3, 3},  {4, 3},
                                                    {9, 1}, {10, 1}, {11, 1}, {12, 1}};
    EXPECT_EQ(pairs(k.bs.nwallfaces, k.bs.wallcells, k.bs.wallfaces), walls);
}

TEST(BoundaryGhosts, NoOpenStringLeavesEveryGhostFaceClosedAndTwiceListedStringsOneGhost) {
    init_case none;
    none.init();
    EXPECT_EQ(none.bs.nbndstr, 0);
    EXPECT_EQ(none.bs.nwallfaces, 14);
    // Corner cell 1 with both land faces: two entries, south before west.
    EXPECT_EQ(none.bs.wallcells(1), 1);
    EXPECT_EQ(none.bs.wallfaces(1), 3);
    EXPECT_EQ(none.bs.wallfaces(2), 4);

    // Two strings of the same cells are refused at set-up, naming a cell
    // and both strings; the ghost lists themselves mark a twice-listed
    // ghost once.
    init_case twice;
    twice.flux(2);
    twice.wse(3);  // the same cells top down
    const std::string text = fatal_text([&] { twice.init(); });
    EXPECT_NE(text.find("ERROR: Two boundaries on the same cells: cell 12 (column 4, row 3)"),
              std::string::npos)
        << text;
    EXPECT_NE(text.find("flux boundary 1: "), std::string::npos) << text;
    EXPECT_NE(text.find("wse boundary 1: "), std::string::npos) << text;
    bnd_ghost_lists(twice.g, twice.bs);
    EXPECT_EQ(twice.bs.nbndstr, 2);
    EXPECT_EQ(twice.bs.nwallfaces, 11);
}

TEST(BoundaryGhosts, BoundaryFaceWithoutNeighbourEndsTheRunNamingTheCell) {
    init_case k;
    k.g.cell_id(5) = 105;
    k.bs.qstr.resize(1);
    bnd_flux& r = k.bs.qstr(1);
    r.nbcells = 1;
    r.bcells.assign(1, 5);
    r.bfaces.assign(1, 4);
    k.g.cell2cell(4, 5) = 0;
    EXPECT_EQ(fatal_text([&] { bnd_ghost_lists(k.g, k.bs); }), "ERROR:  Problem at boundary cell: 105");
}

TEST(BoundaryGhosts, GhostCopyGivesEveryOpenGhostItsCellValueAndLeavesTheRest) {
    init_case k;
    k.flux(1);
    k.wse(2);
    k.init();
    vec1<float> f(static_cast<std::size_t>(k.g.ncells_total), -1.0f);
    for (int c = 1; c <= k.g.ncells; ++c) f(c) = static_cast<float>(c);
    bnd_ghost_copy(k.g, k.bs, f);
    int copied = 0;
    for (int s = 1; s <= k.bs.nbndstr; ++s)
        for (int j = 1; j <= k.bs.bndstr(s).nbcells; ++j) {
            const int c = k.bs.bndstr(s).bcells(j);
            EXPECT_EQ(f(k.g.cell2cell(k.bs.bndstr(s).bfaces(j), c)), static_cast<float>(c));
            ++copied;
        }
    EXPECT_EQ(copied, 6);
    for (int c = 1; c <= k.g.ncells; ++c) EXPECT_EQ(f(c), static_cast<float>(c));
    for (int j = 1; j <= k.bs.nwallfaces; ++j)
        EXPECT_EQ(f(k.g.cell2cell(k.bs.wallfaces(j), k.bs.wallcells(j))), -1.0f);
}

}  // namespace
}  // namespace qel

namespace qel {
namespace {

// Tidal-database boundaries take their constants at initialisation: the
// database read at the cells (here a two-triangle database in the ADCIRC
// format on geographic coordinates), the constituent matched with the table
// of the start year, phases in radians; the forcing update then sums them.
TEST(BoundaryInit, TidalDatabaseLevelsTakeTheirConstantsFromTheDatabase) {
    init_case k;
    k.dir.write("ec2001.grd", "square\n2 4\n1 0 0 10\n2 1 0 10\n3 1 1 10\n4 0 1 10\n1 3 1 2 3\n2 3 1 3 4\n");
    k.dir.write("ec2001.tdb",
                "1\n0.0001405189 1.0 0.0 M2\n4\n"
                "1 0.4 10.0\n0.1 0\n0.2 90\n2 0.4 10.0\n0.1 0\n0.2 90\n"
                "3 0.4 10.0\n0.1 0\n0.2 90\n4 0.4 10.0\n0.1 0\n0.2 90\n");
    // Cell centres in degrees inside the database's square.
    for (int c = 1; c <= k.g.ncells; ++c) {
        k.g.x(c) *= 0.02f;
        k.g.y(c) *= 0.02f;
    }
    k.g.xglobal = k.g.x;
    k.g.yglobal = k.g.y;
    k.g.grid_proj.hdatum = 1;
    k.g.grid_proj.hsystem = 0;
    k.g.grid_proj.hunits = 4;
    k.bs.tdbhstr.resize(k.bs.tdbhstr.size() + 1);
    bnd_tdbwse& r = k.bs.tdbhstr(1);
    k.on(r, 1);
    r.tdbname = "EC2001";
    r.tdbpath = k.dir.file("");
    r.tdbproj.hdatum = 1;
    r.tdbproj.hsystem = 0;
    r.tdbproj.hunits = 4;
    r.ssiter = r.sswidth = -999;
    k.init();
    ASSERT_EQ(r.ntdbc, 1);
    EXPECT_EQ(r.tdbdbname(1), "M2");
    EXPECT_NEAR(r.tdbspeed(1), 28.9841042f * 0.017453292f, 1e-5f);
    const tide_table t2000 = tide_const_table(2000);
    EXPECT_EQ(r.tdbfact(1), t2000.fact[0]);  // M2 of the start year
    EXPECT_NEAR(r.tdbeqarg(1), t2000.eqarg[0] * 0.017453292f, 1e-6f);
    for (int c = 1; c <= r.nbcells; ++c) {
        EXPECT_NEAR(r.tdbamp(c, 1), 0.4f, 1e-6f);
        EXPECT_NEAR(r.tdbphase(c, 1), 10.0f * 0.017453292f, 1e-6f);
    }
    flow_ctrl fc = k.fc;
    fc.timehrs = 2.0f;
    fc.ramp = 1.0f;
    fc.start_hrs_of_year = 0.0;
    bnd_update(k.g, fc, k.bs);
    const double arg = r.tdbspeed(1) * 2.0 + r.tdbeqarg(1) - r.tdbphase(1, 1);
    EXPECT_NEAR(r.wsebnd(2), r.tdbfact(1) * 0.4f * static_cast<float>(std::cos(arg)), 1e-5f);
}

// A level-and-velocity boundary on a database without velocities is refused
// before any database is read.
TEST(BoundaryInit, DatabaseWithoutVelocitiesIsRefusedForLevelAndVelocity) {
    for (const char* name : {"FES2004", "FES952", "LEPROVOST"}) {
        init_case k;
        k.bs.tdbhstr.resize(k.bs.tdbhstr.size() + 1);
        k.on(k.bs.tdbhstr(1), 1);
        k.bs.tdbhstr(1).tdbname = "EC2001";
        k.bs.tdbhstr(1).tdbpath = "/no/such/folder/";
        k.bs.tdbhvstr.resize(k.bs.tdbhvstr.size() + 1);
        k.on(k.bs.tdbhvstr(1), 2);
        k.bs.tdbhvstr(1).tdbname = name;
        const std::string text = fatal_text([&] { k.init(); });
        EXPECT_EQ(text.substr(0, text.find('\n')), "ERROR: Invalid Boundary Specified") << name;
        EXPECT_NE(text.find("  Cannot use the LEPROVOST, FES952 or FES2004 tidal databases"),
                  std::string::npos);
    }
}

}  // namespace
}  // namespace qel
