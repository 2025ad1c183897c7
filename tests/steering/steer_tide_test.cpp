// The mean boundary water level at steering times.
#include "steering/steer_tide.hpp"

#include <gtest/gtest.h>

#include <cmath>

#include "boundary/boundary_hooks.hpp"
#include "grid/grid_geom.hpp"

namespace qel {
namespace {

bnd_wse constant_wse(int nbcells, float level) {
    bnd_wse b;
    b.nbcells = nbcells;
    b.wseconst = level;
    b.wse0.assign(static_cast<std::size_t>(nbcells), 0.0f);
    b.wsebnd.assign(static_cast<std::size_t>(nbcells), 0.0f);
    b.wsegcell.assign(static_cast<std::size_t>(nbcells), 0.0f);
    return b;
}

flow_ctrl ramped(float r) {
    flow_ctrl fc;
    fc.ramp = r;
    return fc;
}

TEST(SteerTide, MeanOfTheWaterLevelBoundaries) {
    bnd_state bs;
    EXPECT_EQ(steer_tide_level(3600.0, ramped(1.0f), bs), 0.0f);  // no water-level boundary
    bs.hstr = {constant_wse(3, 1.0f), constant_wse(6, 2.0f)};
    EXPECT_FLOAT_EQ(steer_tide_level(3600.0, ramped(1.0f), bs), 1.5f);
    // the same at any time: method 3 then hands the flow level over unchanged
    EXPECT_EQ(steer_tide_level(0.0, ramped(1.0f), bs), steer_tide_level(5.0e6, ramped(1.0f), bs));
}

// With r = 0 each string gives the start level of its middle cell
// nbcells/2: cell 2 of 5 and of 4 cells, cell 1 of a one-cell string.
TEST(SteerTide, RampZeroTakesTheMiddleCellsStartLevels) {
    struct {
        int nbcells, cell;
    } cases[] = {{5, 2}, {4, 2}, {1, 1}, {2, 1}, {9, 4}};
    for (const auto& c : cases) {
        bnd_state bs;
        bs.hstr = {constant_wse(c.nbcells, 7.0f)};
        for (int k = 1; k <= c.nbcells; ++k) bs.hstr(1).wse0(k) = 0.1f * static_cast<float>(k);
        EXPECT_FLOAT_EQ(steer_tide_level(100.0, ramped(0.0f), bs), 0.1f * static_cast<float>(c.cell)) << c.nbcells;
    }
}

TEST(SteerTide, CurvesHoldTheirEndValuesAndKeepTheirIndex) {
    bnd_state bs;
    bnd_wse b = constant_wse(3, 0.0f);
    b.ncurve = 3;
    b.torder = 1;
    b.icurve = 2;
    b.ctimes = {1.0f, 2.0f, 3.0f};
    b.cvalues = {0.5f, 0.9f, -0.3f};
    b.wseoff = 0.25f;
    bs.hstr = {b};
    struct {
        double t;
        float level;
    } cases[] = {{0.0, 0.5f}, {1800.0, 0.5f}, {5400.0, 0.7f}, {3.0 * 3600.0, -0.3f}, {1.0e6, -0.3f}};
    for (const auto& c : cases)
        EXPECT_NEAR(steer_tide_level(c.t, ramped(1.0f), bs), c.level + 0.25f, 1e-6f) << c.t;
    EXPECT_EQ(bs.hstr(1).icurve, 2);
    // a curve per cell: the middle cell's values, no offset
    bs = {};
    bnd_mwse m;
    m.nbcells = 2;
    m.ncurve = 2;
    m.torder = 1;
    m.ctimes = {0.0f, 10.0f};
    m.cvalues.resize(2, 2);
    m.cvalues(1, 1) = 1.0f, m.cvalues(2, 1) = 3.0f;  // cell 1
    m.cvalues(1, 2) = 9.0f, m.cvalues(2, 2) = 9.0f;  // cell 2
    m.wseoff = 5.0f;
    m.wse0 = {0.0f, 0.0f};
    m.wsebnd = {0.0f, 0.0f};
    bs.mhstr = {m};
    EXPECT_NEAR(steer_tide_level(5.0 * 3600.0, ramped(1.0f), bs), 2.0f, 1e-6f);
}

// An M2 boundary with a 90 degree phase, nodal factor and equilibrium
// argument: the steering level is the level the boundary update gives its
// middle cell at the same time.
TEST(SteerTide, HarmonicBoundaryMatchesTheBoundaryUpdate) {
    bnd_state bs;
    bnd_tide b;
    b.nbcells = 3;
    b.nconst = 1;
    b.nodalcor = true;
    b.tcamp = {0.8f};
    b.tcspeed = {0.50586805f};  // rad/h
    b.tcphase = {1.5707964f};
    b.tcfact = {0.97f};
    b.tceqarg = {1.2f};
    b.wseoff = 0.1f;
    b.wse0 = {0.3f, 0.2f, 0.1f};
    b.wsebnd = {0.0f, 0.0f, 0.0f};
    b.wsegcell = {0.0f, 0.02f, 0.0f};
    bs.tidestr = {b};
    const grid_geom g;
    for (float r : {1.0f, 0.4f}) {
        flow_ctrl fc = ramped(r);
        fc.start_hrs_of_year = 24.0 * 200.0 + 7.5;
        for (int k = 0; k <= 48; ++k) {
            const double t = 1800.0 * k + 86400.0 * 30.0;
            fc.timehrs = static_cast<float>(t / 3600.0);
            const float level = steer_tide_level(t, fc, bs);
            bnd_update(g, fc, bs);
            EXPECT_NEAR(level, bs.tidestr(1).wsebnd(1), 1e-3f) << "r " << r << " t " << t;
        }
    }
}

}  // namespace
}  // namespace qel
