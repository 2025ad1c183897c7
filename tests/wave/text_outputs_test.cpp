// The gridded text outputs of a record: record headers, blocks in the input
// grid's order, formats, the files each option opens and their failures.
#include "wave/text_outputs.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "control/fatal.hpp"
#include "control/temp_names.hpp"
#include "record_pass_fixture.hpp"
#include "wave/kolf_out.hpp"

namespace qel::wavetest {
namespace {

// Checks the text files a wave run writes for each record, by comparing their lines with expected
// strings. The fixture fills a small grid with heights that reveal the cell they came from, then
// opens the outputs and writes the forcing and the field blocks in that order. The options decide
// which files appear, and the blocks come out in the rows of the input grid however the
// computation was turned. Other tests drive the single text file directly, to check how it is
// replaced or continued, and compare the forcing with the model-data values.
TEST(wave_text_headers, record_ids_are_written_in_their_columns) {
    struct id_case {
        int date, index;
        const char* field;
        const char* part;
    };
    // With a date the id takes 13 columns in both headers. The closing 0 of 20130 shows before the
    // index 52012 but gives way to a blank before 512. Without a date the index stands alone, 8
    // columns wide in the field header and 9 in the part header.
    for (const id_case c :
         {id_case{20130, 52012, "   2013052012", "   2013052012"},
          id_case{20130, 512, "   2013   512", "   2013   512"}, id_case{0, 12, "      12", "       12"}}) {
        EXPECT_EQ(wave_field_header(c.date, c.index), c.field) << c.index;
        EXPECT_EQ(wave_part_header(c.date, c.index, 0, 0), c.part) << c.index;
    }
    // With 1 as the third argument the header is no longer the record id but just the last
    // argument.
    EXPECT_EQ(wave_part_header(20130, 512, 1, 4), " 4");
}

// grid() fills the model state and open_and_write() sends it through the writer, so a test sets
// its options between the two. The fields are filled directly and no wave computation runs.
class text_outputs_test : public record_pass_fixture {
protected:
    // A 3 x 2 input grid (refused at set-up, but the writer takes it)
    // computed in orientation imod; computational cell (i, j) holds
    // height i + j / 10.
    void grid(int imod, float depth = 5.0f) {
        make_grid(
            3, 2, [depth](int, int) { return depth; }, 10.0f, imod);
        wm_.grid.depth_max = depth;
        wave_fields& f = wm_.solver.fields;
        // The bounds are those of the computational grid, which is 2 x 3 when imod is 1. Cell (2,
        // 3) then gets 2 + 0.3 = 2.3, so a printed height tells which cell it was read from.
        for (int j = 1; j <= wm_.grid.nj; ++j)
            for (int i = 1; i <= wm_.grid.ni; ++i) {
                f.wave_height(i, j) = static_cast<float>(i) + 0.1f * static_cast<float>(j);
                f.wave_period(i, j) = 8.0f;
                f.wave_dir(i, j) = 5.0f;
            }
        wm_.state.wave_index = 7;
    }
    // The outputs must be open before anything is written. wave_adjust_directions is not called
    // here, so the 5.0 set in grid() is printed unchanged even on a turned grid.
    void open_and_write() {
        console([&] {
            wave_open_field_outputs(wm_, 1);
            wave_write_field_forcing(wm_);
            wave_write_field_blocks(wm_);
        });
    }
};

TEST_F(text_outputs_test, a_quarter_turned_record_is_written_in_input_rows) {
    grid(1);
    wm_.opts.ibre = 1;
    open_and_write();
    const auto lines = file_lines("wavfld");
    // Eight lines are the grid line, the record id and two rows each of height, period and
    // direction. The grid line gives the input size 3 x 2, not the turned 2 x 3.
    ASSERT_EQ(lines.size(), 8u);
    EXPECT_EQ(lines[0], " 3 2 10.0");
    EXPECT_EQ(lines[1], "       7");
    // input row J = 2 holds computational cells (2, 3), (2, 2), (2, 1)
    EXPECT_EQ(lines[2], "  2.300  2.200  2.100");
    EXPECT_EQ(lines[3], "  1.300  1.200  1.100");
    EXPECT_EQ(lines[4], "  8.0  8.0  8.0");
    EXPECT_EQ(lines[6], "   5.0   5.0   5.0");
    const auto brk = file_lines("break");
    ASSERT_EQ(brk.size(), 4u);
    EXPECT_EQ(brk[2], "    0    0    0");
}

TEST_F(text_outputs_test, formats_overflow_and_the_period_of_a_shallow_grid) {
    grid(0, 0.5f);
    wave_fields& f = wm_.solver.fields;
    // 12345.000 needs nine characters in a field of seven, so the whole field is filled with stars
    // and the columns after it stay in place. Cell (1, 2) comes first because the highest row is
    // written first.
    f.wave_height(1, 2) = 12345.0f;
    f.wave_period(1, 2) = 7.25f;
    // This opens total.wav, which keeps one decimal for the period (7.25 becomes 7.2) while wavfld
    // goes to three on the shallow grid.
    wm_.opts.iwet = -2;
    open_and_write();
    const auto w = file_lines("wavfld");
    EXPECT_EQ(w[2], "*******  2.200  3.200");
    EXPECT_EQ(w[4], "  7.250  8.000  8.000");
    const auto t = file_lines("total.wav");
    EXPECT_EQ(t[4], "  7.2  8.0  8.0");
}

TEST_F(text_outputs_test, rows_longer_than_16_values_go_on_over_lines) {
    make_grid(20, 1, [](int, int) { return 5.0f; });
    wm_.grid.depth_max = 5.0f;
    open_and_write();
    const auto w = file_lines("wavfld");
    // The single row of 20 values breaks into lines of 16 and 4, so three blocks of two lines
    // follow the two header lines. Each height is 7 characters wide.
    ASSERT_EQ(w.size(), 8u);
    EXPECT_EQ(w[2].size(), 16u * 7u);
    EXPECT_EQ(w[3].size(), 4u * 7u);
}

TEST_F(text_outputs_test, iwet_chooses_the_partition_files) {
    struct wet_case {
        int iwet;
        bool total, swell;
    };
    for (const wet_case c : {wet_case{-2, true, false}, wet_case{-1, false, true}, wet_case{-3, true, true},
                             wet_case{0, false, false}, wet_case{2, false, false}}) {
        // Leftovers must go before each case, not only for the existence checks: a swell.wav
        // already present would switch iwet to -3, as the next test shows.
        for (const char* n : {"total.wav", "swell.wav", "sea.wav"}) fs::remove(n);
        grid(0);
        wm_.opts.iwet = c.iwet;
        open_and_write();
        // Assigning an empty set of outputs lets go of this case's files before they are looked at
        // and before the next case removes them.
        wm_.outs = wave_text_outputs{};
        EXPECT_EQ(fs::exists("total.wav"), c.total) << c.iwet;
        EXPECT_EQ(fs::exists("swell.wav"), c.swell) << c.iwet;
        EXPECT_EQ(fs::exists("sea.wav"), c.swell) << c.iwet;
        if (c.total) {
            EXPECT_EQ(file_lines("total.wav")[1], "        7");
        }
    }
}

// An existing swell.wav acts as a request for all partitions: iwet becomes -3, the change is
// logged, and the old content is replaced by a new header.
TEST_F(text_outputs_test, a_swell_file_of_an_earlier_run_writes_all_partitions) {
    write("swell.wav", "old\n");
    grid(0);
    open_and_write();
    EXPECT_EQ(wm_.opts.iwet, -3);
    EXPECT_TRUE(fs::exists("total.wav"));
    EXPECT_EQ(file_lines("swell.wav")[0], " 3 2 10.0");
    bool logged = false;
    for (const auto& l : log()) logged = logged || l.find("iwet = -3") != std::string::npos;
    EXPECT_TRUE(logged);
}

TEST_F(text_outputs_test, a_direction_without_value_is_written_as_minus_99_9) {
    grid(1);
    wm_.solver.fields.wave_dir.fill(-999.0f);
    wm_.opts.iview = 0;
    console([&] { wave_open_field_outputs(wm_, 1); });
    // The steps are called one by one because the adjustment must come after the fields are filled
    // and before the blocks are written. The marker -999 has to pass through it as a missing
    // value, also on a turned grid, and is then written as -99.9.
    wave_adjust_directions(wm_);
    wave_write_field_blocks(wm_);
    EXPECT_EQ(file_lines("wavfld")[6], " -99.9 -99.9 -99.9");
}

TEST_F(text_outputs_test, radiation_stress_is_written_on_the_input_axes_unless_kout_is_negative) {
    struct rs_case {
        int kout;
        bool written;
    };
    for (const rs_case c : {rs_case{0, true}, rs_case{-2, false}}) {
        fs::remove("radstress");
        grid(2);
        wm_.opts.irs = 1;
        wm_.opts.kout = c.kout;
        // Under the half turn of imod 2 both axes point the other way, so (1, -2) is written as
        // (-1, 2), one x y pair for each of the three cells in a row.
        wm_.solver.fields.rs_grad_x.fill(1.0f);
        wm_.solver.fields.rs_grad_y.fill(-2.0f);
        open_and_write();
        wm_.outs = wave_text_outputs{};
        ASSERT_EQ(fs::exists("radstress"), c.written) << c.kout;
        if (c.written) {
            EXPECT_EQ(file_lines("radstress")[2], " -1.0 2.0 -1.0 2.0 -1.0 2.0");
        }
    }
}

// Every option that would open a file is switched on, so the absence of all seven shows that ikolf
// = 1 overrides them.
TEST_F(text_outputs_test, model_data_output_opens_no_field_file) {
    grid(0);
    wm_.opts.ikolf = 1;
    wm_.opts.ibre = 1;
    wm_.opts.irs = 2;
    wm_.opts.iwet = -3;
    open_and_write();
    for (const char* n : {"wavfld", "break", "radstress", "total.wav", "swell.wav", "sea.wav", "setup.wav"})
        EXPECT_FALSE(fs::exists(n)) << n;
}

TEST_F(text_outputs_test, a_file_replaced_keeps_its_old_content_until_the_new_header_is_written) {
    write("wavfld", "old\n");
    grid(0);
    wave_text_file f;
    // New text is gathered under a temporary name beside the target, so wavfld still reads \"old\"
    // after create(). Only after commit() does the new text stand under the final name, and the
    // temporary file is gone.
    f.create("wavfld");
    EXPECT_EQ(file_lines("wavfld"), std::vector<std::string>{"old"});
    f.line("new");
    f.commit();
    f.close();
    EXPECT_EQ(file_lines("wavfld"), std::vector<std::string>{"new"});
    EXPECT_FALSE(fs::exists(temp_name_beside(std::string("wavfld"), "part")));
}

// A kill inside the write of a record can leave a file ending part-way
// through a line; a run that goes on with the file continues from its last
// line end.
TEST_F(text_outputs_test, a_file_continued_after_a_record_cut_inside_a_line_goes_on_from_its_last_line_end) {
    grid(0);
    // Three endings are tried: a part of a line, which is dropped, a clean line end, where nothing
    // is lost, and an extra empty line, which is complete and therefore kept.
    for (const char* cut : {"   1.2", "", "\n"}) {
        write("sea.wav", std::string("3 2 10.0\n 1\n   0.500   0.600\n") + cut);
        wave_text_file f;
        f.append("sea.wav");
        f.line(" 2");
        f.close();
        const std::vector<std::string> want =
            std::string(cut) == "\n" ? std::vector<std::string>{"3 2 10.0", " 1", "   0.500   0.600", "", " 2"}
                                     : std::vector<std::string>{"3 2 10.0", " 1", "   0.500   0.600", " 2"};
        EXPECT_EQ(file_lines("sea.wav"), want) << cut;
    }
}

TEST_F(text_outputs_test, a_file_that_cannot_be_written_ends_the_run_naming_it) {
    grid(0);
    // The folder does not exist, so the run ends while opening, and the log must name the full
    // path that was asked for.
    wm_.files.wave_file = "no_such_folder/wavfld";
    fatal_console([&] { wave_open_field_outputs(wm_, 1); });
    bool named = false;
    for (const auto& l : log()) named = named || l.find("no_such_folder/wavfld") != std::string::npos;
    EXPECT_TRUE(named);
}

TEST_F(text_outputs_test, the_model_data_forcing_equals_the_text_file_of_the_same_record) {
    for (const int imod : {0, 1, 2, 3}) {
        fs::remove("radstress");
        grid(imod);
        wm_.opts.irs = 1;
        wave_fields& f = wm_.solver.fields;
        for (int j = 1; j <= wm_.grid.nj; ++j)
            for (int i = 1; i <= wm_.grid.ni; ++i) {
                // The values differ by cell and by component, so a swapped axis or a wrong row
                // shows up. Halves and quarters are exact in binary, which allows the comparison
                // with EXPECT_EQ after reading them back from text.
                f.rs_grad_x(i, j) = static_cast<float>(i) + 0.5f;
                f.rs_grad_y(i, j) = -static_cast<float>(j) - 0.25f;
            }
        open_and_write();
        // The outputs are let go first, so that the text file is complete when it is read below.
        wm_.outs = wave_text_outputs{};
        const auto sets = wave_kolf_fields(wm_, 1);
        ASSERT_EQ(sets[1].name, "RadStress");
        const auto lines = file_lines("radstress");
        ASSERT_EQ(lines.size(), 4u);
        // file rows J = 2, 1; the model-data values J = 1, 2, I fastest
        for (int J = 1; J <= 2; ++J) {
            // After the two header lines, J = 2 is at index 2 and J = 1 at index 3.
            std::istringstream row(lines[static_cast<std::size_t>(2 + (2 - J))]);
            for (int I = 1; I <= 3; ++I) {
                float x = 0.0f, y = 0.0f;
                row >> x >> y;
                // The model-data values hold x and y side by side for each cell: I = 3, J = 2
                // gives c = 3 + 2 = 5, so its pair is at 10 and 11.
                const std::size_t c = static_cast<std::size_t>((J - 1) * 3 + (I - 1));
                EXPECT_EQ(sets[1].values[2 * c], x) << imod << " " << I << J;
                EXPECT_EQ(sets[1].values[2 * c + 1], y) << imod << " " << I << J;
            }
        }
    }
}

}  // namespace
}  // namespace qel::wavetest
