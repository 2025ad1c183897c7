#include "structures/structures_cards.hpp"

namespace qel {

void struct_default(struct_state& ss) {
    ss = struct_state{};
}

// No structure card is recognised yet.
bool struct_cards(std::string_view /*name*/, line_reader& /*cards*/, struct_state& /*ss*/) {
    return false;
}

void struct_init(const grid_geom& /*g*/, struct_state& /*ss*/) {}

void struct_print(const struct_state& /*ss*/) {}

}  // namespace qel
