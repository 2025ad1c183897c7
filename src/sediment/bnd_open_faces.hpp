#pragma once
// The faces of the open boundary strings, as the sediment routines visit
// them: f(cell, face, ghost) for every pair of every string, in string and
// cell order, skipping a pair whose cell is not active or whose face is not
// one of the cell's.
#include "boundary/bnd_state.hpp"
#include "grid/grid_geom.hpp"

namespace qel {

template <class F>
void each_open_face(const grid_geom& g, const bnd_state& bs, F&& f) {
    for (int b = 1; b <= bs.nbndstr; ++b) {
        const bnd_ghost& r = bs.bndstr(b);
        for (int j = 1; j <= r.nbcells; ++j) {
            const int c = r.bcells(j), k = r.bfaces(j);
            if (c < 1 || c > g.ncells || k < 1 || k > g.ncface(c)) continue;
            f(c, k, g.cell2cell(k, c));
        }
    }
}

}  // namespace qel
