#pragma once
// Hydraulic structures of the in-memory flow models: structure card text
// read as the card loop reads it, the cell lists turned into active cells
// and the bed set by the structure initialisation, and the wetting-and-drying
// and eddy-viscosity hooks linked as the flow set-up links them.
#include <cmath>
#include <string>

#include "control/line_reader.hpp"
#include "run/model.hpp"
#include "structures/struct_card_values.hpp"
#include "structures/structure_hooks.hpp"
#include "structures/structures_cards.hpp"
#include "structures/tidegate_status.hpp"

namespace qel::runtest {

inline void add_structures(model& m, const std::string& cards, const std::string& report_prefix) {
    struct_default(m.structs);
    line_reader in = line_reader::from_text(cards, "structures.qecards");
    while (in.next()) {
        const std::string name = first_word(in.line());
        if (name.empty() || is_comment_word(name)) continue;
        if (!struct_cards(name, in, m.structs)) ADD_FAILURE() << "structure card not claimed: " << name;
    }
    struct_init(m.grid, m.structs, m.hydro.viscos);
    struct_link_wetdry(m.grid, m.hydro, m.ctrl, m.structs, m.wd_links);
    struct_link_eddyvis(m.grid, m.structs, m.ev_links);
    struct_report_to(report_prefix, true, m.structs);
}

// Input-grid id of the active cell whose centre is (x, y), 0 if none.
inline int input_id_at(const grid_geom& g, float x, float y) {
    for (int i = 1; i <= g.ncells; ++i)
        if (std::abs(g.x(i) - x) < 0.01f && std::abs(g.y(i) - y) < 0.01f)
            return static_cast<std::size_t>(i) <= g.cell_id.size() ? g.cell_id(i) : i;
    return 0;
}

// Active cell whose centre is (x, y), 0 if none.
inline int cell_at(const grid_geom& g, float x, float y) {
    for (int i = 1; i <= g.ncells; ++i)
        if (std::abs(g.x(i) - x) < 0.01f && std::abs(g.y(i) - y) < 0.01f) return i;
    return 0;
}

}  // namespace qel::runtest
