/*
 * Checks the yearly tidal corrections and the constants that go with them. For a given year
 * tide_const_table fills parallel arrays of factors, arguments, speeds, species and names, and
 * tide_const_index turns a constituent name into a position counted from one, with 0 for a name it
 * does not know. The tests therefore take 1 off an index before they use it on the arrays. Factors
 * and arguments are held against expected rows for five years, speeds against sums of one another,
 * and the years 1849 to 1850 and 2050 to 2051 against the limits of the table.
 */
#include "boundary/tide_table.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

namespace qel {
namespace {

// Nodal factor f and equilibrium argument V0+u (deg) of one constituent in
// one year, from the astronomical rule.
struct check_row {
    int year;
    const char* name;
    float f;
    float v;
};

// Seven constituents in each of five years, the end years 1850 and 2050 among them. M1 and L2 have
// the factor 1.000 in all their rows, and N2 shares the factor of M2 in each year.
constexpr check_row check_rows[] = {
    {1850, "M2", 1.031f, 300.070f}, {1850, "N2", 1.031f, 270.326f}, {1850, "K1", 0.907f, 4.660f},
    {1850, "O1", 0.849f, 298.422f}, {1850, "K2", 0.788f, 190.159f}, {1850, "M1", 1.000f, 333.854f},
    {1850, "L2", 1.000f, 150.370f}, {1900, "M2", 1.007f, 8.440f},   {1900, "N2", 1.007f, 65.798f},
    {1900, "K1", 0.993f, 19.087f},  {1900, "O1", 0.988f, 345.227f}, {1900, "K2", 0.962f, 218.108f},
    {1900, "M1", 1.000f, 87.518f},  {1900, "L2", 1.000f, 139.410f}, {2000, "M2", 1.022f, 134.705f},
    {2000, "N2", 1.022f, 6.267f},   {2000, "K1", 0.944f, 2.060f},   {2000, "O1", 0.908f, 136.610f},
    {2000, "K2", 0.855f, 184.777f}, {2000, "M1", 1.000f, 214.117f}, {2000, "L2", 1.000f, 77.357f},
    {2020, "M2", 1.005f, 227.483f}, {2020, "N2", 1.005f, 59.273f},  {2020, "K1", 0.998f, 1.224f},
    {2020, "O1", 0.997f, 230.355f}, {2020, "K2", 0.975f, 182.449f}, {2020, "M1", 1.000f, 196.448f},
    {2020, "L2", 1.000f, 224.847f}, {2050, "M2", 1.020f, 178.968f}, {2050, "N2", 1.020f, 124.568f},
    {2050, "K1", 0.950f, 18.982f},  {2050, "O1", 0.918f, 155.952f}, {2050, "K2", 0.867f, 217.369f},
    {2050, "M1", 1.000f, 343.267f}, {2050, "L2", 1.000f, 64.924f},
};

// Difference of two angles in degrees, folded into [0, 180].
double angle_diff(double a, double b) {
    // Arguments of 359.99 and 0.01 differ by 359.98 as numbers, which folds to 0.02, so values on
    // either side of the 0/360 seam still count as close.
    const double d = std::fmod(std::fabs(a - b), 360.0);
    return d > 180.0 ? 360.0 - d : d;
}

TEST(TideTable, NodalFactorsAndArgumentsMatchTheCheckRows) {
    for (const check_row& c : check_rows) {
        const tide_table t = tide_const_table(c.year);
        const int k = tide_const_index(c.name);
        // An unknown name gives 0, and k - 1 would then wrap to a huge size_t; the assertion ends
        // the test before the arrays are read with it.
        ASSERT_GT(k, 0) << c.name;
        const auto i = static_cast<std::size_t>(k - 1);
        // The rows carry three decimals, so rounding alone can account for a difference of half a
        // unit in the last one, 0.0005. The angles are allowed 0.02 degrees.
        EXPECT_NEAR(t.fact[i], c.f, 0.0005f) << c.year << " " << c.name;
        EXPECT_LE(angle_diff(t.eqarg[i], c.v), 0.02) << c.year << " " << c.name << " " << t.eqarg[i];
    }
}

TEST(TideTable, SolarConstituentsAreFixedInEveryYear) {
    for (int year : {1850, 1901, 1977, 2000, 2050}) {
        const tide_table t = tide_const_table(year);
        for (const char* n : {"S2", "S4", "S6"}) {
            const auto i = static_cast<std::size_t>(tide_const_index(n) - 1);
            EXPECT_EQ(t.fact[i], 1.0f) << year << n;
            EXPECT_EQ(t.eqarg[i], 0.0f) << year << n;
        }
        const auto s1 = static_cast<std::size_t>(tide_const_index("S1") - 1);
        EXPECT_EQ(t.fact[s1], 1.0f);
        EXPECT_FLOAT_EQ(t.eqarg[s1], 180.0f);
        // The half-open range holds for the lunar constituents as well: an argument of 360 has to
        // come back as 0.
        for (std::size_t j = 0; j < ntide_const; ++j) {
            EXPECT_GE(t.eqarg[j], 0.0f);
            EXPECT_LT(t.eqarg[j], 360.0f);
        }
    }
}

TEST(TideTable, YearsOutsideTheTableGiveNeutralCorrectionsWithNamesAndSpeeds) {
    const tide_table inside = tide_const_table(2000);
    // 1849 and 2051 lie one year beyond either end; 0 and -5 lie far below, where an offset
    // counted from 1850 would be strongly negative.
    for (int year : {1849, 2051, 0, -5}) {
        const tide_table t = tide_const_table(year);
        for (std::size_t j = 0; j < ntide_const; ++j) {
            EXPECT_EQ(t.fact[j], 1.0f);
            EXPECT_EQ(t.eqarg[j], 0.0f);
            EXPECT_EQ(t.name[j], inside.name[j]);
            EXPECT_EQ(t.speed[j], inside.speed[j]);
            EXPECT_EQ(t.species[j], inside.species[j]);
        }
    }
    EXPECT_FALSE(tide_year_in_table(1849));
    EXPECT_TRUE(tide_year_in_table(1850));
    EXPECT_TRUE(tide_year_in_table(2050));
    EXPECT_FALSE(tide_year_in_table(2051));
}

// Compound and overtide speeds are sums of their parents' speeds, and the
// species is the number of cycles per day the speed gives.
TEST(TideTable, SpeedsOfCompoundConstituentsAreSumsOfTheirParents) {
    const tide_table t = tide_const_table(2000);
    // Speed in degrees per hour, taken as double so that the sums below are formed in double
    // precision.
    const auto sp = [&](const char* n) {
        return static_cast<double>(t.speed[static_cast<std::size_t>(tide_const_index(n) - 1)]);
    };
    struct sum_case {
        const char* c;
        double expect;
    };
    const sum_case sums[] = {
        {"M4", 2 * sp("M2")},
        {"M6", 3 * sp("M2")},
        {"M8", 4 * sp("M2")},
        {"MS4", sp("M2") + sp("S2")},
        {"MN4", sp("M2") + sp("N2")},
        {"MK3", sp("M2") + sp("K1")},
        {"2MK3", 2 * sp("M2") - sp("K1")},
        {"S4", 2 * sp("S2")},
        {"S6", 3 * sp("S2")},
        {"2SM2", 2 * sp("S2") - sp("M2")},
        {"MSF", sp("S2") - sp("M2")},
        {"SSA", 2 * sp("SA")},
        {"M3", 1.5 * sp("M2")},
        {"2N2", 2 * sp("N2") - sp("M2")},
        {"K2", 2 * sp("K1")},
        {"P1", sp("S2") - sp("K1")},
    };
    for (const sum_case& s : sums) EXPECT_NEAR(sp(s.c), s.expect, 2e-4) << s.c;
    for (std::size_t j = 0; j < ntide_const; ++j) {
        // Degrees per hour times 24 / 360 is cycles per day: 30 degrees per hour gives 2. The
        // tolerance of 0.5 makes the species the nearest whole number, which is 0 for the slow
        // constituents.
        const double cycles_per_day = t.speed[j] * 24.0 / 360.0;
        EXPECT_NEAR(cycles_per_day, t.species[j], 0.5) << t.name[j];
    }
}

TEST(TideTable, TwoCallsForOneYearAreIdentical) {
    const tide_table a = tide_const_table(1987);
    const tide_table b = tide_const_table(1987);
    EXPECT_EQ(a.fact, b.fact);
    EXPECT_EQ(a.eqarg, b.eqarg);
}

TEST(TideTable, NamesAreLookedUpExactly) {
    struct name_case {
        const char* name;
        int index;
    };
    // Blanks after a name do not matter, but a leading blank, another letter case, an extra
    // character or an empty name gives no match.
    const name_case cases[] = {
        {"M2", 1},      {"M2    ", 1}, {"LDA2", 16}, {"MS4", 37}, {"m2", 0},
        {"LAMBDA2", 0}, {" M2", 0},    {"", 0},      {"M22", 0},
    };
    for (const name_case& c : cases) EXPECT_EQ(tide_const_index(c.name), c.index) << "'" << c.name << "'";
    const tide_table t = tide_const_table(2000);
    EXPECT_EQ(t.name[0], "M2    ");
    EXPECT_EQ(t.name[15], "LDA2  ");
}

}  // namespace
}  // namespace qel
