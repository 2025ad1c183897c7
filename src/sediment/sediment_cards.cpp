#include "sediment/sediment_cards.hpp"

namespace qel {

void sed_defaults(sed_params& sp) { sp = sed_params{}; }

// No sediment card is recognised yet, so transport stays off.
bool sed_cards(std::string_view /*name*/, line_reader& /*cards*/, sed_params& /*sp*/) { return false; }

void sed_init(const sed_params& /*sp*/, sed_state& /*ss*/, run_control& /*rc*/) {}

void sed_summary(const sed_params& /*sp*/) {}

}  // namespace qel
