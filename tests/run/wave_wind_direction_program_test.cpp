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

// Frequencies of the spectrum file: 0.04 to 0.40 Hz by 0.01 Hz, 35 bins.
constexpr int NF = 37, ND = 35;

// One record, a swell of `hs` (m) at 0.1 Hz in bin 18 (along I; none when
// 0) and the header's wind `wind` (m/s) towards `wdir` (deg from I).
std::string spectrum_file(float hs, float wind, float wdir) {
    std::ostringstream t;
    t << NF << ' ' << ND << '\n';
    for (int f = 1; f <= NF; ++f) t << 0.04f + 0.01f * static_cast<float>(f - 1) << (f < NF ? ' ' : '\n');
    const float dens = (hs / 4.0f) * (hs / 4.0f) / (0.01f * 3.14159265f / ND);
    t << "1 " << wind << ' ' << wdir << ' ' << (hs > 0.0f ? 0.1f : 0.0f) << " 0\n";
    for (int f = 1; f <= NF; ++f)
        for (int k = 1; k <= ND; ++k)
            t << (f == 7 && k == 18 && hs > 0.0f ? dens : 0.0f) << (k < ND ? ' ' : '\n');
    return t.str();
}

struct grid {
    int ni, nj;
    float dx, depth;
};

class WaveWindDirection : public qel::runtest::program_fixture {
protected:
    WaveWindDirection() : program_fixture("qel_wave_wind_") {}

    grid g_{};

    // A wave-only run of one record on `g` (options: model-data output,
    // breaking formula 2, otherwise 0), with a wind file of one record of
    // the wind (U, V) in every cell when `file`; returns the exit status.
    int run_case(const grid& g, float hs, float wind, float wdir, bool file = false, float U = 0.0f,
                 float V = 0.0f) {
        clear();
        g_ = g;
        write("case.sim",
              std::string("QEL       0.0 0.0 0.0\nOPTS  case.opt\nDEP   case.dep\nSPEC  case.spc\n") +
                  (file ? "WIND  case.wnd\n" : "") + "KOLF  case.h5\n");
        write("case.opt", "0 0 0 0 0 0 0 0 0 0 1.0 0.0 0.5 0.3 2 0 0 0 0 0 0 1 1 0 0\n0\n");
        std::ostringstream dep, wnd;
        dep << g.ni << ' ' << g.nj << ' ' << g.dx << '\n';
        wnd << g.ni << ' ' << g.nj << "\n1\n";
        for (int j = g.nj; j >= 1; --j)
            for (int i = 1; i <= g.ni; ++i) {
                dep << g.depth << (i < g.ni ? ' ' : '\n');
                wnd << U << ' ' << V << (i < g.ni ? ' ' : '\n');
            }
        write("case.dep", dep.str());
        if (file) write("case.wnd", wnd.str());
        write("case.spc", spectrum_file(hs, wind, wdir));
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

// A wind across the grid and a swell (0.014 m) too small to speak of: the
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
        {{100, 6, 50.0f, 5.0f}, 20.0f, 90.0f, false, true},
        {{100, 6, 50.0f, 5.0f}, 20.0f, -90.0f, false, true},
        {{40, 6, 50.0f, 5.0f}, 12.0f, 60.0f, false, true},
        {{5, 20, 100.0f, 1000.0f}, 20.0f, 90.0f, true, true},
        {{5, 20, 100.0f, 1000.0f}, 20.0f, 45.0f, true, false},
    };
    for (const wcase& c : cases) {
        SCOPED_TRACE("U " + std::to_string(c.U) + " direction " + std::to_string(c.dir) + " depth " +
                     std::to_string(c.g.depth));
        ASSERT_EQ(run_case(c.g, 0.02f, c.U, c.dir), 0);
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
    // the figures of the README: 0.175 m at the boundary, 0.42 m at 5 km
    ASSERT_EQ(run_case({100, 6, 50.0f, 5.0f}, 0.02f, 20.0f, 90.0f), 0);
    EXPECT_NEAR(height(1, 3), 0.175f, 0.002f);
    EXPECT_NEAR(height(100, 3), 0.42f, 0.01f);
    EXPECT_TRUE(warns(across + "90.0 deg from the grid's I axis"));
}

// The same wind along the march over 5 km grows as the model's own law
// does: from 0.09 m at the seaward column to 0.50 m at 5 km, a quarter
// below Young and Verhagen's 0.66 m (the model ramps its wind up over the
// first kilometre); over 300 m (the grid turned, 6 x 100 cells) it holds
// 0.09 m, half their 0.175 m. Against the march it raises no sea (the
// swell stays under 0.03 m) and is named.
TEST_F(WaveWindDirection, WindAlongTheMarchGrowsAndAgainstItIsNamed) {
    const grid g{100, 6, 50.0f, 5.0f};
    ASSERT_EQ(run_case(g, 0.02f, 20.0f, 0.0f), 0);
    EXPECT_NEAR(height(1, 3), 0.09f, 0.005f);
    const float h5 = height(100, 3);
    EXPECT_NEAR(h5, 0.50f, 0.01f);
    EXPECT_NEAR(h5, young_verhagen(20.0, 5.0, 5000.0), 0.3 * young_verhagen(20.0, 5.0, 5000.0));
    EXPECT_FALSE(warns(across));
    EXPECT_FALSE(warns(against));
    ASSERT_EQ(run_case({6, 100, 50.0f, 5.0f}, 0.02f, 20.0f, 0.0f), 0);
    EXPECT_NEAR(height(6, 50), 0.09f, 0.005f);
    EXPECT_NEAR(height(6, 50), 0.5 * young_verhagen(20.0, 5.0, 300.0),
                0.1 * young_verhagen(20.0, 5.0, 300.0));
    ASSERT_EQ(run_case(g, 0.02f, 20.0f, 180.0f), 0);
    EXPECT_LT(largest(), 0.03f);
    EXPECT_TRUE(warns(against + "180.0 deg from the grid's I axis"));
}

// A wind file of 20 m/s in every cell, the record's header calm: its cells
// raise the sea the header's 20 m/s does, within 15 % at 5 km (0.44 m
// against 0.50 m; the record's own speed, half the cells' mean, still
// sets the sea the boundary starts from, 0.077 m). It raised 0.19 m: the
// march took the record's halved speed for the wind that grows over the
// fetch. Blown along J it brings in the sea of the grid's width (Young and
// Verhagen's 0.175 m over 300 m; it took 1.34 m) and is named, the
// direction its cells give; the march grows it to 0.40 m at 5 km.
TEST_F(WaveWindDirection, WindFileRaisesTheSeaOfItsCellsSpeed) {
    const grid g{100, 6, 50.0f, 5.0f};
    ASSERT_EQ(run_case(g, 0.02f, 20.0f, 0.0f), 0);
    const float header = height(100, 3);
    ASSERT_EQ(run_case(g, 0.02f, 0.0f, 0.0f, true, 20.0f, 0.0f), 0);
    const float file = height(100, 3);
    EXPECT_NEAR(file, header, 0.15f * header);
    EXPECT_NEAR(file, 0.44f, 0.01f);
    EXPECT_NEAR(height(1, 3), 0.077f, 0.003f);  // the start of a 10 m/s record
    for (const float V : {20.0f, -20.0f}) {
        SCOPED_TRACE("V " + std::to_string(V));
        ASSERT_EQ(run_case(g, 0.02f, 0.0f, 0.0f, true, 0.0f, V), 0);
        EXPECT_NEAR(height(1, 3), young_verhagen(20.0, 5.0, 300.0), 0.03 * young_verhagen(20.0, 5.0, 300.0));
        EXPECT_NEAR(height(100, 3), 0.40f, 0.01f);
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
    const grid g{100, 6, 50.0f, 5.0f};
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
