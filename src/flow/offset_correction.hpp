#pragma once
// Deferred offset correction at joint and polygonal faces.
//
// Where the two cell centres of a face do not lie on one normal to it (a
// large cell meeting two smaller ones on a telescoping grid, skewed mesh
// cells), the upwind cell equation couples the two values as they stand.
// These routines add, by deferred correction, the change of the assembled
// face flux (acoef + F) phi_g - acoef phi_L when the values are shifted with
// the cell gradients along the face, by the offsets rpx, rpy, to points on a
// common normal. They serve the schemes without a higher-order deferred
// correction of their own (upwind, hybrid, power law, exponential and the
// TVD indices) on grids with joint or polygonal cells.
//
// Joint pass (Cartesian and telescoping joint cells): an x face shifts the
// owner's value by gy(g) rpy when its offset exceeds 1e-6, otherwise the
// neighbour's by gy(L) rpy(b, L) when that one does; a y face likewise with
// gx and rpx. Polygon pass (cells 1..ncells_poly): both values are shifted
// with the full gradients. Faces toward ghost or dry cells and faces of dry
// owners are not corrected. The corrections of the joint and polygonal
// cells are subtracted from su (and sv); regular cells are not touched.
#include "control/array1.hpp"
#include "flow/deferred_correction.hpp"
#include "grid/grid_geom.hpp"
#include "hydro/flow_state.hpp"
#include "numerics/der_op.hpp"
#include "numerics/der_settings.hpp"

namespace qel {

// Scalar form with the caller's gradients gx, gy of the transported field.
void defcorparagrad(const grid_geom& g, const flow_state& fs, deferred_state& st, const vec1<float>& gx,
                    const vec1<float>& gy, vec1<float>& su);

// Momentum form: u with dux, duy into su, v with dvx, dvy into sv. In the
// polygon pass a cell with a ghost neighbour corrects none of the faces it
// owns (its faces owned by its neighbours are corrected from their side).
void defcorparagradvec(const grid_geom& g, const flow_state& fs, deferred_state& st, const vec1<float>& dux,
                       const vec1<float>& duy, const vec1<float>& dvx, const vec1<float>& dvy,
                       vec1<float>& su, vec1<float>& sv);

// The momentum form inside the caller's thread team, on a grid whose
// active cells are all polygonal and none joint (offset_in_team_usable),
// with the gradients fs.dux, duy, dvx, dvy, the same values as
// defcorparagradvec(g, fs, st, fs.dux, ..., fs.su, fs.sv):
//  - offset_in_team_prepare, outside the region: sizes st and checks the
//    shapes of the face arrays the pass reads;
//  - offset_in_team_pass_for, a team_for over the cells: writes every face
//    slot of the active cells, so st needs no clearing. It reads acoef in
//    the slots the cell owns, as a team_for_nowait over the cells before it
//    wrote them;
//  - offset_in_team_transfer_for, after it: su -= sum_k face_cor (sv
//    likewise), two team_for_nowait over the cells, each writing its own
//    cell.
bool offset_in_team_usable(const grid_geom& g);
void offset_in_team_prepare(const grid_geom& g, const flow_state& fs, deferred_state& st);
void offset_in_team_pass_for(const grid_geom& g, const flow_state& fs, deferred_state& st);
void offset_in_team_transfer_for(const grid_geom& g, const deferred_state& st, flow_state& fs);

// Scalar form that first evaluates the gradient of phi with the wet-cell
// operator, the reconstruction variant and the flow model's slope limiter
// (into st.gx, st.gy, zeroed first), then proceeds as defcorparagrad.
void defcorpara(const grid_geom& g, const flow_state& fs, der_state& ders, const der_settings& dset,
                deferred_state& st, const vec1<float>& phi, vec1<float>& su);

}  // namespace qel
