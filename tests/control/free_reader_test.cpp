/*
 * Checks how values are read from free-form text into typed targets. A read fills its targets in
 * order and stops at the first value it cannot use, at a closing slash or when the input runs out;
 * the status tells these apart, and the reader keeps the details for describe() and its other
 * queries. A reader on a string has that one line, while one on a line_reader goes on to following
 * lines. Targets are often preset to a marker value, so that a check can tell an untouched target
 * from one that was written.
 */
#include "control/free_reader.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <random>
#include <span>
#include <string>
#include <vector>

#include "control/array1.hpp"
#include "control/fixed_format.hpp"
#include "control/line_reader.hpp"

using qel::free_reader;
using qel::line_reader;
using qel::read_status;
using qel::vec1;

TEST(FreeReader, BlanksAndCommasSeparateValues) {
    // A comma together with the blanks around it is one separator, so "60 ,  2" holds no null
    // value between the numbers. The name counts as a value too, which makes five.
    free_reader r("HYDRO_TIMESTEP\t60 ,  2,3.5,-4");
    std::string name;
    int a = 0, b = 0;
    double c = 0;
    float d = 0;
    EXPECT_EQ(r.read(name, a, b, c, d), read_status::ok);
    EXPECT_EQ(name, "HYDRO_TIMESTEP");
    EXPECT_EQ(a, 60);
    EXPECT_EQ(b, 2);
    EXPECT_EQ(c, 3.5);
    EXPECT_EQ(d, -4.0f);
    EXPECT_EQ(r.values_read(), 5);
}

TEST(FreeReader, QuotedTextKeepsBlanksCommasSlashesAndDoubledQuotes) {
    // Inside quotes a doubled quote stands for one, so 'it''s' reads as it's, and separators are
    // plain text.
    free_reader r(R"(CARD "a, b  c" 'm/s' 'it''s' "" x)");
    std::string name, a, b, c, d = "unchanged", e;
    EXPECT_EQ(r.read(name, a, b, c, d, e), read_status::ok);
    EXPECT_EQ(a, "a, b  c");
    EXPECT_EQ(b, "m/s");
    EXPECT_EQ(c, "it's");
    EXPECT_EQ(d, "");
    EXPECT_EQ(e, "x");
}

TEST(FreeReader, SlashInsideATokenIsPartOfIt) {
    // None of these slashes is followed by a blank, so none ends the list, not even the one that
    // starts /data/depth.h5.
    free_reader r(R"(GRID_FILE runs/set.2/grid.cart /data/depth.h5 C:\runs\a.h5 1.5 m/s 7)");
    std::string name, a, b, c, unit;
    float v = 0;
    int n = 0;
    EXPECT_EQ(r.read(name, a, b, c, v, unit, n), read_status::ok);
    EXPECT_EQ(a, "runs/set.2/grid.cart");
    EXPECT_EQ(b, "/data/depth.h5");
    EXPECT_EQ(c, R"(C:\runs\a.h5)");
    EXPECT_EQ(v, 1.5f);
    EXPECT_EQ(unit, "m/s");
    EXPECT_EQ(n, 7);
    EXPECT_FALSE(r.ended_by_slash());
}

TEST(FreeReader, BareSlashEndsTheListAndLeavesTheRestUnchanged) {
    struct Case {
        const char* line;
        int expect[4];
    };
    // In these rows the slash is followed by a blank and closes the list, even when it touches a
    // number as in "1 2/ 3". A closed list is a success, so the status is ok although targets stay
    // at -1.
    const Case cases[] = {
        {"1 2 / 3", {1, 2, -1, -1}}, {"1,2,/ 3", {1, 2, -1, -1}},   {"1 2/ 3", {1, 2, -1, -1}},
        {"/ 1 2", {-1, -1, -1, -1}}, {"1 2 3 4 / 5", {1, 2, 3, 4}},
    };
    for (const Case& c : cases) {
        vec1<int> v(4, -1);
        free_reader r(c.line);
        EXPECT_EQ(r.read(v), read_status::ok) << c.line;
        for (int i = 1; i <= 4; ++i) EXPECT_EQ(v(i), c.expect[i - 1]) << c.line << " item " << i;
        // The end of the list outlasts the call: a further read returns ok and leaves its target
        // alone. In the row with four values before the slash, this is the read that meets it.
        int more = -5;
        EXPECT_EQ(r.read(more), read_status::ok);
        EXPECT_EQ(more, -5) << c.line;
    }
    free_reader q("'done'/ x");
    std::string s, t = "keep";
    EXPECT_EQ(q.read(s, t), read_status::ok);
    EXPECT_EQ(s, "done");
    EXPECT_EQ(t, "keep");
    EXPECT_TRUE(q.ended_by_slash());
}

TEST(FreeReader, ShortLineFillsTheFirstSlotsAndLeavesTheOthersUnchanged) {
    vec1<int> slots(25, -7);
    // Running out of values is reported, but the five already stored stay stored. With a closing
    // slash, as below, the same short line gives ok.
    free_reader r("1 0 2 0 3");
    EXPECT_EQ(r.read(slots), read_status::end_of_file);
    EXPECT_EQ(r.values_read(), 5);
    const int first[] = {1, 0, 2, 0, 3};
    for (int i = 1; i <= 5; ++i) EXPECT_EQ(slots(i), first[i - 1]);
    for (int i = 6; i <= 25; ++i) EXPECT_EQ(slots(i), -7) << "slot " << i;

    vec1<int> ended(25, -7);
    free_reader s("1 0 2 0 3 /");
    EXPECT_EQ(s.read(ended), read_status::ok);
    for (int i = 6; i <= 25; ++i) EXPECT_EQ(ended(i), -7) << "slot " << i;
}

TEST(FreeReader, NullValuesLeaveTargetsUnchanged) {
    int a = 9, b = 9, c = 9, d = 9;
    // Nothing between two commas is a null value: it uses up its target b without writing it and
    // is not counted, hence two values read.
    free_reader r("1,,3");
    EXPECT_EQ(r.read(a, b, c), read_status::ok);
    EXPECT_EQ(a, 1);
    EXPECT_EQ(b, 9);
    EXPECT_EQ(c, 3);
    EXPECT_EQ(r.values_read(), 2);
    a = b = c = 9;
    // A comma before the first value makes the first target null as well.
    free_reader s(" , 2 , , 4");
    EXPECT_EQ(s.read(a, b, c, d), read_status::ok);
    EXPECT_EQ(a, 9);
    EXPECT_EQ(b, 2);
    EXPECT_EQ(c, 9);
    EXPECT_EQ(d, 4);
}

TEST(FreeReader, ReadGoesOnToFollowingLinesAndSkipsEmptyOnes) {
    auto in = line_reader::from_text("NODES\n\n   4, 5\n\n6 7 8\nNEXT_CARD 1\n", "mesh.txt");
    std::string name;
    vec1<int> v(3, 0);
    {
        free_reader r(in);
        EXPECT_EQ(r.read(name, v), read_status::ok);
        EXPECT_EQ(r.line_number(), 5);
    }
    EXPECT_EQ(name, "NODES");
    EXPECT_EQ(v(1), 4);
    EXPECT_EQ(v(2), 5);
    EXPECT_EQ(v(3), 6);
    // The rest of the last line read is dropped; the next read starts after it.
    std::string s;
    ASSERT_TRUE(in.next(s));
    EXPECT_EQ(s, "NEXT_CARD 1");
    // A card routine steps back one line and reads the card line again.
    in.backspace();
    std::string card;
    int value = 0;
    // A new reader starts where the line_reader stands, which after the step back is before the
    // card line again.
    EXPECT_EQ(free_reader(in).read(card, value), read_status::ok);
    EXPECT_EQ(card, "NEXT_CARD");
    EXPECT_EQ(value, 1);
}

TEST(FreeReader, IntegerTargetsTakeOnlyIntegers) {
    // The whole token must be an integer that fits the target. 1e3 is refused although its value
    // is whole, and 2147483648 is one above the largest 32-bit integer. A refused token leaves the
    // target at 11.
    for (const char* bad : {"2.5", "abc", "1e3", "+", "-", "3/4", "0x10", "'5'", "2147483648"}) {
        std::int32_t v = 11;
        free_reader r(bad);
        EXPECT_EQ(r.read(v), read_status::bad_data) << bad;
        EXPECT_EQ(v, 11) << bad;
    }
    struct Good {
        const char* text;
        long long value;
    };
    // Leading zeros do not mean octal, and the lowest 32-bit integer still fits.
    for (const Good& g :
         {Good{"-12", -12}, Good{"+7", 7}, Good{"007", 7}, Good{"-2147483648", -2147483648LL}}) {
        std::int32_t v = 0;
        EXPECT_EQ(free_reader(g.text).read(v), read_status::ok) << g.text;
        EXPECT_EQ(v, g.value) << g.text;
    }
    long long big = 0;
    EXPECT_EQ(free_reader("9223372036854775807").read(big), read_status::ok);
    EXPECT_EQ(big, std::numeric_limits<long long>::max());
}

TEST(FreeReader, RealTargetsTakeTheNumberFormsOfTheModelsFiles) {
    struct Good {
        const char* text;
        double value;
    };
    // The exponent letter may be e, d or q, or be left out when a sign follows the digits: 0.25-2
    // is 0.25 times 10 to the -2, or 0.0025.
    const Good good[] = {{"1.5", 1.5},      {"1.", 1.0},          {".5", 0.5},        {"-7", -7.0},
                         {"1e3", 1000.0},   {"1.5D2", 150.0},     {"2.5d-1", 0.25},   {"-2.5E-3", -2.5e-3},
                         {"+4.0e+1", 40.0}, {"0.1+100", 0.1e100}, {"0.25-2", 0.0025}, {"1q1", 10.0}};
    for (const Good& g : good) {
        double v = -1;
        EXPECT_EQ(free_reader(g.text).read(v), read_status::ok) << g.text;
        EXPECT_EQ(v, g.value) << g.text;
    }
    for (const char* bad : {"abc", "1.2.3", "e5", ".", "1e", "1e+", "nan", "inf", "Infinity", "1.5x", "'1.5'",
                            "--1", "1e400"}) {
        double v = -1;
        free_reader r(bad);
        EXPECT_EQ(r.read(v), read_status::bad_data) << bad;
        EXPECT_EQ(v, -1) << bad;
    }
    // The range is that of the target type. 1e50 is too large for a float and is refused, while
    // 1e-50 is too small and is read as zero with status ok.
    float f = -1;
    EXPECT_EQ(free_reader("1e50").read(f), read_status::bad_data);
    EXPECT_EQ(f, -1.0f);
    EXPECT_EQ(free_reader("1e-50").read(f), read_status::ok);
    EXPECT_EQ(f, 0.0f);
    EXPECT_EQ(free_reader("0.101936795").read(f), read_status::ok);
    EXPECT_EQ(f, 0.101936795f);
}

TEST(FreeReader, EndOfFileIsToldApartFromBadData) {
    float value = -9999.0f;
    std::string name, unit = "unset";
    free_reader missing("STEERING_INTERVAL");
    EXPECT_EQ(missing.read(name, value, unit), read_status::end_of_file);
    EXPECT_EQ(name, "STEERING_INTERVAL");
    EXPECT_EQ(value, -9999.0f);
    EXPECT_EQ(missing.describe(), "the line ended before all values were read");

    free_reader no_unit("STEERING_INTERVAL 3");
    EXPECT_EQ(no_unit.read(name, value, unit), read_status::end_of_file);
    EXPECT_EQ(value, 3.0f);
    EXPECT_EQ(unit, "unset");

    free_reader bad("STEERING_INTERVAL abc hrs");
    // Set back because the read before stored 3; otherwise the check below could not show that the
    // bad token left it alone.
    value = -9999.0f;
    EXPECT_EQ(bad.read(name, value, unit), read_status::bad_data);
    EXPECT_EQ(value, -9999.0f);
    EXPECT_EQ(unit, "unset");  // nothing is read after the failure
    EXPECT_EQ(bad.bad_text(), "abc");
    EXPECT_EQ(bad.describe(), "could not read \"abc\" as a real number");

    auto in = line_reader::from_text("NCELLS 4\n1 2\n", "grid.cart");
    vec1<int> v(4, 0);
    free_reader file_end(in);
    EXPECT_EQ(file_end.read(name, v), read_status::end_of_file);
    EXPECT_EQ(file_end.describe(), "the end of the file was reached on line 2 of grid.cart");

    auto in2 = line_reader::from_text("NCELLS 4\n1 2.5\n", "grid.cart");
    free_reader file_bad(in2);
    EXPECT_EQ(file_bad.read(name, v), read_status::bad_data);
    EXPECT_EQ(file_bad.describe(), "could not read \"2.5\" as an integer on line 2 of grid.cart");
}

TEST(FreeReader, MalformedQuotesAreBadData) {
    // The closing quote must be there, and no text may follow it directly. In 'ab'/x the slash has
    // text after it, unlike 'done'/ x above, where it ends the list.
    for (const char* line : {"NAME 'unclosed value", "NAME \"ab\"cd", "NAME 'ab'/x"}) {
        std::string name, v = "keep";
        free_reader r(line);
        EXPECT_EQ(r.read(name, v), read_status::bad_data) << line;
        EXPECT_EQ(v, "keep") << line;
    }
}

// Whatever the free-form writer prints, the reader reads back to the same
// value, in single and in double precision.
TEST(FreeReader, ReadsBackEveryNumberTheFreeFormWriterPrints) {
    // The fixed seed gives the same numbers on every run, so a failure can be repeated.
    std::mt19937 gen(12345);
    for (int i = 0; i < 2000; ++i) {
        // Random bit patterns, not random values, spread the test over the whole range of
        // exponents, very small numbers included.
        std::uint32_t bits = static_cast<std::uint32_t>(gen());
        float f;
        std::memcpy(&f, &bits, 4);
        // The writer's NaN and Infinity are words that the reader refuses as numbers, so they
        // cannot make the round trip.
        if (!std::isfinite(f)) continue;
        float g = 0;
        ASSERT_EQ(free_reader(qel::free_number(f)).read(g), read_status::ok) << qel::free_number(f);
        EXPECT_EQ(g, f) << qel::free_number(f);
        std::uint64_t dbits = (static_cast<std::uint64_t>(gen()) << 32) | gen();
        double d;
        std::memcpy(&d, &dbits, 8);
        if (!std::isfinite(d)) continue;
        double e = 0;
        ASSERT_EQ(free_reader(qel::free_number(d)).read(e), read_status::ok) << qel::free_number(d);
        EXPECT_EQ(e, d) << qel::free_number(d);
    }
}

TEST(FreeReader, RestOfLineIsWhatTheReadHasNotReached) {
    struct row {
        const char* line;
        int values;  // how many values are read: a name, then numbers
        const char* rest;
    };
    // Reading a value also takes the blanks after it and at most one comma. Of ",, 7" the second
    // comma is therefore left, and a slash is left for the next read to meet.
    const row rows[] = {
        {"MANNINGS_N_CONSTANT 0.02 0.05", 2, "0.05"},
        {"MANNINGS_N_CONSTANT 0.02, 0.05 ! second", 2, "0.05 ! second"},
        {"MANNINGS_N_CONSTANT 0.02 ,, 7", 2, ", 7"},
        {"MANNINGS_N_CONSTANT 0.02   ", 2, ""},
        {"MANNINGS_N_CONSTANT 0.02 / extra", 2, "/ extra"},
        {"MANNINGS_N_CONSTANT", 2, ""},
    };
    for (const row& c : rows) {
        free_reader r(c.line);
        std::string name;
        float v = 0.0f;
        r.read(name);
        if (c.values > 1) r.read(v);
        EXPECT_EQ(r.rest_of_line(), c.rest) << c.line;
    }
}

TEST(FreeReader, DecimalCommaTokenIsANumberWrittenWithAComma) {
    // To the reader a comma separates values, so 3,20 would be read as 3 and 20. This finds the
    // first token that looks like one number written that way.
    EXPECT_EQ(qel::decimal_comma_token("ND 5 100 200 3,20"), "3,20");
    EXPECT_EQ(qel::decimal_comma_token("19,5 20 -0,25"), "19,5");
    EXPECT_EQ(qel::decimal_comma_token("  -0,25"), "-0,25");
    // A match needs one comma with digits directly on both sides and no decimal point: 1,2,3 has
    // two commas, "3, 20" has a blank after the comma, and 1.5,2 already has a point.
    for (const char* none : {"1.5 2.5", "1,2,3", "a,b", "3, 20", ",5", "5,", "1.5,2"})
        EXPECT_EQ(qel::decimal_comma_token(none), "") << none;
}

TEST(FreeReader, RequiredValuesRefuseASlashOrANullValueWhereAValueIsAskedFor) {
    struct row {
        const char* text;
        int asked;
        read_status status;
        int read;       // values given
        int place;      // place of the missing value
        bool by_comma;  // a null value (else a slash)
    };
    // Places count from 1, so "1 7 / 55 99" gives two values and lacks the third. A slash after
    // the last value asked for does no harm, as in "1 2 3 / end". Running out of input and
    // unreadable text keep their own statuses, and their place of 0 is not checked.
    const row rows[] = {
        {"1 7 / 55 99", 4, read_status::missing_value, 2, 3, false},
        {"2 2,,2 2 2", 6, read_status::missing_value, 2, 3, true},
        {",1 2", 3, read_status::missing_value, 0, 1, true},
        {"1 2/", 3, read_status::missing_value, 2, 3, false},
        {"1 /", 2, read_status::missing_value, 1, 2, false},
        {"1, 2 ,3", 3, read_status::ok, 3, 0, false},
        {"1 2 3 / end", 3, read_status::ok, 3, 0, false},
        {"1 2", 3, read_status::end_of_file, 2, 0, false},
        {"1 x 3", 3, read_status::bad_data, 1, 0, false},
    };
    for (const row& c : rows) {
        SCOPED_TRACE(c.text);
        free_reader r(c.text);
        // Set before the read, since it changes what a slash or a null value means there: an error
        // instead of a target left unchanged.
        r.require_values();
        std::vector<float> v(static_cast<std::size_t>(c.asked), -1.0f);
        EXPECT_EQ(r.read(std::span<float>(v)), c.status);
        EXPECT_EQ(r.values_read(), c.read);
        if (c.status != read_status::missing_value) continue;
        EXPECT_EQ(r.missing_place(), c.place);
        const std::string why =
            c.by_comma ? "nothing stands between two commas" : "a \"/\" ends the values before it";
        EXPECT_EQ(r.describe(), "value " + std::to_string(c.place) + " is missing: " + why);
        // The read stays ended: a later target is left alone.
        float later = -5.0f;
        EXPECT_EQ(r.read(later), read_status::missing_value);
        EXPECT_EQ(later, -5.0f);
    }
}

TEST(FreeReader, RequiredValuesNameTheLineAndFileOfTheMissingValue) {
    const std::string text = "0.1 0.2\n0.3 / 0.4\n";
    auto in = line_reader::from_text(text, "a.spc");
    free_reader r(in);
    r.require_values();
    float v[4] = {};
    EXPECT_EQ(r.read(std::span<float>(v)), read_status::missing_value);
    EXPECT_EQ(r.describe(), "value 4 is missing: a \"/\" ends the values before it, on line 2 of a.spc");
    // Without the requirement the slash keeps its rule: the read ends, ok.
    auto in2 = line_reader::from_text(text, "a.spc");
    free_reader r2(in2);
    float w[4] = {9, 9, 9, 9};
    EXPECT_EQ(r2.read(std::span<float>(w)), read_status::ok);
    EXPECT_TRUE(r2.ended_by_slash());
    EXPECT_EQ(w[3], 9.0f);
}
