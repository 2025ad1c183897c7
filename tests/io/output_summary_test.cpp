// The output set-up and the "Global Output" block of the settings summary.
#include "io/output_summary.hpp"

#include <fstream>
#include <map>

#include "control/fatal.hpp"
#include "control/input_guard.hpp"
#include "control/temp_names.hpp"
#include "grid/grid_geom.hpp"
#include "output_fixture.hpp"

namespace qel::outtest {
namespace {

// Fixture for the set-up and summary tests. It adds the run's environment to the temporary folder
// and card reader of OutputTest: a test reads its cards into oc_, adjusts env_, then calls
// init_output_files, which turns both into file names, active groups and switches. The summary
// tests use the same fixture under another name.
class OutputSetup : public OutputTest {
protected:
    void SetUp() override {
        // The base set-up has to run first: it creates dir_, from which the flow path below is
        // built, and fills oc_ with the defaults the cards then change.
        OutputTest::SetUp();
        // The closing slash is needed because the expected names are formed by plain joining:
        // flow_path + "run1_wse.h5" must give a file inside the folder.
        env_.flow_path = dir_.string() + "/";
        env_.flow_name = "run1";
        // A version of 3.8 or later gives each group a file of its own; a test of the single
        // solution file lowers this value.
        env_.input_version = 4.0f;
    }
    // Each test has its own copy, so a flag set in one test does not reach the next. Within a test
    // it keeps its values from one init_output_files call to the next.
    output_setup_env env_;
};

TEST_F(OutputSetup, GroupFilesTimesAndNextTime) {
    // List 1 runs from 0 to 24 h in steps of 6, so it holds the five times 0, 6, 12, 18 and 24.
    // List 2 names its two times, 1 and 2 h, directly.
    cards(
        "TIME_LIST_1 1 0 24 6\nTIME_SERIES_2 2 1.0 2.0\nWSE_OUT_TIMES_LIST 1\nVEL_OUT_TIMES_LIST 2\n"
        "EDDY_OUT_TIMES_LIST 1\n");
    // next_time counts from 1. With a start at 6 h, list 1 stands at its second entry, while list
    // 2 is used up and stands at ntimes + 1 = 3, the value that means no time is left.
    env_.time_start_hrs = 6.0f;
    init_output_files(oc_, env_);
    const out_group& w = oc_.group(og_wse);
    EXPECT_EQ(w.key, "WSE");
    EXPECT_EQ(w.file, env_.flow_path + "run1_wse.h5");
    EXPECT_TRUE(w.active);
    EXPECT_EQ(w.ntimes, 5);
    EXPECT_EQ(w.next_time, 2);                  // 6 h: the first time not before the start
    EXPECT_EQ(oc_.group(og_vel).next_time, 3);  // both times lie before the start
    EXPECT_EQ(oc_.group(og_eddy).file, env_.flow_path + "run1_visc.h5");
    EXPECT_FALSE(oc_.group(og_morph).active);
    EXPECT_EQ(oc_.tecplot_snap_file, env_.flow_path + "run1_tecplot.dat");
    EXPECT_EQ(oc_.diag_kolf_file, env_.flow_path + "run1_diag.h5");

    // An old card file (version below 3.8) writes every group into one file.
    env_.input_version = 3.7f;
    // The same oc_ is set up a second time without reading cards again, so the file names have to
    // be formed anew from env_ and not kept from the first call.
    init_output_files(oc_, env_);
    for (const out_group& g : oc_.groups) EXPECT_EQ(g.file, env_.flow_path + "run1_sol.h5");
}

// An input named like an output of the run (here a dataset file that is the
// water-level output) stops the set-up before anything is removed or written.
TEST_F(OutputSetup, OutputNamedLikeAnInputIsRefusedAndTheInputKept) {
    cards("TIME_LIST_1 1 0 24 6\nWSE_OUT_TIMES_LIST 1\n");
    const std::string input = env_.flow_path + "run1_wse.h5";
    // The unnamed stream is closed at the end of this statement, so the text is on disk before the
    // set-up looks at the file.
    std::ofstream(input) << "input data";
    // The list of guarded inputs lives outside the fixture and outlasts a test. It is emptied
    // before use, so that only this input counts, and again below, so that later tests may write a
    // file of this name.
    input_guard_clear();
    input_guard_add(input, "dataset file");
    try {
        init_output_files(oc_, env_);
        // This records the failure without leaving the test, so the guard is still cleared and the
        // input's contents are still checked below.
        ADD_FAILURE() << "an output over an input was accepted";
    } catch (const fatal& e) {
        EXPECT_NE(std::string(e.what()).find("would overwrite an input of the run: " + input),
                  std::string::npos)
            << e.what();
    }
    input_guard_clear();
    std::ifstream in(input);
    std::string text;
    std::getline(in, text);
    EXPECT_EQ(text, "input data");
}

// Every module is off in env_, yet the cards ask for sediment, transport, wave and wind output. A
// chosen time list or an ON switch is therefore not enough: the set-up has to clear what the run
// cannot produce, and only the outputs of the flow remain.
TEST_F(OutputSetup, ModulesThatAreOffClearTheirGroupsAndSwitches) {
    cards(
        "TIME_SERIES_1 1 0\nSED_OUT_TIMES_LIST 1\nMORPH_OUT_TIMES_LIST 1\nTRANS_OUT_TIMES_LIST 1\n"
        "WAVE_OUT_TIMES_LIST 1\nOUTPUT_WAVE_DETAILS ON\nWIND_STRESS_OUTPUT ON\nTOTAL_VEL_OUTPUT ON\n"
        "TOTAL_VEL_MAG_OUTPUT ON\nPRED_CUR_VEL_OUTPUT ON\nMEAN_BED_SHEAR_STRESS_OUTPUT "
        "ON\nVEL_OUT_TIMES_LIST 1\n");
    init_output_files(oc_, env_);  // nothing but the flow
    for (int g : {og_sed, og_trans, og_wave, og_waveadv}) EXPECT_FALSE(oc_.group(g).active) << g;
    EXPECT_FALSE(oc_.output_wave_details);
    EXPECT_FALSE(oc_.wind_stress_output);
    EXPECT_FALSE(oc_.total_vel_output || oc_.total_vel_mag_output || oc_.pred_cur_vel_output);
    // No card asks for the residuals; they follow debug_mode, which is not set here. The transport
    // and wave details test sets it and expects them on.
    EXPECT_FALSE(oc_.pressure_residuals_output);
    // The friction group takes the velocity group's times and file.
    EXPECT_TRUE(oc_.group(og_fric).active);
    // No card names the friction group. It becomes active through VEL_OUT_TIMES_LIST, and the
    // roughness and Manning switches checked next come on with it.
    EXPECT_EQ(oc_.group(og_fric).file, oc_.group(og_vel).file);
    EXPECT_TRUE(oc_.roughness_height_output && oc_.mannings_coef_output);
}

// Output cards whose output a run with the module on still does not write
// get their warning (both lines, in the log); cards that are served get
// none.
struct unwritten_case {
    // Shown when a case fails, since all cases run in one test and the line of the check would not
    // tell them apart.
    const char* name;
    const char* cards;
    bool sed_on;
    // The number of sediment size classes. It decides whether bed composition and class fractions
    // can be written: with 1 the card is warned about, with 3 it is served.
    int nsed;
    bool waves;
    bool wind;
    std::vector<std::string> warning;  // the two lines, or none
};

// Most warned cards have a counterpart that is served, which pins the condition and not just the
// text: one size class against three, or a transport list beside a sediment list against a
// transport list alone. In the latter the sediment has no list of its own and takes the transport
// times, so nothing is left to warn about.
TEST_F(OutputSetup, OutputCardsTheRunCannotServeWarnWithTheirCard) {
    const std::vector<unwritten_case> cases{
        {"bed composition of one class",
         "TIME_SERIES_1 1 0\nBED_OUT_TIMES_LIST 1\n",
         true,
         1,
         false,
         false,
         {"WARNING: BED_OUT_TIMES_LIST 1: the run has one sediment size class",
          "  Bed composition and class fractions are written for several classes only; this output is not "
          "written"}},
        {"class fractions of one class",
         "TIME_SERIES_1 1 0\nSEDMIX_OUT_TIMES_LIST 1\n",
         true,
         1,
         false,
         false,
         {"WARNING: SEDMIX_OUT_TIMES_LIST 1: the run has one sediment size class",
          "  Bed composition and class fractions are written for several classes only; this output is not "
          "written"}},
        {"bed composition of three classes",
         "TIME_SERIES_1 1 0\nBED_OUT_TIMES_LIST 1\n",
         true,
         3,
         false,
         false,
         {}},
        {"wave details list",
         "TIME_SERIES_1 1 0\nWAVE_DETAILS_OUT_TIMES_LIST 1\n",
         false,
         1,
         true,
         false,
         {"WARNING: WAVE_DETAILS_OUT_TIMES_LIST 1: the wave details have no file of their own",
          "  They are written with the wave output: OUTPUT_WAVE_DETAILS ON and WAVE_OUT_TIMES_LIST; this "
          "output is not written"}},
        {"transport list no group takes",
         "TIME_SERIES_1 1 0\nSED_OUT_TIMES_LIST 1\nTRANS_OUT_TIMES_LIST 1\n",
         true,
         1,
         false,
         false,
         {"WARNING: TRANS_OUT_TIMES_LIST 1: the sediment and salinity outputs choose their own time lists",
          "  It serves SED_OUT_TIMES_LIST and SALT_OUT_TIMES_LIST where they choose none; this output is not "
          "written"}},
        {"transport list the sediment takes",
         "TIME_SERIES_1 1 0\nTRANS_OUT_TIMES_LIST 1\n",
         true,
         1,
         false,
         false,
         {}},
        {"roller dataset without the roller",
         "TIME_SERIES_1 1 0\nWAVE_OUT_TIMES_LIST 1\nROLLER_ENERGY_OUTPUT ON\n",
         false,
         1,
         true,
         false,
         {"WARNING: ROLLER_ENERGY_OUTPUT ON: the surface roller is off",
          "  Turn it on with ROLLER ON; this output is not written"}},
        {"wind dataset without a wind list",
         "WIND_STRESS_OUTPUT ON\n",
         false,
         1,
         false,
         true,
         {"WARNING: WIND_STRESS_OUTPUT ON: no time list is chosen for its output",
          "  Choose one with WIND_OUT_TIMES_LIST; this output is not written"}},
        {"switch turned off again", "WAVE_RAD_OUTPUT ON\nWAVE_RAD_OUTPUT OFF\n", false, 1, false, false, {}},
        {"wave dataset with its list",
         "TIME_SERIES_1 1 0\nWAVE_OUT_TIMES_LIST 1\nWAVE_RAD_OUTPUT ON\n",
         false,
         1,
         true,
         false,
         {}},
    };
    for (const unwritten_case& c : cases) {
        // Each case reads the whole log afterwards, so the lines of the case before must be gone
        // or its warnings would be counted again.
        std::filesystem::remove(dir_ / "QEL_DIAG.txt");
        output_defaults(oc_);
        // All cases share oc_, so each must begin with no time list chosen and no card text in its
        // groups. A list left from an earlier case could warn under the wrong card, or hide the
        // warning for a missing list.
        for (out_group& g : oc_.groups) {
            g.list_index = 0;
            g.card.clear();
        }
        cards(c.cards);
        // env_ is shared by the cases as well, so all four fields are set every time, including
        // those a case leaves off.
        env_.sed_on = c.sed_on;
        env_.nsed = c.nsed;
        env_.waves = c.waves;
        env_.wind_on = c.wind;
        init_output_files(oc_, env_);
        Lines warning;
        const Lines log = file_lines(dir_ / "QEL_DIAG.txt");
        // A warning is two lines, the card with its reason and then the advice, so both are taken.
        // Testing k + 1 < size keeps log[k + 1] in range and also holds for an empty log, where
        // size - 1 would wrap around to a huge unsigned number.
        for (std::size_t k = 0; k + 1 < log.size(); ++k)
            if (log[k].starts_with("WARNING:")) warning.insert(warning.end(), {log[k], log[k + 1]});
        // The comparison is exact: a second warning would make four lines and fail, and a served
        // card must leave the list empty.
        EXPECT_EQ(warning, c.warning) << c.name;
    }
}

// Output cards no writer serves for the run's kind of grid or forcing, or
// at all, are named with the reason: each dataset card the run reads is
// written or warned.
TEST_F(OutputSetup, OutputCardsNoWriterServesAreNamedWithTheReason) {
    // The wave group gets a time list here so that a missing list cannot be the reason reported;
    // the case then shows the reason it is about.
    const std::string waves = "TIME_SERIES_1 1 0\nWAVE_OUT_TIMES_LIST 1\n";
    const std::string wind = "TIME_SERIES_1 1 0\n";  // the met list is the wind module's choice
    // The ending shared by second lines that give advice first. Where there is no advice, the
    // second line is the whole sentence "This output is not written" and is spelled out in the
    // case.
    const std::string not_written = "; this output is not written";
    // Chooses time list 1 for the met group directly. It is static so that the lambdas below can
    // call it without capturing it; a lambda with a capture would not convert to the plain
    // function pointer in env.
    static constexpr auto met_list = [](output_ctl& o) { o.group(og_met).list_index = 1; };
    const struct {
        const char* name;
        std::string cards;
        // Puts the run into the state of the case. It receives the settings as well as the
        // environment because the wind and pressure cases also choose a time list, which is kept
        // in the settings.
        void (*env)(output_setup_env&, output_ctl&);
        std::vector<std::string> warning;  // the two lines, or none
    } cases[] = {
        {"fraction of breaking waves",
         waves + "WAVE_FRAC_BREAK_OUTPUT ON\n",
         [](output_setup_env& e, output_ctl&) { e.waves = true; },
         {"WARNING: WAVE_FRAC_BREAK_OUTPUT ON: no dataset of the fraction of breaking waves is written",
          "  WAVE_BREAK_INDEX_OUTPUT ON writes the breaking indicator Wave_Breaking" + not_written}},
        {"wave dissipation coefficient",
         waves + "WAVE_DISSIP_COEF_OUTPUT ON\n",
         [](output_setup_env& e, output_ctl&) { e.waves = true; },
         {"WARNING: WAVE_DISSIP_COEF_OUTPUT ON: no dataset of the wave dissipation coefficient is written",
          "  WAVE_DISS_OUTPUT ON writes the wave dissipation Wave_Dissipation" + not_written}},
        {"fraction of breaking waves without waves",
         "WAVE_FRAC_BREAK_OUTPUT ON\n",
         [](output_setup_env&, output_ctl&) {},
         {"WARNING: WAVE_FRAC_BREAK_OUTPUT ON: the run has no waves",
          "  Waves come from WAVE_SIM_FILE, wave datasets or constant waves" + not_written}},
        {"wave flux speed without the wave flux velocity",
         waves + "WAVE_VELOCITY_MAGNITUDE_OUTPUT ON\n",
         [](output_setup_env& e, output_ctl&) { e.waves = e.wave_flux = true; },
         {"WARNING: WAVE_VELOCITY_MAGNITUDE_OUTPUT ON: it is written with the wave flux velocity",
          "  Turn that on with WAVE_VELOCITY_OUTPUT ON" + not_written}},
        {"wave flux speed with the wave flux velocity",
         waves + "WAVE_VELOCITY_OUTPUT ON\nWAVE_VELOCITY_MAGNITUDE_OUTPUT ON\n",
         [](output_setup_env& e, output_ctl&) { e.waves = e.wave_flux = true; },
         {}},
        {"total flux speed without the total flux velocity",
         "TIME_SERIES_1 1 0\nVEL_OUT_TIMES_LIST 1\nTOTAL_VEL_MAG_OUTPUT ON\n",
         [](output_setup_env& e, output_ctl&) { e.waves = e.wave_flux = true; },
         {"WARNING: TOTAL_VEL_MAG_OUTPUT ON: it is written with the total flux velocity",
          "  Turn that on with TOTAL_VEL_OUTPUT ON" + not_written}},
        {"wind stress of a curve",
         wind + "WIND_STRESS_OUTPUT ON\n",
         [](output_setup_env& e, output_ctl& o) {
             // Without this list the same card would be warned about with "no time list is chosen
             // for its output", as in the test above, and the reason for curve wind would not be
             // reached.
             met_list(o);
             e.wind_on = e.wind_curve_only = true;
         },
         {"WARNING: WIND_STRESS_OUTPUT ON: the wind comes from curves, whose stress is not written",
          "  Wind_Velocity and Wind_Magnitude hold the curve's wind" + not_written}},
        {"wind stress of a curve, the speed",
         wind + "WIND_STRESS_MAG_OUTPUT ON\nWIND_MAG_OUTPUT ON\n",
         [](output_setup_env& e, output_ctl& o) {
             // Two cards are read but one warning is expected: a wind curve still gives a wind
             // speed, so WIND_MAG_OUTPUT is served and only the stress magnitude is named.
             met_list(o);
             e.wind_on = e.wind_curve_only = true;
         },
         {"WARNING: WIND_STRESS_MAG_OUTPUT ON: the wind comes from curves, whose stress is not written",
          "  Wind_Velocity and Wind_Magnitude hold the curve's wind" + not_written}},
        {"wind stress in the Lagrangian frame",
         wind + "OUTPUT_WIND_STRESS ON\n",
         [](output_setup_env& e, output_ctl& o) {
             met_list(o);
             e.wind_on = e.wind_no_stress = true;
         },
         {"WARNING: OUTPUT_WIND_STRESS ON: the Lagrangian wind frame forms no wind stress field",
          "  It is written with WIND_REFERENCE_FRAME EULERIAN" + not_written}},
        {"wind speed of a stress file",
         wind + "WIND_MAG_OUTPUT ON\nWIND_STRESS_OUTPUT ON\n",
         [](output_setup_env& e, output_ctl& o) {
             // The reverse of the curve cases: a file of stresses gives no wind velocity, so
             // WIND_MAG_OUTPUT is warned about while WIND_STRESS_OUTPUT, read in the same case,
             // passes without a word.
             met_list(o);
             e.wind_on = e.wind_no_velocity = true;
         },
         {"WARNING: WIND_MAG_OUTPUT ON: the gridded wind file holds wind stresses, no wind velocity",
          "  This output is not written"}},
        {"wind velocity without wind",
         wind + "OUTPUT_WIND_VELOCITY ON\n",
         [](output_setup_env&, output_ctl&) {},
         {"WARNING: OUTPUT_WIND_VELOCITY ON: the run has no wind forcing", "  This output is not written"}},
        {"pressure of a curve",
         wind + "ATM_PRESS_OUTPUT ON\n",
         [](output_setup_env& e, output_ctl& o) {
             met_list(o);
             e.wind_on = e.pres_on = e.pres_curve_only = true;
         },
         {"WARNING: ATM_PRESS_OUTPUT ON: the pressure comes from a curve, which forms no pressure field",
          "  The curve's pressure acts on the water level of the boundaries only" + not_written}},
        {"pressure of a field",
         wind + "ATM_PRESS_OUTPUT ON\n",
         [](output_setup_env& e, output_ctl& o) {
             // The counterpart of the case before: the same card and list, with pres_curve_only
             // left alone. The pressure is then a field that can be written, and no warning may
             // appear.
             met_list(o);
             e.wind_on = e.pres_on = true;
         },
         {}},
        {"capacity without one",
         "TIME_SERIES_1 1 0\nSED_OUT_TIMES_LIST 1\nCAPAC_OUTPUT ON\n",
         [](output_setup_env& e, output_ctl&) {
             e.sed_on = true;
             e.sed_model = 3;
         },
         {"WARNING: CAPAC_OUTPUT ON: the transport formulation of SED_TRAN_FORMULATION writes no capacity",
          "  This output is not written"}},
        {"predicted level of the implicit solver",
         "TIME_SERIES_1 1 0\nWSE_OUT_TIMES_LIST 1\nPRED_WATER_LEVEL_OUTPUT ON\n",
         [](output_setup_env& e, output_ctl&) { e.pred_corr = true; },
         {"WARNING: PRED_WATER_LEVEL_OUTPUT ON: the implicit solver computes no predicted values",
          "  This output is not written"}},
        {"grid listing of a Cartesian grid",
         "CELL_TO_CELL_OUTPUT ON\n",
         [](output_setup_env& e, output_ctl&) { e.grid_listings = false; },
         {"WARNING: CELL_TO_CELL_OUTPUT ON: the grid is not a mesh",
          "  The grid listings are written for 2dm meshes only" + not_written}},
        {"grid listing of a mesh", "GEOMETRY_OUTPUT ON\n", [](output_setup_env&, output_ctl&) {}, {}},
        {"ripple roughness without bedforms",
         "TIME_SERIES_1 1 0\nSTRESS_OUT_TIMES_LIST 1\nRIPPLE_ROUGHNESS_HEIGHT_OUTPUT ON\n",
         [](output_setup_env& e, output_ctl&) { e.bedform_roughness = false; },
         {"WARNING: RIPPLE_ROUGHNESS_HEIGHT_OUTPUT ON: the bedform roughness heights are formed by the "
          "dynamic "
          "roughness method only",
          "  Choose it with BOTTOM_ROUGHNESS_METHOD DYNAMIC" + not_written}},
        {"ripple roughness of the dynamic method",
         "TIME_SERIES_1 1 0\nSTRESS_OUT_TIMES_LIST 1\nRIPPLE_ROUGHNESS_HEIGHT_OUTPUT ON\n",
         [](output_setup_env&, output_ctl&) {},
         {}},
        {"ASCII input files",
         "WRITE_ASCII_INPUT_FILES ON\n",
         [](output_setup_env&, output_ctl&) {},
         {"WARNING: WRITE_ASCII_INPUT_FILES ON: the input files are not written again as ASCII files",
          "  This output is not written"}},
    };
    for (const auto& c : cases) {
        std::filesystem::remove(dir_ / "QEL_DIAG.txt");
        output_defaults(oc_);
        for (out_group& g : oc_.groups) {
            g.list_index = 0;
            g.card.clear();
        }
        cards(c.cards);
        // The case changes a copy, so flags such as wind_curve_only end with it. The cases set
        // only the flags they need and rely on env_ staying as SetUp left it.
        output_setup_env e = env_;
        // This must follow the clearing of the groups above, which would undo the list chosen by
        // met_list, and come before the set-up, which reads both arguments.
        c.env(e, oc_);
        init_output_files(oc_, e);
        Lines warning;
        const Lines log = file_lines(dir_ / "QEL_DIAG.txt");
        for (std::size_t k = 0; k + 1 < log.size(); ++k)
            if (log[k].starts_with("WARNING:")) warning.insert(warning.end(), {log[k], log[k + 1]});
        EXPECT_EQ(warning, c.warning) << c.name;
    }
}

// Salinity has no list of its own, so it takes the times and the file of the transport group,
// while the sediment group stays inactive because its module is off. OUTPUT_WAVE_DETAILS turns on
// the separate wave switches, except the roller's, which also needs roller_on.
TEST_F(OutputSetup, TransportGroupServesSalinityAndWaveDetailsSwitchOn) {
    cards("TIME_SERIES_3 2 0 1\nTRANS_OUT_TIMES_LIST 3\nWAVE_OUT_TIMES_LIST 3\nOUTPUT_WAVE_DETAILS ON\n");
    env_.sal_on = true;
    env_.waves = true;
    env_.roller_on = false;
    env_.debug_mode = true;
    init_output_files(oc_, env_);
    EXPECT_TRUE(oc_.group(og_salt).active);
    EXPECT_EQ(oc_.group(og_salt).file, oc_.group(og_trans).file);
    EXPECT_FALSE(oc_.group(og_sed).active);
    EXPECT_TRUE(oc_.wave_diss_output && oc_.wave_rad_output && oc_.wave_length_output);
    EXPECT_FALSE(oc_.roller_energy_output);  // no roller
    // The group is active here with waves on and the details requested. With the same details card
    // but no waves, the test of the modules that are off expects it inactive.
    EXPECT_TRUE(oc_.group(og_waveadv).active);
    EXPECT_TRUE(oc_.pressure_residuals_output && oc_.velocity_residuals_output);
}

// A cold start begins the files of the groups it writes afresh: each is
// replaced by a model-data file without datasets (under a temporary name,
// then renamed); a hot start leaves them to continue_output_files.
TEST_F(OutputSetup, OldGroupFilesBeginAfreshOnAColdStartOnly) {
    cards("TIME_SERIES_1 1 0\nWSE_OUT_TIMES_LIST 1\n");
    const std::string f = env_.flow_path + "run1_wse.h5";
    const std::string old = earlier_run_file(f);
    // The hot start comes first because it must leave the file as it is; the cold start can then
    // be tried on the same file, which still holds the earlier run's group.
    env_.cold_start = false;
    init_output_files(oc_, env_);
    EXPECT_EQ(file_text(f), old);
    env_.cold_start = true;
    init_output_files(oc_, env_);
    EXPECT_TRUE(empty_model_data_file(f));
    EXPECT_FALSE(std::filesystem::exists(temp_name_beside(f, "writing")));
}

TEST_F(OutputSetup, HotStartKeepsTheModelDataFilesTheDebugFileGoesEveryTime) {
    cards("TIME_SERIES_1 1 0\nWSE_OUT_TIMES_LIST 1\n");
    // Four files with different fates: the solution file, used by card files below version 3.8;
    // the water-level file, the one group file this run writes; the diagnostic file, removed on
    // hot and cold starts alike; and the velocity file, whose group has no time list.
    const std::string sol = env_.flow_path + "run1_sol.h5", wse = env_.flow_path + "run1_wse.h5",
                      diag = env_.flow_path + "run1_diag.h5", other = env_.flow_path + "run1_vel.h5";
    // each file's own bytes: a group's header holds the second it was made,
    // so files made a second apart differ
    std::map<std::string, std::string> old;
    for (const std::string& f : {sol, wse, diag, other}) old[f] = earlier_run_file(f);
    env_.cold_start = false;
    init_output_files(oc_, env_);
    EXPECT_EQ(file_text(sol), old[sol]);
    EXPECT_EQ(file_text(wse), old[wse]);
    EXPECT_FALSE(std::filesystem::exists(diag));
    env_.cold_start = true;
    init_output_files(oc_, env_);
    EXPECT_TRUE(empty_model_data_file(wse));
    // the velocity group writes nothing, nor does a run of version 3.8 or
    // later write the solution file (without CELL_AREA_OUTPUT)
    EXPECT_EQ(file_text(other), old[other]);
    EXPECT_EQ(file_text(sol), old[sol]);
}

TEST_F(OutputSetup, OutputFileThatCannotBeRemovedStopsTheRunNamingIt) {
    cards("TIME_SERIES_1 1 0\nWSE_OUT_TIMES_LIST 1\n");
    const std::string wse = env_.flow_path + "run1_wse.h5";
    // A directory stands where the output file should go, and the file put in it keeps it from
    // being empty. Removing a single path fails on such a directory whatever the user's
    // permissions, so the error does not depend on who runs the test.
    std::filesystem::create_directory(wse);
    std::ofstream(wse + "/keep") << "x";
    EXPECT_THROW(init_output_files(oc_, env_), fatal);
    const Lines log = file_lines(dir_ / "QEL_DIAG.txt");
    EXPECT_NE(std::find(log.begin(), log.end(), "ERROR: Could not access output file " + wse), log.end());
    // The set-up may not clear the way by deleting the directory with its contents.
    EXPECT_TRUE(std::filesystem::exists(wse + "/keep"));
}

TEST_F(OutputSetup, HotStartKeepsTheSuperFileListingItsDatasets) {
    grid_geom g;
    g.ncells = g.ncells_total = 1;
    g.x = vec1<float>{1.0f};
    g.y = vec1<float>{1.0f};
    // env_ holds only the address of the local grid, so g has to live through all the set-up calls
    // of this test.
    env_.grid = &g;
    cards("GLOBAL_SUPER_FILES ON\n");
    ASSERT_TRUE(oc_.super_on);
    const std::string sup = env_.flow_path + "run1_sol.sup";
    // Writes the two header lines, SUPER and SCAT2D. The dataset lines appended next stand in for
    // those of an earlier run.
    init_output_files(oc_, env_);
    // (listed by an earlier version from the folder its run was started in,
    // and again from the super file's own folder)
    std::ofstream(sup, std::ios::app) << "DATA    \"" << env_.flow_path << "run1_eta.dat\"\n"
                                      << "DATA    \"run1_eta.dat\"\n";
    env_.cold_start = false;
    init_output_files(oc_, env_);
    // Both appended lines name the same dataset, once with the folder and once without. The hot
    // start shortens the first to the name relative to the super file and keeps one of the two, so
    // three lines remain.
    EXPECT_EQ(file_lines(sup), (Lines{"SUPER", "SCAT2D\t\"run1.xy\"", "DATA    \"run1_eta.dat\""}));
    env_.cold_start = true;
    init_output_files(oc_, env_);
    // A cold start drops the dataset lines and leaves just the header.
    EXPECT_EQ(file_lines(sup).size(), 2u);
}

using OutputSummary = OutputSetup;

TEST_F(OutputSummary, BlockWithGroupsObservationCellsAndSavePoints) {
    // The output folder must exist.
    const std::string out = (dir_ / "out").string() + "/";
    std::filesystem::create_directories(out);
    // OUTPUT_PATH takes the place of the flow path: the Tecplot and diagnostic names expected
    // below begin with the out folder, although env_.flow_path still names its parent.
    cards("OUTPUT_PATH " + out +
          "\nSIMULATION_LABEL \"Inlet Run\"\nTIME_SERIES_1 1 0\nEDDY_OUT_TIMES_LIST 1\n"
          "GLOBAL_TECPLOT_FILES ON\nTIME_SERIES_INCREMENT 3600\nELEV_OBS_CELLS_BEGIN\n4\nELEV_OBS_CELLS_END\n"
          "SAVE_POINT Gauge 17 1234.5 -20 HYDRO\n");
    init_output_files(oc_, env_);
    // The two flags say whether sediment and salinity are on. Salinity is reported as on here, yet
    // no transport line is expected, because neither its group nor the transport group has output
    // times.
    const Lines l = output_summary_lines(oc_, false, true);
    const Lines want{"", "Global Output", "  Output Path:                  " + out,
                     "  Simulation Label:             Inlet Run",
                     // only the eddy viscosity group has times: no other file is written
                     "  Eddy Viscosity File:          run1_visc.h5",
                     "  Tecplot Snapshot File:        " + out + "run1_tecplot.dat",
                     "  Diagnostic File:              " + out + "run1_diag.h5 (written when a step fails)",
                     "Observation Cells:              ON", "  Time series increment:      3600.00 sec",
                     "Save Points:                    ON", "  Group:                        HYDRO",
                     "  Number of variables:           4", "    Variable:                   eta",
                     "      File:                     ", "      Units:                    m",
                     "    Variable:                   uv",
                     "      File:                     ", "      Units:                    m/sec",
                     "    Variable:                   flux",
                     "      File:                     ", "      Units:                    m^2/sec",
                     "    Variable:                   totdep",
                     "      File:                     ", "      Units:                    m",
                     "  Number of Points:               1", "  Point ID:                    \"Gauge\"",
                     "    Cell:                          17",
                     "    Coordinates:                  1234.500     -20.000 m"};
    // The whole block is compared, so the order of the lines, the column widths and the blank
    // first line are all part of what is fixed; a new summary line needs its place in this list.
    EXPECT_EQ(l, want);
}

TEST_F(OutputSummary, OptionalLinesFollowTheirModules) {
    // With both folders empty the names carry no path, so the expected lines do not depend on the
    // temporary folder, and the "Output Path" line is left out of the block.
    oc_.output_path.clear();
    env_.flow_path.clear();
    init_output_files(oc_, env_);
    // Without output times no group file is written, and none is listed.
    Lines l = output_summary_lines(oc_, true, false);
    // This stops the test before the subscripts below could run past the end. The four lines are
    // the blank one, the heading, the label and the diagnostic file.
    ASSERT_EQ(l.size(), 4u);
    EXPECT_EQ(l[2], "  Simulation Label:             Simulation");
    EXPECT_EQ(l[3], "  Diagnostic File:              run1_diag.h5 (written when a step fails)");
    // With sediment and times for transport and morphology, their files.
    env_.sed_on = true;
    // The range from 0 to 1 h in steps of 1 gives two times. The sediment has no list of its own
    // and takes the transport times, so its line names run1_trans.h5 and not run1_sed.h5.
    cards("TIME_LIST_1 1 0 1 1\nTRANS_OUT_TIMES_LIST 1\nMORPH_OUT_TIMES_LIST 1\n");
    init_output_files(oc_, env_);
    l = output_summary_lines(oc_, true, false);
    ASSERT_EQ(l.size(), 6u);
    EXPECT_EQ(l[3], "  Transport File:               run1_trans.h5");
    EXPECT_EQ(l[4], "  Morphology Change File:       run1_morph.h5");
    EXPECT_EQ(l[5], "  Diagnostic File:              run1_diag.h5 (written when a step fails)");
    // The block goes to the console and the log alike.
    output_summary(oc_, true, false);
    const Lines log = file_lines(dir_ / "QEL_DIAG.txt");
    EXPECT_NE(std::find(log.begin(), log.end(), "  Morphology Change File:       run1_morph.h5"), log.end());
}

}  // namespace
}  // namespace qel::outtest

namespace qel::outtest {
namespace {

// The transport line names the files the sediment and the salinity are
// written to: their own, or the transport group's when they take its times;
// one line per file. The size-fraction file has a line of its own.
struct transport_case {
    // Also used as the last part of the test's name, so it must be unique in the table and hold
    // only letters, digits and underscores, as GoogleTest requires.
    const char* name;
    const char* cards;
    // Passed both to the set-up, through env_, and to the summary call; the two must agree for the
    // lines to match the files.
    bool sed_on, sal_on;
    Lines want;              // the lines after the label line
    bool salt_list = false;  // the salinity cards chose time list 1 for the salinity
};

class OutputSummaryFiles : public OutputSummary, public ::testing::WithParamInterface<transport_case> {};

TEST_P(OutputSummaryFiles, TransportLinesNameTheFilesWritten) {
    const transport_case& c = GetParam();
    oc_.output_path.clear();
    env_.flow_path.clear();
    env_.sed_on = c.sed_on;
    env_.sal_on = c.sal_on;
    // Several size classes are needed for the bed composition and size-fraction cases: with a
    // single class those outputs are not written and their lines would be missing.
    env_.nsed = 3;
    cards(std::string("TIME_LIST_1 1 0 1 1\n") + c.cards);
    // Set after the cards are read and before the set-up, which turns the list number into times
    // and an active group.
    if (c.salt_list) oc_.group(og_salt).list_index = 1;
    init_output_files(oc_, env_);
    const Lines l = output_summary_lines(oc_, c.sed_on, c.sal_on);
    ASSERT_GE(l.size(), 4u);
    // Skips the blank line, the heading and the label in front and the diagnostic line at the end.
    // Seven lines leave indices 3 to 5, the three files of the first case; four lines leave an
    // empty range, as in the last case.
    EXPECT_EQ(Lines(l.begin() + 3, l.end() - 1), c.want);
    EXPECT_EQ(l.back(), "  Diagnostic File:              run1_diag.h5 (written when a step fails)");
}

// Sediment and salinity give two transport lines when each has its own file, and one when both use
// the transport file. A transport list without either module gives none. The bed composition line
// appears in the case with a morphology list; a sediment list alone does not bring it.
INSTANTIATE_TEST_SUITE_P(
    Cases, OutputSummaryFiles,
    ::testing::Values(
        transport_case{
            "SedimentOwnFile",
            "SED_OUT_TIMES_LIST 1\nMORPH_OUT_TIMES_LIST 1\n",
            true,
            false,
            {"  Transport File:               run1_sed.h5", "  Morphology Change File:       run1_morph.h5",
             "  Bed Composition File:         run1_bedcomp.h5"}},
        transport_case{"SedimentTakesTheTransportTimes",
                       "TRANS_OUT_TIMES_LIST 1\n",
                       true,
                       false,
                       {"  Transport File:               run1_trans.h5"}},
        transport_case{
            "SalinityOwnFile", "", false, true, {"  Transport File:               run1_salt.h5"}, true},
        transport_case{
            "SedimentAndSalinityEachTheirFile",
            "SED_OUT_TIMES_LIST 1\n",
            true,
            true,
            {"  Transport File:               run1_sed.h5", "  Transport File:               run1_salt.h5"},
            true},
        transport_case{"SedimentAndSalinityInTheTransportFile",
                       "TRANS_OUT_TIMES_LIST 1\n",
                       true,
                       true,
                       {"  Transport File:               run1_trans.h5"}},
        transport_case{"SizeFractions",
                       "SEDMIX_OUT_TIMES_LIST 1\n",
                       true,
                       false,
                       {"  Size Fractions File:          run1_sedfrac.h5"}},
        transport_case{
            "TransportTimesWithoutSedimentOrSalinity", "TRANS_OUT_TIMES_LIST 1\n", false, false, {}}),
    [](const ::testing::TestParamInfo<transport_case>& i) { return std::string(i.param.name); });

}  // namespace
}  // namespace qel::outtest
