// The wave model's input files are read as written, or the run says how it
// took them: one row per case of the simulation, options, depth and
// spectrum files, with the message (its file and line, in the console and
// the diagnostic log, counted among the run's warnings) and what the run
// uses.
#include <gtest/gtest.h>

#include <functional>

#include "control/line_reader.hpp"
#include "control/messages.hpp"
#include "wave/sim_files.hpp"
#include "wave/wave_depth.hpp"
#include "wave/wave_options.hpp"
#include "wave/wave_spectrum.hpp"
#include "wave_fixture.hpp"

namespace {

using qel::line_reader;
using qel::wavetest::flat_depth;

// Selects the branch of WaveInputFiles::load, and so the file name the row's text is written to
// and the reader called on it.
enum class reader { options, sim, depth, spectrum, nested, setup };

// Declared ahead because run_case takes a row, while the row's check takes the fixture; the
// definition has to follow the class.
struct input_case;

// Holds what the last load produced, so that a row's check can look at it after the messages have
// been compared. One fixture object serves the whole table of a test, so whatever a row leaves in
// the members or in the folder has to be reset before the next one.
class WaveInputFiles : public qel::wavetest::wave_fixture {
protected:
    // Reads `text` with `r` as the set-up does.
    void load(reader r, const std::string& text) {
        switch (r) {
            case reader::options: {
                write("case.opt", text);
                // Both reads share this reader: the cell lists follow the options in the same
                // file, and the second call goes on from where the first stopped. The options are
                // not made fresh in this branch, so a test resets o_ before each row.
                line_reader in("case.opt");
                qel::wave_options_read(in, "case.sim", 1, o_);
                qel::wave_cell_lists_read(in, 50, 50, o_);
                break;
            }
            case reader::sim:
                write("case.sim", text);
                // A fresh sim_files brings back the default file names, so a name set by an
                // earlier row cannot pass for one read in this row.
                files_ = qel::sim_files{};
                qel::sim_read("case.sim", files_, grid_);
                break;
            case reader::depth: {
                write("case.dep", text);
                line_reader in("case.dep");
                grid_ = qel::wave_grid{};
                qel::wave_depth_read(in, "eta.in", 0, 1, grid_);
                break;
            }
            case reader::spectrum:
            case reader::nested: {
                write("case.spc", text);
                line_reader in("case.spc");
                s_ = qel::wave_spectrum_in{};
                // The arrays must be allocated before a header or a density is read into them. The
                // header comes next, as it gives the counts the density read relies on; for a
                // nested file that includes nspec_nest, passed on below.
                qel::spectrum_allocate(s_);
                if (r == reader::nested) {
                    qel::spectrum_read_nested_header(in, 0.0f, s_);
                    read_ = qel::spectrum_read_nested(in, s_.nspec_nest, false, s_);
                } else {
                    qel::spectrum_read_plain_header(in, s_);
                    read_ = qel::spectrum_read_plain(in, s_);
                }
                break;
            }
            case reader::setup:
                // Writes a complete small case first, with the options of setup_options_ and a
                // flat depth of 3 x 3 cells. A row's text then replaces case.sim alone, and an
                // empty text keeps the one written here.
                write_case(setup_options_, flat_depth(3, 3, 10.0f, 2.0f));
                if (!text.empty()) write("case.sim", text);
                wm_ = qel::wave_model{};
                // Runs the model itself, because exclusive options and missing structure files are
                // dealt with in the set-up and not by the readers used above.
                qel::wave_model_run(rc_, wm_);
                break;
        }
    }

public:
    // Runs a row: the message it gives (or none) and what the run uses.
    void run_case(const input_case& c);
    // Gives the checks read access to the model of the base fixture, which a set-up row has just
    // run.
    const qel::wave_model& model() const { return wm_; }

    // These are public because the checks are lambdas inside the test bodies. Those bodies belong
    // to classes derived from this one, and C++ does not let them reach protected members through
    // a plain WaveInputFiles reference.
    qel::wave_options o_;
    qel::sim_files files_;
    qel::wave_grid grid_;
    qel::wave_spectrum_in s_;
    qel::spec_read read_ = qel::spec_read::ok;
    // the options of a set-up row (breaking formula 2, which the model runs)
    std::string setup_options_ = "1 0 0 0 0 0 0 0 0 0 1.0 0.0 0.5 0.3 2 /\n0\n";
};

// One row of a table. The last three members have defaults, so a row can end after its message; a
// row that expects no message gives an empty list, which run_case takes as a demand for silence
// and not as "not checked".
struct input_case {
    const char* name;
    reader r;
    std::string text;
    std::vector<std::string> message;  // consecutive lines, console and log; none: no message at all
    // True when the read must end the run: run_case then captures through fatal_console. The fatal
    // rows carry no check, since the run has no result to look at.
    bool fatal = false;
    std::function<void(WaveInputFiles&)> check = {};  // what the run uses
    // Null means that the folder holds no std.dat during the row, not that an earlier one stays.
    const char* std_dat = nullptr;                    // "std.dat" in the working folder
};

// Twenty-five positional options: the wave beach's, with `akap` in place.
std::string positional(const std::string& akap = "0.0", const std::string& tail = "") {
    // akap is the 11th value and tail goes right before the line end, so a row can change the
    // value, add a 26th one or append a remark without touching the rest of the line.
    return "0 0 1 1 0 0 0 0 0 0 " + akap + " 0.0 0.5 0.3 2 0 0 0 0 0 0 1 1 0 0" + tail + "\n0\n";
}

// The messages are compared letter for letter, so these shared texts must follow the program's
// wording exactly. The two option lists are not the same: the keyword list also has !free and
// !inest, and it spells !irunu where the order line has irunup.
const std::string order =
    "  The options in their order: iprp icur ibre irs kout ibnd iwet ibf iark iarkr akap bf ark arkr iwvb "
    "nonln igrav irunup imud iwnd isolv ikolf iproc iview iroll";
const std::string keywords =
    "  Keywords: !free !iprp !icur !ibre !irs !kout !inest !ibnd !iwet !ibf !iark !iarkr !akap !bf !ark "
    "!arkr !iwvb !nonln !igrav !irunu !imud !iwnd !isolv !ikolf !iproc !iview !iroll";
const std::string sim_keywords =
    "  Keywords (columns 1 to 6, upper case, the file name from column 7): OPTS DEP CURR SPEC2 SPEC WAVE "
    "OBSE SELHT NEST BREAK RADS STRUC SUR ETA MUD FRIC FREF BREF WIND KOLF";
// Ends the messages about a wrong count where later values would move up, as in a depth row or a
// frequency line.
const std::string shifts = "  A value too many or too few shifts every value after it";

// Clears the folder, loads the row under capture, then compares console, log and warning count
// before running the check. The expectations do not stop at a failure, so a wrong message still
// lets the check report what was read.
void WaveInputFiles::run_case(const input_case& c) {
    SCOPED_TRACE(c.name);
    // A std.dat left by an earlier row would override the options of this one, so it goes first
    // and is written again just for rows that bring their own.
    std::filesystem::remove("std.dat");
    if (c.std_dat) write("std.dat", c.std_dat);
    // The log is removed so that the lines compared below come from this row and not from an
    // earlier one with the same message.
    std::filesystem::remove("QEL_DIAG.txt");
    // The counter runs on through the whole test program, so the row is judged by the difference
    // and not by the total.
    const long warnings_before = qel::diag_warning_count();
    const auto attempt = [&] { load(c.r, c.text); };
    const auto out = c.fatal ? fatal_console(attempt) : console(attempt);
    const long warned = qel::diag_warning_count() - warnings_before;
    if (c.message.empty()) {
        EXPECT_TRUE(starting(out, "WARNING").empty()) << last_out_;
        EXPECT_TRUE(starting(out, "ERROR").empty()) << last_out_;
        EXPECT_EQ(warned, 0);
    } else {
        // Takes as many lines as the message has, starting at its first one. Other output before
        // or after is allowed, but a line missing, added or changed inside the message fails.
        EXPECT_EQ(block(out, c.message.front(), c.message.size()), c.message) << last_out_;
        EXPECT_EQ(block(log(), c.message.front(), c.message.size()), c.message);
        // A warning is counted for the end of the run; an error ends it.
        EXPECT_EQ(warned, c.message.front().starts_with("WARNING") ? 1 : 0);
    }
    if (c.check) c.check(*this);
}

TEST_F(WaveInputFiles, OptionsFileIsReadAsWrittenOrNamed) {
    const input_case cases[] = {
        {"positional_line_one_value_short",
         reader::options,
         "0 0 1 1 0 0 0 0 0 0 0.0 0.0 0.5 0.3 2 0 0 0 0 0 0 1 1 0\n0\n",
         {"ERROR: Options file case.opt, line 1: the positional form takes 25 options, the line holds 24",
          order, "  End the line with \" /\" to give the first 24 only, the others keeping their defaults"},
         true},
        {"positional_line_one_value_too_many",
         reader::options,
         positional("0.0", " 7"),
         {"ERROR: Options file case.opt, line 1: the positional form takes 25 options, the line holds 26",
          order, "  Left over after iroll: \"7\""},
         true},
        {"positional_line_ended_by_a_slash",
         reader::options,
         "1 0 2 0 3 /\n2 2\n3 3\n1 2\n0\n",
         {},
         false,
         [](WaveInputFiles& t) {
             // The slash ends the list after five values: iprp, icur, ibre, irs and kout are
             // given, and the other twenty keep their defaults.
             const auto& o = t.o_;
             EXPECT_EQ(o.iprp, 1);
             EXPECT_EQ(o.ibre, 2);
             EXPECT_EQ(o.kout, 3);
             // kout = 3 makes the reader take the next three lines, 2 2, 3 3 and 1 2, as
             // observation cells.
             EXPECT_EQ(o.obs_cells.size(), 3u);
             EXPECT_FLOAT_EQ(o.akap, 1.0f);  // the default
             EXPECT_EQ(o.ikolf, 0);
         }},
        {"positional_line_with_a_remark_after_column_80",
         reader::options,
         positional("0.0", std::string(30, ' ') + "! the wave beach"),
         {},
         false,
         [](WaveInputFiles& t) {
             // The 25 values fill 57 columns and 30 blanks follow, so the "!" stands in column 88,
             // past the 80 that decide the form. ikolf is the 22nd value and iwvb the 15th; both
             // being right shows that nothing shifted.
             EXPECT_EQ(t.o_.ikolf, 1);
             EXPECT_EQ(t.o_.iwvb, 2);
         }},
        {"positional_line_with_a_remark_before_column_80",
         reader::options,
         positional("0.0", "   ! the wave beach"),
         {"WARNING: Options file case.opt, line 1: the line holds no keyword; the options end on the line "
          "before",
          "  Line 1: 0 0 1 1 0 0 0 0 0 0 0.0 0.0 0.5 0.3 2 0 0 0 0 0 0 1 1 0 0   ! the wave beach",
          "  It and the lines after it are not read (each option line is \"value !keyword\")",
          "  A \"!\" in columns 1 to 80 of line 1 makes the file one of the keyword form: a remark after the "
          "25 "
          "positional options begins after column 80"},
         false,
         [](WaveInputFiles& t) {
             EXPECT_TRUE(t.o_.keyword_form);
             EXPECT_EQ(t.o_.ikolf, 0);  // every option keeps its default
         }},
        {"keyword_misspelt_reading_goes_on",
         reader::options,
         "0.8 !akr\n1 !ikolf\n",
         {"WARNING: Keyword !akr of options file case.opt not recognised; the line is ignored", keywords,
          "  Line 1 of case.opt"},
         false,
         [](WaveInputFiles& t) {
             // The line after the misspelt one is still read, while ark stays at its default 0.5:
             // the 0.8 given with !akr is not matched to the nearest name.
             EXPECT_EQ(t.o_.ikolf, 1);
             EXPECT_FLOAT_EQ(t.o_.ark, 0.5f);
         }},
        {"keyword_section_ends_at_a_line_without_keyword",
         reader::options,
         "1 !iprp\nplain text\n2 !ibre\n",
         {"WARNING: Options file case.opt, line 2: the line holds no keyword; the options end on the line "
          "before",
          "  Line 2: plain text",
          "  It and the lines after it are not read (each option line is \"value !keyword\")"},
         false,
         [](WaveInputFiles& t) { EXPECT_EQ(t.o_.ibre, 0); }},
        {"keyword_line_of_two_values",
         reader::options,
         "0.8 0.9 !ark\n",
         {"ERROR: Options file case.opt, line 1: \"0.9\" stands between the value 0.8 and its keyword !ark "
          "(one "
          "value per line)"},
         true},
        {"keyword_cell_list_one_pair_too_many",
         reader::options,
         "3 !kout\n10 20 11 20 12 20 13 20\n",
         {"ERROR: Options file case.opt, line 2: \"13 20\" is left over after the 3 observation cells (one "
          "pair "
          "i j each)"},
         true},
        {"positional_cell_line_of_three_values",
         reader::options,
         "1 0 0 0 1 /\n2 2 5\n0\n",
         {"ERROR: Options file case.opt, line 2: \"5\" is left over after the cell pair i j of observation "
          "cells "
          "1 of 1 (one pair per line)"},
         true},
    };
    for (const auto& c : cases) {
        // Without fresh options a value or cell list read by an earlier row could satisfy, or
        // spoil, the defaults this row checks.
        o_ = qel::wave_options{};
        run_case(c);
    }
}

// The messages give the value read, the value used and the line it came from, which can be a line
// of std.dat. For bf the outcome depends on ibf: 2.5 becomes 1.0 with ibf 1, but 0 with ibf 0,
// where the message names the least coefficient 0.001 as the one that acts.
TEST_F(WaveInputFiles, ResetOptionsAreNamedWithTheValueUsed) {
    const input_case cases[] = {
        {"akap_above_its_limit",
         reader::options,
         positional("6.0"),
         {"WARNING: Wave option akap 6.0 is above its limit of 4.0", "  Using 4.0", "  Line 1 of case.opt"},
         false,
         [](WaveInputFiles& t) { EXPECT_FLOAT_EQ(t.o_.akap, 4.0f); }},
        {"ark_above_its_limit",
         reader::options,
         "1 !iark\n1.5 !ark\n",
         {"WARNING: Wave option ark 1.5 is above its limit of 1.0", "  Using 1.0", "  Line 2 of case.opt"},
         false,
         [](WaveInputFiles& t) { EXPECT_FLOAT_EQ(t.o_.ark, 1.0f); }},
        {"arkr_above_its_limit",
         reader::options,
         "1.5 !arkr\n",
         {"WARNING: Wave option arkr 1.5 is above its limit of 1.0", "  Using 1.0", "  Line 1 of case.opt"},
         false,
         [](WaveInputFiles& t) { EXPECT_FLOAT_EQ(t.o_.arkr, 1.0f); }},
        {"bf_above_its_limit",
         reader::options,
         "1 !ibf\n2.5 !bf\n",
         {"WARNING: Wave option bf 2.5 is above its limit of 1.0", "  Using 1.0", "  Line 2 of case.opt"},
         false,
         [](WaveInputFiles& t) { EXPECT_FLOAT_EQ(t.o_.bf, 1.0f); }},
        {"bf_above_its_limit_without_friction",
         reader::options,
         "2.5 !bf\n",
         {"WARNING: Wave option bf 2.5 is above its limit of 1.0",
          "  Using 0.001, the least friction coefficient, which acts in every cell (ibf 0 gives no other)",
          "  Line 1 of case.opt"},
         false,
         [](WaveInputFiles& t) { EXPECT_FLOAT_EQ(t.o_.bf, 0.0f); }},
        {"bf_without_friction",
         reader::options,
         "0.7 !bf\n",
         {"WARNING: Wave option bf 0.7 is not used",
          "  Using 0.001, the least friction coefficient, which acts in every cell (ibf 0 gives no other)",
          "  Line 1 of case.opt"},
         false,
         [](WaveInputFiles& t) { EXPECT_FLOAT_EQ(t.o_.bf, 0.0f); }},
        {"ibre_raised_by_std_dat",
         reader::options,
         "0 !ibre\n",
         {"WARNING: Wave option ibre 0 is raised to the dissipation index 2 of std.dat in the working folder",
          "  Using 2", "  Line 1 of case.opt"},
         false,
         [](WaveInputFiles& t) { EXPECT_EQ(t.o_.ibre, 2); },
         "9 9 2 9 0 9 0 0 0 0 1.0 0.0 0.5 0.3 0 0 0 0 0 0 0 0 1 0 0\n"},
        {"akap_of_std_dat_above_its_limit",
         reader::options,
         "1 !iprp\n",
         {"WARNING: Wave option akap 5.0 is above its limit of 4.0", "  Using 4.0",
          "  Line 1 of std.dat, the override file of the working folder"},
         false,
         [](WaveInputFiles& t) { EXPECT_FLOAT_EQ(t.o_.akap, 4.0f); },
         "9 9 0 9 0 9 0 0 0 0 5.0 0.0 0.5 0.3 0 0 0 0 0 0 0 0 1 0 0\n"},
    };
    for (const auto& c : cases) {
        o_ = qel::wave_options{};
        run_case(c);
    }
    // Options that exclude each other, resolved by the set-up.
    const input_case set_up[] = {
        {"iprp_2_with_iview_2",
         reader::setup,
         "",
         {"WARNING: Wave option iprp 2 and iview 2 exclude each other", "  Using iprp 0",
          "  Line 1 of case.opt"},
         false,
         [](WaveInputFiles& t) {
             // With iview 2 it is iprp that gives way and falls to 0; in the next row, with iview
             // 1, iprp 2 stays and iview falls to 0. The winner thus depends on the value of
             // iview, and both options are checked to pin that down.
             EXPECT_EQ(t.model().opts.iprp, 0);
             EXPECT_EQ(t.model().opts.iview, 2);
         }},
        {"iview_1_with_iprp_2",
         reader::setup,
         "",
         {"WARNING: Wave option iview 1 and iprp 2 exclude each other", "  Using iview 0",
          "  Line 1 of case.opt"},
         false,
         [](WaveInputFiles& t) {
             EXPECT_EQ(t.model().opts.iprp, 2);
             EXPECT_EQ(t.model().opts.iview, 0);
         }},
        {"iview_1_with_iprp_1",
         reader::setup,
         "",
         {"WARNING: Wave option iview 1 is not used: iprp 1 and no second spectrum file in use (SPEC2 "
          "wave.spc, read with iview 2)",
          "  Using iview 0", "  Line 1 of case.opt"},
         false,
         [](WaveInputFiles& t) { EXPECT_EQ(t.model().opts.iview, 0); }},
    };
    // Matched by position with the rows of set_up. The first value of a line is iprp and the 24th
    // is iview: 2 and 2, 2 and 1, 1 and 1.
    const char* set_up_options[] = {"2 0 0 0 0 0 0 0 0 0 1.0 0.0 0.5 0.3 2 0 0 0 0 0 0 0 1 2 0\n0\n",
                                    "2 0 0 0 0 0 0 0 0 0 1.0 0.0 0.5 0.3 2 0 0 0 0 0 0 0 1 1 0\n0\n",
                                    "1 0 0 0 0 0 0 0 0 0 1.0 0.0 0.5 0.3 2 0 0 0 0 0 0 0 1 1 0\n0\n"};
    for (int k = 0; k < 3; ++k) {
        // Has to be set before run_case, because load writes it into case.opt. The row's own text
        // cannot carry it: for a set-up row that text stands for case.sim.
        setup_options_ = set_up_options[k];
        run_case(set_up[k]);
    }

    // The model's own console line stays, before the warning.
    std::filesystem::remove("std.dat");
    o_ = qel::wave_options{};
    // load is called directly because run_case finds its block wherever it starts, while here the
    // position counts: the model's line must be the very first of the output.
    const auto out = console([&] { load(reader::options, positional("6.0")); });
    // front() of an empty vector is undefined, so the test stops here if nothing was printed.
    ASSERT_FALSE(out.empty());
    EXPECT_EQ(out.front(), "*** diffraction coef akap > 4, reset to 4 ***");
}

TEST_F(WaveInputFiles, SimulationFileLinesAreReadOrNamed) {
    const std::string head = "QEL       0 0 0\n";
    const input_case cases[] = {
        {"keyword_not_known",
         reader::sim,
         head + "OPTS  case.opt\nRAD   my_rads.dat\n",
         {"WARNING: Simulation file case.sim, line 3: keyword RAD not recognised; the line is ignored",
          sim_keywords},
         false,
         [](WaveInputFiles& t) {
             // RAD is not taken as a short form of RADS: the default name stays, and the OPTS line
             // before it keeps its effect.
             EXPECT_EQ(t.files_.rads_file, "radstress");
             EXPECT_EQ(t.files_.opts_file, "case.opt");
         }},
        {"blank_lines_pass",
         reader::sim,
         head + "\nOPTS  case.opt\n   \n",
         {},
         false,
         [](WaveInputFiles& t) { EXPECT_EQ(t.files_.opts_file, "case.opt"); }},
        {"header_word_in_lower_case",
         reader::sim,
         "qel       0 0 0\nDEP   a.dep\n",
         {"ERROR: Simulation file case.sim, line 1: the header word qel is not one the wave model takes",
          "  Line 1: qel       0 0 0",
          "  Columns 1 to 10 hold QEL, KIVOR or RONDEL (upper case, more letters may follow), then x0 y0 "
          "azimuth from column 11"},
         true},
        {"header_word_missing",
         reader::sim,
         "          0 0 0\nDEP   a.dep\n",
         {"ERROR: Simulation file case.sim, line 1: no header word in columns 1 to 10"},
         true},
        {"first_line_without_its_numbers",
         reader::sim,
         "QEL       0 0\nDEP   a.dep\n",
         {"WARNING: Simulation file case.sim, line 1: found 2 of the numbers x0 y0 azimuth in columns 11 to "
          "90",
          "  Line 1: QEL       0 0",
          "  Its keyword lines are not read: every file takes its default name (options.std, dep.in, "
          "spec.in, "
          "...) in the working folder"},
         false,
         [](WaveInputFiles& t) { EXPECT_EQ(t.files_.dep_file, "dep.in"); }},
        {"structure_file_missing",
         reader::setup,
         head + "OPTS  case.opt\nDEP   case.dep\nSPEC  case.spc\nSTRUC none.str\n",
         {"WARNING: The structure file none.str does not exist", "  Named on line 5 of case.sim (STRUC)",
          "  The run has no structure cells"},
         false,
         [](WaveInputFiles& t) {
             // The run goes on without structures, and looking for the file must not create an
             // empty one under its name. The next row leaves STRUC out and expects silence: a
             // missing file is reported when the user named it, not when the default name is
             // absent.
             EXPECT_TRUE(t.model().structs.features.empty());
             EXPECT_FALSE(std::filesystem::exists("none.str"));
         }},
        {"structure_file_default_missing",
         reader::setup,
         head + "OPTS  case.opt\nDEP   case.dep\nSPEC  case.spc\n",
         {}},
    };
    // No reset is needed between these rows, as load starts the sim and set-up branches with fresh
    // objects.
    for (const auto& c : cases) run_case(c);
}

TEST_F(WaveInputFiles, DepthFileHoldsTheValuesItsHeaderGives) {
    const input_case cases[] = {
        {"decimal_comma",
         reader::depth,
         "4 3 1.0\n1 2 3 4\n1 19,5 3\n1 2 3 4\n",
         {"ERROR: Depth file case.dep, line 3: found \"19,5\": a comma separates two values, it is no "
          "decimal "
          "point (in the depths of row j = 2)"},
         true},
        {"row_one_value_too_many",
         reader::depth,
         "3 3 1.0\n1 1 1\n1 1 1 1\n1 1 1\n",
         {"ERROR: Depth file case.dep, line 3: \"1\" is left over after the 3 depths of row j = 2",
          "  They are read from line 3; each starts on a new line and ends its last line", shifts},
         true},
        {"row_one_value_short",
         reader::depth,
         "3 3 1.0\n1 1\n2 2 2\n3 3 3\n",
         {"ERROR: Depth file case.dep, line 3: \"2 2\" is left over after the 3 depths of row j = 3",
          "  They are read from lines 2 to 3; each starts on a new line and ends its last line", shifts},
         true},
        {"one_row_more_than_the_header",
         reader::depth,
         "3 3 1.0\n1 1 1\n1 1 1\n1 1 1\n4 4 4\n",
         {"ERROR: Depth file case.dep, line 5: the file holds more than its header gives",
          "  Header: ni = 3, nj = 3 rows of depths, read to line 4", "  Line 5: 4 4 4"},
         true},
        {"header_value_left_over",
         reader::depth,
         "3 3 1.0 0 7\n1 1 1\n1 1 1\n1 1 1\n",
         {"ERROR: Depth file case.dep, line 1: \"7\" is left over after ni nj dx dy"},
         true},
        {"cell_size_list_one_value_too_many",
         reader::depth,
         "3 3 1.0 999\n1 1 1\n1 1 1\n1 1 1\n1 2 3 4\n5 6 7\n",
         {"ERROR: Depth file case.dep, line 5: \"4\" is left over after the 3 cell sizes dx (the header's dy "
          "999 "
          "asks for the lists of dx and dy)"},
         true},
        {"row_over_two_lines",
         reader::depth,
         "3 3 1.0\n1 2\n3\n4 5 6\n7 8 9\n\n",
         {},
         false,
         [](WaveInputFiles& t) {
             EXPECT_FLOAT_EQ(t.grid_.depth_in(3, 3), 3.0f);
             EXPECT_FLOAT_EQ(t.grid_.depth_in(1, 1), 7.0f);
         }},
        {"values_separated_by_commas",
         reader::depth,
         "3 3 1.0\n1,2,3\n4, 5, 6\n7,8,9\n",
         {},
         false,
         [](WaveInputFiles& t) {
             // The first index is the column i and the second the row j: the 2 stands in the top
             // line, j = 3, and the 6 ends the middle one, j = 2.
             EXPECT_FLOAT_EQ(t.grid_.depth_in(2, 3), 2.0f);
             EXPECT_FLOAT_EQ(t.grid_.depth_in(3, 2), 6.0f);
         }},
    };
    for (const auto& c : cases) run_case(c);
}

TEST_F(WaveInputFiles, SpectrumFileHoldsTheValuesOfASea) {
    const std::string head = "2 3\n0.1 0.2\n";
    const input_case cases[] = {
        {"negative_energy_density",
         reader::spectrum,
         head + "1 0 0 0.1 0\n1 1 1\n1 -0.5 1\n",
         {"ERROR: The spectrum file case.spc, line 5: the energy density -0.5 of record id 1 at frequency 2 "
          "(0.2 Hz), direction bin 2 is below 0",
          "  Its header is on line 3; energy densities (m2/(Hz rad)) are 0 or above"},
         true},
        {"negative_density_of_a_nested_spectrum",
         reader::nested,
         "2 3 1 0.0\n0.1 0.2\n7 0 0 0.1 0 0 0 0\n1 1 -2\n1 1 1\n",
         {"ERROR: The spectrum file case.spc, line 4: the energy density -2.0 of spectrum 1 of record id 7 "
          "at "
          "frequency 1 (0.1 Hz), direction bin 3 is below 0",
          "  Its header is on line 3; energy densities (m2/(Hz rad)) are 0 or above"},
         true},
        {"frequency_line_one_value_too_many",
         reader::spectrum,
         "2 3\n0.1 0.2 0.3\n1 0 0 0.1 0\n1 1 1\n1 1 1\n",
         {"ERROR: The spectrum file case.spc, line 2: \"0.3\" is left over after the 2 frequencies of its "
          "header",
          shifts},
         true},
        {"header_nf_nd_one_value_too_many",
         reader::spectrum,
         "2 3 1\n0.1 0.2\n",
         {"ERROR: The spectrum file case.spc, line 1: \"1\" is left over after the header nf nd", shifts},
         true},
        {"record_header_one_value_too_many",
         reader::spectrum,
         head + "1 0 0 0.1 0 9\n1 1 1\n1 1 1\n",
         {"ERROR: The spectrum file case.spc, line 3: \"9\" is left over after the record header id "
          "wind_speed "
          "wind_dir peak_freq water_level",
          shifts},
         true},
        {"nested_header_line_one_value_too_many",
         reader::nested,
         "2 3 1 0.0\n0.1 0.2\n7 0 0 0.1 0 0 0 0 5\n1 1 1\n1 1 1\n",
         {"ERROR: The spectrum file case.spc, line 3: \"5\" is left over after the spectrum header id "
          "wind_speed wind_dir peak_freq water_level x y h",
          shifts},
         true},
        {"densities_one_value_too_many",
         reader::spectrum,
         head + "1 0 0 0.1 0\n1 1 1\n1 1 1 1\n",
         {"ERROR: The spectrum file case.spc, line 5: \"1\" is left over after the 2 x 3 densities of record "
          "id 1",
          shifts},
         true},
        {"decimal_comma_in_the_densities",
         reader::spectrum,
         head + "1 0 0 0.1 0\n1 1 1\n1 0,5 1\n",
         {"ERROR: The spectrum file case.spc, line 5: found \"0,5\": a comma separates two values, it is no "
          "decimal point (in the 2 x 3 densities of record id 1)"},
         true},
        {"record_as_written",
         reader::spectrum,
         head + "1 0 0 0.1 0\n0 1 0\n0 2.5 0\n",
         {},
         false,
         [](WaveInputFiles& t) {
             // The direction bin is the first index and the frequency the second, though the file
             // has one line per frequency. The values are placed off the diagonal so that swapped
             // indices would show: spec(1, 2) must be 0 where spec(2, 1) is 1.
             EXPECT_FLOAT_EQ(t.s_.spec(2, 1), 1.0f);
             EXPECT_FLOAT_EQ(t.s_.spec(2, 2), 2.5f);
             EXPECT_FLOAT_EQ(t.s_.spec(1, 2), 0.0f);
         }},
    };
    // load makes and allocates a new spectrum for each row, so densities of an earlier row cannot
    // remain in the arrays compared here.
    for (const auto& c : cases) run_case(c);
}

}  // namespace
