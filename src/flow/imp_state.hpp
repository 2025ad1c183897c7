#pragma once
// Arrays of the implicit flow step.
//
// The flow state holds the per-cell work arrays of the step without naming
// their members (src_static, flux_work, pvfc_work); the accessors below give
// them their names. imp_state holds what the step keeps besides: the face
// eddy viscosity of the last completed step and the scratch of the
// pressure-correction assembly, both sized once from the grid.
#include <array>
#include <string>
#include <vector>

#include "control/array1.hpp"
#include "control/core_share.hpp"
#include "grid/grid_geom.hpp"
#include "hydro/flow_state.hpp"
#include "hydro/hydro_settings.hpp"

namespace qel {

// ---- step-constant terms (written once per step by flow_srcsnk_static) -------
// su0, sv0: explicit parts of the u and v equations (m^4/s^2); sp0: implicit
// time coefficient of both (m^3/s, negative); sp0p, su0p: storage parts of
// the pressure-correction equation.
inline vec1<float>& su0(flow_state& fs) {
    return fs.src_static[0];
}
inline vec1<float>& sv0(flow_state& fs) {
    return fs.src_static[1];
}
inline vec1<float>& sp0(flow_state& fs) {
    return fs.src_static[2];
}
inline vec1<float>& sp0p(flow_state& fs) {
    return fs.src_static[3];
}
inline vec1<float>& su0p(flow_state& fs) {
    return fs.src_static[4];
}
inline const vec1<float>& su0(const flow_state& fs) {
    return fs.src_static[0];
}
inline const vec1<float>& sv0(const flow_state& fs) {
    return fs.src_static[1];
}
inline const vec1<float>& sp0(const flow_state& fs) {
    return fs.src_static[2];
}
inline const vec1<float>& sp0p(const flow_state& fs) {
    return fs.src_static[3];
}
inline const vec1<float>& su0p(const flow_state& fs) {
    return fs.src_static[4];
}

// ---- pressure-velocity coupling (every outer iteration) -------------------------
// dcoef: pressure coefficient of the cell's momentum equation; anb_ratio:
// summed neighbour coefficients over the relaxed diagonal; uhat, vhat: the
// pseudo-velocities; then the gradients of uhat, vhat and dcoef.
inline vec1<float>& dcoef(flow_state& fs) {
    return fs.flux_work[0];
}
inline vec1<float>& uhat(flow_state& fs) {
    return fs.flux_work[1];
}
inline vec1<float>& vhat(flow_state& fs) {
    return fs.flux_work[2];
}
inline vec1<float>& duhatx(flow_state& fs) {
    return fs.flux_work[3];
}
inline vec1<float>& duhaty(flow_state& fs) {
    return fs.flux_work[4];
}
inline vec1<float>& dvhatx(flow_state& fs) {
    return fs.flux_work[5];
}
inline vec1<float>& dvhaty(flow_state& fs) {
    return fs.flux_work[6];
}
inline vec1<float>& dcoefx(flow_state& fs) {
    return fs.flux_work[7];
}
inline vec1<float>& dcoefy(flow_state& fs) {
    return fs.flux_work[8];
}
inline vec1<float>& anb_ratio(flow_state& fs) {
    return fs.pvfc_work;
}
inline const vec1<float>& dcoef(const flow_state& fs) {
    return fs.flux_work[0];
}
inline const vec1<float>& uhat(const flow_state& fs) {
    return fs.flux_work[1];
}
inline const vec1<float>& vhat(const flow_state& fs) {
    return fs.flux_work[2];
}
inline const vec1<float>& anb_ratio(const flow_state& fs) {
    return fs.pvfc_work;
}
inline const vec1<float>& duhatx(const flow_state& fs) {
    return fs.flux_work[3];
}
inline const vec1<float>& duhaty(const flow_state& fs) {
    return fs.flux_work[4];
}
inline const vec1<float>& dvhatx(const flow_state& fs) {
    return fs.flux_work[5];
}
inline const vec1<float>& dvhaty(const flow_state& fs) {
    return fs.flux_work[6];
}

// The state an outer iteration started from, kept while the step watches
// for an iteration that only repeats its predecessor (iteration_repeat.hpp).
struct iter_start {
    // The cell fields, one after the other, and the face fields, sized by
    // imp_alloc (their first touch belongs to the set-up, not to a step).
    std::vector<float> cells, faces;
    std::array<int, 11> solver{};     // kept factor bookkeeping and inner iteration counts
    bool repeat_on = true;            // false: every outer iteration is computed (comparison runs)
    bool last_step_repeated = false;  // the previous completed step ended repeating
    long repeated = 0;                // outer iterations repeated without being computed, whole run
};

// The steps a run took, counted from its start (a run continued from a hot
// start counts its own steps, from the hot start on): the accepted steps and
// their lengths, and the attempts computed and thrown away, each counted by
// what failed it, to be computed again at half the step.
struct step_tally {
    long accepted = 0;           // completed steps
    double accepted_secs = 0.0;  // their lengths summed (s): the flow time they advanced
    double shortest = 0.0;       // the shortest accepted length (s); 0 before the first
    // Accepted before their outer iterations converged: with a residual
    // above its target, and with every residual within its target (the
    // iterations ran out while they still fell).
    long above_targets = 0;
    long within_targets = 0;
    // Attempts repeated: a linear solve failed (a NaN, or the solver
    // diverged); the residual test found the residuals diverging, above
    // their limits at the last iteration, or beyond the debug guard; the
    // close would have moved the levels beyond PRESSURE_MAX_RESIDUAL.
    long repeat_solve = 0;
    long repeat_diverged = 0;
    long repeat_above_limit = 0;
    long repeat_debug = 0;
    long repeat_water = 0;
    std::string last_failure;  // what failed the last attempt thrown away
    long repeated() const {
        return repeat_solve + repeat_diverged + repeat_above_limit + repeat_debug + repeat_water;
    }
    // A step of `secs` accepted.
    void accept(double secs) {
        ++accepted;
        accepted_secs += secs;
        if (accepted == 1 || secs < shortest) shortest = secs;
    }
};

struct imp_state {
    mat1<float> visk_face;  // face eddy viscosity of the last completed step (nmaxfaces, ncells_total)
    mat1<float> pp_temp;    // deferred skewness terms of the pressure correction (nmaxfaces, ncells_total)
    iter_start start;       // starting state of a watched outer iteration
    core_share cores;       // the step's team beside other programs (off unless the program turns it on)
    step_tally tally;       // the steps the run took and the attempts it repeated
};

// Products nu h grad(u, v) of the cross-diffusion terms, per cell.
struct crossdiff_work {
    vec1<float> fux, fvx, fuy, fvy;  // (ncells_total)
};

// Fields of a stored starting state: cell fields of ncells_total values,
// face fields of nmaxfaces x ncells_total values.
inline constexpr int iter_start_cell_fields = 30;
inline constexpr int iter_start_face_fields = 4;

// Sizes the arrays of imp_state from the grid (zeroed). The starting state
// of watched outer iterations is sized only with keep_start (a run whose
// iterations may be repeated, iter_repeat_allowed); without it it stays
// empty and is sized by iter_start_take if ever needed.
void imp_alloc(const grid_geom& g, imp_state& st, bool keep_start = true);

// Checks the settings the implicit step divides by: the velocity relaxation
// relax(2) must lie in (0, 1]. Anything else ends the run.
void imp_check_settings(const flow_ctrl& fc);

}  // namespace qel
