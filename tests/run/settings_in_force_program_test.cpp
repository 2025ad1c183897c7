// The settings summary shows what the run uses, and a message names its card
// and line: the qel program run on a short card file (a small closed basin)
// with one setting, and what it says: the warning or error with its card and
// line, the summary lines that show the value in force, and lines that must
// not appear. And OUTPUT_PATH names a folder, with or without its separator.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "program_fixture.hpp"

namespace {

using Lines = std::vector<std::string>;

// Each test writes a grid and a card file into dir_, runs the program there and reads what it
// printed from stdout.txt. The fixture base supplies the file and run helpers; this class adds
// only the search for a block of consecutive lines, which the tests need because a message and the
// card and line it names must stand together.
class SettingsInForceProgram : public qel::runtest::program_fixture {
protected:
    SettingsInForceProgram() : program_fixture("qel_settings_in_force_") {}

    // True when the lines of want appear in stdout.txt one directly after the other, each matching
    // in full. An empty want matches at the first position, so callers must not take true for an
    // empty list as evidence.
    bool console_has(const Lines& want) const {
        const Lines all = lines("stdout.txt");
        // The sum on the left keeps the test valid for short output: all.size() - want.size() is
        // unsigned and would wrap to a huge number when want is the longer, sending std::equal
        // past the end.
        for (std::size_t i = 0; i + want.size() <= all.size(); ++i)
            if (std::equal(want.begin(), want.end(), all.begin() + static_cast<std::ptrdiff_t>(i)))
                return true;
        return false;
    }
};

// The basin's cards around the lines of a row: they begin on line 4.
std::string basin_cards(const std::string& lines, const std::string& grid = "basin.cart") {
    return "QEL_VERSION 4.1\nGRID_FILE " + grid + "\nDURATION_RUN 0.05 hrs\n" + lines +
           "HYDRO_TIMESTEP 60 sec\nTIME_LIST_1 1 0.0 0.05 0.05\nWSE_OUT_TIMES_LIST 1\nEND_PARAMETERS\n";
}

// The file name in the text has to match the one the tests write their cards to.
std::string at(int line) {
    return "  Line " + std::to_string(line) + " of case.qecards";
}

const std::string sediment = "CALC_SEDIMENT_TRANSPORT ON\nSEDIMENT_GRAIN_SIZE 0.2\n";

TEST_F(SettingsInForceProgram, SummaryShowsTheValueInForceAndMessagesNameTheirCard) {
    struct row {
        std::string rule;
        std::string cards;
        // 0 for a run that goes to its end, with or without warnings; 1 for one that an error
        // stops.
        int status;
        Lines message;  // consecutive lines of its message (empty: no warning at all)
        Lines shown;    // summary lines that must appear
        Lines absent;   // lines that must not appear
    };
    // Some expected values follow from the cards. With DRYING_DEPTH 0.03 the one-cell depth of
    // 0.15 is exactly 5 x 0.03, so no warning is due, and the two-cell depth shows as 2 x 0.03 =
    // 0.060. A roughness height of 1e-06 m gives a length of about 3.3e-08 m, below 1e-05 m; the
    // height used is 30 x 1e-05 = 0.0003 m, shown as 0.300 mm.
    const row rows[] = {
        {"a two-cell drying depth under narrow channels is shown as not used",
         basin_cards("NARROW_CHANNELS ON\nTWO_CELL_DRYING_DEPTH 0.1\n"),
         0,
         {"WARNING: TWO_CELL_DRYING_DEPTH is read and not used",
          "  With narrow channels on, no drying rule takes it", at(5)},
         {"    Two-cell Drying Depth:    0.100 m (not used)"},
         {"    One-cell Drying Depth:    0.250 m"}},
        {"a one-cell depth equal to five drying depths is not named as replaced",
         basin_cards("DRYING_DEPTH 0.03\nDRYING_DEPTH_ONE_CELL 0.15\nNARROW_CHANNELS OFF\n"),
         0,
         {},
         {"    One-cell Drying Depth:    0.150 m", "    Two-cell Drying Depth:    0.060 m"},
         {}},
        {"a roughness height below what acts is raised, named and shown as used",
         basin_cards("ROUGHNESS_VALUE 0.000001\n"),
         0,
         {"WARNING: ROUGHNESS_VALUE 1e-06 m is raised: the roughness length (the height / 30) is at least "
          "1e-05 m",
          "  Using 0.0003 m", at(4)},
         {"    Constant Roughness Height:  0.300 mm"},
         {}},
        {"a small rain rate shows its digits",
         basin_cards("RAIN_VALUE 0.004\n"),
         0,
         {},
         {"  Precipitation:               0.004 m/hr", "  Evaporation:                  0.00 m/hr"},
         {}},
        {"an iteration count cut to its limit is shown whole",
         basin_cards("CALC_SALINITY ON\nSALINITY_IC_CONSTANT 30\nSALINITY_MAX_ITER 2000\n"),
         0,
         {"WARNING: SALINITY_MAX_ITER 2000 is above its limit of 1000", "  Using 1000", at(6)},
         {"  Salinity Max Iterations:      1000"},
         {}},
        {"the dynamic friction shows its one roughness length; a scale factor is not used",
         basin_cards("RIPPLE_ROUGHNESS_SCALE_FACTOR 100\n"),
         0,
         {"WARNING: RIPPLE_ROUGHNESS_SCALE_FACTOR is read and not used",
          "  The bed-form roughness is not predicted: the dynamic friction takes a roughness length of 1e-05 "
          "m",
          at(4)},
         {"    Dynamic bottom friction:    ON",
          "    Roughness Length:           1.0E-05 m everywhere (bed forms not predicted)"},
         {"      Ripple:                  ********"}},
        {"the velocity limit acts under debug mode only",
         basin_cards("VELOCITY_MAX 3\n"),
         0,
         {"WARNING: VELOCITY_MAX is read and not used",
          "  It bounds the divergence check of DEBUG_MODE ON only", at(4)},
         {"    Velocity Max:                 3.000 m/s (not used)"},
         {}},
        {"the grid's turn is shown from 0 to 360 with its sense",
         basin_cards("", "angle.cart"),
         0,
         {},
         {"  Orientation:                   30.000 deg (counter-clockwise)"},
         {}},
        {"a time step of 0 names its card, its range and its line",
         basin_cards("HYDRO_TIMESTEP 0\n"),
         1,
         {"ERROR: Invalid time step:", " 0.0", "  HYDRO_TIMESTEP must be at least 1e-06 sec: 0",
          "  Card: HYDRO_TIMESTEP 0", at(4)},
         {},
         {}},
        {"the acceleration factor warning names its card and line",
         basin_cards(sediment + "MORPH_ACCEL_FACTOR 50\n"),
         0,
         {"WARNING: Morphologic acceleration factor set above", "   the recommended upper limit of 30",
          "  Card: MORPH_ACCEL_FACTOR 50", at(6)},
         {},
         {}},
        {"the porosity warning names its card and line",
         basin_cards(sediment + "SEDIMENT_POROSITY 0.25\n"),
         0,
         {"WARNING: Extremely low sediment porosity specified", "  Porosity: 0.25",
          "  Consider using a larger value", "  Note: The sediment porosity is not a calibration parameter",
          "  Card: SEDIMENT_POROSITY 0.25", at(6)},
         {},
         {}},
        {"the inflow rate takes kg/s as its unit word",
         basin_cards(sediment + "SEDIMENT_INFLOW_BC INFLOW_RATE\nSEDIMENT_INFLOW_TRANSPORT_RATE 5 kg/s\n"),
         0,
         {},
         {},
         {"WARNING: Text at the end of SEDIMENT_INFLOW_TRANSPORT_RATE is ignored: kg/s"}},
        {"a smoothing count wants a whole number",
         basin_cards("WAVE_BREAKING_SMOOTHING_ITERATIONS 2.5\n"),
         1,
         {"ERROR: Invalid Card Specification: WAVE_BREAKING_SMOOTHING_ITERATIONS 2.5",
          "  WAVE_BREAKING_SMOOTHING_ITERATIONS takes a whole number: 2.5", at(4)},
         {},
         {}},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.rule);
        // Emptying the folder keeps the output of one row from satisfying or failing the checks of
        // the next.
        std::filesystem::remove_all(dir_);
        std::filesystem::create_directories(dir_);
        write("basin.cart", qel::runtest::basin_cart());
        // Only the orientation row names this grid; its angle of -30 must be shown as 30 degrees
        // counter-clockwise.
        write("angle.cart", "GRID_ANGLE -30\n" + qel::runtest::basin_cart());
        write("case.qecards", r.cards);
        // A wrong status leaves the whole test, so the rows after it are not run; the EXPECT
        // checks below let the loop go on.
        ASSERT_EQ(run("case.qecards"), r.status) << "see " << (dir_ / "stdout.txt");
        // An empty message would match any output, so its absence is checked through the closing
        // line below instead.
        if (!r.message.empty()) {
            EXPECT_TRUE(console_has(r.message)) << "see " << (dir_ / "stdout.txt");
        }
        for (const std::string& l : r.shown) EXPECT_TRUE(has_line("stdout.txt", l)) << l;
        for (const std::string& l : r.absent) EXPECT_FALSE(has_line("stdout.txt", l)) << l;
        // The comparison works both ways: a row without a message must end with "Warnings: none",
        // and a row with one must not. Rows that stop with an error are left out.
        if (r.status == 0) {
            EXPECT_EQ(has_line("stdout.txt", " Warnings: none. Diagnostic log: QEL_DIAG.txt"),
                      r.message.empty())
                << "see " << (dir_ / "stdout.txt");
        }
    }
}

// OUTPUT_PATH names a folder: the output files go into it whether or not the
// card ends with a separator; a folder that does not exist ends the run.
TEST_F(SettingsInForceProgram, OutputPathIsAFolderWithOrWithoutItsSeparator) {
    // The loop variable is a std::string because the list holds plain literals, which could not be
    // joined to "OUTPUT_PATH " with +.
    for (const std::string path : {"out", "out/"}) {
        SCOPED_TRACE(path);
        std::filesystem::remove_all(dir_);
        // The folder has to exist before the run, since a missing one ends it with status 1, as
        // the last part of this test checks.
        std::filesystem::create_directories(dir_ / "out");
        write("basin.cart", qel::runtest::basin_cart());
        write("case.qecards", basin_cards("OUTPUT_PATH " + path + "\n"));
        ASSERT_EQ(run("case.qecards"), 0) << "see " << (dir_ / "stdout.txt");
        EXPECT_TRUE(std::filesystem::exists(dir_ / "out" / "case_wse.h5"));
        // This name would result from joining "out" and "case_wse.h5" without a separator; the
        // next check covers a path that is ignored altogether.
        EXPECT_FALSE(std::filesystem::exists(dir_ / "outcase_wse.h5"));
        EXPECT_FALSE(std::filesystem::exists(dir_ / "case_wse.h5"));
    }
    // Clearing the folder again leaves no "results" in it, so the card names a folder that does
    // not exist.
    std::filesystem::remove_all(dir_);
    std::filesystem::create_directories(dir_);
    write("basin.cart", qel::runtest::basin_cart());
    write("case.qecards", basin_cards("OUTPUT_PATH results\n"));
    ASSERT_EQ(run("case.qecards"), 1);
    EXPECT_TRUE(
        console_has({"ERROR: Output folder not found: results", "  Check QEL-Flow card: OUTPUT_PATH"}))
        << "see " << (dir_ / "stdout.txt");
}

}  // namespace
