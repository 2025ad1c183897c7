/*
 * Checks Lagrange interpolation in two steps: plagr_fit picks a stencil of neighbouring samples
 * around a point and fills its weights, and plagr_eval applies those weights to a series of
 * values. They are joined by the order m that the fit returns and by the start s, which counts
 * samples from 1. The start left by one fit is the search hint of the next, so the order of fits
 * within a test matters. Console text is compared too, because a fit that falls back to bisection
 * announces it there.
 */
#include "control/lagrange.hpp"

#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

namespace {

const std::vector<float> x5 = {0.0f, 1.0f, 2.0f, 3.0f, 4.0f};
const std::string bisection_warning =
    " WARNING: Problem calculating starting location in plagr_fit\n"
    "   Using Bisection search\n";

// Fits at xi and returns the console output of the fit.
std::string fit(const std::vector<float>& x, float xi, std::span<float> w, int p, int& m, int& s) {
    ::testing::internal::CaptureStdout();
    // s goes in as the hint and comes back as the start used; m is only an output.
    m = qel::plagr_fit(x, xi, w, p, s);
    return ::testing::internal::GetCapturedStdout();
}

TEST(Lagrange, QuadraticWeightsInsideTheSeries) {
    std::array<float, 3> w{};
    int m = -9, s = 1;
    EXPECT_EQ(fit(x5, 1.5f, w, 2, m, s), "");
    EXPECT_EQ(m, 2);
    EXPECT_EQ(s, 1);
    // On samples 0, 1, 2 this is (1.5 - 1)(1.5 - 2) / ((0 - 1)(0 - 2)) = -0.125. Negative weights
    // are normal here; the three still add up to 1.
    EXPECT_FLOAT_EQ(w[0], -0.125f);
    EXPECT_FLOAT_EQ(w[1], 0.75f);
    EXPECT_FLOAT_EQ(w[2], 0.375f);
    const std::vector<float> y = {0.0f, 1.0f, 4.0f, 9.0f, 16.0f};  // x^2
    EXPECT_FLOAT_EQ(qel::plagr_eval(y, w, m, s), 2.25f);
}

TEST(Lagrange, OutsideTheSeriesTakesTheEndSamples) {
    std::array<float, 3> w{};
    int m = 0, s = 2;
    EXPECT_EQ(fit(x5, -1.0f, w, 2, m, s), "");
    EXPECT_EQ(s, 1);
    EXPECT_EQ(w, (std::array<float, 3>{1.0f, 0.0f, 0.0f}));
    s = 1;
    EXPECT_EQ(fit(x5, 9.0f, w, 2, m, s), "");
    EXPECT_EQ(s, 3);
    // Nothing is extrapolated: beyond either end the whole weight sits on the end sample, which is
    // the last entry of the last stencil here.
    EXPECT_EQ(w, (std::array<float, 3>{0.0f, 0.0f, 1.0f}));
}

TEST(Lagrange, HintBeyondThePointWarnsAndBisects) {
    std::array<float, 3> w{};
    int m = 0, s = 1;
    EXPECT_EQ(fit(x5, 3.5f, w, 2, m, s), "");
    EXPECT_EQ(s, 3);
    EXPECT_EQ(fit(x5, 1.5f, w, 2, m, s), bisection_warning);
    EXPECT_EQ(s, 2);  // samples 2, 3, 4 around 1.5
    const std::vector<float> y = {0.0f, 1.0f, 4.0f, 9.0f, 16.0f};
    // The samples 1, 2, 3 give 0.375 * 1 + 0.75 * 4 - 0.125 * 9 = 2.25, as the stencil 0, 1, 2
    // does: any quadratic stencil reproduces x^2.
    EXPECT_FLOAT_EQ(qel::plagr_eval(y, w, m, s), 2.25f);
}

TEST(Lagrange, LinearOrderInterpolatesBetweenNeighbours) {
    std::array<float, 4> w{};
    int m = 0, s = 1;
    fit(x5, 2.25f, w, 1, m, s);
    EXPECT_EQ(m, 1);
    EXPECT_EQ(s, 3);
    EXPECT_FLOAT_EQ(w[0], 0.75f);
    EXPECT_FLOAT_EQ(w[1], 0.25f);
    EXPECT_EQ(w[2], 0.0f);
    EXPECT_EQ(w[3], 0.0f);
    s = 1;
    fit(x5, 1.0f, w, 1, m, s);
    // The point lies on the right end of the hinted stencil 0, 1, which still holds it, so the
    // start does not advance.
    EXPECT_EQ(s, 1);
    EXPECT_EQ(w[0], 0.0f);
    EXPECT_EQ(w[1], 1.0f);
}

// A cubic through unevenly spaced samples is reproduced exactly by a cubic
// stencil while the point only moves forward, without any search warning.
TEST(Lagrange, CubicStencilReproducesACubicAsTimeMovesForward) {
    const std::vector<float> t = {0.0f, 0.5f, 1.75f, 2.0f, 3.5f, 4.0f, 6.0f, 6.5f, 8.0f};
    auto cubic = [](float v) { return 0.5f * v * v * v - 2.0f * v * v + v - 3.0f; };
    std::vector<float> y;
    for (float v : t) y.push_back(cubic(v));
    std::array<float, 4> w{};
    int m = 0, s = 1, last_s = 1;
    std::string console;
    // Steps of 0.125 are exact in binary, so the loop really reaches the last sample at 8.0.
    for (float xi = 0.0f; xi <= 8.0f; xi += 0.125f) {
        console += fit(t, xi, w, 3, m, s);
        EXPECT_EQ(m, 3);
        EXPECT_GE(s, last_s);
        // Nine samples with four to a stencil leave 6 as the last possible start.
        EXPECT_LE(s, 6);
        last_s = s;
        EXPECT_NEAR(qel::plagr_eval(y, w, m, s), cubic(xi), 2e-4) << "xi = " << xi;
        EXPECT_NEAR(w[0] + w[1] + w[2] + w[3], 1.0f, 1e-6);
    }
    EXPECT_EQ(console, "");
}

TEST(Lagrange, OnePointStencilTakesTheSampleAtOrBefore) {
    std::array<float, 1> w{};
    int m = 0, s = 1;
    EXPECT_EQ(fit(x5, 2.5f, w, 3, m, s), bisection_warning);
    // Order 3 was asked for, but there is room for one weight only, which limits the order to 0.
    EXPECT_EQ(m, 0);
    EXPECT_EQ(s, 3);
    EXPECT_EQ(w[0], 1.0f);
    const std::vector<float> one = {5.0f};
    std::array<float, 3> w3{};
    s = 1;
    EXPECT_EQ(fit(one, 5.0f, w3, 2, m, s), "");
    EXPECT_EQ(m, 0);
    EXPECT_EQ(w3, (std::array<float, 3>{1.0f, 0.0f, 0.0f}));
}

// A caller whose series became shorter may still hold a hint from the longer
// one: the fit keeps to the samples it is given.
TEST(Lagrange, HintPastTheEndOfTheSeriesIsClampedToTheLastStencil) {
    // Values behind the five samples belong to someone else and must not be read.
    const std::vector<float> buffer = {0.0f, 1.0f, 2.0f, 3.0f, 4.0f, -50.0f, -40.0f, -30.0f, -20.0f, -10.0f};
    const std::vector<float> x(buffer.begin(), buffer.begin() + 5);
    std::array<float, 3> w{};
    int m = 0, s = 9;
    EXPECT_EQ(fit(x, 3.5f, w, 2, m, s), "");
    // Five samples with three to a stencil allow starts up to 3, so the hint 9 becomes 3.
    EXPECT_EQ(s, 3);
    EXPECT_FLOAT_EQ(w[0], -0.125f);
    EXPECT_FLOAT_EQ(w[1], 0.75f);
    EXPECT_FLOAT_EQ(w[2], 0.375f);
    s = 9;
    EXPECT_EQ(fit(x, 1.5f, w, 2, m, s), bisection_warning);
    EXPECT_EQ(s, 2);
    s = -4;  // below 1 counts as 1
    EXPECT_EQ(fit(x, 1.5f, w, 2, m, s), "");
    EXPECT_EQ(s, 1);
}

TEST(Lagrange, EvaluationWithoutSamplesIsZero) {
    const std::vector<float> y = {3.0f};
    const std::array<float, 1> w = {1.0f};
    EXPECT_EQ(qel::plagr_eval(y, w, -1, 1), 0.0f);
    std::array<float, 3> w3 = {7.0f, 7.0f, 7.0f};
    int s = 1;
    // An empty series gives a negative order and cleared weights; evaluation above turns the order
    // -1 into 0.
    EXPECT_LT(qel::plagr_fit({}, 1.0f, w3, 2, s), 0);
    EXPECT_EQ(w3, (std::array<float, 3>{0.0f, 0.0f, 0.0f}));
}

}  // namespace
