// Refraction on a 1:40 plane beach through the wave model's driver, against
// Snell's law: the depth file of 175 x 5 cells of 3 m x 20 m falls from
// 12 m to dry land; the spectrum file holds a narrow JONSWAP spectrum (peak
// factor 7, Hs 1 m, Tp 8 s) with all its energy in the one direction bin
// nearest to 0, 10, 20 or 40 degrees. Along the middle row the mean
// direction is compared with sin(theta) / C constant, C the linear
// celerity of the peak period, from the offshore column's direction.
//
// The refraction term moves energy between neighbouring direction bins by
// first-order upwinding: the energy of a bin leaves across the face towards
// the turn at that face's turning speed, which lies half a bin nearer the
// shore normal, so the mean direction turns short of Snell's law by about a
// share (dtheta/2) cot(theta) of the turn. The gap therefore halves with
// the bin width; with the narrowest bins the spectrum file allows (50, of
// 3.53 degrees) it stays within a degree seaward of breaking.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <sstream>
#include <vector>

#include "wave_fixture.hpp"

namespace {

using namespace qel::wavetest;

constexpr int NI = 175, NJ = 9, JM = 5;
constexpr double slope = 1.0 / 40.0, dx = 3.0, depth0 = 12.0, Tp = 8.0;
constexpr double g = 9.806, pi = 3.14159265358979;

// Linear dispersion, solved here on its own: celerity and group speed of
// period T in depth h.
struct linear_wave {
    double c, cg;
};
linear_wave linear(double h, double T) {
    const double w = 2.0 * pi / T;
    double k = w * w / g / std::sqrt(std::tanh(w * w * h / g));
    for (int n = 0; n < 50; ++n) {
        const double t = std::tanh(k * h);
        const double f = g * k * t - w * w, df = g * t + g * k * h * (1.0 - t * t);
        k -= f / df;
    }
    const double kh = k * h;
    return {w / k, 0.5 * (w / k) * (1.0 + 2.0 * kh / std::sinh(2.0 * kh))};
}

// Bin k of nd is centred at k 180/(nd+1) - 90 degrees.
int nearest_bin(int nd, double deg) {
    return static_cast<int>(std::lround((deg + 90.0) * (nd + 1) / 180.0));
}
double bin_angle(int nd, int k) {
    return k * 180.0 / (nd + 1) - 90.0;
}

// JONSWAP densities on 50 frequencies 0.005 Hz apart from 0.05 Hz, scaled
// to Hs 1 m.
std::vector<double> jonswap(const std::vector<double>& f) {
    const double fp = 1.0 / Tp, gamma = 7.0;
    std::vector<double> s;
    double m0 = 0.0;
    for (const double x : f) {
        const double w = x <= fp ? 0.07 : 0.09;
        const double r = (x - fp) / (w * fp);
        s.push_back(std::pow(x, -5.0) * std::exp(-1.25 * std::pow(fp / x, 4.0)) *
                    std::pow(gamma, std::exp(-0.5 * r * r)));
        m0 += s.back() * 0.005;
    }
    for (double& v : s) v *= (1.0 / 4.0) * (1.0 / 4.0) / m0;
    return s;
}

// Middle-row profile of one record.
struct profile {
    std::vector<float> depth, height, dir;
    std::vector<int> brk;
};

class Refraction : public wave_fixture {
protected:
    // Runs one record per angle with nd direction bins; the profiles of the
    // records in order.
    std::vector<profile> run(int nd, const std::vector<double>& angles) {
        std::ostringstream dep;
        dep << NI << ' ' << NJ << ' ' << dx << " 20.0\n";
        for (int J = NJ; J >= 1; --J)
            for (int I = 1; I <= NI; ++I)
                dep << depth0 - slope * dx * (I - 0.5) << (I < NI ? ' ' : '\n');
        std::vector<double> f;
        for (int n = 0; n < 50; ++n) f.push_back(0.05 + 0.005 * n);
        const std::vector<double> s = jonswap(f);
        std::ostringstream spc;
        spc << "50 " << nd << '\n';
        for (const double x : f) spc << x << (x < f.back() ? ' ' : '\n');
        const double dth = pi / (nd + 1);
        int id = 1;
        for (const double a : angles) {
            const int k = nearest_bin(nd, a);
            spc << id++ << " 0 0 " << 1.0 / Tp << " 0\n";
            for (std::size_t n = 0; n < f.size(); ++n)
                for (int m = 1; m <= nd; ++m) spc << (m == k ? s[n] / dth : 0.0) << (m < nd ? ' ' : '\n');
        }
        write("case.sim", "QEL       0.0 0.0 0.0\nOPTS  case.opt\nDEP   case.dep\nSPEC  case.spc\n");
        // breaking flags, no stresses, the default diffraction and breaking
        // formula, no text outputs
        write("case.opt", "0 0 1 0 0 0 0 0 0 0 1.0 0.0 0.5 0.3 0 0 0 0 0 0 0 2 1 0 0\n0\n");
        write("case.dep", dep.str());
        write("case.spc", spc.str());
        wm_ = qel::wave_model{};
        std::vector<profile> out;
        console([&] { qel::wave_model_setup(rc_, wm_); });
        for (std::size_t r = 0; r < angles.size(); ++r) {
            console([&] { ASSERT_TRUE(qel::wave_record(rc_, wm_)); });
            profile p;
            for (int i = 1; i <= NI; ++i) {
                p.depth.push_back(wm_.grid.depth_wl(i, JM));
                p.height.push_back(wm_.solver.fields.march_height(i, JM));
                p.dir.push_back(wm_.solver.fields.wave_dir(i, JM));
                p.brk.push_back(wm_.solver.fields.break_flag(i, JM));
            }
            out.push_back(p);
        }
        return out;
    }
};

// Snell's direction (degrees) at column index n of a profile, from the
// offshore column's direction.
double snell(const profile& p, std::size_t n) {
    const double s0 = std::sin(p.dir[0] * pi / 180.0) / linear(p.depth[0], Tp).c;
    return std::asin(s0 * linear(p.depth[n], Tp).c) * 180.0 / pi;
}
// The column indices from 10 m depth to the last column seaward of the
// first breaking cell of the row.
std::vector<std::size_t> seaward_of_breaking(const profile& p) {
    std::vector<std::size_t> cols;
    for (std::size_t n = 0; n < p.depth.size() && p.brk[n] == 0 && p.depth[n] > 0.01f; ++n)
        if (p.depth[n] <= 10.0f) cols.push_back(n);
    return cols;
}
// The column index nearest to depth h.
std::size_t column_at(const profile& p, double h) {
    std::size_t best = 0;
    for (std::size_t n = 0; n < p.depth.size(); ++n)
        if (std::fabs(p.depth[n] - h) < std::fabs(p.depth[best] - h)) best = n;
    return best;
}

TEST_F(Refraction, NormalIncidenceShoalsAsLinearTheoryAndKeepsItsDirection) {
    const profile p = run(35, {0.0})[0];
    const std::vector<std::size_t> cols = seaward_of_breaking(p);
    ASSERT_GT(cols.size(), 80u);
    // down to about 3 m: breaking begins seaward of the height's peak
    EXPECT_LT(p.depth[cols.back()], 3.5f);
    const double cg0 = linear(p.depth[0], Tp).cg;
    double worst = 0.0;
    for (const std::size_t n : cols) {
        const double ks = std::sqrt(cg0 / linear(p.depth[n], Tp).cg);
        worst = std::max(worst, std::fabs(p.height[n] / p.height[0] / ks - 1.0));
        EXPECT_NEAR(p.height[n] / p.height[0], ks, 0.02 * ks) << "depth " << p.depth[n];
    }
    std::printf("[refraction] normal incidence: height within %.2f %% of linear shoaling from 10 m to %.2f m\n",
                100.0 * worst, p.depth[cols.back()]);
    for (std::size_t n = 0; n < p.depth.size() && p.depth[n] > 0.01f; ++n)
        EXPECT_NEAR(p.dir[n], 0.0f, 1.0e-3f) << "depth " << p.depth[n];
}

TEST_F(Refraction, WithTheNarrowestBinsTheDirectionIsWithinADegreeOfSnellSeawardOfBreaking) {
    const int nd = 50;
    const std::vector<double> angles{10.0, 20.0, 40.0};
    const std::vector<profile> ps = run(nd, angles);
    for (std::size_t r = 0; r < angles.size(); ++r) {
        const profile& p = ps[r];
        const double th0 = bin_angle(nd, nearest_bin(nd, angles[r]));
        ASSERT_NEAR(p.dir[0], th0, 1.0e-3) << "the offshore column keeps the incident bin";
        const std::vector<std::size_t> cols = seaward_of_breaking(p);
        ASSERT_GT(cols.size(), 80u) << angles[r];
        double worst = 0.0;
        for (const std::size_t n : cols) {
            const double gap = p.dir[n] - snell(p, n);
            worst = std::max(worst, std::fabs(gap));
            EXPECT_LE(std::fabs(gap), 1.0) << th0 << " deg, depth " << p.depth[n];
        }
        std::printf("[refraction] %.2f deg, %d bins: largest gap to Snell %.2f deg from 10 m to %.2f m\n", th0,
                    nd, worst, p.depth[cols.back()]);
    }
}

TEST_F(Refraction, TheGapToSnellHalvesWithTheBinWidth) {
    // 17 bins of 10 degrees and 35 of 5 degrees hold 10, 20 and 40 degrees
    // at bin centres
    const std::vector<double> angles{10.0, 20.0, 40.0};
    const std::vector<profile> wide = run(17, angles), fine = run(35, angles);
    for (std::size_t r = 0; r < angles.size(); ++r) {
        ASSERT_NEAR(wide[r].dir[0], angles[r], 1.0e-3);
        ASSERT_NEAR(fine[r].dir[0], angles[r], 1.0e-3);
        for (const double h : {8.0, 5.0, 3.0}) {
            const std::size_t n = column_at(fine[r], h);
            ASSERT_EQ(fine[r].brk[n], 0);
            const double gw = wide[r].dir[n] - snell(wide[r], n), gf = fine[r].dir[n] - snell(fine[r], n);
            std::printf("[refraction] %.0f deg at %.2f m: Snell %.2f deg, gap %.2f deg with 10-degree bins, "
                        "%.2f with 5-degree bins\n",
                        angles[r], fine[r].depth[n], snell(fine[r], n), gw, gf);
            // the mean direction turns short of Snell's law ...
            EXPECT_GT(gf, 0.0) << angles[r] << " deg, depth " << h;
            // ... by a gap of the first order in the bin width
            EXPECT_GT(gw / gf, 1.6) << angles[r] << " deg, depth " << h;
            EXPECT_LT(gw / gf, 2.2) << angles[r] << " deg, depth " << h;
        }
    }
}

}  // namespace
