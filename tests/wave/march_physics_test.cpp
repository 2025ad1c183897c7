// The wave march against linear theory on fixture grids: energy over a
// flat bed, shoaling and refraction on a plane beach, depth-limited
// breaking, the radiation stresses of a narrow spectrum and the setup
// balance of the wave forcing.
#include <gtest/gtest.h>

#include <cmath>

#include "march_fixture.hpp"
#include "wave/wave_flow_formulas.hpp"

namespace {

using namespace qel;
using namespace qel::wavetest;

TEST(MarchPhysics, FlatBedKeepsHeightAndEnergyFlux) {
    for (float akap : {0.0f, 1.0f}) {
        const float tol = akap == 0.0f ? 0.01f : 0.02f;
        march_case c(40, 9, 25.0f, 25.0f);
        c.o.akap = akap;
        c.depths([](int, int) { return 10.0f; });
        c.narrow(0.5f, 0.0f);
        c.run();
        const float cg = group_speed(10.0f, 10.0f);
        const float flux0 = 9.806f * cg * (0.5f / 4.0f) * (0.5f / 4.0f);
        for (int i = 1; i <= 40; ++i) {
            EXPECT_NEAR(c.hs(i, 5), 0.5f, 0.5f * tol) << "akap " << akap << " column " << i;
            EXPECT_NEAR(c.s.fields.eflux_x(i, 5), flux0, flux0 * tol) << "akap " << akap << " column " << i;
        }
    }
}

// The 1:50 plane beach from 20 m: columns of dx metres, depth falling by
// dx / 50 per column, dry past the shoreline.
march_case beach(float dx, int nj, float hs, float theta_deg, int nf = 1) {
    const int ni = static_cast<int>(std::lround(1200.0f / dx)) + 1;
    march_case c(ni, nj, dx, 25.0f, nf);
    c.depths([dx](int i, int) { return 20.0f - dx / 50.0f * static_cast<float>(i - 1); });
    c.narrow(hs, theta_deg);
    return c;
}
// The first column of the middle row at or shallower than depth h.
int column_at(const march_case& c, float h) {
    const int j = (c.nJ + 1) / 2;
    for (int i = 1; i <= c.nI; ++i)
        if (c.g.depth_wl(i, j) <= h + 1.0e-3f) return i;
    return c.nI;
}

TEST(MarchPhysics, ShoalingFollowsTheGroupSpeed) {
    for (float akap : {0.0f, 1.0f}) {
        const float tol = akap == 0.0f ? 0.02f : 0.04f;
        march_case c = beach(10.0f, 9, 0.5f, 0.0f);
        c.o.akap = akap;
        c.run();
        const int j = 5;
        const float cg20 = group_speed(20.0f, 10.0f);
        const float h0 = c.hs(1, j);
        EXPECT_NEAR(h0, 0.5f, 0.005f);
        struct point {
            float h, ks;  // depth and the shoaling factor of linear theory
        };
        for (const point p : {point{10.0f, 1.072f}, point{5.0f, 1.211f}, point{3.0f, 1.348f}}) {
            const int i = column_at(c, p.h);
            const float ks = std::sqrt(cg20 / group_speed(c.g.depth_wl(i, j), 10.0f));
            EXPECT_NEAR(ks, p.ks, 0.01f * p.ks);
            EXPECT_NEAR(c.hs(i, j) / h0, ks, tol * ks) << "akap " << akap << " depth " << p.h;
            EXPECT_EQ(c.s.fields.break_flag(i, j), 0) << p.h;
        }
    }
}

TEST(MarchPhysics, BreakingLimitsTheHeightShoreward) {
    march_case c = beach(10.0f, 9, 1.0f, 0.0f);
    c.run();
    const int j = 5;
    int ib = 0;  // the break point: first flagged column
    float hprev = 1.0e9f;
    for (int i = 2; i <= c.nI; ++i) {
        const float h = c.g.depth_wl(i, j);
        if (h < 0.01f) break;
        const float k = wavenumber(h, 10.0f);
        const float hb = break_height_kh(h, k);
        EXPECT_LE(c.hs(i, j), 1.4142135f * hb * 1.0001f) << "column " << i;
        if (c.hs(i, j) >= 1.4142135f * hb * 0.9999f) {
            EXPECT_EQ(c.s.fields.break_flag(i, j), 1) << "column " << i;
        }
        if (ib == 0 && c.s.fields.break_flag(i, j) == 1) ib = i;
        if (ib > 0 && i > ib) {
            EXPECT_LE(c.hs(i, j), hprev * 1.0001f) << "column " << i;
        }
        hprev = c.hs(i, j);
    }
    ASSERT_GT(ib, 0);
    // the limit at 0.5, 1 and 2 m: about 0.56, 0.63 and 0.71 times the depth
    struct point {
        float h, ratio;
    };
    for (const point p : {point{0.5f, 0.56f}, point{1.0f, 0.63f}, point{2.0f, 0.71f}}) {
        const float lim = 1.4142135f * break_height_kh(p.h, wavenumber(p.h, 10.0f)) / p.h;
        EXPECT_NEAR(lim, p.ratio, 0.01f) << p.h;
    }
}

TEST(MarchPhysics, RefractionFollowsSnell) {
    for (float akap : {0.0f, 1.0f}) {
        const float tol_deg = akap == 0.0f ? 1.5f : 3.0f, tol_h = akap == 0.0f ? 0.03f : 0.06f;
        march_case c = beach(10.0f, 41, 0.5f, 30.0f);
        c.o.akap = akap;
        c.run();
        const int j = 21;
        const float th0 = 30.0f * 3.14159265f / 180.0f;
        const float c20 = 6.2831853f / 10.0f / wavenumber(20.0f, 10.0f);
        const float h0 = c.hs(1, j);
        struct point {
            float h, deg, kskr;
        };
        for (const point p :
             {point{10.0f, 22.4f, 1.038f}, point{5.0f, 16.2f, 1.150f}, point{3.0f, 12.7f, 1.270f}}) {
            const int i = column_at(c, p.h);
            const float h = c.g.depth_wl(i, j);
            // sin(theta) / C constant; Kr = sqrt(cos theta0 / cos theta)
            const float cp = 6.2831853f / 10.0f / wavenumber(h, 10.0f);
            const float th = std::asin(std::sin(th0) * cp / c20);
            const float kskr = std::sqrt(group_speed(20.0f, 10.0f) / group_speed(h, 10.0f)) *
                               std::sqrt(std::cos(th0) / std::cos(th));
            EXPECT_NEAR(th * 180.0f / 3.14159265f, p.deg, 0.3f);
            EXPECT_NEAR(c.s.fields.wave_dir(i, j), th * 180.0f / 3.14159265f, tol_deg)
                << "akap " << akap << " depth " << p.h;
            EXPECT_NEAR(c.hs(i, j) / h0, kskr, tol_h * kskr) << "akap " << akap << " depth " << p.h;
        }
    }
}

TEST(MarchPhysics, RadiationStressOfLinearTheory) {
    // normal incidence over 20 m and, past a step, 5 m; 30 degrees over 20 m
    // (a spectrum refracted over the step spreads over several bins)
    struct point {
        float theta;
        int i;
        float h, sxx, syy;  // 2n - 1/2 and n - 1/2 at normal incidence
    };
    const point points[] = {
        {0.0f, 3, 20.0f, 1.030f, 0.265f}, {0.0f, 11, 5.0f, 1.370f, 0.435f}, {30.0f, 3, 20.0f, 0.0f, 0.0f}};
    for (const point& p : points) {
        march_case c(12, 5, 25.0f, 25.0f);
        c.depths([](int i, int) { return i <= 6 ? 20.0f : 5.0f; });
        c.narrow(0.5f, p.theta);
        c.run();
        const float k = wavenumber(p.h, 10.0f);
        const float n = 0.5f * (1.0f + 2.0f * k * p.h / std::sinh(2.0f * k * p.h));
        const float m0 = (c.hs(p.i, 3) / 4.0f) * (c.hs(p.i, 3) / 4.0f);
        const float gm = 9.806f * m0;
        const float t = p.theta * 3.14159265f / 180.0f, cs = std::cos(t), sn = std::sin(t);
        const float sxx = (cs * cs + 1.0f) * n - 0.5f, syy = (sn * sn + 1.0f) * n - 0.5f;
        if (p.theta == 0.0f) {
            EXPECT_NEAR(sxx, p.sxx, 0.002f);
            EXPECT_NEAR(syy, p.syy, 0.002f);
        }
        EXPECT_NEAR(c.s.fields.rs_xx(p.i, 3) / gm, sxx, 0.01f * sxx) << p.theta << " " << p.h;
        EXPECT_NEAR(c.s.fields.rs_yy(p.i, 3) / gm, syy, 0.01f * syy) << p.theta << " " << p.h;
        EXPECT_NEAR(c.s.fields.rs_xy(p.i, 3) / gm, n * sn * cs, 0.01f * n) << p.theta << " " << p.h;
    }
}

}  // namespace

namespace {

using namespace qel;
using namespace qel::wavetest;

// A flat bed of 10 m ending in dry land at column `land`; every wet cell of
// the column before it reflects backwards with coefficient c and angle beta.
march_case reflecting_bed(int ni, int land, float c, float beta = 0.0f) {
    march_case m(ni, 7, 25.0f, 25.0f);
    m.depths([land](int i, int) { return i >= land ? -1.0f : 10.0f; });
    m.narrow(0.5f, 0.0f);
    m.o.irs = 0;
    m.s.bref_on = 1;
    for (int j = 1; j <= 7; ++j) m.s.bref_cells.list.push_back({land - 1, j, c, beta});
    return m;
}

TEST(MarchPhysics, BackwardReflectionCarriesCTimesTheIncidentHeight) {
    // The reflecting cell sends back c^2 times its incident energy: the
    // reflected height there is c times the incident one, and stays so over
    // the flat bed back to the offshore column.
    float ratio[2] = {0.0f, 0.0f};
    for (int n = 0; n < 2; ++n) {
        const float c = n == 0 ? 0.5f : 1.0f;
        march_case m = reflecting_bed(20, 19, c);
        m.run();
        for (int j = 2; j <= 6; ++j) {
            const float hi = m.hs(18, j), hr = m.s.fields.refl_height(18, j);
            EXPECT_NEAR(hr / hi, c, 0.005f * c) << "c " << c << " row " << j;
            // the reflected waves travel back offshore: 180 degrees
            EXPECT_NEAR(std::fabs(m.s.fields.refl_dir(18, j)), 180.0f, 1.0f);
            // energy kept over the flat bed
            EXPECT_NEAR(m.s.fields.refl_height(2, j), hr, 0.03f * hr) << "c " << c << " row " << j;
        }
        ratio[n] = m.s.fields.refl_height(18, 4) / m.hs(18, 4);
    }
    EXPECT_NEAR(ratio[0] / ratio[1], 0.5f, 0.005f);  // heights in proportion to c
    for (float beta : {0.0f, 90.0f}) {
        march_case m = reflecting_bed(20, 19, beta == 0.0f ? 0.0f : 1.0f, beta);
        m.run();
        float most = 0.0f;
        for (int j = 1; j <= 7; ++j)
            for (int i = 1; i <= 20; ++i) most = std::max(most, m.s.fields.refl_height(i, j));
        EXPECT_EQ(most, 0.0f) << "no reflected field: c = 0, or 2 beta wider than the bins (beta " << beta
                              << ")";
    }
}

TEST(MarchPhysics, SetupBalancesTheRadiationStressGradient) {
    march_case c = beach(10.0f, 9, 1.0f, 0.0f);
    c.o.irs = 1;
    c.run();
    const int j = 5;
    const float dx = 10.0f;
    int ib = 0, il = 0;
    for (int i = 2; i <= c.nI; ++i) {
        if (c.g.depth_wl(i, j) < 0.01f) break;
        if (ib == 0 && c.s.fields.break_flag(i, j) == 1) ib = i;
        if (c.g.depth_wl(i + 1, j) > 0.0f && c.g.depth_wl(i + 1, j - 1) > 0.0f) il = i;  // no dry neighbour
    }
    ASSERT_GT(ib, 1);
    ASSERT_GT(il, ib + 5);
    // the forcing integrates to the fall of Sxx across the surf zone
    float sum = 0.0f;
    for (int i = ib; i <= il; ++i) sum += c.s.fields.rs_grad_x(i, j) * dx;
    const float drop = c.s.fields.rs_xx(ib, j) - c.s.fields.rs_xx(il, j);
    EXPECT_NEAR(sum, drop, 0.05f * drop);

    // g (h + eta) d(eta)/dx = F from offshore
    std::vector<float> eta(static_cast<std::size_t>(c.nI) + 1, 0.0f);
    for (int i = 2; i <= il; ++i) {
        const float h = c.g.depth_wl(i, j);
        eta[static_cast<std::size_t>(i)] =
            eta[static_cast<std::size_t>(i - 1)] +
            c.s.fields.rs_grad_x(i, j) * dx / (9.806f * (h + eta[static_cast<std::size_t>(i - 1)]));
    }
    // setdown at the break point: -k m0 / sinh 2kh
    const float hb = c.g.depth_wl(ib, j);
    const float k = wavenumber(hb, 10.0f);
    const float m0 = (c.hs(ib, j) / 4.0f) * (c.hs(ib, j) / 4.0f);
    const float setdown = -k * m0 / std::sinh(2.0f * k * hb);
    EXPECT_NEAR(eta[static_cast<std::size_t>(ib)], setdown, 0.2f * std::fabs(setdown));
    // setup slope in the inner surf zone: K / 50, K = 3 gamma^2 / (16 + 3 gamma^2)
    const int ia = ib + (il - ib) / 2;
    const float gamma = c.hs(ia, j) / c.g.depth_wl(ia, j);
    const float K = 3.0f * gamma * gamma / (16.0f + 3.0f * gamma * gamma);
    const float slope = (eta[static_cast<std::size_t>(il)] - eta[static_cast<std::size_t>(ia)]) /
                        (dx * static_cast<float>(il - ia));
    EXPECT_NEAR(slope, K / 50.0f, 0.25f * K / 50.0f) << "gamma " << gamma;
}

}  // namespace
