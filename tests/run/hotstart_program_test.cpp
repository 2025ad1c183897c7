// End-to-end hot start of the qel executable: rain on a closed basin for an
// hour, run whole, and run as a first half that writes its hot start and a
// second half that starts from it.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "kolf/kolf_model.hpp"
#include "program_fixture.hpp"

namespace {

namespace fs = std::filesystem;

using qel::runtest::basin_cart;

// Each test gets a fresh basin.cart of 12 cells, writes its card files beside it, runs the
// executable on them and judges the run by its exit status, its log and the model-data files it
// leaves in dir_. A test that needs another grid writes over basin.cart or names a grid of its own
// in its cards.
class HotstartProgram : public qel::runtest::program_fixture {
protected:
    HotstartProgram() : program_fixture("qel_hotstart_") {}
    void SetUp() override {
        program_fixture::SetUp();
        write("basin.cart", basin_cart());
    }
    // The rain adds 0.06 m/hr x 60 s = 0.001 m to the level each step, and half an hour is 30
    // steps. The cards in `more` come last and must bring the duration.
    static std::string cards(const std::string& more) {
        return "GRID_FILE basin.cart\nHYDRO_TIMESTEP 60 sec\nRAIN_VALUE 0.06 m/hr\n" + more;
    }
    // The water levels of the one time step of a hot-start file, and its time.
    std::vector<float> levels(const std::string& name, double& time) const {
        hid_t f = -1, g = -1;
        int st = 0;
        // One value for each of the 12 cells of basin.cart; a grid of another size needs another
        // count here and in the read below.
        std::vector<float> v(12, 0.0f);
        qel::ko_open_file((dir_ / name).string(), qel::readonly, f, st);
        EXPECT_GE(st, 0) << name;
        qel::ko_open_group(f, "Datasets/Water_Elevation", g, st);
        EXPECT_GE(st, 0) << name;
        int n = 0;
        qel::ko_get_dataset_num_times(g, n, st);
        // A hot start holds its latest state only, so a file written several times still has one
        // time.
        EXPECT_EQ(n, 1) << name;
        // Starts at -1 so that a time left unread cannot pass for a time of the run.
        std::vector<double> t(1, -1.0);
        qel::ko_read_dataset_times(g, 1, t, st);
        time = t[0];
        qel::ko_read_scalar_vals_step(g, 1, 12, v, st);
        EXPECT_GE(st, 0);
        qel::ko_close_group(g, st);
        qel::ko_close_file(f, st);
        return v;
    }
};

TEST_F(HotstartProgram, SecondHalfFromTheHotStartEndsWhereTheWholeRunEnds) {
    // An interval of 0.5 h in a run of 1 h gives hot starts at 0.5 and 1.0 h, the two writes
    // counted below; the second replaces the first in whole_hs.h5.
    write("whole.qecards", cards("DURATION_RUN 1 hrs\nHOT_START_INTERVAL 0.5\nHOT_START_FILE whole_hs.h5\n"));
    ASSERT_EQ(run("whole.qecards"), 0);
    EXPECT_EQ(count("QEL_DIAG.txt", "Cold Start"), 1);
    EXPECT_EQ(count("QEL_DIAG.txt", "  Hot Start Recurring Interval:   0.50 hrs"), 1);
    long writes = 0;
    for (const auto& l : lines("QEL_DIAG.txt"))
        if (l.starts_with("Writing Hotstart File at: ")) ++writes;
    EXPECT_EQ(writes, 2);

    write("first.qecards", cards("DURATION_RUN 0.5 hrs\nHOT_START_TIME 30 min\nHOT_START_FILE half.h5\n"));
    ASSERT_EQ(run("first.qecards"), 0);
    // No HOT_START_FILE is given here, so the hot start goes to the default name Hot_Start.h5, and
    // the time without a unit is read as hours.
    write("second.qecards", cards("DURATION_RUN 1 hrs\nINITIAL_CONDITION_FILE half.h5\nHOT_START_TIME 1\n"));
    ASSERT_EQ(run("second.qecards"), 0) << (dir_ / "stdout.txt");
    EXPECT_EQ(count("QEL_DIAG.txt", "Hot Start"), 1);
    EXPECT_EQ(count("QEL_DIAG.txt", "*** Reading Hot Start File ***"), 1);
    EXPECT_EQ(count("QEL_DIAG.txt", "  Hot Start Time:        0.500 hours"), 1);
    EXPECT_EQ(count("QEL_DIAG.txt", "*** Hot Start Initialization Complete ***"), 1);

    double t_whole = 0.0, t_second = 0.0;
    const std::vector<float> a = levels("whole_hs.h5", t_whole), b = levels("Hot_Start.h5", t_second);
    EXPECT_DOUBLE_EQ(t_whole, 1.0);
    EXPECT_DOUBLE_EQ(t_second, 1.0);
    for (std::size_t i = 0; i < a.size(); ++i) {
        EXPECT_NEAR(a[i], 0.06f, 1.0e-4f) << i;  // an hour of 0.06 m/hr on still water at 0
        // The two runs must agree ten times more closely than either has to agree with the rain's
        // total.
        EXPECT_NEAR(a[i], b[i], 1.0e-5f) << i;
    }
    for (const auto& e : fs::directory_iterator(dir_))
        EXPECT_FALSE(e.path().filename().string().starts_with("temp")) << e.path();
}

// A scalar of a model-data file: its times and the values of one step (12 cells).
std::vector<float> kolf_values(const fs::path& file, const std::string& path, int step,
                               std::vector<double>* times) {
    hid_t f = -1, g = -1;
    int st = 0;
    std::vector<float> v(12, 0.0f);
    qel::ko_open_file(file.string(), qel::readonly, f, st);
    qel::ko_open_group(f, path, g, st);
    // A missing group gives an empty vector rather than zeros, which could pass for real values;
    // the file is closed here because the return skips the closing below.
    if (st < 0) {
        qel::ko_close_file(f, st);
        return {};
    }
    int n = 0;
    qel::ko_get_dataset_num_times(g, n, st);
    if (times != nullptr) {
        times->assign(static_cast<std::size_t>(n), 0.0);
        qel::ko_read_dataset_times(g, n, *times, st);
    }
    // Steps count from 1, so step 2 is the second record.
    qel::ko_read_scalar_vals_step(g, step, 12, v, st);
    qel::ko_close_group(g, st);
    qel::ko_close_file(f, st);
    return v;
}

TEST_F(HotstartProgram, FlowStatisticsOfARestartedRunCoverTheWholeWindow) {
    // the first cell is shallow and dry until the rain has filled the basin
    // for a while: its hydroperiod depends on the samples before the restart
    std::string cart = basin_cart();
    // The search text takes in the first depth, so only the first cell changes. Were the grid's
    // text laid out otherwise, find would return npos and replace would throw.
    const std::string first = "GRID_DEPTHS_BEGIN\n2.0";
    cart.replace(cart.find(first), first.size(), "GRID_DEPTHS_BEGIN\n0.02");
    write("basin.cart", cart);
    const std::string stats =
        "FLOW_STATISTICS 0 1 0.25\nELEV_OBS_CELLS_BEGIN\n6\nEND\n"
        "SAVE_POINT_BEGIN\nNAME \"mid\"\nCOORDINATES 150 150\nGROUPS HYDRO\nEND\n";
    write("whole.qecards", cards("DURATION_RUN 1 hrs\n" + stats));
    ASSERT_EQ(run("whole.qecards"), 0);
    // The first half carries the same statistics cards though it stops inside their window: its
    // samples so far have to reach the hot start.
    write("first.qecards",
          cards("DURATION_RUN 0.5 hrs\nHOT_START_TIME 30 min\nHOT_START_FILE half.h5\n" + stats));
    ASSERT_EQ(run("first.qecards"), 0);
    // the hot start holds the samples at 0, 0.25 and 0.5 h
    const std::vector<float> n = kolf_values(dir_ / "half.h5", "Simulation/Running/Flow_Samples", 1, nullptr);
    ASSERT_FALSE(n.empty());
    // Index 5 is cell 6, as the vector counts from 0.
    EXPECT_EQ(n[5], 3.0f);
    write("second.qecards", cards("DURATION_RUN 1 hrs\nINITIAL_CONDITION_FILE half.h5\n" + stats));
    ASSERT_EQ(run("second.qecards"), 0) << (dir_ / "stdout.txt");
    EXPECT_EQ(count("stdout.txt", "Writing Flow Statistics at:    1.00 hrs"), 1);
    EXPECT_EQ(count("QEL_DIAG.txt", "WARNING: No running statistics in file:"), 0);
    std::vector<double> t;
    // Of the samples at 0, 0.25, 0.5, 0.75 and 1 h the cell is wet at the last two. A restart that
    // lost the first three would give 2 of 2, or 1.0, instead of 0.4.
    EXPECT_FLOAT_EQ(kolf_values(dir_ / "whole_stat.h5", "Simulation/Hydroperiod", 2, &t)[0],
                    0.4f);  // wet 2 of 5
    for (const char* name : {"Hydroperiod", "Water_Level_Max", "Current_Residual_Mag", "Pres_Norm_Res_Avg"}) {
        const std::vector<float> a =
            kolf_values(dir_ / "whole_stat.h5", std::string("Simulation/") + name, 2, &t);
        // The records are of the window's start and end, so step 2 holds the finished statistics.
        EXPECT_EQ(t, (std::vector<double>{0.0, 1.0})) << name;
        const std::vector<float> b =
            kolf_values(dir_ / "second_stat.h5", std::string("Simulation/") + name, 2, &t);
        EXPECT_EQ(t, (std::vector<double>{0.0, 1.0})) << name;
        ASSERT_EQ(a.size(), b.size()) << name;
        for (std::size_t i = 0; i < a.size(); ++i)
            EXPECT_NEAR(a[i], b[i], 1.0e-5f + 1.0e-3f * std::fabs(a[i])) << name << " " << i;
    }
    // the observation and save-point files of the restarted run: a header
    // and a record every step, from the restart time on
    const auto obs = lines("second_eta.txt");
    // 30 steps of 60 s from 0.5 h to 1 h and the record at the restart time itself make 31; the
    // save-point file differs only in its 20 header lines.
    EXPECT_EQ(obs.size(), 1u + 31u);
    const auto sp = lines("second_eta.sp");
    EXPECT_EQ(sp.size(), 20u + 31u);
}

TEST_F(HotstartProgram, HotStartOfAnotherGridIsRefusedNamingTheUsersFileAndBothSizes) {
    write("first.qecards", cards("DURATION_RUN 0.5 hrs\nHOT_START_TIME 30 min\nHOT_START_FILE half.h5\n"));
    ASSERT_EQ(run("first.qecards"), 0);
    // 5 x 3 = 15 cells against the 12 of the hot start.
    write("wide.cart", qel::runtest::channel_cart(5, 3, 100.0f, 2.0f));
    write("second.qecards",
          "GRID_FILE wide.cart\nHYDRO_TIMESTEP 60 sec\nDURATION_RUN 1 hrs\n"
          "INITIAL_CONDITION_FILE half.h5\n");
    EXPECT_EQ(run("second.qecards", 20), 1);
    for (const char* line :
         {"ERROR: Dataset does not match the grid", "  Values in the dataset: 12", "  Cells in the grid: 15"})
        EXPECT_TRUE(has_line("stdout.txt", line)) << line;
    for (const auto& l : lines("stdout.txt")) {
        if (l.starts_with("  File:")) {
            EXPECT_TRUE(l.ends_with("half.h5")) << l;
        }
        // The message must name the file the user gave, not a temporary name used while reading
        // it.
        EXPECT_EQ(l.find("temp"), std::string::npos) << l;
    }
}

TEST_F(HotstartProgram, MissingInitialConditionFileEndsTheRunWithStatusOne) {
    write("run.qecards", cards("DURATION_RUN 1 hrs\nINITIAL_CONDITION_FILE gone.h5\n"));
    EXPECT_EQ(run("run.qecards"), 1);
    bool found = false;
    // Both ends of the line are matched, leaving room for a folder before the file name.
    for (const auto& l : lines("QEL_DIAG.txt"))
        found = found ||
                (l.starts_with("ERROR: Unable to find Initial Condition File: ") && l.ends_with("gone.h5"));
    EXPECT_TRUE(found);
}

}  // namespace
