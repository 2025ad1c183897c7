// Hot start of a tidal run of the qel executable: a basin open to an M2 tide
// on its west side runs a day and writes its hot start every six hours; a
// run started from the hot start of noon ends the day where the whole run
// ends; and a run killed while it writes a hot start leaves the previous one
// whole.
#include <gtest/gtest.h>
#include <hdf5.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <utility>
#include <vector>

#include "kolf/kolf_model.hpp"
#include "program_fixture.hpp"

namespace {

namespace fs = std::filesystem;

using qel::runtest::channel_cart;

constexpr int nx = 10, ny = 4, ncells = nx * ny;

// The one time step of a dataset of a hot-start file: its time and values
// (`comps` per cell). Empty when the dataset cannot be read.
std::vector<float> hotstart_values(const fs::path& file, const std::string& name, int comps, double& time) {
    hid_t f = -1, g = -1;
    int st = 0;
    qel::ko_open_file(file.string(), qel::readonly, f, st);
    if (st < 0) return {};
    qel::ko_open_group(f, "Datasets/" + name, g, st);
    if (st < 0) {
        qel::ko_close_file(f, st);
        return {};
    }
    int n = 0;
    qel::ko_get_dataset_num_times(g, n, st);
    std::vector<float> v;
    if (n == 1) {
        std::vector<double> t(1, -1.0);
        qel::ko_read_dataset_times(g, 1, t, st);
        time = t[0];
        int ncell = 0;
        hid_t d = H5Dopen2(g, "Values", H5P_DEFAULT);
        hid_t s = H5Dget_space(d);
        hsize_t dims[3] = {0, 0, 0};
        H5Sget_simple_extent_dims(s, dims, nullptr);
        ncell = static_cast<int>(dims[1]);
        H5Sclose(s);
        H5Dclose(d);
        v.assign(static_cast<std::size_t>(ncell * comps), 0.0f);
        if (comps == 1)
            qel::ko_read_scalar_vals_step(g, 1, ncell, v, st);
        else
            qel::ko_read_vector_vals_step(g, 1, ncell, comps, v, st);
        if (st < 0) v.clear();
    }
    qel::ko_close_group(g, st);
    qel::ko_close_file(f, st);
    return v;
}

// Names of the members of the group "Datasets" of a model-data file.
std::vector<std::string> dataset_names(const fs::path& file) {
    std::vector<std::string> names;
    hid_t f = H5Fopen(file.string().c_str(), H5F_ACC_RDONLY, H5P_DEFAULT);
    if (f < 0) return names;
    H5G_info_t info{};
    if (H5Gget_info_by_name(f, "Datasets", &info, H5P_DEFAULT) >= 0)
        for (hsize_t k = 0; k < info.nlinks; ++k) {
            char buf[256] = {};
            if (H5Lget_name_by_idx(f, "Datasets", H5_INDEX_NAME, H5_ITER_INC, k, buf, sizeof buf,
                                   H5P_DEFAULT) > 0)
                names.emplace_back(buf);
        }
    H5Fclose(f);
    return names;
}

class HotstartTidal : public qel::runtest::program_fixture {
protected:
    HotstartTidal() : program_fixture("qel_hstide_") {}
    void SetUp() override {
        program_fixture::SetUp();
        // 5 km by 2 km, 5 m deep: the tide of 12.42 h fills it nearly level
        write("tide.cart", channel_cart(nx, ny, 500.0f, 5.0f));
        std::string west = "1\n" + std::to_string(ny) + "\n";
        for (int k = 0; k < ny; ++k) west += std::to_string(1 + k * nx) + " ";
        write("west.bid", west + "\n");
    }
    // The tidal run's cards: 0.5 m of M2 on the west side, ramped in over
    // two hours, five-minute steps.
    static std::string cards(const std::string& more, const std::string& date = "", const char* phase = "0") {
        return "GRID_FILE tide.cart\nHYDRO_TIMESTEP 300 sec\nDURATION_RAMP 2 hrs\n" + date +
               "BOUNDARY_BEGIN\nCELLSTRING west.bid 1\nTIDAL_BEGIN\nCONSTITUENT M2 0.5 " + phase +
               "\nEND\n"
               "BOUNDARY_END\n" +
               more + "END_PARAMETERS\n";
    }
};

TEST_F(HotstartTidal, DayWithSixHourIntervalWritesTheHotStartFourTimes) {
    write("whole.qecards", cards("DURATION_RUN 24 hrs\nHOT_START_INTERVAL 6\nHOT_START_FILE whole_hs.h5\n"));
    ASSERT_EQ(run("whole.qecards"), 0) << (dir_ / "stdout.txt");
    const auto log = lines("QEL_DIAG.txt");
    const long summary = find(log, "Cold Start");
    ASSERT_GE(summary, 0);
    EXPECT_EQ(log[static_cast<std::size_t>(summary) + 1], "  Hot Start Recurring Interval:   6.00 hrs");
    std::vector<std::string> writes;
    for (std::size_t k = 0; k < log.size(); ++k)
        if (log[k].starts_with("Writing Hotstart File at: ")) {
            writes.push_back(log[k]);
            ASSERT_GT(k, 0u);
            EXPECT_EQ(log[k - 1], "") << log[k];  // a blank line before each
        }
    EXPECT_EQ(writes, (std::vector<std::string>{
                          "Writing Hotstart File at: 6.0 hrs", "Writing Hotstart File at: 12.0 hrs",
                          "Writing Hotstart File at: 18.0 hrs", "Writing Hotstart File at: 24.0 hrs"}));
    // each write follows the step that reaches its time
    for (const char* t : {"4.32000E+04", "8.64000E+04"}) {
        const long step = find(log, std::string("ntime=") + (t[0] == '4' ? "     144" : "     288") +
                                        ",  dt= 300.000, time= " + t);
        ASSERT_GE(step, 0) << t;
        long next = step + 1;
        while (next < static_cast<long>(log.size()) &&
               !log[static_cast<std::size_t>(next)].starts_with("ntime="))
            ++next;
        bool written = false;
        for (long k = step; k < next; ++k)
            written = written || log[static_cast<std::size_t>(k)].starts_with("Writing");
        EXPECT_TRUE(written) << t;
    }

    // The file holds the state of 24 h only: pressure, level and velocity.
    EXPECT_EQ(dataset_names(dir_ / "whole_hs.h5"),
              (std::vector<std::string>{"Current_Velocity", "Water_Elevation", "Water_Pressure"}));
    double t_eta = 0.0, t_p = 0.0, t_uv = 0.0;
    const auto eta = hotstart_values(dir_ / "whole_hs.h5", "Water_Elevation", 1, t_eta);
    const auto p = hotstart_values(dir_ / "whole_hs.h5", "Water_Pressure", 1, t_p);
    const auto uv = hotstart_values(dir_ / "whole_hs.h5", "Current_Velocity", 2, t_uv);
    EXPECT_DOUBLE_EQ(t_eta, 24.0);
    EXPECT_DOUBLE_EQ(t_p, 24.0);
    EXPECT_DOUBLE_EQ(t_uv, 24.0);
    ASSERT_EQ(eta.size(), static_cast<std::size_t>(ncells));
    ASSERT_EQ(p.size(), eta.size());
    ASSERT_EQ(uv.size(), 2 * eta.size());
    // The basin is short beside the tidal wave (5 km against some 300 km):
    // its level follows the tide, 0.5 cos(28.984104 deg/h x 24 h) = 0.455 m.
    const float tide = 0.5f * std::cos(28.984104f * 24.0f * 0.017453293f);
    for (int i = 0; i < ncells; ++i) {
        const std::size_t k = static_cast<std::size_t>(i);
        EXPECT_NEAR(eta[k], tide, 0.02f) << i;
        EXPECT_NEAR(p[k], 9.81f * eta[k], 1.0e-4f) << i;
        EXPECT_LT(std::fabs(uv[2 * k]), 0.1f) << i;
    }
    for (const auto& e : fs::directory_iterator(dir_))
        EXPECT_FALSE(e.path().filename().string().ends_with(".writing")) << e.path();
}

// The tide without and with a start date (nodal factors and equilibrium
// arguments of the start year): a restarted run must take the tide at the
// same time as the whole run. The phase keeps the end of the day off slack
// water, so that the velocities are compared while they run.
struct tide_case {
    const char* date;
    const char* phase;
};

class HotstartTidalRestart : public HotstartTidal, public ::testing::WithParamInterface<tide_case> {};

TEST_P(HotstartTidalRestart, RunFromTheNoonHotStartEndsTheDayWhereTheWholeRunEnds) {
    const std::string date = GetParam().date;
    const char* phase = GetParam().phase;
    write("whole.qecards",
          cards("DURATION_RUN 24 hrs\nHOT_START_INTERVAL 6\nHOT_START_FILE whole_hs.h5\n", date, phase));
    ASSERT_EQ(run("whole.qecards"), 0) << (dir_ / "stdout.txt");
    write("first.qecards",
          cards("DURATION_RUN 12 hrs\nHOT_START_INTERVAL 6\nHOT_START_FILE noon.h5\n", date, phase));
    ASSERT_EQ(run("first.qecards"), 0) << (dir_ / "stdout.txt");
    write("second.qecards",
          cards("DURATION_RUN 24 hrs\nINITIAL_CONDITION_FILE noon.h5\nHOT_START_INTERVAL 6\n"
                "HOT_START_FILE second_hs.h5\n",
                date, phase));
    ASSERT_EQ(run("second.qecards"), 0) << (dir_ / "stdout.txt");
    const auto log = lines("QEL_DIAG.txt");
    EXPECT_EQ(count("QEL_DIAG.txt", "*** Reading Hot Start File ***"), 1);
    EXPECT_EQ(count("QEL_DIAG.txt", "  Hot Start Time:       12.000 hours"), 1);
    EXPECT_EQ(count("QEL_DIAG.txt", "*** Hot Start Initialization Complete ***"), 1);
    // the first step of the second run ends 300 s after 43200 s
    long first = -1;
    for (std::size_t k = 0; k < log.size() && first < 0; ++k)
        if (log[k].starts_with("ntime=")) first = static_cast<long>(k);
    ASSERT_GE(first, 0);
    EXPECT_EQ(log[static_cast<std::size_t>(first)], "ntime=       1,  dt= 300.000, time= 4.35000E+04");
    long writes = 0;
    for (const auto& l : log) writes += l.starts_with("Writing Hotstart File at: ") ? 1 : 0;
    EXPECT_EQ(writes, 2);  // 18 and 24 h

    double ta = 0.0, tb = 0.0;
    const auto eta_a = hotstart_values(dir_ / "whole_hs.h5", "Water_Elevation", 1, ta);
    const auto eta_b = hotstart_values(dir_ / "second_hs.h5", "Water_Elevation", 1, tb);
    EXPECT_DOUBLE_EQ(ta, 24.0);
    EXPECT_DOUBLE_EQ(tb, 24.0);
    const auto uv_a = hotstart_values(dir_ / "whole_hs.h5", "Current_Velocity", 2, ta);
    const auto uv_b = hotstart_values(dir_ / "second_hs.h5", "Current_Velocity", 2, tb);
    ASSERT_EQ(eta_a.size(), static_cast<std::size_t>(ncells));
    ASSERT_EQ(eta_b.size(), eta_a.size());
    ASSERT_EQ(uv_a.size(), 2 * eta_a.size());
    ASSERT_EQ(uv_b.size(), uv_a.size());
    float range = 0.0f, speed = 0.0f;
    for (std::size_t k = 0; k < eta_a.size(); ++k) {
        EXPECT_NEAR(eta_a[k], eta_b[k], 1.0e-3f) << k;
        range = std::max(range, std::fabs(eta_a[k]));
    }
    for (std::size_t k = 0; k < uv_a.size(); ++k) {
        EXPECT_NEAR(uv_a[k], uv_b[k], 1.0e-3f) << k;
        speed = std::max(speed, std::fabs(uv_a[k]));
    }
    // a real tide, not still water
    EXPECT_GT(range, 0.05f);
    EXPECT_GT(speed, 0.01f);
}

INSTANTIATE_TEST_SUITE_P(StartDates, HotstartTidalRestart,
                         ::testing::Values(tide_case{"", "0"},
                                           tide_case{"STARTING_DATE_TIME 2020-03-01 00:00:00\n", "60"}));

// Killed while it writes: rain of 0.01 m/hr on a closed basin of 22,500
// cells at rest writes its hot start every step, and is killed with SIGKILL
// at a chosen write to the new hot start being written beside the last one
// (the probe tests/tools/kill_at_write.c: the writes are counted, never
// timed, so each kill falls at the same instant on any machine). The last
// one stays whole: it reads in full with h5dump, and its levels are those
// of its time.
TEST_F(HotstartTidal, RunKilledWhileWritingLeavesThePreviousHotStartWhole) {
    write("big.cart", channel_cart(150, 150, 100.0f, 5.0f));
    const auto cards = [](const std::string& hours) {
        return "GRID_FILE big.cart\nHYDRO_TIMESTEP 360 sec\nDURATION_RUN " + hours +
               " hrs\nRAIN_VALUE 0.01 m/hr\nHOT_START_INTERVAL 0.1\nHOT_START_FILE hs.h5\nEND_PARAMETERS\n";
    };
    write("big.qecards", cards("10"));
    write("two.qecards", cards("0.2"));
    const fs::path hs = dir_ / "hs.h5";
    // qel on `card_file` under the probe, killed at the `at`-th write (none:
    // 0) to the temporary files of its hot starts, with `cut` (QEL_KILL_CUT)
    // inside that write; its wait status and process id
    const auto run_probed = [&](const std::string& card_file, long at, const std::string& cut, pid_t& pid) {
        pid = ::fork();
        if (pid == 0) {
            if (::chdir(dir_.c_str()) != 0) ::_exit(127);
            if (!std::freopen("/dev/null", "r", stdin) || !std::freopen("stdout.txt", "w", stdout) ||
                !std::freopen("stderr.txt", "w", stderr))
                ::_exit(127);
            ::setenv("OMP_NUM_THREADS", "1", 1);
            ::setenv("LD_PRELOAD", QEL_KILL_PROBE, 1);
            ::setenv("QEL_KILL_FILE", "hs.h5.*.writing", 1);
            ::setenv("QEL_KILL_AT", std::to_string(at).c_str(), 1);
            ::setenv("QEL_KILL_CUT", cut.c_str(), 1);
            ::setenv("QEL_KILL_COUNT", (dir_ / "writes.txt").c_str(), 1);
            ::execl(QEL_EXE, QEL_EXE, card_file.c_str(), static_cast<char*>(nullptr));
            ::_exit(127);
        }
        int st = 0;
        while (pid > 0 && ::waitpid(pid, &st, 0) < 0 && errno == EINTR) {
        }
        return st;
    };
    // the writes of one hot start, from a run of two that ends of itself
    pid_t pid = 0;
    const int whole = run_probed("two.qecards", 0, "", pid);
    ASSERT_TRUE(WIFEXITED(whole) && WEXITSTATUS(whole) == 0) << (dir_ / "stdout.txt");
    long two = 0;
    std::ifstream(dir_ / "writes.txt") >> two;
    ASSERT_GT(two, 0);
    ASSERT_EQ(two % 2, 0) << two;
    const long w = two / 2;
    // the n-th hot start killed at its k-th write, the write whole or cut
    struct kill_at {
        long n, k;
        const char* cut;
    };
    const std::vector<kill_at> kills{{2, 1, ""},
                                     {2, (w + 3) / 4, ""},
                                     {3, (w + 1) / 2, ""},
                                     {3, (w + 1) / 2, "page1"},
                                     {4, (3 * w + 3) / 4, ""},
                                     {2, w, ""},
                                     {3, w, "page1"}};
    fs::path tmp;
    for (const kill_at& c : kills) {
        SCOPED_TRACE("hot start " + std::to_string(c.n) + " killed at write " + std::to_string(c.k) + " of " +
                     std::to_string(w) + (*c.cut ? std::string(" cut at ") + c.cut : std::string()));
        fs::remove(hs);
        if (!tmp.empty()) fs::remove(tmp);
        fs::remove(dir_ / "QEL_DIAG.txt");
        const int st = run_probed("big.qecards", (c.n - 1) * w + c.k, c.cut, pid);
        ASSERT_TRUE(WIFSIGNALED(st) && WTERMSIG(st) == SIGKILL) << "status " << st;
        // the temporary file of the run killed, named with its process id
        tmp = dir_ / ("hs.h5." + std::to_string(pid) + ".writing");
        EXPECT_TRUE(fs::exists(tmp));  // the kill came while a write was under way

        ASSERT_TRUE(fs::exists(hs));
        const std::string dump = "h5dump '" + hs.string() + "' >/dev/null 2>&1";
        EXPECT_EQ(std::system(dump.c_str()), 0);
        double t = -1.0;
        const auto eta = hotstart_values(hs, "Water_Elevation", 1, t);
        ASSERT_EQ(eta.size(), 22500u);
        EXPECT_NEAR(t, 0.1 * static_cast<double>(c.n - 1), 1.0e-4);  // the hot start before
        for (std::size_t k = 0; k < eta.size(); k += 97) EXPECT_NEAR(eta[k], 0.01 * t, 1.0e-4) << k;
        EXPECT_EQ(dataset_names(hs),
                  (std::vector<std::string>{"Current_Velocity", "Water_Elevation", "Water_Pressure"}));
    }

    // The remains of the killed write go with the next run's first hot start;
    // the kept one starts a run that goes on from its time.
    double t_kept = 0.0;
    hotstart_values(hs, "Water_Elevation", 1, t_kept);
    fs::copy_file(hs, dir_ / "kept.h5");
    write("again.qecards",
          "GRID_FILE big.cart\nHYDRO_TIMESTEP 360 sec\nDURATION_RUN 0.1 hrs\nRAIN_VALUE 0.01 m/hr\n"
          "HOT_START_INTERVAL 0.1\nHOT_START_FILE hs.h5\nEND_PARAMETERS\n");
    ASSERT_EQ(run("again.qecards"), 0) << (dir_ / "stdout.txt");
    for (const auto& e : fs::directory_iterator(dir_))
        EXPECT_FALSE(e.path().filename().string().ends_with(".writing")) << e.path();
    double t_again = 0.0;
    EXPECT_EQ(hotstart_values(hs, "Water_Elevation", 1, t_again).size(), 22500u);
    EXPECT_NEAR(t_again, 0.1, 1.0e-6);
    const std::string end = std::to_string(t_kept + 0.2);
    write("go_on.qecards", "GRID_FILE big.cart\nHYDRO_TIMESTEP 360 sec\nDURATION_RUN " + end +
                               " hrs\nRAIN_VALUE 0.01 m/hr\nINITIAL_CONDITION_FILE kept.h5\n"
                               "HOT_START_INTERVAL 0.1\nHOT_START_FILE go_on.h5\nEND_PARAMETERS\n");
    ASSERT_EQ(run("go_on.qecards"), 0) << (dir_ / "stdout.txt");
    double t_end = 0.0;
    const auto eta = hotstart_values(dir_ / "go_on.h5", "Water_Elevation", 1, t_end);
    ASSERT_EQ(eta.size(), 22500u);
    EXPECT_NEAR(t_end, t_kept + 0.2, 1.0e-4);
    for (std::size_t k = 0; k < eta.size(); k += 97) EXPECT_NEAR(eta[k], 0.01 * t_end, 1.0e-4) << k;
}

}  // namespace
