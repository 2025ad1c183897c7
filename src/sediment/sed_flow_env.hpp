#pragma once
// What the sediment kernels of a step read outside the sediment module: the
// grid, the water's constants, the flow, the bed friction and the waves.
// Every record is read only.
#include "grid/grid_geom.hpp"
#include "hydro/flow_state.hpp"
#include "hydro/friction_settings.hpp"
#include "hydro/hydro_settings.hpp"
#include "sediment/sed_formulas.hpp"
#include "sediment/sed_params.hpp"
#include "hydro/wave_forcing.hpp"

namespace qel {

struct sed_flow_env {
    const grid_geom& g;
    const hydro_params& hp;  // rhow, viscos, hmin, hdry
    const flow_state& fs;    // h, uv, u, v, iwet
    const fric_state& fr;    // taub, cfrict, manning_n, uelwc, ustar
    const wave_forcing& wf;  // worb, worbrep, wper, wang (run mode 3 and up)
    int run_mode = 0;        // waves act on the sediment from run mode 3

    bool with_waves() const { return run_mode >= 3; }
};

// The constants of the formula library for this water and sediment.
inline sed_consts sed_consts_of(const sed_params& sp, const hydro_params& hp) {
    return sed_consts{sp.rel_dens_g, sp.watanabe_a_eff, hp.rhow, hp.viscos};
}

}  // namespace qel
