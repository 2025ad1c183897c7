#include "steering/setwave.hpp"

#include <cmath>
#include <string>

#include "control/fixed_format.hpp"
#include "control/gravity.hpp"
#include "control/messages.hpp"
#include "control/team_region.hpp"
#include "steering/steer_coef.hpp"
#include "steering/steer_team.hpp"

namespace qel {

namespace {

constexpr float no_data = -999.0f;
constexpr float deg2rad = 0.017453292f;

// f(t) for t = 0..n-1 as one statically shared loop.
template <class F>
void each_cell(std::size_t n, F&& f) {
    const long nn = static_cast<long>(n);
    team_region(steer_team(n), [&] {
#pragma omp for schedule(static)
        for (long t = 0; t < nn; ++t) f(static_cast<std::size_t>(t));
    });
}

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

void setwave(const run_control& rc, const steer_ctrl& sc, const grid_geom& g, const flow_state& fs, float hdry,
             bool sed_on, const vec1<float>& zb_start, wave_wgrid& wg, wave_forcing& wf, wave_coupling& cpl,
             std::ostream& out) {
    out << "\n Starting flow-to-wave interpolation\n";
    const int ni = sc.wave_ni, nj = sc.wave_nj;
    const std::size_t nw = static_cast<std::size_t>(ni) * static_cast<std::size_t>(nj);
    const std::size_t nt = static_cast<std::size_t>(g.ncells_total);
    float* cov = wg.coverage.data();
    float* dep = wg.depth_wg.data();
    float* wse = wg.wse_wg.data();
    float* uw = wg.u_wg.data();
    float* vw = wg.v_wg.data();
    const float* wu = wg.work_u.data();
    const float* wv = wg.work_v.data();
    // a wave cell out of the table's reach (code -1) keeps what it was last handed
    const auto reached = [&](std::size_t t) { return wg.coef_flwav.intp_idx(0, static_cast<int>(t) + 1) >= 0; };

    // Coverage: the mean wet mark of the wet flow cells around a wave cell
    each_cell(nw, [&](std::size_t t) { cov[t] = 1.0f; });
    flow2wave_scal(wg, fs.iwet, wf.wet_mark, wg.coverage, 0);

    // Bed: with sediment transport on only (depth0_wg holds the start depth)
    const bool bed_on = sed_on && wg.depth0_wg.size() == nw;
    const float* dep0 = wg.depth0_wg.data();
    if (bed_on && rc.bed_method == 1) {
        // h = -zb of the flow cells; an extrapolated cell blends its start depth by the taper
        each_cell(nw, [&](std::size_t t) { dep[t] = dep0[t]; });
        each_cell(nt, [&](std::size_t c) { wg.flow_work.data()[c] = -g.zb.data()[c]; });
        flow2wave_scal(wg, fs.iwet, wg.flow_work, wg.depth_wg, 2);
        each_cell(nw, [&](std::size_t t) {
            if (dep[t] == no_data) dep[t] = dep0[t];
        });
    } else if (bed_on && rc.bed_method == 2) {
        // h = h0(wave grid) + (zb_start - zb)(flow grid)
        const bool start = zb_start.size() >= nt;
        each_cell(nw, [&](std::size_t t) { dep[t] = 0.0f; });
        each_cell(nt, [&](std::size_t c) {
            wg.flow_work.data()[c] = start ? zb_start.data()[c] - g.zb.data()[c] : 0.0f;
        });
        flow2wave_scal(wg, fs.iwet, wg.flow_work, wg.depth_wg, 1);
        each_cell(nw, [&](std::size_t t) { dep[t] = (dep[t] == no_data ? 0.0f : dep[t]) + dep0[t]; });
    }

    // Water level
    const auto from_flow = [&](float shift) {
        // eta = p / g (+ tide(wave_time) - tide(flow_time)); no value makes the cell dry
        flow2wave_scal(wg, fs.iwet, fs.p, wg.work_u, 3);
        each_cell(nw, [&](std::size_t t) {
            if (!reached(t)) return;
            if (wu[t] == no_data)
                cov[t] = no_data;
            else
                wse[t] = wu[t] * flow_grav_inv + shift;
        });
    };
    switch (rc.wse_method) {
        case 0:
            diag_message("   wse(wave_time,wave_grid) = 0.0 m");
            each_cell(nw, [&](std::size_t t) { wse[t] = 0.0f; });
            break;
        case 1:
            diag_message("   wse(wave_time,wave_grid) = wse(flow_time,flow_grid)");
            from_flow(0.0f);
            break;
        case 2: {
            diag_message("   wse(wave_time,wave_grid) = tide(wave_time) = " + level_text(sc.tide_wave) + " m");
            const float tide = sc.tide_wave;
            each_cell(nw, [&](std::size_t t) { wse[t] = tide; });
            break;
        }
        default:
            diag_message("   wse(wave_time,wave_grid) = wse(flow_time,flow_grid)",
                         "            + tide(wave_time) - tide(flow_time)",
                         "   tide(flow_time) = " + level_text(sc.tide_flow) +
                             " tide(wave_time) = " + level_text(sc.tide_wave) + " m");
            from_flow(sc.tide_wave - sc.tide_flow);
            break;
    }

    // Current
    if (rc.vel_method == 0) {
        diag_message("   vel(wave_time,wave_grid)=0.0");
        each_cell(nw, [&](std::size_t t) { uw[t] = vw[t] = 0.0f; });
    } else if (rc.vel_method == 1) {
        diag_message("   vel(wave_time,wave_grid)=vel(flow_time,flow_grid)");
        // the current less the wave transport velocity: u - us, v - vs
        const bool stokes = fs.us.size() >= nt && fs.vs.size() >= nt;
        each_cell(nt, [&](std::size_t c) {
            wf.u_to_wave.data()[c] = fs.u.data()[c] - (stokes ? fs.us.data()[c] : 0.0f);
            wf.v_to_wave.data()[c] = fs.v.data()[c] - (stokes ? fs.vs.data()[c] : 0.0f);
        });
        flow2wave_vec(wg, fs.iwet, wf.u_to_wave, wf.v_to_wave, wg.work_u, wg.work_v, 1);
        // turned into the wave grid's axes by theta = grid_angle - azimuth:
        //   u' = cos(theta) u - sin(theta) v,  v' = sin(theta) u + cos(theta) v
        const float th = (g.grid_angle - sc.wave_azimuth) * deg2rad;
        const float c = std::cos(th), s = std::sin(th);
        each_cell(nw, [&](std::size_t t) {
            if (!reached(t)) return;
            if (wu[t] == no_data || wv[t] == no_data) {
                cov[t] = no_data;
                return;
            }
            uw[t] = c * wu[t] - s * wv[t];
            vw[t] = s * wu[t] + c * wv[t];
        });
    }

    // Dry rule and hand-over to the wave model
    for (wave_array<float>* a : {&cpl.cpl_depth, &cpl.cpl_wl, &cpl.cpl_u, &cpl.cpl_v}) fit(*a, ni, nj);
    float* htot = wg.htot_wg.data();
    float* cd = cpl.cpl_depth.data();
    float* cw = cpl.cpl_wl.data();
    float* cu = cpl.cpl_u.data();
    float* cv = cpl.cpl_v.data();
    const bool couple_bed = rc.bed_method > 0 && bed_on;
    each_cell(nw, [&](std::size_t t) {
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
