/*
 * Checks the path and letter helpers on fixed inputs. A table of paths goes through split_path,
 * and path_folder and path_extension must give the same parts as the full split. The helpers that
 * change a string in place are given a named string, which is then compared itself. No state
 * passes from one test to the next.
 */
#include "control/text_utils.hpp"

#include <gtest/gtest.h>

#include <string>

namespace {

struct split_case {
    const char* path;
    const char* folder;
    const char* base;
    const char* extension;
};

TEST(TextUtils, SplitPathTakesFolderBaseAndExtension) {
    // Both slash signs separate folders, even mixed in one path; the last one ends the folder and
    // stays part of it.
    const split_case cases[] = {
        {"D:\\runs\\inlet.qecards", "D:\\runs\\", "inlet", "qecards"},
        {"inlet.qecards", "", "inlet", "qecards"},
        {"runs/set.2/grid", "runs/set.2/", "grid", ""},
        {"a.b.c", "", "a.b", "c"},
        {"runs/inlet.qecards      ", "runs/", "inlet", "qecards"},  // trailing blanks of a fixed field
        {"D:\\a.b/mixed\\name.h5", "D:\\a.b/mixed\\", "name", "h5"},
        {"folder/", "folder/", "", ""},
        {"grid.", "", "grid", ""},
        {"", "", "", ""},
    };
    for (const auto& c : cases) {
        const auto p = qel::split_path(c.path);
        EXPECT_EQ(p.folder, c.folder) << c.path;
        EXPECT_EQ(p.base, c.base) << c.path;
        EXPECT_EQ(p.extension, c.extension) << c.path;
        EXPECT_EQ(qel::path_folder(c.path), c.folder) << c.path;
        EXPECT_EQ(qel::path_extension(c.path), c.extension) << c.path;
    }
}

TEST(TextUtils, ExtensionSearchStopsAtTheLastSeparator) {
    EXPECT_EQ(qel::path_extension("D:\\a.b\\file"), "");
    EXPECT_EQ(qel::path_extension("a.b/file"), "");
    EXPECT_EQ(qel::path_extension("depth.h5"), "h5");
}

TEST(TextUtils, LetterCaseChangesOnlyAsciiLetters) {
    std::string on = "on";
    qel::text_upper(on);
    EXPECT_EQ(on, "ON");
    std::string mixed = "Grid_2.h5 /x-y:z ";
    qel::text_upper(mixed);
    EXPECT_EQ(mixed, "GRID_2.H5 /X-Y:Z ");
    qel::text_lower(mixed);
    EXPECT_EQ(mixed, "grid_2.h5 /x-y:z ");
    // The last two bytes are one accented letter in UTF-8; neither lies in a to z, so both must
    // survive.
    std::string accent = "caf\xc3\xa9";
    qel::text_upper(accent);
    EXPECT_EQ(accent, "CAF\xc3\xa9");
}

TEST(TextUtils, UnderscoresBecomeBlanks) {
    std::string t = "WAVE_HEIGHT_  ";
    qel::underscores_to_blanks(t);
    EXPECT_EQ(t, "WAVE HEIGHT   ");
}

TEST(TextUtils, TrimmedLengthIgnoresTrailingBlanksOnly) {
    EXPECT_EQ(qel::text_len_trim(""), 0);
    EXPECT_EQ(qel::text_len_trim("    "), 0);
    // Two leading blanks, "ab", a blank and "c" make 6.
    EXPECT_EQ(qel::text_len_trim("  ab c  "), 6);
    EXPECT_EQ(qel::text_trimmed("  ab c  "), "  ab c");
}

TEST(TextUtils, StripQuotesKeepsWhatStandsBetweenTheFirstTwo) {
    std::string two = "\"my file.h5\" rest";
    qel::strip_quotes(two);
    EXPECT_EQ(two, "my file.h5");
    // The quotes stand at positions 1, 3 and 5, so only the "a" at position 2 is kept.
    std::string three = "x\"a\"b\"c";
    qel::strip_quotes(three);
    EXPECT_EQ(three, "a");
    std::string one = "\"unclosed ";
    qel::strip_quotes(one);
    EXPECT_EQ(one, "\"unclosed ");
    std::string none = "plain";
    qel::strip_quotes(none);
    EXPECT_EQ(none, "plain");
}

}  // namespace
