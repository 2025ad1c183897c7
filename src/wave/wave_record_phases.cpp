#include "wave/wave_record_phases.hpp"

#include "wave/wave_model.hpp"

namespace qel {

void wave_record_levels(wave_model&, int) {}
void wave_windsea_freqs(wave_model&) {}
void wave_pass_clear(wave_model&) {}
void wave_calm_fields(wave_model&) {}
void wave_zero_fields(wave_model&) {}
void wave_condition_grid_a(wave_model&) {}
void wave_record_fields(wave_model&) {}
void wave_condition_grid_b(wave_model&) {}
void wave_record_cell_lists(wave_model&) {}
void wave_freq_reduce(wave_model&) {}

void wave_solve_pass(wave_model& wm) {
    ++wm.calls.solver;
}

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
