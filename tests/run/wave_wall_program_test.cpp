// Waves meeting a wall, through the program: a channel of 30 x 4 cells of
// one depth with land from column 26 on, swell of Hs 0.5 m (no breaking)
// arriving along i, the wall reflecting with the backward-reflection
// coefficient R (option arkr; option iarkr 0 for R = 0). The wall sends
// back R times the incident height, so the sea seaward of it holds
// sqrt(1 + R^2) times the incident height, and with R = 0 no cell before the
// wall holds more than the incident height: the wall takes what reaches it.
#include <gtest/gtest.h>

#include <cmath>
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
    static std::string spectrum() {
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
        const double scale = (hs / 4.0) * (hs / 4.0) / (5.0 * 0.017453292 * sum);
        t << "1 0 0 0.1 0\n";
        for (int k = 0; k < 34; ++k)
            for (int m = 1; m <= 35; ++m) t << (m == 18 ? scale * e[k] : 0.0) << (m < 35 ? ' ' : '\n');
        return t.str();
    }

    // Runs the case; returns the heights H(I, J) of "wavfld" (I fastest).
    std::vector<float> heights(float depth, float dx, float R) {
        clear();
        write("c.sim", "QEL       0 0 0\nOPTS  c.opt\nDEP   c.dep\nSPEC  c.spc\n");
        std::ostringstream opt, dep;
        opt << "0 0 0 0 0 0 0 0 0 " << (R > 0.0f ? 1 : 0) << " 0.0 0.0 0.5 " << R
            << " 2 0 0 0 0 0 0 0 1 0 0\n0\n";
        write("c.opt", opt.str());
        dep << ni << ' ' << nj << ' ' << dx << '\n';
        for (int J = nj; J >= 1; --J)
            for (int I = 1; I <= ni; ++I) dep << (I < land ? depth : -2.0f) << (I < ni ? ' ' : '\n');
        write("c.dep", dep.str());
        write("c.spc", spectrum());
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

}  // namespace
}  // namespace qel::runtest
