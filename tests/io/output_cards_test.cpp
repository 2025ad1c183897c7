// Output cards: settings, time series, list choices, file cards, switches.
#include "output_fixture.hpp"

namespace qel::outtest {
namespace {

using OutputCards = OutputTest;

// Each value is run from the opposite setting, so a card that was read but ignored would fail.
// OFFSET is taken as OFF, while ONE is not taken as ON.
TEST_F(OutputCards, CompressionTakesOnlyOnAndOffAsWritten) {
    struct c {
        const char* value;
        int start, expect;
    };
    for (const c& k : {c{"ON", 0, 1}, c{"OFF", 1, 0}, c{"OFFSET", 1, 0}}) {
        oc_.kolf_compression = k.start;
        EXPECT_TRUE(cards(std::string("KOLF_COMPRESSION ") + k.value + "\n").empty());
        EXPECT_EQ(oc_.kolf_compression, k.expect) << k.value;
    }
    // Any other word, lower-case on included, ends the run naming it.
    for (const char* word : {"on", "ONE"}) {
        // The capture has to start before the card is read. EXPECT_THROW catches the exception, so
        // the captured text can still be fetched and the capture ended before the next word.
        testing::internal::CaptureStdout();
        EXPECT_THROW(cards(std::string("KOLF_COMPRESSION ") + word + "\n"), fatal) << word;
        EXPECT_EQ(text_lines(testing::internal::GetCapturedStdout()),
                  (Lines{"", std::string("ERROR: Invalid Card Specification: KOLF_COMPRESSION ") + word,
                         std::string("  Unknown word for KOLF_COMPRESSION: ") + word, "  It takes: ON, OFF",
                         "  Line 1 of test.qecards"}));
    }
}

TEST_F(OutputCards, LabelIsTheWholeTextOfItsLine) {
    // Without quotes the label still runs past its blank, so it is not cut to "Inlet".
    cards("SIMULATION_LABEL Inlet Run\n");
    EXPECT_EQ(oc_.sim_label, "Inlet Run");
    // The quotes are taken off, and the label stops at the end of its line, so OUTPUT_PATH is read
    // as a card of its own.
    cards("SIMULATION_LABEL \"Inlet Run\"\nOUTPUT_PATH out/\n");
    EXPECT_EQ(oc_.sim_label, "Inlet Run");
    EXPECT_EQ(oc_.output_path, "out/");
}

TEST_F(OutputCards, TimeSeriesRunsOnOverTheNextLineAndIsReplacedWhole) {
    // The count of 3 decides how far the reading goes: 0.0 and 1.5 come from the card's line, 2.5
    // from the next, and 99.0 is dropped as a fourth number. TIME_SERIES_2 fills time_lists[1], as
    // the cards count from 1.
    const Lines left = cards("TIME_SERIES_2 3 0.0 1.5\n 2.5 99.0\nVEL_MAG_OUTPUT OFF\n");
    EXPECT_TRUE(left.empty());  // the continuation line is used up, the next card is read
    const out_time_list& l = oc_.time_lists[1];
    EXPECT_EQ(l.ntimes, 3);
    EXPECT_EQ(l.times, (std::vector<double>{0.0, 1.5, 2.5}));
    EXPECT_FALSE(oc_.vel_mag_output);

    // A shorter list leaves nothing of the three earlier times behind, and a count of 0 empties
    // the list.
    cards("TIME_SERIES_2 1 7.0\n");
    EXPECT_EQ(oc_.time_lists[1].times, std::vector<double>{7.0});
    cards("TIME_SERIES_2 0\n");
    EXPECT_EQ(oc_.time_lists[1].ntimes, 0);
    EXPECT_TRUE(oc_.time_lists[1].times.empty());
}

TEST_F(OutputCards, TimeSeriesCountOnTheNextLine) {
    // The card's own line holds no number, so both the count and the times come from the next one.
    // The WSE card after it shows that reading resumes at the right line.
    EXPECT_TRUE(cards("TIME_SERIES_1\n 2 1.0 2.0\nWSE_OUT_TIMES_LIST 1\n").empty());
    EXPECT_EQ(oc_.time_lists[0].times, (std::vector<double>{1.0, 2.0}));
    EXPECT_EQ(oc_.group(og_wse).list_index, 1);
}

TEST_F(OutputCards, ListChoiceCardsOfEveryGroup) {
    const std::pair<const char*, int> table[] = {{"WSE_OUT_TIMES_LIST", og_wse},
                                                 {"VEL_OUT_TIMES_LIST", og_vel},
                                                 {"EDDY_VISCOSITY_OUT_TIMES_LIST", og_eddy},
                                                 {"SED_OUT_TIMES_LIST", og_sed},
                                                 {"MORPH_OUT_TIMES_LIST", og_morph},
                                                 {"WAVES_OUT_TIMES_LIST", og_wave},
                                                 {"TRANS_OUT_TIMES_LIST", og_trans},
                                                 {"BEDCOMP_OUT_TIMES_LIST", og_bedcomp},
                                                 {"SEDMIX_OUT_TIMES_LIST", og_sedfrac},
                                                 {"WAVE_DETAILS_OUT_TIMES_LIST", og_waveadv},
                                                 {"FRICTION_OUT_TIMES_LIST", og_fric}};
    // The settings carry over from card to card, and each card must set its own group to 3. The
    // salinity group, still 0 after the loop, shows that none of them reaches it.
    for (const auto& [card, g] : table) {
        EXPECT_TRUE(cards(std::string(card) + " 3\n").empty()) << card;
        EXPECT_EQ(oc_.group(g).list_index, 3) << card;
    }
    EXPECT_EQ(oc_.group(og_salt).list_index, 0);  // set by the salinity cards, not here
    // The lines returned are the names of the cards that the output card routine did not claim.
    EXPECT_EQ(cards("SALT_OUT_TIMES_LIST 1\n"), Lines{"SALT_OUT_TIMES_LIST"});
}

TEST_F(OutputCards, ListChoiceOutsideTheTableOrUnreadableStopsTheRun) {
    // One number is too high, one is negative, one value is a word and one is absent; each ends
    // the run by itself.
    for (const char* line : {"WSE_OUT_TIMES_LIST 5\n", "VEL_OUT_TIMES_LIST -1\n", "VEL_OUT_TIMES_LIST two\n",
                             "VEL_OUT_TIMES_LIST\n"}) {
        EXPECT_THROW(cards(line), fatal) << line;
    }
    // The log is read after all four failures, so the message of the first must have outlived the
    // later ones.
    const Lines log = file_lines(dir_ / "QEL_DIAG.txt");
    ASSERT_FALSE(log.empty());
    EXPECT_NE(std::find(log.begin(), log.end(), "ERROR: Invalid Card Specification: WSE_OUT_TIMES_LIST 5"),
              log.end());
}

TEST_F(OutputCards, FileCardsAreReadAndSetAside) {
    // The first two cards name files and the third is a switch, which must still take effect among
    // them.
    EXPECT_TRUE(
        cards("WSE_OUT_FILE elsewhere.h5\nGLOBAL_VELOCITY_OUTPUT \"my vel.h5\"\nGLOBAL_TECPLOT_FILES ON\n")
            .empty());
    EXPECT_TRUE(oc_.tecplot_on);
    // No group may pick up a name from these cards, not even the groups they speak of.
    for (const out_group& g : oc_.groups) EXPECT_TRUE(g.file.empty());
    // Each name given is said not to be used, with its card's line.
    const Lines log = file_lines(dir_ / "QEL_DIAG.txt");
    for (const auto& [first, line] :
         {std::pair<std::string, int>{"WARNING: WSE_OUT_FILE elsewhere.h5: the file name is not used", 1},
          {"WARNING: GLOBAL_VELOCITY_OUTPUT my vel.h5: the file name is not used", 2}}) {
        const auto at = std::find(log.begin(), log.end(), first);
        ASSERT_NE(at, log.end()) << first;
        // The two lines after the warning are read through at[1] and at[2], so both must exist
        // before they are touched.
        ASSERT_LT(at + 2, log.end());
        EXPECT_EQ(at[1], "  Each output group writes the file named after the card file (NAME_wse.h5, NAME_vel.h5, ...)");
        // A result of 0 from rfind means that the line begins with this text; what follows "of" is
        // left unchecked.
        EXPECT_EQ(at[2].rfind("  Line " + std::to_string(line) + " of ", 0), 0u) << at[2];
    }
}

TEST_F(OutputCards, SwitchCardsAndTheirAliases) {
    const std::pair<const char*, bool output_ctl::*> table[] = {
        {"GLOBAL_SUPER_ASCII", &output_ctl::super_on},
        {"OUTPUT_AREA", &output_ctl::cell_area_output},
        {"OUTPUT_GEO_CELLS", &output_ctl::geometry_output},
        {"OUTPUT_NODE_TO_CELL", &output_ctl::node_to_cell_output},
        {"OUTPUT_WATER_PRESSURE", &output_ctl::pressure_output},
        {"PREDICTED_WATER_ELEVATION_OUTPUT", &output_ctl::predicted_water_level_output},
        {"TOTAL_FLUX_VEL_MAG_OUTPUT", &output_ctl::total_vel_mag_output},
        {"FRACTION_SUSPENDED_OUTPUT", &output_ctl::frac_susp_output},
        {"WAVE_FLUX_VEL_MAG_OUTPUT", &output_ctl::wave_velocity_magnitude_output},
        {"OUTPUT_ATMOSPHERIC_PRESSURE_GRADIENT", &output_ctl::atm_press_grad_output},
        {"NORM_BED_APP_ROUGH_OUTPUT", &output_ctl::normalized_apparent_roughness_output},
        {"OUTPUT_TRANSPORT_ROUGHNESS_HEIGHT", &output_ctl::transport_roughness_height_output},
        {"WRITE_ASCII_INPUT_FILES", &output_ctl::write_ascii_inputs},
    };
    for (const auto& [card, sw] : table) {
        // The switches stay on from one pass to the next, so a card that also turned on a switch
        // further down the table would fail here.
        EXPECT_FALSE(oc_.*sw) << card;
        EXPECT_TRUE(cards(std::string(card) + " ON\n").empty()) << card;
        EXPECT_TRUE(oc_.*sw) << card;
    }
    // The 40-character alias reaches the card routine cut to 37 characters.
    oc_.predicted_water_level_output = false;
    // Cut to 37 characters, the name ends in "_OUT", and that shorter form must still be
    // recognised.
    EXPECT_TRUE(cards("PREDICTED_WATER_SURFACE_ELEVATION_OUTPUT ON\n").empty());
    EXPECT_TRUE(oc_.predicted_water_level_output);
}

TEST_F(OutputCards, DefaultsAndTheDefaultOnSwitches) {
    EXPECT_EQ(oc_.sim_label, "Simulation");
    // These four start on, so only an OFF card can show that their cards are read.
    EXPECT_TRUE(oc_.vel_mag_output && oc_.conc_output && oc_.capac_output && oc_.morph_output);
    cards("VEL_MAG_OUTPUT OFF\nMORPH_OUTPUT OFF\n");
    EXPECT_FALSE(oc_.vel_mag_output);
    EXPECT_FALSE(oc_.morph_output);
    // A bad switch value leaves the switch and the run goes on.
    cards("CONC_OUTPUT MAYBE\n");
    // The switch was on before the bad word, so this also shows that MAYBE is not read as OFF.
    EXPECT_TRUE(oc_.conc_output);
}

TEST_F(OutputCards, DefaultsKeepListsAndChoicesButResetSwitches) {
    cards("TIME_SERIES_1 1 4.0\nWSE_OUT_TIMES_LIST 1\nGLOBAL_TECPLOT_FILES ON\n");
    // Calling this on settings already in use clears the switch but leaves the time list and the
    // group's choice of it, so it does not give a blank state.
    output_defaults(oc_);
    EXPECT_EQ(oc_.time_lists[0].ntimes, 1);
    EXPECT_EQ(oc_.group(og_wse).list_index, 1);
    EXPECT_FALSE(oc_.tecplot_on);
    EXPECT_EQ(oc_.savept[0].name, "HYDRO");
    EXPECT_EQ(oc_.savept[4].name, "Morhology");
}

TEST_F(OutputCards, ClaimedWithoutEffectAndUnknownCards) {
    output_ctl before = oc_;
    // END alone and a card without a value are claimed too, so neither comes back as unknown.
    EXPECT_TRUE(cards("U_TIME_SERIES_OUTPUT ON\nEND\nQY_TRANS_RATE_OUTPUT\n").empty());
    EXPECT_EQ(oc_.vel_mag_output, before.vel_mag_output);
    // Card names are matched with their case, so the lower-case spelling of a known card is
    // returned as unknown. The names come back in the order read, without their values.
    EXPECT_EQ(cards("NOT_AN_OUTPUT_CARD 1\nwse_out_times_list 1\n"),
              (Lines{"NOT_AN_OUTPUT_CARD", "wse_out_times_list"}));
}

}  // namespace
}  // namespace qel::outtest
