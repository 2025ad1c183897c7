// The error list: line form, limits, clearing, quiet probes, closing all objects.
#include <array>
#include <cstdio>
#include <regex>
#include <string>

#include "kolf/kolf_attributes.hpp"
#include "kolf/kolf_errors.hpp"
#include "kolf/kolf_open_objects.hpp"
#include "kolf_fixture.hpp"

namespace qel::test {
namespace {

// Copies the whole list out. The count is asked first because kopGetErrors takes no other, and
// ptrs points into slots, which must not grow once the pointers are taken. An empty list or a
// refused copy gives an empty result.
std::vector<std::string> all_errors() {
    const int n = kopGetNumErrors();
    std::vector<std::array<char, kop_error_line_size>> slots(static_cast<std::size_t>(n));
    std::vector<char*> ptrs;
    for (auto& s : slots) ptrs.push_back(s.data());
    std::vector<std::string> out;
    if (n == 0 || kopGetErrors(n, ptrs.data()) != 1) return out;
    for (auto& s : slots) out.emplace_back(s.data());
    return out;
}

// Asks HDF5 for the text of a major or minor number, so the expected lines do not depend on the
// wording of the installed library.
std::string msg_of(hid_t id) {
    char buf[256];
    H5E_type_t t;
    H5Eget_msg(id, &t, buf, sizeof buf);
    return buf;
}

// Calls the formatter directly with a hand-made entry. Its parameters are those of an HDF5
// error-walk callback, where a return of 0 lets the walk go on.
TEST(kolf_error_list, entry_gives_three_lines_of_the_fixed_form) {
    kopClearErrors();
    H5E_error2_t e{};
    e.maj_num = H5E_DATASET;
    e.min_num = H5E_CANTOPENOBJ;
    e.line = 42;
    e.func_name = "H5Dopen2";
    e.file_name = "H5D.c";
    e.desc = "unable to open dataset";
    ASSERT_EQ(kopFormatErrorEntry(0, &e, nullptr), 0);
    // The same entry at another position: only the number after the # changes, and each call adds
    // three lines.
    ASSERT_EQ(kopFormatErrorEntry(1, &e, nullptr), 0);
    auto lines = all_errors();
    ASSERT_EQ(lines.size(), 6u);
    char major[256], minor[256];
    // HDF5 message numbers are identifiers that may need 64 bits, hence long long; 02 is only a
    // minimum width.
    std::snprintf(major, sizeof major, "    major(%02lld): %s\n", static_cast<long long>(H5E_DATASET),
                  msg_of(H5E_DATASET).c_str());
    std::snprintf(minor, sizeof minor, "    minor(%02lld): %s\n", static_cast<long long>(H5E_CANTOPENOBJ),
                  msg_of(H5E_CANTOPENOBJ).c_str());
    EXPECT_EQ(lines[0], "  #000: H5D.c line 42 in H5Dopen2(): unable to open dataset\n");
    EXPECT_EQ(lines[1], major);
    EXPECT_EQ(lines[2], minor);
    EXPECT_EQ(lines[3], "  #001: H5D.c line 42 in H5Dopen2(): unable to open dataset\n");
    // Guards the comparisons above, which would also match if every lookup gave the same useless
    // text.
    EXPECT_EQ(msg_of(H5E_DATASET), "Dataset");
    kopClearErrors();
}

TEST(kolf_error_list, keeps_the_first_256_lines_and_cuts_long_ones) {
    kopClearErrors();
    for (int i = 0; i < 300; ++i) kopAddError(("line " + std::to_string(i)).c_str());
    EXPECT_EQ(kopGetNumErrors(), 256);
    auto lines = all_errors();
    ASSERT_EQ(lines.size(), 256u);
    EXPECT_EQ(lines.front(), "line 0");
    EXPECT_EQ(lines.back(), "line 255");

    // A full list takes no more lines, so it has to be emptied before the length check.
    kopClearErrors();
    EXPECT_EQ(kopGetNumErrors(), 0);
    H5E_error2_t e{};
    std::string desc(400, 'x');
    e.maj_num = H5E_DATASET;
    e.min_num = H5E_CANTOPENOBJ;
    e.func_name = "f";
    e.file_name = "g.c";
    e.desc = desc.c_str();
    ASSERT_EQ(kopFormatErrorEntry(0, &e, nullptr), 0);
    lines = all_errors();
    ASSERT_EQ(lines.size(), 3u);
    // The text before the description takes 27 characters, which leaves 228 of the 400; the
    // closing newline is cut off as well.
    EXPECT_EQ(lines[0], "  #000: g.c line 0 in f(): " + std::string(255 - 27, 'x'));
    kopAddError(std::string(1000, 'y').c_str());
    EXPECT_EQ(all_errors().back(), std::string(255, 'y'));
    kopClearErrors();
}

TEST(kolf_error_list, copy_needs_the_exact_count) {
    kopClearErrors();
    std::array<char, kop_error_line_size> a{}, b{};
    char* bufs[2] = {a.data(), b.data()};
    // Zero matches the count of an empty list and is refused all the same, which is why all_errors
    // returns early.
    EXPECT_EQ(kopGetErrors(0, bufs), -1);  // nothing ever collected
    kopAddError("one");
    kopAddError("two");
    a[0] = 'Z';
    EXPECT_EQ(kopGetErrors(1, bufs), -1);
    EXPECT_EQ(a[0], 'Z');  // nothing copied
    // A null slot is passed over, and the other lines still reach their own slots.
    char* some[2] = {nullptr, b.data()};
    EXPECT_EQ(kopGetErrors(2, some), 1);
    EXPECT_STREQ(b.data(), "two");
    kopClearErrors();
}

using kolf_errors_file = kolf_file;

TEST_F(kolf_errors_file, failing_call_adds_its_stack_innermost_first) {
    // The test makes no call to collect errors; the failed open alone fills the list.
    hid_t d = H5Dopen2(file_, "missing", H5P_DEFAULT);
    EXPECT_LT(d, 0);
    auto lines = all_errors();
    ASSERT_GE(lines.size(), 6u);
    EXPECT_EQ(lines.size() % 3, 0u);
    // Innermost failure first, the call the library made last.
    const std::regex first(R"(  #000: \S+ line \d+ in \w+\(\): .+\n)");
    const std::regex second(R"(  #001: \S+ line \d+ in \w+\(\): .+\n)");
    const std::regex major(R"(    major\(\d{2,}\): .+\n)");
    const std::regex minor(R"(    minor\(\d{2,}\): .+\n)");
    // The first line of the last entry stands three from the end. It names H5Dopen2, the outermost
    // call and the one made above.
    const std::regex last(R"(  #\d{3}: \S+ line \d+ in H5Dopen2\(\): .+\n)");
    EXPECT_TRUE(std::regex_match(lines[0], first)) << lines[0];
    EXPECT_TRUE(std::regex_match(lines[1], major)) << lines[1];
    EXPECT_TRUE(std::regex_match(lines[2], minor)) << lines[2];
    EXPECT_TRUE(std::regex_match(lines[3], second)) << lines[3];
    EXPECT_TRUE(std::regex_match(lines[lines.size() - 3], last)) << lines[lines.size() - 3];
}

TEST_F(kolf_errors_file, probe_for_missing_attribute_adds_nothing_but_a_read_does) {
    bool exists = true;
    ASSERT_EQ(kopDoesAttributeExist(file_, "NumTimes", exists), 1);
    EXPECT_FALSE(exists);
    // Looking for an optional attribute is no failure, so the list must stay empty; the read of
    // the same name below does add lines.
    EXPECT_EQ(kopGetNumErrors(), 0);
    int v = 0;
    EXPECT_LT(kopReadIntAttribute(file_, "NumTimes", 1, &v), 0);
    EXPECT_GT(kopGetNumErrors(), 0);
}

TEST_F(kolf_errors_file, close_all_objects_closes_group_dataset_and_file_and_empties_list) {
    make_float("d", {3}, {3});
    hid_t g = H5Gcreate2(file_, "g", H5P_DEFAULT, H5P_DEFAULT, H5P_DEFAULT);
    hid_t d = H5Dopen2(file_, "d", H5P_DEFAULT);
    ASSERT_GE(g, 0);
    ASSERT_GE(d, 0);
    int count = 0;
    // The file itself counts along with the group and the dataset.
    EXPECT_EQ(koGetNumOpenIdentifiers(file_, count), 3);
    std::vector<KoOpenObjectInfo> recs;
    // The caller passes the count it expects. Two against three open objects gives a code of its
    // own, so a caller can tell that the number changed between the two calls.
    EXPECT_EQ(koGetOpenIdentifiersInfo(file_, 2, recs), ko_open_count_changed);
    ASSERT_EQ(koGetOpenIdentifiersInfo(file_, 3, recs), 1);
    int files = 0, groups = 0, dsets = 0;
    for (auto& r : recs) {
        files += r.kind == H5I_FILE;
        groups += r.kind == H5I_GROUP;
        dsets += r.kind == H5I_DATASET;
        if (r.kind == H5I_FILE) {
            EXPECT_EQ(r.id, file_);  // the full 64-bit identifier
            EXPECT_STREQ(r.name, "/");
        }
    }
    // Adding up to three shows that no record is of another kind.
    EXPECT_EQ(files + groups + dsets, 3);
    EXPECT_EQ(groups, 1);

    // Puts lines into the list, so that finding it empty after the close means something.
    H5Dopen2(file_, "missing", H5P_DEFAULT);
    EXPECT_GT(kopGetNumErrors(), 0);
    EXPECT_EQ(kopCloseAllObjects(file_), 1);
    EXPECT_EQ(kopGetNumErrors(), 0);
    // H5Iis_valid gives 0 for a closed identifier and a negative value on failure, so either
    // passes here.
    EXPECT_LE(H5Iis_valid(g), 0);
    EXPECT_LE(H5Iis_valid(d), 0);
    EXPECT_LE(H5Iis_valid(file_), 0);
    // The file is closed already, and the stale identifier must not be used again in teardown.
    file_ = H5I_INVALID_HID;
}

}  // namespace
}  // namespace qel::test
