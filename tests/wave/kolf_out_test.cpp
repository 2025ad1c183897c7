// The wave fields of a record in the model-data file: datasets, time steps,
// reference time, the input grid's order and axes, replacement of an old
// file and the failures of the model-data layer.
#include "wave/kolf_out.hpp"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "control/fatal.hpp"
#include "control/temp_names.hpp"
#include "kolf/kolf_model.hpp"
#include "kolf_reader.hpp"
#include "record_pass_fixture.hpp"
#include "support/test_command.hpp"

namespace qel::wavetest {
namespace {

using qel::testfiles::run_command;

// Writes small records straight from the fields in wm_, with no wave run behind them. The grid and
// file name come from SetUp, and a test then calls write_record one or more times and reads
// waves.h5 back through dataset_of. The cell values are distinct, so a swapped or reversed axis
// shows up as a wrong number.
class kolf_out_test : public record_pass_fixture {
protected:
    void SetUp() override {
        record_pass_fixture::SetUp();
        grid(0);
        wm_.files.kolf_file = "waves.h5";
    }
    // A 3 x 2 input grid computed in orientation imod; the height of input
    // cell (I, J) is 10 I + J, the period 5 + I, the direction 20 degrees.
    void grid(int imod) {
        make_grid(
            3, 2, [](int, int) { return 5.0f; }, 10.0f, imod);
        wave_fields& f = wm_.solver.fields;
        for (int J = 1; J <= 2; ++J)
            for (int I = 1; I <= 3; ++I) {
                int i = 0, j = 0;
                // The loops run over input cells, while the fields are stored in the computing
                // orientation. Filling them through orient_cell gives input cell (3, 2) the height
                // 32 whatever imod is.
                orient_cell(imod, 3, 2, I, J, i, j);
                f.wave_height(i, j) = 10.0f * static_cast<float>(I) + static_cast<float>(J);
                f.wave_period(i, j) = 5.0f + static_cast<float>(I);
                f.wave_dir(i, j) = 20.0f;
            }
    }
    // Record itms = 1 starts the file anew and higher numbers append, so a test has to begin with
    // 1 unless it wants the file already there. steer_time is in seconds and sets the step time in
    // the coupled run mode 3; the run mode 1 tests get the record number instead.
    void write_record(int itms, int run_mode = 1, double steer_time = 0.0) {
        wm_.state.itms = itms;
        wm_.state.wave_index = itms;
        wm_.cpl.wave_rec = itms;
        wm_.cpl.steer_time = steer_time;
        console([&] { wave_kolf_write(wm_, run_mode); });
    }

    // The dataset group's times and (optionally) its last step's values.
    using dataset = kolf_dataset;
    // With values left at 0 only the times, units and reference time are read, and last stays
    // empty.
    dataset dataset_of(const std::string& name, int values = 0, int components = 1) {
        return read_kolf_dataset("waves.h5", name, values, components);
    }
};

TEST_F(kolf_out_test, three_records_make_three_hourly_steps_of_the_record_index) {
    struct option_case {
        int irs, ibre;
        bool radstress, breaking;
    };
    for (const option_case c : {option_case{0, 0, false, false}, option_case{1, 0, true, false},
                                option_case{0, 1, false, true}, option_case{2, 2, true, true}}) {
        wm_.opts.irs = c.irs;
        wm_.opts.ibre = c.ibre;
        // The four cases share one file name. Record 1 replaces the file, so the RadStress written
        // by the case before cannot make the expected absence in case (0, 1) fail.
        for (int r = 1; r <= 3; ++r) write_record(r);
        for (const char* name : {"Wave", "Height", "Period", "Direction"}) {
            const dataset d = dataset_of(name);
            ASSERT_TRUE(d.found) << name;
            EXPECT_EQ(d.times, (std::vector<double>{1.0, 2.0, 3.0})) << name;
            // the times are record numbers, and say so
            EXPECT_EQ(d.time_units, "Record number") << name;
            // -1 is what kolf_dataset starts with and stands for no reference time, as record
            // numbers have no calendar origin.
            EXPECT_EQ(d.reftime, -1.0) << name;
        }
        EXPECT_EQ(dataset_of("RadStress").found, c.radstress) << c.irs;
        EXPECT_EQ(dataset_of("Breaking_Dissipation").found, c.breaking) << c.ibre;
        EXPECT_FALSE(dataset_of("Water_Level").found);
        EXPECT_FALSE(fs::exists(temp_name_beside(std::string("waves.h5"), "part")));
    }
}

TEST_F(kolf_out_test, coupled_steps_stand_at_the_steering_interval_with_the_reference_time) {
    wm_.cpl.steering_interval = 10800.0f;
    wm_.cpl.out_reftime = 2456000.5;
    // The Currents dataset is expected below, so both components need the size of the 3 x 2 input
    // grid before the first write.
    for (auto* a : {&wm_.cpl.cpl_u, &wm_.cpl.cpl_v}) a->allocate(3, 2, 0.0f);
    for (const int bed : {0, 1}) {
        wm_.cpl.bed_method = bed;
        // The steps are 0, 10800 and 21600 s, which must come back as 0, 3 and 6 hours. The record
        // numbers 1 to 3 must not appear as times here.
        for (int r = 1; r <= 3; ++r) write_record(r, 3, (r - 1) * 10800.0);
        for (const char* name : {"Wave", "Height", "Period", "Direction", "Water_Level", "Currents"}) {
            const dataset d = dataset_of(name);
            ASSERT_TRUE(d.found) << name;
            EXPECT_EQ(d.times, (std::vector<double>{0.0, 3.0, 6.0})) << name;
            EXPECT_EQ(d.time_units, "Hours") << name;
            EXPECT_EQ(d.reftime, 2456000.5) << name;
        }
        // Bed method 0 runs first and must leave Depth out; method 1 restarts the file at record 1
        // and must add it.
        EXPECT_EQ(dataset_of("Depth").found, bed >= 1);
    }
}

// After a hot start at 6 h the run counter starts again from 1, but the
// fields stand at the steering times the runs were made for.
TEST_F(kolf_out_test, coupled_steps_after_a_hot_start_stand_at_their_steering_times) {
    wm_.cpl.steering_interval = 10800.0f;
    wm_.cpl.out_reftime = 2456000.5;
    for (auto* a : {&wm_.cpl.cpl_u, &wm_.cpl.cpl_v}) a->allocate(3, 2, 0.0f);
    wm_.cpl.bed_method = 0;
    // 21600 s is the 6 h of the hot start, so record 1 stands at 6 h and record 3 at 43200 s, or
    // 12 h. Times derived from the run counter would miss this offset.
    for (int r = 1; r <= 3; ++r) write_record(r, 3, 21600.0 + (r - 1) * 10800.0);
    for (const char* name : {"Height", "Water_Level"}) {
        const dataset d = dataset_of(name);
        ASSERT_TRUE(d.found) << name;
        EXPECT_EQ(d.times, (std::vector<double>{6.0, 9.0, 12.0})) << name;
        EXPECT_EQ(d.reftime, 2456000.5) << name;
    }
}

TEST_F(kolf_out_test, directions_are_turned_by_the_azimuth_into_0_to_360) {
    struct dir_case {
        float dir, azimuth, written;
    };
    // The azimuth is added and whole turns are taken off or put on: 300 + 90 = 390 gives 30, and
    // 450 + 300 = 750 needs two turns to reach 30. The range is open at the top, so 360 becomes 0.
    for (const dir_case c :
         {dir_case{300.0f, 90.0f, 30.0f}, dir_case{-10.0f, 0.0f, 350.0f}, dir_case{450.0f, 300.0f, 30.0f},
          dir_case{360.0f, 0.0f, 0.0f}, dir_case{-99.9f, 0.0f, 260.1f}})
        EXPECT_NEAR(wave_kolf_direction(c.dir, c.azimuth), c.written, 1e-3) << c.dir << " " << c.azimuth;
}

TEST_F(kolf_out_test, fields_of_every_orientation_are_written_in_input_order_and_axes) {
    wm_.opts.irs = 1;
    for (const int imod : {0, 1, 2, 3}) {
        for (const float az : {0.0f, 90.0f}) {
            grid(imod);
            wm_.grid.azimuth = az;
            // The sine and cosine are stored beside the angle, so all three must be set together
            // for the rotation to agree with the azimuth; 0.017453292 is pi / 180.
            wm_.grid.azimuth_sin = std::sin(az * 0.017453292f);
            wm_.grid.azimuth_cos = std::cos(az * 0.017453292f);
            // a forcing of (I, J) along the input axes of input cell (I, J)
            wave_fields& f = wm_.solver.fields;
            for (int J = 1; J <= 2; ++J)
                for (int I = 1; I <= 3; ++I) {
                    int i = 0, j = 0;
                    orient_cell(imod, 3, 2, I, J, i, j);
                    orient_vector(imod, static_cast<float>(I), static_cast<float>(J), f.rs_grad_x(i, j),
                                  f.rs_grad_y(i, j));
                }
            const auto sets = wave_kolf_fields(wm_, 1);
            // The sets are picked by position, which holds with irs = 1 in run mode 1. Checking
            // the names first stops the test before it compares values of another dataset.
            ASSERT_EQ(sets[1].name, "RadStress");
            ASSERT_EQ(sets[2].name, "Height");
            std::size_t c = 0;
            for (int J = 1; J <= 2; ++J)
                for (int I = 1; I <= 3; ++I, ++c) {
                    const float x = static_cast<float>(I), y = static_cast<float>(J);
                    // A turn of 90 degrees takes (x, y) to (-y, x), so the forcing (3, 2) of input
                    // cell (3, 2) is expected as (-2, 3).
                    const float ex = az == 0.0f ? x : -y, ey = az == 0.0f ? y : x;
                    EXPECT_NEAR(sets[1].values[2 * c], ex, 1e-5) << imod << " " << az << " " << I << J;
                    EXPECT_NEAR(sets[1].values[2 * c + 1], ey, 1e-5) << imod << " " << az << " " << I << J;
                    EXPECT_EQ(sets[2].values[c], 10.0f * x + y) << imod;
                }
        }
    }
}

TEST_F(kolf_out_test, a_rerun_replaces_the_file_and_a_later_record_appends) {
    write_record(1);
    write_record(2);
    EXPECT_EQ(dataset_of("Height").times.size(), 2u);
    wave_fields& f = wm_.solver.fields;
    f.wave_height.fill(7.0f);
    write_record(1);
    const dataset d = dataset_of("Height", 6);
    // The single time shows that the second step of the earlier run went with the old file.
    EXPECT_EQ(d.times, (std::vector<double>{1.0}));
    EXPECT_EQ(d.last, std::vector<float>(6, 7.0f));
    EXPECT_FALSE(fs::exists(temp_name_beside(std::string("waves.h5"), "part")));
}

TEST_F(kolf_out_test, a_failed_first_record_leaves_the_old_file_whole) {
    write_record(1);
    const auto size = fs::file_size("waves.h5");
    // every temporary name the file could be written under taken by a
    // directory (a name in use is passed over for the next one)
    const std::string part = temp_name_beside(std::string("waves.h5"), "part");
    fs::create_directory(part);
    // A file inside keeps the directory from being empty, so a plain remove cannot clear it and
    // free the name.
    write(part + "/x", "x");
    const std::string own = "waves.h5." + std::to_string(::getpid());
    for (int n = 1; n < 1000; ++n) fs::create_directory(own + "-" + std::to_string(n) + ".part");
    fatal_console([&] { wave_kolf_write(wm_, 1); });
    // Size and times together show that the old file was neither truncated nor given another step.
    EXPECT_EQ(fs::file_size("waves.h5"), size);
    EXPECT_EQ(dataset_of("Height").times, (std::vector<double>{1.0}));
    const auto lines = log();
    bool named = false;
    for (const auto& l : lines) named = named || l.find("waves.h5") != std::string::npos;
    EXPECT_TRUE(named);
}

TEST_F(kolf_out_test, a_file_that_cannot_be_opened_ends_the_run_naming_it) {
    write("waves.h5", "not a model-data file\n");
    // Record 2 appends and so has to open the text file as it stands; record 1 would replace it
    // and never meet the failure.
    wm_.state.itms = 2;
    fatal_console([&] { wave_kolf_write(wm_, 1); });
    EXPECT_EQ(read("waves.h5"), "not a model-data file\n");
}

TEST_F(kolf_out_test, the_file_opens_without_our_code) {
    int code = 0;
    for (int r = 1; r <= 2; ++r) write_record(r);
    const std::string path = (dir_ / "waves.h5").string();
    const std::string dump = run_command("h5dump -H '" + path + "' 2>&1", code);
    // 127 is the shell's status for a command it cannot find, so a machine without the tool skips
    // the test instead of failing it.
    if (code == 127) GTEST_SKIP() << "h5dump is not installed";
    for (const char* name :
         {"GROUP \"Dataset\"", "GROUP \"Height\"", "GROUP \"Direction\"", "DATASET \"Times\""})
        EXPECT_NE(dump.find(name), std::string::npos) << name;
    run_command("/usr/bin/python3 -c 'import h5py' 2>/dev/null", code);
    if (code != 0) GTEST_SKIP() << "h5py is not installed for /usr/bin/python3";
    const std::string out =
        run_command("/usr/bin/python3 -c \"import h5py; g = h5py.File('" + path +
                        "', 'r')['Dataset/Height']; print(' '.join('%g' % t for t in g['Times'][:])); "
                        "print(' '.join('%g' % v for v in g['Values'][1, :]))\" 2>&1",
                    code);
    ASSERT_EQ(code, 0) << out;
    EXPECT_EQ(out, "1 2\n11 21 31 12 22 32\n");
}

}  // namespace
}  // namespace qel::wavetest
