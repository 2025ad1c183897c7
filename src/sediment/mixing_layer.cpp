#include "sediment/mixing_layer.hpp"

#include <cmath>

#include "control/math_constants.hpp"
#include "control/nan_minmax.hpp"
#include "control/team_region.hpp"

namespace qel {

void mixing_layer(const grid_geom& g, const sed_params& sp, const wave_forcing& wf, int run_mode,
                  sed_state& ss) {
    const float dmin = sp.layer_min_thick, dmax = sp.layer_max_thick;
    if (sp.mixlay_const) {
        // delta = min(max(delta_c, 2 d50), delta_max)
        each_cell(1, g.ncells, work_kind::heavy_cells, [&](int i) {
            ss.db(i, 1) = min_bound(max_bound(sp.mixlay_thick, 2.0f * ss.d50(i)), dmax);
        });
    } else if (run_mode < 3) {
        // delta = min(max(Delta_c / 2, 2 d50, delta_min), delta_max), Delta_c = 1000/7 d50
        each_cell(1, g.ncells, work_kind::heavy_cells, [&](int i) {
            const float d = ss.d50(i);
            ss.db(i, 1) = min_bound(max_bound(71.42857f * d, max_bound(2.0f * d, dmin)), dmax);
        });
    } else {
        const float rg = sp.rel_dens_g;
        each_cell(1, g.ncells, work_kind::heavy_cells, [&](int i) {
            const float d = ss.d50(i);
            const float ub = wf.worb(i);
            // mobility number psi = u_b^2 / ((s - 1) g d50), orbital amplitude A = u_b T / (2 pi)
            const float psi = ub * ub / (rg * d + 1.0e-15f);
            const float amp = ub * wf.wper(i) / two_pi_f;
            // wave ripples: 0.22 A up to psi 10, 2.8e-13 (250 - psi)^5 A up to 250, none beyond
            float dw = 0.0f;
            if (psi <= 10.0f) {
                dw = 0.22f * amp;
            } else if (psi < 250.0f) {
                dw = 2.8e-13f * std::pow(250.0f - psi, 5.0f) * amp;
            }
            const float dc = 142.85715f * d;  // grain-size ripples
            ss.db(i, 1) = min_bound(max_bound(0.5f * max_bound(dw, dc), max_bound(2.0f * d, dmin)), dmax);
        });
    }
}

}  // namespace qel
