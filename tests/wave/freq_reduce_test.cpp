// Frequency-bin reduction of the incident spectrum: the tails cut without
// wind with their energy moved into the peak bin, the three-to-one merge,
// the wind-sea start spectrum, the bins added in wind, and the height of
// the reduced spectrum.
#include <gtest/gtest.h>

#include <cmath>

#include "control/fixed_format.hpp"

#include "record_pass_fixture.hpp"

namespace {

using qel::wavetest::record_pass_fixture;

// Frequencies f(k) = f1 q^(k-1), k = 1..n.
std::vector<float> geometric(int n, float f1, float q) {
    std::vector<float> f;
    for (int k = 0; k < n; ++k) f.push_back(f1 * std::pow(q, static_cast<float>(k)));
    return f;
}
std::vector<float> uniform(int n, float f1, float step) {
    std::vector<float> f;
    for (int k = 0; k < n; ++k) f.push_back(f1 + step * static_cast<float>(k));
    return f;
}

class FreqReduce : public record_pass_fixture {
protected:
    std::vector<std::string> reduce() {
        return console([&] { qel::wave_freq_reduce(wm_, 1); });
    }
    float s1(int f) const { return wm_.pass.spec1d[static_cast<std::size_t>(f)]; }
};

TEST_F(FreqReduce, WeakTailsGoIntoThePeakBinThenThreeBinsMerge) {
    // 30 bins, peak in bin 15; bins 1-4 and 27-30 below 5 % of the peak.
    std::vector<float> e(30, 0.1f);
    for (int k : {1, 2, 3, 4}) e[k - 1] = 0.01f;
    for (int k : {27, 28, 29, 30}) e[k - 1] = 0.02f;
    e[14] = 1.0f;
    make_spectrum(geometric(30, 0.04f, 1.06f), e);
    const float h_in = wm_.spc.hs0;
    const auto out = reduce();

    EXPECT_TRUE(has(out, "Renew frequency bin = 22"));
    const auto F = [](int k) { return 0.04f * std::pow(1.06f, static_cast<float>(k - 1)); };
    EXPECT_TRUE(starting(out, "Write frequency bin =")
                    .starts_with("Write frequency bin = " + qel::free_number(F(5)) + " "));
    // Every cut bin's energy S df moved into the peak bin: the truncated
    // spectrum holds the whole energy.
    EXPECT_NEAR(value_after(out, "Truncated 4*sqrt(E) ="), h_in, 1e-4f * h_in);
    EXPECT_EQ(starting(out, "New Peak Index="), "New Peak Index= 11 " + qel::free_number(F(15)));
    // 22 bins merge: centres 2, 5, ..., 20 and the last bin joins the last group.
    EXPECT_TRUE(has(out, "New group total frequency bin = 7"));
    EXPECT_EQ(wm_.spc.nfc, 7);
    EXPECT_EQ(wm_.pass.ipeak, 4);
    // Through truncation, merge and the rebuilt widths the height stays.
    EXPECT_NEAR(value_after(out, "Check 4*sqrt(E) ="), h_in, 0.03f * h_in);
    EXPECT_NEAR(wm_.spc.hs0, h_in, 0.03f * h_in);
    EXPECT_FALSE(has(out, "NO CHANGE OF INPUT SPECTRUM"));
}

TEST_F(FreqReduce, TruncationMovesEachCutBinExactlyIntoThePeakBin) {
    // 10 bins (no merge), widths growing: the peak bin gains S(f) df(f)/df(peak).
    std::vector<float> e = {0.01f, 0.02f, 0.5f, 1.0f, 0.6f, 0.3f, 0.2f, 0.03f, 0.02f, 0.01f};
    make_spectrum(geometric(10, 0.05f, 1.1f), e);
    const auto df = wm_.spc.df;
    const float h_in = wm_.spc.hs0;
    const auto out = reduce();
    // lo = 3, hi = 7: bins 1, 2 and 8-10 cut.
    EXPECT_TRUE(has(out, "Renew frequency bin = 5"));
    float gain = 0.0f;
    for (int f : {1, 2, 8, 9, 10})
        gain += e[static_cast<std::size_t>(f - 1)] * df[static_cast<std::size_t>(f)] / df[4];
    // After the shift the peak is bin 2; its energy is (1 + gain) dtheta df(4).
    EXPECT_EQ(wm_.pass.ipeak, 2);
    const float e_peak = wm_.spc.spec(18, 2);  // bin energy after the last step
    EXPECT_NEAR(e_peak, (1.0f + gain) * wm_.spc.dtheta * wm_.spc.df[2], 1e-6f);
    EXPECT_NEAR(value_after(out, "Truncated 4*sqrt(E) ="), h_in, 1e-4f * h_in);
    EXPECT_FLOAT_EQ(wm_.spc.freqs_rec[1], 0.05f * 1.1f * 1.1f);
}

TEST_F(FreqReduce, TailsAboveFivePercentOrAPeakAtTheStartKeepTheLowBins) {
    struct tail_case {
        std::vector<float> e;
        bool no_change;
        int nfc_after;
    };
    const std::vector<tail_case> cases = {
        // first and last bins above 5 %: nothing cut
        {{0.1f, 0.3f, 1.0f, 0.4f, 0.2f, 0.1f}, true, 6},
        // peak in bin 1: the low tail is not looked at; the high tail goes
        {{1.0f, 0.5f, 0.3f, 0.01f, 0.01f, 0.01f}, false, 3},
        // peak in bin 2: bin 1 stays whatever it holds
        {{0.001f, 1.0f, 0.5f, 0.3f, 0.01f, 0.01f}, false, 4},
    };
    for (const auto& c : cases) {
        wm_ = qel::wave_model{};
        make_spectrum(uniform(6, 0.05f, 0.01f), c.e);
        const auto out = reduce();
        EXPECT_EQ(has(out, "NO CHANGE OF INPUT SPECTRUM"), c.no_change);
        EXPECT_EQ(wm_.spc.nfc, c.nfc_after);
        EXPECT_FLOAT_EQ(wm_.spc.freqs_rec[1], 0.05f);  // lo = 1
    }
}

TEST_F(FreqReduce, ThreeToOneMergeKeepsThePeakAtAGroupCentre) {
    struct merge_case {
        int nfc, ipeak;
        int nfc_after, ipeak_after;
        float first, last;  // 1-D densities of the first and last new bins
    };
    // A flat spectrum of density 1 with a peak of 2: nothing is cut.
    const std::vector<merge_case> cases = {
        // bin 1 folds into bin 2; bin 26 is left over and joins the last group
        {26, 9, 8, 3, (2.0f * 1.0f + 1.0f + 1.0f) / 3.0f, 4.0f / 3.0f},
        // the last group (23, 24, 25) takes wh = wc: nothing left over
        {25, 9, 8, 3, (2.0f + 1.0f + 1.0f) / 3.0f, 1.0f},
        // the first group is the pair (1, 2) divided by 3; the last (18, 19, 20)
        {20, 7, 7, 3, 2.0f / 3.0f, 1.0f},
    };
    for (const auto& c : cases) {
        wm_ = qel::wave_model{};
        std::vector<float> e(static_cast<std::size_t>(c.nfc), 1.0f);
        e[static_cast<std::size_t>(c.ipeak - 1)] = 2.0f;
        make_spectrum(uniform(c.nfc, 0.05f, 0.01f), e);
        const float h_in = wm_.spc.hs0;
        const auto out = reduce();
        EXPECT_TRUE(has(out, "NO CHANGE OF INPUT SPECTRUM")) << c.nfc;
        EXPECT_EQ(wm_.spc.nfc, c.nfc_after) << c.nfc;
        EXPECT_EQ(wm_.pass.ipeak, c.ipeak_after) << c.nfc;
        EXPECT_NEAR(s1(1), c.first, 1e-5f) << c.nfc;
        EXPECT_NEAR(s1(c.nfc_after), c.last, 1e-5f) << c.nfc;
        EXPECT_FLOAT_EQ(s1(c.ipeak_after), wm_.pass.e_peak) << c.nfc;
        // The peak's frequency is kept.
        EXPECT_NEAR(wm_.spc.freqs_rec[static_cast<std::size_t>(c.ipeak_after)], 0.05f + 0.01f * (c.ipeak - 1),
                    1e-6f);
        EXPECT_NEAR(wm_.spc.hs0, h_in, 0.03f * h_in) << c.nfc;
    }
}

TEST_F(FreqReduce, LightWindOverATinySpectrumStartsAWindSea) {
    // 12 bins 0.05..0.6 Hz; wind 5 m/s along i; an incident height of 0.02 m.
    make_spectrum(uniform(12, 0.05f, 0.05f), std::vector<float>(12, 1.0e-6f), 35, 18);
    wm_.spc.wind_speed = 5.0f;
    wm_.spc.wind_dir = 0.0f;
    wm_.spc.peak_freq = 0.1f;
    wm_.spc.hs0 = 0.02f;
    reduce();
    const float g = 9.806f, twopi = 2.0f * 3.14159265f;
    EXPECT_NEAR(wm_.pass.omega_c, std::min(twopi, 0.9f * g / 5.0f), 1e-6f);
    // S(f) ~ exp(-0.74 (fpk/f)^4) / omega^5 with fpk = 0.33 Hz
    const auto shape = [&](float f) {
        const float q = 0.33f / f;
        return std::exp(-0.74f * std::min(10.0f, q * q * q * q)) / std::pow(twopi * f, 5.0f);
    };
    // bin energies of one direction (equal widths inside the list)
    const float r = wm_.spc.spec(18, 6) / wm_.spc.spec(18, 4);  // 0.3 Hz over 0.2 Hz
    EXPECT_NEAR(r, shape(0.3f) / shape(0.2f), 1e-3f * r);
    // The energy lies in the half plane the wind blows into, peaked on the wind.
    EXPECT_GT(wm_.spc.spec(18, 6), wm_.spc.spec(10, 6));
    EXPECT_NEAR(wm_.spc.spec(10, 6), wm_.spc.spec(26, 6), 1e-5f * wm_.spc.spec(10, 6));
    // A bin added above: 0.65 Hz.
    EXPECT_EQ(wm_.spc.nfc, 13);
    EXPECT_NEAR(wm_.spc.freqs_rec[13], 0.65f, 1e-6f);
    EXPECT_NEAR(wm_.spc.wind_dir, 0.0f, 1e-7f);  // radians now
}

TEST_F(FreqReduce, WindAddsABinAboveAndStrongWindOneBelow) {
    struct ext_case {
        std::vector<float> f;
        float U;
        int nfc_after;
        float first, last;
    };
    const std::vector<ext_case> cases = {
        {uniform(6, 0.05f, 0.05f), 30.0f, 7, 0.05f, 0.35f},            // first frequency below 0.1 Hz
        {uniform(6, 0.12f, 0.05f), 30.0f, 8, 0.07f, 0.42f},            // above 0.1 Hz: one below too
        {uniform(6, 0.12f, 0.05f), 20.0f, 7, 0.12f, 0.42f},            // below 25 m/s: above only
        {uniform(50, 3.0f, 2.5f), 30.0f, 52, 0.5f, 3.0f + 50 * 2.5f},  // 50 bins, too wide to merge
        {{0.1f, 0.2f}, 10.0f, 3, 0.1f, 0.3f},                          // two bins: their spacing
        {{0.1f}, 10.0f, 2, 0.1f, 0.2f},                                // one bin: its width above
    };
    for (const auto& c : cases) {
        wm_ = qel::wave_model{};
        wm_.opts.iwvb = 4;
        std::vector<float> e(c.f.size(), 1.0f);
        make_spectrum(c.f, e);
        wm_.spc.wind_speed = c.U;
        wm_.spc.wind_dir = 0.0f;
        wm_.spc.peak_freq = c.f[0];
        const auto out = reduce();
        EXPECT_EQ(wm_.spc.nfc, c.nfc_after) << c.f.size() << " " << c.U;
        EXPECT_NEAR(wm_.spc.freqs_rec[1], c.first, 1e-4f);
        EXPECT_NEAR(wm_.spc.freqs_rec[static_cast<std::size_t>(c.nfc_after)], c.last, 1e-3f);
        EXPECT_TRUE(std::isfinite(wm_.spc.hs0));
        EXPECT_GT(wm_.spc.hs0, 0.0f);
        EXPECT_EQ(starting(out, "Final total frequency bin ="),
                  "Final total frequency bin = " + std::to_string(c.nfc_after));
        EXPECT_EQ(wm_.opts.iwvb, c.U > 10.0f ? 2 : 4);  // a strong wind runs formula 2
    }
}

TEST_F(FreqReduce, ZeroPeakFrequencyBecomesThePeakBinsAndAnEmptySpectrumGetsASeed) {
    make_spectrum(uniform(6, 0.05f, 0.01f), {0.2f, 0.5f, 1.0f, 0.6f, 0.3f, 0.2f});
    wm_.spc.peak_freq = 0.0f;
    reduce();
    EXPECT_NEAR(wm_.spc.peak_freq, 0.07f, 1e-6f);

    wm_ = qel::wave_model{};
    make_spectrum(uniform(6, 0.05f, 0.01f), std::vector<float>(6, 0.0f));
    wm_.spc.peak_freq = 0.0f;
    const auto out = reduce();
    // the seed lies in the last bin, middle direction bin
    EXPECT_NEAR(wm_.spc.peak_freq, 0.1f, 1e-6f);
    EXPECT_EQ(wm_.pass.ipeak, 2);  // the bins below the seed's are cut to one
    EXPECT_TRUE(std::isfinite(wm_.spc.hs0));
    EXPECT_EQ(starting(out, "Total frequency bin ="), "Total frequency bin = 6");
}

}  // namespace
