#include "steering/getwave.hpp"

#include <algorithm>
#include <cmath>

#include "control/fixed_format.hpp"
#include "control/math_constants.hpp"
#include "control/team_region.hpp"
#include "control/time_calendar.hpp"
#include "steering/smooth_wavegrid.hpp"
#include "steering/steer_coef.hpp"
#include "steering/wave_massflux.hpp"
#include "wave/wave_orient.hpp"

namespace qel {

namespace {

// The copy for one orientation: wave cell (i, j) takes computational cell
// (a, b) = orient_cell(imod, i, j); the forcing from the computational axes
// to the input grid's. With the threshold, the breaking indicator is 0
// where the dissipation is at most dmin.
template <int imod, bool threshold>
void copy_turned(const wave_fields& f, float rhow, float dmin, wave_wgrid& wg) {
    const int ni = static_cast<int>(wg.whgt_wg.size1()), nj = static_cast<int>(wg.whgt_wg.size2());
    each_cell(1, nj, loop_work{static_cast<long>(ni) * nj, work_kind::heavy_cells}, [&](int j) {
        for (int i = 1; i <= ni; ++i) {
            int a = 0, b = 0;
            orient_cell(imod, ni, nj, i, j, a, b);
            float fx = 0.0f, fy = 0.0f;
            input_vector(imod, f.rs_grad_x(a, b), f.rs_grad_y(a, b), fx, fy);
            wg.wavestrx_wg(i, j) = fx;
            wg.wavestry_wg(i, j) = fy;
            wg.whgt_wg(i, j) = f.wave_height(a, b);
            wg.wper_wg(i, j) = std::fmax(f.wave_period(a, b), 1.0f);
            const int brk = f.break_flag(a, b);
            const float diss = -(f.break_diss(a, b) * rhow * static_cast<float>(brk));
            wg.wbrkind_wg(i, j) = threshold && diss <= dmin ? 0.0f : static_cast<float>(std::max(brk, 0));
            wg.wdiss_wg(i, j) = diss;
            // (cos D, sin D): the wave model's write step has already turned the
            // direction D back to the input grid's i axis
            const float d = f.wave_dir(a, b) * deg2rad_f;
            wg.wunitx_wg(i, j) = std::cos(d);
            wg.wunity_wg(i, j) = std::sin(d);
        }
    });
}

template <bool threshold>
void copy_record(const wave_fields& f, int imod, float rhow, float dmin, wave_wgrid& wg) {
    switch (imod) {
        case 1:
            copy_turned<1, threshold>(f, rhow, dmin, wg);
            break;
        case 2:
            copy_turned<2, threshold>(f, rhow, dmin, wg);
            break;
        case 3:
            copy_turned<3, threshold>(f, rhow, dmin, wg);
            break;
        default:
            copy_turned<0, threshold>(f, rhow, dmin, wg);
            break;
    }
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
    copy_record<false>(f, imod, rhow, 0.0f, wg);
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
    // 1. the wave model's results on the wave grid, in its input axes, and
    // the breaking indicator: none where the dissipation is at most
    // brk_diss_min (the mass flux of step 2 changes neither)
    copy_record<true>(wm.solver.fields, imod, hp.rhow, sc.brk_diss_min, wg);

    // 2. the momentum flux of the wave mass flux
    if (hp.wave_flux) wave_massflux_wgrid(hp.rhow, rc.rol_dx2, rc.rol_dy2, wg);

    // 3. the smoothing, every field by its own pass count in one sweep per
    // pass: the indicator with the dry cells counting as breaking before
    // each pass, the dissipation, both forcing components and the period
    const wave_smooth_job jobs[] = {{&wg.wbrkind_wg, sc.nsmooth_break, wave_smooth_kind::dry_as_one},
                                    {&wg.wdiss_wg, sc.nsmooth_diss, wave_smooth_kind::all},
                                    {&wg.wavestrx_wg, sc.nsmooth_stress, wave_smooth_kind::all},
                                    {&wg.wavestry_wg, sc.nsmooth_stress, wave_smooth_kind::all},
                                    {&wg.wper_wg, sc.nsmooth_period, wave_smooth_kind::all}};
    static_assert(sizeof(jobs) / sizeof(jobs[0]) == getwave_smoothed_fields);
    smooth_wavegrid_jobs(jobs, wg.htot_wg, hp.hdry, wg.wave_smooth);
    // the forcing fades out with the indicator
    each_cell(1, nj, loop_work{static_cast<long>(ni) * nj, work_kind::heavy_cells}, [&](int j) {
        for (int i = 1; i <= ni; ++i) {
            wg.wavestrx_wg(i, j) *= wg.wbrkind_wg(i, j);
            wg.wavestry_wg(i, j) *= wg.wbrkind_wg(i, j);
        }
    });

    // 4. the surface roller: its dissipation and force join the wave fields
    if (rc.roller_on && !rc.rol_e.empty()) rol_solve(rc, sc, hp.hdry, hp.rhow, wg, rout);

    // 5. to the flow cells, all eight fields in one pass over the table;
    // floors on the active cells, and the vectors from the wave grid's axes
    // to the flow grid's by theta = grid_angle - wave_azimuth:
    //   u' = cos(theta) u + sin(theta) v,  v' = cos(theta) v - sin(theta) u
    const mat1<float>* const from[8] = {&wg.wavestrx_wg, &wg.wavestry_wg, &wg.whgt_wg,    &wg.wper_wg,
                                        &wg.wunitx_wg,   &wg.wunity_wg,   &wg.wbrkind_wg, &wg.wdiss_wg};
    vec1<float>* const to[8] = {&wf.wavestrx_w2, &wf.wavestry_w2, &wf.whgt_w2,    &wf.wper_w2,
                                &wf.wunitx_w2,   &wf.wunity_w2,   &wf.wbrkind_w2, &wf.wdiss_w2};
    const int n = g.ncells;
    const float theta = g.grid_angle - sc.wave_azimuth;
    const bool turn = std::fabs(theta) >= 1.0e-4f;
    const float ct = std::cos(theta * deg2rad_f), st = std::sin(theta * deg2rad_f);
    float* sx = wf.wavestrx_w2.data();
    float* sy = wf.wavestry_w2.data();
    float* ex = wf.wunitx_w2.data();
    float* ey = wf.wunity_w2.data();
    float* hgt = wf.whgt_w2.data();
    float* brk = wf.wbrkind_w2.data();
    float* per = wf.wper_w2.data();
    wave2flow_fields<8>(wf, from, to, [&](int c) {
        const std::size_t k = static_cast<std::size_t>(c - 1);
        if (c <= n) {
            hgt[k] = std::fmax(hgt[k], 0.0f);
            brk[k] = std::fmax(brk[k], 0.0f);
            per[k] = std::fmax(per[k], 1.0f);
        }
        if (turn) {
            const float x = sx[k], y = sy[k];
            sx[k] = ct * x + st * y;
            sy[k] = ct * y - st * x;
            const float a = ex[k], b = ey[k];
            ex[k] = ct * a + st * b;
            ey[k] = ct * b - st * a;
        }
    });
    out << " Wave-to-flow interpolation complete\n";
}

}  // namespace qel
