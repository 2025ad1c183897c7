// The options file in its two forms, the cell lists, "std.dat", threads,
// range checks, the name rule and the option table.
#include "wave/wave_options.hpp"

#include <gtest/gtest.h>
#include <omp.h>

#include <set>

#include "control/line_reader.hpp"
#include "control/run_threads.hpp"
#include "wave_fixture.hpp"

namespace {

using qel::line_reader;
using qel::wave_options;

// Holds one option set, o_, that the tests fill through load and then inspect. Both read helpers
// wrap load so that its console output, or its fatal message, comes back as lines to compare.
class WaveOptions : public qel::wavetest::wave_fixture {
protected:
    // Reads options (and lists, on a grid of ni x nj) from `text`.
    void load(const std::string& text, int mode, const std::string& sim, int ni, int nj) {
        write("case.opt", text);
        // One reader serves both calls, because the cell lists start where the options stop. The
        // options must come first: kout in o_ tells how many observation cells to expect.
        line_reader in("case.opt");
        qel::wave_options_read(in, sim, mode, o_);
        qel::wave_cell_lists_read(in, ni, nj, o_);
    }
    // o_ is not reset here, so a test that reads several texts and needs the defaults under each
    // must assign a fresh wave_options itself.
    std::vector<std::string> read(const std::string& text, int mode = 1, const std::string& sim = "case.sim",
                                  int ni = 50, int nj = 50) {
        return console([&] { load(text, mode, sim, ni, nj); });
    }
    // Mode and grid are fixed here: the 50 x 50 in the messages about cells outside the grid comes
    // from this call.
    std::vector<std::string> read_fatal(const std::string& text) {
        return fatal_console([&] { load(text, 1, "case.sim", 50, 50); });
    }
    // Turns the cells into standard pairs, in list order, so that a whole list can be compared in
    // one expectation.
    static std::vector<std::pair<int, int>> pairs(const std::vector<qel::wave_cell_ref>& cells) {
        std::vector<std::pair<int, int>> p;
        for (const auto& c : cells) p.emplace_back(c.i, c.j);
        return p;
    }
    wave_options o_;
};

TEST_F(WaveOptions, PositionalFirstLineThenTheCellLists) {
    // The slash ends the option values after the fifth, kout = 3. Three observation pairs follow,
    // one to a line, then the nest count 2 and its two pairs.
    read("1 0 2 0 3 /\n2 2\n3 3\n1 2\n2\n4 4\n5 5\n");
    EXPECT_EQ(o_.iprp, 1);
    EXPECT_EQ(o_.ibre, 2);
    EXPECT_EQ(o_.kout, 3);
    // The options behind the slash are compared with a fresh object, so the test does not repeat
    // the default values.
    const wave_options d;
    EXPECT_EQ(o_.iwet, d.iwet);
    EXPECT_FLOAT_EQ(o_.akap, d.akap);
    EXPECT_FLOAT_EQ(o_.ark, d.ark);
    EXPECT_EQ(o_.iproc, 1);
    EXPECT_FALSE(o_.keyword_form);
    EXPECT_EQ(pairs(o_.obs_cells), (std::vector<std::pair<int, int>>{{2, 2}, {3, 3}, {1, 2}}));
    EXPECT_EQ(o_.inest, 2);
    EXPECT_EQ(pairs(o_.nest_points), (std::vector<std::pair<int, int>>{{4, 4}, {5, 5}}));
}

TEST_F(WaveOptions, AllTwentyFivePositionalValues) {
    // kout, the fifth value, is 0, so no observation cells are due and the text may end after this
    // line. The four real values all differ, so a shift by one place would show.
    read("2 1 1 1 0 1 1 1 1 1 2.0 0.5 0.25 0.125 4 1 1 1 1 1 0 1 1 1 1\n");
    EXPECT_EQ(o_.iprp, 2);
    EXPECT_FLOAT_EQ(o_.akap, 2.0f);
    EXPECT_FLOAT_EQ(o_.bf, 0.5f);
    EXPECT_FLOAT_EQ(o_.ark, 0.25f);
    EXPECT_FLOAT_EQ(o_.arkr, 0.125f);
    EXPECT_EQ(o_.iwvb, 4);
    EXPECT_EQ(o_.ikolf, 1);
    EXPECT_EQ(o_.iroll, 1);
    EXPECT_EQ(o_.inest, 0);  // the file ends where the nest count would be
}

TEST_F(WaveOptions, ExclamationMarkAfterColumnEightyMeansPositional) {
    std::string line = "1 0 2 0 0 /";
    // The text before the padding has 11 characters, so 69 blanks bring it to 80 and the
    // exclamation mark lands in column 81. The subtraction is unsigned and needs a line no longer
    // than 80.
    line += std::string(80 - line.size(), ' ') + "!iprp";
    read(line + "\n");
    EXPECT_FALSE(o_.keyword_form);
    EXPECT_EQ(o_.ibre, 2);
}

TEST_F(WaveOptions, KeywordFormWithItsCellList) {
    // The line of cell pairs carries no exclamation mark and so also ends the option section. All
    // three pairs stand on that one line, and a blank line before the nest count does no harm.
    read("0.8 !ark\n1 !iarkr\n3 !kout\n10 20 11 20 12 20\n\n2 !inest\n7 8\n9 10\n");
    EXPECT_TRUE(o_.keyword_form);
    EXPECT_FLOAT_EQ(o_.ark, 0.8f);
    // Giving ark a value does not switch iark on, just as iarkr = 1 leaves arkr at 0.3.
    EXPECT_EQ(o_.iark, 0);
    EXPECT_EQ(o_.iarkr, 1);
    EXPECT_FLOAT_EQ(o_.arkr, 0.3f);
    EXPECT_EQ(o_.kout, 3);
    EXPECT_EQ(pairs(o_.obs_cells), (std::vector<std::pair<int, int>>{{10, 20}, {11, 20}, {12, 20}}));
    EXPECT_EQ(pairs(o_.nest_points), (std::vector<std::pair<int, int>>{{7, 8}, {9, 10}}));
}

TEST_F(WaveOptions, KeywordLinesTable) {
    const struct {
        const char* text;
        // A pointer to member lets each row name the option it checks. The rows cover a negative
        // count, blanks and words around the keyword, an unknown keyword that is passed over, the
        // short form irunu for irunup, and a plain line after which ibre is no longer read.
        int wave_options::*field;
        int expected;
    } cases[] = {
        {"-2 !kout\n1 1 2 2\n", &wave_options::kout, -2},
        {"2 !iark\n", &wave_options::iark, 2},
        {"  5   !iwvb anything after\n", &wave_options::iwvb, 5},
        {"1 !free\n2 !iview\n", &wave_options::iview, 2},
        {"1 !irunu\n", &wave_options::irunup, 1},
        {"1 !iprp\nplain text ends the section\n2 !ibre\n", &wave_options::ibre, 0},
    };
    for (const auto& c : cases) {
        // Without a fresh object a value left by an earlier row could satisfy, or spoil, the check
        // of a later one.
        o_ = wave_options{};
        read(c.text);
        EXPECT_EQ(o_.*c.field, c.expected) << c.text;
    }
    read("-2 !kout\n1 1 2 2\n");
    // The sign of kout does not count here: -2 still reads two cells.
    EXPECT_EQ(o_.obs_cells.size(), 2u);
}

TEST_F(WaveOptions, StdDatReplacesTheLaterOptionsAndSaysSo) {
    // 24 values: options 7 to 24 change, kout does not.
    write("std.dat", "9 9 2 9 7 9 1 1 2 2 2.0 0.5 0.25 0.125 4 1 1 1 1 1 0 1 1 1\n");
    // The 9s in std.dat stand at options 1, 2, 4 and 6 and the 7 at kout. iprp and kout must still
    // show the option file's own 1 and 0 afterwards.
    const auto out = read("1 0 0 0 0 /\n0\n");
    EXPECT_EQ(o_.iprp, 1);
    EXPECT_EQ(o_.kout, 0);
    EXPECT_EQ(o_.iwet, 1);
    EXPECT_EQ(o_.iark, 2);
    EXPECT_FLOAT_EQ(o_.akap, 2.0f);
    EXPECT_EQ(o_.iview, 1);
    EXPECT_EQ(o_.iroll, 0);
    EXPECT_EQ(o_.ibre, 2);  // proposed by std.dat, above the file's 0
    // The line names just options 7 to 24, in file order. The change of ibre is reported by a
    // message of its own.
    const std::string line =
        "*** std.dat in the working folder replaces options: iwet=1 ibf=1 iark=2 iarkr=2 akap=2.0 bf=0.5 "
        "ark=0.25 arkr=0.125 iwvb=4 nonln=1 igrav=1 irunup=1 imud=1 iwnd=1 isolv=0 ikolf=1 iproc=1 iview=1 "
        "***";
    EXPECT_TRUE(has(out, line));
    EXPECT_TRUE(has(log(), line));
    EXPECT_TRUE(has(out, "*** Reset dissipation index to 2  ***"));

    // All 25 values: kout too.
    write("std.dat", "9 9 0 9 2 9 0 0 0 0 1.0 0.0 0.5 0.3 0 0 0 0 0 0 0 0 1 0 0\n");
    // The option file itself gives kout 0 but lists two cells. They are read as cells because the
    // 2 from std.dat is in place before the lists are read; otherwise the line "1 1" would be
    // taken for the nest count.
    read("1 0 0 0 0 /\n1 1\n2 2\n0\n");
    EXPECT_EQ(o_.kout, 2);
    EXPECT_EQ(o_.obs_cells.size(), 2u);
}

TEST_F(WaveOptions, EmptyStdDatEndsTheRun) {
    // The file exists but holds nothing, which is fatal, while the tests that write no std.dat run
    // on without it.
    write("std.dat", "");
    const auto out = read_fatal("1 0 0 0 0 /\n0\n");
    EXPECT_TRUE(has(out,
                    "ERROR: The option override file std.dat in the working folder is empty: expected a line "
                    "of 25 option values"));
}

// Distinct thread numbers a parallel region of the run's default team sees.
int threads_seen() {
    // Shared by the whole team. Each thread adds its own number, so the size of the set is the
    // size of the team.
    std::set<int> seen;
#pragma omp parallel
    {
        const int t = omp_get_thread_num();
#pragma omp critical
        // std::set allows no concurrent insertion, so the threads must take turns.
        seen.insert(t);
    }
    return static_cast<int>(seen.size());
}

TEST_F(WaveOptions, ThreadCountOfAWaveOnlyRunIsIprocAndOneMeansOne) {
    const struct {
        const char* line;
        int mode;
        int iproc;    // after the corrections
        // Differs from iproc in a coupled run: iproc is still corrected there, but the team stays
        // at 3. In a wave-only run both agree, so 8 asked for with 3 allowed gives 3 and 3.
        int threads;  // of the run after the options, from 3 before them
    } cases[] = {
        // Another column solver than gsr: one thread.
        {"1 0 0 0 0 0 0 0 0 0 1.0 0.0 0.5 0.3 0 0 0 0 0 0 1 0 8 0 0", 1, 1, 1},
        // iproc 0 and 1: one thread.
        {"1 0 0 0 0 0 0 0 0 0 1.0 0.0 0.5 0.3 0 0 0 0 0 0 0 0 0 0 0", 1, 1, 1},
        {"1 0 0 0 0 0 0 0 0 0 1.0 0.0 0.5 0.3 0 0 0 0 0 0 0 0 1 0 0", 1, 1, 1},
        {"1 0 0 0 0 0 0 0 0 0 1.0 0.0 0.5 0.3 0 0 0 0 0 0 0 0 2 0 0", 1, 2, 2},
        // No more than the run allows.
        {"1 0 0 0 0 0 0 0 0 0 1.0 0.0 0.5 0.3 0 0 0 0 0 0 0 0 8 0 0", 1, 3, 3},
        // A coupled run keeps the flow model's count.
        {"1 0 0 0 0 0 0 0 0 0 1.0 0.0 0.5 0.3 0 0 0 0 0 0 0 0 1 0 0", 3, 1, 3},
        {"1 0 0 0 0 0 0 0 0 0 1.0 0.0 0.5 0.3 0 0 0 0 0 0 0 0 2 0 0", 3, 2, 3},
    };
    for (const auto& c : cases) {
        // Made anew for every row, because reading the options can lower the thread count and the
        // next row must start from 3 again.
        const qel::run_threads_scope three(3);
        read(std::string(c.line) + "\n", c.mode);
        EXPECT_EQ(o_.iproc, c.iproc) << c.line << " mode " << c.mode;
        EXPECT_EQ(omp_get_max_threads(), c.threads) << c.line << " mode " << c.mode;
        // The setting alone could be right while a parallel region behaves otherwise, so the
        // threads of a real region are counted too.
        EXPECT_EQ(threads_seen(), c.threads) << c.line << " mode " << c.mode;
    }
}

TEST_F(WaveOptions, RangeChecks) {
    const struct {
        const char* line;
        // The first three rows pair bf with ibf, the eighth value. With ibf 1, bf 2.5 becomes 1;
        // with ibf 0 the message still appears but bf ends at 0; and 0.7 with ibf 0 becomes 0
        // without a message.
        float wave_options::*field;
        float expected;
        const char* message;  // "" for none
    } cases[] = {
        {"1 0 0 0 0 0 0 1 0 0 1.0 2.5 /", &wave_options::bf, 1.0f,
         "*** bed friction index bf > 3, reset to 1 ***"},
        {"1 0 0 0 0 0 0 0 0 0 1.0 2.5 /", &wave_options::bf, 0.0f,
         "*** bed friction index bf > 3, reset to 1 ***"},
        {"1 0 0 0 0 0 0 0 0 0 1.0 0.7 /", &wave_options::bf, 0.0f, ""},
        {"1 0 0 0 0 0 0 0 0 0 5.0 /", &wave_options::akap, 4.0f,
         "*** diffraction coef akap > 4, reset to 4 ***"},
        {"1 0 0 0 0 0 0 0 0 0 1.0 0.0 1.5 /", &wave_options::ark, 1.0f,
         "*** norm reflect index ark > 1, reset to 1 ***"},
        {"1 0 0 0 0 0 0 0 0 0 1.0 0.0 0.5 1.5 /", &wave_options::arkr, 1.0f,
         "*** sea reflect index arkr > 1, reset to 1 ***"},
    };
    for (const auto& c : cases) {
        const auto out = read(std::string(c.line) + "\n");
        EXPECT_FLOAT_EQ(o_.*c.field, c.expected) << c.line;
        // The model's own console line first; the warning that follows it
        // (value given, value used) is checked with the option readers.
        if (*c.message) {
            // Stops the test on empty output, since front() on an empty vector is undefined.
            ASSERT_FALSE(out.empty()) << c.line;
            EXPECT_EQ(out.front(), c.message) << c.line;
        } else {
            EXPECT_TRUE(starting(out, "***").empty()) << c.line;
        }
    }
    // In a coupled run the messages go to the log as well.
    read("1 0 0 0 0 0 0 1 0 0 1.0 2.5 /\n", 3);
    EXPECT_TRUE(has(log(), "*** bed friction index bf > 3, reset to 1 ***"));
}

TEST_F(WaveOptions, SteeringCycleNameSwitchesModelDataOff) {
    // The 22nd value sets ikolf to 1, so a 0 after reading can come only from the name rule.
    const std::string line = "1 0 0 0 0 0 0 0 0 0 1.0 0.0 0.5 0.3 0 0 0 0 0 0 0 1 /\n";
    struct name_case {
        const char* sim;
        int ikolf;
    };
    // The names ending in 0 have "swsteer" directly before their last four characters, with or
    // without a folder, and text after blanks is not part of the name. In "swsteer.simx" five
    // characters follow it, so ikolf stays 1.
    for (const name_case c :
         {name_case{"C:\\runs\\1swsteer.sim", 0}, name_case{"runs/7swsteer.sim", 0},
          name_case{"runs/3swsteer.sim  old name", 0}, name_case{"1swsteer.sim", 0},
          // eleven characters count as twelve: "swsteer" no longer ends four before the end
          name_case{"swsteer.sim", 1}, name_case{"runs/swsteer.simx", 1}, name_case{"runs/case.sim", 1}}) {
        read(line, 1, c.sim);
        EXPECT_EQ(o_.ikolf, c.ikolf) << c.sim;
    }
}

TEST_F(WaveOptions, OptionTableEcho) {
    read("1 0 2 0 -3 1 0 1 2 1 1.0 0.25 0.5 0.3 2 0 0 1 1 0 2 1 1 0 0\n1 1\n1 2\n1 3\n0\n");
    // kout in five columns on the console, three in the log; the table
    // shows the values used, and a line what the file gave where the model
    // changed them.
    o_.kout = 1234;
    // Changing kout and imud after the read stands for corrections by the model. The values read,
    // -3 and 1, must still be known to the echo, whose "Given" line lists these two and no
    // unchanged option.
    o_.imud = 0;
    const std::vector<std::string> console{
        "iprp    icur    ibk     irs    kout     ibnd     iwet    ibf     iark    iarkr",
        "  1       0       2       0    1234       1       0       1       2       1",
        "",
        "akap    bf      ark     arkr   iwvbk    nonln    igrav   irunup  imud    iwnd",
        " 1.0000  0.2500  0.5000  0.3000   2       0       0       1       0       0",
        "",
        "isolv   ikolf   iproc   iview   iroll",
        "  2       1       1       0       0",
        "Given in the options file: kout -3, imud 1",
        ""};
    EXPECT_EQ(qel::wave_options_echo(o_, false), console);
    auto logged = console;
    // 1234 needs four characters and the log has three columns for kout, so stars fill the field.
    // The other lines are the same in both tables.
    logged[1] = "  1       0       2       0     ***       1       0       1       2       1";
    EXPECT_EQ(qel::wave_options_echo(o_, true), logged);
}

TEST_F(WaveOptions, BadInputEndsTheRunNamingFileLineAndValue) {
    const struct {
        // The two texts asking for 4001 cells or points hold no list at all, yet the limit is
        // reported and not the end of the file: the count is checked before a pair is read. Cell
        // numbers run from 1 to 50, so both 51 and 0 are refused.
        const char* text;
        const char* line;
    } cases[] = {
        {"1 !iprp\nx !ibre\n",
         "ERROR: Options file case.opt, line 2: expected an integer before !ibre, found \"x\""},
        {"abc !ark\n", "ERROR: Options file case.opt, line 1: expected a number before !ark, found \"abc\""},
        {"2 !kout\n1 1 x 2\n",
         "ERROR: Options file case.opt, line 2: expected the cell pair i j of observation cells 2 of 2, "
         "found \"x\""},
        {"1 0 0 0 2 /\n1 1\n",
         "ERROR: Options file case.opt, line 2: expected the cell pair i j of observation cells "
         "2 of 2, found the end of the file"},
        {"1 0 0 0 0 /\nx\n",
         "ERROR: Options file case.opt, line 2: expected the number of nest points, found \"x\""},
        {"4001 !kout\n",
         "ERROR: Wave option kout 4001 asks for 4001 observation cells; at most 4000 are allowed"},
        {"1 0 0 0 0 /\n4001\n",
         "ERROR: Options file case.opt: 4001 nest points asked for; at most 4000 are allowed"},
        {"1 0 0 0 1 /\n51 3\n0\n",
         "ERROR: Options file case.opt, line 2: observation cell (51, 3) lies outside the grid of 50 x 50 "
         "cells"},
        {"1 !inest\n3 0\n",
         "ERROR: Options file case.opt, line 2: nest point (3, 0) lies outside the grid of 50 x 50 "
         "cells"},
        // a word among the positional options (those after it would keep
        // their defaults unseen)
        {"1 0 x 0 0\n0\n",
         "ERROR: Options file case.opt, line 1: expected an integer for option 3 (ibre), found \"x\""},
        {"1 0 0 0 0 0 0 0 0 0 0.5 y\n0\n",
         "ERROR: Options file case.opt, line 1: expected a number for option 12 (bf), found \"y\""},
    };
    for (const auto& c : cases) {
        // A fatal read can leave o_ partly filled, so each text starts from the defaults.
        o_ = wave_options{};
        const auto out = read_fatal(c.text);
        EXPECT_TRUE(has(out, c.line)) << c.text << "\n" << last_out_;
    }
}

}  // namespace
