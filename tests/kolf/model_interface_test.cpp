// The model's interface to the model-data library: the output writers'
// sequence of calls, the layout it leaves, and reading it back.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "control/fatal.hpp"
#include "control/messages.hpp"
#include "kolf/kolf_dataset_read.hpp"
#include "kolf/kolf_errors.hpp"
#include "kolf/kolf_model.hpp"
#include "kolf_fixture.hpp"
#include "support/test_command.hpp"

namespace qel::test {
namespace {

// Drives the dataset wrappers as an output writer does and checks the resulting file from three
// sides: h5dump listings, the library's own readers and h5py. write_scalar opens or creates the
// file, sets up the dataset group if it is not there yet, appends one step and closes everything
// again; write_three_steps calls it for the data that four of the tests share. The wrappers report
// through a status argument, and a failed time step also throws qel::fatal. The fixture gives a
// test its own directory, diagnostics file and empty console input.
std::string run(const std::string& command, int& exitCode) { return qel::testfiles::run_command(command, exitCode); }

// The part of an h5dump listing that belongs to one object: from its
// opening line to the next line that opens an object at the same depth.
std::string block_of(const std::string& dump, const std::string& opener) {
    const std::size_t a = dump.find(opener);
    // An absent object gives an empty text, so a later search in it fails with a message instead
    // of going out of range.
    if (a == std::string::npos) return {};
    // The number of characters between the line start and the opener: with the newline at 40 and
    // the opener at 44 the indent is 3. On the first line rfind gives npos, and the unsigned
    // arithmetic wraps round to a itself.
    const std::size_t indent = a - dump.rfind('\n', a) - 1;
    // Nested objects close at a deeper indent, so this pattern passes over their braces.
    const std::string close = "\n" + std::string(indent, ' ') + "}";
    const std::size_t b = dump.find(close, a);
    // The closing line is left out; without one the block runs to the end of the listing.
    return dump.substr(a, b == std::string::npos ? std::string::npos : b - a);
}

class kolf_model : public ::testing::Test {
protected:
    void SetUp() override {
        // The process id and the test name keep tests that run at the same time out of each
        // other's files.
        dir_ = std::filesystem::temp_directory_path() /
               ("qel_kolf_model_" + std::to_string(::getpid()) + "_" +
                ::testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::create_directories(dir_);
        diag_set_file((dir_ / "QEL_DIAG.txt").string());
        diag_set_console_input(&no_keys_, false);
        path_ = (dir_ / "case_wse.h5").string();
    }
    void TearDown() override {
        // no_keys_ is a member of the fixture, so the pointer to it must be withdrawn before the
        // fixture is destroyed.
        diag_set_console_input(nullptr, false);
        // With an error code, remove_all reports a failure there instead of throwing out of
        // TearDown.
        std::error_code ec;
        std::filesystem::remove_all(dir_, ec);
    }

    // What the output writer does for one scalar quantity at one output time.
    void write_scalar(const std::string& dataset, double hours, const std::vector<float>& values) {
        hid_t file = -1, group = -1, props = -1;
        int status = 0;
        // The added blanks stand for a fixed-length name field; the wrapper has to drop them to
        // reach the same file as path_.
        ko_open_or_create_file(path_ + "    ", file, status);
        ASSERT_GT(status, 0);
        ko_open_group(file, dataset, group, status);
        // The group is missing at the first step only. Attributes and properties are written then,
        // and later steps go straight to the append.
        if (status < 0) {
            ko_create_scalar_dataset(file, dataset, "m", "Hours", 0, group, status);
            ASSERT_GE(status, 1);
            ko_write_reftime(group, 2451545.0, status);
            ASSERT_GE(status, 0);
            ko_create_property_group(group, props, status);
            ASSERT_GT(status, 0);
            const float nullvalue[] = {-999.0f};
            ko_write_property_float(props, "nullvalue", 1, nullvalue, -1, status);
            ASSERT_GE(status, 0);
            ko_write_dset_location(group, 0, status);
            ASSERT_GE(status, 0);
        }
        ko_write_scalar_timestep(group, hours, static_cast<int>(values.size()), values, status);
        EXPECT_GE(status, 0);
        ko_close_group(group, status);
        ko_close_file(file, status);
        EXPECT_GE(status, 0);
    }
    // Two of the values are -999, the nullvalue stored with the group, so that the minima and
    // maxima can show whether it is skipped.
    void write_three_steps() {
        write_scalar("Water Elevation", 0.5, {0.1f, 0.2f, -999.0f, 0.4f});
        write_scalar("Water Elevation", 1.0, {1.1f, 1.2f, 1.3f, 1.4f});
        write_scalar("Water Elevation", 1.5, {2.1f, -999.0f, 2.3f, 2.4f});
    }

    std::filesystem::path dir_;
    std::string path_;
    std::istringstream no_keys_;
};

TEST_F(kolf_model, ThreeOutputStepsLeaveTheModelOutputLayout) {
    write_three_steps();
    int code = 0;
    const std::string dump = run("h5dump -H -p '" + path_ + "' 2>&1", code);
    // 127 is the shell's exit code for a command it cannot find.
    if (code == 127 || dump.find("not found") != std::string::npos) GTEST_SKIP() << "h5dump is not installed";
    ASSERT_EQ(code, 0) << dump;

    const std::string group = block_of(dump, "GROUP \"Water Elevation\"");
    ASSERT_FALSE(group.empty()) << dump;
    for (const char* attr :
         {"ATTRIBUTE \"Grouptype\"", "ATTRIBUTE \"TimeUnits\"", "ATTRIBUTE \"DatasetUnits\"",
          "ATTRIBUTE \"DatasetCompression\"", "ATTRIBUTE \"Reftime\"", "ATTRIBUTE \"DatasetLocation\"",
          "ATTRIBUTE \"Data Type\""})
        EXPECT_NE(group.find(attr), std::string::npos) << attr;
    // The group stores no count of its steps; the length of Times carries it.
    EXPECT_EQ(group.find("NumTimes"), std::string::npos);

    // The attribute values (the group types among them) in the same listing with -A.
    const std::string attrs = run("h5dump -A -p '" + path_ + "' 2>&1", code);
    ASSERT_EQ(code, 0) << attrs;
    const std::string ga = block_of(attrs, "GROUP \"Water Elevation\"");
    // h5dump prints six significant digits, so 2451545 shows as 2.45154e+06. The exact value is
    // compared where the file is read back.
    const std::pair<const char*, const char*> expected[] = {
        {"ATTRIBUTE \"Grouptype\"", "(0): \"DATASET SCALAR\""},
        {"ATTRIBUTE \"TimeUnits\"", "(0): \"Hours\""},
        {"ATTRIBUTE \"DatasetUnits\"", "(0): \"m\""},
        {"ATTRIBUTE \"DatasetCompression\"", "(0): 0"},
        {"ATTRIBUTE \"Reftime\"", "(0): 2.45154e+06"},
        {"ATTRIBUTE \"DatasetLocation\"", "(0): 0"},
        {"ATTRIBUTE \"Data Type\"", "(0): 0"}};
    // The search stays within the block of one attribute, because "(0): 0" is the value of three
    // of them.
    for (const auto& [name, value] : expected)
        EXPECT_NE(block_of(ga, name).find(value), std::string::npos) << block_of(ga, name);
    // The nested group has its own Grouptype, so its block is cut out first; a search in the whole
    // group would meet the dataset's attribute.
    const std::string pa = block_of(ga, "GROUP \"PROPERTIES\"");
    EXPECT_NE(block_of(pa, "ATTRIBUTE \"Grouptype\"").find("(0): \"PROPERTIES\""), std::string::npos) << pa;

    const std::string times = block_of(group, "DATASET \"Times\"");
    EXPECT_NE(times.find("H5T_IEEE_F64LE"), std::string::npos) << times;
    // Three steps so far, with no upper limit, which is what lets a later run of the writer
    // append.
    EXPECT_NE(times.find("SIMPLE { ( 3 ) / ( H5S_UNLIMITED ) }"), std::string::npos) << times;
    EXPECT_NE(times.find("CHUNKED ( 10 )"), std::string::npos) << times;
    // The deflate filter is present even at level 0, which stores the data without compressing it.
    EXPECT_NE(times.find("COMPRESSION DEFLATE { LEVEL 0 }"), std::string::npos) << times;

    const std::string values = block_of(group, "DATASET \"Values\"");
    EXPECT_NE(values.find("H5T_IEEE_F32LE"), std::string::npos) << values;
    // Time can grow and the 4 values per step cannot. A chunk of 1 by 4 holds exactly one step.
    EXPECT_NE(values.find("SIMPLE { ( 3, 4 ) / ( H5S_UNLIMITED, 4 ) }"), std::string::npos) << values;
    EXPECT_NE(values.find("CHUNKED ( 1, 4 )"), std::string::npos) << values;
    EXPECT_NE(values.find("COMPRESSION DEFLATE { LEVEL 0 }"), std::string::npos) << values;

    for (const char* m : {"DATASET \"Mins\"", "DATASET \"Maxs\""}) {
        const std::string b = block_of(group, m);
        EXPECT_NE(b.find("H5T_IEEE_F32LE"), std::string::npos) << b;
        EXPECT_NE(b.find("SIMPLE { ( 3 ) / ( H5S_UNLIMITED ) }"), std::string::npos) << b;
        EXPECT_NE(b.find("CHUNKED ( 10 )"), std::string::npos) << b;
    }

    const std::string props = block_of(group, "GROUP \"PROPERTIES\"");
    const std::string nv = block_of(props, "DATASET \"nullvalue\"");
    EXPECT_NE(nv.find("H5T_IEEE_F32LE"), std::string::npos) << nv;
    EXPECT_NE(nv.find("SIMPLE { ( 1 ) / ( 1 ) }"), std::string::npos) << nv;
    // HDF5 filters need chunked storage, so a contiguous layout also means that this value carries
    // no compression filter.
    EXPECT_NE(nv.find("CONTIGUOUS"), std::string::npos) << nv;

    EXPECT_NE(block_of(dump, "DATASET \"File Type\"").find("STRSIZE 5"), std::string::npos);
    EXPECT_NE(block_of(dump, "DATASET \"File Version\"").find("H5T_IEEE_F32LE"), std::string::npos);
}

TEST_F(kolf_model, ThreeOutputStepsReadBackThroughTheReaders) {
    write_three_steps();
    hid_t file = -1, group = -1;
    int status = 0;
    ko_open_file(path_, readonly, file, status);
    ASSERT_GT(status, 0);
    ko_open_group(file, "Water Elevation  ", group, status);
    ASSERT_GT(status, 0);
    int n = 0;
    ko_get_dataset_num_times(group, n, status);
    ASSERT_EQ(n, 3);
    std::vector<double> times(3);
    ko_read_dataset_times(group, n, times, status);
    EXPECT_GE(status, 0);
    EXPECT_EQ(times, (std::vector<double>{0.5, 1.0, 1.5}));
    std::vector<float> v(4);
    // Steps count from 1 here: 3 is the last one, written at 1.5 hours.
    ko_read_scalar_vals_step(group, 3, 4, v, status);
    EXPECT_GE(status, 0);
    EXPECT_EQ(v, (std::vector<float>{2.1f, -999.0f, 2.3f, 2.4f}));
    std::vector<float> mins(3), maxs(3);
    EXPECT_GE(koReadDatasetMinsFloat(group, 3, mins.data()), 0);
    EXPECT_GE(koReadDatasetMaxsFloat(group, 3, maxs.data()), 0);
    // The first step has 0.1, 0.2, -999 and 0.4, and its minimum is 0.1, so the null value is left
    // out of the statistics.
    EXPECT_EQ(mins, (std::vector<float>{0.1f, 1.1f, 2.1f}));
    EXPECT_EQ(maxs, (std::vector<float>{0.4f, 1.4f, 2.4f}));
    double reftime = 0;
    ko_read_reftime(group, reftime, status);
    EXPECT_EQ(reftime, 2451545.0);
    // A count larger than the caller's buffer is refused before any read.
    std::vector<float> small(3, 7.0f);
    ko_read_scalar_vals_step(group, 1, 4, small, status);
    EXPECT_EQ(status, -4301);
    EXPECT_EQ(small[0], 7.0f);
    ko_close_file(file, status);
}

TEST_F(kolf_model, PythonH5pyReadsTheFileWithoutOurCode) {
    int code = 0;
    // Tried before the data is written, so a skipped test leaves no work behind.
    run("/usr/bin/python3 -c 'import h5py' 2>/dev/null", code);
    if (code != 0) GTEST_SKIP() << "h5py is not installed for /usr/bin/python3";
    write_three_steps();
    const std::string script =
        "import h5py\n"
        "f = h5py.File('" +
        path_ +
        "', 'r')\n"
        "g = f['Water Elevation']\n"
        "t = g.attrs['Grouptype'][0]\n"
        "print(t.decode() if isinstance(t, bytes) else t)\n"
        "print(' '.join('%g' % t for t in g['Times'][:]))\n"
        "print(g['Values'].shape, g['Values'].maxshape)\n"
        "print(' '.join('%g' % v for v in g['Values'][1, :]))\n";
    const std::string py = (dir_ / "read.py").string();
    FILE* s = std::fopen(py.c_str(), "w");
    ASSERT_NE(s, nullptr);
    std::fputs(script.c_str(), s);
    // Closing flushes the buffered script to disk before Python opens it.
    std::fclose(s);
    const std::string out = run("/usr/bin/python3 '" + py + "' 2>&1", code);
    ASSERT_EQ(code, 0) << out;
    // h5py shows an unlimited dimension as None. Its index 1 counts from 0 and picks the second
    // step, and %g rounds the stored floats back to 1.1 and so on.
    EXPECT_EQ(out, "DATASET SCALAR\n0.5 1 1.5\n(3, 4) (None, 4)\n1.1 1.2 1.3 1.4\n");
}

TEST_F(kolf_model, FailedTimeStepWriteEndsTheRunAndLeavesTheGroupInStep) {
    write_three_steps();
    hid_t file = -1, group = -1;
    int status = 0;
    ko_open_file(path_, readwrite, file, status);
    ASSERT_GT(status, 0);
    ko_open_group(file, "Water Elevation", group, status);
    ASSERT_GT(status, 0);
    const std::vector<float> five(5, 1.0f);
    // Five values do not match the width of 4 fixed by the first step. The status is set before
    // the exception leaves, so the code can still be read.
    EXPECT_THROW(ko_write_scalar_timestep(group, 2.0, 5, five, status), qel::fatal);
    EXPECT_EQ(status, -4304);
    const std::vector<float> four(4, 1.0f);
    // A count of zero is refused with its own code, although the buffer holds values.
    EXPECT_THROW(ko_write_scalar_timestep(group, 2.0, 0, four, status), qel::fatal);
    EXPECT_EQ(status, -4302);
    // Two by two gives as many numbers as a scalar step, but the group holds scalars and must
    // refuse a vector step.
    EXPECT_THROW(ko_write_vector_timestep(group, 2.0, 2, 2, four, status), qel::fatal);
    int n = 0;
    ko_get_dataset_num_times(group, n, status);
    // None of the three failed writes may leave an extra time behind.
    EXPECT_EQ(n, 3);
    ko_close_file(file, status);

    std::ifstream log(dir_ / "QEL_DIAG.txt");
    std::string line;
    std::getline(log, line);
    // Skips leading blank lines and stops at the first line with text, or at the end of the file.
    while (line.empty() && std::getline(log, line)) {
    }
    EXPECT_EQ(line, "ERROR: Could not write a time step of the model-data dataset Water Elevation");
}

TEST_F(kolf_model, FieldTextsLoseOnlyTrailingBlanks) {
    EXPECT_EQ(ko_field_text("Times     "), "Times");
    EXPECT_EQ(ko_field_text(" Times "), " Times");
    EXPECT_EQ(ko_field_text("     "), "");
    // The explicit length of 7 carries the text past its embedded zero; the result must end at
    // that zero.
    EXPECT_EQ(ko_field_text(std::string_view("ab\0cd  ", 7)), "ab");
    // Tabs are not blanks: the final space goes and the tab before it stays.
    EXPECT_EQ(ko_field_text("a\tb\t "), "a\tb\t");

    // Any non-zero flag is true: an existing file is refused without overwrite.
    hid_t file = -1;
    int status = 0;
    ko_create_file(path_, readwrite, file, status);
    ASSERT_GT(status, 0);
    ko_close_file(file, status);
    ko_create_file(path_, readwrite, file, status);
    EXPECT_LT(status, 0);
    // The file exists by now, so success here means that 2 was taken as permission to overwrite.
    ko_create_file(path_, static_cast<ko_logical>(2), file, status);
    EXPECT_GT(status, 0);
    ko_close_file(file, status);
}

TEST_F(kolf_model, CalendarAndWktThroughTheInterface) {
    double jd = 0;
    int status = 0;
    // An era of 5 counts as AD, as 1 does, and noon on 1 January 2000 gives the whole number
    // 2451545.
    ko_calendar_to_julian(5, 2000, 1, 1, 12, 0, 0, jd, status);
    EXPECT_EQ(status, 1);
    EXPECT_EQ(jd, 2451545.0);
    // The calendar has no year 0, so the conversion must report failure.
    ko_calendar_to_julian(0, 0, 1, 1, 0, 0, 0, jd, status);
    EXPECT_EQ(status, -1);

    hid_t file = -1, coords = -1;
    ko_create_file(path_, readwrite, file, status);
    ASSERT_GT(status, 0);
    ko_open_coordinate_group(file, coords, status);
    // A newly created file has no coordinate group, and opening one must not create it.
    EXPECT_LT(status, 0);
    ko_close_file(file, status);

    ko_initialize(status);
    // Success is 0 for these two calls, not the 1 that the date conversion gives.
    EXPECT_EQ(status, 0);
    ko_close_all(status);
    EXPECT_EQ(status, 0);
}

}  // namespace
}  // namespace qel::test
