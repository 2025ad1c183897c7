// What the driver hands to the solver for a pass, and the calls of the
// solver: the boundary spectrum, the march and the radiation-stress setup.
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <string>

#include "control/fixed_format.hpp"
#include "control/messages.hpp"
#include "wave/boundary_spectrum.hpp"
#include "wave/wave_march.hpp"
#include "wave/wave_model.hpp"
#include "wave/wave_orient.hpp"
#include "wave/wave_record_phases.hpp"

namespace qel {

// The record a warning of the pass names (wave_record_phases.hpp).
std::string wave_record_name(const wave_model& wm) {
    const wave_spectrum_in& s = wm.spc;
    const int place = wm.opts.ibnd >= 1 ? s.nest_done : s.plain_read;
    char id[32];
    std::snprintf(id, sizeof id, "%.0f", s.rec_id);
    std::string name = "Spectrum record " + std::to_string(place) + " (id " + id + ")";
    if (!wm.cpl.cpl_depth.empty())
        name = "Wave run " + std::to_string(wm.cpl.wave_rec) + ", s" + name.substr(1);
    if (wm.state.npass >= 1) name += ", pass " + std::to_string(wm.state.npass);
    return name;
}

namespace {

// The limits the growth of the wind sea reached in the march, and the cells
// and frequencies where the current blocked the waves, each named in one
// warning per pass; the cells as the input grid numbers them.
void report_blocking(const wave_model& wm) {
    const wave_solver_state& sv = wm.solver;
    // the limits the wind sea's growth reached (each kind of warning is
    // recalled once at the end of the run, however many records give it)
    const std::string held = "the growth of the wind sea was held at the model's limits";
    if (sv.growth_held_column > 0 || sv.growth_held_height > 0)
        diag_record_warning(
            wave_record_name(wm), held, held,
            "  The action of a cell at most 1 + tanh(h/5)/2 times the upwind cell's per 300 m: " +
                std::to_string(sv.growth_held_column) + " cells",
            "  The height at most 1.5 times the upwind cell's per 300 m (then sqrt 2 times it): " +
                std::to_string(sv.growth_held_height) + " cells");
    if (sv.blocked_cells.empty()) return;
    const wave_grid& g = wm.grid;
    const bool odd = g.imod == 1 || g.imod == 3;
    const int ni_in = odd ? g.nj : g.ni, nj_in = odd ? g.ni : g.nj;
    std::vector<float> freqs = sv.blocked_freqs;
    std::sort(freqs.begin(), freqs.end());
    std::string fl = "  Frequencies (Hz):";
    for (float f : freqs) fl += " " + free_number(f);
    constexpr std::size_t shown = 20;
    std::string cl = "  Cells (I, J):";
    for (std::size_t n = 0; n < sv.blocked_cells.size() && n < shown; ++n) {
        int I = 0, J = 0;
        input_cell(g.imod, ni_in, nj_in, sv.blocked_cells[n].first, sv.blocked_cells[n].second, I, J);
        cl += " (" + std::to_string(I) + ", " + std::to_string(J) + ")";
    }
    if (sv.blocked_cells.size() > shown)
        cl += " and " + std::to_string(sv.blocked_cells.size() - shown) + " more";
    diag_record_warning(wave_record_name(wm),
                        "the current blocks the waves (Cg + U <= 0); their energy stops there",
                        "the current blocks the waves (Cg + U <= 0) in " +
                            std::to_string(sv.blocked_cells.size()) + " cells; their energy stops there",
                        fl, cl);
}

}  // namespace

void wave_solver_inputs(wave_model& wm) {
    wave_solver_state& sv = wm.solver;
    const wave_spectrum_in& s = wm.spc;
    const wave_pass_data& p = wm.pass;
    const wave_grid& g = wm.grid;
    const wave_run_state& st = wm.state;

    // Bins of the reduced spectrum.
    sv.nf = s.nfc;
    sv.dir_first = s.ndc1;
    sv.dir_last = s.ndc;
    sv.dth = s.dtheta;
    for (int f = 1; f <= s.nfc; ++f) {
        sv.freq_bin[static_cast<std::size_t>(f)] = s.freqs_rec[static_cast<std::size_t>(f)];
        sv.freq_width[static_cast<std::size_t>(f)] = s.df[static_cast<std::size_t>(f)];
    }
    for (int k = 1; k <= spec_nd_max; ++k) {
        const auto kk = static_cast<std::size_t>(k);
        sv.dir_angle[kk] = s.theta[kk];
        sv.dir_cos[kk] = s.theta_cos[kk];
        sv.dir_sin[kk] = s.theta_sin[kk];
        sv.wind_spread[kk] = p.wind_spread[kk];
    }

    // Record values.
    sv.peak_period = p.tp_rec;
    sv.deep_wlen = p.l0_ts;
    sv.peak_bin = p.fp_bin;
    sv.peak_dir = s.main_dir_rad;
    sv.hs_in = s.hs0;
    sv.wind_peak = p.omega_c;
    sv.fast_mode = s.fast_mode;
    sv.prop_mode = st.iprp_rec;
    sv.wind_field_on = wm.cycles.wind_on ? 1 : 0;
    sv.struct_met = 0;
    sv.fref_on = st.fref_on;
    sv.bref_on = st.bref_on;
    const int nb = std::min<int>(static_cast<int>(sv.bnd_weight.size()) - 1, g.nj);
    for (int j = 1; j <= nb; ++j) {
        const auto jj = static_cast<std::size_t>(j);
        sv.bnd_weight[jj] = s.bnd_weight[jj];
        sv.nest_shift[jj] = s.bnd_dir_shift[jj];
        sv.inc_height[jj] = p.h_bnd[jj];
    }
    // Run-up coefficients are computed anew by the march: 1.0 every row.
    std::fill(sv.runup_coef.begin(), sv.runup_coef.end(), 1.0f);
    // Columns from the first whose depth varies along j; column minima are
    // already in place (grid conditioning).
    for (int i = 1; i <= g.ni; ++i)
        sv.col_depthvar[static_cast<std::size_t>(i)] = p.col_mark_a[static_cast<std::size_t>(i)];
}

void wave_solver_calls(wave_model& wm, bool march) {
    using clock = std::chrono::steady_clock;
    wave_solver_inputs(wm);
    if (march) {
        const auto t0 = clock::now();
        wave_bnd_spectrum(wm.solver, wm.opts.ibnd, wm.grid.dx_c(1, 1), wm.spc.spec.v.data(), spec_nd_max);
        wave_march_call(wm);
        wm.calls.march_secs += std::chrono::duration<double>(clock::now() - t0).count();
    }
    if (wm.opts.irs > 0) {
        const auto t0 = clock::now();
        wave_setup_call(wm);
        wm.calls.forcing_secs += std::chrono::duration<double>(clock::now() - t0).count();
    }
}

void wave_march_call(wave_model& wm) {
    const wave_grid& g = wm.grid;
    const struct_cells& sc = wm.structs;
    const wave_pass_data& p = wm.pass;
    march_record& r = wm.march_rec;
    r.npass = wm.state.npass;
    r.wind_speed = wm.spc.wind_speed;
    r.wind_dir = wm.spc.wind_dir;  // radians after the reduction
    r.water_level = wm.spc.water_level;
    r.first_struct_col = p.first_struct_col;
    r.block_cells = p.block_on == 1;
    // The structure, run-up and overtopping lists in the input orientation.
    r.structs.clear();
    for (const auto& f : sc.features) r.structs.push_back({f.i, f.j, 1, f.depth});
    for (const auto& b : sc.breakwaters) r.structs.push_back({b.i, b.j, b.type, b.value});
    for (const auto& m : sc.mounds) r.structs.push_back({m.i, m.j, m.type, m.crest});
    r.runup.clear();
    for (const auto& u : sc.runup) r.runup.push_back({u.i, u.j, -g.depth_in(u.i, u.j)});
    r.overtop.clear();
    for (std::size_t k = 0; k < sc.mounds.size(); ++k) {
        const auto& m = sc.mounds[k];
        r.overtop.push_back({m.i, m.j, m.type, p.mound_depth[k], p.mound_slope_flag[k]});
    }
    ++wm.calls.march;
    wave_propagate(wm.solver, wm.grid, wm.opts, r, wm.march_wk, wm.pass.deep_col);
    report_blocking(wm);
}

void wave_setup_call(wave_model& wm) {
    ++wm.calls.forcing;
    wave_setup(wm.solver, wm.grid, wm.opts, wm.state.npass, wm.forcing_wk);
}

}  // namespace qel
