#pragma once
// Helpers of the structure tests: card text read through the structure card
// routine, the message a call ended the run with, the lines the diagnostic
// log gained, and a small Cartesian grid with input-grid ids.
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "grid/grid_geom.hpp"
#include "structures/struct_state.hpp"
#include "support/test_files.hpp"
#include "support/test_grids.hpp"

namespace qel::structtest {

using testfiles::fatal_text;
using testfiles::temp_dir;

// Reads the card text as the card loop does (blank lines and comments
// passed over, each card word offered to struct_cards) into ss, after
// struct_default. Returns the card words struct_cards did not claim.
std::vector<std::string> read_cards(const std::string& text, struct_state& ss);

// The lines the diagnostic log gained while f ran.
std::vector<std::string> logged_lines(const std::function<void()>& f);

}  // namespace qel::structtest
