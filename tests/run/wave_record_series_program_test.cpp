// The records a run takes from its spectrum input, however it is started:
// a coupled run fed by "nest.dat" continued from its own hot start equals
// the uninterrupted run bit for bit, an identical coupled rerun in the same
// folder equals the first (counter files of the wave-only series do not
// move a coupled run on), a coupled run past the end of "nest.dat" goes on
// as past the end of its nested spectrum file and says so, and a wave-only
// nest series past its end fails and leaves the earlier run's outputs as
// they were.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "kolf/kolf_model.hpp"
#include "program_fixture.hpp"
#include "wave/kolf_reader.hpp"

namespace {

namespace fs = std::filesystem;

// The values of the one time step of dataset `name` ("Water_Elevation" or
// "Current_Velocity", x y pairs) of the hot-start file `path`, 12 cells.
std::vector<float> hotstart_values(const fs::path& path, const char* name, int components) {
    hid_t f = -1, g = -1;
    int st = 0;
    std::vector<float> v(static_cast<std::size_t>(12 * components), -99.0f);
    qel::ko_open_file(path.string(), qel::readonly, f, st);
    EXPECT_GE(st, 0) << path;
    qel::ko_open_group(f, std::string("Datasets/") + name, g, st);
    EXPECT_GE(st, 0) << path << " " << name;
    if (components == 2)
        qel::ko_read_vector_vals_step(g, 1, 12, 2, v, st);
    else
        qel::ko_read_scalar_vals_step(g, 1, 12, v, st);
    EXPECT_GE(st, 0) << path << " " << name;
    qel::ko_close_group(g, st);
    qel::ko_close_file(f, st);
    return v;
}

// A nested spectrum file of one spectrum per record, one record per value
// of `energy` (the density of the shore-normal bin at each of the three
// frequencies: Hs = 4 sqrt(3 e 0.02 Hz 5 deg) = 0.29 sqrt(e) m), each
// record with the water level `level`.
std::string nested_records(const std::vector<int>& energy, double level = 0.0) {
    std::ostringstream s;
    s << "3 35 1 0.0\n0.08 0.1 0.12\n";
    for (std::size_t r = 0; r < energy.size(); ++r) {
        s << r + 1 << " 0 0 0.1 " << level << " 0 150 0\n";
        for (int f = 1; f <= 3; ++f)
            for (int k = 1; k <= 35; ++k) s << (k == 18 ? energy[r] : 0) << (k < 35 ? ' ' : '\n');
    }
    return s.str();
}

// The basin of 4 x 3 cells, 2 m deep, with a wave grid of 8 x 6 cells of
// 50 m on it; the waves enter along i. Nested spectra (ibnd 1), model-data
// output on.
class WaveRecordSeries : public qel::runtest::program_fixture {
protected:
    WaveRecordSeries() : program_fixture("qel_wave_series_") {}
    void SetUp() override {
        program_fixture::SetUp();
        write("basin.cart", qel::runtest::basin_cart());
        write("waves/m.sim", "QEL       0.0 0.0 0.0\nOPTS  m.opt\nDEP   m.dep\nSPEC  m.spc\nKOLF  w.h5\n");
        write("waves/m.opt", "0 0 0 0 0 1 0 0 0 0 0.0 0.0 0.5 0.3 2 0 0 0 0 0 0 1 1 0 0\n0\n");
        std::ostringstream dep;
        dep << "8 6 50.0\n";
        for (int j = 1; j <= 6; ++j)
            for (int i = 1; i <= 8; ++i) dep << 2.0 - 0.2 * (i - 1) << (i < 8 ? ' ' : '\n');
        write("waves/m.dep", dep.str());
        write("waves/m.spc", nested_records({1, 4, 9, 16}));
    }
    // The coupled run of `hours` (0.5 h steering interval, the wave grid's
    // own bed), its hot-start file `hs_file` written at its end; `more`
    // cards before.
    int run_coupled(const std::string& name, double hours, const std::string& more,
                    const std::string& hs_file) {
        std::ostringstream c;
        c << "GRID_FILE basin.cart\nHYDRO_TIMESTEP 300 sec\nDURATION_RAMP 0.25 hrs\n"
          << more << "DURATION_RUN " << hours << " hrs\nHOT_START_TIME " << hours << "\nHOT_START_FILE "
          << hs_file << "\n";
        write(name, c.str());
        return run(name + " waves/m.sim 0.5 3 1 0", 120);
    }
    qel::wavetest::kolf_dataset heights() const {
        return qel::wavetest::read_kolf_dataset((dir_ / "waves/w_out.h5").string(), "Height", 48);
    }
    // Every step's heights of the wave model's file, in time order.
    std::vector<std::vector<float>> all_heights() const {
        std::vector<std::vector<float>> out;
        hid_t fid = -1, top = -1, g = -1;
        int st = 0;
        qel::ko_open_file((dir_ / "waves/w_out.h5").string(), qel::readonly, fid, st);
        if (st < 0) return out;
        qel::ko_open_group(fid, "Dataset", top, st);
        EXPECT_GE(st, 0);
        qel::ko_open_group(top, "Height", g, st);
        EXPECT_GE(st, 0);
        int n = 0;
        qel::ko_get_dataset_num_times(g, n, st);
        for (int k = 1; k <= n; ++k) {
            std::vector<float> v(48, -99.0f);
            qel::ko_read_scalar_vals_step(g, k, 48, v, st);
            EXPECT_GE(st, 0) << k;
            out.push_back(v);
        }
        qel::ko_close_group(g, st);
        qel::ko_close_group(top, st);
        qel::ko_close_file(fid, st);
        return out;
    }
    std::string text(const std::string& name) const {
        std::ifstream f(dir_ / name, std::ios::binary);
        std::ostringstream s;
        s << f.rdbuf();
        return s.str();
    }
};

// The wind file of `speeds`, one record per speed, the wind blowing along i.
std::string wind_records(const std::vector<int>& speeds) {
    std::ostringstream wind;
    wind << "8 6\n";
    for (std::size_t r = 0; r < speeds.size(); ++r) {
        wind << r + 1 << "\n";
        for (int j = 1; j <= 6; ++j)
            for (int i = 1; i <= 8; ++i) wind << speeds[r] << " 0" << (i < 8 ? ' ' : '\n');
    }
    return wind.str();
}

// Each wave run takes the next record of "nest.dat" and of the wind file
// (three records, used in turn).
TEST_F(WaveRecordSeries, NestDatRunWithWindContinuedFromItsHotStartEqualsTheWholeRun) {
    write("nest.dat", nested_records({1, 4, 9, 16, 25}));
    write("waves/m.wnd", wind_records({8, 0, 15}));
    write("waves/m.sim",
          "QEL       0.0 0.0 0.0\nOPTS  m.opt\nDEP   m.dep\nSPEC  m.spc\nWIND  m.wnd\nKOLF  w.h5\n");
    // the whole run: records 1 to 5 for 0, 0.5, ..., 2.0 h, none for 2.5 h
    ASSERT_EQ(run_coupled("whole.qecards", 2.5, "", "whole.h5"), 0);
    const auto whole = all_heights();
    ASSERT_EQ(heights().times, (std::vector<double>{0.0, 0.5, 1.0, 1.5, 2.0}));
    const auto whole_level = hotstart_values(dir_ / "whole.h5", "Water_Elevation", 1);
    const auto whole_current = hotstart_values(dir_ / "whole.h5", "Current_Velocity", 2);

    // the same run stopped at 1.25 h and continued from its hot start: the
    // run made again for 1.5 h takes record 4, the one for 2.0 h record 5
    fs::remove(dir_ / "waves/w_out.h5");
    ASSERT_EQ(run_coupled("first.qecards", 1.25, "", "half.h5"), 0);
    ASSERT_EQ(run_coupled("second.qecards", 2.5, "INITIAL_CONDITION_FILE half.h5\n", "cont.h5"), 0);
    EXPECT_EQ(count("QEL_DIAG.txt", "*** Reading Hot Start File ***"), 1);
    EXPECT_EQ(heights().times, (std::vector<double>{0.0, 0.5, 1.0, 1.5, 2.0}));
    const auto cont = all_heights();
    ASSERT_EQ(cont.size(), whole.size());
    for (std::size_t k = 0; k < whole.size(); ++k) EXPECT_EQ(cont[k], whole[k]) << "step " << k;
    EXPECT_EQ(hotstart_values(dir_ / "cont.h5", "Water_Elevation", 1), whole_level);
    EXPECT_EQ(hotstart_values(dir_ / "cont.h5", "Current_Velocity", 2), whole_current);
    // the incident height of the last record at the seaward column (its
    // wind record is the calm one)
    EXPECT_NEAR(cont.back()[0], 0.29f * 5.0f, 0.01f);
    // past the end of the records, both runs say so for 2.5 h
    EXPECT_EQ(
        count("QEL_DIAG.txt", "WARNING: The wave model has no spectrum record for the steering time 2.50 h"),
        1);
}

TEST_F(WaveRecordSeries, IdenticalCoupledRerunInTheSameFolderEqualsTheFirst) {
    write("nest.dat", nested_records({1, 4, 9}));
    // a wind file whose records differ: the first blows along i, the second is calm
    write("waves/m.wnd", wind_records({12, 0}));
    write("waves/m.sim",
          "QEL       0.0 0.0 0.0\nOPTS  m.opt\nDEP   m.dep\nSPEC  m.spc\nWIND  m.wnd\nKOLF  w.h5\n");
    ASSERT_EQ(run_coupled("c.qecards", 1.0, "", "first.h5"), 0);
    const auto first = all_heights();
    ASSERT_EQ(first.size(), 3u);
    for (int rerun = 1; rerun <= 2; ++rerun) {
        ASSERT_EQ(run_coupled("c.qecards", 1.0, "", "again.h5"), 0) << rerun;
        EXPECT_EQ(all_heights(), first) << rerun;
        EXPECT_EQ(hotstart_values(dir_ / "again.h5", "Water_Elevation", 1),
                  hotstart_values(dir_ / "first.h5", "Water_Elevation", 1))
            << rerun;
        const auto l = lines("QEL_DIAG.txt");
        EXPECT_EQ(
            std::count_if(l.begin(), l.end(),
                          [](const std::string& x) { return x.find("counter file") != std::string::npos; }),
            0)
            << rerun;
    }
    // at the seaward column the records' own heights, 0.29, 0.58 and 0.87 m,
    // the first and third raised by the wind of the file's first record
    EXPECT_GT(first[0][0], 0.30f);
    EXPECT_NEAR(first[1][0], 0.58f, 0.01f);
    EXPECT_GT(first[2][0], 0.88f);
}

// Two records for four steering times: from 1.0 h on there is none. Fed by
// "nest.dat" or by the nested spectrum file of the simulation file, the run
// says so once, naming the file, makes no further wave run and keeps the
// waves of the last one.
TEST_F(WaveRecordSeries, CoupledRunPastTheEndOfItsRecordsGoesOnAlikeForEveryRecordFile) {
    struct feed {
        const char* what;
        bool nest_dat;
        const char* file;
    };
    std::vector<std::vector<std::vector<float>>> runs;
    for (const feed& f : {feed{"SPEC", false, "waves/m.spc"}, feed{"nest.dat", true, "nest.dat"}}) {
        SetUp();
        if (f.nest_dat) {
            write("nest.dat", nested_records({4, 9}));
        } else {
            write("waves/m.spc", nested_records({4, 9}));
        }
        ASSERT_EQ(run_coupled("c.qecards", 1.5, "", "end.h5"), 0) << f.what;
        const auto l = lines("QEL_DIAG.txt");
        const long w = find(l, "WARNING: The wave model has no spectrum record for the steering time 1.00 h");
        ASSERT_GE(w, 0) << f.what;
        EXPECT_EQ(l[static_cast<std::size_t>(w + 1)], std::string("  Spectrum file: ") + f.file) << f.what;
        EXPECT_EQ(l[static_cast<std::size_t>(w + 2)],
                  "  The waves stay those of the last wave run for the rest of the run")
            << f.what;
        EXPECT_EQ(std::count(l.begin(), l.end(), "*** No QEL-Wave run: no spectrum record ***"), 2) << f.what;
        EXPECT_EQ(heights().times, (std::vector<double>{0.0, 0.5})) << f.what;
        runs.push_back(all_heights());
    }
    EXPECT_EQ(runs[0], runs[1]);
}

// A wave-only series of nested runs in one folder: the first run takes
// records 1 and 2, the second passes over record 1 (nest1.dat holds 1) and
// takes record 2; the third passes over both and finds no record. It fails naming nest.dat and the count, and
// the outputs of the second run stay as that run wrote them.
TEST_F(WaveRecordSeries, WaveOnlyNestSeriesPastItsEndFailsAndKeepsTheEarlierOutputs) {
    write("nest.dat", nested_records({4, 9}));
    // one observation cell and one nest point: the heights, spectra and nest outputs
    write("waves/m.opt", "0 0 0 0 1 1 0 0 0 0 0.0 0.0 0.5 0.3 2 0 0 0 0 0 0 1 1 0 0\n4 3\n1\n6 3\n");
    ASSERT_EQ(run("waves/m.sim"), 0);
    ASSERT_EQ(run("waves/m.sim"), 0);
    const std::vector<std::string> outputs{"waves/w_out.h5", "waves/spec.out", "waves/selhts.out",
                                           "waves/nest.out"};
    std::vector<std::string> before;
    for (const std::string& o : outputs) {
        before.push_back(text(o));
        EXPECT_GT(before.back().size(), 50u) << o;
    }
    EXPECT_EQ(run("waves/m.sim"), 1);
    const auto l = lines("waves/QEL_DIAG.txt");
    const long e = find(l, "ERROR: The wave model found no spectrum record: no wave field was computed");
    ASSERT_GE(e, 0);
    EXPECT_EQ(l[static_cast<std::size_t>(e + 1)], "  Spectrum file: nest.dat");
    EXPECT_EQ(l[static_cast<std::size_t>(e + 2)],
              "  The steering-cycle counter file nest1.dat held 2: the run passed over the records of the "
              "cycles before it, and the file holds no further record (delete nest1.dat to start the series "
              "again)");
    EXPECT_EQ(l[static_cast<std::size_t>(e + 3)],
              "  The outputs of an earlier run in this folder are left as they were");
    for (std::size_t k = 0; k < outputs.size(); ++k) EXPECT_EQ(text(outputs[k]), before[k]) << outputs[k];
    // no temporary file is left beside them
    for (const auto& x : fs::directory_iterator(dir_ / "waves"))
        EXPECT_EQ(x.path().string().find(".part"), std::string::npos) << x.path();
}

// The records' water level is added to the flow's level on the wave grid
// (the waves reach further up the sloping bed with it), and a coupled run
// whose records carry one says so once, naming the file.
TEST_F(WaveRecordSeries, CoupledRunSaysThatItAddsTheRecordsWaterLevels) {
    std::vector<std::vector<float>> last;
    for (const double level : {0.0, 0.5}) {
        SetUp();
        write("nest.dat", nested_records({9, 9}, level));
        ASSERT_EQ(run_coupled("c.qecards", 0.5, "", "end.h5"), 0) << level;
        const auto l = lines("QEL_DIAG.txt");
        const std::string title =
            "WARNING: The spectrum records of nest.dat carry water levels: a coupled run adds them to the "
            "flow's water level on the wave grid";
        EXPECT_EQ(std::count(l.begin(), l.end(), title), level != 0.0 ? 1 : 0) << level;
        if (level != 0.0) {
            const long w = find(l, title);
            ASSERT_GE(w, 0);
            EXPECT_EQ(l[static_cast<std::size_t>(w + 1)], "  Record id 1 (wave run 1): water level 0.50 m");
        }
        last.push_back(all_heights().back());
    }
    // the last column, 0.6 m deep below still water: higher waves on 0.5 m more water
    EXPECT_GT(last[1][7], last[0][7] + 0.05f);
}

}  // namespace
