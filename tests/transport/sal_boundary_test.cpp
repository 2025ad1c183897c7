// Salinity boundaries built from the open boundary strings, their series
// read from the strings' groups, and the series in time.
#include "transport/sal_boundary.hpp"

#include <gtest/gtest.h>

#include <limits>
#include <string>
#include <vector>

#include "kolf/kolf_model.hpp"
#include "sal_test_support.hpp"

namespace qel {
namespace {

using saltest::diag_scope;
using saltest::split_lines;
using testfiles::fatal_text;
using testfiles::temp_dir;

using saltest::bid_file;
using saltest::series;

// Builds the boundary record of one open string as these tests need it: the cells as given, one
// face number shared by them all, and the file and group path from which sal_bnd_init must fetch
// the series. The record holds no series itself, so the success and failure tests differ in what
// the named file contains. It is a template because the flux, water-level and multi-wse records
// share these fields. The string type stays at its default; a test that needs a node string sets
// it afterwards.
template <class R>
R string_record(const std::string& file, const std::string& path, std::vector<int> cells, int face) {
    R r;
    r.bidfile = file;
    r.bidpath = path;
    r.nbcells = static_cast<int>(cells.size());
    r.bcells.assign(cells.size(), 0);
    r.bfaces.assign(cells.size(), face);
    // The list of cells counts from 0 and the record's arrays from 1, hence the shift by one.
    for (std::size_t j = 0; j < cells.size(); ++j) r.bcells(static_cast<std::ptrdiff_t>(j) + 1) = cells[j];
    return r;
}

TEST(SalinityBoundaries, OneRecordPerStringInKindAndCardOrder) {
    temp_dir d("sal_bnd");
    // The series lengths 2, 3 and 5 all differ, so ntimes alone tells which group a record was
    // read from.
    const std::string f = bid_file(d, "bid.h5",
                                   {{"Flux", {0, 1}, {1, 2}},
                                    {"WSE1", {0, 1, 2}, {3, 4, 5}},
                                    {"WSE2", {0, 1, 2, 3, 4}, {5, 6, 7, 8, 9}}});
    bnd_state bs;
    // Water-level strings first in the lists of the boundary module: the
    // salinity records still follow the kinds, flux first.
    bs.hstr = vec1<bnd_wse>{string_record<bnd_wse>(f, "WSE1", {4, 5}, 2),
                            string_record<bnd_wse>(f, "WSE2", {7}, 1)};
    // The strings also differ in cell count (3, 2, 1) and face (4, 2, 1), so cells paired with
    // another string's series would show.
    bs.qstr = vec1<bnd_flux>{string_record<bnd_flux>(f, "Flux", {1, 2, 3}, 4)};
    sal_params sp;
    // A record of a card-level block is replaced.
    sal_bnd_grow(sp);
    // The 99 marks the old record: had sal_bnd_init appended to the list, there would be four
    // records and the first would still hold this value.
    sp.salbnd(1).salval = 99.0f;
    sal_bnd_init(bs, sp);
    // The loop below indexes records 1 to 3, so a wrong count has to stop the test here.
    ASSERT_EQ(sp.nsalbnd, 3);
    // Expected values in record order Flux, WSE1, WSE2: record 2, for example, has 3 times, 2
    // cells and face 2.
    const std::vector<int> ntimes = {2, 3, 5}, ncells = {3, 2, 1}, face1 = {4, 2, 1};
    for (int b = 1; b <= 3; ++b) {
        const sal_bnd& r = sp.salbnd(b);
        EXPECT_EQ(r.ntimes, ntimes[static_cast<std::size_t>(b - 1)]) << b;
        EXPECT_EQ(r.nbcells, ncells[static_cast<std::size_t>(b - 1)]) << b;
        EXPECT_EQ(r.bfaces(1), face1[static_cast<std::size_t>(b - 1)]) << b;
        EXPECT_EQ(r.itime, 1) << b;
        EXPECT_EQ(r.salval, 0.0f) << b;  // until the series is first evaluated
    }
    // The last entry of each list is looked at, since a copy one entry short would pass the checks
    // on the first: cell 3 of the flux string, then entry 5 of WSE2, time 4 with salinity 9.
    EXPECT_EQ(sp.salbnd(1).bcells(3), 3);
    EXPECT_EQ(sp.salbnd(3).saltimes(5), 4.0f);
    EXPECT_EQ(sp.salbnd(3).salvals(5), 9.0f);

    // No open string: no salinity boundary.
    sal_params none;
    sal_bnd_init(bnd_state{}, none);
    EXPECT_EQ(none.nsalbnd, 0);
    EXPECT_EQ(none.salbnd.size(), 0u);
}

TEST(SalinityBoundaries, StringsWithoutASeriesEndTheRun) {
    temp_dir d("sal_bnd_missing");
    const std::string h5 = bid_file(d, "bid.h5", {{"NoSal", {}, {}}});
    const std::string ascii = d.write("cells.bid", "1\n3 1 2 3\n");
    const std::string mesh = d.write("mesh.2dm", "MESH2D\nNS 1 2 -3\n");
    struct miss_case {
        const char* name;
        std::string file, path;
    };
    // Four different sources without a usable series have to end in the same message, so a user
    // sees one error whether the group, its series or the whole file format is at fault.
    const std::vector<miss_case> cases = {
        {"group without Sal_Times", h5, "NoSal"},
        {"group not in the file", h5, "Other"},
        {"ASCII boundary-ID file", ascii, "1"},
        {"mesh node string", mesh, "1"},
    };
    for (const miss_case& c : cases) {
        bnd_state bs;
        bs.mhstr = vec1<bnd_mwse>{string_record<bnd_mwse>(c.file, c.path, {1}, 1)};
        sal_params sp;
        diag_scope log;
        const auto lines = split_lines(fatal_text([&] { sal_bnd_init(bs, sp); }));
        // Only the first four lines are indexed here; the advice that follows them is compared in
        // full further down.
        ASSERT_GE(lines.size(), 4u) << c.name;
        EXPECT_EQ(lines[0], "ERROR: Salinity must be specified at multi-wse boundary conditions") << c.name;
        EXPECT_EQ(lines[1], "  File: " + c.file) << c.name;
        EXPECT_EQ(lines[2], "  Path: " + c.path) << c.name;
        EXPECT_EQ(lines[3], "  Boundary: multi-wse boundary 1, cell string") << c.name;
    }
    // The message names the kind of the string that has no series: the
    // second flux string, a node string of a mesh.
    bnd_state bs;
    // The first flux string has a valid series, so the search gets past it and the message must
    // count to boundary 2 within its kind.
    const std::string good = bid_file(d, "good.h5", {{"Sea", {0, 1}, {0, 0}}});
    bs.qstr = vec1<bnd_flux>{string_record<bnd_flux>(good, "Sea", {1}, 1),
                             string_record<bnd_flux>(mesh, "1", {1}, 1)};
    // The wording "node string" follows this type and not the file: the mesh case above keeps the
    // default type and is reported as a cell string.
    bs.qstr(2).strtype = bnd_nodestring;
    sal_params sp;
    diag_scope log;
    EXPECT_EQ(fatal_text([&] { sal_bnd_init(bs, sp); }),
              "ERROR: Salinity must be specified at flux boundary conditions\n  File: " + mesh +
                  "\n  Path: 1\n  Boundary: flux boundary 2, node string\n"
                  "  Give the string as a CELLSTRING of a model-data boundary-ID file (*.h5)\n"
                  "  whose group holds \"Cells\" (element ids on a mesh) with the series\n"
                  "  \"Sal_Times\" (hours) and \"Salinity\" (ppt)");
}

TEST(SalinityBoundaries, BadSeriesEndTheRunNamingFilePathAndCounts) {
    temp_dir d("sal_bnd_bad");
    // Each group breaks one rule. Equal repeats time 1 and is kept apart from Back, because a test
    // that only catches falling times would let it through, and interpolating between equal times
    // divides by zero. Huge is finite, so a check for NaN or infinity alone would miss it.
    const std::string f = bid_file(d, "bid.h5",
                                   {{"Short", {0, 1, 2}, {30, 31}},
                                    {"Equal", {0, 1, 1}, {30, 31, 32}},
                                    {"Back", {0, 2, 1}, {30, 31, 32}},
                                    {"NoValues", {0, 1}, {}},
                                    {"NotANumber", {0, 1}, {30, std::numeric_limits<float>::quiet_NaN()}},
                                    {"Huge", {0, 1}, {-1.0e30f, 31}}});
    // `first` is the error line and `counts` the fourth line, which gives the two lengths for a
    // length or order error but the offending entry, counted from 1, for a bad value.
    struct bad_case {
        const char* path;
        std::string first, counts;
    };
    const std::vector<bad_case> cases = {
        {"Short", "ERROR: Salinity boundary series holds a different number of salinities than times",
         "  Sal_Times: 3 values, Salinity: 2 values"},
        {"NoValues", "ERROR: Salinity boundary series holds a different number of salinities than times",
         "  Sal_Times: 2 values, Salinity: none"},
        {"Equal", "ERROR: Salinity boundary series times do not increase strictly",
         "  Sal_Times: 3 values, Salinity: 3 values"},
        {"Back", "ERROR: Salinity boundary series times do not increase strictly",
         "  Sal_Times: 3 values, Salinity: 3 values"},
        // a value nobody can mean would be carried into every cell it feeds
        {"NotANumber", "ERROR: Salinity boundary series holds a value no series can have",
         "  Entry 2: time 1 hrs, salinity nan ppt"},
        {"Huge", "ERROR: Salinity boundary series holds a value no series can have",
         "  Entry 1: time 0 hrs, salinity -1e+30 ppt"},
    };
    for (const bad_case& c : cases) {
        bnd_state bs;
        bs.hstr = vec1<bnd_wse>{string_record<bnd_wse>(f, c.path, {1}, 1)};
        sal_params sp;
        diag_scope log;
        const auto lines = split_lines(fatal_text([&] { sal_bnd_init(bs, sp); }));
        ASSERT_GE(lines.size(), 4u) << c.path;
        EXPECT_EQ(lines[0], c.first) << c.path;
        EXPECT_EQ(lines[1], "  File: " + f) << c.path;
        EXPECT_EQ(lines[2], std::string("  Path: ") + c.path) << c.path;
        EXPECT_EQ(lines[3], c.counts) << c.path;
    }
}

TEST(SalinityBoundaries, SeriesValueHoldsItsEndsAndInterpolatesBetween) {
    // The times in `t` are evaluated one after another on the same record, so each evaluation
    // starts from the itime the previous one left.
    struct time_case {
        const char* name;
        std::vector<float> times, values;
        std::vector<float> t;         // times evaluated in turn (h)
        std::vector<float> expected;  // salval after each
    };
    // Worked for the first case: at 1.5 h the value is 10 + (1.5 - 1) / (2 - 1) * 10 = 15, at 3 h
    // it is 20 + (3 - 2) / (4 - 2) * 20 = 30. At 0 h it holds the first value, 10, and at 9 h the
    // last, 40.
    const std::vector<time_case> cases = {
        {"before, on, between and after",
         {1, 2, 4},
         {10, 20, 40},
         {0.0f, 1.0f, 1.5f, 2.0f, 3.0f, 4.0f, 9.0f},
         {10, 10, 15, 20, 30, 40, 40}},
        // Extrapolating along the first two entries would give -10.
        {"falling series before its start", {1, 2}, {5, 15}, {0.0f}, {5}},
        {"single entry is a constant", {3}, {7}, {0.0f, 3.0f, 8.0f}, {7, 7, 7}},
    };
    for (const time_case& c : cases) {
        sal_params sp;
        // The record is filled by hand, without a file, so only the evaluation in time is under
        // test.
        sal_bnd_grow(sp);
        sal_bnd& b = sp.salbnd(1);
        b.ntimes = static_cast<int>(c.times.size());
        // The search index has to start at entry 1, as sal_bnd_init leaves it.
        b.itime = 1;
        b.saltimes.assign(c.times.size(), 0.0f);
        b.salvals.assign(c.times.size(), 0.0f);
        for (std::size_t j = 0; j < c.times.size(); ++j) {
            b.saltimes(static_cast<std::ptrdiff_t>(j) + 1) = c.times[j];
            b.salvals(static_cast<std::ptrdiff_t>(j) + 1) = c.values[j];
        }
        for (std::size_t k = 0; k < c.t.size(); ++k) {
            sal_bnd_tindex(c.t[k], sp);
            EXPECT_FLOAT_EQ(sp.salbnd(1).salval, c.expected[k]) << c.name << " t=" << c.t[k];
        }
        // After a time past the end of the series the index must still point at an entry, or a
        // later evaluation would read beyond the arrays.
        EXPECT_LE(sp.salbnd(1).itime, sp.salbnd(1).ntimes) << c.name;
    }

    // A boundary without a series keeps its value.
    sal_params sp;
    // This record gets neither times nor values, only salval, and the evaluation must leave that
    // alone.
    sal_bnd_grow(sp);
    sp.salbnd(1).salval = 12.0f;
    sal_bnd_tindex(5.0f, sp);
    EXPECT_EQ(sp.salbnd(1).salval, 12.0f);
}

}  // namespace
}  // namespace qel
