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
}

void wave_write_kolf(wave_model& wm) {
    ++wm.calls.write_kolf;
}

}  // namespace qel
