// Model-data files and container groups.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "kolf/kolf_attributes.hpp"
#include "kolf/kolf_datasets.hpp"
#include "kolf/kolf_files.hpp"
#include "kolf/kolf_groups.hpp"
#include "kolf/kolf_layout.hpp"
#include "kolf/kolf_model.hpp"
#include "kolf_fixture.hpp"

namespace qel::test {
namespace {

class kolf_files : public kolf_file {
protected:
    std::string path(const char* name) const { return (dir_ / name).string(); }
    // Counts the links in the root group, which tells an untouched file from a recreated one. A
    // failed query gives 0, a number no test here expects.
    static int root_members(hid_t file) {
        hsize_t n = 0;
        H5G_info_t info;
        if (H5Gget_info(file, &info) >= 0) n = info.nlinks;
        return static_cast<int>(n);
    }
    // Reads in binary mode so that before and after compare byte for byte. A file that cannot be
    // opened gives an empty string.
    static std::string slurp(const std::string& p) {
        std::ifstream in(p, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }
};

TEST_F(kolf_files, NewFileHoldsExactlyFileTypeAndVersionAndIsNeverOverwrittenWithoutAsking) {
    const std::string name = path("new.h5");
    hid_t f = -1;
    ASSERT_GE(koCreateFile(name.c_str(), f, false), 0);
    EXPECT_EQ(root_members(f), 2);
    std::string type;
    ASSERT_GE(kopReadStringDataset(f, ko_file_type_name, type), 0);
    EXPECT_EQ(type, "Kolf");
    hid_t g = -1;
    // This third root member is the marker for the steps below: it survives a refused create and
    // disappears with an overwrite.
    ASSERT_GE(koCreateGenericGroup(f, "G", g), 0);
    ASSERT_GE(koCloseFile(f), 0);

    hid_t f2 = -1;
    EXPECT_LT(koCreateFile(name.c_str(), f2, false), 0);  // exists: refused, file untouched
    ASSERT_GE(koOpenFile(name.c_str(), f2, true), 0);
    // Still three, so the refused create did not empty the file.
    EXPECT_EQ(root_members(f2), 3);
    float version = 0;
    EXPECT_GE(koGetFileVersion(f2, version), 0);
    EXPECT_EQ(version, 2.0f);
    ASSERT_GE(koCloseFile(f2), 0);

    ASSERT_GE(koCreateFile(name.c_str(), f2, true), 0);  // overwrite: an empty model-data file
    EXPECT_EQ(root_members(f2), 2);
    ASSERT_GE(koCloseFile(f2), 0);
    EXPECT_EQ(koGetLibraryVersion(version), 1);
    EXPECT_EQ(version, 2.0f);
}

TEST_F(kolf_files, OpenRefusesTextFilesWith4001AndOtherHdf5FilesWith4002) {
    const std::string text = path("grid.txt");
    std::ofstream(text) << "this is not a model-data file\n";
    hid_t f = -1;
    EXPECT_EQ(koOpenFile(text.c_str(), f, true), ko_not_hdf5);
    // A missing file gives the same code as one that is not HDF5, and the handle stays invalid.
    EXPECT_EQ(koOpenFile(path("missing.h5").c_str(), f, true), ko_not_hdf5);
    EXPECT_EQ(f, H5I_INVALID_HID);

    struct case_t {
        const char* file;
        const char* type;  // nullptr: no "File Type"
    };
    // The type must match "Kolf" exactly: a small first letter or a trailing blank is enough to be
    // refused.
    for (const case_t& c : {case_t{"none.h5", nullptr}, case_t{"lower.h5", "kolf"},
                            case_t{"blank.h5", "Kolf "}, case_t{"other.h5", "XMDF"}}) {
        SCOPED_TRACE(c.file);
        // Created with plain HDF5 because koCreateFile would write the correct type itself.
        hid_t h = H5Fcreate(path(c.file).c_str(), H5F_ACC_TRUNC, H5P_DEFAULT, H5P_DEFAULT);
        ASSERT_GE(h, 0);
        if (c.type) {
            ASSERT_GE(kopWriteStringDataset(h, ko_file_type_name, c.type), 0);
        }
        H5Fclose(h);
        EXPECT_EQ(koOpenFile(path(c.file).c_str(), f, false), ko_not_kolf);
    }
}

TEST_F(kolf_files, OpenOrCreateNeverDestroysAnExistingFile) {
    // A text file at the output name: refused, its content unchanged.
    const std::string text = path("out.h5");
    std::ofstream(text) << "keep me\n";
    hid_t f = -1;
    int status = 0;
    // The function returns nothing; the outcome is in status, where a value above 0 means success.
    ko_open_or_create_file(text, f, status);
    EXPECT_EQ(status, ko_not_hdf5);
    EXPECT_EQ(slurp(text), "keep me\n");

    // A missing name is created; a second call opens it and keeps what it holds.
    const std::string name = path("sol.h5");
    ko_open_or_create_file(name, f, status);
    ASSERT_GT(status, 0);
    hid_t g = -1;
    ASSERT_GE(koCreateScalarDataset(f, "Depth", "m", "Hours", 0, g), 0);
    ASSERT_GE(koCloseFile(f), 0);
    // Trailing blanks in the name are ignored. Were they kept, a new file would be created and
    // "Depth" would not be found in it.
    ko_open_or_create_file(name + "   ", f, status);
    ASSERT_GT(status, 0);
    hid_t g2 = -1;
    EXPECT_GE(koOpenGroup(f, "Depth", g2), 0);
    ASSERT_GE(koCloseFile(f), 0);

    // A model-data file that cannot be opened read-write is not recreated.
    std::filesystem::permissions(name, std::filesystem::perms::owner_read,
                                 std::filesystem::perm_options::replace);
    // Taken before the call, so that any change made by it would show.
    const std::string before = slurp(name);
    if (::access(name.c_str(), W_OK) != 0) {  // root can write anyway
        ko_open_or_create_file(name, f, status);
        // The type in this file is right, yet the code is the one for a wrong type: it also stands
        // for a file that cannot be opened for writing.
        EXPECT_EQ(status, ko_not_kolf);
        EXPECT_EQ(slurp(name), before);
    }
}

TEST_F(kolf_files, InCoreFileLeavesNothingOnDisk) {
    // The name is only a label here. The group gives the file some content, and still nothing
    // appears under that name after the close.
    const std::string name = path("core.h5");
    hid_t f = -1;
    ASSERT_GE(koCreateInCoreFile(name.c_str(), f), 0);
    hid_t g = -1;
    ASSERT_GE(koCreateGenericGroup(f, "A", g), 0);
    ASSERT_GE(koCloseFile(f), 0);
    EXPECT_FALSE(std::filesystem::exists(name));
}

TEST_F(kolf_files, GroupsAreTypedCountedListedAndNamed) {
    hid_t b = -1, again = -1, grid = -1;
    // Creates "A" on the way to "B", but only the last group of the path gets a type.
    ASSERT_GE(koCreateGenericGroup(file_, "A/B", b), 0);
    std::string type;
    EXPECT_GE(kopGetGroupType(b, type), 0);
    EXPECT_EQ(type, "Generic");
    hid_t a = -1;
    ASSERT_GE(koOpenGroup(file_, "A", a), 0);
    EXPECT_LT(kopGetGroupType(a, type), 0);  // groups on the way get no type
    // Creating a group that exists with the same type succeeds and gives a second handle. Asking
    // for another type at the same path fails.
    ASSERT_GE(koCreateGenericGroup(file_, "A/B", again), 0);
    EXPECT_LT(koCreateGridGroup(file_, "A/B", grid), 0);

    hid_t g = -1, d = -1;
    ASSERT_GE(koCreateGenericGroup(file_, "G", g), 0);
    ASSERT_GE(koCreateScalarDataset(g, "D", "m", "Hours", 0, d), 0);
    int count = 0, longest = 0;
    EXPECT_EQ(koGetNumScalarDatasets(file_, count, longest), 1);
    EXPECT_EQ(count, 1);
    // The length includes the terminator: "G/D" takes three characters and one more. The generic
    // groups are not counted.
    EXPECT_EQ(longest, 4);
    std::vector<char> buf(4);
    EXPECT_EQ(koGetScalarDatasetPaths(file_, 1, 4, buf.data()), 1);
    EXPECT_STREQ(buf.data(), "G/D");
    // Paths are relative to where the search starts, so from "G" the same dataset is just "D".
    EXPECT_EQ(koGetScalarDatasetPaths(g, 1, 4, buf.data()), 1);
    EXPECT_STREQ(buf.data(), "D");

    int len = 0;
    // The size covers the leading slash, which the path below leaves out; that place is then used
    // by the terminator.
    EXPECT_EQ(koGetGroupPathSize(d, len), 4);  // "/G/D"
    EXPECT_EQ(koGetGroupPath(d, len, buf.data()), 0);
    EXPECT_STREQ(buf.data(), "G/D");
    EXPECT_EQ(koGetGroupPath(d, 1, buf.data()), -1);
    // Both b and again refer to "A/B", and each handle needs its own close.
    for (hid_t id : {a, b, again, g, d}) EXPECT_GE(koCloseGroup(id), 0);
}

TEST_F(kolf_files, ErrorListIsEmptiedByEveryOpenAndFilledByFailures) {
    hid_t g = -1;
    EXPECT_LT(koOpenGroup(file_, "missing", g), 0);
    int n = 0;
    // The count comes back twice, as the return value and in n.
    EXPECT_GT(koGetNumErrorMessages(n), 0);
    const std::string name = path("e.h5");
    hid_t f = -1;
    // Creating a file empties the list, so messages from one file are not taken for those of the
    // next.
    ASSERT_GE(koCreateFile(name.c_str(), f, false), 0);
    EXPECT_EQ(koGetNumErrorMessages(n), 0);
    EXPECT_LT(koOpenGroup(f, "missing", g), 0);
    ASSERT_GT(koGetNumErrorMessages(n), 0);
    std::vector<std::vector<char>> slots(static_cast<std::size_t>(n), std::vector<char>(256));
    std::vector<char*> ptrs;
    for (auto& s : slots) ptrs.push_back(s.data());
    EXPECT_EQ(koGetErrorMessages(n, ptrs.data()), 1);
    // The count must be exact here too: one slot too many is refused, not left blank.
    EXPECT_EQ(koGetErrorMessages(n + 1, ptrs.data()), -1);
    EXPECT_GT(std::string(ptrs[0]).size(), 0u);
    ASSERT_GE(koCloseFile(f), 0);
}

}  // namespace
}  // namespace qel::test
