#pragma once
// The hard bottom: a non-erodible surface given as a dataset of depths
// (positive down, -999 no value) that the bed may not erode below.
#include "sediment/sed_params.hpp"
#include "sediment/sed_state.hpp"

namespace qel {

struct grid_geom;

// Reads the hard-bottom dataset into hb_zb (already -999 everywhere) as
// elevations -depth of the active cells; a hard bottom more than 1 mm above
// the bed is lowered to the bed with a warning. Lists the cells with a hard
// bottom, ascending, in hb_cells and counts them in n_hardbottom;
// hardbottom_on stays set only when there is at least one. Fatal: values
// that cannot be read; a listed hard bottom below -900 m.
void hardbottom_read(const grid_geom& g, sed_params& sp, sed_state& ss);

// The same from depths already read (one per cell).
void hardbottom_apply(const grid_geom& g, const vec1<float>& depth, sed_params& sp, sed_state& ss);

}  // namespace qel
