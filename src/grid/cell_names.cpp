/*
 * Turns internal cell numbers into text that can be matched with the input. The number's range
 * decides first: active cells are described by grid type, ghost cells through the active cell they
 * touch, and other numbers as no cell.
 */
#include "grid/cell_names.hpp"

#include "control/text_utils.hpp"

namespace qel {

namespace {

std::string active_text(const grid_geom& g, int i) {
    const bool numbered = g.cell_id.size() >= static_cast<std::size_t>(i);
    if (g.grid_type == 2) {
        std::string t = "element " + std::to_string(i);
        if (g.cell2node.size() > 0 && g.ncface.size() >= static_cast<std::size_t>(i)) {
            t += " (nodes";
            for (int k = 1; k <= g.ncface(i) && k <= g.nmaxfaces; ++k)
                t += " " + std::to_string(g.cell2node(k, i));
            t += ")";
        }
        return t;
    }
    // Without a cell_id entry the internal number itself is shown.
    const int id = numbered ? g.cell_id(i) : i;
    if (g.grid_type == 1) return "cell " + std::to_string(id) + " of the telescoping file";
    if (g.ncells_i < 1) return "cell " + std::to_string(id);
    // Ids run along a row first: with ncells_i = 4, id 15 gives column 14 % 4 + 1 = 3 and row 14 /
    // 4 + 1 = 4.
    return "cell " + std::to_string(id) + " (column " + std::to_string((id - 1) % g.ncells_i + 1) + ", row " +
           std::to_string((id - 1) / g.ncells_i + 1) + ")";
}

}  // namespace

std::string cell_text(const grid_geom& g, int cell) {
    if (cell >= 1 && cell <= g.ncells) return active_text(g, cell);
    if (cell > g.ncells && cell <= g.ncells_total) {
        // A ghost cell's one neighbour is the active cell it belongs to.
        int owner = 0;
        // The search stops at the first active neighbour. Without connectivity owner stays 0 and
        // the plain text below is returned.
        if (g.cell2cell.size() > 0)
            for (int k = 1; k <= g.nmaxfaces && owner == 0; ++k)
                if (g.cell2cell(k, cell) >= 1 && g.cell2cell(k, cell) <= g.ncells)
                    owner = g.cell2cell(k, cell);
        if (owner >= 1 && owner <= g.ncells) return "the ghost cell outside " + active_text(g, owner);
        return "a ghost cell";
    }
    return "no cell (number " + std::to_string(cell) + ")";
}

std::string grid_source_file(const grid_geom& g) {
    return std::string(text_trimmed(g.grid_type == 1 ? g.tel_file : g.grid_file));
}

}  // namespace qel
