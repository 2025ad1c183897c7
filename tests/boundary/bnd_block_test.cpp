// Boundary blocks: the kind decided from the sub-blocks, the record copied
// from the block, parent simulations shared between nested boundaries, and
// the discharge, water-level and velocity sub-blocks.
#include "boundary/bnd_block.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "bnd_card_fixture.hpp"
#include "control/text_utils.hpp"

namespace qel {
namespace {

using bndtest::boundary_block;
using bndtest::card_case;
using bndtest::fatal_text;

// A block on string `id` of the same file: one boundary per string.
std::string block_on(int id, const std::string& body) {
    // The body must end each of its lines with a newline, because BOUNDARY_END is appended
    // directly after it. The sub-block strings below all do, so they can be joined in any order.
    return "BOUNDARY_BEGIN\nCELLSTRING str.bid " + std::to_string(id) + "\n" + body + "BOUNDARY_END\n";
}

const std::string wse_curve = "WSE_BEGIN\nWSE_CURVE tide.xys\nWSE_END\n";
const std::string wse_data = "WSE_BEGIN\nWSE_DATA wse.tsd\nWSE_END\n";
const std::string vel_data = "VEL_BEGIN\nVEL_DATA vel.tsd\nVEL_END\n";
const std::string wse_nest = "WSE_BEGIN\nWSE_NEST\nWSE_END\n";
const std::string vel_nest = "VEL_BEGIN\nVEL_NEST\nVEL_END\n";
const std::string parent = "PARENT_BEGIN\nGRID_FILE coarse_grid.h5\nPARENT_END\n";
const std::string tdb = "TIDAL_DATABASE_BEGIN\nNAME EC2001\nTIDAL_DATABASE_END\n";
const std::string flux = "FLUX_BEGIN\nFLUX_VALUE 120\nFLUX_END\n";
const std::string vel_tdb = "VEL_BEGIN\nVEL_CONSTITUENTS TIDAL_DATABASE\nVEL_END\n";

// Count of the records of each kind 1..10 after the cards.
std::array<int, 10> kind_counts(const bnd_state& b) {
    // The position in this array is the kind number minus one, so the order of the lists is part
    // of the test: kind 3 is counted at index 2, which is hstr. Swapping two entries would make
    // the kind table below check the wrong list.
    return {bnd_count(b.qstr),    bnd_count(b.tidestr), bnd_count(b.hstr),     bnd_count(b.mhstr),
            bnd_count(b.mhvstr),  bnd_count(b.xshstr),  bnd_count(b.nesthstr), bnd_count(b.nesthvstr),
            bnd_count(b.tdbhstr), bnd_count(b.tdbhvstr)};
}

// The kind a block gives from its sub-blocks, in their order.
TEST(BoundaryBlock, KindFollowsTheSubBlocksPresentAndTheirOrder) {
    struct kind_case {
        const char* what;
        std::string body;
        int kind;
    };
    // Order matters in several rows. A velocity sub-block naming the database followed by the
    // TIDAL_DATABASE block gives 10, while the same velocity sub-block followed by a level
    // sub-block naming the database gives 9. Velocity data beside a curve or per-cell levels give
    // 5 whichever comes first.
    const kind_case cases[] = {
        {"curve only", wse_curve, 3},
        {"constant", "WSE_BEGIN\nWSE_CONSTANT 0.4\nWSE_END\n", 3},
        {"curve then velocity data", wse_curve + vel_data, 5},
        // the velocity data are kept whatever the order of the sub-blocks
        {"velocity data then per-cell levels", vel_data + wse_data, 5},
        {"per-cell levels", wse_data, 4},
        {"nested level and velocity", wse_nest + vel_nest + parent, 8},
        {"nested level", wse_nest + parent, 7},
        {"tidal database with velocity", vel_tdb + tdb, 10},
        {"tidal database after a level offset", "WSE_BEGIN\nWSE_OFFSET 0.1\nWSE_END\n" + tdb, 9},
        {"tidal database named in the sub-blocks",
         "VEL_BEGIN\nVEL_CONSTITUENTS TIDAL_DATABASE\nVEL_END\nWSE_BEGIN\nWSE_CONSTITUENTS "
         "TIDAL_DATABASE\nWSE_END\n",
         9},
        {"tidal constituents", "TIDAL_CONSTITUENTS_BEGIN\nCONSTITUENT M2 0.5 10\nEND\n", 2},
        {"harmonics named in the level sub-block", "WSE_BEGIN\nWSE_CONSTITUENTS HARMONIC\nEND\n", 2},
        {"flux", flux, 1},
    };
    for (const kind_case& c : cases) {
        card_case k;
        // A new card_case for each row keeps records of earlier rows out of the counts.
        k.read(boundary_block(c.body));
        std::array<int, 10> expect{};
        expect[static_cast<std::size_t>(c.kind - 1)] = 1;
        // Comparing the whole array checks two things at once: one record of the expected kind,
        // and none of the other nine. A block that left a record behind for a kind it passed
        // through on the way would fail here.
        EXPECT_EQ(kind_counts(k.bs), expect) << c.what;
        EXPECT_TRUE(k.unclaimed.empty()) << c.what;
    }
}

TEST(BoundaryBlock, SingleWaterLevelRecordTakesTheCurveAndBlockValues) {
    card_case k;
    k.read(boundary_block("NAME \"North inlet\"\n! comment\nSALINITY_BLOCK\n" + wse_curve));
    ASSERT_EQ(bnd_count(k.bs.hstr), 1);
    const bnd_wse& r = k.bs.hstr(1);
    EXPECT_EQ(r.idcs, 3);
    EXPECT_EQ(r.strtype, bnd_cellstring);
    EXPECT_EQ(r.bidfile, "str.bid");
    // The string id is kept as text, not as a number.
    EXPECT_EQ(r.bidpath, "3");
    EXPECT_EQ(r.wsefile, "tide.xys");
    // No TIME_INTERP_ORDER card is given, so this is the order a curve gets by default. A constant
    // level gets 0 instead, as the table of level values further down shows.
    EXPECT_EQ(r.torder, 2);
    EXPECT_TRUE(r.wsecor);
}

TEST(BoundaryBlock, PerCellRecordsWithoutDataFilesReadTheStringFile) {
    card_case k;
    k.read(boundary_block(
        "WSE_BEGIN\nWSE_DATA wse.tsd\nSPACE_SMOOTH_ITER 2\nSMOOTH_WIDTH 5\nEND\n" +
        std::string("VEL_BEGIN\nVEL_DATA vel.tsd\nSMOOTH_WIDTH 4\nTIME_SMOOTH_ITER 7\nEND\n")));
    ASSERT_EQ(bnd_count(k.bs.mhvstr), 1);
    const bnd_mwsevel& r = k.bs.mhvstr(1);
    EXPECT_EQ(r.wsefile, "wse.tsd");
    EXPECT_EQ(r.velfile, "vel.tsd");
    EXPECT_EQ(r.ssiter, 2);
    EXPECT_EQ(r.sswidth, 6);  // an odd width is raised by one
    EXPECT_EQ(r.vsswidth, 4);
    // Seven passes are kept as given here, whereas the flux sub-block reduces the same card value
    // to 3.
    EXPECT_EQ(r.vtsiter, 7);
    // The default order again, as the velocity sub-block has no card for it.
    EXPECT_EQ(r.vtorder, 2);
}

TEST(BoundaryBlock, ConflictsEndTheRun) {
    struct conflict_case {
        const char* what;
        std::string text;
        const char* message;
    };
    // The same sub-blocks can be valid or not depending on their order: a parent after a nested
    // level is accepted in the kind table, but a parent placed first is an error. Flux with level
    // is rejected in both orders, so both are listed.
    const conflict_case cases[] = {
        {"parent first", boundary_block(parent + wse_nest),
         "ERROR: Found conflicing boundary specifications\n  Parent block specification conflicts with the "
         "boundary type"},
        {"parent after a flux", boundary_block(flux + parent),
         "ERROR: Found conflicing boundary specifications"},
        // a database beside level or velocity data of their own: two forcings
        {"tidal database after levels", boundary_block(wse_curve + tdb),
         "ERROR: Boundary block with two forcings: WSE_CURVE and TIDAL_DATABASE_BEGIN"},
        {"tidal database with velocity data", boundary_block(vel_data + tdb),
         "ERROR: Boundary block with two forcings: VEL_DATA and TIDAL_DATABASE_BEGIN"},
        {"flux and level", boundary_block(flux + wse_curve),
         "ERROR: Invalid boundary specification\n  Cannot specify both flux and wse/vel conditions\n  at the "
         "same boundary"},
        {"level then flux", boundary_block(wse_curve + flux), "ERROR: Invalid boundary specification"},
        {"no string", "BOUNDARY_BEGIN\n" + wse_curve + "BOUNDARY_END\n", "ERROR: Missing Boundary ID file"},
        {"nested without parent", boundary_block(wse_nest + vel_nest),
         "ERROR: Nested boundary without a parent simulation"},
        {"gradients of a nested level",
         boundary_block("WSE_BEGIN\nWSE_NEST\nWSE_GRADIENTS 0.1 0.2\nEND\n" + parent),
         "ERROR: Cannot specify wse gradients for\n   nested boundary conditions"},
        {"level constituents", boundary_block("WSE_BEGIN\nWSE_CONSTITUENTS TIDES\nEND\n"),
         "ERROR: Invalid value for card WSE_CONSTITUENTS\n  Valid options are:\n    TIDAL_CONSTITUENTS\n"
         "    HARMONIC_CONSTITUENTS\n    TIDAL_DATABASE"},
        {"velocity constituents", boundary_block("VEL_BEGIN\nVEL_CONSTITUENTS TIDAL\nEND\n"),
         "ERROR: Invalid value for card VEL_CONSTITUENTS\n  Only valid options is:\n    TIDAL_DATABASE"},
        {"flux without data", boundary_block("FLUX_BEGIN\nFLUX_UNITS m^3/s\nFLUX_END\n"),
         "ERROR: Input flux data must be specified for flux block"},
        {"flux constant without value", boundary_block("FLUX_BEGIN\nFLUX_CONSTANT\nFLUX_END\n"),
         "ERROR: Invalid Card Specification: FLUX_CONSTANT\n  Missing Card Value"},
        {"flux units in lower case",
         boundary_block("FLUX_BEGIN\nVALUE 3\nUNITS cubic_feet_per_second_per_cell\nEND\n"),
         "ERROR: Unrecognized Flux Units\n Optional units are:\n  CUBIC_METERS_PER_SECOND_PER_CELL\n"
         "  CUBIC_METERS_PER_SECOND_PER_BOUNDARY\n  CUBIC_FEET_PER_SECOND_PER_BOUNDARY"},
    };
    for (const conflict_case& c : cases) {
        card_case k;
        const std::string msg = fatal_text([&] { k.read(c.text); });
        // rfind with position 0 can only match at the start, so this is a prefix test. Rows may
        // therefore give just the first line of a longer message, as the second flux and level row
        // does. The full text is printed on failure.
        EXPECT_EQ(msg.rfind(c.message, 0), 0u) << c.what << "\n" << msg;
    }
}

TEST(BoundaryBlock, WarningsForNestedAndDatabaseBoundariesWithoutLevelSubBlock) {
    card_case k;
    // Both blocks give velocity but no level sub-block. They go through one read, on strings of
    // their own, so that both warnings land in the same console text.
    k.read(boundary_block(vel_nest + parent) + "BOUNDARY_BEGIN\nCELLSTRING str.bid 4\n" + vel_tdb + tdb +
           "BOUNDARY_END\n");
    // The missing level sub-block is only warned about: the boundary still becomes the kind with
    // both level and velocity, not an error.
    EXPECT_EQ(bnd_count(k.bs.nesthvstr), 1);
    EXPECT_EQ(bnd_count(k.bs.tdbhvstr), 1);
    EXPECT_NE(k.console.find("WARNING: WSE block not specified for nested BC"), std::string::npos);
    EXPECT_NE(k.console.find("WARNING: WSE block not specified for tidal database BC"), std::string::npos);
}

// A block that gives no forcing (a name only; a level sub-block with an
// offset but no level) leaves nothing, and ends the run naming its first line.
TEST(BoundaryBlock, BlockWithoutForcingLeavesNothing) {
    for (const std::string& text :
         {boundary_block("NAME quiet\n"), "NAME x\n" + boundary_block("WSE_BEGIN\nWSE_OFFSET 0.2\nEND\n")}) {
        card_case k;
        const long first = text.starts_with("NAME") ? 2 : 1;
        EXPECT_EQ(fatal_text([&] { k.read(text); }),
                  "ERROR: Boundary block without forcing\n"
                  "  None of its sub-blocks gives a discharge, water level, velocity, tide,\n"
                  "  parent simulation or tidal database (a card of it misspelt?)\n"
                  "  Boundary block at line " +
                      std::to_string(first) + " of case.qecards")
            << text;
        // The records must still be empty after the error, so the block may not add a record
        // before it has found a forcing.
        EXPECT_EQ(kind_counts(k.bs), (std::array<int, 10>{}));
    }
}

// A block without its end card ends after 60 lines with a warning; the card
// loop reads on.
TEST(BoundaryBlock, BlockEndsAfterSixtyLinesWithAWarning) {
    std::string text = "BOUNDARY_BEGIN\nCELLSTRING str.bid 3\n" + wse_curve;
    // CELLSTRING and WSE_BEGIN with these 58 lines make 60 at block level, leaving out the two
    // lines read inside the level sub-block. Every second filler line is a comment: if comments
    // did not count towards the limit, the block would still be open at VELOCITY_DAMPING.
    for (int i = 0; i < 60 - 2; ++i) text += (i % 2 == 0 ? "NAME x\n" : "! comment\n");
    text += "VELOCITY_DAMPING 3\n";
    card_case k;
    k.read(text);
    EXPECT_EQ(bnd_count(k.bs.hstr), 1);
    // This value can only be set if the card loop takes over after the limit, since the damping
    // card stands after the block with no end card between.
    EXPECT_EQ(k.bs.veldamp, 3.0f);
    EXPECT_NE(k.console.find("WARNING: Block BOUNDARY_BEGIN has no end card within 60 lines"),
              std::string::npos);
}

TEST(BoundaryBlock, SubBlockCutByItsLimitWarnsAndTheRestIsReadAtBlockLevel) {
    std::string body = "WSE_BEGIN\n";
    // WSE_BEGIN and these 19 lines fill the limit of 20, which puts the curve card on the
    // twenty-first.
    for (int i = 0; i < 19; ++i) body += "! filler\n";
    body += "WSE_CURVE tide.xys\nTIME_INTERP_ORDER 3\nWSE_END\n";
    card_case k;
    // The stray WSE_END now turns up at block level and must not close the boundary. The velocity
    // sub-block after it still has to be read, and it also supplies the forcing without which the
    // run would end.
    k.read(boundary_block(body + vel_data));
    EXPECT_NE(k.console.find("WARNING: Block WSE_BEGIN has no end card within 20 lines"), std::string::npos);
    // The curve card came after the twentieth line: the levels were never given.
    EXPECT_EQ(bnd_count(k.bs.mhvstr), 1);
    EXPECT_EQ(bnd_count(k.bs.hstr), 0);
}

TEST(BoundaryBlock, NestedBoundariesOnOneParentGridShareIt) {
    card_case k;
    k.read(
        boundary_block("WSE_BEGIN\nWSE_NEST\nEND\n" + vel_nest +
                       "PARENT_BEGIN\nGRID_FILE coarse_grid.h5\nORDER 3\nPARENT_END\n") +
        block_on(
            4,
            wse_nest +
                "PARENT_BEGIN\nGRID_FILE coarse_grid.h5\nCONTROL_FILE coarse_grid.qecards\nORDER 2\nEND\n") +
        block_on(5, wse_nest + "PARENT_BEGIN\nCONTROL_FILE outer.qecards\nEND\n") +
        block_on(6, wse_nest + "PARENT_BEGIN\nPARENT_CTL_FILE outer.qecards\nEND\n"));
    // Four boundaries name only two parent grids between them: strings 3 and 4 use coarse_grid,
    // strings 5 and 6 use outer. Records refer to parents by an index that starts at 1.
    ASSERT_EQ(k.bs.nparsim, 2);
    ASSERT_EQ(bnd_count(k.bs.nesthvstr), 1);
    ASSERT_EQ(bnd_count(k.bs.nesthstr), 3);
    EXPECT_EQ(k.bs.nesthvstr(1).iparent, 1);
    EXPECT_EQ(k.bs.nesthstr(1).iparent, 1);
    // A parent named by its control file only is found again by its grid.
    EXPECT_EQ(k.bs.nesthstr(2).iparent, 2);
    EXPECT_EQ(k.bs.nesthstr(3).iparent, 2);
    const parent_sim& p = k.bs.parsim(1);
    // Stays at 3 although the second block on this parent asks for order 2.
    EXPECT_EQ(p.porder, 3);
    // The first boundary on this parent needs velocity and the second only levels, so the later
    // one must not clear the flag. The other parent serves levels only and keeps it false.
    EXPECT_TRUE(p.pvel);
    EXPECT_EQ(p.ctlfile, "coarse_grid.qecards");
    const parent_sim& q = k.bs.parsim(2);
    EXPECT_EQ(q.pgridfile, "outer_grid.h5");  // completed from the control file
    EXPECT_FALSE(q.pvel);
}

TEST(BoundaryBlock, NestedOutputSeriesCarryTheWholeStringId) {
    card_case k;
    k.read(
        "BOUNDARY_BEGIN\nCELLSTRING str.bid 12\nWSE_BEGIN\nWSE_NEST\nWSE_OUTPUT ON\nEND\n"
        "VEL_BEGIN\nVEL_NEST\nOUTPUT_FILE my_vel.tsd\nEND\n" +
        parent + "BOUNDARY_END\n" +
        boundary_block(wse_nest + "WSE_BEGIN\nWSE_NEST\nWSE_OUTPUT ON\nEND\n" + parent));
    ASSERT_EQ(bnd_count(k.bs.nesthvstr), 1);
    const bnd_nestwsevel& r = k.bs.nesthvstr(1);
    EXPECT_TRUE(r.wseout);
    // There is no output switch in the velocity sub-block: naming an OUTPUT_FILE is enough to turn
    // the series on.
    EXPECT_TRUE(r.velout);
    // With no file named, the name is built from the string id. A two-digit id is used so that a
    // name cut to one digit would show.
    EXPECT_EQ(r.wseoutfile, k.dir.file("Nest_bnd_wse12.tsd"));
    EXPECT_EQ(r.veloutfile, k.dir.file("my_vel.tsd"));
    ASSERT_EQ(bnd_count(k.bs.nesthstr), 1);
    EXPECT_EQ(k.bs.nesthstr(1).wseoutfile, k.dir.file("Nest_bnd_wse3.tsd"));
}

TEST(BoundaryBlock, ParentFileNamesAreCompletedFromEachOther) {
    card_case k;
    // The folder is joined to file names with a plain +, so it has to end in a separator.
    const std::string d = split_path(k.dir.file("x")).folder;
    // These files are empty because only their presence matters here. No b.14 is written, so the
    // search starting from b.15 has to go on to b.grd, while a.15 finds a.14.
    k.dir.write("a.15", "");
    k.dir.write("a.14", "");
    k.dir.write("b.15", "");
    k.dir.write("b.grd", "");
    k.dir.write("c.grd", "");
    k.dir.write("c.ctl", "");
    struct resolve_case {
        std::string grid, ctl, expect_grid, expect_ctl;
    };
    const resolve_case cases[] = {
        {"", d + "a.15", d + "a.14", d + "a.15"},
        {"", d + "b.15", d + "b.grd", d + "b.15"},
        {d + "c.grd", "", d + "c.grd", d + "c.ctl"},
        {d + "coarse_grid.h5", "", d + "coarse_grid.h5", d + "coarse_grid.qecards"},
        {"", d + "outer.qecards", d + "outer_grid.h5", d + "outer.qecards"},
    };
    for (const resolve_case& c : cases) {
        // parent_files_resolve completes both names in place, so it is given copies and the table
        // row stays intact.
        std::string g = c.grid, t = c.ctl;
        parent_files_resolve(g, t);
        EXPECT_EQ(g, c.expect_grid);
        EXPECT_EQ(t, c.expect_ctl);
    }
    struct error_case {
        std::string grid, ctl, message;
    };
    const error_case errors[] = {
        {"", "", "ERROR: Must specify at the parent grid or control file"},
        {"", d + "p.txt", "ERROR: Invalid Parent Control File Name:\n" + d + "p.txt"},
        {"", d + "none.qecards", "ERROR: Could not find Parent Grid File:\n" + d + "none_grid.h5"},
        {d + "e.14", "", "ERROR: Could not find Parent Control File:\n" + d + "e.ctl"},
    };
    // Both files exist so that the errors have the intended cause: p.txt fails for its name and
    // not for being absent, and e.14 fails because no control file goes with it. none.qecards is
    // left out, and the message names the grid derived from it.
    k.dir.write("p.txt", "");
    k.dir.write("e.14", "");
    for (const error_case& e : errors) {
        std::string g = e.grid, t = e.ctl;
        EXPECT_EQ(fatal_text([&] { parent_files_resolve(g, t); }).rfind(e.message, 0), 0u) << e.message;
    }
}

TEST(BoundaryBlock, FluxSubBlockUnitsModesAndClipping) {
    struct flux_case {
        std::string body;
        int qmode, qunits;
        float qconst, convcoef;
        int tsiter;
    };
    // The last rows show the limits: conveyance 2 becomes 1, 0.1 becomes 0.5, and 7 smoothing
    // passes become 3. A later FLUX_UNITS card replaces the units given beside the value, turning
    // 1 into 3, while the number 120 is stored unconverted. A trailing comment is not taken for
    // units.
    const flux_case cases[] = {
        {"FLUX_VALUE 120\n", 1, 0, 120.0f, 0.667f, 0},
        {"FLUX_VALUE 120 m^3/s\n", 1, 1, 120.0f, 0.667f, 0},
        {"FLUX_VALUE 120 m^3/s\nFLUX_UNITS ft^3/s/cell\n", 1, 3, 120.0f, 0.667f, 0},
        {"FLUX_VALUE 5 ! inflow\n", 1, 0, 5.0f, 0.667f, 0},
        {"UNITS CUBIC_FEET_PER_SECOND_PER_BOUNDARY\nCURVE q.xys\nCONVEYANCE 2\nTIME_SMOOTH_ITER 7\n", 2, 2,
         0.0f, 1.0f, 3},
        {"CURVE q.xys\nCONVEYANCE_COEF 0.1\n", 2, 0, 0.0f, 0.5f, 0},
    };
    for (const flux_case& c : cases) {
        card_case k;
        k.read(boundary_block("FLUX_BEGIN\n" + c.body + "FLUX_END\n"));
        ASSERT_EQ(bnd_count(k.bs.qstr), 1) << c.body;
        const bnd_flux& r = k.bs.qstr(1);
        EXPECT_EQ(r.qmode, c.qmode) << c.body;
        EXPECT_EQ(r.qunits, c.qunits) << c.body;
        EXPECT_EQ(r.qconst, c.qconst) << c.body;
        EXPECT_FLOAT_EQ(r.convcoef, c.convcoef) << c.body;
        EXPECT_EQ(r.tsiter, c.tsiter) << c.body;
        if (c.qmode == 2) {
            EXPECT_EQ(r.qfile, "q.xys");
        }
    }
}

// Inflow directions turn from degrees clockwise from north into the grid
// frame with the grid angle known at the end of the card file.
TEST(BoundaryBlock, InflowDirectionInGridDegrees) {
    struct dir_case {
        float card, grid_angle, expect;
    };
    // The expected values follow 90 - card - grid angle, wrapped into 0 to 360. For 45 with a grid
    // angle of 90 that is -45, hence 315; for -400 it is 490, hence 130. The negative cards check
    // the wrap when the result exceeds a full turn.
    const dir_case cases[] = {{270, 0, 180}, {45, 90, 315}, {-400, 0, 130}, {90, 0, 0}, {-300, 0, 30}};
    for (const dir_case& c : cases) {
        card_case k;
        k.read_resolved(
            boundary_block("FLUX_BEGIN\nVALUE 1\nINFLOW_DIRECTION " + std::to_string(c.card) + "\nEND\n"),
            2000, c.grid_angle);
        EXPECT_FLOAT_EQ(k.bs.qstr(1).qangle, c.expect) << c.card << " " << c.grid_angle;
    }
    card_case k;
    k.read_resolved(boundary_block(flux), 2000, 30.0f);
    // Without a direction card the marker -999 must come through unchanged. The grid angle of 30
    // is there to catch a rotation applied to the marker as if it were an angle.
    EXPECT_EQ(k.bs.qstr(1).qangle, -999.0f);
}

TEST(BoundaryBlock, WaterLevelSubBlockValues) {
    struct wse_case {
        std::string body;
        int torder;
        float wseconst, wseoff;
        bool wsecor;
    };
    // WSE_CONSTANT resets the interpolation order to 0, so an order card counts only when it comes
    // after it: the first two rows differ in nothing else. Units are converted to metres, 2 ft to
    // 0.6096 and 10 cm to 0.1, and an order of 9 is limited to 3.
    const wse_case cases[] = {
        {"WSE_CONSTANT 0.5\nTIME_INTERP_ORDER 2\n", 2, 0.5f, 0.0f, true},
        {"TIME_INTERP_ORDER 2\nWSE_CONSTANT 0.5\n", 0, 0.5f, 0.0f, true},
        {"VALUE 2 ft\nOFFSET 10 cm\nCORRECTION OFF\n", 0, 0.6096f, 0.1f, false},
        {"CURVE tide.xys\nTIME_INTERP_ORDER 9\n", 3, 0.0f, 0.0f, true},
    };
    for (const wse_case& c : cases) {
        card_case k;
        k.read(boundary_block("WSE_BEGIN\n" + c.body + "WSE_END\n"));
        ASSERT_EQ(bnd_count(k.bs.hstr), 1) << c.body;
        const bnd_wse& r = k.bs.hstr(1);
        EXPECT_EQ(r.torder, c.torder) << c.body;
        EXPECT_NEAR(r.wseconst, c.wseconst, 1e-5) << c.body;
        EXPECT_NEAR(r.wseoff, c.wseoff, 1e-6) << c.body;
        EXPECT_EQ(r.wsecor, c.wsecor) << c.body;
    }
}

TEST(BoundaryBlock, GradientsTurnWithTheGridAngle) {
    card_case k;
    k.read_resolved(boundary_block("WSE_BEGIN\nWSE_DATA wse.tsd\nWSE_GRADIENTS 0.1 0.2\nEND\n") +
                        block_on(4, "WSE_BEGIN\nWSE_CURVE tide.xys\nWSE_GRADIENTS 1e-4 0\nEND\n"),
                    2000, 90.0f);
    EXPECT_EQ(bnd_count(k.bs.mhstr), 1);  // accepted, not kept
    ASSERT_EQ(bnd_count(k.bs.hstr), 1);
    // With the grid turned by 90 degrees, the gradient (1e-4, 0) becomes (0, -1e-4): its x part
    // moves wholly to y with the sign reversed. The small tolerance allows for a cosine of 90
    // degrees that is not exactly zero.
    EXPECT_NEAR(k.bs.hstr(1).wsegradx, 0.0f, 1e-9);
    EXPECT_NEAR(k.bs.hstr(1).wsegrady, -1e-4f, 1e-9);
}

}  // namespace
}  // namespace qel
