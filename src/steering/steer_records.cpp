#include "steering/steer_records.hpp"

#include <algorithm>
#include <string>
#include <tuple>

#include "control/team_region.hpp"
#include "control/text_utils.hpp"

namespace qel {

namespace {

// Every value of a steering array written once, v, by the threads of the
// steering loops: the pages of the arrays each cycle writes are faulted in
// here, at set-up, and not in the first cycle (a page fault costs tens of
// microseconds on a virtual machine, whatever the number of threads).
void touch(float* p, std::size_t n, float v) {
    each_cell(0L, static_cast<long>(n) - 1, work_kind::heavy_cells, [&](long t) { p[t] = v; });
}

void assign_touched(vec1<float>& a, std::size_t n, float v) {
    a.assign(n, v);
    touch(a.data(), n, v);
}

void resize_touched(mat1<float>& a, std::size_t ni, std::size_t nj, float v) {
    a.resize(ni, nj, v);
    touch(a.data(), a.size(), v);
}

}  // namespace

void steer_alloc_flow(const grid_geom& g, float hdry, wave_forcing& wf) {
    const auto nt = static_cast<std::size_t>(g.ncells_total);
    for (vec1<float>* a : {&wf.whgt, &wf.whgt_w1, &wf.whgt_w2}) assign_touched(*a, nt, 0.0f);
    for (vec1<float>* a : {&wf.wper, &wf.wper_w1, &wf.wper_w2}) assign_touched(*a, nt, 1.0f);
    assign_touched(wf.wang, nt, 0.0f);
    for (vec1<float>* a :
         {&wf.wbrkind, &wf.wbrkind_w1, &wf.wbrkind_w2, &wf.wdiss, &wf.wdiss_w1, &wf.wdiss_w2})
        assign_touched(*a, nt, 0.0f);
    assign_touched(wf.wlen, nt, 1.0f);
    for (vec1<float>* a : {&wf.worb, &wf.worbrep, &wf.wavestrx, &wf.wavestry, &wf.wavestrx_w1,
                           &wf.wavestry_w1, &wf.wavestrx_w2, &wf.wavestry_w2})
        assign_touched(*a, nt, 0.0f);
    wf.coef_wavfl.allocate(g.ncells_total);
    for (vec1<float>* a :
         {&wf.wunitx, &wf.wunitx_w1, &wf.wunitx_w2, &wf.wunity, &wf.wunity_w1, &wf.wunity_w2})
        assign_touched(*a, nt, 0.0f);
    // no longer written: the flow-to-wave transfer takes u - us, v - vs as it goes
    for (vec1<float>* a : {&wf.u_to_wave, &wf.v_to_wave}) a->assign(nt, 0.0f);
    // wet since the last wave run: the active cells whose still-water depth -zb exceeds hdry
    assign_touched(wf.wet_mark, nt, 0.0f);
    for (int i = 1; i <= g.ncells; ++i)
        if (-g.zb(i) > hdry) wf.wet_mark(i) = 1.0f;
    assign_touched(wf.rol_energy, nt, 0.0f);
}

void steer_alloc_wave(const steer_ctrl& sc, wave_wgrid& wg) {
    const auto ni = static_cast<std::size_t>(sc.wave_ni), nj = static_cast<std::size_t>(sc.wave_nj);
    wg.xc_wg.assign(ni, 0.0f);
    wg.yc_wg.assign(nj, 0.0f);
    wg.dx_wg.assign(ni, 0.0f);
    wg.dy_wg.assign(nj, 0.0f);
    for (mat1<float>* a : {&wg.wavestrx_wg, &wg.wavestry_wg, &wg.whgt_wg, &wg.wper_wg, &wg.wbrkind_wg,
                           &wg.wdiss_wg, &wg.wunitx_wg, &wg.wunity_wg})
        resize_touched(*a, ni, nj, 0.0f);
}

void steer_init_wave(const steer_ctrl& sc, const grid_geom& g, wave_wgrid& wg) {
    const auto ni = static_cast<std::size_t>(sc.wave_ni), nj = static_cast<std::size_t>(sc.wave_nj);
    for (mat1<float>* a : {&wg.depth_wg, &wg.htot_wg, &wg.wse_wg, &wg.u_wg, &wg.v_wg, &wg.coverage})
        resize_touched(*a, ni, nj, 0.0f);
    wg.coef_flwav.allocate(std::max(g.nmaxcells_node, 4), sc.wave_ncells);
    wg.wave_mask.resize(ni, nj, 1);
    // the work copies of the smoothing after each wave run
    wg.wave_smooth.buf.resize(getwave_smoothed_fields);
    for (mat1<float>& a : wg.wave_smooth.buf) resize_touched(a, ni, nj, 0.0f);
}

void steer_init(run_control& rc, steer_ctrl& sc, const grid_geom& g, float hdry, bool sed_on, wave_model& wm,
                wave_forcing& wf, wave_wgrid& wg) {
    // 1. the interpolation caches beside the wave and the flow input
    sc.coef_file_wavfl = std::string(text_trimmed(rc.wave_path)) + "Intpcoef_wavfl.bin";
    sc.coef_file_flwav = std::string(text_trimmed(rc.flow_path)) + "Intpcoef_flwav.bin";
    // 2-4. the records
    steer_alloc_flow(g, hdry, wf);
    const wave_grid& wv = wm.grid;
    sc.wave_ni = wv.ni;
    sc.wave_nj = wv.nj;
    sc.wave_ncells = wv.ni * wv.nj;
    steer_alloc_wave(sc, wg);
    steer_init_wave(sc, g, wg);

    // 5. the wave model's depth: the coupling depth where steering gave one,
    // else the still-water depth of its depth file, which the coupling
    // depth then holds as well
    wave_array<float>& cd = wm.cpl.cpl_depth;
    if (cd.n1() != wv.ni || cd.n2() != wv.nj) cd.allocate(wv.ni, wv.nj, -999.0f);
    const bool own = wv.depth_still.n1() == wv.ni && wv.depth_still.n2() == wv.nj;
    for (int j = 1; j <= wv.nj; ++j)
        for (int i = 1; i <= wv.ni; ++i) {
            if (cd(i, j) < -900.0f && own) cd(i, j) = wv.depth_still(i, j);
            wg.depth_wg(i, j) = wg.htot_wg(i, j) = cd(i, j);
        }

    // 6. the bed method
    if (rc.bed_method < 0) rc.bed_method = 1;
    if (!sed_on) rc.bed_method = 0;
    if (sed_on && rc.bed_method >= 1) wg.depth0_wg = wg.depth_wg;

    // 7-8. cell sizes and centres:
    // xc(1) = dx(1)/2, xc(i) = xc(i-1) + (dx(i-1) + dx(i))/2, likewise yc
    for (int i = 1; i <= wv.ni; ++i) wg.dx_wg(i) = wv.dx_arr(i, 1);
    for (int j = 1; j <= wv.nj; ++j) wg.dy_wg(j) = wv.dy_arr(j, 1);
    for (auto [c, d, n] :
         {std::tuple{&wg.xc_wg, &wg.dx_wg, wv.ni}, std::tuple{&wg.yc_wg, &wg.dy_wg, wv.nj}}) {
        if (n < 1) continue;
        (*c)(1) = 0.5f * (*d)(1);
        for (int k = 2; k <= n; ++k) (*c)(k) = (*c)(k - 1) + 0.5f * ((*d)(k - 1) + (*d)(k));
    }

    // 9. the wave grid's place on the map
    sc.wave_azimuth = wv.azimuth;
    sc.wave_x0 = wv.x0;
    sc.wave_y0 = wv.y0;
}

void steer_coef_free(wave_wgrid& wg) {
    for (vec1<float>* a : {&wg.xc_wg, &wg.yc_wg, &wg.dx_wg, &wg.dy_wg}) a->clear();
}

wave_grid_frame steer_wave_frame(const steer_ctrl& sc, const wave_wgrid& wg) {
    wave_grid_frame w;
    w.ni = sc.wave_ni;
    w.nj = sc.wave_nj;
    w.x0 = sc.wave_x0;
    w.y0 = sc.wave_y0;
    w.azimuth = sc.wave_azimuth;
    w.dx = wg.dx_wg;
    w.dy = wg.dy_wg;
    w.xc = wg.xc_wg;
    w.yc = wg.yc_wg;
    return w;
}

}  // namespace qel
