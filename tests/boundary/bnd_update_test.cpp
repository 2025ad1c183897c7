// The forcing update of the open boundaries: tidal sums, series and
// discharges at the step's time, blended by the start-up ramp.
#include <gtest/gtest.h>

#include <cmath>

#include "boundary/boundary_hooks.hpp"
#include "control/time_calendar.hpp"

namespace qel {
namespace {

constexpr float two_pi = 6.2831853f;
constexpr float m2_speed = two_pi / 12.4206f;  // rad/h

grid_geom no_grid() {
    grid_geom g;
    g.grid_angle = 0.0f;
    return g;
}

flow_ctrl at(float hours, float ramp_hours) {
    flow_ctrl fc;
    fc.timehrs = hours;
    fc.ramp_duration = ramp_hours;
    fc.ramp = ramp_cosine(hours, ramp_hours);
    return fc;
}

void cells(vec1<float>& a, int n, float v = 0.0f) {
    a.assign(static_cast<std::size_t>(n), v);
}

bnd_tide harmonic(int n, float amp, float speed, float phase) {
    bnd_tide r;
    r.nbcells = n;
    r.nconst = 1;
    r.tcamp.assign(1, amp);
    r.tcspeed.assign(1, speed);
    r.tcphase.assign(1, phase);
    r.tcfact.assign(1, 1.0f);
    r.tceqarg.assign(1, 0.0f);
    r.tcphlag.resize(static_cast<std::size_t>(n), 1, 0.0f);
    for (vec1<float>* a : {&r.wse0, &r.wsebnd, &r.wsegcell}) cells(*a, n);
    return r;
}

// An M2 harmonic of 1 m and phase 0 with a 1 h ramp from still water:
// 0.5 cos(w t) at half the ramp, cos(w t) after it.
TEST(BndUpdate, HarmonicLevelRampsFromStillWater) {
    struct row {
        float t;
        float factor;
    };
    for (const row& r :
         {row{0.0f, 0.0f}, row{0.5f, 0.5f}, row{1.0f, 1.0f}, row{3.0f, 1.0f}, row{7.25f, 1.0f}}) {
        bnd_state bs;
        bs.tidestr.resize(1);
        bs.tidestr(1) = harmonic(3, 1.0f, m2_speed, 0.0f);
        bnd_update(no_grid(), at(r.t, 1.0f), bs);
        for (int c = 1; c <= 3; ++c)
            EXPECT_NEAR(bs.tidestr(1).wsebnd(c), r.factor * std::cos(m2_speed * r.t), 1e-5f) << "t = " << r.t;
    }
}

// Offset, gradient term and phase lag enter the tidal sum; the start value
// is blended out by the ramp.
TEST(BndUpdate, TidalSumCarriesOffsetGradientAndLagAndBlendsTheStartValue) {
    bnd_state bs;
    bs.tidestr.resize(1);
    bnd_tide& r = bs.tidestr(1) = harmonic(2, 0.4f, 0.5f, 0.3f);
    r.wseoff = 0.1f;
    r.wsegcell(2) = 0.02f;
    r.tcphlag(2, 1) = 0.2f;
    r.wse0.fill(-0.3f);
    flow_ctrl fc = at(2.0f, 4.0f);
    bnd_update(no_grid(), fc, bs);
    const float rr = fc.ramp;
    EXPECT_NEAR(r.wsebnd(1), (1 - rr) * -0.3f + rr * (0.1f + 0.4f * std::cos(1.0f - 0.3f)), 1e-6f);
    EXPECT_NEAR(r.wsebnd(2), (1 - rr) * -0.3f + rr * (0.1f + 0.02f + 0.4f * std::cos(1.0f - 0.3f + 0.2f)),
                1e-6f);
}

// With nodal corrections the time counts from 1 January of the start year
// and factor and argument apply: runs starting on different days differ;
// harmonics do not depend on the start.
TEST(BndUpdate, NodalCorrectionsUseTheHourOfTheYear) {
    for (bool nodal : {true, false}) {
        float level[2];
        for (int k = 0; k < 2; ++k) {
            bnd_state bs;
            bs.tidestr.resize(1);
            bnd_tide& r = bs.tidestr(1) = harmonic(1, 1.0f, m2_speed, 0.0f);
            r.nodalcor = nodal;
            r.tcfact(1) = 0.97f;
            r.tceqarg(1) = 0.5f;
            flow_ctrl fc = at(3.0f, 0.0f);
            fc.ramp = 1.0f;
            fc.start_hrs_of_year = k == 0 ? 100.0 : 105.0;
            bnd_update(no_grid(), fc, bs);
            level[k] = r.wsebnd(1);
            const double t = nodal ? 3.0 + fc.start_hrs_of_year : 3.0;
            const float expect = nodal ? 0.97f * static_cast<float>(std::cos(m2_speed * t + 0.5))
                                       : static_cast<float>(std::cos(m2_speed * t));
            EXPECT_NEAR(level[k], expect, 2e-5f);
        }
        if (nodal)
            EXPECT_GT(std::fabs(level[0] - level[1]), 0.1f);
        else
            EXPECT_EQ(level[0], level[1]);
    }
}

// A single level: the constant, or the curve held at its ends, plus offset.
TEST(BndUpdate, SingleLevelCurveIsHeldBeyondItsEnds) {
    struct row {
        float t, expect;
    };
    for (const row& r :
         {row{-1.0f, 1.0f}, row{0.0f, 1.0f}, row{1.5f, 2.0f}, row{2.0f, 3.0f}, row{9.0f, 3.0f}}) {
        bnd_state bs;
        bs.hstr.resize(1);
        bnd_wse& w = bs.hstr(1);
        w.nbcells = 2;
        for (vec1<float>* a : {&w.wse0, &w.wsebnd, &w.wsegcell}) cells(*a, 2);
        w.ncurve = 3;
        w.ctimes = {0.0f, 1.0f, 2.0f};
        w.cvalues = {1.0f, 1.5f, 3.0f};
        w.torder = 1;
        w.wseoff = 0.25f;
        flow_ctrl fc = at(r.t, 0.0f);
        fc.ramp = 1.0f;
        bnd_update(no_grid(), fc, bs);
        EXPECT_NEAR(w.wsebnd(2), (r.t == 1.5f ? 2.25f : r.expect) + 0.25f, 1e-6f) << "t = " << r.t;
    }
    bnd_state bs;
    bs.hstr.resize(1);
    bnd_wse& w = bs.hstr(1);
    w.nbcells = 1;
    for (vec1<float>* a : {&w.wse0, &w.wsebnd, &w.wsegcell}) cells(*a, 1);
    w.wseconst = 0.7f;
    w.wseoff = 0.1f;
    flow_ctrl fc = at(5.0f, 0.0f);
    fc.ramp = 1.0f;
    bnd_update(no_grid(), fc, bs);
    EXPECT_FLOAT_EQ(w.wsebnd(1), 0.8f);
}

// A discharge is the ramp times the forcing (no start value).
TEST(BndUpdate, DischargeIsRampTimesForcing) {
    bnd_state bs;
    bs.qstr.resize(2);
    bs.qstr(1).qmode = 1;
    bs.qstr(1).qconst = 80.0f;
    bnd_flux& c = bs.qstr(2);
    c.qmode = 2;
    c.ncurve = 2;
    c.ctimes = {0.0f, 10.0f};
    c.cvalues = {0.0f, 100.0f};
    c.torder = 1;
    flow_ctrl fc = at(0.5f, 1.0f);
    bnd_update(no_grid(), fc, bs);
    EXPECT_NEAR(bs.qstr(1).qtotal, 40.0f, 1e-4f);
    EXPECT_NEAR(bs.qstr(2).qtotal, 0.5f * 5.0f, 1e-4f);
}

// Water levels and velocities per cell: each series with its own window,
// the velocities without the offset.
TEST(BndUpdate, LevelAndVelocitySeriesUseTheirOwnWeights) {
    bnd_state bs;
    bs.mhvstr.resize(1);
    bnd_mwsevel& r = bs.mhvstr(1);
    r.nbcells = 2;
    for (vec1<float>* a : {&r.wse0, &r.wsebnd, &r.ubnd, &r.ubnd0, &r.vbnd, &r.vbnd0}) cells(*a, 2);
    r.ncurve = 4;
    r.ctimes = {0.0f, 1.0f, 2.0f, 3.0f};
    r.cvalues.resize(4, 2, 0.0f);
    for (int t = 1; t <= 4; ++t) r.cvalues(t, 1) = r.cvalues(t, 2) = static_cast<float>(t - 1);
    r.nvcurve = 2;
    r.vtimes = {0.0f, 4.0f};
    r.uvalues.resize(2, 2, 0.0f);
    r.vvalues.resize(2, 2, 0.0f);
    r.uvalues(2, 1) = 0.8f;
    r.vvalues(2, 2) = -0.4f;
    r.torder = 1;
    r.wseoff = 0.5f;
    flow_ctrl fc = at(1.5f, 0.0f);
    fc.ramp = 1.0f;
    bnd_update(no_grid(), fc, bs);
    EXPECT_NEAR(r.wsebnd(1), 1.5f + 0.5f, 1e-6f);
    EXPECT_NEAR(r.ubnd(1), 0.8f * 1.5f / 4.0f, 1e-6f);
    EXPECT_NEAR(r.vbnd(2), -0.4f * 1.5f / 4.0f, 1e-6f);
    EXPECT_EQ(r.ubnd(2), 0.0f);
}

// Tidal-database velocities are turned from east and north into the grid
// axes by the grid angle.
TEST(BndUpdate, DatabaseVelocitiesTurnIntoTheGridAxes) {
    for (float angle : {0.0f, 90.0f}) {
        bnd_state bs;
        bs.tdbhvstr.resize(1);
        bnd_tdbwsevel& r = bs.tdbhvstr(1);
        r.nbcells = 1;
        for (vec1<float>* a : {&r.wse0, &r.wsebnd, &r.ubnd, &r.ubnd0, &r.vbnd, &r.vbnd0}) cells(*a, 1);
        r.ntdbc = 1;
        r.tdbspeed.assign(1, 0.0f);
        r.tdbfact.assign(1, 1.0f);
        r.tdbeqarg.assign(1, 0.0f);
        for (mat1<float>* a : {&r.tdbamp, &r.tdbuamp, &r.tdbvamp, &r.tdbphase, &r.tdbuphase, &r.tdbvphase})
            a->resize(1, 1, 0.0f);
        r.tdbamp(1, 1) = 0.3f;
        r.tdbuamp(1, 1) = 0.6f;  // east
        r.tdbvamp(1, 1) = 0.2f;  // north
        grid_geom g;
        g.grid_angle = angle;
        flow_ctrl fc = at(1.0f, 0.0f);
        fc.ramp = 1.0f;
        bnd_update(g, fc, bs);
        EXPECT_NEAR(r.wsebnd(1), 0.3f, 1e-6f);
        if (angle == 0.0f) {
            EXPECT_NEAR(r.ubnd(1), 0.6f, 1e-6f);
            EXPECT_NEAR(r.vbnd(1), 0.2f, 1e-6f);
        } else {
            EXPECT_NEAR(r.ubnd(1), 0.2f, 1e-6f);
            EXPECT_NEAR(r.vbnd(1), -0.6f, 1e-6f);
        }
    }
}

// After a hot start the ramp starts from the restored state; a dry cell
// has no water level (-999) and starts from the forcing, never below its
// bed plus the minimum depth.
TEST(BndStartValues, DryCellsStartFromTheForcingAboveTheirBed) {
    grid_geom g;
    g.zb = {-2.0f, -2.0f, 0.5f};
    flow_state fs;
    fs.iwet = {1, 0, 0};
    fs.eta = {0.3f, -999.0f, -999.0f};
    fs.u = {0.2f, 0.0f, 0.0f};
    fs.v = {-0.1f, 0.0f, 0.0f};
    bnd_state bs;
    bs.hstr.resize(1);
    bnd_wse& w = bs.hstr(1);
    w.nbcells = 3;
    w.bcells = {1, 2, 3};
    for (vec1<float>* a : {&w.wse0, &w.wsebnd, &w.wsegcell}) cells(*a, 3);
    w.wseconst = 0.1f;
    bs.mhvstr.resize(1);
    bnd_mwsevel& r = bs.mhvstr(1);
    r.nbcells = 1;
    r.bcells = {1};
    for (vec1<float>* a : {&r.wse0, &r.wsebnd, &r.ubnd, &r.ubnd0, &r.vbnd, &r.vbnd0}) cells(*a, 1);
    flow_ctrl fc = at(12.0f, 24.0f);
    bnd_start_values(g, fc, 0.05f, fs, bs);
    EXPECT_FLOAT_EQ(w.wse0(1), 0.3f);   // wet: its level
    EXPECT_FLOAT_EQ(w.wse0(2), 0.1f);   // dry, forcing above the bed
    EXPECT_FLOAT_EQ(w.wse0(3), 0.55f);  // dry, forcing below the bed: bed + hmin
    EXPECT_FLOAT_EQ(r.ubnd0(1), 0.2f);
    EXPECT_FLOAT_EQ(r.vbnd0(1), -0.1f);
    // The ramp then blends from these values.
    bnd_update(g, fc, bs);
    EXPECT_NEAR(w.wsebnd(3), (1.0f - fc.ramp) * 0.55f + fc.ramp * 0.1f, 1e-6f);
}

}  // namespace
}  // namespace qel
