// The older one-line boundary cards and their constituent blocks.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "bnd_card_fixture.hpp"
#include "boundary/bid_files.hpp"
#include "boundary/boundary_cards.hpp"
#include "boundary/tide_table.hpp"
#include "control/text_utils.hpp"

namespace qel {
namespace {

using bndtest::card_case;
using bndtest::fatal_text;

// Degrees to radians, pi / 180. Cards give phases in degrees and the records hold radians, so 120
// becomes about 2.094.
constexpr float d2r = 0.017453292f;

// Both card names set the same field, which is kept within 0 to 100: -3 becomes 0 and 250 becomes
// 100. In the third text 20 is read first and 7.5 replaces it.
TEST(BoundaryCards, VelocityDampingIsClippedAndTheLastCardWins) {
    struct damping_case {
        const char* text;
        float expect;
    };
    const damping_case cases[] = {
        {"BOUNDARY_VELOCITY_DAMPING -3\n", 0.0f},
        {"VELOCITY_DAMPING 250\n", 100.0f},
        {"VELOCITY_DAMPING 20\nBOUNDARY_VELOCITY_DAMPING 7.5\n", 7.5f},
    };
    for (const damping_case& c : cases) {
        card_case k;
        k.read(c.text);
        EXPECT_EQ(k.bs.veldamp, c.expect) << c.text;
    }
    // A card without its value ends the run instead of leaving the default in place.
    card_case k;
    EXPECT_NE(fatal_text([&] { k.read("VELOCITY_DAMPING\n"); }).find("Missing Card Value"),
              std::string::npos);
}

// The block names no cell string of its own, so its constituents need a record from a separate
// card. Each line gives amplitude, then phase in degrees.
const char* const old_block =
    "TIDAL_CONSTITUENTS_BEGIN\n"
    "TIDAL_CONSTITUENT_M2 0.5 120.0\n"
    "TIDAL_CONSTITUENT_K1 0.2 30.0\n"
    "TIDAL_CONSTITUENTS_END\n";

// The tidal cell string and its constituent block pair in either order.
TEST(BoundaryCards, TidalCellStringAndConstituentBlockPairInEitherOrder) {
    const std::string card = "TIDAL_CELLSTRING str.bid 2\n";
    // With the card first, the block fills the record the card made; with the block first, the
    // constituents wait for the card. Both must end in one record, not two.
    for (const std::string& text : {card + old_block, std::string(old_block) + card}) {
        card_case k;
        k.read_resolved(text, 2000);
        ASSERT_EQ(bnd_count(k.bs.tidestr), 1) << text;
        const bnd_tide& r = k.bs.tidestr(1);
        EXPECT_EQ(r.idcs, 2);
        EXPECT_EQ(r.strtype, bnd_cellstring);
        EXPECT_EQ(r.bidfile, "str.bid");
        // The tidal card leaves the nodal corrections on without a TIDAL_CORRECTIONS card.
        EXPECT_TRUE(r.nodalcor);
        ASSERT_EQ(r.nconst, 2);
        EXPECT_EQ(r.tcname(1), "M2");
        EXPECT_EQ(r.tcname(2), "K1");
        EXPECT_FLOAT_EQ(r.tcamp(1), 0.5f);
        EXPECT_FLOAT_EQ(r.tcphase(1), 120.0f * d2r);
        // Speeds are tabulated in degrees per hour and stored in radians per hour: 28.984104
        // becomes about 0.506.
        EXPECT_FLOAT_EQ(r.tcspeed(1), 28.984104f * d2r);
        // The node factor and the equilibrium argument depend on the year passed to read_resolved,
        // so these two numbers hold for 2000 only. They are filled in when the cards are resolved,
        // not while the block is read.
        EXPECT_NEAR(r.tcfact(1), 1.022f, 1e-6);
        EXPECT_NEAR(r.tceqarg(1), 134.705f * d2r, 0.02f * d2r);
        // Both flags must be down once card and block have met. Left up, bnd_init would drop the
        // last tidal record for tide_first, or end the run over missing constituents for
        // tide_pending.
        EXPECT_FALSE(k.bs.tide_first);
        EXPECT_FALSE(k.bs.tide_pending);
        EXPECT_TRUE(k.unclaimed.empty());
        EXPECT_NE(k.console.find("Tidal Constituents read"), std::string::npos);
    }
}

// The block fills a record made by the harmonic card just as it does a tidal one. The card
// switches the nodal corrections off, yet the factors still come from the table of the start year,
// here 2020, and are not set to 1.
TEST(BoundaryCards, HarmonicCellStringWithTidalBlockKeepsTableFactorsWithCorrectionsOff) {
    card_case k;
    k.read_resolved(std::string("HARMONIC_CELLSTRING str.bid 1\n") + old_block, 2020);
    ASSERT_EQ(bnd_count(k.bs.tidestr), 1);
    const bnd_tide& r = k.bs.tidestr(1);
    EXPECT_FALSE(r.nodalcor);
    ASSERT_EQ(r.nconst, 2);
    EXPECT_NEAR(r.tcfact(1), 1.005f, 1e-6);
    EXPECT_NEAR(r.tcfact(2), 0.998f, 1e-6);
}

TEST(BoundaryCards, TidalCorrectionsSetsTheLastTidalRecordAndIsFatalBeforeAny) {
    card_case k;
    // The corrections card names no string, so it acts on the record read before it; its place in
    // the text matters.
    k.read(std::string("TIDAL_CELLSTRING str.bid 1\n") + old_block + "TIDAL_CORRECTIONS OFF\n");
    EXPECT_FALSE(k.bs.tidestr(1).nodalcor);
    card_case none;
    EXPECT_NE(fatal_text([&] {
                  none.read("TIDAL_CORRECTIONS ON\n");
              }).find("TIDAL_CORRECTIONS given before any tidal boundary"),
              std::string::npos);
}

// A block of 37 constituent lines without an end card ends after the 37th
// line with a warning; the next line goes back to the card loop.
TEST(BoundaryCards, OldConstituentBlockEndsAfterItsLineLimitWithAWarning) {
    // Each of the 37 constituents of the table once.
    std::string text = "TIDAL_CELLSTRING str.bid 1\nTIDAL_CONSTITUENTS_BEGIN\n";
    // Only the names are used here, so the year passed to the table does not matter. They are
    // trimmed because a padded name would break up the card.
    for (const std::string& name : tide_const_table(0).name)
        text += "TIDAL_CONSTITUENT_" + std::string(text_trimmed(name)) + " 0.1 10.0\n";
    // This is the 38th constituent line. The block has ended by then, so the line is offered as a
    // card of its own and stays unclaimed.
    text += "TIDAL_CONSTITUENT_S2 0.1 10.0\n";
    card_case k;
    k.read(text);
    EXPECT_EQ(k.bs.tidestr(1).nconst, 37);
    ASSERT_EQ(k.unclaimed.size(), 1u);
    EXPECT_EQ(k.unclaimed[0], "TIDAL_CONSTITUENT_S2");
    EXPECT_NE(k.console.find("WARNING: Block TIDAL_CONSTITUENTS_BEGIN has no end card within 37 lines"),
              std::string::npos);
}

// The record made by the cell string card remains, but the M2 line already read is not stored in
// it, since the block never came to its end card.
TEST(BoundaryCards, OldConstituentBlockRunningIntoTheEndOfTheFileStoresNothing) {
    card_case k;
    k.read("TIDAL_CELLSTRING str.bid 1\nTIDAL_CONSTITUENTS_BEGIN\nTIDAL_CONSTITUENT_M2 0.5 1.0\n");
    ASSERT_EQ(bnd_count(k.bs.tidestr), 1);
    EXPECT_EQ(k.bs.tidestr(1).nconst, 0);
}

// The two line forms order their values differently: HARMONIC gives amplitude, phase and a
// frequency, COMPONENT gives speed, amplitude and phase. The comment line inside the block adds no
// component.
TEST(BoundaryCards, OldHarmonicBlockReadsBothLineForms) {
    card_case k;
    k.read(
        "HARMONIC_CELLSTRING str.bid 1\n"
        "HARMONIC_BEGIN\n"
        "! a comment line\n"
        "HARMONIC 0.5 120.0 0.16\n"
        "COMPONENT 28.984104 0.5 120.0\n"
        "HARMONIC_END\n");
    ASSERT_EQ(bnd_count(k.bs.tidestr), 1);
    const bnd_tide& r = k.bs.tidestr(1);
    EXPECT_FALSE(r.nodalcor);
    ASSERT_EQ(r.nconst, 2);
    EXPECT_FLOAT_EQ(r.tcamp(1), 0.5f);
    EXPECT_FLOAT_EQ(r.tcphase(1), 120.0f * d2r);
    // The frequency counts in units of pi radians per hour: 0.16 * 180 = 28.8 degrees per hour, or
    // about 0.503 radians per hour.
    EXPECT_FLOAT_EQ(r.tcspeed(1), 0.16f * 180.0f * d2r);
    EXPECT_FLOAT_EQ(r.tcspeed(2), 28.984104f * d2r);
    EXPECT_FLOAT_EQ(r.tcamp(2), 0.5f);
    EXPECT_FLOAT_EQ(r.tcphase(2), 120.0f * d2r);
    EXPECT_TRUE(k.unclaimed.empty());
    EXPECT_NE(k.console.find("Harmonic components read"), std::string::npos);
}

TEST(BoundaryCards, OlderCellStringsGiveTheirKindsWithForcingFromTheStringFile) {
    card_case k;
    // The fixture's folder has no file of this name, so the case adds it.
    k.dir.write("strings.h5", "");
    k.read(
        "QDRIVER_CELLSTRING str.bid 1\n"
        "HDRIVER_CELLSTRING str.bid 2\n"
        "MULTI_HDRIVER_CELLSTRING str.bid 3\n"
        "MULTI_HVDRIVER_CELLSTRING strings.h5 Boundaries/Inlet#4\n"
        "CROSS-SHORE_CELLSTRING str.bid 5\n"
        "CROSS_SHORE_CELLSTRING str.bid 6\n"
        "boundary_begin\n");
    const std::string bid = "str.bid";
    ASSERT_EQ(bnd_count(k.bs.qstr), 1);
    // The card gives no forcing file, so the string file and the string's number, kept as text,
    // stand in as the forcing's file and path.
    EXPECT_EQ(k.bs.qstr(1).qfile, bid);
    EXPECT_EQ(k.bs.qstr(1).qpath, "1");
    // Mode 2 takes the discharge from a curve, where mode 1 uses the constant.
    EXPECT_EQ(k.bs.qstr(1).qmode, 2);
    ASSERT_EQ(bnd_count(k.bs.hstr), 1);
    EXPECT_EQ(k.bs.hstr(1).idcs, 2);
    EXPECT_EQ(k.bs.hstr(1).wsefile, bid);
    ASSERT_EQ(bnd_count(k.bs.mhstr), 1);
    EXPECT_EQ(k.bs.mhstr(1).wsepath, "3");
    ASSERT_EQ(bnd_count(k.bs.mhvstr), 1);
    const bnd_mwsevel& m = k.bs.mhvstr(1);
    // The number after the # in the path becomes the string id, while the whole path is kept for
    // the level and velocity data.
    EXPECT_EQ(m.idcs, 4);
    EXPECT_EQ(m.bidfile, "strings.h5");
    EXPECT_EQ(m.wsefile, m.bidfile);
    EXPECT_EQ(m.velfile, m.bidfile);
    EXPECT_EQ(m.wsepath, "Boundaries/Inlet#4");
    EXPECT_EQ(m.velpath, "Boundaries/Inlet#4");
    // The hyphen and underscore spellings feed the same list, one record per card.
    EXPECT_EQ(bnd_count(k.bs.xshstr), 2);
    for (int s = 1; s <= bnd_count(k.bs.xshstr); ++s) EXPECT_EQ(k.bs.xshstr(s).strtype, bnd_cellstring);
    ASSERT_EQ(k.unclaimed.size(), 1u);
    // Card names are matched by case: the lower-case name opens no block and goes back to the card
    // loop.
    EXPECT_EQ(k.unclaimed[0], "boundary_begin");
}

// An end card with no open block is accepted and makes no record, so it does not turn up as an
// unknown card.
TEST(BoundaryCards, EndCardsOfOlderBlocksAreClaimedSilently) {
    card_case k;
    k.read("HARMONIC_END\nTIDAL_CONSTITUENTS_END\nHARMONICS_END\nHARMONIC_COMPONENTS_END\n");
    EXPECT_TRUE(k.unclaimed.empty());
    EXPECT_EQ(bnd_count(k.bs.tidestr), 0);
}

TEST(BoundaryCards, StringReferencesOfModelDataFilesGiveTheirIds) {
    struct ref_case {
        const char* ref;
        int id;
    };
    // The id is read from a number after # or in brackets at the end of the reference. In
    // A#7/Inlet the number belongs to a folder, so the id falls back to 1, as it does for empty
    // brackets.
    const ref_case cases[] = {
        {"Boundaries/Inlet#3", 3}, {"Boundary (12)", 12}, {"Boundaries/Inlet", 1},
        {"A#7/Inlet", 1},          {"Inlet()", 1},        {"", 1},
    };
    for (const ref_case& c : cases) {
        // Starting from -5 shows that the id is set even when the reference holds no number.
        int id = -5;
        bid_ref_parse(c.ref, id);
        EXPECT_EQ(id, c.id) << c.ref;
    }
}

}  // namespace
}  // namespace qel
