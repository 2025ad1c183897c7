#include "grid/proj_convert.hpp"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <filesystem>
#include <string>
#include <vector>

#include "control/messages.hpp"
#include "cs2cs_runner.hpp"
#include "grid/gctp_adapter.hpp"
#include "grid_test_support.hpp"

namespace qel {
namespace {

using test::fatal_text;

constexpr int nad27 = 0, nad83 = 1, local_datum = 2;
constexpr int geographic = 0, utm = 1, state_plane = 2, mercator = 5;
constexpr int feet = 1, meters = 2, degrees = 4;

proj_record rec(int datum, int system, int zone, int units) {
    proj_record p;
    p.hdatum = datum;
    p.hsystem = system;
    p.hzone = zone;
    p.hunits = units;
    return p;
}

// Messages go to a log in a fresh folder, removed afterwards.
class ProjConvert : public testing::Test {
protected:
    void SetUp() override {
        dir_ = test::fresh_temp_dir("proj_convert");
        diag_set_file((dir_ / "QEL_DIAG.txt").string());
    }
    void TearDown() override {
        diag_set_file("QEL_DIAG.txt");
        std::error_code ec;
        std::filesystem::remove_all(dir_, ec);
    }
    std::filesystem::path dir_;
};

TEST_F(ProjConvert, GeographicToUtmGivesTheKnownCoordinatesInSinglePrecision) {
    std::vector<float> x = {-81.0f, -80.0f}, y = {30.0f, 30.0f};
    EXPECT_EQ(proj_convert(rec(nad83, geographic, 0, degrees), rec(nad83, utm, 17, meters), x, y, 30.0f), 0);
    EXPECT_EQ(x[0], 500000.0f);
    EXPECT_EQ(y[0], 3318785.25f);  // 3318785.35 in single precision
    EXPECT_NEAR(x[1], 596450.15, 0.04);
    EXPECT_NEAR(y[1], 3319206.22, 0.13);
    // and back, within single-precision accuracy
    EXPECT_EQ(proj_convert(rec(nad83, utm, 17, meters), rec(nad83, geographic, 0, degrees), x, y, 30.0f), 0);
    EXPECT_NEAR(x[0], -81.0, 1e-5);
    EXPECT_NEAR(y[0], 30.0, 1e-5);
    EXPECT_NEAR(x[1], -80.0, 1e-5);
    EXPECT_NEAR(y[1], 30.0, 1e-5);
}

// Zone 17 and zone 18 describe different coordinates: the points move, to
// where a direct conversion into zone 18 puts them.
TEST_F(ProjConvert, RecordsDifferingOnlyInZoneAreConverted) {
    for (int datum : {nad83, nad27}) {
        SCOPED_TRACE("datum " + std::to_string(datum));
        std::vector<float> x = {-78.5f}, y = {35.0f};
        std::vector<float> x18 = x, y18 = y;
        ASSERT_EQ(proj_convert(rec(datum, geographic, 0, degrees), rec(datum, utm, 17, meters), x, y, 35.0f),
                  0);
        ASSERT_EQ(
            proj_convert(rec(datum, geographic, 0, degrees), rec(datum, utm, 18, meters), x18, y18, 35.0f),
            0);
        ASSERT_EQ(proj_convert(rec(datum, utm, 17, meters), rec(datum, utm, 18, meters), x, y, 35.0f), 0);
        EXPECT_NEAR(x[0], x18[0], 0.07);
        EXPECT_NEAR(y[0], y18[0], 0.5);
    }
    // two state-plane zones of NAD83 (Florida East to Florida West)
    std::vector<float> x = {-81.5f}, y = {27.0f}, xw = x, yw = y;
    ASSERT_EQ(
        proj_convert(rec(nad83, geographic, 0, degrees), rec(nad83, state_plane, 901, meters), x, y, 27.0f),
        0);
    ASSERT_EQ(
        proj_convert(rec(nad83, geographic, 0, degrees), rec(nad83, state_plane, 902, meters), xw, yw, 27.0f),
        0);
    ASSERT_EQ(
        proj_convert(rec(nad83, state_plane, 901, meters), rec(nad83, state_plane, 902, meters), x, y, 27.0f),
        0);
    EXPECT_NEAR(x[0], xw[0], 0.05);
    EXPECT_NEAR(y[0], yw[0], 0.2);
}

// The hemisphere is the record's (a negative zone is southern), whatever the
// grid's average latitude says.
TEST_F(ProjConvert, UtmHemisphereComesFromTheRecord) {
    std::vector<float> x = {-81.0f}, y = {-30.0f};
    ASSERT_EQ(proj_convert(rec(nad83, geographic, 0, degrees), rec(nad83, utm, -17, meters), x, y, 30.0f), 0);
    EXPECT_NEAR(y[0], 10000000.0 - 3318785.35, 1.0);
    ASSERT_EQ(proj_convert(rec(nad83, utm, -17, meters), rec(nad83, geographic, 0, degrees), x, y, 30.0f), 0);
    EXPECT_NEAR(x[0], -81.0, 1e-5);
    EXPECT_NEAR(y[0], -30.0, 1e-5);
    // a northern zone keeps northern latitudes under a southern grid
    x = {500000.0f};
    y = {3318785.25f};
    ASSERT_EQ(proj_convert(rec(nad83, utm, 17, meters), rec(nad83, geographic, 0, degrees), x, y, -20.0f), 0);
    EXPECT_NEAR(y[0], 30.0, 1e-5);
}

TEST_F(ProjConvert, GeographicToStatePlaneAndBackTakesWestLongitudesEitherWay) {
    std::vector<float> x = {-85.8333333333f, 85.8333333333f, -85.0f}, y = {30.5f, 30.5f, 31.25f};
    const std::vector<float> x0 = x, y0 = y;
    ASSERT_EQ(
        proj_convert(rec(nad83, geographic, 0, degrees), rec(nad83, state_plane, 101, meters), x, y, 30.0f),
        0);
    // within what the single-precision longitude holds (7.6e-6 degrees, 0.7 m)
    EXPECT_NEAR(x[0], 200000.0, 1.0);
    EXPECT_NEAR(y[0], 0.0, 0.2);
    EXPECT_EQ(x[1], x[0]);
    EXPECT_EQ(y[1], y[0]);
    ASSERT_EQ(
        proj_convert(rec(nad83, state_plane, 101, meters), rec(nad83, geographic, 0, degrees), x, y, 30.0f),
        0);
    EXPECT_NEAR(x[2], x0[2], 1e-5);
    EXPECT_NEAR(y[2], y0[2], 1e-5);
    EXPECT_NEAR(x[1], -85.8333333333, 1e-5);  // west longitudes come back negative
}

TEST_F(ProjConvert, EqualOrLocalRecordsAndEmptySetsLeaveThePointsAlone) {
    struct same_case {
        proj_record from, to;
    };
    const same_case cases[] = {
        {rec(nad83, utm, 17, meters), rec(nad83, utm, 17, meters)},
        {rec(nad27, state_plane, 901, feet), rec(nad27, state_plane, 901, feet)},
        {rec(nad83, geographic, 3, degrees), rec(nad83, geographic, 7, degrees)},  // geographic has no zone
        {rec(local_datum, 22, 0, meters), rec(local_datum, 22, 0, feet)},
        {rec(nad83, mercator, 0, meters), rec(nad83, geographic, 0, degrees)},  // not ours: silently kept
    };
    for (const auto& c : cases) {
        std::vector<float> x = {123.5f, -7.0f}, y = {45.25f, 1.0f};
        EXPECT_EQ(proj_convert(c.from, c.to, x, y, 30.0f), 0);
        EXPECT_EQ(x, (std::vector<float>{123.5f, -7.0f}));
        EXPECT_EQ(y, (std::vector<float>{45.25f, 1.0f}));
    }
    std::vector<float> none;
    EXPECT_EQ(
        proj_convert(rec(nad83, geographic, 0, degrees), rec(nad83, mercator, 0, meters), none, none, 0.0f),
        0);
}

TEST_F(ProjConvert, PairsThatCannotBeConvertedEndTheRun) {
    std::vector<float> x = {1.0f}, y = {2.0f};
    // two datums: the message gives both projections, and what they belong
    // to when the caller names it
    EXPECT_EQ(fatal_text([&] {
                  proj_convert(rec(nad27, geographic, 0, degrees), rec(nad83, geographic, 0, degrees), x, y,
                               0.0f);
              }),
              "ERROR: Cannot convert between different Horizontal Projections\n"
              "  From DATUM NAD27, SYSTEM GEOGRAPHIC, UNITS DEGREES\n"
              "  To DATUM NAD83, SYSTEM GEOGRAPHIC, UNITS DEGREES\n"
              "  Points are not moved from one horizontal datum to another");
    EXPECT_EQ(fatal_text([&] {
                  proj_convert(rec(local_datum, 22, 0, meters), rec(nad83, utm, 17, meters), x, y, 0.0f,
                               {"the points of p.xy", "the grid", "  Give p.xy on NAD83"});
              }),
              "ERROR: Cannot convert between different Horizontal Projections\n"
              "  From DATUM LOCAL, SYSTEM LOCAL, UNITS METERS (the points of p.xy)\n"
              "  To DATUM NAD83, SYSTEM UTM, ZONE 17, UNITS METERS (the grid)\n"
              "  Points are not moved from one horizontal datum to another\n"
              "  Give p.xy on NAD83");
    EXPECT_EQ(fatal_text([&] {
                  proj_convert(rec(nad83, geographic, 0, degrees), rec(nad83, mercator, 0, meters), x, y,
                               0.0f);
              }),
              "ERROR: Cannot convert from\nGEOGRAPHIC\n to\nMERCATOR");
    EXPECT_EQ(
        fatal_text([&] { proj_convert(rec(nad83, utm, 17, meters), rec(nad83, utm, 17, feet), x, y, 0.0f); }),
        "ERROR: Cannot convert from\nUTM\n to\nUTM");
}

// A zone that cannot be used converts nothing: the points keep their
// coordinates and the failure is reported once, on the console and in a
// warning, not once per point.
TEST_F(ProjConvert, FailedPointsAreReportedAndKeepTheirCoordinates) {
    struct fail_case {
        proj_record from, to;
        std::string console;
    };
    const fail_case cases[] = {
        {rec(nad83, geographic, 0, degrees), rec(nad83, state_plane, 2101, meters),
         " IMPROPER STATE ZONE CODE-2101\n"},
        {rec(nad83, state_plane, 5300, meters), rec(nad83, geographic, 0, degrees),
         "0THE ZONE CONSTANTS ARE NOT YET AVAILABLE FOR -5300\n"},
        {rec(nad83, geographic, 0, degrees), rec(nad83, utm, 0, meters),
         " Invalid grid zone format:  0 14\n"},
        {rec(nad27, geographic, 0, degrees), rec(nad27, state_plane, 3900, feet), ""},  // NAD83-only zone
        // LOCAL is no system of the package
        {rec(nad27, 22, 0, meters), rec(nad27, geographic, 0, degrees), ""},
        // a zone the package refuses: its error flag
        {rec(nad27, geographic, 0, degrees), rec(nad27, utm, 99, meters), ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.console);
        std::vector<float> x = {-81.0f, -80.0f, -79.0f}, y = {30.0f, 31.0f, 32.0f};
        const std::vector<float> x0 = x, y0 = y;
        testing::internal::CaptureStdout();
        EXPECT_EQ(proj_convert(c.from, c.to, x, y, 30.0f), 3);
        const std::string out = testing::internal::GetCapturedStdout();
        if (!c.console.empty()) {
            EXPECT_EQ(out.substr(0, c.console.size()), c.console);
        }
        EXPECT_NE(out.find("WARNING: Coordinate conversion failed for 3 of 3 points"), std::string::npos)
            << out;
        EXPECT_EQ(x, x0);
        EXPECT_EQ(y, y0);
    }
}

// After the package refused a projection, it sets up the next one afresh:
// every point of the refused one fails, and a good one converts again.
TEST_F(ProjConvert, PackageRecoversFromARefusedProjection) {
    testing::internal::CaptureStdout();
    for (int round = 0; round < 2; ++round) {
        std::vector<float> x = {-75.0f, -75.5f}, y = {40.0f, 40.5f};
        EXPECT_EQ(proj_convert(rec(nad27, geographic, 0, degrees), rec(nad27, utm, 99, meters), x, y, 40.0f),
                  2);
        EXPECT_EQ(x, (std::vector<float>{-75.0f, -75.5f}));
        EXPECT_EQ(proj_convert(rec(nad27, geographic, 0, degrees), rec(nad27, utm, 18, meters), x, y, 40.0f),
                  0);
        EXPECT_NEAR(x[0], 500000.0, 0.1);
        EXPECT_GT(y[1], y[0]);
    }
    testing::internal::GetCapturedStdout();
}

// A large set takes the parallel loop and gives what one point at a time gives.
TEST_F(ProjConvert, LargeSetsConvertAsSinglePoints) {
    const int n = 20000;
    std::vector<float> x(n), y(n);
    for (int i = 0; i < n; ++i) {
        x[i] = -86.0f + 0.0001f * static_cast<float>(i);
        y[i] = 30.0f + 0.00005f * static_cast<float>(i);
    }
    std::vector<float> xs = x, ys = y;
    ASSERT_EQ(
        proj_convert(rec(nad83, geographic, 0, degrees), rec(nad83, state_plane, 101, meters), x, y, 30.0f),
        0);
    for (int i = 0; i < n; i += 997) {
        std::span<float> px(&xs[i], 1), py(&ys[i], 1);
        ASSERT_EQ(proj_convert(rec(nad83, geographic, 0, degrees), rec(nad83, state_plane, 101, meters), px,
                               py, 30.0f),
                  0);
        EXPECT_EQ(px[0], x[i]);
        EXPECT_EQ(py[0], y[i]);
    }
}

// The packed form read back: degrees + minutes/60 + seconds/3600, with
// minutes and seconds below 60.
TEST(GctpPackedDms, DegreesToPackedDegreesMinutesSeconds) {
    for (double v :
         {85.5, -85.8333333333333333, 24.3333333333, 0.0, 123.1301023611, -0.0000001, 59.99999999999}) {
        SCOPED_TRACE(v);
        const double p = std::fabs(gctp_packed_dms(v));
        const double d = std::floor(p / 1e6), m = std::floor((p - d * 1e6) / 1e3), s = p - d * 1e6 - m * 1e3;
        EXPECT_LT(m, 60.0);
        EXPECT_LT(s, 60.0);
        EXPECT_NEAR(std::copysign(d + m / 60.0 + s / 3600.0, gctp_packed_dms(v) < 0 ? -1.0 : 1.0), v, 1e-9);
    }
    EXPECT_NEAR(gctp_packed_dms(85.5), 85030000.0, 1e-6);
}

// NAD27 state plane through the package against PROJ's definitions of the
// same zones (EPSG, US survey feet): within a centimetre.
TEST(ProjConvertNad27, StatePlaneAgreesWithProj) {
    if (test::cs2cs_path().empty()) GTEST_SKIP() << "cs2cs (Debian proj-bin) is not installed";
    struct zone_case {
        int zone;
        const char* epsg;
        double lon, lat;
    };
    const zone_case cases[] = {
        {901, "EPSG:26758", -80.5, 27.5},    // Florida East, transverse Mercator
        {4204, "EPSG:32040", -98.0, 29.5},   // Texas South Central, Lambert
        {3104, "EPSG:4456", -73.0, 40.8},    // New York Long Island, Lambert
        {5001, "EPSG:26731", -134.0, 57.5},  // Alaska zone 1, oblique Mercator
        {5010, "EPSG:26740", -175.0, 52.5},  // Alaska zone 10, Lambert
        {407, "EPSG:26799", -118.3, 34.0},   // California VII, Lambert with a large false origin
        {3702, "EPSG:4455", -77.0, 40.2},    // Pennsylvania South
        {4100, "EPSG:2204", -86.5, 35.8},    // Tennessee
        {2111, "EPSG:26811", -87.5, 46.3},   // Michigan North, on the enlarged ellipsoid
        {2113, "EPSG:26813", -84.0, 42.6},   // Michigan South
    };
    for (const auto& c : cases) {
        SCOPED_TRACE("zone " + std::to_string(c.zone));
        // the point, and the point as single precision holds it
        std::vector<float> x = {static_cast<float>(c.lon)}, y = {static_cast<float>(c.lat)};
        const auto out = test::cs2cs_convert("EPSG:4267", c.epsg, {{c.lat, c.lon}, {y[0], x[0]}});
        ASSERT_TRUE(out.has_value());
        double e = 0.0, n = 0.0;
        testing::internal::CaptureStdout();  // the package's parameter listing
        const long flag = gctp_convert_point(c.lon, c.lat, rec(nad27, geographic, 0, degrees),
                                             rec(nad27, state_plane, c.zone, feet), e, n);
        double lon = 0.0, lat = 0.0;
        const long back = gctp_convert_point(e, n, rec(nad27, state_plane, c.zone, feet),
                                             rec(nad27, geographic, 0, degrees), lon, lat);
        testing::internal::GetCapturedStdout();
        ASSERT_EQ(flag, 0);
        ASSERT_EQ(back, 0);
        constexpr double cm_in_feet = 0.01 / 0.3048006096012192;
        EXPECT_NEAR(e, (*out)[0][0], cm_in_feet);
        EXPECT_NEAR(n, (*out)[0][1], cm_in_feet);
        EXPECT_NEAR(lon, c.lon, 1e-9);
        EXPECT_NEAR(lat, c.lat, 1e-9);

        // the same point through proj_convert, stored in single precision
        testing::internal::CaptureStdout();
        const int failed =
            proj_convert(rec(nad27, geographic, 0, degrees), rec(nad27, state_plane, c.zone, feet), x, y,
                         static_cast<float>(c.lat));
        testing::internal::GetCapturedStdout();
        EXPECT_EQ(failed, 0);
        EXPECT_NEAR(x[0], (*out)[1][0], 0.5 * std::fabs((*out)[1][0]) * 1.2e-7 + cm_in_feet);
        EXPECT_NEAR(y[0], (*out)[1][1], 0.5 * std::fabs((*out)[1][1]) * 1.2e-7 + cm_in_feet);
    }
}

}  // namespace
}  // namespace qel
