/*
 * Tests the readers of XYS curves and TSD time series by writing small files into a temporary
 * directory, reading them back, and comparing counts, values and the exact text of errors. Good
 * input is checked through the reader's output arguments, which for TSD are gathered into one
 * result struct. Bad input runs from parameter tables that pair a file's text with the message it
 * must end in. That message is put together around the path the write returned, because the path
 * is known only at run time. Each test that touches files makes its own directory, so none depends
 * on another's files or order.
 */
#include "io/series_files.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "io_test_support.hpp"

namespace qel {
namespace {

using iotest::fatal_text;
using iotest::temp_dir;

// Goes through the iterators, so the comparison covers length and order and does not depend on the
// index the array starts at.
std::vector<float> as_vector(const vec1<float>& a) {
    return std::vector<float>(a.begin(), a.end());
}

// ---- XYS curves ----------------------------------------------------------

TEST(XysFile, PairsRunOverLinesInAnyLayout) {
    temp_dir d;
    // Three points need six numbers; the second line supplies four of them and the third line the
    // last pair.
    const auto f = d.write("curve.xys", "XYS 7 3 a comment after the count\n0 1.5 2 2.5\n4 3.5\n");
    int n = -1;
    vec1<float> x, y;
    read_xys_file(f + "   ", n, x, y);  // trailing blanks are not part of the name
    EXPECT_EQ(n, 3);
    EXPECT_EQ(as_vector(x), (std::vector<float>{0.0f, 2.0f, 4.0f}));
    EXPECT_EQ(as_vector(y), (std::vector<float>{1.5f, 2.5f, 3.5f}));
}

// The second newline is what matters: the same header with nothing after it is a failure in the
// table below.
TEST(XysFile, ZeroPointsNeedALineAfterTheHeader) {
    temp_dir d;
    int n = -1;
    // Both arrays start with an element, so the checks for empty pass only if the reader clears
    // what was there before.
    vec1<float> x{9.0f}, y{9.0f};
    read_xys_file(d.write("empty.xys", "XYS 1 0\n\n"), n, x, y);
    EXPECT_EQ(n, 0);
    EXPECT_TRUE(x.empty());
    EXPECT_TRUE(y.empty());
}

struct xys_failure {
    const char* text;
    const char* first_line;
    // Each non-empty value starts with its own newline, because the test joins it directly to the
    // file name.
    const char* more = "";  // the lines after the file name: what was found, and where
};

class XysFailure : public ::testing::TestWithParam<xys_failure> {};

TEST_P(XysFailure, EndsTheRunNamingTheFile) {
    temp_dir d;
    const auto f = d.write("bad.xys", GetParam().text);
    int n = 0;
    vec1<float> x, y;
    // "@" in the lines after it stands for the file's name
    std::string more = GetParam().more;
    // Rows without "@" must skip the replacement: std::string::replace throws when its position is
    // npos.
    if (const auto at = more.find('@'); at != std::string::npos) more.replace(at, 1, f);
    EXPECT_EQ(fatal_text([&] { read_xys_file(f, n, x, y); }),
              std::string(GetParam().first_line) + "\n" + f + more);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, XysFailure,
    ::testing::Values(
        xys_failure{"XYS 1 0", "ERROR: Problem reading data in XYS file:"},  // no line after
        xys_failure{"XYS 1 3\n0 1 2 2\n4\n", "ERROR: Problem reading data in XYS file:",
                    "\n  Line 3 holds 1 value, not whole x y pairs: 4\n"
                    "  A comma separates two values: decimals are written with a point"},  // 5 of 6
        xys_failure{"XYS 1 2\n0 1 x 2\n", "ERROR: Problem reading data in XYS file:",
                    "\n  could not read \"x\" as a real number on line 2"},
        // a count far beyond what the file holds is a short file, not a huge allocation
        xys_failure{"XYS 1 2000000000\n0 1\n", "ERROR: Problem reading data in XYS file:",
                    "\n  The header (line 1) counts 2000000000 points; the file holds 1"},
        // a series in time: no time twice, none going back
        xys_failure{"XYS 1 3\n0 1\n3600 2\n3600 3\n", "ERROR: Problem reading data in XYS file:",
                    "\n  Line 4: the time 3600 is given twice\n"
                    "  The times of a curve must increase from line to line"},
        xys_failure{"XYS 1 3\n0 1 7200 2\n3600 3\n", "ERROR: Problem reading data in XYS file:",
                    "\n  Line 3: the time 3600 comes before the time before it, 7200\n"
                    "  The times of a curve must increase from line to line"},
        xys_failure{
            "XYS one 3\n0 1 2 2 4 3\n", "ERROR: Problem reading header of XYS file:",
            "\n  could not read \"one\" as an integer on line 1 of @ (1 of the 3 header "
            "values read)\n  The header is XYS id count \"name\", then count lines of time and value"},
        xys_failure{"", "ERROR: Problem reading header of XYS file:",
                    "\n  The file is empty\n  The header is XYS id count \"name\", then count lines of "
                    "time and value"}));

// Here the path stands on the same line as the message, with two blanks after "ERROR:", whereas
// the other failures put it on a line of its own. Both readers must give the same text.
TEST(SeriesFiles, MissingFileIsNamedOnOneLine) {
    temp_dir d;
    const std::string f = d.file("nowhere.xys");
    int n = 0, nval = 0, nrow = 0;
    vec1<float> x, y, t;
    mat1<float> v;
    std::string a, b;
    double rt = 0.0;
    EXPECT_EQ(fatal_text([&] { read_xys_file(f, n, x, y); }), "ERROR:  Could not find file: " + f);
    EXPECT_EQ(fatal_text([&] { read_tsd_file(f, a, b, nval, nrow, rt, t, v); }),
              "ERROR:  Could not find file: " + f);
}

// ---- TSD time series -----------------------------------------------------

struct tsd_result {
    std::string name, second;
    // Starting at -1 keeps an untouched count from looking like a file with zero rows.
    int nval = -1, nrow = -1;
    double reftime = 0.0;
    vec1<float> times;
    mat1<float> values;
};

// Every call fills a fresh result, so nothing from an earlier file can satisfy a later check.
tsd_result read_tsd(const std::string& file) {
    tsd_result r;
    read_tsd_file(file, r.name, r.second, r.nval, r.nrow, r.reftime, r.times, r.values);
    return r;
}

// Row i, counted from 1, holds time i - 1 and the values i and 10 * i; row 3 is 2, 3, 30. The row
// count test computes its expectations from this rule, so the two must change together. The final
// newline is needed too: a tail of "\n" then adds a blank line instead of merely ending row five.
const char* const five_rows = "0.0 1.0 10.0\n1.0 2.0 20.0\n2.0 3.0 30.0\n3.0 4.0 40.0\n4.0 5.0 50.0\n";

// Row counts: as given, counted (0 or less), with and without the first line.
struct tsd_count_case {
    bool keyword;      // "TIME_SERIES" line present
    int count;         // header row count
    std::string tail;  // appended after the five rows
    int nrow;          // rows read
};

class TsdRowCount : public ::testing::TestWithParam<tsd_count_case> {};

TEST_P(TsdRowCount, ReadsEveryRowWithItsValues) {
    const auto& p = GetParam();
    temp_dir d;
    std::string text = p.keyword ? "TIME_SERIES\n" : "";
    text += "\"Nest_bnd_wse\" \"Water level\" 3 " + std::to_string(p.count) + " \"01/01/2000 00:00:00\"\n";
    text += five_rows + p.tail;
    const auto r = read_tsd(d.write("series.tsd", text));
    EXPECT_EQ(r.name, "Nest_bnd_wse");
    EXPECT_EQ(r.second, "Water level");
    // The header says 3 columns, but the time column is not counted as a value.
    EXPECT_EQ(r.nval, 2);
    // Stops the test on a wrong count, since the loop below indexes up to p.nrow.
    ASSERT_EQ(r.nrow, p.nrow);
    ASSERT_EQ(r.times.size(), static_cast<std::size_t>(p.nrow));
    for (int i = 1; i <= p.nrow; ++i) {
        // Exact comparison is fine here, as small whole numbers have exact float values.
        EXPECT_EQ(r.times(i), static_cast<float>(i - 1));
        EXPECT_EQ(r.values(i, 1), static_cast<float>(i));
        EXPECT_EQ(r.values(i, 2), 10.0f * static_cast<float>(i));
    }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, TsdRowCount,
    ::testing::Values(tsd_count_case{true, 5, "", 5}, tsd_count_case{false, 5, "", 5},
                      tsd_count_case{true, 3, "", 3},        // later lines are not read
                      tsd_count_case{true, 0, "", 5},        // counted
                      tsd_count_case{false, 0, "", 5},       // counted; the first row is not skipped
                      tsd_count_case{true, -2, "", 5},       // a negative count means "count", not "5 - 2"
                      tsd_count_case{true, 0, "\n  \n", 5},  // trailing blank lines are not rows
                      tsd_count_case{false, 0, "\n", 5}));

// Four columns make a row of one time and three values. The eight numbers split into 0 1 2 3 and 1
// 4 5 6, so the row time 1 is the first number of the last line; taking each line as a row would
// give 2 instead.
TEST(TsdFile, RowRunningOverTwoLinesIsOneRow) {
    temp_dir d;
    const auto r =
        read_tsd(d.write("wrap.tsd", "\"a\" \"b\" 4 2 \"01/01/2000 00:00:00\"\n0 1\n2 3\n1 4 5 6\n"));
    ASSERT_EQ(r.nrow, 2);
    EXPECT_EQ(r.values(1, 3), 3.0f);
    EXPECT_EQ(r.times(2), 1.0f);
    EXPECT_EQ(r.values(2, 3), 6.0f);
}

TEST(TsdFile, ReferenceDateIsADayNumberWithTheTimeAsFraction) {
    temp_dir d;
    // 1900-01-01 is day 2 (1899-12-30 is day 0); noon adds one half.
    auto r = read_tsd(d.write("noon.tsd", "\"a\" \"b\" 2 1 \"01/01/1900 12:00:00\"\n0 1\n"));
    EXPECT_DOUBLE_EQ(r.reftime, 2.5);
    // Blanks inside a field are ignored: " 3/ 7/2021  6:30: 0".
    r = read_tsd(d.write("blanks.tsd", "\"a\" \"b\" 2 1 \" 3/ 7/2021  6:30: 0\"\n0 1\n"));
    double expect = 0.0;
    ASSERT_TRUE(tsd_reference_day("03/07/2021 06:30:00", expect));
    EXPECT_DOUBLE_EQ(r.reftime, expect);
    // Checks the fraction independently of the parser's other result: 06:30 is 6.5 of 24 hours,
    // about 0.2708. The cast removes the whole days, and the tolerance absorbs rounding left by
    // subtracting a large day number.
    EXPECT_NEAR(expect - static_cast<long>(expect), 6.5 / 24.0, 1e-9);
}

TEST(TsdFile, MalformedReferenceDateIsReportedWithItsLine) {
    temp_dir d;
    const auto f = d.write("date.tsd", "TIME_SERIES\n\"a\" \"b\" 2 1 \"2000-01-01 00:00:00\"\n0 1\n");
    EXPECT_EQ(
        fatal_text([&] { read_tsd(f); }),
        "ERROR: Problem reading reference date in TSD file:\n" + f +
            "\n   at line 2\n  Date: \"2000-01-01 00:00:00\"\n  Must be given as \"mm/dd/yyyy hh:mm:ss\"");
}

// The leap day is accepted in 2000, which is divisible by 400, and refused in 1900, which is not.
// Hour 24 and minute 60 are refused rather than carried over, and a date without a time is not
// enough.
TEST(TsdFile, ReferenceDateFields) {
    double day = 0.0;
    EXPECT_TRUE(tsd_reference_day("02/29/2000 23:59:59", day));
    for (const char* bad :
         {"02/30/2000 00:00:00", "13/01/2000 00:00:00", "01/01/2000 24:00:00", "01/01/2000 00:60:00",
          "01/01/2000", "", "ab/01/2000 00:00:00", "02/29/1900 00:00:00"}) {
        EXPECT_FALSE(tsd_reference_day(bad, day)) << bad;
    }
}

const std::string tsd_format =
    "  The header holds a name, a title, the columns, the rows and the date \"mm/dd/yyyy hh:mm:ss\"";

struct tsd_failure {
    const char* text;
    // Must hold at least one entry, because the test reads lines[0] without checking; that entry
    // is written without the "ERROR: " prefix.
    std::vector<std::string> lines;  // after the first line, the file name follows
};

class TsdFailure : public ::testing::TestWithParam<tsd_failure> {};

TEST_P(TsdFailure, EndsTheRunNamingTheFileAndLine) {
    temp_dir d;
    const auto f = d.write("bad.tsd", GetParam().text);
    std::string expect = "ERROR: " + GetParam().lines[0] + "\n" + f;
    for (std::size_t i = 1; i < GetParam().lines.size(); ++i) {
        // "@" stands for the file's name
        std::string line = GetParam().lines[i];
        if (const auto at = line.find('@'); at != std::string::npos) line.replace(at, 1, f);
        expect += "\n" + line;
    }
    EXPECT_EQ(fatal_text([&] { read_tsd(f); }), expect);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, TsdFailure,
    ::testing::Values(
        tsd_failure{"", {"Problem reading file:"}},
        tsd_failure{"TIME_SERIES\n\"a\" \"b\" two 3 \"01/01/2000 00:00:00\"\n",
                    {"Problem reading header in TSD file:",
                     "  could not read \"two\" as an integer on line 2 of @ (2 of the 5 header values read)",
                     tsd_format}},
        tsd_failure{"TIME_SERIES\n",
                    {"Problem reading header in TSD file:", "  The file ends before its header", tsd_format}},
        tsd_failure{"\"a\" \"b\" 1 3 \"01/01/2000 00:00:00\"\n0\n1\n2\n",
                    {"Invalid Number of Colums in TSD File:", "  Must be equal or greater than 2"}},
        // the third row is missing: line 5 with the first line, 4 without
        tsd_failure{"TIME_SERIES\n\"a\" \"b\" 2 3 \"01/01/2000 00:00:00\"\n0 1\n1 2\n",
                    {"Problem reading data in TSD file:", "   at line 5"}},
        tsd_failure{"\"a\" \"b\" 2 3 \"01/01/2000 00:00:00\"\n0 1\n1 2\n",
                    {"Problem reading data in TSD file:", "   at line 4"}},
        // a bad value is reported on its own line
        tsd_failure{"TIME_SERIES\n\"a\" \"b\" 3 0 \"01/01/2000 00:00:00\"\n0 1 2\n1 2 x\n2 3 4\n",
                    {"Problem reading data in TSD file:", "   at line 4"}}));

TEST(TsdFile, LinesPastTheRowLimitAreLeftOutWithAWarning) {
    temp_dir d;
    std::string text = "\"big\" \"b\" 2 0 \"01/01/2000 00:00:00\"\n";
    text.reserve(text.size() + 4u * (tsd_max_rows + 2));
    // Writes two rows more than the limit. All carry the time 1, so unlike XYS curves, a TSD
    // series may repeat a time.
    for (int i = 0; i < tsd_max_rows + 2; ++i) text += "1 2\n";
    const auto f = d.write("big.tsd", text);
    tsd_result r;
    const auto log = iotest::logged_lines([&] { r = read_tsd(f); });
    EXPECT_EQ(r.nrow, tsd_max_rows);
    // The warning spells out the limit as 1000000, so a change to tsd_max_rows must be matched in
    // this text.
    EXPECT_EQ(log, (std::vector<std::string>{"", "WARNING: Too many rows in TSD file: " + f,
                                             "   Only the first 1000000 rows are read", ""}));
}

}  // namespace
}  // namespace qel
