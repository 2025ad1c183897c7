#include "boundary/boundary_cards.hpp"

#include "boundary/boundary_hooks.hpp"

namespace qel {

void bnd_default(bnd_state& bs) {
    bs = bnd_state{};
}

// No boundary card is recognised yet.
bool bnd_cards(std::string_view /*name*/, line_reader& /*cards*/, bnd_state& /*bs*/) {
    return false;
}

// Without boundary cards the grid is a closed basin.
void bnd_init(const grid_geom& g, bnd_state& bs) {
    bnd_init_closed(g, bs);
}

void bnd_summary(const bnd_state& /*bs*/) {}

}  // namespace qel
