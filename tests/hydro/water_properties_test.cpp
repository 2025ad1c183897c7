// Water density, viscosity and Coriolis parameter against published values.
#include "hydro/water_properties.hpp"

#include <gtest/gtest.h>

#include <cmath>

namespace qel {
namespace {

TEST(WaterProperties, UnescoDensityMatchesPublishedCheckValues) {
    // UNESCO (1981) check values at one atmosphere and the standard sea water
    // density at 15 C, 35 ppt; pure water has its density maximum near 4 C.
    EXPECT_NEAR(dens_seawater_unesco(5.0f, 0.0f), 999.96675f, 0.002f);
    EXPECT_NEAR(dens_seawater_unesco(5.0f, 35.0f), 1027.67547f, 0.002f);
    EXPECT_NEAR(dens_seawater_unesco(15.0f, 35.0f), 1025.97f, 0.01f);
    EXPECT_NEAR(dens_seawater_unesco(4.0f, 0.0f), 999.975f, 0.005f);
    EXPECT_GT(dens_seawater_unesco(4.0f, 0.0f), dens_seawater_unesco(2.0f, 0.0f));
    EXPECT_GT(dens_seawater_unesco(4.0f, 0.0f), dens_seawater_unesco(6.0f, 0.0f));
    // The second form differs only by 5e-10 T^3 in the pure-water term.
    EXPECT_NEAR(dens_seawater_unesco(30.0f, 35.0f) - dens_seawater_unesco_b(30.0f, 35.0f), 5.0e-10f * 27000.0f,
                2.0e-4f);
}

TEST(WaterProperties, EckartAndLinearDensitiesAgreeWithUnescoNearStandardSeaWater) {
    EXPECT_NEAR(dens_seawater_eckart(15.0f, 35.0f), 1025.95f, 0.02f);
    EXPECT_NEAR(dens_seawater_linear(15.0f, 35.0f), dens_seawater_unesco(15.0f, 35.0f), 0.3f);
    EXPECT_NEAR(dens_seawater_eckart(4.0f, 0.0f), 1000.0f, 0.1f);
}

TEST(WaterProperties, ViscositiesMatchPublishedValues) {
    // Fresh water at 20 C: 1.0035e-6 m^2/s; at 10 C: 1.3063e-6 m^2/s.
    EXPECT_NEAR(visc_kin_water(20.0f), 1.0035e-6f, 0.005e-6f);
    EXPECT_NEAR(visc_kin_water(10.0f), 1.3063e-6f, 0.01e-6f);
    // Sea water at 15 C, 35 ppt: about 1.19e-6 m^2/s (ITTC 1.1883e-6).
    const float nu = visc_dyn_seawater(15.0f, 35.0f) / dens_seawater_unesco(15.0f, 35.0f);
    EXPECT_NEAR(nu, 1.1812e-6f, 0.0005e-6f);
    EXPECT_NEAR(nu, 1.1883e-6f, 0.015e-6f);
}

TEST(WaterProperties, CoriolisParameterIsTwiceOmegaSinLatitude) {
    // The model takes the Earth's angular velocity as one turn per 24 hours.
    const double omega = 2.0 * 3.14159265358979 / 86400.0;
    for (float lat : {-60.0f, -10.0f, 0.0f, 30.0f, 45.0f, 90.0f})
        EXPECT_NEAR(coriolis_param(lat), 2.0 * omega * std::sin(lat * 3.14159265358979 / 180.0), 1e-9) << lat;
    EXPECT_EQ(coriolis_param(0.0f), 0.0f);
    EXPECT_FLOAT_EQ(coriolis_param(90.0f), 1.4544411e-4f);
}

TEST(WaterProperties, BetaPlaneGrowsNorthwardAtTwoOmegaCosLatOverRadius) {
    vec1<float> y{-100000.0f, 0.0f, 100000.0f};
    vec1<float> f(3);
    coriolis_cells(30.0f, 0.0f, y, f);
    EXPECT_NEAR(f(2), 7.27e-5f, 0.01e-5f);
    EXPECT_NEAR((f(3) - f(1)) / 200000.0f, 1.98e-11f, 0.01e-11f);
    EXPECT_NEAR(f(3), 7.47e-5f, 0.01e-5f);
}

TEST(WaterProperties, StreamlineCurvatureOfSolidRotationIsOneOverRadius) {
    // Solid rotation u = -w y, v = w x at the point (r, 0): |U| = w r, curvature 1/r.
    const float w = 0.01f, r = 50.0f;
    const float u = 0.0f, v = w * r;
    EXPECT_NEAR(streamline_curv(u, v, u * u + v * v, 0.0f, -w, w, 0.0f), 1.0f / r, 1e-6f);
    EXPECT_EQ(streamline_curv(0.0f, 0.0f, 0.0f, 1.0f, 2.0f, 3.0f, 4.0f), 0.0f);
}

}  // namespace
}  // namespace qel
