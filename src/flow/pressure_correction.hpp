#pragma once
// The pressure-correction equation of an outer iteration (equation index 1)
// in the linear cell form, SIMPLEC style: the depth-integrated continuity
// equation of each cell with the face fluxes of the current iterate and a
// correction proportional to the difference of pp across each face.
#include "boundary/bnd_state.hpp"
#include "flow/imp_state.hpp"
#include "grid/grid_geom.hpp"
#include "hydro/flow_state.hpp"
#include "hydro/hydro_settings.hpp"
#include "numerics/der_op.hpp"
#include "numerics/der_settings.hpp"
#include "numerics/interp_state.hpp"
#include "structures/struct_state.hpp"

namespace qel {

// Assembles acoef, su and sp of the pressure correction, in this order:
// the pressure coefficients and pseudo-velocities (imp_flux_prepare), the
// symmetric face coefficients
//   a = hk^2 ds D_f / (1 - anb_f) / dn   (0 across a face touching a dry cell)
// over the owned faces, the face fluxes of the current iterate
// (flow_imp_flux_skew when fc.skewcor, else flow_imp_flux_noskew), the
// boundary and structure face fluxes, the storage and net-outflow sources
// and, with fc.skewcor, one fifth of the lagged skewness outflow of joint
// and polygonal cells. The denominators 1 - anb_ratio are floored at 1e-6.
// With dry_rows the rows of the dry cells of bound_pp follow in the same
// team_region (bound_pp_dry_rows_for): the caller then applies the rest of
// the boundary conditions with bound_pp_open.
void coefsourcesink_pp(const grid_geom& g, const flow_ctrl& fc, const interp_state& is, der_state& ds,
                       const der_settings& dset, const bnd_state& bs, const struct_state& ss, imp_state& st,
                       flow_state& fs, bool dry_rows = false);

}  // namespace qel
