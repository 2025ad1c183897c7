/*
 * Pins the exact text, blank for blank, that the number formatters return. The fixed-width ones
 * take a value, a width and a digit count, then pad on the left, widen the field or fill it with
 * asterisks. The free-form ones choose their own length, and the list helpers call a per-value
 * formatter and break the results into lines.
 */
#include "control/fixed_format.hpp"

#include <gtest/gtest.h>

#include <limits>
#include <sstream>
#include <string>
#include <vector>

using namespace qel;

namespace {

struct Field {
    double value;
    int w, d;
    const char* expect;
};

const double inf = std::numeric_limits<double>::infinity();
const double nan = std::numeric_limits<double>::quiet_NaN();

}  // namespace

TEST(FixedFormat, FFieldsRoundPadAndOverflowToAsterisks) {
    // Rounding comes before the width test: 99.996 becomes 100.00, six characters, so a width of 5
    // gives asterisks. A leading zero is given up if that makes the text fit: -0.50 needs five
    // characters, -.50 four. -Infinity needs nine, so a width of 8 takes -Inf.
    const Field cases[] = {
        {72.5, 7, 2, "  72.50"},
        {10000.0, 7, 2, "*******"},
        {9999.99, 7, 2, "9999.99"},
        {-72.5, 7, 2, " -72.50"},
        {-9999.99, 7, 2, "*******"},
        {0.125, 5, 2, " 0.12"},  // exact ties go to the even digit
        {-0.125, 5, 2, "-0.12"},
        {0.375, 6, 2, "  0.38"},
        {0.12500001, 5, 2, " 0.13"},
        {2.675, 5, 2, " 2.67"},  // held as 2.67499999...
        {2.5, 4, 0, "  2."},
        {3.5, 3, 0, " 4."},
        {2.6, 3, 0, " 3."},
        {9.996, 5, 2, "10.00"},  // rounding carries into a new digit
        {99.996, 5, 2, "*****"},
        {0.5, 4, 2, "0.50"},
        {0.5, 3, 2, ".50"},  // leading zero dropped to fit
        {-0.5, 4, 2, "-.50"},
        {-0.5, 3, 2, "***"},
        {-0.001, 6, 2, " -0.00"},
        {0.0001, 2, 0, "0."},
        {-0.0001, 2, 0, "**"},  // the only digit cannot go
        {0.0, 5, 2, " 0.00"},
        {0.1f, 12, 9, " 0.100000001"},  // a float is written as the value it holds
        {1e20, 8, 1, "********"},
        {72.5, 0, 2, "72.50"},
        {nan, 8, 2, "     NaN"},
        {inf, 8, 2, "Infinity"},
        {-inf, 8, 2, "    -Inf"},
        {nan, 2, 1, "**"},
    };
    for (const Field& c : cases)
        EXPECT_EQ(format_f(c.value, c.w, c.d), c.expect) << c.value << " F" << c.w << "." << c.d;
}

// A console figure widens its field rather than hide its value.
TEST(FixedFormat, GrowingFFieldsKeepTheirWidthWhenTheValueFits) {
    // Here w is a minimum: 216000.00 has nine characters and is written whole, where format_f
    // would give eight asterisks.
    const Field cases[] = {
        {72.5, 8, 2, "   72.50"},
        {99999.99, 8, 2, "99999.99"},
        {216000.0, 8, 2, "216000.00"},
        {-1234567.125, 10, 3, "-1234567.125"},
        {inf, 8, 2, "Infinity"},
        {nan, 2, 1, "NaN"},
    };
    for (const Field& c : cases)
        EXPECT_EQ(format_f_grow(c.value, c.w, c.d), c.expect) << c.value << " F" << c.w << "." << c.d;
}

TEST(FixedFormat, GrowingIFieldsKeepTheirWidthWhenTheValueFits) {
    EXPECT_EQ(format_i_grow(30, 3), " 30");
    EXPECT_EQ(format_i_grow(999, 3), "999");
    EXPECT_EQ(format_i_grow(1000, 3), "1000");
    EXPECT_EQ(format_i_grow(-100, 3), "-100");
}

TEST(FixedFormat, EFieldsUseTheZeroPointForm) {
    // The first significant digit stands right after the point, so 1234.5 is 0.12345 times 10 to
    // the 4th. Rounding 9999.6 carries to 1.000, which is written as 0.100 with the exponent
    // raised to 5. A three-digit exponent takes the place of the letter E: 0.100+101.
    const Field cases[] = {
        {1234.5, 10, 3, " 0.123E+04"},     {-1234.5, 10, 3, "-0.123E+04"}, {-1234.5, 9, 3, "-.123E+04"},
        {1234.5, 8, 3, ".123E+04"},        {1234.5, 7, 3, "*******"},      {0.0, 10, 3, " 0.000E+00"},
        {9999.6, 10, 3, " 0.100E+05"},     {0.125, 10, 2, "  0.12E+00"},   {1.5e-5, 10, 3, " 0.150E-04"},
        {-0.000999, 11, 2, "  -0.10E-02"}, {1e100, 10, 3, " 0.100+101"},   {1e-120, 10, 3, " 0.100-119"},
        {nan, 10, 3, "       NaN"},
    };
    for (const Field& c : cases)
        EXPECT_EQ(format_e(c.value, c.w, c.d), c.expect) << c.value << " E" << c.w << "." << c.d;
}

TEST(FixedFormat, EsFieldsUseTheScientificForm) {
    // The digit before the point cannot be dropped, so 1.234E+03 needs nine characters and
    // overflows a width of 8.
    const Field cases[] = {
        {1234.5, 10, 3, " 1.234E+03"},  // exact tie at the fourth digit: to even
        {1235.5, 10, 3, " 1.236E+03"}, {1234.6, 10, 3, " 1.235E+03"}, {-0.000123456, 10, 3, "-1.235E-04"},
        {9.9996, 9, 3, "1.000E+01"},   {0.0, 9, 3, "0.000E+00"},      {-2.5, 8, 0, " -2.E+00"},
        {-3.5, 8, 0, " -4.E+00"},      {1e-100, 9, 2, " 1.00-100"},   {6.02214076e23, 12, 4, "  6.0221E+23"},
        {1234.5, 8, 3, "********"},    {-inf, 10, 3, " -Infinity"},
    };
    for (const Field& c : cases)
        EXPECT_EQ(format_es(c.value, c.w, c.d), c.expect) << c.value << " ES" << c.w << "." << c.d;
}

TEST(FixedFormat, IFieldsPadZeroFillAndOverflow) {
    struct Case {
        long long v;
        int w, m;
        const char* expect;
    };
    // m is the least number of digits, sign not counted: -9 with m 3 gives -009. The lowest long
    // long has no positive counterpart, so negating it in that type would overflow.
    const Case cases[] = {
        {42, 5, 0, "   42"},
        {-42, 5, 0, "  -42"},
        {123456, 5, 0, "*****"},
        {-1234, 5, 0, "-1234"},
        {-12345, 5, 0, "*****"},
        {7, 4, 2, "  07"},
        {2014, 4, 4, "2014"},
        {5, 2, 2, "05"},
        {0, 0, 0, "0"},
        {-9, 0, 3, "-009"},
        {std::numeric_limits<long long>::min(), 0, 0, "-9223372036854775808"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(format_i(c.v, c.w, c.m), c.expect) << c.v << " I" << c.w << "." << c.m;
}

TEST(FixedFormat, FreeNumbersUseTheShortestFormThatReadsBack) {
    EXPECT_EQ(free_number(60.0f), "60.0");
    EXPECT_EQ(free_number(0.1f), "0.1");
    // The shortest text depends on the type: 0.1 is enough for the float, but the same value held
    // as a double needs seventeen digits.
    EXPECT_EQ(free_number(static_cast<double>(0.1f)), "0.10000000149011612");
    EXPECT_EQ(free_number(-3.5), "-3.5");
    EXPECT_EQ(free_number(0.0001f), "0.0001");
    EXPECT_EQ(free_number(1e-5f), "1.0E-05");
    EXPECT_EQ(free_number(-2.5e-7), "-2.5E-07");
    EXPECT_EQ(free_number(1.5e20f), "1.5E+20");
    EXPECT_EQ(free_number(1e9), "1.0E+09");
    // The nearest float is 123456792. The eight digits 12345679 are enough to read it back, and a
    // zero fills the units place.
    EXPECT_EQ(free_number(123456789.0f), "123456790.0");
    EXPECT_EQ(free_number(1.7976931348623157e308), "1.7976931348623157E+308");
    EXPECT_EQ(free_number(0.0f), "0.0");
    EXPECT_EQ(free_number(std::numeric_limits<float>::quiet_NaN()), "NaN");
    EXPECT_EQ(free_number(-inf), "-Infinity");
    EXPECT_EQ(free_number(42), "42");
    EXPECT_EQ(free_number(-7L), "-7");
}

TEST(FixedFormat, FreeLinesStartWithOneBlankAndSeparateNumbers) {
    // A blank sets a number off from its neighbours, while two texts in a row are joined as they
    // are.
    EXPECT_EQ(free_line("  Cell=", 12, ", x=", 1.5f, "m"), "   Cell= 12 , x= 1.5 m");
    EXPECT_EQ(free_line(std::string("HYDRO_TIMESTEPS"), " not found"), " HYDRO_TIMESTEPS not found");
    EXPECT_EQ(free_line(1, 2.5, -3), " 1 2.5 -3");
    EXPECT_EQ(free_line("  Press any key to continue."), "   Press any key to continue.");
    EXPECT_EQ(free_line(), " ");
}

TEST(FixedFormat, ValuesPerLineBreakALongListIntoFullLinesAndARest) {
    std::vector<float> v(40);
    for (int i = 0; i < 40; ++i) v[static_cast<std::size_t>(i)] = static_cast<float>(i + 1) * 0.5f;
    // Forty values at 16 a line make 16, 16 and 8, so the last line starts with the 33rd: 33 * 0.5
    // = 16.50.
    const auto lines =
        values_per_line(std::span<const float>(v), 16, [](float x) { return format_f(x, 8, 2); });
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(lines[0].size(), 16u * 8);
    EXPECT_EQ(lines[1].size(), 16u * 8);
    EXPECT_EQ(lines[2], "   16.50   17.00   17.50   18.00   18.50   19.00   19.50   20.00");

    const std::vector<int> ids{1, 2, 3, 4, 5};
    std::ostringstream out;
    write_values_per_line(out, std::span<const int>(ids), 3, free_field<int>);
    EXPECT_EQ(out.str(), " 1 2 3\n 4 5\n");

    // An empty list gives no line at all, not one empty line.
    vec1<float> none;
    EXPECT_TRUE(values_per_line(none, 16, free_field<float>).empty());
}
