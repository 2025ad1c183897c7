#pragma once
// The salt balance every salinity run keeps: per step the salt the open
// boundaries carry in and out and the change of the salt content, at the
// end of the run the totals and a warning when they do not agree.
#include <string>
#include <vector>

#include "grid/grid_geom.hpp"
#include "hydro/flow_state.hpp"
#include "hydro/hydro_settings.hpp"
#include "transport/sal_state.hpp"
#include "transport/salinity_cards.hpp"

namespace qel {

// After a salinity step: adds the salt the step carried in and out through
// the open boundaries (sal_boundary_salt) and the change of the content of
// the active cells,
//     sum_P A (h S - h1 S1),  or  sum_P A (t0 h S - t1 h1 S1 + t2 h2 S2)
// with three time levels, to ss.budget.
void sal_balance_step(const grid_geom& g, const flow_ctrl& fc, const flow_state& fs, const sal_params& sp,
                      sal_state& ss);

// The end-of-run lines: salt in, out, stored, the error stored - in + out
// and its share of the exchange (the larger of in and out); `above` tells
// whether that share is above 0.1 %.
std::vector<std::string> sal_balance_lines(const sal_budget& b, bool& above);

// Writes the end-of-run lines, and a warning when the error is above 0.1 %
// of the exchange; `span` as for the water balance (flow_water_balance_summary).
void sal_balance_summary(const sal_state& ss, const std::string& span = {});

}  // namespace qel
