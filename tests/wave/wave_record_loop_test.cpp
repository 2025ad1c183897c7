// The record loop of the wave model: records and passes, the record index,
// the coupled run's one record per call with the restart of the spectrum
// file, the quarter-turned records, the calm record, the second pass, and
// the spectrum files' limits and end-of-file rules.
#include <gtest/gtest.h>

#include <cmath>
#include <sstream>

#include "control/fixed_format.hpp"
#include "wave/wave_orient.hpp"
#include "wave_fixture.hpp"

namespace {

using qel::wavetest::flat_depth;

// One record of a plain spectrum file: header and nf x nd values.
struct rec {
    std::string id = "1";
    float ws = 0.0f, wd = 0.0f, fp = 0.1f, wl = 0.0f;
    float value = 0.0f;  // every value of the record
    int bin = 0;         // > 0: only this direction bin holds `value`
};

// Options: iprp, ibnd, iwet, iwvb, ikolf, iview, irs (the rest 0 or default).
std::string options(int iprp, int ibnd = 0, int iwvb = 2, int ikolf = 0, int iview = 0, int irs = 0) {
    std::ostringstream t;
    t << iprp << " 0 0 " << irs << " 0 " << ibnd << " 0 0 0 0 1.0 0.0 0.5 0.3 " << iwvb << " 0 0 0 0 0 0 "
      << ikolf << " 1 " << iview << " 0\n0\n";
    return t.str();
}

// The frequencies 0.06, 0.07, ... Hz, or, with fewer than five, those
// ending at 0.1 Hz: the records' peak frequency of 0.1 Hz lies among them.
std::string plain_spec(int nf, int nd, const std::vector<rec>& recs) {
    std::ostringstream t;
    t << nf << ' ' << nd << '\n';
    const double f0 = nf >= 5 ? 0.05 : 0.1 - 0.01 * nf;
    for (int k = 1; k <= nf; ++k) t << f0 + 0.01 * k << (k < nf ? ' ' : '\n');
    for (const auto& r : recs) {
        t << r.id << ' ' << r.ws << ' ' << r.wd << ' ' << r.fp << ' ' << r.wl << '\n';
        for (int k = 1; k <= nf; ++k)
            for (int m = 1; m <= nd; ++m)
                t << (r.bin == 0 || r.bin == m ? r.value : 0.0f) << (m < nd ? ' ' : '\n');
    }
    return t.str();
}

class WaveRecords : public qel::wavetest::wave_fixture {
protected:
    // A case of ni x nj cells, `depth` deep, with the given options and records.
    void make(const std::string& opts, const std::string& spec, int ni = 3, int nj = 3, float depth = 2.0f) {
        write_case(opts, flat_depth(ni, nj, 10.0f, depth));
        write("case.spc", spec);
    }
    std::vector<std::string> run() { return setup(); }
    long count(const std::vector<std::string>& lines, const std::string& line) const {
        return std::count(lines.begin(), lines.end(), line);
    }
};

TEST_F(WaveRecords, EveryRecordOfTheFileOnceOrTwice) {
    // Wind from 150 deg: turned by half a turn it blows into the grid (-30 deg).
    const std::vector<rec> three = {
        {"1", 5, 150, 0.1f, 0, 0.5f, 18}, {"2", 5, 150, 0.1f, 0, 0.5f, 18}, {"3", 5, 150, 0.1f, 0, 0.5f, 18}};
    struct pass_case {
        int iview, write_steps;
    };
    for (const auto& c : {pass_case{0, 3}, pass_case{1, 6}}) {
        wm_ = qel::wave_model{};
        make(options(0, 0, 2, 1, c.iview), plain_spec(2, 35, three));
        const auto out = run();
        EXPECT_EQ(wm_.state.itms, 4);  // the fourth record was looked for
        EXPECT_EQ(wm_.calls.write_step, c.write_steps);
        EXPECT_EQ(wm_.calls.write_kolf, 3);  // once per record, after its last pass
        EXPECT_TRUE(wm_.state.ended);
        for (const char* l :
             {"inside time loop, itms =  1", "inside time loop, itms =  2", "inside time loop, itms =  3"})
            EXPECT_EQ(count(out, l), c.iview + 1) << l;
        // The fourth header is not there: a silent end.
        EXPECT_FALSE(has(out, "end of file encountered reading boundary spectrum"));
        EXPECT_EQ(count(out, "Wave Input Index =       3"), 1);
        // The second pass looks into the grid from the opposite side.
        EXPECT_EQ(count(out, "*** Set Local Upper-Right Corner as Origin"), c.iview == 1 ? 3 : 0);
    }
}

TEST_F(WaveRecords, BreakingFormulaIsTwoOrFour) {
    for (const auto& [given, used] : {std::pair{0, 2}, std::pair{1, 2}, std::pair{3, 2}, std::pair{4, 4}}) {
        wm_ = qel::wave_model{};
        make(options(0, 0, given), plain_spec(1, 3, {{"1", 0, 0, 0.1f, 0, 1.0f}}));
        const auto out = run();
        EXPECT_EQ(wm_.opts.iwvb, used);
        // Shown in the option table before the first record.
        const auto table =
            block(out, "akap    bf      ark     arkr   iwvbk    nonln    igrav   irunup  imud    iwnd", 2);
        ASSERT_EQ(table.size(), 2u);
        std::istringstream w(table[1]);
        std::string tok;
        for (int k = 0; k < 5; ++k) w >> tok;
        EXPECT_EQ(tok, std::to_string(used)) << given;
    }
}

TEST_F(WaveRecords, ValuesCutShortEndTheRunWithTheirLine) {
    make(options(0), plain_spec(2, 3, {{"1", 0, 0, 0.1f, 0, 1.0f}}) + "2 0 0 0.1 0\n1 1 1\n");
    const auto out = run();
    EXPECT_EQ(wm_.state.itms, 2);
    EXPECT_TRUE(has(out, "end of file encountered reading boundary spectrum"));
    EXPECT_EQ(wm_.calls.write_step, 1);
}

TEST_F(WaveRecords, RecordIdBecomesTheRecordIndex) {
    struct id_case {
        std::vector<std::string> ids;
        int index, date;
        std::string line;
    };
    const std::vector<id_case> cases = {
        {{"1", "1", "1", "1", "3"}, 5, 0, "Wave Input Index =       5"},  // the record counter wins
        {{"1", "12"}, 12, 0, "Wave Input Index =      12"},
        {{"201305201200"}, 1200, 2013052, "Wave Input Index = 201305201200"},
        {{"201305212345"}, 12345, 2013052, "Wave Input Index = 201305212345"},
    };
    for (const auto& c : cases) {
        wm_ = qel::wave_model{};
        std::vector<rec> recs;
        for (const auto& id : c.ids) recs.push_back({id, 0, 0, 0.1f, 0, 1.0f});
        make(options(0), plain_spec(1, 3, recs));
        const auto out = run();
        EXPECT_EQ(wm_.state.wave_index, c.index) << c.line;
        EXPECT_EQ(wm_.state.wave_date, c.date) << c.line;
        EXPECT_TRUE(has(out, c.line)) << c.line;
    }
}

TEST_F(WaveRecords, CoupledRunTakesOneRecordPerCallAndStartsAgain) {
    make(options(0), plain_spec(1, 3, {{"1", 0, 0, 0.1f, 0, 1.0f}, {"2", 0, 0, 0.1f, 0, 2.0f}}));
    rc_.run_mode = 3;
    std::vector<int> ids, itms;
    std::vector<bool> reset;
    for (int cycle = 1; cycle <= 5; ++cycle) {
        wm_.cpl.wave_rec = cycle;
        const auto out = run();
        ids.push_back(static_cast<int>(wm_.spc.rec_id));
        itms.push_back(wm_.state.itms);
        reset.push_back(has(out, " *** Reset Input Spectrum ***"));
        EXPECT_EQ(has(out, "QEL-Wave V-3.2, last update 20 May 2013"), false);
        EXPECT_EQ(wm_.opts.irs, 1);  // setup always runs in a coupled run
        if (cycle == 3) {
            EXPECT_EQ(wm_.state.wave_index, 3);  // counted on from the restart
        }
    }
    EXPECT_EQ(ids, (std::vector<int>{1, 2, 1, 2, 1}));
    EXPECT_EQ(itms, (std::vector<int>{1, 2, 3, 4, 5}));
    EXPECT_EQ(reset, (std::vector<bool>{false, false, true, false, true}));
    EXPECT_EQ(wm_.calls.write_step, 5);
}

TEST_F(WaveRecords, WindOnlyRecordRunsOnTheTurnedGridOnce) {
    // A record without waves and with wind across the grid (90 deg) is
    // computed on the grid turned a quarter; the next record is not turned.
    make(options(2), plain_spec(2, 35, {{"1", 5.0f, 90.0f, 0.1f, 0, 0.0f}}), 40, 60);
    auto out = run();
    EXPECT_TRUE(has(out, "*** Set Local Lower-Right Corner as Origin"));
    ASSERT_EQ(wm_.calls.passes.size(), 1u);
    EXPECT_EQ(wm_.calls.passes[0].imod, 1);
    EXPECT_EQ(wm_.calls.passes[0].ni, 60);  // computed on 60 x 40
    EXPECT_EQ(wm_.calls.passes[0].nj, 40);
    EXPECT_FLOAT_EQ(wm_.calls.passes[0].wind_dir, 0.0f);  // 90 deg on the turned axes
    EXPECT_EQ(wm_.grid.ni, 40);                           // and handed back as 40 x 60
    EXPECT_EQ(wm_.grid.nj, 60);

    wm_ = qel::wave_model{};
    make(options(2), plain_spec(2, 35, {{"1", 5.0f, 90.0f, 0.1f, 0, 0.0f}, {"2", 5.0f, 0.0f, 0.1f, 0, 0.0f}}),
         40, 60);
    out = run();
    EXPECT_EQ(wm_.state.itms, 3);
    ASSERT_EQ(wm_.calls.passes.size(), 2u);
    EXPECT_EQ(wm_.calls.passes[1].imod, 0);
    EXPECT_EQ(wm_.calls.passes[1].ni, 40);
    EXPECT_EQ(wm_.calls.passes[1].nj, 60);
    EXPECT_TRUE(has(out, "*** Set Local Lower-Left Corner as Origin"));
    // Without waves the principal direction is the wind's.
    EXPECT_NEAR(wm_.spc.main_dir_rad, 0.0f, 1e-6f);
}

TEST_F(WaveRecords, SecondPassWithoutSecondFileHasNoIncidentSpectrum) {
    make(options(0, 0, 2, 0, 1), plain_spec(2, 36, {{"1", 5.0f, 30.0f, 0.1f, 0, 1.0f, 18}}));
    const auto out = run();
    EXPECT_EQ(wm_.calls.write_step, 2);
    EXPECT_EQ(count(out, "Original 4*sqrt(E) :"), 0);
    EXPECT_EQ(std::count_if(out.begin(), out.end(),
                            [](const std::string& l) { return l.starts_with("Original 4*sqrt(E) :"); }),
              1);                                                                  // first pass only
    EXPECT_TRUE(has(out, "*** Set Local Upper-Right Corner as Origin") == false);  // nothing to compute
    ASSERT_EQ(wm_.calls.passes.size(), 2u);
    const auto& p1 = wm_.calls.passes[0];
    const auto& p2 = wm_.calls.passes[1];
    EXPECT_EQ(p1.npass, 1);
    EXPECT_EQ(p1.imod, 0);
    EXPECT_GT(p1.hs0, 0.1f);
    // Only the seed of an empty spectrum is left in the second pass, run
    // from the opposite corner; the wind turned by half a turn: 30 deg
    // becomes -150 deg.
    EXPECT_EQ(p2.npass, 2);
    EXPECT_EQ(p2.imod, 2);
    EXPECT_LT(p2.hs0, 0.01f);
    EXPECT_FLOAT_EQ(p2.wind_dir, -150.0f);
}

TEST_F(WaveRecords, CalmRecordSkipsTheSolver) {
    make(options(0), plain_spec(2, 3, {{"1", 0.0f, 0.0f, 0.1f, 0.25f, 0.0f}}), 3, 3, 5.0f);
    const auto out = run();
    ASSERT_EQ(wm_.calls.passes.size(), 1u);
    EXPECT_TRUE(wm_.calls.passes[0].calm);
    EXPECT_EQ(wm_.calls.solver, 0);
    EXPECT_EQ(wm_.calls.write_step, 1);
    const auto col = block(out, "Column  1", 6);
    EXPECT_EQ(col, (std::vector<std::string>{"Column  1", "Average wave height =  0.01", "Column  2",
                                             "Average wave height =  0.01", "Column  3",
                                             "Average wave height =  0.01"}));
    EXPECT_FLOAT_EQ(wm_.grid.depth_wl(2, 2), 5.25f);
}

// A record treated as calm says so, with its height and the threshold. The
// height is summed from the spectrum in single precision: a spectrum of
// exactly 0.05 m spread over 50 direction bins reads back a few units of
// the last place below 0.05 m, and is not calm on that account.
TEST_F(WaveRecords, CalmRecordIsNamedAndTheThresholdAllowsForRounding) {
    // One frequency of 0.1 Hz (df = 0.1 Hz) and nd bins of dtheta = pi / (nd + 1):
    // Hs = 4 sqrt(nd S df dtheta).
    const auto spectrum = [](double hs, int nd) {
        const double pi = 3.14159265358979323846;
        const double s = (hs / 4.0) * (hs / 4.0) / (nd * 0.1 * pi / (nd + 1));
        std::ostringstream t;
        t.precision(9);
        t << "1 " << nd << "\n0.1\n1 0 0 0.1 0\n";
        for (int m = 1; m <= nd; ++m) t << s << (m < nd ? ' ' : '\n');
        return t.str();
    };
    struct calm_case {
        double hs;
        int nd;
        bool calm;
    };
    for (const calm_case c :
         {calm_case{0.05, 50, false}, calm_case{0.05, 45, false}, calm_case{0.04, 50, true}}) {
        wm_ = qel::wave_model{};
        make(options(0), spectrum(c.hs, c.nd), 3, 3, 5.0f);
        const auto out = run();
        ASSERT_EQ(wm_.calls.passes.size(), 1u) << c.hs << " " << c.nd;
        EXPECT_NEAR(wm_.calls.passes[0].hs0, c.hs, 1e-6) << c.nd;
        EXPECT_EQ(wm_.calls.passes[0].calm, c.calm) << c.hs << " " << c.nd;
        EXPECT_EQ(wm_.calls.solver, c.calm ? 0 : 1) << c.hs << " " << c.nd;
        const auto warning =
            block(out,
                  "WARNING: Record 1 is calm: Hs " +
                      qel::free_number(static_cast<float>(wm_.calls.passes[0].hs0)) + " m is below 0.05 m",
                  3);
        if (c.calm) {
            EXPECT_EQ(warning, (std::vector<std::string>{
                                   "WARNING: Record 1 is calm: Hs 0.04 m is below 0.05 m",
                                   "  Threshold: 0.05 m on a wave grid deeper than 3 m, 0.001 m otherwise",
                                   "  Its output is 0.01 m, 1 s and 0 deg in every cell"}));
        }
        EXPECT_EQ(warning.empty(), !c.calm) << c.hs << " " << c.nd;
    }
}

TEST_F(WaveRecords, FrequencyLimitsOfTheSpectrumFile) {
    struct limit_case {
        std::string header;
        std::vector<std::string> lines;  // whole console lines expected
    };
    const std::vector<limit_case> cases = {
        {"51 35",
         {"ERROR: Number of input frequencies  51", "  is larger than then maximum value of  50",
          "in the spectrum file case.spc"}},
        {"0 35", {"ERROR: The spectrum file case.spc gives 0 frequencies (at least 1)"}},
        {"3 51", {"ERROR: The spectrum file case.spc gives 51 direction bins (1 to 50)"}},
        {"3 0", {"ERROR: The spectrum file case.spc gives 0 direction bins (1 to 50)"}},
    };
    for (const auto& c : cases) {
        wm_ = qel::wave_model{};
        make(options(0), c.header + "\n");
        const auto out = setup_fatal();
        for (const auto& l : c.lines) EXPECT_TRUE(has(out, l)) << l;
    }
    // Frequencies must increase.
    make(options(0), "3 2\n0.1 0.3 0.2\n");
    EXPECT_TRUE(
        has(setup_fatal(),
            "ERROR: The spectrum file case.spc, line 2: frequency 3 = 0.2 is not positive and increasing"));
    // 50 frequencies are accepted.
    wm_ = qel::wave_model{};
    make(options(0), plain_spec(50, 2, {{"1", 0, 0, 0.1f, 0, 0.001f}}));
    run();
    EXPECT_EQ(wm_.spc.nf, 50);
    EXPECT_EQ(wm_.state.itms, 2);
}

// ---- nested spectra ---------------------------------------------------------

std::string nested_spec(int nspec, int nrec, float value = 1.0f) {
    std::ostringstream t;
    t << "2 3 " << nspec << " 0.0\n0.1 0.2\n";
    for (int r = 1; r <= nrec; ++r)
        for (int n = 1; n <= nspec; ++n) {
            t << r << " 0 0 0.1 0 0 " << (n - 1) * 10 << " 0\n";
            t << value * r << " " << value * r << " " << value * r << "\n0 0 0\n";
        }
    return t.str();
}

// A coupled run fed by "nest.dat" ends its records as it ends those of a
// nested spectrum file: after the last one it makes no wave run (the
// steering says so), and it writes no counter file.
TEST_F(WaveRecords, NestDatInACoupledRunEndsAsANestedSpectrumFileDoes) {
    make(options(0, 1), "");
    write("nest.dat", nested_spec(2, 2));
    rc_.run_mode = 3;
    std::vector<int> ids;
    std::vector<bool> ended;
    for (int cycle = 1; cycle <= 3; ++cycle) {
        wm_.cpl.wave_rec = cycle;
        const auto out = setup();
        ids.push_back(static_cast<int>(wm_.spc.rec_id));
        ended.push_back(wm_.state.ended);
        EXPECT_EQ(starting(out, " *** Reset Input Spectrum to No."), "") << cycle;
        if (cycle == 1) {
            EXPECT_EQ(block(out, " *** nest.dat FILE FOUND ***", 2),
                      (std::vector<std::string>{" *** nest.dat FILE FOUND ***",
                                                "     Read new nested spectral input file"}));
        }
    }
    EXPECT_EQ(ids, (std::vector<int>{1, 2, 2}));
    EXPECT_EQ(ended, (std::vector<bool>{false, false, true}));
    EXPECT_EQ(wm_.calls.write_step, 2);
    EXPECT_FALSE(std::filesystem::exists(dir_ / "nest1.dat"));
}

TEST_F(WaveRecords, NestedRecordIsTheMeanOfItsSpectra) {
    make(options(0, 1), nested_spec(2, 1));
    const auto out = setup();
    EXPECT_EQ(wm_.state.itms, 2);  // a wave-only run ends with the file
    EXPECT_FALSE(has(out, " *** nest.dat FILE FOUND ***"));
    EXPECT_EQ(wm_.state.nspec, 2);
    EXPECT_FLOAT_EQ(wm_.spc.nest_y[2], 10.0f);
}

TEST_F(WaveRecords, SteeringCycleOfANestedRunEndsAfterOneRecord) {
    // Cycle 3 of a series: two cycles are passed over, the file holds only
    // two records, so its last record is used again; the run ends normally
    // before its second record.
    write("run/3swsteer.sim", "QEL       0.0 0.0 0.0\nOPTS  case.opt\nDEP   case.dep\nSPEC  case.spc\n");
    write("run/case.opt", options(0, 1));
    write("run/case.dep", flat_depth(3, 3, 10.0f, 2.0f));
    write("run/case.spc", "");
    write("nest.dat", nested_spec(1, 2));
    write("nest1.dat", "2\n");
    rc_.sim_file = "run/3swsteer.sim";
    const auto out = setup();
    EXPECT_EQ(wm_.state.isteer, 1);
    EXPECT_EQ(wm_.state.iidate, 3);
    EXPECT_EQ(static_cast<int>(wm_.spc.rec_id), 2);
    EXPECT_TRUE(has(out, " *** Reset Input Spectrum to No. 2"));
    EXPECT_EQ(wm_.state.itms, 2);
    EXPECT_EQ(wm_.calls.write_step, 1);
    EXPECT_TRUE(has(out, "Nested spectra under file-based steering: one record per run, the run ends here"));
    EXPECT_EQ(file_lines("nest1.dat"), (std::vector<std::string>{" 3"}));
}

TEST_F(WaveRecords, NestedFileFaults) {
    // No complete record for a cycle of a steering series to use again.
    write("run/1swsteer.sim", "QEL       0.0 0.0 0.0\nOPTS  case.opt\nDEP   case.dep\nSPEC  case.spc\n");
    write("run/case.opt", options(0, 1));
    write("run/case.dep", flat_depth(3, 3, 10.0f, 2.0f));
    write("run/case.spc", "");
    write("nest.dat", "2 3 2 0.0\n0.1 0.2\n1 0 0 0.1 0 0 0 0\n1 1 1\n");
    rc_.sim_file = "run/1swsteer.sim";
    EXPECT_TRUE(
        has(setup_fatal(), "ERROR: The nested spectrum file nest.dat holds no complete record of 2 spectra"));
    rc_.sim_file = "case.sim";

    // A header line that cannot be read keeps the earlier values, with a warning.
    wm_ = qel::wave_model{};
    rc_.run_mode = 1;
    ::unlink("nest.dat");
    ::unlink("nest1.dat");
    make(options(0, 1), "2 3 1 0.0\n0.1 0.2\n7 0 0 0.1 0 0 0 0\n1 1 1\n1 1 1\n7 x 0 0.1\n1 1 1\n1 1 1\n");
    const auto out = setup();
    EXPECT_EQ(wm_.state.itms, 3);
    EXPECT_TRUE(has(out,
                    "WARNING: The spectrum header on line 6 of case.spc cannot be read: could not read \"x\" "
                    "as a real number"));
    // More spectra per record than the model holds.
    wm_ = qel::wave_model{};
    make(options(0, 1), "2 3 2501 0.0\n0.1 0.2\n");
    EXPECT_TRUE(
        has(setup_fatal(), "ERROR: The spectrum file case.spc gives 2501 spectra per record (1 to 2500)"));
}

}  // namespace

namespace {

TEST_F(WaveRecords, HotStartedCoupledRunPassesOverTheRecordsRun) {
    std::vector<rec> recs;
    for (int r = 1; r <= 4; ++r) recs.push_back({std::to_string(r), 0, 0, 0.1f, 0, 1.0f});
    make(options(0), plain_spec(1, 3, recs));
    rc_.run_mode = 3;
    wm_.cpl.wave_rec = 1;
    wm_.cpl.cold_start = false;
    wm_.cpl.time_secs = 7300.0;  // two intervals of an hour
    wm_.cpl.steering_interval = 3600.0f;
    const auto out = run();
    EXPECT_EQ(block(out, "Skipping  2  spectra", 1), (std::vector<std::string>{"Skipping  2  spectra"}));
    EXPECT_TRUE(has(log(), "Skipping  2  spectra"));
    EXPECT_EQ(static_cast<int>(wm_.spc.rec_id), 3);
    EXPECT_EQ(wm_.state.itms, 1);
    // More intervals than records: the records run before went round the
    // file, and so does the passing over (5 = 4 + 1, the next record is 2).
    wm_ = qel::wave_model{};
    rc_.run_mode = 3;
    wm_.cpl.wave_rec = 1;
    wm_.cpl.cold_start = false;
    wm_.cpl.time_secs = 5.0 * 3600.0;
    wm_.cpl.steering_interval = 3600.0f;
    const auto round_out = run();
    EXPECT_FALSE(has(round_out, "end of file encountered reading boundary spectrum"));
    EXPECT_FALSE(wm_.state.ended);
    EXPECT_EQ(static_cast<int>(wm_.spc.rec_id), 2);
    EXPECT_EQ(wm_.calls.write_step, 1);
    // A spectrum file without records has nothing to pass over: the run ends.
    wm_ = qel::wave_model{};
    make(options(0), plain_spec(1, 3, {}));
    rc_.run_mode = 3;
    wm_.cpl.wave_rec = 1;
    wm_.cpl.cold_start = false;
    wm_.cpl.time_secs = 7300.0;
    wm_.cpl.steering_interval = 3600.0f;
    const auto empty_out = run();
    EXPECT_TRUE(has(empty_out, "end of file encountered reading boundary spectrum"));
    EXPECT_TRUE(wm_.state.ended);
    EXPECT_EQ(wm_.calls.write_step, 0);
}

// Two-pass records of a spectrum file of three records and a second
// spectrum file of two: a coupled run pairs them 1-11, 2-12, 3-11, 1-12,
// 2-11, 3-12, each file going round on its own. A run hot-started after k
// records passes over k records of both files and goes on with the pairs
// of the uninterrupted run.
TEST_F(WaveRecords, HotStartedTwoPassRunKeepsTheRecordsPaired) {
    std::vector<rec> recs;
    for (int r = 1; r <= 3; ++r) recs.push_back({std::to_string(r), 0, 0, 0.1f, 0, 1.0f});
    std::ostringstream second;
    second << "1 3 1\n0.06\n";
    for (int r = 11; r <= 12; ++r) second << r << " 0 0 0.1 0 0 0 0\n0 " << r << " 0\n";
    // The pairs of cycles from `first` to 6: the record id of the first
    // pass with the console line of the second pass's record.
    const auto pairs = [&](int first, bool hot) {
        wm_ = qel::wave_model{};
        make(options(0, 0, 2, 0, 2), plain_spec(1, 3, recs));
        write("case.sim",
              "QEL       0.0 0.0 0.0\nOPTS  case.opt\nDEP   case.dep\nSPEC  case.spc\n"
              "SPEC2 case2.spc\n");
        write("case2.spc", second.str());
        rc_.run_mode = 3;
        wm_.cpl.cold_start = !hot;
        wm_.cpl.steering_interval = 1800.0f;
        wm_.cpl.time_secs = (first - 1) * 1800.0 + 10.0;
        std::vector<std::string> out;
        for (int cycle = first; cycle <= 6; ++cycle) {
            wm_.cpl.wave_rec = cycle - first + 1;
            const auto lines = run();
            out.push_back(std::to_string(static_cast<int>(wm_.spc.rec_id)) + " / " +
                          starting(lines, "Wave Spc Input Index ="));
        }
        return out;
    };
    const auto whole = pairs(1, false);
    ASSERT_EQ(whole.size(), 6u);
    for (std::size_t k = 0; k < 6; ++k) {
        EXPECT_TRUE(whole[k].starts_with(std::to_string(k % 3 + 1) + " / ")) << whole[k];
        EXPECT_TRUE(whole[k].ends_with(" = " + std::to_string(11 + k % 2) + ".0")) << whole[k];
    }
    for (int first = 2; first <= 5; ++first) {
        const auto cont = pairs(first, true);
        EXPECT_EQ(cont, std::vector<std::string>(whole.begin() + first - 1, whole.end()))
            << "from cycle " << first;
    }
}

}  // namespace
