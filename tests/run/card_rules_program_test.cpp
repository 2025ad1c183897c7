// The rules of the card file, each as a new user meets it: the qel program
// run on a short card file (a small closed basin) with one mistake, and what
// it says and does: the message with its card and line, and the value the
// run uses as its settings summary shows it.
//   - a card's values come from its own line;
//   - text a card does not take is named;
//   - nothing after END_PARAMETERS is read, by any reader;
//   - a card given twice, or two cards of one setting: the last is used;
//   - a date's year has four digits, text after its time is named; a label
//     is kept whole;
//   - a steering card needs a wave simulation file.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "program_fixture.hpp"

namespace {

using Lines = std::vector<std::string>;

class CardRulesProgram : public qel::runtest::program_fixture {
protected:
    CardRulesProgram() : program_fixture("qel_card_rules_") {}

    // True when the console holds `lines` one after the other.
    bool console_has(const Lines& lines) const {
        const Lines all = this->lines("stdout.txt");
        for (std::size_t i = 0; i + lines.size() <= all.size(); ++i)
            if (std::equal(lines.begin(), lines.end(), all.begin() + static_cast<std::ptrdiff_t>(i)))
                return true;
        return false;
    }
};

// The basin's cards around the lines of a row: they begin on line 4.
std::string basin_cards(const std::string& lines) {
    return "QEL_VERSION 4.1\nGRID_FILE basin.cart\nDURATION_RUN 0.05 hrs\n" + lines +
           "HYDRO_TIMESTEP 60 sec\nTIME_LIST_1 1 0.0 0.05 0.05\nWSE_OUT_TIMES_LIST 1\n";
}

std::string at(int line) {
    return "  Line " + std::to_string(line) + " of case.qecards";
}

TEST_F(CardRulesProgram, EachRuleNamesTheCardAndItsLineAndTheRunUsesTheValueItNames) {
    struct row {
        std::string rule;
        std::string cards;  // the whole card file
        int status;         // the program's exit status
        Lines message;      // the lines of its message, one after the other
        Lines used;         // summary lines that show the value the run uses
    };
    const row rows[] = {
        {"a card's value comes from its own line: the next card is read as a card",
         basin_cards("WATER_PONDING\nONE_CELL_WIDE_CHANNELS ON\n") + "END_PARAMETERS\n",
         0,
         {"WARNING: Could not read QEL-Flow Control file card: WATER_PONDING", "  Missing Card Value",
          "  Using OFF", at(4)},
         {"    Water Ponding:              OFF", "    Narrow Channels:            ON"}},
        {"a value the card does not take is named",
         basin_cards("MANNINGS_N_CONSTANT 0.02 0.05\n") + "END_PARAMETERS\n",
         0,
         {"WARNING: Text at the end of MANNINGS_N_CONSTANT is ignored: 0.05",
          "  Card: MANNINGS_N_CONSTANT 0.02 0.05", at(4)},
         {"    Constant Mannings N:        0.020"}},
        {"text after the unit word is named, a comment is not",
         "QEL_VERSION 4.1\nGRID_FILE basin.cart ! the grid\nDURATION_RUN 0.05 hrs 3.0\nHYDRO_TIMESTEP 60 "
         "sec\n"
         "TIME_LIST_1 1 0.0 0.05 0.05\nWSE_OUT_TIMES_LIST 1\nEND_PARAMETERS\n",
         0,
         {"WARNING: Text at the end of DURATION_RUN is ignored: 3.0", "  Card: DURATION_RUN 0.05 hrs 3.0",
          at(3)},
         {"    Simulation Duration:          0.050 hours"}},
        {"nothing after END_PARAMETERS is read, the version card neither",
         basin_cards("") + "END_PARAMETERS\n! notes\nQEL_VERSION 3.0\nHYDRO_TIMESTEP 30\n",
         0,
         {"WARNING: Cards after END_PARAMETERS are not read", "  END_PARAMETERS: line 7 of case.qecards",
          "  First card after it: line 9: QEL_VERSION 3.0"},
         {"Input Version:                  4.10", "    Hydrodynamic time step:       60.000 sec"}},
        {"a card given twice: the last is used",
         basin_cards("HYDRO_TIMESTEP 30 sec\n") + "END_PARAMETERS\n",
         0,
         {"WARNING: HYDRO_TIMESTEP is given twice", "  Line 4 of case.qecards: HYDRO_TIMESTEP 30 sec",
          "  Line 5 of case.qecards: HYDRO_TIMESTEP 60 sec", "  Using the last: HYDRO_TIMESTEP 60 sec"},
         {"    Hydrodynamic time step:       60.000 sec"}},
        {"two names of one card",
         basin_cards("SIMULATION_DURATION 0.1 hrs\n") + "END_PARAMETERS\n",
         0,
         {"WARNING: DURATION_RUN and SIMULATION_DURATION are one card, given twice",
          "  Line 3 of case.qecards: DURATION_RUN 0.05 hrs",
          "  Line 4 of case.qecards: SIMULATION_DURATION 0.1 hrs",
          "  Using the last: SIMULATION_DURATION 0.1 hrs"},
         {"    Simulation Duration:          0.100 hours"}},
        {"two cards of one setting: the bottom friction",
         basin_cards("MANNINGS_N_CONSTANT 0.02\nBOTTOM_FRICTION_COEF_CONSTANT 0.003\n") + "END_PARAMETERS\n",
         0,
         {"WARNING: MANNINGS_N_CONSTANT and BOTTOM_FRICTION_COEF_CONSTANT both set the bottom friction",
          "  Line 4 of case.qecards: MANNINGS_N_CONSTANT 0.02",
          "  Line 5 of case.qecards: BOTTOM_FRICTION_COEF_CONSTANT 0.003",
          "  Using the last: BOTTOM_FRICTION_COEF_CONSTANT 0.003"},
         {"    Constant Friction Coeff     0.003"}},
        {"two cards of one setting: the start date; the hour stays",
         basin_cards("STARTING_DATE_TIME 2014-07-25 06:30:00\nSTARTING_JDATE 14210\n") + "END_PARAMETERS\n",
         0,
         {"WARNING: STARTING_DATE_TIME and STARTING_JDATE both set the start date",
          "  Line 4 of case.qecards: STARTING_DATE_TIME 2014-07-25 06:30:00",
          "  Line 5 of case.qecards: STARTING_JDATE 14210", "  Using the last: STARTING_JDATE 14210"},
         {"    Simulation Start Time:      2014-07-29 06:30:00 UTC"}},
        {"the version card given twice: the last is used, as for every card",
         "QEL_VERSION 3.0\n" + basin_cards("") + "END_PARAMETERS\n",
         0,
         {"WARNING: QEL_VERSION is given twice", "  Line 1 of case.qecards: QEL_VERSION 3.0",
          "  Line 2 of case.qecards: QEL_VERSION 4.1", "  Using the last: QEL_VERSION 4.1"},
         {"Input Version:                  4.10", "  Water Level File:             case_wse.h5"}},
        {"a year of two digits is refused",
         basin_cards("STARTING_DATE_TIME    14-07-25 06:30:00\n") + "END_PARAMETERS\n",
         1,
         {"ERROR: Could not read date: STARTING_DATE_TIME    14-07-25 06:30:00",
          "  The year must be written with four digits: 14", at(4)},
         {}},
        {"text after the time is named",
         basin_cards("STARTING_DATE_TIME 2014-07-25 06:30:00 EST\n") + "END_PARAMETERS\n",
         0,
         {"WARNING: Text at the end of STARTING_DATE_TIME is ignored: EST",
          "  Card: STARTING_DATE_TIME 2014-07-25 06:30:00 EST", at(4)},
         {"    Simulation Start Time:      2014-07-25 06:30:00 UTC"}},
        {"the label is kept whole",
         basin_cards("SIMULATION_LABEL Basin Run 2\n") + "END_PARAMETERS\n",
         0,
         {},
         {"  Simulation Label:             Basin Run 2"}},
        {"a steering card without a wave simulation file",
         basin_cards("STEERING_INTERVAL 1 hrs\n") + "END_PARAMETERS\n",
         1,
         {"ERROR: Steering card without a wave simulation file: STEERING_INTERVAL",
          "  Card: STEERING_INTERVAL 1 hrs", at(4),
          "  Name the wave model's .sim file with WAVE_SIM_FILE or on the command line"},
         {}},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.rule);
        std::filesystem::remove_all(dir_);
        std::filesystem::create_directories(dir_);
        write("basin.cart", qel::runtest::basin_cart());
        write("case.qecards", r.cards);
        ASSERT_EQ(run("case.qecards"), r.status) << "see " << (dir_ / "stdout.txt");
        if (!r.message.empty()) {
            EXPECT_TRUE(console_has(r.message)) << "see " << (dir_ / "stdout.txt");
        }
        for (const std::string& used : r.used)
            EXPECT_TRUE(has_line("stdout.txt", used)) << used << "\nsee " << (dir_ / "stdout.txt");
        // The run ends with the count of its warnings: none beyond the row's.
        if (r.status == 0) {
            EXPECT_EQ(has_line("stdout.txt", " Warnings: none. Diagnostic log: QEL_DIAG.txt"),
                      r.message.empty())
                << "see " << (dir_ / "stdout.txt");
        }
    }
}

}  // namespace
