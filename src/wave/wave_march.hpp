#pragma once
// The wave propagation march: one incident spectrum record carried across
// the computational grid of a pass, column by column from the offshore
// column i = 1. Each step solves one column (wave_solve_column), limits its
// growth, treats structure cells, keeps the observation spectra and derives
// the wave fields of the column: height with the depth-limited breaking
// test, period, direction, swell and sea, radiation stresses, the run-up
// model's setup and flooding, overtopping and the energy flux. Far from
// shore a step may cover up to ten columns, the columns between two solves
// being linear interpolations of their spectra. When reflecting cells exist
// a second march over the grid turned end for end carries the backward
// reflected waves.
//
// After the march, wave_setup turns the radiation stresses of the pass into
// the wave forcing, the negative divergence of the stress tensor.
#include <vector>

#include "wave/column_solve.hpp"
#include "wave/wave_grid.hpp"
#include "wave/wave_options.hpp"
#include "wave/wave_solver_state.hpp"

namespace qel {

// A structure cell of the march (input orientation): types 1..5 lower the
// energy by wave number and scale, 6 and 7 are breakwaters with their crest
// submergence `value` (m).
struct march_struct {
    int i = 0, j = 0;
    int type = 0;
    float value = 0.0f;
};
// A run-up cell (input orientation) and its ground elevation z above the
// datum (minus the input depth), m.
struct march_runup {
    int i = 0, j = 0;
    float z = 0.0f;
};
// An overtopping cell (input orientation): type 4 or 5 acts, the crest
// submergence v of the record (m, negative where the crest stands above
// the water) and the driver's 0/1 flag.
struct march_overtop {
    int i = 0, j = 0;
    int type = 0;
    float v = 0.0f;
    int flag = 0;
};

// What the driver hands the march for a record and pass besides the solver
// state, the grid and the options.
struct march_record {
    int npass = 0;                 // 0 one pass; 1 and 2 the passes of a two-pass record
    float wind_speed = 0.0f;       // m/s
    float wind_dir = 0.0f;         // rad, frame of the direction bins
    float water_level = 0.0f;      // record water level, m
    int first_struct_col = 10000;  // first column of an overtopping structure minus 1; 10000 none
    bool block_cells = false;      // the driver marked block cells
    std::vector<march_struct> structs;
    std::vector<march_runup> runup;
    std::vector<march_overtop> overtop;
};

// Buffers of the march, kept from call to call: allocated on the first
// call for the grid and grown only when a later grid is larger.
struct march_work {
    column_work col;
    // per cell j of a column
    std::vector<float> hs_mean, hs_smooth, t_row, u_row;
    wave_array<int> type_copy;  // cell_type at the start of the call
    wave_array<int> type_fwd;   // cell_type of the forward march, kept over the backward march
    // the lists indexed by column of the pass (list order kept)
    std::vector<int> struct_first, struct_next, struct_j;
    std::vector<int> runup_first, runup_next, runup_j;
    std::vector<int> over_first, over_next, over_j;
    std::vector<int> obs_first, obs_next, obs_j;  // observation and nest points: slot p
    std::vector<int> bref_first, bref_next;       // backward-reflection entries by forward column
    std::vector<int> bref_at;                     // entry injected at cell j of the current column
    int wetting = 0;                              // run-up flooding flag of the march
};

// Marches the record across the grid of the pass (s.ncols_i x
// s.ncells_col, orientation g.imod) and, when the pass has
// backward-reflection cells, runs the backward march. Leaves the wave
// fields in s.fields; changes depth_wl, node_depth and cell_type where
// waves run up, flood or overtop. open_cols is handed to every column
// solve. At the end of a backward march every array it turned is turned
// back.
void wave_propagate(wave_solver_state& s, wave_grid& g, const wave_options& o, const march_record& r,
                    march_work& w, int open_cols);

// Radiation stresses of column i from its spectrum (rs_xx, rs_yy, rs_xy;
// added with the cross term reversed while the backward march runs).
void wave_radstress_col(wave_solver_state& s, const wave_comp_grid& g, int i);
// Energy flux of column i (eflux_x, eflux_y; added in a second pass).
void wave_column_flux(wave_solver_state& s, const wave_comp_grid& g, int i, int npass);

// Work fields of the wave forcing, allocated once and reused.
struct forcing_work {
    wave_array<float> celerity, roller;
    wave_array<float> dsxx_dx, dsxy_dx, dsxy_dy, dsyy_dy;
    wave_array<float> save_x, save_y;
};

// The wave forcing of the pass: the roller correction of the stresses
// (ibre >= 2 and iroll not 0), the stress derivatives, the forcing
// rs_grad_x = -dSxx/dx - dSxy/dy, rs_grad_y = -dSxy/dx - dSyy/dy capped near
// dry land, and the two-pass combination (the first pass's forcing turned
// by 180 degrees and added in the second). The grid needs at least three
// columns and three cells per column.
void wave_setup(wave_solver_state& s, const wave_grid& g, const wave_options& o, int npass, forcing_work& w);

}  // namespace qel
