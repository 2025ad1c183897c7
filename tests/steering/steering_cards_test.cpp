/*
 * Runs single steering cards, written as text, through the card reader and checks what they leave
 * in the run settings and in the diagnostic log. A fixture gives each test its own log file and
 * default settings; its offer helper reads the card's first word and passes the reader on to
 * steering_cards. Warnings about card words do not reach the log while a card is read, so the
 * tests call steer_card_warnings afterwards to see them, while fatal errors are logged and thrown
 * at once. Later tests cover the settings summary, the interval check against the flow step and
 * the bed method settled by sediment transport.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "control/fatal.hpp"
#include "control/free_reader.hpp"
#include "control/line_reader.hpp"
#include "control/messages.hpp"
#include "hydro/hydro_settings.hpp"
#include "steering/steering.hpp"

namespace qel {
namespace {

namespace fs = std::filesystem;

// Runs each test with the diagnostic log in a fresh folder and without a
// key wait after a fatal error.
class SteeringCards : public ::testing::Test {
protected:
    // The order matters: the folder has to exist before the log is pointed into it, and the log
    // and console are set before the first call into the steering code.
    void SetUp() override {
        // The process id and the test name together keep tests that run at the same time in
        // separate processes out of each other's folders.
        dir_ = fs::temp_directory_path() / ("qel_steer_" + std::to_string(::getpid()) + "_" +
                                            ::testing::UnitTest::GetInstance()->current_test_info()->name());
        // A folder left by an earlier process with the same id would otherwise bring old log lines
        // into this test.
        fs::remove_all(dir_);
        fs::create_directories(dir_);
        diag_set_file((dir_ / "QEL_DIAG.txt").string());
        // The stream is empty, so any read from it meets its end at once instead of waiting for
        // the keyboard.
        diag_set_console_input(&no_keys_, false);
        steer_default(rc_, sc_);
    }
    // The console input is reset first because the diagnostics were given the address of no_keys_,
    // which is destroyed with the fixture after this method returns.
    void TearDown() override {
        diag_set_console_input(nullptr, false);
        fs::remove_all(dir_);
    }

    // Offers the first word of the card line to steering_cards, as the input
    // selection does.
    void offer(const std::string& line) {
        auto cards = line_reader::from_text(line + "\n", "case.qecards");
        // A failed ASSERT leaves only this helper, not the calling test, and it compiles only
        // because offer returns void.
        ASSERT_TRUE(cards.next());
        free_reader r(cards.line());
        std::string name;
        r.read(name);
        steering_cards(name, cards, rc_, sc_);
    }

    // Reads the whole log afresh at each call, without line ends. A log file that does not exist
    // gives an empty list, so "nothing was written" and "no file yet" look the same to the tests.
    std::vector<std::string> log_lines() const {
        std::ifstream f(dir_ / "QEL_DIAG.txt");
        std::vector<std::string> lines;
        for (std::string l; std::getline(f, l);) lines.push_back(l);
        return lines;
    }

    // Folder of this test alone; it holds QEL_DIAG.txt and is removed with all its contents in
    // TearDown.
    fs::path dir_;
    // Has to live as long as the diagnostics hold its address, which is from SetUp to TearDown.
    std::istringstream no_keys_;
    run_control rc_;
    steer_ctrl sc_;
};

// Every field is first set to something other than its default, so the checks show that
// steer_default writes it and not merely that a new object happens to hold the right value.
TEST_F(SteeringCards, DefaultsSetRunModeThreeAndNoInputs) {
    rc_.run_mode = 2;
    rc_.wse_method = 0;
    rc_.steering_interval = 5.0f;
    rc_.flow_present = rc_.wave_present = true;
    rc_.flow_path = "a/";
    rc_.wave_path = "b/";
    sc_.dset_height = "x";
    steer_default(rc_, sc_);
    EXPECT_EQ(rc_.run_mode, 3);
    EXPECT_EQ(rc_.wse_method, 3);
    EXPECT_EQ(rc_.vel_method, 1);
    EXPECT_EQ(rc_.bed_method, 1);
    // The value -1 stands for no interval given; the tests of the unreadable interval and of
    // foreign cards use it to show that nothing was stored.
    EXPECT_EQ(rc_.steering_interval, -1.0f);
    EXPECT_FALSE(rc_.flow_present);
    EXPECT_FALSE(rc_.wave_present);
    EXPECT_EQ(rc_.flow_path, "");
    EXPECT_EQ(rc_.wave_path, "");
    EXPECT_EQ(sc_.dset_height, "");
}

// Names are matched whole and in upper case; spellings with a hyphen and with an underscore are
// both accepted for the sim file card.
TEST_F(SteeringCards, ClaimsEverySteeringNameAndTheVersionCardOnly) {
    for (const char* name :
         {"QEL_VERSION", "QEL-WAVE_SIM_FILE", "QEL_WAVE_SIM_FILE", "QELWAVE_SIM_FILE", "WAVE_SIM_FILE",
          "STEERING_INTERVAL", "TEMPORAL_WAVE_INTERPOLATION", "FLOW-TO-WAVE_WATER_ELEVATION",
          "WAVE_CURRENT_VELOCITY", "FLOW_TO_WAVE_DEPTH", "FLOW-TO-WAVE_EXTRAPOLATION_DISTANCE",
          "WAVE-TO-FLOW_EXTRAPOLATION_DISTANCE", "WAVE_RSTRESS_DATASET", "WAVE_DISS_DATASET",
          "WAVE_DISSIPATION_SMOOTHING_ITERATIONS", "WAVE_STRESS_SMOOTH_ITER", "WAVE_PERIOD_SMOOTH_ITER"})
        EXPECT_TRUE(is_steering_card(name)) << name;
    // Near misses: the empty name, lower case, one letter too many, a comment sign in front and a
    // longer name that begins with a valid one. Matching by prefix or without regard to case would
    // fail here.
    for (const char* name : {"", "steering_interval", "STEERING_INTERVALS", "END_PARAMETERS", "GRID_FILE",
                             "!STEERING_INTERVAL", "QEL_VERSION_X"})
        EXPECT_FALSE(is_steering_card(name)) << name;
}

// The card value is split at its last folder: "waves/inlet.inp" gives the path "waves/" and the
// name "inlet", and the sim file becomes "inlet.sim" whatever extension the card had.
TEST_F(SteeringCards, SimFileCardNamesTheWaveRunWithSimExtension) {
    offer("WAVE_SIM_FILE  waves/inlet.inp");
    EXPECT_EQ(rc_.wave_path, "waves/");
    EXPECT_EQ(rc_.wave_name, "inlet");
    EXPECT_EQ(rc_.sim_file, "inlet.sim");
    EXPECT_TRUE(rc_.wave_present);
    EXPECT_EQ(rc_.run_mode, 3);
}

TEST_F(SteeringCards, SteeringIntervalIsConvertedToSecondsFromHoursByDefault) {
    // Hours are multiplied by 3600 and minutes by 60: 2 gives 7200, 30 minutes give 1800 and 1.5
    // hours give 5400. In the fourth case the text after the exclamation mark must not be taken
    // for a unit, so 3 stays in hours. The last case shows that commas may separate the words and
    // quotes may enclose them.
    struct {
        const char* line;
        float seconds;
    } cases[] = {
        {"STEERING_INTERVAL 2", 7200.0f},
        {"STEERING_INTERVAL 3 hrs", 10800.0f},
        {"STEERING_INTERVAL 30 minutes", 1800.0f},
        {"STEERING_INTERVAL 3 ! every three hours", 10800.0f},
        {"STEERING_INTERVAL, 1.5, 'hours'", 5400.0f},
    };
    for (const auto& c : cases) {
        steer_default(rc_, sc_);
        // Mode 2 differs from the default 3, so a card that set the mode to 3 would be noticed
        // below.
        rc_.run_mode = 2;
        offer(c.line);
        EXPECT_FLOAT_EQ(rc_.steering_interval, c.seconds) << c.line;
        EXPECT_TRUE(rc_.wave_present) << c.line;
        EXPECT_EQ(rc_.run_mode, 2) << c.line;  // the interval card leaves the mode alone
    }
}

// The message block has four lines; the first is not compared, and the next three name the card,
// the cause and the place.
TEST_F(SteeringCards, SteeringIntervalWithoutValueEndsTheRunNamingTheCard) {
    EXPECT_THROW(offer("STEERING_INTERVAL"), fatal);
    const auto lines = log_lines();
    ASSERT_EQ(lines.size(), 4u);
    EXPECT_EQ(lines[1], "ERROR: Invalid Card Specification: STEERING_INTERVAL");
    EXPECT_EQ(lines[2], "  Missing Card Value");
    EXPECT_EQ(lines[3], "  Line 1 of case.qecards");
}

// The error comes before the assignment: after the throw the interval still holds the -1 set by
// steer_default.
TEST_F(SteeringCards, UnreadableIntervalEndsTheRunInsteadOfStoringGarbage) {
    EXPECT_THROW(offer("STEERING_INTERVAL three"), fatal);
    const auto lines = log_lines();
    ASSERT_EQ(lines.size(), 4u);
    EXPECT_EQ(lines[2], "  Could not read \"three\" as a number");
    EXPECT_EQ(lines[3], "  Line 1 of case.qecards");
    EXPECT_EQ(rc_.steering_interval, -1.0f);
}

TEST_F(SteeringCards, MethodWordsFollowTheirFirstCharacterRules) {
    // Each row gives all three methods, so a card that changed a method other than its own would
    // fail; the defaults are 3, 1 and 1. Letter case counts for LAST on the water level card:
    // "LAST" gives 1, while "last" matches no rule and falls to 2. On the velocity card "last"
    // also falls through, but there the fallback is LAST itself. TIDAL and TIDAL_CHANGE begin
    // alike and still give 2 and 3, so the first character alone does not settle that pair.
    struct {
        const char* line;
        int wse, vel, bed;
    } cases[] = {
        {"FLOW_TO_WAVE_WATER_LEVEL NONE", 0, 1, 1},  {"FLOW_TO_WAVE_WATER_LEVEL 1", 0, 1, 1},
        {"FLOW_TO_WAVE_WATER_LEVEL LAST", 1, 1, 1},  {"FLOW_TO_WAVE_WATER_LEVEL last", 2, 1, 1},
        {"FLOW_TO_WAVE_WATER_LEVEL TIDAL", 2, 1, 1}, {"FLOW_TO_WAVE_WATER_LEVEL TIDAL_CHANGE", 3, 1, 1},
        {"FLOW_TO_WAVE_WATER_LEVEL 3", 3, 1, 1},     {"FLOW_TO_WAVE_WATER_LEVEL 2", 2, 1, 1},
        {"WAVE_CURRENT_VELOCITY none", 3, 0, 1},     {"WAVE_CURRENT_VELOCITY LAST", 3, 1, 1},
        {"WAVE_BED_ELEVATION N", 3, 1, 0},           {"WAVE_BED_ELEVATION last", 3, 1, 1},
        {"FLOW_TO_WAVE_DEPTH CHANGE", 3, 1, 2},
    };
    for (const auto& c : cases) {
        // Methods stay set from card to card, so without this reset a row would see what the row
        // before it chose.
        steer_default(rc_, sc_);
        offer(c.line);
        EXPECT_EQ(rc_.wse_method, c.wse) << c.line;
        EXPECT_EQ(rc_.vel_method, c.vel) << c.line;
        EXPECT_EQ(rc_.bed_method, c.bed) << c.line;
        EXPECT_FALSE(rc_.wave_present) << c.line;
    }
}

// A sim file card sets run mode 3 and a dataset card sets mode 4, each overwriting the other, so
// the order in the card file decides. Both orders are tried.
TEST_F(SteeringCards, LastWaveSourceCardDecidesTheRunMode) {
    offer("WAVE_SIM_FILE inlet.sim");
    offer("WAVE_HEIGHT_DATASET inlet_grid.h5 \"Datasets/Wave Height\"");
    EXPECT_EQ(rc_.run_mode, 4);
    EXPECT_TRUE(rc_.wave_present);
    // The quotes keep a dataset path with a blank together as one word and are not stored.
    EXPECT_EQ(sc_.dset_height, "Datasets/Wave Height");

    steer_default(rc_, sc_);
    offer("WAVE_RSTRESS_DATASET inlet_grid.h5 Datasets/Rstress");
    offer("WAVE_SIM_FILE inlet.sim");
    EXPECT_EQ(rc_.run_mode, 3);
    // The later sim file card changes the mode but does not clear the dataset path read before it.
    EXPECT_EQ(sc_.dset_rstress, "Datasets/Rstress");
}

TEST_F(SteeringCards, DatasetCardWithoutPathEndsTheRun) {
    EXPECT_THROW(offer("WAVE_PERIOD_DATASET inlet_grid.h5"), fatal);
    // The message repeats the whole card line, not just the name. Using at() turns a log that is
    // too short into a test failure instead of an invalid access.
    EXPECT_EQ(log_lines().at(1), "ERROR: Invalid Card Specification: WAVE_PERIOD_DATASET inlet_grid.h5");
}

// Three ways for a line to be none of steering's business: another card's name, a lower-case name
// and a line that starts with the comment sign. None of them may end the run.
TEST_F(SteeringCards, OtherCardsChangeNothing) {
    offer("GRID_FILE inlet.cart");
    offer("steering_interval 2");
    offer("! WAVE_SIM_FILE inlet.sim");
    EXPECT_EQ(rc_.run_mode, 3);
    EXPECT_FALSE(rc_.wave_present);
    EXPECT_EQ(rc_.steering_interval, -1.0f);
    EXPECT_EQ(rc_.sim_file, "");
}

// The steering block of the settings summary, line by line (trailing blanks
// are not written).
TEST_F(SteeringCards, SummaryWritesTheBlockOfTheRunMode) {
    // These values are shared by all cases below. The summary changes some on the way: the card
    // file loses its folder, 4.1 is written as 4.10, and 10800 s is divided by 3600 and written as
    // 3.000 hrs.
    rc_.flow_path = "/runs/inlet/";
    rc_.card_file = "/runs/inlet/inlet.qecards";
    rc_.input_version = 4.1f;
    rc_.wave_path = "/runs/inlet/waves/";
    rc_.sim_file = "inlet.sim";
    rc_.steering_interval = 10800.0f;
    sc_.dset_height = "Datasets/Hs";
    sc_.dset_period = "Datasets/Tp";
    sc_.dset_dir = "Datasets/Dir";
    sc_.dset_diss = "Datasets/Diss";
    sc_.dset_rstress = "Datasets/Rs";
    const std::vector<std::string> flow = {"", "QEL-Flow Path:                  /runs/inlet/",
                                           "QEL-Flow Card File:             inlet.qecards",
                                           "Input Version:                  4.10"};
    const std::vector<std::string> wave = {"", "QEL-Wave Path:                  /runs/inlet/waves/",
                                           "QEL-Wave Sim File:              inlet.sim"};
    const std::vector<std::string> head = {"",
                                           "Steering Mode:                  ON",
                                           "Steering Interval:              3.000 hrs",
                                           "Wave-to-Flow Coupling:",
                                           "  Temporal Interpolation:       LINEAR",
                                           "",
                                           "Wave-to-Flow Coupling:",
                                           "  Temporal Extrapolation:"};
    // Puts the blocks together in the order given, so each case lists only the lines that differ
    // from the shared ones.
    const auto join = [](std::initializer_list<std::vector<std::string>> parts) {
        std::vector<std::string> all;
        for (const auto& p : parts) all.insert(all.end(), p.begin(), p.end());
        return all;
    };
    // Mode 2 writes the flow block alone, mode 3 adds the wave run and the coupling formulas, and
    // mode 4 lists the dataset paths instead. The velocity method 7 and the bed method 5 match no
    // formula: their headings are still written, with nothing below them.
    struct {
        int mode, wse, vel, bed;
        bool interp;
        std::vector<std::string> lines;
    } cases[] = {
        {2, 3, 1, 1, true, flow},
        {3, 3, 1, 2, true,
         join({flow, wave, head,
               {"    Water Level:", "      wse(wave_time,wave_grid) = wse(flow_time,flow_grid)",
                "             + tide(wave_time) - tide(flow_time)", "    Current Velocities:",
                "      vel(wave_time,wave_grid) = vel(flow_time,flow_grid)", "    Bed Elevation:",
                "      zb(wave_time,wave_grid) = zb(start_time,wave_grid)",
                "           + zb(flow_time,flow_grid) - zb(start_time,flow_grid)"}})},
        {3, 0, 0, 0, true,
         join({flow, wave, head,
               {"    Water Level:", "      wse(wave_time,wave_grid) = 0.0", "    Current Velocities:",
                "      vel(wave_time,wave_grid) = 0.0", "    Bed Elevation:", "      zb(wave_grid) = zb(wave_grid)"}})},
        {3, 1, 7, 1, true,
         join({flow, wave, head,
               {"    Water Level:", "      wse(wave_time,wave_grid) = wse(flow_time,flow_grid)",
                "    Current Velocities:", "    Bed Elevation:",
                "      zb(wave_time,wave_grid) = zb(flow_time,flow_grid)"}})},
        {3, 2, 1, 5, true,
         join({flow, wave, head,
               {"    Water Level:", "      wse(wave_time,wave_grid) = tide(wave_time,flow_grid)",
                "    Current Velocities:", "      vel(wave_time,wave_grid) = vel(flow_time,flow_grid)",
                "    Bed Elevation:"}})},
        {4, 3, 1, 1, true,
         join({flow,
               {"Wave Height Dataset:            Datasets/Hs", "Wave Period Dataset:            Datasets/Tp",
                "Wave Direction Dataset:         Datasets/Dir", "Wave Dissipation Dataset:       Datasets/Diss",
                "Radiation Stress Dataset:       Datasets/Rs"}})},
    };
    for (const auto& c : cases) {
        rc_.run_mode = c.mode;
        rc_.wse_method = c.wse;
        rc_.vel_method = c.vel;
        rc_.bed_method = c.bed;
        sc_.temporal_interp = c.interp;
        // The comparison is with the whole log, so each case has to begin with an empty one.
        diag_restart_file();
        steering_summary(rc_, sc_);
        EXPECT_EQ(log_lines(), c.lines) << "mode " << c.mode << " methods " << c.wse << c.vel << c.bed;
    }
}

// Without the blend in time the summary says so instead of LINEAR.
TEST_F(SteeringCards, SummaryReportsTemporalInterpolationOff) {
    rc_.run_mode = 3;
    sc_.temporal_interp = false;
    diag_restart_file();
    steering_summary(rc_, sc_);
    const auto lines = log_lines();
    // Both checks are needed: the first finds the OFF line, the second makes sure that the LINEAR
    // line is not written as well.
    EXPECT_NE(std::find(lines.begin(), lines.end(), "  Temporal Interpolation:       OFF"), lines.end());
    EXPECT_EQ(std::find(lines.begin(), lines.end(), "  Temporal Interpolation:       LINEAR"), lines.end());
}

// The words the method rules pick out are read without a word (a digit that
// picks another method than on the command line is warned of: see the digit
// test); one that falls to the last method of its card is named, with the
// method it takes.
TEST_F(SteeringCards, MethodWordsNoRulePicksOutAreNamed) {
    for (const char* line :
         {"WAVE_WATER_LEVEL NONE", "WAVE_WATER_LEVEL LAST", "WAVE_WATER_LEVEL TIDAL",
          "WAVE_WATER_LEVEL TIDAL_CHANGE", "WAVE_WATER_LEVEL 2", "WAVE_WATER_LEVEL 3",
          "WAVE_CURRENT_VELOCITY none", "WAVE_CURRENT_VELOCITY last", "WAVE_BED_ELEVATION N",
          "WAVE_BED_ELEVATION last", "WAVE_BED_ELEVATION CHANGE"}) {
        diag_restart_file();
        offer(line);
        EXPECT_TRUE(log_lines().empty()) << line;
    }
    // Each word here falls through to the fallback of its card: TIDAL for the water level, LAST
    // for the velocity and CHANGE for the bed. The number columns hold the method actually set,
    // and the warning names the same one.
    const struct {
        const char* line;
        int wse, vel, bed;
        std::vector<std::string> warning;
    } cases[] = {
        {"FLOW_TO_WAVE_WATER_LEVEL last",
         2,
         1,
         1,
         {"", "WARNING: Unknown word for FLOW_TO_WAVE_WATER_LEVEL: last",
          "  It takes: NONE, LAST, TIDAL, TIDAL_CHANGE", "  Using TIDAL", "  Line 1 of case.qecards", ""}},
        {"WAVE_CURRENT_VELOCITY ZERO",
         3,
         1,
         1,
         {"", "WARNING: Unknown word for WAVE_CURRENT_VELOCITY: ZERO", "  It takes: NONE, LAST",
          "  Using LAST", "  Line 1 of case.qecards", ""}},
        {"WAVE_BED_ELEVATION FLOW",
         3,
         1,
         2,
         {"", "WARNING: Unknown word for WAVE_BED_ELEVATION: FLOW", "  It takes: NONE, LAST, CHANGE",
          "  Using CHANGE", "  Line 1 of case.qecards", ""}},
    };
    for (const auto& c : cases) {
        steer_default(rc_, sc_);
        diag_restart_file();
        offer(c.line);
        EXPECT_EQ(rc_.wse_method, c.wse) << c.line;
        EXPECT_EQ(rc_.vel_method, c.vel) << c.line;
        EXPECT_EQ(rc_.bed_method, c.bed) << c.line;
        // The cards are read before the run's log begins: the warning waits
        // for the steering summary.
        EXPECT_TRUE(log_lines().empty()) << c.line;
        // The call gets only sc_, so the warning, with its card name, word and line number, has to
        // be kept there from the moment the card is read.
        steer_card_warnings(sc_);
        EXPECT_EQ(log_lines(), c.warning) << c.line;
    }
    // So does the ON/OFF warning of the interpolation card.
    steer_default(rc_, sc_);
    diag_restart_file();
    // LINEAR is the word the summary prints for this setting, but the card takes only ON or OFF,
    // so it is warned of and the interpolation stays on.
    offer("TEMPORAL_WAVE_INTERPOLATION LINEAR");
    EXPECT_TRUE(sc_.temporal_interp);
    EXPECT_TRUE(log_lines().empty());
    steer_card_warnings(sc_);
    EXPECT_EQ(
        log_lines(),
        (std::vector<std::string>{
            "", "WARNING: Invalid value for card: TEMPORAL_WAVE_INTERPOLATION",
            "  Value must be either ON or OFF", "  Unknown word for TEMPORAL_WAVE_INTERPOLATION: LINEAR",
            "  It takes: ON, OFF (in any letter case)", "  Using ON", "  Line 1 of case.qecards", ""}));
}

// A method number on a card means the card's first character, not the
// command line's method: where the two differ the warning names the method
// the card takes, the command line's one and the words to write. The
// numbers that mean the same method on both (2 and 3 for the water level,
// 2 for the bed) are read without a word; a number beyond the command line's
// methods stays an unknown word.
TEST_F(SteeringCards, MethodNumbersThatMeanAnotherMethodOnACardAreNamed) {
    const std::string at1 = "  Line 1 of case.qecards";
    // On a card the digit 1 selects NONE, although method 1 of the command line is LAST. The digit
    // 0 matches no rule and takes the fallback: TIDAL (2) for the water level and LAST (1) for the
    // velocity, while the command line's 0 is NONE. A 7 is no method on either side and gets the
    // plain unknown-word warning. An empty list means that nothing may be logged.
    const struct {
        const char* line;
        int wse, vel, bed;
        std::vector<std::string> warning;
    } cases[] = {
        {"WAVE_BED_ELEVATION 1",
         3,
         1,
         0,
         {"", "WARNING: WAVE_BED_ELEVATION 1 selects NONE, not method 1 of the command line (LAST)",
          "  The card takes the method's word: NONE, LAST, CHANGE", "  Using NONE", at1, ""}},
        {"WAVE_CURRENT_VELOCITY 1",
         3,
         0,
         1,
         {"", "WARNING: WAVE_CURRENT_VELOCITY 1 selects NONE, not method 1 of the command line (LAST)",
          "  The card takes the method's word: NONE, LAST", "  Using NONE", at1, ""}},
        {"FLOW_TO_WAVE_WATER_LEVEL 1",
         0,
         1,
         1,
         {"", "WARNING: FLOW_TO_WAVE_WATER_LEVEL 1 selects NONE, not method 1 of the command line (LAST)",
          "  The card takes the method's word: NONE, LAST, TIDAL, TIDAL_CHANGE", "  Using NONE", at1, ""}},
        {"WAVE_WATER_LEVEL 0",
         2,
         1,
         1,
         {"", "WARNING: WAVE_WATER_LEVEL 0 selects TIDAL, not method 0 of the command line (NONE)",
          "  The card takes the method's word: NONE, LAST, TIDAL, TIDAL_CHANGE", "  Using TIDAL", at1, ""}},
        {"WAVE_CURRENT_VELOCITY 0",
         3,
         1,
         1,
         {"", "WARNING: WAVE_CURRENT_VELOCITY 0 selects LAST, not method 0 of the command line (NONE)",
          "  The card takes the method's word: NONE, LAST", "  Using LAST", at1, ""}},
        {"WAVE_WATER_LEVEL 2", 2, 1, 1, {}},
        {"WAVE_WATER_LEVEL 3", 3, 1, 1, {}},
        {"WAVE_BED_ELEVATION 2", 3, 1, 2, {}},
        {"WAVE_BED_ELEVATION 7",
         3,
         1,
         2,
         {"", "WARNING: Unknown word for WAVE_BED_ELEVATION: 7", "  It takes: NONE, LAST, CHANGE",
          "  Using CHANGE", at1, ""}},
    };
    for (const auto& c : cases) {
        steer_default(rc_, sc_);
        diag_restart_file();
        offer(c.line);
        EXPECT_EQ(rc_.wse_method, c.wse) << c.line;
        EXPECT_EQ(rc_.vel_method, c.vel) << c.line;
        EXPECT_EQ(rc_.bed_method, c.bed) << c.line;
        // The warnings are written before the comparison even for rows that expect none; otherwise
        // an empty log would prove nothing.
        steer_card_warnings(sc_);
        EXPECT_EQ(log_lines(), c.warning) << c.line;
    }
}

// The wave model runs at the first flow step after each steering time: an
// interval shorter than the flow step, or none, runs it at every step.
TEST_F(SteeringCards, SteeringIntervalShorterThanTheFlowStepWarns) {
    // Both the duration of 6 hours and the end time of 21600 s describe the same run; with a step
    // of 10 s that makes 21600 / 10 = 2160 wave runs, the number in the expected warning.
    flow_ctrl fc;
    fc.dtime_base = 10.0;
    fc.run_duration = 6.0f;
    fc.time_end = 21600.0f;
    // An interval equal to the flow step does not warn, so the comparison is strict. The unset
    // interval of -1 is silent too, although it is below 10, and modes 4 and 2 stay silent
    // whatever the interval.
    const struct {
        int mode;
        float interval;
        bool warns;
    } cases[] = {{3, 5.0f, true},  {3, 0.0f, true},  {3, 10.0f, false}, {3, 1800.0f, false},
                 {4, 5.0f, false}, {2, 0.0f, false}, {3, -1.0f, false}};
    for (const auto& c : cases) {
        rc_.run_mode = c.mode;
        rc_.steering_interval = c.interval;
        diag_restart_file();
        steer_check_interval(rc_, fc);
        // Only the intervals 0 and 5 warn, so two texts are enough; for the silent cases the
        // string is built but not used.
        const std::string s = c.interval == 0.0f ? "0.0" : "5.0";
        const std::vector<std::string> expected =
            c.warns
                ? std::vector<
                      std::string>{"",
                                   "WARNING: The steering interval of " + s +
                                       " sec is shorter than the flow step of 10.0 sec",
                                   "  The wave model will run at every flow step: about 2160 runs in 6 hrs",
                                   "  Give STEERING_INTERVAL at least the flow step to run it less often", ""}
                : std::vector<std::string>{};
        EXPECT_EQ(log_lines(), expected) << c.mode << " " << c.interval;
    }
}

}  // namespace
}  // namespace qel

namespace qel {
namespace {

// Without sediment transport the bed does not pass to the wave grid: the
// summary shows the formula the run uses (the wave grid's own bed) and a bed
// card other than NONE is named as not used; with sediment it stands.
TEST_F(SteeringCards, BedMethodWithoutSedimentIsNamedAndTheSummaryShowsTheBedUsed) {
    rc_.run_mode = 3;
    offer("WAVE_BED_ELEVATION CHANGE");
    ASSERT_EQ(rc_.bed_method, 2);
    diag_restart_file();
    // The call with sediment comes first because it must leave the method at 2; the call without
    // sediment then overwrites it with 0, and the card's choice can no longer be read from
    // bed_method.
    steer_settle_bed(rc_, sc_, true);
    EXPECT_EQ(rc_.bed_method, 2);
    steer_settle_bed(rc_, sc_, false);
    EXPECT_EQ(rc_.bed_method, 0);
    // The summary reads bed_method as it stands, so it has to come after steer_settle_bed to show
    // the formula the run uses. The warning about the card still names CHANGE, the word that was
    // read.
    steering_summary(rc_, sc_);
    steer_card_warnings(sc_);
    const auto lines = log_lines();
    const auto bed = std::find(lines.begin(), lines.end(), "    Bed Elevation:");
    // Has to stop the test here, since the next line reads the entry after the one found.
    ASSERT_NE(bed, lines.end());
    EXPECT_EQ(*(bed + 1), "      zb(wave_grid) = zb(wave_grid)");
    const std::vector<std::string> warning{
        "WARNING: WAVE_BED_ELEVATION CHANGE is read and not used",
        "  The run has no sediment transport: the bed does not change and the wave grid keeps its own bed",
        "  Line 1 of case.qecards"};
    // The log also holds the full summary, so the three warning lines are looked for as one
    // unbroken run instead of comparing the whole log.
    EXPECT_NE(std::search(lines.begin(), lines.end(), warning.begin(), warning.end()), lines.end());
}

}  // namespace
}  // namespace qel
