#include "flow/riemann_fluxes.hpp"

#include <gtest/gtest.h>

#include <cmath>

namespace qel {
namespace {

using riemann_fn = swe_flux (*)(const swe_side&, const swe_side&, float, float, float);

struct named_flux {
    const char* name;
    riemann_fn f;
};

const named_flux all_fluxes[] = {{"HLL", flux_hll}, {"HLLC", flux_hllc}, {"Roe", flux_roe}};

constexpr float thr = 0.05f;

// Unit normals along the axes and skewed.
struct normal {
    float x, y;
};
const normal normals[] = {{1.0f, 0.0f}, {0.0f, -1.0f}, {0.6f, 0.8f}, {-0.28f, 0.96f}};

// Physical flux of one state through a face of normal n.
swe_flux physical(const swe_side& s, const normal& n) {
    const float un = s.u * n.x + s.v * n.y;
    const float pr = 0.5f * 9.81f * s.h * s.h;
    return {s.h * un, s.h * s.u * un + pr * n.x, s.h * s.v * un + pr * n.y};
}

void expect_flux_near(const swe_flux& got, const swe_flux& want, float tol, const std::string& what) {
    EXPECT_NEAR(got.mass, want.mass, tol) << what;
    EXPECT_NEAR(got.momx, want.momx, tol) << what;
    EXPECT_NEAR(got.momy, want.momy, tol) << what;
}

TEST(RiemannFluxes, EqualStatesGiveThePhysicalFlux) {
    // Subcritical and supercritical flow in both directions.
    const swe_side states[] = {
        {1.0f, 0.3f, -0.2f}, {2.5f, -1.1f, 0.4f}, {0.2f, 3.0f, 1.0f}, {0.4f, -0.5f, -4.0f}};
    for (const auto& nf : all_fluxes)
        for (const auto& s : states)
            for (const auto& n : normals) {
                const swe_flux want = physical(s, n);
                const float scale = 1.0f + std::fabs(want.momx) + std::fabs(want.momy);
                expect_flux_near(nf.f(s, s, n.x, n.y, thr), want, 1.0e-5f * scale,
                                 std::string(nf.name) + " h=" + std::to_string(s.h));
            }
}

TEST(RiemannFluxes, StillWaterWithFlatSurfaceCarriesOnlyHydrostaticPressure) {
    for (const auto& nf : all_fluxes)
        for (const auto& n : normals) {
            const swe_side s{1.7f, 0.0f, 0.0f};
            const swe_flux f = nf.f(s, s, n.x, n.y, thr);
            EXPECT_EQ(f.mass, 0.0f) << nf.name;
            // The same pressure force 4.905 h^2 n acts from both sides of the
            // face, so a cell between two such faces stays at rest.
            const swe_flux back = nf.f(s, s, -n.x, -n.y, thr);
            EXPECT_NEAR(f.momx, 4.905f * 1.7f * 1.7f * n.x, 1.0e-5f) << nf.name;
            EXPECT_NEAR(f.momy, 4.905f * 1.7f * 1.7f * n.y, 1.0e-5f) << nf.name;
            EXPECT_NEAR(f.momx + back.momx, 0.0f, 1.0e-5f) << nf.name;
            EXPECT_NEAR(f.momy + back.momy, 0.0f, 1.0e-5f) << nf.name;
        }
}

TEST(RiemannFluxes, TwoDrySidesExchangeNothing) {
    const swe_side pairs[][2] = {
        {{0.0f, 0.0f, 0.0f}, {0.0f, 0.0f, 0.0f}},
        {{0.04f, 2.0f, -1.0f}, {0.01f, -3.0f, 0.5f}},  // below the threshold, with velocities
        {{thr, 1.0f, 1.0f}, {thr, -1.0f, 0.0f}},       // at the threshold
    };
    for (const auto& nf : all_fluxes)
        for (const auto& pr : pairs) {
            const swe_flux f = nf.f(pr[0], pr[1], 0.6f, 0.8f, thr);
            EXPECT_EQ(f.mass, 0.0f) << nf.name;
            EXPECT_EQ(f.momx, 0.0f) << nf.name;
            EXPECT_EQ(f.momy, 0.0f) << nf.name;
        }
}

TEST(RiemannFluxes, SideBelowThresholdIsTreatedAsDryBed) {
    const swe_side wet{1.2f, 0.4f, -0.3f};
    const swe_side thin{0.03f, -2.0f, 5.0f};
    const swe_side dry{0.0f, 0.0f, 0.0f};
    for (const auto& nf : all_fluxes)
        for (const auto& n : normals) {
            const swe_flux a = nf.f(wet, thin, n.x, n.y, thr);
            const swe_flux b = nf.f(wet, dry, n.x, n.y, thr);
            EXPECT_EQ(a.mass, b.mass) << nf.name;
            EXPECT_EQ(a.momx, b.momx) << nf.name;
            EXPECT_EQ(a.momy, b.momy) << nf.name;
            // Water runs onto the dry bed.
            EXPECT_GT(b.mass, 0.0f) << nf.name;
            // With a lower threshold the thin layer counts as water.
            const swe_flux c = nf.f(wet, thin, n.x, n.y, 0.01f);
            EXPECT_NE(c.mass, a.mass) << nf.name;
        }
}

TEST(RiemannFluxes, SwappingSidesAndReversingNormalReversesFlux) {
    const swe_side cases[][2] = {
        {{1.0f, 0.3f, -0.2f}, {0.8f, -0.1f, 0.5f}},  // subcritical
        {{2.0f, 0.0f, 0.0f}, {0.5f, 0.0f, 0.0f}},    // dam break, wet bed
        {{0.3f, 4.0f, 1.0f}, {0.2f, 3.5f, -1.0f}},   // supercritical
        {{1.0f, -2.0f, 0.0f}, {1.0f, 2.0f, 0.0f}},   // diverging flow
        {{1.5f, 0.5f, 0.7f}, {0.0f, 0.0f, 0.0f}},    // dry right side
        {{0.02f, 1.0f, 0.0f}, {0.9f, -0.3f, 0.2f}},  // dry left side (below threshold)
    };
    for (const auto& nf : all_fluxes)
        for (const auto& cs : cases)
            for (const auto& n : normals) {
                const swe_flux f = nf.f(cs[0], cs[1], n.x, n.y, thr);
                const swe_flux r = nf.f(cs[1], cs[0], -n.x, -n.y, thr);
                const float scale = 1.0f + std::fabs(f.momx) + std::fabs(f.momy);
                expect_flux_near(r, {-f.mass, -f.momx, -f.momy}, 1.0e-5f * scale, nf.name);
            }
}

TEST(RiemannFluxes, WaterAtRestFlowsFromDeepToShallowSide) {
    const swe_side deep{2.0f, 0.0f, 0.0f}, shallow{1.0f, 0.0f, 0.0f};
    for (const auto& nf : all_fluxes)
        for (const auto& n : normals) {
            const swe_flux f = nf.f(deep, shallow, n.x, n.y, thr);
            EXPECT_GT(f.mass, 0.0f) << nf.name;
            // The momentum flux lies between the two hydrostatic pressures.
            const float fn = f.momx * n.x + f.momy * n.y;
            EXPECT_GT(fn, 4.905f * 1.0f) << nf.name;
            EXPECT_LT(fn, 4.905f * 4.0f) << nf.name;
        }
}

}  // namespace
}  // namespace qel
