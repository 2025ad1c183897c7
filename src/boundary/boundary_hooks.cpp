/*
 * Builds the wall-face lists of a closed basin in two passes, one to count the faces and one to
 * fill.
 */
#include "boundary/boundary_hooks.hpp"

namespace qel {

void bnd_init_closed(const grid_geom& g, bnd_state& bs) {
    // The ghost lists are rebuilt; the boundary records stay as read.
    bs.nbndstr = 0;
    bs.bndstr = {};
    int n = 0;
    for (int i = 1; i <= g.ncells; ++i)
        for (int k = 1; k <= g.ncface(i); ++k)
            if (g.cell2cell(k, i) > g.ncells) ++n;
    bs.nwallfaces = n;
    bs.wallcells.assign(static_cast<std::size_t>(n), 0);
    bs.wallfaces.assign(static_cast<std::size_t>(n), 0);
    // This pass must repeat the counting test exactly, because both lists hold just n entries.
    int j = 0;
    for (int i = 1; i <= g.ncells; ++i)
        for (int k = 1; k <= g.ncface(i); ++k)
            if (g.cell2cell(k, i) > g.ncells) {
                ++j;
                bs.wallcells(j) = i;
                bs.wallfaces(j) = k;
            }
}

}  // namespace qel
