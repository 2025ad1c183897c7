// The solver sequence of a pass: the current at the cell corners, the
// wind-wave growth check that may inflate the incident spectrum, the record
// values the solver reads (boundary heights and directions, peak period,
// deep-water wave length, peak bin, reflection switches), the along-shore
// current rule, and the calls of the solver, or the second-pass shortcut
// that skips the march.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>

#include "control/math_constants.hpp"
#include "control/messages.hpp"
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

// Significant height Hm0 of a fetch-limited wind sea, wind U over the fetch
// F of water of depth d (the growth curve of Young and Verhagen, 1996, which
// tends to JONSWAP's Hm0 = 1.6e-3 U sqrt(F / g) in deep water):
//   g^2 E / U^4 = 3.64e-3 [tanh A tanh(B / tanh A)]^1.74,  Hm0 = 4 sqrt(E),
//   A = 0.493 (g d / U^2)^0.75,  B = 3.13e-3 (g F / U^2)^0.57
float fetch_limited_height(float U, float d, float F, float g) {
    if (!(U > 0.0f) || !(d > 0.0f) || !(F > 0.0f)) return 0.0f;
    const float u2 = U * U;
    const float tA = std::tanh(0.493f * std::pow(g * d / u2, 0.75f));
    const float B = 3.13e-3f * std::pow(g * F / u2, 0.57f);
    const float eps = 3.64e-3f * std::pow(tA * std::tanh(B / tA), 1.74f);
    return 4.0f * std::sqrt(eps) * u2 / g;
}

// Mean depth of the wet cells of the boundary column (0 when none is wet).
float boundary_depth(const wave_grid& g) {
    double sum = 0.0;
    int n = 0;
    for (int j = 1; j <= g.nj; ++j)
        if (g.depth_wl(1, j) > 0.0f) {
            sum += g.depth_wl(1, j);
            ++n;
        }
    return n > 0 ? static_cast<float>(sum / n) : 0.0f;
}

// Length of the grid along the march, the sum of the cell sizes along i.
float grid_length(const wave_grid& g) {
    double w = 0.0;
    for (int i = 1; i <= g.ni; ++i) w += g.dx_c(i, 1);
    return static_cast<float>(w);
}

// Width of the grid across the march, the sum of the cell sizes along j.
float grid_width(const wave_grid& g) {
    double w = 0.0;
    for (int j = 1; j <= g.nj; ++j) w += g.dy_c(j, 1);
    return static_cast<float>(w);
}

// The wind's direction in the input grid's frame, degrees in (-180, 180],
// from its direction theta_w (radians) on the grid of the pass.
float input_frame_direction(const wave_model& wm, float theta_w) {
    float th = theta_w / deg2rad_f + (wm.grid.imod == 1   ? 90.0f
                                      : wm.grid.imod == 3 ? -90.0f
                                      : wm.grid.imod == 2 ? 180.0f
                                                          : 0.0f);
    while (th > 180.0f) th -= 360.0f;
    while (th <= -180.0f) th += 360.0f;
    return th;
}

// A record's wind that blows across the march or against it: the march
// grows a wind sea along i only, over the fetch along i, and holds only the
// waves that travel into the grid across column 1. Named once per record
// (the first pass of a record of two passes), with the direction in the
// input grid's frame.
void wind_direction_warning(const wave_model& wm, float U, float theta_w) {
    const int npass = wm.state.npass;
    if (U < 0.1f || npass == 2) return;
    float th = theta_w / deg2rad_f;  // computational frame, degrees
    while (th > 180.0f) th -= 360.0f;
    while (th <= -180.0f) th += 360.0f;
    const bool across = std::fabs(th) > 45.0f && std::fabs(th) < 135.0f;
    const bool against = std::fabs(th) >= 135.0f && npass == 0;
    if (!across && !against) return;
    const float th_in = input_frame_direction(wm, theta_w);
    char dir[96];
    std::snprintf(dir, sizeof dir, "towards %.1f deg from the grid's I axis", static_cast<double>(th_in));
    const bool file = wm.cycles.wind_on;
    const std::string whose = file ? "the wind of its wind file" : "its wind";
    if (across) {
        char l2[200];
        std::snprintf(l2, sizeof l2,
                      "  The march grows the sea of a wind across it along the march (%.0f m), not over its "
                      "fetch across the grid (%.0f m): its growth there is not fetch-limited",
                      static_cast<double>(grid_length(wm.grid)), static_cast<double>(grid_width(wm.grid)));
        diag_record_warning(wave_record_name(wm), "a record's wind blows across the march",
                            whose + " blows across the march, " + dir, l2,
                            "  Turn the grid to march downwind (option iprp 2; incident waves that do not "
                            "travel into the turned grid are dropped) or give a grid whose I axis lies along "
                            "the wind");
    } else {
        diag_record_warning(wave_record_name(wm), "a record's wind blows against the march",
                            whose + " blows against the march, " + dir,
                            "  The grid holds only waves that travel into it across its seaward column: "
                            "this wind raises no sea in the march",
                            "  Turn the grid to march downwind (option iprp 2, which drops the record's "
                            "incident waves) or compute the opposite half plane too (option iview 1)");
    }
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
        float hw = std::cos(theta_w - theta_m) * std::fabs(std::sin(theta_w)) * std::pow(U, 1.5f) /
                   (17.8f * std::sqrt(wm.cst.g * s.peak_freq));
        // A wind across the grid grows its sea over the grid's width along
        // the wind, F = width / |sin theta_w|: Hw is held to the fetch-limited
        // height of that fetch in the boundary column's mean depth (a wind
        // file's record speed is the mean of its cells' speeds).
        const float sin_w = std::fabs(std::sin(theta_w));
        const float fetch = sin_w > 0.0f ? grid_width(g) / sin_w : 0.0f;
        const float hw_own = hw;
        const float held = fetch > 0.0f ? fetch_limited_height(U, boundary_depth(g), fetch, wm.cst.g) : 0.0f;
        if (hw > 0.0f && sin_w > 0.0f) hw = std::fmin(hw, held);
        if (hw > s.hs0) {
            // The console names the sea the check brings in: a wind a few
            // degrees off the march raises the seaward column's sea several
            // times over.
            if (wm.state.npass != 2) {
                char l1[160], l2[320];
                std::snprintf(l1, sizeof l1,
                              "the wind-wave growth check raises its incident sea from %.3f m to %.3f m",
                              static_cast<double>(s.hs0), static_cast<double>(hw));
                const double th_in = input_frame_direction(wm, theta_w);
                if (hw_own <= held)
                    std::snprintf(
                        l2, sizeof l2,
                        "  Its wind of %.1f m/s blows towards %.1f deg from the grid's I axis: the "
                        "check's height Hw, below Young and Verhagen's %.3f m over the grid's width "
                        "along the wind (%.0f m)",
                        static_cast<double>(U), th_in, static_cast<double>(held), static_cast<double>(fetch));
                else
                    std::snprintf(
                        l2, sizeof l2,
                        "  Its wind of %.1f m/s blows towards %.1f deg from the grid's I axis: Young and "
                        "Verhagen's sea over the grid's width along the wind (%.0f m), below the "
                        "check's height Hw",
                        static_cast<double>(U), th_in, static_cast<double>(fetch));
                diag_record_warning(wave_record_name(wm), "the wind-wave growth check raises a record's sea",
                                    l1, l2);
            }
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
    wind_direction_warning(wm, U, s.wind_dir);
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
