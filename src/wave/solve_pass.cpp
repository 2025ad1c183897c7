// The solver sequence of a pass: the current at the cell corners, the
// wind-wave growth check that may inflate the incident spectrum, the record
// values the solver reads (boundary heights and directions, peak period,
// deep-water wave length, peak bin, reflection switches), the along-shore
// current rule, and the calls of the solver, or the second-pass shortcut
// that skips the march.
#include <algorithm>
#include <cmath>

#include "control/team_region.hpp"
#include "wave/wave_console.hpp"
#include "wave/wave_model.hpp"
#include "wave/wave_record_phases.hpp"

namespace qel {

namespace {

// Corner values Q of a cell field q: node (i, j) is the lower-left corner of
// cell (i, j); inner nodes the mean of their four cells, edge nodes of their
// two, corner nodes the corner cell's value.
void corners(const wave_array<float>& q, int ni, int nj, wave_array<float>& Q) {
    Q(1, 1) = q(1, 1);
    Q(1, nj + 1) = q(1, nj);
    for (int j = 2; j <= nj; ++j) Q(1, j) = (q(1, j - 1) + q(1, j)) / 2.0f;
    for (int i = 2; i <= ni; ++i) {
        Q(i, 1) = (q(i - 1, 1) + q(i, 1)) / 2.0f;
        Q(i, nj + 1) = (q(i - 1, nj) + q(i, nj)) / 2.0f;
    }
    each_cell(2, nj, loop_work{static_cast<long>(ni) * nj, work_kind::wave_cells}, [&](int j) {
        for (int i = 2; i <= ni; ++i)
            Q(i, j) = (q(i - 1, j - 1) + q(i, j - 1) + q(i - 1, j) + q(i, j)) / 4.0f;
    });
    Q(ni + 1, 1) = q(ni, 1);
    Q(ni + 1, nj + 1) = q(ni, nj);
    for (int j = 2; j <= nj; ++j) Q(ni + 1, j) = (q(ni, j - 1) + q(ni, j)) / 2.0f;
}

}  // namespace

void wave_corner_currents(wave_model& wm, int run_mode) {
    wave_solver_state& sv = wm.solver;
    const int ni = wm.grid.ni, nj = wm.grid.nj;
    // A coupled run's current is cornered too, so that the transport
    // velocities and the refraction by the current see it.
    if (run_mode == 3 || wm.opts.icur >= 1) {
        corners(sv.cell_u, ni, nj, sv.node_u);
        corners(sv.cell_v, ni, nj, sv.node_v);
    } else {
        sv.node_u.fill(0.0f);
        sv.node_v.fill(0.0f);
    }
}

void wave_growth_check(wave_model& wm) {
    wave_spectrum_in& s = wm.spc;
    wave_pass_data& p = wm.pass;
    const wave_grid& g = wm.grid;
    const float U = s.wind_speed;
    if (p.h0 > 0.01f && wm.opts.ibnd == 0 && U >= 5.0f) {
        // Hw = cos(theta_w - theta_m) |sin theta_w| U^1.5 / (17.8 sqrt(g fp))
        const float theta_w = s.wind_dir;
        const float theta_m = std::atan2(p.ey, p.ex);
        const float hw = std::cos(theta_w - theta_m) * std::fabs(std::sin(theta_w)) * std::pow(U, 1.5f) /
                         (17.8f * std::sqrt(wm.cst.g * s.peak_freq));
        if (hw > s.hs0) {
            wave_print(
                {wave_line("Max Windwave(m) =", hw, "m, wind speed =", U), "*** Inflat incident wave ***"});
            const float r = (hw / s.hs0) * (hw / s.hs0);
            for (float& v : s.spec.v) v *= r;
            s.hs0 = hw;
            // the boundary weight falls with the depth of the boundary row
            float dmax = g.depth_wl(1, 1);
            for (int j = 1; j <= g.nj; ++j) dmax = std::max(dmax, g.depth_wl(1, j));
            if (dmax > 0.0f)
                for (int j = 1; j <= g.nj; ++j)
                    s.bnd_weight[static_cast<std::size_t>(j)] *=
                        std::pow(std::fabs(g.depth_wl(1, j)) / dmax, 0.25f);
        }
    }
    p.h_factor = 4.0f;
    std::fill(p.h_bnd.begin(), p.h_bnd.end(), s.hs0);
    wave_print({" "});
}

void wave_solve_pass(wave_model& wm) {
    wave_spectrum_in& s = wm.spc;
    wave_pass_data& p = wm.pass;
    wave_grid& g = wm.grid;
    const wave_options& o = wm.opts;
    wave_run_state& st = wm.state;
    wave_solver_state& sv = wm.solver;

    wave_growth_check(wm);

    if (st.npass <= 1 || s.spec2_used) wave_print({"*** Completion of Reading Spectrum ***", " "});
    // The input water level stays: the setup of the pass has its own field.
    p.tp_rec = 1.0f / s.peak_freq;
    const float ts = p.tp_rec / 1.05f;
    wave_print({wave_line("TS(=TP/1.05)", ts), " "});
    p.l0_ts = 1.56f * ts * ts;

    const float U = s.wind_speed;
    const bool shortcut = st.npass == 2 && s.hs0 < 0.001f && (std::fabs(s.wind_dir) >= 2.1f || U < 0.1f);
    if (!shortcut) {
        // Along-shore current rule: on a steep enough beach a current along the
        // shore is turned offshore.
        if (s.hs0 >= 0.001f && g.imod == 0 && o.icur >= 1 && p.fric_max < 0.005f) {
            const float fp2 = s.peak_freq * s.peak_freq;
            for (int j = 1; j <= g.nj; ++j)
                for (int i = 1; i <= g.ni - 1; ++i) {
                    const float slope =
                        std::max(0.02f, (g.depth_wl(i, j) - g.depth_wl(i + 1, j)) / g.dx_c(i, 1));
                    if (s.hs0 * fp2 / (slope * slope) < 20.0f &&
                        std::fabs(sv.cell_v(i, j)) > std::fabs(sv.cell_u(i, j))) {
                        sv.cell_u(i, j) = -std::fabs(sv.cell_v(i, j));
                        sv.node_u(i, j) = -std::fabs(sv.node_v(i, j));
                    }
                }
        }
        // The bin nearest the peak frequency (ties keep the lower bin).
        p.fp_bin = 1;
        float best = 1.0f;
        for (int f = 1; f <= s.nfc; ++f) {
            const float dist = std::fabs(s.freqs_rec[static_cast<std::size_t>(f)] - s.peak_freq);
            if (dist < best) {
                best = dist;
                p.fp_bin = f;
            }
        }
    }
    p.ni_sol = p.ni_node - 1;
    p.nj_sol = p.nj_node - 1;
    st.fref_on = o.iark > 0 ? 1 : 0;
    st.bref_on = o.iarkr > 0 ? 1 : 0;
    for (int j = 1; j <= g.nj; ++j) p.dir_bnd[static_cast<std::size_t>(j)] = s.main_dir_rad;

    if (shortcut) {
        // Nothing comes in and the wind blows away from the grid.
        for (auto* a : {&sv.fields.march_height, &sv.fields.wave_period, &sv.fields.wave_dir}) a->fill(0.0f);
        wave_solver_calls(wm, false);
    } else {
        wave_solver_calls(wm, true);
    }
    ++wm.calls.solver;
}

}  // namespace qel
