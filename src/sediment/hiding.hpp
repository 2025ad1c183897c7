#pragma once
// Hiding and exposure: the factor varsigma(i,k) by which the critical
// velocity (its square root) or critical stress of class k at cell i is
// multiplied, above 1 where finer grains shelter behind coarser ones, below
// 1 where coarse grains stand out. Each routine recomputes the factor of
// every active cell from the mixing-layer fractions pbk(i,k,1), without a
// wet test, and keeps it within [hidexp_min, hidexp_max] (an infinite or
// undefined factor becomes hidexp_max). Ghost cells are not touched.
#include "grid/grid_geom.hpp"
#include "sediment/cell_stage.hpp"
#include "sediment/sed_params.hpp"
#include "sediment/sed_state.hpp"

namespace qel {

// Egiazaroff, against the mean diameter dm = sum_k diam(k) pbk(i,k,1).
void hidexpegiazaroff(const grid_geom& g, const sed_params& sp, sed_state& ss);
// Parker, (d50/diam(k))^hidexp_coef.
void hidexpparker(const grid_geom& g, const sed_params& sp, sed_state& ss);
// Wu, from the hidden and exposed probabilities of the mixture.
void hidexpwu(const grid_geom& g, const sed_params& sp, sed_state& ss);
// Ashida and Michiue, against dm.
void hidexpashidamichiue(const grid_geom& g, const sed_params& sp, sed_state& ss);
// Hayashi, against dm.
void hidexphayashi(const grid_geom& g, const sed_params& sp, sed_state& ss);

// The factor of a step: the routine of hidexp_form 1..5, or, with no hiding
// formula, 1 in every active cell, so that a bed-slope correction applied
// afterwards acts on this step alone.
void hidexp_step(const grid_geom& g, const sed_params& sp, sed_state& ss);

// hidexp_step as a stage of the step's cell-local sequence.
sed_cell_stage hidexp_stage(const sed_params& sp, sed_state& ss);

}  // namespace qel
