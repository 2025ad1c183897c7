#pragma once
// Higher-order convection by deferred correction.
//
// Every transport equation (u and v momentum, sediment concentration,
// salinity) is assembled with first-order upwind neighbour coefficients. A
// bounded higher-order scheme then enters through the explicit source only:
// for every face between two wet active cells the difference between the
// higher-order and the upwind convective face flux, F (phi_f - phi_C), is
// formed from the current iterate and subtracted from su (and sv). Once the
// outer iterations converge the lagged correction is the one of the
// converged field, so the solution satisfies the higher-order scheme while
// the matrix stays upwind.
//
// Frame shared by every routine here: the per-face correction array
// face_cor(k, i) holds the correction of the flux leaving cell i through its
// face k, opposite on the two sides of a face; faces are visited once, from
// their owner; faces toward ghost cells and faces touching a dry cell carry
// no correction (boundary fluxes stay upwind); finally
// su(i) -= sum_k face_cor(k, i). The corrections therefore sum to zero over
// the active cells.
//
// Forms:
//  - far-upwind forms (every active cell a regular Cartesian cell): the
//    far-upwind value is that of the cell beyond the upwind cell, through the
//    Cartesian face numbering (face k and face k of the neighbour across it
//    point the same way, face_opp gives the opposite face);
//  - gradient forms (telescoping grids with joint cells, meshes): the
//    far-upwind value is extrapolated with the upwind cell's gradient, and on
//    faces whose two centres are not on one normal the cell values are first
//    shifted along the face with the cell gradients (offset terms).
//
// Callers rebuild su and sv before every call, so each call adds exactly one
// correction. The routines read flux, iwet and (gradient forms) acoef of fs
// only; the momentum forms may be handed fs.su and fs.sv as su and sv.
#include "control/array1.hpp"
#include "flow/conv_functions.hpp"
#include "grid/grid_geom.hpp"
#include "hydro/flow_state.hpp"
#include "numerics/interp_state.hpp"

namespace qel {

// Scratch of the deferred corrections, sized once from the grid and reused
// by every call (the routines size it themselves on first use).
struct deferred_state {
    mat1<float> face_cor;    // correction of the scalar, or of u (nmaxfaces, ncells_total)
    mat1<float> face_cor_v;  // correction of v in the momentum forms (nmaxfaces, ncells_total)
    vec1<float> gx, gy;      // gradients evaluated by defcorpara (ncells_total)
};

// Sizes the arrays of st for grid g (zeroed). Calling it again for the same
// grid does nothing.
void deferred_alloc(const grid_geom& g, deferred_state& st);

// ---- HLPA, far-upwind forms (all active cells regular) ------------------------
// With the normalised upwind value x = (phi_C - phi_U)/(phi_D - phi_U) in
// (0, 1), the face value is phi_C + x (phi_D - phi_C) and the correction
// F (phi_D - phi_C) x. The scalar form uses the far-upwind value as stored
// (also of a ghost or dry cell); the momentum form corrects a face only when
// its far-upwind cell is an active wet cell.
void defcorhlpa(const grid_geom& g, const flow_state& fs, deferred_state& st, const vec1<float>& phi,
                vec1<float>& su);
void defcorhlpavec(const grid_geom& g, const flow_state& fs, deferred_state& st, const vec1<float>& u,
                   const vec1<float>& v, vec1<float>& su, vec1<float>& sv);

// ---- HLPA, gradient forms (grids with joint or polygonal cells) ---------------
// Regular, joint and polygon passes; the far-upwind value is phi_D - 2 w with
// w the upwind cell's gradient times the face's distance vector. gx, gy (dux,
// duy, dvx, dvy) are the x and y derivatives of the transported field.
void defcorhlpagrad(const grid_geom& g, const flow_state& fs, deferred_state& st, const vec1<float>& phi,
                    const vec1<float>& gx, const vec1<float>& gy, vec1<float>& su);
void defcorhlpagradvec(const grid_geom& g, const flow_state& fs, deferred_state& st, const vec1<float>& u,
                       const vec1<float>& v, const vec1<float>& dux, const vec1<float>& duy,
                       const vec1<float>& dvx, const vec1<float>& dvy, vec1<float>& su, vec1<float>& sv);

// ---- bounded normalised-variable schemes (GAMMA, CUBISTA, ALVSMART, HOAB) -----
// The weight beta = weight(x) moves the face value from the upwind value
// toward the linearly interpolated one (fintp of is): correction
// F beta (phi_lin - phi_C). The scalar far-upwind form leaves a face upwind
// when its far-upwind cell is a ghost or dry cell; the momentum far-upwind
// form uses that cell's stored velocity.
void defcorgamma(const grid_geom& g, const interp_state& is, const flow_state& fs, deferred_state& st,
                 nvd_fn weight, const vec1<float>& phi, vec1<float>& su);
void defcorgammavec(const grid_geom& g, const interp_state& is, const flow_state& fs, deferred_state& st,
                    nvd_fn weight, const vec1<float>& u, const vec1<float>& v, vec1<float>& su,
                    vec1<float>& sv);
void defcorgammagrad(const grid_geom& g, const interp_state& is, const flow_state& fs, deferred_state& st,
                     nvd_fn weight, const vec1<float>& phi, const vec1<float>& gx, const vec1<float>& gy,
                     vec1<float>& su);
void defcorgammagradvec(const grid_geom& g, const interp_state& is, const flow_state& fs, deferred_state& st,
                        nvd_fn weight, const vec1<float>& u, const vec1<float>& v, const vec1<float>& dux,
                        const vec1<float>& duy, const vec1<float>& dvx, const vec1<float>& dvy,
                        vec1<float>& su, vec1<float>& sv);

// ---- the momentum step's choice ------------------------------------------------
// Adds the deferred correction of advection scheme `scheme` to fs.su and
// fs.sv, after the momentum assembly and before the momentum boundary
// conditions: HLPA (5) and the bounded schemes (6..9) by their far-upwind
// forms when every active cell is regular (ncells_regular >= ncells), by
// their gradient forms otherwise; on grids with joint or polygonal cells the
// offset correction (offset_correction.hpp) for 1..4 and 10..18; nothing for
// 0 and nothing for the other schemes on regular grids. The gradient forms
// use fs.dux, duy, dvx, dvy as the step last evaluated them.
void defcor_momentum(int scheme, const grid_geom& g, const interp_state& is, flow_state& fs,
                     deferred_state& st);

// Which of these defcor_momentum applies: HLPA or a bounded scheme, the
// offset correction alone, or nothing.
enum class defcor_form { none, offset, bounded };
defcor_form defcor_momentum_form(int scheme, const grid_geom& g);

}  // namespace qel
