// Waves on a turned wave grid: a plain spectrum file is given in the wave
// grid's own frame, so the same file drives the same waves on a grid of any
// azimuth; a nested file given for another azimuth is turned into the grid,
// and what it carries outside the grid's half plane is left out with a
// warning. A flat grid of 20 x 10 cells of 50 m, 10 m deep, Hs 1.5 m about
// 0.11 Hz travelling 1.2 deg off the i axis: waves from 157.5 deg (nautical)
// on a grid whose i axis points 111.3 deg counter-clockwise from east.
#include <gtest/gtest.h>

#include <cmath>
#include <sstream>

#include "wave/kolf_out.hpp"
#include "wave_fixture.hpp"

namespace {

using qel::wavetest::flat_depth;

constexpr int NI = 20, NJ = 10, NF = 20, ND = 35;

// nf frequencies 0.04..0.23 Hz and 35 bins of 5 deg; a Gaussian peak at
// 0.11 Hz spread as cos^10 about `dir` (deg from the i axis), scaled to Hs.
std::string spectrum_file(float dir, float hs, const std::string& nest_azimuth = "") {
    std::ostringstream t;
    t << NF << ' ' << ND;
    if (!nest_azimuth.empty()) t << " 1 " << nest_azimuth;
    t << '\n';
    std::vector<double> e(NF), w(ND);
    for (int k = 0; k < NF; ++k) {
        const double f = 0.04 + 0.01 * k;
        e[static_cast<std::size_t>(k)] = std::exp(-0.5 * std::pow((f - 0.11) / 0.012, 2.0));
        t << f << (k + 1 < NF ? ' ' : '\n');
    }
    const double dth = 3.14159265358979 / (ND + 1);
    double sum = 0.0;
    for (int m = 1; m <= ND; ++m) {
        const double c = std::cos(m * dth - 3.14159265358979 / 2.0 - dir * 3.14159265358979 / 180.0);
        w[static_cast<std::size_t>(m - 1)] = c > 0.0 ? std::pow(c, 10.0) : 0.0;
        for (int k = 0; k < NF; ++k)
            sum += e[static_cast<std::size_t>(k)] * w[static_cast<std::size_t>(m - 1)];
    }
    const double scale = (hs / 4.0) * (hs / 4.0) / (sum * 0.01 * dth);
    t << (nest_azimuth.empty() ? "1 0 0 0.11 0\n" : "1 0 0 0.11 0 0 0 0\n");
    for (int k = 0; k < NF; ++k)
        for (int m = 0; m < ND; ++m)
            t << scale * e[static_cast<std::size_t>(k)] * w[static_cast<std::size_t>(m)]
              << (m + 1 < ND ? ' ' : '\n');
    return t.str();
}

class TurnedGrid : public qel::wavetest::wave_fixture {
protected:
    struct result {
        std::vector<float> hs, dir;  // every cell, on the grid's own axes
        std::vector<std::string> out;
    };
    result run(float azimuth, const std::string& spec, int ibnd = 0) {
        wm_ = qel::wave_model{};
        std::ostringstream sim;
        sim << "QEL       0.0 0.0 " << azimuth << "\nOPTS  case.opt\nDEP   case.dep\nSPEC  case.spc\n";
        write("case.sim", sim.str());
        std::ostringstream opt;
        opt << "0 0 1 0 0 " << ibnd << " 0 0 0 0 0.0 0.0 0.5 0.3 2 0 0 0 0 0 0 0 1 0 0\n0\n";
        write("case.opt", opt.str());
        write("case.dep", flat_depth(NI, NJ, 50.0f, 10.0f));
        write("case.spc", spec);
        result r;
        // the set-up and the one record (the fields stay as the record leaves them)
        r.out = console([&] {
            qel::wave_model_setup(rc_, wm_);
            EXPECT_TRUE(qel::wave_record(rc_, wm_));
        });
        for (int j = 1; j <= NJ; ++j)
            for (int i = 1; i <= NI; ++i) {
                r.hs.push_back(wm_.solver.fields.march_height(i, j));
                r.dir.push_back(wm_.solver.fields.wave_dir(i, j));
            }
        return r;
    }
};

TEST_F(TurnedGrid, PlainSpectrumDrivesTheSameWavesOnAGridOfAnyAzimuth) {
    const std::string spec = spectrum_file(1.2f, 1.5f);
    const result flat = run(0.0f, spec);
    for (const float az : {111.3f, 90.0f, 250.0f}) {
        const result turned = run(az, spec);
        EXPECT_EQ(starting(turned.out, "Child Grid total rotation bin(s) ="), "") << az;
        EXPECT_EQ(starting(turned.out, "WARNING:"), "") << az;
        for (std::size_t c = 0; c < flat.hs.size(); ++c) {
            EXPECT_NEAR(turned.hs[c], flat.hs[c], 0.02f * flat.hs[c]) << az << " cell " << c;
            EXPECT_NEAR(turned.dir[c], flat.dir[c], 2.0f) << az << " cell " << c;
        }
        // Hs 1.5 m enters at the seaward column, travelling 1.2 deg off the
        // i axis: 112.5 deg from east on the grid of 111.3 deg, i.e. from 157.5 deg
        const std::size_t mid = static_cast<std::size_t>(NJ / 2 - 1) * NI + 1;  // cell (2, 5)
        EXPECT_NEAR(turned.hs[mid], 1.5f, 0.03f) << az;
        EXPECT_NEAR(qel::wave_kolf_direction(turned.dir[mid], az), std::fmod(az + 1.2f, 360.0f), 2.0f) << az;
    }
}

TEST_F(TurnedGrid, NestedSpectraTurnedOutOfTheGridWarnWithTheShareLost) {
    // The same waves given for a grid of azimuth 0 travel 110 deg off the
    // i axis of a grid of 111.3 deg: they cannot enter it.
    const result lost = run(111.3f, spectrum_file(1.2f, 1.5f, "0.0"), 1);
    EXPECT_TRUE(has(lost.out, "Child Grid total rotation bin(s) = -22.26"));
    const std::string warning = starting(lost.out, "WARNING:");
    EXPECT_TRUE(warning.starts_with("WARNING: 9")) << warning;
    EXPECT_TRUE(
        warning.ends_with(" % of the wave energy of spectrum record 1 travels outside the wave grid's "
                          "directions"))
        << warning;
    EXPECT_TRUE(
        has(lost.out, "  Its spectra are given for azimuth 0.0 deg, the wave grid's azimuth is 111.3 deg"));
    EXPECT_TRUE(has(log(), warning));

    // Given for the grid's own azimuth, the nested file gives the plain file's waves.
    const result plain = run(111.3f, spectrum_file(1.2f, 1.5f));
    const result nested = run(111.3f, spectrum_file(1.2f, 1.5f, "111.3"), 1);
    EXPECT_EQ(starting(nested.out, "WARNING:"), "");
    for (std::size_t c = 0; c < plain.hs.size(); ++c) {
        EXPECT_NEAR(nested.hs[c], plain.hs[c], 0.02f * plain.hs[c]) << c;
        EXPECT_NEAR(nested.dir[c], plain.dir[c], 2.0f) << c;
    }
}

// With the heights given in its headers (Hs 1.5 m) a nested record is scaled
// back to that height after the turn has left energy out: the warning says
// what is left out and the Hs the boundary then gets, the one the record runs
// with.
TEST_F(TurnedGrid, HeaderHeightScalesTheKeptEnergyAndTheWarningSaysSo) {
    std::string spec = spectrum_file(1.2f, 1.5f, "0.0");
    const std::string head = "1 0 0 0.11 0 0 0 0\n";
    spec.replace(spec.find(head), head.size(), "1 0 0 0.11 0 0 0 1.5\n");
    const result r = run(111.3f, spec, 1);
    const std::string lost = starting(r.out, "  That energy is left out: ");
    EXPECT_TRUE(lost.starts_with("  That energy is left out: 4*sqrt(E) falls from 1.500 m to 0.")) << lost;
    EXPECT_TRUE(has(r.out,
                    "  The height given with the record's spectra scales the energy kept back up: the "
                    "boundary gets Hs 1.500 m"));
    EXPECT_FLOAT_EQ(wm_.spc.hs0, 1.5f);
    // without given heights the kept energy stays as the turn leaves it
    const result plain = run(111.3f, spectrum_file(1.2f, 1.5f, "0.0"), 1);
    EXPECT_EQ(starting(plain.out, "  The height given"), "");
    EXPECT_LT(wm_.spc.hs0, 0.75f);
}

}  // namespace
