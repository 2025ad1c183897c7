// Hiding and exposure factors over the cells of a bed: their limits for a
// single size, empty fractions and zero exponents, the sense of the
// correction in a mixture, the bounds, ghost cells, and the factor of a step
// with no hiding formula.
#include "sediment/hiding.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "sed_kernel_fixture.hpp"

namespace qel {
namespace {

using namespace sedtest;

using hid_fn = void (*)(const grid_geom&, const sed_params&, sed_state&);
struct named {
    const char* name;
    hid_fn fn;
};
const std::vector<named> all_forms = {{"egiazaroff", hidexpegiazaroff},
                                      {"parker", hidexpparker},
                                      {"wu", hidexpwu},
                                      {"ashida", hidexpashidamichiue},
                                      {"hayashi", hidexphayashi}};

TEST(SedHiding, SingleSizeBedIsNeitherHiddenNorExposed) {
    // One class, all of the bed: r = 1 for Egiazaroff, Ashida-Michiue and
    // Hayashi; Parker with d50 = d and Wu give 1 exactly.
    for (const named& f : all_forms) {
        SCOPED_TRACE(f.name);
        kernel_case kc;
        kc.build(2, {0.0003});
        kc.sp.hidexp_coef = 0.6f;
        kc.ss.varsigma.fill(7.0f);
        f.fn(kc.g, kc.sp, kc.ss);
        for (int i = 1; i <= 2; ++i) EXPECT_NEAR(kc.ss.varsigma(i, 1), 1.0f, 2e-6f);
    }
}

TEST(SedHiding, EmptyMixingLayerAndZeroExponent) {
    // Cell 1 has no fractions at all: dm = 0 gives a factor 0 (hidexp_min)
    // against the mean diameter; Wu's 0/0 gives hidexp_max.
    const std::vector<std::pair<named, float>> expect = {
        {all_forms[0], 0.01f}, {all_forms[2], 100.0f}, {all_forms[3], 0.01f}, {all_forms[4], 0.01f}};
    for (const auto& [f, v] : expect) {
        SCOPED_TRACE(f.name);
        kernel_case kc;
        kc.build(1, {0.0002, 0.001});
        kc.ss.pbk[0].fill(0.0f);
        kc.sp.hidexp_coef = 0.6f;
        f.fn(kc.g, kc.sp, kc.ss);
        EXPECT_EQ(kc.ss.varsigma(1, 1), v);
        EXPECT_EQ(kc.ss.varsigma(1, 2), v);
    }
    // An exponent 0 makes the Parker and Wu factors 1 in any mixture.
    for (hid_fn fn : {hidexpparker, hidexpwu}) {
        kernel_case kc;
        kc.build(1, {0.0002, 0.001});
        kc.ss.d50(1) = 0.0005f;
        kc.sp.hidexp_coef = 0.0f;
        fn(kc.g, kc.sp, kc.ss);
        EXPECT_EQ(kc.ss.varsigma(1, 1), 1.0f);
        EXPECT_EQ(kc.ss.varsigma(1, 2), 1.0f);
    }
}

TEST(SedHiding, FineClassesHiddenAndCoarseExposedInAMixture) {
    // Three classes in equal parts: dm = 0.7 mm
    const std::vector<double> d = {0.0001, 0.0005, 0.0015};
    for (const named& f : all_forms) {
        SCOPED_TRACE(f.name);
        kernel_case kc;
        kc.build(1, d);
        kc.ss.d50(1) = 0.0005f;
        kc.sp.hidexp_coef = 0.6f;
        f.fn(kc.g, kc.sp, kc.ss);
        const float fine = kc.ss.varsigma(1, 1), coarse = kc.ss.varsigma(1, 3);
        if (f.fn == hidexpegiazaroff || f.fn == hidexpwu || f.fn == hidexpparker) {
            EXPECT_GT(fine, 1.0f);
            EXPECT_LT(coarse, 1.0f);
            EXPECT_GE(fine, kc.ss.varsigma(1, 2));
            EXPECT_GE(kc.ss.varsigma(1, 2), coarse);
        }
    }
    // The published factors, in double precision
    const double dm = (0.0001 + 0.0005 + 0.0015) / 3.0;
    kernel_case kc;
    kc.build(1, d);
    hidexpegiazaroff(kc.g, kc.sp, kc.ss);
    for (int k = 1; k <= 3; ++k) {
        const double r = d[static_cast<std::size_t>(k - 1)] / dm;
        const double ref = std::pow(std::log10(19.0) / std::log10(19.0 * r), 2.0);
        EXPECT_LT(rel_err(kc.ss.varsigma(1, k), std::min(ref, 100.0)), 1e-5) << k;
    }
    hidexphayashi(kc.g, kc.sp, kc.ss);
    EXPECT_LT(rel_err(kc.ss.varsigma(1, 1), 0.0001 / dm), 1e-5);  // finer than dm: r itself
    hidexpashidamichiue(kc.g, kc.sp, kc.ss);
    EXPECT_LT(rel_err(kc.ss.varsigma(1, 1), 0.0001 / dm), 1e-5);  // below 0.4 dm: r itself
}

TEST(SedHiding, GhostCellsKeepTheirFactor) {
    kernel_case kc;
    kc.g.ncells = 2;
    kc.g.ncells_total = 3;
    kc.build(2, {0.0001, 0.002});
    kc.ss.varsigma.fill(1.0f);
    for (const named& f : all_forms) {
        f.fn(kc.g, kc.sp, kc.ss);
        EXPECT_EQ(kc.ss.varsigma(3, 1), 1.0f) << f.name;
        EXPECT_EQ(kc.ss.varsigma(3, 2), 1.0f) << f.name;
    }
}

TEST(SedHiding, NoFormulaStartsEveryStepAtOne) {
    kernel_case kc;
    kc.build(3, {0.0001, 0.002});
    kc.sp.hidexp_form = 0;
    kc.ss.varsigma.fill(0.3f);  // what a slope correction left last step
    hidexp_step(kc.g, kc.sp, kc.ss);
    for (int i = 1; i <= 3; ++i)
        for (int k = 1; k <= 2; ++k) EXPECT_EQ(kc.ss.varsigma(i, k), 1.0f);
    kc.sp.hidexp_form = 1;
    hidexp_step(kc.g, kc.sp, kc.ss);
    EXPECT_GT(kc.ss.varsigma(1, 1), 1.0f);
}

TEST(SedHiding, ThreadsDoNotChangeResults) {
    const int n = 5000;
    for (const named& f : all_forms) {
        kernel_case kc;
        kc.build(n, {0.0001, 0.0004, 0.002});
        kc.sp.hidexp_coef = 0.6f;
        for (int i = 1; i <= n; ++i) {
            const float x = static_cast<float>(i) / static_cast<float>(n);
            kc.ss.pbk[0](i, 1) = x;
            kc.ss.pbk[0](i, 2) = 0.5f * (1.0f - x);
            kc.ss.pbk[0](i, 3) = 0.5f * (1.0f - x);
            kc.ss.d50(i) = 0.0001f + 0.001f * x;
        }
        with_threads(1, [&] { f.fn(kc.g, kc.sp, kc.ss); });
        const mat1<float> one = kc.ss.varsigma;
        kc.ss.varsigma.fill(0.0f);
        with_threads(8, [&] { f.fn(kc.g, kc.sp, kc.ss); });
        EXPECT_EQ(std::memcmp(one.data(), kc.ss.varsigma.data(), one.size() * sizeof(float)), 0) << f.name;
    }
}

}  // namespace
}  // namespace qel
