#pragma once
// The wave model's state for the whole process: the records of the set-up
// (file names, options, grid, structure cells, field files), the run state
// of the record loop, the input files that stay open between phases and
// calls, and the coupling record filled by a coupled run.
#include <optional>
#include <string>
#include <vector>

#include "control/gravity.hpp"
#include "control/line_reader.hpp"
#include "control/run_control.hpp"
#include "wave/cycle_counters.hpp"
#include "wave/field_files.hpp"
#include "wave/setup_outputs.hpp"
#include "wave/sim_files.hpp"
#include "wave/struct_cells.hpp"
#include "wave/text_outputs.hpp"
#include "wave/wave_coupling.hpp"
#include "wave/wave_grid.hpp"
#include "wave/wave_march.hpp"
#include "wave/wave_options.hpp"
#include "wave/wave_pass.hpp"
#include "wave/wave_solver_state.hpp"
#include "wave/wave_spectrum.hpp"

namespace qel {

struct wave_run_state {
    int itms = 0;                  // record being processed, 1-based; 0 after the set-up
    int records_before = 0;        // records a continued coupled run passed over (run before its hot start)
    int npass = 0;                 // pass within the record: 0 one pass, 1 and 2 two passes
    int wave_index = 0;            // record index of the current record
    int wave_date = 0;             // leading digits of a date-coded record id
    int isteer = 0;                // 1 for a file-based steering cycle
    int iidate = 0;                // cycle number of such a run
    int iprp_rec = 0;              // working propagation mode of the record
    int nspec = 0;                 // spectra per record in the current pass
    int fref_on = 0, bref_on = 0;  // reflection lists of the current pass
    bool calm = false;             // the record is calm: the solver is skipped
    bool wind_dir_rad = false;     // the pass's wind direction is held in radians (after the reduction)
    bool windsea_freqs = false;    // the record takes the wind-sea frequency list
    bool ended = false;            // the spectrum input has no further record
};

// What a pass handed to its write step: the record, the pass, the grid it
// was computed on and its incident spectrum.
struct wave_pass_summary {
    int itms = 0, npass = 0, imod = 0, ni = 0, nj = 0;
    bool calm = false;
    float hs0 = 0.0f;       // incident height, m
    float energy = 0.0f;    // dtheta sum S df of the incident spectrum
    float wind_dir = 0.0f;  // degrees, computational frame
};

// Calls of the record phases that write results, counted over the process,
// with a summary of every pass written.
struct wave_phase_calls {
    int write_step = 0;         // wave_write_step, once per pass
    int write_kolf = 0;         // wave_write_kolf, once per record
    int solver = 0;             // the solver sequence, once per pass that computes
    int march = 0;              // wave_propagate
    int forcing = 0;            // wave_setup (the wave forcing)
    double march_secs = 0.0;    // wall time spent in the march and the boundary spectrum, s
    double forcing_secs = 0.0;  // wall time spent in the wave forcing, s
    std::vector<wave_pass_summary> passes;
};

// Constants of the wave model, single precision.
struct wave_constants {
    float g = wave_grav;  // gravity, m/s2
};

struct wave_model {
    std::string sim_name;  // the simulation file's name ("none": default names)
    sim_files files;
    wave_options opts;
    wave_grid grid;
    struct_cells structs;
    wave_field_files fields;
    wave_run_state state;
    wave_constants cst;
    wave_coupling cpl;
    wave_spectrum_in spc;
    wave_cycles cycles;
    wave_phase_calls calls;
    wave_solver_state solver;  // the solver's state and the per-pass fields it reads
    wave_pass_data pass;       // what the driver prepares for a pass besides them
    march_record march_rec;    // what the march reads of the record and pass
    march_work march_wk;       // the march's buffers, kept between passes
    forcing_work forcing_wk;   // the wave forcing's buffers
    wave_text_outputs outs;    // the gridded text outputs of the run
    wave_runup_work runup;     // the run-up level of a record and the first pass's setup
    bool set_up = false;       // a full set-up has been done
    bool friction_floor_said = false;  // the least friction coefficient of ibf 0 was named on the console

    // Input files open between the phases of the set-up and the records.
    std::optional<line_reader> opts_in;   // options file (read up to its lists)
    std::optional<line_reader> spec_in;   // incident spectra
    std::optional<line_reader> dep_in;    // depth grid (closed after its reading)
    std::optional<line_reader> struc_in;  // structure cells (absent: none)
    std::optional<line_reader> spec2_in;  // second incident-spectrum file
    std::optional<line_reader> wind_in;   // wind fields
    std::optional<line_reader> eta_rd;    // water-level blocks after the first (open from the second record)
    std::optional<line_reader> cur_in;    // current fields (closed at their end, opened again)
    bool cur_fresh = false;               // cur_in was just opened: its count line comes next
    int cur_ni = 0, cur_nj = 0;           // counts of the current file's last count line
};

// The wave model's run. A full start (run mode 1, or the first wave run of
// a coupled run) prints the banner (not in run mode 3), reads the simulation
// file and opens the main inputs, reads the options, the depth grid, the
// structure cells, the field files and the cell lists. A later wave run of
// a coupled run (wave_rec > 1) skips the set-up. Bad input ends the run
// through diag_error (qel::fatal).
void wave_model_run(const run_control& rc, wave_model& wm);
// The records of a run whose set-up is done: all of them in a wave-only run,
// one in a coupled run (wave_model_run is wave_model_setup, where due, then
// this).
void wave_model_records(const run_control& rc, wave_model& wm);

// The phases of the full set-up, in order (called by wave_model_run).
void wave_banner();
void wave_open_inputs(wave_model& wm);
void wave_model_setup(const run_control& rc, wave_model& wm);
// The propagation-mode check, the second spectrum file, the spectrum file's
// header (plain or nested) and, in a coupled run after a hot start, the
// records already run passed over.
void wave_spectrum_setup(const run_control& rc, wave_model& wm);

// The file the run's spectrum records are read from: the SPEC file, or
// "nest.dat" where it takes its place.
std::string wave_record_file(const wave_model& wm);

// One record of the spectrum input, one pass or two. Returns false when the
// input has no further record (or the run ends after its first record).
bool wave_record(const run_control& rc, wave_model& wm);

}  // namespace qel
