#include "sediment/bed_change.hpp"

#include "control/team_region.hpp"

namespace qel {

void bedchange(const grid_geom& g, const flow_ctrl& fc, const sed_params& sp, sed_state& ss) {
    // f = morfac dt / ((1 - n) rho_s)
    const float f = sp.morfac * fc.dtime / (1.0f - sp.porosity) / sp.rhosed;
    const float ws = ss.wsfall(1);
    // dzb = f (alpha_t w_s (Ctk - Ctk*) + Sb), class 1 only
    each_cell(1, g.ncells, work_kind::heavy_cells, [&](int i) {
        ss.dzb(i) = f * (ss.alphat(i) * ws * (ss.Ctk(i, 1) - ss.Ctkstar(i, 1)) + ss.Sb(i, 1));
    });
}

void hardbottom_limit(const sed_params& sp, sed_state& ss) {
    // The hard-bottom cells are distinct and few: one pass on this thread.
    for (std::size_t n = 1; n <= ss.hb_cells.size(); ++n) {
        const int i = ss.hb_cells(static_cast<std::ptrdiff_t>(n));
        if (ss.hb_zb(i) > ss.zb1(i) + ss.dzb(i)) {
            for (int k = 1; k <= sp.nsed; ++k) ss.CtstarP(i, k) *= 0.7f;
        }
    }
}

void bed_update(grid_geom& g, sed_state& ss) {
    const int n = g.ncells;
    if (ss.zb_low.size() != g.zb.size()) ss.zb_low.assign(g.zb.size(), 0.0f);
    each_cell(1, n, work_kind::light_cells, [&](int i) {
        // zb + zb_low := zb1 + zb_low + dzb
        const double z = static_cast<double>(ss.zb1(i)) + ss.zb_low(i) + ss.dzb(i);
        split_low(z, g.zb(i), ss.zb_low(i));
    });
}

}  // namespace qel
