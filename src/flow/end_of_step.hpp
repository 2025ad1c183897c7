#pragma once
// End of a hydrodynamic step: the fields that output, sediment, salinity and
// the next step read, and the check of the flux boundaries.
#include "boundary/bnd_state.hpp"
#include "control/run_control.hpp"
#include "flow/imp_state.hpp"
#include "grid/grid_geom.hpp"
#include "hydro/flow_state.hpp"
#include "hydro/hydro_settings.hpp"
#include "structures/struct_state.hpp"

namespace qel {

// After the outer iterations: keeps the face eddy viscosity of the step in
// st.visk_face; sets the water level of wet cells (h > hmin and iwet = 1)
// and, on Cartesian and telescoping grids, bounds u and v by the normal
// velocities of the cell's faces and sets the current speed without the
// wave transport velocity; gives dry cells zero velocities, zero speed,
// depth at least hmin and water level -999. Then warns for every flux
// boundary whose computed inflow differs from its discharge by more than
// 0.1 % (composing the lines in rc.msg_lines), and lets the structures
// adjust the velocities next to them.
// With dry_kept (three time levels) a dry cell keeps the depth
// dry_cells_keep_depth gave it, below hmin where its storage owed water.
void velface_eta(const grid_geom& g, const hydro_params& hp, const bnd_state& bs, const struct_state& ss,
                 run_control& rc, imp_state& st, flow_state& fs, bool dry_kept = false);

// The flux-boundary check alone: true when the inflow qc computed from the
// face fluxes and the given discharge qs differ by more than 0.1 % of qs (a
// zero qs counts as exceeded by any non-zero qc).
bool flux_bnd_mismatch(float qc, float qs);

}  // namespace qel
