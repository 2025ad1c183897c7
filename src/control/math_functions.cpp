/*
 * Evaluates closed forms, truncated series and small iterations, keeping nothing between calls, so
 * calls may come in any order. Some functions rest on others: the percentile on the inverse error
 * function, the beta function on log-gamma, real E1 on complex E1. The series for erf and the
 * exponential integrals get each term from the previous one, so no large power or factorial is
 * formed. The exponential integrals change method with the size of the argument, and the limits of
 * those ranges belong to the term counts.
 */
#include "control/math_functions.hpp"

#include <cmath>
#include <cstddef>
#include <utility>

#include "control/math_constants.hpp"

namespace qel {

namespace {

// The double value serves the E1 series: E1(10) is only about 4e-6, so the rounding of a float
// constant would show in it.
constexpr float euler_gamma = 0.5772157f;
constexpr double euler_gamma_d = 0.57721566490153286;

}  // namespace

void forch_coef_method1(float d, float n, float& a, float& b) {
    a = 0.00333f * std::pow(d, -1.5f) * std::pow(n, 0.06f);
    b = 0.194f * std::pow(d, -1.265f) * std::pow(n, -1.14f);
}

void forch_coef_method2(float nu, float g, float d, float n, float& a, float& b) {
    // Doubling d quarters a and halves b; n must be above 0, and n = 1 makes both zero.
    a = 255.0f * nu * (1.0f - n) / (std::pow(n, 3.7f) * g * d * d);
    b = 2.0f * (1.0f - n) / (g * n * n * n * d);
}

void secant_root(const std::function<float(float)>& f, float target, std::array<float, 3>& x,
                 std::array<float, 2>& residuals, float& step_tol, float& res_tol, int& iterations) {
    const float dx_tol = step_tol;
    const float r_tol = res_tol;
    const int limit = iterations;
    float r0 = target - f(x[0]);
    float r1 = target - f(x[1]);
    int i = 1;
    float step = 0.0f;
    if (limit >= 1) {
        while (true) {
            // With f = x * x, target 4 and x = {1, 3}: r0 = 3, r1 = -5, step = 1.25 and the new
            // x[2] is 1.75.
            step = (x[0] - x[1]) * r1 / (r0 - r1);
            x[2] = x[1] - step;
            if (std::fabs(x[1] - x[2]) < dx_tol) break;
            x[0] = x[1];
            x[1] = x[2];
            r0 = r1;
            r1 = target - f(x[1]);
            if (std::fabs(r1) < r_tol) break;
            ++i;
            if (i > limit) break;
        }
    }
    // After limit passes without meeting a tolerance, i is limit + 1, which tells the caller so.
    iterations = i;
    step_tol = std::fabs(step);
    // After a stop on the step test this residual belongs to x[1]; f has not been evaluated at
    // x[2].
    res_tol = r1;
    residuals = {r0, r1};
}

float lognormal_pdf(float x, float mu, float sigma) {
    // x must be above 0 and sigma must not be 0.
    const float z = (std::log(x) - mu) / sigma;
    return std::exp(-0.5f * z * z) / (x * sigma * sqrt_two_pi_f);
}

float inverse_erf(float y) {
    // At 0 the root below would be the difference of two equal numbers, where rounding could make
    // it negative and give NaN.
    if (y == 0.0f) return 0.0f;
    constexpr float a = 0.140012f;
    const float l = std::log(1.0f - y * y);
    const float c = 4.546894f + 0.5f * l;
    const float r = std::sqrt(std::sqrt(c * c - l / a) - c);
    return y > 0.0f ? r : -r;
}

float lognormal_percentile(float p, float mu, float sigma) {
    // p = 0.5 gives inverse_erf(0) = 0 and so the median exp(mu).
    return std::exp(mu - 1.4142135f * sigma * inverse_erf(1.0f - 2.0f * p));
}

float erf_series(float x) {
    // erf is odd and |erf| = 1 to single precision beyond 3; the series would
    // not converge in 40 terms much below -3.
    if (x > 3.0f) return 1.0f;
    if (x < -3.0f) return -1.0f;
    const float b = 2.0f * x / 1.7724539f;
    // The sum is multiplied by b at the end, so this bound drops terms worth at most 0.0001 in the
    // result. At x = 0 it is infinite and the loop stops at once.
    const float tiny = 0.0001f / b;
    const float x2 = x * x;
    float sum = 1.0f;
    float t = 1.0f;
    for (int k = 1; k <= 40; ++k) {
        t = t * x2 * static_cast<float>(2 * k - 1) / static_cast<float>(k * (2 * k + 1));
        if (std::fabs(t) <= tiny) break;
        t = -t;
        sum += t;
    }
    const float v = b * sum;
    return v > 1.0f ? 1.0f : (v < -1.0f ? -1.0f : v);
}

float exp_integral(float x) {
    if (x == 0.0f) return -1e25f;
    // Above 40 the ratio k / x of the asymptotic terms stays below 0.5 up to k = 20, so they still
    // shrink where that sum is cut.
    if (x <= 40.0f) {
        float sum = 1.0f;
        float t = 1.0f;
        for (int k = 1; k <= 100; ++k) {
            const float kp1 = static_cast<float>(k + 1);
            t = t * x * static_cast<float>(k) / (kp1 * kp1);
            sum += t;
            if (std::fabs(t / sum) <= 1e-15f) break;
        }
        return std::log(x) + x * sum + euler_gamma;
    }
    // Asymptotic series: (e^x / x) * sum of k! / x^k, k = 0..20.
    float sum = 1.0f;
    float t = 1.0f;
    for (int k = 1; k <= 20; ++k) {
        t = t * static_cast<float>(k) / x;
        sum += t;
    }
    return std::exp(x) / x * sum;
}

float log_gamma(float x) {
    constexpr float c[6] = {76.18009f, -86.50532f, 24.01410f, -1.231740f, 0.001208651f, -0.000005395239f};
    float ser = 1.0f;
    for (int j = 0; j < 6; ++j) ser += c[j] / (x + static_cast<float>(j + 1));
    // The sum approximates Gamma(x + 1); the division by x brings it back to Gamma(x).
    return (x + 0.5f) * std::log(x + 5.5f) - (x + 5.5f) + std::log(sqrt_two_pi_f * ser / x);
}

float beta_func(float a, float b) {
    // Combining logarithms first avoids overflow: Gamma(40) is about 2e46, beyond a float, while
    // B(40, 40) has a small logarithm.
    return std::exp(log_gamma(a) + log_gamma(b) - log_gamma(a + b));
}

// Evaluated in double precision and returned in single: near |z| = 10 the
// series sums terms of order e^|z| / |z| to a result of order e^-z / z, and
// single precision (or a looser stopping test) leaves nothing of the result.
std::complex<float> cexp_integral_z(std::complex<float> zf) {
    const std::complex<double> z(zf);
    const double az = std::abs(z);
    if (az == 0.0) return {1e30f, 0.0f};
    // The continued fraction converges poorly near the negative real axis, so the series is kept
    // up to 20 on that side.
    if (az <= 10.0 || (z.real() < 0.0 && az < 20.0)) {
        // Power series: E1 = -gamma - ln z - sum (-z)^k / (k k!).
        std::complex<double> sum(1.0, 0.0);
        std::complex<double> t(1.0, 0.0);
        for (int k = 1; k <= 150; ++k) {
            const double kp1 = static_cast<double>(k + 1);
            t = -t * static_cast<double>(k) * z / (kp1 * kp1);
            sum += t;
            if (std::abs(t) <= 1e-15 * std::abs(sum)) break;
        }
        return std::complex<float>(-euler_gamma_d - std::log(z) + z * sum);
    }
    // Continued fraction, evaluated from the tail.
    std::complex<double> q(0.0, 0.0);
    for (int k = 120; k >= 1; --k) {
        const double dk = static_cast<double>(k);
        q = dk / (1.0 + dk / (z + q));
    }
    std::complex<double> e1 = std::exp(-z) / (z + q);
    // On the negative real axis the fraction gives a real number, so the branch's -pi is added
    // here; in the series it comes from log(z).
    if (z.real() <= 0.0 && z.imag() == 0.0) e1 -= std::complex<double>(0.0, pi_d);
    return std::complex<float>(e1);
}

std::complex<float> cexp_integral(float x) {
    // The positive zero matters: it puts log(z) at +pi for x < 0, hence -pi in the result.
    return cexp_integral_z({x, 0.0f});
}

void index_sort(std::span<float> values, std::span<int> index) {
    const std::size_t n = values.size();
    if (!index.empty()) {
        // Numbered before the early return, so that a single value still gets position 1. For {3,
        // 1, 2} the index ends as {2, 3, 1}.
        for (std::size_t i = 0; i < n; ++i) index[i] = static_cast<int>(i + 1);
    }
    if (n <= 1) return;
    for (std::size_t i = 0; i + 1 < n; ++i) {
        std::size_t smallest = i;
        for (std::size_t j = i + 1; j < n; ++j) {
            if (values[j] < values[smallest]) smallest = j;
        }
        if (smallest != i) {
            std::swap(values[i], values[smallest]);
            if (!index.empty()) std::swap(index[i], index[smallest]);
        }
    }
}

float sum_real(std::span<const float> values) {
    float s = 0.0f;
    for (float v : values) s += v;
    return s;
}

}  // namespace qel
