#include "steering/setwave.hpp"

#include <cmath>
#include <string>

#include "control/fixed_format.hpp"
#include "control/messages.hpp"
#include "control/team_region.hpp"
#include "steering/steer_coef.hpp"
#include "steering/steer_team.hpp"

namespace qel {

namespace {

constexpr float no_data = -999.0f;
constexpr float one_over_g = 0.101936795f;  // 1/9.81: the level from the pressure p = g eta
constexpr float deg2rad = 0.017453292f;

// A level in free form, without leading blanks.
std::string level_text(float v) {
    const std::string s = free_number(v);
    const auto k = s.find_first_not_of(' ');
    return k == std::string::npos ? s : s.substr(k);
}

void fit(wave_array<float>& a, int ni, int nj) {
    if (a.n1() != ni || a.n2() != nj) a.allocate(ni, nj, no_data);
}

}  // namespace

void setwave(const run_control& rc, const steer_ctrl& sc, const grid_geom& g, const flow_state& fs,
             float hdry, bool sed_on, const vec1<float>& zb_start, wave_wgrid& wg, wave_forcing& wf,
             wave_coupling& cpl, std::ostream& out) {
    out << "\n Starting flow-to-wave interpolation\n";
    const int ni = sc.wave_ni, nj = sc.wave_nj;
    const std::size_t nw = static_cast<std::size_t>(ni) * static_cast<std::size_t>(nj);
    const std::size_t nt = static_cast<std::size_t>(g.ncells_total);

    // the bed: with sediment transport on only (depth0_wg holds the start depth)
    const bool bed_on = sed_on && wg.depth0_wg.size() == nw;
    const int bed = bed_on && (rc.bed_method == 1 || rc.bed_method == 2) ? rc.bed_method : 0;
    const bool start = zb_start.size() >= nt;
    // the level and the current: their method lines
    switch (rc.wse_method) {
        case 0:
            diag_message("   wse(wave_time,wave_grid) = 0.0 m");
            break;
        case 1:
            diag_message("   wse(wave_time,wave_grid) = wse(flow_time,flow_grid)");
            break;
        case 2:
            diag_message("   wse(wave_time,wave_grid) = tide(wave_time) = " + level_text(sc.tide_wave) +
                         " m");
            break;
        default:
            diag_message("   wse(wave_time,wave_grid) = wse(flow_time,flow_grid)",
                         "            + tide(wave_time) - tide(flow_time)",
                         "   tide(flow_time) = " + level_text(sc.tide_flow) +
                             " tide(wave_time) = " + level_text(sc.tide_wave) + " m");
            break;
    }
    if (rc.vel_method == 0) diag_message("   vel(wave_time,wave_grid)=0.0");
    if (rc.vel_method == 1) diag_message("   vel(wave_time,wave_grid)=vel(flow_time,flow_grid)");
    const float shift = rc.wse_method == 1 ? 0.0f : sc.tide_wave - sc.tide_flow;
    const float tide = sc.tide_wave;
    const bool stokes = fs.us.size() >= nt && fs.vs.size() >= nt;
    // turned into the wave grid's axes by theta = grid_angle - azimuth
    const float th = (g.grid_angle - sc.wave_azimuth) * deg2rad;
    const float ct = std::cos(th), st = std::sin(th);

    for (wave_array<float>* a : {&cpl.cpl_depth, &cpl.cpl_wl, &cpl.cpl_u, &cpl.cpl_v}) fit(*a, ni, nj);
    const intp_coef& set = wg.coef_flwav;
    const int width = set.width;
    const int* wet = fs.iwet.data();
    const float* mark = wf.wet_mark.data();
    const float* p = fs.p.data();
    const float* u = fs.u.data();
    const float* v = fs.v.data();
    const float* us = stokes ? fs.us.data() : nullptr;
    const float* vs = stokes ? fs.vs.data() : nullptr;
    const float* zb = g.zb.data();
    const float* zb0 = start ? zb_start.data() : nullptr;
    const float* dep0 = wg.depth0_wg.data();
    float* cov = wg.coverage.data();
    float* dep = wg.depth_wg.data();
    float* wse = wg.wse_wg.data();
    float* uw = wg.u_wg.data();
    float* vw = wg.v_wg.data();
    float* htot = wg.htot_wg.data();
    float* cd = cpl.cpl_depth.data();
    float* cw = cpl.cpl_wl.data();
    float* cu = cpl.cpl_u.data();
    float* cv = cpl.cpl_v.data();
    const bool couple_bed = rc.bed_method > 0 && bed_on;

    // One pass over the wave cells: each reads its table entry once and
    // takes every field from the same wet flow cells.
    steer_each_wave_cell(ni, nj, [&](int i, int j) {
        const std::size_t t = static_cast<std::size_t>(i - 1) + static_cast<std::size_t>(ni) * (j - 1);
        const int* e = set.idx.data() + t * static_cast<std::size_t>(width + 1);
        const float* ew = set.wt.data() + t * static_cast<std::size_t>(width);
        const int m = e[0];
        // the source values of flow cell c: wet mark, bed, level, current
        const auto bed_of = [&](std::size_t c) {
            return bed == 1 ? -zb[c] : zb0 != nullptr ? zb0[c] - zb[c] : 0.0f;
        };
        // interpolated: f = sum w_k phi(s_k) / sum w_k over the wet sources (no
        // value where their weights sum to 1e-6 or less); extrapolated: the
        // nearest source with its taper weight w; -1: out of the table's reach
        float fm = 1.0f, fb = no_data, fp = no_data, fu = no_data, fv = no_data;
        float w = 0.0f;
        bool counts = false;
        if (m >= 1) {
            const int mm = std::min(m, width);
            float s = 0.0f, am = 0.0f, ab = 0.0f, ap = 0.0f, au = 0.0f, av = 0.0f;
            for (int k = 1; k <= mm; ++k) {
                const std::size_t c = static_cast<std::size_t>(e[k] - 1);
                if (wet[c] != 1) continue;
                const float wk = ew[k - 1];
                s += wk;
                am += wk * mark[c];
                if (bed != 0) ab += wk * bed_of(c);
                ap += wk * p[c];
                au += wk * (u[c] - (us != nullptr ? us[c] : 0.0f));
                av += wk * (v[c] - (vs != nullptr ? vs[c] : 0.0f));
            }
            if (s > 1e-6f) {
                fm = am / s;
                fb = ab / s;
                fp = ap / s;
                fu = au / s;
                fv = av / s;
            } else {
                fm = no_data;
            }
        } else if (m == 0) {
            const std::size_t c = static_cast<std::size_t>(e[1] - 1);
            counts = wet[c] == 1;
            w = ew[0];
            if (counts) {
                fb = bed != 0 ? bed_of(c) : 0.0f;
                fp = p[c];
                fu = u[c] - (us != nullptr ? us[c] : 0.0f);
                fv = v[c] - (vs != nullptr ? vs[c] : 0.0f);
            }
        }
        const bool reached = m >= 0;

        // coverage: the mean wet mark of the wet flow cells around the cell
        // (1 where extrapolated or out of reach)
        cov[t] = fm;

        // bed 1: h = -zb of the flow cells, an extrapolated cell blending its
        // start depth by the taper; bed 2: h = h0 + (zb_start - zb)
        if (bed == 1) {
            float d = dep0[t];
            if (m >= 1) d = fb;
            if (m == 0) d = counts ? (1.0f - w) * d + w * fb : no_data;
            dep[t] = d == no_data ? dep0[t] : d;
        } else if (bed == 2) {
            float d = 0.0f;
            if (m >= 1) d = fb;
            if (m == 0) d = counts ? w * fb : no_data;
            dep[t] = (d == no_data ? 0.0f : d) + dep0[t];
        }

        // water level: eta = p / g (+ tide(wave_time) - tide(flow_time)); no
        // value makes the cell dry
        if (rc.wse_method == 0) {
            wse[t] = 0.0f;
        } else if (rc.wse_method == 2) {
            wse[t] = tide;
        } else if (reached) {
            const float lv = m >= 1 ? fp : counts ? fp : no_data;
            if (lv == no_data)
                cov[t] = no_data;
            else
                wse[t] = lv * one_over_g + shift;
        }

        // current: u - us, v - vs of the flow, turned into the wave grid's axes
        //   u' = cos(theta) u - sin(theta) v,  v' = sin(theta) u + cos(theta) v
        if (rc.vel_method == 0) {
            uw[t] = vw[t] = 0.0f;
        } else if (rc.vel_method == 1 && reached) {
            const float a = m >= 1 ? fu : counts ? w * fu : no_data;
            const float b = m >= 1 ? fv : counts ? w * fv : no_data;
            if (a == no_data || b == no_data) {
                cov[t] = no_data;
            } else {
                uw[t] = ct * a - st * b;
                vw[t] = st * a + ct * b;
            }
        }

        // dry rule and hand-over to the wave model
        if (hdry > dep[t] + wse[t] || cov[t] < 0.001f) {
            cov[t] = 0.0f;
            wse[t] = uw[t] = vw[t] = 0.0f;
            htot[t] = 1.0e-5f;
        } else {
            htot[t] = dep[t] + wse[t];
        }
        cu[t] = uw[t];
        cv[t] = vw[t];
        cw[t] = wse[t];
        if (couple_bed && cov[t] > 0.95f) cd[t] = dep[t];
    });
    out << " Flow-to-wave interpolation complete\n\n";
}

}  // namespace qel
