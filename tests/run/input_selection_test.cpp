#include "run/input_selection.hpp"

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "control/fatal.hpp"
#include "control/messages.hpp"
#include "run/model.hpp"
#include "steering/steering.hpp"
#include "support/test_files.hpp"

namespace qel {
namespace {

namespace fs = std::filesystem;

// Each test gets a fresh folder with a small card file (m.qecards), a wave
// simulation file (m.sim) and whatever else it writes.
class InputSelection : public ::testing::Test {
protected:
    void SetUp() override {
        dir_ = (fs::temp_directory_path() / ("qel_insel_" + std::to_string(::getpid()) + "_" +
                                             ::testing::UnitTest::GetInstance()->current_test_info()->name()))
                   .string() +
               "/";
        fs::remove_all(dir_);
        fs::create_directories(dir_);
        write("m.qecards", "! basin\nHYDRO_TIMESTEP 60\nEND_PARAMETERS\n");
        write("m.sim", "");
        diag_set_console_input(&no_keys_, false);
        steer_default(m_.run, m_.steer);
    }
    void TearDown() override {
        diag_set_console_input(nullptr, false);
        fs::remove_all(dir_);
    }

    // A new model, as a new run of the program starts with.
    void fresh_model() {
        m_ = model{};
        steer_default(m_.run, m_.steer);
    }

    void write(const std::string& name, const std::string& text) { std::ofstream(dir_ + name) << text; }
    std::string path(const std::string& name) const { return dir_ + name; }

    // Runs the selection on the arguments with the console answers given.
    void select(const std::vector<std::string>& args, const std::string& answers = "",
                bool terminal = false) {
        std::istringstream in(answers);
        console_io con{in, out_, terminal};
        select_input_files(m_, args, con);
    }

    // The console lines written so far.
    std::vector<std::string> console() const {
        std::istringstream s(out_.str());
        std::vector<std::string> lines;
        for (std::string l; std::getline(s, l);) lines.push_back(l);
        return lines;
    }

    std::string dir_;
    std::istringstream no_keys_;
    std::ostringstream out_;
    model m_;
};

TEST_F(InputSelection, CardFileAloneRunsTheFlowModelAlone) {
    select({path("m.qecards")});
    const run_control& rc = m_.run;
    EXPECT_EQ(rc.run_mode, 2);
    EXPECT_TRUE(rc.flow_present);
    EXPECT_FALSE(rc.wave_present);
    EXPECT_EQ(rc.flow_path, dir_);
    EXPECT_EQ(rc.flow_name, "m");
    EXPECT_EQ(rc.card_file, dir_ + "m.qecards");
    EXPECT_EQ(rc.mp_file, dir_ + "m_mp.h5");
    EXPECT_EQ(m_.grid.grid_file, dir_ + "m_grid.h5");
    EXPECT_EQ(m_.grid.tel_file, dir_ + "m.tel");
    EXPECT_EQ(rc.diag_file, dir_ + "QEL_DIAG.txt");
    EXPECT_EQ(diag_file(), dir_ + "QEL_DIAG.txt");
    EXPECT_EQ(rc.wave_path, dir_);  // the flow folder stands in for a blank wave folder
    EXPECT_EQ(rc.steering_interval, -1.0f);
    EXPECT_TRUE(console().empty());
}

TEST_F(InputSelection, SimFileAloneRunsTheWaveModelAlone) {
    select({path("m.sim")});
    const run_control& rc = m_.run;
    EXPECT_EQ(rc.run_mode, 1);
    EXPECT_FALSE(rc.flow_present);
    EXPECT_TRUE(rc.wave_present);
    EXPECT_EQ(rc.sim_file, "m.sim");
    EXPECT_EQ(rc.wave_name, "m");
    EXPECT_EQ(rc.flow_name, "m");
    EXPECT_EQ(rc.wave_path, dir_);
    EXPECT_EQ(rc.card_file, "");
    EXPECT_EQ(rc.mp_file, "");
    EXPECT_EQ(m_.grid.grid_file, "");
    EXPECT_EQ(m_.grid.tel_file, "");
    EXPECT_EQ(rc.diag_file, dir_ + "QEL_DIAG.txt");
}

TEST_F(InputSelection, BothFilesWithArgumentsGiveCoupledRunWithTheirInterval) {
    select({path("m.qecards"), path("m.sim"), "2", "1", "0", "1"});
    const run_control& rc = m_.run;
    EXPECT_EQ(rc.run_mode, 3);
    EXPECT_TRUE(rc.flow_present);
    EXPECT_TRUE(rc.wave_present);
    EXPECT_FLOAT_EQ(rc.steering_interval, 7200.0f);
    EXPECT_EQ(rc.wse_method, 1);
    EXPECT_EQ(rc.vel_method, 0);
    EXPECT_EQ(rc.bed_method, 1);
    EXPECT_EQ(rc.card_file, dir_ + "m.qecards");
    EXPECT_EQ(rc.sim_file, "m.sim");
}

TEST_F(InputSelection, BothFilesWithoutIntervalTakeThreeHours) {
    select({path("m.qecards"), path("m.sim")});
    EXPECT_EQ(m_.run.run_mode, 3);
    EXPECT_FLOAT_EQ(m_.run.steering_interval, 10800.0f);
    EXPECT_EQ(m_.run.wse_method, 3);
    EXPECT_EQ(m_.run.vel_method, 1);
    EXPECT_EQ(m_.run.bed_method, 1);
}

// Each method of the command line is one of its card's: bed method 2 (the
// wave model's start bed plus the flow bed's change) included.
TEST_F(InputSelection, MethodArgumentsAreTakenWithinTheirCardsRanges) {
    select({path("m.qecards"), path("m.sim"), "1", "0", "0", "2"});
    EXPECT_EQ(m_.run.wse_method, 0);
    EXPECT_EQ(m_.run.vel_method, 0);
    EXPECT_EQ(m_.run.bed_method, 2);
    EXPECT_FLOAT_EQ(m_.run.steering_interval, 3600.0f);
    fresh_model();
    select({path("m.qecards"), path("m.sim"), "0", "3", "1", "1"});
    EXPECT_FLOAT_EQ(m_.run.steering_interval, 0.0f);  // the wave model at every flow step
    EXPECT_EQ(m_.run.wse_method, 3);
}

TEST_F(InputSelection, SteeringCardsOfTheCardFileSetTheRunMode) {
    // The simulation files the cards name are there.
    fs::create_directories(dir_ + "waves");
    write("waves/inlet.sim", "");
    write("inlet.sim", "");
    struct {
        std::string cards;
        int mode;
        float interval;
    } cases[] = {
        {"WAVE_SIM_FILE " + path("waves/inlet.sim") + "\nEND_PARAMETERS\n", 3, 10800.0f},
        {"WAVE_SIM_FILE inlet.sim\nSTEERING_INTERVAL 2\n", 3, 7200.0f},
        // The scan ends at END_PARAMETERS, as every reader of the cards does;
        // empty lines do not stop it.
        {"END_PARAMETERS\n\n\nWAVE_SIM_FILE inlet.sim\n", 2, -1.0f},
        {"\n\nWAVE_SIM_FILE inlet.sim\nSTEERING_INTERVAL 0.5\nEND_PARAMETERS\nSTEERING_INTERVAL 0.25\n", 3,
         1800.0f},
        {"WAVE_HEIGHT_DATASET m_grid.h5 Datasets/Hs\n", 4, -1.0f},
        {"! WAVE_SIM_FILE inlet.sim\nHYDRO_TIMESTEP 60\n", 2, -1.0f},
    };
    for (const auto& c : cases) {
        write("c.qecards", c.cards);
        fresh_model();
        select({path("c.qecards")});
        EXPECT_EQ(m_.run.run_mode, c.mode) << c.cards;
        EXPECT_FLOAT_EQ(m_.run.steering_interval, c.interval) << c.cards;
    }
}

// A simulation file named on a steering card is checked as one named on the
// command line; one named on the command line as well takes its place.
TEST_F(InputSelection, SimFileOfASteeringCardMustExist) {
    write("c.qecards", "HYDRO_TIMESTEP 60\nWAVE_SIM_FILE nothere.sim\n");
    write("QEL_DIAG.txt", "the log of an earlier run\n");
    testing::internal::CaptureStdout();
    EXPECT_THROW(select({path("c.qecards")}), fatal);
    const std::vector<std::string> lines = testfiles::split_lines(testing::internal::GetCapturedStdout());
    // As every file a card names: the file, the card and its line, on the
    // console and in this run's log beside the card file.
    const std::vector<std::string> expected = {
        "", "ERROR: Could not find wave simulation file: " + path("nothere.sim"),
        "  Card: WAVE_SIM_FILE nothere.sim", "  Line 2 of " + path("c.qecards")};
    EXPECT_EQ(lines, expected);
    std::ifstream log(path("QEL_DIAG.txt"));
    std::vector<std::string> logged;
    for (std::string l; std::getline(log, l);) logged.push_back(l);
    EXPECT_EQ(logged, expected);
    fresh_model();
    select({path("c.qecards"), path("m.sim")});
    EXPECT_EQ(m_.run.run_mode, 3);
    EXPECT_EQ(m_.run.sim_file, "m.sim");
}

// A steering card asks for waves: a card file without a wave simulation
// file (on a card or the command line) or wave datasets stops the run,
// naming the first such card and its line.
TEST_F(InputSelection, SteeringCardWithoutAWaveSimulationFileEndsTheRun) {
    write("c.qecards", "HYDRO_TIMESTEP 60\nWAVE_WATER_LEVEL LAST\nSTEERING_INTERVAL 1 hrs\n");
    testing::internal::CaptureStdout();
    EXPECT_THROW(select({path("c.qecards")}), fatal);
    const std::vector<std::string> lines = testfiles::split_lines(testing::internal::GetCapturedStdout());
    const std::vector<std::string> expected = {
        "", "ERROR: Steering card without a wave simulation file: WAVE_WATER_LEVEL",
        "  Card: WAVE_WATER_LEVEL LAST", "  Line 2 of " + path("c.qecards"),
        "  Name the wave model's .sim file with WAVE_SIM_FILE or on the command line"};
    EXPECT_EQ(lines, expected);

    // With the simulation file on the command line, or with wave datasets,
    // the cards have their waves.
    fresh_model();
    select({path("c.qecards"), path("m.sim")});
    EXPECT_EQ(m_.run.run_mode, 3);
    write("d.qecards", "WAVE_HEIGHT_DATASET m_grid.h5 Datasets/Hs\nWAVE_STRESS_SMOOTH_ITER 2\n");
    fresh_model();
    select({path("d.qecards")});
    EXPECT_EQ(m_.run.run_mode, 4);
}

// The scan reads the whole card file: a steering card far down is found.
TEST_F(InputSelection, CardScanReadsTheWholeFile) {
    std::string cards;
    for (int i = 0; i < 1199; ++i) cards += "HYDRO_TIMESTEP 60\n\n";
    write("inlet.sim", "");
    write("c.qecards", cards + "WAVE_SIM_FILE inlet.sim\n");
    select({path("c.qecards")});
    EXPECT_EQ(m_.run.run_mode, 3);
    EXPECT_TRUE(m_.run.wave_present);
}

TEST_F(InputSelection, BadInputEndsTheRunWithItsConsoleLine) {
    write("m.QECARDS", "");
    write("m", "");
    fs::create_directories(dir_ + "waves");
    write("old.flp", "");
    struct {
        std::vector<std::string> args;
        std::vector<std::string> lines;
    } cases[] = {
        // A file that is there is not called missing: its extension is
        // what is wrong.
        {{path("m.QECARDS")},
         {" ERROR: The input file is neither a QEL-Flow Card File nor a QEL-Wave Sim File: " +
              path("m.QECARDS"),
          " Its extension is \"QECARDS\"",
          " Give a QEL-Flow Card File (.qecards) or a QEL-Wave Sim File (.sim), the extension in lower "
          "case"}},
        {{path("m")},
         {" ERROR: The input file is neither a QEL-Flow Card File nor a QEL-Wave Sim File: " + path("m"),
          " Its name has no extension",
          " Give a QEL-Flow Card File (.qecards) or a QEL-Wave Sim File (.sim), the extension in lower "
          "case"}},
        {{"m.txt"},
         {" ERROR: File not found: m.txt",
          " Give a QEL-Flow Card File (.qecards) or a QEL-Wave Sim File (.sim)"}},
        {{path("waves")},
         {" ERROR: The input file is not a regular file: " + path("waves"), " It is a folder"}},
        {{path("none.qecards")}, {" ERROR: " + path("none.qecards") + " does not exist"}},
        {{path("m.qecards"), path("none.sim")}, {" ERROR: " + path("none.sim") + " does not exist"}},
        {{path("m.qecards"), path("m.sim"), "two"},
         {" ERROR: Could not read the steering interval in hours from argument 3: two"}},
        {{path("m.qecards"), path("m.sim"), "2", "1.5"},
         {" ERROR: Could not read the water-level method from argument 4: 1.5"}},
        // Values of the command line outside their meaning are refused, not
        // replaced by a default or the nearest method.
        {{path("m.qecards"), path("m.sim"), "-1"},
         {" ERROR: The steering interval in hours of argument 3 must be from 0 to 1000000 hours: -1.0"}},
        {{path("m.qecards"), path("m.sim"), "3e38"},
         {" ERROR: The steering interval in hours of argument 3 must be from 0 to 1000000 hours: 3.0E+38"}},
        {{path("m.qecards"), path("m.sim"), "3", "7"},
         {" ERROR: The water-level method of argument 4 must be from 0 to 3: 7"}},
        {{path("m.qecards"), path("m.sim"), "3", "3", "5"},
         {" ERROR: The current method of argument 5 must be from 0 to 1: 5"}},
        {{path("m.qecards"), path("m.sim"), "3", "3", "1", "9"},
         {" ERROR: The bed method of argument 6 must be from 0 to 2: 9"}},
        {{path("m.qecards"), path("m.sim"), "3", "3", "1", "1", "extra"},
         {" ERROR: Too many arguments: 7 given, at most 6 are read",
          " Usage: qel case.qecards | case.sim | case.qecards case.sim [hours [wl vel bed]]"}},
        {{path("m.qecards"), path("m.qecards")},
         {" ERROR: Two QEL-Flow Card Files given: " + path("m.qecards") + " and " + path("m.qecards")}},
        {{path("m.sim"), path("m.sim")},
         {" ERROR: Two QEL-Wave Sim Files given: " + path("m.sim") + " and " + path("m.sim")}},
        // Input that would reach the flow set-up without a card file.
        {{path("old.flp")},
         {" ERROR: The older QEL-Flow input (.flp) is not supported: " + path("old.flp"),
          " Give the QEL-Flow Card File (.qecards) instead."}},
        {{path("m.sim"), path("old.flp")},
         {" ERROR: The older QEL-Flow input (.flp) is not supported: " + path("old.flp"),
          " Give the QEL-Flow Card File (.qecards) instead."}},
    };
    for (const auto& c : cases) {
        out_.str("");
        fresh_model();
        EXPECT_THROW(select(c.args), fatal) << c.args[0];
        EXPECT_EQ(console(), c.lines) << c.args[0];
    }
}

TEST_F(InputSelection, FailureWaitsForAKeyOnlyOnATerminal) {
    EXPECT_THROW(select({"m.txt"}, "\n", true), fatal);
    EXPECT_EQ(console(),
              (std::vector<std::string>{" ERROR: File not found: m.txt",
                                        " Give a QEL-Flow Card File (.qecards) or a QEL-Wave Sim File (.sim)",
                                        " Press any key to continue."}));
}

TEST_F(InputSelection, MissingArgumentsWithoutTerminalEndTheRunWithoutReading) {
    EXPECT_THROW(select({}, path("m.qecards") + "\n"), fatal);
    const auto lines = console();
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(
        lines[0],
        " ERROR: The name of the QEL-Flow Card File or QEL-Wave Sim File is not on the command line, and "
        "standard input is not a terminal to ask for it");
    EXPECT_EQ(lines[1], " Usage: qel case.qecards | case.sim | case.qecards case.sim [hours [wl vel bed]]");
}

TEST_F(InputSelection, ConsoleAnswersSelectACoupledRunAndClampTheMenus) {
    // Empty answer lines are skipped; menu answers outside their range are
    // kept to it.
    select({}, "\n" + path("m.qecards") + "\n" + path("m.sim") + "\n2\n7\n\n-1\n5\n", true);
    const run_control& rc = m_.run;
    EXPECT_EQ(rc.run_mode, 3);
    EXPECT_FLOAT_EQ(rc.steering_interval, 7200.0f);
    EXPECT_EQ(rc.wse_method, 3);
    EXPECT_EQ(rc.vel_method, 0);
    EXPECT_EQ(rc.bed_method, 1);
    const auto lines = console();
    ASSERT_GE(lines.size(), 6u);
    EXPECT_EQ(lines[0], " Type name of QEL-Flow Card File or ");
    EXPECT_EQ(lines[1], " QEL-Wave Sim File and Press <RETURN>");
    EXPECT_EQ(lines[2], " Type name of QEL-Wave Sim File");
    EXPECT_EQ(lines[3], " or type 0 for none and Press <RETURN>");
    EXPECT_EQ(lines[4], " Type the steering interval");
    EXPECT_EQ(lines[5], " in hours and Press <RETURN>");
}

TEST_F(InputSelection, ConsoleAnswerNoneKeepsTheRunToOneModel) {
    select({}, path("m.qecards") + "\nnone\n", true);
    EXPECT_EQ(m_.run.run_mode, 2);
    fresh_model();
    select({}, path("m.sim") + "\n0\n", true);
    EXPECT_EQ(m_.run.run_mode, 1);
}

TEST_F(InputSelection, ConsoleSecondAnswerMayNameTheCardFile) {
    write("c.qecards", "STEERING_INTERVAL 1\n");
    select({}, path("m.sim") + "\n" + path("c.qecards") + "\n0\n1\n1\n", true);
    EXPECT_EQ(m_.run.run_mode, 3);
    EXPECT_TRUE(m_.run.flow_present);
    EXPECT_EQ(m_.run.card_file, dir_ + "c.qecards");
    EXPECT_FLOAT_EQ(m_.run.steering_interval, 3600.0f);
    EXPECT_EQ(m_.run.wse_method, 0);
}

TEST_F(InputSelection, ConsoleInputEndingOrUnreadableEndsTheRun) {
    EXPECT_THROW(select({}, path("m.qecards") + "\n" + path("m.sim") + "\n\n", true), fatal);
    EXPECT_EQ(console().back(), " Press any key to continue.");
    EXPECT_EQ(console().end()[-2], " ERROR: No answer given for the steering interval");
    out_.str("");
    fresh_model();
    EXPECT_THROW(select({}, path("m.qecards") + "\n" + path("m.sim") + "\nsoon\n", true), fatal);
    EXPECT_EQ(console().end()[-2], " ERROR: Could not read the steering interval from the answer: soon");
}

}  // namespace
}  // namespace qel
