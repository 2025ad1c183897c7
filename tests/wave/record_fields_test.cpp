// The input fields of a record read from files through the record loop:
// water-level blocks, friction, current and wind fields with their
// orientation, cycling and checks.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <functional>
#include <sstream>

#include "control/fatal.hpp"
#include "wave_fixture.hpp"

namespace {

using qel::wavetest::flat_depth;

struct opts_t {
    int iprp = 0, icur = 0, irs = 0, ibf = 0, igrav = 0;
    float bf = 0.0f;
};
std::string options(const opts_t& o) {
    std::ostringstream t;
    t << o.iprp << ' ' << o.icur << " 0 " << o.irs << " 0 0 0 " << o.ibf << " 0 0 1.0 " << o.bf
      << " 0.5 0.3 2 0 " << o.igrav << " 0 0 0 0 0 1 0 0\n0\n";
    return t.str();
}

// A record header and nf x nd densities, `value` in direction bin 18.
struct rec {
    float ws = 0.0f, wd = 0.0f;
    float value = 24.0f;  // about 1 m of height over 3 bins
};
std::string spectrum(const std::vector<rec>& recs) {
    std::ostringstream t;
    t << "3 35\n0.09 0.1 0.11\n";
    int id = 1;
    for (const auto& r : recs) {
        t << id++ << ' ' << r.ws << ' ' << r.wd << " 0.1 0\n";
        for (int k = 1; k <= 3; ++k)
            for (int m = 1; m <= 35; ++m) t << (m == 18 ? r.value : 0.0f) << (m < 35 ? ' ' : '\n');
    }
    return t.str();
}

// NJ rows of NI values (or pairs), top row first.
std::string rows(int ni, int nj, const std::function<std::string(int, int)>& cell) {
    std::ostringstream t;
    for (int J = nj; J >= 1; --J)
        for (int I = 1; I <= ni; ++I) t << cell(I, J) << (I < ni ? ' ' : '\n');
    return t.str();
}
std::string uniform_pairs(int ni, int nj, float u, float v) {
    std::ostringstream p;
    p << u << ' ' << v;
    const std::string s = p.str();
    return rows(ni, nj, [&](int, int) { return s; });
}

class RecordFields : public qel::wavetest::wave_fixture {
protected:
    static constexpr int NI = 6, NJ = 4;
    void make(const opts_t& o, const std::vector<rec>& recs, const std::string& extra_sim = "",
              float depth = 8.0f) {
        write("case.sim",
              "QEL       0.0 0.0 0.0\nOPTS  case.opt\nDEP   case.dep\nSPEC  case.spc\n" + extra_sim);
        write("case.opt", options(o));
        write("case.dep", flat_depth(NI, NJ, 10.0f, depth));
        write("case.spc", spectrum(recs));
    }
    // The set-up, then `n` records one by one; `after` looks at each.
    std::vector<std::string> records(int n, const std::function<void(int)>& after = {}) {
        return console([&] {
            qel::wave_model_setup(rc_, wm_);
            for (int r = 1; r <= n; ++r) {
                ASSERT_TRUE(qel::wave_record(rc_, wm_)) << r;
                if (after) after(r);
            }
        });
    }
    std::vector<float> numbers_after(const std::vector<std::string>& out, const std::string& label) const {
        std::vector<float> v;
        for (const auto& l : out)
            if (l.starts_with(label)) v.push_back(std::stof(l.substr(label.size())));
        return v;
    }
};

TEST_F(RecordFields, WaterLevelBlocksInTurnThenTheLastStays) {
    // Depth 8 m; block 1: 0.1 m, block 2: 0.2 m with gaps.
    std::string eta = "water levels\n1\n" + rows(NI, NJ, [](int, int) { return std::string("0.1"); }) +
                      "2\n" + rows(NI, NJ, [](int I, int J) {
                          if (I == 2 && J == 2) return std::string("-999");  // between 0.2 and 0.4
                          if (I == 2 && J == 3) return std::string("0.4");
                          if (I == 3 && J == 1) return std::string("-999");  // row 1 of a flat bed: row 2's
                          return std::string("0.2");
                      });
    write("case.eta", eta);
    make({}, {rec{}, rec{}, rec{}, rec{}}, "ETA   case.eta\n");
    std::vector<float> level;
    records(4, [&](int) { level.push_back(wm_.grid.eta_in(5, 2)); });
    EXPECT_EQ(level, (std::vector<float>{0.1f, 0.2f, 0.2f, 0.2f}));
    const auto& g = wm_.grid;
    EXPECT_FLOAT_EQ(g.eta_in(2, 2), 0.3f);  // the mean of its neighbours along J
    EXPECT_FLOAT_EQ(g.eta_in(3, 1), 0.2f);
    EXPECT_FLOAT_EQ(g.depth_in(5, 2), 8.2f);
    EXPECT_FLOAT_EQ(g.depth_in(2, 2), 8.3f);
}

TEST_F(RecordFields, MissingLevelOnTheEdgeRowOfASlopeIsZeroAndAShortBlockEndsTheRun) {
    // Row 1 deeper than row 2: a gap there counts as 0.
    std::string dep = "6 4 10.0\n";
    for (int J = NJ; J >= 1; --J)
        for (int I = 1; I <= NI; ++I) dep += std::string(J == 1 ? "9.0" : "8.0") + (I < NI ? " " : "\n");
    std::string eta =
        "levels\n1\n" + rows(NI, NJ, [](int, int) { return std::string("0.1"); }) + "2\n" +
        rows(NI, NJ, [](int I, int J) { return std::string(I == 3 && J == 1 ? "-999" : "0.2"); });
    write("case.eta", eta);
    make({}, {rec{}, rec{}}, "ETA   case.eta\n");
    write("case.dep", dep);
    records(2);
    EXPECT_FLOAT_EQ(wm_.grid.eta_in(3, 1), 0.0f);
    EXPECT_FLOAT_EQ(wm_.grid.depth_in(3, 1), 9.0f);

    // A block that ends early leaves nothing half applied: the run ends.
    wm_ = qel::wave_model{};
    write("case.eta",
          "levels\n1\n" + rows(NI, NJ, [](int, int) { return std::string("0.1"); }) + "2\n0.2 0.2\n");
    fatal_console([&] {
        qel::wave_model_setup(rc_, wm_);
        qel::wave_record(rc_, wm_);
        qel::wave_record(rc_, wm_);
    });
    bool named = false;
    for (const auto& l : log()) named = named || l.starts_with("ERROR: Water-level file case.eta, line");
    EXPECT_TRUE(named);
}

TEST_F(RecordFields, FrictionCoefficientFromTheConstant) {
    make({.ibf = 1, .bf = 0.1f}, {rec{}});
    const auto out = records(1);
    EXPECT_TRUE(has(out, "Use friction coef= 0.1"));
    // hs0 bf > 0.05: a Manning coefficient, 0.01 / max(0.3, d)^(1/3)
    EXPECT_EQ(wm_.opts.ibf, 3);
    EXPECT_NEAR(wm_.solver.fric_field(3, 2), 0.005f, 1e-5f);
    EXPECT_NEAR(wm_.pass.fric_max, 0.005f, 1e-5f);

    // A friction file whose rows break ends the run naming the row: its
    // values are not quietly replaced by the constant.
    wm_ = qel::wave_model{};
    write("case.fric", "6 4\n0.02 0.02\n");
    make({.ibf = 2, .bf = 0.03f}, {rec{}}, "FRIC  case.fric\n");
    const auto out2 = fatal_console([&] { qel::wave_model_run(rc_, wm_); });
    EXPECT_TRUE(has(out2,
                    "ERROR: Friction field file case.fric, line 2: expected 6 values of row j = 4, read 2; "
                    "the file ends"))
        << last_out_;
    EXPECT_FALSE(has(out2, "Use friction coef= 0.03"));
}

TEST_F(RecordFields, CurrentBlocksCycleKeepingTheFilesLayout) {
    const auto block = [&](int idx, bool count) {
        return (count ? "6 4\n" : std::string()) + std::to_string(idx) + "\n" +
               uniform_pairs(NI, NJ, 0.1f * static_cast<float>(idx), 0.0f);
    };
    struct cur_case {
        int icur;
        std::string file;
        std::vector<float> u;  // current along i of records 1..4
    };
    const std::vector<cur_case> cases = {
        {2, block(1, true) + block(2, true) + block(3, true), {0.1f, 0.2f, 0.3f, 0.1f}},
        {1, block(1, true) + block(2, false), {0.1f, 0.2f, 0.1f, 0.2f}},
    };
    for (const auto& c : cases) {
        wm_ = qel::wave_model{};
        write("case.cur", c.file);
        make({.icur = c.icur}, {rec{}, rec{}, rec{}, rec{}}, "CURR  case.cur\n");
        std::vector<float> u;
        const auto out = records(4, [&](int) { u.push_back(wm_.solver.cell_u(3, 2)); });
        ASSERT_EQ(u.size(), 4u);
        for (std::size_t k = 0; k < 4; ++k) EXPECT_NEAR(u[k], c.u[k], 1e-6f) << c.icur << " record " << k + 1;
        EXPECT_EQ(numbers_after(out, "Current Index ="),
                  (std::vector<float>{1, 2, c.icur == 2 ? 3.0f : 1.0f, c.icur == 2 ? 1.0f : 2.0f}));
    }
}

TEST_F(RecordFields, CurrentFileChecks) {
    // igrav 1 raises the current by a fifth.
    write("case.cur", "6 4\n1\n" + uniform_pairs(NI, NJ, 0.5f, 0.0f));
    make({.icur = 1, .igrav = 1}, {rec{}}, "CURR  case.cur\n");
    records(1);
    EXPECT_FLOAT_EQ(wm_.solver.cell_u(3, 2), 0.6f);
    EXPECT_FLOAT_EQ(wm_.solver.cell_v(3, 2), 0.0f);

    // The counts are those of the input grid whatever the turn: a wind-only
    // record computed on the grid turned by a quarter turn reads them too.
    wm_ = qel::wave_model{};
    write("case.cur", "6 4\n1\n" + uniform_pairs(NI, NJ, 0.5f, 0.0f));
    make({.icur = 1}, {rec{5.0f, 90.0f, 0.0f}}, "CURR  case.cur\n");
    records(1);
    EXPECT_EQ(wm_.calls.passes.back().imod, 1);
    EXPECT_FLOAT_EQ(wm_.solver.cell_u(2, 2), 0.0f);
    EXPECT_FLOAT_EQ(wm_.solver.cell_v(2, 2), -0.5f);

    struct bad_case {
        std::string file, line;
    };
    const std::vector<bad_case> bad = {
        {"4 6\n1\n" + uniform_pairs(NI, NJ, 0.5f, 0.0f),
         "ERROR:  current field size does not match depth grid size"},
        {"6 4\n1\n" + uniform_pairs(NI, NJ, 0.5f, 0.0f) + "next\n", "ERROR: Current Input Index Error"},
    };
    for (const auto& b : bad) {
        wm_ = qel::wave_model{};
        std::filesystem::remove("QEL_DIAG.txt");
        write("case.cur", b.file);
        make({.icur = 1}, {rec{}}, "CURR  case.cur\n");
        fatal_console([&] { qel::wave_model_run(rc_, wm_); });
        EXPECT_TRUE(has(log(), b.line)) << b.line;
    }
}

TEST_F(RecordFields, WindFieldOnTheTurnedGridAndItsStatistics) {
    // A wind along J (0, 10) and against it (0, -10) read on grids turned by
    // a quarter turn either way: a wind-sea record turns to its wind file's
    // wind, whatever its header's direction, so that it blows along i.
    struct turn_case {
        float header_dir, V;
        int imod;
        float u;
    };
    for (const auto& c : {turn_case{-90.0f, 10.0f, 1, 10.0f}, turn_case{90.0f, -10.0f, 3, 10.0f}}) {
        wm_ = qel::wave_model{};
        write("case.wnd", "1 1\n1\n" + uniform_pairs(NI, NJ, 0.0f, c.V));
        make({}, {rec{5.0f, c.header_dir, 0.0f}}, "WIND  case.wnd\n");
        const auto out = records(1);
        EXPECT_EQ(wm_.calls.passes.back().imod, c.imod);
        EXPECT_FLOAT_EQ(wm_.solver.wind_u(2, 2), c.u) << c.imod;
        EXPECT_FLOAT_EQ(wm_.solver.wind_v(2, 2), 0.0f) << c.imod;
        // a wind-only record: the seaward column is land
        EXPECT_FLOAT_EQ(wm_.grid.depth_wl(1, 2), -100.0f);
    }
}

TEST_F(RecordFields, EachRecordHasItsOwnWindMaximum) {
    write("case.wnd",
          "1 1\n1\n" + uniform_pairs(NI, NJ, 10.0f, 0.0f) + "2\n" + uniform_pairs(NI, NJ, 5.0f, 0.0f));
    make({}, {rec{5.0f, 0.0f}, rec{5.0f, 0.0f}}, "WIND  case.wnd\n");
    std::vector<float> speed, record;
    const auto out = records(2, [&](int) {
        speed.push_back(wm_.pass.wind_max);
        record.push_back(wm_.spc.wind_speed);
    });
    const auto maxima = numbers_after(out, "Max internal-grid wind (m/sec, deg)=");
    ASSERT_EQ(maxima.size(), 2u);
    EXPECT_FLOAT_EQ(maxima[0], 10.0f);
    EXPECT_FLOAT_EQ(maxima[1], 5.0f);
    EXPECT_EQ(speed, (std::vector<float>{10.0f, 5.0f}));
    // the record wind: the mean of the cells' speeds, the header's 5 m/s
    // whatever
    EXPECT_EQ(record, (std::vector<float>{10.0f, 5.0f}));
    EXPECT_TRUE(has(out, "Max internal-grid wind (m/sec, deg)= 5.0 0.0"));
}

TEST_F(RecordFields, WindRecordsOfEarlierCyclesArePassedOver) {
    std::string wnd = "1 1\n";
    for (int r = 1; r <= 5; ++r)
        wnd += std::to_string(r) + "\n" + uniform_pairs(NI, NJ, static_cast<float>(r), 0.0f);
    write("case.wnd", wnd);
    make({}, {rec{5.0f, 0.0f}, rec{5.0f, 0.0f}}, "WIND  case.wnd\n");
    std::vector<float> u;
    const auto out = console([&] {
        qel::wave_model_setup(rc_, wm_);
        wm_.cycles.wind_cycle = 2;
        for (int r = 1; r <= 2; ++r) {
            ASSERT_TRUE(qel::wave_record(rc_, wm_));
            u.push_back(wm_.solver.wind_u(2, 2));
        }
    });
    // record 1 passes over wind records 1 and 2 and uses 3; record 2 passes
    // over 4 and 5, restarts the file and uses 1
    EXPECT_EQ(u, (std::vector<float>{3.0f, 1.0f}));
    EXPECT_EQ(numbers_after(out, "Wind Index ="), (std::vector<float>{1, 2, 3, 4, 5, 1}));
}

TEST_F(RecordFields, MudFieldOnTheGridOrTheRunEnds) {
    write("case.mud", "6 4 10.0\n" + rows(NI, NJ, [](int I, int) { return std::to_string(0.1 * I); }));
    make({}, {rec{}}, "MUD   case.mud\n");
    records(1);
    EXPECT_NEAR(wm_.solver.mud_field(4, 2), 0.4f, 1e-6f);

    // A mud file whose rows end early ends the run naming it.
    wm_ = qel::wave_model{};
    write("case.mud", "6 4 10.0\n0.1 0.1\n");
    make({}, {rec{}}, "MUD   case.mud\n");
    fatal_console([&] { qel::wave_model_run(rc_, wm_); });
    bool named = false;
    for (const auto& l : log()) named = named || l.starts_with("ERROR: Mud field file case.mud, line");
    EXPECT_TRUE(named);
}

TEST_F(RecordFields, WaterLevelStaysApartFromTheSetupOfEarlierRecords) {
    // A mound with its crest 0.5 m below the water, stresses and setup on.
    write("case.str", "1\n4 2 4 -0.5\n");
    make({.irs = 1}, {rec{}, rec{}}, "STRUC case.str\n");
    std::vector<float> over;
    records(2, [&](int) { over.push_back(wm_.pass.mound_depth.at(0)); });
    // the record's level is 0 and no water-level file: 0.5 m over the crest
    // in both records, whatever setup the first left behind
    EXPECT_EQ(over, (std::vector<float>{0.5f, 0.5f}));
    EXPECT_EQ(wm_.calls.forcing, 2);
    for (int J = 1; J <= NJ; ++J)
        for (int I = 1; I <= NI; ++I) EXPECT_FLOAT_EQ(wm_.grid.eta_in(I, J), 0.0f);
}

}  // namespace
