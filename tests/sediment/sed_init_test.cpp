// The sediment initialisation on small Cartesian grids: derived constants,
// settings resolved at start, size classes and bed composition, percentile
// diameters as physics (a log-normal bed gives back its own percentiles),
// and the hard bottom.
#include "sediment/sed_init.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <utility>
#include <vector>

#include "boundary/bnd_state.hpp"
#include "control/fatal.hpp"
#include "control/messages.hpp"
#include "grid/cartesian_reader.hpp"
#include "hydro/hydro_settings.hpp"
#include "io/global_kolf_output.hpp"
#include "numerics/der_settings.hpp"
#include "sed_fixtures.hpp"
#include "sediment/bed_composition.hpp"
#include "sediment/hardbottom.hpp"
#include "sediment/sed_formulas.hpp"
#include "sediment/sed_summary.hpp"
#include "hydro/wave_forcing.hpp"
#include "structures/struct_state.hpp"
#include "support/test_grids.hpp"

namespace qel {
namespace {

using SedInit = sedtest::sed_init_case;

// One class given as 0.2 mm, with the other settings left as the fixture provides them. The inputs
// are in millimetres and degrees, while the state holds metres and the tangent of the repose
// angle: tan 32 degrees = 0.62487.
TEST_F(SedInit, SingleSizeDerivedValuesWithTheDefaults) {
    classes({0.2f});
    init();
    EXPECT_NEAR(sp.rel_dens_g, 15.55f, 0.01f);
    EXPECT_NEAR(sp.dstar_fac, 22338.0f, 5.0f);
    EXPECT_NEAR(ss.dstar(1), 4.47f, 0.01f);
    EXPECT_NEAR(sp.repose_angle, 0.62487f, 1e-5f);
    EXPECT_NEAR(sp.solid_frac, 0.6f, 1e-6f);
    EXPECT_EQ(sp.cap_max, 200.0f);
    EXPECT_EQ(sp.sed_maxiter, 18);
    EXPECT_EQ(sp.slope_form, 0);
    // LUND-VARL with one class and no D50 field: WU hiding, coefficient 1
    EXPECT_EQ(sp.hidexp_form, 3);
    EXPECT_EQ(sp.hidexp_coef, 1.0f);
    ASSERT_EQ(ss.diam.size(), 1u);
    EXPECT_FLOAT_EQ(ss.diam(1), 0.0002f);
    // Fall velocity and critical stress follow their formulas:
    // tau_cr = (rhos - rhow) g d theta_cr
    EXPECT_FLOAT_EQ(ss.wsfall(1), fallvel_soulsby(hp.viscos, 0.0002f, ss.dstar(1), 0.0f));
    EXPECT_FLOAT_EQ(ss.thetacr(1), shields_crit_soulsby(ss.dstar(1)));
    // The product is 1625 * 9.81 * 0.0002 * 0.0519, about 0.165 Pa, so the tolerance of 1e-6
    // checks some five digits.
    EXPECT_NEAR(ss.taucr(1), (2650.0f - 1025.0f) * 9.81f * 0.0002f * ss.thetacr(1), 1e-6f);
    // d50 and d90 in every cell, ghosts included; the bed copies equal zb
    const int nt = g.ncells_total;
    // The grid must really have ghost cells, otherwise the loop below would not show that they are
    // filled.
    ASSERT_GT(nt, g.ncells);
    ASSERT_EQ(static_cast<int>(ss.d50.size()), nt);
    for (int i = 1; i <= nt; ++i) {
        EXPECT_FLOAT_EQ(ss.d50(i), 0.0002f) << i;
        EXPECT_FLOAT_EQ(ss.d90(i), 0.0005f) << i;
        EXPECT_EQ(ss.zb_start(i), g.zb(i));
        EXPECT_EQ(ss.zb0(i), g.zb(i));
        EXPECT_EQ(ss.zb1(i), g.zb(i));
        EXPECT_EQ(ss.varsigma(i, 1), 1.0f);
        // -999 marks a cell without a hard bottom.
        EXPECT_EQ(ss.hb_zb(i), -999.0f);
        EXPECT_EQ(ss.pbk.front()(i, 1), 1.0f);
    }
    // Arrays of schemes and methods not chosen do not exist.
    EXPECT_TRUE(ss.Ctk2.empty());
    EXPECT_TRUE(ss.btk2.empty());
    EXPECT_TRUE(ss.vLtot.empty());
    EXPECT_TRUE(ss.Qws.empty());
    EXPECT_TRUE(ss.diamlim.empty());
    EXPECT_EQ(ss.btk(nt, 1), sp.btk_const);
    EXPECT_EQ(ss.rsk(1, 1), 1.0f);
}

TEST_F(SedInit, SettingsResolvedAtStart) {
    struct row {
        const char* name;
        int formula, hidexp_given, levels, adapt, run_mode;
        bool wave_sed;
        float cap_max;
        int want_hidexp;
        float want_coef;
        bool want_ctk2, want_vl, want_vlbed, want_qws;
        float want_cap;
    };
    // A hiding form of -1 means not given and is resolved to 3 here, while 0 and 2 are explicit
    // choices that must survive. Two time levels bring in the Ctk2 and btk2 arrays. In these rows
    // the velocity arrays appear with adaptation methods 5 and 6. The first row's cap of 2000 is
    // cut to 1590 = 0.6 * 2650, the mass of grains in a cubic metre of bed.
    const std::vector<row> rows = {
        {"soulsby", sedform_soulsby, -1, 1, 1, 2, false, 2000.0f, 3, 0.3f, false, false, false, false,
         1590.0f},
        {"given none", sedform_vanrijn, 0, 2, 5, 2, true, 200.0f, 0, 0.3f, true, true, true, false, 200.0f},
        {"wu", sedform_wu, -1, 1, 6, 3, true, 200.0f, 3, 0.6f, false, true, true, true, 200.0f},
        {"watanabe", sedform_watanabe, 2, 1, 4, 4, false, 200.0f, 2, 0.5f, false, false, false, false,
         200.0f},
    };
    for (const row& r : rows) {
        // init writes resolved values back into the settings and allocates arrays in the state, so
        // both are reset for each row. Otherwise an array from an earlier row could satisfy or
        // break the checks on a later one.
        sed_defaults(sp);
        ss = sed_state{};
        classes({0.2f});
        sp.sed_formula = r.formula;
        sp.hidexp_form = r.hidexp_given;
        fc.time_levels = r.levels;
        sp.adapt_tot = r.adapt;
        rc.run_mode = r.run_mode;
        sp.wave_sed_on = r.wave_sed;
        sp.cap_max = r.cap_max;
        init();
        EXPECT_EQ(sp.hidexp_form, r.want_hidexp) << r.name;
        EXPECT_FLOAT_EQ(sp.hidexp_coef, r.want_coef) << r.name;
        EXPECT_EQ(!ss.Ctk2.empty(), r.want_ctk2) << r.name;
        EXPECT_EQ(!ss.btk2.empty(), r.want_ctk2) << r.name;
        EXPECT_EQ(!ss.vLtot.empty(), r.want_vl) << r.name;
        EXPECT_EQ(!ss.vLbed.empty(), r.want_vlbed) << r.name;
        EXPECT_EQ(!ss.vLsus.empty(), r.want_vlbed) << r.name;
        EXPECT_EQ(!ss.Qws.empty(), r.want_qws) << r.name;
        // Wave transport is on exactly when its array exists. The second row asks for it with run
        // mode 2 and must find it switched off; the third, with run mode 3, keeps it.
        EXPECT_EQ(sp.wave_sed_on, r.want_qws) << r.name;
        EXPECT_FLOAT_EQ(sp.cap_max, r.want_cap) << r.name;
        EXPECT_EQ(ss.varsigma.size(), static_cast<std::size_t>(g.ncells_total)) << r.name;
    }
}

// Constant-wave cards make any run a run with waves (run mode 5) whose
// fields exist for every cell: height, period, direction and orbital
// velocity by linear theory at the cell's depth, the forcing at 0.
TEST_F(SedInit, ConstantWavesTurnTheRunIntoRunMode5) {
    const int nt = g.ncells_total;
    // These three modes are overwritten by init, so the mode is set again on each pass. Mode 2
    // matters most: in the settings test it switches wave transport off, while here the change to
    // mode 5 has to come first for wave_sed_on to survive.
    for (int mode : {2, 3, 4}) {
        sed_defaults(sp);
        ss = sed_state{};
        wf = wave_forcing{};
        classes({0.2f});
        sp.const_wave_on = true;
        sp.const_wave_hgt = 3.0f;  // above 0.88 h on the 2 m deep basin
        sp.const_wave_per = 6.0f;
        sp.const_wave_dir = 30.0f;
        sp.wave_sed_on = true;
        rc.run_mode = mode;
        init();
        EXPECT_EQ(rc.run_mode, 5) << mode;
        EXPECT_TRUE(sp.wave_sed_on) << mode;
        EXPECT_EQ(ss.Qws.size1(), static_cast<std::size_t>(nt)) << mode;
        EXPECT_TRUE(waves_present(rc.run_mode, wf, nt)) << mode;
        // ASSERT and not EXPECT, since the loop below reads several of these arrays up to nt and
        // would run past the end of a short one.
        for (const vec1<float>* f :
             {&wf.whgt, &wf.whgt_w2, &wf.wper, &wf.wang, &wf.wlen, &wf.worb, &wf.worbrep, &wf.wunitx,
              &wf.wunity, &wf.wdiss, &wf.wbrkind, &wf.wavestrx, &wf.wavestry, &wf.rol_energy})
            ASSERT_EQ(static_cast<int>(f->size()), nt) << mode;
        // One wave number serves the whole grid because depth and period are the same in each
        // cell; it is taken from the wave length that init computed.
        const double k = 2.0 * 3.14159265358979 / wf.wlen(1);
        for (int i = 1; i <= nt; ++i) {
            EXPECT_NEAR(wf.wang(i), 0.5236f, 1e-4f);
            // The height of 3 m is limited by breaking to 0.88 * 2 = 1.76 m, and the orbital
            // velocity must follow from the limited height. Its formula is pi H / (T sinh(k h)),
            // with H = 1.76, T = 6 and h = 2.
            EXPECT_FLOAT_EQ(wf.whgt(i), 0.88f * 2.0f);
            EXPECT_EQ(wf.whgt_w2(i), wf.whgt(i));
            EXPECT_EQ(wf.wper(i), 6.0f);
            EXPECT_NEAR(wf.worb(i), 3.14159265 * 1.76 / (6.0 * std::sinh(k * 2.0)), 1e-5 * wf.worb(i));
            EXPECT_EQ(wf.wavestrx(i), 0.0f);
            EXPECT_EQ(wf.rol_energy(i), 0.0f);
        }
    }
    // a period of 0 would divide by zero
    sed_defaults(sp);
    classes({0.2f});
    sp.const_wave_on = true;
    sp.const_wave_per = 0.0f;
    EXPECT_THROW(init(), fatal);
}

TEST(SedIterationLimit, FollowsTheGridClassesAndMorphologicalFactor) {
    struct row {
        int given, ncells, nsed;
        float morfac;
        int want;
    };
    // A first value of -1 means that no limit was given, so it is derived from the grid size, the
    // number of classes and the morphological factor. A factor of 0 falls back to 18, the result
    // for the small grid. A given limit is respected but raised to at least 5: 3 becomes 5 and 12
    // stays.
    for (const row& r : std::vector<row>{{-1, 10000, 1, 1.0f, 18},
                                         {-1, 1000000, 5, 10.0f, 110},
                                         {-1, 4000000, 3, 10.0f, 147},
                                         {-1, 1000000, 5, 0.0f, 18},
                                         {3, 10000, 1, 1.0f, 5},
                                         {12, 10000, 1, 1.0f, 12}}) {
        EXPECT_EQ(sed_maxiter_default(r.given, r.ncells, r.nsed, r.morfac), r.want)
            << r.given << " " << r.ncells << " " << r.nsed << " " << r.morfac;
    }
}

TEST_F(SedInit, RefusedInputsEndTheRun) {
    // single size without any grain size
    EXPECT_THROW(init(), fatal);
    // a repose angle of 0, and one of 90 degrees with the Dey correction
    for (const auto& [angle, form] : std::vector<std::pair<float, int>>{{0.0f, -1}, {90.0f, 1}}) {
        // init may have changed the settings before it threw, so each case starts again from the
        // defaults. Otherwise a leftover from the case before could cause the expected error.
        sed_defaults(sp);
        classes({0.2f});
        sp.repose_angle = angle;
        sp.slope_form = form;
        EXPECT_THROW(init(), fatal) << angle;
    }
    // a given fall velocity of 0
    sed_defaults(sp);
    classes({0.2f});
    // Mode 1 takes the fall velocity from the input instead of computing it, so the 0 reaches the
    // check unchanged.
    sp.cls(1).fall_mode = 1;
    sp.cls(1).fall_vel = 0.0f;
    EXPECT_THROW(init(), fatal);
    // graded, layer 1 without composition
    sed_defaults(sp);
    classes({0.1f, 0.2f});
    // The composition sits in layer 2 and layer 1 has none. The run must stop, because deeper
    // layers can take theirs from the layer above but the top layer has nothing to copy.
    sp.nlayers = 2;
    bed_layer_resize(sp);
    sp.layer(2).specified = true;
    sp.layer(2).comp_mode = 4;
    sp.layer(2).fractions = {0.5f, 0.5f};
    EXPECT_THROW(init(), fatal);
}

TEST_F(SedInit, GradedClassesLayersAndThicknesses) {
    classes({0.1f, 0.2f, 0.4f});
    sp.nlayers = 1;
    bed_layer_resize(sp);
    sp.layer(1).specified = true;
    sp.layer(1).fractions = {1.0f, 2.0f, 1.0f};  // composition inferred from the fractions
    // The second resize must keep what layer 1 already holds; its fractions are checked after
    // init. Layer 2 receives a thickness but no composition.
    sp.nlayers = 2;
    bed_layer_resize(sp);
    sp.layer(2).thick_mode = 1;
    sp.layer(2).thickness = 0.2f;
    init();
    // Two layers were described, and init extends the bed to five.
    ASSERT_EQ(sp.nlayers, 5);
    EXPECT_EQ(sp.layer(1).comp_mode, 4);
    // Inner limits are the geometric means of neighbouring diameters: sqrt(0.1 * 0.2) = 0.14142.
    // The outer ones are placed so that the end diameters are the geometric means of their own
    // limits: 0.1^2 / 0.14142 = 0.07071 and 0.4^2 / 0.28284 = 0.56569.
    const std::vector<float> lim_mm = {0.07071f, 0.14142f, 0.28284f, 0.56569f};
    for (int k = 1; k <= 4; ++k)
        EXPECT_NEAR(ss.diamlim(k), lim_mm[static_cast<std::size_t>(k - 1)] * 1e-3f, 1e-8f);
    EXPECT_NEAR(ss.lndiamlim(2), std::log(0.14142e-3f), 1e-4f);
    EXPECT_FLOAT_EQ(ss.diam(3), 0.0004f);
    // every layer of every cell holds layer 1's fractions, summing to 1
    for (int l = 1; l <= 5; ++l) {
        // The input fractions 1, 2, 1 add up to 4, so init has to normalise them to 0.25, 0.5,
        // 0.25. Ghost cells are included.
        for (int i = 1; i <= g.ncells_total; ++i) {
            float s = 0.0f;
            for (int k = 1; k <= 3; ++k) s += ss.pbk[static_cast<std::size_t>(l - 1)](i, k);
            EXPECT_NEAR(s, 1.0f, 1e-6f);
            EXPECT_NEAR(ss.pbk[static_cast<std::size_t>(l - 1)](i, 2), 0.5f, 1e-6f);
        }
    }
    // The median of 25 / 50 / 25 lies at the centre of class 2 (log-linear).
    EXPECT_NEAR(ss.d50(1), 0.0002f, 1e-8f);
    EXPECT_NEAR(ss.d50(g.ncells_total), 0.0002f, 1e-8f);
    // Thicknesses: layer 1 the maximum, layer 2 given, 3 to 5 copy layer 2.
    const std::vector<float> db = {0.5f, 0.2f, 0.2f, 0.2f, 0.2f};
    for (int l = 1; l <= 5; ++l) EXPECT_FLOAT_EQ(ss.db(1, l), db[static_cast<std::size_t>(l - 1)]) << l;
    EXPECT_FLOAT_EQ(ss.db1(g.ncells, 4), 0.2f);
    EXPECT_EQ(ss.pbk1(1, 2), ss.pbk.front()(1, 2));
    EXPECT_EQ(ss.dzbk.size(), static_cast<std::size_t>(g.ncells_total * 3));
}

// Two classes that share the limit 0.3 mm need three limits in total. The diameters follow from
// the limits here, the reverse of the test above: sqrt(0.1 * 0.3) = 0.1732 mm.
TEST_F(SedInit, ClassGivenByItsLimits) {
    sp.nsed = 2;
    sed_class_resize(sp);
    sp.single_size = false;
    sp.cls(1).diam_mode = 2;
    sp.cls(1).diam_lower = 0.1f;
    sp.cls(1).diam_upper = 0.3f;
    sp.cls(2).diam_mode = 2;
    sp.cls(2).diam_lower = 0.3f;
    sp.cls(2).diam_upper = 0.9f;
    sp.nlayers = 1;
    bed_layer_resize(sp);
    sp.layer(1).specified = true;
    sp.layer(1).comp_mode = 4;
    sp.layer(1).fractions = {1.0f, 1.0f};
    init();
    EXPECT_NEAR(ss.diam(1), 0.1732e-3f, 1e-8f);
    EXPECT_NEAR(ss.diamlim(1), 0.1e-3f, 1e-9f);
    EXPECT_NEAR(ss.diamlim(3), 0.9e-3f, 1e-9f);
    // the median of two equal classes is the limit between them
    EXPECT_NEAR(ss.d50(1), 0.3e-3f, 1e-8f);
}

// ---- Percentile diameters as physics ----

TEST(BedComposition, LogNormalBedGivesBackItsPercentiles) {
    const int ncells = 3, n = 10;
    vec1<float> d50(3, 0.0f);
    d50(1) = 0.2f;
    d50(2) = 0.25f;
    d50(3) = 0.3f;
    for (const float sg : {1.3f, 1.5f, 1.75f, 2.0f}) {
        // lim starts empty and gets its n + 1 values from class_limits_auto, while diam and frac
        // must already have their full size.
        vec1<float> lim, diam(n, 0.0f);
        class_limits_auto(n, d50, ncells, sg, lim);
        class_diam_geomean(n, lim, diam);
        mat1<float> frac(3, n, 0.0f);
        frac_lognormal(n, diam, lim, ncells, d50, sg, frac);
        // Limits are in millimetres up to here, but the percentile routine is given metres and the
        // logarithms of those same metres. The two arrays must match, as the interpolation works
        // in the logarithm.
        vec1<float> lim_m(n + 1, 0.0f), ln(n + 1, 0.0f);
        for (int k = 1; k <= n + 1; ++k) {
            lim_m(k) = lim(k) / 1000.0f;
            ln(k) = std::log(lim_m(k));
        }
        for (int i = 1; i <= ncells; ++i) {
            float s = 0.0f;
            for (int k = 1; k <= n; ++k) {
                // Empty classes hold 1e-20 and not 0. That is far below single precision next to
                // 1, so the sum is not affected.
                EXPECT_GE(frac(i, k), 1e-20f);
                s += frac(i, k);
            }
            EXPECT_NEAR(s, 1.0f, 1e-6f);
        }
        // D16 = D50/sg, D84 = D50 sg for a log-normal bed
        for (const auto& [pct, f] :
             std::vector<std::pair<int, float>>{{16, 1.0f / sg}, {50, 1.0f}, {84, sg}}) {
            vec1<float> d(3, 0.0f);
            sedpercentile(pct, n, lim_m, ln, ncells, frac, d);
            for (int i = 1; i <= ncells; ++i)
                EXPECT_NEAR(d(i) / (d50(i) * f / 1000.0f), 1.0f, 0.02f)
                    << "sg " << sg << " D" << pct << " cell " << i;
        }
    }
}

TEST(BedComposition, AutomaticLimitsCentreTheEndClasses) {
    vec1<float> d50(2, 0.0f);
    d50(1) = 0.3f;
    d50(2) = 0.6f;
    const float sg = 1.5f;
    vec1<float> lim, diam(8, 0.0f);
    class_limits_auto(8, d50, 2, sg, lim);
    class_diam_geomean(8, lim, diam);
    const float ls = std::log(sg);
    // The finest class follows from the smallest median and the coarsest from the largest: 0.3 *
    // exp(-1.253) = 0.0857 mm and 0.6 * exp(0.833) = 1.38 mm. The factors 3.0902 and 2.0537 are
    // the normal quantiles of 0.1 % and 98 %.
    EXPECT_NEAR(diam(1), 0.3f * std::exp(-3.0902f * ls), 0.01f * diam(1));  // 0.1 % diameter
    EXPECT_NEAR(diam(8), 0.6f * std::exp(2.0537f * ls), 0.01f * diam(8));   // 98 % diameter
    for (int k = 1; k <= 8; ++k) EXPECT_LT(lim(k), lim(k + 1));
    // a 0.1 % diameter below 0.05 mm: the first class is centred on 0.05 mm
    d50(1) = 0.06f;
    // Here the 0.1 % diameter would be 0.06 * exp(-2.142) = 0.007 mm, well under the lower bound
    // of 0.05 mm.
    class_limits_auto(8, d50, 2, 2.0f, lim);
    class_diam_geomean(8, lim, diam);
    EXPECT_NEAR(diam(1), 0.05f, 1e-5f);
}

TEST(BedComposition, PercentileInputsInterpolateLinearlyInDiameter) {
    vec1<float> lim(5, 0.0f);
    const std::vector<float> l = {0.1f, 0.2f, 0.3f, 0.4f, 0.5f};
    for (int k = 1; k <= 5; ++k) lim(k) = l[static_cast<std::size_t>(k - 1)];
    vec1<float> d16(1, 0.15f), d50(1, 0.3f), d84(1, 0.45f);
    mat1<float> frac(1, 4, 0.0f);
    // The limit 0.2 lies a third of the way from D16 = 0.15 to D50 = 0.3, so its share is 16 +
    // 34/3 = 27.33 %. Below the first given diameter the share is 0 and above the last it is 100,
    // which is how the tails end up in the end classes.
    frac_from_percentiles(4, lim, 1, {{16, &d16}, {50, &d50}, {84, &d84}}, 1, frac);
    // C = 0, 16 + 34/3, 50, 84 - 34/3, 100 at the limits
    const float a = (16.0f + 34.0f / 3.0f) / 100.0f;
    const std::vector<float> want = {a, 0.5f - a, 0.5f - a, a};
    for (int k = 1; k <= 4; ++k) EXPECT_NEAR(frac(1, k), want[static_cast<std::size_t>(k - 1)], 1e-6f);
    // a limit equal to the first given diameter is still 0 %
    vec1<float> e16(1, 0.2f), e84(1, 0.4f);
    // D16 equals the limit 0.2, and the share there is taken as 0, not 16. Class 1 is then empty
    // and holds the floor of 1e-10, which differs from the 1e-20 of the log-normal routine.
    frac_from_percentiles(4, lim, 1, {{16, &e16}, {50, &d50}, {84, &e84}}, 1, frac);
    EXPECT_NEAR(frac(1, 1), 1e-10f, 1e-12f);
    // halfway between two given diameters: halfway in percent
    vec1<float> d10(1, 0.15f), d90(1, 0.45f);
    frac_from_percentiles(4, lim, 1, {{10, &d10}, {90, &d90}}, 1, frac);
    // C(0.2) = 10 + 80/6, C(0.3) = 50, C(0.4) = 90 - 80/6, C(0.5) = 100
    EXPECT_NEAR(frac(1, 1), (10.0f + 80.0f / 6.0f) / 100.0f, 1e-5f);
    EXPECT_NEAR(frac(1, 4), (10.0f + 80.0f / 6.0f) / 100.0f, 1e-5f);
    // all given diameters below the classes: nothing sums to 0.8
    vec1<float> lo(1, 0.01f), lo2(1, 0.02f);
    // Both given diameters lie below the first limit, so the cumulative share is the same at each
    // limit, and the differences that form the fractions vanish.
    EXPECT_THROW(frac_from_percentiles(4, lim, 1, {{16, &lo}, {84, &lo2}}, 1, frac), fatal);
}

TEST(BedComposition, EqualPercentilesPutTheCellInTheClassOfItsMedian) {
    vec1<float> lim(4, 0.0f), diam(3, 0.0f);
    const std::vector<float> l = {0.1f, 0.2f, 0.4f, 0.8f};
    for (int k = 1; k <= 4; ++k) lim(k) = l[static_cast<std::size_t>(k - 1)];
    class_diam_geomean(3, lim, diam);
    // Equal D16, D50 and D84 mean a spread of zero, and its logarithm would be a divisor of 0 in a
    // log-normal fit. The cell must instead go wholly into the class that contains 0.3 mm, which
    // is 0.2 to 0.4.
    vec1<float> d(1, 0.3f);
    mat1<float> frac(1, 3, 0.0f);
    frac_d16_d50_d84(3, diam, lim, 1, d, d, d, frac);
    EXPECT_NEAR(frac(1, 2), 1.0f, 1e-6f);
    EXPECT_EQ(frac(1, 1), 1e-20f);
    EXPECT_FALSE(std::isnan(frac(1, 3)));
}

TEST(BedComposition, PercentileOfTheTopLayerAtItsEnds) {
    vec1<float> lim(3, 0.0f), ln(3, 0.0f);
    lim(1) = 1e-4f;
    lim(2) = 2e-4f;
    lim(3) = 4e-4f;
    for (int k = 1; k <= 3; ++k) ln(k) = std::log(lim(k));
    // Cell 1 is split evenly between the two classes. Cell 2 has no sediment at all, so its
    // cumulative share never reaches the percentage asked for.
    mat1<float> top(2, 2, 0.5f);
    top(2, 1) = 0.0f;
    top(2, 2) = 0.0f;
    vec1<float> r(2, 0.0f);
    sedpercentile(0, 2, lim, ln, 2, top, r);
    EXPECT_EQ(r(1), 1e-4f);
    sedpercentile(100, 2, lim, ln, 2, top, r);
    EXPECT_EQ(r(1), 4e-4f);
    EXPECT_EQ(r(2), 4e-4f);  // no fractions: the highest limit
    sedpercentile(50, 2, lim, ln, 2, top, r);
    // Half of the material lies below the middle limit, so the median falls exactly on it.
    EXPECT_NEAR(r(1), 2e-4f, 1e-9f);
    EXPECT_EQ(r(2), 4e-4f);
}

TEST(BedComposition, FractionDatasetNames) {
    // One and two digit layer numbers give texts of equal length, five characters, the shorter one
    // padded with a blank at the end. Class numbers are padded with a zero instead.
    EXPECT_EQ(frac_layer_text(9), " (9) ");
    EXPECT_EQ(frac_layer_text(10), " (10)");
    EXPECT_EQ(class_text(3), "_03");
    EXPECT_EQ(class_text(12), "_12");
}

// ---- Settings summary ----

bool has_line(const std::vector<std::string>& all, const std::string& line) {
    return std::find(all.begin(), all.end(), line) != all.end();
}

TEST_F(SedInit, SummaryOfARunWithoutSediment) {
    der_settings der;
    // init is not called here: with sediment off the summary must get by with an uninitialised
    // state.
    sp.sed_on = false;
    EXPECT_EQ(sed_summary_lines({g, fc, der}, sp, ss),
              (std::vector<std::string>{"", "Sediment Transport:             OFF"}));
}

TEST_F(SedInit, SummaryOfSingleSizeRunsByFormula) {
    der_settings der;
    for (const int formula : {sedform_lundvarl, sedform_soulsby}) {
        sed_defaults(sp);
        sp.sed_on = true;
        ss = sed_state{};
        classes({0.2f});
        sp.sed_formula = formula;
        sp.aval_on = true;
        init();
        const auto out = sed_summary_lines({g, fc, der}, sp, ss);
        EXPECT_TRUE(has_line(out, "Sediment Transport:             ON"));
        EXPECT_TRUE(has_line(out, "    Charactestic Diameter:       0.200   mm"));
        // The Shields parameter and critical stress are expected for the Lund formula and must be
        // absent for Soulsby's, which works with a critical velocity. These lines are matched by
        // their beginning, because rfind with position 0 accepts a match at the start only, so the
        // numbers are left open.
        const bool shields = formula == sedform_lundvarl;
        EXPECT_EQ(
            std::any_of(out.begin(), out.end(),
                        [](const std::string& l) { return l.rfind("    Shields Parameter:      ", 0) == 0; }),
            shields);
        EXPECT_EQ(
            std::any_of(out.begin(), out.end(),
                        [](const std::string& l) { return l.rfind("    Critical Shear Stress:  ", 0) == 0; }),
            shields);
        // After init the setting holds the tangent 0.62487, so the summary has to convert it back
        // to degrees.
        EXPECT_TRUE(has_line(out, "    Repose angle:                32.00 deg"));
        EXPECT_TRUE(has_line(out, "  Variable D50:                 OFF"));
        EXPECT_TRUE(has_line(out, "    Maximum transport iterations: 18"));
    }
}

TEST_F(SedInit, SummaryOfAGradedRun) {
    der_settings der;
    classes({0.1f, 0.2f, 0.4f});
    sp.nlayers = 1;
    bed_layer_resize(sp);
    sp.layer(1).specified = true;
    sp.layer(1).fractions = {0.25f, 0.5f, 0.25f};
    sp.adapt_tot = 5;
    sp.adapt_susp = 1;
    init();
    // Set after init, which fills in the thicknesses itself. The summary must then print six
    // asterisks in place of the number.
    sp.layer(1).thick_mode = 1;
    sp.layer(1).thickness = -999.0f;  // never given
    auto out = sed_summary_lines({g, fc, der}, sp, ss);
    // The third line shows class 2 with its limits, its diameter and its share: 0.141 to 0.283 mm,
    // 0.200 mm and 50 %. Total adaptation method 5 is what brings in the separate headings for bed
    // load and suspended load.
    for (const char* l : {"   Bed Layers:  1 -  5", "    Layer Thickness:          ****** m",
                          "    Composition Method:         SIZE_CLASS_FRACTIONS",
                          "       2     0.141     0.283     0.200          50.00",
                          "  Bed-load Adaptation Coefficient", "  Suspended-load Adaptation Coefficient ",
                          "    Adaptation length:          10.00 m", "    Maximum bed iterations:     10",
                          "    Class   Diameter,mm   Velocity,m/s  Parameter   Stress,Pa     Factor"})
        EXPECT_TRUE(has_line(out, l)) << l;
    // Only the summary is produced again, without a new init, so this checks the text for method 3
    // and not the reading of the file. The separate bed-load heading must disappear.
    sp.adapt_tot = 3;
    sp.adapt_len_file = "a.h5";
    sp.adapt_len_path = "Datasets/L";
    out = sed_summary_lines({g, fc, der}, sp, ss);
    EXPECT_TRUE(has_line(out, "    Adaptation length file:     a.h5"));
    EXPECT_FALSE(has_line(out, "  Bed-load Adaptation Coefficient"));
}

// ---- Hard bottom ----

TEST_F(SedInit, HardBottomFromDepths) {
    g = testgrid::cart_grid({.nx = 3, .ny = 2, .depth = 3.0f, .geometry = false});  // bed at -3 m
    sed_defaults(sp);
    ss.hb_zb.assign(static_cast<std::size_t>(g.ncells_total), -999.0f);
    vec1<float> depth(static_cast<std::size_t>(g.ncells_total), -999.0f);
    // Depths count downwards, so 5 m becomes an elevation of -5. Cells 2 and 3 would lie above the
    // bed at -3 and are lowered to it. Cell 4 is close enough to -999 to count as no data, while
    // -998.9 in cell 6 is a real value, far above the bed, and is lowered to -3 as well. Cell 5
    // keeps the fill value.
    depth(1) = 5.0f;
    depth(2) = 2.0f;
    depth(3) = 2.9995f;
    depth(4) = -999.00005f;
    depth(6) = -998.9f;
    hardbottom_apply(g, depth, sp, ss);
    EXPECT_EQ(ss.hb_zb(1), -5.0f);
    EXPECT_EQ(ss.hb_zb(2), -3.0f);
    EXPECT_EQ(ss.hb_zb(3), -3.0f);
    EXPECT_EQ(ss.hb_zb(4), -999.0f);
    EXPECT_EQ(ss.hb_zb(5), -999.0f);
    EXPECT_EQ(ss.hb_zb(6), -3.0f);
    ASSERT_EQ(ss.hb_cells.size(), 4u);
    // The list holds the cells that have a hard bottom, in ascending order, and its length must
    // agree with n_hardbottom.
    EXPECT_EQ(std::vector<int>(ss.hb_cells.begin(), ss.hb_cells.end()), (std::vector<int>{1, 2, 3, 6}));
    EXPECT_TRUE(sp.hardbottom_on);
    EXPECT_EQ(sp.n_hardbottom, 4);

    // no value anywhere: the hard bottom is switched off
    sed_defaults(sp);
    // The state still carries the four cells of the first part, so this also checks that the old
    // list is cleared when no value is found.
    sp.hardbottom_on = true;
    ss.hb_zb.fill(-999.0f);
    depth.fill(-999.0f);
    hardbottom_apply(g, depth, sp, ss);
    EXPECT_FALSE(sp.hardbottom_on);
    EXPECT_EQ(sp.n_hardbottom, 0);
    EXPECT_TRUE(ss.hb_cells.empty());

    // 950 m down cannot be told from no data
    depth(2) = 950.0f;
    EXPECT_THROW(hardbottom_apply(g, depth, sp, ss), fatal);
}

}  // namespace
}  // namespace qel
