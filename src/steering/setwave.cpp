#include "steering/setwave.hpp"

#include <cmath>
#include <string>

#include "control/fixed_format.hpp"
#include "control/gravity.hpp"
#include "control/math_constants.hpp"
#include "control/messages.hpp"
#include "control/team_region.hpp"
#include "steering/steer_coef.hpp"

namespace qel {

namespace {

constexpr float no_data = -999.0f;

// A level in free form, without leading blanks.
std::string level_text(float v) {
    const std::string s = free_number(v);
    const auto k = s.find_first_not_of(' ');
    return k == std::string::npos ? s : s.substr(k);
}

void fit(wave_array<float>& a, int ni, int nj) {
    if (a.n1() != ni || a.n2() != nj) a.allocate(ni, nj, no_data);
}

// The flow-to-wave pass over the wave cells: every field taken from the
// same wet flow cells through one read of each cell's table entry.
struct flow_to_wave_cells {
    // the table
    const int* idx;
    const float* wt;
    int width;
    // the flow cells: wet flags and the fields
    const int* wet;
    const float* mark;
    const float* p;
    const float* u;
    const float* v;
    const float* us;  // nullptr without the wave transport velocity
    const float* vs;
    const float* zb;
    const float* zb0;    // nullptr without a start bed
    const char* covers;  // per wave cell: 1 where a flow cell covers it (nullptr: every cell)
    // the methods: bed 0 (none), 1 or 2; level 0..3; current 0, 1 or another
    int bed, wse_method, vel_method;
    float shift, tide, ct, st, hdry;
    bool couple_bed;
    // the wave cells
    const float* dep0;
    float* cov;
    float* dep;
    float* wse;
    float* uw;
    float* vw;
    float* htot;
    float* cd;
    float* cw;
    float* cu;
    float* cv;

    float bed_of(std::size_t c) const { return bed == 1 ? -zb[c] : zb0 != nullptr ? zb0[c] - zb[c] : 0.0f; }
    float u_of(std::size_t c) const { return u[c] - (us != nullptr ? us[c] : 0.0f); }
    float v_of(std::size_t c) const { return v[c] - (vs != nullptr ? vs[c] : 0.0f); }

    // wave cell t (0-based, i fastest)
    [[gnu::always_inline]] void cell(std::size_t t) const {
        const int* e = idx + t * static_cast<std::size_t>(width + 1);
        const float* ew = wt + t * static_cast<std::size_t>(width);
        const int m = e[0];
        // interpolated (m >= 1): f = sum w_k f(s_k) / sum w_k over the wet
        // sources, no value where their weights sum to 1e-6 or less;
        // extrapolated (m = 0, outside the flow grid): the nearest source
        // with its taper weight w, its level at any distance and its current
        // tapered, w u; m = -1: out of the table's reach
        float fm = 1.0f, fb = no_data, fp = no_data, fu = no_data, fv = no_data;
        float w = 0.0f;
        bool counts = false;
        if (m >= 1) {
            const int mm = std::min(m, width);
            float s = 0.0f, am = 0.0f, ap = 0.0f, au = 0.0f, av = 0.0f;
            // the bed of every source, wet or dry
            float sb = 0.0f, ab = 0.0f;
            for (int k = 1; k <= mm; ++k) {
                const std::size_t c = static_cast<std::size_t>(e[k] - 1);
                const float wk = ew[k - 1];
                if (bed != 0) {
                    sb += wk;
                    ab += wk * bed_of(c);
                }
                if (wet[c] != 1) continue;
                s += wk;
                am += wk * mark[c];
                ap += wk * p[c];
                au += wk * u_of(c);
                av += wk * v_of(c);
            }
            if (sb > 1e-6f) fb = ab / sb;
            if (s > 1e-6f) {
                fm = am / s;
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
                fp = p[c];
                fu = u_of(c);
                fv = v_of(c);
            }
        }
        const bool reached = m >= 0;

        // coverage: the mean wet mark of the wet flow cells around the cell
        // (1 where extrapolated or out of reach)
        cov[t] = fm;

        // One rule on every grid kind: a wave cell whose centre a flow cell
        // covers takes the flow's bed, interpolated over its sources wet or
        // dry, bed 1: h = -zb, bed 2: h = h0 + (zb_start - zb); a wave cell
        // outside the flow grid keeps its own bed h0.
        const bool takes_bed = m >= 1 && (covers == nullptr || covers[t] != 0) && fb != no_data;
        if (bed == 1)
            dep[t] = takes_bed ? fb : dep0[t];
        else if (bed == 2)
            dep[t] = dep0[t] + (takes_bed ? fb : 0.0f);

        // water level: eta = p / g (+ tide(wave_time) - tide(flow_time)); no
        // value makes the cell dry
        if (wse_method == 0) {
            wse[t] = 0.0f;
        } else if (wse_method == 2) {
            wse[t] = tide;
        } else if (reached) {
            const float lv = m >= 1 ? fp : counts ? fp : no_data;
            if (lv == no_data)
                cov[t] = no_data;
            else
                wse[t] = lv * flow_grav_inv + shift;
        }

        // current: u - us, v - vs of the flow, turned into the wave grid's axes
        //   u' = cos(theta) u - sin(theta) v,  v' = sin(theta) u + cos(theta) v
        if (vel_method == 0) {
            uw[t] = vw[t] = 0.0f;
        } else if (vel_method == 1 && reached) {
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
        if (couple_bed && takes_bed) cd[t] = dep[t];
    }
};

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
    const bool stokes = fs.us.size() >= nt && fs.vs.size() >= nt;
    // turned into the wave grid's axes by theta = grid_angle - azimuth
    const float th = (g.grid_angle - sc.wave_azimuth) * deg2rad_f;
    for (wave_array<float>* a : {&cpl.cpl_depth, &cpl.cpl_wl, &cpl.cpl_u, &cpl.cpl_v}) fit(*a, ni, nj);

    const flow_to_wave_cells all{wg.coef_flwav.idx.data(),
                                 wg.coef_flwav.wt.data(),
                                 wg.coef_flwav.width,
                                 fs.iwet.data(),
                                 wf.wet_mark.data(),
                                 fs.p.data(),
                                 fs.u.data(),
                                 fs.v.data(),
                                 stokes ? fs.us.data() : nullptr,
                                 stokes ? fs.vs.data() : nullptr,
                                 g.zb.data(),
                                 zb_start.size() >= nt ? zb_start.data() : nullptr,
                                 wg.flow_covers.size() == nw ? wg.flow_covers.data() : nullptr,
                                 bed,
                                 rc.wse_method,
                                 rc.vel_method,
                                 rc.wse_method == 1 ? 0.0f : sc.tide_wave - sc.tide_flow,
                                 sc.tide_wave,
                                 std::cos(th),
                                 std::sin(th),
                                 hdry,
                                 rc.bed_method > 0 && bed_on,
                                 wg.depth0_wg.data(),
                                 wg.coverage.data(),
                                 wg.depth_wg.data(),
                                 wg.wse_wg.data(),
                                 wg.u_wg.data(),
                                 wg.v_wg.data(),
                                 wg.htot_wg.data(),
                                 cpl.cpl_depth.data(),
                                 cpl.cpl_wl.data(),
                                 cpl.cpl_u.data(),
                                 cpl.cpl_v.data()};
    // each thread works on its own copy of the pointers, kept in registers
    each_cell(0L, static_cast<long>(nw) - 1, work_kind::heavy_cells,
              [all](long t) { all.cell(static_cast<std::size_t>(t)); });
    out << " Flow-to-wave interpolation complete\n\n";
}

}  // namespace qel
