/*
 * Sends each structure card to the reader of its kind, which fills that kind's part of
 * struct_state, and turns the filled records into the structures block of the settings summary.
 * struct_cards reports whether it knew the name. struct_print puts the counts first and the
 * lowered culvert ends after them, and hands the lines to diag_print_lines together. The volumes
 * in those lines need the start levels to stand in the flow state.
 */
#include "structures/structures_cards.hpp"

#include <algorithm>

#include "control/fixed_format.hpp"
#include "control/gravity.hpp"
#include "grid/grid_maps.hpp"
#include "control/messages.hpp"
#include "structures/structure_card_blocks.hpp"

namespace qel {

void struct_default(struct_state& ss) {
    // The whole record is replaced, so nothing read before this call is left in it.
    ss = struct_state{};
}

bool struct_cards(std::string_view name, line_reader& cards, struct_state& ss) {
    if (name == "TIDE_GATE") {
        tidegate_line_card(cards, ss.tg);
    } else if (name == "TIDE_GATE_OPERATION_SCHEDULE") {
        tidegate_schedule_line_card(cards, ss.tg);
    } else if (name == "TIDE_GATE_BEGIN") {
        tidegate_cards(cards, ss.tg);
    } else if (name == "WEIR") {
        weir_line_card(cards, ss.wr);
    } else if (name == "WEIR_BEGIN") {
        weir_cards(cards, ss.wr);
    } else if (name == "CULVERT") {
        culvert_line_card(cards, ss.cv);
    } else if (name == "CULVERT_BEGIN") {
        culvert_cards(cards, ss.cv);
    } else if (name == "RUBBLE_MOUND") {
        rubblemound_line_card(cards, ss.rm);
    } else if (name == "RUBBLE_MOUND_BEGIN") {
        rubblemound_cards(cards, ss.rm);
    } else {
        // Nothing has been read from the card file for a name not listed above, so the caller can
        // offer it elsewhere.
        return false;
    }
    return true;
}

std::vector<std::string> struct_summary_lines(const struct_state& ss) {
    const int ntg = ss.tg.ntidegate, nwr = ss.wr.nweir, ncv = ss.cv.nculvert, nrm = ss.rm.nrubble;
    if (ntg + nwr + ncv + nrm < 1) return {"  Structures:                   OFF"};
    std::vector<std::string> out{"  Structures:                   ON"};
    if (ntg > 0) out.push_back("    Number of Tidal Gates: " + format_i_grow(ntg, 2));
    if (nwr > 0) out.push_back("    Number of Weirs: " + format_i_grow(nwr, 2));
    if (ncv > 0) out.push_back("    Number of Culverts: " + format_i_grow(ncv, 2));
    // a rubble mound is counted by its cells: the dataset form makes each
    // mound cell an entry of its own
    const std::size_t un = static_cast<std::size_t>(nrm);
    // The entry at nrm is the running end index of the last mound and so the total: ends 0, 4, 9
    // for two mounds give 9 cells. An array still too short for that entry falls back to the
    // number of mounds.
    const int nrm_cells = ss.rm.rm_ncell.size() > un ? ss.rm.rm_ncell[un] : nrm;
    if (nrm > 0) out.push_back("    Number of Rubble Mound Cells: " + format_i_grow(nrm_cells, 2));
    return out;
}

std::vector<std::string> struct_lowered_lines(const grid_geom& g, const flow_state& fs, const struct_state& ss,
                                              bool cold_start) {
    std::vector<std::string> out;
    for (const culvert::lowered_end& l : ss.cv.lowered) {
        const int c = l.cell;
        std::string line = "    Culvert " + std::to_string(l.culvert) + ", end " + std::to_string(l.end) +
                           ": cell " + std::to_string(cell_id_of_active(g, c)) + " lowered to the invert, bed " +
                           format_f_grow(l.bed_before, 1, 3) + " m to " + format_f_grow(l.bed_after, 1, 3) + " m";
        if (cold_start && c >= 1 && static_cast<std::size_t>(c) <= fs.p.size() &&
            static_cast<std::size_t>(c) <= g.areap.size()) {
            // the water over the lowered bed at the start level less that
            // over the bed of the grid: A (max(eta - zb_after, 0) -
            // max(eta - zb_before, 0))
            const double eta = static_cast<double>(fs.p(c)) / flow_grav;
            // With an area of 100 m^2, a bed lowered from 1.0 m to 0.4 m and a level of 0.9 m this
            // is 100 (0.5 - 0) = 50 m^3; a level below both beds gives 0.
            const double added = static_cast<double>(g.areap(c)) *
                                 (std::max(eta - l.bed_after, 0.0) - std::max(eta - l.bed_before, 0.0));
            line += ", " + format_f_grow(added, 1, 1) + " m^3 of water added at the start";
        }
        out.push_back(line);
    }
    return out;
}

void struct_print(const grid_geom& g, const flow_state& fs, const struct_state& ss, bool cold_start) {
    std::vector<std::string> out = struct_summary_lines(ss);
    for (std::string& l : struct_lowered_lines(g, fs, ss, cold_start)) out.push_back(std::move(l));
    diag_print_lines(out);
}

}  // namespace qel
