#pragma once
// The total-load concentration equation of one size class, in the linear
// cell form of every transported field (equation 4):
//
//   d(h C / beta)/dt + div(F C) = div(D grad C) + alpha ws (C* - C)
//
// with C the depth-averaged total-load concentration of the class (kg/m^3),
// beta the total-load correction factor, F the face volume fluxes of the
// completed flow step, D the face diffusion conductance (suspended part by
// the sediment face diffusivity, bed-load part by the bed-load dispersion),
// and the exchange with the bed alpha ws (C* - C), C* = CtstarP p1 the
// capacity of the class in the active layer.
#include <functional>

#include "flow/conv_functions.hpp"
#include "grid/grid_geom.hpp"
#include "hydro/flow_state.hpp"
#include "hydro/hydro_settings.hpp"
#include "sediment/sed_params.hpp"
#include "sediment/sed_state.hpp"
#include "structures/struct_state.hpp"

namespace qel {

// What the equation reads of the flow model. visk holds the sediment face
// diffusivity (the step writes it before assembling).
struct sed_conc_inputs {
    const grid_geom& g;
    const flow_ctrl& ctrl;               // dtime, time levels and their weights
    const flow_state& fs;                // iwet, h, h1, h2, hk, flux, visk
    const mat1<float>& fintp;            // face interpolation weight of the neighbour
    const vec1<float>& ustar;            // bed friction velocity (m/s)
    std::function<void(int)> fail_dump;  // solver failure dump of a cell, equation 4
    // The time term on the change of the depth, A (h1 - h)/dt, in place of
    // the faces' net outflow: where structures move water between cells,
    // their terms are written against it.
    bool depth_form = false;
    // The rubble mounds, if any: only the pores (the porosity n) of a wet
    // mound cell store water in the flow's continuity, so the depth form
    // takes n A (h1 - h)/dt there.
    const rubblemound* mounds = nullptr;
};

// Assembles the system of class ks into acoef, su and sp (every active cell;
// su and sp are overwritten). Two passes:
//  1. time term: two-level su = w A/dt h1 C1/beta1 (a cell that was dry:
//     w dry_load/dt, the load its water holds, 0 where it settled),
//     sp = -(w A/dt h/beta + sum_k F_k), the net outflow of the faces
//     standing for A (h1 - h)/dt, which it equals where the flow's
//     continuity holds; three-level with c1, c2, c3;
//  2. C* = CtstarP p1; exchange sp -= A alpha ws, su += A alpha ws C*
//     (none for a class with ws 0); where the sand a cell holds is kept
//     and the exchange at the entering C would take more than it holds
//     (bed_supply.hpp), the exchange A e of what it holds, with no part in C;
//     a_k = f(D_k, F_k). A wet cell keeps no link to a dry neighbour; a dry
//     cell is the mean of its wet active neighbours (the dsxy-weighted mean
//     of its active neighbours when none is wet), with no source.
// Then each dry active cell with a wet active neighbour starts from the
// concentration of its lowest-numbered wet neighbour.
// A face coefficient that is not a number or above 1e20 in size ends the
// run ("Problem calculating transport capacity") after the cell's dump.
void coeffsourcesink_c(const sed_conc_inputs& in, conv_fn f, int ks, const sed_params& sp, sed_state& ss,
                       mat1<float>& acoef, vec1<float>& su, vec1<float>& spc);

// The same system in two parts, for an iteration that assembles a class
// many times over one step. sed_class_prepare: what stays fixed while only
// the concentrations, the active-layer fractions and the capacities
// change, that is acoef, the time term of su (su_time) and sp - A alpha ws
// (sp_fixed), with its failure check. sed_class_sources: the rest, pass 2,
// C* and su = su_time + A alpha ws C*, sp = sp_fixed (or the exchange of
// what a bed holds, recorded in supply_cap, -1 elsewhere), and
// the start values of the dry cells; with start given, also the start of
// the solve, start(i) = Ctk(i, ks) for every active cell afterwards.
// coeffsourcesink_c is the two in a row.
void sed_class_prepare(const sed_conc_inputs& in, conv_fn f, int ks, const sed_params& sp,
                       const sed_state& ss, mat1<float>& acoef, vec1<float>& su_time, vec1<float>& sp_fixed);
void sed_class_sources(const sed_conc_inputs& in, int ks, const sed_params& sp, sed_state& ss,
                       const vec1<float>& su_time, const vec1<float>& sp_fixed, vec1<float>& su,
                       vec1<float>& spc, vec1<float>* start = nullptr);

// After the solve of class ks: where its step took all a bed could give
// (supply_cap(i, ks) >= 0, the limit e / (alpha ws) of sed_class_sources),
// C* := C + supply_cap, so that the bed change alpha ws (C - C*) + Sb of the
// solved C is the exchange the solve had, -e + Sb.
void sed_supply_capped(int n, int ks, sed_state& ss);

}  // namespace qel
