#include "io/output_cards.hpp"

namespace qel {

void output_defaults(output_ctl& oc) { oc = output_ctl{}; }

// No output card is recognised yet.
bool output_cards(std::string_view /*name*/, line_reader& /*cards*/, output_ctl& /*oc*/) { return false; }

// No output files to prepare while no output group can be requested.
void init_output_files(output_ctl& /*oc*/) {}

void output_summary(const output_ctl& /*oc*/) {}

}  // namespace qel
