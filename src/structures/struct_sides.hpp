#pragma once
// The two flow sides of a tide-gate or weir cell: side A across the faces
// with the structure's own face code, side B across the opposite code.
#include <algorithm>
#include <cstddef>
#include <vector>

#include "control/gravity.hpp"
#include "grid/grid_geom.hpp"
#include "hydro/flow_state.hpp"
#include "hydro/wetting_drying.hpp"
#include "structures/struct_state.hpp"

namespace qel {

struct side_levels {
    float eta_a = 0.0f, eta_b = 0.0f;  // mean level of the neighbours on each side (m)
    float wet = 1.0f;                  // 0 when a flow-side neighbour is dry
};

// eta_X = sum p(nb)/g / count over the faces of cell c with side code X.
// With a floor depth (hmin, >= 0) an active neighbour's level counts no
// lower than its floor, zb(nb) + hmin: the least a wet cell holds at the
// end of its step, however far an iteration takes it below.
inline side_levels struct_side_levels(const grid_geom& g, const flow_state& fs, int c, int face_a, int face_b,
                                      float floor_depth = -1.0f) {
    float sum_a = 0.0f, sum_b = 0.0f;
    int n_a = 0, n_b = 0;
    side_levels s;
    for (int k = 1; k <= g.ncface(c); ++k) {
        const int side = g.face_side(k, c);
        if (side != face_a && side != face_b) continue;
        const int nb = g.cell2cell(k, c);
        float eta = fs.p(nb) * flow_grav_inv;
        if (floor_depth >= 0.0f && nb >= 1 && nb <= g.ncells) eta = std::max(eta, g.zb(nb) + floor_depth);
        if (side == face_b) {
            sum_b += eta;
            ++n_b;
        } else {
            sum_a += eta;
            ++n_a;
        }
        if (fs.iwet(nb) == 0) s.wet = 0.0f;
    }
    // The set-up makes sure both sides have neighbours.
    s.eta_a = n_a > 0 ? sum_a / static_cast<float>(n_a) : 0.0f;
    s.eta_b = n_b > 0 ? sum_b / static_cast<float>(n_b) : 0.0f;
    return s;
}

// A tide gate that passes water only from side B towards its ORIENTATION
// face: the EBB gate, opened by the levels.
inline bool tidegate_one_way(const tidegate& tg, int s) {
    return static_cast<std::size_t>(s) <= tg.tg_optype.size() && tg.tg_optype(s) == 3;
}

// The cells j of structure s: ncell[s-1]+1 .. ncell[s].
inline int first_cell(const std::vector<int>& ncell, int s) {
    return ncell[static_cast<std::size_t>(s) - 1] + 1;
}
inline int last_cell(const std::vector<int>& ncell, int s) {
    return ncell[static_cast<std::size_t>(s)];
}

}  // namespace qel
