#include "grid/projection_blocks.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "control/line_reader.hpp"
#include "control/messages.hpp"
#include "grid_test_support.hpp"

namespace qel {
namespace {

namespace fs = std::filesystem;

// The log goes to a fresh folder; a fatal error does not wait for a key.
class ProjectionBlocks : public ::testing::Test {
protected:
    void SetUp() override {
        dir_ = test::fresh_temp_dir("proj_blocks");
        diag_set_file((dir_ / "QEL_DIAG.txt").string());
        // The stream is passed by address, so it has to outlive its use; it is a member for that
        // reason and is detached again in TearDown.
        diag_set_console_input(&no_keys_, false);
        // googletest allows one capture of standard output at a time, so a test in this fixture
        // can't start its own while this one is open.
        testing::internal::CaptureStdout();
    }
    void TearDown() override {
        // Ends the capture begun in SetUp; the text itself is dropped, since the tests compare the
        // fatal text instead.
        testing::internal::GetCapturedStdout();
        // Must happen before the fixture is destroyed, or the diagnostics would keep a pointer to
        // a dead stream.
        diag_set_console_input(nullptr, false);
        // Moves the log off the temporary folder before the next line deletes that folder.
        diag_set_file("QEL_DIAG.txt");
        fs::remove_all(dir_);
    }

    // A card file whose first line is the begin card, read as the card loop
    // reads it before calling the block reader.
    static line_reader after_begin_card(const std::string& begin, const std::vector<std::string>& lines) {
        std::string text = begin + "\n";
        for (const std::string& l : lines) text += l + "\n";
        line_reader cards = line_reader::from_text(text, "case.qecards");
        // Steps onto the begin card. Without this the block reader would meet it as the first line
        // of the block and stop with the nested block error.
        EXPECT_TRUE(cards.next());
        return cards;
    }
    // The marker for the end of the file lets one string comparison tell "nothing left" from a
    // wrong card.
    static std::string next_line(line_reader& cards) { return cards.next() ? cards.line() : "<end of file>"; }

    fs::path dir_;
    std::istringstream no_keys_;
};

// Exact comparison is fine for the float too, because the offsets compared are defaults or
// unchanged copies, not results of arithmetic.
bool same(const proj_record& a, const proj_record& b) {
    return a.hdatum == b.hdatum && a.hsystem == b.hsystem && a.hzone == b.hzone && a.hunits == b.hunits &&
           a.vdatum == b.vdatum && a.vunits == b.vunits && a.voffset == b.voffset;
}

TEST_F(ProjectionBlocks, EmptyHorizontalBlockLeavesTheDefaultsAndTheNextCardToTheCaller) {
    line_reader cards = after_begin_card("HORIZONTAL_PROJECTION_BEGIN", {"END", "NEXT_CARD 1"});
    proj_record rec;
    proj_defaults(rec);
    horiz_proj_block(cards, rec);
    EXPECT_TRUE(same(rec, proj_record{}));
    EXPECT_EQ(proj_name(hdatum_names, rec.hdatum), "LOCAL");
    EXPECT_EQ(proj_name(hsystem_names, rec.hsystem), "LOCAL");
    EXPECT_EQ(proj_name(hunits_names, rec.hunits), "METERS");
    // END belongs to the block and is consumed; the card after it must still be there for the
    // caller.
    EXPECT_EQ(next_line(cards), "NEXT_CARD 1");
}

TEST_F(ProjectionBlocks, HorizontalValuesAreMatchedAgainstTheNameTables) {
    struct Case {
        std::vector<std::string> lines;
        int hdatum, hsystem, hzone, hunits;
    };
    // The record starts at NAD27 / GEOGRAPHIC / zone 0 / RADIANS so that a
    // value left alone shows.
    const Case cases[] = {
        {{"COORDINATE_DATUM NAD83", "COORDINATE_SYSTEM UTM", "COORDINATE_ZONE 17", "COORDINATE_UNITS METERS",
          "HORIZONTAL_PROJECTION_END"},
         1,
         1,
         17,
         2},
        {{"DATUM NAD83_HARN", "HORIZ_PROJ_END"}, 1, 0, 0, 0},  // five characters decide
        {{"HORIZONTAL_DATUM LOCALE", "END"}, 2, 0, 0, 0},
        {{"HORIZONTAL_UNITS FEET", "END"}, 0, 0, 0, 1},
        {{"HORIZONTAL_COORDINATE_SYSTEM 'GENERAL_VERTICAL_NEAR-SIDE_PERSPECTIVE'", "UNITS DEGREES", "END"},
         0,
         15,
         0,
         4},
        {{"ZONE 3301", "COORD_SYSTEM STATE_PLANE", "END"}, 0, 2, 3301, 0},  // zone first is fine
        {{"! DATUM NAD83", "# UNITS FEET", "END"}, 0, 0, 0, 0},             // comments
        {{"SYSTEM,UTM", "ZONE,18", "END"}, 0, 1, 18, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.lines.front());
        line_reader cards = after_begin_card("HORIZ_PROJ_BEGIN", c.lines);
        // The order is datum, system, zone, units, then the vertical datum, units and offset. The
        // horizontal zeros differ from the defaults 2, 22 and 2 for datum, system and units, so a
        // reader that reset the record would be noticed.
        proj_record rec{0, 0, 0, 0, 9, 2, 0.0f};
        horiz_proj_block(cards, rec);
        EXPECT_EQ(rec.hdatum, c.hdatum);
        EXPECT_EQ(rec.hsystem, c.hsystem);
        EXPECT_EQ(rec.hzone, c.hzone);
        EXPECT_EQ(rec.hunits, c.hunits);
        // The last line of every case is an end card, so a reader that stopped too early would
        // leave a card here.
        EXPECT_EQ(next_line(cards), "<end of file>");
    }
}

// Matching is strict about length and letter case where the table asks for it: UTMX is refused
// although UTM is known, and meters is refused although METERS is known.
TEST_F(ProjectionBlocks, HorizontalValueOutsideItsTableEndsTheRunNamingIt) {
    const struct {
        const char* line;
        const char* key;
        const char* value;
        const char* takes;
    } cases[] = {
        {"DATUM WGS84", "DATUM", "WGS84", "NAD27, NAD83, LOCAL (the first 5 characters count)"},
        {"SYSTEM UTMX", "SYSTEM", "UTMX", nullptr},
        // The coordinate package has no US or international feet.
        {"UNITS US_FEET", "UNITS", "US_FEET", "RADIANS, FEET, METERS, SECONDS, DEGREES"},
        {"COORDINATE_UNITS meters", "COORDINATE_UNITS", "meters", "RADIANS, FEET, METERS, SECONDS, DEGREES"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.line);
        line_reader cards = after_begin_card("HORIZ_PROJ_BEGIN", {c.line, "END"});
        proj_record rec;
        const std::string text = test::fatal_text([&] { horiz_proj_block(cards, rec); });
        std::vector<std::string> lines;
        std::istringstream in(text);
        for (std::string l; std::getline(in, l);) lines.push_back(l);
        // An assertion rather than an expectation, because the checks below index four lines: the
        // card, the unknown word, the accepted words and the place.
        ASSERT_EQ(lines.size(), 4u) << text;
        EXPECT_EQ(lines[0], std::string("ERROR: Invalid Card Specification: ") + c.line);
        EXPECT_EQ(lines[1], std::string("  Unknown word for ") + c.key + ": " + c.value);
        // A null entry means that the list of accepted words is not compared for that case, as
        // with SYSTEM.
        if (c.takes) {
            EXPECT_EQ(lines[2], std::string("  It takes: ") + c.takes);
        }
        EXPECT_EQ(lines[3], "  Line 2 of case.qecards");
    }
}

TEST_F(ProjectionBlocks, StatePlaneWithoutZoneEndsTheRunWhereverTheBlockEnds) {
    const std::string zone_error =
        "ERROR: Invalid horizontal projection specified\n"
        "  Zone must be specified for State Plane Coordinate System";
    // The zone is checked when the block ends, not when the system is read. At the end of the file
    // the zone error comes instead of the missing end card error, and an explicit zone 0 counts as
    // no zone.
    for (const auto& lines : std::vector<std::vector<std::string>>{
             {"SYSTEM STATE_PLANE", "END"},
             {"SYSTEM STATE_PLANE"},  // end of file
             {"SYSTEM STATE_PLANE", "ZONE 0", "END"},
         }) {
        line_reader cards = after_begin_card("HORIZONTAL_PROJECTION_BEGIN", lines);
        proj_record rec;
        EXPECT_EQ(test::fatal_text([&] { horiz_proj_block(cards, rec); }), zone_error);
    }
    line_reader cards =
        after_begin_card("HORIZONTAL_PROJECTION_BEGIN", {"SYSTEM STATE_PLANE", "ZONE 3301", "END"});
    proj_record rec;
    horiz_proj_block2(cards, rec);
    EXPECT_EQ(rec.hsystem, 2);
    EXPECT_EQ(rec.hzone, 3301);
}

TEST_F(ProjectionBlocks, NestedBeginCardEndsTheRun) {
    // The long and short spellings of the begin card are the same card here: a block opened with
    // one is nested by the other.
    line_reader h =
        after_begin_card("HORIZONTAL_PROJECTION_BEGIN", {"DATUM NAD83", "HORIZ_PROJ_BEGIN", "END"});
    proj_record rec;
    EXPECT_EQ(test::fatal_text([&] { horiz_proj_block(h, rec); }),
              "ERROR: Found a horizontal projection block within another\n  horizontal projection block");

    line_reader v = after_begin_card("VERTICAL_PROJECTION_BEGIN", {"VERTICAL_PROJECTION_BEGIN"});
    EXPECT_EQ(test::fatal_text([&] { vert_proj_block(v, rec); }),
              "ERROR: Found a vertical projection block within another\n  vertical projection block");
}

TEST_F(ProjectionBlocks, BlockReadsAtMostTenLinesAndLeavesTheRestToTheCardLoop) {
    // Comment lines count towards the limit. Three lines are given and the loop adds six, so UNITS
    // FEET is the tenth line after the begin card.
    std::vector<std::string> lines = {"! comment", "# comment", "DATUM NAD83"};
    while (lines.size() < 9) lines.push_back("! more");
    lines.push_back("UNITS FEET");      // 10th line: still read
    lines.push_back("SYSTEM UTM");      // 11th: for the caller
    lines.push_back("HORIZ_PROJ_END");  // 12th: for the caller
    line_reader cards = after_begin_card("HORIZONTAL_PROJECTION_BEGIN", lines);
    proj_record rec;
    // Returns normally although no end card was read: using up the ten lines is not an error,
    // unlike a foreign card or the end of the file.
    horiz_proj_block(cards, rec);
    EXPECT_EQ(rec.hunits, 1);
    // 22 is the default system, LOCAL, which shows that the eleventh line was not applied.
    EXPECT_EQ(rec.hsystem, 22);
    EXPECT_EQ(next_line(cards), "SYSTEM UTM");
    EXPECT_EQ(next_line(cards), "HORIZ_PROJ_END");
}

// A block without its end card must not take the cards after it: the first
// card that is not the block's, or the end of the file, ends the run.
TEST_F(ProjectionBlocks, CardOfTheCardFileOrEndOfFileBeforeTheEndCardEndsTheRun) {
    proj_record rec;
    line_reader h = after_begin_card("HORIZONTAL_PROJECTION_BEGIN", {"DATUM NAD83", "DRYING_DEPTH 0.1 m"});
    EXPECT_EQ(test::fatal_text([&] { horiz_proj_block(h, rec); }),
              "ERROR: Projection block not ended: HORIZONTAL_PROJECTION_END is missing\n"
              "  Card found within the block: DRYING_DEPTH 0.1 m\n"
              "  Line 3 of case.qecards");
    // The end card after GRID_FILE does not help, as the run ends at the first foreign card. The
    // message gives the long name of the end card even when the block was opened with the short
    // one.
    line_reader v = after_begin_card("VERT_PROJ_BEGIN", {"OFFSET 1.5", "GRID_FILE g.cart", "VERT_PROJ_END"});
    EXPECT_EQ(test::fatal_text([&] { vert_proj_block(v, rec); }),
              "ERROR: Projection block not ended: VERTICAL_PROJECTION_END is missing\n"
              "  Card found within the block: GRID_FILE g.cart\n"
              "  Line 3 of case.qecards");
    // Keywords are matched with their letter case.
    line_reader l = after_begin_card("HORIZ_PROJ_BEGIN", {"! comment", "datum NAD83", "END"});
    EXPECT_EQ(test::fatal_text([&] { horiz_proj_block(l, rec); }),
              "ERROR: Projection block not ended: HORIZONTAL_PROJECTION_END is missing\n"
              "  Card found within the block: datum NAD83\n"
              "  Line 3 of case.qecards");
    line_reader e = after_begin_card("HORIZONTAL_PROJECTION_BEGIN", {"UNITS METERS"});
    EXPECT_EQ(test::fatal_text([&] { horiz_proj_block(e, rec); }),
              "ERROR: Projection block not ended: HORIZONTAL_PROJECTION_END is missing\n"
              "  The file ends within the block: case.qecards");
}

TEST_F(ProjectionBlocks, KeywordWithoutValueTakesTheFirstTokenOfTheNextLine) {
    // The value is looked for on the following line, which is used up by it: 3301 becomes the
    // zone, the word after it is dropped, and END is then read as the end card.
    line_reader cards =
        after_begin_card("HORIZONTAL_PROJECTION_BEGIN", {"ZONE", "3301 ignored", "END", "NEXT 1"});
    proj_record rec;
    horiz_proj_block(cards, rec);
    EXPECT_EQ(rec.hzone, 3301);
    EXPECT_EQ(next_line(cards), "NEXT 1");
}

TEST_F(ProjectionBlocks, NumberValueThatCannotBeReadEndsTheRun) {
    line_reader h = after_begin_card("HORIZONTAL_PROJECTION_BEGIN", {"ZONE FL_EAST", "END"});
    proj_record rec;
    EXPECT_EQ(test::fatal_text([&] { horiz_proj_block(h, rec); }),
              "ERROR: Invalid Card Specification: ZONE FL_EAST\n  Could not read \"FL_EAST\"\n"
              "  Line 2 of case.qecards");

    // With no value on its own line, OFFSET takes END as its value, so END is not seen as an end
    // card. The message quotes the keyword's line but gives the number of the line holding the
    // value, 3.
    line_reader v = after_begin_card("VERT_PROJ_BEGIN", {"OFFSET", "END"});
    EXPECT_EQ(
        test::fatal_text([&] { vert_proj_block(v, rec); }),
        "ERROR: Invalid Card Specification: OFFSET\n  Could not read \"END\"\n  Line 3 of case.qecards");
}

TEST_F(ProjectionBlocks, VerticalValuesAreMatchedOnSixCharacters) {
    struct Case {
        std::vector<std::string> lines;
        int vdatum, vunits;
        float voffset;
    };
    // Datum numbers count from 0 in the order of the list in the error message, so NAVD88 is 7 and
    // LOCAL is 9. Unit numbers start at 1, so FEET is 1 and INTL_FEET is 4.
    const Case cases[] = {
        {{"END"}, 9, 2, 0.0f},
        {{"DATUM NAVD88", "UNITS US_FEET", "OFFSET -0.25", "VERTICAL_PROJECTION_END"}, 7, 3, -0.25f},
        {{"VERTICAL_DATUM MLLW", "VERTICAL_UNITS INTL_FEET", "VERTICAL_OFFSET 2", "VERT_PROJ_END"},
         3,
         4,
         2.0f},
        {{"DATUM SWL", "UNITS FEET", "END"}, 0, 1, 0.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.lines.front());
        line_reader cards = after_begin_card("VERTICAL_PROJECTION_BEGIN", c.lines);
        proj_record rec;
        vert_proj_block2(cards, rec);
        EXPECT_EQ(rec.vdatum, c.vdatum);
        EXPECT_EQ(rec.vunits, c.vunits);
        EXPECT_FLOAT_EQ(rec.voffset, c.voffset);
        // Fields taken from rec equal themselves, so this pins the other three: a vertical block
        // must leave the horizontal system, zone and units at 22, 0 and 2.
        EXPECT_TRUE(same(rec, proj_record{rec.hdatum, 22, 0, 2, rec.vdatum, rec.vunits, rec.voffset}));
    }
}

TEST_F(ProjectionBlocks, UnknownVerticalDatumOrUnitsEndsTheRun) {
    // A word shorter than the compared length must still match whole: NAVD is only the start of
    // NAVD88 and is refused.
    line_reader d = after_begin_card("VERTICAL_PROJECTION_BEGIN", {"DATUM NAVD", "END"});
    proj_record rec;
    EXPECT_EQ(
        test::fatal_text([&] { vert_proj_block(d, rec); }),
        "ERROR: Invalid Input Vertical Coordinate Datum:\nNAVD\n  Unknown word for DATUM: NAVD\n"
        "  It takes: SWL, MSL, MTL, MLLW, MLW, MHHW, MHW, NAVD88, NGVD29, LOCAL (the first 6 characters "
        "count)\n  Line 2 of case.qecards");
    // METRES and METERS differ at the fourth letter, within the six that count. Vertical errors
    // put a heading and the bare word ahead of the lines that horizontal errors also have.
    line_reader u = after_begin_card("VERTICAL_PROJECTION_BEGIN", {"UNITS METRES", "END"});
    EXPECT_EQ(test::fatal_text([&] { vert_proj_block(u, rec); }),
              "ERROR: Invalid Input Vertical Coordinate Units:\nMETRES\n  Unknown word for UNITS: METRES\n"
              "  It takes: FEET, METERS, US_FEET, INTL_FEET (the first 6 characters count)\n"
              "  Line 2 of case.qecards");
}

}  // namespace
}  // namespace qel
