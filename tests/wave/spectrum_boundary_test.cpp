// The incident spectrum at the seaward boundary: spectrum points and their
// boundary weights, the turn of the spectrum into the grid's frame, the
// principal direction and the final height; and the quarter turns of the
// grid orientation with their working grid.
#include <gtest/gtest.h>

#include <cmath>

#include "wave/spectrum_points.hpp"
#include "wave/wave_console.hpp"
#include "wave/wave_orient.hpp"
#include "wave_fixture.hpp"

namespace {

using namespace qel;
using qel::wavetest::split_lines;

// A spectrum of nf frequencies (0.06, 0.07, ... Hz) and nd bins, all in use.
wave_spectrum_in make_spec(int nf, int nd, int iview = 0) {
    wave_spectrum_in s;
    spectrum_allocate(s);
    s.nf = nf;
    s.nd = nd;
    for (int k = 1; k <= nf; ++k)
        s.freqs[static_cast<std::size_t>(k)] = 0.05f + 0.01f * static_cast<float>(k);
    s.nfc = nf;
    s.ndc1 = 1;
    s.ndc = nd;
    std::copy(s.freqs.begin(), s.freqs.end(), s.freqs_rec.begin());
    spectrum_direction_bins(s, iview);
    spectrum_bin_widths(s);
    return s;
}

// A grid of ni x nj cells of size d, origin (0, 0), azimuth az, every cell
// `depth` deep.
wave_grid make_grid(int ni, int nj, float d, float depth = 5.0f, float az = 0.0f) {
    wave_grid g;
    g.ni = ni;
    g.nj = nj;
    g.azimuth = az;
    g.azimuth_sin = std::sin(az * 0.017453292f);
    g.azimuth_cos = std::cos(az * 0.017453292f);
    g.dx_arr.allocate(ni, 1, d);
    g.dy_arr.allocate(nj, 1, d);
    g.depth_in.allocate(ni, nj, depth);
    return g;
}

float bin_sum(const wave_spectrum_in& s, int m) {
    float v = 0.0f;
    for (int k = 1; k <= s.nfc; ++k) v += s.spec(m, k);
    return v;
}

std::vector<std::string> captured(const std::function<void()>& f) {
    ::testing::internal::CaptureStdout();
    f();
    return split_lines(::testing::internal::GetCapturedStdout());
}

TEST(SpectrumBoundary, PlainFileHasUniformWeightsAndIsNotTurned) {
    wave_spectrum_in s = make_spec(3, 35);
    for (int k = 1; k <= 3; ++k) s.spec(20, k) = 1.0f;
    s.wind_dir = 30.0f;
    wave_grid g = make_grid(4, 6, 100.0f, 5.0f, 111.3f);
    s.nest_azimuth = g.azimuth;  // a plain file is given in the grid's own frame
    spectrum_point_rules r;      // one spectrum, not nested
    const float e0 = spectrum_energy(s);
    const auto out = captured([&] { spectrum_boundary(r, g, s); });
    EXPECT_TRUE(out.empty());
    for (int j = 1; j <= 6; ++j) {
        EXPECT_FLOAT_EQ(s.bnd_weight[static_cast<std::size_t>(j)], 1.0f);
        EXPECT_FLOAT_EQ(s.bnd_dir_shift[static_cast<std::size_t>(j)], 0.0f);
    }
    EXPECT_FLOAT_EQ(bin_sum(s, 20), 3.0f);
    EXPECT_FLOAT_EQ(s.wind_dir, 30.0f);
    EXPECT_FLOAT_EQ(s.main_dir_rad, s.theta[20]);
    EXPECT_NEAR(spectrum_energy(s), e0, 1e-6f * e0);
    EXPECT_FLOAT_EQ(s.hs0, 4.0f * std::sqrt(spectrum_energy(s)));
}

TEST(SpectrumBoundary, NestedSpectraWeightTheBoundaryByInverseDistance) {
    wave_spectrum_in s = make_spec(1, 35);
    s.spec_multi.resize(1);
    s.spec(18, 1) = 1.0f;
    s.spec_multi[0](18, 1) = 3.0f;
    s.nest_x[1] = 0.0f;
    s.nest_y[1] = 0.0f;
    s.nest_x[2] = 0.0f;
    s.nest_y[2] = 1000.0f;
    wave_grid g = make_grid(3, 10, 100.0f);  // first column 1000 m long
    spectrum_point_rules r;
    r.nspec = 2;
    r.nested = true;
    spectrum_points(r, g, s);
    EXPECT_FLOAT_EQ(s.nest_e[1], 0.5f);
    EXPECT_FLOAT_EQ(s.nest_e[2], 1.5f);
    EXPECT_FLOAT_EQ(s.nest_e[3], 0.5f);    // corner at the origin
    EXPECT_FLOAT_EQ(s.nest_e[4], 1.5f);    // corner at (0, 1000)
    EXPECT_FLOAT_EQ(s.spec(18, 1), 2.0f);  // the mean of the two spectra
    spectrum_bnd_weights(r, g, s);
    EXPECT_FLOAT_EQ(s.bnd_weight[1], 0.5f);  // corner at the origin
    EXPECT_FLOAT_EQ(s.bnd_weight[6], 1.0f);  // corner at (0, 500)
    EXPECT_FLOAT_EQ(s.bnd_dir_shift[6], 0.0f);
    // Second pass: the boundary is the opposite edge, in reverse order; its
    // cells lie 300 m off the points, their weights between the two.
    r.npass = 2;
    spectrum_bnd_weights(r, g, s);
    EXPECT_GT(s.bnd_weight[1], 1.0f);
    EXPECT_LT(s.bnd_weight[10], 1.0f);
}

TEST(SpectrumBoundary, GivenHeightsSetTheFinalHeight) {
    wave_spectrum_in s = make_spec(4, 35);
    s.spec_multi.resize(1);
    for (int k = 1; k <= 4; ++k) {
        s.spec(17, k) = 0.3f;
        s.spec_multi[0](19, k) = 0.2f;
    }
    s.nest_h[1] = 1.0f;
    s.nest_h[2] = 2.0f;
    s.nest_y[2] = 500.0f;
    wave_grid g = make_grid(3, 5, 100.0f);
    spectrum_point_rules r;
    r.nspec = 2;
    r.nested = true;
    captured([&] { spectrum_boundary(r, g, s); });
    EXPECT_NEAR(s.nest_hrms, std::sqrt(2.5f), 1e-6f);
    EXPECT_FLOAT_EQ(s.hs0, s.nest_hrms);
    const float e = spectrum_energy(s);
    EXPECT_NEAR(e, (s.hs0 / 4.0f) * (s.hs0 / 4.0f), 1e-5f * e);

    // A record without energy keeps its spectrum: nothing to scale.
    wave_spectrum_in z = make_spec(4, 35);
    z.nest_hrms = 1.0f;
    spectrum_final(true, z);
    EXPECT_FLOAT_EQ(z.hs0, 0.0f);
    EXPECT_FALSE(std::isnan(z.spec(1, 1)));
}

struct rotation_case {
    float b;
    std::vector<std::pair<int, float>> given;     // bin, value (bins 1..10 in use)
    std::vector<std::pair<int, float>> expected;  // bin, value after the turn
    float kept;                                   // share of the energy left
};

TEST(SpectrumBoundary, RotationMovesWholeBinsThenTheFractionalShare) {
    const std::vector<rotation_case> cases = {
        {2.6f, {{3, 1.0f}}, {{5, 0.4f}, {6, 0.6f}}, 1.0f},
        {-0.3f, {{1, 1.0f}, {4, 1.0f}}, {{1, 0.7f}, {4, 0.7f}, {3, 0.3f}}, 1.7f / 2.0f},
        {3.0f, {{5, 1.0f}, {8, 1.0f}, {9, 2.0f}}, {{8, 1.0f}}, 0.25f},  // past the last bin: lost
        {-4.0f, {{2, 1.0f}, {6, 1.0f}}, {{2, 1.0f}}, 0.5f},             // and past the first
        {1.5f, {{9, 1.0f}}, {{10, 0.5f}}, 0.5f},                        // share past the end lost
        {-12.0f, {{3, 1.0f}}, {}, 0.0f},                                // nothing left
    };
    for (const auto& c : cases) {
        wave_spectrum_in s = make_spec(2, 10);
        for (const auto& [m, v] : c.given)
            for (int k = 1; k <= 2; ++k) s.spec(m, k) = v;
        const float e0 = spectrum_energy(s);
        spectrum_rotate_bins(s, c.b);
        std::vector<float> want(11, 0.0f);
        for (const auto& [m, v] : c.expected) want[static_cast<std::size_t>(m)] = v;
        for (int m = 1; m <= 10; ++m)
            for (int k = 1; k <= 2; ++k)
                EXPECT_NEAR(s.spec(m, k), want[static_cast<std::size_t>(m)], 1e-6f)
                    << "b " << c.b << " bin " << m;
        EXPECT_NEAR(spectrum_energy(s), c.kept * e0, 1e-6f * e0) << "b " << c.b;
    }
}

TEST(SpectrumBoundary, ParentAzimuthSetsTheRotationPrintedAsTurned) {
    struct az_case {
        float grid_az, parent_az;
        std::string line;
        float wind_after;
    };
    const std::vector<az_case> cases = {
        {0.0f, 13.0f, "Child Grid total rotation bin(s) = 2.60", 23.0f},     // two bins and 60 % of one
        {0.0f, -1.5f, "Child Grid total rotation bin(s) = -0.30", 8.5f},     // 30 % of a bin down
        {350.0f, 365.0f, "Child Grid total rotation bin(s) = 3.00", 25.0f},  // 5 deg taken as 365
    };
    for (const auto& c : cases) {
        wave_spectrum_in s = make_spec(1, 35);
        s.nest_azimuth = c.parent_az;
        s.wind_dir = 10.0f;
        wave_grid g = make_grid(2, 2, 10.0f, 5.0f, c.grid_az);
        const auto out = captured([&] { spectrum_rotation(g, s); });
        EXPECT_EQ(out, (std::vector<std::string>{"", c.line, ""}));
        EXPECT_FLOAT_EQ(s.wind_dir, c.wind_after);
    }
}

// A turn that carries energy outside the half plane of the grid's bins
// drops it and says how much; 1.0 m of Hs in three frequencies of 0.01 Hz.
TEST(SpectrumBoundary, EnergyTurnedOutOfTheGridIsReportedNotPiledUp) {
    struct lost_case {
        float grid_az, parent_az;
        int first_bin, last_bin;  // bins that hold the energy, evenly
        std::vector<std::string> warning;
    };
    const std::vector<lost_case> cases = {
        // b = -22.26 bins: the waves travel along the grid's i axis of the parent,
        // 110 deg off the wave grid's
        {111.3f,
         0.0f,
         18,
         18,
         {"WARNING: 100.0 % of the wave energy of spectrum record 7 travels outside the wave grid's "
          "directions",
          "  Its spectra are given for azimuth 0.0 deg, the wave grid's azimuth is 111.3 deg",
          "  That energy is left out: 4*sqrt(E) falls from 1.000 m to 0.000 m"}},
        // b = -4.26 bins of an even spread: 4.26 of its 35 bins leave
        {111.3f,
         90.0f,
         1,
         35,
         {"WARNING: 12.2 % of the wave energy of spectrum record 7 travels outside the wave grid's "
          "directions",
          "  Its spectra are given for azimuth 90.0 deg, the wave grid's azimuth is 111.3 deg",
          "  That energy is left out: 4*sqrt(E) falls from 1.000 m to 0.937 m"}},
        // a turn of 2 bins that keeps every value in the half plane says nothing
        {0.0f, 10.0f, 10, 20, {}},
    };
    for (const auto& c : cases) {
        wave_spectrum_in s = make_spec(3, 35);
        s.rec_id = 7.0;
        s.nest_azimuth = c.parent_az;
        const int n = c.last_bin - c.first_bin + 1;
        // E = dtheta sum S df = 1/16 m2
        const float v = 0.0625f / (s.dtheta * 0.03f * static_cast<float>(n));
        for (int m = c.first_bin; m <= c.last_bin; ++m)
            for (int k = 1; k <= 3; ++k) s.spec(m, k) = v;
        wave_grid g = make_grid(2, 2, 10.0f, 5.0f, c.grid_az);
        ::testing::internal::CaptureStdout();
        spectrum_rotation(g, s);
        std::vector<std::string> out = split_lines(::testing::internal::GetCapturedStdout());
        // the rotation line and its blank lines, then the warning framed by blank lines
        ASSERT_GE(out.size(), 3u);
        out.erase(out.begin(), out.begin() + 3);
        std::vector<std::string> want;
        if (!c.warning.empty()) {
            want.push_back("");
            want.insert(want.end(), c.warning.begin(), c.warning.end());
            want.push_back("");
        }
        EXPECT_EQ(out, want) << c.grid_az << " " << c.parent_az;
    }
}

TEST(SpectrumBoundary, PrincipalDirectionIsTheStrongestBin) {
    wave_spectrum_in s = make_spec(2, 35);
    s.spec(7, 1) = 2.0f;
    s.spec(30, 2) = 2.0f;  // a tie: the first bin wins
    EXPECT_EQ(spectrum_main_bin(s), 7);
    s.spec.clear();
    EXPECT_EQ(spectrum_main_bin(s), 1);
}

// ---- orientation ------------------------------------------------------------

TEST(GridOrientation, WindDirectionChoosesTheOrigin) {
    struct wind_case {
        float dir;
        int imod;
        float stored;
    };
    const std::vector<wind_case> cases = {
        {45.0f, 0, 45.0f},  {46.0f, 1, -44.0f}, {135.0f, 2, -45.0f}, {-135.0f, 2, 45.0f},
        {200.0f, 2, 20.0f}, {-46.0f, 3, 44.0f}, {-45.0f, 0, -45.0f},
    };
    for (const auto& c : cases) {
        wave_spectrum_in s = make_spec(2, 35);
        s.wind_dir = c.dir;
        wave_grid g = make_grid(4, 6, 10.0f);
        const auto out = captured([&] { orient_by_wind(g, s); });
        EXPECT_EQ(g.imod, c.imod) << c.dir;
        EXPECT_FLOAT_EQ(s.wind_dir, c.stored) << c.dir;
        ASSERT_FALSE(out.empty());
        EXPECT_EQ(out[0], orient_line(c.imod));
        if (c.imod == 2) {
            EXPECT_EQ(out.back(), "Original 4*sqrt(E) = 0.0 m");
            EXPECT_FLOAT_EQ(s.hs0, 0.0f);
        }
    }
    EXPECT_EQ(orient_line(0), "*** Set Local Lower-Left Corner as Origin");
    EXPECT_EQ(orient_line(1), "*** Set Local Lower-Right Corner as Origin");
    EXPECT_EQ(orient_line(2), "*** Set Local Upper-Right Corner as Origin");
    EXPECT_EQ(orient_line(3), "*** Set Local Upper-Left Corner as Origin");
}

TEST(GridOrientation, QuarterTurnMovesHalfTheBins) {
    struct turn_case {
        int nd, imod;
        int from_lo, from_hi, to_lo;  // bins from_lo..from_hi move to to_lo..
    };
    const std::vector<turn_case> cases = {
        {35, 1, 19, 35, 1},
        {36, 1, 19, 36, 1},  // bin 36 moves to 18 too
        {35, 3, 1, 17, 19},
    };
    for (const auto& c : cases) {
        wave_spectrum_in s = make_spec(2, c.nd);
        for (int m = 1; m <= c.nd; ++m)
            for (int k = 1; k <= 2; ++k) s.spec(m, k) = static_cast<float>(m);
        captured([&] { orient_turn_spectrum(c.imod, 0.5f, s); });
        double kept = 0.0;
        for (int m = 1; m <= c.nd; ++m) {
            const int from = m - c.to_lo + c.from_lo;
            const bool moved = from >= c.from_lo && from <= c.from_hi;
            const float want = moved ? 0.5f * static_cast<float>(from) : 0.0f;
            EXPECT_FLOAT_EQ(s.spec(m, 1), want) << "nd " << c.nd << " imod " << c.imod << " bin " << m;
            if (moved) kept += from;
        }
        // The energy check: the densities of the bins still travelling in,
        // times a, and nothing else.
        const double e = s.dtheta * kept * 0.5 * (s.df[1] + s.df[2]);
        EXPECT_NEAR(spectrum_energy(s), e, 1e-5 * e);
        EXPECT_FLOAT_EQ(s.hs0, 4.0f * std::sqrt(spectrum_energy(s)));
        // The principal direction follows the turned spectrum.
        EXPECT_FLOAT_EQ(s.main_dir_rad, s.theta[static_cast<std::size_t>(spectrum_main_bin(s))]);
    }
}

TEST(GridOrientation, DepthFactorOfTheNewSeawardSide) {
    // The seaward column is 4 m deep; the new seaward row (J = 1) twice as
    // deep keeps a = 1, a quarter as deep gives a = 0.5. The corner cell is
    // dry and counts for neither side.
    for (const auto& [row_depth, a] : {std::pair{8.0f, 1.0f}, std::pair{1.0f, 0.5f}}) {
        wave_spectrum_in s = make_spec(1, 35);
        s.spec(30, 1) = 1.0f;
        s.wind_dir = 90.0f;
        wave_grid g = make_grid(4, 6, 10.0f, 4.0f);
        for (int I = 2; I <= 4; ++I) g.depth_in(I, 1) = row_depth;
        g.depth_in(1, 1) = 0.0f;
        const auto out = captured([&] { orient_by_wind(g, s); });
        EXPECT_EQ(g.imod, 1);
        EXPECT_FLOAT_EQ(s.spec(12, 1), a);
        EXPECT_FLOAT_EQ(s.spec(30, 1), 0.0f);
        EXPECT_FLOAT_EQ(s.hs0, 4.0f * std::sqrt(s.dtheta * a * s.df[1]));
        EXPECT_EQ(out.back(), wave_line("Original 4*sqrt(E) =", s.hs0, "m"));
    }
}

TEST(GridOrientation, WorkingGridOfAQuarterTurn) {
    wave_grid g = make_grid(300, 200, 10.0f, 3.0f);
    for (int I = 1; I <= 300; ++I) g.dx_arr(I, 1) = static_cast<float>(I);
    for (int J = 1; J <= 200; ++J) g.dy_arr(J, 1) = 1000.0f + static_cast<float>(J);
    g.depth_in(300, 1) = 7.0f;
    g.depth_in(1, 200) = 9.0f;
    g.depth_in(5, 5) = -0.5f;
    g.depth_in(6, 6) = -0.005f;
    g.imod = 1;
    orient_working_grid(g, 0.0f);
    EXPECT_EQ(g.ni, 200);
    EXPECT_EQ(g.nj, 300);
    EXPECT_FLOAT_EQ(g.depth_wl(1, 1), 7.0f);
    EXPECT_FLOAT_EQ(g.depth_wl(200, 300), 9.0f);
    int i = 0, j = 0;
    orient_cell(1, 300, 200, 5, 5, i, j);
    EXPECT_FLOAT_EQ(g.depth_wl(i, j), -2.0002f);
    orient_cell(1, 300, 200, 6, 6, i, j);
    EXPECT_FLOAT_EQ(g.depth_wl(i, j), -0.005f);
    EXPECT_FLOAT_EQ(g.dx_c(7, 1), 1007.0f);  // dy_arr(i)
    EXPECT_FLOAT_EQ(g.dy_c(1, 1), 300.0f);   // dx_arr(NI + 1 - j)
    EXPECT_EQ(g.cell_type(200, 300), 1);
    // The next record, unturned, runs on the input grid again.
    orient_restore(g);
    g.imod = 0;
    orient_working_grid(g, 0.5f);
    EXPECT_EQ(g.ni, 300);
    EXPECT_EQ(g.nj, 200);
    EXPECT_FLOAT_EQ(g.depth_wl(300, 1), 7.5f);
    EXPECT_FLOAT_EQ(g.dx_c(7, 1), 7.0f);
}

TEST(GridOrientation, IndexMapAndVectorsOfEveryTurn) {
    // Input cell (I, J) of a 3 x 2 grid, and the vector (1, 2).
    struct map_case {
        int imod, i, j;
        float u, v;
    };
    const std::vector<map_case> cases = {
        {0, 3, 1, 1.0f, 2.0f}, {1, 1, 1, 2.0f, -1.0f}, {2, 1, 2, -1.0f, -2.0f}, {3, 2, 3, -2.0f, 1.0f}};
    for (const auto& c : cases) {
        int i = 0, j = 0;
        orient_cell(c.imod, 3, 2, 3, 1, i, j);
        EXPECT_EQ(i, c.i) << c.imod;
        EXPECT_EQ(j, c.j) << c.imod;
        float u = 0.0f, v = 0.0f;
        orient_vector(c.imod, 1.0f, 2.0f, u, v);
        EXPECT_FLOAT_EQ(u, c.u);
        EXPECT_FLOAT_EQ(v, c.v);
    }
}

}  // namespace

namespace {

TEST(SpectrumBoundary, ParentAzimuthIsTakenBesideTheModels) {
    struct az_case {
        float grid_az, parent_az, taken;
    };
    for (const auto& c : {az_case{350.0f, 5.0f, 365.0f}, az_case{5.0f, 350.0f, -10.0f},
                          az_case{5.0f, 20.0f, 20.0f}, az_case{330.0f, -10.0f, 350.0f}}) {
        auto in = line_reader::from_text("1 2 1 " + std::to_string(c.parent_az) + "\n0.1\n", "nest.dat");
        wave_spectrum_in s = make_spec(1, 2);
        spectrum_read_nested_header(in, c.grid_az, s);
        EXPECT_FLOAT_EQ(s.nest_azimuth, c.taken) << c.grid_az << " " << c.parent_az;
    }
}

TEST(GridOrientation, QuarterTurnOfMergedBinsMovesHalfTheMergedBins) {
    // Seven merged bins of a 35-bin file: a quarter turn is (7 + 1) div 2 = 4 bins.
    wave_spectrum_in s = make_spec(1, 35);
    s.fast_mode = 2;
    s.ndc = 7;
    spectrum_direction_bins(s, 0);
    for (int m = 1; m <= 7; ++m) s.spec(m, 1) = static_cast<float>(m);
    captured([&] { orient_turn_spectrum(1, 1.0f, s); });
    const std::vector<float> want = {5.0f, 6.0f, 7.0f, 0.0f, 0.0f, 0.0f, 0.0f};
    for (int m = 1; m <= 7; ++m) EXPECT_FLOAT_EQ(s.spec(m, 1), want[static_cast<std::size_t>(m - 1)]) << m;
    EXPECT_GT(s.hs0, 0.0f);
}

}  // namespace
