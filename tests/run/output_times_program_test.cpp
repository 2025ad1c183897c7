// Output times through the qel executable, on a closed basin filled by rain
// (0.06 m/hr on still water at 0: the level at time t is 0.06 t, whatever
// the step), so each record shows the time of the step that wrote it.
//  - Every time of a list within the run gets its record, whatever the step:
//    written at the step nearest to it (the step within a third of a step of
//    it where there is one), carrying the listed time. The run ends at the
//    first step at or past DURATION_RUN (a duration whose unit conversion
//    rounds it up ends at the step that reaches it), named in a warning
//    where the steps do not reach it exactly.
//  - A time list without a positive increment stops the run.
//  - An observation line of several cells takes them all; an increment that
//    is no whole number of steps records at its own multiples.
//  - A run continued from a hot start writes the records of the run it
//    continues, where a record of the restart step carries a time before or
//    after it.
#include <gtest/gtest.h>
#include <hdf5.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <sstream>
#include <string>
#include <vector>

#include "program_fixture.hpp"

namespace {

namespace fs = std::filesystem;

using qel::runtest::basin_cart;

constexpr double rain_m_per_s = 0.06 / 3600.0;

// The times and values (12 cells a row) of a dataset group of a model-data file.
struct records {
    std::vector<double> times;
    std::vector<float> values;
    float level(std::size_t k) const { return values[12 * k]; }
};

records read_records(const fs::path& file, const std::string& group) {
    records r;
    H5Eset_auto2(H5E_DEFAULT, nullptr, nullptr);
    const hid_t f = H5Fopen(file.string().c_str(), H5F_ACC_RDONLY, H5P_DEFAULT);
    if (f < 0) return r;
    const hid_t g = H5Gopen2(f, group.c_str(), H5P_DEFAULT);
    if (g >= 0) {
        for (const char* name : {"Times", "Values"}) {
            const hid_t d = H5Dopen2(g, name, H5P_DEFAULT);
            if (d < 0) continue;
            const hid_t s = H5Dget_space(d);
            const auto n = static_cast<std::size_t>(H5Sget_simple_extent_npoints(s));
            if (std::string(name) == "Times") {
                r.times.assign(n, 0.0);
                H5Dread(d, H5T_NATIVE_DOUBLE, H5S_ALL, H5S_ALL, H5P_DEFAULT, r.times.data());
            } else {
                r.values.assign(n, 0.0f);
                H5Dread(d, H5T_NATIVE_FLOAT, H5S_ALL, H5S_ALL, H5P_DEFAULT, r.values.data());
            }
            H5Sclose(s);
            H5Dclose(d);
        }
        H5Gclose(g);
    }
    H5Fclose(f);
    if (r.values.size() != 12 * r.times.size()) r = records{};
    return r;
}

// The step (s) that writes an output time t (s): the step of dt nearest to
// it, the later one at exactly half a step.
double writing_step(double t, double dt) {
    double k = 0.0;
    while (!(t < k * dt + dt / 2.0)) k += 1.0;
    return k * dt;
}

class OutputTimes : public qel::runtest::program_fixture {
protected:
    OutputTimes() : program_fixture("qel_outtimes_") {}
    void SetUp() override {
        program_fixture::SetUp();
        write("basin.cart", basin_cart());
    }
    static std::string cards(const std::string& step, const std::string& duration, const std::string& more) {
        return "GRID_FILE basin.cart\nHYDRO_TIMESTEP " + step + "\nRAIN_VALUE 0.06 m/hr\nDURATION_RUN " +
               duration + "\nWSE_OUT_TIMES_LIST 1\n" + more;
    }
    // The time (s) of the last step in the log.
    double last_step_time() const {
        double t = -1.0;
        for (const std::string& l : lines("QEL_DIAG.txt")) {
            const std::size_t p = l.rfind("time=");
            if (l.starts_with("ntime=") && p != std::string::npos) t = std::stod(l.substr(p + 5));
        }
        return t;
    }
    // The records of an observation or save-point file after its header:
    // the time and the values of each line.
    std::vector<std::vector<double>> text_records(const std::string& name, const std::string& after) const {
        std::vector<std::vector<double>> out;
        bool in = after.empty();
        for (const std::string& l : lines(name)) {
            if (!in) {
                in = l.starts_with(after);
                continue;
            }
            if (l.starts_with("%")) continue;
            std::istringstream s(l);
            std::vector<double> v;
            for (double x = 0.0; s >> x;) v.push_back(x);
            out.push_back(v);
        }
        return out;
    }
};

// A row: the step, the run's duration and the list; the times the water
// level file holds, where the run ends, and its warnings.
struct times_case {
    const char* what;
    double dt;
    std::string duration, list;
    std::vector<double> times;  // h
    double end;                 // s
    std::vector<std::string> warning;
};

TEST_F(OutputTimes, EveryListedTimeIsWrittenAtTheStepThatReachesItAndTheRunEndsAtItsDuration) {
    std::vector<double> half_hours, quarter_hours;
    for (int k = 0; k <= 12; ++k) half_hours.push_back(0.5 * k);
    for (int k = 0; k <= 8; ++k) quarter_hours.push_back(0.25 * k);
    const std::vector<times_case> table{
        {"420 s steps, half-hourly times over 6 h: 13 records, the run ends at 21840 s",
         420.0,
         "6 hrs",
         "TIME_LIST_1 1 0.0 6.0 0.5",
         half_hours,
         21840.0,
         {"WARNING: DURATION_RUN 6 hrs is not a whole number of time steps of 420 sec",
          "  The run ends at the first step past it: 21840 sec (6.0667 hrs)", "  Card file: run.qecards"}},
        {"60 s steps divide the times and the run",
         60.0,
         "6 hrs",
         "TIME_LIST_1 1 0.0 6.0 0.5",
         half_hours,
         21600.0,
         {}},
        {"hourly steps, quarter-hourly times: a record for each, several from one step",
         3600.0,
         "2 hrs",
         "TIME_LIST_1 1 0.0 2.0 0.25",
         quarter_hours,
         7200.0,
         {}},
        {"a duration in minutes ends at the step that reaches it, though its hours round up",
         60.0,
         "6 min",
         "TIME_LIST_1 1 0 6 3 min",
         {0.0, 0.05, 0.1},
         360.0,
         {}},
        {"times given out of order are written in order",
         420.0,
         "1 hrs",
         "TIME_SERIES_1 3 1.0 0.0 0.5",
         {0.0, 0.5, 1.0},
         3780.0,
         {"WARNING: TIME_SERIES_1: the times of time list 1 are not in ascending order",
          "  Each is written at its time, in ascending order"}},
        {"a range that ends before it starts gives no times, and is named",
         60.0,
         "3 hrs",
         "TIME_LIST_1 2 0.0 1.0 0.5 3.0 2.0 0.5",
         {0.0, 0.5, 1.0},
         10800.0,
         {"WARNING: TIME_LIST_1: range 2 (3 to 2) ends before it starts", "  It gives no times",
          "  Line 6 of run.qecards"}},
    };
    for (const times_case& c : table) {
        SCOPED_TRACE(c.what);
        write("run.qecards",
              cards(std::to_string(static_cast<int>(c.dt)) + " sec", c.duration, c.list + "\n"));
        ASSERT_EQ(run("run.qecards"), 0);
        const records r = read_records(dir_ / "run_sol.h5", "Simulation/Water_Elevation");
        ASSERT_EQ(r.times.size(), c.times.size());
        for (std::size_t k = 0; k < c.times.size(); ++k) {
            EXPECT_NEAR(r.times[k], c.times[k], 1.0e-6);
            const double step = writing_step(3600.0 * c.times[k], c.dt);
            EXPECT_NEAR(r.level(k), rain_m_per_s * step, 1.0e-5)
                << "record " << c.times[k] << " h, step " << step;
        }
        EXPECT_NEAR(last_step_time(), c.end, 1.0e-3);
        if (c.warning.empty()) {
            EXPECT_EQ(count("stdout.txt", " Warnings: none. Diagnostic log: QEL_DIAG.txt"), 1);
        } else {
            const std::vector<std::string> log = lines("QEL_DIAG.txt");
            const long at = find(log, c.warning[0]);
            ASSERT_GE(at, 0);
            for (std::size_t k = 1; k < c.warning.size(); ++k)
                EXPECT_EQ(log[static_cast<std::size_t>(at) + k], c.warning[k]);
        }
    }
}

// Where each record was written, read from its level: with 180 s steps and
// 10-minute times every record comes from a step within a third of a step
// (60 s) of its time, those a third of a step after a step (600 s, 2400 s,
// ...) from that step, at any hour of a day; with the 420 s steps and
// half-hourly times of docs/outputs.md, which leave some times more than a
// third of a step from every step, each record comes from the step nearest
// to it, within a third of a step where a step is, never more than half a
// step away.
TEST_F(OutputTimes, EveryRecordComesFromTheStepNearestToItsTime) {
    struct offsets_case {
        double dt;
        std::string duration, list;
        std::size_t records;
    };
    for (const offsets_case& c : {offsets_case{180.0, "24 hrs", "TIME_LIST_1 1 0 1440 10 min", 145},
                                  offsets_case{420.0, "6 hrs", "TIME_LIST_1 1 0.0 6.0 0.5", 13}}) {
        SCOPED_TRACE(c.dt);
        write("run.qecards",
              cards(std::to_string(static_cast<int>(c.dt)) + " sec", c.duration, c.list + "\n"));
        ASSERT_EQ(run("run.qecards"), 0);
        const records r = read_records(dir_ / "run_sol.h5", "Simulation/Water_Elevation");
        ASSERT_EQ(r.times.size(), c.records);
        double largest = 0.0;
        for (std::size_t k = 0; k < r.times.size(); ++k) {
            const double listed = 3600.0 * r.times[k];
            const double step = static_cast<double>(r.level(k)) / rain_m_per_s;
            const double off = step - listed;
            largest = std::max(largest, std::abs(off));
            // a step of the run within a third of a step of the listed time
            const double near = std::round(listed / c.dt) * c.dt;
            if (std::abs(near - listed) <= c.dt / 3.0) {
                EXPECT_NEAR(step, near, 1.0) << "record " << r.times[k] << " h";
            }
            EXPECT_LE(std::abs(off), c.dt / 2.0 + 1.0) << "record " << r.times[k] << " h";
        }
        // 60 s with 180 s steps; 180 s (3/7 of a step) with 420 s steps
        EXPECT_NEAR(largest, c.dt == 180.0 ? 60.0 : 180.0, 1.0);
    }
}

// A list whose increment is 0 or negative would be its start alone.
TEST_F(OutputTimes, AListWithoutAPositiveIncrementStopsTheRun) {
    for (const char* list : {"TIME_LIST_1 1 0.0 6.0 0.0", "TIME_LIST_1 2 0.0 6.0 1.0 6.0 0.0 -1.0"}) {
        SCOPED_TRACE(list);
        write("run.qecards", cards("60 sec", "6 hrs", std::string(list) + "\n"));
        EXPECT_EQ(run("run.qecards"), 1);
        const std::vector<std::string> out = lines("stdout.txt");
        const long at = find(out, std::string("ERROR: Invalid Card Specification: ") + list);
        ASSERT_GE(at, 0);
        const std::string range = std::string(list).ends_with("0.0") ? "range 1 (0 to 6) must be above 0: 0"
                                                                     : "range 2 (6 to 0) must be above 0: -1";
        EXPECT_EQ(out[static_cast<std::size_t>(at) + 1], "  The increment of " + range);
        EXPECT_EQ(out[static_cast<std::size_t>(at) + 2], "  Line 6 of run.qecards");
    }
}

// "1 5 9" on one line lists three cells; an increment of 90 s with 60 s steps
// records at 0, 90, 180, 270 and 360 s, each at the step that reaches it.
TEST_F(OutputTimes, AnObservationLineTakesEveryCellAndEachMultipleOfTheIncrementIsRecorded) {
    write("run.qecards", cards("60 sec", "6 min",
                               "TIME_LIST_1 1 0 6 3 min\n"
                               "ELEV_OBS_CELLS_BEGIN\n1 5 9\n10, 11 ! by the wall\nEND\n"
                               "TIME_SERIES_INCREMENT 90\n"
                               "FLOW_OBS_CELLS_BEGIN\n2 3 x7\nEND\nFLOW_RATE_INCREMENT 30\n"));
    ASSERT_EQ(run("run.qecards"), 0);
    const std::vector<std::string> eta = lines("run_eta.txt");
    ASSERT_FALSE(eta.empty());
    EXPECT_EQ(eta[0], "% time(hrs)         1         5         9        10        11");
    const auto rec = text_records("run_eta.txt", "");
    ASSERT_EQ(rec.size(), 5u);
    for (std::size_t k = 0; k < rec.size(); ++k) {
        const double t = 90.0 * static_cast<double>(k);
        ASSERT_EQ(rec[k].size(), 6u);
        EXPECT_NEAR(rec[k][0], t / 3600.0, 5.0e-5);
        for (std::size_t c = 1; c < 6; ++c)
            EXPECT_NEAR(rec[k][c], rain_m_per_s * writing_step(t, 60.0), 1.0e-6);
    }
    const std::vector<std::string> log = lines("QEL_DIAG.txt");
    long at = find(log, "WARNING: FLOW_OBS_CELLS_BEGIN: text after the cell ids is ignored: x7");
    ASSERT_GE(at, 0);
    EXPECT_EQ(log[static_cast<std::size_t>(at) + 1], "  Line 13 of run.qecards");
    EXPECT_EQ(lines("run_Qx.txt")[0], "% time(hrs)         2         3");
    at = find(log, "WARNING: FLOW_RATE_INCREMENT 30 sec is shorter than the time step");
    ASSERT_GE(at, 0);
    EXPECT_EQ(log[static_cast<std::size_t>(at) + 1],
              "  Flow_Rate records are written every 60 sec, at every step");
    EXPECT_EQ(text_records("run_Qx.txt", "").size(), 7u);  // 0 to 360 s, every step
}

// Steps of 1125 s (5/16 h) and half-hourly times: 0.5 h is written at the
// step of 0.625 h, 2.0 h at the step of 1.875 h, the steps nearest to them.
// A hot start at either step is continued into the records of the run that
// did not stop: the first restart writes its record of 0.5 h again, the
// second writes the one of 2.0 h, after its restart time, which the run
// stopped there never reached. Observation cells and save points every
// half hour go the same way.
TEST_F(OutputTimes, AContinuedRunWritesTheRecordsOfTheRunItContinues) {
    const std::string outputs =
        "TIME_LIST_1 1 0.0 4.0 0.5\nELEV_OBS_CELLS_BEGIN\n6\nEND\nTIME_SERIES_INCREMENT 1800\n"
        "SAVE_POINT_BEGIN\nNAME \"mid\"\nCOORDINATES 150 150\nGROUPS HYDRO\nEND\nHYDRO_OUTPUT_INTERVAL 0.5\n";
    write("whole.qecards", cards("1125 sec", "4 hrs", outputs));
    ASSERT_EQ(run("whole.qecards"), 0);
    const records whole = read_records(dir_ / "whole_sol.h5", "Simulation/Water_Elevation");
    std::vector<double> half_hours;
    for (int k = 0; k <= 8; ++k) half_hours.push_back(0.5 * k);
    ASSERT_EQ(whole.times, half_hours);
    EXPECT_NEAR(whole.level(1), rain_m_per_s * 2250.0, 1.0e-5);  // 0.5 h from the step of 0.625 h
    EXPECT_NEAR(whole.level(4), rain_m_per_s * 6750.0, 1.0e-5);  // 2.0 h from the step of 1.875 h
    const auto whole_eta = text_records("whole_eta.txt", "");
    const auto whole_sp = text_records("whole_eta.sp", "SCALAR_TS_BEGIN");
    ASSERT_EQ(whole_eta.size(), 9u);
    ASSERT_EQ(whole_sp.size(), 9u);

    for (const char* restart : {"0.625", "1.875"}) {
        SCOPED_TRACE(restart);
        for (const char* f : {"part_sol.h5", "part_eta.txt", "part_eta.sp", "part_hs.h5"})
            fs::remove(dir_ / f);
        write("part.qecards", cards("1125 sec", std::string(restart) + " hrs",
                                    outputs + "HOT_START_TIME " + restart + "\nHOT_START_FILE part_hs.h5\n"));
        ASSERT_EQ(run("part.qecards"), 0);
        write("part.qecards", cards("1125 sec", "4 hrs", outputs + "INITIAL_CONDITION_FILE part_hs.h5\n"));
        ASSERT_EQ(run("part.qecards"), 0) << (dir_ / "stdout.txt");
        EXPECT_EQ(count("QEL_DIAG.txt", "*** Hot Start Initialization Complete ***"), 1);
        const records part = read_records(dir_ / "part_sol.h5", "Simulation/Water_Elevation");
        EXPECT_EQ(part.times, whole.times);
        ASSERT_EQ(part.values.size(), whole.values.size());
        for (std::size_t i = 0; i < part.values.size(); ++i)
            EXPECT_NEAR(part.values[i], whole.values[i], 1.0e-6f);
        EXPECT_EQ(text_records("part_eta.txt", ""), whole_eta);
        EXPECT_EQ(text_records("part_eta.sp", "SCALAR_TS_BEGIN"), whole_sp);
    }
}

}  // namespace
