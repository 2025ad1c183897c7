// Quantities derived from a record's spectrum: bin widths, direction bins,
// incident height, the rules of calm and empty spectra, and the fast mode.
#include "wave/wave_spectrum.hpp"

#include <gtest/gtest.h>

#include <cmath>

#include "wave_fixture.hpp"

namespace {

using namespace qel;
using qel::wavetest::split_lines;

// Builds a spectrum whose bins count from 1, leaving slot 0 of each array as padding. Frequencies
// step by 0.01 from 0.06 Hz, the full direction range 1 to nd is active, and freqs_rec starts as a
// copy of freqs that a test may overwrite. The energy in spec is left for the test to fill.
wave_spectrum_in make_spec(int nf, int nd) {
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
    return s;
}

// Runs f with stdout redirected and returns the printed lines. Callers also use it for the effect
// of f on their spectrum, so f must run exactly once.
std::vector<std::string> captured(const std::function<void()>& f) {
    ::testing::internal::CaptureStdout();
    f();
    return split_lines(::testing::internal::GetCapturedStdout());
}

TEST(WaveSpectrum, FrequencyBinWidths) {
    wave_spectrum_in s = make_spec(4, 3);
    // Uneven spacing tells the rules apart. An inner bin gets half the distance between its
    // neighbours, (0.4 - 0.1) / 2 = 0.15 for bin 2, and an end bin copies the width next to it, so
    // bin 1 has 0.15 and not its 0.1 gap.
    s.freqs_rec = {0.0f, 0.1f, 0.2f, 0.4f, 0.8f};
    spectrum_bin_widths(s);
    EXPECT_FLOAT_EQ(s.df[1], 0.15f);
    EXPECT_FLOAT_EQ(s.df[2], 0.15f);
    EXPECT_FLOAT_EQ(s.df[3], 0.3f);
    EXPECT_FLOAT_EQ(s.df[4], 0.3f);
}

TEST(WaveSpectrum, DirectionBinsSpanTheHalfPlane) {
    struct bin_case {
        int nd, iview;
        float first, last, width;
    };
    // Both layouts are 5 degrees wide. With iview 0 the 35 bins leave a full step at each edge,
    // 180 / (35 + 1); with iview 1 the 36 bins fill the half plane and their centres start half a
    // step inside it.
    for (const auto& c : {bin_case{35, 0, -85.0f, 85.0f, 5.0f}, bin_case{36, 1, -87.5f, 87.5f, 5.0f}}) {
        wave_spectrum_in s = make_spec(2, c.nd);
        spectrum_direction_bins(s, c.iview);
        EXPECT_NEAR(s.dtheta, c.width * 0.017453292f, 1e-7f);
        EXPECT_NEAR(s.theta[1] / 0.017453292f, c.first, 1e-4f);
        EXPECT_NEAR(s.theta[static_cast<std::size_t>(c.nd)] / 0.017453292f, c.last, 1e-4f);
        EXPECT_NEAR(s.theta_cos[1], std::cos(s.theta[1]), 1e-7f);
    }
}

TEST(WaveSpectrum, EmptySpectrumWithWindIsAWindSeaRecordWithASeed) {
    struct seed_case {
        float ws;
        float ws_after;
        int seed_freq;  // first frequency above omega_c (the last when none)
    };
    // Frequencies 0.065 .. 0.455 Hz: omega_c = min(0.36, 0.9 g / U).
    const std::vector<seed_case> cases = {
        {5.0f, 5.0f, 31},    // omega_c 0.36: the first above is 0.365
        {2.0f, 4.0f, 31},    // light wind raised to 4 m/s
        {0.0f, 0.0f, 31},    // no wind: 0.36, no division by zero
        {40.0f, 40.0f, 17},  // omega_c = 0.9 g / 40 = 0.2206
    };
    for (const auto& c : cases) {
        wave_spectrum_in s = make_spec(40, 35);
        // Bins 30 and 31 lie at 0.355 and 0.365 Hz, either side of the 0.36 cap.
        for (int k = 1; k <= 40; ++k)
            s.freqs_rec[static_cast<std::size_t>(k)] = 0.055f + 0.01f * static_cast<float>(k);
        s.wind_speed = c.ws;
        s.peak_freq = 0.2f;
        spectrum_rules r;
        // The head decides on wind sea from the wind as given; the raised wind speed and the seed
        // are checked only after the tail has run.
        const bool windsea = spectrum_analyse_head(r, s);
        EXPECT_FLOAT_EQ(s.hs0, 0.0f);
        EXPECT_FLOAT_EQ(s.peak_freq, 0.04f);  // calm: the peak falls back
        EXPECT_EQ(windsea, c.ws >= 0.1f) << c.ws;
        spectrum_analyse_tail(r, s);
        EXPECT_FLOAT_EQ(s.wind_speed, c.ws_after);
        EXPECT_FALSE(std::isnan(s.omega_c));
        // Direction 18 is the middle of 35 bins. The seed is expected even with no wind, when the
        // head returned false.
        EXPECT_FLOAT_EQ(s.spec(18, c.seed_freq), 0.0001f) << c.ws;
    }
}

TEST(WaveSpectrum, FastModeKeepsSevenBinsOfANarrowSpectrum) {
    wave_spectrum_in s = make_spec(3, 35);
    for (int k = 1; k <= 3; ++k) {
        // The peak is at bin 20, so the seven bins kept are 20 - 3 to 20 + 3, that is 17 to 23.
        s.spec(19, k) = 0.5f;
        s.spec(20, k) = 1.0f;
        s.spec(21, k) = 0.5f;
        s.spec(10, k) = 0.01f;  // a little energy outside the window, on both sides
        s.spec(30, k) = 0.01f;
    }
    spectrum_rules r;
    r.iprp_rec = -1;
    bool windsea = false;
    const auto out = captured([&] { spectrum_analyse(r, s, windsea); });
    EXPECT_EQ(out, (std::vector<std::string>{"**********************", "* FAST MODE SELECTED *",
                                             "**********************", "New Bin Indices = 17 23"}));
    EXPECT_EQ(s.fast_mode, 1);
    EXPECT_EQ(s.ndc1, 17);
    EXPECT_EQ(s.ndc, 23);
    // The bins kept carry the whole record's height.
    const float e = spectrum_energy(s);
    // Height and energy are tied by Hs = 4 sqrt(E).
    EXPECT_NEAR(e, (s.hs0 / 4.0f) * (s.hs0 / 4.0f), 1e-5f * e);
}

TEST(WaveSpectrum, FastModeMergesBinsKeepingTheEnergy) {
    wave_spectrum_in s = make_spec(3, 35);
    for (int k = 1; k <= 3; ++k)
        for (int m = 1; m <= 35; ++m) s.spec(m, k) = 0.01f * static_cast<float>(m + k);
    s.wind_speed = 5.0f;
    spectrum_rules r;
    r.iprp_rec = -1;
    // Angles and widths are set here because e0 is taken before spectrum_analyse runs.
    spectrum_direction_bins(s, 0);
    spectrum_bin_widths(s);
    const float e0 = spectrum_energy(s);
    // Summed beforehand, since the merge overwrites spec in place.
    float first = 0.0f;
    for (int m = 1; m <= 5; ++m) first += s.spec(m, 2);
    bool windsea = false;
    const auto out = captured([&] { spectrum_analyse(r, s, windsea); });
    EXPECT_EQ(out.back(), "New Total Direction Bins = 7");
    EXPECT_EQ(s.fast_mode, 2);
    EXPECT_EQ(s.ndc, 7);
    EXPECT_NEAR(s.dtheta, 22.5f * 0.017453292f, 1e-7f);  // 180 / (7 + 1)
    // Five bins of 5 degrees become one of 22.5, so their sum is scaled by 5 / 22.5 = 8 / 36. Here
    // 0.25 becomes 0.0556, and 0.25 x 5 equals 0.0556 x 22.5.
    EXPECT_FLOAT_EQ(s.spec(1, 2), first * 8.0f / 36.0f);
    // Slots past the new bin count are cleared of their old energy.
    EXPECT_FLOAT_EQ(s.spec(8, 2), 0.0f);
    EXPECT_NEAR(spectrum_energy(s), e0, 1e-5f * e0);

    // Without wind the bins are merged into five.
    wave_spectrum_in c = make_spec(3, 35);
    for (int k = 1; k <= 3; ++k)
        for (int m = 1; m <= 35; ++m) c.spec(m, k) = 1.0f;
    captured([&] { spectrum_analyse(r, c, windsea); });
    EXPECT_EQ(c.ndc, 5);
    // Any other bin count leaves the bins alone.
    wave_spectrum_in d = make_spec(3, 36);
    d.spec(3, 3) = 1.0f;
    captured([&] { spectrum_analyse(r, d, windsea); });
    EXPECT_EQ(d.fast_mode, 0);
    EXPECT_EQ(d.ndc, 36);
}

TEST(WaveSpectrum, RecordIdsAndTheirIndexLine) {
    struct id_case {
        double id;
        int index, date;
        std::string line;
    };
    // From the larger ids the last five digits become the index and the rest the date, so 01200
    // gives 1200 and the printed line must restore the zero. An id of up to eight digits stays
    // whole with date 0, right-aligned in eight columns.
    const std::vector<id_case> cases = {
        {12.0, 12, 0, "Wave Input Index =      12"},
        {99999999.0, 99999999, 0, "Wave Input Index =99999999"},
        {201305201200.0, 1200, 2013052, "Wave Input Index = 201305201200"},
        {201305212345.0, 12345, 2013052, "Wave Input Index = 201305212345"},
    };
    for (const auto& c : cases) {
        int index = 0, date = 0;
        spectrum_id_split(c.id, index, date);
        EXPECT_EQ(index, c.index);
        EXPECT_EQ(date, c.date);
        EXPECT_EQ(spectrum_index_line(index, date), c.line);
    }
}

}  // namespace
