#pragma once
// Total-load correction factor btk: the transport velocity of the total load
// of a class relative to the current. A harmonic weighting by the suspended
// fraction rsk of the suspended-load factor bsk (from the correction table of
// the chosen concentration profile, under a logarithmic current profile) and
// the ratio R of the bed-load velocity ubk to the current speed:
//
//   btk = 1 / (rsk/bsk + (1 - rsk)/max(R, 0.2)),  held to [0.1, 1].
//
// Dry cells get btk = bsk = 1 and ubk = 0. Both routines fill bsk, ubk and
// btk of every active cell and class; the tables of the profile must have
// been built (btk_tables_init).
#include "sediment/cell_stage.hpp"
#include "sediment/sed_flow_env.hpp"
#include "sediment/sed_params.hpp"
#include "sediment/sed_state.hpp"

namespace qel {

// Exponential concentration profile, y = h ws / max(epsvk, 1e-6); epsvk is
// the vertical mixing of the step.
void btklogexp(const sed_flow_env& e, const sed_params& sp, sed_state& ss);

// Rouse concentration profile, y = ws/(kappa u*) the Rouse number; the
// bed-load velocity is held to [1e-20, U]. At u* = 0 the Rouse number is
// unbounded and the table's last column holds.
void btklogrouse(const sed_flow_env& e, const sed_params& sp, sed_state& ss);

// The correction of btk_method (1 btklogexp, 2 btklogrouse) as a stage of
// the step's cell-local sequence; empty for any other method.
sed_cell_stage btk_stage(const sed_flow_env& e, const sed_params& sp, sed_state& ss);

}  // namespace qel
