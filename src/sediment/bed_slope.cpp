#include "sediment/bed_slope.hpp"

#include <algorithm>
#include <cmath>

#include "control/nan_minmax.hpp"
#include "control/team_region.hpp"
#include "sediment/sed_formulas.hpp"

namespace qel {

namespace {

constexpr float still_speed = 1.0e-4f;  // no slope correction at or below this speed (m/s)

// The stage of f(i, U, Ss) at every active cell faster than still_speed,
// with the slope along the flow Ss = (dzb/dx u + dzb/dy v)/U.
template <class F>
sed_cell_stage moving_cells(const sed_flow_env& e, F f) {
    return sed_stage_of([&e, f](int i) {
        const float u = e.fs.uv(i);
        if (!(u > still_speed)) return;
        f(i, u, (e.g.dzbx(i) * e.fs.u(i) + e.g.dzby(i) * e.fs.v(i)) / u);
    });
}

}  // namespace

sed_cell_stage dey_stage(const sed_flow_env& e, const sed_params& sp, sed_state& ss) {
    return moving_cells(e, [&e, &sp, &ss](int i, float u, float s_along) {
        const float a = sp.repose_angle;  // tangent of the angle of repose
        const float s_across = (e.fs.u(i) * e.g.dzby(i) - e.fs.v(i) * e.g.dzbx(i)) / u;
        // f = (1 + Ss/a)^0.75 (1 - |St|/a)^0.37, each base at least 0
        const float f = dey_slope_factor(max_bound(s_along, -a), min_bound(std::fabs(s_across), a), a);
        for (int k = 1; k <= sp.nsed; ++k)
            ss.varsigma(i, k) = max_bound(min_bound(ss.varsigma(i, k) * f, sp.hidexp_max), sp.hidexp_min);
    });
}

void bedslopecor_dey(const sed_flow_env& e, const sed_params& sp, sed_state& ss) {
    sed_run_stages(e.g.ncells, dey_stage(e, sp, ss));
}

sed_cell_stage bailard_stage(const sed_flow_env& e, const sed_params& sp, sed_state& ss) {
    return moving_cells(e, [&e, &sp, &ss](int i, float, float s_along) {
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

void bedslopecor_bailard(const sed_flow_env& e, const sed_params& sp, sed_state& ss) {
    sed_run_stages(e.g.ncells, bailard_stage(e, sp, ss));
}

void bedslope(const sed_flow_env& e, const interp_state& ip, const sed_params& sp, sed_state& ss,
              mat1<float>& acoef) {
    const grid_geom& g = e.g;
    const flow_state& fs = e.fs;
    const int n = g.ncells;
    const int nsed = sp.nsed;
    const float coef = sp.slope_diff_coef;
    const auto interior = [n](int c) { return c >= 1 && c <= n; };
    // Hard-bottom cells (listed, ascending) whose bed has reached the hard bottom
    const bool hb_on = ss.hb_cells.size() > 0;
    const int* hb_first = hb_on ? &ss.hb_cells(1) : nullptr;
    const int* hb_last = hb_on ? hb_first + ss.hb_cells.size() : nullptr;
    const auto at_hb = [&](int c) { return g.zb(c) <= ss.hb_zb(c); };
    const auto exposed = [&](int c) { return at_hb(c) && std::binary_search(hb_first, hb_last, c); };
    const bool fixed_on = ss.bed_fixed.size() >= static_cast<std::size_t>(g.ncells_total);
    // Whether cell i owns its face m
    const auto owns = [&g](int i, int m) {
        for (int j = 1; j <= g.nface_own(i); ++j)
            if (g.face_own(j, i) == m) return true;
        return false;
    };

    team_region(team_size(n, work_kind::heavy_cells), [&] {
        // qb = h U (1 - rsk) Ctk
        team_for(1, n, [&](int i) {
            const float hu = fs.h(i) * fs.uv(i);
            for (int k = 1; k <= nsed; ++k) ss.qbk(i, k) = bedload_rate(hu, ss.rsk(i, k), ss.Ctk(i, k));
        });
        // Sb = c sum_f a_f (zb1_nb - zb1_i) / A_i, every class, with
        // a_f = wet_i wet_nb ds/dn / ((1 - w)/qb_own + w/qb_other) as the
        // face's owner forms it (w, ds/dn of the owner's side), so that both
        // cells of a face take the same a_f. Nothing crosses a face to a
        // ghost cell (open boundary or wall) or an edge, nor from a cell on
        // its hard bottom to a lower neighbour or one also on its hard bottom,
        // nor to or from a cell whose bed a structure holds fixed (a gate's
        // or weir's, bed_fixed). acoef keeps the last class's coefficients.
        team_for_nowait(1, n, [&](int i) {
            constexpr int kb = 8;  // classes per sweep over the faces
            const bool ex_i = hb_on && exposed(i);
            for (int k0 = 1; k0 <= nsed; k0 += kb) {
                const int k1 = std::min(k0 + kb - 1, nsed);
                float s[kb] = {};
                for (int m = 1; m <= g.ncface(i); ++m) {
                    const int nb = g.cell2cell(m, i);
                    if (!interior(nb)) {
                        if (k1 == nsed) {
                            acoef(m, i) = 0.0f;
                            if (nb >= 1) acoef(g.cell2cell_back(m, i), nb) = 0.0f;
                        }
                        continue;
                    }
                    const bool own = owns(i, m);
                    const int o = own ? i : nb;  // owner
                    const int p = own ? nb : i;  // the other cell
                    const int mo = own ? m : g.cell2cell_back(m, i);
                    bool closed = fixed_on && (ss.bed_fixed(i) != 0 || ss.bed_fixed(nb) != 0);
                    if (hb_on && !closed) {
                        closed = (ex_i && (at_hb(nb) || g.zb(nb) < g.zb(i))) ||
                                 (at_hb(nb) && (at_hb(i) || g.zb(i) < g.zb(nb)) && exposed(nb));
                    }
                    const float w = ip.fintp(mo, o);
                    const float wet_ds = static_cast<float>(fs.iwet(o) * fs.iwet(p)) * g.dsxy(mo, o);
                    const float dz = ss.zb1(nb) - ss.zb1(i);
                    float c = 0.0f;
                    for (int k = k0; k <= k1; ++k) {
                        const float qo = ss.qbk(o, k), qp = ss.qbk(p, k);
                        float q = 0.0f;
                        if (qo > 1.0e-10f && qp > 1.0e-10f) q = 1.0f / ((1.0f - w) / qo + w / qp);
                        c = closed ? 0.0f : wet_ds * q;
                        s[k - k0] += c * dz;
                    }
                    if (k1 == nsed) acoef(m, i) = c;
                }
                for (int k = k0; k <= k1; ++k) ss.Sb(i, k) = coef * s[k - k0] / g.areap(i);
            }
        });
    });
}

}  // namespace qel
