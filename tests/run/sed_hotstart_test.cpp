// Hot start of a run with sediment on a mesh (the one-class sediment inlet
// example on the small inlet of scripts/make_inlet_2dm.py): a run started
// from the hot start of 12 h ends the day with the bed and the
// concentrations of the uninterrupted run, and its hourly bed change
// measured from the same start bed. The datasets of a mesh's hot-start
// file hold node values; the run goes on from the cell values.
#include <gtest/gtest.h>
#include <hdf5.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "program_fixture.hpp"

namespace {

namespace fs = std::filesystem;

// The float array `name` of the group "Restart" of a hot-start file, and
// the group's time; empty when it cannot be read.
std::vector<float> restart_array(const fs::path& file, const std::string& name, double& time) {
    std::vector<float> v;
    hid_t f = H5Fopen(file.string().c_str(), H5F_ACC_RDONLY, H5P_DEFAULT);
    if (f < 0) return v;
    hid_t g = H5Gopen2(f, "Restart", H5P_DEFAULT);
    if (g >= 0) {
        if (H5Aexists(g, "Time") > 0) {
            hid_t a = H5Aopen(g, "Time", H5P_DEFAULT);
            H5Aread(a, H5T_NATIVE_DOUBLE, &time);
            H5Aclose(a);
        }
        hid_t d = H5Dopen2(g, name.c_str(), H5P_DEFAULT);
        if (d >= 0) {
            hid_t s = H5Dget_space(d);
            const hssize_t n = H5Sget_simple_extent_npoints(s);
            v.assign(static_cast<std::size_t>(n), 0.0f);
            if (H5Dread(d, H5T_NATIVE_FLOAT, H5S_ALL, H5S_ALL, H5P_DEFAULT, v.data()) < 0) v.clear();
            H5Sclose(s);
            H5Dclose(d);
        }
        H5Gclose(g);
    }
    H5Fclose(f);
    return v;
}

// The last record of the dataset `path` (times x values) of an output
// file; empty when it cannot be read.
std::vector<float> last_record(const fs::path& file, const std::string& path) {
    std::vector<float> v;
    hid_t f = H5Fopen(file.string().c_str(), H5F_ACC_RDONLY, H5P_DEFAULT);
    if (f < 0) return v;
    hid_t d = H5Dopen2(f, path.c_str(), H5P_DEFAULT);
    if (d >= 0) {
        hid_t s = H5Dget_space(d);
        hsize_t dims[2] = {0, 0};
        if (H5Sget_simple_extent_ndims(s) == 2 && H5Sget_simple_extent_dims(s, dims, nullptr) == 2 && dims[0] > 0) {
            hsize_t start[2] = {dims[0] - 1, 0}, count[2] = {1, dims[1]};
            H5Sselect_hyperslab(s, H5S_SELECT_SET, start, nullptr, count, nullptr);
            hid_t mem = H5Screate_simple(2, count, nullptr);
            v.assign(static_cast<std::size_t>(dims[1]), 0.0f);
            if (H5Dread(d, H5T_NATIVE_FLOAT, mem, s, H5P_DEFAULT, v.data()) < 0) v.clear();
            H5Sclose(mem);
        }
        H5Sclose(s);
        H5Dclose(d);
    }
    H5Fclose(f);
    return v;
}

class SedHotStart : public qel::runtest::program_fixture {
protected:
    SedHotStart() : program_fixture("qel_sed_hotstart_") {}
    static fs::path root() { return (fs::path(QEL_FIXTURES) / "../..").lexically_normal(); }
    // The example's one-class cards with `more` before their end, the run
    // ending at `hours`.
    void cards(const std::string& name, const std::string& more, const char* hours) {
        std::ifstream in(root() / "examples/inlet-sed/inlet_sed.qecards");
        std::stringstream t;
        t << in.rdbuf();
        std::string c = std::regex_replace(t.str(), std::regex("DURATION_RUN [^\n]*"),
                                           std::string("DURATION_RUN ") + hours + " hrs");
        c = std::regex_replace(c, std::regex("END_PARAMETERS"), more + "END_PARAMETERS");
        write(name, c);
    }
};

TEST_F(SedHotStart, RunFromNoonEndsTheDayWithTheBedAndLoadOfTheWholeRun) {
    int code = 0;
    const std::string out = qel::testfiles::make_inlet_mesh(dir_ / "inlet.2dm", code);
    ASSERT_EQ(code, 0) << out;
    cards("whole.qecards", "HOT_START_INTERVAL 12\nHOT_START_FILE whole_end.h5\n", "24.0");
    cards("half.qecards", "HOT_START_TIME 12\nHOT_START_FILE noon.h5\n", "12.0");
    cards("second.qecards",
          "INITIAL_CONDITION_FILE noon.h5\nHOT_START_INTERVAL 12\nHOT_START_FILE second_end.h5\n", "24.0");
    for (const char* c : {"whole.qecards", "half.qecards", "second.qecards"})
        ASSERT_EQ(run(c, 120), 0) << c << ": see " << (dir_ / "stdout.txt");
    EXPECT_EQ(count("QEL_DIAG.txt", "*** Hot Start Initialization Complete ***"), 1);

    double t1 = 0.0, t2 = 0.0;
    const auto zb1 = restart_array(dir_ / "whole_end.h5", "zb", t1);
    const auto zb2 = restart_array(dir_ / "second_end.h5", "zb", t2);
    const auto zb0 = restart_array(dir_ / "noon.h5", "zb", t2);
    EXPECT_DOUBLE_EQ(t1, 24.0);
    ASSERT_FALSE(zb1.empty());
    ASSERT_EQ(zb1.size(), zb2.size());
    ASSERT_EQ(zb1.size(), zb0.size());
    double moved = 0.0;
    for (std::size_t i = 0; i < zb1.size(); ++i) {
        EXPECT_NEAR(zb2[i], zb1[i], 1.0e-3) << "cell " << i + 1;
        moved = std::max(moved, static_cast<double>(std::fabs(zb1[i] - zb0[i])));
    }
    // The afternoon moved the bed by more than the tolerance
    EXPECT_GT(moved, 0.01);

    const auto c1 = restart_array(dir_ / "whole_end.h5", "Ctk", t1);
    const auto c2 = restart_array(dir_ / "second_end.h5", "Ctk", t2);
    ASSERT_FALSE(c1.empty());
    ASSERT_EQ(c1.size(), c2.size());
    const float cmax = *std::max_element(c1.begin(), c1.end());
    ASSERT_GT(cmax, 0.0f);
    for (std::size_t i = 0; i < c1.size(); ++i)
        EXPECT_NEAR(c2[i], c1[i], 0.01f * std::max(c1[i], 1.0e-3f * cmax)) << "cell " << i + 1;

    // The hourly bed change of the restarted run is measured from the same
    // start bed as the whole run's: their last records agree at every node
    const auto m1 = last_record(dir_ / "whole_morph.h5", "Simulation/Morphology_Change/Values");
    const auto m2 = last_record(dir_ / "second_morph.h5", "Simulation/Morphology_Change/Values");
    ASSERT_FALSE(m1.empty());
    ASSERT_EQ(m1.size(), m2.size());
    for (std::size_t k = 0; k < m1.size(); ++k) EXPECT_NEAR(m2[k], m1[k], 1.0e-3) << "node " << k + 1;
    EXPECT_GT(*std::max_element(m1.begin(), m1.end()), 0.01f);
}

}  // namespace
