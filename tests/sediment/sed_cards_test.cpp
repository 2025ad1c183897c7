// The sediment cards and blocks read through the flow model's own card
// loop: each case is a small card file, and the settings, records and
// messages it gives are compared field by field and line by line.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "control/fatal.hpp"
#include "control/input_guard.hpp"
#include "control/messages.hpp"
#include "hydro/hydro_defaults.hpp"
#include "run/card_loop.hpp"
#include "sediment/sediment_cards.hpp"
#include "support/test_files.hpp"

namespace qel {
namespace {

namespace fs = std::filesystem;

// Writes a small card file per case, sends it through the flow model's card loop and compares the
// settings, records and diagnostic log that come out. run() is the centre: it builds a fresh
// model, deletes the old log, reads the cards and reports whether a fatal error ended the reading.
// The checks that follow look at that latest run through sp(), log(), log_has() and not_found_, so
// a test calls run() before any of them. Several runs in one test do not build on each other,
// because the model and the log are replaced each time. SetUp() and TearDown() give the test a
// folder of its own and point the diagnostic log into it and back.
class SedCards : public ::testing::Test {
protected:
    // The process id and the test name together make the folder name, so tests running at the same
    // time in separate processes do not share files.
    void SetUp() override {
        dir_ = fs::temp_directory_path() / ("qel_sedcards_" + std::to_string(::getpid()) + "_" +
                                            ::testing::UnitTest::GetInstance()->current_test_info()->name());
        // A folder left by an earlier process that had the same id would bring old card files and
        // logs into this test, so it is cleared before it is created.
        fs::remove_all(dir_);
        fs::create_directories(dir_);
        // The same file name is deleted in run() and read in log(). The three places must agree,
        // or the checks would look at a file nobody writes.
        diag_set_file((dir_ / "QEL_DIAG.txt").string());
        diag_set_console_input(nullptr, false);
    }
    // The log is pointed back to its default name before the folder goes, so that a message
    // written later in the process does not aim at a deleted folder.
    void TearDown() override {
        diag_set_file("QEL_DIAG.txt");
        fs::remove_all(dir_);
    }

    // Runs the card loop of the flow model over `text` from the defaults,
    // as the flow set-up does; true when the cards were read to the end,
    // false when one ended the run.
    bool run(const std::string& text) {
        // A new model for each call keeps one run's settings out of the next. A test can then run
        // a card alone and be sure that an earlier card in the same test has not set the value it
        // checks.
        m_ = std::make_unique<model>();
        hydro_default(m_->hydro, m_->ctrl);
        sed_defaults(m_->sed);
        // Dataset cards that give a path without a file take this one:
        // PercentileDatasetsFillTheirSlotsInEveryLayer expects case_mp.h5 as the file of
        // D50_DATASET Sed/D50.
        m_->run.mp_file = "case_mp.h5";
        m_->run.flow_path = dir_.string() + "/";
        // Many tests compare the whole log with an exact list or expect it to be empty, so the
        // messages of an earlier run must be gone before the cards are read.
        fs::remove(dir_ / "QEL_DIAG.txt");
        const fs::path p = dir_ / "case.qecards";
        // The stream is a temporary and closes at the end of this statement, so the text is on
        // disk before the card loop opens the file.
        std::ofstream(p) << text;
        std::ostringstream out;
        // What the card loop prints on the console goes into a local buffer and is dropped, which
        // keeps the test output readable. Messages are checked through the log file instead.
        auto* old = std::cout.rdbuf(out.rdbuf());
        bool ok = true;
        try {
            // The count is stored when the loop returns. After a fatal error not_found_ still
            // holds the number of an earlier run, so it has a meaning only when run() gave true.
            not_found_ = card_loop(p.string(), flow_card_chain(), *m_);
            // This call stands inside the try block, so a fatal error raised while the cards are
            // being closed off also makes run() return false, just like one raised at a card.
            sed_cards_end(m_->sed, m_->ctrl);
        } catch (const fatal&) {
            ok = false;
        }
        // The old buffer has to be back before `out` is destroyed at the return, or std::cout
        // would keep writing into a buffer that no longer exists.
        std::cout.rdbuf(old);
        return ok;
    }

    // The file is read again on each call, so the result belongs to the moment of the call and is
    // not kept between runs.
    std::vector<std::string> log() const { return testfiles::text_lines(dir_ / "QEL_DIAG.txt"); }
    // True when the log holds `lines` one after another.
    bool log_has(const std::vector<std::string>& lines) const { return testfiles::holds_run(log(), lines); }
    // Joins the log into one text for the failure messages, so that a failing expectation shows
    // what was really written.
    std::string log_text() const {
        std::string s;
        for (const std::string& l : log()) s += l + "\n";
        return s;
    }

    // The reference belongs to the model of the latest run. The next run() destroys that model, so
    // a reference must not be held across it.
    const sed_params& sp() const { return m_->sed; }

    // Holds the card file, the log and the data files that single tests create. All of it
    // disappears in TearDown().
    fs::path dir_;
    // Null until the first run(), so sp() and direct reads of m_ need a run before them.
    std::unique_ptr<model> m_;
    int not_found_ = 0;
};

// pct_slot is indexed by the percentile itself and gives a slot number counted from 1: 5 is slot
// 1, 50 is slot 8 and 95 is slot 13.
TEST_F(SedCards, AFileWithoutSedimentCardsKeepsTheDefaults) {
    ASSERT_TRUE(run("! nothing\n"));
    EXPECT_FALSE(sp().sed_on);
    EXPECT_EQ(sp().nsed, 0);
    EXPECT_EQ(sp().btk_method, 1);
    EXPECT_EQ(sp().hidexp_form, -1);
    EXPECT_EQ(sp().sed_maxiter, -1);
    EXPECT_EQ(sp().pct_slot[5], 1);
    EXPECT_EQ(sp().pct_slot[50], 8);
    EXPECT_EQ(sp().pct_slot[95], 13);
    // Zero means that the percentile has no slot. The same 45 is refused as D45_DATASET in
    // UnusableValuesEndTheRunNamingTheCard.
    EXPECT_EQ(sp().pct_slot[45], 0);
    EXPECT_TRUE(log().empty());
}

// A bare number counts as days and is stored in hours, so 2 becomes 48. A number with its unit is
// taken as written, so 6 hours stays 6.
TEST_F(SedCards, StartTimesWithoutUnitAreDaysHeldInHours) {
    ASSERT_TRUE(run("CALC_SEDIMENT_TRANSPORT ON\nMORPH_START_TIME 2\nBED_COMP_START_TIME 6 hours\n"));
    EXPECT_TRUE(sp().sed_on);
    EXPECT_FLOAT_EQ(sp().morph_start, 48.0f);
    EXPECT_FLOAT_EQ(sp().bed_comp_start, 6.0f);
    // Under its other name the card sets the same field. A negative start is held at 0; taken as
    // plain days, -1 would have given -24 hours.
    ASSERT_TRUE(run("BED_CHANGE_START_TIME -1\n"));
    EXPECT_FLOAT_EQ(sp().morph_start, 0.0f);
}

// The accepted values are 0 and everything from 1 up. The gap between them is refused, shown by
// 0.5, and so are negative numbers, shown by -1.
TEST_F(SedCards, MorphologicAccelerationFactor) {
    ASSERT_FALSE(run("MORPH_ACCEL_FACTOR 0.5\n"));
    EXPECT_TRUE(log_has({"ERROR: Invalid value for morphologic acceleration factor",
                         "  Must be larger than 1.0 or equal to 0.0"}))
        << log_text();
    ASSERT_FALSE(run("MORPH_ACCEL_FACTOR -1\n"));
    // Both edges of the accepted range must pass without a message. std::to_string writes them as
    // 0.000000 and 1.000000, so the card is also read with trailing zeros.
    for (float f : {0.0f, 1.0f}) {
        ASSERT_TRUE(run("MORPH_ACCEL_FACTOR " + std::to_string(f) + "\n"));
        EXPECT_FLOAT_EQ(sp().morfac, f);
        EXPECT_TRUE(log().empty()) << log_text();
    }
    // The upper limit of 30 is a recommendation: 50 brings a warning but is stored unchanged. The
    // whole log is compared, so the empty lines before and after the message count too.
    ASSERT_TRUE(run("MORPH_ACCEL_FACTOR 50\n"));
    EXPECT_FLOAT_EQ(sp().morfac, 50.0f);
    EXPECT_EQ(log(), (std::vector<std::string>{"", "WARNING: Morphologic acceleration factor set above",
                                               "   the recommended upper limit of 30",
                                               "  Card: MORPH_ACCEL_FACTOR 50",
                                               "  Line 1 of " + (dir_ / "case.qecards").string(), ""}));
}

// The sign and size of the value choose the method. Exactly -1 gives method 5 and -2.5 gives
// method 6, both keeping the number as it stands. The other rows give method 1 with a length of at
// least 0.1, so -0.5 and 0.05 are both raised to 0.1 while 25 is kept.
TEST_F(SedCards, AdaptationLengthTotalSelectsTheMethod) {
    struct row {
        const char* value;
        int method;
        float length;
    };
    for (const row& r : {row{"-1", 5, -1.0f}, row{"-2.5", 6, -2.5f}, row{"-0.5", 1, 0.1f},
                         row{"0.05", 1, 0.1f}, row{"25", 1, 25.0f}}) {
        ASSERT_TRUE(run(std::string("ADAPTATION_LENGTH_TOTAL ") + r.value + "\n"));
        EXPECT_EQ(sp().adapt_tot, r.method) << r.value;
        EXPECT_FLOAT_EQ(sp().adapt_len_tot, r.length) << r.value;
    }
    // The method card comes first and selects method 5. The length card after it then fills the
    // depth factor with its 20 and leaves the method at 5.
    ASSERT_TRUE(run("ADAPTATION_METHOD_BED DEPTH_DEPENDANT\nADAPTATION_LENGTH_BED 20\n"));
    EXPECT_EQ(sp().adapt_bed, 5);
    EXPECT_FLOAT_EQ(sp().adapt_dfac_bed, 20.0f);
    // A time card selects a method by itself: ADAPTATION_TIME_TOTAL sets adapt_tot to 2 although
    // no method card for the total load is given.
    ASSERT_TRUE(run("ADAPTATION_METHOD_SUSPENDED GALLAPPATTI\nADAPTATION_TIME_TOTAL 3\n"));
    EXPECT_EQ(sp().adapt_susp, 7);
    EXPECT_EQ(sp().adapt_tot, 2);
}

// Each row gives the card text and the two numbers it must lead to. The model card also takes
// names of formulas: WATANABE there sets model 3 and formula 3 together. When both cards name a
// formula the later one counts, so SOULSBY followed by LUND_VARL ends at 1 and not at 4. Extra
// letters do no harm, so WUX is read as WU and NETWORK as NET.
TEST_F(SedCards, OptionWordsMatchOnTheirLeadingLetters) {
    struct row {
        const char* cards;
        int model, formula;
    };
    for (const row& r :
         {row{"TRANSPORT_FORMULA WUX\n", 1, 5}, row{"TRANSPORT_FORMULA SO\n", 1, 4},
          row{"NET_TRANSPORT_CAPACITY VAN_RIJN\n", 1, 2}, row{"TRANSPORT_FORMULA VAN-RIJN\n", 1, 2},
          row{"SED_TRAN_FORMULATION EXNER\nTRANSPORT_FORMULA WU\n", 3, 5},
          row{"SED_TRAN_FORMULATION WATANABE\n", 3, 3},
          row{"TRANSPORT_FORMULA SOULSBY\nSED_TRANS_FORMULATION LUND_VARL\n", 3, 1},
          row{"SED_TRAN_FORMULATION NETWORK\n", 1, 1}}) {
        ASSERT_TRUE(run(r.cards));
        EXPECT_EQ(sp().sed_model, r.model) << r.cards;
        EXPECT_EQ(sp().sed_formula, r.formula) << r.cards;
    }
    // A-D is a known word that is refused with a message of its own, unlike the unknown words
    // below, whose messages list what the card takes.
    ASSERT_FALSE(run("SED_TRAN_FORMULATION A-D\n"));
    EXPECT_TRUE(log_has({"ERROR: A-D model is currently not supported in the inline model"}));
    // A word that matches no entry on the leading letters that count.
    ASSERT_FALSE(run("TRANSPORT_FORMULA XYZ\n"));
    EXPECT_TRUE(
        log_has({"ERROR: Invalid Card Specification: TRANSPORT_FORMULA XYZ",
                 "  Unknown word for TRANSPORT_FORMULA: XYZ",
                 "  It takes: LUND-VARL, VAN_RIJN, WATANABE, SOULSBY, WU (the first 2 characters count)",
                 "  Line 1 of " + (dir_ / "case.qecards").string()}))
        << log_text();
    // The number of leading letters that count belongs to the card. Two are enough for a transport
    // formula, but NE is too short for this card while NET is accepted.
    ASSERT_FALSE(run("SED_TRAN_FORMULATION NE\n"));
    EXPECT_TRUE(log_has({"  Unknown word for SED_TRAN_FORMULATION: NE"})) << log_text();

    // An unknown word does not have the same effect on all option cards. On TRANSPORT_FORMULA it
    // ends the run, while here it gives a warning, the run goes on and hidexp_form becomes 0,
    // which differs from the default of -1.
    ASSERT_TRUE(run("HIDING_EXPOSURE_FORMULA NONE\nBEDSLOPE_TRANSPORT_FORMULATION BAILARD\n"));
    EXPECT_EQ(sp().hidexp_form, 0);
    EXPECT_EQ(sp().slope_form, 2);
    EXPECT_TRUE(
        log_has({"", "WARNING: Invalid Sediment Hiding and Exposure Formula: NONE",
                 "  Unknown word for HIDING_EXPOSURE_FORMULA: NONE", "  It takes: EGIAZAROFF, PARKER, WU",
                 "  Using NONE", "  Line 1 of " + (dir_ / "case.qecards").string(), ""}))
        << log_text();
    // NONE is a word that the bed-slope card knows: it gives -1 and the run goes on. On the hiding
    // card the same word counted as unknown.
    ASSERT_TRUE(run("HIDING_EXPOSURE_FORMULATION WU\nBEDSLOPE_CAPACITY_FORMULATION NONE\n"));
    EXPECT_EQ(sp().hidexp_form, 3);
    EXPECT_EQ(sp().slope_form, -1);
}

// The angle card can change the avalanching switch. 90 leaves it off even after USE_AVALANCHING
// ON, and 30 alone leaves it on. With 10 the result follows the switch card: off when there is
// none, on when ON stands before it.
TEST_F(SedCards, ReposeAngleSwitchesAvalanching) {
    ASSERT_TRUE(run("USE_AVALANCHING ON\nREPOSE_ANGLE 90\n"));
    EXPECT_FALSE(sp().aval_on);
    ASSERT_TRUE(run("REPOSE_ANGLE 10\n"));
    EXPECT_FALSE(sp().aval_on);
    EXPECT_FLOAT_EQ(sp().repose_angle, 10.0f);
    // The small angle is stored as given and the message is only a warning. It has neither a card
    // line nor a line number, unlike most messages checked in these tests.
    EXPECT_EQ(log(),
              (std::vector<std::string>{"", "WARNING: Extremely small input avalanching bed-slope angle:",
                                        "Repose angle: 10.0", ""}));
    ASSERT_TRUE(run("USE_AVALANCHING ON\nAVALANCHE_CRITICAL_BEDSLOPE 10\n"));
    EXPECT_TRUE(sp().aval_on);
    ASSERT_TRUE(run("REPOSE_ANGLE 30\n"));
    EXPECT_TRUE(sp().aval_on);
}

// The profile also decides how the correction factor is found. ROUSE and VAN_RIJN give method 2,
// while LUND-VARL and the fallback for an unknown word give method 1.
TEST_F(SedCards, ConcentrationProfileAndConstantCorrectionFactor) {
    struct row {
        const char* word;
        int profile, method;
    };
    for (const row& r :
         {row{"NOTHING", 1, 1}, row{"VAN_RIJN", 4, 2}, row{"ROUSE", 2, 2}, row{"LUND-VARL", 3, 1}}) {
        ASSERT_TRUE(run(std::string("CONCENTRATION_PROFILE ") + r.word + "\n"));
        EXPECT_EQ(sp().conc_profile, r.profile) << r.word;
        EXPECT_EQ(sp().btk_method, r.method) << r.word;
    }
    // The word outside the table is named, with the profile it gives.
    ASSERT_TRUE(run("CONCENTRATION_PROFILE NOTHING\n"));
    EXPECT_EQ(log(), (std::vector<std::string>{
                         "", "WARNING: Unknown word for CONCENTRATION_PROFILE: NOTHING",
                         "  It takes: EXPONENTIAL, ROUSE, LUND-VARL, VAN_RIJN (the first 3 characters count)",
                         "  Using EXPONENTIAL", "  Line 1 of " + (dir_ / "case.qecards").string(), ""}));
    // A constant factor and a profile both settle the same thing. The constant stands on the later
    // card, so it wins: btk_method goes from 2 to 0, and the value 2.0 is cut to 1.
    ASSERT_TRUE(run("CONCENTRATION_PROFILE ROUSE\nTOTAL_LOAD_CORRECTION_FACTOR_CONSTANT 2.0\n"));
    EXPECT_EQ(sp().btk_method, 0);
    EXPECT_FLOAT_EQ(sp().btk_const, 1.0f);
    // the cut names the card line; the profile the constant replaces is named
    const std::string at = "  Line 2 of " + (dir_ / "case.qecards").string();
    // The two warnings come in card order, first the cut and then the conflict. Each has an empty
    // line before and after it, which makes two empty lines in a row between them. The conflict
    // message already shows the value after the cut, 1, although the card says 2.0.
    EXPECT_EQ(
        log(),
        (std::vector<std::string>{
            "", "WARNING: Total-load correction factor set larger than 1.0", "  Limiting to 1.0",
            "  Card: TOTAL_LOAD_CORRECTION_FACTOR_CONSTANT 2.0", at, "", "",
            "WARNING: TOTAL_LOAD_CORRECTION_FACTOR_CONSTANT and CONCENTRATION_PROFILE both set the "
            "total-load correction factor",
            "  CONCENTRATION_PROFILE ROUSE, line 1", "  TOTAL_LOAD_CORRECTION_FACTOR_CONSTANT 2.0, line 2",
            "  Using the constant 1, of the later card", at, ""}));
    // The lower limit is 0.01, so 0.001 is raised to it. The message repeats the card name as it
    // was written, here the shorter alias.
    ASSERT_TRUE(run("TOTAL_LOAD_CORR_FACTOR_CONSTANT 0.001\n"));
    EXPECT_FLOAT_EQ(sp().btk_const, 0.01f);
    EXPECT_EQ(log(),
              (std::vector<std::string>{"", "WARNING: Total-load correction factor set to unrealistically",
                                        "  small value lower than 0.01", "  Limiting to 0.01",
                                        "  Card: TOTAL_LOAD_CORR_FACTOR_CONSTANT 0.001",
                                        "  Line 1 of " + (dir_ / "case.qecards").string(), ""}));
}

// Counts below 5 are raised to 5, so 3 and 2 both end there. The sweep counts for sediment in the
// flow control must agree, because the iteration cards also write to them.
TEST_F(SedCards, IterationCardsHoldTheirLowerLimit) {
    ASSERT_TRUE(run("SEDIMENT_MAX_ITERATIONS 3\nSEDIMENT_CONCENTRATION_ITERATIONS 2\n"));
    EXPECT_EQ(sp().sed_maxiter, 5);
    EXPECT_EQ(m_->ctrl.nsweep(var_sed), 5);
    EXPECT_EQ(m_->ctrl.nsweep0(var_sed), 5);
    ASSERT_TRUE(run("SEDIMENT_MAX_ITER 40\n"));
    EXPECT_EQ(sp().sed_maxiter, 40);
}

// Iteration cards are held at the limit of every iteration card, with the
// flow's warning; the count goes on only after the warning.
TEST_F(SedCards, IterationCardsHoldTheFlowsUpperLimit) {
    // The value is the largest that a signed 32-bit integer holds, so it can still be read as a
    // number and has to be stopped by the limit of 1000 rather than by the reader.
    for (const std::string card :
         {"SEDIMENT_MAX_ITERATIONS", "SEDIMENT_CONCENTRATION_ITERATIONS", "AVALANCHE_MAX_ITERATIONS"}) {
        ASSERT_TRUE(run(card + " 2147483647\n")) << card;
        EXPECT_EQ(log(), (std::vector<std::string>{
                             "", "WARNING: " + card + " 2147483647 is above its limit of 1000",
                             "  Using 1000", "  Line 1 of " + (dir_ / "case.qecards").string(), ""}));
    }
    // This looks at the last run of the loop above, the one with AVALANCHE_MAX_ITERATIONS. A new
    // card added to the end of that list would break the check.
    EXPECT_EQ(sp().aval_maxiter, 1000);
    // One value far above the limit and one just above it, 1001, both end at 1000.
    ASSERT_TRUE(run("SEDIMENT_MAX_ITERATIONS 2147483647\nSEDIMENT_TRANSPORT_ITERATIONS 1001\n"));
    EXPECT_EQ(sp().sed_maxiter, 1000);
    EXPECT_EQ(m_->ctrl.nsweep(var_sed), 1000);
}

// Every file a two-word card names is an input of the run from the card on,
// under the name its reader opens (the card file's folder for a name found
// there), so that no output or hot start lands on it.
TEST_F(SedCards, FilesOfTwoWordCardsAreKnownToTheInputGuard) {
    // The trailing slash matters, because the expected messages are built by joining this text
    // directly to the file name.
    const std::string d = dir_.string() + "/";
    // The last entry holds two lines: it opens a bed layer block and names the file on a card
    // inside it. The block is never closed, which gives a warning and does not end the run.
    for (const std::string card : {"SEDIMENT_FLUX_CELLSTRING", "SEDIMENT_SOURCE_CELLSTRING",
                                   "BED_LAYER_THICKNESS_DATASET", "BED_FRACTIONAL_COMPOSITION_DATASET",
                                   "ADAPTATION_LENGTH_DATASET", "BED_LAYER_BEGIN\nTHICKNESS_DATASET"}) {
        // The guard's list is not part of the model, so run() does not reset it. Without this call
        // the file registered by the previous card would make the check succeed even if the
        // present card registered nothing.
        input_guard_clear();
        // The file has to exist in the card file's folder, since a name found there is registered
        // with that folder in front.
        std::ofstream(dir_ / "f.h5") << "x\n";
        ASSERT_TRUE(run(card + " f.h5 Bed/Path\n")) << card;
        // Takes the text after the last line break, or the whole text when there is none. For the
        // two-line entry this leaves THICKNESS_DATASET, the name the message must show.
        const std::string shown =
            card.substr(card.rfind('\n') == std::string::npos ? 0 : card.rfind('\n') + 1);
        EXPECT_EQ(testfiles::fatal_text([&] { input_guard_check_output(d + "f.h5", "output file"); }),
                  "ERROR: The output file would overwrite an input of the run: " + d +
                      "f.h5\n  It is the file of the " + shown + " card: " + d + "f.h5")
            << card;
    }
    // Leaves no entries of this loop behind for the folder case below or for other tests in the
    // same process.
    input_guard_clear();
    // a folder is refused at the card
    fs::create_directories(dir_ / "dir.h5");
    ASSERT_FALSE(run("BED_LAYER_THICKNESS_DATASET dir.h5 Bed/Path\n"));
    EXPECT_TRUE(log_has(
        {"ERROR: The file of the BED_LAYER_THICKNESS_DATASET card is not a regular file: " + d + "dir.h5",
         "  It is a folder", "  Line 1 of " + d + "case.qecards"}))
        << log_text();
}

// The two cards keep separate lists and separate counts, so mixing them must not move a path from
// one list to the other. The paths collect in card order, while the file name is a single field
// that each further card replaces: a.h5 and b.h5 give way to c.h5.
TEST_F(SedCards, InterleavedStringCardsKeepEveryPath) {
    // 238 characters long, to show that a path is not cut at some shorter fixed length.
    const std::string long_path = "Strings/" + std::string(230, 'p');
    ASSERT_TRUE(
        run("SEDIMENT_FLUX_CELLSTRING a.h5 F1\nSEDIMENT_SOURCE_CELLSTRING s.h5 S1\n"
            "SEDIMENT_FLUX_CELLSTRING b.h5 F2\nSEDIMENT_SOURCE_CELLSTRING t.h5 " +
            long_path + "\nSEDIMENT_FLUX_CELLSTRING c.h5 F3\n"));
    EXPECT_EQ(sp().nsedflux, 3);
    EXPECT_EQ(sp().nsedsrc, 2);
    EXPECT_EQ(sp().sedflux_path, (std::vector<std::string>{"F1", "F2", "F3"}));
    EXPECT_EQ(sp().sedsrc_path, (std::vector<std::string>{"S1", long_path}));
    EXPECT_EQ(sp().sedflux_file, "c.h5");
    EXPECT_EQ(sp().sedsrc_file, "t.h5");
}

// The first number on the card is the count and the rest are the values. They may come in any
// order: 0.4 0.1 0.2 is stored as 0.1 0.2 0.4, with classes counted from 1.
TEST_F(SedCards, ClassDiametersAndLimitsAreSortedFinestFirst) {
    ASSERT_TRUE(run("SEDIMENT_SIZE_CLASS_DIAMETERS 3 0.4 0.1 0.2\n"));
    ASSERT_EQ(sp().nsed, 3);
    ASSERT_EQ(sp().classes.size(), 3u);
    for (int k = 1; k <= 3; ++k) EXPECT_EQ(sp().cls(k).diam_mode, 1);
    EXPECT_FLOAT_EQ(sp().cls(1).diameter, 0.1f);
    EXPECT_FLOAT_EQ(sp().cls(2).diameter, 0.2f);
    EXPECT_FLOAT_EQ(sp().cls(3).diameter, 0.4f);
    EXPECT_FALSE(sp().single_size);

    // Four limits make three classes, since neighbouring classes share a limit. After sorting,
    // 0.125 is the upper limit of class 1 and the lower limit of class 2. The formula card that
    // follows applies to all classes already defined.
    ASSERT_TRUE(run("SEDIMENT_SIZE_CLASS_LIMITS 4 0.5 0.0625 0.125 0.25\nFALL_VELOCITY_FORMULA WU\n"));
    ASSERT_EQ(sp().nsed, 3);
    // The sorted limits, counted from 0 while classes count from 1. Class 2 therefore runs from
    // lim[1] to lim[2], that is from 0.125 to 0.25.
    const float lim[] = {0.0625f, 0.125f, 0.25f, 0.5f};
    for (int k = 1; k <= 3; ++k) {
        EXPECT_FLOAT_EQ(sp().cls(k).diam_lower, lim[k - 1]);
        EXPECT_FLOAT_EQ(sp().cls(k).diam_upper, lim[k]);
        EXPECT_EQ(sp().cls(k).diam_mode, 2);
        EXPECT_EQ(sp().cls(k).fall_mode, 3);
    }

    // Once classes exist, a later card may not change their number: three are defined and the
    // second card gives two, so the run ends there.
    ASSERT_FALSE(run("MULTIPLE_GRAIN_SIZES 3 0.1 0.2 0.3\nSEDIMENT_SIZE_CLASS_DIAMETERS 2 0.1 0.2\n"));
    EXPECT_TRUE(log_has(
        {"ERROR: Number of sediment classes is defined incorrectly",
         "  SEDIMENT_SIZE_CLASS_DIAMETERS gives a count of 2, and 3 size classes are defined before it",
         "  Line 2 of " + (dir_ / "case.qecards").string()}));
    // The card for a single fall velocity cannot say which of the two classes it means, so it is
    // refused and the message names the card that takes a list.
    ASSERT_FALSE(run("MULTIPLE_GRAIN_SIZES 2 0.1 0.2\nSEDIMENT_FALL_VELOCITY 0.01\n"));
    EXPECT_TRUE(log_has({"ERROR: Use SEDIMENT_FALL_VELOCITIES for multiple sediment sizes"}));
}

// The blocks are written with diameters 0.5, 0.1 and 0.3 and must come out finest first. 100
// microns is stored as 0.1 because diameters are held in millimetres. A block may be closed with
// END or with its full end card.
TEST_F(SedCards, SizeClassBlocksAreSortedAfterEachBlock) {
    ASSERT_TRUE(
        run("SEDIMENT_SIZE_CLASS_BEGIN\n  DIAMETER 0.5\nEND\n"
            "SEDIMENT_SIZE_CLASS_BEGIN\n  DIAMETER 100 microns\n  FALL_VELOCITY WU\nEND\n"
            "SEDIMENT_SIZE_CLASS_BEGIN\n  NAME medium\n  DIAMETER 0.3\n  FALL_VELOCITY 0.02\n"
            "  CRITICAL_SHEAR_STRESS 0.15\nSEDIMENT_SIZE_CLASS_END\n"));
    ASSERT_EQ(sp().nsed, 3);
    EXPECT_FLOAT_EQ(sp().cls(1).diameter, 0.1f);
    EXPECT_FLOAT_EQ(sp().cls(2).diameter, 0.3f);
    EXPECT_FLOAT_EQ(sp().cls(3).diameter, 0.5f);
    // FALL_VELOCITY takes either a word or a number. The word WU sets mode 3 and leaves the
    // velocity at -1, while the number 0.02 sets mode 1 and is stored itself.
    EXPECT_EQ(sp().cls(1).fall_mode, 3);
    EXPECT_FLOAT_EQ(sp().cls(1).fall_vel, -1.0f);
    // The block named medium was read third and ends as class 2, so the name and the other values
    // must move together with the diameter when the classes are sorted.
    EXPECT_EQ(sp().cls(2).class_name, "medium");
    EXPECT_EQ(sp().cls(2).fall_mode, 1);
    EXPECT_FLOAT_EQ(sp().cls(2).fall_vel, 0.02f);
    EXPECT_EQ(sp().cls(2).crit_mode, 2);
    EXPECT_FLOAT_EQ(sp().cls(2).crit_stress, 0.15f);
    // The coarsest class had nothing but a diameter in its block, so its other fields show the
    // defaults of a class.
    EXPECT_EQ(sp().cls(3).fall_mode, 0);
    EXPECT_EQ(sp().cls(3).crit_mode, 0);
    EXPECT_FLOAT_EQ(sp().cls(3).shape_factor, 0.7f);
    EXPECT_EQ(sp().cls(3).class_name, "");
    EXPECT_TRUE(log().empty()) << log_text();

    // Equal diameters: the first pass exchanges a and c, the second finds b first.
    ASSERT_TRUE(
        run("SEDIMENT_SIZE_CLASS_BEGIN\nNAME a\nDIAMETER 0.2\nEND\n"
            "SEDIMENT_SIZE_CLASS_BEGIN\nNAME b\nDIAMETER 0.2\nEND\n"
            "SEDIMENT_SIZE_CLASS_BEGIN\nNAME c\nDIAMETER 0.1\nEND\n"));
    // The order of equal diameters is part of what is checked. Exchanging the first and third
    // record turns a b c into c b a, so b now stands before a. A sort that keeps equal entries in
    // their reading order would give c a b and fail here.
    EXPECT_EQ(sp().cls(1).class_name, "c");
    EXPECT_EQ(sp().cls(2).class_name, "b");
    EXPECT_EQ(sp().cls(3).class_name, "a");

    // Neither fault ends the run. An unknown formula word falls back to SOULSBY, mode 3, and an
    // unknown card inside the block is reported and passed over.
    ASSERT_TRUE(run("SEDIMENT_SIZE_CLASS_BEGIN\nDIAMETER 0.2\nCRITICAL_SHEAR_FORMULA XX\nCOLOUR red\nEND\n"));
    EXPECT_EQ(sp().cls(1).crit_mode, 3);
    EXPECT_TRUE(log_has({"WARNING: Invalid Sediment Critical Shear Stress Formula", "  Using SOULSBY"}));
    EXPECT_TRUE(
        log_has({"WARNING: Invalid Card:", "COLOUR", "  Found in block:", "    SEDIMENT_SIZE_CLASS_BEGIN"}));

    // The two limits alone are not enough for a size class block. No diameter is worked out from
    // them, and the run ends.
    ASSERT_FALSE(run("SEDIMENT_SIZE_CLASS_BEGIN\nDIAMETER_LIMITS 0.1 0.2\nEND\n"));
    EXPECT_TRUE(log_has({"ERROR: No characteristic grain size specified for sediment size class"}));
}

TEST_F(SedCards, ABlockEndsAtItsLineLimitWithAWarning) {
    // 9 lines inside the block, then the end card as its 11th line: the
    // block stops after 10 lines and the end card reaches the card loop.
    std::string text = "SEDIMENT_SIZE_CLASS_BEGIN\nDIAMETER 0.2\n";
    // With the DIAMETER line these make 9 counted lines. The end card is then the 10th and is
    // still read inside the block.
    for (int k = 0; k < 8; ++k) text += "! comment\n";
    text += "\nSEDIMENT_SIZE_CLASS_END\nSEDIMENT_POROSITY 0.4\n";  // the blank line does not count
    ASSERT_TRUE(run(text));
    EXPECT_EQ(sp().nsed, 1);
    EXPECT_EQ(not_found_, 0);  // the 11th line is the 10th counted one
    text = "SEDIMENT_SIZE_CLASS_BEGIN\nDIAMETER 0.2\n";
    for (int k = 0; k < 9; ++k) text += "! comment\n";
    text += "SEDIMENT_SIZE_CLASS_END\n";
    ASSERT_TRUE(run(text));
    EXPECT_EQ(not_found_, 1);
    EXPECT_TRUE(log_has({"WARNING: Block SEDIMENT_SIZE_CLASS_BEGIN ended without its end card",
                         "  The block ended at its limit of 10 lines; the lines after it are read as cards",
                         "  Line 11 of " + (dir_ / "case.qecards").string()}))
        << log_text();
    EXPECT_TRUE(log_has({" SEDIMENT_SIZE_CLASS_END not found"}));

    text = "BED_LAYER_BEGIN\n";
    // A layer block takes 30 lines. The count of 1 below proves both sides of this limit: a
    // smaller one would send THICKNESS lines to the card loop as well, and a larger one would take
    // in the end card.
    for (int k = 0; k < 30; ++k) text += "THICKNESS 0.1\n";
    text += "BED_LAYER_END\n";
    ASSERT_TRUE(run(text));
    EXPECT_EQ(not_found_, 1);
    EXPECT_TRUE(log_has({" BED_LAYER_END not found"}));
    // When the file ends inside a block, what was read so far is kept: there is a warning, and
    // layer 1 counts as specified.
    ASSERT_TRUE(run("BED_LAYER_BEGIN\nTHICKNESS 0.1\n"));
    EXPECT_TRUE(log_has({"WARNING: Block BED_LAYER_BEGIN ended without its end card",
                         "  The card file ended inside the block"}));
    EXPECT_TRUE(sp().layer(1).specified);
}

// The list gives two thicknesses for five layers. The last one is carried on to the layers below,
// so layers 3 to 5 get 0.2 like layer 2.
TEST_F(SedCards, BedLayerCards) {
    ASSERT_TRUE(run("BED_LAYERS_MAX_NUMBER 5\nBED_LAYER_THICKNESS 2 0.1 0.2\n"));
    ASSERT_EQ(sp().layers.size(), 5u);
    const float t[] = {0.1f, 0.2f, 0.2f, 0.2f, 0.2f};
    for (int l = 1; l <= 5; ++l) {
        EXPECT_FLOAT_EQ(sp().layer(l).thickness, t[l - 1]);
        EXPECT_EQ(sp().layer(l).thick_mode, 1);
    }
    // This follows the two values on the card and not the five layers that were filled.
    EXPECT_EQ(sp().layer_blocks, 2);

    // The card describes layers that exist. With none defined it must not create one.
    ASSERT_TRUE(run("BED_LAYER_THICKNESS_INPUT CONSTANT\n"));
    EXPECT_TRUE(sp().layers.empty());
    EXPECT_FALSE(sp().single_size);

    // The composition card outside a block overrides the mode set inside one: layer 1 had D50 from
    // its block and ends at 6 like the other two.
    ASSERT_TRUE(
        run("BED_LAYERS_MAX_NUMBER 3\nBED_LAYER_BEGIN\nCOMPOSITION D50\nEND\n"
            "BED_COMPOSITION_INPUT PERCENTILES\n"));
    for (int l = 1; l <= 3; ++l) EXPECT_EQ(sp().layer(l).comp_mode, 6);
    // A word in no table no longer spreads layer 1's mode without a word.
    ASSERT_FALSE(run("BED_LAYERS_MAX_NUMBER 3\nBED_COMPOSITION_INPUT NOTHING\n"));
    EXPECT_TRUE(
        log_has({"ERROR: Invalid Card Specification: BED_COMPOSITION_INPUT NOTHING",
                 "  Unknown word for BED_COMPOSITION_INPUT: NOTHING",
                 "  It takes: D50_SIGMA, D16_D50_D84, D35_D50_D90, SIZE_CLASS_FRACTIONS, FRACTIONS_DATASET, "
                 "PERCENTILES (the first 3 characters count)",
                 "  Line 2 of " + (dir_ / "case.qecards").string()}))
        << log_text();

    // Given without any layer, the card creates layer 1 and sets its composition mode to 1. The
    // deviation is cut from 20 to 10.
    ASSERT_TRUE(run("SEDIMENT_STANDARD_DEVIATION 20\n"));
    EXPECT_FLOAT_EQ(sp().layer(1).sigma, 10.0f);
    EXPECT_EQ(sp().layer(1).comp_mode, 1);
}

TEST_F(SedCards, BedLayerBlocks) {
    struct row {
        const char* sigma;
        float stored;
    };
    for (const row& r : {row{"0.5", 1.1f}, row{"25", 10.0f}, row{"2.5", 2.5f}}) {
        ASSERT_TRUE(run(std::string("BED_LAYER_BEGIN\nSIGMA ") + r.sigma + "\nEND\n"));
        EXPECT_FLOAT_EQ(sp().layer(1).sigma, r.stored) << r.sigma;
    }

    // Fractions are scaled by their sum: 2, 1 and 1 add up to 4 and are stored as 0.5, 0.25 and
    // 0.25. LAYER 4 in the second block jumps ahead, so layers 2 and 3 exist without being marked
    // as specified. The unknown BOGUS line is reported and does not undo the thickness of 5 cm,
    // stored as 0.05 m.
    ASSERT_TRUE(
        run("MULTIPLE_GRAIN_SIZES 3 0.1 0.2 0.4\n"
            "BED_LAYER_BEGIN\nFRACTIONS 3 2 1 1\nCOMPOSITION D16\nEND\n"
            "BED_LAYER_BEGIN\nLAYER 4\nTHICKNESS 5 cm\nBOGUS 1\nEND\n"));
    EXPECT_EQ(sp().nlayers, 4);
    EXPECT_EQ(sp().layer(1).fractions, (std::vector<float>{0.5f, 0.25f, 0.25f}));
    EXPECT_EQ(sp().layer(1).comp_mode, 2);
    EXPECT_FALSE(sp().layer(2).specified);
    EXPECT_FALSE(sp().layer(3).specified);
    EXPECT_TRUE(sp().layer(4).specified);
    EXPECT_FLOAT_EQ(sp().layer(4).thickness, 0.05f);
    EXPECT_EQ(sp().layer(4).comp_mode, 0);
    EXPECT_TRUE(log_has({"WARNING: Invalid Card:", "   BOGUS", " Found in block:", "   BED_LAYER_BEGIN"}))
        << log_text();

    ASSERT_FALSE(run("BED_LAYER_BEGIN\nLAYER 4\nCOMPOSITION CONSTANT\nEND\n"));
    EXPECT_TRUE(log_has({"  Unknown word for COMPOSITION: CONSTANT"})) << log_text();

    // The second block has no LAYER line and so becomes layer 2 by its place in the file. The
    // first block has already claimed that number, and a layer may not be described twice.
    ASSERT_FALSE(run("BED_LAYER_BEGIN\nLAYER 2\nEND\nBED_LAYER_BEGIN\nTHICKNESS 1\nEND\n"));
    EXPECT_TRUE(log_has({"ERROR: Problem specify sediment bed layers", " Bed layer  2  already specified"}))
        << log_text();

    // The count promises two fractions and the line holds one. The missing value is not looked for
    // on the END line.
    ASSERT_FALSE(run("MULTIPLE_GRAIN_SIZES 2 0.1 0.2\nBED_LAYER_BEGIN\nFRACTIONS 2 0.5\nEND\n"));
    EXPECT_TRUE(log_has({"ERROR: Could not read sediment size class fractions", "  for bed layer  1"}))
        << log_text();
}

// Dataset cards outside a block apply to all layers. CUSTOM_DATASET has no percentile in its name,
// so it is taken from the last two characters of the path: Sed/D90 gives 90.
TEST_F(SedCards, PercentileDatasetsFillTheirSlotsInEveryLayer) {
    ASSERT_TRUE(
        run("BED_LAYERS_MAX_NUMBER 2\nD16_DATASET Sed/D16\nD50_DATASET Sed/D50\nD84_DATASET Sed/D84\n"
            "CUSTOM_DATASET Sed/D90\n"));
    EXPECT_TRUE(sp().d50_variable);
    for (int l = 1; l <= 2; ++l) {
        for (int slot = 1; slot <= n_pct; ++slot) {
            // The slots of percentiles 16, 50, 84 and 90. Slots count from 1 and the stored array
            // from 0, so slot 8 for the median is pct_ds[7] further down.
            const bool given = slot == 3 || slot == 8 || slot == 11 || slot == 12;
            EXPECT_EQ(sp().layer(l).pct_ds[static_cast<std::size_t>(slot - 1)].given, given)
                << l << " " << slot;
        }
        EXPECT_EQ(sp().layer(l).pct_ds[7].path, "Sed/D50");
        EXPECT_EQ(sp().layer(l).pct_ds[7].file, "case_mp.h5");
        EXPECT_EQ(sp().layer(l).pct_ds[11].path, "Sed/D90");
    }
    // Inside a block the card belongs to that layer alone, so layer 1 stays without a dataset.
    // d50_variable stays false because no dataset for percentile 50 is given.
    ASSERT_TRUE(run("BED_LAYER_BEGIN\nLAYER 2\nD05_DATASET Sed/D05\nEND\n"));
    EXPECT_TRUE(sp().layer(2).pct_ds[0].given);
    EXPECT_FALSE(sp().layer(1).pct_ds[0].given);
    EXPECT_FALSE(sp().d50_variable);
}

// The ramp duration may stand after the card that turns morphology off during the ramp, so the
// start cannot be settled when that card is read. In the third text the start of 1 day, 24 hours,
// comes before the OFF card and gives way to the ramp's 3 hours.
TEST_F(SedCards, MorphologyAfterTheRampStartsAtTheRampDurationWhateverTheOrder) {
    for (const char* text : {"CALC_MORPH_DURING_RAMP OFF\nDURATION_RAMP 3 hours\n",
                             "DURATION_RAMP 3 hours\nCALC_MORPH_DURING_RAMP OFF\n",
                             "MORPH_START_TIME 1\nMORPH_DURING_RAMP_CALC OFF\nDURATION_RAMP 3 hours\n"}) {
        ASSERT_TRUE(run(text));
        EXPECT_FLOAT_EQ(sp().morph_start, 3.0f) << text;
        EXPECT_FALSE(sp().morph_now);
    }
    // An explicit start after the OFF card is kept, even though the ramp ends earlier, at 3 hours.
    ASSERT_TRUE(run("CALC_MORPH_DURING_RAMP OFF\nDURATION_RAMP 3 hours\nMORPH_START_TIME 5 hours\n"));
    EXPECT_FLOAT_EQ(sp().morph_start, 5.0f);
}

// The faults a card file can hold: each ends the run with a message naming
// the card line.
TEST_F(SedCards, UnusableValuesEndTheRunNamingTheCard) {
    // The last line of `cards` is the one at fault. Lines before it only prepare the state, such
    // as an open block or a number of classes.
    struct row {
        std::string cards;
        std::string why;  // the reason line under "ERROR: Invalid Card Specification: <line>"
    };
    // Some reasons show the value after conversion. MORPH_START_TIME 3e38 is read as days, and
    // times 24 it exceeds the largest float of about 3.4e38, so the message says inf. 1e-38 lies
    // below the range where a float keeps full precision and is printed as 9.999999e-39. The
    // limits on counts fit together: at most 100 diameter limits give at most 99 classes. With 99
    // layers already counted, the next block would be number 100 and is refused at its first line.
    const std::vector<row> rows = {
        {"D45_DATASET Sed/D45",
         "  \"45\" is not a percentile of the percentile datasets (05, 10, 16, 20, 30, 35, "
         "40, 50, 65, 75, 84, 90, 95)"},
        {"DXY_DATASET Sed/DXY",
         "  \"XY\" is not a percentile of the percentile datasets (05, 10, 16, 20, 30, 35, "
         "40, 50, 65, 75, 84, 90, 95)"},
        {"CUSTOM_DATASET Sed/Median",
         "  \"an\" is not a percentile of the percentile datasets (05, 10, 16, 20, 30, "
         "35, 40, 50, 65, 75, 84, 90, 95)"},
        {"BED_LAYER_BEGIN\nLAYER 0", "  The bed layer number must be at least 1"},
        {"MULTIPLE_GRAIN_SIZES 3 0.1 0.2", "  Expected 3 values after the count, found 2"},
        {"MULTIPLE_GRAIN_SIZES 0", "  The count must be at least 1: 0"},
        {"SEDIMENT_SIZE_CLASS_LIMITS 1 0.1", "  The count must be at least 2: 1"},
        {"SEDIMENT_SIZE_CLASS_LIMITS 3 0.1 0.2 0.2",
         "  Sediment size class 2: the diameter limits must increase: 0.2 0.2"},
        {"SEDIMENT_SIZE_CLASS_DIAMETERS 2 0.0 0.2",
         "  Sediment size class 1 diameter (mm) must be greater than 0: 0.0"},
        {"SEDIMENT_FALL_VELOCITIES 2 0.01 -0.02",
         "  Sediment size class 2 fall velocity (m/s) must be greater than 0: -0.02"},
        {"CONSTANT_GRAIN_SIZE 0", "  The grain size (mm) must be greater than 0: 0.0"},
        {"SEDIMENT_SIZE_CLASS_BEGIN\nDIAMETER -0.2",
         "  Sediment size class 1 diameter (mm) must be greater than 0: -0.2"},
        {"SEDIMENT_SIZE_CLASS_BEGIN\nDIAMETER_LIMITS 0.2 0.1",
         "  Sediment size class 1: the upper diameter limit must exceed the lower one"},
        {"SEDIMENT_SIZE_CLASS_FRACTIONS 2 1 -1", "  A size class fraction of bed layer 1 is negative: -1.0"},
        {"SEDIMENT_SIZE_CLASS_FRACTIONS 2 0 0", "  The size class fractions of bed layer 1 sum to 0"},
        {"SEDIMENT_POROSITY", "  Missing Card Value"},
        {"TRANSPORT_FORMULA", "  Missing Card Value"},
        {"SEDIMENT_MAX_ITERATIONS many", "  Could not read \"many\" as an integer"},
        // counts and layer numbers a run cannot hold
        {"SEDIMENT_SIZE_CLASS_LIMITS 101 0.1", "  The count must be at most 100: 101"},
        {"SEDIMENT_SIZE_CLASS_NUMBER 100", "  The number of size classes must be at most 99: 100"},
        {"BED_LAYERS_NUMBER 99\nBED_LAYER_BEGIN",
         "  The bed layer number of the block must be at most 99: 100"},
        // values no bed can mean
        {"SEDIMENT_SIZE_CLASS_DIAMETERS 2 0.1 2000",
         "  Sediment size class 2 diameter (mm) must be at most 1000.0: 2000.0"},
        {"SEDIMENT_FALL_VELOCITIES 1 11",
         "  Sediment size class 1 fall velocity (m/s) must be at most 10.0: 11.0"},
        {"SEDIMENT_SIZE_CLASS_BEGIN\nSHAPE_FACTOR 0",
         "  SHAPE_FACTOR must be greater than 0 and at most 1: 0"},
        {"SEDIMENT_DENSITY 3e38", "  SEDIMENT_DENSITY must be greater than 0 and at most 25000: 3e+38"},
        {"SEDIMENT_CONSTANT_MIX_COEFF -1", "  SEDIMENT_CONSTANT_MIX_COEFF must be from 0 to 10000: -1"},
        {"AVALANCHE_RELAX 1.5", "  AVALANCHE_RELAX must be greater than 0 and at most 1: 1.5"},
        {"ADAPTATION_TIME_TOTAL 1e-38", "  ADAPTATION_TIME_TOTAL must be at least 0.01: 9.999999e-39"},
        {"HIDING_EXPOSURE_MINIMUM 0", "  HIDING_EXPOSURE_MINIMUM must be greater than 0: 0"},
        {"SEDIMENT_INFLOW_TRANSPORT_RATE -1", "  SEDIMENT_INFLOW_TRANSPORT_RATE must be from 0 to 1e+09: -1"},
        {"CONSTANT_WAVE_PERIOD 0", "  CONSTANT_WAVE_PERIOD must be from 0.1 to 1000: 0"},
        {"MORPH_START_TIME 3e38", "  MORPH_START_TIME must be a finite number: inf"},
        {"BED_LAYER_THICKNESS 2 0.1 0", "  BED_LAYER_THICKNESS must be greater than 0 and at most 1000: 0"},
        {"BED_LAYERS_MAX_THICKNESS 2000",
         "  BED_LAYERS_MAX_THICKNESS must be greater than 0 and at most 1000: 2000"},
    };
    for (const row& r : rows) {
        // Cuts out the last line, since the error message repeats the card at fault and not the
        // lines before it.
        const std::string last =
            r.cards.substr(r.cards.rfind('\n') == std::string::npos ? 0 : r.cards.rfind('\n') + 1);
        // A count never takes its values from the following card line.
        ASSERT_FALSE(run(r.cards + "\n0.3 0.4 0.5\n")) << r.cards;
        // The reason has to follow directly after the error line, because log_has() looks for the
        // lines one after another.
        EXPECT_TRUE(log_has({"ERROR: Invalid Card Specification: " + last, r.why})) << r.cards << "\n"
                                                                                    << log_text();
    }
    // Fractions that sum to 0 cannot be scaled. Inside a block this is found with a different
    // heading from the one the card outside a block gives in the table above, so it is checked on
    // its own.
    ASSERT_FALSE(run("MULTIPLE_GRAIN_SIZES 2 0.1 0.2\nBED_LAYER_BEGIN\nFRACTIONS 2 0 0\nEND\n"));
    EXPECT_TRUE(log_has({"ERROR: Sediment size class fractions sum to 0", "  for bed layer  1"}))
        << log_text();
}

// No diameters are given, so the card itself sets the number of classes to 3. It also creates
// layer 1 and marks it as specified, which otherwise takes a layer block or another layer card.
TEST_F(SedCards, FractionsCardCreatesLayerOneWithAFractionPerClass) {
    ASSERT_TRUE(run("SEDIMENT_SIZE_CLASS_FRACTIONS 3 0.2 0.3 0.5\n"));
    EXPECT_EQ(sp().nsed, 3);
    ASSERT_EQ(sp().nlayers, 1);
    EXPECT_EQ(sp().layer(1).fractions, (std::vector<float>{0.2f, 0.3f, 0.5f}));
    EXPECT_EQ(sp().layer(1).comp_mode, 4);
    EXPECT_TRUE(sp().layer(1).specified);
}

TEST_F(SedCards, LongFileNamesAreKeptWhole) {
    // 274 characters with the folder part and the ending, and the dataset path below has 219. Both
    // stand on one card line, so the line as a whole must be read without a cut too.
    const std::string file = std::string(150, 'f') + "/" + std::string(120, 'g') + ".h5";
    const std::string path = "Datasets/" + std::string(210, 'L');
    ASSERT_TRUE(run("ADAPTATION_LENGTH_DATASET " + file + " " + path +
                    "\nBED_FRACTIONAL_COMPOSITION_DATASET " + file + " " + path + "\nHARDBOTTOM_DATASET " +
                    path + "\n"));
    EXPECT_EQ(sp().adapt_len_file, file);
    EXPECT_EQ(sp().adapt_len_path, path);
    // The composition dataset card is given without a layer block, and its file and path land in
    // layer 1.
    EXPECT_EQ(sp().layer(1).frac_file, file);
    EXPECT_EQ(sp().layer(1).frac_path, path);
    EXPECT_EQ(sp().hardbottom_path, path);
    EXPECT_TRUE(sp().hardbottom_on);
    // NONE on this card is a switch and not the path of a dataset.
    ASSERT_TRUE(run("HARDBOTTOM_DATASET NONE\n"));
    EXPECT_FALSE(sp().hardbottom_on);
}

// A low porosity is reported but kept at 0.2. The shape factor is different, because it is held
// between 0.1 and 1: 1.5 is cut and 0.05 is raised, while the message still shows the 0.05 that
// was given.
TEST_F(SedCards, PropertyWarnings) {
    ASSERT_TRUE(run("SEDIMENT_POROSITY 0.2\n"));
    EXPECT_EQ(log(),
              (std::vector<std::string>{"", "WARNING: Extremely low sediment porosity specified",
                                        "  Porosity: 0.2", "  Consider using a larger value",
                                        "  Note: The sediment porosity is not a calibration parameter",
                                        "  Card: SEDIMENT_POROSITY 0.2",
                                        "  Line 1 of " + (dir_ / "case.qecards").string(), ""}));
    EXPECT_FLOAT_EQ(sp().porosity, 0.2f);
    ASSERT_TRUE(run("SEDIMENT_COREY_SHAPE_FACTOR 1.5\n"));
    EXPECT_FLOAT_EQ(sp().corey, 1.0f);
    EXPECT_TRUE(log_has({"WARNING: Corey shape factor cannot be greater than 1.0", "  Setting to 1.0"}));
    ASSERT_TRUE(run("SEDIMENT_COREY_SHAPE_FACTOR 0.05\n"));
    EXPECT_FLOAT_EQ(sp().corey, 0.1f);
    EXPECT_TRUE(
        log_has({"WARNING: Relatively small Corey shape factor specified", "  Corey Shape Factor: 0.05"}))
        << log_text();
}

// Every card name of the sediment cards, aliases included, with a value it
// accepts: all are claimed, and a name outside them reaches the end of the
// chain.
TEST_F(SedCards, EveryCardNameIsClaimed) {
    // All lines are read as one card file, so their order matters. The size class cards first
    // define two classes, and the three limits again make two. The block then adds a third, which
    // is why the later lists of fall velocities and fractions hold three values. A new card name
    // is added where the classes and layers defined up to that point fit its value.
    const std::vector<std::string> lines = {
        "CALC_SEDIMENT_TRANSPORT ON",
        "SED_TRAN_FORMULATION NET",
        "SED_TRANS_FORMULATION EXNER",
        "SED_TRAN_CALC_INTERVAL 1",
        "MORPH_UPDATE_INTERVAL 1",
        "NET_TRANSPORT_CAPACITY WU",
        "TRANSPORT_FORMULA SO",
        "BED_LOAD_SCALE_FACTOR 1",
        "SUSP_LOAD_SCALE_FACTOR 1",
        "A_COEFFICIENT_WATANABE 0.5",
        "CONCENTRATION_CAPACITY_MAX 100",
        "CONCENTRATION_CAPACITY_MAX_TOTAL 100",
        "CAPACITY_MAX_TOTAL 100",
        "TOTAL_LOAD_CORR_FACTOR_CONSTANT 0.5",
        "TOTAL_LOAD_CORRECTION_FACTOR_CONSTANT 0.5",
        "CONCENTRATION_PROFILE ROUSE",
        "SCHMIDT_NUMBER 1",
        "SEDIMENT_CONSTANT_MIX_COEFF 0.1",
        "SEDIMENT_CONSTANT_MIX_COEFFICIENT 0.1",
        "BEDLOAD_DISPERSION_PARAMETER 0",
        "SEDIMENT_DENSITY 2650",
        "SEDIMENT_POROSITY 0.4",
        "SEDIMENT_COREY_SHAPE_FACTOR 0.7",
        "MORPH_ACCEL_FACTOR 1",
        "CALC_MORPH_DURING_RAMP ON",
        "MORPH_DURING_RAMP_CALC ON",
        "MORPH_START_TIME 0",
        "BED_CHANGE_START_TIME 0",
        "CALC_BED_COMPOSITION ON",
        "BED_COMPOSITION_CALC ON",
        "BED_COMPOSITION_START_TIME 0",
        "BED_COMP_START_TIME 0",
        "GLOBAL_SEDIMENT_BUDGET OFF",
        "GLOBAL_SEDIMENT_BALANCE OFF",
        "HIDING_EXPOSURE_FORMULA EGIAZAROFF",
        "HIDING_EXPOSURE_FORMULATION PARKER",
        "HIDING_EXPOSURE_COEFFICIENT 1",
        "HIDING_EXPOSURE_COEFF 1",
        "HIDING_EXPOSURE_COEF 1",
        "HIDING_EXPOSURE_MINIMUM 0.01",
        "HIDING_EXPOSURE_CORRECTION_MINIMUM 0.01",
        "HID_EXP_COR_MIN 0.01",
        "HIDING_EXPOSURE_MAXIMUM 100",
        "HIDING_EXPOSURE_CORRECTION_MAXIMUM 100",
        "HID_EXP_COR_MAX 100",
        "USE_AVALANCHING ON",
        "REPOSE_ANGLE 32",
        "AVALANCHE_CRITICAL_BEDSLOPE 32",
        "AVALANCHE_MAXIMUM_ITERATIONS 100",
        "AVALANCHE_MAX_ITERATIONS 100",
        "AVALANCHING_MAX_ITERATIONS 100",
        "AVALANCHE_RELAX 0.1",
        "AVALANCHE_RELAX_COEF 0.1",
        "AVALANCHE_RELAX_COEFFICIENT 0.1",
        "AVALANCHE_RELAXATION_COEFFICIENT 0.1",
        "SLOPE_COEFFICIENT 0.1",
        "BEDSLOPE_COEFFICIENT 0.1",
        "BEDSLOPE_DIFFUSION_COEF 0.1",
        "BEDSLOPE_DIFFUSION_COEFFICIENT 0.1",
        "BEDSLOPE_TRANSPORT_FORMULATION DEY",
        "BEDSLOPE_CAPACITY_FORMULATION BAILARD",
        "BEDSLOPE_BEDLOAD_COEFFICIENT 1.6",
        "BEDSLOPE_SUSPENDED_COEFFICIENT 0.02",
        "ADAPTATION_METHOD_TOTAL CONSTANT_LENGTH",
        "ADAPTATION_LENGTH_TOTAL 10",
        "ADAPTATION_TIME_TOTAL 2",
        "ADAPTATION_EROS_LENGTH_TOTAL 10",
        "ADAPTATION_LENGTH_TOTAL_EROSION 10",
        "ADAPTATION_DEPO_LENGTH_TOTAL 5",
        "ADAPTATION_DEPOS_LENGTH_TOTAL 5",
        "ADAPTATION_DEPOSITION_LENGTH_TOTAL 5",
        "ADAPTATION_LENGTH_TOTAL_DEPOSITION 5",
        "ADAPTATION_LENGTH_DATASET a.h5 Adapt/L",
        "ADAPTATION_METHOD_SUSPENDED LIN",
        "ADAPTATION_COEFF_SUSPENDED 1",
        "ADAPTATION_COEFF_METHOD_SUSP 2",
        "ADAPTATION_LENGTH_SUSPENDED 10",
        "ADAPTATION_TIME_SUSPENDED 2",
        "ADAPTATION_COEFFICIENT_SUSPENDED 2",
        "ADAPTATION_EROS_LENGTH_SUSPENDED 10",
        "ADAPTATION_DEPO_LENGTH_SUSPENDED 5",
        "ADAPTATION_DEPOS_LENGTH_SUSPENDED 5",
        "ADAPTATION_METHOD_BED CONSTANT_TIME",
        "ADAPTATION_LENGTH_BED 10",
        "ADAPTATION_TIME_BED 2",
        "ADAPTATION_DEPTH_FACTOR_BED 10",
        "ADAPTATION_EROS_LENGTH_BED 10",
        "ADAPTATION_DEPO_LENGTH_BED 5",
        "HARDBOTTOM_DATASET Sed/HB",
        "SEDIMENT_INFLOW_BC CAPACITY",
        "SEDIMENT_INFLOW_TRANSPORT_RATE 0",
        "SEDIMENT_INFLOW_LOADING_FACTOR 1",
        "SEDIMENT_SOURCE_CELLSTRING s.h5 S",
        "SEDIMENT_FLUX_CELLSTRING f.h5 F",
        "WAVE_INDUCED_SED_TRANS OFF",
        "WAVE-INDUCED_SED_TRANS OFF",
        "ONSHORE_SED_TRANS_SCALE_FACTOR 1",
        "OFFSHORE_SED_TRANS_SCALE_FACTOR 1",
        "ROLLER_SED_TRANS_SCALE_FACTOR 1",
        "UNDERTOW_SED_TRANS_SCALE_FACTOR 1",
        "WAVE_ASYM_SED_TRANS_SCALE_FACTOR 1",
        "CONSTANT_WAVE_HEIGHT 1",
        "CONSTANT_WAVE_PERIOD 8",
        "CONSTANT_WAVE_DIRECTION 0",
        "SEDIMENT_MAX_ITERATIONS 20",
        "SEDIMENT_MAX_ITER 20",
        "SEDIMENT_CONCENTRATION_ITERATIONS 10",
        "SEDIMENT_TRANSPORT_ITERATIONS 10",
        "SEDIMENT_COUPLING ON",
        "COHESIVE_SEDIMENT 0",
        "COHESIVE_SEDIMENT_SIMPLE 0",
        "BED_CONSOLIDATION 0",
        // grain sizes, classes, layers and composition
        "CONSTANT_GRAIN_SIZE 0.2",
        "SEDIMENT_GRAIN_SIZE 0.2",
        "TRANSPORT_GRAIN_SIZE 0.2",
        "SEDIMENT_FALL_VELOCITY 0.02",
        "MULTIPLE_GRAIN_SIZES 2 0.1 0.2",
        "SEDIMENT_SIZE_CLASS_DIAMETERS 2 0.1 0.2",
        "SEDIMENT_SIZE_CLASS_LIMITS 3 0.05 0.1 0.2",
        "SEDIMENT_FALL_VELOCITY_FORMULA SOULSBY",
        "SEDIMENT_FALL_VEL_FORM WU",
        "FALL_VELOCITY_FORMULA SO",
        "SEDIMENT_SIZE_CLASS_BEGIN",
        "DIAMETER 0.3",
        "SEDIMENT_SIZE_CLASS_END",
        // the lists of one value per class give as many as the classes
        "SEDIMENT_SIZE_CLASS_NUMBER 3",
        "SEDIMENT_FALL_VELOCITIES 3 0.01 0.02 0.03",
        "BED_LAYERS_MAX_NUMBER 2",
        "BED_LAYER_MAX_NUMBER 2",
        "BED_LAYERS_NUMBER 0",
        "BED_LAYER_THICKNESS_INPUT CONSTANT",
        "BED_LAYER_THICKNESS_DATASET t.h5 Sed/T",
        "BED_LAYERS_CONSTANT_THICKNESS 0.1",
        "BED_LAYER_CONSTANT_THICKNESS 0.1",
        "BED_LAYERS_THICKNESS_CONSTANT 0.1",
        "BED_LAYER_THICKNESS_CONSTANT 0.1",
        "BED_LAYERS_THICKNESS 1 0.1",
        "BED_LAYER_THICKNESSES 1 0.1",
        "BED_LAYER_THICKNESS 1 0.1",
        "BED_LAYER_THICKNESS_LIST 1 0.1",
        "MIXING_LAYER_FORMULATION AUTOMATIC",
        "MIXING_LAYER_CONSTANT_THICKNESS 0.1",
        "MIXING_LAYER_THICKNESS 0.1",
        "MIXING_LAYER_THICKNESS_CONSTANT 0.1",
        "BED_LAYERS_MIN_THICKNESS 0.01",
        "BED_LAYER_MIN_THICKNESS 0.01",
        "BED_LAYERS_MAX_THICKNESS 0.5",
        "BED_LAYER_MAX_THICKNESS 0.5",
        "BED_LAYER_BEGIN",
        "LAYER 2",
        "BED_LAYER_END",
        "BED_COMPOSITION_INPUT D50_SIGMA",
        "BED_FRACTIONAL_COMPOSITION_DATASET c.h5 Sed/F",
        "SEDIMENT_STANDARD_DEVIATION 1.5",
        "SEDIMENT_SIZE_CLASS_FRACTIONS 3 1 1 1",
        "D35_DATASET Sed/D35",
        "CUSTOM_DATASET Sed/D95",
    };
    std::string text;
    for (const std::string& l : lines) text += l + "\n";
    // Two unknown names close the file. The second is a real card name with _X added, which shows
    // that a name must match in full and not just at its beginning.
    ASSERT_TRUE(run(text + "SEDIMENT_NOT_A_CARD 1\nCALC_SEDIMENT_TRANSPORT_X ON\n")) << log_text();
    // Exactly two means that no name in the list above went unclaimed, since each of those would
    // have raised the count.
    EXPECT_EQ(not_found_, 2);
    EXPECT_TRUE(log_has({" SEDIMENT_NOT_A_CARD not found", " CALC_SEDIMENT_TRANSPORT_X not found"}))
        << log_text();
}

}  // namespace
}  // namespace qel
