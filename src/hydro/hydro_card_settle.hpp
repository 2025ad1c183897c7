#pragma once
// The hydrodynamic settings that depend on more than one card, or on the
// grid and the time step, settled once every card is read: whatever the
// order of the cards, the run is the same, and each card value the set-up
// does not use as written is named in a warning with the value used.
#include "grid/grid_geom.hpp"
#include "hydro/hydro_settings.hpp"

namespace qel {

// Mixing and advection switched off (USE_MIXING_TERMS OFF,
// USE_ADVECTION_TERMS OFF) win over the turbulence, eddy-viscosity and
// advection cards, before or after them; TEMPORAL_SCHEME and
// IMPLICIT_WEIGHTING_FACTOR give one weighting, whichever comes first.
void hydro_settle_switches(hydro_params& hp, flow_ctrl& fc);

// The ramp, at least one time step long: a ramp shorter than a step, or
// longer than the run, is named.
void hydro_settle_ramp(flow_ctrl& fc);

// Narrow channels (on for grids with polygonal cells), the one- and two-cell
// drying depths (5 and 2 times the drying depth with narrow channels off)
// and the minimum depth (the drying depth): the cards replaced are named.
void hydro_settle_drying(const grid_geom& g, hydro_params& hp);

// A WATER_SALINITY card beside WATER_DENSITY: the density's salinity is
// used for the water's density and viscosity.
void hydro_warn_salinity_replaced(const hydro_params& hp);

// VELOCITY_MAX and WSE_MAX bound the divergence check of debug mode only:
// without DEBUG_MODE ON each given is named as not used.
void hydro_warn_debug_limits(const flow_ctrl& fc, bool debug_mode);

// The turbulence model, advection scheme and matrix solver the grid or the
// other settings leave no room for: replaced, and named when a card chose
// them.
void hydro_settle_schemes(const grid_geom& g, hydro_params& hp, flow_ctrl& fc);

}  // namespace qel
