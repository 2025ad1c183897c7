#pragma once
// The work a sediment step does before its iteration: hiding and exposure,
// the Dey correction, the capacity of the chosen formula, the vertical
// mixing (formulas other than LUND-VARL, which sets its own), the Bailard
// correction, the adaptation coefficient and the total-load correction
// factor. Every one of them reads and writes the cell it works on only, so
// they run in one parallel loop over blocks of cells, each block going
// through all of them in that order while its data is in cache. The
// results are those of the routines called one after another, on any
// number of threads.
#include "sediment/sed_params.hpp"
#include "sediment/sed_state.hpp"
#include "sediment/vertical_mixing.hpp"

namespace qel {

// Which of the stages run.
struct sed_stage_set {
    bool hiding = false;      // hidexp_step (varsigma, 1 without a hiding formula)
    bool dey = false;         // bedslopecor_dey
    bool capacity = false;    // capacity of sed_formula, and the vertical mixing unless LUND-VARL
    bool bailard = false;     // bedslopecor_bailard
    bool adaptation = false;  // adaptcoef
    bool btk = false;         // btklogexp or btklogrouse by btk_method
};

// The capacities alone: hiding, the Dey correction where slope_form is 1,
// the capacity and the mixing.
sed_stage_set sed_capacity_stages(const sed_params& sp);

// Everything a step runs before its iteration: the capacities, then the
// Bailard correction where slope_form is 2, the adaptation coefficient and
// the total-load correction.
sed_stage_set sed_step_stages(const sed_params& sp);

void sed_capacity_sequence(const q3d_env& q, const sed_params& sp, sed_state& ss, const sed_stage_set& st);

}  // namespace qel
