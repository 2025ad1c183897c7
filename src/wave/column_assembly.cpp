// Assembly of the column system: the steady action balance of one wet run
// of a column for one frequency bin, discretised by first-order upwinding,
//   d/dx[(Cg cos th + U) N] + d/dy[(Cg sin th + V) N] + d/dth[c_th N]
//     = diffraction + S N,
// with inflow from the upwind column, exchange with the run's neighbouring
// cells and direction bins, and the end rows of lateral boundaries,
// reflecting walls and structures.
#include <algorithm>
#include <cmath>
#include <limits>

#include "control/gravity.hpp"
#include "control/math_constants.hpp"
#include "wave/column_solve.hpp"
#include "wave/wave_breaking.hpp"
#include "wave/wave_sources.hpp"

namespace qel {

namespace {

// Reflection at a wall of angle psi (degrees) on the lower (slot 2) or upper
// (slot 3) side of cell row r of bin k: the share v = a_side R^2 of the
// mirror bin k' = dir_first + dir_last - k + trunc(2 psi / dth) goes to the
// slot that already links to k', or replaces the side's own slot. A mirror
// bin outside the active window has no partner and is dropped.
void reflect(col_system& sys, const wave_solver_state& s, int r, int k, float theta_k, float R, float psi_deg,
             bool lower) {
    const int side = lower ? 2 : 3;
    const int other = lower ? 3 : 2;
    const float psi = psi_deg * pi_f / 180.0f;
    float v = sys.c(side, r) * R * R;
    if (lower ? !(theta_k >= psi) : !(theta_k <= psi)) v = 0.0f;
    const int kp = s.dir_first + s.dir_last - k + static_cast<int>(2.0f * psi / s.dth);
    if (kp < s.dir_first || kp > s.dir_last) {
        sys.c(side, r) = 0.0f;
        sys.l(side, r) = 0;
        return;
    }
    const int t = r + (kp - k);
    if (t == r) {
        sys.c(1, r) += v;
    } else if (t == sys.l(other, r)) {
        sys.c(other, r) += v;
    } else if (t == sys.l(4, r)) {
        sys.c(4, r) += v;
    } else if (t == sys.l(5, r)) {
        sys.c(5, r) += v;
    } else {
        sys.c(side, r) = v;
        sys.l(side, r) = t;
    }
}

}  // namespace

int wave_column_coeffs(column_ctx& cx, int i, int jstart, int jend, float freq, float dfreq, int ifreq,
                       int open_cols) {
    (void)dfreq;  // the bin width enters through the source constants
    wave_solver_state& s = cx.s;
    const wave_comp_grid& gr = cx.g;
    const wave_options& o = cx.o;
    col_system& sys = cx.w.sys.here();

    const float sigma = two_pi_f * freq;
    const int nb = s.dir_last - s.dir_first + 1;
    const int n = jend - jstart + 1;
    const int nunk = n * nb;
    sys.reserve(nunk);
    sys.nunk = nunk;
    std::fill(sys.coef.begin(), sys.coef.begin() + 5 * nunk, 0.0f);
    std::fill(sys.cidx.begin(), sys.cidx.begin() + 5 * nunk, 0);
    std::fill(sys.rhs.begin(), sys.rhs.begin() + nunk, 0.0f);

    // diffraction strength A_d = a 1e-4: at most 1 in the open columns and
    // where the bed does not vary yet
    float a = o.akap;
    if (i <= open_cols && a >= 1.0f) a = 1.0f;
    if (s.col_depthvar[static_cast<std::size_t>(i)] == 0) a = std::min(a, 1.0f);
    const float Ad = a * 1.0e-4f;
    const float dth = s.dth;
    const float dx = s.step_dx;

    wave_source_call src = wave_source_setup(s, gr, i, ifreq, cx.wind_speed, cx.wind_dir);

    // infragravity scaling of the refraction speed
    bool ig_scale = o.igrav >= 2;
    if (o.igrav == 1) {
        int n45 = 0;
        for (int j = jstart; j <= jend; ++j) {
            const int code = gr.cell_type(i, j);
            if (code == 4 || code == 5) ++n45;
        }
        ig_scale = n45 >= 2;
    }

    // cosine and sine of the bins' lower and upper faces, for the Doppler
    // shift U_d = u cos(theta) + v sin(theta) of every cell
    float face_cos[2][wave_bins_max + 1], face_sin[2][wave_bins_max + 1];
    for (int k = s.dir_first; k <= s.dir_last; ++k) {
        const float th_lo = s.dir_angle[k] - dth / 2.0f, th_hi = s.dir_angle[k] + dth / 2.0f;
        face_cos[0][k] = std::cos(th_lo);
        face_sin[0][k] = std::sin(th_lo);
        face_cos[1][k] = std::cos(th_hi);
        face_sin[1][k] = std::sin(th_hi);
    }

    // The kinematics at the bin faces of a cell: without a current (below
    // 0.01 m/s) those of still water whatever the direction, unless blocked;
    // with one, the faces in turn, each solve started from the root of the
    // one before, from the no-current first guess of the cell. The upper face
    // of a bin is the lower face of the next: its kinematics are taken again
    // where the two angles are the same.
    struct face_cell {
        wave_guess guess;
        wave_kin kstill{};
        bool still = false;
    };
    face_cell fc[wave_lane_kin::width];
    wave_kin face_lo[wave_lane_kin::width][wave_bins_max + 1],
        face_hi[wave_lane_kin::width][wave_bins_max + 1];
    // cells j .. j + wave_lane_kin::width - 1 (where in the run) at once: their
    // chains of solves do not wait on each other
    const auto faces_of_group = [&](int j) {
        const int nc = std::min(wave_lane_kin::width, jend - j + 1);
        wave_lane_kin lk;
        bool moving = false;
        for (int c = 0; c < nc; ++c) {
            const float hf = std::max(gr.depth_wl(i, j + c), 0.01f);
            const float uc = s.cell_u(i, j + c), vc = s.cell_v(i, j + c);
            face_cell& e = fc[c];
            e.guess = wave_first_guess(hf, sigma);
            e.still = false;
            if (std::sqrt(uc * uc + vc * vc) < 0.01f) {
                e.kstill = wavenumber_still(hf, sigma, e.guess.kh0);
                e.still = e.kstill.cg >= 0.01f || e.kstill.sigma_r == sigma;
            }
            // (a still cell's lane is idle: its faces are kstill)
            if (!e.still) {
                lk.set(c, hf, uc, vc, sigma, e.guess);
                moving = true;
            }
        }
        if (!moving) return;
        float th_prev = std::numeric_limits<float>::quiet_NaN();
        for (int k = s.dir_first; k <= s.dir_last; ++k) {
            const float th_lo = s.dir_angle[k] - dth / 2.0f, th_hi = s.dir_angle[k] + dth / 2.0f;
            wave_kin r[wave_lane_kin::width];
            if (th_lo == th_prev) {
                for (int c = 0; c < nc; ++c) face_lo[c][k] = face_hi[c][k - 1];
            } else {
                lk(th_lo, face_cos[0][k], face_sin[0][k], r);
                for (int c = 0; c < nc; ++c) face_lo[c][k] = r[c];
            }
            lk(th_hi, face_cos[1][k], face_sin[1][k], r);
            for (int c = 0; c < nc; ++c) face_hi[c][k] = r[c];
            th_prev = th_hi;
        }
    };

    for (int j = jstart; j <= jend; ++j) {
        const int b = j - jstart;
        const int code = gr.cell_type(i, j);
        const float hf = std::max(gr.depth_wl(i, j), 0.01f);
        const float dy = gr.dy_c(std::min(j, gr.dy_c.n1()), 1);
        const float Dj = 2.0f * Ad / (sigma * dy * dy);
        if (b % wave_lane_kin::width == 0) faces_of_group(j);
        const face_cell& fcell = fc[b % wave_lane_kin::width];

        // face currents and the differences of current and depth across the cell
        const float u11 = s.node_u(i, j), u12 = s.node_u(i, j + 1), u21 = s.node_u(i + 1, j),
                    u22 = s.node_u(i + 1, j + 1);
        const float v11 = s.node_v(i, j), v12 = s.node_v(i, j + 1), v21 = s.node_v(i + 1, j),
                    v22 = s.node_v(i + 1, j + 1);
        const float d11 = s.node_depth(i, j), d12 = s.node_depth(i, j + 1), d21 = s.node_depth(i + 1, j),
                    d22 = s.node_depth(i + 1, j + 1);
        const float uL = (u11 + u12) / 2.0f, uR = (u21 + u22) / 2.0f;
        const float vlo = (v11 + v21) / 2.0f, vup = (v12 + v22) / 2.0f;
        const float dUi = uR - uL, dVj = vup - vlo;
        const float dVi = ((v21 + v22) - (v11 + v12)) / 2.0f;
        const float dUj = ((u12 + u22) - (u11 + u21)) / 2.0f;
        const float dHi = ((d21 + d22) - (d11 + d12)) / 2.0f;
        const float dHj = ((d12 + d22) - (d11 + d21)) / 2.0f;

        const wave_source_cell cell = wave_source_cell_setup(src, s, gr, o, j, b + 1);
        float Fth = 1.0f / dth;
        if (ig_scale)
            Fth *= std::tanh(5.0f * freq * cell.h_up * cell.h_up) *
                   std::tanh(std::sqrt(wave_grav * cell.h_up) / (cell.u + 0.01f));
        const bool inner = jstart < j && j < jend;
        const bool no_inflow = code >= 6 && code <= 9;  // structure cells
        // A wall ahead: the cell across the downstream face is dry land (a
        // structure's crest, which the waves may overtop, is not). The
        // corners of that face average the
        // wall's depth in and give a speed of much shallower water; waves
        // leaving at it would pile up in the cell (H up to (Cg / Cg_face)^(1/2)
        // times the incident). What crosses the face is what the wall takes
        // or sends back, so it leaves at the cell's own speed.
        const bool wall_ahead =
            i < gr.depth_wl.n1() && gr.cell_type(i + 1, j) == 0 && gr.depth_wl(i + 1, j) <= 0.01f;

        const wave_kin& kstill = fcell.kstill;
        const bool still = fcell.still;
        float tanh_still = -1.0f, sinh_still = -1.0f;  // of the shared kh_m, on first use

        for (int k = s.dir_first; k <= s.dir_last; ++k) {
            const int r = b * nb + (k - s.dir_first) + 1;
            float theta_k = static_cast<float>(k) * dth - half_pi_f;
            if (o.iview > 0) theta_k -= dth / 2.0f;

            // face speeds from the node speeds of bin k
            const float cg1 = s.node_cg(b + 1, 1, k), cg2 = s.node_cg(b + 1, 2, k);
            const float cg3 = s.node_cg(b + 2, 1, k), cg4 = s.node_cg(b + 2, 2, k);
            const float cp1 = s.node_c(b + 1, 1, k), cp2 = s.node_c(b + 1, 2, k);
            const float cp3 = s.node_c(b + 2, 1, k), cp4 = s.node_c(b + 2, 2, k);
            // kinematics at the two bin faces
            const float th_lo = s.dir_angle[k] - dth / 2.0f, th_hi = s.dir_angle[k] + dth / 2.0f;
            const wave_kin& klo = still ? kstill : face_lo[b % wave_lane_kin::width][k];
            const wave_kin& khi = still ? kstill : face_hi[b % wave_lane_kin::width][k];

            const float CgL = (cg1 + cg3) / 2.0f;
            const float CgR = wall_ahead ? (klo.cg + khi.cg) / 2.0f : (cg2 + cg4) / 2.0f;
            const float Cglo = (cg1 + cg2) / 2.0f, Cgup = (cg3 + cg4) / 2.0f;
            const float CpL = (cp1 + cp3) / 2.0f;
            const float CpR = wall_ahead ? (klo.cp + khi.cp) / 2.0f : (cp2 + cp4) / 2.0f;
            const float Cplo = (cp1 + cp2) / 2.0f, Cpup = (cp3 + cp4) / 2.0f;
            const float Plo = Cplo * Cglo, Pup = Cpup * Cgup, Pm = (Plo + Pup) / 2.0f;

            // fluxes per unit length across the four cell faces
            const float FL = (s.dir_cos[k] * CgL + uL) / dx;
            const float FR = (s.dir_cos[k] * CgR + uR) / dx;
            const float Glo = (s.dir_sin[k] * Cglo + vlo) / dy;
            const float Gup = (s.dir_sin[k] * Cgup + vup) / dy;
            // diffraction along the march
            const float Dx =
                ((CpL * CgL + CpR * CgR) / 2.0f / (dy * dy) + Pm / (dx * dx)) * 0.5f * Ad / sigma;

            // d sigma / dh = g k^2 / (2 cosh^2(kh) sigma_r)
            auto dsdh = [hf](const wave_kin& w) {
                const float ch = std::cosh(std::min(10.0f, hf * w.k));
                return 0.5f * wave_grav * w.k * w.k / (ch * ch * w.sigma_r);
            };
            wave_bin_kin bk;
            bk.cp_lo = Cplo;
            bk.cg_lo = Cglo;
            bk.k_m = (klo.k + khi.k) / 2.0f;
            bk.kh_m = (hf * klo.k + hf * khi.k) / 2.0f;
            bk.cg_m = (klo.cg + khi.cg) / 2.0f;
            bk.n = (klo.cg + khi.cg) / (klo.cp + khi.cp);
            if (still) {
                if (tanh_still < 0.0f) {
                    tanh_still = std::tanh(bk.kh_m);
                    sinh_still = std::sinh(std::fmin(5.0f, bk.kh_m));
                }
                bk.tanh_kh = tanh_still;
                bk.sinh_kh5 = sinh_still;
            }
            // directional diffraction
            const float Dth = bk.k_m * bk.cg_m * Ad / (dth * dth);

            // refraction speed at a bin face:
            // c_th = F_th {[dU_i sin2th/2 + dV_i sin^2] / dx - [dV_j sin2th/2 + dU_j cos^2] / dy
            //              + (dsigma/dh) / k [dH_i sin / dx - dH_j cos / dy]}
            auto cth = [&](float th, const wave_kin& w) {
                const float sn = std::sin(th), cs = std::cos(th), s2 = std::sin(2.0f * th) / 2.0f;
                return Fth * ((dUi * s2 + dVi * sn * sn) / dx - (dVj * s2 + dUj * cs * cs) / dy +
                              dsdh(w) / w.k * (dHi * sn / dx - dHj * cs / dy));
            };
            const float cth_lo = cth(th_lo, klo), cth_hi = cth(th_hi, khi);

            // sinks on the diagonal, the wind input S_w on the right-hand side
            // with the upwind action: on the diagonal (as a negative sink) it
            // would give N = N_up / (1 - S_w dx / Cg), which runs away as a
            // column's length nears Cg / S_w. The wind-sea target may raise
            // the upwind action.
            // Breaking at the rate D_b of the upwind height, held over the
            // time 1/R a bin stays in the cell (R its outflow rate), would
            // take N_up R / (R + D_b): below the height at which the formula
            // stops breaking where D_b > R [(H_up / H_on)^2 - 1]. Under a
            // wind the sea grows back and is cut again, column by column:
            // there the rate is bounded so that breaking ends at H_on.
            wave_source_cell cb = cell;
            if (cell.db > 0.0f && cx.wind_speed >= 0.1f) {
                const float out = std::max(0.0f, FR) + std::max(0.0f, Gup) + std::max(0.0f, -Glo) +
                                  std::max(0.0f, cth_hi) + std::max(0.0f, -cth_lo);
                cb.db = std::min(cell.db, out * s.break_room[static_cast<std::size_t>(j)]);
            }
            const wave_source_terms st = wave_source_bin_terms(src, cb, s, gr, o, k, code, bk);
            const float S = st.total + st.wind;
            const float Nup = s.col_action(j, k);

            float diag = S + std::max(0.0f, FR) + Dj * Pm + std::max(0.0f, Gup) + std::max(0.0f, -Glo) +
                         std::max(0.0f, cth_hi) + std::max(0.0f, -cth_lo) + 2.0f * Dth;
            if (inner) diag += Dx;
            sys.c(1, r) = diag;
            sys.l(1, r) = r;
            sys.c(2, r) = Dj * (Pm / 2.0f - Plo) - std::max(0.0f, Glo);
            sys.l(2, r) = r - nb;
            sys.c(3, r) = Dj * (Pm / 2.0f - Pup) + std::min(0.0f, Gup);
            sys.l(3, r) = r + nb;
            if (k > s.dir_first) {
                sys.c(4, r) = -std::max(0.0f, cth_lo) - Dth;
                sys.l(4, r) = r - 1;
            }
            if (k < s.dir_last) {
                sys.c(5, r) = std::min(0.0f, cth_hi) - Dth;
                sys.l(5, r) = r + 1;
            }
            // (F_L + S_w) N_up
            float rhs = (std::max(0.0f, FL) + st.wind) * Nup;
            if (inner) rhs += Dx * Nup;
            sys.b(r) = no_inflow ? 0.0f : rhs;

            // end rows by the end cell's code: the first cell's lower side,
            // then the last cell's upper side
            const float R = s.fref_on == 1 ? fref_coef_at(s.fref_cells, i, j) : 0.0f;
            if (b == 0) {
                switch (code) {
                    case 2:  // lateral grid boundary: zero gradient
                        sys.c(1, r) += sys.c(2, r);
                        sys.c(2, r) = 0.0f;
                        sys.l(2, r) = 0;
                        break;
                    case 9:
                        sys.b(r) = 0.0f;
                        [[fallthrough]];
                    case 3:
                        sys.c(2, r) = 0.0f;
                        sys.l(2, r) = 0;
                        break;
                    case 6:
                        sys.b(r) = 0.0f;
                        [[fallthrough]];
                    case 4:
                        reflect(sys, s, r, k, theta_k, R, fref_coef2_at(s.fref_cells, i, j), true);
                        break;
                    default:
                        break;
                }
            }
            if (j == jend) {
                switch (code) {
                    case 2:
                        sys.c(1, r) += sys.c(3, r);
                        sys.c(3, r) = 0.0f;
                        sys.l(3, r) = 0;
                        break;
                    case 9:
                        sys.b(r) = 0.0f;
                        [[fallthrough]];
                    case 3:
                        sys.c(3, r) = 0.0f;
                        sys.l(3, r) = 0;
                        break;
                    case 7:
                        sys.b(r) = 0.0f;
                        [[fallthrough]];
                    case 5:
                        reflect(sys, s, r, k, theta_k, R, fref_coef2_at(s.fref_cells, i, j), false);
                        break;
                    default:
                        break;
                }
            }
        }
    }
    return nunk;
}

}  // namespace qel
