#pragma once
// Wave-induced sediment transport: the actual rate of every class from its
// potential rate and the active-layer fraction, and its divergence taken
// from the bed term Sb of every class (Exner: what leaves a cell lowers
// its bed).
//
//   Qws(i,k) = QwsP(i,k) pbk(i,k,1)                         (kg/m/s)
//   W(j,i)   = wet_i wet_nb ds (n . e_w)                    face weight (m)
//   Sb(i,k) -= (sum_j max(W,0) Qws(i,k) + sum_j min(W,0) Qws(nb,k)) / A_i
//
// e_w is the unit vector of the mean wave direction (wunitx, wunity, the
// fields of every wave run mode, constant waves included) interpolated to
// the face between two active cells, the cell's own at a ghost. The ghost
// of an open boundary face carries its cell's rate; a hard-bottom cell on
// its hard bottom passes nothing to a neighbour that lies lower or is on
// its hard bottom too, in either direction. W is left in acoef. A cell
// whose new Sb exceeds 50 is reported on the console (five lines).
#include <string>
#include <vector>

#include "sediment/sed_step.hpp"

namespace qel {

void sed_wave_transport(sed_step_env& e, const sed_params& sp, sed_state& ss);

// The five console lines of a cell whose Sb exceeds 50: the face weights
// W(1..ncface) of the cell, then pbk, Qws, Ctk and Ctkstar of the class.
std::vector<std::string> sed_wave_big_lines(const grid_geom& g, const mat1<float>& w, const sed_state& ss, int i,
                                            int k);

}  // namespace qel
