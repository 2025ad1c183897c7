#pragma once
// Completion of the hydrodynamic settings once the grid is known and the
// cards are read, and the first consistent flow state.
#include <functional>

#include "control/team_size.hpp"
#include "grid/grid_geom.hpp"
#include "hydro/flow_state.hpp"
#include "hydro/hydro_settings.hpp"
#include "hydro/wetting_drying.hpp"

namespace qel {

// Derives density, viscosity, ramp, time levels; allocates the flow state
// and runs the first wetting and drying; fills the previous time levels;
// builds the Coriolis parameter of every cell; adjusts the turbulence,
// advection and solver choices; sets the per-solver iteration defaults and
// the thread count (flow_step_threads, team_size.hpp). A missing or
// non-positive time step is a fatal error.
// read_cell_lats fills the latitude of every cell when the grid names a
// latitude dataset (skipped when empty); their mean over the active cells
// replaces avg_lat.
void hydro_init(grid_geom& g, hydro_params& hp, flow_ctrl& fc, flow_state& fs, const wetdry_links& links,
                wetdry_work& work, const std::function<void(vec1<float>&)>& read_cell_lats = {});

}  // namespace qel
