#pragma once
// One water level for the whole model at a given time: the mean of the
// forcing of every water-level boundary at that time, each blended with its
// start level by the present ramp factor r,
//   level = (1/N) sum_b [ r L_b(t) + (1 - r) start_b ],
// each boundary taken at its middle cell m = nbcells/2 (cell 1 of a
// one-cell string). Harmonic boundaries (tidal constituents, tidal
// databases) use the boundary update's own tidal sum at t; curves their
// Lagrange fit at t (before the first time the first value, after the last
// the last); nested boundaries their present level. With no water-level
// boundary the level is 0. The boundary records are not changed.
#include "boundary/bnd_state.hpp"
#include "hydro/hydro_settings.hpp"

namespace qel {

// time: seconds of simulation time; fc gives the ramp and the start of the
// year of the tidal arguments.
float steer_tide_level(double time, const flow_ctrl& fc, const bnd_state& bs);

}  // namespace qel
