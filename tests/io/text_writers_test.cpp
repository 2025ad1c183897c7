// ASCII datasets with their super and point files, time-series text files.
#include <cmath>
#include <limits>

#include "io/ascii_dataset_writers.hpp"
#include "control/time_calendar.hpp"
#include "io/ts_file_writers.hpp"
#include "output_fixture.hpp"

namespace qel::outtest {
namespace {

class AsciiWriters : public OutputTest {
protected:
    void SetUp() override {
        OutputTest::SetUp();
        prefix_ = path("inlet");
        g_.ncells = 2;
        g_.ncells_total = 3;
        g_.x = vec1<float>{10.0f, 20.0f, 30.0f};
        g_.y = vec1<float>{1.0f, 2.0f, 3.0f};
        g_.grid_origin = {1000.0, 5000.0};
        g_.grid_angle = 360.0f;
        env_ = dat_write_env{2, g_.grid_angle, 2456863.75, 0.0f};
    }
    std::string prefix_;
    grid_geom g_;
    dat_write_env env_;
};

TEST_F(AsciiWriters, SuperAndPointFiles) {
    g_.grid_angle = 0.0f;
    create_super_file(prefix_);
    write_xy_file(prefix_, "inlet", g_, dat_cell_count(g_, true));
    // the point file named from the super file's folder
    EXPECT_EQ(file_lines(prefix_ + "_sol.sup"), (Lines{"SUPER", "SCAT2D\t\"inlet.xy\""}));
    EXPECT_EQ(file_lines(prefix_ + ".xy"),
              (Lines{"SCAT2D", "BEGSET", "NAME  \"inlet\"", "ID 17255", "DELEV 0.0", "IXY      3",
                     "       3   1030.00000   5003.00000", "       2   1020.00000   5002.00000",
                     "       1   1010.00000   5001.00000", "ENDSET"}));
}

TEST_F(AsciiWriters, PointFileTurnsByTheGridAngle) {
    g_.grid_angle = 90.0f;
    write_xy_file(prefix_, "inlet", g_, 1);
    const Lines l = file_lines(prefix_ + ".xy");
    ASSERT_EQ(l.size(), 8u);
    EXPECT_EQ(l[6], "       1    999.00000   5010.00000");
}

TEST_F(AsciiWriters, ScalarDatasetGrowsOneStepPerWriteWithOneClosingLine) {
    create_super_file(prefix_);
    const vec1<float> v{0.5f, std::numeric_limits<float>::quiet_NaN(), 7.0f};
    write_dat_scalar(prefix_, "Water_Elevation", "wse", v, env_);
    env_.timehrs = 1.0f;
    write_dat_scalar(prefix_, "Water_Elevation", "wse", v, env_);
    EXPECT_EQ(file_lines(prefix_ + "_wse.dat"),
              (Lines{"DATASET", "OBJTYPE \"scat2d\"", "BEGSCL", "OBJID 17255", "ND      2", "NC      2",
                     "NAME \"Water_Elevation\"", "RT_JULIAN     2456863.750", "TIMEUNITS hours",
                     "TS 0       0.0000", " 5.00000E-01", "       -999.", "TS 0       1.0000", " 5.00000E-01",
                     "       -999.", "ENDDS"}));
    EXPECT_EQ(file_lines(prefix_ + "_sol.sup"),
              (Lines{"SUPER", "SCAT2D\t\"inlet.xy\"", "DATA    \"inlet_wse.dat\""}));
}

TEST_F(AsciiWriters, VectorDatasetInWorldAxes) {
    create_super_file(prefix_);
    env_.grid_angle = 90.0f;
    const float nan = std::numeric_limits<float>::quiet_NaN();
    write_dat_vector(prefix_, "Current_Velocity", "vel", vec1<float>{1.0f, nan}, vec1<float>{0.0f, 2.0f},
                     env_);
    const Lines l = file_lines(prefix_ + "_vel.dat");
    ASSERT_EQ(l.size(), 13u);
    EXPECT_EQ(l[2], "BEGVEC");
    // (1, 0) in grid axes points along the world y axis at 90 degrees.
    EXPECT_EQ(l[10].substr(12), "  1.00000E+00");
    EXPECT_NEAR(std::stod(l[10].substr(0, 12)), 0.0, 1e-6);
    EXPECT_EQ(l[11], "       -999.       -999.");
    // A NaN in the y component alone goes through the number form.
    env_.grid_angle = 360.0f;
    write_dat_vector(prefix_, "Current_Velocity", "vel", vec1<float>{1.0f, 2.0f}, vec1<float>{nan, 0.0f},
                     env_);
    EXPECT_NE(file_lines(prefix_ + "_vel.dat")[10].find("NaN"), std::string::npos);
}

// A dataset of the water carries -999 where no water is: a scalar and both
// components of a vector, the marker not turned with the vector; without
// the wet flags (a dataset of all cells) every cell keeps its value.
TEST_F(AsciiWriters, CellsWithoutWaterCarryTheMarker) {
    create_super_file(prefix_);
    env_.grid_angle = 30.0f;
    const vec1<int> wet{0, 1};
    env_.wet = &wet;
    write_dat_scalar(prefix_, "Total_Water_Depth", "h", vec1<float>{0.05f, 1.5f}, env_);
    write_dat_vector(prefix_, "Current_Velocity", "vel", vec1<float>{0.0f, 0.0f}, vec1<float>{0.0f, 1.0f},
                     env_);
    env_.wet = nullptr;
    write_dat_scalar(prefix_, "Depth", "dep", vec1<float>{2.0f, 3.0f}, env_);
    const Lines h = file_lines(prefix_ + "_h.dat"), vel = file_lines(prefix_ + "_vel.dat"),
                dep = file_lines(prefix_ + "_dep.dat");
    ASSERT_EQ(h.size(), 13u);
    EXPECT_EQ(Lines(h.begin() + 10, h.end()), (Lines{"-9.99000E+02", " 1.50000E+00", "ENDDS"}));
    ASSERT_EQ(vel.size(), 13u);
    EXPECT_EQ(vel[10], "-9.99000E+02 -9.99000E+02");
    // (0, 1) turned by 30 degrees: (-0.5, 0.866)
    EXPECT_NEAR(std::stod(vel[11].substr(0, 12)), -0.5, 1e-5);
    EXPECT_NEAR(std::stod(vel[11].substr(12)), 0.8660254, 1e-5);
    EXPECT_EQ(Lines(dep.begin() + 10, dep.end()), (Lines{" 2.00000E+00", " 3.00000E+00", "ENDDS"}));
}

// The first write of a dataset after time zero (hot start, late first
// output, debug dump) starts the file with its header and lists it.
TEST_F(AsciiWriters, FirstWriteAfterTimeZeroStartsTheFile) {
    env_.timehrs = 6.0f;
    write_dat_scalar(prefix_, "Depth", "depth", vec1<float>{1.0f, 2.0f}, env_);
    const Lines l = file_lines(prefix_ + "_depth.dat");
    ASSERT_EQ(l.size(), 13u);
    EXPECT_EQ(l[0], "DATASET");
    EXPECT_EQ(l[9], "TS 0       6.0000");
    EXPECT_EQ(l.back(), "ENDDS");
    EXPECT_EQ(file_lines(prefix_ + "_sol.sup"),
              (Lines{"SUPER", "SCAT2D\t\"inlet.xy\"", "DATA    \"inlet_depth.dat\""}));
}

TEST_F(AsciiWriters, UnwritableFolderStopsTheRun) {
    EXPECT_THROW(create_super_file(path("missing/inlet")), fatal);
}

using TsFiles = OutputTest;

TEST_F(TsFiles, HeaderAndRecordsAsTheReaderTakesThem) {
    const std::string f = path("Nest_bnd_wse.tsd");
    // 2008-02-29 06:00 as a single-precision day number.
    const float day = 39507.25f;
    create_ts_file(f, "Boundary WSE", "Unassigned", 3, 0, day);
    append_ts_file(f, 3600.0f, std::vector<float>{1.5f, -2.25f, 1.0e7f});
    EXPECT_EQ(
        file_lines(f),
        (Lines{"TIME_SERIES", "\"Boundary WSE\"  \"Unassigned\"       4       0  \"02/29/2008 06:00:00\"",
               "     3600.000      1.5000    -2.2500***********"}));
}

// The header's date stands to the second: 22:00 on the last day of 2019
// does not come out as 22:01:52 (the nearest single-precision day number).
TEST_F(TsFiles, HeaderDateIsTheStartToTheSecond) {
    for (const auto& c : {std::pair{julian_date(2019, 12, 31, 22, 0, 0), "12/31/2019 22:00:00"},
                          std::pair{julian_date(2020, 1, 1, 1, 2, 3), "01/01/2020 01:02:03"}}) {
        const std::string h = ts_header_line("Boundary WSE", "Unassigned", 1, 0, c.first);
        EXPECT_EQ(h, "\"Boundary WSE\"  \"Unassigned\"       2       0  \"" + std::string(c.second) + "\"");
    }
}

TEST_F(TsFiles, LongRecordsContinueOnLinesOfTheirOwn) {
    std::vector<float> v(10001, 0.5f);
    const std::string r = ts_record(60.0f, v);
    const auto nl = r.find('\n');
    ASSERT_NE(nl, std::string::npos);
    EXPECT_EQ(nl, 14u + 10000u * 11u);
    EXPECT_EQ(r.substr(nl + 1), "     0.5000");
}

TEST_F(TsFiles, AppendingToAMissingFileStopsTheRun) {
    EXPECT_THROW(append_ts_file(path("none.tsd"), 0.0f, std::vector<float>{1.0f}), fatal);
    const Lines log = file_lines(dir_ / "QEL_DIAG.txt");
    const Lines want{"ERROR: Could not find output file:", path("none.tsd")};
    EXPECT_NE(std::search(log.begin(), log.end(), want.begin(), want.end()), log.end());
}

}  // namespace
}  // namespace qel::outtest
