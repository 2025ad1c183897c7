// A run continued from its hot start is the run it continues: a coupled
// beach restarted on and between steering times, a sediment flume of one
// class and of three classes in layers and a small sediment mesh restarted
// mid-run end where the uninterrupted run ends. The files of a folder hold
// only the records of the runs that wrote them: a second cold run leaves its
// own, a hot-started run in the folder of the run it continues leaves the
// files of the uninterrupted run (and does so again when it is run again).
// Output times leave the clock alone.
#include <gtest/gtest.h>
#include <hdf5.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "program_fixture.hpp"
#include "salinity_string_file.hpp"

namespace {

namespace fs = std::filesystem;

// A dataset group of a model-data file: its times and its values, one row
// of `row` values per time.
struct stored {
    bool found = false;
    std::vector<double> times;
    std::vector<float> values;
    std::size_t row = 0;
    const float* at(std::size_t k) const { return values.data() + k * row; }
};

std::vector<float> read_floats(hid_t loc, const std::string& name, std::vector<hsize_t>& dims) {
    std::vector<float> v;
    hid_t d = H5Dopen2(loc, name.c_str(), H5P_DEFAULT);
    if (d < 0) return v;
    hid_t s = H5Dget_space(d);
    const int rank = H5Sget_simple_extent_ndims(s);
    dims.assign(static_cast<std::size_t>(std::max(rank, 0)), 0);
    H5Sget_simple_extent_dims(s, dims.data(), nullptr);
    v.assign(static_cast<std::size_t>(H5Sget_simple_extent_npoints(s)), 0.0f);
    if (H5Dread(d, H5T_NATIVE_FLOAT, H5S_ALL, H5S_ALL, H5P_DEFAULT, v.data()) < 0) v.clear();
    H5Sclose(s);
    H5Dclose(d);
    return v;
}

stored read_stored(const fs::path& file, const std::string& group) {
    stored r;
    H5Eset_auto2(H5E_DEFAULT, nullptr, nullptr);
    hid_t f = H5Fopen(file.string().c_str(), H5F_ACC_RDONLY, H5P_DEFAULT);
    if (f < 0) return r;
    hid_t g = H5Gopen2(f, group.c_str(), H5P_DEFAULT);
    if (g >= 0) {
        std::vector<hsize_t> dims;
        const std::vector<float> t = read_floats(g, "Times", dims);
        hid_t d = H5Dopen2(g, "Times", H5P_DEFAULT);
        r.times.assign(t.size(), 0.0);
        if (d >= 0) {
            H5Dread(d, H5T_NATIVE_DOUBLE, H5S_ALL, H5S_ALL, H5P_DEFAULT, r.times.data());
            H5Dclose(d);
        }
        r.values = read_floats(g, "Values", dims);
        r.found = !r.values.empty() && !r.times.empty();
        if (r.found) r.row = r.values.size() / r.times.size();
        H5Gclose(g);
    }
    H5Fclose(f);
    return r;
}

// An array of the group "Restart" of a hot-start file.
std::vector<float> restart_array(const fs::path& file, const std::string& name) {
    H5Eset_auto2(H5E_DEFAULT, nullptr, nullptr);
    std::vector<float> v;
    hid_t f = H5Fopen(file.string().c_str(), H5F_ACC_RDONLY, H5P_DEFAULT);
    if (f < 0) return v;
    hid_t g = H5Gopen2(f, "Restart", H5P_DEFAULT);
    if (g >= 0) {
        std::vector<hsize_t> dims;
        v = read_floats(g, name, dims);
        H5Gclose(g);
    }
    H5Fclose(f);
    return v;
}

float largest_difference(const std::vector<float>& a, const std::vector<float>& b) {
    EXPECT_EQ(a.size(), b.size());
    float d = 0.0f;
    for (std::size_t i = 0; i < std::min(a.size(), b.size()); ++i) d = std::max(d, std::fabs(a[i] - b[i]));
    return d;
}

float largest_value(const std::vector<float>& a) {
    float m = 0.0f;
    for (float x : a) m = std::max(m, std::fabs(x));
    return m;
}

// The rows of `b` against those of `a` at the same times: every time of b
// is one of a's; returns the largest difference.
float rows_difference(const stored& a, const stored& b) {
    EXPECT_TRUE(a.found && b.found);
    float d = 0.0f;
    for (std::size_t k = 0; k < b.times.size(); ++k) {
        const auto it = std::find(a.times.begin(), a.times.end(), b.times[k]);
        EXPECT_NE(it, a.times.end()) << "time " << b.times[k];
        if (it == a.times.end() || a.row != b.row) continue;
        const float* x = a.at(static_cast<std::size_t>(it - a.times.begin()));
        const float* y = b.at(k);
        for (std::size_t i = 0; i < a.row; ++i) d = std::max(d, std::fabs(x[i] - y[i]));
    }
    return d;
}

class RestartContinues : public qel::runtest::program_fixture {
protected:
    RestartContinues() : program_fixture("qel_restart_") {}

    // Files of a folder other than the card file, and whether two folders
    // hold the same ones: model-data files compared by h5diff, text files
    // byte by byte.
    std::vector<std::string> outputs(const fs::path& d) const {
        std::vector<std::string> names;
        for (const auto& e : fs::directory_iterator(d)) {
            const std::string n = e.path().filename().string();
            if (e.is_regular_file() && n.starts_with("flume") && n != "flume.qecards" && n != "flume.cart")
                names.push_back(n);
        }
        std::sort(names.begin(), names.end());
        return names;
    }
    static std::string text(const fs::path& p) {
        std::ifstream in(p, std::ios::binary);
        std::stringstream s;
        s << in.rdbuf();
        return s.str();
    }
    void expect_same_files(const fs::path& a, const fs::path& b) {
        const std::vector<std::string> names = outputs(a);
        EXPECT_EQ(names, outputs(b));
        EXPECT_GE(names.size(), 10u);
        for (const std::string& n : names) {
            if (n.ends_with(".h5")) {
                int code = 0;
                const std::string out = h5dump_diff(a / n, b / n, code);
                EXPECT_EQ(code, 0) << n << "\n" << out;
            } else {
                // the list files name the folder of each run, the save points
                // the minute their run began
                const auto here = [](std::string t, const fs::path& d) {
                    t = std::regex_replace(t, std::regex("CREATION_DATE[^\n]*"), "CREATION_DATE");
                    return std::regex_replace(t, std::regex(d.filename().string() + "/"), "");
                };
                EXPECT_EQ(here(text(a / n), a), here(text(b / n), b)) << n;
            }
        }
    }
    std::string h5dump_diff(const fs::path& a, const fs::path& b, int& code) const {
        return qel::testfiles::run_command("h5diff '" + a.string() + "' '" + b.string() + "' 2>&1", code);
    }
    // Every model-data file below folder a but the hot-start files (named
    // hs*.h5) equals the one of folder b, value for value (h5diff).
    void expect_same_model_data(const fs::path& a, const fs::path& b) {
        std::vector<fs::path> files;
        for (const auto& e : fs::recursive_directory_iterator(a)) {
            const std::string n = e.path().filename().string();
            if (e.is_regular_file() && n.ends_with(".h5") && !n.starts_with("hs"))
                files.push_back(fs::relative(e.path(), a));
        }
        EXPECT_GE(files.size(), 2u);
        for (const fs::path& f : files) {
            int code = 0;
            const std::string out = h5dump_diff(a / f, b / f, code);
            EXPECT_EQ(code, 0) << f << "\n" << out.substr(0, 2000);
        }
    }
    // The run of card file `cards` (its text) in folders with/ and without/,
    // each a copy of the files `inputs` of the scratch folder: with/ adds the
    // hot-start cards `hot`. Both must write the same outputs.
    void expect_hot_start_changes_nothing(const std::vector<std::string>& inputs, const std::string& cards,
                                          const std::string& hot, int timeout_s = 120) {
        for (const char* d : {"with", "without"}) {
            fs::create_directories(dir_ / d);
            for (const std::string& f : inputs) fs::copy(dir_ / f, dir_ / d / f, fs::copy_options::recursive);
        }
        std::string with = cards;
        with.replace(with.find("END_PARAMETERS"), 14, hot + "END_PARAMETERS");
        write("with/run.qecards", with);
        write("without/run.qecards", cards);
        ASSERT_EQ(run("with/run.qecards", timeout_s), 0) << (dir_ / "stdout.txt");
        ASSERT_TRUE(fs::exists(dir_ / "with/hs.h5"));
        ASSERT_EQ(run("without/run.qecards", timeout_s), 0) << (dir_ / "stdout.txt");
        expect_same_model_data(dir_ / "with", dir_ / "without");
    }
};

// ---- a coupled plane beach ----------------------------------------------------

// 1:40 beach, 40 x 6 cells of 3 m across and 25 m along the shore, from 3 m
// depth to dry land; waves from the west at 20 degrees, the wave model
// every quarter hour, the forcing ramped in over 0.75 h, the roller on.
class CoupledBeach : public RestartContinues {
protected:
    void SetUp() override {
        RestartContinues::SetUp();
        for (const auto& [name, text] : qel::runtest::small_wave_beach_files({1.0})) write(name, text);
    }
    void cards(const std::string& name, double hours, const std::string& more,
               const std::string& hot = "HOT_START_INTERVAL 0.1\n") {
        write(name, card_text(hours, more, hot));
    }
    static std::string card_text(double hours, const std::string& more, const std::string& hot) {
        std::ostringstream c;
        c << "QEL_VERSION 4.1\nGRID_FILE beach.cart\nHYDRO_TIMESTEP 10 sec\nDURATION_RUN " << hours
          << " hrs\nDURATION_RAMP 0.75 hrs\nDRYING_DEPTH 0.05\nWAVE_SIM_FILE waves/beach.sim\n"
          << "STEERING_INTERVAL 0.25 hrs\nBOTTOM_FRICTION_COEF_CONSTANT 0.01\nWAVE-CURRENT_MEAN_STRESS QUAD\n"
          << "ROLLER ON\nWAVE_MASS_FLUX ON\nROLLER_MASS_FLUX ON\n"
          << "BOUNDARY_BEGIN\nCELLSTRING beach.bid 1\nWSE_BEGIN\nWSE_CONSTANT 0.0\nEND\nBOUNDARY_END\n"
          << "CROSS-SHORE_CELLSTRING beach.bid 2\nCROSS-SHORE_CELLSTRING beach.bid 3\n"
          << hot << more << "END_PARAMETERS\n";
        return c.str();
    }
    int run_coupled(const std::string& card_file) { return run(card_file, 120); }
};

TEST_F(CoupledBeach, RestartOnAndBetweenSteeringTimesEndsAsTheWholeRunWithItsWaveRecords) {
    cards("whole.qecards", 2.0, "HOT_START_FILE whole_hs.h5\n");
    ASSERT_EQ(run_coupled("whole.qecards"), 0) << (dir_ / "stdout.txt");
    fs::copy_file(dir_ / "waves/beach_out.h5", dir_ / "whole_waves.h5");
    const stored wave_whole = read_stored(dir_ / "whole_waves.h5", "Dataset/Height");
    const std::vector<double> steering{0.0, 0.25, 0.5, 0.75, 1.0, 1.25, 1.5, 1.75, 2.0};
    ASSERT_EQ(wave_whole.times, steering);
    const stored eta_whole = read_stored(dir_ / "whole_hs.h5", "Datasets/Water_Elevation");
    const stored uv_whole = read_stored(dir_ / "whole_hs.h5", "Datasets/Current_Velocity");
    ASSERT_TRUE(eta_whole.found && uv_whole.found);
    EXPECT_GT(largest_value(eta_whole.values), 0.02f);  // the set-up on the beach
    EXPECT_GT(largest_value(uv_whole.values), 0.1f);    // the longshore current

    // 1.5 h is a steering time; 0.4 h lies inside the ramp, between two
    for (const double t : {1.5, 0.4}) {
        std::ostringstream first;
        first << "HOT_START_FILE half.h5\n";
        cards("first.qecards", t, first.str());
        ASSERT_EQ(run_coupled("first.qecards"), 0) << t;
        cards("second.qecards", 2.0, "INITIAL_CONDITION_FILE half.h5\nHOT_START_FILE second_hs.h5\n");
        ASSERT_EQ(run_coupled("second.qecards"), 0) << t << ": " << (dir_ / "stdout.txt");

        const float eta =
            rows_difference(eta_whole, read_stored(dir_ / "second_hs.h5", "Datasets/Water_Elevation"));
        const float uv =
            rows_difference(uv_whole, read_stored(dir_ / "second_hs.h5", "Datasets/Current_Velocity"));
        std::printf("[coupled restart at %.2f h] at 2 h: level %.3g m, current %.3g m/s\n", t, eta, uv);
        EXPECT_LE(eta, 1.0e-5f) << t;
        EXPECT_LE(uv, 1.0e-5f) << t;
        // the steering's state at 2 h, its record counter and the index of
        // the last wave run among them, is that of the whole run
        const std::vector<float> scalars = restart_array(dir_ / "whole_hs.h5", "steer_scalars");
        ASSERT_GE(scalars.size(), 7u);
        EXPECT_EQ(scalars[5], 9.0f);  // the ninth wave run, at 2 h
        EXPECT_EQ(restart_array(dir_ / "second_hs.h5", "steer_scalars"), scalars) << t;
        // the wave runs keep the schedule of the whole run, and the wave file
        // holds its records, the roller's with them
        for (const char* name : {"Height", "Water_Level", "Roller_Energy"}) {
            const stored w = read_stored(dir_ / "waves/beach_out.h5", std::string("Dataset/") + name);
            EXPECT_EQ(w.times, steering) << t << " " << name;
            const float d =
                rows_difference(read_stored(dir_ / "whole_waves.h5", std::string("Dataset/") + name), w);
            std::printf("[coupled restart at %.2f h] wave file %s: %.3g\n", t, name, d);
            EXPECT_LE(d, 1.0e-5f * std::max(1.0f, largest_value(w.values))) << t << " " << name;
        }
    }
}

// Writing a hot start leaves the run alone: the coupled beach, with and
// without sediment, writes the same outputs with a hot start half-way as
// without one.
TEST_F(CoupledBeach, WritingAHotStartChangesNoOutput) {
    const std::string out = "TIME_LIST_1 1 0.0 0.5 0.05\nWSE_OUT_TIMES_LIST 1\nVEL_OUT_TIMES_LIST 1\n";
    const std::string sed = "CALC_SEDIMENT_TRANSPORT ON\nSEDIMENT_GRAIN_SIZE 0.2\nSED_OUT_TIMES_LIST 1\n";
    for (const std::string& more : {out, out + sed}) {
        SCOPED_TRACE(more);
        fs::remove_all(dir_ / "with");
        fs::remove_all(dir_ / "without");
        expect_hot_start_changes_nothing({"beach.cart", "beach.bid", "waves"}, card_text(0.5, more, ""),
                                         "HOT_START_TIME 0.25\nHOT_START_FILE hs.h5\n");
    }
}

// ---- a sediment flume ---------------------------------------------------------

// 40 x 3 cells of 10 m, 2 m deep, 60 m^3/s through it (1 m/s), 0.2 mm sand
// (or three classes in two layers), the morphology accelerated tenfold.
struct flume_case {
    const char* name;
    std::string sediment;
};

class FlumeRuns : public RestartContinues {
protected:
    void flume(const fs::path& folder) {
        write((folder / "flume.cart").string(), qel::runtest::channel_cart(40, 3, 10.0f, 2.0f));
        write((folder / "str.bid").string(), "2\n3\n1 41 81\n3\n40 80 120\n");
    }
    static std::string cards(double hours, const std::string& sediment, const std::string& more) {
        std::ostringstream c;
        c << "QEL_VERSION 4.1\nGRID_FILE flume.cart\nHYDRO_TIMESTEP 60 sec\nDURATION_RUN " << hours
          << " hrs\nDURATION_RAMP 0.5 hrs\nMANNINGS_N_CONSTANT 0.02\n"
          << "BOUNDARY_BEGIN\nCELLSTRING str.bid 1\nFLUX_BEGIN\nFLUX_UNITS "
             "CUBIC_METERS_PER_SECOND_PER_BOUNDARY\n"
          << "FLUX_VALUE 60\nEND\nBOUNDARY_END\n"
          << "BOUNDARY_BEGIN\nCELLSTRING str.bid 2\nWSE_BEGIN\nWSE_CONSTANT 0.0\nEND\nBOUNDARY_END\n"
          << "CALC_SEDIMENT_TRANSPORT ON\n"
          << sediment << "TRANSPORT_FORMULA LUND-VARL\nMORPH_ACCEL_FACTOR 10\n"
          << "TIME_LIST_1 1 0.0 4.0 0.5\nWSE_OUT_TIMES_LIST 1\nVEL_OUT_TIMES_LIST 1\nSED_OUT_TIMES_LIST 1\n"
          << "MORPH_OUT_TIMES_LIST 1\nHOT_START_INTERVAL 2\n"
          << more << "END_PARAMETERS\n";
        return c.str();
    }
};

class SedimentFlume : public FlumeRuns, public testing::WithParamInterface<flume_case> {};

const std::string one_class = "SEDIMENT_GRAIN_SIZE 0.2\n";
const std::string three_classes =
    "SEDIMENT_SIZE_CLASS_DIAMETERS 3 0.1 0.2 0.4\n"
    "BED_LAYER_BEGIN\nLAYER 1\nTHICKNESS 0.1\nFRACTIONS 3 0.3 0.5 0.2\nBED_LAYER_END\n"
    "BED_LAYER_BEGIN\nLAYER 2\nTHICKNESS 0.5\nFRACTIONS 3 0.1 0.5 0.4\nBED_LAYER_END\n"
    "BEDCOMP_OUT_TIMES_LIST 1\n";

TEST_P(SedimentFlume, RestartAtTwoHoursOfFourEndsAsTheWholeRun) {
    const flume_case& c = GetParam();
    flume("");
    write("whole.qecards", cards(4.0, c.sediment, "HOT_START_FILE whole_hs.h5\n"));
    write("first.qecards", cards(2.0, c.sediment, "HOT_START_FILE half.h5\n"));
    write("second.qecards",
          cards(4.0, c.sediment, "INITIAL_CONDITION_FILE half.h5\nHOT_START_FILE second_hs.h5\n"));
    for (const char* f : {"whole.qecards", "first.qecards", "second.qecards"})
        ASSERT_EQ(run(f), 0) << f << ": " << (dir_ / "stdout.txt");

    // the bed, the concentrations and the bed fractions at 4 h, as the runs
    // keep them per cell
    const std::vector<float> zb = restart_array(dir_ / "whole_hs.h5", "zb");
    ASSERT_FALSE(zb.empty());
    float change = 0.0f;
    for (std::size_t i = 0; i < 120; ++i) change = std::max(change, std::fabs(zb[i] + 2.0f));
    EXPECT_GT(change, 0.01f);  // the bed has moved
    const float dz = largest_difference(zb, restart_array(dir_ / "second_hs.h5", "zb"));
    const std::vector<float> ctk = restart_array(dir_ / "whole_hs.h5", "Ctk");
    const float dc = largest_difference(ctk, restart_array(dir_ / "second_hs.h5", "Ctk"));
    float dp = 0.0f;
    for (const char* p : {"pbk_1", "pbk_2"}) {
        const std::vector<float> a = restart_array(dir_ / "whole_hs.h5", p);
        if (!a.empty()) dp = std::max(dp, largest_difference(a, restart_array(dir_ / "second_hs.h5", p)));
    }
    std::printf(
        "[%s flume restart] at 4 h: bed %.3g m of a change of %.3g m, concentration %.3g kg/m3, "
        "fraction %.3g\n",
        c.name, dz, change, dc, dp);
    EXPECT_LE(dz, 1.0e-6f * change);
    EXPECT_LE(dc, 1.0e-6f * largest_value(ctk));
    EXPECT_LE(dp, 1.0e-6f);

    // the restarted run writes its records from 2 h on, that of 2 h once and
    // as the whole run has it
    const stored whole = read_stored(dir_ / "whole_sed.h5", "Simulation/Concentration");
    const stored second = read_stored(dir_ / "second_sed.h5", "Simulation/Concentration");
    EXPECT_EQ(second.times, (std::vector<double>{2.0, 2.5, 3.0, 3.5, 4.0}));
    EXPECT_LE(rows_difference(whole, second), 1.0e-6f * largest_value(whole.values));
}

// The balance table of the continued run goes on from the sums and the
// start load of the run it continues: its last cumulative and net rows are
// those of the whole run.
TEST_P(SedimentFlume, BalanceRowsOfTheContinuedRunAreThoseOfTheWholeRun) {
    const flume_case& c = GetParam();
    flume("");
    const std::string balance = "GLOBAL_SEDIMENT_BALANCE ON\n";
    write("whole.qecards", cards(4.0, c.sediment, balance + "HOT_START_FILE whole_hs.h5\n"));
    write("first.qecards", cards(2.0, c.sediment, balance + "HOT_START_FILE half.h5\n"));
    write("second.qecards",
          cards(4.0, c.sediment, balance + "INITIAL_CONDITION_FILE half.h5\nHOT_START_FILE second_hs.h5\n"));
    // the last row of each kind in a run's log
    const auto last_rows = [&] {
        std::map<std::string, std::string> rows;
        for (const std::string& l : lines("QEL_DIAG.txt"))
            for (const char* kind : {" Cumulative", " Cummulative_", " Net "})
                if (l.starts_with(kind)) rows[l.substr(0, 15)] = l;
        return rows;
    };
    ASSERT_EQ(run("whole.qecards"), 0) << (dir_ / "stdout.txt");
    const std::map<std::string, std::string> whole = last_rows();
    ASSERT_EQ(run("first.qecards"), 0) << (dir_ / "stdout.txt");
    ASSERT_EQ(run("second.qecards"), 0) << (dir_ / "stdout.txt");
    const std::map<std::string, std::string> second = last_rows();
    ASSERT_FALSE(whole.empty());
    EXPECT_EQ(second, whole);
    // the headings say which span each balance covers: the sediment table's
    // sums go on from the whole run's start, the water balance begins at
    // the hot start
    EXPECT_GT(count("QEL_DIAG.txt", " Sediment Balance Volumes, m^3 (Including Morphologic Acceleration Factor); "
                                    "Cumulative and Net rows since the cold start of the runs this one continues"),
              0);
    EXPECT_EQ(count("QEL_DIAG.txt", " Water balance of the run from its hot start at 2 h (m^3):"), 1);
    EXPECT_EQ(count("QEL_DIAG.txt", " Water balance of the run (m^3):"), 0);
}

INSTANTIATE_TEST_SUITE_P(Classes, SedimentFlume,
                         testing::Values(flume_case{"OneClass", one_class},
                                         flume_case{"ThreeClassesInLayers", three_classes}),
                         [](const testing::TestParamInfo<flume_case>& i) {
                             return std::string(i.param.name);
                         });

// A hot start every half hour (AUTO_HOT_START_INTERVAL) leaves the flume's
// outputs as they are without one, with one class and with three in layers.
TEST_P(SedimentFlume, HotStartsEveryHalfHourChangeNoOutput) {
    flume("");
    std::string c = cards(2.0, GetParam().sediment, "");
    c = std::regex_replace(c, std::regex("HOT_START_INTERVAL 2\n"), "");
    expect_hot_start_changes_nothing({"flume.cart", "str.bid"}, c,
                                     "AUTO_HOT_START_INTERVAL 0.5\nHOT_START_FILE hs.h5\n");
}

// The clock a hot start keeps holds the step of the run that wrote it; a
// continuation given another time step steps with its own.
TEST_F(SedimentFlume, ContinuationWithAnotherTimeStepStepsWithItsOwn) {
    flume("");
    write("first.qecards", cards(2.0, one_class, "HOT_START_FILE half.h5\n"));
    ASSERT_EQ(run("first.qecards"), 0);
    write("second.qecards", std::regex_replace(cards(2.5, one_class, "INITIAL_CONDITION_FILE half.h5\n"),
                                               std::regex("HYDRO_TIMESTEP 60 sec"), "HYDRO_TIMESTEP 30 sec"));
    ASSERT_EQ(run("second.qecards"), 0);
    EXPECT_EQ(count("QEL_DIAG.txt", "ntime=       1,  dt=  30.000, time= 7.23000E+03"), 1);
}

// ---- a small sediment mesh ----------------------------------------------------

// The three-class inlet example of examples/inlet-sed, its mesh written into
// the scratch folder.
class SedimentMesh : public RestartContinues {
protected:
    std::string example_cards() {
        const fs::path root = (fs::path(QEL_FIXTURES) / "../..").lexically_normal();
        int code = 0;
        const std::string out =
            qel::testfiles::make_inlet_mesh(dir_ / "inlet.2dm", code);
        EXPECT_EQ(code, 0) << out;
        std::ifstream in(root / "examples/inlet-sed/inlet_sed3.qecards");
        std::stringstream t;
        t << in.rdbuf();
        return t.str();
    }
};

TEST_F(SedimentMesh, OfThreeClassesRestartedMidRunEndsAsTheWholeRun) {
    const std::string t = example_cards();
    const auto cards = [&](const char* hours, const std::string& more) {
        const std::string c = std::regex_replace(t, std::regex("DURATION_RUN [^\n]*"),
                                                 std::string("DURATION_RUN ") + hours + " hrs");
        return std::regex_replace(c, std::regex("END_PARAMETERS"),
                                  "HOT_START_INTERVAL 1\n" + more + "END_PARAMETERS");
    };
    write("whole.qecards", cards("2.0", "HOT_START_FILE whole_hs.h5\n"));
    write("first.qecards", cards("1.0", "HOT_START_FILE half.h5\n"));
    write("second.qecards", cards("2.0", "INITIAL_CONDITION_FILE half.h5\nHOT_START_FILE second_hs.h5\n"));
    for (const char* f : {"whole.qecards", "first.qecards", "second.qecards"})
        ASSERT_EQ(run(f, 120), 0) << f << ": " << (dir_ / "stdout.txt");

    const std::vector<float> zb = restart_array(dir_ / "whole_hs.h5", "zb"),
                             zb1 = restart_array(dir_ / "half.h5", "zb");
    ASSERT_EQ(zb.size(), zb1.size());
    const float change = largest_difference(zb, zb1);  // the bed change of the second hour
    EXPECT_GT(change, 1.0e-4f);
    const float dz = largest_difference(zb, restart_array(dir_ / "second_hs.h5", "zb"));
    const std::vector<float> ctk = restart_array(dir_ / "whole_hs.h5", "Ctk");
    const float dc = largest_difference(ctk, restart_array(dir_ / "second_hs.h5", "Ctk"));
    float dp = 0.0f;
    for (const char* p : {"pbk_1", "pbk_2"})
        dp = std::max(dp, largest_difference(restart_array(dir_ / "whole_hs.h5", p),
                                             restart_array(dir_ / "second_hs.h5", p)));
    std::printf(
        "[mesh restart] at 2 h: bed %.3g m of a change of %.3g m, concentration %.3g kg/m3, fraction %.3g\n",
        dz, change, dc, dp);
    EXPECT_LE(dz, 1.0e-6f * change);
    EXPECT_LE(dc, 1.0e-6f * largest_value(ctk));
    EXPECT_LE(dp, 1.0e-6f);
}

// The three-class inlet without waves writes the same outputs with a hot
// start half-way through its first hour as without one.
TEST_F(SedimentMesh, WritingAHotStartChangesNoOutput) {
    const std::string c =
        std::regex_replace(example_cards(), std::regex("DURATION_RUN [^\n]*"), "DURATION_RUN 1.0 hrs");
    expect_hot_start_changes_nothing(
        {"inlet.2dm"}, std::regex_replace(c, std::regex("TIME_LIST_1 [^\n]*"), "TIME_LIST_1 1 0.0 1.0 0.25"),
        "HOT_START_TIME 0.5\nHOT_START_FILE hs.h5\n");
}

// Flow and sediment statistics over the first two hours of the inlet, with
// the run continued from its hot start at 1 h in a folder of its own
// (parts/) and, from a copy of that hot start without the statistics arrays
// of its running state, as a file of an older run would be, in another
// (older/). The continued run's statistics file equals the whole run's
// value for value: its sums went on from the cells' own, not from the
// nodes'. From the older file the run warns once and goes on from the node
// values averaged onto the cells, which blurs its maxima.
TEST_F(SedimentMesh, StatisticsOfARunContinuedFromItsHotStartAreThoseOfTheWholeRun) {
    const std::string t = example_cards();
    const auto cards = [&](const char* hours, const std::string& more) {
        std::string c = std::regex_replace(t, std::regex("DURATION_RUN [^\n]*"),
                                           std::string("DURATION_RUN ") + hours + " hrs");
        c = std::regex_replace(c, std::regex("TIME_LIST_1 [^\n]*"), "TIME_LIST_1 1 0.0 2.0 1.0");
        return std::regex_replace(c, std::regex("END_PARAMETERS"),
                                  "HOT_START_TIME 1\nFLOW_STATISTICS 0 2 0.25\nSEDIMENT_STATISTICS 0 2 "
                                  "0.25\n" +
                                      more + "END_PARAMETERS");
    };
    for (const char* d : {"whole", "parts", "older"}) {
        fs::create_directories(dir_ / d);
        fs::copy_file(dir_ / "inlet.2dm", dir_ / d / "inlet.2dm");
    }
    write("whole/run.qecards", cards("2.0", "HOT_START_FILE hs.h5\n"));
    ASSERT_EQ(run("whole/run.qecards", 120), 0) << (dir_ / "stdout.txt");
    write("parts/run.qecards", cards("1.0", "HOT_START_FILE half.h5\n"));
    ASSERT_EQ(run("parts/run.qecards", 120), 0) << (dir_ / "stdout.txt");
    const std::string continued = cards("2.0", "INITIAL_CONDITION_FILE half.h5\nHOT_START_FILE hs.h5\n");
    write("parts/run.qecards", continued);
    ASSERT_EQ(run("parts/run.qecards", 120), 0) << (dir_ / "stdout.txt");
    EXPECT_EQ(count("stdout.txt",
                    "WARNING: The hot start file holds no running statistics per cell: parts/half.h5"),
              0);
    int code = 0;
    std::string out = h5dump_diff(dir_ / "whole/run_stat.h5", dir_ / "parts/run_stat.h5", code);
    EXPECT_EQ(code, 0) << out.substr(0, 2000);
    // the statistics of the second hour are not those of the first
    const stored wl = read_stored(dir_ / "whole/run_stat.h5", "Simulation/Water_Level_Max");
    ASSERT_TRUE(wl.found);
    EXPECT_GT(largest_value(wl.values), 0.1f);

    // A hot start without the per-cell sums, as older runs wrote it.
    fs::copy_file(dir_ / "parts/half.h5", dir_ / "older/half.h5");
    {
        H5Eset_auto2(H5E_DEFAULT, nullptr, nullptr);
        const hid_t f = H5Fopen((dir_ / "older/half.h5").string().c_str(), H5F_ACC_RDWR, H5P_DEFAULT);
        ASSERT_GE(f, 0);
        const hid_t g = H5Gopen2(f, "Restart", H5P_DEFAULT);
        ASSERT_GE(g, 0);
        std::vector<std::string> names;
        H5Literate(
            g, H5_INDEX_NAME, H5_ITER_INC, nullptr,
            [](hid_t, const char* name, const H5L_info_t*, void* data) -> herr_t {
                if (std::string(name).starts_with("stat_"))
                    static_cast<std::vector<std::string>*>(data)->emplace_back(name);
                return 0;
            },
            &names);
        EXPECT_GE(names.size(), 28u + 8u);  // every sum of the flow and sediment groups
        for (const std::string& n : names) EXPECT_GE(H5Ldelete(g, n.c_str(), H5P_DEFAULT), 0) << n;
        H5Gclose(g);
        H5Fclose(f);
    }
    write("older/run.qecards", continued);
    ASSERT_EQ(run("older/run.qecards", 120), 0) << (dir_ / "stdout.txt");
    EXPECT_EQ(count("stdout.txt",
                    "WARNING: The hot start file holds no running statistics per cell: older/half.h5"),
              1)
        << (dir_ / "stdout.txt");
    EXPECT_EQ(count("stdout.txt", "  Statistics groups: flow, sediment"), 1);
    out = h5dump_diff(dir_ / "whole/run_stat.h5", dir_ / "older/run_stat.h5", code);
    EXPECT_NE(code, 0) << "the node values averaged onto the cells left the statistics as they were";
}

// ---- the files of a folder ----------------------------------------------------

// A second cold run in the folder of a first one, with other friction,
// leaves the files a run in an empty folder leaves: model-data files, text
// series and ASCII dataset files (whose first step comes after the start).
TEST_F(SedimentFlume, SecondColdRunInTheFolderLeavesOnlyItsOwnRecords) {
    flume("");
    flume("fresh");
    const auto with = [](const char* n) {
        std::string c =
            cards(2.0, one_class,
                  "ELEV_OBS_CELLS_BEGIN\n5\n45\nEND\nGLOBAL_SUPER_FILES ON\nFLOW_STATISTICS 0 2 1\n");
        c = std::regex_replace(c, std::regex("TIME_LIST_1 [^\n]*"), "TIME_LIST_1 1 0.5 2.0 0.5");
        return std::regex_replace(c, std::regex("MANNINGS_N_CONSTANT 0.02"),
                                  std::string("MANNINGS_N_CONSTANT ") + n);
    };
    write("flume.qecards", with("0.02"));
    ASSERT_EQ(run("flume.qecards"), 0);
    const stored first = read_stored(dir_ / "flume_vel.h5", "Simulation/Current_Velocity");
    write("flume.qecards", with("0.04"));
    ASSERT_EQ(run("flume.qecards"), 0);
    write("fresh/flume.qecards", with("0.04"));
    ASSERT_EQ(run("fresh/flume.qecards"), 0);
    expect_same_files(dir_, dir_ / "fresh");
    const stored again = read_stored(dir_ / "flume_vel.h5", "Simulation/Current_Velocity");
    EXPECT_EQ(again.times, (std::vector<double>{0.5, 1.0, 1.5, 2.0}));
    EXPECT_GT(rows_difference(first, again), 0.01f);  // the friction made a difference
}

// The folder of a run continued from the hot start of its first part holds
// the files the uninterrupted run leaves in its own: model-data, text series,
// point, Tecplot, ASCII dataset and statistics files. Run again, the
// continued run leaves them so again.
TEST_F(SedimentFlume, HotStartedRunInItsParentsFolderLeavesTheFilesOfTheWholeRun) {
    flume("whole");
    flume("parts");
    const std::string outputs =
        "ELEV_OBS_CELLS_BEGIN\n5\n45\nEND\n"
        "SAVE_POINT_BEGIN\nNAME \"mid\"\nCOORDINATES 205 15\nGROUPS FLOW SED\nEND\n"
        "GLOBAL_TECPLOT_FILES ON\nGLOBAL_SUPER_FILES ON\nFLOW_STATISTICS 0 4 1\nSEDIMENT_STATISTICS 0 4 1\n";
    write("whole/flume.qecards", cards(4.0, three_classes, "HOT_START_FILE hs.h5\n" + outputs));
    ASSERT_EQ(run("whole/flume.qecards"), 0);
    write("parts/flume.qecards", cards(2.0, three_classes, "HOT_START_FILE half.h5\n" + outputs));
    ASSERT_EQ(run("parts/flume.qecards"), 0);
    write("parts/flume.qecards",
          cards(4.0, three_classes, "INITIAL_CONDITION_FILE half.h5\nHOT_START_FILE hs.h5\n" + outputs));
    // the model-data files do not grow from one continuation to the next:
    // each holds about what the uninterrupted run's holds (the copy that
    // drops the later records lays the kept ones out anew)
    for (int k = 0; k < 2; ++k) {
        ASSERT_EQ(run("parts/flume.qecards"), 0) << (dir_ / "stdout.txt");
        expect_same_files(dir_ / "whole", dir_ / "parts");
        for (const std::string& n : RestartContinues::outputs(dir_ / "whole")) {
            if (!n.ends_with(".h5")) continue;
            const std::uintmax_t whole = fs::file_size(dir_ / "whole" / n),
                                 parts = fs::file_size(dir_ / "parts" / n);
            std::printf("[continued %d time%s] %s: %ju bytes, the whole run's %ju\n", k + 1, k ? "s" : "",
                        n.c_str(), parts, whole);
            EXPECT_LE(parts, whole + whole / 50) << n << " continued " << k + 1;
        }
    }
}

// The datasets of the statistics file of a folder's flume run, by name.
std::vector<std::string> stat_datasets(const fs::path& file) {
    std::vector<std::string> names;
    H5Eset_auto2(H5E_DEFAULT, nullptr, nullptr);
    hid_t f = H5Fopen(file.string().c_str(), H5F_ACC_RDONLY, H5P_DEFAULT);
    if (f < 0) return names;
    hid_t g = H5Gopen2(f, "Simulation", H5P_DEFAULT);
    if (g >= 0) {
        hsize_t idx = 0;
        H5Literate(
            g, H5_INDEX_NAME, H5_ITER_INC, &idx,
            [](hid_t, const char* name, const H5L_info_t*, void* data) -> herr_t {
                static_cast<std::vector<std::string>*>(data)->emplace_back(name);
                return 0;
            },
            &names);
        H5Gclose(g);
    }
    H5Fclose(f);
    return names;
}

// Statistics windows of the flow and sediment groups against a 4 h run
// continued from the hot start of its first part at 3 h: windows that end
// at the restart time, before it and across it. The continued run in its
// parent's folder leaves the statistics file of the whole run, dataset by
// dataset, and does so again when run again; run in another folder from the
// same hot start, it writes the windows that end at its start time or later
// as the whole run has them. A run restarted at 2 h 10 min, a time that
// single-precision hours do not hold, takes the sample of its start time
// once.
struct stat_case {
    const char* name;
    const char* restart;  // hot-start time of the first part
    std::string stats;
    std::vector<std::string> elsewhere;  // first datasets of the groups a run elsewhere writes
};

void PrintTo(const stat_case& c, std::ostream* os) {
    *os << c.name;
}

class FlumeStatistics : public FlumeRuns, public testing::WithParamInterface<stat_case> {
protected:
    // The last lines a run wrote on the console.
    std::string said() const {
        const std::string t = text(dir_ / "stdout.txt");
        return t.substr(t.size() > 2000 ? t.size() - 2000 : 0);
    }
};

TEST_P(FlumeStatistics, ContinuedRunLeavesTheStatisticsOfTheWholeRun) {
    const stat_case& c = GetParam();
    const std::string more = "ELEV_OBS_CELLS_BEGIN\n5\n45\nEND\nGLOBAL_SUPER_FILES ON\n" + c.stats;
    // every run writes its hot starts at the same times, each of which makes
    // the next solve factor its systems afresh
    const std::string hot = std::string("HOT_START_INTERVAL 1\nHOT_START_TIME ") + c.restart + "\n";
    const auto with = [&](const char* duration, const std::string& files) {
        const std::string t =
            std::regex_replace(cards(4.0, one_class, more), std::regex("DURATION_RUN [^\n]*"),
                               std::string("DURATION_RUN ") + duration);
        return std::regex_replace(t, std::regex("HOT_START_INTERVAL 2\n"), hot + files);
    };
    for (const char* d : {"whole", "parts", "elsewhere"}) flume(d);
    write("whole/flume.qecards", with("4 hrs", "HOT_START_FILE flume_hs.h5\n"));
    ASSERT_EQ(run("whole/flume.qecards"), 0) << said();
    write("parts/flume.qecards", with(c.restart, "HOT_START_FILE half.h5\n"));
    ASSERT_EQ(run("parts/flume.qecards"), 0) << said();
    fs::copy_file(dir_ / "parts/half.h5", dir_ / "elsewhere/half.h5");
    const std::string continued =
        with("4 hrs", "INITIAL_CONDITION_FILE half.h5\nHOT_START_FILE flume_hs.h5\n");
    write("parts/flume.qecards", continued);
    write("elsewhere/flume.qecards", continued);

    const std::vector<std::string> names = stat_datasets(dir_ / "whole/flume_stat.h5");
    EXPECT_EQ(names.size(), 28u + 7u);  // flow and sediment
    for (int k = 0; k < 2; ++k) {
        ASSERT_EQ(run("parts/flume.qecards"), 0) << said();
        EXPECT_EQ(stat_datasets(dir_ / "parts/flume_stat.h5"), names);
        for (const std::string& n : names) {
            const stored a = read_stored(dir_ / "whole/flume_stat.h5", "Simulation/" + n);
            const stored b = read_stored(dir_ / "parts/flume_stat.h5", "Simulation/" + n);
            EXPECT_EQ(a.times.size(), 2u) << n;
            EXPECT_EQ(b.times, a.times) << n;
            EXPECT_EQ(largest_difference(b.values, a.values), 0.0f) << n;
        }
        // and every other file, the hot start at the end with its running
        // sums included
        expect_same_files(dir_ / "whole", dir_ / "parts");
    }

    ASSERT_EQ(run("elsewhere/flume.qecards"), 0) << said();
    const std::vector<std::string> there = stat_datasets(dir_ / "elsewhere/flume_stat.h5");
    for (const std::string& n : c.elsewhere)
        EXPECT_NE(std::find(there.begin(), there.end(), n), there.end()) << n;
    for (const std::string& n : there) {
        const stored a = read_stored(dir_ / "whole/flume_stat.h5", "Simulation/" + n);
        const stored b = read_stored(dir_ / "elsewhere/flume_stat.h5", "Simulation/" + n);
        EXPECT_EQ(b.times, a.times) << n;
        EXPECT_EQ(largest_difference(b.values, a.values), 0.0f) << n;
    }
}

INSTANTIATE_TEST_SUITE_P(
    Windows, FlumeStatistics,
    testing::Values(stat_case{"AllEndAtTheRestart",
                              "3 hrs",
                              "FLOW_STATISTICS 1.0 3.0 0.5\nSEDIMENT_STATISTICS 1.0 3.0 0.5\n",
                              {"Current_Max", "Ones"}},
                    stat_case{"BeforeAndAcrossTheRestart",
                              "3 hrs",
                              "FLOW_STATISTICS 0.5 2.0 0.5\nSEDIMENT_STATISTICS 2.0 4.0 0.5\n",
                              {"Ones"}},
                    stat_case{"AcrossAndAtTheRestart",
                              "3 hrs",
                              "FLOW_STATISTICS 2.0 4.0 0.5\nSEDIMENT_STATISTICS 0 3 1\n",
                              {"Current_Max", "Ones"}},
                    stat_case{"AcrossARestartBetweenHours",
                              "130 min",
                              "FLOW_STATISTICS 120 180 10 min\nSEDIMENT_STATISTICS 0 130 10 min\n",
                              {"Current_Max", "Ones"}}),
    [](const testing::TestParamInfo<stat_case>& i) { return std::string(i.param.name); });

// ---- output times and the clock -------------------------------------------------

TEST_F(SedimentFlume, FiveMinuteOutputOverSixHoursOfThirtySecondStepsTakes720StepsAnd73Records) {
    flume("");
    std::string c = cards(6.0, one_class, "");
    c = std::regex_replace(c, std::regex("HYDRO_TIMESTEP 60 sec"), "HYDRO_TIMESTEP 30 sec");
    c = std::regex_replace(c, std::regex("CALC_SEDIMENT_TRANSPORT ON"), "CALC_SEDIMENT_TRANSPORT OFF");
    c = std::regex_replace(c, std::regex("TIME_LIST_1 [^\n]*"), "TIME_LIST_1 1 0 6 0.08333333");
    write("clock.qecards", c);
    ASSERT_EQ(run("clock.qecards"), 0);
    long steps = 0;
    std::string last;
    for (const auto& l : lines("QEL_DIAG.txt"))
        if (l.starts_with("ntime=")) {
            ++steps;
            last = l;
        }
    EXPECT_EQ(steps, 720);
    EXPECT_EQ(last, "ntime=     720,  dt=  30.000, time= 2.16000E+04");
    const stored eta = read_stored(dir_ / "clock_wse.h5", "Simulation/Water_Elevation");
    ASSERT_EQ(eta.times.size(), 73u);
    for (std::size_t k = 0; k < 73; ++k)
        EXPECT_EQ(eta.times[k], static_cast<double>(static_cast<float>(static_cast<double>(k) * 0.08333333)))
            << k;
}

// ---- a lagoon behind a barrier with structures ---------------------------------

// 16 x 5 cells of 50 m: a lagoon 1.5 m deep (columns 1 to 7), a barrier of
// land 3 m high (column 8) and a sea 3 m deep (columns 9 to 16) under a
// tide of 0.4 m and 2 h period at its east side. The barrier's rows hold,
// by the case, a box culvert joining the lagoon and the sea with jets at
// both ends (row 1), a weir with its crest at -0.3 m (row 2), an EBB gate
// facing the sea (row 3) and a rubble mound (row 4); a row without its
// structure is land. With salt, the water starts at 35 ppt and the sea
// brings in 30 ppt.
struct lagoon_case {
    const char* name;
    bool culvert, weir, gate, mound;
    bool salt = false;
};

class StructureLagoon : public RestartContinues, public testing::WithParamInterface<lagoon_case> {
protected:
    static constexpr int nx = 16, ny = 5;
    void lagoon(const lagoon_case& c) {
        std::ostringstream cart, bid;
        cart << "GRID_NUMBER_CELLS_X " << nx << "\nGRID_NUMBER_CELLS_Y " << ny
             << "\nGRID_RESOLUTION_X_BEGIN\n";
        for (int i = 0; i < nx; ++i) cart << "50\n";
        cart << "GRID_RESOLUTION_X_END\nGRID_RESOLUTION_Y_BEGIN\n";
        for (int j = 0; j < ny; ++j) cart << "50\n";
        cart << "GRID_RESOLUTION_Y_END\nGRID_DEPTHS_BEGIN\n";
        const bool open_row[ny] = {false, c.weir, c.gate, c.mound, false};
        for (int j = 0; j < ny; ++j)
            for (int i = 1; i <= nx; ++i) {
                if (i < 8)
                    cart << "1.5\n";
                else if (i > 8)
                    cart << "3\n";
                else if (!open_row[j])
                    cart << "-3\n";
                else
                    cart << (j == 1 ? "0.3\n" : "1.5\n");
            }
        cart << "GRID_DEPTHS_END\nGRID_ACTIVITY_BEGIN\n";
        for (int k = 0; k < nx * ny; ++k) cart << "1\n";
        cart << "GRID_ACTIVITY_END\n";
        write("lagoon.cart", cart.str());
        bid << "1\n" << ny << "\n";
        for (int j = 0; j < ny; ++j) bid << nx * (j + 1) << " ";
        write("sea.bid", bid.str() + "\n");
        if (c.salt) {
            std::vector<int> sea;
            for (int j = 1; j <= ny; ++j) sea.push_back(nx * j);
            qel::runtest::write_salinity_string(dir_ / "sea.h5", "Sea", sea, {0.0f, 100.0f}, {-5.0f, -5.0f});
        }
    }
    static std::string structures(const lagoon_case& c) {
        std::string s;
        if (c.culvert)
            s += "CULVERT_BEGIN\nNUMBER_CULVERTS 1\nTYPE BOX\nCELLS 7 9\nWIDTH 3\nHEIGHT 1\nLENGTH 50\n"
                 "INVERT_ELEVATIONS -1.2 -1.2\nOUTFLOW_ANGLES 180 0\nCULVERT_END\n";
        if (c.weir)
            s += "WEIR_BEGIN\nNUMBER_WEIRS 1\nNUM_CELL_WEIRS 1\nCELLS 24\nDISTRIBUTION_COEFFICIENT 1\n"
                 "ORIENTATION 2\nTYPE 1\nFLOW_COEFFICIENT 0.5 0.5\nCREST_ELEVATION -0.3\nMETH 1\nWEIR_END\n";
        if (c.gate)
            s += "TIDE_GATE_BEGIN\nNUMBER_TIDE_GATE 1\nNUM_CELL_TIDE_GATE 1\nCELLS 40\n"
                 "DISTRIBUTION_COEFFICIENT 1\nORIENTATION 2\nFLOW_COEFFICIENT 0.8 0.8\nOPEN_HEIGHT 0.5\n"
                 "BOTTOM_ELEVATION -1.5\nMETH 1\nSCHEDULE_BEGIN\nOPERATION_TYPE EBB\nNUM_CONTROL_ELEMENT 0\n"
                 "SCHEDULE_END\nTIDE_GATE_END\n";
        if (c.mound) s += "RUBBLE_MOUND 1 1 56 0.3 0.4 1\n";
        return s;
    }
    static std::string cards(double hours, const lagoon_case& c, const std::string& more) {
        std::ostringstream t;
        t << "QEL_VERSION 4.1\nGRID_FILE lagoon.cart\nHYDRO_TIMESTEP 30 sec\nDURATION_RUN " << hours
          << " hrs\nDURATION_RAMP 0.25 hrs\nMANNINGS_N_CONSTANT 0.025\n"
          << (c.salt ? "CALC_SALINITY ON\nSALINITY_IC_CONSTANT 35\n" : "") << "BOUNDARY_BEGIN\nCELLSTRING "
          << (c.salt ? "sea.h5 Sea" : "sea.bid 1")
          << "\nHARMONIC_BEGIN\nHARMONIC 180 0.4 0\nEND\nBOUNDARY_END\n"
          << structures(c) << "HOT_START_INTERVAL 1\n"
          << more << "END_PARAMETERS\n";
        return t.str();
    }
};

// Continued from its hot start at 1 h, the lagoon with each kind of
// structure, and with all four, ends at 2 h in the state of the
// uninterrupted run, value for value: the culvert's discharge and barrel
// velocity, which the next step starts from, go on with the run.
TEST_P(StructureLagoon, ContinuedFromItsHotStartEndsBitForBitAsTheWholeRun) {
    const lagoon_case& c = GetParam();
    lagoon(c);
    write("whole.qecards", cards(2.0, c, "HOT_START_FILE whole_hs.h5\n"));
    write("first.qecards", cards(1.0, c, "HOT_START_FILE half.h5\n"));
    write("second.qecards", cards(2.0, c, "INITIAL_CONDITION_FILE half.h5\nHOT_START_FILE second_hs.h5\n"));
    for (const char* f : {"whole.qecards", "first.qecards", "second.qecards"})
        ASSERT_EQ(run(f), 0) << f << ": " << (dir_ / "stdout.txt");
    // the hot start read the structures' state: nothing of it was left
    for (const std::string& l : lines("stdout.txt")) EXPECT_EQ(l.find("is not read"), std::string::npos) << l;

    // the lagoon's level moved with the tide through its structure
    const std::vector<float> p = restart_array(dir_ / "whole_hs.h5", "p");
    ASSERT_EQ(p.size() >= static_cast<std::size_t>(nx * ny), true);
    const std::vector<float> p_half = restart_array(dir_ / "half.h5", "p");
    ASSERT_EQ(p_half.size(), p.size());
    EXPECT_GT(std::fabs(p[2 * nx + 1] - p_half[2 * nx + 1]) / 9.81f, 0.003f);
    if (c.salt) {
        // the sea's fresher water came in: the salt moved
        const std::vector<float> sal = restart_array(dir_ / "whole_hs.h5", "sal");
        ASSERT_FALSE(sal.empty());
        EXPECT_LT(*std::min_element(sal.begin(), sal.begin() + nx * ny), 34.0f);
    }
    float worst = 0.0f;
    std::string where;
    for (const char* name : {"p", "u", "v", "flux", "cv_q", "cv_vel", "sal"}) {
        const std::vector<float> a = restart_array(dir_ / "whole_hs.h5", name);
        if ((std::string(name).starts_with("cv_") && !c.culvert) || (std::string(name) == "sal" && !c.salt))
            continue;
        ASSERT_FALSE(a.empty()) << name;
        const float d = largest_difference(a, restart_array(dir_ / "second_hs.h5", name));
        std::printf("[lagoon %s restart] at 2 h: %s differs by %.3g\n", c.name, name, d);
        if (d > worst) worst = d, where = name;
    }
    EXPECT_EQ(worst, 0.0f) << where;
}

// A hot start written before the file kept the culverts' state still starts
// the run: the run says what it does not find and what it uses instead (no
// discharge, as at a cold start), and ends close to the whole run.
TEST_F(StructureLagoon, HotStartWithoutTheCulvertStateIsReadAndSaysSo) {
    const lagoon_case c{"Culvert", true, false, false, false};
    lagoon(c);
    write("whole.qecards", cards(2.0, c, "HOT_START_FILE whole_hs.h5\n"));
    write("first.qecards", cards(1.0, c, "HOT_START_FILE half.h5\n"));
    write("second.qecards", cards(2.0, c, "INITIAL_CONDITION_FILE half.h5\nHOT_START_FILE second_hs.h5\n"));
    ASSERT_EQ(run("whole.qecards"), 0) << (dir_ / "stdout.txt");
    ASSERT_EQ(run("first.qecards"), 0) << (dir_ / "stdout.txt");
    {
        // the file as an older run wrote it
        hid_t f = H5Fopen((dir_ / "half.h5").string().c_str(), H5F_ACC_RDWR, H5P_DEFAULT);
        ASSERT_GE(f, 0);
        EXPECT_GE(H5Ldelete(f, "Restart/cv_q", H5P_DEFAULT), 0);
        EXPECT_GE(H5Ldelete(f, "Restart/cv_vel", H5P_DEFAULT), 0);
        H5Fclose(f);
    }
    ASSERT_EQ(run("second.qecards"), 0) << (dir_ / "stdout.txt");
    const std::string file = "half.h5";
    EXPECT_TRUE(has_line("stdout.txt",
                         "WARNING: Part of the running state of hot start file " + file + " is not read"));
    for (const char* name : {"cv_q", "cv_vel"})
        EXPECT_TRUE(has_line("stdout.txt", std::string("  Restart/") + name + ": not in the file")) << name;
    EXPECT_TRUE(
        has_line("stdout.txt",
                 "    The run uses culvert discharges and barrel velocities of 0, from which its first step "
                 "relaxes the discharge as a cold start does"));
    const std::vector<float> whole = restart_array(dir_ / "whole_hs.h5", "p");
    const float dp = largest_difference(whole, restart_array(dir_ / "second_hs.h5", "p"));
    std::printf("[lagoon culvert restart without its state] at 2 h: level differs by %.3g m\n", dp / 9.81f);
    EXPECT_GT(dp, 0.0f);
    EXPECT_LT(dp / 9.81f, 1.0e-3f);
}

INSTANTIATE_TEST_SUITE_P(Structures, StructureLagoon,
                         testing::Values(lagoon_case{"Culvert", true, false, false, false},
                                         lagoon_case{"Weir", false, true, false, false},
                                         lagoon_case{"EbbGate", false, false, true, false},
                                         lagoon_case{"RubbleMound", false, false, false, true},
                                         lagoon_case{"AllFour", true, true, true, true},
                                         lagoon_case{"AllFourWithSalt", true, true, true, true, true}),
                         [](const testing::TestParamInfo<lagoon_case>& i) {
                             return std::string(i.param.name);
                         });

}  // namespace
