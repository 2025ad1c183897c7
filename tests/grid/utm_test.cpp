#include "grid/utm.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

namespace qel {
namespace {

constexpr double deg = 3.141592653589793 / 180.0;
constexpr int clarke1866 = 1, grs80 = 2, wgs84 = 3;

struct meridian_case {
    double lon, lat;
    int zone, band;
    double cm_deg;
};

TEST(UtmCentralMeridian, ZonesBandsAndTheNorwayAndSvalbardMeridians) {
    const meridian_case cases[] = {
        {-81.0, 30.0, 17, 14, -81.0},  // ordinary zone
        {-80.0, -30.0, 17, 6, -81.0},  // southern band
        {5.0, 60.0, 31, 18, 7.5},      // Norway: widened zone's midpoint
        {2.0, 60.0, 31, 18, 1.5},      // Norway, west part
        {10.0, 78.0, 32, 20, 15.0},    // Svalbard
        {35.0, 80.0, 36, 20, 37.5},    // Svalbard, east part
        {5.0, 85.0, 31, 21, 0.0},      // beyond 84: polar
        {5.0, -81.0, 31, 0, 0.0},      // beyond -80: polar
        {5.0, 56.0, 31, 17, 3.0},      // latitude 56 is outside the Norway area
        {-179.5, 0.0, 1, 10, -177.0},
    };
    for (const auto& c : cases) {
        double cm = -1.0;
        const utm_zone_pair zp = utm_central_meridian(c.lon, c.lat, cm);
        SCOPED_TRACE("lon " + std::to_string(c.lon) + " lat " + std::to_string(c.lat));
        EXPECT_EQ(zp.zone, c.zone);
        EXPECT_EQ(zp.band, c.band);
        EXPECT_NEAR(cm, c.cm_deg * deg, 1e-15);
    }
}

TEST(UtmCentralMeridian, ZonePairRuleUsesTheZoneEdgeAndBandLatitude) {
    double cm = 0.0;
    EXPECT_EQ(utm_zone_meridian({17, 14}, cm), 0);
    EXPECT_NEAR(cm, -81.0 * deg, 1e-15);
    EXPECT_EQ(utm_zone_meridian({33, 20}, cm), 0);  // west edge 12, band latitude 80: Svalbard
    EXPECT_NEAR(cm, 15.0 * deg, 1e-15);
    // band latitude 64 = 8*18 - 80 + 0 is not strictly inside 56..64: ordinary meridian
    EXPECT_EQ(utm_zone_meridian({32, 18}, cm), 0);
    EXPECT_NEAR(cm, 9.0 * deg, 1e-15);

    testing::internal::CaptureStdout();
    cm = 123.0;
    EXPECT_EQ(utm_zone_meridian({62, 14}, cm), -1);
    EXPECT_EQ(cm, 123.0);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), " Invalid grid zone format:  62 14\n");
}

TEST(UtmForward, KnownWgs84CoordinatesOnBothHemispheres) {
    double e = 0.0, n = 0.0;
    ASSERT_EQ(ll_to_utm(-81.0, 30.0, -81.0 * deg, 17, wgs84, e, n), 0);
    EXPECT_NEAR(e, 500000.0, 1e-6);
    EXPECT_NEAR(n, 3318785.35, 0.005);
    ASSERT_EQ(ll_to_utm(-80.0, 30.0, -81.0 * deg, 17, wgs84, e, n), 0);
    EXPECT_NEAR(e, 596450.15, 0.005);
    EXPECT_NEAR(n, 3319206.22, 0.005);
    // the southern point carries the false northing of its own hemisphere
    double es = 0.0, ns = 0.0, n_north = 0.0;
    ASSERT_EQ(ll_to_utm(-81.0, -30.0, -81.0 * deg, 17, wgs84, es, ns), 0);
    ASSERT_EQ(ll_to_utm(-81.0, 30.0, -81.0 * deg, 17, wgs84, e, n_north), 0);
    EXPECT_NEAR(ns, 10000000.0 - n_north, 1e-6);
    // a hemisphere fixed by the caller
    ASSERT_EQ(ll_to_utm(-81.0, -30.0, -81.0 * deg, 17, wgs84, es, ns, utm_hemisphere::north), 0);
    EXPECT_NEAR(ns, -n_north, 1e-6);
    ASSERT_EQ(ll_to_utm(-81.0, 30.0, -81.0 * deg, 17, wgs84, es, ns, utm_hemisphere::south), 0);
    EXPECT_NEAR(ns, 10000000.0 + n_north, 1e-6);
}

TEST(UtmForward, UnknownEllipsoidLeavesTheOutputsAlone) {
    testing::internal::CaptureStdout();
    double e = 7.0, n = 8.0, lon = 1.0, lat = 2.0;
    EXPECT_EQ(ll_to_utm(-81.0, 30.0, -81.0 * deg, 17, 4, e, n), -1);
    EXPECT_EQ(utm_to_ll(500000.0, 3e6, {17, 14}, 0, lon, lat), -1);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), " Unknown datum:  4\n Unknown datum:  0\n");
    EXPECT_EQ(e, 7.0);
    EXPECT_EQ(n, 8.0);
    EXPECT_EQ(lon, 1.0);
    EXPECT_EQ(lat, 2.0);
}

TEST(UtmInverse, BadZoneIsReportedAndLeavesTheOutputsAlone) {
    testing::internal::CaptureStdout();
    double lon = 1.0, lat = 2.0;
    EXPECT_EQ(utm_to_ll(500000.0, 3e6, {0, 14}, wgs84, lon, lat), -1);
    EXPECT_EQ(testing::internal::GetCapturedStdout(),
              " Invalid grid zone format:  0 14\n Unable to translate UTM to LL\n");
    EXPECT_EQ(lon, 1.0);
    EXPECT_EQ(lat, 2.0);
}

struct trip_case {
    double lon, lat;
    int ellipsoid;
};

// Forward then inverse, zone and band from the point: back within 1e-8 degrees.
TEST(UtmRoundTrip, InverseUndoesForwardInsideZonesAndAtThePoles) {
    const trip_case cases[] = {
        {-81.0, 30.0, wgs84},  {-78.1, 30.0, wgs84},      {-83.9, 45.5, grs80},       {-81.0, 0.5, wgs84},
        {151.2, -33.9, wgs84}, {18.4, -34.0, clarke1866}, {-122.4, 37.8, clarke1866}, {5.0, 60.0, wgs84},
        {13.0, 78.0, wgs84},   {-70.0, 83.5, wgs84},      {-68.0, -79.5, wgs84},      {30.0, 86.0, wgs84},
        {-120.0, 89.0, grs80}, {45.0, -85.0, wgs84},      {-150.0, -88.5, wgs84},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE("lon " + std::to_string(c.lon) + " lat " + std::to_string(c.lat));
        double cm = 0.0, e = 0.0, n = 0.0, lon = 0.0, lat = 0.0;
        const utm_zone_pair zp = utm_central_meridian(c.lon, c.lat, cm);
        ASSERT_EQ(ll_to_utm(c.lon, c.lat, cm, zp.zone, c.ellipsoid, e, n), 0);
        ASSERT_EQ(utm_to_ll(e, n, zp, c.ellipsoid, lon, lat, &cm), 0);
        EXPECT_NEAR(lat, c.lat, 1e-8);
        EXPECT_NEAR(lon, c.lon, 1e-8);
        // outside the Norway and Svalbard areas the zone pair alone suffices
        if (cm == (zp.zone - 1) * 6.0 * deg - 177.0 * deg || std::fabs(c.lat) > 84.0 || c.lat < -80.0) {
            ASSERT_EQ(utm_to_ll(e, n, zp, c.ellipsoid, lon, lat), 0);
            EXPECT_NEAR(lat, c.lat, 1e-8);
            EXPECT_NEAR(lon, c.lon, 1e-8);
        }
    }
}

// The zone-pair rule of the inverse and the position rule of the forward
// pick different meridians in zone 31 of the Norway area (3 and 7.5
// degrees): a caller must hand the forward's meridian back.
TEST(UtmRoundTrip, NorwayZonePairMeridianDiffersFromThePositionRule) {
    double cm = 0.0, cm_pair = 0.0;
    const utm_zone_pair zp = utm_central_meridian(5.0, 60.0, cm);
    ASSERT_EQ(utm_zone_meridian(zp, cm_pair), 0);
    EXPECT_NEAR(cm, 7.5 * deg, 1e-15);
    EXPECT_NEAR(cm_pair, 3.0 * deg, 1e-15);
}

TEST(UtmInverse, NorthPoleIsLatitudeNinety) {
    double lon = 0.0, lat = 0.0;
    ASSERT_EQ(utm_to_ll(2000000.0, 2000000.0, {31, 22}, wgs84, lon, lat), 0);
    EXPECT_DOUBLE_EQ(lat, 90.0);
    ASSERT_EQ(utm_to_ll(2000000.0, 2000000.0, {31, -1}, wgs84, lon, lat), 0);
    EXPECT_DOUBLE_EQ(lat, -90.0);
}

}  // namespace
}  // namespace qel
