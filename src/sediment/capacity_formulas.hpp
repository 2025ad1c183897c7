#pragma once
// Transport capacity of every active cell and size class by the Soulsby-van
// Rijn, van Rijn, Watanabe and Wu formulas. Each routine writes the
// potential capacity CtstarP(i,k) (kg/m^3, at most cap_max), the
// concentration class k would reach if the bed were all of it, and the
// suspended fraction rsk(i,k) in [0, 1]; nothing else. The current-only
// form is used below run mode 3, the form with waves from run mode 3 on.
// The hiding factor varsigma(i,k) raises the critical velocity or stress of
// the class at the cell.
//
// Cells are independent: the result does not depend on the number of
// threads, and each routine is also a stage of the step's cell-local
// sequence (soulsby_stage, ...).
#include "sediment/cell_stage.hpp"
#include "sediment/sed_flow_env.hpp"
#include "sediment/sed_params.hpp"
#include "sediment/sed_state.hpp"

namespace qel {

// Soulsby-van Rijn: rates of the formula library, the class diameter taken
// as d50 and d90; with waves the drag coefficient of a 0.6 mm roughness
// length and Urms = worbrep/sqrt(2). Dry cells: 0 and rsk 1.
void sedcapac_soulsby(const sed_flow_env& e, const sed_params& sp, sed_state& ss);
sed_cell_stage soulsby_stage(const sed_flow_env& e, const sed_params& sp, sed_state& ss);

// van Rijn (2007): rates of the formula library, the class diameter taken
// as d50 and d90; with waves worb and wper. Dry cells: 0 and rsk 1.
void sedcapac_vanrijn(const sed_flow_env& e, const sed_params& sp, sed_state& ss);
sed_cell_stage vanrijn_stage(const sed_flow_env& e, const sed_params& sp, sed_state& ss);

// Watanabe: total load from the bed stress (with waves the largest stress
// of waves and current), split into bed and suspended load by the van Rijn
// rates with the cell's d90. The load scale factors change the split only.
// Dry cells and currents of 1e-4 m/s or less: 0 and rsk 1.
void sedcapac_watanabe(const sed_flow_env& e, const sed_params& sp, sed_state& ss);
sed_cell_stage watanabe_stage(const sed_flow_env& e, const sed_params& sp, sed_state& ss);

// Wu (2000, 2004): bed load from the grain stress, suspended load from the
// bed stress; with waves, half-cycle grain stresses and a ripple roughness.
// Every rate is multiplied by the wet flag (dry cells: 0 and rsk 0); the
// capacity divides by max(h, 3 hmin) U.
void sedcapac_wu(const sed_flow_env& e, const sed_params& sp, sed_state& ss);
sed_cell_stage wu_stage(const sed_flow_env& e, const sed_params& sp, sed_state& ss);

}  // namespace qel
