// Record readers of the gridded meteorological files.
#include "forcing/met_readers.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <functional>

#include "control/binary_records.hpp"
#include "control/time_calendar.hpp"
#include "met_file_fixture.hpp"
#include "met_fixture.hpp"

namespace {

using namespace qel::mettest;
using qel::mat1;
using qel::met_stream;

// The run start handed to the readers, as a day number in double. A reader's time comes back as
// hours since that start, so a record of 2005-09-01 00:30 gives 0.5.
const double sep1 = qel::julian_day(2005, 9, 1);

// Each test writes a small file as text, opens it as a met_stream and calls a reader on it, then
// looks at the status, the time, the cells and the console. GoogleTest builds a new fixture object
// for each test, so streams and arrays do not carry over from one test to the next.
class MetReaders : public MetFiles {
protected:
    // Writes the text under the given name and opens it. With skip true the first line is a file
    // heading and the reader starts at the second line, as the Oceanweather texts need; the fleet
    // and single texts start with data and pass false.
    met_stream open(const std::string& name, const std::string& text, bool skip) {
        met_stream s;
        qel::met_stream_open(s, write(name, text), skip);
        return s;
    }
    // Two rows by three columns, counted from 1 and filled with -1, which is the grid size handed
    // to the readers as 2, 3.
    mat1<float> u{2, 3, -1.0f}, v{2, 3, -1.0f}, p{2, 3, -1.0f};
};

TEST_F(MetReaders, OceanweatherHeaderDateAndBlocksInRowOrder) {
    const std::string hdr = ow_header(2, 3, "200509010030");
    // Offset 68 counted from zero is column 69, so this covers columns 69 to 80. The helper's
    // header is checked first, because a date in the wrong place would make the expectations below
    // meaningless.
    ASSERT_EQ(hdr.substr(68, 12), "200509010030");
    met_stream s =
        open("w.wnd",
             "file header\n" + hdr + "\n" + ow_block({1, 2, 3, 4, 5, 6}) + ow_block({-1, -2, -3, -4, -5, -6}),
             true);
    float t = 0.0f;
    // 9 is none of the statuses expected in these tests (0 and -1 to -4), so a reader that left
    // the status alone would be noticed.
    int st = 9;
    qel::ow_wind_read(s, 2, 3, sep1, t, u, v, st);
    EXPECT_EQ(st, 0);
    EXPECT_FLOAT_EQ(t, 0.5f);
    // The column index runs fastest: values 1 to 3 fill row 1 and values 4 to 6 fill row 2. The
    // second block goes to v in the same order.
    EXPECT_EQ(u(1, 1), 1.0f);
    EXPECT_EQ(u(1, 3), 3.0f);
    EXPECT_EQ(u(2, 1), 4.0f);
    EXPECT_EQ(v(2, 3), -6.0f);
    // counted from the run start: negative for a record before it
    met_stream s2 = open(
        "w2.wnd", "h\n" + hdr + "\n" + ow_block({1, 2, 3, 4, 5, 6}) + ow_block({1, 2, 3, 4, 5, 6}), true);
    qel::ow_wind_read(s2, 2, 3, sep1 + 1.0, t, u, v, st);
    // The record lies half an hour into 1 September and the start is now a day later: 0.5 - 24 =
    // -23.5.
    EXPECT_FLOAT_EQ(t, -23.5f);
}

TEST_F(MetReaders, RecordTimeTenMinutesAfterAStartWithinTheDay) {
    // The start 2005-09-01 00:20: the day numbers differenced in double keep
    // the ten minutes; in single precision near 1e6 hours they would not.
    const double start = sep1 + 20.0 / 1440.0;
    met_stream s = open(
        "p.pre",
        "h\n" + ow_header(2, 3, "200509010030") + "\n" + ow_block({1013.25f, 1000, 1000, 1000, 1000, 990}),
        true);
    float t = 0.0f;
    int st = 9;
    qel::ow_pres_read(s, 2, 3, start, t, p, st);
    ASSERT_EQ(st, 0);
    // 00:30 less 00:20 is ten minutes, 0.1667 h. Near 1e6 neighbouring floats are 0.0625 h apart,
    // almost four minutes, far coarser than the tolerance here. The subtraction therefore has to
    // come before the narrowing to float.
    EXPECT_NEAR(t, 10.0 / 60.0, 1e-5);
    // The file's pressures are multiplied by 100 on reading: 1013.25 becomes 101325 and 990
    // becomes 99000.
    EXPECT_FLOAT_EQ(p(1, 1), 101325.0f);
    EXPECT_FLOAT_EQ(p(2, 3), 99000.0f);
}

TEST_F(MetReaders, OceanweatherFileEndingAfterTheUBlock) {
    const std::string hdr = ow_header(2, 3, "200509010000");
    const std::string hdr2 = ow_header(2, 3, "200509010100");
    // The first record is whole. The second has its header and u block, and then the file ends
    // where v should begin.
    met_stream s = open("w.wnd",
                        "h\n" + hdr + "\n" + ow_block({1, 2, 3, 4, 5, 6}) + ow_block({1, 1, 1, 1, 1, 1}) +
                            hdr2 + "\n" + ow_block({7, 7, 7, 7, 7, 7}),
                        true);
    float t = 0.0f;
    int st = 9;
    qel::ow_wind_read(s, 2, 3, sep1, t, u, v, st);
    ASSERT_EQ(st, 0);
    // Emptied so that the warning found below must come from the second call.
    console_.str("");
    qel::ow_wind_read(s, 2, 3, sep1, t, u, v, st);
    // -3 means that u was there and v was not; a record already short in its first block gives -2
    // instead.
    EXPECT_EQ(st, -3);
    EXPECT_TRUE(has_line(console_.str(), "WARNING: Missing data in Oceanweather Wind File"))
        << console_.str();
    // The reader closes the stream itself when data run out. The next call finds it closed, and so
    // returns -4 without a second warning.
    EXPECT_FALSE(s.is_open());
    console_.str("");
    qel::ow_wind_read(s, 2, 3, sep1, t, u, v, st);
    EXPECT_EQ(st, -4);
    EXPECT_EQ(console_.str(), "");
}

TEST_F(MetReaders, OceanweatherEndAndMissingBlockStatuses) {
    struct row {
        const char* name;
        std::string text;
        bool wind;
        int status;
        const char* warning;
    };
    const std::string h = ow_header(2, 3, "200509010000") + "\n";
    // The file ends at a different point in each row. No further header, even after blank lines,
    // is a plain end, -1. A header followed by fewer than six values is -2, for wind and pressure
    // alike.
    const std::vector<row> rows = {
        {"wind end", "h\n", true, -1, "WARNING: End of Oceanweather Wind File Reached"},
        {"wind end after blank lines", "h\n\n   \n", true, -1, "WARNING: End of Oceanweather Wind File Reached"},
        {"wind no u", "h\n" + h + "1 2 3\n", true, -2, "WARNING: Missing data in Oceanweather Wind File"},
        {"pressure end", "h\n", false, -1, "WARNING: End of Oceanweather Pressure File Reached"},
        {"pressure short", "h\n" + h + "1000 1000\n", false, -2,
         "WARNING: Missing data in Oceanweather Pressure File"},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.name);
        met_stream s = open("f.txt", r.text, true);
        // A value no record here would give, so that a change of the time shows.
        float t = 7.0f;
        int st = 9;
        // Rows share their warning texts, so a warning left from the row before could satisfy the
        // check below.
        console_.str("");
        if (r.wind)
            qel::ow_wind_read(s, 2, 3, sep1, t, u, v, st);
        else
            qel::ow_pres_read(s, 2, 3, sep1, t, p, st);
        EXPECT_EQ(st, r.status);
        EXPECT_TRUE(has_line(console_.str(), r.warning)) << console_.str();
        // At the end of the file no header was read, so the caller's time must stay as it was.
        // With -2 a header had already been read, and nothing is asked of the time.
        if (r.status == -1) {
            EXPECT_EQ(t, 7.0f);
        }
        EXPECT_FALSE(s.is_open());
    }
}

// A block value that is not a number is no missing data: the record cannot
// be blended, and the run stops naming the file and the value.
TEST_F(MetReaders, OceanweatherValueThatIsNotANumberEndsTheRun) {
    // title is the first line expected in the error, which differs between the wind and the
    // pressure reader.
    struct row {
        const char* name;
        std::string text;
        bool wind;
        const char* title;
    };
    const std::string h = ow_header(2, 3, "200509010000") + "\n";
    // A good block of six values. It follows the bad u block as v, or stands before the bad v
    // block as u, so that one value alone is wrong in each text.
    const std::string u_block = ow_block({1, 2, 3, 4, 5, 6});
    // Every block has its full six entries, so a shortage cannot be the cause of the error. Upper
    // and lower case NaN, a word and Inf are each refused, and the v block of the second row also
    // runs over two lines.
    const std::vector<row> rows = {
        {"NaN in u", "h\n" + h + "1 2 NaN 4 5 6\n" + u_block, true,
         "ERROR: Invalid value in Oceanweather Wind File"},
        {"nan in v", "h\n" + h + u_block + "1 2 3\n4 nan 6\n", true,
         "ERROR: Invalid value in Oceanweather Wind File"},
        {"word in u", "h\n" + h + "1 2 x 4 5 6\n" + u_block, true,
         "ERROR: Invalid value in Oceanweather Wind File"},
        {"Inf in pressure", "h\n" + h + "1000 1000 Inf 1000 1000 1000\n", false,
         "ERROR: Invalid value in Oceanweather Pressure File"},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.name);
        float t = 0.0f;
        int st = 9;
        // fatal_text runs the call and hands back the text of the error that would end the run, so
        // the loop can go on to the next row.
        const std::string e = fatal_text([&] {
            met_stream s = open("f.txt", r.text, true);
            if (r.wind)
                qel::ow_wind_read(s, 2, 3, sep1, t, u, v, st);
            else
                qel::ow_pres_read(s, 2, 3, sep1, t, p, st);
        });
        EXPECT_TRUE(has_line(e, r.title)) << e;
        EXPECT_TRUE(contains(e, "  File: " + folder() + "f.txt")) << e;
        // Keeps the two outcomes apart: a bad value must not be reported as a short block, which
        // would only close the file with a warning.
        EXPECT_FALSE(contains(e, "Missing data")) << e;
    }
}

// A line where a record header belongs whose columns 69-80 hold no date is
// no end of the file: the records after it would be lost. It ends the run
// naming the line; blank lines before a header are passed over.
TEST_F(MetReaders, OceanweatherLineThatIsNoHeaderEndsTheRun) {
    // One whole record followed by a blank line. The line under test comes after it, where the
    // next header belongs.
    const std::string h = ow_header(2, 3, "200509010000") + "\n" + ow_block({1, 2, 3, 4, 5, 6}) +
                          ow_block({1, 2, 3, 4, 5, 6}) + "\n";
    float t = 0.0f;
    int st = 9;
    // The first line has the full length of a header but a letter in its date. The second has 11
    // characters and ends long before column 69, so the date columns do not exist at all.
    for (const std::string& wrong : {ow_header(2, 3, "2005x9010000"), std::string("end of data")}) {
        SCOPED_TRACE(wrong);
        met_stream s = open("w.wnd", "h\n" + h + wrong + "\n", true);
        qel::ow_wind_read(s, 2, 3, sep1, t, u, v, st);
        ASSERT_EQ(st, 0);
        const std::string e = fatal_text([&] { qel::ow_wind_read(s, 2, 3, sep1, t, u, v, st); });
        EXPECT_TRUE(has_line(e, "ERROR: Invalid format for Oceanweather Wind File")) << e;
        EXPECT_TRUE(has_line(e, "  Line 6: \"" + wrong + "\" is no record header")) << e;
        EXPECT_TRUE(has_line(e, "  A record starts with its header, the date YYYYMMDDHHMM in columns 69 to 80"))
            << e;
    }
}

TEST_F(MetReaders, LaterOceanweatherRecordOnAnotherGridEndsTheRun) {
    // Both grids have six cells, so 3 x 2 blocks would fill a 2 x 3 array without a value missing
    // or left over, but in the wrong cells. Only the header's dimensions reveal the change.
    met_stream s = open("w.wnd",
                        "h\n" + ow_header(2, 3, "200509010000") + "\n" + ow_block({1, 2, 3, 4, 5, 6}) +
                            ow_block({1, 2, 3, 4, 5, 6}) + ow_header(3, 2, "200509010100") + "\n" +
                            ow_block({1, 2, 3, 4, 5, 6}) + ow_block({1, 2, 3, 4, 5, 6}),
                        true);
    float t = 0.0f;
    int st = 9;
    qel::ow_wind_read(s, 2, 3, sep1, t, u, v, st);
    ASSERT_EQ(st, 0);
    const std::string e = fatal_text([&] { qel::ow_wind_read(s, 2, 3, sep1, t, u, v, st); });
    EXPECT_TRUE(contains(e, "Oceanweather record on a different grid than the first record"));
    EXPECT_TRUE(contains(e, "  File: " + folder() + "w.wnd"));
    // The message gives the date of the offending record, not of the first one, so that it can be
    // found in a long file.
    EXPECT_TRUE(contains(e, "  Record of 2005-09-01 01:00"));
    EXPECT_TRUE(contains(e, "3 x 2"));
}

TEST_F(MetReaders, FleetDirectionsGiveComponentsOfTheWindFrom) {
    // 10-character header; speeds then directions, one per line
    met_stream s = open("f.flt", "2005090101\n10\n10\n10\n10\n10\n10\n0\n90\n180\n270\n45\n0\n", false);
    float t = 0.0f;
    int st = 9;
    qel::met_fleet_read(s, 2, 3, sep1, t, u, v, st);
    ASSERT_EQ(st, 0);
    EXPECT_FLOAT_EQ(t, 1.0f);
    // With the direction counted clockwise from north and naming where the wind comes from, u = -s
    // sin(d) and v = -s cos(d). A speed of 10 from 90 degrees gives u = -10, from 180 gives v =
    // 10, and from 45 gives u = -7.071. The tolerance allows for sines and cosines that are not
    // exactly zero.
    EXPECT_NEAR(u(1, 1), 0.0f, 1e-5f);
    EXPECT_NEAR(v(1, 1), -10.0f, 1e-5f);
    EXPECT_NEAR(u(1, 2), -10.0f, 1e-5f);
    EXPECT_NEAR(v(1, 2), 0.0f, 1e-5f);
    EXPECT_NEAR(v(1, 3), 10.0f, 1e-5f);
    EXPECT_NEAR(u(2, 1), 10.0f, 1e-5f);
    EXPECT_NEAR(u(2, 2), -7.0710678f, 1e-5f);
    console_.str("");
    qel::met_fleet_read(s, 2, 3, sep1, t, u, v, st);
    EXPECT_EQ(st, -1);
    EXPECT_TRUE(has_line(console_.str(), "WARNING: End of Meteorologic Fleet File Reached"));
    const std::string bad = fatal_text([&] {
        met_stream b = open("b.flt", "2005090101\n10\nten\n", false);
        qel::met_fleet_read(b, 2, 3, sep1, t, u, v, st);
    });
    EXPECT_TRUE(contains(bad, "Invalid format for Meteorologic Fleet File"));
    EXPECT_TRUE(contains(bad, "b.flt"));
}

// A fleet file holds one value a line: a line of no number or of two is
// refused naming it, not read as nothing.
TEST_F(MetReaders, FleetLineOfNoValueOrTwoEndsTheRunNamingIt) {
    float t = 0.0f;
    int st = 9;
    // The slash and the comma matter because list-directed reading, as in Fortran, takes them as
    // separators that leave a value unset. The third line would shift the later values by one
    // place.
    for (const std::string& wrong : {std::string("/"), std::string(","), std::string("10 20")}) {
        SCOPED_TRACE(wrong);
        const std::string e = fatal_text([&] {
            // The wrong line stands in place of one speed, so the file still has its header and
            // twelve lines. Counting lines would not show the fault; each line has to be checked.
            met_stream b = open("b.flt", "2005090101\n10\n" + wrong + "\n10\n10\n10\n10\n0\n90\n180\n270\n45\n0\n", false);
            qel::met_fleet_read(b, 2, 3, sep1, t, u, v, st);
        });
        EXPECT_TRUE(contains(e, "Invalid format for Meteorologic Fleet File"));
        EXPECT_TRUE(contains(e, "  line 3: " + wrong + " (one value a line: a speed, then the directions)")) << e;
    }
}

// Blank lines between the records of a fleet file, or after its last, are
// no record: the next record is read from its header.
TEST_F(MetReaders, FleetBlankLinesBetweenRecordsAreSkipped) {
    const std::string values = "10\n10\n10\n10\n10\n10\n0\n90\n180\n270\n45\n0\n";
    // An empty line and one of two spaces stand between the records, and one more empty line
    // follows the last.
    met_stream s = open("f.flt", "2005090101\n" + values + "\n  \n2005090102\n" + values + "\n", false);
    float t = 0.0f;
    int st = 9;
    qel::met_fleet_read(s, 2, 3, sep1, t, u, v, st);
    ASSERT_EQ(st, 0);
    EXPECT_FLOAT_EQ(t, 1.0f);
    qel::met_fleet_read(s, 2, 3, sep1, t, u, v, st);
    ASSERT_EQ(st, 0) << console_.str();
    // The second header, of hour 02, was taken as a header. Had a blank line been taken for it,
    // the record would have been refused or given another time.
    EXPECT_FLOAT_EQ(t, 2.0f);
    EXPECT_NEAR(v(1, 1), -10.0f, 1e-5f);
    EXPECT_NEAR(u(2, 2), -7.0710678f, 1e-5f);
    console_.str("");
    // The trailing blank line leads to the ordinary end of the file, -1, not to an error about a
    // bad header.
    qel::met_fleet_read(s, 2, 3, sep1, t, u, v, st);
    EXPECT_EQ(st, -1);
    EXPECT_TRUE(has_line(console_.str(), "WARNING: End of Meteorologic Fleet File Reached"));
}

TEST_F(MetReaders, SingleFileRecordsBadDataAndEnd) {
    met_stream s =
        open("s.txt", "1 2 100000\n3 4 100001\n5 6 100002\n7 8 100003\n9 10 100004\n11, 12, 100005\n1 1 1\n",
             false);
    // These records carry no date. The reader adds the step it is given to the time passed in, so
    // a first record at 0 needs a start of minus one step: -3 + 3 = 0.
    float t = -3.0f;
    int st = 9;
    qel::met_single_read(s, 2, 3, t, u, v, p, 3.0f, st);
    ASSERT_EQ(st, 0);
    EXPECT_EQ(t, 0.0f);
    EXPECT_EQ(u(1, 2), 3.0f);
    EXPECT_EQ(v(2, 3), 12.0f);
    EXPECT_EQ(p(2, 1), 100003.0f);
    console_.str("");
    qel::met_single_read(s, 2, 3, t, u, v, p, 3.0f, st);  // ends inside the record
    EXPECT_EQ(st, -1);
    EXPECT_TRUE(has_line(console_.str(), "WARNING: End of Meteorologic Single File Reached"));
    const std::string bad = fatal_text([&] {
        met_stream b = open("b.txt", "1 2 100000\n3 x 100001\n", false);
        qel::met_single_read(b, 2, 3, t, u, v, p, 3.0f, st);
    });
    EXPECT_TRUE(contains(bad, "Invalid format for Meteorologic Single File"));
    EXPECT_TRUE(contains(bad, "b.txt"));
}

TEST_F(MetReaders, EveryReaderReturnsMinusFourAfterItsFileClosed) {
    // The lambdas give the four readers one signature. Their order matters: the loop below takes
    // the first two as the Oceanweather readers.
    const std::vector<std::function<void(met_stream&, float&, int&)>> readers = {
        [&](met_stream& s, float& t, int& st) { qel::ow_wind_read(s, 2, 3, sep1, t, u, v, st); },
        [&](met_stream& s, float& t, int& st) { qel::ow_pres_read(s, 2, 3, sep1, t, p, st); },
        [&](met_stream& s, float& t, int& st) { qel::met_single_read(s, 2, 3, t, u, v, p, 1.0f, st); },
        [&](met_stream& s, float& t, int& st) { qel::met_fleet_read(s, 2, 3, sep1, t, u, v, st); },
    };
    for (std::size_t k = 0; k < readers.size(); ++k) {
        SCOPED_TRACE(k);
        // The Oceanweather readers get a file with only its heading, the other two an empty one,
        // so each meets the end at its first call.
        met_stream s = open("e.txt", k < 2 ? "h\n" : "", k < 2);
        float t = 5.0f;
        int st = 9;
        readers[k](s, t, st);
        EXPECT_EQ(st, -1);
        // Copied after the first call, because only the second, on the closed stream, must leave
        // the time and the arrays untouched.
        const mat1<float> u0 = u, v0 = v, p0 = p;
        const float t0 = t;
        console_.str("");
        readers[k](s, t, st);
        EXPECT_EQ(st, -4);
        EXPECT_EQ(t, t0);
        EXPECT_EQ(console_.str(), "");
        for (int i = 1; i <= 2; ++i)
            for (int j = 1; j <= 3; ++j)
                EXPECT_TRUE(u(i, j) == u0(i, j) && v(i, j) == v0(i, j) && p(i, j) == p0(i, j));
    }
}

TEST_F(MetReaders, BlendedSeaWindsReadsUpToTheRequestedLevelAndChecksRecordLengths) {
    // A synthetic daily file on a 2 x 3 grid: level L has u = L, v = -L.
    const std::string file = folder() + "uv20050901";
    {
        // The records are written big-endian, u then v for each of the levels 0, 6, 12 and 18. A
        // value of 6 in u therefore shows which level was read last.
        qel::binary_record_writer out(file, qel::byte_order::big);
        for (int level = 0; level <= 18; level += 6) {
            std::vector<float> a(6, static_cast<float>(level)), b(6, -static_cast<float>(level));
            out.write_items(std::span<const float>(a));
            out.write_items(std::span<const float>(b));
        }
        // Closed before the first read, so that the whole file is on disk.
        out.close();
    }
    int st = 9;
    qel::bsw_read(folder(), "uv", 2, 3, sep1, 5.0f, u, v, st);
    EXPECT_EQ(st, 0);
    // Hour 5 ends at level 6. Hour 23, further down, ends at 18, the last level of the day's file.
    EXPECT_EQ(u(2, 3), 6.0f);
    EXPECT_EQ(v(1, 1), -6.0f);
    EXPECT_TRUE(has_line(console_.str(), " Reading Blended Sea Winds File: " + file));
    qel::bsw_read(folder(), "uv", 2, 3, sep1, 23.0f, u, v, st);
    EXPECT_EQ(u(1, 1), 18.0f);
    const std::string e = fatal_text([&] { qel::bsw_read(folder(), "uv", 3, 3, sep1, 0.0f, u, v, st); });
    EXPECT_TRUE(contains(e, "Blended Sea Winds record does not match the wind grid"));
    // A record must be as long as the grid asks for: 3 x 3 floats are 36 bytes, while those
    // written hold 2 x 3, or 24.
    EXPECT_TRUE(contains(e, "expected 36"));
    const std::string missing =
        fatal_text([&] { qel::bsw_read(folder(), "uv", 2, 3, sep1, 30.0f, u, v, st); });
    // The file name is the prefix and the calendar day of the time asked for. 30 hours after the
    // start is 06:00 on 2 September, so the next day's file is looked for.
    EXPECT_TRUE(contains(missing, "Could not find Blended Sea Winds File: " + folder() + "uv20050902"));
}

}  // namespace
