#include "sediment/const_waves.hpp"

#include <algorithm>
#include <cmath>

#include "control/gravity.hpp"
#include "control/math_constants.hpp"
#include "control/team_region.hpp"
#include "hydro/wave_forcing.hpp"

namespace qel {

namespace {

void fit(vec1<float>& a, int n) {
    if (static_cast<int>(a.size()) < n) a.assign(static_cast<std::size_t>(n), 0.0f);
}

// One Newton step of the dispersion relation from the wave number k0 of
// the last refresh at depth d > 0, which also gives sinh kh. True when the
// step is below 1e-6 k (then k is converged, see dispersion_k), with k and
// sinh kh at the new k; false leaves the solution to dispersion_k.
// Below deep water one exponential serves tanh, its derivative and sinh:
//   e = exp(-2kh), tanh kh = (1 - e)/(1 + e), sinh kh = (1 - e)/(2 sqrt e).
bool warm_step(double omega, double d, double k0, double& k, double& sh) {
    const double kh = k0 * d;
    const double em = std::expm1(-2.0 * kh);  // e - 1, exact for small kh
    const double t = -em / (2.0 + em);
    const double f = flow_grav_dbl * k0 * t - omega * omega;
    const double df = flow_grav_dbl * t + flow_grav_dbl * kh * (1.0 - t * t);
    const double dk = f / df;
    k = k0 - dk;
    if (!(k > 0.0) || !(std::fabs(dk) <= 1e-6 * k)) return false;
    // sinh at k = sinh(kh) + cosh(kh) (-dk d), cosh = sinh / tanh; the
    // neglected term is of the order of (dk d)^2, below 1e-12 sinh. From
    // kh = 18 on, e is lost beside 1 and sinh kh = exp(kh)/2 to 1e-15.
    const double s0 = kh < 18.0 ? -em / (2.0 * std::sqrt(1.0 + em)) : 0.5 * std::exp(std::min(kh, 700.0));
    sh = s0 - s0 / t * dk * d;
    return true;
}
}  // namespace

double dispersion_k(double omega, double h, double k_start) {
    const double k0 = omega * omega / flow_grav_dbl;  // deep water
    if (!(h > 0.0)) return k0;
    // Newton steps on f(k) = g k tanh kh - omega^2; true when converged.
    // A step of at most 1e-6 k leaves an error of the order of 1e-12 k, so
    // that step is the last: a warm start from a wave length stored in
    // single precision takes one step, not two.
    const auto newton = [&](double& k) {
        for (int it = 0; it < 20; ++it) {
            const double kh = std::min(k * h, 40.0);
            const double t = std::tanh(kh);
            const double f = flow_grav_dbl * k * t - omega * omega;
            const double df = flow_grav_dbl * t + flow_grav_dbl * k * h * (1.0 - t * t);
            const double dk = f / df;
            k -= dk;
            if (!(k > 0.0)) return false;
            if (std::fabs(dk) <= 1e-6 * k) return true;
        }
        return false;
    };
    double k = k_start;
    if (k > 0.0 && newton(k)) return k;
    // Explicit start within 1 %: kh = x^2 (1 - exp(-x^b))^(-1/b), x = omega sqrt(h/g)
    const double x = omega * std::sqrt(h / flow_grav_dbl), b = 2.4908;
    k = x * x * std::pow(1.0 - std::exp(-std::pow(x, b)), -1.0 / b) / h;
    newton(k);
    return k;
}

void const_wave_fields(const vec1<float>& h, int n, const sed_params& sp, wave_forcing& wf) {
    // The wave number of the last refresh, at the same period, starts the
    // solution at the new depth: one or two Newton steps from there.
    const bool warm = static_cast<int>(wf.wlen.size()) >= n && static_cast<int>(wf.wper.size()) >= n;
    for (vec1<float>* a :
         {&wf.whgt, &wf.whgt_w2, &wf.wper, &wf.wlen, &wf.wang, &wf.wunitx, &wf.wunity, &wf.worb, &wf.worbrep,
          &wf.wdiss, &wf.wbrkind, &wf.wavestrx, &wf.wavestry, &wf.rol_energy})
        fit(*a, n);
    const int m = std::min(n, static_cast<int>(h.size()));
    const double T = sp.const_wave_per;
    const double omega = 2.0 * pi_d / T;
    const float dir = sp.const_wave_dir * deg2rad_f;
    const float ux = std::cos(dir), uy = std::sin(dir);
    each_cell(1, m, work_kind::light_cells, [&](int i) {
        const double d = h(i);
        const double k_start =
            warm && wf.wper(i) == static_cast<float>(T) && wf.wlen(i) > 0.0f ? 2.0 * pi_d / wf.wlen(i) : 0.0;
        // omega^2 = g k tanh kh: one step from the last refresh's k where
        // the depth has hardly changed, else the full solution
        double k = 0.0, sh = 0.0;
        if (!(d > 0.0 && k_start > 0.0 && warm_step(omega, d, k_start, k, sh))) {
            k = dispersion_k(omega, d, k_start);
            sh = d > 0.0 ? std::sinh(std::min(k * d, 700.0)) : 0.0;
        }
        // H <= 0.88 h; u_orb = pi H / (T sinh kh)
        const double H = d > 0.0 ? std::min(static_cast<double>(sp.const_wave_hgt), 0.88 * d) : 0.0;
        const double uorb = H > 0.0 ? pi_d * H / (T * sh) : 0.0;
        wf.whgt(i) = static_cast<float>(H);
        wf.whgt_w2(i) = wf.whgt(i);
        wf.wper(i) = static_cast<float>(T);
        wf.wlen(i) = static_cast<float>(2.0 * pi_d / k);
        wf.wang(i) = dir;
        wf.wunitx(i) = ux;
        wf.wunity(i) = uy;
        wf.worb(i) = static_cast<float>(uorb);
        wf.worbrep(i) = static_cast<float>(uorb);
        wf.wdiss(i) = 0.0f;
    });
}

}  // namespace qel
