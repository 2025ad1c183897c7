#include "flow/drying_water.hpp"

#include <algorithm>
#include <vector>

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
    // Most steps drain no cell below the floor: nothing to do.
    const bool below = reduce_cells(
        1, n, work_kind::light_cells, false,
        [&](bool& b, int i) { b = b || (fs.iwet(i) == 1 && fs.p(i) * flow_grav_inv - g.zb(i) < hmin); },
        or_into);
    if (!below) return moved;
    // Each pass decides every cut from the state at its start and then
    // applies them all, so the result does not depend on the order of the
    // cells. A cut lowers the cells downstream, which may then lie below the
    // floor themselves; a handful of passes settles every chain of cells.
    std::vector<float> cut(static_cast<std::size_t>(n) + 1, 0.0f);
    std::vector<double> dv(static_cast<std::size_t>(n) + 1, 0.0);
    for (int pass = 0; pass < 50; ++pass) {
        bool any = false;
        for (int i = 1; i <= n; ++i) {
            cut[static_cast<std::size_t>(i)] = 0.0f;
            if (fs.iwet(i) != 1) continue;
            const float d = fs.p(i) * flow_grav_inv - g.zb(i);
            if (!(d < hmin)) continue;
            float out = 0.0f;
            for (int k = 1; k <= g.ncface(i); ++k)
                if (fs.flux(k, i) > 0.0f) out += fs.flux(k, i);
            if (!(out > 0.0f)) continue;
            // Outflow (m^3/s) the cell lacks to end at the floor:
            //   (hmin - d) A t0 / dt, as a share of its outflow.
            const float lack = (hmin - d) * g.areap(i) * t0 / dt;
            cut[static_cast<std::size_t>(i)] = lack < out ? lack / out : 1.0f;
            any = true;
        }
        if (!any) break;
        std::fill(dv.begin(), dv.end(), 0.0);
        for (int i = 1; i <= n; ++i) {
            const float s = cut[static_cast<std::size_t>(i)];
            if (s == 0.0f) continue;
            for (int k = 1; k <= g.ncface(i); ++k) {
                const float f = fs.flux(k, i);
                if (!(f > 0.0f)) continue;
                const float df = s * f;
                const int nb = g.cell2cell(k, i);
                fs.flux(k, i) = f - df;
                fs.flux(g.cell2cell_back(k, i), nb) = -fs.flux(k, i);
                // The cell keeps the water, the neighbour receives that
                // much less.
                dv[static_cast<std::size_t>(i)] += static_cast<double>(df) * dt;
                if (nb <= n) dv[static_cast<std::size_t>(nb)] -= static_cast<double>(df) * dt;
                moved += static_cast<double>(df) * dt;
            }
        }
        for (int i = 1; i <= n; ++i) {
            const double v = dv[static_cast<std::size_t>(i)];
            if (v == 0.0) continue;
            fs.p(i) += static_cast<float>(flow_grav * v / (g.areap(i) * t0));
            const float h = fs.p(i) * flow_grav_inv - g.zb(i);
            fs.h(i) = hmin > h ? hmin : h;
        }
    }
    return moved;
}

}  // namespace qel
