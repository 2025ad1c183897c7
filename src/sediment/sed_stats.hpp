#pragma once
// Totals over the size classes for output, and the step's statistics line.
#include <string>

#include "grid/grid_geom.hpp"
#include "hydro/flow_state.hpp"
#include "sediment/sed_params.hpp"
#include "sediment/sed_state.hpp"

namespace qel {

struct wave_forcing;

// Per active cell, over the classes k:
//   ctot = sum C_k, ctotstar = sum C*_k, rstot = sum rs_k C_k / max(ctot, 1e-15),
//   qt = (u, v) h ctot - Kd sum rs_k grad C_k - slope_diff_coef grad zb sum qb_k,
//   Kd = h vis / schmidt,
// plus (wunitx, wunity) sum Qws_k with wave-induced transport; qt is 0 in
// dry cells (ctot, ctotstar and rstot are not masked). wf is read only with
// wave-induced transport on.
void sed_total(const grid_geom& g, const flow_state& fs, const wave_forcing* wf, const sed_params& sp,
               sed_state& ss);

// The line of the wet cells' extremes: the largest total concentration, the
// bed change of largest size and, with several classes, the largest change
// of a mixing-layer fraction (previous minus now), each with its cell
// (cell_id where the grid keeps it). Of equal values the lowest cell wins.
//   "   Ct(" I6 ")=" F9.5 ", dzb(" I6 ")=" F9.5 [", dpbk(" I6 ")=" F9.5]
std::string sed_step_stat_line(const grid_geom& g, const vec1<int>& iwet, const sed_params& sp,
                               const sed_state& ss);

// The same line through diag_message.
void sed_step_stat(const grid_geom& g, const vec1<int>& iwet, const sed_params& sp, const sed_state& ss);

}  // namespace qel
