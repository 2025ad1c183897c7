// The wave model's processes run through the program on small wave-only
// grids and held against their closed forms: what the model changes of the
// options is named, the model-data file keeps the name given, backward
// reflection returns its coefficient, currents change the height as wave
// action is conserved and blocking stops the waves, and a wind sea grows
// steadily along its fetch.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "program_fixture.hpp"
#include "wave/kolf_reader.hpp"

namespace {

namespace fs = std::filesystem;

constexpr float grav = 9.806f;

// Frequencies of the spectrum files: 0.04 to 0.40 Hz by 0.01 Hz.
constexpr int NF = 37, ND = 35;
float freq(int f) {
    return 0.04f + 0.01f * static_cast<float>(f - 1);
}

// One record: Hs (m) at the frequency bin nearest `fp` (Hz), in direction
// bin 18 (along i); `wind` and `wdir` (degrees) the record's wind.
struct wave_rec {
    float hs = 0.0f, fp = 0.1f, wind = 0.0f, wdir = 0.0f;
};

std::string spectrum_file(const std::vector<wave_rec>& recs) {
    std::ostringstream t;
    t << NF << ' ' << ND << '\n';
    for (int f = 1; f <= NF; ++f) t << freq(f) << (f < NF ? ' ' : '\n');
    const float dtheta = 3.14159265f / static_cast<float>(ND);
    int id = 1;
    for (const auto& r : recs) {
        const int fb = static_cast<int>(std::lround((r.fp - 0.04f) / 0.01f)) + 1;
        // m0 = density x df x dtheta
        const float dens = (r.hs / 4.0f) * (r.hs / 4.0f) / (0.01f * dtheta);
        t << id++ << ' ' << r.wind << ' ' << r.wdir << ' ' << (r.hs > 0.0f ? r.fp : 0.0f) << " 0\n";
        for (int f = 1; f <= NF; ++f)
            for (int k = 1; k <= ND; ++k)
                t << (f == fb && k == 18 && r.hs > 0.0f ? dens : 0.0f) << (k < ND ? ' ' : '\n');
    }
    return t.str();
}

// The 25 options with model-data output (ikolf 1) and the breaking formula
// 2; `set` changes some: {"ibf", "1"}.
std::string options_line(const std::vector<std::pair<std::string, std::string>>& set) {
    static const char* names[25] = {"iprp",  "icur",  "ibre",  "irs",    "kout", "ibnd", "iwet",
                                    "ibf",   "iark",  "iarkr", "akap",   "bf",   "ark",  "arkr",
                                    "iwvb",  "nonln", "igrav", "irunup", "imud", "iwnd", "isolv",
                                    "ikolf", "iproc", "iview", "iroll"};
    std::vector<std::string> v = {"0",   "0", "0", "0", "0", "0", "0", "0", "0", "0", "1.0", "0.0", "0.5",
                                  "0.3", "2", "0", "0", "0", "0", "0", "0", "1", "1", "0",   "0"};
    for (const auto& [name, value] : set)
        for (int n = 0; n < 25; ++n)
            if (name == names[n]) v[static_cast<std::size_t>(n)] = value;
    std::string line;
    for (const auto& x : v) line += (line.empty() ? "" : " ") + x;
    return line + "\n0\n";
}

// A depth file of ni x nj cells of dx, the depth of cell (i, j) depth(i).
std::string depth_file(int ni, int nj, float dx, const std::function<float(int)>& depth) {
    std::ostringstream t;
    t << ni << ' ' << nj << ' ' << dx << '\n';
    for (int j = nj; j >= 1; --j)
        for (int i = 1; i <= ni; ++i) t << depth(i) << (i < ni ? ' ' : '\n');
    return t.str();
}

// Wave number of linear theory, sigma^2 = g k tanh(kh), and the group speed.
float wave_number(float sigma, float h) {
    float k = sigma * sigma / grav;
    for (int n = 0; n < 100; ++n) k = sigma * sigma / (grav * std::tanh(k * h));
    return k;
}
float group_speed(float k, float h) {
    const float sigma = std::sqrt(grav * k * std::tanh(k * h));
    return 0.5f * sigma / k * (1.0f + 2.0f * k * h / std::sinh(2.0f * k * h));
}

class WaveProcessRun : public qel::runtest::program_fixture {
protected:
    WaveProcessRun() : program_fixture("qel_wave_proc_") {}

    int ni_ = 0, nj_ = 0;

    // case.sim naming case.opt, case.dep, case.spc (and `more` lines), with
    // the model-data output case_out.h5; runs it and returns the status.
    int run_case(const std::string& options, int ni, int nj, float dx, const std::function<float(int)>& depth,
                 const std::vector<wave_rec>& recs, const std::string& more = "") {
        ni_ = ni;
        nj_ = nj;
        write("case.sim", "QEL       0.0 0.0 0.0\nOPTS  case.opt\nDEP   case.dep\nSPEC  case.spc\n" + more +
                              "KOLF  case.h5\n");
        write("case.opt", options);
        write("case.dep", depth_file(ni, nj, dx, depth));
        write("case.spc", spectrum_file(recs));
        return run("case.sim", 120);
    }
    // The heights of the last record, row j, cells 1..ni (index i - 1).
    std::vector<float> heights(int j, const std::string& name = "Height") const {
        const auto d = qel::wavetest::read_kolf_dataset((dir_ / "case_out.h5").string(), name, ni_ * nj_);
        std::vector<float> row;
        if (!d.found || d.last.empty()) return row;
        for (int i = 1; i <= ni_; ++i) row.push_back(d.last[static_cast<std::size_t>((j - 1) * ni_ + i - 1)]);
        return row;
    }
    // The lines of stdout.txt from the first equal to `first`, n of them.
    std::vector<std::string> block(const std::string& first, std::size_t n) const {
        const auto l = lines("stdout.txt");
        const long at = find(l, first);
        if (at < 0) return {};
        return {l.begin() + at, l.begin() + std::min(l.size(), static_cast<std::size_t>(at) + n)};
    }
};

// ---- what the model changes of the options is named ----

TEST_F(WaveProcessRun, BreakingFormulaTheModelDoesNotRunIsNamedWithTheOneUsed) {
    struct bcase {
        const char* iwvb;
        float wind;
        std::vector<std::string> warning;  // empty: none
    };
    const std::string used =
        "  Using iwvb 2: Hb k = 0.88 tanh((0.76 kh + 0.29) kh / 0.88), the exponential breaking fraction";
    const bcase cases[] = {
        {"0",
         0.0f,
         {"WARNING: Wave option iwvb 0 is not a breaking formula the model runs (it runs 2 and 4)", used,
          "  Line 1 of case.opt"}},
        {"1",
         0.0f,
         {"WARNING: Wave option iwvb 1 is not a breaking formula the model runs (it runs 2 and 4)", used,
          "  Line 1 of case.opt"}},
        {"3",
         0.0f,
         {"WARNING: Wave option iwvb 3 is not a breaking formula the model runs (it runs 2 and 4)", used,
          "  Line 1 of case.opt"}},
        {"2", 0.0f, {}},
        {"4", 0.0f, {}},
        {"4",
         12.0f,
         {"WARNING: Wave option iwvb 4 is not used with the wind speed 12.0 m/s (above 10)", used,
          "  Line 1 of case.opt"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string("iwvb ") + c.iwvb + " wind " + std::to_string(c.wind));
        ASSERT_EQ(run_case(options_line({{"iwvb", c.iwvb}}), 6, 4, 50.0f, [](int) { return 10.0f; },
                           {{0.5f, 0.1f, c.wind}, {0.5f, 0.1f, c.wind}}),
                  0);
        const auto out = lines("stdout.txt");
        const long warnings = std::count_if(out.begin(), out.end(), [](const std::string& l) {
            return l.starts_with("WARNING: Wave option iwvb");
        });
        if (c.warning.empty()) {
            EXPECT_EQ(warnings, 0);
        } else {
            EXPECT_EQ(warnings, 1);  // once, not per record
            EXPECT_EQ(block(c.warning.front(), 3), c.warning);
        }
    }
}

// An options file that leaves out iwvb (the keyword form, or the
// positional form ended by " /") runs formula 2 without a word, and the
// echo shows 2; no option the file did not write is warned about. ibf 0
// names the least friction coefficient once a run, not once a record, on
// the console and in the log.
TEST_F(WaveProcessRun, OptionsLeftOutRunTheirDefaultsWithoutAWarning) {
    const std::string floor_line =
        "Bottom friction: ibf 0 gives every cell the least friction coefficient, 0.001";
    for (const char* opts : {"1 !ikolf\n1.0 !akap\n", "0 0 0 0 0 /\n0\n"}) {
        SCOPED_TRACE(opts);
        ASSERT_EQ(run_case(opts, 6, 4, 50.0f, [](int) { return 10.0f; }, {{0.5f, 0.1f}, {0.5f, 0.1f, 12.0f}}),
                  0);
        const auto out = lines("stdout.txt");
        EXPECT_EQ(std::count_if(out.begin(), out.end(),
                                [](const std::string& l) { return l.starts_with("WARNING: Wave option"); }),
                  0);
        // the model's own lines of a wave-only run go to the diagnostic log
        const auto log = lines("QEL_DIAG.txt");
        const long at =
            find(log, "akap    bf      ark     arkr   iwvbk    nonln    igrav   irunup  imud    iwnd");
        ASSERT_GE(at, 0);
        ASSERT_LT(static_cast<std::size_t>(at + 1), log.size());
        std::istringstream values(log[static_cast<std::size_t>(at + 1)]);
        std::string akap, bf, ark, arkr, iwvb;
        values >> akap >> bf >> ark >> arkr >> iwvb;
        EXPECT_EQ(iwvb, "2");
        EXPECT_EQ(std::count(log.begin(), log.end(), floor_line), 1);
        // and on the console, as the reference says
        EXPECT_EQ(std::count(out.begin(), out.end(), floor_line), 1);
    }
}

TEST_F(WaveProcessRun, FrictionCoefficientTakenAsManningIsNamed) {
    // Hs 1 m: bf 0.051 is taken as Manning's n (Hs bf above 0.05), bf 0.050 is not
    for (const char* bf : {"0.051", "0.050"}) {
        SCOPED_TRACE(bf);
        ASSERT_EQ(run_case(options_line({{"ibf", "1"}, {"bf", bf}}), 6, 4, 50.0f, [](int) { return 10.0f; },
                           {{1.0f, 0.1f}}),
                  0);
        const std::vector<std::string> expected = {
            "WARNING: Wave option ibf 1 with bf 0.051 and the incident height 0.99 m (their product above "
            "0.05): bf is taken as a Manning coefficient n",
            "  Using ibf 3, the friction coefficient n^2 / max(0.3, depth)^(1/3) of each cell",
            "  Line 1 of case.opt"};
        if (std::string(bf) == "0.051")
            EXPECT_EQ(block(expected.front(), 3), expected);
        else
            EXPECT_EQ(block(expected.front(), 3), std::vector<std::string>{});
    }
}

// ibf 0 with a coefficient: the coefficient is not used, the least one
// (0.001) acts as the warning says: the same heights as ibf 1 with bf 0.001.
TEST_F(WaveProcessRun, IbfZeroLeavesTheLeastFrictionCoefficientAndSaysSo) {
    std::vector<float> h[2];
    for (int n = 0; n < 2; ++n) {
        ASSERT_EQ(run_case(options_line({{"ibf", n == 0 ? "0" : "1"}, {"bf", "0.001"}}), 41, 5, 100.0f,
                           [](int) { return 5.0f; }, {{0.5f, 0.1f}}),
                  0);
        h[n] = heights(3);
        ASSERT_EQ(h[n].size(), 41u);
        if (n == 0) {
            EXPECT_EQ(
                block("WARNING: Wave option bf 0.001 is not used", 2),
                (std::vector<std::string>{"WARNING: Wave option bf 0.001 is not used",
                                          "  Using 0.001, the least friction coefficient, which acts in "
                                          "every cell (ibf 0 gives no other)"}));
        }
    }
    EXPECT_EQ(h[0], h[1]);
}

// A KOLF name keeps its dots: two cases named x_R0.3 and x_R0.5 write two files.
TEST_F(WaveProcessRun, ModelDataFileKeepsTheDotsOfItsName) {
    write("case.opt", options_line({}));
    write("case.dep", depth_file(4, 3, 50.0f, [](int) { return 10.0f; }));
    write("case.spc", spectrum_file({{0.5f, 0.1f}}));
    for (const char* name : {"x_R0.3", "x_R0.5"}) {
        write("case.sim",
              std::string("QEL       0.0 0.0 0.0\nOPTS  case.opt\nDEP   case.dep\nSPEC  case.spc\n"
                          "KOLF  ") +
                  name + "\n");
        ASSERT_EQ(run("case.sim", 60), 0) << name;
    }
    EXPECT_TRUE(fs::exists(dir_ / "x_R0.3_out.h5"));
    EXPECT_TRUE(fs::exists(dir_ / "x_R0.5_out.h5"));
    EXPECT_FALSE(fs::exists(dir_ / "x_R0_out.h5"));
}

// ---- backward reflection ----

// A 10 m basin closed by a wall (the dry last column): the wall sends back R
// times the incident height, and the seas add their energies, so that the
// height is sqrt(1 + R^2) times the incident one in front of the wall and
// along the basin.
TEST_F(WaveProcessRun, WallReflectsItsCoefficientAndTheSeasAddTheirEnergies) {
    const auto depth = [](int i) { return i < 41 ? 10.0f : -1.0f; };
    ASSERT_EQ(run_case(options_line({}), 41, 5, 25.0f, depth, {{0.5f, 0.2f}}), 0);
    const auto incident = heights(3);
    ASSERT_EQ(incident.size(), 41u);
    for (float R : {0.3f, 0.5f, 1.0f}) {
        SCOPED_TRACE(R);
        ASSERT_EQ(run_case(options_line({{"iarkr", "1"}, {"arkr", std::to_string(R)}}), 41, 5, 25.0f, depth,
                           {{0.5f, 0.2f}}),
                  0);
        const auto total = heights(3);
        ASSERT_EQ(total.size(), 41u);
        const float theory = std::sqrt(1.0f + R * R);
        EXPECT_NEAR(total[39] / incident[39], theory, 0.005f * theory);  // the cell in front of the wall
        EXPECT_NEAR(total[20] / incident[20], theory, 0.01f * theory);   // mid-basin
        EXPECT_NEAR(total[2] / incident[2], theory, 0.02f * theory);
    }
}

// ---- currents ----

// A current file of ni x nj cells whose current along I is u(I).
std::string current_file(int ni, int nj, const std::function<float(int)>& u) {
    std::ostringstream t;
    t << ni << ' ' << nj << "\n1\n";
    for (int j = nj; j >= 1; --j)
        for (int i = 1; i <= ni; ++i) t << u(i) << " 0" << (i < ni ? ' ' : '\n');
    return t.str();
}

// H / H0 of waves of period T running from still water onto a current U
// along them: (Cg0 + 0) E0 / sigma0 = (Cg + U) E / sigma_r, sigma_r = sigma - k U.
float action_ratio(float T, float h, float U) {
    const float sigma = 6.2831853f / T;
    const float k0 = wave_number(sigma, h);
    float k = k0;
    for (int n = 0; n < 200; ++n) {  // (sigma - k U)^2 = g k tanh(kh)
        const float a = sigma - k * U;
        k = a * a / (grav * std::tanh(k * h));
    }
    const float sr = sigma - k * U;
    return std::sqrt(group_speed(k0, h) * sr / (sigma * (group_speed(k, h) + U)));
}

// Waves of a single frequency meet an opposing current that grows from 0 to
// U over 500 m: past it the height follows wave-action conservation, in deep
// water (where the march would step over columns), at intermediate depth and
// in shallow water.
TEST_F(WaveProcessRun, OpposingCurrentChangesTheHeightAsWaveActionIsConserved) {
    struct ccase {
        float T, h, U;
    };
    for (const ccase c :
         {ccase{4.0f, 50.0f, -1.0f}, ccase{1.0f / 0.17f, 10.0f, -1.5f}, ccase{4.0f, 3.0f, -1.0f}}) {
        SCOPED_TRACE("T " + std::to_string(c.T) + " h " + std::to_string(c.h) + " U " + std::to_string(c.U));
        const auto u = [&](int i) { return i <= 20 ? 0.0f : (i >= 40 ? c.U : c.U * (i - 20) / 20.0f); };
        write("case.cur", current_file(81, 5, u));
        ASSERT_EQ(run_case(
                      options_line({{"icur", "1"}}), 81, 5, 25.0f, [&](int) { return c.h; },
                      {{0.1f, 1.0f / c.T}}, "CURR  case.cur\n"),
                  0);
        const auto H = heights(3);
        ASSERT_EQ(H.size(), 81u);
        const float theory = action_ratio(c.T, c.h, c.U);
        EXPECT_NEAR(H[69] / H[9], theory, 0.05f * theory);
    }
}

// Past the blocking point (Cg + U <= 0) no energy goes on, and a warning
// names the record, the cells and the frequency.
TEST_F(WaveProcessRun, BlockingCurrentStopsTheWavesAndIsNamed) {
    // T 4 s in deep water is blocked by -1.56 m/s, reached at I = 33
    const auto u = [](int i) { return i <= 20 ? 0.0f : (i >= 40 ? -2.5f : -2.5f * (i - 20) / 20.0f); };
    write("case.cur", current_file(81, 5, u));
    ASSERT_EQ(run_case(
                  options_line({{"icur", "1"}}), 81, 5, 25.0f, [](int) { return 50.0f; }, {{0.1f, 0.25f}},
                  "CURR  case.cur\n"),
              0);
    const auto H = heights(3);
    ASSERT_EQ(H.size(), 81u);
    EXPECT_GT(H[30], 0.1f);  // before the blocking point
    for (int i = 40; i <= 81; ++i) EXPECT_LT(H[static_cast<std::size_t>(i - 1)], 1.0e-3f) << i;
    const auto w = block(
        "WARNING: Spectrum record 1 (id 1): the current blocks the waves (Cg + U <= 0) in 25 cells; their "
        "energy stops "
        "there",
        3);
    ASSERT_EQ(w.size(), 3u);
    EXPECT_EQ(w[1], "  Frequencies (Hz): 0.25");
    EXPECT_TRUE(w[2].starts_with("  Cells (I, J): (33, 1) (33, 2)")) << w[2];
}

// ---- wind-wave growth ----

// A wind of 20 m/s over 60 km of 50 m water on 1 km cells, no incident sea:
// the height grows steadily along the fetch from the first column (no
// column takes any of it away), grows as the deep-water fetch-limited
// curve g H / u*^2 = 0.0413 (g X / u*^2)^1/2, u*^2 = 0.001 (1.1 + 0.035 U)
// U^2, does (twice the height at four times the fetch: 15 to 60 km, within
// 10 %) and at 60 km lies within 25 % of it (2.74 m; the model's sea
// saturates at Phillips' level, a little below the young sea of the
// curve), above the steepness of the frequency the sea started at; the
// limits the growth was held at are named.
TEST_F(WaveProcessRun, WindSeaGrowsSteadilyAlongItsFetch) {
    ASSERT_EQ(
        run_case(options_line({}), 61, 5, 1000.0f, [](int) { return 50.0f; }, {{0.0f, 0.1f, 20.0f, 0.0f}}),
        0);
    const auto H = heights(3);
    ASSERT_EQ(H.size(), 61u);
    for (int i = 2; i <= 61; ++i)
        EXPECT_GE(H[static_cast<std::size_t>(i - 1)], H[static_cast<std::size_t>(i - 2)]) << "column " << i;
    const float U = 20.0f, X = 60000.0f;
    const float us2 = 0.001f * (1.1f + 0.035f * U) * U * U;
    const float curve = 0.0413f * std::sqrt(grav * X / us2) * us2 / grav;
    EXPECT_NEAR(H[60], curve, 0.25f * curve);
    EXPECT_NEAR(H[60] / H[15], 2.0f, 0.2f);
    EXPECT_TRUE(has_line(
        "stdout.txt",
        "WARNING: Spectrum record 1 (id 1): the growth of the wind sea was held at the model's limits"));
}

// A wind of 10 m/s over 10 km of 50 m and of 5 m water, no incident sea,
// on cells of 1 km, 250 m, 100 m and 50 m: the height at 5 and 10 km comes
// nearer the finest cells' the finer the cells (within 4 % with 100 m
// cells), and beyond the first 500 m, where the seed sea settles under the
// wind that builds up over the fetch, it never falls from one column to the
// next.
TEST_F(WaveProcessRun, WindSeaConvergesAsTheCellsShrinkAndGrowsAlongTheFetch) {
    const float dxs[] = {1000.0f, 250.0f, 100.0f, 50.0f};
    for (const float depth : {50.0f, 5.0f}) {
        std::vector<std::vector<float>> H;
        for (const float dx : dxs) {
            SCOPED_TRACE("depth " + std::to_string(depth) + " dx " + std::to_string(dx));
            const int ni = static_cast<int>(std::lround(10000.0f / dx)) + 1;
            ASSERT_EQ(run_case(options_line({}), ni, 3, dx, [&](int) { return depth; },
                               {{0.0f, 0.1f, 10.0f, 0.0f}}),
                      0);
            H.push_back(heights(2));
            ASSERT_EQ(H.back().size(), static_cast<std::size_t>(ni));
            const auto& h = H.back();
            const int settle = static_cast<int>(std::lround(500.0f / dx)) + 1;
            EXPECT_GE(h[static_cast<std::size_t>(settle - 1)], 0.98f * h[0]);
            for (int i = settle + 1; i <= ni; ++i)
                EXPECT_GE(h[static_cast<std::size_t>(i - 1)], h[static_cast<std::size_t>(i - 2)])
                    << "column " << i;
        }
        for (const float X : {5000.0f, 10000.0f}) {
            SCOPED_TRACE("depth " + std::to_string(depth) + " fetch " + std::to_string(X));
            const auto at = [&](int n) {
                return H[static_cast<std::size_t>(n)][static_cast<std::size_t>(std::lround(X / dxs[n]))];
            };
            const float fine = at(3);
            float last = 1.0e9f;
            for (int n = 0; n < 3; ++n) {
                const float e = std::fabs(at(n) - fine);
                EXPECT_LT(e, last + 0.01f * fine) << "dx " << dxs[n];
                last = e;
            }
            EXPECT_NEAR(at(2), fine, 0.04f * fine);
        }
    }
}

// A swell of 6 m at 10 s in one frequency bin (0.01 Hz, merged three to
// one by the model) under a wind of 10 m/s along it over 5 km of 50 m
// water: the bin holds more than the saturation level of a wind sea,
// E = alpha / (2 k^3 Cg) dsigma (alpha 0.0081, Hs 4.5 m), and the level
// holds what the wind grows, not what the swell brings: the swell is not
// cut to it, and loses its height to whitecapping and friction gradually,
// no column past the first taking more than 2 %.
TEST_F(WaveProcessRun, SwellAboveTheSaturationLevelKeepsWhatItBringsUnderAWind) {
    ASSERT_EQ(
        run_case(options_line({}), 21, 3, 250.0f, [](int) { return 50.0f; }, {{6.0f, 0.1f, 10.0f, 0.0f}}), 0);
    const auto H = heights(2);
    ASSERT_EQ(H.size(), 21u);
    EXPECT_NEAR(H[0], 6.0f, 0.15f);
    const float sigma = 2.0f * 3.14159265f * 0.1f;
    const float k = wave_number(sigma, 50.0f);
    const float level = 0.0081f / (2.0f * k * k * k * group_speed(k, 50.0f)) * 2.0f * 3.14159265f * 0.03f;
    const float h_level = 4.0f * std::sqrt(level);
    ASSERT_LT(h_level, 0.8f * H[0]);
    for (int i = 2; i <= 21; ++i) {
        EXPECT_GT(H[static_cast<std::size_t>(i - 1)], 1.1f * h_level) << "column " << i;
        if (i >= 3) {
            EXPECT_GE(H[static_cast<std::size_t>(i - 1)], 0.98f * H[static_cast<std::size_t>(i - 2)])
                << "column " << i;
        }
    }
}

// A wind along i over water of one depth, no incident sea, frequencies
// 0.04 Hz up to 0.5 or 1.0 Hz by 0.02 Hz (merged three to one by the
// model): for winds of 5 to 30 m/s, cells of 50 m to 2 km (square or not)
// and depths of 5 to 50 m,
// - the height grows along the fetch, never falling from one column to the
//   next by more than 3 %;
// - it converges with the cell size: at 5, 10 and 20 km the finest two
//   cell sizes of a case agree within 5 %, and the coarsest is no nearer
//   the finest than the middle one (within 1 %);
// - a frequency range that covers the peak holds the sea's height: where
//   the JONSWAP peak f_p = 3.5 (g / U) (g X / U^2)^-0.33 lies at 0.4 Hz or
//   below (the top of the shorter range a quarter above it), the ranges to
//   0.5 and to 1.0 Hz agree within 8 %.
// (A young sea's bins of highest frequency balanced wind input against
// whitecapping far above the saturation level of a sea; that tail held its
// energy, and its breaking by steepness took the sea's low frequencies: the
// height stalled or wandered with the range and the cell size.)
TEST_F(WaveProcessRun, WindSeaGrowsSmoothlyWhateverItsFrequencyRange) {
    struct cells {
        float dx, dy;
    };
    struct wcase {
        float U, depth, X;
        std::vector<cells> sizes;  // coarsest first
    };
    const wcase cases[] = {
        {10.0f, 50.0f, 10000.0f, {{1000.0f, 1000.0f}, {250.0f, 1000.0f}, {50.0f, 50.0f}}},
        {20.0f, 50.0f, 10000.0f, {{1000.0f, 1000.0f}, {500.0f, 500.0f}, {100.0f, 100.0f}}},
        {30.0f, 5.0f, 10000.0f, {{1000.0f, 500.0f}, {250.0f, 250.0f}, {100.0f, 100.0f}}},
        {5.0f, 20.0f, 20000.0f, {{2000.0f, 500.0f}, {500.0f, 500.0f}, {250.0f, 250.0f}}},
    };
    for (const wcase& c : cases) {
        // heights at the fetches 5, 10 and 20 km, by cell size and range
        std::vector<std::array<std::vector<float>, 2>> at(c.sizes.size());
        const std::vector<float> fetches = c.X >= 20000.0f ? std::vector<float>{5000.0f, 10000.0f, 20000.0f}
                                                           : std::vector<float>{5000.0f, 10000.0f};
        for (std::size_t m = 0; m < c.sizes.size(); ++m) {
            const float dx = c.sizes[m].dx, dy = c.sizes[m].dy;
            const int ni = static_cast<int>(std::lround(c.X / dx)) + 1;
            for (int n = 0; n < 2; ++n) {
                const float fmax = n == 0 ? 0.5f : 1.0f;
                SCOPED_TRACE("U " + std::to_string(c.U) + " dx " + std::to_string(dx) + " dy " +
                             std::to_string(dy) + " depth " + std::to_string(c.depth) + " fmax " +
                             std::to_string(fmax));
                const int nf = static_cast<int>(std::lround((fmax - 0.04f) / 0.02f)) + 1;
                std::ostringstream spc, dep;
                spc << nf << ' ' << ND << '\n';
                for (int f = 1; f <= nf; ++f)
                    spc << 0.04f + 0.02f * static_cast<float>(f - 1) << (f < nf ? ' ' : '\n');
                spc << "1 " << c.U << " 0 0 0\n";
                for (int f = 1; f <= nf; ++f)
                    for (int k = 1; k <= ND; ++k) spc << '0' << (k < ND ? ' ' : '\n');
                dep << ni << " 3 " << dx;
                if (dy != dx) dep << ' ' << dy;
                dep << '\n';
                for (int j = 3; j >= 1; --j)
                    for (int i = 1; i <= ni; ++i) dep << c.depth << (i < ni ? ' ' : '\n');
                ni_ = ni;
                nj_ = 3;
                write(
                    "case.sim",
                    "QEL       0.0 0.0 0.0\nOPTS  case.opt\nDEP   case.dep\nSPEC  case.spc\nKOLF  case.h5\n");
                write("case.opt", options_line({}));
                write("case.dep", dep.str());
                write("case.spc", spc.str());
                ASSERT_EQ(run("case.sim", 120), 0);
                const auto H = heights(2);
                ASSERT_EQ(H.size(), static_cast<std::size_t>(ni));
                const int first = static_cast<int>(std::lround(1000.0f / dx)) + 1;
                for (int i = first + 1; i <= ni; ++i)
                    EXPECT_GE(H[static_cast<std::size_t>(i - 1)], 0.97f * H[static_cast<std::size_t>(i - 2)])
                        << "column " << i;
                EXPECT_GT(H.back(), H[static_cast<std::size_t>(first - 1)]);
                for (const float X : fetches)
                    at[m][n].push_back(H[static_cast<std::size_t>(std::lround(X / dx))]);
            }
        }
        for (std::size_t x = 0; x < fetches.size(); ++x) {
            const float X = fetches[x];
            SCOPED_TRACE("U " + std::to_string(c.U) + " depth " + std::to_string(c.depth) + " fetch " +
                         std::to_string(X));
            for (int n = 0; n < 2; ++n) {
                const std::size_t last = c.sizes.size() - 1;
                const float fine = at[last][n][x];
                EXPECT_NEAR(at[last - 1][n][x], fine, 0.05f * fine);
                if (last >= 2) {
                    EXPECT_LE(std::fabs(at[last - 1][n][x] - fine),
                              std::fabs(at[0][n][x] - fine) + 0.01f * fine);
                }
            }
            const float fp = 3.5f * grav / c.U * std::pow(grav * X / (c.U * c.U), -0.33f);
            if (fp <= 0.4f) {
                for (std::size_t m = 0; m < c.sizes.size(); ++m)
                    EXPECT_NEAR(at[m][0][x], at[m][1][x], 0.08f * at[m][1][x]) << "dx " << c.sizes[m].dx;
            }
        }
    }
}

}  // namespace
