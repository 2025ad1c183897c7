/*
 * Gathers the strings of the different boundary kinds into one list of cell-face pairs, then finds
 * the boundary faces that no string opens. The cells and faces of the strings must be known before
 * the lists are built, and the lists must be built before a field is copied to the ghost cells.
 * Wall faces follow from the open ones: what no open pair reaches is closed.
 */
#include "boundary/bnd_ghost.hpp"

#include <vector>

#include "boundary/bnd_kinds.hpp"
#include "control/fixed_format.hpp"
#include "control/messages.hpp"

namespace qel {

void bnd_ghost_add(bnd_state& bs, int& counter, bnd_kind kind, int n, const vec1<int>& cells,
                   const vec1<int>& faces) {
    // The caller's counter is raised first, so it starts at 0 and the first record is number 1.
    ++counter;
    bnd_ghost& r = bs.bndstr(counter);
    r.bkind = kind;
    r.nbcells = n;
    // A negative n gives empty lists; without this the conversion to an unsigned size would ask
    // for a huge one.
    const std::size_t m = n > 0 ? static_cast<std::size_t>(n) : 0;
    r.bcells.assign(m, 0);
    r.bfaces.assign(m, 0);
    for (int k = 1; k <= n; ++k) {
        r.bcells(k) = cells(k);
        r.bfaces(k) = faces(k);
    }
}

void bnd_ghost_lists(const grid_geom& g, bnd_state& bs) {
    bs.nbndstr = bnd_nstrings(bs);
    bs.bndstr = vec1<bnd_ghost>(static_cast<std::size_t>(bs.nbndstr));
    int counter = 0;
    bnd_each_string(bs, [&](const auto& r) {
        bnd_ghost_add(bs, counter, bnd_kind_of<decltype(r)>, r.nbcells, r.bcells, r.bfaces);
    });

    // Ghost marker: 0 for the ghost cell of an open pair, 1 for every other cell.
    std::vector<unsigned char> closed(static_cast<std::size_t>(g.ncells_total) + 1, 1);
    for (int s = 1; s <= bs.nbndstr; ++s) {
        const bnd_ghost& r = bs.bndstr(s);
        for (int k = 1; k <= r.nbcells; ++k) {
            const int c = r.bcells(k);
            // The pair's ghost cell is the neighbour across its face. Number 0 means there is no
            // neighbour, and the message gives the cell's own id where the grid has ids.
            const int gh = g.cell2cell(r.bfaces(k), c);
            if (gh == 0) {
                const int id = g.cell_id.empty() ? c : g.cell_id(c);
                diag_error(" Problem at boundary cell: " + free_number(id));
            }
            closed[static_cast<std::size_t>(gh)] = 0;
        }
    }
    const auto is_wall = [&](int i, int f) {
        // Numbers above ncells are ghost cells. A neighbour of 0 or an active cell fails the first
        // test, so the marker is not looked up for it.
        const int nb = g.cell2cell(f, i);
        return nb > g.ncells && closed[static_cast<std::size_t>(nb)] != 0;
    };
    // Two passes with the same test: the first counts so the lists can be sized, the second fills
    // them in the same order.
    int n = 0;
    for (int i = 1; i <= g.ncells; ++i)
        for (int f = 1; f <= g.ncface(i); ++f)
            if (is_wall(i, f)) ++n;
    bs.nwallfaces = n;
    bs.wallcells.assign(static_cast<std::size_t>(n), 0);
    bs.wallfaces.assign(static_cast<std::size_t>(n), 0);
    int j = 0;
    for (int i = 1; i <= g.ncells; ++i)
        for (int f = 1; f <= g.ncface(i); ++f)
            if (is_wall(i, f)) {
                ++j;
                bs.wallcells(j) = i;
                bs.wallfaces(j) = f;
            }
}

void bnd_ghost_copy(const grid_geom& g, const bnd_state& bs, vec1<float>& field) {
    for (int s = 1; s <= bs.nbndstr; ++s) {
        const bnd_ghost& r = bs.bndstr(s);
        for (int k = 1; k <= r.nbcells; ++k)
            field(g.cell2cell(r.bfaces(k), r.bcells(k))) = field(r.bcells(k));
    }
}

}  // namespace qel
