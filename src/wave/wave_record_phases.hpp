#pragma once
#include <string>

// The phases of a pass that follow the record's spectrum and orientation:
// the record's input fields, the grid conditioning, the cell lists, the
// frequency-bin reduction, the solver sequence and the outputs. Each is
// called by the record loop at its place; those not built yet leave the
// record as it is.
namespace qel {

struct wave_model;

// The record's depth and water level: in a coupled run from the flow
// fields, in a wave-only run from the water-level file again.
void wave_record_levels(wave_model& wm, int run_mode);
// The frequency list of a wind-sea record (no incident waves, wind).
void wave_windsea_freqs(wave_model& wm);
// The driver's pass arrays, sized from the grid (once per set-up).
void wave_pass_allocate(wave_model& wm);
// Solver result and work fields cleared at the start of a pass.
void wave_pass_clear(wave_model& wm);
// A calm record: height 0.01 m, period 1 s, direction 0 in every cell.
void wave_calm_fields(wave_model& wm);
// A second pass that computes nothing: its result fields are zeroed.
void wave_zero_fields(wave_model& wm);
// Grid conditioning before and after the record's input fields (the first
// also shapes the solver's fields for the pass).
void wave_condition_grid_a(wave_model& wm);
// Friction, mud, current and wind fields of the pass. Their files are read
// by rows as the depth file is: a row that does not hold the grid's
// columns, a file short of the grid's rows (or, for friction and mud, with
// more) or a record that ends early ends the run naming the file and row.
void wave_record_fields(wave_model& wm, int run_mode);
// One record of the wind file passed over, as a record reads it (a coupled
// run continued from its hot start passes over those of the wave runs made
// before it); nothing when the run reads no wind file.
void wave_skip_wind_record(wave_model& wm);
// The record's wind file block read ahead of the orientation, on the input
// axes (the record's fields then place it on the turned grid); returns the
// direction of its fastest cell, degrees from the I axis.
float wave_stage_wind_record(wave_model& wm);
void wave_condition_grid_b(wave_model& wm);
// Reflection and block cell lists of the pass.
void wave_record_cell_lists(wave_model& wm);
// Current at the cell corners.
void wave_corner_currents(wave_model& wm, int run_mode);
// Frequency-bin reduction of the incident spectrum.
void wave_freq_reduce(wave_model& wm, int run_mode);
// The wind-wave growth check (inflates the incident spectrum when the wind
// alone would raise higher waves), then the solver sequence.
void wave_growth_check(wave_model& wm);
void wave_solve_pass(wave_model& wm);
// The record values and fields handed to the solver, then the calls of the
// solver: boundary spectrum and march (when `march`), setup (irs > 0).
void wave_solver_inputs(wave_model& wm);
void wave_solver_calls(wave_model& wm, bool march);
// The record a warning of the pass names: the spectrum record by its place
// in the spectrum file and its id and, in a coupled run, the wave run that
// took it (a coupled run takes the file's records again from its first
// when they run out, so the run's count and the record's place part).
std::string wave_record_name(const wave_model& wm);
void wave_march_call(wave_model& wm);
void wave_setup_call(wave_model& wm);
// The first pass's results saved, turned by a half turn, for the second.
void wave_save_first_pass(wave_model& wm);
// Outputs of a pass and the model-data output of a record.
// The write step of a pass: the final fields (field_prep.hpp), then the
// directions turned back to the input frame (imod quarter turns added;
// with iview 0 none below -99.9).
void wave_write_step(wave_model& wm);
void wave_adjust_directions(wave_model& wm);
// The record's time step in the model-data file (kolf_out.hpp).
void wave_write_kolf(wave_model& wm, int run_mode);

}  // namespace qel
