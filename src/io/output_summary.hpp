#pragma once
// The "Global Output" block of the settings summary: output path, simulation
// label, the files of the active output groups, the Tecplot file and the
// diagnostic file (the fields of the steps that fail, written by any run
// whose steps fail), the observation increments and the save-point groups with their
// variables and points. Written to the console and the diagnostic log.
#include <string>
#include <vector>

#include "io/output_cards.hpp"

namespace qel {

// The block's lines.
std::vector<std::string> output_summary_lines(const output_ctl& oc, bool sed_on, bool sal_on);

// Writes the block to the console and the diagnostic log.
void output_summary(const output_ctl& oc, bool sed_on, bool sal_on);

}  // namespace qel
