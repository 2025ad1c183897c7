// Hostile sediment and coupling inputs: counts of classes and layers beyond
// any bed, iteration cards of two billion, files named by two-word cards that
// an output or the hot start would overwrite, series and datasets declaring
// more than their files hold or holding values no bed can mean, steering
// values outside their meaning, a wave grid beside the flow grid and messages
// that must name what is wrong. Each row runs qel on the 4 x 3 grid; a fatal
// one ends with status 1 within seconds, a warned one ends its run, and no
// file the run reads changes.
#include <hdf5.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "hardening_fixture.hpp"
#include "sediment/sed_fixtures.hpp"

namespace qel::runtest::hardening {

namespace {

using sedtest::prop_group;
using sedtest::write_model_data;

const std::string one_class = "CALC_SEDIMENT_TRANSPORT ON\nSEDIMENT_GRAIN_SIZE 0.2\n";
const std::string three_classes = "CALC_SEDIMENT_TRANSPORT ON\nSEDIMENT_SIZE_CLASS_DIAMETERS 3 0.1 0.2 0.4\n";

// The west column of the grid as boundary string 1 with a water level of
// 0.1 m, so that its cells have faces on an open boundary.
const std::string west_level =
    "BOUNDARY_BEGIN\nCELLSTRING w.bid 1\nWSE_BEGIN\nWSE_CURVE tide.xys\nWSE_END\n"
    "BOUNDARY_END\n";
void west_files(const fs::path& d) {
    put(d, "w.bid", "1\n3\n1\n5\n9\n");
    put(d, "tide.xys", "XYS 1 2\n0 0.1\n100 0.1\n");
}

// A model-data file `name` holding the sediment series of the west column
// in group Strings/West: times 0 and 1 h, total rates `q`.
std::function<void(const fs::path&)> flux_file(std::string name, std::vector<float> q = {0.5f, 0.5f}) {
    return [name = std::move(name), q = std::move(q)](const fs::path& d) {
        west_files(d);
        write_model_data(
            (d / name).string(), {},
            {prop_group{
                "Strings/West", {{"Sed_Times", {0.0f, 1.0f}}, {"Sediment", q}}, {{"Cells", {1, 5, 9}}}}});
    };
}

// A flux file whose Sed_Times declares two billion times and holds none of
// them: a chunked array of that extent, never written.
void flux_file_of_two_billion_times(const fs::path& d) {
    west_files(d);
    const std::string file = (d / "big.h5").string();
    write_model_data(file, {}, {prop_group{"Strings/West", {{"Sediment", {0.5f}}}, {{"Cells", {1, 5, 9}}}}});
    const hid_t f = H5Fopen(file.c_str(), H5F_ACC_RDWR, H5P_DEFAULT);
    ASSERT_GE(f, 0);
    const hid_t g = H5Gopen2(f, "Strings/West", H5P_DEFAULT);
    const hsize_t n = 2000000000, chunk = 1024, unlimited = H5S_UNLIMITED;
    const hid_t space = H5Screate_simple(1, &n, &unlimited);
    const hid_t plist = H5Pcreate(H5P_DATASET_CREATE);
    H5Pset_chunk(plist, 1, &chunk);
    const hid_t ds = H5Dcreate2(g, "Sed_Times", H5T_NATIVE_FLOAT, space, H5P_DEFAULT, plist, H5P_DEFAULT);
    ASSERT_GE(ds, 0);
    H5Dclose(ds);
    H5Pclose(plist);
    H5Sclose(space);
    H5Gclose(g);
    H5Fclose(f);
}

// bed.h5 with the scalar datasets `scalars` (one value per input cell).
std::function<void(const fs::path&)> bed_file(
    std::vector<std::pair<std::string, std::vector<float>>> scalars) {
    return [scalars = std::move(scalars)](const fs::path& d) {
        write_model_data((d / "bed.h5").string(), scalars);
    };
}

// Twelve values `v`, cell `c` (1-based) holding `at`.
std::vector<float> with(float v, int c, float at, std::size_t n = 12) {
    std::vector<float> a(n, v);
    a[static_cast<std::size_t>(c - 1)] = at;
    return a;
}

constexpr float nan = std::numeric_limits<float>::quiet_NaN();

// The wave model's inputs: `sim`'s first line `origin`, the depths of a
// wave grid of 4 x 3 cells of 100 m, one spectrum record, options `opt`.
std::function<void(const fs::path&)> wave_inputs(std::string origin, std::string opt = "0 0 0 0 0 /\n0\n") {
    return [origin = std::move(origin), opt = std::move(opt)](const fs::path& d) {
        put(d, "case.sim", "QEL       " + origin + "\nOPTS  case.opt\nDEP   case.dep\nSPEC  case.spc\n");
        put(d, "case.opt", opt);
        put(d, "case.dep", "4 3 100.0\n1 2 3 4\n1 2 3 4\n1 2 3 4\n");
        put(d, "case.spc", "1 1\n0.1\n");
    };
}

bad_input card_row(std::string name, const std::string& cards, int line, std::vector<std::string> why,
                   const std::string& before_card = {}) {
    const std::string last = cards.substr(cards.rfind('\n', cards.size() - 2) == std::string::npos
                                              ? 0
                                              : cards.rfind('\n', cards.size() - 2) + 1);
    std::vector<std::string> lines{"ERROR: Invalid Card Specification: " + last.substr(0, last.size() - 1)};
    lines.insert(lines.end(), why.begin(), why.end());
    lines.push_back("  Line " + std::to_string(line) + " of c.qecards");
    return bad_input{std::move(name), "", before_card + cards, 1, lines};
}

const std::string ends = "  END OF SIMULATION";

}  // namespace

INSTANTIATE_TEST_SUITE_P(
    SedimentAndCoupling, Hardening,
    ::testing::Values(
        // ---- counts bounded before any record is made or looped over ----
        card_row("BedLayersCountedBelowZero", "BED_LAYERS_NUMBER -5\n", 8,
                 {"  The number of bed layers must be at least 0: -5"}, three_classes),
        card_row("BedLayersCountedToTheIntegerLimit", "BED_LAYERS_NUMBER 2147483647\n", 8,
                 {"  The number of bed layers must be at most 99: 2147483647"}, one_class),
        card_row("TwoBillionSizeClasses", "SEDIMENT_SIZE_CLASS_DIAMETERS 2000000000 0.1\n", 7,
                 {"  The count must be at most 99: 2000000000"}, "CALC_SEDIMENT_TRANSPORT ON\n"),
        card_row("TwoBillionBedLayers", "BED_LAYERS_MAX_NUMBER 2147483647\n", 8,
                 {"  The number of bed layers must be at most 99: 2147483647"}, one_class),
        card_row("LayerOfThirtyMillionInABlock", "BED_LAYER_BEGIN\nLAYER 30000000\n", 9,
                 {"  The bed layer number must be at most 99: 30000000"}, one_class),
        bad_input{
            "FluxSeriesDeclaringTwoBillionTimes",
            "",
            west_level + one_class + "SEDIMENT_FLUX_CELLSTRING big.h5 Strings/West\n",
            1,
            {"ERROR: A sediment series is longer than its file", "  File: big.h5", "  Group: Strings/West"},
            flux_file_of_two_billion_times},
        bad_input{"PercentilesWithoutAnyDataset",
                  "",
                  three_classes + "BED_COMPOSITION_INPUT PERCENTILES\n",
                  1,
                  {"ERROR: Bed layer 1: the composition PERCENTILES needs two percentile datasets or more",
                   "  Give them on Dnn_DATASET cards; found 0"}},

        // ---- iterations held at the flow's limit, with its warning ----
        bad_input{
            "SedimentIterationsCutToTheLimit",
            "",
            one_class + "SEDIMENT_MAX_ITERATIONS 2147483647\n",
            0,
            {"WARNING: SEDIMENT_MAX_ITERATIONS 2147483647 is above its limit of 1000", "  Using 1000", ends}},
        bad_input{"ConcentrationIterationsCutToTheLimit",
                  "",
                  one_class + "SEDIMENT_CONCENTRATION_ITERATIONS 2147483647\n",
                  0,
                  {"WARNING: SEDIMENT_CONCENTRATION_ITERATIONS 2147483647 is above its limit of 1000",
                   "  Using 1000", ends}},
        bad_input{"AvalancheIterationsCutToTheLimit",
                  "",
                  one_class + "USE_AVALANCHING ON\nAVALANCHE_MAX_ITERATIONS 2147483647\n",
                  0,
                  {"WARNING: AVALANCHE_MAX_ITERATIONS 2147483647 is above its limit of 1000", "  Using 1000",
                   ends}},

        // ---- files of two-word cards are inputs no output lands on ----
        bad_input{"FluxStringFileIsTheSedimentOutput",
                  "QEL_VERSION 4.1\n",  // an output file per group, c_sed.h5 the sediment's
                  west_level + one_class +
                      "SEDIMENT_FLUX_CELLSTRING c_sed.h5 Strings/West\nSED_OUT_TIMES_LIST 1\n"
                      "TIME_LIST_1 1 0 0.1 0.05\n",
                  1,
                  {"ERROR: The output file would overwrite an input of the run: c_sed.h5",
                   "  It is the file of the SEDIMENT_FLUX_CELLSTRING card: c_sed.h5"},
                  flux_file("c_sed.h5")},
        bad_input{"HotStartOverTheLayerThicknessDataset",
                  "",
                  three_classes + "BED_LAYER_THICKNESS_DATASET hs.h5 Bed/Thickness\nHOT_START_FILE hs.h5\n"
                                  "HOT_START_TIME 0.05\n",
                  1,
                  {"ERROR: The hot start file of the HOT_START_FILE card would overwrite an input of the "
                   "run: hs.h5",
                   "  It is the file of the BED_LAYER_THICKNESS_DATASET card: hs.h5"},
                  [](const fs::path& d) { put(d, "hs.h5", "a thickness dataset\n"); }},
        bad_input{"FluxFileIsAFolder",
                  "",
                  west_level + one_class + "SEDIMENT_FLUX_CELLSTRING flux.h5 Strings/West\n",
                  1,
                  {"ERROR: The file of the SEDIMENT_FLUX_CELLSTRING card is not a regular file: flux.h5",
                   "  It is a folder", "  Line 14 of c.qecards"},
                  [](const fs::path& d) {
                      west_files(d);
                      fs::create_directories(d / "flux.h5");
                  }},

        // ---- values no bed or run can mean, refused where they are read ----
        card_row("PorosityAboveOne", "SEDIMENT_POROSITY 1.5\n", 8,
                 {"  SEDIMENT_POROSITY must be at least 0 and less than 1: 1.5"}, one_class),
        card_row("NegativeCapacityCeiling", "CONCENTRATION_CAPACITY_MAX -1\n", 8,
                 {"  CONCENTRATION_CAPACITY_MAX must be at least 0: -1"}, one_class),
        card_row("NegativeScaleFactor", "SUSP_LOAD_SCALE_FACTOR -5\n", 8,
                 {"  SUSP_LOAD_SCALE_FACTOR must be from 0 to 1000: -5"}, one_class),
        card_row("MorphologicalFactorOfAMillion", "MORPH_ACCEL_FACTOR 1e6\n", 8,
                 {"  MORPH_ACCEL_FACTOR must be at most 1000: 1000000"}, one_class),
        card_row("GrainOf3e38Millimetres", "SEDIMENT_GRAIN_SIZE 3e38\n", 7,
                 {"  The grain size (mm) must be at most 1000.0: 3.0E+38"}, "CALC_SEDIMENT_TRANSPORT ON\n"),
        card_row("SchmidtNumberOfTenToTheMinus38", "SCHMIDT_NUMBER 1e-38\n", 8,
                 {"  SCHMIDT_NUMBER must be at least 0.01: 9.999999e-39"}, one_class),
        card_row("SteeringIntervalBeyondAnyRun", "STEERING_INTERVAL 3e38\n", 6,
                 {"  STEERING_INTERVAL must be from 0 to 1000000 hours: 3e38"}),
        bad_input{"FluxRateNotANumber",
                  "",
                  west_level + one_class + "SEDIMENT_FLUX_CELLSTRING flux.h5 Strings/West\n",
                  1,
                  {"ERROR: Invalid rate in a sediment series", "  File: flux.h5", "  Group: Strings/West",
                   "  Time 2 (1.0 h), Sediment: NaN kg/s",
                   "  An inflow rate must be a number from 0 to 1.0E+09 kg/s"},
                  flux_file("flux.h5", {0.5f, nan})},
        bad_input{
            "HardBottomNotANumber",
            "",
            one_class + "HARDBOTTOM_DATASET bed.h5 Bed/Hard\n",
            1,
            {"ERROR: Invalid hard bottom depth (m) in dataset: bed.h5", "  Dataset: Bed/Hard, cell 3: NaN",
             "  The hard bottom depth (m) must be from -100000 to 100000"},
            bed_file({{"Bed/Hard", with(-999.0f, 3, nan)}})},
        bad_input{"LayerFractionNotANumber",
                  "",
                  three_classes + "BED_FRACTIONAL_COMPOSITION_DATASET bed.h5 Bed/Frac\n",
                  1,
                  {"ERROR: Invalid bed fraction in dataset: bed.h5", "  Dataset: Bed/Frac_02, cell 4: NaN",
                   "  The bed fraction must be at least 0"},
                  bed_file({{"Bed/Frac_01", with(0.3f, 1, 0.3f)},
                            {"Bed/Frac_02", with(0.4f, 4, nan)},
                            {"Bed/Frac_03", with(0.3f, 1, 0.3f)}})},

        // ---- nothing silently ignored or replaced ----
        card_row("SteeringIntervalNegative", "STEERING_INTERVAL -1\n", 6,
                 {"  STEERING_INTERVAL must be from 0 to 1000000 hours: -1.0"}),
        card_row("BedLayerThicknessNegative", "BED_LAYER_BEGIN\nTHICKNESS -0.2\n", 9,
                 {"  THICKNESS must be greater than 0 and at most 1000: -0.2"}, one_class),
        bad_input{"HardBottomDatasetLongerThanTheGrid",
                  "",
                  one_class + "HARDBOTTOM_DATASET bed.h5 Bed/Hard\n",
                  1,
                  {"ERROR: Dataset does not match the grid", "   File: bed.h5", "   Path: Bed/Hard",
                   "  Values in the dataset: 20", "  Cells in the grid: 12"},
                  bed_file({{"Bed/Hard", std::vector<float>(20, 3.0f)}})},
        bad_input{"WaveGridFarFromTheFlowGrid",
                  "",
                  "WAVE_SIM_FILE case.sim\nSTEERING_INTERVAL 1\n",
                  1,
                  {"ERROR: The wave grid does not cover the flow grid",
                   "  Wet flow cells inside the wave grid: 0 of 12",
                   "  Wave grid: x from 1000000.0 to 1000400.0, y from 0.0 to 300.0 (m)",
                   "  Flow grid: x from 50.0 to 350.0, y from 50.0 to 250.0 (m)"},
                  wave_inputs("1000000.0 0.0 0.0")},
        bad_input{"WaveGridOverHalfTheFlowGridWarns",
                  "",
                  "WAVE_SIM_FILE case.sim\nSTEERING_INTERVAL 1\n",
                  0,
                  {"WARNING: The wave grid leaves most wet flow cells outside it",
                   "  Wet flow cells inside the wave grid: 3 of 12",
                   "  Wave grid: x from 350.0 to 750.0, y from 0.0 to 300.0 (m)", ends},
                  wave_inputs("350.0 0.0 0.0")},
        bad_input{
            "WaveOptionsWithAWordInTheMiddle",
            "",
            "",
            1,
            {"ERROR: Options file case.opt, line 1: expected an integer for option 3 (ibre), found \"x\""},
            wave_inputs("0.0 0.0 0.0", "0 0 x 0 0\n0\n"),
            "",
            "case.sim"},

        // ---- messages that name what is wrong ----
        bad_input{"StandardDeviationWithoutAMedian",
                  "",
                  three_classes + "SEDIMENT_STANDARD_DEVIATION 1.5\n",
                  1,
                  {"ERROR: Bed layer 1: the composition D50_SIGMA needs a D50 dataset",
                   "  Give it on a D50_DATASET card (in the BED_LAYER_BEGIN block of the layer, or for every "
                   "layer)"}},
        bad_input{"WaveDatasetsOfACartesianGrid",
                  "",
                  "WAVE_HEIGHT_DATASET g.h5 Waves/Height\n",
                  1,
                  {"ERROR: The wave datasets lie in the grid's model-data file, and the grid file is not "
                   "one: g.cart",
                   "  WAVE_HEIGHT_DATASET Waves/Height"}}),
    [](const ::testing::TestParamInfo<bad_input>& info) { return info.param.name; });

namespace {

// Entry `index` (from 1) of the float array Restart/<name> of a hot-start
// file set to `value`.
void spoil_restart(const fs::path& file, const std::string& name, std::size_t index, float value) {
    const hid_t f = H5Fopen(file.string().c_str(), H5F_ACC_RDWR, H5P_DEFAULT);
    ASSERT_GE(f, 0) << file;
    const hid_t d = H5Dopen2(f, ("Restart/" + name).c_str(), H5P_DEFAULT);
    ASSERT_GE(d, 0) << name;
    const hid_t space = H5Dget_space(d);
    std::vector<float> v(static_cast<std::size_t>(H5Sget_simple_extent_npoints(space)));
    ASSERT_GE(H5Dread(d, H5T_NATIVE_FLOAT, H5S_ALL, H5S_ALL, H5P_DEFAULT, v.data()), 0);
    ASSERT_LE(index, v.size());
    v[index - 1] = value;
    ASSERT_GE(H5Dwrite(d, H5T_NATIVE_FLOAT, H5S_ALL, H5S_ALL, H5P_DEFAULT, v.data()), 0);
    H5Sclose(space);
    H5Dclose(d);
    H5Fclose(f);
}

class RestartValues : public program_fixture {
protected:
    RestartValues() : program_fixture("qel_restart_values_") {}
};

}  // namespace

// The running state a hot start takes back from its group "Restart" is
// checked before the run goes on from it: a level that is not a number would
// be carried into every level, a bed 3e38 m up would dry every cell, a
// fraction below 0 would take sediment that is not there. The file's
// datasets are sound; each spoiled array ends the run naming it, its cell
// and value.
TEST_F(RestartValues, ValuesNoStateCanHoldEndTheRunNamingArrayCellAndValue) {
    write("g.cart", sloping_cart());
    west_files(dir_);
    const std::string cards = base_cards + west_level + one_class;
    write("first.qecards", cards + "HOT_START_FILE hs.h5\nHOT_START_TIME 0.05\nEND_PARAMETERS\n");
    ASSERT_EQ(run("first.qecards", 20), 0);
    ASSERT_TRUE(fs::exists(dir_ / "hs.h5"));
    struct row {
        std::string array;
        std::size_t index;
        float value;
        std::vector<std::string> lines;
    };
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const std::vector<row> rows = {
        {"eta",
         3,
         nan,
         {"ERROR: Invalid water level (m) in the running state of hot start file: spoiled.h5",
          "  Array: Restart/eta, cell 3: NaN", "  The water level (m) must be from -10000 to 10000"}},
        {"zb",
         1,
         3.0e38f,
         {"ERROR: Invalid bed elevation (m) in the running state of hot start file: spoiled.h5",
          "  Array: Restart/zb, cell 1: 3.0E+38", "  The bed elevation (m) must be from -100000 to 100000"}},
        {"pbk_1",
         2,
         -1.0f,
         {"ERROR: Invalid bed fraction in the running state of hot start file: spoiled.h5",
          "  Array: Restart/pbk_1, cell 2, class 1: -1.0", "  The bed fraction must be from 0 to 1"}},
    };
    write("second.qecards", cards + "INITIAL_CONDITION_FILE spoiled.h5\nEND_PARAMETERS\n");
    for (const row& r : rows) {
        fs::copy_file(dir_ / "hs.h5", dir_ / "spoiled.h5", fs::copy_options::overwrite_existing);
        spoil_restart(dir_ / "spoiled.h5", r.array, r.index, r.value);
        EXPECT_EQ(run("second.qecards", 20), 1) << r.array;
        for (const std::string& l : r.lines) EXPECT_TRUE(has_line("stdout.txt", l)) << l;
    }
    // the state as written goes on
    fs::copy_file(dir_ / "hs.h5", dir_ / "spoiled.h5", fs::copy_options::overwrite_existing);
    EXPECT_EQ(run("second.qecards", 20), 0);
    EXPECT_TRUE(has_line("stdout.txt", "   Read the running state of the flow: spoiled.h5 (Restart)"));
}

}  // namespace qel::runtest::hardening
