#include "steering/getwave.hpp"

#include <algorithm>
#include <cmath>

#include "control/fixed_format.hpp"
#include "control/team_region.hpp"
#include "control/time_calendar.hpp"
#include "numerics/series_utils.hpp"
#include "steering/smooth_wavegrid.hpp"
#include "steering/steer_coef.hpp"
#include "steering/steer_team.hpp"
#include "steering/wave_massflux.hpp"
#include "wave/wave_orient.hpp"

namespace qel {

namespace {

constexpr float deg2rad = 0.017453292f;

// The copy for one orientation: wave cell (i, j) takes computational cell
// (a, b) = orient_cell(imod, i, j); the forcing from the computational axes
// to the input grid's.
template <int imod>
void copy_turned(const wave_fields& f, float rhow, wave_wgrid& wg) {
    const int ni = static_cast<int>(wg.whgt_wg.size1()), nj = static_cast<int>(wg.whgt_wg.size2());
    steer_each_wave_cell(ni, nj, [&](int i, int j) {
        int a = 0, b = 0;
        orient_cell(imod, ni, nj, i, j, a, b);
        float fx = 0.0f, fy = 0.0f;
        input_vector(imod, f.rs_grad_x(a, b), f.rs_grad_y(a, b), fx, fy);
        wg.wavestrx_wg(i, j) = fx;
        wg.wavestry_wg(i, j) = fy;
        wg.whgt_wg(i, j) = f.wave_height(a, b);
        wg.wper_wg(i, j) = std::fmax(f.wave_period(a, b), 1.0f);
        const int brk = f.break_flag(a, b);
        wg.wbrkind_wg(i, j) = static_cast<float>(std::max(brk, 0));
        wg.wdiss_wg(i, j) = -(f.break_diss(a, b) * rhow * static_cast<float>(brk));
        // (cos D, sin D): the wave model's write step has already turned the
        // direction D back to the input grid's i axis
        const float d = f.wave_dir(a, b) * deg2rad;
        wg.wunitx_wg(i, j) = std::cos(d);
        wg.wunity_wg(i, j) = std::sin(d);
    });
}

}  // namespace

std::vector<std::string> wave_index_lines(int wave_index) {
    std::vector<std::string> lines{"  Wave index = " + format_i(wave_index, 10)};
    if (wave_index > 10000000) {
        const stamp_date d = parse_datetime(wave_index);
        std::string s = "  Wave date = " + format_i(d.year, 4);
        for (int v : {d.month, d.day, d.hour, d.minute, d.second}) s += " " + format_i(v, 2);
        lines.push_back(s);
    }
    return lines;
}

void getwave_copy(const wave_fields& f, int imod, float rhow, wave_wgrid& wg) {
    switch (imod) {
        case 1:
            copy_turned<1>(f, rhow, wg);
            break;
        case 2:
            copy_turned<2>(f, rhow, wg);
            break;
        case 3:
            copy_turned<3>(f, rhow, wg);
            break;
        default:
            copy_turned<0>(f, rhow, wg);
            break;
    }
}

void getwave(const grid_geom& g, const hydro_params& hp, steer_ctrl& sc, const wave_model& wm,
             roller_ctrl& rc, const roller_output_ref& rout, wave_wgrid& wg, wave_forcing& wf,
             std::ostream& out) {
    const int imod = wm.grid.imod;
    out << " Starting wave-to-flow interpolation\n";
    out << "  imod=" << format_i(imod, 3) << '\n';
    sc.steer_wave_index = wm.state.wave_index;
    for (const std::string& l : wave_index_lines(sc.steer_wave_index)) out << l << '\n';

    const int ni = sc.wave_ni, nj = sc.wave_nj;
    // 1. the wave model's results on the wave grid, in its input axes
    getwave_copy(wm.solver.fields, imod, hp.rhow, wg);

    // 2. the momentum flux of the wave mass flux
    if (hp.wave_flux) wave_massflux_wgrid(hp.rhow, rc.rol_dx2, rc.rol_dy2, wg);

    // 3. breaking indicator: none where the dissipation is at most brk_diss_min
    const float dmin = sc.brk_diss_min;
    steer_each_wave_cell(ni, nj, [&](int i, int j) {
        if (wg.wdiss_wg(i, j) <= dmin) wg.wbrkind_wg(i, j) = 0.0f;
    });
    // ... then dry cells count as breaking and the indicator is smoothed
    for (int pass = 1; pass <= sc.nsmooth_break; ++pass) {
        steer_each_wave_cell(ni, nj, [&](int i, int j) {
            if (wg.htot_wg(i, j) <= hp.hdry) wg.wbrkind_wg(i, j) = 1.0f;
        });
        smooth_wavegrid_scal(wg.wbrkind_wg, 1, 0, wg.htot_wg, hp.hdry, wg.wave_smooth);
    }
    smooth_wavegrid_scal(wg.wdiss_wg, sc.nsmooth_diss, 0, wg.htot_wg, hp.hdry, wg.wave_smooth);
    smooth_wavegrid_vec(wg.wavestrx_wg, wg.wavestry_wg, sc.nsmooth_stress, wg.wave_smooth);
    // the forcing fades out with the indicator
    steer_each_wave_cell(ni, nj, [&](int i, int j) {
        wg.wavestrx_wg(i, j) *= wg.wbrkind_wg(i, j);
        wg.wavestry_wg(i, j) *= wg.wbrkind_wg(i, j);
    });
    smooth_wavegrid_scal(wg.wper_wg, sc.nsmooth_period, 0, wg.htot_wg, hp.hdry, wg.wave_smooth);

    // 4. the surface roller: its dissipation and force join the wave fields
    if (rc.roller_on && !rc.rol_e.empty()) rol_solve(rc, sc, hp.hdry, hp.rhow, wg, rout);

    // 5. to the flow cells
    wave2flow_vec(wf, wg, wg.wavestrx_wg, wg.wavestry_wg, wf.wavestrx_w2, wf.wavestry_w2);
    wave2flow_scal(wf, wg, wg.whgt_wg, wf.whgt_w2);
    wave2flow_scal(wf, wg, wg.wper_wg, wf.wper_w2);
    wave2flow_vec(wf, wg, wg.wunitx_wg, wg.wunity_wg, wf.wunitx_w2, wf.wunity_w2);
    wave2flow_scal(wf, wg, wg.wbrkind_wg, wf.wbrkind_w2);
    wave2flow_scal(wf, wg, wg.wdiss_wg, wf.wdiss_w2);
    const int n = g.ncells;
    team_region(steer_team(static_cast<std::size_t>(n)), [&] {
#pragma omp for schedule(static)
        for (int c = 1; c <= n; ++c) {
            wf.whgt_w2(c) = std::fmax(wf.whgt_w2(c), 0.0f);
            wf.wbrkind_w2(c) = std::fmax(wf.wbrkind_w2(c), 0.0f);
            wf.wper_w2(c) = std::fmax(wf.wper_w2(c), 1.0f);
        }
    });
    // wave grid axes to flow grid axes
    const float theta = g.grid_angle - sc.wave_azimuth;
    const int nt = g.ncells_total;
    rotate_vector(nt, theta, wf.wavestrx_w2, wf.wavestry_w2);
    rotate_vector(nt, theta, wf.wunitx_w2, wf.wunity_w2);
    out << " Wave-to-flow interpolation complete\n";
}

}  // namespace qel
