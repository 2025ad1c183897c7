#pragma once
// The sediment initialisation: turns the sediment settings read from the
// cards into the sediment state. Called once by the flow set-up, when
// sediment transport is on, after the grid, boundaries, structures, friction
// and wind and before the salinity, the output files and the hot start.
//
// In order: derived constants (solid_frac, rel_dens_g, dstar_fac); the size
// classes, bed composition and layer thicknesses with d50 and d90 (every
// cell, ghosts included); fall velocity and critical Shields parameter and
// stress per class; the transport arrays with their start values; the bed
// copies zb1, zb0 and zb_start; adaptation lengths; the critical bed slope
// tan(repose angle); the hiding formula and coefficient left to it; the hard
// bottom (raised under tide gates); constant waves (run mode 5, their
// fields at the depths of the moment); the iteration limit; the balance
// records; wave-induced transport; the sediment inflow series; the
// correction factors and their tables; cap_max <= (1 - porosity) rhosed.
#include "control/run_control.hpp"
#include "sediment/sed_params.hpp"
#include "sediment/sed_state.hpp"

namespace qel {

struct grid_geom;
struct hydro_params;
struct flow_ctrl;
struct struct_state;
struct wave_forcing;
struct bnd_state;

// What the initialisation reads (and, for run mode and waves, writes)
// outside the sediment module.
struct sed_init_env {
    const grid_geom& g;
    const hydro_params& hp;    // rhow, viscos
    const flow_ctrl& fc;       // time_levels
    const struct_state& st;    // tide gates raise the hard bottom
    run_control& rc;           // run_mode 5 with constant waves
    wave_forcing& wf;          // the constant-wave fields
    const vec1<float>& h;      // flow depth (m) of every cell, for the constant waves
    const bnd_state& bs;       // boundaries whose cell-string group carries an inflow series
};

void sed_init(const sed_init_env& env, sed_params& sp, sed_state& ss);

// The iteration limit left to the initialisation (given < 0):
// trunc(sqrt(ncells/1000) 0.15 nsed^0.7 morfac^0.8) + 18; then at least 5.
int sed_maxiter_default(int given, int ncells, int nsed, float morfac);

}  // namespace qel
