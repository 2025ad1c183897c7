// The wave forcing of a run with waves as the flow run keeps it: the initial
// coupling step and the per-step update, in run mode 3 (the wave model in
// the same process, on a calm sea) and in run mode 4 (wave fields from
// datasets of the grid's model-data file, written by the program's own
// library with their times in hours).
#include <gtest/gtest.h>

#include <cmath>
#include <sstream>

#include "control/fatal.hpp"
#include "control/time_calendar.hpp"
#include "flow_model_fixture.hpp"
#include "kolf/kolf_model.hpp"
#include "numerics/der_test_grids.hpp"
#include "numerics/interp_grid_reference.hpp"
#include "numerics/wave_grid_frame.hpp"
#include "run/wave_steering.hpp"
#include "support/test_files.hpp"
#include "wave/kolf_reader.hpp"

namespace {

using qel::model;
using qel::vec1;

// The same values, cell for cell.
bool same_values(const vec1<float>& a, const vec1<float>& b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin());
}

constexpr int nx = 6, ny = 4;
constexpr float dx = 50.0f;

class WaveSteeringRun : public qel::runtest::quiet_run_fixture {
protected:
    WaveSteeringRun() : quiet_run_fixture("wave_steering_run") {}

    // The basin 5 m deep at rest, in run mode `mode`.
    std::unique_ptr<model> basin(int mode) {
        qel::runtest::flow_model_opts o;
        o.dt = 60.0f;
        o.tune = [mode](model& m) { m.run.run_mode = mode; };
        auto mp = qel::runtest::make_flow_model(
            qel::testgrid::cart_grid({.nx = nx, .ny = ny, .dx = dx, .dy = dx, .defaults = true}),
            [](float, float) { return -5.0f; }, [](float, float) { return 0.0f; }, o);
        mp->run.wave_present = true;
        mp->ctrl.ramp_duration = 0.0f;
        return mp;
    }

    // ---- run mode 4 -----------------------------------------------------------
    // One record of the five wave datasets; values per input cell k.
    struct record {
        double hours;
        std::function<float(int k)> h, per, dir, diss, fx, fy;
    };
    // Writes the records into grid.h5; the period dataset holds only the
    // first `period_steps` of them.
    std::string write_records(const std::vector<record>& recs, int nfull, std::size_t period_steps = 99) {
        const std::string file = (dir_ / "grid.h5").string();
        int st = 0;
        qel::ko_initialize(st);
        hid_t f = -1;
        qel::ko_create_file(file, 1, f, st);
        EXPECT_GE(st, 0);
        const auto scalar = [&](const char* path, auto field, std::size_t nsteps) {
            hid_t g = -1;
            qel::ko_create_scalar_dataset(f, path, "m", "Hours", -1, g, st);
            for (std::size_t r = 0; r < std::min(nsteps, recs.size()); ++r) {
                std::vector<float> v(static_cast<std::size_t>(nfull));
                for (int k = 1; k <= nfull; ++k) v[static_cast<std::size_t>(k - 1)] = (recs[r].*field)(k);
                qel::ko_write_scalar_timestep(g, recs[r].hours, nfull, v, st);
                EXPECT_GE(st, 0);
            }
            qel::ko_close_group(g, st);
        };
        scalar("Waves/Height", &record::h, 99);
        scalar("Waves/Period", &record::per, period_steps);
        scalar("Waves/Direction", &record::dir, 99);
        scalar("Waves/Dissipation", &record::diss, 99);
        hid_t g = -1;
        qel::ko_create_vector_dataset(f, "Waves/Forcing", "m2/s2", "Hours", -1, g, st);
        for (const record& r : recs) {
            std::vector<float> v(static_cast<std::size_t>(2 * nfull));
            for (int k = 1; k <= nfull; ++k) {
                v[static_cast<std::size_t>(2 * k - 2)] = r.fx(k);
                v[static_cast<std::size_t>(2 * k - 1)] = r.fy(k);
            }
            qel::ko_write_vector_timestep(g, r.hours, nfull, 2, v, st);
            EXPECT_GE(st, 0);
        }
        qel::ko_close_group(g, st);
        qel::ko_close_file(f, st);
        return file;
    }
    void use_datasets(model& m, const std::string& file) {
        m.grid.grid_file = file;
        qel::steer_ctrl& sc = m.steer;
        sc.dset_height = "Waves/Height";
        sc.dset_period = "Waves/Period";
        sc.dset_dir = "Waves/Direction";
        sc.dset_diss = "Waves/Dissipation";
        sc.dset_rstress = "Waves/Forcing";
    }
    static void at(model& m, double t) {
        m.ctrl.timesecs_dbl = t;
        m.ctrl.timesecs = static_cast<float>(t);
        m.ctrl.timehrs = m.ctrl.timesecs / 3600.0f;
        m.ctrl.ramp = qel::ramp_cosine(m.ctrl.timehrs, m.ctrl.ramp_duration);
    }
    // The record's value of cell c through the grid's map of input cells.
    static int input_cell(const model& m, int c) {
        for (int k = 1; k <= m.grid.ncells_full; ++k)
            if (m.grid.full2act(k) == c) return k;
        return 0;
    }

    // ---- run mode 3 -----------------------------------------------------------
    // A calm sea of `records` spectrum records on a wave grid of 8 x 6 cells
    // of 50 m over the basin, its files in waves/; steering interval 1 h.
    void calm_waves(model& m, int records) {
        std::filesystem::create_directories(dir_ / "waves");
        write("waves/m.sim", "QEL       0.0 0.0 0.0\nOPTS  m.opt\nDEP   m.dep\nSPEC  m.spc\n");
        write("waves/m.opt", "0 0 0 0 0 0 0 0 0 0 0.0 0.0 0.5 0.3 2 0 0 0 0 0 0 0 1 0 0\n0\n");
        std::ostringstream dep, spc;
        dep << "8 6 50.0\n";
        for (int j = 1; j <= 6; ++j)
            for (int i = 1; i <= 8; ++i) dep << "5.0" << (i < 8 ? ' ' : '\n');
        write("waves/m.dep", dep.str());
        spc << "3 35\n0.08 0.1 0.12\n";
        for (int r = 1; r <= records; ++r) {
            spc << r << " 0 0 0.1 0\n";
            for (int f = 1; f <= 3; ++f)
                for (int k = 1; k <= 35; ++k) spc << "0.0" << (k < 35 ? ' ' : '\n');
        }
        write("waves/m.spc", spc.str());
        m.run.flow_path = dir_.string() + "/";
        m.run.wave_path = (dir_ / "waves").string() + "/";
        m.run.sim_file = "m.sim";
        m.run.steering_interval = 3600.0f;
    }
    long log_index(const std::string& line, long from = 0) const {
        const auto l = log_lines();
        for (std::size_t k = static_cast<std::size_t>(from); k < l.size(); ++k)
            if (l[k] == line) return static_cast<long>(k);
        return -1;
    }
};

// Breaking (a dissipation of 10 W/m2, as the flow writes it) everywhere.
float breaking(int) {
    return 10.0f;
}

TEST_F(WaveSteeringRun, DatasetRecordsInHoursBlendLinearly) {
    auto mp = basin(4);
    model& m = *mp;
    const int nfull = m.grid.ncells_full;
    const auto f1 = [](int k) { return 0.01f * static_cast<float>(k); };
    const auto f2 = [](int k) { return -0.02f + 0.003f * static_cast<float>(k * k % 7); };
    const std::vector<record> recs{
        {0.0, [](int) { return 1.0f; }, [](int) { return 8.0f; }, [](int) { return 30.0f; }, breaking, f1,
         [](int) { return 0.05f; }},
        {2.0, [](int) { return 2.0f; }, [](int) { return 12.0f; }, [](int) { return 60.0f; }, breaking, f2,
         [](int) { return -0.05f; }},
    };
    use_datasets(m, write_records(recs, nfull));
    m.steer.nsmooth_stress = 0;  // the forcing as the records hold it
    m.steer.nsmooth_period = 0;
    at(m, 0.0);
    qel::steer_first_step(m);
    EXPECT_EQ(m.steer.wave_rec, 2);
    EXPECT_EQ(m.steer.t_wave1, 0.0);
    EXPECT_EQ(m.steer.t_wave2, 7200.0);  // "Hours" become seconds

    at(m, 3600.0);
    qel::wave_eval(m);
    EXPECT_EQ(m.steer.wave_rec, 2);  // no record read before T2
    for (int c = 1; c <= m.grid.ncells; ++c) {
        const int k = input_cell(m, c);
        const float fx = 0.5f * (f1(k) + f2(k));
        EXPECT_NEAR(m.waves.wavestrx(c), fx, 1e-6f * std::fabs(fx) + 1e-9f) << c;
        EXPECT_NEAR(m.waves.wavestry(c), 0.0f, 1e-9f) << c;
        EXPECT_NEAR(m.waves.whgt(c), 1.5f, 1.5e-6f) << c;
        EXPECT_NEAR(m.waves.wper(c), 10.0f, 1e-5f) << c;
        EXPECT_FLOAT_EQ(m.waves.wdiss(c), 10.0f) << c;
        EXPECT_NEAR(m.waves.wang(c), 45.0f * 0.017453292f, 1e-5f) << c;
    }

    // beyond the last record the forcing holds at it
    for (const double t : {7200.0, 7260.0, 36000.0}) {
        at(m, t);
        qel::wave_eval(m);
        for (int c = 1; c <= m.grid.ncells; ++c) {
            EXPECT_NEAR(m.waves.wavestrx(c), f2(input_cell(m, c)), 1e-7f) << t;
            EXPECT_FLOAT_EQ(m.waves.whgt(c), 2.0f) << t;
        }
    }
    EXPECT_TRUE(m.steer.wave_dsets_ended);
}

TEST_F(WaveSteeringRun, UnreadablePeriodRecordWarnsAndKeepsThePreviousPeriod) {
    auto mp = basin(4);
    model& m = *mp;
    const std::vector<record> recs{
        {0.0, [](int) { return 1.0f; }, [](int) { return 8.0f; }, [](int) { return 0.0f; }, breaking,
         [](int) { return 0.1f; }, [](int) { return 0.0f; }},
        {1.0, [](int) { return 2.0f; }, [](int) { return 12.0f; }, [](int) { return 0.0f; }, breaking,
         [](int) { return 0.2f; }, [](int) { return 0.0f; }},
    };
    use_datasets(m, write_records(recs, m.grid.ncells_full, 1));
    at(m, 0.0);
    qel::steer_first_step(m);
    const auto log = log_lines();
    EXPECT_NE(std::find(log.begin(), log.end(),
                        "WARNING: Could not read the wave period of record 2, dataset Waves/Period"),
              log.end());
    at(m, 3600.0);
    qel::wave_eval(m);
    for (int c = 1; c <= m.grid.ncells; ++c) {
        EXPECT_FLOAT_EQ(m.waves.wper_w2(c), 8.0f);
        EXPECT_FLOAT_EQ(m.waves.wper(c), 8.0f);
        EXPECT_FLOAT_EQ(m.waves.whgt(c), 2.0f);  // the other fields are the new record's
        EXPECT_FLOAT_EQ(m.waves.wavestrx(c), 0.2f);
    }
}

TEST_F(WaveSteeringRun, SingleOrLateFirstRecordHoldsFromTheStart) {
    struct start_case {
        double record_hours, start;
        double t1, t2;
    };
    for (const start_case c : {start_case{0.0, 0.0, 0.0, 0.0}, start_case{2.0, 0.0, 0.0, 7200.0},
                               start_case{1.0, 10800.0, 3600.0, 10800.0}}) {
        auto mp = basin(4);
        model& m = *mp;
        const std::vector<record> recs{{c.record_hours, [](int) { return 1.2f; }, [](int) { return 9.0f; },
                                        [](int) { return 90.0f; }, breaking, [](int) { return 0.3f; },
                                        [](int) { return -0.1f; }}};
        use_datasets(m, write_records(recs, m.grid.ncells_full));
        at(m, c.start);
        qel::steer_first_step(m);
        EXPECT_EQ(m.steer.t_wave1, c.t1) << c.record_hours;
        EXPECT_EQ(m.steer.t_wave2, c.t2) << c.record_hours;
        for (const double dt : {60.0, 7200.0, 50000.0}) {
            at(m, c.start + dt);
            qel::wave_eval(m);
            for (int i = 1; i <= m.grid.ncells; ++i) {
                EXPECT_FLOAT_EQ(m.waves.whgt(i), 1.2f);
                EXPECT_FLOAT_EQ(m.waves.wavestrx(i), 0.3f);
                EXPECT_NEAR(m.waves.wunity(i), 1.0f, 1e-6f);
                EXPECT_EQ(m.waves.whgt_w1(i), m.waves.whgt_w2(i));
            }
        }
    }
}

// Records no wave can mean end the run before they are used, naming the
// dataset, the record and the cell: a height that is not a number, a
// dissipation in the wave model's own sign rather than the flow's, records
// whose times run backwards, a dataset of another grid (longer or shorter
// than the grid's input cells) and a grid file that is no model-data file.
TEST_F(WaveSteeringRun, RecordsNoWaveCanMeanEndTheRunNamingWhatIsWrong) {
    const auto one = [](float v) { return [v](int) { return v; }; };
    const auto record_at = [&](double hours, std::function<float(int)> h) {
        return record{hours, std::move(h), one(8.0f), one(0.0f), breaking, one(0.1f), one(0.0f)};
    };
    const auto nan_in_cell_5 = [](int k) { return k == 5 ? std::nanf("") : 1.0f; };
    struct row {
        const char* name;
        std::vector<record> recs;
        int values;  // per record, against the grid's 24 input cells
        std::string text;
    };
    const std::string file = (dir_ / "grid.h5").string();
    const std::vector<row> rows = {
        {"height not a number",
         {record_at(0.0, one(1.0f)), record_at(1.0, nan_in_cell_5)},
         24,
         "ERROR: Invalid wave height (m) in dataset: " + file +
             "\n  Dataset: Waves/Height, record 2, cell 5: NaN\n"
             "  The wave height (m) must be from 0 to 100"},
        {"dissipation in the wave model's sign (per unit density, below 0)",
         {record{0.0, one(1.0f), one(8.0f), one(0.0f), one(-0.01f), one(0.1f), one(0.0f)}},
         24,
         "ERROR: Invalid wave dissipation (W/m^2) in dataset: " + file +
             "\n  Dataset: Waves/Dissipation, record 1, cell 1: -0.01\n"
             "  The wave dissipation (W/m^2) must be at least 0"},
        {"times running backwards",
         {record_at(2.0, one(1.0f)), record_at(1.0, one(1.0f))},
         24,
         "ERROR: The times of the wave records must increase: " + file +
             "\n  Dataset: Waves/Height\n  Record 1: 2.0, record 2: 1.0"},
        {"longer than the grid",
         {record_at(0.0, one(1.0f))},
         27,
         "ERROR: Dataset does not match the grid\n   File: " + file +
             "\n   Path: Waves/Height\n  Values in the dataset: 27\n  Cells in the grid: 24"},
        {"shorter than the grid",
         {record_at(0.0, one(1.0f))},
         20,
         "ERROR: Dataset does not match the grid\n   File: " + file +
             "\n   Path: Waves/Height\n  Values in the dataset: 20\n  Cells in the grid: 24"},
    };
    for (const row& r : rows) {
        auto mp = basin(4);
        model& m = *mp;
        ASSERT_EQ(m.grid.ncells_full, 24);
        use_datasets(m, write_records(r.recs, r.values));
        at(m, 0.0);
        EXPECT_EQ(qel::testfiles::fatal_text([&] { qel::steer_first_step(m); }), r.text) << r.name;
    }
    auto mp = basin(4);
    model& m = *mp;
    use_datasets(m, write_records({record_at(0.0, one(1.0f))}, 24));
    m.grid.grid_file = "basin.cart";
    at(m, 0.0);
    EXPECT_EQ(qel::testfiles::fatal_text([&] { qel::steer_first_step(m); }),
              "ERROR: The wave datasets lie in the grid's model-data file, and the grid file is not one: "
              "basin.cart\n"
              "  WAVE_HEIGHT_DATASET Waves/Height\n"
              "  Wave fields from datasets need a grid given as a model-data file (.h5)");
}

// The breaking indicator of a record is its own: a zone that broke in an
// earlier record and no longer does carries no indicator and no forcing.
TEST_F(WaveSteeringRun, BreakingZonesFollowEachRecord) {
    auto mp = basin(4);
    model& m = *mp;
    const int half = nx / 2;
    const auto west = [half](int k) { return (k - 1) % nx < half ? 10.0f : 0.0f; };
    const auto east = [half](int k) { return (k - 1) % nx < half ? 0.0f : 10.0f; };
    const auto one = [](int) { return 1.0f; };
    const auto zero = [](int) { return 0.0f; };
    const std::vector<record> recs{{0.0, one, one, zero, west, one, zero},
                                   {1.0, one, one, zero, west, one, zero},
                                   {2.0, one, one, zero, east, one, zero}};
    use_datasets(m, write_records(recs, m.grid.ncells_full));
    m.steer.nsmooth_break = 0;
    m.steer.nsmooth_diss = 0;
    m.steer.nsmooth_stress = 0;
    at(m, 0.0);
    qel::steer_first_step(m);
    at(m, 3660.0);
    qel::wave_eval(m);  // the third record becomes the newer level
    EXPECT_EQ(m.steer.wave_rec, 3);
    at(m, 7200.0);
    qel::wave_eval(m);
    for (int c = 1; c <= m.grid.ncells; ++c) {
        const bool broke = (input_cell(m, c) - 1) % nx >= half;
        EXPECT_EQ(m.waves.wbrkind(c), broke ? 1.0f : 0.0f) << c;
        EXPECT_EQ(m.waves.wavestrx(c), broke ? 1.0f : 0.0f) << c;
    }
}

TEST_F(WaveSteeringRun, CoupledStartMakesBothLevelsTheFirstWaveRun) {
    for (const float ramp_hours : {0.0f, 1.0f}) {
        auto mp = basin(3);
        model& m = *mp;
        calm_waves(m, 4);
        m.ctrl.ramp_duration = ramp_hours;
        at(m, 0.0);
        qel::steer_first_step(m);
        const qel::wave_forcing& wf = m.waves;
        EXPECT_EQ(m.steer.wave_rec, 1);
        EXPECT_EQ(m.steer.t_wave1, 0.0);
        EXPECT_EQ(m.steer.t_wave2, 0.0);
        EXPECT_EQ(m.steer.tide_flow, m.steer.tide_wave);
        EXPECT_EQ(m.ctrl.ramp, ramp_hours > 0.0f ? 0.0f : 1.0f);
        EXPECT_TRUE(same_values(wf.whgt_w1, wf.whgt_w2));
        EXPECT_TRUE(same_values(wf.wper_w1, wf.wper_w2));
        EXPECT_TRUE(same_values(wf.wunitx_w1, wf.wunitx_w2));
        EXPECT_TRUE(same_values(wf.wavestrx_w1, wf.wavestrx_w2));
        for (int i = 1; i <= m.grid.ncells; ++i) {
            // the newer level ramped (at a cold start inside the ramp, r = 0:
            // no height, dissipation or forcing); period, indicator and
            // direction as the wave run left them
            const float r = m.ctrl.ramp;
            EXPECT_EQ(wf.whgt(i), wf.whgt_w2(i) * std::sqrt(r));
            EXPECT_EQ(wf.wdiss(i), wf.wdiss_w2(i) * r);
            EXPECT_EQ(wf.wavestrx(i), wf.wavestrx_w2(i) * r);
            EXPECT_EQ(wf.wper(i), wf.wper_w2(i));
            EXPECT_GE(wf.wper(i), 1.0f);
            EXPECT_EQ(wf.wbrkind(i), wf.wbrkind_w2(i));
            EXPECT_EQ(wf.wunitx(i), wf.wunitx_w2(i));
        }
        EXPECT_GE(log_index("*** Finished QEL-Wave Run ***"), 0);
        EXPECT_TRUE(std::filesystem::exists(dir_ / "Intpcoef_flwav.bin"));
        EXPECT_TRUE(std::filesystem::exists(dir_ / "waves" / "Intpcoef_wavfl.bin"));
    }
}

TEST_F(WaveSteeringRun, CycleRunsAfterTheSteeringTimeWithItsMessages) {
    auto mp = basin(3);
    model& m = *mp;
    calm_waves(m, 6);
    at(m, 0.0);
    qel::steer_first_step(m);
    for (int i = 1; i <= m.grid.ncells_total; ++i) m.waves.wet_mark(i) = 0.5f;
    at(m, 60.0);
    qel::wave_eval(m);
    EXPECT_EQ(m.steer.wave_rec, 2);
    EXPECT_EQ(m.steer.t_wave1, 0.0);
    EXPECT_EQ(m.steer.t_wave2, 3600.0);
    const long b = log_index("*** Starting QEL-Wave run ***");
    const long c = log_index("*** QEL-Wave run succesful ***", b);
    const long d = log_index("*** Starting QEL-Flow Run ***", c);
    EXPECT_GE(b, 0);
    EXPECT_GT(c, b);
    EXPECT_GT(d, c);
    // the flow's success line belongs to the end of the run, not to a cycle
    EXPECT_LT(log_index("*** QEL-Flow run succesful ***"), 0);
    // without sediment the wet mark is left to the flow step
    for (int i = 1; i <= m.grid.ncells_total; ++i) EXPECT_EQ(m.waves.wet_mark(i), 0.5f);
    // no further cycle until the flow time passes T2, then one per call
    for (const double t : {120.0, 3600.0}) {
        at(m, t);
        qel::wave_eval(m);
        EXPECT_EQ(m.steer.wave_rec, 2) << t;
    }
    at(m, 3660.0);
    qel::wave_eval(m);
    EXPECT_EQ(m.steer.wave_rec, 3);
    EXPECT_EQ(m.steer.t_wave2, 7200.0);
}

// With sediment transport the wet mark starts again from 0 after every wave
// run (the flow steps raise it where the cells are wet).
TEST_F(WaveSteeringRun, CycleClearsTheWetMarkWithSediment) {
    auto mp = basin(3);
    model& m = *mp;
    calm_waves(m, 4);
    m.sed.sed_on = true;
    at(m, 0.0);
    qel::steer_first_step(m);
    for (int i = 1; i <= m.grid.ncells_total; ++i) m.waves.wet_mark(i) = 1.0f;
    at(m, 60.0);
    qel::wave_eval(m);
    ASSERT_EQ(m.steer.wave_rec, 2);
    for (int i = 1; i <= m.grid.ncells_total; ++i) EXPECT_EQ(m.waves.wet_mark(i), 0.0f);
}

// A nested spectrum file (option ibnd 1) is not read again from its start:
// with two records, the third steering cycle finds none. The run says so
// once and goes on with the waves of the last wave run, and no cycle after
// it reports a wave run that was not made.
TEST_F(WaveSteeringRun, SpectrumFileOfTooFewRecordsWarnsAndHoldsTheLastWaves) {
    auto mp = basin(3);
    model& m = *mp;
    calm_waves(m, 0);
    write("waves/m.opt", "0 0 0 0 0 1 0 0 0 0 0.0 0.0 0.5 0.3 2 0 0 0 0 0 0 0 1 0 0\n0\n");
    std::ostringstream spc;
    spc << "3 35 1 0.0\n0.08 0.1 0.12\n";
    for (int r = 1; r <= 2; ++r) {
        spc << r << " 0 0 0.1 0 0 0 0\n";
        for (int f = 1; f <= 3; ++f)
            for (int k = 1; k <= 35; ++k) spc << (k == 18 ? "0.5" : "0.0") << (k < 35 ? ' ' : '\n');
    }
    write("waves/m.spc", spc.str());
    at(m, 0.0);
    qel::steer_first_step(m);
    std::vector<float> last;
    for (int cycle = 1; cycle <= 3; ++cycle) {
        at(m, 3600.0 * (cycle - 1) + 60.0);
        qel::wave_eval(m);
        EXPECT_EQ(m.steer.wave_rec, cycle + 1);
        if (cycle == 1) last.assign(m.waves.whgt_w2.begin(), m.waves.whgt_w2.end());
    }
    // the waves of the second record, from the first cycle on
    EXPECT_GT(*std::max_element(last.begin(), last.end()), 0.1f);
    EXPECT_TRUE(std::equal(last.begin(), last.end(), m.waves.whgt_w2.begin()));
    EXPECT_TRUE(same_values(m.waves.whgt_w1, m.waves.whgt_w2));

    const auto l = log_lines();
    EXPECT_EQ(std::count(l.begin(), l.end(), "*** QEL-Wave run succesful ***"), 1);
    EXPECT_EQ(std::count(l.begin(), l.end(), "*** No QEL-Wave run: no spectrum record ***"), 2);
    const long w = log_index("WARNING: The wave model has no spectrum record for the steering time 2.00 h");
    ASSERT_GE(w, 0);
    EXPECT_EQ(l[static_cast<std::size_t>(w + 1)], "  Spectrum file: " + m.run.wave_path + "m.spc");
    EXPECT_EQ(l[static_cast<std::size_t>(w + 2)],
              "  The waves stay those of the last wave run for the rest of the run");
    EXPECT_EQ(
        std::count_if(l.begin(), l.end(), [](const std::string& x) { return x.starts_with("WARNING:"); }), 1);
}

// A plain spectrum file is read again from its first record when it runs
// out (two records over four wave runs: 1, 2, 1, 2), and the run says so
// once, when it first starts again.
TEST_F(WaveSteeringRun, PlainSpectrumFileThatRunsOutStartsAgainWithOneWarning) {
    auto mp = basin(3);
    model& m = *mp;
    calm_waves(m, 0);
    std::ostringstream spc;
    spc << "3 35\n0.08 0.1 0.12\n";
    for (const char* e : {"0.5", "0.2"}) {
        spc << "1 0 0 0.1 0\n";
        for (int f = 1; f <= 3; ++f)
            for (int k = 1; k <= 35; ++k) spc << (k == 18 ? e : "0.0") << (k < 35 ? ' ' : '\n');
    }
    write("waves/m.spc", spc.str());
    at(m, 0.0);
    qel::steer_first_step(m);
    std::vector<float> hmax{*std::max_element(m.waves.whgt_w2.begin(), m.waves.whgt_w2.end())};
    for (int cycle = 1; cycle <= 3; ++cycle) {
        at(m, 3600.0 * (cycle - 1) + 60.0);
        qel::wave_eval(m);
        hmax.push_back(*std::max_element(m.waves.whgt_w2.begin(), m.waves.whgt_w2.end()));
    }
    // the records again in turn: runs 3 and 4 give the waves of runs 1 and 2
    EXPECT_GT(hmax[0], hmax[1]);
    EXPECT_EQ(hmax[2], hmax[0]);
    EXPECT_EQ(hmax[3], hmax[1]);

    const auto l = log_lines();
    EXPECT_EQ(std::count(l.begin(), l.end(), "*** QEL-Wave run succesful ***"), 3);
    const std::vector<std::string> warning = {
        "WARNING: The spectrum file has no record left for wave run 3: it starts again from its first record",
        "  Spectrum file: " + m.run.wave_path + "m.spc",
        "  The later wave runs take its records again in turn (said once)"};
    const long w = log_index(warning[0]);
    ASSERT_GE(w, 0);
    EXPECT_EQ(std::vector<std::string>(l.begin() + w, l.begin() + w + 3), warning);
    EXPECT_EQ(
        std::count_if(l.begin(), l.end(), [](const std::string& x) { return x.starts_with("WARNING:"); }), 1);
}

TEST_F(WaveSteeringRun, ZeroIntervalRunsTheWaveModelEveryStep) {
    auto mp = basin(3);
    model& m = *mp;
    calm_waves(m, 6);
    m.run.steering_interval = 0.0f;
    at(m, 0.0);
    qel::steer_first_step(m);
    for (int s = 1; s <= 4; ++s) {
        at(m, 60.0 * s);
        qel::wave_eval(m);
        EXPECT_EQ(m.steer.wave_rec, s + 1);
        // the newer level throughout
        for (int i = 1; i <= m.grid.ncells; ++i) EXPECT_EQ(m.waves.wper(i), m.waves.wper_w2(i));
    }
}

TEST_F(WaveSteeringRun, BackwardSteeringTimeEndsTheRunAtTheFlowTime) {
    auto mp = basin(3);
    model& m = *mp;
    calm_waves(m, 4);
    at(m, 0.0);
    qel::steer_first_step(m);
    m.run.steering_interval = -3600.0f;
    at(m, 90.0);
    EXPECT_THROW(qel::wave_eval(m), qel::fatal);
    const long e = log_index("ERROR: Wave boundary input time series is wrong at:");
    ASSERT_GE(e, 0);
    EXPECT_EQ(log_lines()[static_cast<std::size_t>(e + 1)], "   Flow time (s): 90.0");
}

// A coupled run on a flat basin under a calm sea stays still through three
// steering cycles: the wave forcing of no waves moves no water.
TEST_F(WaveSteeringRun, CalmSeaLeavesStillWaterStill) {
    auto mp = basin(3);
    model& m = *mp;
    calm_waves(m, 8);
    m.run.steering_interval = 600.0f;
    m.ctrl.ramp_duration = 0.0f;
    at(m, 0.0);
    qel::steer_first_step(m);
    float umax = 0.0f, etamax = 0.0f;
    while (m.ctrl.timesecs < 1900.0f) {
        qel::time_step_control(m.ctrl, m.run, m.progress, m.solver.solver_status);
        qel::wave_eval(m);
        qel::flow_imp(m);
        qel::flow_update(m.grid, m.ctrl, m.flow, m.sed, m.sedst, m.sal, m.salst);
        for (int i = 1; i <= m.grid.ncells; ++i) {
            umax = std::max(umax, std::hypot(m.flow.u(i), m.flow.v(i)));
            etamax = std::max(etamax, std::fabs(m.flow.eta(i)));
        }
    }
    EXPECT_EQ(m.steer.wave_rec, 5);  // the start and four cycles, the last for 2400 s
    EXPECT_LE(umax, 1e-3f);
    EXPECT_LE(etamax, 1e-3f);
}

// The water level in the running cycle: a telescoping flow grid turned by
// 30 degrees under a wave grid turned by 75, no waves, the flow level
// eta = a + b x + c y plus a cosine of 20 wave cells' length set anew before
// every steering time. At each cycle the wave model gets the level at its
// cells (exact for the plane, within the bilinear error of the flow cells
// for the cosine), and its model-data "Water_Level" holds what it got.
TEST_F(WaveSteeringRun, FlowLevelReachesTheWaveGridAtEverySteeringTime) {
    qel::runtest::flow_model_opts o;
    o.dt = 60.0f;
    o.tune = [](model& m) { m.run.run_mode = 3; };
    qel::grid_geom g = qel::dertest::tel_grid(12, 10, 20.0f, 4, 8, 3, 7);
    g.grid_origin = {1000.0, 2000.0};
    g.grid_angle = 30.0f;
    qel::geometry_cart(g);
    auto mp = qel::runtest::make_flow_model(
        g, [](float, float) { return -5.0f; }, [](float, float) { return 0.0f; }, o);
    model& m = *mp;
    m.run.wave_present = true;
    m.ctrl.ramp_duration = 0.0f;
    calm_waves(m, 6);
    constexpr int ni = 30, nj = 24;
    constexpr float d = 7.0f;
    write("waves/m.sim", "QEL       1000.0 2050.0 75.0\nOPTS  m.opt\nDEP   m.dep\nSPEC  m.spc\nKOLF  w.h5\n");
    write("waves/m.opt", "0 0 0 0 0 0 0 0 0 0 0.0 0.0 0.5 0.3 2 0 0 0 0 0 0 1 1 0 0\n0\n");
    std::ostringstream dep;
    dep << ni << ' ' << nj << ' ' << d << '\n';
    for (int j = 1; j <= nj; ++j)
        for (int i = 1; i <= ni; ++i) dep << "5.0" << (i < ni ? ' ' : '\n');
    write("waves/m.dep", dep.str());
    m.run.wse_method = 1;
    m.run.vel_method = 0;
    m.run.steering_interval = 600.0f;
    at(m, 0.0);
    qel::steer_first_step(m);

    const double pi = 3.14159265358979;
    const double wl = 20.0 * d, amp = 0.05;
    const qel::wave_grid_frame fr = qel::reftest::wave_frame(ni, nj, d, d, 1000.0, 2050.0, 75.0f);
    for (int cycle = 1; cycle <= 3; ++cycle) {
        const double a = 0.1 * cycle;
        const auto plane = [a](double x, double y) {
            return a + 0.002 * (x - 1000.0) - 0.0013 * (y - 2000.0);
        };
        const auto level = [&](double x, double y) {
            return plane(x, y) + amp * std::cos(2.0 * pi * (x - 1000.0) / wl);
        };
        for (int c = 1; c <= m.grid.ncells_total; ++c) {
            double x, y;
            qel::reftest::grid_to_map(m.grid, m.grid.x(c), m.grid.y(c), x, y);
            m.flow.p(c) = 9.81f * static_cast<float>(level(x, y));
        }
        at(m, 600.0 * (cycle - 1) + 60.0);
        qel::wave_eval(m);
        ASSERT_EQ(m.steer.wave_rec, cycle + 1);
        const qel::wave_array<float>& wl_wave = m.wave.cpl.cpl_wl;
        int inside = 0;
        for (int j = 1; j <= nj; ++j)
            for (int i = 1; i <= ni; ++i) {
                const int t = i + ni * (j - 1);
                if (m.wgrid.coef_flwav.intp_idx(0, t) < 3) continue;  // not between flow cells
                double x, y;
                qel::wave_cell_map(fr, i, j, x, y);
                // the plane is carried exactly, the cosine within the bilinear
                // error A (k h)^2 / 4 of 20 m flow cells
                const double k = 2.0 * pi / wl;
                EXPECT_NEAR(wl_wave(i, j), level(x, y), amp * k * k * 400.0 / 4.0 + 1e-4) << i << "," << j;
                ++inside;
            }
        EXPECT_GT(inside, 100) << cycle;
    }
    // the model-data file of the wave model: one step per wave run at the
    // steering times, the level of the last one as the wave model had it
    const auto d_wl =
        qel::wavetest::read_kolf_dataset((dir_ / "waves" / "w_out.h5").string(), "Water_Level", ni * nj);
    ASSERT_TRUE(d_wl.found);
    ASSERT_EQ(d_wl.times.size(), 4u);
    for (std::size_t k = 0; k < 4; ++k) EXPECT_NEAR(d_wl.times[k], k / 6.0, 1e-6) << k;
    for (int j = 1; j <= nj; ++j)
        for (int i = 1; i <= ni; ++i) {
            const float v = m.wave.cpl.cpl_wl(i, j);
            EXPECT_FLOAT_EQ(d_wl.last[static_cast<std::size_t>(i - 1 + ni * (j - 1))],
                            v < -900.0f ? 0.0f : v);
        }
}

}  // namespace
