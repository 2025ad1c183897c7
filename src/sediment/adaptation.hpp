#pragma once
// Total-load adaptation coefficient alpha = U h/(L ws) of every active cell:
// the concentration relaxes towards the capacity over the length L. The
// length comes from the method adapt_tot: a constant length, a constant
// time (alpha = h/(ws T)), a length dataset, erosion and deposition lengths,
// or the larger (5) or the rstot-weighted mean (6) of a bed-load length
// (adapt_bed) and a suspended-load length (adapt_susp). ws is the clear-water
// fall velocity of the cell's d50, or of class 1 for a single grain size.
// Dry cells get alpha 0; ghost cells keep theirs.
#include "sediment/cell_stage.hpp"
#include "sediment/sed_flow_env.hpp"
#include "sediment/sed_params.hpp"
#include "sediment/sed_state.hpp"

namespace qel {

// alphat of every active cell; for adapt_tot 5 and 6 also vLbed, vLsus and
// vLtot (dry cells included). Lengths computed here are at least 5 hdry.
void adaptcoef(const sed_flow_env& e, const sed_params& sp, sed_state& ss);
// adaptcoef as a stage of the step's cell-local sequence; empty where
// adapt_tot is none of 1 to 6.
sed_cell_stage adaptcoef_stage(const sed_flow_env& e, const sed_params& sp, sed_state& ss);

// Suspended-load length vLsus(i) of an active cell by adapt_susp, with the
// cell's fall velocity ws; methods outside 2..8 keep the value it holds.
void adaptlensus(const sed_flow_env& e, const sed_params& sp, sed_state& ss, int i, float ws);

}  // namespace qel
