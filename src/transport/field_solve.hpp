#pragma once
// The linear solve of a transported field (salinity, each sediment size
// class): solve_field on the field's kept factors and, when the caller asks
// for a residual finer than the single-precision field can show, one
// refinement in mixed precision.
//
// The cell equation as solved, relaxation included (solver.hpp):
//   ap_P phi_P = sum_k a_k phi_k + su_P.
// After the solve the residual r_P = sum_k a_k phi_k + su_P - ap_P phi_P of
// the rounded result is formed in double; the correction delta of the same
// system with r as its source, ap_P delta_P = sum_k a_k delta_k + r_P (ghost
// corrections 0), is solved on the same factors and added: phi_P + delta_P.
// The equation, its relaxation and the caller's iteration are those of the
// solve alone; the refinement only brings the result of each solve closer
// to the solution of its system than single precision allows.
//
// A refined result is kept in two parts, phi (the nearest float) and its
// low part, the rest of phi + delta (field_low). The relaxation term of the
// next solve, (1 - relax) ap phi_old, takes the low part of the entering
// iterate into its residual. Without it an under-relaxed iteration stalls
// in single precision: once 1 - relax of the remaining error is below half
// a rounding unit the rounded iterate no longer moves, a fraction of a unit
// short of the solution on the side it came from, in every cell alike.
#include "grid/grid_geom.hpp"
#include "hydro/flow_state.hpp"
#include "hydro/hydro_settings.hpp"
#include "numerics/solver.hpp"

namespace qel {

// What the caller asks of the solve: the normalised residual it iterates
// towards (tol, in the field's units) and the size of the field (scale: its
// largest magnitude, or a typical value).
struct field_accuracy {
    float tol = 0.0f;
    float scale = 0.0f;
};

// Low part of a refined field (ncells_total; 0 where no refinement wrote
// one), and whether it holds anything. The caller clears it when it sets
// the field by other means (fill_zero).
struct field_low {
    vec1<float> v;
    bool live = false;
    void fill_zero() {
        if (live) v.fill(0.0f);
        live = false;
    }
};

// The refinement's storage, sized once to the grid, and its count.
struct field_refine {
    vec1<float> rhs;    // (ncells_total) residual of the solved system, the correction's source
    vec1<float> delta;  // (ncells_total) correction, ghosts 0
    vec1<float> res;    // (ncells_total) normalised residual of the correction solve
    vec1<float> su0;    // (ncells) sources before the relaxation term
    vec1<float> phi0;   // (ncells) entering iterate
    long refinements = 0;
    // What the single-precision su and sp of each active cell lack of the
    // values the caller formed in double (ncells; set by the caller for
    // one unrelaxed solve, rest = true, and cleared after it): the
    // refinement's residual is then that of the rows in double,
    //   r = su + su_rest + sum_k a_k phi_k - (sum_k a_k - sp - sp_rest) phi.
    vec1<float> su_rest, sp_rest;
    bool rest = false;
};

// The smallest normalised residual the single-precision field can show: a
// result rounded to the nearest float leaves a residual of up to half a
// unit in its last place, about 2^-24 of its size.
inline float field_resolution(float scale) {
    return 5.9604645e-8f * scale;
}

// True when the residual asked for lies far below what the field can show:
// more than ten bits (a factor 1024) beyond single precision, which asks for
// a solution close to double precision. A tolerance just below the field's
// resolution, such as the sediment default of 1e-8 on a load of 1 kg/m^3,
// is met as closely as single precision allows, without the second solve;
// a tolerance of 0 or less asks for none (the iteration runs to its limit).
inline constexpr float field_refine_margin = 1.0f / 1024.0f;
inline bool field_needs_refinement(const field_accuracy& acc) {
    return acc.tol > 0.0f && acc.tol < field_refine_margin * field_resolution(acc.scale);
}

// A solve that is to leave no residual beyond the rounding of the field
// (of size `scale`, at least 1): a tolerance below its resolution by more
// than the refinement's margin, so that the solve is refined.
inline field_accuracy field_closing_accuracy(float scale) {
    const float s = scale > 1.0f ? scale : 1.0f;
    return {0.5f * field_refine_margin * field_resolution(s), s};
}

// solve_field, then, when field_needs_refinement(acc) and the solve worked,
// the refinement above. low (may be null) holds the low part of phi: that of
// the entering iterate on entry, that of the result on return (cleared when
// the solve is not refined). ctrl.resnorm(ivar) and res keep the residual of
// the entering iterate, as solve_field leaves them.
void transport_solve(const grid_geom& g, flow_ctrl& ctrl, const flow_state& fs, const run_control& rc,
                     solver_mod& sm, const mat1<float>& acoef, vec1<float>& su, const vec1<float>& sp,
                     vec1<float>& res, vec1<float>& phi, int ivar, ilu_kept& keep, const field_accuracy& acc,
                     field_refine& w, field_low* low);

}  // namespace qel
