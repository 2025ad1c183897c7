// Reflection, mud and friction field files: which are used, their header
// checks and the reflection fields.
#include "wave/field_files.hpp"

#include <gtest/gtest.h>

#include "wave_fixture.hpp"

namespace {

using qel::wave_field_files;
using qel::wave_grid;
using qel::wave_options;

// Calls the field-file reader directly on a hand-made grid and option set, without building a
// whole case. The members live through one test, so a second read starts from whatever options and
// fields the first one left, unless the test resets them.
class FieldFiles : public qel::wavetest::wave_fixture {
protected:
    // The 3 x 2 grid with 10 m cells is what every file header in these tests is held against; a
    // header that agrees in full reads "3 2 10.0".
    void SetUp() override {
        wave_fixture::SetUp();
        g_.ni = 3;
        g_.nj = 2;
        g_.dx = 10.0f;
    }
    // The reader changes the options and the fields in place, so a test looks at o_ and f_
    // afterwards to see what was fallen back to.
    void load(int mode) { qel::wave_field_files_read(files_, g_, mode, o_, f_); }
    std::vector<std::string> read(int mode = 1) {
        return console([&] { load(mode); });
    }
    std::vector<std::string> read_fatal() {
        return fatal_console([&] { load(1); });
    }
    qel::sim_files files_;
    wave_grid g_;
    wave_options o_;
    wave_field_files f_;
};

TEST_F(FieldFiles, ReflectionOptionsFallBackWithoutTheirFiles) {
    o_.iark = 2;
    o_.iarkr = 2;
    const auto out = read();
    EXPECT_TRUE(has(
        out, "WARNING: Wave option iark 2: the forward-reflection field file forward.dat does not exist"));
    EXPECT_TRUE(has(out, "  Using iark 1, the constant coefficient ark 0.5"));
    EXPECT_TRUE(has(
        out, "WARNING: Wave option iarkr 2: the backward-reflection field file backward.dat does not exist"));
    // Option 2 without its file is rewritten to 1, and the coefficient is set along with it: 0.5
    // forward, 0.3 backward.
    EXPECT_EQ(o_.iark, 1);
    EXPECT_FLOAT_EQ(o_.ark, 0.5f);
    EXPECT_EQ(o_.iarkr, 1);
    EXPECT_FLOAT_EQ(o_.arkr, 0.3f);

    // Fresh options are needed because the read above left both options at 1. With the options at
    // their defaults, coefficients that were given, here 0.9 and 0.8, are set to zero.
    o_ = wave_options{};
    o_.ark = 0.9f;
    o_.arkr = 0.8f;
    read();
    EXPECT_FLOAT_EQ(o_.ark, 0.0f);
    EXPECT_FLOAT_EQ(o_.arkr, 0.0f);
}

TEST_F(FieldFiles, ReflectionFieldsAreReadTopRowFirst) {
    // The first three values belong to row j = 2. Row j = 1 is split over two lines, 0.4 0.5 and
    // then 0.6, so a row may run on to the next line; 0.6 must land in cell (3, 1).
    write("forward.dat", "3 2 10.0\n0.1 0.2 0.3\n0.4 0.5\n0.6\n");
    write("backward.dat", "3 2 10.0\n1 1 1\n0 0 0\n");
    o_.iark = 2;
    o_.iarkr = 2;
    const auto out = read(3);
    EXPECT_EQ(out, (std::vector<std::string>{
                       " *** FrflFile Found ***", "     Read forward reflection coef file", "",
                       " *** BrflFile FOUND ***", "     Read backward reflection coef file", ""}));
    EXPECT_EQ(log(), (std::vector<std::string>{
                         " *** FrflFile Found ***", "     Read forward reflection coef file", "",
                         " *** BrflFile FOUND ***", "     Read backward reflection coef file"}));
    EXPECT_EQ(o_.iark, 2);
    EXPECT_FLOAT_EQ(f_.fref_field(1, 2), 0.1f);
    EXPECT_FLOAT_EQ(f_.fref_field(3, 2), 0.3f);
    EXPECT_FLOAT_EQ(f_.fref_field(3, 1), 0.6f);
    EXPECT_FLOAT_EQ(f_.bref_field(2, 2), 1.0f);
    EXPECT_FLOAT_EQ(f_.bref_field(2, 1), 0.0f);
}

TEST_F(FieldFiles, HeaderMismatchOrShortFileEndsTheRun) {
    const struct {
        const char* file;
        const char* text;
        // A pointer to member lets one loop switch on the option that makes each file be read.
        int wave_options::*option;
        int value;
        const char* line;
    } cases[] = {
        {"forward.dat", "3 2 10.01\n", &wave_options::iark, 2, "Wrong forward reflection field file"},
        {"forward.dat", "3 2 10.0\n1 1 1\n1 x 1\n", &wave_options::iark, 2,
         "ERROR: Field file forward.dat, line 3: expected 3 values of row j = 1, read 1; found \"x\""},
        {"forward.dat", "3 x 10.0\n", &wave_options::iark, 2,
         "ERROR: Field file forward.dat, line 1: expected the header ni nj dx"},
        {"backward.dat", "2 2 10.0\n", &wave_options::iarkr, 2, "Wrong backward reflection field file"},
        {"mud.dat", "3 3 10.0\n", &wave_options::imud, 0, "Wrong mud field file"},
        {"friction.dat", "3 3 10.0\n", &wave_options::ibf, 1, "Wrong friction field file"},
    };
    for (const auto& c : cases) {
        write(c.file, c.text);
        o_ = wave_options{};
        o_.*c.option = c.value;
        EXPECT_TRUE(has(read_fatal(), c.line)) << c.file << " " << c.text << "\n" << last_out_;
        // Only the case's own file may be present, or an earlier bad file could end the run in its
        // place.
        std::filesystem::remove(c.file);
    }
    // A cell size off by 0.01 is already refused, and the message gives both headers so that the
    // user can compare them.
    write("forward.dat", "3 2 10.01\n");
    o_ = wave_options{};
    o_.iark = 2;
    const auto out = read_fatal();
    EXPECT_TRUE(
        has(out,
            "ERROR: Field file forward.dat is made for a grid of 3 2 10.01 (ni nj dx), the wave grid is "
            "3 2 10.0"));
    EXPECT_TRUE(has(log(), "Wrong forward reflection field file"));
}

TEST_F(FieldFiles, MudFileIsCheckedOnlyWhileMudIsAsked) {
    // imud 1 with a file present: the file is not opened, and the run says
    // that no mud acts, naming the option that would read it.
    write("mud.dat", "not a header\n");
    o_.imud = 1;
    // The text held at index 18 comes back as the last line of the warning, pointing the user to
    // where imud was given.
    o_.given_at[18] = "  Line 1 of case.opt";
    EXPECT_EQ(read(), (std::vector<std::string>{
                          "", "WARNING: Wave option imud 1: the mud field file mud.dat is not read",
                          "  Using no mud (imud 0 or less reads the file)", "  Line 1 of case.opt", ""}));
    EXPECT_EQ(o_.imud, 1);

    // imud 0 and an unreadable header: the file cannot be used, the run ends.
    o_.imud = 0;
    // The file still holds "not a header" from the first step; only the option has changed.
    EXPECT_TRUE(has(read_fatal(), "ERROR: Field file mud.dat, line 1: expected the header ni nj dx"));
    EXPECT_TRUE(has(log(), "ERROR: Field file mud.dat, line 1: expected the header ni nj dx"));

    // imud 0 and a good file: used.
    write("mud.dat", "3 2 10.0\n1 1 1\n1 1 1\n");
    o_.imud = 0;
    EXPECT_EQ(read(3), (std::vector<std::string>{"", " *** MudFile Found ***", ""}));
    EXPECT_EQ(o_.imud, 0);
    EXPECT_TRUE(f_.mud_on);
    EXPECT_TRUE(has(log(), " *** MudFile Found ***"));

    // imud 0 without a file becomes 1.
    std::filesystem::remove("mud.dat");
    o_.imud = 0;
    read();
    EXPECT_EQ(o_.imud, 1);
    // The read before this one set mud_on in the same f_, so the reader must clear it when there
    // is no file.
    EXPECT_FALSE(f_.mud_on);
}

TEST_F(FieldFiles, FrictionFileNeedsOnlyTheCounts) {
    // The cell size 25.0 differs from the grid's 10.0 and is accepted; only 3 and 2 have to agree.
    write("friction.dat", "3 2 25.0\n0.1 0.1 0.1\n0.1 0.1 0.1\n");
    o_.ibf = 1;
    o_.bf = 0.2f;
    const auto out = read();
    EXPECT_EQ(out,
              (std::vector<std::string>{"", " *** FricFile FOUND ***", "     Read friction coef file", ""}));
    EXPECT_TRUE(f_.fric_on);
    EXPECT_EQ(o_.ibf, 1);
    EXPECT_FLOAT_EQ(o_.bf, 0.2f);

    // Friction off: the file is not looked at.
    o_.ibf = 0;
    // friction.dat is still in the folder, so the silence comes from ibf 0 alone, and fric_on from
    // the earlier read must be cleared.
    EXPECT_TRUE(read().empty());
    EXPECT_FALSE(f_.fric_on);
}

}  // namespace
