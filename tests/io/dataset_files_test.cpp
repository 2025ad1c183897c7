/*
 * Checks read_dataset_file, which gathers the BEGSCL and BEGVEC blocks of a text dataset file into
 * a scalar and a vector list. The first tests build a file with written_file, in the layout of the
 * ASCII output, and read it back. Others write the text by hand to fix the rules for line breaks,
 * status flags, cards, defaults and repeated reads. The parameterised test at the end compares the
 * whole message of a run ended by a bad block, including the line number.
 */
#include "io/dataset_files.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "control/fixed_format.hpp"
#include "io_test_support.hpp"

namespace qel {
namespace {

using iotest::fatal_text;
using iotest::temp_dir;

// Receives the output arguments of one read. The counts start at -1, so a count of 0 in a test was
// set by the reader. The lists are indexed from 1.
struct datasets {
    int nscal = -1, nvec = -1;
    vec1<dataset_scal> scal;
    vec1<dataset_vec> vec;
};

// Starts from a fresh result each time; the test that reads twice into the same lists calls
// read_dataset_file directly instead.
datasets read(const std::string& file) {
    datasets d;
    read_dataset_file(file, d.nscal, d.scal, d.nvec, d.vec);
    return d;
}

// A value field of the ASCII output: ES12.5, or -999. (F12.0) for no number.
std::string value_field(float v) {
    // Both forms are 12 characters wide: 0.125 becomes " 1.25000E-01", and NaN becomes "-999."
    // after seven blanks.
    return std::isnan(v) ? format_f(-999.0, 12, 0) : format_es(v, 12, 5);
}

// A dataset file line by line as the ASCII output lays it out.
std::string written_file(bool vector, const std::string& name, int nd, double rt,
                         const std::vector<double>& times, const std::vector<std::vector<float>>& steps) {
    std::string s = "DATASET\nOBJTYPE \"scat2d\"\n";
    s += vector ? "BEGVEC\n" : "BEGSCL\n";
    s += "OBJID " + format_i(17255, 5) + "\n";
    s += "ND " + format_i(nd, 6) + "\nNC " + format_i(nd, 6) + "\n";
    s += "NAME \"" + name + "\"\n";
    s += "RT_JULIAN " + format_f(rt, 15, 3) + "\n";
    s += "TIMEUNITS hours\n";
    for (std::size_t t = 0; t < times.size(); ++t) {
        s += "TS 0 " + format_f(times[t], 12, 4) + "\n";
        const auto& v = steps[t];
        for (int k = 0; k < nd; ++k) {
            if (vector) {
                // A vector step holds its components in turn, x1 y1 x2 y2, so the cell with k = 1
                // takes elements 2 and 3. The vector therefore needs 2 * nd entries, a scalar step
                // nd.
                const float x = v[2 * static_cast<std::size_t>(k)],
                            y = v[2 * static_cast<std::size_t>(k) + 1];
                // A NaN in x marks the whole pair as missing, and y is not looked at. That branch
                // needs no separating blank, because the padding of the second -999. already keeps
                // the two fields apart.
                s += std::isnan(x) ? value_field(x) + value_field(x) : value_field(x) + " " + value_field(y);
            } else {
                s += value_field(v[static_cast<std::size_t>(k)]);
            }
            s += "\n";
        }
    }
    return s + "ENDDS\n";
}

const float nan = std::numeric_limits<float>::quiet_NaN();

TEST(DatasetFile, ScalarFileAsTheOutputWritesItReadsBack) {
    temp_dir d;
    // These numbers fit the six significant digits of the output format, so they read back to the
    // same float and can be compared exactly. Values with more digits would need a tolerance.
    const std::vector<std::vector<float>> steps = {{0.125f, -1.5f, nan}, {2.5e-3f, 1234.5f, -0.75f}};
    const auto f =
        d.write("wse.dat", written_file(false, "Water_Elevation", 3, 2451545.0, {0.0, 1.5}, steps));
    const auto r = read(f);
    ASSERT_EQ(r.nscal, 1);
    EXPECT_EQ(r.nvec, 0);
    const dataset_scal& s = r.scal(1);
    EXPECT_EQ(s.name, "Water_Elevation");
    EXPECT_EQ(s.nd, 3);
    EXPECT_EQ(s.nc, 3);
    EXPECT_EQ(s.ntimes, 2);
    EXPECT_EQ(s.istat, 0);
    EXPECT_EQ(s.timeunits, "hours");
    EXPECT_TRUE(s.has_reftime);
    // A float holds whole numbers up to 16777216 exactly, so this Julian day loses nothing.
    EXPECT_EQ(s.rt_julian, 2451545.0f);
    EXPECT_EQ(s.times(1), 0.0f);
    EXPECT_EQ(s.times(2), 1.5f);
    // Both steps have the switch 0 on their TS line, so no flags are stored.
    EXPECT_TRUE(s.status.empty());
    EXPECT_EQ(s.values(1, 1), 0.125f);
    EXPECT_EQ(s.values(2, 1), -1.5f);
    EXPECT_EQ(s.values(3, 1), -999.0f);  // no number is written as -999.
    EXPECT_EQ(s.values(1, 2), 2.5e-3f);
    EXPECT_EQ(s.values(2, 2), 1234.5f);
    EXPECT_EQ(s.values(3, 2), -0.75f);
}

TEST(DatasetFile, VectorFileAsTheOutputWritesItReadsBack) {
    temp_dir d;
    // Three x, y pairs for a single step; the middle cell has no value.
    const std::vector<std::vector<float>> steps = {{1.0f, -2.0f, nan, nan, 0.5f, 0.25f}};
    const auto f = d.write("vel.dat", written_file(true, "Current_Velocity", 3, 2451545.5, {3.0}, steps));
    const auto r = read(f);
    ASSERT_EQ(r.nvec, 1);
    EXPECT_EQ(r.nscal, 0);
    const dataset_vec& v = r.vec(1);
    EXPECT_EQ(v.name, "Current_Velocity");
    EXPECT_EQ(v.ntimes, 1);
    EXPECT_EQ(v.times(1), 3.0f);
    // The indices are cell, component and step, the component being 1 for x and 2 for y.
    EXPECT_EQ(v.value(1, 1, 1), 1.0f);
    EXPECT_EQ(v.value(1, 2, 1), -2.0f);
    EXPECT_EQ(v.value(2, 1, 1), -999.0f);
    EXPECT_EQ(v.value(2, 2, 1), -999.0f);
    EXPECT_EQ(v.value(3, 1, 1), 0.5f);
    EXPECT_EQ(v.value(3, 2, 1), 0.25f);
}

// The same block in different layouts reads the same.
TEST(DatasetFile, ValuesAndPairsMayRunOverLinesInAnyWay) {
    temp_dir d;
    const std::string head = "BEGSCL\nND 6\nNAME depth\nTS 0 1.0\n";
    const auto one = read(d.write("a.dat", head + "1\n2\n3\n4\n5\n6\nENDDS\n"));
    const auto five = read(d.write("b.dat", head + "1 2 3 4 5\n6\nENDDS\n"));
    // Commas separate values as blanks do. Once the sixth value is found the rest of its line is
    // dropped, so neither 7 and 8 nor the word after them does harm.
    const auto surplus = read(d.write("c.dat", head + "1 2 3\n4,5,6 7 8 ignored\nENDDS\n"));
    for (const auto* r : {&one, &five, &surplus}) {
        ASSERT_EQ(r->nscal, 1);
        for (int k = 1; k <= 6; ++k) EXPECT_EQ(r->scal(1).values(k, 1), static_cast<float>(k));
    }
    const std::string vhead = "BEGVEC\nND 3\nTS 0 0\n";
    const auto pairs = read(d.write("d.dat", vhead + "1 -1\n2 -2\n3 -3\nENDDS\n"));
    // The pairs are split across lines as 1 | -1 2 | -2 3 -3: the components are read as one run
    // of numbers, whatever line they stand on.
    const auto broken = read(d.write("e.dat", vhead + "1\n-1 2\n-2 3 -3\nENDDS\n"));
    for (const auto* r : {&pairs, &broken}) {
        ASSERT_EQ(r->nvec, 1);
        for (int k = 1; k <= 3; ++k) {
            EXPECT_EQ(r->vec(1).value(k, 1, 1), static_cast<float>(k));
            EXPECT_EQ(r->vec(1).value(k, 2, 1), -static_cast<float>(k));
        }
    }
}

// With the switch 1 the list of flags comes before the values; with 2 the values follow at once.
// Text after the time on a TS line is ignored.
TEST(DatasetFile, StatusFlagsFollowASwitchOfOneOnly) {
    temp_dir d;
    const auto r = read(d.write("flags.dat",
                                "BEGSCL\nND 3\n"
                                "TS 1 0.0 values never stand on this line\n1 0 1\n10 20 30\n"
                                "TS 2 1.0\n11 21 31\n"
                                "TS 1 2.0\n0 1 1\n12 22 32\nENDDS\n"));
    const dataset_scal& s = r.scal(1);
    ASSERT_EQ(s.ntimes, 3);
    EXPECT_EQ(s.istat, 1);
    // One column per step, including the second, which brought no flags.
    ASSERT_EQ(s.status.size2(), 3u);
    EXPECT_EQ((std::vector<int>{s.status(1, 1), s.status(2, 1), s.status(3, 1)}),
              (std::vector<int>{1, 0, 1}));
    // The step without flags gets zeros and does not inherit 1 0 1 from the step before.
    EXPECT_EQ((std::vector<int>{s.status(1, 2), s.status(2, 2), s.status(3, 2)}),
              (std::vector<int>{0, 0, 0}));
    EXPECT_EQ((std::vector<int>{s.status(1, 3), s.status(2, 3), s.status(3, 3)}),
              (std::vector<int>{0, 1, 1}));
    // If the flags were taken for values, this would be 1 instead of 30.
    EXPECT_EQ(s.values(3, 1), 30.0f);
    EXPECT_EQ(s.values(3, 2), 31.0f);
    EXPECT_EQ(s.values(3, 3), 32.0f);
}

TEST(DatasetFile, CardsOfTheBlockAndLinesThatAreNot) {
    temp_dir d;
    // Longer than the 50 characters that are kept of a name, as checked below. The time unit is
    // cut in the same way, to 10 characters.
    const std::string long_name(60, 'n');
    // Lines before the first block are passed over, even one with an unclosed quote, which inside
    // a block ends the run. The quoted OBJTYPE there does no harm either, while the one inside the
    // block must be an integer. The blank line after TS 0 5 is skipped in the search for values.
    const auto r = read(d.write("cards.dat",
                                "some title line\n'an unclosed quote\n# a comment\nOBJTYPE \"scat2d\"\n\n"
                                "BEGSCL\n"
                                "# skipped\n"
                                "nd 99\n"   // lower case: not the card
                                "NDX 99\n"  // only begins with ND
                                "ND 2\n"
                                "NAME \"" +
                                    long_name +
                                    "\"\n"
                                    "TIMEUNITS minutesandmore\n"
                                    "OBJTYPE 3\n"
                                    "TS 0 5\n\n1\n2\n"
                                    "ENDDS\n"
                                    "BEGSCL\nNAME \"Two words\"\nENDDS\n"
                                    "BEGVEC\nND 0\nTS 0 1\n\nTS 0 2\n\nENDDS\n"
                                    "trailing text\n"));
    ASSERT_EQ(r.nscal, 2);
    ASSERT_EQ(r.nvec, 1);
    const dataset_scal& a = r.scal(1);
    // Neither "nd 99" nor "NDX 99" counted: a card must match in case and as a whole word.
    EXPECT_EQ(a.nd, 2);
    EXPECT_EQ(a.objtype, 3);
    EXPECT_EQ(a.name, std::string(50, 'n'));
    EXPECT_EQ(a.timeunits, "minutesand");
    EXPECT_FALSE(a.has_reftime);
    // The value left when a block has no RT_JULIAN card; has_reftime tells this apart from a date
    // that was given.
    EXPECT_EQ(a.rt_julian, -1.0f);
    EXPECT_EQ(a.values(2, 1), 2.0f);
    const dataset_scal& b = r.scal(2);
    EXPECT_EQ(b.name, "Two words");
    EXPECT_EQ(b.ntimes, 0);
    // Each block starts from the defaults: the unit of the first block is not carried over.
    EXPECT_EQ(b.timeunits, "seconds");
    EXPECT_EQ(r.vec(1).ntimes, 2);  // ND 0: each empty list still takes its line
    EXPECT_EQ(r.vec(1).times(2), 2.0f);
}

// The same result object is used for both reads. The second file has no block, so the scalar
// dataset of the first must be gone and not merely left uncounted.
TEST(DatasetFile, FileWithoutBlocksGivesEmptyListsAndRestartsThem) {
    temp_dir d;
    datasets r;
    read_dataset_file(d.write("one.dat", "BEGSCL\nENDDS\n"), r.nscal, r.scal, r.nvec, r.vec);
    ASSERT_EQ(r.nscal, 1);
    read_dataset_file(d.write("none.dat", "DATASET\nnothing here\n"), r.nscal, r.scal, r.nvec, r.vec);
    EXPECT_EQ(r.nscal, 0);
    EXPECT_EQ(r.nvec, 0);
    EXPECT_TRUE(r.scal.empty());
}

// One bad file and the parts of the message it must give. The name is the one known when reading
// stopped, so it is empty if no NAME card came before the fault. The line is counted from 1 at the
// top of the file.
struct block_failure {
    const char* text;
    const char* first_line;
    const char* name;
    int line;
    const char* reason;  // empty when there is none
};

class DatasetBlockFailure : public ::testing::TestWithParam<block_failure> {};

TEST_P(DatasetBlockFailure, EndsTheRunNamingDatasetFileAndLine) {
    const auto& p = GetParam();
    temp_dir d;
    // The path is known only now, so the expected message is put together here and not in the
    // table.
    const auto f = d.write("bad.dat", p.text);
    std::string expect = std::string("ERROR: ") + p.first_line + "\n" + p.name + "\n  File: " + f + "\n" +
                         free_line("  at line", p.line);
    // A reason ending in "of " goes on with the file name.
    const std::string reason = p.reason;
    if (!reason.empty()) expect += "\n" + reason + (reason.ends_with("of ") ? f : std::string());
    EXPECT_EQ(fatal_text([&] { read(f); }), expect);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, DatasetBlockFailure,
    ::testing::Values(
        block_failure{"BEGSCL\nNAME wse\nND 2\nTS 0 0\n1 2\n", "Problem reading scalar dataset:", "wse", 5,
                      ""},
        block_failure{"BEGVEC\nOBJTYPE \"scat2d\"\nENDDS\n", "Problem reading vector dataset:", "", 2,
                      "  could not read \"scat2d\" as an integer on line 2 of "},
        block_failure{"BEGSCL\nNAME wse\nND 3\nTS 0 0\n1 2\nENDDS\n", "Problem reading scalar dataset:",
                      "wse", 6, "  could not read \"ENDDS\" as a real number on line 6 of "},
        block_failure{"BEGVEC\nNAME vel\nND 2\nTS 0 0\n1 1\n2\nENDDS\n", "Problem reading vector dataset:",
                      "vel", 7, "  could not read \"ENDDS\" as a real number on line 7 of "},
        block_failure{"BEGSCL\nND 2\nTS 0 0\n1 2\nND 3\nENDDS\n", "Problem reading scalar dataset:", "", 5,
                      "  ND changed after the first time step: 2 to 3"},
        block_failure{"BEGSCL\nND -4\nENDDS\n", "Problem reading scalar dataset:", "", 2,
                      "  ND must not be negative: -4"},
        block_failure{"BEGSCL\nNAME a\n'ND 2\nENDDS\n", "Problem reading scalar dataset:", "a", 3,
                      "  Could not read the first word of the line"},
        block_failure{"BEGSCL\nND 2.5\nENDDS\n", "Problem reading scalar dataset:", "", 2,
                      "  could not read \"2.5\" as an integer on line 2 of "}));

}  // namespace
}  // namespace qel
