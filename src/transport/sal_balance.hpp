#pragma once
// The salt balance every salinity run keeps: per step the salt the open
// boundaries carry in and out and the change of the salt content, at the
// end of the run the totals and a warning when they do not agree.
#include <string>
#include <vector>

#include "grid/grid_geom.hpp"
#include "hydro/flow_state.hpp"
#include "hydro/hydro_settings.hpp"
#include "structures/struct_state.hpp"
#include "transport/sal_state.hpp"
#include "transport/salinity_cards.hpp"

namespace qel {

// After a salinity step: adds the salt the step carried in and out through
// the open boundaries (sal_boundary_salt) and the change of the content of
// the active cells,
//     sum_P A (h S - h1 S1),  or  sum_P A (t0 h S - t1 h1 S1 + t2 h2 S2)
// with three time levels, to ss.budget; A is the area that holds the water,
// the pores n A in a cell of a rubble mound of `st`. Where the step updated
// the bed (fs.bed_step), also the salt of the water the update gave the
// cells, sum_P V_P S_P with V_P the cell's part of the water balance's bed
// line (fs.bed_water) and of its drying-depth line (fs.floor_water): the
// salinity equation stands on the depths of the flow step, and a wet cell
// that keeps its level through the bed change holds that water more or
// less at the salinity it solved for.
void sal_balance_step(const grid_geom& g, const flow_ctrl& fc, const flow_state& fs, const sal_params& sp,
                      sal_state& ss, const struct_state* st = nullptr);

// The end-of-run lines: salt in, out, where the bed moved the salt of the
// water its change and the drying depth gave the cells, stored, the error
// stored - in + out - bed and its share of the exchange (the larger of in
// and out); `above` tells whether that share is above 0.1 % and the error
// above the rounding of the content (5e-6 of the most salt the water held).
std::vector<std::string> sal_balance_lines(const sal_budget& b, bool& above);

// Writes the end-of-run lines, and a warning when the error is above 0.1 %
// of the exchange; `span` as for the water balance (flow_water_balance_summary).
void sal_balance_summary(const sal_state& ss, const std::string& span = {});

}  // namespace qel
