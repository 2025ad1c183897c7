#include "sediment/bed_slope.hpp"

#include <cmath>

#include "control/nan_minmax.hpp"
#include "sediment/sed_formulas.hpp"
#include "sediment/sed_team.hpp"

namespace qel {

namespace {

constexpr float still_speed = 1.0e-4f;  // no slope correction at or below this speed (m/s)

// f(i, U, Ss) for every active cell faster than still_speed, with the
// slope along the flow Ss = (dzb/dx u + dzb/dy v)/U.
template <class F>
void each_moving_cell(const sed_flow_env& e, F&& f) {
    const grid_geom& g = e.g;
    const flow_state& fs = e.fs;
    sed_each_cell(g.ncells, [&](int i) {
        const float u = fs.uv(i);
        if (!(u > still_speed)) return;
        f(i, u, (g.dzbx(i) * fs.u(i) + g.dzby(i) * fs.v(i)) / u);
    });
}

}  // namespace

void bedslopecor_dey(const sed_flow_env& e, const sed_params& sp, sed_state& ss) {
    const float a = sp.repose_angle;  // tangent of the angle of repose
    const grid_geom& g = e.g;
    const flow_state& fs = e.fs;
    each_moving_cell(e, [&](int i, float u, float s_along) {
        const float s_across = (fs.u(i) * g.dzby(i) - fs.v(i) * g.dzbx(i)) / u;
        // f = (1 + Ss/a)^0.75 (1 - |St|/a)^0.37, each base at least 0
        const float f = dey_slope_factor(max_bound(s_along, -a), min_bound(std::fabs(s_across), a), a);
        for (int k = 1; k <= sp.nsed; ++k)
            ss.varsigma(i, k) = max_bound(min_bound(ss.varsigma(i, k) * f, sp.hidexp_max), sp.hidexp_min);
    });
}

void bedslopecor_bailard(const sed_flow_env& e, const sed_params& sp, sed_state& ss) {
    each_moving_cell(e, [&](int i, float, float s_along) {
        // bed load times (1 - cb Ss), at least 0
        const float fb = max_bound(1.0f - sp.slope_bl_coef * s_along, 0.0f);
        const float ub = e.fr.uelwc(i);
        for (int k = 1; k <= sp.nsed; ++k) {
            const float c = ss.CtstarP(i, k);
            if (!(c >= 1.0e-5f)) continue;
            const float r = ss.rsk(i, k);
            // Cs = (1 - ub cs Ss/ws) rsk C*, Ct = (1 - rsk)(1 - cb Ss) C* + Cs
            const float fs_ = max_bound(1.0f - ub * sp.slope_susp_coef * s_along / ss.wsfall(k), 0.0f);
            const float cs = fs_ * r * c;
            const float ct = (1.0f - r) * fb * c + cs;
            ss.CtstarP(i, k) = ct;
            ss.rsk(i, k) = cs / max_bound(ct, 1.0e-6f);
        }
    });
}

void bedslope(const sed_flow_env& e, const interp_state& ip, const sed_params& sp, sed_state& ss,
              mat1<float>& acoef) {
    const grid_geom& g = e.g;
    const flow_state& fs = e.fs;
    const int n = g.ncells;
    const float coef = sp.slope_diff_coef;
    sed_cell_team(n, [&] {
        for (int k = 1; k <= sp.nsed; ++k) {
            // qb = h U (1 - rsk) Ctk
            team_cells(
                n, [&](int i) { ss.qbk(i, k) = fs.h(i) * fs.uv(i) * (1.0f - ss.rsk(i, k)) * ss.Ctk(i, k); });

            // a_f = wet_i wet_nb ds/dn / ((1 - w)/qb_i + w/qb_nb), formed by the face's owner;
            // nothing crosses a face to a ghost cell (open boundary or wall) or an edge
            team_cells(n, [&](int i) {
                const float qi = ss.qbk(i, k);
                for (int j = 1; j <= g.nface_own(i); ++j) {
                    const int m = g.face_own(j, i);
                    const int nb = g.cell2cell(m, i);
                    if (nb < 1 || nb > n) {
                        acoef(m, i) = 0.0f;
                        if (nb >= 1) acoef(g.cell2cell_back(m, i), nb) = 0.0f;
                        continue;
                    }
                    const float qn = ss.qbk(nb, k);
                    float q = 0.0f;
                    if (qi > 1.0e-10f && qn > 1.0e-10f) {
                        const float w = ip.fintp(m, i);
                        q = 1.0f / ((1.0f - w) / qi + w / qn);
                    }
                    const float c = static_cast<float>(fs.iwet(i) * fs.iwet(nb)) * g.dsxy(m, i) * q;
                    acoef(m, i) = c;
                    acoef(g.cell2cell_back(m, i), nb) = c;
                }
            });

            // A cell on its hard bottom gives nothing to lower neighbours
            team_once([&] {
                for (std::size_t j = 1; j <= ss.hb_cells.size(); ++j) {
                    const int a = ss.hb_cells(static_cast<std::ptrdiff_t>(j));
                    if (!(g.zb(a) <= ss.hb_zb(a))) continue;
                    for (int m = 1; m <= g.ncface(a); ++m) {
                        const int nb = g.cell2cell(m, a);
                        if (nb < 1 || nb > n) continue;  // carries nothing already
                        if (g.zb(nb) <= ss.hb_zb(nb) || g.zb(nb) < g.zb(a)) {
                            acoef(m, a) = 0.0f;
                            acoef(g.cell2cell_back(m, a), nb) = 0.0f;
                        }
                    }
                }
            });

            // Sb = c sum_f a_f (zb1_nb - zb1_i) / A_i
            team_cells(n, [&](int i) {
                float s = 0.0f;
                for (int m = 1; m <= g.ncface(i); ++m) {
                    const int nb = g.cell2cell(m, i);
                    if (nb >= 1 && nb <= n) s += acoef(m, i) * (ss.zb1(nb) - ss.zb1(i));
                }
                ss.Sb(i, k) = coef * s / g.areap(i);
            });
        }
    });
}

}  // namespace qel
