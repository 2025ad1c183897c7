#pragma once
// Pressure-velocity correction of an outer iteration (SIMPLEC).
#include "boundary/bnd_state.hpp"
#include "grid/grid_geom.hpp"
#include "hydro/flow_state.hpp"
#include "hydro/hydro_settings.hpp"
#include "numerics/der_op.hpp"
#include "numerics/der_settings.hpp"

namespace qel {

// Applies the solved correction pp: zero-gradient pp in the ghosts of closed
// edges, flux and cross-shore boundaries; its gradient (dppx, dppy) on the
// wet-cell operator (on a mesh and at telescoping joints reconstructed
// from its own plain gradient);
// u, v of wet cells corrected by
// h dcoef / (1 - anb_ratio) grad pp (denominator floored at 1e-6); the flux
// of every owned face between wet cells corrected by -(pp(N) - pp(P)) acoef,
// plus the skewness terms of joint and polygonal cells when fc.skewcor;
// then in every cell p += relax(8) pp, pp *= pres_corr_fac and
// h = max(hmin, p/g - zb); finally p and h of the boundary ghosts from
// their interior cells (cross-shore ghosts only at inflow faces).
void pvfc(const grid_geom& g, const hydro_params& hp, const flow_ctrl& fc, const bnd_state& bs, der_state& ds,
          const der_settings& dset, flow_state& fs);

}  // namespace qel
