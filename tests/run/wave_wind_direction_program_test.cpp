// The sea a wind raises in a wave-only run, by where the wind blows and
// where it comes from, held against fetch-limited growth curves: a wind
// across the grid brings in at the boundary the sea of the fetch the grid
// gives it (its width), no more; a wind across the march or against it is
// named; a wind file's cells raise the sea a record header's wind of their
// speed does; and a wind-sea record turns to its wind file's wind.
//
// The growth curves (U the wind at 10 m, F the fetch, d the depth, g 9.806):
// - Young and Verhagen (1996), finite depth:
//     g^2 E / U^4 = 3.64e-3 [tanh A tanh(B / tanh A)]^1.74,  Hm0 = 4 sqrt(E),
//     A = 0.493 (g d / U^2)^0.75,  B = 3.13e-3 (g F / U^2)^0.57;
// - JONSWAP (Hasselmann et al. 1973), deep water:
//     Hm0 = 1.6e-3 U sqrt(F / g).
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <sstream>
#include <string>
#include <vector>

#include "program_fixture.hpp"
#include "wave/kolf_reader.hpp"

namespace {

constexpr float grav = 9.806f;

// Young and Verhagen's fetch-limited height (m).
double young_verhagen(double U, double d, double F) {
    const double A = 0.493 * std::pow(grav * d / (U * U), 0.75);
    const double B = 3.13e-3 * std::pow(grav * F / (U * U), 0.57);
    const double eps = 3.64e-3 * std::pow(std::tanh(A) * std::tanh(B / std::tanh(A)), 1.74);
    return 4.0 * std::sqrt(eps) * U * U / grav;
}

// JONSWAP's deep-water fetch-limited height (m).
double jonswap(double U, double F) {
    return 1.6e-3 * U * std::sqrt(F / grav);
}

// A spectrum file's frequencies and direction bins.
struct spectrum {
    std::vector<float> freqs;
    int nd;
};

// The case of docs/wave-wind.md: 0.04 to 0.40 Hz by 0.01 Hz, 35 bins of 5 deg.
spectrum readme_spectrum() {
    spectrum sp{{}, 35};
    for (int f = 0; f <= 36; ++f) sp.freqs.push_back(0.04f + 0.01f * static_cast<float>(f));
    return sp;
}

// One record: a swell of height `hs` (m, 4 sqrt(E) with E = sum S df dtheta
// over bins of 180 / (nd + 1) deg, as the docs define it; none when 0) in
// the frequency nearest `fs` and the bin along I, and the header's wind
// `wind` (m/s) towards `wdir` (deg from I).
std::string spectrum_file(const spectrum& sp, float hs, float fs, float wind, float wdir) {
    const int nf = static_cast<int>(sp.freqs.size());
    const auto F = [&](int f) { return sp.freqs[static_cast<std::size_t>(f - 1)]; };
    int fi = 1;
    for (int f = 1; f <= nf; ++f)
        if (std::fabs(F(f) - fs) < std::fabs(F(fi) - fs)) fi = f;
    const float df = fi == 1 ? F(2) - F(1) : fi == nf ? F(nf) - F(nf - 1) : (F(fi + 1) - F(fi - 1)) / 2.0f;
    const double dth = 3.14159265358979 / (sp.nd + 1);
    const double dens = (hs / 4.0) * (hs / 4.0) / (df * dth);
    std::ostringstream t;
    t.precision(9);
    t << nf << ' ' << sp.nd << '\n';
    for (int f = 1; f <= nf; ++f) t << F(f) << (f < nf ? ' ' : '\n');
    t << "1 " << wind << ' ' << wdir << ' ' << (hs > 0.0f ? F(fi) : 0.0f) << " 0\n";
    for (int f = 1; f <= nf; ++f)
        for (int k = 1; k <= sp.nd; ++k)
            t << (f == fi && k == (sp.nd + 1) / 2 && hs > 0.0f ? dens : 0.0) << (k < sp.nd ? ' ' : '\n');
    return t.str();
}

struct grid {
    int ni, nj;
    float dx, depth;
};

// The grid of docs/wave-wind.md: 100 x 6 cells of 50 m, 5 m deep.
constexpr grid readme_grid{100, 6, 50.0f, 5.0f};
// The swell of docs/wave-wind.md: 0.015 m at 0.1 Hz, off the 0.01 and 0.02 m rules.
constexpr float readme_swell = 0.015f;

class WaveWindDirection : public qel::runtest::program_fixture {
protected:
    WaveWindDirection() : program_fixture("qel_wave_wind_") {}

    grid g_{};

    // A wave-only run of one record on `g` (options: model-data output,
    // breaking formula 2, otherwise 0), with a wind file of one record of
    // the wind (U, V) in every cell when `file` (or of `cells(I, J)` when
    // given), and a nest point at the middle of the grid when `nest`;
    // returns the exit status.
    int run_case(const grid& g, float hs, float wind, float wdir, bool file = false, float U = 0.0f,
                 float V = 0.0f, const spectrum& sp = readme_spectrum(), float fs = 0.1f,
                 std::string (*cells)(int, int) = nullptr, bool nest = false) {
        clear();
        g_ = g;
        write("case.sim",
              std::string("QEL       0.0 0.0 0.0\nOPTS  case.opt\nDEP   case.dep\nSPEC  case.spc\n") +
                  (file ? "WIND  case.wnd\n" : "") + (nest ? "NEST  case.nst\n" : "") + "KOLF  case.h5\n");
        write("case.opt",
              std::string("0 0 0 0 0 0 0 0 0 0 1.0 0.0 0.5 0.3 2 0 0 0 0 0 0 1 1 0 0\n") +
                  (nest ? "1\n" + std::to_string(g.ni / 2) + ' ' + std::to_string(g.nj / 2) + '\n' : "0\n"));
        std::ostringstream dep, wnd;
        dep << g.ni << ' ' << g.nj << ' ' << g.dx << '\n';
        wnd << g.ni << ' ' << g.nj << "\n1\n";
        for (int j = g.nj; j >= 1; --j)
            for (int i = 1; i <= g.ni; ++i) {
                dep << g.depth << (i < g.ni ? ' ' : '\n');
                if (cells != nullptr)
                    wnd << cells(i, j);
                else
                    wnd << U << ' ' << V;
                wnd << (i < g.ni ? ' ' : '\n');
            }
        write("case.dep", dep.str());
        if (file) write("case.wnd", wnd.str());
        write("case.spc", spectrum_file(sp, hs, fs, wind, wdir));
        return run("case.sim", 120);
    }
    // Height of input cell (I, J) of the record.
    float height(int I, int J) const {
        const auto d =
            qel::wavetest::read_kolf_dataset((dir_ / "case_out.h5").string(), "Height", g_.ni * g_.nj);
        if (!d.found || d.last.empty()) return -1.0f;
        return d.last[static_cast<std::size_t>((J - 1) * g_.ni + I - 1)];
    }
    std::vector<float> heights() const {
        const auto d =
            qel::wavetest::read_kolf_dataset((dir_ / "case_out.h5").string(), "Height", g_.ni * g_.nj);
        return d.found ? d.last : std::vector<float>{};
    }
    float largest() const {
        float m = 0.0f;
        for (float h : heights()) m = std::fmax(m, h);
        return m;
    }
    bool warns(const std::string& start) const {
        for (const std::string& l : lines("stdout.txt"))
            if (l.rfind(start, 0) == 0) return true;
        return false;
    }
};

const std::string across = "WARNING: Spectrum record 1 (id 1): its wind blows across the march, towards ";
const std::string against = "WARNING: Spectrum record 1 (id 1): its wind blows against the march, towards ";

// A wind across the grid and a swell (0.015 m) too small to speak of: the
// boundary column takes the sea the wind raises over the grid's width
// along the wind, F = width / |sin(direction)|: in 5 m of water at 20 m/s
// across 300 m, Young and Verhagen's 0.175 m (it took 3.79 m, the height of
// a fetch without end, and broke it down across the grid); in deep water
// JONSWAP's. The model's own cap is Young and Verhagen's curve: within 3 %
// of it, and of JONSWAP in deep water within 5 %. A wind across the march
// is named with its direction, one along it (45 deg) is not.
TEST_F(WaveWindDirection, WindAcrossTheGridBringsInTheSeaOfTheGridsWidth) {
    struct wcase {
        grid g;
        float U, dir;
        bool deep, named;
    };
    const wcase cases[] = {
        {readme_grid, 20.0f, 90.0f, false, true},
        {readme_grid, 20.0f, -90.0f, false, true},
        {{40, 6, 50.0f, 5.0f}, 12.0f, 60.0f, false, true},
        {{5, 20, 100.0f, 1000.0f}, 20.0f, 90.0f, true, true},
        {{5, 20, 100.0f, 1000.0f}, 20.0f, 45.0f, true, false},
    };
    for (const wcase& c : cases) {
        SCOPED_TRACE("U " + std::to_string(c.U) + " direction " + std::to_string(c.dir) + " depth " +
                     std::to_string(c.g.depth));
        ASSERT_EQ(run_case(c.g, readme_swell, c.U, c.dir), 0);
        const double F = c.g.nj * c.g.dx / std::fabs(std::sin(c.dir * 3.14159265 / 180.0));
        const double yv = young_verhagen(c.U, c.g.depth, F);
        const float h1 = height(1, c.g.nj / 2);
        EXPECT_NEAR(h1, yv, 0.03 * yv);
        if (c.deep) {
            EXPECT_NEAR(h1, jonswap(c.U, F), 0.05 * jonswap(c.U, F));
        }
        EXPECT_EQ(warns(across), c.named);
        EXPECT_FALSE(warns(against));
    }
    // the figures of docs/wave-wind.md: 0.175 m at the boundary, 0.42 m at 5 km
    ASSERT_EQ(run_case(readme_grid, readme_swell, 20.0f, 90.0f), 0);
    EXPECT_NEAR(height(1, 3), 0.175f, 0.002f);
    EXPECT_NEAR(height(100, 3), 0.42f, 0.005f);
    EXPECT_TRUE(warns(across + "90.0 deg from the grid's I axis"));
}

// The same wind along the march grows as the model's own law does, below
// Young and Verhagen's fetch-limited curve at every fetch (the model ramps
// its wind up over the first kilometre, U tanh(X / 1 km)), the fetch X of
// cell I being I dx: the curve of docs/wave-wind.md, 20 m/s over 5 m of water, is
// 0.089, 0.097, 0.150 and 0.502 m at 0.3, 1, 2 and 5 km (theirs 0.175,
// 0.315, 0.439 and 0.665), 0.091 m at the seaward column; 15 m/s over 10 m
// 0.048, 0.059, 0.119 and 0.502 m (theirs 0.131, 0.238, 0.334 and 0.519).
// Over 300 m (the grid turned, 6 x 100 cells) the sea holds 0.091 m at the
// seaward column and 0.089 m at the far end, as at 300 m of the long grid. Against the march it raises no sea
// (the swell stays under 0.03 m) and is named.
TEST_F(WaveWindDirection, WindAlongTheMarchGrowsBelowTheFetchLimitedCurve) {
    struct curve {
        float U, depth, seaward;
        float h[4];
    };
    const float km[4] = {0.3f, 1.0f, 2.0f, 5.0f};
    const curve curves[] = {{20.0f, 5.0f, 0.091f, {0.089f, 0.097f, 0.150f, 0.502f}},
                            {15.0f, 10.0f, 0.049f, {0.048f, 0.059f, 0.119f, 0.502f}}};
    for (const curve& c : curves) {
        SCOPED_TRACE("U " + std::to_string(c.U) + " depth " + std::to_string(c.depth));
        ASSERT_EQ(run_case({100, 6, 50.0f, c.depth}, readme_swell, c.U, 0.0f), 0);
        EXPECT_NEAR(height(1, 3), c.seaward, 0.001f);
        for (int n = 0; n < 4; ++n) {
            const int I = static_cast<int>(std::lround(km[n] * 1000.0f / 50.0f));
            const double yv = young_verhagen(c.U, c.depth, km[n] * 1000.0);
            EXPECT_NEAR(height(I, 3), c.h[n], 0.001f) << km[n] << " km";
            EXPECT_LT(height(I, 3), yv) << km[n] << " km";
        }
        EXPECT_FALSE(warns(across));
        EXPECT_FALSE(warns(against));
    }
    const float at300 = [&] {
        EXPECT_EQ(run_case(readme_grid, readme_swell, 20.0f, 0.0f), 0);
        return height(6, 3);
    }();
    ASSERT_EQ(run_case({6, 100, 50.0f, 5.0f}, readme_swell, 20.0f, 0.0f), 0);
    EXPECT_NEAR(height(6, 50), at300, 1e-4f);
    EXPECT_NEAR(height(1, 50), 0.091f, 0.001f);
    ASSERT_EQ(run_case(readme_grid, readme_swell, 20.0f, 180.0f), 0);
    EXPECT_LT(largest(), 0.03f);
    EXPECT_TRUE(warns(against + "180.0 deg from the grid's I axis"));
}

// The wind-wave growth check at the seaward column raises the record's sea,
// when the wind would raise more, to the check's height Hw held to Young and
// Verhagen's sea over the grid's width along the wind, 300 m / |sin(direction)|:
// a wind 5 deg off the march raised 0.091 m to 0.442 m there without a word
// on the console. The run names it, the height it starts from (the log's
// "Check 4*sqrt(E)"), the height the seaward column holds and which of the
// two bounds acts; below Young and Verhagen's curve the check's own height,
// at it the curve's. A wind along the march (0 deg) and one far against it
// (160 deg), where the check raises nothing, are not named so; a wind
// against the march is named as one that raises no sea in the march.
TEST_F(WaveWindDirection, TheGrowthCheckNamesTheSeaItBringsIn) {
    const std::string check =
        "WARNING: Spectrum record 1 (id 1): the wind-wave growth check raises its incident sea from ";
    const auto f = [](double v, int digits) {
        char b[64];
        std::snprintf(b, sizeof b, "%.*f", digits, v);
        return std::string(b);
    };
    struct gcase {
        float dir;
        bool raises, below_curve;
    };
    const gcase cases[] = {{0.0f, false, false},  {5.0f, true, true},   {30.0f, true, false},
                           {-30.0f, true, false}, {150.0f, true, true}, {160.0f, false, false}};
    for (const gcase& c : cases) {
        SCOPED_TRACE("direction " + std::to_string(c.dir));
        ASSERT_EQ(run_case(readme_grid, readme_swell, 20.0f, c.dir), 0);
        const std::vector<std::string> out = lines("stdout.txt");
        std::size_t at = out.size();
        for (std::size_t n = 0; n < out.size(); ++n)
            if (out[n].rfind(check, 0) == 0) at = n;
        if (!c.raises) {
            EXPECT_EQ(at, out.size()) << (at < out.size() ? out[at] : std::string());
            continue;
        }
        ASSERT_LT(at + 1, out.size());
        // the height it starts from, as the log gives it, and the one the
        // seaward column holds
        float start = -1.0f;
        for (const std::string& l : lines("QEL_DIAG.txt"))
            if (l.rfind("Check 4*sqrt(E) =", 0) == 0) start = std::stof(l.substr(17));
        ASSERT_GT(start, 0.0f);
        const float h1 = height(1, 3);
        EXPECT_EQ(out[at], check + f(start, 3) + " m to " + f(h1, 3) + " m");
        const double F = 300.0 / std::fabs(std::sin(c.dir * 3.14159265358979 / 180.0));
        const double yv = young_verhagen(20.0, 5.0, F);
        const std::string head =
            "  Its wind of 20.0 m/s blows towards " + f(c.dir, 1) + " deg from the grid's I axis: ";
        if (c.below_curve) {
            EXPECT_LT(h1, yv - 0.005);
            EXPECT_EQ(out[at + 1], head + "the check's height Hw, below Young and Verhagen's " + f(yv, 3) +
                                       " m over the grid's width along the wind (" + f(F, 0) + " m)");
        } else {
            EXPECT_NEAR(h1, yv, 0.001);
            EXPECT_EQ(out[at + 1], head + "Young and Verhagen's sea over the grid's width along the wind (" +
                                       f(F, 0) + " m), below the check's height Hw");
        }
    }
    for (const float dir : {150.0f, 180.0f}) {
        ASSERT_EQ(run_case(readme_grid, readme_swell, 20.0f, dir), 0);
        const std::vector<std::string> out = lines("stdout.txt");
        std::size_t at = out.size();
        for (std::size_t n = 0; n < out.size(); ++n)
            if (out[n].rfind(against, 0) == 0) at = n;
        ASSERT_LT(at + 1, out.size()) << dir;
        EXPECT_EQ(
            out[at + 1],
            "  The grid holds only waves that travel into it across its seaward column: this wind raises no "
            "sea in the march");
    }
}

// A swell under the wind of docs/wave-wind.md (20 m/s along I): the record's spectrum
// is what the wind sea starts from, by two thresholds of its height.
// - Below 0.05 m the spectrum is replaced, swell and all, by the young
//   wind-sea start spectrum: the seaward column holds that sea whatever the
//   swell was (0.091 m below 0.02 m, 0.114 m from 0.02 m on).
// - Below 0.02 m the frequencies start at 0.1 Hz (those below are dropped);
//   from 0.02 m on the file's own list, down to 0.04 Hz, is kept.
// - From 0.05 m on the swell comes in as it is (the seaward column holds its
//   height) and the sea grows from the wind alone, without the start
//   spectrum's seed, under a wind input that the incident height damps
//   (divided by 0.8 + ... + 3 tanh(H_in)): 0.406 m at 5 km with 0.051 m,
//   0.385 with 0.1 m, 0.377 with 0.2 m, where 0.502 m grows without a swell.
TEST_F(WaveWindDirection, SwellUnderTheWindSetsTheSeaItGrowsFrom) {
    struct scase {
        float hs, seaward, at5km;
    };
    const scase cases[] = {
        {0.0f, 0.091f, 0.502f},    {readme_swell, 0.091f, 0.502f}, {0.0199f, 0.091f, 0.502f},
        {0.0201f, 0.114f, 0.493f}, {0.03f, 0.114f, 0.493f},        {0.049f, 0.114f, 0.493f},
        {0.051f, 0.051f, 0.406f},  {0.1f, 0.100f, 0.385f},         {0.2f, 0.200f, 0.377f},
    };
    for (const scase& c : cases) {
        SCOPED_TRACE("swell " + std::to_string(c.hs));
        ASSERT_EQ(run_case(readme_grid, c.hs, 20.0f, 0.0f), 0);
        EXPECT_NEAR(height(1, 3), c.seaward, 0.001f);
        EXPECT_NEAR(height(100, 3), c.at5km, 0.001f);
        // the frequencies the record starts with
        EXPECT_TRUE(
            has_line("QEL_DIAG.txt", c.hs < 0.02f ? "Total frequency bin = 31" : "Total frequency bin = 37"));
    }
}

// A wind file gives the record the mean of its cells' speeds: a file of
// 20 m/s in every cell raises, cell for cell, the sea the header's 20 m/s
// raises (it raised 0.47 m at 5 km, and 0.034 m at the seaward column: the
// record took 10 m/s, half the cells' mean). So on the three frequencies
// 0.2, 0.25 and 0.3 Hz and 5 bins. The record's speed is that mean for
// cells of different speeds too (cells of 10 and 30 m/s: 20.00 in the nest
// output's record, where it gave 10.00). With a calm header the record
// keeps the file's frequencies (the list that starts at 0.1 Hz follows the
// header's wind): 0.114 m at the seaward column, 0.493 m at 5 km. Blown
// along J the file brings in the sea of the grid's width (Young and
// Verhagen's 0.175 m over 300 m) and is named, the direction its cells
// give; the march grows it to 0.40 m at 5 km.
TEST_F(WaveWindDirection, WindFileGivesTheRecordItsCellsMeanSpeed) {
    spectrum three{{0.2f, 0.25f, 0.3f}, 5};
    for (const spectrum& sp : {readme_spectrum(), three}) {
        SCOPED_TRACE(std::to_string(sp.freqs.size()) + " frequencies");
        const float fs = sp.freqs.size() == 3 ? 0.25f : 0.1f;
        ASSERT_EQ(run_case(readme_grid, readme_swell, 20.0f, 0.0f, false, 0.0f, 0.0f, sp, fs), 0);
        const std::vector<float> header = heights();
        ASSERT_EQ(run_case(readme_grid, readme_swell, 20.0f, 0.0f, true, 20.0f, 0.0f, sp, fs), 0);
        const std::vector<float> file = heights();
        ASSERT_EQ(file.size(), header.size());
        ASSERT_EQ(file.size(), 600u);
        float most = 0.0f;
        for (std::size_t n = 0; n < file.size(); ++n) most = std::fmax(most, std::fabs(file[n] - header[n]));
        EXPECT_LT(most, 1e-5f) << "seaward column " << file[2 * 100] << " against " << header[2 * 100]
                               << ", 5 km " << file[2 * 100 + 99] << " against " << header[2 * 100 + 99];
    }
    // cells of 10 and 30 m/s (6, 8 and 18, 24) in a checkerboard
    ASSERT_EQ(run_case(
                  readme_grid, readme_swell, 0.0f, 0.0f, true, 0.0f, 0.0f, readme_spectrum(), 0.1f,
                  [](int I, int J) { return std::string((I + J) % 2 == 0 ? "6 8" : "18 24"); }, true),
              0);
    const std::vector<std::string> nest = lines("case.nst");
    ASSERT_GT(nest.size(), 9u);
    EXPECT_EQ(nest[9].substr(13, 16), "   20.00   53.13");
    // a calm header: the file's frequencies
    ASSERT_EQ(run_case(readme_grid, readme_swell, 0.0f, 0.0f, true, 20.0f, 0.0f), 0);
    EXPECT_NEAR(height(1, 3), 0.114f, 0.001f);
    EXPECT_NEAR(height(100, 3), 0.493f, 0.001f);
    for (const float V : {20.0f, -20.0f}) {
        SCOPED_TRACE("V " + std::to_string(V));
        ASSERT_EQ(run_case(readme_grid, readme_swell, 0.0f, 0.0f, true, 0.0f, V), 0);
        EXPECT_NEAR(height(1, 3), young_verhagen(20.0, 5.0, 300.0), 0.03 * young_verhagen(20.0, 5.0, 300.0));
        EXPECT_NEAR(height(100, 3), 0.40f, 0.005f);
        EXPECT_TRUE(
            warns("WARNING: Spectrum record 1 (id 1): the wind of its wind file blows across the "
                  "march, towards " +
                  std::string(V > 0.0f ? "90.0" : "-90.0") + " deg from the grid's I axis"));
    }
}

// A wind-sea record (no incident waves) whose header is calm and whose wind
// file blows: the grid turns to the file's wind. Blowing towards -I it
// marches from the other end and grows the sea it grows towards +I, cell
// for mirrored cell (it raised nothing: the grid stayed unturned, the wind
// blowing out across the seaward column); blowing along J it marches along
// J over the grid's 300 m (it grew 0.43 m across a march of 5 km), no
// higher than Young and Verhagen's sea of 300 m.
TEST_F(WaveWindDirection, WindSeaRecordTurnsToItsWindFilesWind) {
    const grid g = readme_grid;
    ASSERT_EQ(run_case(g, 0.0f, 0.0f, 0.0f, true, 20.0f, 0.0f), 0);
    const std::vector<float> east = heights();
    ASSERT_EQ(east.size(), 600u);
    ASSERT_GT(east[99 + 2 * 100], 0.3f);
    ASSERT_EQ(run_case(g, 0.0f, 0.0f, 0.0f, true, -20.0f, 0.0f), 0);
    const std::vector<float> west = heights();
    ASSERT_EQ(west.size(), 600u);
    EXPECT_TRUE(has_line("QEL_DIAG.txt", "*** Set Local Upper-Right Corner as Origin"));
    for (int J = 1; J <= 6; ++J)
        for (int I = 1; I <= 100; ++I)
            EXPECT_NEAR(west[static_cast<std::size_t>((6 - J) * 100 + 100 - I)],
                        east[static_cast<std::size_t>((J - 1) * 100 + I - 1)], 1e-4f)
                << "cell " << I << ", " << J;
    ASSERT_EQ(run_case(g, 0.0f, 0.0f, 0.0f, true, 0.0f, 20.0f), 0);
    EXPECT_TRUE(has_line("QEL_DIAG.txt", "*** Set Local Lower-Right Corner as Origin"));
    EXPECT_LT(largest(), young_verhagen(20.0, 5.0, 300.0));
    EXPECT_FALSE(warns(across));
}

}  // namespace
