// The surface roller on the wave grid: the steady balance of the roller
// energy e,
//     d(cx e)/dx + d(cy e)/dy = eta Dw - g beta e / c,
// solved by explicit pseudo-time steps, then the roller dissipation added to
// the wave dissipation and the roller force
//     fx = -(dRxx/dx + dRxy/dy) tau / rhow,  fy = -(dRxy/dx + dRyy/dy) tau / rhow,
// R = e w w, added to the wave forcing.
#include <algorithm>
#include <cmath>
#include <cstddef>
#include <string>

#include "control/fixed_format.hpp"
#include "control/gravity.hpp"
#include "control/math_constants.hpp"
#include "control/messages.hpp"
#include "control/team_region.hpp"
#include "steering/roller.hpp"
#include "steering/steer_records.hpp"

namespace qel {

namespace {

constexpr int max_sweeps = 1000;
constexpr int first_test_sweep = 20;  // no convergence test before this sweep
constexpr int report_every = 50;      // sweeps between progress lines and divergence tests

// "   nnnn  d.dddE+xx": one line of the iteration's progress.
std::string iteration_line(int n, float err) {
    return "   " + format_i(n, 4) + "  " + format_es(err, 12, 3);
}

// The fields of one run, addressed by a single index k = i + ni (j - 1).
struct roller_fields {
    int ni, nj;
    float* e;
    float* diss;
    const float* c;
    const float* cx;
    const float* cy;
    const int* wet;
    const float* dw;         // breaking dissipation that feeds the roller
    const vec1<float>& dx1;  // spacings of roller_ctrl
    const vec1<float>& dx2;
    const vec1<float>& dy1;
    const vec1<float>& dy2;
};

// Transport terms Tx, Ty of cell (i, j), k its index, with F = cx e and
// G = cy e taken from the energy as it stands in the sweep. A difference of
// the cells m and m+1 along an axis is divided by their distance d1(m).
inline float flux_x(const roller_fields& f, std::ptrdiff_t k) {
    return f.cx[k] * f.e[k];
}
inline float flux_y(const roller_fields& f, std::ptrdiff_t k) {
    return f.cy[k] * f.e[k];
}

// First-order upwind along j; 0 where the upwind row does not exist.
inline float upwind1_y(const roller_fields& f, int j, std::ptrdiff_t k) {
    const std::ptrdiff_t s = f.ni;
    if (f.cy[k] > 0.0f && j > 1) return (flux_y(f, k) - flux_y(f, k - s)) / f.dy1(j - 1);
    if (f.cy[k] <= 0.0f && j < f.nj) return (flux_y(f, k + s) - flux_y(f, k)) / f.dy1(j);
    return 0.0f;
}

inline float transport_upwind1(const roller_fields& f, int i, int j, std::ptrdiff_t k) {
    float tx = 0.0f;
    if (f.cx[k] > 0.0f)
        tx = (flux_x(f, k) - flux_x(f, k - 1)) / f.dx1(i - 1);
    else if (f.cx[k] < 0.0f)
        tx = (flux_x(f, k + 1) - flux_x(f, k)) / f.dx1(i);
    return tx + upwind1_y(f, j, k);
}

// Lax-Wendroff: the centred flux difference less dt/2 times the second
// difference of c F; along j at the first and last row the first-order rule.
inline float transport_lax(const roller_fields& f, float dt, int i, int j, std::ptrdiff_t k) {
    const float half_dt = 0.5f * dt;
    const float fm = flux_x(f, k - 1), f0 = flux_x(f, k), fp = flux_x(f, k + 1);
    const float tx = (fp - fm) / f.dx2(i) - half_dt *
                                                (f.cx[k + 1] * fp - 2.0f * f.cx[k] * f0 + f.cx[k - 1] * fm) /
                                                (f.dx1(i) * f.dx1(i - 1));
    float ty = 0.0f;
    if (j > 1 && j < f.nj) {
        const std::ptrdiff_t s = f.ni;
        const float gm = flux_y(f, k - s), g0 = flux_y(f, k), gp = flux_y(f, k + s);
        ty = (gp - gm) / f.dy2(j) - half_dt * (f.cy[k + s] * gp - 2.0f * f.cy[k] * g0 + f.cy[k - s] * gm) /
                                        (f.dy1(j) * f.dy1(j - 1));
    } else {
        ty = upwind1_y(f, j, k);
    }
    return tx + ty;
}

// Second-order upwind, first order next to the grid's edge.
inline float transport_upwind2(const roller_fields& f, int i, int j, std::ptrdiff_t k) {
    float tx = 0.0f;
    if (f.cx[k] > 0.0f) {
        if (i > 2)
            tx = (3.0f * flux_x(f, k) - 4.0f * flux_x(f, k - 1) + flux_x(f, k - 2)) / (2.0f * f.dx1(i - 1));
        else
            tx = (flux_x(f, k) - flux_x(f, k - 1)) / f.dx1(i - 1);
    } else {
        if (i < f.ni - 1)
            tx = (4.0f * flux_x(f, k + 1) - 3.0f * flux_x(f, k) - flux_x(f, k + 2)) / (2.0f * f.dx1(i));
        else
            tx = (flux_x(f, k + 1) - flux_x(f, k)) / f.dx1(i);
    }
    const std::ptrdiff_t s = f.ni;
    float ty = 0.0f;
    if (f.cy[k] > 0.0f) {
        if (j > 2)
            ty = (3.0f * flux_y(f, k) - 4.0f * flux_y(f, k - s) + flux_y(f, k - 2 * s)) /
                 (2.0f * f.dy1(j - 1));
        else if (j == 2)
            ty = (flux_y(f, k) - flux_y(f, k - s)) / f.dy1(j - 1);
    } else {
        if (j < f.nj - 1)
            ty = (4.0f * flux_y(f, k + s) - 3.0f * flux_y(f, k) - flux_y(f, k + 2 * s)) / (2.0f * f.dy1(j));
        else if (j == f.nj - 1)
            ty = (flux_y(f, k + s) - flux_y(f, k)) / f.dy1(j);
    }
    return tx + ty;
}

// One pseudo-time step over the interior columns, column by column and row
// by row, in place: a cell sees the new energy of the cells before it.
// Returns the sum of the squared updates.
template <int scheme>
double sweep(const roller_fields& f, float dt, float eta, float beta) {
    double sum = 0.0;
    for (int i = 2; i <= f.ni - 1; ++i) {
        for (int j = 1; j <= f.nj; ++j) {
            const std::ptrdiff_t k = (i - 1) + static_cast<std::ptrdiff_t>(f.ni) * (j - 1);
            if (f.wet[k] == 0) continue;
            float t = 0.0f;
            if constexpr (scheme == rol_lax)
                t = transport_lax(f, dt, i, j, k);
            else if constexpr (scheme == rol_upwind2)
                t = transport_upwind2(f, i, j, k);
            else
                t = transport_upwind1(f, i, j, k);
            // D_r = g beta e / c
            f.diss[k] = flow_grav * beta * f.e[k] / f.c[k];
            // de = dt (eta Dw - T - D_r)
            const float de = dt * (eta * f.dw[k] - f.diss[k] - t);
            f.e[k] = std::max(f.e[k] + de, 0.0f);
            sum += static_cast<double>(de) * static_cast<double>(de);
        }
    }
    return sum;
}

double sweep_of(int scheme, const roller_fields& f, float dt, float eta, float beta) {
    switch (scheme) {
        case rol_lax:
            return sweep<rol_lax>(f, dt, eta, beta);
        case rol_upwind2:
            return sweep<rol_upwind2>(f, dt, eta, beta);
        default:
            return sweep<rol_upwind1>(f, dt, eta, beta);
    }
}

}  // namespace

void roller_work_size(int ni, int nj, roller_work& w) {
    const auto shaped = [ni, nj](const auto& a) {
        return a.size1() == static_cast<std::size_t>(ni) && a.size2() == static_cast<std::size_t>(nj);
    };
    for (mat1<float>* a : {&w.c, &w.cx, &w.cy, &w.rxx, &w.rxy, &w.ryy, &w.e_start, &w.diss_start})
        if (!shaped(*a)) a->resize(ni, nj, 0.0f);
    if (!shaped(w.wet)) w.wet.resize(ni, nj, 0);
}

float rol_time_step(const roller_ctrl& rc, const steer_ctrl& sc) {
    // dt = 0.5 min(dx, dy) / max(c, 0.1), over the columns that have a next one
    const roller_work& w = rc.work;
    float step_min = 1.0e20f;
    for (int j = 1; j <= sc.wave_nj; ++j)
        for (int i = 1; i <= sc.wave_ni - 1; ++i)
            step_min = std::min(step_min, std::min(rc.rol_dx1(i), rc.rol_dy1(j)) / std::max(w.c(i, j), 0.1f));
    return 0.5f * step_min;
}

roller_status rol_solve(roller_ctrl& rc, const steer_ctrl& sc, float hdry, float rhow, wave_wgrid& wg,
                        const roller_output_ref& out) {
    const int ni = sc.wave_ni, nj = sc.wave_nj;
    const std::size_t n = static_cast<std::size_t>(ni) * static_cast<std::size_t>(nj);
    if (rc.rol_e.size1() != static_cast<std::size_t>(ni) || rc.rol_e.size() != n ||
        rc.rol_dx1.size() != static_cast<std::size_t>(ni) ||
        rc.rol_dy1.size() != static_cast<std::size_t>(nj))
        diag_error("The surface roller has no fields on the wave grid of " + std::to_string(ni) + " x " +
                       std::to_string(nj) + " cells",
                   "  The roller runs only with the wave model in the run, after the coupling's first step");
    roller_work& w = rc.work;
    roller_work_size(ni, nj, w);
    const loop_work cells{static_cast<long>(n), work_kind::heavy_cells};

    diag_message(" ", "*** Starting Roller ****");

    // Cell set-up: c = sqrt(g max(h, hdry)), (cx, cy) = c (wx, wy) + (u, v),
    // the roller computed where h > hdry and H > 1e-6.
    each_cell(1, nj, cells, [&](int j) {
        for (int i = 1; i <= ni; ++i) {
            const float h = wg.htot_wg(i, j);
            const float c = std::sqrt(flow_grav * std::max(h, hdry));
            w.c(i, j) = c;
            w.wet(i, j) = (h > hdry && wg.whgt_wg(i, j) > 1.0e-6f) ? 1 : 0;
            w.cx(i, j) = c * wg.wunitx_wg(i, j) + wg.u_wg(i, j);
            w.cy(i, j) = c * wg.wunity_wg(i, j) + wg.v_wg(i, j);
            w.e_start(i, j) = rc.rol_e(i, j);
            w.diss_start(i, j) = rc.rol_diss(i, j);
        }
    });

    const float dt = rol_time_step(rc, sc);

    diag_message("Iteration  Error");
    const roller_fields f{ni,          nj,          rc.rol_e.data(), rc.rol_diss.data(), w.c.data(),
                          w.cx.data(), w.cy.data(), w.wet.data(),    wg.wdiss_wg.data(), rc.rol_dx1,
                          rc.rol_dx2,  rc.rol_dy1,  rc.rol_dy2};
    const float tol = rc.rol_tol;
    float ref = 0.0f, err = 0.0f;
    int n_sweep = 1;
    for (;; ++n_sweep) {
        if (n_sweep > max_sweeps) break;
        const double sum = sweep_of(rc.rol_scheme, f, dt, rc.rol_eff_coef, rc.rol_diss_coef);
        // rms update over all cells of the grid
        err = static_cast<float>(std::sqrt(sum / static_cast<double>(sc.wave_ncells)));
        if (n_sweep == 1) {
            diag_message(iteration_line(n_sweep, err));
            ref = err;
        } else if (n_sweep >= first_test_sweep) {
            const float change = std::fabs(err - ref);
            if (err < tol || change < 1.0e-6f || change / std::max(err, tol) < 0.01f) break;
            if (n_sweep % report_every == 0) {
                diag_message(iteration_line(n_sweep, err));
                // an error that grew, or is no number any more
                if (!(err <= ref)) {
                    // back to the energy the run started from: the next run,
                    // the flow grid and the output take nothing diverged
                    each_cell(1, nj, cells, [&](int j) {
                        for (int i = 1; i <= ni; ++i) {
                            rc.rol_e(i, j) = w.e_start(i, j);
                            rc.rol_diss(i, j) = w.diss_start(i, j);
                        }
                    });
                    diag_warning("Roller Model Divergent", "  Roller Stresses Ignored",
                                 "*** Roller Finished ****");
                    return roller_status::diverged;
                }
                ref = err;
            }
        }
    }
    diag_message(iteration_line(n_sweep, err));

    // Roller momentum flux R = e (wx^2, wx wy, wy^2); dissipation
    // wdiss += D_r. Then the force -(div R) tau / rhow, tau the taper
    // 0.5 - 0.5 cos(pi min(max(h - hm, 0), hm) / hm), added to the forcing.
    const float hm = std::max(5.0f * hdry, 0.05f);
    team_region(team_size(static_cast<long>(n), work_kind::heavy_cells), [&] {
        team_for(1, nj, [&](int j) {
            for (int i = 1; i <= ni; ++i) {
                const float e = rc.rol_e(i, j), wx = wg.wunitx_wg(i, j), wy = wg.wunity_wg(i, j);
                w.rxx(i, j) = e * wx * wx;
                w.rxy(i, j) = e * wx * wy;
                w.ryy(i, j) = e * wy * wy;
                wg.wdiss_wg(i, j) += rc.rol_diss(i, j);
            }
        });
        team_for_nowait(1, nj, [&](int j) {
            const int jp = std::min(j + 1, nj), jm = std::max(j - 1, 1);
            for (int i = 1; i <= ni; ++i) {
                const int ip = std::min(i + 1, ni), im = std::max(i - 1, 1);
                const float dx = rc.rol_dx2(i), dy = rc.rol_dy2(j);
                const float dxx = (w.rxx(ip, j) - w.rxx(im, j)) / dx;
                const float dxy_x = (w.rxy(ip, j) - w.rxy(im, j)) / dx;
                const float dxy_y = (w.rxy(i, jp) - w.rxy(i, jm)) / dy;
                const float dyy = (w.ryy(i, jp) - w.ryy(i, jm)) / dy;
                const float depth = std::min(std::max(wg.htot_wg(i, j) - hm, 0.0f), hm);
                const float tau = 0.5f - 0.5f * std::cos(pi_f * depth / hm);
                const float fx = -(dxx + dxy_y) * tau / rhow;
                const float fy = -(dxy_x + dyy) * tau / rhow;
                rc.rol_fx(i, j) = fx;
                rc.rol_fy(i, j) = fy;
                wg.wavestrx_wg(i, j) += fx;
                wg.wavestry_wg(i, j) += fy;
            }
        });
    });

    roller_write(rc, sc, wg, out);
    diag_message("*** Roller Finished ****", " ");
    return roller_status::converged;
}

}  // namespace qel
