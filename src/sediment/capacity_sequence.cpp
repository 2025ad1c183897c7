/*
 * Turns the flags of a stage set into a list of per-cell functions and runs that list over the
 * active cells. Two builders derive the flags from the slope form; the sequence function appends
 * the matching stages in a fixed order, so flags select work but cannot reorder it.
 */
#include "sediment/capacity_sequence.hpp"

#include <vector>

#include "sediment/adaptation.hpp"
#include "sediment/bed_slope.hpp"
#include "sediment/capacity_formulas.hpp"
#include "sediment/capacity_lundvarl.hpp"
#include "sediment/cell_stage.hpp"
#include "sediment/hiding.hpp"
#include "sediment/total_load_corr.hpp"

namespace qel {

namespace {

sed_cell_stage formula_stage(const sed_flow_env& e, const sed_params& sp, sed_state& ss) {
    switch (sp.sed_formula) {
        case sedform_lundvarl:
            return lundvarl_stage(e, sp, ss);
        case sedform_vanrijn:
            return vanrijn_stage(e, sp, ss);
        case sedform_watanabe:
            return watanabe_stage(e, sp, ss);
        case sedform_soulsby:
            return soulsby_stage(e, sp, ss);
        case sedform_wu:
            return wu_stage(e, sp, ss);
        default:
            // An empty function means no stage; add drops it, because calling an empty
            // std::function throws.
            return sed_cell_stage();
    }
}

}  // namespace

sed_stage_set sed_capacity_stages(const sed_params& sp) {
    sed_stage_set st;
    st.hiding = true;
    st.dey = sp.slope_form == 1;
    st.capacity = true;
    return st;
}

sed_stage_set sed_step_stages(const sed_params& sp) {
    sed_stage_set st = sed_capacity_stages(sp);
    // Dey needs slope_form 1 and Bailard 2, so at most one of them is set.
    st.bailard = sp.slope_form == 2;
    st.adaptation = true;
    st.btk = true;
    return st;
}

void sed_capacity_sequence(const q3d_env& q, const sed_params& sp, sed_state& ss, const sed_stage_set& st) {
    const sed_flow_env& e = q.e;
    std::vector<sed_cell_stage> stages;
    const auto add = [&stages](sed_cell_stage s) {
        if (s) stages.push_back(std::move(s));
    };
    // With the step flags, slope_form 2 and sedform_wu, the order is hiding, capacity, mixing,
    // Bailard, adaptation, total-load factor.
    if (st.hiding) add(hidexp_stage(sp, ss));
    if (st.dey) add(dey_stage(e, sp, ss));
    if (st.capacity) {
        add(formula_stage(e, sp, ss));
        // An unlisted formula adds no capacity stage but still gets here.
        if (sp.sed_formula != sedform_lundvarl) add(vertical_mixing_stage(q, sp, ss));
    }
    if (st.bailard) add(bailard_stage(e, sp, ss));
    if (st.adaptation) add(adaptcoef_stage(e, sp, ss));
    if (st.btk) add(btk_stage(e, sp, ss));
    if (stages.empty()) return;
    sed_run_stages(e.g.ncells, stages);
}

}  // namespace qel
