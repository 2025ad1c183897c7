#pragma once
// Thickness of the mixing (active) layer of a graded bed, set once per step
// before the sediment iteration.
#include "grid/grid_geom.hpp"
#include "sediment/sed_params.hpp"
#include "sediment/sed_state.hpp"
#include "hydro/wave_forcing.hpp"

namespace qel {

// db(i, 1) for every active cell i, wet or dry, from the median diameter
// d50 of the previous step:
//   constant:           max(thickness of the cards, 2 d50)
//   automatic:          max(half the ripple height, 2 d50, minimum layer thickness)
// with the grain-size ripples 1000/7 d50 and, where wave fields are present
// (run_mode >= 3), the wave ripples of the orbital amplitude; every form is
// held to the maximum layer thickness last.
void mixing_layer(const grid_geom& g, const sed_params& sp, const wave_forcing& wf, int run_mode,
                  sed_state& ss);

}  // namespace qel
