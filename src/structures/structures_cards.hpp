#pragma once
// The structures module's defaults, cards, initialisation and summary.
//
// Structure input comes from the flow card file, as one-line cards
// (TIDE_GATE, TIDE_GATE_OPERATION_SCHEDULE, WEIR, CULVERT, RUBBLE_MOUND) or
// as blocks between a _BEGIN card and its _END card (TIDE_GATE_BEGIN with an
// optional SCHEDULE_BEGIN block, WEIR_BEGIN, CULVERT_BEGIN,
// RUBBLE_MOUND_BEGIN). The arrays of a kind are created once per run, by its
// count card.
#include <string>
#include <string_view>
#include <vector>

#include "grid/grid_geom.hpp"
#include "hydro/flow_state.hpp"
#include "structures/struct_state.hpp"

namespace qel {

class line_reader;

// Start values: no structures.
void struct_default(struct_state& ss);

// Offered each card name of the card file; true when it is a structure card.
// The card file stands after the card's line; block readers read on.
bool struct_cards(std::string_view name, line_reader& cards, struct_state& ss);

// Sets up the structures once the grid is read: rubble-mound entries from
// their datasets and their Forchheimer coefficients (with the kinematic
// viscosity viscos, m^2/s), cell lists to active cells, the bed at structure
// cells, and the check that every gate and weir cell has neighbours on both
// flow sides.
void struct_init(grid_geom& g, struct_state& ss, float viscos);

// The gate (s > 0) or weir (-s) of each active cell, 0 for the others;
// indexed by active cell, 0..ncells_total. Once struct_init has mapped the
// cell lists.
std::vector<int> struct_gate_weir_owner(const grid_geom& g, const tidegate& tg, const weir& wr);

// The structures block of the settings summary, and its writer (console and
// diagnostic log).
std::vector<std::string> struct_summary_lines(const struct_state& ss);
// One line per culvert end whose cell the set-up lowered to the invert: the
// cell, its bed before and after, and (on a cold start, with the start
// levels of fs) the water the lowering adds to the run.
std::vector<std::string> struct_lowered_lines(const grid_geom& g, const flow_state& fs, const struct_state& ss,
                                              bool cold_start);
void struct_print(const grid_geom& g, const flow_state& fs, const struct_state& ss, bool cold_start);

}  // namespace qel
