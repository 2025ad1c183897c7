#include "run/structure_strings.hpp"

#include <string>
#include <vector>

#include "boundary/bnd_kinds.hpp"
#include "control/messages.hpp"
#include "grid/grid_maps.hpp"
#include "structures/structures_cards.hpp"

namespace qel {

// An open boundary sets the level, or the flow through the faces, of its
// string's cells; a gate or weir passes water across its cell between the
// cells on its two flow sides. On one cell the two fight: a weir on a
// water-level string loses the channel's water, a gate there diverges, and
// a flux string cannot put its discharge through the structure.
void check_structures_off_open_strings(const grid_geom& g, const bnd_state& bs, const struct_state& ss) {
    if (ss.tg.ntidegate + ss.wr.nweir < 1) return;
    const std::vector<int> owner = struct_gate_weir_owner(g, ss.tg, ss.wr);
    bnd_each_kind(bs, [&](auto row, const auto& list) {
        for (int s = 1; s <= bnd_count(list); ++s) {
            const auto& r = list(s);
            for (int k = 1; k <= r.nbcells; ++k) {
                const int c = r.bcells(k);
                const int o = c >= 1 && c <= g.ncells_total ? owner[static_cast<std::size_t>(c)] : 0;
                if (o == 0) continue;
                const bool gate = o > 0;
                const int id = cell_id_of_active(g, c);
                diag_error((gate ? "Tide gate " : "Weir ") + std::to_string(gate ? o : -o) +
                               " stands on a cell of an open boundary string: cell " + std::to_string(id),
                           (gate ? "  Tide gate: " + ss.tg.cells_where : "  Weir: " + ss.wr.cells_where),
                           "  Boundary: the " + std::string(decltype(row)::name) + " string " +
                               std::to_string(r.idcs) + " of " + r.bidfile,
                           "  A boundary sets the level or flow of its string's cells; a tide gate or weir "
                           "passes water between the cells on its two sides. Put the structure inside the "
                           "grid, off the string.");
            }
        }
    });
}

}  // namespace qel
