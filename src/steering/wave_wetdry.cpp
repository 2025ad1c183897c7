#include "steering/wave_wetdry.hpp"

#include <cmath>
#include <ostream>

#include "control/fixed_format.hpp"
#include "control/gravity.hpp"
#include "control/math_constants.hpp"
#include "control/messages.hpp"
#include "control/team_region.hpp"
#include "numerics/der_cell.hpp"
#include "wave/wave_flow_formulas.hpp"
#include "wave/wave_number_k.hpp"

namespace qel {

namespace {

constexpr float g16 = flow_grav / 16.0f;  // g/16
constexpr float depth_ratio = 0.88f;

bool sized(const vec1<float>& a, int n) {
    return static_cast<long>(a.size()) >= n;
}

}  // namespace

void wave_wetdry(const grid_geom& g, const hydro_params& hp, const roller_ctrl& rc, flow_state& fs,
                 wave_forcing& wf) {
    const int n = g.ncells;
    // a level without the fields of the step's forcing has nothing to adjust
    for (const vec1<float>* a : {&wf.whgt, &wf.wper, &wf.wang, &wf.wavestrx, &wf.wavestry, &wf.wlen, &wf.worb,
                                 &wf.worbrep, &wf.wunitx, &wf.wunity})
        if (!sized(*a, n)) return;
    const bool flux = hp.wave_flux && sized(fs.us, n) && sized(fs.vs, n);
    const bool roller_share = rc.roller_on && rc.roller_flux && sized(wf.rol_energy, n);
    const bool mark = sized(wf.wet_mark, n);
    const float rhow = hp.rhow;
    // Each cell is read and written by its own iteration only: the mass
    // flux and the wet mark of a cell follow its wave parameters in the
    // same iteration.
    each_cell(1, n, work_kind::heavy_cells, [&](int i) {
        const float h = fs.h(i);
        const float w = fs.iwet(i) == 1 ? 1.0f : 0.0f;
        // H <= 0.88 h; sigma = 2 pi / T; k from (sigma - k.U)^2 = g k tanh(kh)
        float H = std::fmin(wf.whgt(i), depth_ratio * h);
        const float T = wf.wper(i);
        const float sigma = two_pi_f / T;
        const float k = wavenumber_current_k(wf.wang(i), h, fs.u(i), fs.v(i), sigma);
        wf.wavestrx(i) *= w;
        wf.wavestry(i) *= w;
        const float L = two_pi_f / k;
        wf.wlen(i) = L;
        H *= w;
        wf.whgt(i) = H;
        wf.worb(i) = orbital_velocity(h, H, T, L);
        wf.worbrep(i) = orbital_velocity_alt(h, H, T);
        if (flux) {
            // U = (g H^2/16 [+ E_r/rho_w]) / (h c), c = L / T, along the wave direction
            const float c = L / T;
            float e = g16 * H * H;
            if (roller_share) {
                wf.rol_energy(i) *= w;
                e += wf.rol_energy(i) / rhow;
            }
            const float U = w * e / h / c;
            fs.us(i) = wf.wunitx(i) * U;
            fs.vs(i) = wf.wunity(i) * U;
        }
        // wet since the last wave run
        if (mark && w > wf.wet_mark(i)) wf.wet_mark(i) = w;
    });
}

int wave_forcing_nan_check(const grid_geom& g, const flow_state& fs, const wave_forcing& wf,
                           const der_state& ders, wave_nan_check_work& w, std::ostream& out) {
    const int n = g.ncells;
    const auto nt = static_cast<std::size_t>(g.ncells_total);
    for (vec1<float>* a : {&w.sxx, &w.sxy, &w.syy, &w.wavstrx, &w.wavstry})
        if (a->size() != nt) a->assign(nt, 0.0f);
    // Linear theory: n = 1/2 + kh / sinh 2kh, E = g H^2 / 16,
    // Sxx = E (n (cos^2 + 1) - 1/2), Syy = E (n (sin^2 + 1) - 1/2), Sxy = E n cos sin
    for (int i = 1; i <= n; ++i) {
        const float kh = std::fmin(two_pi_f * fs.h(i) / wf.wlen(i), 10.0f);
        const float nn = 0.5f + kh / std::sinh(2.0f * kh);
        const float E = g16 * wf.whgt(i) * wf.whgt(i);
        const float cx = wf.wunitx(i), cy = wf.wunity(i);
        w.sxx(i) = E * (nn * (cx * cx + 1.0f) - 0.5f);
        w.syy(i) = E * (nn * (cy * cy + 1.0f) - 0.5f);
        w.sxy(i) = E * nn * cx * cy;
    }
    int reported = 0;
    const der_op& op = ders.grad_op_wet;
    for (int i = 1; i <= n; ++i) {
        // F = -div S
        const float fx = -(der_gradx_cell(op, i, w.sxx) + der_grady_cell(op, i, w.sxy));
        const float fy = -(der_gradx_cell(op, i, w.sxy) + der_grady_cell(op, i, w.syy));
        w.wavstrx(i) = fx;
        w.wavstry(i) = fy;
        if (!(std::isnan(fx) || std::isnan(fy) || std::fabs(fx) > 10.0f || std::fabs(fy) > 10.0f)) continue;
        ++reported;
        out << "ERROR: Found NaN\n"
            << free_line("i:          ", i) << '\n'
            << free_line("h(i):       ", fs.h(i)) << '\n'
            << free_line("wavstrx(i): ", fx) << '\n'
            << free_line("wavstry(i): ", fy) << '\n'
            << free_line("whgt(i):    ", wf.whgt(i)) << '\n'
            << free_line("wunitx(i):  ", wf.wunitx(i)) << '\n'
            << free_line("wunity(i):  ", wf.wunity(i)) << '\n'
            << free_line("wlen(i):    ", wf.wlen(i)) << '\n'
            << free_line("wper(i):    ", wf.wper(i)) << '\n'
            << free_line("Sxx(i):     ", w.sxx(i)) << '\n'
            << free_line("Sxy(i):     ", w.sxy(i)) << '\n'
            << free_line("Syy(i):     ", w.syy(i)) << '\n'
            << "  Press any key to continue\n";
        out.flush();
        diag_wait_line();
    }
    return reported;
}

}  // namespace qel
