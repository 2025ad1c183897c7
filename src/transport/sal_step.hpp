#pragma once
// The salinity step: implicit, conservative advection-diffusion of the
// depth-averaged salinity S (ppt) over one flow time step,
//
//   d(h S)/dt + div(h u S) = div(h (nu_t / Sc) grad S),
//
// on the cells of the flow grid with the face fluxes, face depths and face
// eddy viscosities of the flow step just completed, in the linear cell form
// of every transported field (equation 5):
//   a_P S_P = sum_k a_k S_k + su_P,  a_P = (sum_k a_k - sp_P) / relax(5).
// A dry cell keeps the salinity of the water it holds; wet cells take
// nothing from dry ones. At an open boundary face with inflow the ghost cell
// holds the boundary value (series value + start salinity of the cell); at
// outflow the face carries nothing (zero gradient). The higher-order
// advection schemes enter by deferred correction of the explicit source.
#include <functional>

#include "control/run_control.hpp"
#include "flow/conv_functions.hpp"
#include "flow/deferred_correction.hpp"
#include "grid/grid_geom.hpp"
#include "hydro/flow_state.hpp"
#include "hydro/hydro_settings.hpp"
#include "numerics/der_op.hpp"
#include "numerics/interp_state.hpp"
#include "numerics/solver.hpp"
#include "structures/struct_state.hpp"
#include "transport/sal_state.hpp"
#include "transport/salinity_cards.hpp"

namespace qel {

// What the salinity step reads and uses of the flow model.
struct sal_step_env {
    const grid_geom& g;
    flow_ctrl& ctrl;               // dtime, timehrs, time levels, scheme, relax, resnorm
    flow_state& fs;                // iwet, h1, h2, hk, flux; acoef, su, sp as the system
    const mat1<float>& visk_step;  // face eddy viscosity of the completed flow step
    const run_control& rc;         // debug mode
    solver_mod& sm;
    deferred_state& defcor;
    const interp_state& interp;
    der_state& ders;
    int slope_limiter = 0;
    const struct_state* structs = nullptr;  // hydraulic structures, if any
    std::function<void()> dump;             // debug field dump of the NaN check
    // Change of each active cell's depth by the step's rain and evaporation
    // (m; fs.rain_dh), or null in a run without them.
    const vec1<float>* rain_dh = nullptr;
};

// Time term and face coefficients of every active cell, with face function
// f: two-level a0 = A h1 / dt, sp = -a0,
// susal = a0 S1; three-level sp = (c2 h2 - c1 h1) A / dt,
// susal = (c1 h1 S1 - c2 h2 S2) A / dt; a_k = f(D_k, F_k) with
// D_k = visk_step_k / Sc * hk_k * dsxy_k. su is not touched. A is the area
// that holds the water: in a cell of one of the rubble mounds `mounds` (if
// any) its pores, n A, as the flow's continuity stores n A (h - h1) there.
void coeffsourcesink_sal(const grid_geom& g, const flow_ctrl& ctrl, const flow_state& fs,
                         const mat1<float>& visk_step, conv_fn f, float schmidt, const sal_state& ss,
                         mat1<float>& acoef, vec1<float>& sp, vec1<float>& susal,
                         const rubblemound* mounds = nullptr);

// Dry and wet couplings and the open boundaries (ghost values, inflow
// terms), on the assembled system. The structures' terms are added by
// sal_imp on the departures from the reference salinity.
// An inflow salinity salval + sal0(j) below zero (a series that takes more
// from the start salinity than the cell held; beyond the rounding of the
// sum, 1e-6 of |salval| + |sal0|) is held at 0, and the first
// time a boundary holds one the run says so, naming the boundary, the time
// (timehrs, h) and the value held:
//   "Inflow salinity below zero held at 0 ppt: <file>, path <path>"
//   "  Salinity of <kind> boundary <n>, cell <id> at <t> hrs:"
//   "  series <salval> + start salinity <sal0> = <sum> ppt"
//   "  Later inflow salinities below zero at this boundary are held at 0 without a word"
void bound_sal(const grid_geom& g, const vec1<int>& iwet, const mat1<float>& flux, const sal_params& sp,
               sal_state& ss, mat1<float>& acoef, vec1<float>& spc, float timehrs = 0.0f);

// The sources of one iteration with HLPA on a grid of regular cells, in
// one region: su = susal - sum_k c_k over every cell (ghosts: su = susal),
// each face's correction c formed once, by the cell that owns the face, into
// cor (nmaxfaces, ncells_total; -c on the other side). su has the values of
// a copy of susal corrected by defcorhlpa, to the bit.
void sal_sources_hlpa(const grid_geom& g, const flow_state& fs, const sal_state& ss, mat1<float>& cor,
                      vec1<float>& su);

// The salt the step carried out through the open boundaries (ppt m^3,
// negative when it came in): over every boundary face, dt (F_k S_P +
// a_k (S_P - S_G)) with the coefficient a_k bound_sal kept in ss.bnd_coef.
// With continuity, A (h - h1) / dt + sum_k F_k = 0 in every wet cell, the
// salt content sum_P A h S changes by exactly minus this amount. With
// `parts`, the faces' amounts are also added to parts->in (those that
// brought salt in, as positive amounts) and parts->out.
double sal_boundary_salt(const grid_geom& g, const mat1<float>& flux, float dt, const sal_params& sp,
                         const sal_state& ss, sal_budget* parts = nullptr);

// One salinity step: boundary values, coefficients, bound_sal, the
// structures' terms, iterations of the structures' inflow source, the
// deferred correction and the solver until the residual is below
// sal_tol after at least six iterations or sal_maxit is reached, the
// iteration lines and the statistics line of the wet cells.
void sal_imp(sal_step_env& e, sal_params& sp, sal_state& ss);

// The iteration line: 5X, I10, 2X, E13.4, 1X.
std::string sal_iter_line(int it, float res);

// The statistics line of the wet active cells: "   salavg=" mean ",
// salmax(" id ")=" max ", salmin(" id ")=" min (F6.3, I6); ids are cell_id
// where the grid keeps it.
std::string sal_minmax_line(const grid_geom& g, const vec1<int>& iwet, const vec1<float>& sal);
void sal_minmax(const grid_geom& g, const vec1<int>& iwet, const vec1<float>& sal);

}  // namespace qel
