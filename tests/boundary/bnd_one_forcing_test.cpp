// A boundary does what its block says, or the run says why not: constituents
// of the table given once, one forcing and one string per boundary, one
// boundary per string, values cut into their range or left unused named in a
// warning, and nodal corrections that never take a harmonic tide away.
#include <gtest/gtest.h>

#include <cmath>
#include <sstream>
#include <string>
#include <vector>

#include "bnd_card_fixture.hpp"
#include "boundary/boundary_cards.hpp"
#include "boundary/boundary_hooks.hpp"
#include "boundary/tide_table.hpp"
#include "control/text_utils.hpp"
#include "support/test_files.hpp"

namespace qel {
namespace {

using bndtest::boundary_block;
using bndtest::card_case;
using bndtest::fatal_text;

const std::string wse_curve = "WSE_BEGIN\nWSE_CURVE tide.xys\nWSE_END\n";

// The expected messages take the list of names from the table itself, so a constituent added to
// the table changes both sides of the comparison and no row has to be edited.
std::string table_names() {
    const tide_table t = tide_const_table(0);
    std::string s;
    // The separator is chosen while s still holds only the earlier names, so the first name gets
    // none and the list does not start with a comma. Each name is trimmed because the message
    // prints it without padding.
    for (const std::string& n : t.name) s += (s.empty() ? "" : ", ") + std::string(text_trimmed(n));
    return s;
}

using qel::testfiles::split_lines;

// True when the text holds the lines one after another.
bool holds(const std::string& text, const std::vector<std::string>& want) {
    // Whole lines are compared, so a line that merely contains the wanted text does not count.
    const std::vector<std::string> all = split_lines(text);
    // The bound is written as a sum because the sizes are unsigned: with 2 lines of text and 4
    // wanted, 0 + 4 <= 2 is false and the loop is skipped, where 2 - 4 would wrap to a huge number
    // and read past the end.
    for (std::size_t i = 0; i + want.size() <= all.size(); ++i) {
        bool same = true;
        // Stops at the first line that differs; the outer loop then tries the next starting line.
        // An empty want matches at once.
        for (std::size_t k = 0; k < want.size() && same; ++k) same = all[i + k] == want[k];
        if (same) return true;
    }
    return false;
}

// Each row: a card text that ends the run, and the whole message, which names
// the card, the value and the line (lines of the case start at 1; a block's
// body at line 3).
TEST(OneForcing, BoundaryInputsThatWouldChangeTheRunInSilenceEndIt) {
    const std::string bid = "str.bid";  // the fixture reads in the case's folder
    // The label is printed when a row fails, which is the only way to tell the rows apart in one
    // loop.
    struct row {
        const char* what;
        std::string text;
        std::string message;
    };
    const std::string loc = " of case.qecards";
    const row rows[] = {
        {"constituent outside the table",
         boundary_block("TIDAL_BEGIN\nCONSTITUENT M2 0.5 0.0\nCONSTITUENT K1X 0.1 30.0\nEND\n"),
         "ERROR: Tidal constituent not in the constituent table: K1X\n  The table holds: " + table_names() +
             "\n  Line 5" + loc},
        {"constituent given twice",
         boundary_block("TIDAL_BEGIN\nCONSTITUENT M2 0.5 0.0\nCONSTITUENT M2 0.3 0.0\nEND\n"),
         "ERROR: Tidal constituent given twice: M2\n  Line 4" + loc + "\n  Line 5" + loc +
             "\n  Each constituent is given once: both lines would add to the tide"},
        {"older block, constituent outside the table",
         "TIDAL_CELLSTRING str.bid 1\nTIDAL_CONSTITUENTS_BEGIN\nTIDAL_CONSTITUENT_K1X 0.1 30\n"
         "TIDAL_CONSTITUENTS_END\n",
         "ERROR: Tidal constituent not in the constituent table: K1X\n  The table holds: " + table_names() +
             "\n  Line 3" + loc},
        {"older block, constituent given twice",
         "TIDAL_CONSTITUENTS_BEGIN\nTIDAL_CONSTITUENT_M2 0.5 0\nTIDAL_CONSTITUENT_M2 0.3 0\n"
         "TIDAL_CONSTITUENTS_END\n",
         "ERROR: Tidal constituent given twice: M2\n  Line 2" + loc + "\n  Line 3" + loc +
             "\n  Each constituent is given once: both lines would add to the tide"},
        {"station list name outside the table",
         boundary_block("TIDAL_STATION_BEGIN\nCONSTITUENTS 2 M2 K1X\nEND\n"),
         "ERROR: Tidal constituent not in the constituent table: K1X\n  The table holds: " + table_names() +
             "\n  Line 4" + loc},
        {"harmonic speed given twice",
         boundary_block("HARMONIC_BEGIN\nHARMONIC 28.984104 0.5 0\nHARMONIC 28.984104 0.2 10\nEND\n"),
         "ERROR: Harmonic speed given twice: 28.984104\n  Line 4" + loc + "\n  Line 5" + loc +
             "\n  Each constituent is given once: both lines would add to the tide"},
        {"amplitude below zero", boundary_block("TIDAL_BEGIN\nCONSTITUENT M2 -0.5 0\nEND\n"),
         "ERROR: Invalid Card Specification: CONSTITUENT M2 -0.5 0\n  CONSTITUENT amplitude must be at least "
         "0: -0.5\n  Line 4" +
             loc},
        {"comma decimal on a constituent line", boundary_block("TIDAL_BEGIN\nCONSTITUENT M2 0,5 10.0\nEND\n"),
         "ERROR: Invalid Card Specification: CONSTITUENT M2 0,5 10.0\n  Text left over after the amplitude "
         "and "
         "phase: 10.0\n  Line 4" +
             loc},
        {"a station beyond the pole", boundary_block("TIDAL_STATION_BEGIN\nLATITUDE 95\nEND\n"),
         "ERROR: Invalid Card Specification: LATITUDE 95\n  LATITUDE must be from -90 to 90: 95\n  Line 4" +
             loc},
        {"harmonics and a water level",
         boundary_block(
             "HARMONIC_BEGIN\nHARMONIC 28.984104 0.5 0\nEND\nWSE_BEGIN\nWSE_CONSTANT 0.2\nWSE_END\n"),
         "ERROR: Boundary block with two forcings: HARMONIC_BEGIN and WSE_CONSTANT\n  HARMONIC_BEGIN at line "
         "3" +
             loc + "\n  WSE_CONSTANT at line 7" + loc +
             "\n  A boundary takes one forcing: remove one of them\n  Boundary block at line 1" + loc},
        {"a level curve and a constant",
         boundary_block("WSE_BEGIN\nWSE_CURVE tide.xys\nWSE_CONSTANT 0.4\nWSE_END\n"),
         "ERROR: Boundary block with two forcings: WSE_CURVE and WSE_CONSTANT\n  WSE_CURVE at line 4" + loc +
             "\n  WSE_CONSTANT at line 5" + loc +
             "\n  A boundary takes one forcing: remove one of them\n  Boundary block at line 1" + loc},
        {"tidal constituents and harmonics",
         boundary_block(
             "TIDAL_BEGIN\nCONSTITUENT M2 0.5 0\nEND\nHARMONIC_BEGIN\nHARMONIC 28.98 0.5 0\nEND\n"),
         "ERROR: Boundary block with two forcings: TIDAL_BEGIN and HARMONIC_BEGIN\n  TIDAL_BEGIN at line 3" +
             loc + "\n  HARMONIC_BEGIN at line 6" + loc +
             "\n  A boundary takes one forcing: remove one of them\n  Boundary block at line 1" + loc},
        {"a tidal database and a level curve",
         boundary_block(wse_curve + "TIDAL_DATABASE_BEGIN\nNAME EC2001\nTIDAL_DATABASE_END\n"),
         "ERROR: Boundary block with two forcings: WSE_CURVE and TIDAL_DATABASE_BEGIN\n  WSE_CURVE at line "
         "4" +
             loc + "\n  TIDAL_DATABASE_BEGIN at line 6" + loc +
             "\n  A boundary takes one forcing: remove one of them\n  Boundary block at line 1" + loc},
        {"a discharge and a level", boundary_block("FLUX_BEGIN\nFLUX_VALUE 120\nFLUX_END\n" + wse_curve),
         "ERROR: Invalid boundary specification\n  Cannot specify both flux and wse/vel conditions\n  at the "
         "same boundary\n  FLUX_VALUE at line 4" +
             loc + "\n  WSE_CURVE at line 7" + loc + "\n  Boundary block at line 1" + loc},
        {"two strings in one block",
         "BOUNDARY_BEGIN\nCELLSTRING str.bid 3\nCELLSTRING str.bid 4\n" + wse_curve + "BOUNDARY_END\n",
         "ERROR: Boundary block with two strings\n  CELLSTRING at line 2" + loc + "\n  CELLSTRING at line 3" +
             loc +
             "\n  A boundary acts on one string: give each string its own boundary block\n"
             "  Boundary block at line 1" +
             loc},
        {"two blocks on one string", boundary_block(wse_curve) + boundary_block(wse_curve),
         "ERROR: Two boundaries on one string: " + bid + ", string 3\n  CELLSTRING at line 2" + loc +
             " (boundary block at line 1)\n  CELLSTRING at line 8" + loc +
             " (boundary block at line 7)\n  Both would force the same cells: give each string one boundary"},
        {"an older card and a block on one string",
         "HDRIVER_CELLSTRING str.bid 3\n" + boundary_block(wse_curve),
         "ERROR: Two boundaries on one string: " + bid + ", string 3\n  HDRIVER_CELLSTRING at line 1" + loc +
             "\n  CELLSTRING at line 3" + loc +
             " (boundary block at line 2)\n  Both would force the same cells: give each string one boundary"},
    };
    for (const row& r : rows) {
        // A new case for each row, so that no string or forcing of an earlier row can set off the
        // message of a later one.
        card_case k;
        // The message is compared as a whole, so an added, missing or reordered line fails as well
        // as a wrong number.
        EXPECT_EQ(fatal_text([&] { k.read(r.text); }), r.message) << r.what;
    }
}

// Each row: a card text the run takes with a warning, the warning's lines
// (card, value given, value used, line) and the value the record keeps.
TEST(OneForcing, ValuesCutIntoTheirRangeOrNotUsedAreNamed) {
    // The predicate looks at the state after reading, because the value to check sits in a
    // different list and field for nearly every row.
    struct row {
        const char* what;
        std::string text;
        std::vector<std::string> warning;
        std::function<bool(const bnd_state&)> kept;
    };
    const std::string loc = " of case.qecards";
    const row rows[] = {
        {"damping above its range",
         "BOUNDARY_VELOCITY_DAMPING 500\n",
         {"WARNING: BOUNDARY_VELOCITY_DAMPING 500 is above its limit of 100", "  Using 100",
          "  Line 1" + loc},
         [](const bnd_state& b) { return b.veldamp == 100.0f; }},
        {"conveyance above its range",
         boundary_block("FLUX_BEGIN\nFLUX_VALUE 1\nCONVEYANCE_COEFFICIENT 3.0\nFLUX_END\n"),
         {"WARNING: CONVEYANCE_COEFFICIENT 3 is above its limit of 1", "  Using 1", "  Line 5" + loc},
         [](const bnd_state& b) { return b.qstr(1).convcoef == 1.0f; }},
        {"flux smoothing above its range",
         boundary_block("FLUX_BEGIN\nFLUX_VALUE 1\nTIME_SMOOTH_ITER 7\nFLUX_END\n"),
         {"WARNING: TIME_SMOOTH_ITER 7 is above its limit of 3", "  Using 3", "  Line 5" + loc},
         [](const bnd_state& b) { return b.qstr(1).tsiter == 3; }},
        {"order above its range",
         boundary_block("WSE_BEGIN\nWSE_CURVE tide.xys\nTIME_INTERP_ORDER 9\nWSE_END\n"),
         {"WARNING: TIME_INTERP_ORDER 9 is above its limit of 3", "  Using 3", "  Line 5" + loc},
         [](const bnd_state& b) { return b.hstr(1).torder == 3; }},
        {"velocity order below its range",
         boundary_block("WSE_BEGIN\nWSE_NEST\nWSE_END\nVEL_BEGIN\nVEL_NEST\nORDER 0\nVEL_END\n"
                        "PARENT_BEGIN\nGRID_FILE coarse_grid.h5\nPARENT_END\n"),
         {"WARNING: ORDER 0 is below its limit of 1", "  Using 1", "  Line 8" + loc},
         [](const bnd_state& b) { return b.nesthvstr(1).vtorder == 1; }},
        {"smoothing passes below zero",
         boundary_block("WSE_BEGIN\nWSE_DATA wse.tsd\nSPACE_SMOOTH_ITER -2\nWSE_END\n"),
         {"WARNING: SPACE_SMOOTH_ITER -2 is below its limit of 0", "  Using 0", "  Line 5" + loc},
         [](const bnd_state& b) { return b.mhstr(1).ssiter == 0; }},
        {"interpolation method",
         boundary_block("WSE_BEGIN\nWSE_CURVE tide.xys\nINTERPOLATION_METHOD LINEAR\nWSE_END\n"),
         {"WARNING: INTERPOLATION_METHOD is read and not used",
          "  The series are interpolated in time by TIME_INTERP_ORDER", "  Line 5" + loc},
         [](const bnd_state& b) { return bnd_count(b.hstr) == 1; }},
        {"gradients of a tide",
         boundary_block(
             "TIDAL_BEGIN\nCONSTITUENT M2 0.5 0\nEND\nWSE_BEGIN\nWSE_GRADIENTS 0.001 0\nWSE_END\n"),
         {"WARNING: WSE_GRADIENTS is read and not used",
          "  The boundary of the block at line 1 is a tidal boundary (constituents, harmonics or a station): "
          "it "
          "takes no such setting",
          "  Line 7" + loc},
         [](const bnd_state& b) { return bnd_count(b.tidestr) == 1 && b.tidestr(1).nconst == 1; }},
        {"output of a level curve",
         boundary_block("WSE_BEGIN\nWSE_CURVE tide.xys\nWSE_OUTPUT ON\nWSE_END\n"),
         {"WARNING: WSE_OUTPUT is read and not used",
          "  The boundary of the block at line 1 is a single water-level boundary: it takes no such setting",
          "  Line 5" + loc},
         [](const bnd_state& b) { return bnd_count(b.hstr) == 1; }},
        {"velocity order of per-cell velocities",
         boundary_block(
             "WSE_BEGIN\nWSE_DATA wse.tsd\nWSE_END\nVEL_BEGIN\nVEL_DATA vel.tsd\nORDER 3\nVEL_END\n"),
         {"WARNING: ORDER is read and not used",
          "  The boundary of the block at line 1 is a per-cell water-level and velocity boundary: it takes "
          "no "
          "such setting",
          "  Line 8" + loc},
         [](const bnd_state& b) { return bnd_count(b.mhvstr) == 1; }},
    };
    for (const row& r : rows) {
        card_case k;
        // Unlike the rows of the test above, these texts must be read to the end, since both the
        // console and the records are examined afterwards.
        k.read(r.text);
        // The warning is searched for anywhere in the console, as other output may stand around
        // it, but its lines must follow each other without a gap.
        EXPECT_TRUE(holds(k.console, r.warning)) << r.what << "\n" << k.console;
        // Checked apart from the warning: a reader that printed "Using 100" and still stored 500
        // would pass the line above and fail here.
        EXPECT_TRUE(r.kept(k.bs)) << r.what;
    }
    // Settings at their defaults, and settings the kind uses, say nothing.
    card_case quiet;
    // Order 3 is the upper limit itself, so the range test must let the limit through. WSE_OUTPUT
    // OFF passes in silence on the same kind of boundary where WSE_OUTPUT ON is named in a warning
    // above.
    quiet.read(
        boundary_block("WSE_BEGIN\nWSE_CURVE tide.xys\nTIME_INTERP_ORDER 3\nWSE_OUTPUT OFF\nWSE_OFFSET 0.1\n"
                       "WSE_ADJUSTMENT ON\nWSE_END\n"));
    EXPECT_EQ(quiet.console.find("WARNING"), std::string::npos) << quiet.console;
}

// The kind follows from the forcing, not from the order of the sub-blocks:
// a level sub-block that only sets an offset after the tide keeps the tide;
// velocity data given before per-cell levels are used with them; the older
// multiple-level cards may share a string (the set-up merges them).
TEST(OneForcing, KindFollowsTheForcingWhateverTheOrderOfTheSubBlocks) {
    card_case k;
    // WSE_OFFSET is a setting and not a forcing, so the block still has one forcing. A
    // WSE_CONSTANT in the same place would be a second one and end the run, as in the harmonics
    // and water level row above.
    k.read(boundary_block("TIDAL_BEGIN\nCONSTITUENT M2 0.5 0\nEND\nWSE_BEGIN\nWSE_OFFSET 0.2\nWSE_END\n"));
    // Asserted and not just expected, because the next lines index record 1, which does not exist
    // if the block became another kind.
    ASSERT_EQ(bnd_count(k.bs.tidestr), 1);
    EXPECT_FLOAT_EQ(k.bs.tidestr(1).wseoff, 0.2f);
    // The correction flag starts true in a tidal record and must still be so after the level
    // sub-block has been read.
    EXPECT_TRUE(k.bs.tidestr(1).nodalcor);

    card_case v;
    // Velocities alone come first here, and the levels that follow must join them in one record:
    // both file names are checked on the same mhvstr entry, so a reader that dropped the earlier
    // sub-block would leave velfile without its name.
    v.read(boundary_block("VEL_BEGIN\nVEL_DATA vel.tsd\nVEL_END\nWSE_BEGIN\nWSE_DATA wse.tsd\nWSE_END\n"));
    ASSERT_EQ(bnd_count(v.bs.mhvstr), 1);
    EXPECT_EQ(v.bs.mhvstr(1).velfile, "vel.tsd");
    EXPECT_EQ(v.bs.mhvstr(1).wsefile, "wse.tsd");

    card_case older;
    // Both cards name string 1 of the same file, which ends the run for the cards in the
    // two-boundaries rows above. Here each card keeps a record in its own list after reading.
    older.read("MULTI_HDRIVER_CELLSTRING str.bid 1\nMULTI_VDRIVER_CELLSTRING str.bid 1\n");
    EXPECT_EQ(bnd_count(older.bs.mhstr), 1);
    EXPECT_EQ(bnd_count(older.bs.mhvstr), 1);

    // Blocks on different strings of one file are two boundaries.
    card_case two;
    // The first block is on string 3 and the second on string 4. A clash needs the same file and
    // the same string number, so sharing only the file must be accepted.
    two.read(boundary_block(wse_curve) + "BOUNDARY_BEGIN\nCELLSTRING str.bid 4\n" + wse_curve +
             "BOUNDARY_END\n");
    EXPECT_EQ(bnd_count(two.bs.hstr), 2);
}

// Directions are in degrees unless a unit word follows: the word converts.
TEST(OneForcing, DirectionsTakeTheirUnitWords) {
    card_case k;
    // 1.5707964 rad is a quarter turn, so the stored angle is 1.5707964 * 180 / pi = 90 degrees.
    // The tidal angle has a ! ahead of its unit word and stays 45. The blocks use strings 3 and 4,
    // since two blocks on one string would end the run before any angle could be checked.
    k.read(
        boundary_block("FLUX_BEGIN\nFLUX_VALUE 1\nINFLOW_DIRECTION 1.5707964 rad\nFLUX_END\n") +
        "BOUNDARY_BEGIN\nCELLSTRING str.bid 4\nTIDAL_BEGIN\nCONSTITUENT M2 0.5 0\nINCIDENT_ANGLE 45 ! deg\n"
        "END\nBOUNDARY_END\n");
    // The tolerance leaves room for the rounding of the conversion in single precision; the 45
    // below needs no conversion and is compared more tightly.
    EXPECT_NEAR(k.bs.qstr(1).qangle_card, 90.0f, 1e-4f);
    EXPECT_FLOAT_EQ(k.bs.tidestr(1).incang_card, 45.0f);
}

// NAME stands directly in the block, ahead of the level sub-block. The quotes hold the two words
// together and are not part of the stored value.
TEST(OneForcing, TheBlockNameIsKeptForTheSummary) {
    card_case k;
    k.read(boundary_block("NAME \"North inlet\"\n" + wse_curve));
    ASSERT_EQ(bnd_count(k.bs.hstr), 1);
    EXPECT_EQ(k.bs.hstr(1).name, "North inlet");
}

// ---- nodal corrections never remove a tide ---------------------------------

constexpr float m2_deg_per_hr = 28.984104f;

// The level at cell 1 of the only tidal record at t hours, as the flow step
// takes it.
float level_at(bnd_tide r, float t) {
    // The record is taken by value, so filling these arrays leaves the caller's record as the
    // cards made it. One zero entry is enough because only cell 1 is evaluated, and it adds
    // nothing to the level.
    r.wsegcell.assign(1, 0.0f);
    // With no per-cell lags the level depends on the constituents alone, which is what the test
    // compares with a plain cosine.
    r.tcphlag = mat1<float>();
    return bnd_harmonic_level(r, 1, t, 0.0);
}

// An M2 harmonic of 0.5 m and phase 30 degrees, with and without
// TIDAL_CORRECTIONS ON after it, in a block or in the older cards (card before
// or after the block): the levels follow 0.5 cos(w t - 30 deg) as without the
// card, and the card is named in a warning.
TEST(NodalCorrections, HarmonicBoundaryWithTidalCorrectionsFollowsTheHarmonic) {
    const std::string harmonic_block = boundary_block("HARMONIC_BEGIN\nHARMONIC 28.984104 0.5 30.0\nEND\n");
    // The older form puts a name before the speed. M2 is also a constituent of the table, yet the
    // line gives its own speed and must be treated as a harmonic.
    const std::string old_block = "HARMONIC_BEGIN\nM2 28.984104 0.5 30.0\nHARMONIC_END\n";
    struct row {
        const char* what;
        std::string text;
        long card_line;  // 0: no warning
    };
    // The card lines follow from the lengths: one string card and three block lines put the card
    // at 5, and directly after the string card it is at 2. The last row names its string with a
    // tidal card and after the block; the constituents are harmonics all the same, so the
    // corrections must be off, and without a TIDAL_CORRECTIONS card there is nothing to warn
    // about.
    const row rows[] = {
        {"block, no card", harmonic_block, 0},
        {"block, then the card", harmonic_block + "TIDAL_CORRECTIONS ON\n", 7},
        {"older cards, card after the block",
         "HARMONIC_CELLSTRING str.bid 1\n" + old_block + "TIDAL_CORRECTIONS ON\n", 5},
        {"older cards, card before the block",
         "HARMONIC_CELLSTRING str.bid 1\nTIDAL_CORRECTIONS ON\n" + old_block, 2},
        {"older harmonic block, then a tidal cell string", old_block + "TIDAL_CELLSTRING str.bid 1\n", 0},
    };
    // Degrees become radians here: w is about 0.5059 rad per hour, a period of about 12.42 h, and
    // the phase about 0.5236 rad. At t = 0 the expected level is 0.5 cos(-30 deg) = 0.433 m.
    const float w = m2_deg_per_hr * 0.017453292f, phase = 30.0f * 0.017453292f;
    for (const row& r : rows) {
        card_case k;
        // The start year matters for the failure this guards against: in 2020 the M2 factor is
        // 1.005, which would raise the amplitude from 0.5 to 0.5025 m. That is 0.0025 m at the
        // crest, far above the tolerance of 2e-5.
        k.read_resolved(r.text, 2020);
        ASSERT_EQ(bnd_count(k.bs.tidestr), 1) << r.what;
        const bnd_tide& t = k.bs.tidestr(1);
        // A new tidal record starts with this flag true, so false shows that reading and resolving
        // the harmonics switched it off.
        EXPECT_FALSE(t.nodalcor) << r.what;
        // The 51 samples cover two M2 periods, 24.84 h, so a wrong phase or speed shows as well as
        // a wrong amplitude. The step of 0.5 is exact in binary, so h reaches 25 without drift.
        for (float h = 0.0f; h <= 25.0f; h += 0.5f)
            EXPECT_NEAR(level_at(t, h), 0.5f * std::cos(w * h - phase), 2e-5f)
                << r.what << " at " << h << " h";
        // Built for every row but compared only where a card line is given; with 0 it would name a
        // line that does not exist.
        const std::vector<std::string> warning = {
            "WARNING: TIDAL_CORRECTIONS ON applies to constituents of the tidal table only",
            "  Tidal boundary 1 is given as harmonics (speed, amplitude, phase): they are used as given,",
            "  without nodal factors or equilibrium arguments",
            "  TIDAL_CORRECTIONS at line " + std::to_string(r.card_line) + " of case.qecards"};
        // Rows without the card must print no warning of any sort, not just lack this one.
        if (r.card_line > 0)
            EXPECT_TRUE(holds(k.console, warning)) << r.what << "\n" << k.console;
        else
            EXPECT_EQ(k.console.find("WARNING"), std::string::npos) << r.what << "\n" << k.console;
    }
}

// Where the constituents are of the table the card applies the start year's
// nodal factor and equilibrium argument, without a warning.
TEST(NodalCorrections, TableConstituentsTakeTheCorrectionsOfTheCard) {
    card_case k;
    // The same card in the same place as in the second harmonic row above; only the constituent's
    // origin differs, so the two tests together show that the origin decides whether the
    // corrections apply.
    k.read_resolved(boundary_block("TIDAL_BEGIN\nCONSTITUENT M2 0.5 30.0\nEND\n") + "TIDAL_CORRECTIONS ON\n",
                    2020);
    ASSERT_EQ(bnd_count(k.bs.tidestr), 1);
    const bnd_tide& t = k.bs.tidestr(1);
    // True is also the starting value, so the flag alone would not prove that the corrections were
    // worked out; the factor below does.
    EXPECT_TRUE(t.nodalcor);
    EXPECT_FLOAT_EQ(t.tcfact(1), 1.005f);  // M2 in 2020
    EXPECT_EQ(k.console.find("WARNING"), std::string::npos) << k.console;
}

}  // namespace
}  // namespace qel
