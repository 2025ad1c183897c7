#include "flow/drying_water.hpp"

#include "control/gravity.hpp"
#include "control/team_region.hpp"

namespace qel {

void dry_cells_keep_depth(const grid_geom& g, flow_state& fs) {
    if (fs.iwet1.size() < fs.h.size() || fs.h1.size() < fs.h.size()) return;
    each_cell(1, g.ncells, work_kind::light_cells, [&](int i) {
        if (fs.iwet(i) == 0 && fs.iwet1(i) == 0) fs.h(i) = fs.h1(i);
    });
}

double drain_to_floor(const grid_geom& g, float hmin, float dt, float t0, flow_state& fs) {
    const int n = g.ncells;
    double moved = 0.0;
    // A cut lowers the cells downstream, which may then lie below the floor
    // themselves; a handful of passes settles every chain of cells.
    for (int pass = 0; pass < 50; ++pass) {
        bool cut = false;
        for (int i = 1; i <= n; ++i) {
            if (fs.iwet(i) != 1) continue;
            const float d = fs.p(i) * flow_grav_inv - g.zb(i);
            if (!(d < hmin)) continue;
            float out = 0.0f;
            for (int k = 1; k <= g.ncface(i); ++k)
                if (fs.flux(k, i) > 0.0f) out += fs.flux(k, i);
            if (!(out > 0.0f)) continue;
            // Outflow (m^3/s) the cell lacks to end at the floor:
            //   (hmin - d) A t0 / dt.
            const float lack = (hmin - d) * g.areap(i) * t0 / dt;
            const float s = lack < out ? lack / out : 1.0f;
            float back = 0.0f;
            for (int k = 1; k <= g.ncface(i); ++k) {
                const float f = fs.flux(k, i);
                if (!(f > 0.0f)) continue;
                const float df = s * f;
                const int nb = g.cell2cell(k, i);
                const int kb = g.cell2cell_back(k, i);
                fs.flux(k, i) = f - df;
                fs.flux(kb, nb) = -fs.flux(k, i);
                back += df;
                // The neighbour receives that much less.
                if (nb <= n) {
                    fs.p(nb) -= flow_grav * df * dt / (g.areap(nb) * t0);
                    const float hn = fs.p(nb) * flow_grav_inv - g.zb(nb);
                    fs.h(nb) = hmin > hn ? hmin : hn;
                }
            }
            fs.p(i) += flow_grav * back * dt / (g.areap(i) * t0);
            const float hi = fs.p(i) * flow_grav_inv - g.zb(i);
            fs.h(i) = hmin > hi ? hmin : hi;
            moved += static_cast<double>(back) * dt;
            cut = true;
        }
        if (!cut) break;
    }
    return moved;
}

}  // namespace qel
