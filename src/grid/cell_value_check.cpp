/*
 * Scans the active cells in order and ends the run at the first value the range rejects, so a run
 * reports one bad cell at most.
 */
#include "grid/cell_value_check.hpp"

#include <algorithm>
#include <string>

#include "control/fixed_format.hpp"
#include "control/messages.hpp"
#include "control/text_utils.hpp"

namespace qel {

void check_cell_values(const grid_geom& g, const vec1<float>& values, std::string_view file,
                       std::string_view path, std::string_view what, const card_range& range) {
    // Ghost cells are not looked at, and a shorter array is checked only as far as it goes.
    const int n = std::min(g.ncells, static_cast<int>(values.size()));
    for (int i = 1; i <= n; ++i) {
        if (range.holds(values(i))) continue;
        // The internal number stands in where cell_id has no entry.
        const int id = static_cast<std::size_t>(i) <= g.cell_id.size() ? g.cell_id(i) : i;
        diag_error("Invalid " + std::string(what) + " in dataset: " + std::string(text_trimmed(file)),
                   "  Dataset: " + std::string(text_trimmed(path)) + ", cell " + std::to_string(id) + ": " +
                       free_number(values(i)),
                   "  The " + std::string(what) + " must be " + range.describe());
    }
}

}  // namespace qel
