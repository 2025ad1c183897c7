// Statistics: the cards and their set-up, the summary, the flow, sediment
// and salinity groups on a small grid, the smoothness field against the
// all-pairs comparison, and the running statistics across a restart.
#include <hdf5.h>

#include <cmath>
#include <filesystem>
#include <random>
#include <vector>

#include "hydro/flow_state.hpp"
#include "io/output_files_start.hpp"
#include "io/statistics_cards.hpp"
#include "io/statistics_flow.hpp"
#include "io/statistics_restart.hpp"
#include "io/statistics_sed_sal.hpp"
#include "kolf/kolf_model.hpp"
#include "output_fixture.hpp"
#include "support/test_files.hpp"

namespace qel::outtest {
namespace {

constexpr float hr = 3600.0f;

// A 3 x 2 Cartesian grid of 10 m cells (input cell 2 inactive): five active cells.
class Statistics : public OutputTest {
protected:
    void SetUp() override {
        OutputTest::SetUp();
        three_by_two_numbering(g_);
        g_.x = vec1<float>{5.0f, 25.0f, 5.0f, 15.0f, 25.0f};
        g_.y = vec1<float>{5.0f, 5.0f, 15.0f, 15.0f, 15.0f};
        g_.areap = vec1<float>(5, 100.0f);
        g_.cell_dx = vec1<float>(5, 10.0f);
        g_.cell_dy = vec1<float>(5, 10.0f);
        g_.ncface = vec1<int>(5, 0);
        g_.zb = vec1<float>(5, -2.0f);
        fs_.iwet = vec1<int>{1, 0, 1, 1, 1};
        fs_.u = vec1<float>{0.5f, 0.0f, -0.4f, 0.2f, 0.1f};
        fs_.v = vec1<float>{0.1f, 0.0f, 0.3f, -0.2f, 0.0f};
        fs_.eta = vec1<float>{0.2f, -999.0f, -0.3f, 0.1f, 0.0f};
        fs_.h = vec1<float>(5, 2.0f);
        fs_.uv.assign(5, 0.0f);
        for (int i = 1; i <= 5; ++i) fs_.uv(i) = std::hypot(fs_.u(i), fs_.v(i));
        for (vec1<float>* a :
             {&fs_.dpx, &fs_.dpy, &fs_.dux, &fs_.duy, &fs_.dvx, &fs_.dvy, &fs_.rsu, &fs_.rsv, &fs_.rsp})
            a->assign(5, 0.0f);
        statistics_defaults(sc_, dir_.string() + "/", "run1");
    }

    void card(const std::string& line) {
        line_reader in = line_reader::from_text(line + "\n", "test.qecards");
        ASSERT_TRUE(in.next());
        free_reader r(in.line());
        std::string name;
        r.read(name);
        ASSERT_TRUE(statistics_cards(name, in, sc_)) << line;
    }

    stat_init_env env(int run_mode = 2, bool sed = false, bool sal = false) {
        stat_init_env e;
        e.cold_start = true;
        e.run_mode = run_mode;
        e.dtime_base = 60.0;
        e.dtime = 60.0f;
        e.sed_on = sed;
        e.sal_on = sal;
        e.grid = &g_;
        e.flow = &fs_;
        return e;
    }

    flow_stat_inputs at(float secs) { return flow_stat_inputs{g_, fs_, nullptr, secs, secs / hr, 60.0f}; }
    kolf_write_env kenv() { return kolf_write_env{g_, fs_.iwet, nullptr, 0, 0.0}; }

    // A dataset of the statistics file: its times and the values of one step
    // per input cell (ncomp per cell).
    std::vector<double> times(const std::string& name) {
        hid_t f = -1, grp = -1;
        int st = 0;
        ko_open_file(sc_.stat_file, readonly, f, st);
        if (st < 0) return {};
        std::vector<double> t;
        ko_open_group(f, "Simulation/" + name, grp, st);
        if (st >= 0) {
            int n = 0;
            ko_get_dataset_num_times(grp, n, st);
            t.assign(static_cast<std::size_t>(n), 0.0);
            ko_read_dataset_times(grp, n, t, st);
            ko_close_group(grp, st);
        }
        ko_close_file(f, st);
        return t;
    }
    std::vector<float> values(const std::string& name, int step, int ncomp = 1) {
        hid_t f = -1, grp = -1;
        int st = 0;
        ko_open_file(sc_.stat_file, readonly, f, st);
        std::vector<float> v(static_cast<std::size_t>(6 * ncomp), 0.0f);
        ko_open_group(f, "Simulation/" + name, grp, st);
        if (ncomp == 1)
            ko_read_scalar_vals_step(grp, step, 6, v, st);
        else
            ko_read_vector_vals_step(grp, step, 6, 2, v, st);
        ko_close_group(grp, st);
        ko_close_file(f, st);
        return v;
    }

    grid_geom g_;
    flow_state fs_;
    stat_ctl sc_;
};

TEST_F(Statistics, GlobalCardSpreadsToTheModulesThatAreOnAndTheSummaryListsThem) {
    card("GLOBAL_STATISTICS 0 24 1");
    statistics_init(sc_, env(2, true, true));
    for (const stat_group* g : {&sc_.flow, &sc_.sediment, &sc_.salinity}) {
        EXPECT_TRUE(g->on);
        EXPECT_EQ(g->t_start, 0.0f);
        EXPECT_EQ(g->t_end, 86400.0f);
        EXPECT_EQ(g->t_interval, 3600.0f);
    }
    EXPECT_FALSE(sc_.wave.on);
    EXPECT_EQ(sc_.flow_acc.size(), 29u);
    EXPECT_EQ(sc_.sed_acc.size(), 9u);
    EXPECT_EQ(sc_.sal_acc.size(), 3u);
    EXPECT_TRUE(sc_.wave_acc.empty());
    const Lines expect{
        "Flow Statistics:                ON",        "  Starting at:                   0.00 hrs",
        "  Ending at:                    24.00 hrs", "  Interval:                      1.00 hrs",
        "  Samples:                         25",     "Sediment Statistics:            ON",
        "  Starting at:                   0.00 hrs", "  Ending at:                    24.00 hrs",
        "  Interval:                      1.00 hrs", "  Samples:                         25",
        "Salinity Statistics:            ON",        "  Starting at:                   0.00 hrs",
        "  Ending at:                    24.00 hrs", "  Interval:                      1.00 hrs",
        "  Samples:                         25"};
    EXPECT_EQ(statistics_summary_lines(sc_), expect);
}

// card lines; the flow group's times after set-up (s)
struct times_case {
    std::vector<std::string> cards;
    float start, end, interval;
};

TEST_F(Statistics, TimesAfterSetUp) {
    const std::vector<times_case> cases{
        // no interval: -1 h, raised to the base step
        {{"FLOW_STATISTICS 0 24"}, 0.0f, 86400.0f, 60.0f},
        // no end: the global window
        {{"GLOBAL_STATISTICS 0 12 2", "FLOW_STATISTICS 12"}, 0.0f, 43200.0f, 7200.0f},
        // a short interval is raised to the step
        {{"FLOW_STATISTICS 0 1 0.001"}, 0.0f, 3600.0f, 60.0f},
        // minutes
        {{"FLOW_STATISTICS 30 90 10 min"}, 1800.0f, 5400.0f, 600.0f},
        // a card given twice converts only what it reads: the interval stays 2 h
        {{"FLOW_STATISTICS 0 24 2", "FLOW_STATISTICS 1 48"}, 3600.0f, 172800.0f, 7200.0f},
    };
    for (const times_case& c : cases) {
        statistics_defaults(sc_, dir_.string() + "/", "run1");
        for (const std::string& l : c.cards) card(l);
        statistics_init(sc_, env(3));
        const stat_group& g = sc_.flow;
        SCOPED_TRACE(c.cards.back());
        EXPECT_TRUE(g.on);
        EXPECT_FLOAT_EQ(g.t_start, c.start);
        EXPECT_FLOAT_EQ(g.t_end, c.end);
        EXPECT_FLOAT_EQ(g.t_interval, c.interval);
    }
}

TEST_F(Statistics, GroupsOfModulesThatAreOffStayOffAndUnlisted) {
    card("WAVE_STATISTICS 0 24 1");
    card("SEDIMENT_STATISTICS 0 24 1");
    card("SALT_STATISTICS 0 24 1");
    statistics_init(sc_, env(2, false, false));
    EXPECT_FALSE(sc_.wave.on);
    EXPECT_FALSE(sc_.sediment.on);
    EXPECT_FALSE(sc_.salinity.on);
    EXPECT_FALSE(sc_.flow.on);
    EXPECT_TRUE(statistics_summary_lines(sc_).empty());
    EXPECT_TRUE(sc_.sed_acc.empty());
}

// No wave field is sampled: a wave window is named in a warning, with the
// card, and not listed as on; GLOBAL_STATISTICS in a run with waves warns too.
TEST_F(Statistics, WaveStatisticsAreNamedAsNotComputedAndNotListed) {
    card("WAVE_STATISTICS 0 1 0.5");
    statistics_init(sc_, env(3));
    EXPECT_FALSE(sc_.wave.on);
    EXPECT_TRUE(sc_.wave_acc.empty());
    EXPECT_TRUE(statistics_summary_lines(sc_).empty());
    Lines log = file_lines(dir_ / "QEL_DIAG.txt");
    auto at = std::find(log.begin(), log.end(), "WARNING: Wave statistics are not computed");
    ASSERT_NE(at, log.end());
    EXPECT_EQ(*(at + 1), "  WAVE_STATISTICS 0 1 0.5 is not used");

    statistics_defaults(sc_, dir_.string() + "/", "run1");
    card("GLOBAL_STATISTICS 0 1 0.5");
    statistics_init(sc_, env(3));
    EXPECT_FALSE(sc_.wave.on);
    EXPECT_TRUE(sc_.flow.on);
    log = file_lines(dir_ / "QEL_DIAG.txt");
    EXPECT_EQ(std::count(log.begin(), log.end(), "WARNING: Wave statistics are not computed"), 2);
}

TEST_F(Statistics, UnknownUnitWordEndsTheRunAndWideValuesPrintAsAsterisks) {
    EXPECT_NE(
        testfiles::fatal_text([&] { card("FLOW_STATISTICS 0 24 1 parsecs"); }).find("Unit conversion error"),
        std::string::npos);
    statistics_defaults(sc_, dir_.string() + "/", "run1");
    card("FLOW_STATISTICS 0 10000 1");
    statistics_init(sc_, env());
    EXPECT_EQ(statistics_summary_lines(sc_)[2], "  Ending at:                  ******* hrs");
}

TEST_F(Statistics, WindowsThatCanNeverBeWrittenAreReportedAtSetUp) {
    card("FLOW_STATISTICS 0 10 3");  // no sample falls on 10 h
    statistics_init(sc_, env());
    const Lines log = file_lines(dir_ / "QEL_DIAG.txt");
    EXPECT_NE(std::find(log.begin(), log.end(),
                        "WARNING: Flow statistics window end is never reached: nothing will be written"),
              log.end());
    statistics_defaults(sc_, dir_.string() + "/", "run1");
    card("SEDIMENT_STATISTICS 5 5 1");
    statistics_init(sc_, env(2, true));
    const Lines log2 = file_lines(dir_ / "QEL_DIAG.txt");
    EXPECT_NE(std::find(log2.begin(), log2.end(), "WARNING: Sediment statistics window has no length"),
              log2.end());
}

TEST_F(Statistics, ColdStartBeginsTheStatisticsFileAfreshAndAHotStartKeepsIt) {
    for (bool cold : {false, true}) {
        const std::string old = earlier_run_file(sc_.stat_file);
        stat_init_env e = env();
        e.cold_start = cold;
        statistics_init(sc_, e);
        if (cold)
            EXPECT_TRUE(empty_model_data_file(sc_.stat_file));
        else
            EXPECT_EQ(file_text(sc_.stat_file), old);
    }
}

TEST_F(Statistics, FlowWindowSamplesEveryIntervalAndWritesTwoStepsAtItsEnd) {
    card("FLOW_STATISTICS 0 24 1");
    statistics_init(sc_, env());
    // an hour-long run of minute steps: 25 samples, the last at 24 h
    for (int step = 0; step <= 24 * 60; ++step) {
        flow_stat(sc_, at(60.0f * static_cast<float>(step)), kenv());
        if (step < 24 * 60) {
            EXPECT_TRUE(sc_.flow.on);
        }
    }
    EXPECT_FALSE(sc_.flow.on);
    EXPECT_EQ(sc_.flow.nsamples, 25);
    EXPECT_FLOAT_EQ(sc_.flow.t_end, 24.0f);  // now in hours
    EXPECT_EQ(times("Hydroperiod"), (std::vector<double>{0.0, 24.0}));
    // input cell order: 1, (2 inactive), 3, 4, 5, 6
    const std::vector<float> hp = values("Hydroperiod", 2);
    EXPECT_EQ(hp[0], 1.0f);  // wet at every sample
    EXPECT_EQ(hp[2], 0.0f);  // dry at every sample
    EXPECT_EQ(values("Hydroperiod", 1)[0], 0.0f);
    // u < 0 at every sample: the largest Froude number is negative, and the
    // maximum current is the velocity of the largest speed
    EXPECT_FLOAT_EQ(values("Froude_Max_X", 2)[3], -0.4f / std::sqrt(9.81f * 2.0f));
    EXPECT_FLOAT_EQ(values("Current_Max", 2, 2)[6], -0.4f);
    EXPECT_FLOAT_EQ(values("Current_Max", 2, 2)[7], 0.3f);
    EXPECT_FLOAT_EQ(values("Current_Max_Mag", 2)[3], 0.5f);
    EXPECT_FLOAT_EQ(values("Current_Residual", 2, 2)[0], 0.5f);  // the mean of a steady current
    // a level below 0 is its own maximum; a cell never wet has the dry marker
    EXPECT_FLOAT_EQ(values("Water_Level_Max", 2)[3], -0.3f);
    EXPECT_EQ(values("Water_Level_Max", 2)[2], -999.0f);
    EXPECT_FLOAT_EQ(values("Courant_Max_X", 2)[0], (0.5f + std::sqrt(9.81f * 2.0f)) * 60.0f / 10.0f);
    EXPECT_EQ(values("Grid_Qual_Smoothness", 2)[0], 0.0f);  // equal areas
    EXPECT_EQ(times("Grid_Qual_Courant_X"), (std::vector<double>{0.0, 24.0}));
}

TEST_F(Statistics, FlowWindowWhoseEndIsNoSampleTimeWritesNothing) {
    card("FLOW_STATISTICS 0 10 3");
    statistics_init(sc_, env());
    for (int h = 0; h <= 20; ++h) flow_stat(sc_, at(hr * static_cast<float>(h)), kenv());
    EXPECT_TRUE(sc_.flow.on);
    EXPECT_EQ(sc_.flow.nsamples, 4);  // 0, 3, 6 and 9 h: none past the window's end
    EXPECT_FALSE(std::filesystem::exists(sc_.stat_file));
}

// A cell that dries during a step keeps its wet flag to the next step, with
// the level -999: the outputs show it dry, and so does the hydroperiod.
TEST_F(Statistics, CellThatDriedInTheStepCountsDryInTheHydroperiod) {
    card("FLOW_STATISTICS 0 3 1");
    statistics_init(sc_, env());
    for (int h = 0; h <= 3; ++h) {
        // cell 4 (input cell 5) dries in the step that ends at 1 h and 2 h
        fs_.eta(4) = h == 1 || h == 2 ? -999.0f : 0.1f;
        flow_stat(sc_, at(hr * static_cast<float>(h)), kenv());
    }
    EXPECT_FALSE(sc_.flow.on);
    const std::vector<float> hp = values("Hydroperiod", 2);
    EXPECT_FLOAT_EQ(hp[4], 0.5f);  // wet at 0 and 3 h only
    EXPECT_FLOAT_EQ(hp[3], 1.0f);
    EXPECT_FLOAT_EQ(values("Water_Level_Max", 2)[4], 0.1f);
}

TEST(StatisticsLines, WritingLineRightAlignsTheTime) {
    EXPECT_EQ(stat_writing_line("Flow", 72.5f), "Writing Flow Statistics at:   72.50 hrs");
    EXPECT_EQ(stat_writing_line("Sediment", 6.0f), "Writing Sediment Statistics at:    6.00 hrs");
}

// 420 s steps and a half-hourly interval: every half hour is sampled, at
// the step that writes it as an output time (the nearest, reached half a
// step ahead).
TEST_F(Statistics, StepThatDoesNotDivideTheIntervalSamplesEverySamplingTime) {
    card("FLOW_STATISTICS 0 3.5 0.5");
    statistics_init(sc_, env());
    EXPECT_EQ(stat_window_samples(sc_.flow), 8);
    std::vector<float> sampled;
    for (int step = 0; step <= 30 && sc_.flow.on; ++step) {
        const float t = 420.0f * static_cast<float>(step);
        flow_stat_inputs in = at(t);
        in.reach = 210.0;
        const int before = sc_.flow.nsamples;
        flow_stat(sc_, in, kenv());
        if (sc_.flow.nsamples > before) sampled.push_back(t);
    }
    EXPECT_FALSE(sc_.flow.on);
    EXPECT_EQ(sampled, (std::vector<float>{0, 1680, 3780, 5460, 7140, 8820, 10920, 12600}));
    EXPECT_EQ(times("Hydroperiod"), (std::vector<double>{0.0, 3.5}));
    // the summary says how many samples the window holds
    sc_ = stat_ctl{};
    statistics_defaults(sc_, dir_.string() + "/", "run1");
    card("FLOW_STATISTICS 0 3.5 0.5");
    statistics_init(sc_, env());
    EXPECT_EQ(statistics_summary_lines(sc_).back(), "  Samples:                          8");
}

TEST_F(Statistics, SedimentNetAndGrossTransportAreTheMeansOfTheSamples) {
    card("SEDIMENT_STATISTICS 0 10 1");
    statistics_init(sc_, env(2, true));
    vec1<float> qx(5, 0.2f), qy(5, -0.1f), res(5, 0.0f);
    for (int h = 0; h <= 10; ++h) {
        // cell 2: x transport changes sign, its largest magnitude is negative
        qx(2) = h == 4 ? -0.7f : 0.3f;
        qy(2) = h == 7 ? 0.5f : 0.0f;
        res(1) = static_cast<float>(h);
        sed_stat(sc_, sed_stat_inputs{g_, &qx, &qy, &res, hr * static_cast<float>(h), static_cast<float>(h)},
                 kenv());
    }
    EXPECT_FALSE(sc_.sediment.on);
    EXPECT_EQ(sc_.sediment.nsamples, 11);
    // a constant transport q is its own mean
    const std::vector<float> net = values("Sed_Transp_Net", 2, 2);
    EXPECT_NEAR(net[0], 0.2f, 1e-6f);
    EXPECT_NEAR(net[1], -0.1f, 1e-6f);
    EXPECT_NEAR(values("Sed_Transp_Gross_Mag", 2)[0], std::hypot(0.2f, 0.1f), 1e-6f);
    EXPECT_NEAR(values("Conc_Norm_Res", 2)[0], 5.0f, 1e-6f);  // plain mean of 0..10
    // cell 2: the largest magnitude sampled, 0.7 at 4 h, with its vector
    // (not the component extremes of 4 h and 7 h)
    const std::vector<float> mx = values("Sed_Transp_Max", 2, 2);
    EXPECT_FLOAT_EQ(mx[4], -0.7f);  // input cell 3 is active cell 2
    EXPECT_FLOAT_EQ(mx[5], 0.0f);
    EXPECT_FLOAT_EQ(values("Sed_Transp_Max_Mag", 2)[2], 0.7f);
    EXPECT_EQ(values("Ones", 1)[0], 1.0f);
    EXPECT_EQ(values("Ones", 2)[1], -999.0f);  // inactive input cell
}

TEST_F(Statistics, ZeroLengthSedimentWindowGivesTheMeanOfItsSample) {
    card("SEDIMENT_STATISTICS 2 2 1");
    statistics_init(sc_, env(2, true));
    vec1<float> qx(5, 0.25f), qy(5, 0.0f);
    sed_stat(sc_, sed_stat_inputs{g_, &qx, &qy, nullptr, 2.0f * hr, 2.0f}, kenv());
    EXPECT_FALSE(sc_.sediment.on);
    EXPECT_FLOAT_EQ(values("Sed_Transp_Net", 2, 2)[0], 0.25f);
}

TEST_F(Statistics, SalinityMeanOverTheWindow) {
    card("SALINITY_STATISTICS 0 2 1");
    statistics_init(sc_, env(2, false, true));
    vec1<float> sal(5, 30.0f);
    for (int h = 0; h <= 2; ++h) {
        sal(1) = 30.0f + static_cast<float>(h);
        sal_stat(sc_, sal_stat_inputs{g_, &sal, nullptr, hr * static_cast<float>(h), static_cast<float>(h)},
                 kenv());
    }
    EXPECT_FALSE(sc_.salinity.on);
    EXPECT_FLOAT_EQ(values("Salinity_Avg", 2)[0], 31.0f);
    EXPECT_EQ(values("Salinity_Norm_Res", 1)[0], 0.0f);
}

// The smoothness of cell i as the plain comparison with every cell.
vec1<float> smoothness_all_pairs(const grid_geom& g) {
    vec1<float> s(static_cast<std::size_t>(g.ncells_total), 0.0f);
    const vec1<float>& a = g.areap;
    auto d = [&](int p, int q) {
        return std::sqrt((g.x(p) - g.x(q)) * (g.x(p) - g.x(q)) + (g.y(p) - g.y(q)) * (g.y(p) - g.y(q)));
    };
    for (int i = 1; i <= g.ncells; ++i) {
        int imax = i, imin = i;
        for (int k = 1; k <= g.ncface(i); ++k) {
            const int j = g.cell2cell(k, i);
            if (a(j) > a(imax))
                imax = j;
            else if (a(imin) > a(j))
                imin = j;
        }
        if (imax != imin) s(i) = (a(imax) - a(imin)) / std::sqrt(a(imin)) / d(imax, imin);
        for (int j = 1; j <= g.ncells; ++j)
            if (j != i)
                s(i) = stat_max(s(i), std::fabs(a(i) - a(j)) / std::sqrt(std::min(a(i), a(j))) / d(i, j));
    }
    return s;
}

TEST(GridSmoothness, SameValuesAsTheComparisonOfAllPairs) {
    // a square grid refined by two in one block, and scattered cells of
    // random sizes; each cell's east and north neighbours are its faces
    for (int layout = 0; layout < 2; ++layout) {
        grid_geom g;
        std::mt19937 rng(7 + layout);
        std::uniform_real_distribution<float> pos(0.0f, 500.0f), area(20.0f, 400.0f);
        const int n = layout == 0 ? 400 : 3000;
        g.ncells = g.ncells_total = n;
        g.x.assign(n, 0.0f);
        g.y.assign(n, 0.0f);
        g.areap.assign(n, 0.0f);
        g.ncface.assign(n, 0);
        g.cell2cell = mat1<int>(2, n, 0);
        for (int i = 1; i <= n; ++i) {
            const int col = (i - 1) % 20, row = (i - 1) / 20;
            const bool fine = layout == 0 && col >= 5 && col < 12 && row >= 4 && row < 10;
            g.x(i) = layout == 0 ? 10.0f * static_cast<float>(col) : pos(rng);
            g.y(i) = layout == 0 ? 10.0f * static_cast<float>(row) : pos(rng);
            g.areap(i) = layout == 0 ? (fine ? 25.0f : 100.0f) : area(rng);
            if (col < 19 && i + 1 <= n) g.cell2cell(++g.ncface(i), i) = i + 1;
            if (row < 19 && i + 20 <= n) g.cell2cell(++g.ncface(i), i) = i + 20;
        }
        vec1<float> s;
        grid_smoothness(g, s);
        const vec1<float> ref = smoothness_all_pairs(g);
        for (int i = 1; i <= n; ++i) ASSERT_EQ(s(i), ref(i)) << "layout " << layout << " cell " << i;
    }
}

TEST_F(Statistics, RunningStatisticsCarriedThroughAHotStartFile) {
    card("FLOW_STATISTICS 0 4 1");
    card("SEDIMENT_STATISTICS 0 4 1");
    statistics_init(sc_, env(2, true));
    vec1<float> qx(5, 0.2f), qy(5, 0.0f);
    auto sed_at = [&](float h) { return sed_stat_inputs{g_, &qx, &qy, nullptr, hr * h, h}; };
    for (int h = 0; h < 2; ++h) {
        flow_stat(sc_, at(hr * static_cast<float>(h)), kenv());
        sed_stat(sc_, sed_at(static_cast<float>(h)), kenv());
    }
    // the hot start at 2 h: its own sample goes with it
    const std::string hs = path("Hot_Start.h5");
    const flow_stat_inputs fl = at(2.0f * hr);
    const sed_stat_inputs sd = sed_at(2.0f);
    write_stat_running(stat_sampled_now(sc_, stat_sources{&fl, &sd, nullptr}), kenv(), hs, 2.0f);
    for (int h = 2; h <= 4; ++h) {
        flow_stat(sc_, at(hr * static_cast<float>(h)), kenv());
        sed_stat(sc_, sed_at(static_cast<float>(h)), kenv());
    }
    const std::vector<float> whole = values("Current_Residual", 2, 2);
    const std::vector<float> whole_net = values("Sed_Transp_Net", 2, 2);

    // the restarted run: set up afresh, restored at 2 h, its first block repeats 2 h
    stat_ctl again;
    statistics_defaults(again, dir_.string() + "/", "run1");
    std::swap(sc_, again);
    card("FLOW_STATISTICS 0 4 1");
    card("SEDIMENT_STATISTICS 0 4 1");
    statistics_init(sc_, env(2, true));
    read_statistics(sc_, g_, hs, "Simulation", 2.0f * hr);
    EXPECT_EQ(sc_.flow.nsamples, 3);
    EXPECT_EQ(sc_.sediment.nsamples, 3);
    for (int h = 2; h <= 4; ++h) {
        flow_stat(sc_, at(hr * static_cast<float>(h)), kenv());
        sed_stat(sc_, sed_at(static_cast<float>(h)), kenv());
    }
    EXPECT_EQ(sc_.flow.nsamples, 5);
    EXPECT_EQ(values("Current_Residual", 2, 2), whole);
    EXPECT_EQ(values("Sed_Transp_Net", 2, 2), whole_net);
}

// The count of wet samples came with the node statistics that leave out the
// cells never wet. A hot-start file written before it holds the sums alone:
// the restarted run counts every cell wet at every sample the file holds,
// and a cell dry from the restart on stays counted as wet.
TEST_F(Statistics, RunningSumsWithoutWetCountsCountEveryCellWet) {
    card("SEDIMENT_STATISTICS 0 4 1");
    card("SALINITY_STATISTICS 0 4 1");
    statistics_init(sc_, env(2, true, true));
    vec1<float> qx(5, 0.2f), qy(5, 0.0f), sal(5, 30.0f);
    const std::string hs = path("Hot_Start.h5");
    const sed_stat_inputs sd{g_, &qx, &qy, nullptr, 0.0f, 0.0f};
    const sal_stat_inputs sl{g_, &sal, nullptr, 0.0f, 0.0f};
    write_stat_running(stat_sampled_now(sc_, stat_sources{nullptr, &sd, &sl}), kenv(), hs, 0.0f);
    for (const char* name : {"Sed_Wet_Samples", "Sal_Wet_Samples"}) {
        const hid_t f = H5Fopen(hs.c_str(), H5F_ACC_RDWR, H5P_DEFAULT);
        ASSERT_GE(f, 0);
        EXPECT_GE(H5Ldelete(f, (std::string("Simulation/Running/") + name).c_str(), H5P_DEFAULT), 0) << name;
        H5Fclose(f);
    }
    stat_ctl again;
    statistics_defaults(again, dir_.string() + "/", "run1");
    std::swap(sc_, again);
    card("SEDIMENT_STATISTICS 0 4 1");
    card("SALINITY_STATISTICS 0 4 1");
    statistics_init(sc_, env(2, true, true));
    read_statistics(sc_, g_, hs, "Simulation", 0.0f);
    ASSERT_EQ(sc_.sediment.nsamples, 1);
    for (int i = 1; i <= g_.ncells; ++i) {
        EXPECT_EQ(sc_.sa(sa_wet)(i), 1.0f) << i;
        EXPECT_EQ(sc_.la(la_wet)(i), 1.0f) << i;
        EXPECT_FLOAT_EQ(sc_.sa(sa_net_x)(i), 0.2f) << i;
    }
}

// A salinity window ending at the restart time: a run continued in the
// folder whose file holds it keeps it and writes nothing again; one whose
// file lacks it writes it from the restored sums, as the whole run has it.
TEST_F(Statistics, SalinityWindowEndingAtTheRestartTimeIsWrittenOnce) {
    card("SALINITY_STATISTICS 0 2 1");
    statistics_init(sc_, env(2, false, true));
    vec1<float> sal(5, 30.0f);
    auto sal_at = [&](int h) {
        sal(1) = 30.0f + static_cast<float>(h * h);
        return sal_stat_inputs{g_, &sal, nullptr, hr * static_cast<float>(h), static_cast<float>(h)};
    };
    const std::string hs = path("Hot_Start.h5");
    for (int h = 0; h <= 2; ++h) {
        const sal_stat_inputs in = sal_at(h);
        if (h == 2)
            write_stat_running(stat_sampled_now(sc_, stat_sources{nullptr, nullptr, &in}), kenv(), hs, 2.0f);
        sal_stat(sc_, in, kenv());
    }
    ASSERT_EQ(times("Salinity_Avg"), (std::vector<double>{0.0, 2.0}));
    const std::vector<float> whole = values("Salinity_Avg", 2);
    EXPECT_FLOAT_EQ(whole[0], 30.0f + 5.0f / 3.0f);

    for (const bool file_holds_it : {true, false}) {
        stat_ctl again;
        statistics_defaults(again, dir_.string() + "/", "run1");
        std::swap(sc_, again);
        card("SALINITY_STATISTICS 0 2 1");
        stat_init_env e = env(2, false, true);
        e.cold_start = false;
        statistics_init(sc_, e);
        if (!file_holds_it) std::filesystem::remove(sc_.stat_file);
        output_file_continue(sc_.stat_file, 2.0f, 1.0f / 120.0f, kept_steps::pairs);
        stat_windows_written(sc_, 2.0f * hr);
        EXPECT_EQ(sc_.salinity.on, !file_holds_it);
        read_statistics(sc_, g_, hs, "Simulation", 2.0f * hr);
        sal_stat(sc_, sal_at(2), kenv());  // the first output block repeats 2 h
        sal_stat(sc_, sal_at(3), kenv());
        EXPECT_FALSE(sc_.salinity.on);
        EXPECT_EQ(times("Salinity_Avg"), (std::vector<double>{0.0, 2.0})) << file_holds_it;
        EXPECT_EQ(values("Salinity_Avg", 2), whole) << file_holds_it;
    }
}

TEST_F(Statistics, ReadBackProblemsAreWarningsAndTheRunGoesOn) {
    card("SALINITY_STATISTICS 0 4 1");
    card("SEDIMENT_STATISTICS 0 4 1");
    statistics_init(sc_, env(2, true, true));
    auto last_warning = [&] {
        const Lines log = file_lines(dir_ / "QEL_DIAG.txt");
        for (auto it = log.rbegin(); it != log.rend(); ++it)
            if (it->starts_with("WARNING: ")) return *it;
        return std::string();
    };
    read_statistics(sc_, g_, path("none.h5"), "Simulation", 3600.0f);
    EXPECT_EQ(last_warning(), "WARNING: Could not open simulation statistics file:");
    // a file of a run with only the salinity group, under another label
    stat_ctl sal_only = sc_;
    sal_only.sediment.on = false;
    vec1<float> sal(5, 30.0f);
    const sal_stat_inputs sl{g_, &sal, nullptr, hr, 1.0f};
    sal_only.stat_path = "Other/";
    write_stat_running(stat_sampled_now(sal_only, stat_sources{nullptr, nullptr, &sl}), kenv(), path("hs.h5"),
                       1.0f);
    read_statistics(sc_, g_, path("hs.h5"), "Simulation", 3600.0f);
    EXPECT_EQ(last_warning(), "WARNING: Invalid dataset in simulation statistics file:");
    sal_only.stat_path = "Simulation/";
    write_stat_running(stat_sampled_now(sal_only, stat_sources{nullptr, nullptr, &sl}), kenv(),
                       path("hs2.h5"), 1.0f);
    read_statistics(sc_, g_, path("hs2.h5"), "Simulation", 3600.0f);
    EXPECT_EQ(last_warning(), "WARNING: No running statistics in file: " + path("hs2.h5"));
    EXPECT_EQ(sc_.salinity.nsamples, 1);
    EXPECT_FLOAT_EQ(sc_.la(la_avg)(3), 30.0f);
    EXPECT_EQ(sc_.sediment.nsamples, 0);
    // outside the window nothing is read
    stat_ctl fresh = sc_;
    fresh.salinity.nsamples = 0;
    read_statistics(fresh, g_, path("hs2.h5"), "Simulation", 5.0f * hr);
    EXPECT_EQ(fresh.salinity.nsamples, 0);
}

}  // namespace
}  // namespace qel::outtest
