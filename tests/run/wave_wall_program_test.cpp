// Waves meeting a wall, through the program: a channel of 30 x 4 cells of
// one depth with land from column 26 on, swell of Hs 0.5 m (no breaking)
// arriving along i, the wall reflecting with the backward-reflection
// coefficient R (option arkr; option iarkr 0 for R = 0). The wall sends
// back R times the incident height, so the sea seaward of it holds
// sqrt(1 + R^2) times the incident height, and with R = 0 no cell before the
// wall holds more than the incident height: the wall takes what reaches it.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "program_fixture.hpp"

namespace qel::runtest {
namespace {

class WaveWall : public program_fixture {
protected:
    WaveWall() : program_fixture("qel_wave_wall_") {}

    static constexpr int ni = 30, nj = 4, land = 26;
    static constexpr float hs = 0.5f;

    // 34 frequencies 0.04 .. 0.37 Hz about a peak at 0.1 Hz, all energy in
    // the bin travelling along i (bin 18 of 35).
    static std::string spectrum(float height = hs) {
        std::ostringstream t;
        t << "34 35\n";
        std::vector<double> e;
        double sum = 0.0;
        for (int k = 0; k < 34; ++k) {
            const double f = 0.04 + 0.01 * k, x = (f - 0.1) / 0.006;
            e.push_back(std::exp(-0.5 * x * x));
            sum += e.back() * 0.01;
            t << f << (k < 33 ? ' ' : '\n');
        }
        // E = dtheta sum S df, dtheta = 5 deg
        const double scale = (height / 4.0) * (height / 4.0) / (5.0 * 0.017453292 * sum);
        t << "1 0 0 0.1 0\n";
        for (int k = 0; k < 34; ++k)
            for (int m = 1; m <= 35; ++m) t << (m == 18 ? scale * e[k] : 0.0) << (m < 35 ? ' ' : '\n');
        return t.str();
    }

    // Runs the case; returns the heights H(I, J) of "wavfld" (I fastest).
    // Option iarkr is 1 where R > 0, 0 for R = 0, unless given with the
    // incident height.
    std::vector<float> heights(float depth, float dx, float R) {
        return heights([depth](int) { return depth; }, dx, R, R > 0.0f ? 1 : 0, hs);
    }
    std::vector<float> heights(const std::function<float(int)>& depth_at, float dx, float R, int iarkr,
                               float height) {
        clear();
        write("c.sim", "QEL       0 0 0\nOPTS  c.opt\nDEP   c.dep\nSPEC  c.spc\n");
        std::ostringstream opt, dep;
        opt << "0 0 0 0 0 0 0 0 0 " << iarkr << " 0.0 0.0 0.5 " << R << " 2 0 0 0 0 0 0 0 1 0 0\n0\n";
        write("c.opt", opt.str());
        dep << ni << ' ' << nj << ' ' << dx << '\n';
        for (int J = nj; J >= 1; --J)
            for (int I = 1; I <= ni; ++I) dep << (I < land ? depth_at(I) : -2.0f) << (I < ni ? ' ' : '\n');
        write("c.dep", dep.str());
        write("c.spc", spectrum(height));
        EXPECT_EQ(run("c.sim"), 0);
        // the grid line and the record line, then the rows J = nj .. 1 of heights
        const std::vector<std::string> l = lines("wavfld");
        std::vector<float> h(static_cast<std::size_t>(ni * nj), 0.0f);
        std::istringstream in;
        std::string text;
        for (std::size_t k = 2; k < l.size(); ++k) text += l[k] + "\n";
        in.str(text);
        for (int J = nj; J >= 1; --J)
            for (int I = 1; I <= ni; ++I) in >> h[static_cast<std::size_t>((J - 1) * ni + (I - 1))];
        EXPECT_FALSE(in.fail());
        return h;
    }
};

TEST_F(WaveWall, SeaBeforeAWallHoldsTheIncidentAndTheReflectedEnergy) {
    for (const float depth : {5.0f, 10.0f})
        for (const float dx : {5.0f, 10.0f})
            for (const float R : {0.0f, 0.5f, 1.0f}) {
                const std::vector<float> h = heights(depth, dx, R);
                const auto H = [&](int I, int J) {
                    return h[static_cast<std::size_t>((J - 1) * ni + (I - 1))];
                };
                const float expect = hs * std::sqrt(1.0f + R * R);
                for (int J = 2; J <= nj - 1; ++J) {
                    // seaward, away from the wall: both seas at their heights
                    for (int I = 2; I <= 15; ++I)
                        EXPECT_NEAR(H(I, J), expect, 0.02f * expect)
                            << "depth " << depth << " dx " << dx << " R " << R << " cell (" << I << ", " << J
                            << ")";
                    // without reflection nothing piles up before the wall
                    if (R == 0.0f) {
                        for (int I = 1; I < land; ++I)
                            EXPECT_LE(H(I, J), 1.01f * hs)
                                << "depth " << depth << " dx " << dx << " cell (" << I << ", " << J << ")";
                    }
                }
            }
}

// A slope from 10 m down to a wall in 3 m of water, waves of 1 m: the last
// wet cell before the wall shoals the waves as the cells before it do, and
// takes the same height whether the wall does not reflect (iarkr 0) or
// reflects nothing (iarkr 1, arkr 0). Linear shoaling of the peak period,
// worked out here from the dispersion relation, gives the height there
// (the wall's cell, 0.4 times as high as deep, within 3 %; it read 15 %
// low without reflection).
TEST_F(WaveWall, TheLastWetCellBeforeAWallShoalsWhetherReflectionIsOffOrZero) {
    const auto depth_at = [](int I) { return 10.0f - 7.0f * static_cast<float>(I - 1) / (land - 2); };
    const float H0 = 1.0f;
    const std::vector<float> off = heights(depth_at, 10.0f, 0.3f, 0, H0);
    const std::vector<float> zero = heights(depth_at, 10.0f, 0.0f, 1, H0);
    // H / H0 = sqrt(Cg(h0) / Cg(h)), T = 10 s
    const auto cg = [](double h) {
        const double w = 2.0 * 3.14159265358979 / 10.0, g = 9.806;
        double k = w * w / g;
        for (int n = 0; n < 200; ++n) k = w * w / (g * std::tanh(k * h));
        return 0.5 * (w / k) * (1.0 + 2.0 * k * h / std::sinh(2.0 * k * h));
    };
    for (int J = 2; J <= nj - 1; ++J) {
        const auto at = [&](const std::vector<float>& h, int I) {
            return h[static_cast<std::size_t>((J - 1) * ni + (I - 1))];
        };
        const int last = land - 1;
        EXPECT_NEAR(at(off, last), at(zero, last), 1.0e-3f) << "row " << J;
        for (const int I : {last - 1, last}) {
            const float shoal = H0 * static_cast<float>(std::sqrt(cg(10.0) / cg(depth_at(I))));
            EXPECT_NEAR(at(off, I), shoal, 0.03f * shoal) << "cell (" << I << ", " << J << ")";
        }
    }
}

}  // namespace
}  // namespace qel::runtest
