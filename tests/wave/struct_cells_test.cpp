// Structure cells: their effect on the depths, run-up cells from the file
// or found on the land edge, the limits and the echo of the counts.
#include "wave/struct_cells.hpp"

#include <gtest/gtest.h>

#include <optional>

#include "control/line_reader.hpp"
#include "wave_fixture.hpp"

namespace {

using qel::line_reader;
using qel::struct_cells;
using qel::wave_grid;

// Checks how structure lines turn into changed depths and lists of cells. The fixture holds a
// grid, the options and the result lists; a test sets up the grid with grid(), then passes the
// text of a structure file to read() or read_fatal(), which both go through load() and hand back
// the console lines. Since the read changes depths in place, tests call grid() again when they
// need fresh ones. The lists in s_ are not emptied by the fixture, so the counts expected after a
// second read also show that each read starts them anew.
class StructCells : public qel::wavetest::wave_fixture {
protected:
    // A grid of ni x nj cells `depth` deep under a water level `eta`.
    void grid(int ni, int nj, float depth, float eta = 0.0f) {
        // Starting from a fresh wave_grid drops every depth and limit that an earlier read in the
        // same test has changed. The minimum and maximum are set to the one uniform depth, so a
        // test that edits single cells afterwards has to adjust depth_min itself.
        g_ = wave_grid{};
        g_.ni = ni;
        g_.nj = nj;
        g_.dx = 10.0f;
        g_.depth_in.allocate(ni, nj, depth);
        g_.eta_in.allocate(ni, nj, eta);
        g_.depth_min = depth;
        g_.depth_max = depth;
    }
    // Empty text stands for a run without a structure file: the optional reader stays empty and
    // nothing is written. Otherwise the text goes to case.str, the name that the expected messages
    // carry, and it is written before the reader is made on it.
    void load(const std::string& text, int mode) {
        std::optional<line_reader> in;
        if (!text.empty()) {
            write("case.str", text);
            in.emplace("case.str");
        }
        qel::struct_cells_read(in, mode, g_, o_, s_);
    }
    // Mode 1 is the wave-only run, in which the count blocks reach the console but not the log;
    // the echo test passes 3 to get them in both.
    std::vector<std::string> read(const std::string& text, int mode = 1) {
        return console([&] { load(text, mode); });
    }
    // For input that must end the run; the lines printed up to that point are returned so that the
    // error text can be searched.
    std::vector<std::string> read_fatal(const std::string& text) {
        return fatal_console([&] { load(text, 1); });
    }
    wave_grid g_;
    qel::wave_options o_;
    struct_cells s_;
};

// Each row puts one structure line on cell (2, 2) of a uniform grid. Depths here include the water
// level, so an elevation z becomes the depth eta - z: run-up with 3.0 under eta 0.5 gives 0.5 -
// 3.0 = -2.5, and a mound crest at -1.0 under eta 0.2 gives 0.2 + 1.0 = 1.2. A mound without a
// crest takes the bottom, 0.2 - 3.0 = -2.8, and so keeps its depth of 3.0.
TEST_F(StructCells, EachTypeChangesItsCell) {
    const struct {
        const char* name;
        const char* line;
        float depth, eta;
        float new_depth;
        std::size_t features, runup, breakwaters, mounds;
        // For types 6 and 7 the value is a depth without the water level: 4.0 + 0.3 = 4.3. With a
        // value of 1.0, below the present 2.5, the result is 2.5 + 0.3 = 2.8, so the cell is not
        // made shallower. The stored value is the 2.5 from before the change in both rows.
        float stored;  // value held in the list entry (depth before, crest, run-up)
    } cases[] = {
        {"feature_without_value", "2 2 1", 3.0f, 0.0f, -10.0f, 1, 0, 0, 0, -10.0f},
        {"feature_with_value", "2 2 1 -4.5", 3.0f, 0.0f, -4.5f, 1, 0, 0, 0, -4.5f},
        {"floating_deeper_than_cell", "2 2 3 2.0", 1.5f, 0.0f, 1.5f, 0, 0, 0, 0, 0.0f},
        {"floating_listed", "2 2 3 2.0", 3.0f, 0.0f, 3.0f, 0, 0, 1, 0, 3.0f},
        {"floating_too_thin", "2 2 3 0.04", 3.0f, 0.0f, 3.0f, 0, 0, 0, 0, 0.0f},
        {"porous", "2 2 6 4.0", 2.5f, 0.3f, 4.3f, 0, 0, 1, 0, 2.5f},
        {"permeable_shallower", "2 2 7 1.0", 2.5f, 0.3f, 2.8f, 0, 0, 1, 0, 2.5f},
        {"mound_submerged", "2 2 4 -1.0", 3.0f, 0.2f, 1.2f, 0, 0, 0, 1, -1.0f},
        {"mound_without_crest", "2 2 5", 3.0f, 0.2f, 3.0f, 0, 0, 0, 1, -2.8f},
        {"runup_above_water", "2 2 2 3.0", 2.0f, 0.5f, -2.5f, 0, 1, 0, 0, 2.5f},
        {"runup_negative_value", "2 2 2 -1.0", 2.0f, 0.5f, 2.0f, 0, 1, 0, 0, -2.0f},
        {"short_line_skipped", "2", 2.0f, 0.0f, 2.0f, 0, 0, 0, 0, 0.0f},
    };
    // A run-up line with a negative value is still listed but leaves the depth at 2.0 and stores
    // -2.0, the depth with its sign turned. The line holding a single number is passed over
    // without an error, unlike a line with i and j but no type, which ends the run in the
    // bad-lines test.
    for (const auto& c : cases) {
        grid(4, 4, c.depth, c.eta);
        read("1\n" + std::string(c.line) + "\n");
        EXPECT_FLOAT_EQ(g_.depth_in(2, 2), c.new_depth) << c.name;
        EXPECT_EQ(s_.features.size(), c.features) << c.name;
        EXPECT_EQ(s_.runup.size(), c.runup) << c.name;
        EXPECT_EQ(s_.breakwaters.size(), c.breakwaters) << c.name;
        EXPECT_EQ(s_.mounds.size(), c.mounds) << c.name;
        // The stored value is compared only where the row expects a list entry. Rows whose four
        // counts are 0 carry a 0.0 there that no check reads.
        if (c.features) {
            EXPECT_FLOAT_EQ(s_.features[0].depth, c.stored) << c.name;
        }
        if (c.runup) {
            EXPECT_FLOAT_EQ(s_.runup[0].value, c.stored) << c.name;
        }
        if (c.breakwaters) {
            EXPECT_FLOAT_EQ(s_.breakwaters[0].depth_before, c.stored) << c.name;
        }
        if (c.mounds) {
            EXPECT_FLOAT_EQ(s_.mounds[0].crest, c.stored) << c.name;
        }
        EXPECT_FLOAT_EQ(g_.depth_in(1, 1), c.depth) << c.name;  // other cells stay
    }
}

// Seven lines cover types 1, 2, 3, 6, 7 and 4, with type 1 twice, so its total is 2. The blocks
// come in a fixed order, with 6 and 7 ahead of the shared 4/5 block, whatever the order of the
// lines. The grid must reach j = 5 because the type 7 line lies on cell (1, 5).
TEST_F(StructCells, EchoBlocksWithTheirCounts) {
    grid(5, 5, 3.0f);
    o_.irs = 0;
    const std::string file =
        "7\n1 1 1\n1 2 2 1.0\n1 3 3 1.0\n1 4 6 4.0\n1 5 7 4.0\n2 1 4 -1.0\n2 3 1\n";
    const auto out = read(file, 3);
    const std::vector<std::string> expected{"",
                                            "*** Land/reef/trench feature ***",
                                            "   (need feature depth info,",
                                            "    can be negative for land)",
                                            "Total Struc 1 Cell(s)= 2",
                                            "",
                                            "*** Wave run-up calculation ***",
                                            "    (input max beach height,",
                                            "     or top structure elev.,",
                                            "     no effect if elev < 0 m)",
                                            "Total Struc 2 Cell(s)=   1",
                                            "",
                                            "*** Floating Breakwater ***",
                                            "    (need average draft",
                                            "     < depth & > 0.05 m)",
                                            "Total Struc 3 Cell(s)= 1",
                                            "",
                                            "*** Flexible Porous Breakwater ***",
                                            "    (need without-breakwater",
                                            "     depth & > 0.05 m)",
                                            "Total Struc 6 Cell(s)= 1",
                                            "",
                                            "*** Normal Permeable Breakwater ***",
                                            "    (need without-breakwater",
                                            "     depth & > 0.05 m)",
                                            "Total Struc 7 Cell(s)= 1",
                                            "",
                                            "*** Bottom-mound Breakwater ***",
                                            "    (input crest elevation,",
                                            "     can be submerged < 0 m)",
                                            "Total Struc 4/5 Cell(s)= 1"};
    // then the warning that the floating breakwater's draft does not act
    const std::vector<std::string> draft{
        "",
        "WARNING: The draft of a floating breakwater (type 3) does not act: 1 cell(s) of structure file "
        "case.str",
        "  Their transmission comes from the cell size along the waves and the wave number, as for types 1, "
        "4 "
        "and 5",
        "  The draft decides only whether a line is taken: 0.05 m up to the cell's depth", ""};
    auto shown = expected;
    shown.insert(shown.end(), draft.begin(), draft.end());
    EXPECT_EQ(out, shown);
    auto logged = shown;
    // Console and log differ in one line only: the type 2 total is padded on the console (\"=
    // 1\") and not in the log. Index 10 is that line, counted from the empty line at 0, so it
    // moves if a line is added to the blocks before it.
    logged[10] = "Total Struc 2 Cell(s)= 1";
    EXPECT_EQ(log(), logged);
    // The read also changes the options: irs was set to 0 above and comes back as 2.
    EXPECT_EQ(o_.irs, 2);
    // Types 3, 6 and 7 share one list, which gives three entries although the echo counts each
    // type by itself.
    EXPECT_EQ(s_.breakwaters.size(), 3u);

    // A wave-only run keeps the blocks out of the log (the warning stands in it).
    std::filesystem::remove(dir_ / "QEL_DIAG.txt");
    grid(5, 5, 3.0f);
    read(file, 1);
    EXPECT_EQ(log(), draft);
}

// A value the formula does not use is named: the draft of a floating
// breakwater (its transmission comes from the cell size and the wave
// number), a floating breakwater line refused for its draft, and the
// run-up lines of a file when irunup finds the run-up cells itself.
TEST_F(StructCells, ValuesThatDoNotActAreNamed) {
    grid(4, 4, 3.0f);
    auto out = read("3\n2 2 3 0.04\n2 3 3 4.0\n3 3 3\n");
    EXPECT_TRUE(s_.breakwaters.empty());
    std::vector<std::string> want{
        "WARNING: 3 floating breakwater line(s) of structure file case.str are left out",
        "  Line 2: cell (2, 2), draft 0.04 m, depth 3.0 m",
        "  Line 3: cell (2, 3), draft 4.0 m, depth 3.0 m",
        "  Line 4: cell (3, 3), draft not given, depth 3.0 m",
        "  A floating breakwater needs a draft of 0.05 m up to the cell's depth",
        ""};
    // The warning is the last thing printed, so only the tail of the output is compared and the
    // echo before it may change freely.
    EXPECT_EQ(std::vector<std::string>(out.end() - static_cast<long>(want.size()), out.end()), want);
    // With no floating breakwater taken, the warning on drafts that do not act must stay away and
    // not appear with a count of 0.
    EXPECT_FALSE(has(out,
                     "WARNING: The draft of a floating breakwater (type 3) does not act: 0 cell(s) of "
                     "structure file case.str"));

    grid(4, 3, 2.0f);
    g_.depth_in(1, 1) = -1.0f;
    // One land cell at -1 m is needed for the automatic search to replace the file's run-up lines;
    // depth_min follows the edited cell, as grid() had left it at 2.0.
    g_.depth_min = -1.0f;
    o_.irunup = 1;
    out = read("2\n4 1 2 1.0\n4 2 2 1.0\n");
    EXPECT_TRUE(has(out, "WARNING: The 2 run-up line(s) (type 2) of structure file case.str are not used"));
    // With the same file and irunup back at 0, both lines are taken and the warning goes away.
    o_.irunup = 0;
    out = read("2\n4 1 2 1.0\n4 2 2 1.0\n");
    EXPECT_FALSE(has(out, "WARNING: The 2 run-up line(s) (type 2) of structure file case.str are not used"));
    EXPECT_EQ(s_.runup.size(), 2u);
}

TEST_F(StructCells, RunupCellsFoundOnTheLandEdge) {
    // Land (-1 m) in column 1, a shallow strip (0.02 m) in column 2.
    grid(4, 3, 2.0f);
    for (int j = 1; j <= 3; ++j) {
        g_.depth_in(1, j) = -1.0f;
        g_.depth_in(2, j) = 0.02f;
        g_.depth_in(3, j) = -5.0f;
    }
    g_.depth_min = -5.0f;
    o_.irunup = 1;
    const auto out = read("1\n4 1 2 1.0\n");
    EXPECT_TRUE(has(out, "*** Automatic Runup trigger ***"));
    // Six entries are two columns times three rows. The strip at 0.02 m counts as edge, while
    // column 3 at -5 m is not listed though it borders the water of column 4. Entries run along i
    // first, so the first two have i = 1 and i = 2, and with eta 0 each value is the depth with
    // its sign turned.
    ASSERT_EQ(s_.runup.size(), 6u);
    EXPECT_EQ(s_.runup[0].i, 1);
    EXPECT_EQ(s_.runup[1].i, 2);
    EXPECT_FLOAT_EQ(s_.runup[0].value, 1.0f);
    EXPECT_FLOAT_EQ(s_.runup[1].value, -0.02f);
    EXPECT_FLOAT_EQ(g_.depth_in(4, 1), 2.0f);  // the file's run-up line is not used

    // Without land the file's run-up lines are used.
    grid(4, 3, 2.0f);
    // irunup is still 1 here, but the new grid is 2 m deep everywhere. The line then acts as
    // usual: 0 - 1.0 gives the depth -1.0.
    read("1\n4 1 2 1.0\n");
    ASSERT_EQ(s_.runup.size(), 1u);
    EXPECT_FLOAT_EQ(g_.depth_in(4, 1), -1.0f);
}

// 300 x 300 gives 90000 land cells, more than the limit of 80000. The search stops with 79999
// entries, one below the limit, and the run goes on with a warning, whereas too many run-up lines
// in a file end it. No file is needed for the search.
TEST_F(StructCells, AutomaticRunupStopsAtItsLimitWithAWarning) {
    grid(300, 300, -1.0f);
    o_.irunup = 1;
    const auto out = read("");
    EXPECT_EQ(s_.runup.size(), 79999u);
    const std::string s51(51, '*');
    const std::vector<std::string> warning{"",
                                           s51,
                                           "************ WARNING  WARNING  WARNING ************",
                                           s51,
                                           "This version of QEL-Wave is statically dimensioned.",
                                           "It has a limit of total wave run-up cells  = 80000.",
                                           "The total wave runup cells found is over the limit.",
                                           "This Run-up setting covers only partial model area.",
                                           "Suggest switch to non-automatic mode, use *.struct.",
                                           s51,
                                           ""};
    // The warning takes the 11 lines after the trigger line, so 12 lines must be there before the
    // range below may be formed.
    ASSERT_GE(out.size(), 12u);
    EXPECT_EQ(out[0], "*** Automatic Runup trigger ***");
    EXPECT_EQ(std::vector<std::string>(out.begin() + 1, out.begin() + 12), warning);
}

TEST_F(StructCells, RunupLinesOfTheFileUpToTheirLimit) {
    std::string lines;
    // The same cell is repeated on every line: duplicates are neither merged nor refused, and each
    // counts towards the limit. Exactly 80000 lines are accepted and one more ends the run.
    for (int k = 0; k < qel::runup_max; ++k) lines += "1 1 2 1.0\n";
    grid(3, 3, 2.0f);
    read(std::to_string(qel::runup_max) + "\n" + lines);
    EXPECT_EQ(s_.runup.size(), 80000u);

    grid(3, 3, 2.0f);
    const auto out = read_fatal(std::to_string(qel::runup_max + 1) + "\n" + lines + "1 1 2 1.0\n");
    const std::string s51(51, '*');
    EXPECT_EQ(block(out, "This version of QEL-Wave is statically dimensioned.", 5),
              (std::vector<std::string>{"This version of QEL-Wave is statically dimensioned.",
                                        "It has a limit of total wave run-up cells  = 80000.",
                                        "The input total wave run-up cells is over the limit",
                                        "Please revise the data in *.struct file and re-run.", s51}));
    EXPECT_TRUE(has(out, "ERROR: Structure file case.str holds 80001 run-up cells, more than 80000"));
}

TEST_F(StructCells, BadLinesEndTheRunNamingFileAndLine) {
    const struct {
        const char* text;
        const char* line;
    } cases[] = {
        {"2\n1 1 1\n5 2 1\n",
         "ERROR: Structure file case.str, line 3: cell (5, 2) lies outside the grid of 4 x 4 cells"},
        {"1\n0 2 2 1.0\n",
         "ERROR: Structure file case.str, line 2: cell (0, 2) lies outside the grid of 4 x 4 cells"},
        {"1\n1 -1 3 1.0\n",
         "ERROR: Structure file case.str, line 2: cell (1, -1) lies outside the grid of 4 x 4 cells"},
        {"2\n1 1 x 1.0\n1 1 1\n",
         "ERROR: Structure file case.str, line 2: expected i j type [value], found \"x\""},
        {"3\n1 1 1\n",
         "ERROR: Structure file case.str: line 1 announces 3 structure lines, the file ends after line 2"},
        // A file that is there but holds no count cannot be taken as "no structures".
        {"x\n1 1 1\n",
         "ERROR: Structure file case.str, line 1: expected the number of structure lines, found \"x\""},
        {"-2\n1 1 1\n",
         "ERROR: Structure file case.str, line 1: the number of structure lines must not be negative: -2"},
        {"1\n2 2\n",
         "ERROR: Structure file case.str, line 2: expected i j type [value], the type is missing"},
    };
    for (const auto& c : cases) {
        grid(4, 4, 2.0f);
        EXPECT_TRUE(has(read_fatal(c.text), c.line)) << c.text << "\n" << last_out_;
    }
}

// Without a file the read prints nothing and leaves lists and depths alone, in contrast to the
// same call with irunup = 1, which searches the grid for run-up cells.
TEST_F(StructCells, NoFileMeansNoStructures) {
    for (const char* text : {""}) {
        grid(4, 4, 2.0f);
        EXPECT_TRUE(read(text).empty()) << text;
        EXPECT_TRUE(s_.features.empty());
        EXPECT_FLOAT_EQ(g_.depth_in(1, 1), 2.0f);
    }
}

}  // namespace
