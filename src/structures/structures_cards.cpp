#include "structures/structures_cards.hpp"

#include "control/fixed_format.hpp"
#include "control/messages.hpp"
#include "structures/structure_card_blocks.hpp"

namespace qel {

void struct_default(struct_state& ss) {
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
    const int nrm_cells = ss.rm.rm_ncell.size() > un ? ss.rm.rm_ncell[un] : nrm;
    if (nrm > 0) out.push_back("    Number of Rubble Mound Cells: " + format_i_grow(nrm_cells, 2));
    return out;
}

void struct_print(const struct_state& ss) {
    diag_print_lines(struct_summary_lines(ss));
}

}  // namespace qel
