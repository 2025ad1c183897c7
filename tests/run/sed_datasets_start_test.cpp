// A run with sediment started from a hot-start file's datasets alone (its
// group "Restart" removed, as a file of an older version or of another
// program holds them). One run goes on past the hot start it writes; a
// second starts from that file without its running state. The second
// starts from the sediment the file holds: the record of its start time
// shows the file's concentrations (not 0) with their capacities and
// transport, the water holds the file's load (the total-load correction of
// the restored flow, not its start value), so that its first steps move the
// bed as the whole run's do; with three classes it takes the file's bed
// fractions and concentrations, and its D50 and D90 follow from them.
#include <gtest/gtest.h>
#include <hdf5.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "h5_record.hpp"
#include "program_fixture.hpp"

namespace {

namespace fs = std::filesystem;
using qel::runtest::record;

// The last step of the dataset Datasets/<name> of a hot-start file.
std::vector<float> file_dataset(const fs::path& file, const std::string& name) {
    qel::runtest::h5_records r = qel::runtest::all_records(file, "Datasets/" + name);
    return r.v.empty() ? std::vector<float>{} : r.v.back();
}

double sum_of(const std::vector<float>& v) {
    double s = 0.0;
    for (float x : v)
        if (x > -900.0f) s += x;
    return s;
}

// Largest difference of two records at a value both hold (-999: none).
float largest_difference(const std::vector<float>& a, const std::vector<float>& b) {
    float d = 0.0f;
    for (std::size_t k = 0; k < std::min(a.size(), b.size()); ++k)
        if (a[k] > -900.0f && b[k] > -900.0f) d = std::max(d, std::fabs(a[k] - b[k]));
    return d;
}

float largest(const std::vector<float>& a) {
    float m = 0.0f;
    for (float x : a)
        if (x > -900.0f) m = std::max(m, std::fabs(x));
    return m;
}

class SedDatasetsStart : public qel::runtest::program_fixture {
protected:
    SedDatasetsStart() : program_fixture("qel_sed_ds_start_") {}

    // The file `from` as `to` without its group "Restart".
    void datasets_only(const std::string& from, const std::string& to) {
        fs::copy_file(dir_ / from, dir_ / to);
        const hid_t f = H5Fopen((dir_ / to).string().c_str(), H5F_ACC_RDWR, H5P_DEFAULT);
        ASSERT_GE(f, 0);
        ASSERT_GE(H5Ldelete(f, "Restart", H5P_DEFAULT), 0);
        H5Fclose(f);
    }
};

// A channel of 20 x 3 cells of 50 m, 1.5 m deep, closed but for its west
// column, where the level follows a tide of 0.5 m and 1 h: the flood and
// ebb stir sand of 0.15 mm (or three classes 0.1, 0.15, 0.3 mm in two
// layers). Steps of 180 s, a record every step (0.05 h).
std::string channel_cards(const std::string& sand, const std::string& more) {
    return "GRID_FILE g.cart\nHYDRO_TIMESTEP 180 sec\nDURATION_RUN 0.65 hrs\nMANNINGS_N_CONSTANT 0.025\n"
           "BOUNDARY_BEGIN\nCELLSTRING w.bid 1\nWSE_BEGIN\nWSE_CURVE tide.xys\nWSE_END\nBOUNDARY_END\n"
           "CALC_SEDIMENT_TRANSPORT ON\n" +
           sand +
           "MORPH_ACCEL_FACTOR 10\nTIME_LIST_1 1 0.0 2.0 0.05\nWSE_OUT_TIMES_LIST 1\nVEL_OUT_TIMES_LIST 1\n"
           "SED_OUT_TIMES_LIST 1\nMORPH_OUT_TIMES_LIST 1\n" +
           more + "END_PARAMETERS\n";
}

struct sand_case {
    const char* name;
    std::string sand;
    bool graded;
};

void PrintTo(const sand_case& c, std::ostream* os) {
    *os << c.name;
}

class SedDatasetsChannel : public SedDatasetsStart, public ::testing::WithParamInterface<sand_case> {};

// On a Cartesian grid the datasets hold every cell's value: the record of
// the start time equals the file's concentrations and the whole run's
// capacities and transport, and the first three steps follow the whole run
// (the bed within 2 % of its change since the hot start, the concentrations
// within 1 % of their largest).
TEST_P(SedDatasetsChannel, StartsFromTheFilesSedimentAndFollowsTheWholeRun) {
    const sand_case c = GetParam();
    write("g.cart", qel::runtest::channel_cart(20, 3, 50.0f, 1.5f));
    write("w.bid", "1\n3\n1\n21\n41\n");
    std::string tide = "XYS 1 41\n";
    for (int k = 0; k <= 40; ++k) {
        const double t = 0.05 * k;
        tide += std::to_string(t) + " " + std::to_string(0.5 * std::sin(2.0 * M_PI * t)) + "\n";
    }
    write("tide.xys", tide);
    write("whole.qecards", channel_cards(c.sand, "HOT_START_TIME 0.5\nHOT_START_FILE hs.h5\n"));
    ASSERT_EQ(run("whole.qecards", 60), 0) << (dir_ / "stdout.txt");
    datasets_only("hs.h5", "ds.h5");
    write("second.qecards", channel_cards(c.sand, "INITIAL_CONDITION_FILE ds.h5\n"));
    ASSERT_EQ(run("second.qecards", 60), 0) << (dir_ / "stdout.txt");
    const fs::path whole = dir_ / "whole_sol.h5", second = dir_ / "second_sol.h5";

    // the start: the file's concentrations at every cell, the capacities
    // and transport of the whole run (within what a graded bed's supply
    // limit takes off a capacity)
    const auto c0 = record(second, "Simulation/Concentration", 0.5);
    const auto w0 = record(whole, "Simulation/Concentration", 0.5);
    ASSERT_EQ(c0.size(), 60u);
    ASSERT_EQ(w0.size(), c0.size());
    ASSERT_GT(largest(w0), 0.05f);
    if (!c.graded) {
        const auto in_file = file_dataset(dir_ / "ds.h5", "Concentration");
        ASSERT_EQ(in_file.size(), c0.size());
        for (std::size_t k = 0; k < c0.size(); ++k) EXPECT_EQ(c0[k], in_file[k]) << "cell " << k + 1;
    }
    for (std::size_t k = 0; k < c0.size(); ++k) EXPECT_EQ(c0[k], w0[k]) << "cell " << k + 1;
    for (const char* name : {"Simulation/Capacity", "Simulation/Total_Sediment_Transport"}) {
        const auto a = record(second, name, 0.5), b = record(whole, name, 0.5);
        ASSERT_EQ(a.size(), b.size()) << name;
        EXPECT_LE(largest_difference(a, b), 0.01f * largest(b)) << name;
    }
    if (c.graded) {
        // D50 and D90 of the file's sorted bed, not of the cold start's
        for (const char* name : {"Simulation/D50", "Simulation/D90"}) {
            const auto a = record(second, name, 0.5), b = record(whole, name, 0.5);
            ASSERT_EQ(a.size(), b.size()) << name;
            EXPECT_GT(largest_difference(b, record(whole, name, 0.0)), 1.0e-3f) << name << " has not sorted";
            EXPECT_EQ(largest_difference(a, b), 0.0f) << name;
        }
        EXPECT_TRUE(has_line("stdout.txt",
                             "Read bed fractions: Datasets/Fraction_01 (1) ... Datasets/Fraction_03 (1)"));
        EXPECT_TRUE(has_line(
            "stdout.txt",
            "Read sediment concentrations: Datasets/Concentration_01 ... Datasets/Concentration_03"));
    }
    // the first steps: the load of the water is the file's, so that it is
    // neither dropped on the bed nor taken up
    for (const double t : {0.55, 0.6, 0.65}) {
        const auto zw = record(whole, "Simulation/Depth", t), zs = record(second, "Simulation/Depth", t);
        const float moved = largest_difference(zw, record(whole, "Simulation/Depth", 0.5));
        ASSERT_GT(moved, 1.0e-3f) << t;
        EXPECT_LE(largest_difference(zs, zw), 0.02f * moved) << "bed at " << t << " h";
        const auto cw = record(whole, "Simulation/Concentration", t);
        EXPECT_LE(largest_difference(record(second, "Simulation/Concentration", t), cw), 0.01f * largest(cw))
            << "concentration at " << t << " h";
    }
}

INSTANTIATE_TEST_SUITE_P(
    Sand, SedDatasetsChannel,
    ::testing::Values(sand_case{"OneClass", "SEDIMENT_GRAIN_SIZE 0.15\n", false},
                      sand_case{
                          "ThreeClasses",
                          "SEDIMENT_SIZE_CLASS_DIAMETERS 3 0.1 0.15 0.3\nBEDCOMP_OUT_TIMES_LIST 1\n"
                          "BED_LAYER_BEGIN\nLAYER 1\nTHICKNESS 0.2\nFRACTIONS 3 0.3 0.5 0.2\nBED_LAYER_END\n"
                          "BED_LAYER_BEGIN\nLAYER 2\nTHICKNESS 0.5\nFRACTIONS 3 0.1 0.5 0.4\nBED_LAYER_END\n",
                          true}),
    [](const ::testing::TestParamInfo<sand_case>& info) { return std::string(info.param.name); });

// On the mesh of the sediment inlet example (scripts/make_inlet_2dm.py,
// examples/inlet-sed/inlet_sed.qecards) from 3 h: the file's node values
// pass through the cells and back, so the load of the start record is the
// file's in sum, and the first steps move the bed as the whole run's do
// (the largest change of a step within a factor of 2 of the whole run's).
TEST_F(SedDatasetsStart, OnAMeshTheFirstStepsMoveTheBedAsTheWholeRun) {
    const fs::path root = (fs::path(QEL_FIXTURES) / "../..").lexically_normal();
    int code = 0;
    const std::string out =
        qel::testfiles::make_inlet_mesh(dir_ / "inlet.2dm", code);
    ASSERT_EQ(code, 0) << out;
    std::ifstream in(root / "examples/inlet-sed/inlet_sed.qecards");
    std::stringstream t;
    t << in.rdbuf();
    const auto cards = [&](const std::string& more) {
        std::string c =
            std::regex_replace(t.str(), std::regex("DURATION_RUN [^\n]*"), "DURATION_RUN 3.15 hrs");
        c = std::regex_replace(c, std::regex("TIME_LIST_1 [^\n]*"), "TIME_LIST_1 1 0.0 24.0 0.05");
        return std::regex_replace(c, std::regex("END_PARAMETERS"), more + "END_PARAMETERS");
    };
    write("whole.qecards", cards("HOT_START_TIME 3\nHOT_START_FILE hs.h5\n"));
    ASSERT_EQ(run("whole.qecards", 120), 0) << (dir_ / "stdout.txt");
    datasets_only("hs.h5", "ds.h5");
    write("second.qecards", cards("INITIAL_CONDITION_FILE ds.h5\n"));
    ASSERT_EQ(run("second.qecards", 120), 0) << (dir_ / "stdout.txt");

    const auto c0 = record(dir_ / "second_sed.h5", "Simulation/Concentration", 3.0);
    const auto w0 = record(dir_ / "whole_sed.h5", "Simulation/Concentration", 3.0);
    ASSERT_FALSE(w0.empty());
    ASSERT_EQ(c0.size(), w0.size());
    ASSERT_GT(sum_of(w0), 0.0);
    EXPECT_NEAR(sum_of(c0), sum_of(w0), 0.05 * sum_of(w0));
    for (const double t : {3.05, 3.1, 3.15}) {
        const auto step = [&](const std::string& run) {
            const fs::path f = dir_ / (run + "_morph.h5");
            return largest_difference(record(f, "Simulation/Depth", t),
                                      record(f, "Simulation/Depth", t - 0.05));
        };
        const float whole = step("whole"), second = step("second");
        ASSERT_GT(whole, 0.0f) << t;
        EXPECT_LT(second, 2.0f * whole) << "step to " << t << " h";
        EXPECT_GT(second, 0.5f * whole) << "step to " << t << " h";
    }
}

}  // namespace
