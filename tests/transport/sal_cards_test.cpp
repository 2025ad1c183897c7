// Salinity cards, the salinity boundary block and the settings summary.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "control/free_reader.hpp"
#include "control/line_reader.hpp"
#include "control/text_utils.hpp"
#include "hydro/hydro_settings.hpp"
#include "io/output_cards.hpp"
#include "sal_test_support.hpp"
#include "transport/salinity_cards.hpp"

namespace qel {
namespace {

using saltest::diag_scope;
using testfiles::fatal_text;
using testfiles::temp_dir;

// Registering the environment in a static initialiser puts it in place before the tests run; the
// pointer is kept only so that there is something to initialise, and the test framework owns the
// object. The tests then feed card text through card_run, which stands in for the card loop, and
// look at the settings, the summary lines, the names left unclaimed and the messages.
const auto* const diag_env =
    ::testing::AddGlobalTestEnvironment(new testfiles::diag_log_environment("transport", true));

// The cards of `text` offered to the salinity card routine as the card loop
// offers them; the names no routine claimed, in order.
struct card_run {
    // The salinity cards write to all three: WATER_SALINITY also sets hp.salw, and
    // SALT_OUT_TIMES_LIST sets the salt group of oc.
    sal_params sp;
    hydro_params hp;
    output_ctl oc;
    std::vector<std::string> not_found;
    // Set these before calling read, which hands them to the cards. A bare dataset path falls back
    // on grid_file, a bare curve path on mp_file, and a relative dataset file is looked for under
    // flow_path.
    std::string grid_file, mp_file, flow_path;

    // Only sp is reset to its defaults; hp, oc and not_found carry over from an earlier call, so
    // each case uses a fresh card_run. The reader itself goes to sal_cards because a block card
    // reads on through the lines after it.
    void read(const std::string& text) {
        sal_default(sp);
        line_reader in = line_reader::from_text(text, "case.qecards");
        const sal_card_env env{grid_file, mp_file, flow_path, hp, oc};
        while (in.next()) {
            const std::string& line = in.line();
            // Comments are skipped here only between cards. Inside a boundary block the card
            // routine reads the lines itself, and there they count towards its limit.
            if (line.empty() || line[0] == '!' || line[0] == '#') continue;
            std::string name;
            free_reader(line).read(name);
            if (name == "END_PARAMETERS") break;
            if (!sal_cards(name, in, env, sp)) not_found.push_back(name);
        }
    }
};

TEST(SalinityCards, SettingsAndSummaryFollowTheCards) {
    temp_dir d("sal_cards");
    // Empty files are enough, since the cards only note the paths and nothing here reads a
    // dataset.
    const std::string grid = d.write("case_grid.h5", "");
    const std::string mp = d.write("case_mp.h5", "");
    const std::string other = d.write("ic.h5", "");
    // ic_value and salw are checked apart because WATER_SALINITY sets both while
    // SALINITY_IC_CONSTANT changes only the initial value: 30 followed by 20 leaves salw at 30 and
    // the initial salinity at 20.
    struct card_case {
        const char* name;
        std::string cards;
        std::vector<std::string> summary;
        float ic_value, salw;
        int ic_type;
    };
    // The expected ic_type is 1 for a constant, 2 for a dataset and 3 for a scatter set. With
    // salinity off the summary stops after the ON/OFF line. SALINITY_MAX_ITER is accepted as a
    // short form of SALINITY_MAX_ITERATIONS.
    const std::vector<card_case> cases = {
        {"no card", "HYDRO_TIMESTEP 10\n", {"", "Salinity Transport:             OFF"}, 35.0f, 35.0f, 1},
        {"defaults with salinity on",
         "CALC_SALINITY ON\n",
         {"", "Salinity Transport:             ON", "  Initial Salinity:             35.000",
          "  Salinity Max Iterations:       30"},
         35.0f,
         35.0f,
         1},
        {"water salinity then a dataset",
         "CALC_SALINITY ON\nWATER_SALINITY 30\nSALINITY_IC_DATASET ic.h5 Datasets/Sal\n",
         {"", "Salinity Transport:             ON", "  Initial Condition File:       " + other,
          "  Initial Condition Dataset:    Datasets/Sal", "  Salinity Max Iterations:       30"},
         30.0f,
         30.0f,
         2},
        {"constant after water salinity",
         "CALC_SALINITY ON\nWATER_SALINITY 30\nSALINITY_IC_CONSTANT 20\nSALINITY_MAX_ITERATIONS 7\n",
         {"", "Salinity Transport:             ON", "  Initial Salinity:             20.000",
          "  Salinity Max Iterations:        7"},
         20.0f,
         30.0f,
         1},
        {"a bare dataset path reads the grid file",
         "CALC_SALINITY ON\nSALINITY_IC_DATASET Datasets/Salt\n",
         {"", "Salinity Transport:             ON", "  Initial Condition File:       " + grid,
          "  Initial Condition Dataset:    Datasets/Salt", "  Salinity Max Iterations:       30"},
         35.0f,
         35.0f,
         2},
        {"a scatter set",
         "CALC_SALINITY ON\nSALINITY_IC_ASCII pts.xyz\nSALINITY_MAX_ITER 120\n",
         {"", "Salinity Transport:             ON", "  Initial Condition Scatter:    pts.xyz",
          "  Salinity Max Iterations:      120"},
         35.0f,
         35.0f,
         3},
    };
    for (const card_case& c : cases) {
        card_run r;
        r.grid_file = grid;
        r.mp_file = mp;
        // The path ends in a slash so that ic.h5 resolves to the file written above.
        r.flow_path = d.path().string() + "/";
        {
            diag_scope log;
            r.read(c.cards);
        }
        EXPECT_EQ(r.sp.sal_ic_value, c.ic_value) << c.name;
        EXPECT_EQ(r.hp.salw, c.salw) << c.name;
        EXPECT_EQ(r.sp.sal_ic_type, c.ic_type) << c.name;
        EXPECT_EQ(sal_print_lines(r.sp), c.summary) << c.name;
    }
}

TEST(SalinityCards, SchmidtNumberAndSaltOutputList) {
    card_run r;
    // Neither card needs CALC_SALINITY: both take effect with salinity left at its default.
    r.read("SALINITY_SCHMIDT_NUMBER 0.7\nSALT_OUT_TIMES_LIST 3\n");
    EXPECT_FLOAT_EQ(r.sp.sal_schmidt, 0.7f);
    EXPECT_EQ(r.oc.group(og_salt).list_index, 3);
    EXPECT_TRUE(r.not_found.empty());
}

TEST(SalinityCards, BoundaryBlockEndsAtItsEndCardOrAfterTenLines) {
    temp_dir d("sal_block");
    const std::string mp = d.write("case_mp.h5", "");
    struct block_case {
        const char* name;
        std::string cards;
        std::vector<std::string> not_found;
        float salval;
        std::string salpath;
    };
    const std::string nine = "! 1\n! 2\n! 3\n! 4\n! 5\n! 6\n! 7\n! 8\n";
    // In the last case eight comments and the constant make nine lines, so END is the tenth and is
    // still read by the block; a plain END closes it as well as the long form. OTHER_WORD in the
    // second case is swallowed by the block and never shows up as an unclaimed card.
    const std::vector<block_case> cases = {
        {"end card closes the block",
         "SALINITY_BOUNDARY_BEGIN\nSALINITY_CONSTANT 12.5\nSALINITY_CURVE "
         "Bnd/Sal\nSALINITY_BOUNDARY_END\nNEXT_CARD 1\n",
         {"NEXT_CARD"},
         12.5f,
         "Bnd/Sal"},
        // Eight comments, the constant and one more word fill the ten lines:
        // the end card on the 11th line reaches the card loop.
        {"end card on the 11th line",
         "SALINITY_BOUNDARY_BEGIN\n" + nine + "SALINITY_CONSTANT 4\nOTHER_WORD\nSALINITY_BOUNDARY_END\n",
         {"SALINITY_BOUNDARY_END"},
         4.0f,
         ""},
        {"end card on the 10th line",
         "SALINITY_BOUNDARY_BEGIN\n" + nine + "SALINITY_CONSTANT 4\nEND\nNEXT_CARD\n",
         {"NEXT_CARD"},
         4.0f,
         ""},
    };
    for (const block_case& c : cases) {
        card_run r;
        r.mp_file = mp;
        diag_scope log;
        r.read(c.cards);
        EXPECT_EQ(r.not_found, c.not_found) << c.name;
        // Guards the access to record 1 below.
        ASSERT_EQ(r.sp.nsalbnd, 1) << c.name;
        EXPECT_EQ(r.sp.salbnd(1).salval, c.salval) << c.name;
        EXPECT_EQ(r.sp.salbnd(1).salpath, c.salpath) << c.name;
        if (!c.salpath.empty()) {
            EXPECT_EQ(r.sp.salbnd(1).salfile, mp) << c.name;  // bare path: parameters file
        }
        // The block's records are not used: the card says so.
        const auto lines = log.lines();
        ASSERT_GE(lines.size(), 2u) << c.name;
        EXPECT_EQ(lines[1],
                  "WARNING: SALINITY_BOUNDARY_BEGIN is not used: salinity boundaries take their series")
            << c.name;
    }
}

TEST(SalinityCards, CellstringsAreCountedWithAWarning) {
    card_run r;
    diag_scope log;
    r.read("SALINITY_CELLSTRING id1 a.h5\nSALINITY_CELLSTRING id2 b.h5\n");
    EXPECT_EQ(r.sp.nsalbnd, 2);
    // The cards raise the count but make no records, so until sal_bnd_init has built the list
    // nsalbnd must not be used as the bound for indexing salbnd.
    EXPECT_EQ(r.sp.salbnd.size(), 0u);
    // Only the file, the second word of the card, is kept.
    EXPECT_EQ(r.sp.sal_cellstrings, (std::vector<std::string>{"a.h5", "b.h5"}));
    int warnings = 0;
    // The warning must come once for each card, not once for each run, so its occurrences are
    // counted wherever they stand in the log.
    for (const auto& l : log.lines())
        if (l == "WARNING: SALINITY_CELLSTRING is not used: salinity boundaries take their series")
            ++warnings;
    EXPECT_EQ(warnings, 2);
}

TEST(SalinityCards, ValuesMissingOrUnreadableEndTheRunNamingTheLine) {
    // Covers a missing value, a word where a number belongs, a list number out of range (9), a
    // missing second word, and a missing value inside a boundary block.
    const std::vector<std::string> bad = {
        "SALINITY_MAX_ITERATIONS", "SALINITY_MAX_ITERATIONS many",
        "SALINITY_SCHMIDT_NUMBER", "SALINITY_SCHMIDT_NUMBER x",
        "SALT_OUT_TIMES_LIST",     "SALT_OUT_TIMES_LIST 9",
        "SALINITY_IC_ASCII",       "SALINITY_CELLSTRING id1",
        "WATER_SALINITY",          "SALINITY_BOUNDARY_BEGIN\nSALINITY_CONSTANT\nEND",
    };
    for (const std::string& text : bad) {
        card_run r;
        diag_scope log;
        // The harmless first card keeps the bad one off the first line of the text.
        const std::string msg = fatal_text([&] { r.read("HYDRO_TIMESTEP 1\n" + text + "\n"); });
        const auto lines = saltest::split_lines(msg);
        ASSERT_GE(lines.size(), 2u) << text << "\n" << msg;
        // rfind with position 0 matches only at the start of the line, which makes this a prefix
        // test; the rest of the line differs from card to card.
        EXPECT_EQ(lines[0].rfind("ERROR: Invalid Card Specification: ", 0), 0u) << text << "\n" << msg;
        EXPECT_NE(msg.find("case.qecards"), std::string::npos) << text << "\n" << msg;
    }
}

}  // namespace
}  // namespace qel
