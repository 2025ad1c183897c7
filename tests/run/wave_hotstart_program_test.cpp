// A coupled run hot-started at 6 h goes on as the uninterrupted run: the
// same wave record for the same steering time, its wave datasets at 6, 9 and
// 12 h with the run's reference time, and the same level and current at 12 h.
// With the surface roller on the plane beach, hot-started at 1 h, the roller
// datasets follow the wave datasets in the same way.
#include <gtest/gtest.h>
#include <hdf5.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <sstream>
#include <string>
#include <vector>

#include "kolf/kolf_model.hpp"
#include "plane_beach_fixture.hpp"
#include "program_fixture.hpp"
#include "wave/kolf_reader.hpp"

namespace {

namespace fs = std::filesystem;

// The water levels (or the current, x y pairs) of the one time step of the
// hot-start file `path` of a grid of n cells.
std::vector<float> hotstart_field(const fs::path& path, int n, bool current = false) {
    hid_t f = -1, g = -1;
    int st = 0;
    std::vector<float> v(static_cast<std::size_t>(current ? 2 * n : n), -99.0f);
    qel::ko_open_file(path.string(), qel::readonly, f, st);
    EXPECT_GE(st, 0) << path;
    qel::ko_open_group(f, current ? "Datasets/Current_Velocity" : "Datasets/Water_Elevation", g, st);
    EXPECT_GE(st, 0) << path;
    if (current)
        qel::ko_read_vector_vals_step(g, 1, n, 2, v, st);
    else
        qel::ko_read_scalar_vals_step(g, 1, n, v, st);
    EXPECT_GE(st, 0) << path;
    qel::ko_close_group(g, st);
    qel::ko_close_file(f, st);
    return v;
}

class WaveHotstartProgram : public qel::runtest::program_fixture {
protected:
    WaveHotstartProgram() : program_fixture("qel_wave_hotstart_") {}
    void SetUp() override {
        program_fixture::SetUp();
        write("basin.cart", qel::runtest::basin_cart());
        // a calm sea of eight records over the basin, model-data output on
        write_calm_sea("0 0 0 0 0 0 0 0 0 0 0.0 0.0 0.5 0.3 2 0 0 0 0 0 0 1 1 0 0\n0\n", "KOLF  w.h5\n");
    }
    static std::string cards(const std::string& more) {
        return "GRID_FILE basin.cart\nHYDRO_TIMESTEP 300 sec\nRAMP_DURATION 1\nRAIN_VALUE 0.01 m/hr\n" + more;
    }
    int run_coupled(const std::string& card_file) { return run(card_file + " waves/m.sim 3 3 1 1", 120); }

    std::vector<float> levels(const std::string& name, bool current = false) const {
        return hotstart_field(dir_ / name, 12, current);
    }
    // The record indices of the wave runs of the last run, as its console shows them.
    std::vector<std::string> wave_indices() const {
        std::vector<std::string> out;
        for (const auto& l : lines("stdout.txt"))
            if (l.starts_with("  Wave index = ")) out.push_back(l);
        return out;
    }
};

TEST_F(WaveHotstartProgram, RestartAtSixHoursContinuesTheWaveRunsAndTheFlow) {
    write("whole.qecards", cards("DURATION_RUN 12 hrs\nHOT_START_TIME 12\nHOT_START_FILE whole12.h5\n"));
    ASSERT_EQ(run_coupled("whole.qecards"), 0);
    const auto whole = qel::wavetest::read_kolf_dataset((dir_ / "waves/w_out.h5").string(), "Height");
    ASSERT_TRUE(whole.found);
    EXPECT_EQ(whole.times, (std::vector<double>{0.0, 3.0, 6.0, 9.0, 12.0}));
    const auto whole_index = wave_indices();
    ASSERT_EQ(whole_index.size(), 5u);

    write("first.qecards", cards("DURATION_RUN 6 hrs\nHOT_START_TIME 6\nHOT_START_FILE half.h5\n"));
    ASSERT_EQ(run_coupled("first.qecards"), 0);
    EXPECT_EQ(qel::wavetest::read_kolf_dataset((dir_ / "waves/w_out.h5").string(), "Height").times,
              (std::vector<double>{0.0, 3.0, 6.0}));
    write("second.qecards",
          cards("DURATION_RUN 12 hrs\nINITIAL_CONDITION_FILE half.h5\nHOT_START_TIME 12\n"));
    ASSERT_EQ(run_coupled("second.qecards"), 0);
    EXPECT_EQ(count("QEL_DIAG.txt", "*** Reading Hot Start File ***"), 1);

    // the runs for 6, 9 and 12 h use the records the whole run used for them
    const auto second_index = wave_indices();
    ASSERT_EQ(second_index.size(), 3u);
    for (std::size_t k = 0; k < 3; ++k) EXPECT_EQ(second_index[k], whole_index[k + 2]) << k;
    // the continued run goes on in the wave file of the run it continues:
    // that run's steps before 6 h stay, its 6 h step is written again
    for (const char* name : {"Height", "Water_Level"}) {
        const auto d = qel::wavetest::read_kolf_dataset((dir_ / "waves/w_out.h5").string(), name);
        ASSERT_TRUE(d.found) << name;
        EXPECT_EQ(d.times, (std::vector<double>{0.0, 3.0, 6.0, 9.0, 12.0})) << name;
        EXPECT_EQ(d.reftime, whole.reftime) << name;
    }
    const std::vector<float> a = levels("whole12.h5"), b = levels("Hot_Start.h5");
    ASSERT_EQ(a.size(), 12u);
    ASSERT_EQ(b.size(), 12u);
    for (std::size_t i = 0; i < a.size(); ++i) {
        EXPECT_GT(a[i], 0.01f) << i;  // the rain has raised the level
        EXPECT_NEAR(a[i], b[i], 1e-3f) << i;
    }
    const std::vector<float> ua = levels("whole12.h5", true), ub = levels("Hot_Start.h5", true);
    for (std::size_t i = 0; i < ua.size(); ++i) EXPECT_NEAR(ua[i], ub[i], 1e-3f) << i;
}

// From the datasets of the 6 h file alone (its group "Restart" deleted) the
// steering holds nothing of the run that wrote it: it starts afresh, with the
// first wave record as a cold start takes it, and says so, at the set-up and
// where the steering starts.
TEST_F(WaveHotstartProgram, RestartFromTheDatasetsAloneSaysTheSteeringStartsAfresh) {
    write("first.qecards", cards("DURATION_RUN 6 hrs\nHOT_START_TIME 6\nHOT_START_FILE half.h5\n"));
    ASSERT_EQ(run_coupled("first.qecards"), 0);
    const hid_t f = H5Fopen((dir_ / "half.h5").string().c_str(), H5F_ACC_RDWR, H5P_DEFAULT);
    ASSERT_GE(f, 0);
    EXPECT_GE(H5Ldelete(f, "Restart", H5P_DEFAULT), 0);
    H5Fclose(f);
    write("second.qecards", cards("DURATION_RUN 9 hrs\nINITIAL_CONDITION_FILE half.h5\n"));
    ASSERT_EQ(run_coupled("second.qecards"), 0);

    const auto log = lines("QEL_DIAG.txt");
    for (const std::vector<std::string>& want :
         {std::vector<std::string>{
              "WARNING: The run starts from the datasets of hot start file half.h5 alone",
              "  The file holds no running state (group Restart)", "  It makes again what they do not hold:",
              "  - the steering's counters: the steering starts afresh at the hot-start time",
              "  The run follows the run that wrote the file only approximately"},
          std::vector<std::string>{
              "WARNING: The hot start file holds no state of the steering: half.h5",
              "  The run goes on from its datasets alone, without the running state of the run that wrote it",
              "  The steering starts afresh at the hot-start time, as a run that starts cold does"}}) {
        const long at = find(log, want.front());
        ASSERT_GE(at, 0) << want.front();
        for (std::size_t k = 0; k < want.size(); ++k)
            EXPECT_EQ(log[static_cast<std::size_t>(at) + k], want[k]) << k;
    }
    // its first wave run is the steering's first, as at a cold start
    const auto log_out = lines("stdout.txt");
    const auto first_run = std::find_if(log_out.begin(), log_out.end(),
                                        [](const std::string& l) { return l.starts_with("  Wave run "); });
    ASSERT_NE(first_run, log_out.end());
    EXPECT_TRUE(first_run->starts_with("  Wave run 1 for 6.00 h")) << *first_run;
}

class RollerHotstartProgram : public qel::runtest::plane_beach_fixture {
protected:
    // The plane beach with the roller on, the forcing ramped in over a
    // quarter hour and the waves run every half hour, to `hours`, with a
    // reference time and the given cards.
    int run_beach(double hours, const std::string& more) {
        qel::runtest::beach_case c;
        c.roller = true;
        c.hours = hours;
        c.ramp_hours = 0.25;
        c.interval = 0.5;
        c.more_cards = "STARTING_DATE_TIME 2014-07-25 06:30:00\n" + more;
        write_case(c);
        // the wave model's model-data output on
        write("waves/beach.opt", "0 0 1 1 0 0 0 0 0 0 0.0 0.0 0.5 0.3 2 0 0 0 0 0 0 1 1 0 0\n0\n");
        return run("beach.qecards", 600);
    }
    qel::wavetest::kolf_dataset roller(const char* name, int components = 1) const {
        return qel::wavetest::read_kolf_dataset((dir_ / "waves/beach_out.h5").string(), name, cells,
                                                components);
    }
    static constexpr int cells = qel::runtest::beach_nx * qel::runtest::beach_ny;
};

TEST_F(RollerHotstartProgram, RestartAtOneHourWritesTheRollerStepsFromThereOn) {
    ASSERT_EQ(run_beach(2.0, "HOT_START_TIME 2\nHOT_START_FILE whole.h5\n"), 0);
    const std::vector<double> all{0.0, 0.5, 1.0, 1.5, 2.0};
    const auto height = roller("Height");
    ASSERT_TRUE(height.found);
    EXPECT_GT(height.reftime, 0.0);  // the start date's day number
    const char* const names[] = {"Roller_Energy", "Roller_Stress_Mag", "Dissipation", "Roller_Stress"};
    std::vector<qel::wavetest::kolf_dataset> whole;
    for (const char* name : names) {
        whole.push_back(roller(name, std::string(name) == "Roller_Stress" ? 2 : 1));
        ASSERT_TRUE(whole.back().found) << name;
        EXPECT_EQ(whole.back().times, all) << name;
        EXPECT_EQ(whole.back().reftime, height.reftime) << name;
    }

    ASSERT_EQ(run_beach(1.0, "HOT_START_TIME 1\nHOT_START_FILE half.h5\n"), 0);
    EXPECT_EQ(roller("Roller_Energy").times, (std::vector<double>{0.0, 0.5, 1.0}));
    ASSERT_EQ(run_beach(2.0, "INITIAL_CONDITION_FILE half.h5\nHOT_START_TIME 2\n"), 0);
    EXPECT_EQ(count("QEL_DIAG.txt", "*** Reading Hot Start File ***"), 1);

    // the roller steps of the continued run stand at 1, 1.5 and 2 h beside
    // those the first run wrote before 1 h, with the run's reference time,
    // and its last step is the uninterrupted run's
    for (std::size_t k = 0; k < whole.size(); ++k) {
        const auto d = roller(names[k], std::string(names[k]) == "Roller_Stress" ? 2 : 1);
        ASSERT_TRUE(d.found) << names[k];
        EXPECT_EQ(d.times, all) << names[k];
        EXPECT_EQ(d.reftime, height.reftime) << names[k];
        float peak = 0.0f, worst = 0.0f;
        ASSERT_EQ(d.last.size(), whole[k].last.size()) << names[k];
        for (std::size_t i = 0; i < d.last.size(); ++i) {
            peak = std::max(peak, std::fabs(whole[k].last[i]));
            worst = std::max(worst, std::fabs(d.last[i] - whole[k].last[i]));
        }
        std::printf("[roller hot start] %s at 2 h: peak %.5g, largest difference %.3g\n", names[k], peak,
                    worst);
        EXPECT_GT(peak, 0.0f) << names[k];
        EXPECT_LE(worst, 1.0e-3f * peak) << names[k];
    }

    const std::vector<float> a = hotstart_field(dir_ / "whole.h5", cells),
                             b = hotstart_field(dir_ / "Hot_Start.h5", cells);
    float setup = 0.0f;
    for (std::size_t i = 0; i < a.size(); ++i) {
        setup = std::max(setup, a[i]);
        EXPECT_NEAR(a[i], b[i], 1e-3f) << i;
    }
    EXPECT_GT(setup, 0.02f);  // the waves have raised the level on the beach
    const std::vector<float> ua = hotstart_field(dir_ / "whole.h5", cells, true),
                             ub = hotstart_field(dir_ / "Hot_Start.h5", cells, true);
    for (std::size_t i = 0; i < ua.size(); ++i) EXPECT_NEAR(ua[i], ub[i], 1e-3f) << i;
}

}  // namespace
