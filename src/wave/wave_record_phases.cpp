#include "wave/wave_record_phases.hpp"

#include <algorithm>

#include "wave/wave_model.hpp"

namespace qel {

void wave_pass_allocate(wave_model& wm) {
    wave_pass_data& p = wm.pass;
    const int nmax = std::max(wm.grid.ni, wm.grid.nj);
    p = wave_pass_data{};
    p.col_mark_a.assign(static_cast<std::size_t>(nmax + 2), 0);
    p.col_mark_b.assign(static_cast<std::size_t>(nmax + 2), 0);
    p.h_bnd.assign(static_cast<std::size_t>(nmax + 1), 0.0f);
    p.dir_bnd.assign(static_cast<std::size_t>(nmax + 1), 0.0f);
}

void wave_pass_clear(wave_model& wm) {
    wave_solver_state& sv = wm.solver;
    wave_pass_data& p = wm.pass;
    if (sv.cells_alloc == 0) return;
    std::fill(sv.col_min_depth.begin(), sv.col_min_depth.end(), 999.0f);
    p.first_struct_col = 10000;
    std::fill(p.mound_slope_flag.begin(), p.mound_slope_flag.end(), 0);
    wave_fields& f = sv.fields;
    for (auto* a : {&f.march_height, &f.wave_period, &f.wave_dir, &f.break_diss}) a->fill(0.0f);
    f.break_flag.fill(0);
    if (wm.state.npass != 2) {
        for (auto* a : {&sv.cell_u, &sv.cell_v, &sv.wind_u, &sv.wind_v, &f.swell_height, &f.sea_height})
            a->fill(0.0f);
    }
}
void wave_calm_fields(wave_model&) {}
void wave_zero_fields(wave_model&) {}
void wave_save_first_pass(wave_model&) {}

void wave_write_step(wave_model& wm) {
    ++wm.calls.write_step;
    wave_pass_summary p;
    p.itms = wm.state.itms;
    p.npass = wm.state.npass;
    p.imod = wm.grid.imod;
    p.ni = wm.grid.ni;
    p.nj = wm.grid.nj;
    p.calm = wm.state.calm;
    p.hs0 = wm.spc.hs0;
    p.energy = spectrum_energy(wm.spc);
    p.wind_dir = wm.spc.wind_dir;
    wm.calls.passes.push_back(p);
}

void wave_write_kolf(wave_model& wm) {
    ++wm.calls.write_kolf;
}

}  // namespace qel
