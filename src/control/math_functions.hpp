#pragma once
// Small numerical functions shared by the physics modules: a secant root
// finder, lognormal density and percentiles with an inverse error function,
// an error function by series, real and complex exponential integrals, the
// beta function through log-gamma, an index sort, an array sum and two
// resistance laws for flow through a stone layer.
//
// All work in single precision, keep no state, report nothing and do not
// check their arguments.

#include <array>
#include <complex>
#include <functional>
#include <span>

namespace qel {

// Forchheimer coefficients of a stone layer (a: linear term, b: quadratic
// term) for stone diameter d and porosity n.
void forch_coef_method1(float d, float n, float& a, float& b);
// The same from viscosity nu and gravity g.
void forch_coef_method2(float nu, float g, float d, float n, float& a, float& b);

// Solves f(x) = target by the secant method from x[0], x[1]; the root is
// left in x[2]. residuals receives the last pair target - f(x). On entry
// step_tol, res_tol and iterations hold the step tolerance, the residual
// tolerance and the iteration limit; on return the last step |s|, the last
// residual and the number of iterations. With a limit below 1 nothing is
// iterated: one iteration, step 0, x untouched and x[2] unset.
void secant_root(const std::function<float(float)>& f, float target, std::array<float, 3>& x,
                 std::array<float, 2>& residuals, float& step_tol, float& res_tol, int& iterations);

// Lognormal probability density of x with log-mean mu and log-deviation sigma.
float lognormal_pdf(float x, float mu, float sigma);

// Inverse error function by Winitzki's closed-form approximation (a = 0.140012).
float inverse_erf(float y);

// The value below which a lognormal variate lies with probability p.
float lognormal_percentile(float p, float mu, float sigma);

// Error function by its power series, accurate to about 1e-4; 1 above x = 3.
float erf_series(float x);

// Exponential integral Ei(x) for x > 0; -1e25 at x = 0.
float exp_integral(float x);

// ln Gamma(x) by the six-term Lanczos approximation, x > 0.
float log_gamma(float x);

// Beta function B(a, b) = Gamma(a) Gamma(b) / Gamma(a + b).
float beta_func(float a, float b);

// Exponential integral E1 of a complex argument (principal branch); 1e30 at 0.
std::complex<float> cexp_integral_z(std::complex<float> z);
// E1 of a real argument; for x < 0 the imaginary part is -pi.
std::complex<float> cexp_integral(float x);

// Sorts values ascending in place (selection sort, not stable; for short
// arrays only). When index is not empty its first values.size() entries
// receive the original 1-based positions of the sorted values.
void index_sort(std::span<float> values, std::span<int> index = {});

// Sum of the values in single precision; 0 for an empty array.
float sum_real(std::span<const float> values);

}  // namespace qel
