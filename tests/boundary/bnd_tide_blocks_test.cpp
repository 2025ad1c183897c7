// Tidal constituent, harmonic, tidal station, parent simulation and tidal
// database sub-blocks.
#include <gtest/gtest.h>

#include <cmath>
#include <sstream>
#include <string>

#include "bnd_card_fixture.hpp"
#include "boundary/boundary_cards.hpp"
#include "boundary/tide_table.hpp"
#include "control/time_calendar.hpp"

namespace qel {
namespace {

using bndtest::card_case;
using bndtest::fatal_text;

// Degrees to radians, in single precision like the stored values the tests compare with.
constexpr float d2r = 0.017453292f;

// A block on string 1 of str.bid; other strings of the same file take a
// block each (one boundary per string).
std::string block(const std::string& body) {
    return bndtest::boundary_block(body, 1);
}

TEST(TideSubBlocks, TidalConstituentsInLineOrderWithTheStartYearsCorrections) {
    // The unit cards follow the constituent lines and still apply to both of them, so values can
    // only be converted once the sub-block has been read: 0.5 cm becomes 0.005 m and 20 cm becomes
    // 0.2 m.
    const std::string text = block(
        "TIDAL_CONSTITUENTS_BEGIN\n"
        "CONSTITUENT M2 0.5 120\n"
        "CONSTITUENT K1 20 1.5\n"
        "AMPLITUDE_UNITS cm\n"
        "PHASE_UNITS rad\n"
        "TIDAL_END\n");
    // The same cards are resolved for two start years, so factors and arguments must come from the
    // table of the year passed in.
    for (int year : {2000, 2020}) {
        card_case k;
        k.read_resolved(text, year);
        ASSERT_EQ(bnd_count(k.bs.tidestr), 1);
        const bnd_tide& r = k.bs.tidestr(1);
        ASSERT_EQ(r.nconst, 2);
        EXPECT_TRUE(r.nodalcor);
        EXPECT_EQ(r.tcname(1), "M2");
        EXPECT_EQ(r.tcname(2), "K1");
        EXPECT_FLOAT_EQ(r.tcamp(1), 0.005f);
        EXPECT_FLOAT_EQ(r.tcphase(1), 120.0f);  // radians as given
        EXPECT_FLOAT_EQ(r.tcamp(2), 0.2f);
        EXPECT_FLOAT_EQ(r.tcspeed(2), 15.041069f * d2r);
        const tide_table t = tide_const_table(year);
        EXPECT_EQ(r.tcfact(1), t.fact[0]);
        // The table counts from zero and the record from one: K1 is the record's second
        // constituent but the table's fourth. Its argument is in degrees there and in radians in
        // the record, while the factor is copied without conversion.
        EXPECT_FLOAT_EQ(r.tceqarg(2), t.eqarg[3] * d2r);
        // No incident angle card was given, so the unset mark stays.
        EXPECT_EQ(r.incang, -999.0f);
    }
}

// The start date card may come anywhere in the card file: the factors are
// those of the start year the run ends up with.
TEST(TideSubBlocks, StartYearOutsideTheTableWarns) {
    card_case k;
    k.read_resolved(block("TIDAL_BEGIN\nCONSTITUENT M2 0.5 120\nEND\n"), 1849);
    // Outside the table the constituents run uncorrected: factor 1 and argument 0 leave amplitude
    // and phase as the cards gave them.
    EXPECT_EQ(k.bs.tidestr(1).tcfact(1), 1.0f);
    EXPECT_EQ(k.bs.tidestr(1).tceqarg(1), 0.0f);
    EXPECT_NE(k.console.find("WARNING: Start year 1849 is outside the tidal constituent table"),
              std::string::npos);
    // A boundary driven by a curve needs no constituent table, so the same start year must not
    // warn here.
    card_case quiet;
    quiet.read_resolved(block("WSE_BEGIN\nWSE_CURVE tide.xys\nEND\n"), 1849);
    EXPECT_EQ(quiet.console.find("WARNING"), std::string::npos);
}

// Both card names give 90 minus the card's value minus the grid angle, wrapped into 0 to 360 and
// turned into radians: 90 - 0 - 0 = 90, 90 - 135 = -45 or 315, and 90 - 0 - 90 = 0.
TEST(TideSubBlocks, IncidentAngleInGridRadians) {
    struct angle_case {
        const char* card;
        float grid_angle;
        float expect;
    };
    const angle_case cases[] = {{"INCIDENT_ANGLE 0", 0.0f, 1.5707963f},
                                {"INCIDENT_DIRECTION 135", 0.0f, 315.0f * d2r},
                                {"INCIDENT_ANGLE 0", 90.0f, 0.0f}};
    for (const angle_case& c : cases) {
        card_case k;
        k.read_resolved(
            block(std::string("HARMONIC_BEGIN\n") + c.card + "\nHARMONIC 28.984104 0.5 120\nEND\n"), 2000,
            c.grid_angle);
        EXPECT_NEAR(k.bs.tidestr(1).incang, c.expect, 1e-6) << c.card << " " << c.grid_angle;
    }
}

TEST(TideSubBlocks, HarmonicsTakeSpeedsFromTheirLinesWithoutNames) {
    card_case k;
    // In this block a constituent line starts with its speed in degrees per hour instead of a
    // name, and HARMONIC and CONSTITUENT are read alike.
    k.read_resolved(
        block("HARMONIC_BEGIN\nHARMONIC 28.984104 0.5 120\nCONSTITUENT 30 0.1 0\nSPEED_UNITS deg\nEND\n"));
    const bnd_tide& r = k.bs.tidestr(1);
    EXPECT_FALSE(r.nodalcor);
    ASSERT_EQ(r.nconst, 2);
    EXPECT_FLOAT_EQ(r.tcspeed(1), 28.984104f * d2r);
    EXPECT_FLOAT_EQ(r.tcamp(1), 0.5f);
    EXPECT_FLOAT_EQ(r.tcphase(1), 120.0f * d2r);
    EXPECT_TRUE(r.tcname(1).empty());
    // The factors get one entry per constituent even though nodal corrections are off.
    EXPECT_EQ(r.tcfact.size(), 2u);
}

// Ten lines at most: with two unit cards, eight constituent lines; the
// lines after are passed over at block level, with a warning.
TEST(TideSubBlocks, TidalSubBlockHoldsTenLines) {
    std::string body = "TIDAL_BEGIN\nAMPLITUDE_UNITS m\nINCIDENT_ANGLE 10\n";
    const char* names[] = {"M2", "S2", "N2", "K1", "M4", "O1", "M6", "MK3", "S4", "MN4"};
    // With the two cards above, M2 to MK3 fill the ten lines; S4 and MN4 are the ones passed over.
    for (const char* n : names) body += std::string("CONSTITUENT ") + n + " 0.1 10\n";
    body += "END\n";
    card_case k;
    k.read(block(body) + "VELOCITY_DAMPING 2\n");
    ASSERT_EQ(bnd_count(k.bs.tidestr), 1);
    // The constituents read before the limit are kept; reaching it warns but does not end the run.
    EXPECT_EQ(k.bs.tidestr(1).nconst, 8);
    EXPECT_NE(k.console.find("WARNING: Block TIDAL_CONSTITUENTS_BEGIN has no end card within 10 lines"),
              std::string::npos);
    // The stray END closed the whole block: BOUNDARY_END and the damping
    // card go back to the card loop.
    EXPECT_EQ(k.bs.veldamp, 2.0f);
}

// A station line: sequence, name, id, latitude, longitude, then phase and
// amplitude of each of the 37 table constituents.
std::string station_line(int seq, const std::string& name, int id, float lat, float lon, float m2_amp,
                         float k1_amp) {
    std::ostringstream s;
    s << seq << " \"" << name << "\" " << id << " " << lat << " " << lon;
    // Constituent k gets a phase of 10k degrees, so a phase read back tells which column it came
    // from. Only slots 1 (M2) and 4 (K1) take the given amplitudes; the rest get 0.5 mm, below the
    // 1 mm cut-off.
    for (int k = 1; k <= ntide_const; ++k) {
        const float amp = k == 1 ? m2_amp : (k == 4 ? k1_amp : 0.0005f);
        s << " " << 10.0f * static_cast<float>(k) << " " << amp;
    }
    return s.str() + "\n";
}

// Three header lines come before the stations. Far East has no constituent that reaches 1 mm, and
// Also Montauk shares Montauk's position, so a search by position meets a tie.
std::string station_file() {
    return "Station database\nheader 2\nheader 3\n" +
           station_line(1, "Sandy Hook", 101, 40.0f, -74.0f, 0.7f, 0.1f) +
           station_line(2, "The Battery", 202, 40.7f, -74.0f, 0.65f, 0.09f) +
           station_line(3, "Montauk", 303, 41.0f, -72.0f, 0.3f, 0.05f) +
           station_line(4, "Far East", 404, 41.0f, -70.0f, 0.0f, 0.0f) +
           station_line(5, "Also Montauk", 505, 41.0f, -72.0f, 0.25f, 0.0f);
}

TEST(TideSubBlocks, StationChosenByIdNameOrNearestPosition) {
    struct station_case {
        std::string cards;
        std::string station;
        float m2_amp;
    };
    // An id wins over a name given with it. A name matches regardless of case and is kept as the
    // card spells it. Without either, the nearest station is taken, the first in the file on a
    // tie: -72.1, 41.0 is equally far from stations 303 and 505 and gives 303, with 0.3 m. The
    // last case lies 0.1 degrees from The Battery and 0.6 from Sandy Hook.
    const station_case cases[] = {
        {"STATION_ID 303\nSTATION_NAME \"Sandy Hook\"\n", "Montauk", 0.3f},
        {"NAME \"the battery\"\n", "the battery", 0.65f},
        {"LONGITUDE -72.1\nLATITUDE 41.0\n", "Montauk", 0.3f},
        {"LONGITUDE -74.0\nLATITUDE 40.6\n", "The Battery", 0.65f},
    };
    for (const station_case& c : cases) {
        card_case k;
        // The name the reader falls back on when the block has no database card.
        k.dir.write("station_database.txt", station_file());
        k.read_resolved(block("TIDAL_STATION_BEGIN\n" + c.cards + "END\n"));
        ASSERT_EQ(bnd_count(k.bs.tidestr), 1) << c.cards;
        const bnd_tide& r = k.bs.tidestr(1);
        EXPECT_EQ(r.tstation, c.station);
        ASSERT_EQ(r.nconst, 2) << c.cards;  // M2 and K1: the others are below 1 mm
        EXPECT_EQ(r.tcname(1), "M2");
        EXPECT_FLOAT_EQ(r.tcamp(1), c.m2_amp);
        EXPECT_FLOAT_EQ(r.tcphase(1), 10.0f * d2r);
        EXPECT_FLOAT_EQ(r.tcphase(2), 40.0f * d2r);
        EXPECT_TRUE(r.nodalcor);
        // Station constituents get nodal factors when the cards are resolved, just like those
        // listed on cards.
        EXPECT_NEAR(r.tcfact(1), 1.022f, 1e-6);
    }
}

TEST(TideSubBlocks, StationConstituentsListOrEmptyStation) {
    card_case k;
    k.dir.write("db/stations.txt", "");
    k.dir.write("stations.txt", station_file());
    // The list gives a count and then the names, which may run on to the next line. Listed
    // constituents keep the card's order and skip the 1 mm cut-off, so S2 stays with 0.5 mm. The
    // third block asks for a station above the second block's in the file, so each search has to
    // start from the top.
    k.read(block("STATION_BEGIN\nDATABASE_NAME stations.txt\nID 202\nCONSTITUENTS 2 K1\n S2\nEND\n") +
           bndtest::boundary_block("STATION_BEGIN\nSTATION_DATABASE stations.txt\nID 404\nEND\n", 2) +
           bndtest::boundary_block("STATION_BEGIN\nDATABASE_NAME stations.txt\nID 101\nEND\n", 3));
    ASSERT_EQ(bnd_count(k.bs.tidestr), 3);
    const bnd_tide& a = k.bs.tidestr(1);
    ASSERT_EQ(a.nconst, 2);
    EXPECT_EQ(a.tcname(1), "K1");
    EXPECT_EQ(a.tcname(2), "S2");
    EXPECT_FLOAT_EQ(a.tcamp(2), 0.0005f);
    // Nothing at this station reaches 1 mm and no list was given, yet the boundary is still made,
    // with its station name and no constituents.
    EXPECT_EQ(k.bs.tidestr(2).nconst, 0);
    EXPECT_EQ(k.bs.tidestr(2).tstation, "Far East");
    EXPECT_EQ(k.bs.tidestr(3).tstation, "Sandy Hook");
}

TEST(TideSubBlocks, StationNotFoundOrDatabaseMissingEndsTheRun) {
    card_case k;
    k.dir.write("station_database.txt", station_file());
    // rfind with position 0 can only match at the start of the text, so a result of 0 means the
    // message begins with these words.
    EXPECT_EQ(fatal_text([&] {
                  k.read(block("STATION_BEGIN\nID 999\nEND\n"));
              }).rfind("ERROR: Problem reading Station Constituents", 0),
              0u);
    EXPECT_EQ(fatal_text([&] {
                  k.read(block("STATION_BEGIN\nDATABASE_NAME nothing.txt\nID 101\nEND\n"));
              }).rfind("ERROR: Could not open the tidal station database: nothing.txt", 0),
              0u);
}

// Parent start given as a date or as hours after the run start: the other
// follows from the run's start day, whenever the start date card comes.
TEST(TideSubBlocks, ParentStartResolvedAgainstTheRunStart) {
    const std::string nest = "WSE_BEGIN\nWSE_NEST\nEND\n";
    card_case k;
    k.read_resolved(block(nest + "PARENT_BEGIN\nGRID_FILE coarse_grid.h5\nPARENT_STARTING_TIME 12\nEND\n") +
                        bndtest::boundary_block(nest + "PARENT_BEGIN\nCONTROL_FILE outer.qecards\n"
                                                       "STARTING_DATE_TIME 2001-01-02 00:00:00\nEND\n",
                                                2),
                    2001);
    // Each block brings its own parent sub-block, so two parents are stored.
    ASSERT_EQ(k.bs.nparsim, 2);
    const double start = julian_date(2001, 1, 1, 0, 0, 0);
    EXPECT_DOUBLE_EQ(k.bs.parsim(1).pstarthrs, 12.0);
    // 12 hours after the run start is half a day. For the dated parent the step goes the other
    // way: one day after the start is 24 hours.
    EXPECT_DOUBLE_EQ(k.bs.parsim(1).pstartday, start + 0.5);
    EXPECT_DOUBLE_EQ(k.bs.parsim(2).pstartday, start + 1.0);
    EXPECT_DOUBLE_EQ(k.bs.parsim(2).pstarthrs, 24.0);
    // Another run start moves the offset of the dated parent only.
    bnd_cards_resolve(2001, start - 1.0, 0.0f, k.bs);
    EXPECT_DOUBLE_EQ(k.bs.parsim(2).pstarthrs, 48.0);
    EXPECT_DOUBLE_EQ(k.bs.parsim(1).pstartday, start - 0.5);
}

TEST(TideSubBlocks, ParentSolutionFilesAndProjection) {
    card_case k;
    k.dir.write("coarse_sol.h5", "");
    k.read(
        block("WSE_BEGIN\nWSE_NEST\nEND\nVEL_BEGIN\nVEL_NEST\nEND\n"
              "PARENT_BEGIN\nCONTROL_FILE coarse_grid.qecards\nGRID_FILE coarse_grid.h5\n"
              "WSE_SOLUTION coarse_sol.h5 Sim/Water_Elevation\nVEL_FILE v.h5\n"
              "HORIZ_PROJ_BEGIN\nDATUM NAD83\nSYSTEM UTM\nZONE 18\nUNITS METERS\nHORIZ_PROJ_END\nEND\n"));
    // The nested level and velocity boundaries of one block share its single parent.
    ASSERT_EQ(k.bs.nparsim, 1);
    const parent_sim& p = k.bs.parsim(1);
    EXPECT_EQ(p.pwsefile, "coarse_sol.h5");
    // A solution card may carry a path inside the file after the file name; the velocity card
    // gives the file alone.
    EXPECT_EQ(p.pwsepath, "Sim/Water_Elevation");
    EXPECT_EQ(p.pvelfile, "v.h5");
    EXPECT_EQ(p.pproj.hdatum, 1);
    EXPECT_EQ(p.pproj.hsystem, 1);
    EXPECT_EQ(p.pproj.hzone, 18);
}

TEST(TideSubBlocks, TidalDatabaseValues) {
    card_case k;
    k.read(block("WSE_BEGIN\nWSE_CONSTITUENTS TIDAL_DATABASE\nWSE_OUTPUT ON\nEND\n"
                 "TIDAL_DATABASE_BEGIN\nNAME LEPROVOST\nPATH /data/tides\nCONSTITUENTS 3 M2 S2\n K1\n"
                 "SMOOTH_ITERATIONS 2\nSMOOTH_WIDTH 3\nEND\n") +
           bndtest::boundary_block("WSE_BEGIN\nWSE_CONSTITUENTS TIDAL_DATABASE\nEND\n"
                                   "DATABASE_BEGIN\nDATABASE_NAME EC2001\nDATABASE_PATH /data/ec/\nEND\n",
                                   2));
    ASSERT_EQ(bnd_count(k.bs.tdbhstr), 2);
    const bnd_tdbwse& r = k.bs.tdbhstr(1);
    EXPECT_EQ(r.tdbname, "LEPROVOST");
    // A missing closing slash is added, while the path of the second block already has one and
    // stays as it is.
    EXPECT_EQ(r.tdbpath, "/data/tides/");
    ASSERT_EQ(r.nconst, 3);
    EXPECT_EQ(r.tdbcname(3), "K1");
    EXPECT_EQ(r.ssiter, 2);
    // The width is not held as given: 3 is stored as 4.
    EXPECT_EQ(r.sswidth, 4);
    EXPECT_TRUE(r.wseout);
    EXPECT_TRUE(r.wsecor);
    const bnd_tdbwse& e = k.bs.tdbhstr(2);
    EXPECT_EQ(e.tdbpath, "/data/ec/");
    // Without a constituent list the count is 0 and no names are stored; the smoothing iterations
    // keep their unset mark.
    EXPECT_EQ(e.nconst, 0);
    EXPECT_TRUE(e.tdbcname.empty());
    EXPECT_EQ(e.ssiter, -999);

    // A count beyond the names the file holds ends the run.
    card_case short_list;
    // The count still fits an int, so it is the missing names that stop the read. The message
    // repeats the card and the number expected.
    EXPECT_EQ(fatal_text(
                  [&] { short_list.read("BOUNDARY_BEGIN\nDATABASE_BEGIN\nCONSTITUENTS 2000000000 M2 S2\n"); })
                  .rfind("ERROR: Invalid Card Specification: CONSTITUENTS 2000000000 M2 S2\n"
                         "  Expected 2000000000 constituent names",
                         0),
              0u);
}

}  // namespace
}  // namespace qel
