#include "grid/state_plane.hpp"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <string>
#include <vector>

#include "cs2cs_runner.hpp"

namespace qel {
namespace {

constexpr double rad = 57.29577951308232;

// A point well inside each zone: near the latitude of origin (between the
// standard parallels of a Lambert zone) and off the central meridian.
std::vector<std::array<double, 2>> zone_points(const spcs_zone_row& r) {
    double lat = 0.0, lon = r.c[0];
    if (r.proj == 'T') lat = r.c[2] + 1.5;
    if (r.proj == 'L') lat = 0.5 * (r.c[3] + r.c[4]);
    if (r.proj == 'O') lat = r.c[4];
    return {{lon, lat}, {lon + 1.0, lat - 0.5}, {lon - 0.75, lat + 0.5}};
}

TEST(StatePlane, EveryZoneOfTheTableRoundTrips) {
    int zones = 0;
    for (const spcs_zone_row& r : spcs_zone_table) {
        if (r.code == 0 || r.proj == 'N') continue;
        ++zones;
        const int list[] = {r.code, 0};
        for (const auto& p : zone_points(r)) {
            SCOPED_TRACE("zone " + std::to_string(r.code) + " at " + std::to_string(p[0]) + " W " +
                         std::to_string(p[1]) + " N");
            double north = 0.0, east = 0.0, lat = 0.0, lon = 0.0;
            ASSERT_EQ(ll_to_spcs83(p[0], p[1], list, false, north, east), 0);
            ASSERT_EQ(spcs83_to_ll(north, east, list, lat, lon), 0);
            EXPECT_NEAR(lat, p[1] / rad, 1e-9);
            EXPECT_NEAR(lon, p[0] / rad, 1e-9);
        }
    }
    EXPECT_EQ(zones, 124);  // every selectable zone with constants was visited
}

TEST(StatePlane, AlabamaEastOriginAndTheSideOfItsCentralMeridian) {
    const int list[] = {101, 0};
    double north = 1.0, east = 1.0;
    ASSERT_EQ(ll_to_spcs83(85.8333333333, 30.5, list, false, north, east), 0);
    EXPECT_NEAR(north, 0.0, 1e-6);
    EXPECT_NEAR(east, 200000.0, 1e-6);
    // one degree east of the central meridian: smaller west longitude, larger easting
    ASSERT_EQ(ll_to_spcs83(84.8333333333, 30.5, list, false, north, east), 0);
    EXPECT_GT(east, 200000.0);
    // the east-longitude flag reads 274.1666666667 E as 85.8333333333 W
    ASSERT_EQ(ll_to_spcs83(360.0 - 85.8333333333, 30.5, list, true, north, east), 0);
    EXPECT_NEAR(east, 200000.0, 1e-6);
}

TEST(StatePlane, HawaiiZoneFiveHasScaleOne) {
    spcs83_zone z;
    ASSERT_EQ(spcs83_setup(5105, z), spcs_zone_status::ok);
    EXPECT_EQ(z.k0, 1.0);
    ASSERT_EQ(spcs83_setup(5104, z), spcs_zone_status::ok);
    EXPECT_DOUBLE_EQ(z.k0, 1.0 - 1.0 / 100000.0);
}

// A single standard parallel (both parallels equal) has the cone constant
// sin(phi1), not 0/0.
TEST(StatePlane, KentuckyNorthHasTwoStandardParallels) {
    const spcs_zone_row* r = spcs_find_zone(1601);
    ASSERT_NE(r, nullptr);
    EXPECT_NEAR(r->c[3], 37.9666666667, 1e-9);
    EXPECT_NEAR(r->c[4], 38.9666666667, 1e-9);
    spcs83_zone z;
    ASSERT_EQ(spcs83_setup(1601, z), spcs_zone_status::ok);
    EXPECT_TRUE(std::isfinite(z.n));
}

// Convergence and scale against the map itself: a short step north along
// the meridian turns by -gamma on the grid and is stretched by k (its
// length on the ellipsoid is the meridian radius times the step).
TEST(StatePlane, ConvergenceAndScaleMatchTheMapsOwnGeometry) {
    constexpr double a = 6378137.0, e2 = 0.006694380022900787;
    for (int code : {101, 901, 3101, 5002, 3104, 5010, 1601, 4204}) {
        spcs83_zone z;
        ASSERT_EQ(spcs83_setup(code, z), spcs_zone_status::ok);
        for (const auto& p : zone_points(*z.row)) {
            SCOPED_TRACE("zone " + std::to_string(code) + " at " + std::to_string(p[0]) + " W");
            const double phi = p[1] / rad, lam = p[0] / rad, dphi = 1e-7;
            double n0 = 0, e0 = 0, n1 = 0, e1 = 0, gamma = 0, k = 0, g2 = 0, k2 = 0;
            const bool lcc = z.row->proj == 'L';
            (lcc ? lambert_fwd_cs : tm_fwd_cs)(z, phi, lam, n0, e0, gamma, k);
            spcs83_forward(z, phi + dphi, lam, n1, e1);
            const double s = std::sin(phi + dphi / 2);
            const double rho = a * (1.0 - e2) / std::pow(1.0 - e2 * s * s, 1.5);
            EXPECT_NEAR(gamma, -std::atan2(e1 - e0, n1 - n0), 2e-8);
            EXPECT_NEAR(k, std::hypot(e1 - e0, n1 - n0) / (rho * dphi), 2e-7);
            // the inverse form gives the same at the computed point
            double lat = 0, lon = 0;
            (lcc ? lambert_inv_cs : tm_inv_cs)(z, n0, e0, lat, lon, g2, k2);
            EXPECT_NEAR(g2, gamma, 1e-12);
            EXPECT_NEAR(k2, k, 1e-12);
        }
    }
    // on the central meridian: no convergence, scale k0; on a standard parallel of a Lambert zone: scale 1
    spcs83_zone z;
    ASSERT_EQ(spcs83_setup(901, z), spcs_zone_status::ok);
    double n = 0, e = 0, gamma = 1, k = 0;
    tm_fwd_cs(z, 27.0 / rad, 81.0 / rad, n, e, gamma, k);
    EXPECT_EQ(gamma, 0.0);
    EXPECT_DOUBLE_EQ(k, 1.0 - 1.0 / 17000.0);
    ASSERT_EQ(spcs83_setup(3104, z), spcs_zone_status::ok);
    lambert_fwd_cs(z, z.row->c[3] / rad, 73.0 / rad, n, e, gamma, k);
    EXPECT_NEAR(k, 1.0, 1e-12);
    EXPECT_GT(gamma, 0.0);  // east of the central meridian
}

struct message_case {
    int code;
    bool inverse;
    std::string line;
};

TEST(StatePlane, ZonesThatCannotBeConvertedAreReportedAndSetNothing) {
    const message_case cases[] = {
        {2101, false, " IMPROPER STATE ZONE CODE-2101\n"},
        {2101, true, "0IMPROPER STATE ZONE CODE-2101\n"},
        {5300, false, " THE ZONE CONSTANTS ARE NOT YET AVAILABLE FOR -5300\n"},
        {5300, true, "0THE ZONE CONSTANTS ARE NOT YET AVAILABLE FOR -5300\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.line);
        const int list[] = {c.code, 0};
        double a = 7.0, b = 8.0;
        testing::internal::CaptureStdout();
        const int st =
            c.inverse ? spcs83_to_ll(100.0, 200.0, list, a, b) : ll_to_spcs83(81.0, 30.0, list, false, a, b);
        EXPECT_EQ(testing::internal::GetCapturedStdout(), c.line);
        EXPECT_EQ(st, -1);
        EXPECT_EQ(a, 7.0);
        EXPECT_EQ(b, 8.0);
    }
    testing::internal::CaptureStdout();
    const int bad[] = {2101, 5300, 0};
    const int good[] = {101, 3104, 0};
    EXPECT_EQ(spcs_zone_check(bad), -1);
    EXPECT_EQ(spcs_zone_check(good), 0);
    EXPECT_EQ(testing::internal::GetCapturedStdout(),
              "0IMPROPER STATE ZONE CODE-2101\n0THE ZONE CONSTANTS ARE NOT YET AVAILABLE FOR -5300\n");
}

TEST(StatePlane, ZoneListEndsAtZeroAndTheLastConvertibleZoneWins) {
    double north = 7.0, east = 8.0;
    const int none[] = {0, 101, 0};
    testing::internal::CaptureStdout();
    EXPECT_EQ(ll_to_spcs83(85.8333333333, 30.5, none, false, north, east), -1);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
    EXPECT_EQ(north, 7.0);
    EXPECT_EQ(east, 8.0);

    const int two[] = {102, 2101, 101};
    testing::internal::CaptureStdout();
    EXPECT_EQ(ll_to_spcs83(85.8333333333, 30.5, two, false, north, east), 0);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), " IMPROPER STATE ZONE CODE-2101\n");
    EXPECT_NEAR(east, 200000.0, 1e-6);  // zone 101, the last one
}

// Our zone computations against PROJ's for the same constants on GRS 80:
// transverse Mercator, Lambert and the oblique Mercator of Alaska zone 1,
// plus Kentucky North against its EPSG definition.
TEST(StatePlane, AgreesWithProjWithinACentimetre) {
    if (test::cs2cs_path().empty()) GTEST_SKIP() << "cs2cs (Debian proj-bin) is not installed";
    struct proj_case {
        int code;
        std::string def;
    };
    const proj_case cases[] = {
        {101, "+proj=tmerc +lat_0=30.5 +lon_0=-85.8333333333333 +k=0.99996 +x_0=200000 +y_0=0 +ellps=GRS80"},
        {5010,
         "+proj=lcc +lat_0=51 +lon_0=-176 +lat_1=51.8333333333333 +lat_2=53.8333333333333 +x_0=1000000 "
         "+y_0=0 +ellps=GRS80"},
        {3104,
         "+proj=lcc +lat_0=40.1666666666667 +lon_0=-74 +lat_1=41.0333333333333 +lat_2=40.6666666666667 "
         "+x_0=300000 +y_0=0 +ellps=GRS80"},
        {5001,
         "+proj=omerc +no_uoff +lat_0=57 +lonc=-133.666666666667 +alpha=323.130102361111 "
         "+gamma=323.130102361111 +k=0.9999 +x_0=5000000 +y_0=-5000000 +ellps=GRS80"},
        {1601, "EPSG:2205"},
        {5105,
         "+proj=tmerc +lat_0=21.6666666666667 +lon_0=-160.166666666667 +k=1 +x_0=500000 +y_0=0 "
         "+ellps=GRS80"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE("zone " + std::to_string(c.code));
        const spcs_zone_row* r = spcs_find_zone(c.code);
        ASSERT_NE(r, nullptr);
        const auto pts = zone_points(*r);
        // PROJ takes east longitudes; an EPSG geographic system takes latitude first
        const bool epsg = c.def.rfind("EPSG", 0) == 0;
        std::vector<std::array<double, 2>> in;
        for (const auto& p : pts)
            in.push_back(epsg ? std::array<double, 2>{p[1], -p[0]} : std::array<double, 2>{-p[0], p[1]});
        const auto out = test::cs2cs_convert(epsg ? "EPSG:4269" : "+proj=longlat +ellps=GRS80", c.def, in);
        ASSERT_TRUE(out.has_value());
        const int list[] = {c.code, 0};
        for (std::size_t i = 0; i < pts.size(); ++i) {
            double north = 0.0, east = 0.0;
            ASSERT_EQ(ll_to_spcs83(pts[i][0], pts[i][1], list, false, north, east), 0);
            EXPECT_NEAR(east, (*out)[i][0], 0.01);
            EXPECT_NEAR(north, (*out)[i][1], 0.01);
        }
    }
}

}  // namespace
}  // namespace qel
