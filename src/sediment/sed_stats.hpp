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

// What the output reads of a step, formed from the state as it stands where
// no step has formed it (a run that starts from a file's datasets), as the
// step forms it from its capacities and concentrations: per active cell and
// class the capacity C* = CtstarP p1 (p1 the top layer's fraction), the
// bed-load rate qb = h U (1 - rs) C where the bed-slope term is on
// (the step forms it there only), with wave-induced transport
// the wave rate Qws = QwsP p1, then the totals of sed_total.
void sed_output_fields(const grid_geom& g, const flow_state& fs, const wave_forcing* wf, const sed_params& sp,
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
