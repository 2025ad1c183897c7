// Cards of tide gates (with their operation schedules) and weirs: the
// one-line cards and the blocks.
#include <algorithm>
#include <array>
#include <cmath>
#include <initializer_list>
#include <limits>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "control/card_readers.hpp"
#include "control/fixed_format.hpp"
#include "control/messages.hpp"
#include "structures/struct_card_values.hpp"
#include "structures/structure_card_blocks.hpp"

namespace qel {

namespace {

constexpr int block_max_lines = 30;
constexpr std::size_t block_word_len = 34;
constexpr std::size_t optype_word_len = 100;
// A value no card has given yet: the set-up refuses a structure that lacks
// one (struct_init).
constexpr float unset = std::numeric_limits<float>::quiet_NaN();

// Every card word of the tide-gate, schedule and weir blocks: a line that
// begins with one of them is the next card, not more values.
constexpr std::array<std::string_view, 30> block_words = {
    "NUMBER_TIDE_GATE",
    "NUM_CELL_TIDE_GATE",
    "CELLS",
    "DISTRIBUTION_COEFFICIENT",
    "ORIENTATION",
    "FLOW_COEFFICIENT",
    "OPEN_HEIGHT",
    "BOTTOM_ELEVATION",
    "METH",
    "SCHEDULE_BEGIN",
    "TIDE_GATE_END",
    "END",
    "OPERATION_TYPE",
    "NUM_CONTROL_ELEMENT",
    "REG_START_TIME",
    "REG_OPEN_FREQUENCY",
    "REG_OPEN_DURATION",
    "DES_START_TIME",
    "DES_OPEN_DURATION",
    "SCHEDULE_END",
    "NUMBER_WEIRS",
    "NUM_CELL_WEIRS",
    "TYPE",
    "CREST_ELEVATION",
    "WEIR_END",
    "TIDE_GATE_BEGIN",
    "WEIR_BEGIN",
    "CULVERT_BEGIN",
    "RUBBLE_MOUND_BEGIN",
    "END_PARAMETERS",
};

// A word the blocks do not know: warning, and a wait at a terminal.
void unknown_word(const line_reader& cards, const std::string& word, std::string_view block) {
    std::string shown = word;
    if (shown.size() < block_word_len) shown.resize(block_word_len, ' ');
    block_word_warning(cards, shown, block, true);
}

// ---- checks of the values as read -------------------------------------------

// Cell ids of a CELLS list (or of the one-line card): each an id of 1 or
// more, and no cell twice; a cell listed twice would leave the cell a
// second entry should have named as open channel.
void check_cells(card_values& v, const vec1<int>& cells, int nc, std::string_view block) {
    // Each id is paired with its place in the list, so sorting brings equal ids together with the
    // earlier entry first: 7, 3, 7 becomes (3, 2), (7, 1), (7, 3), and the message names cell 7
    // with entries 1 and 3.
    std::vector<std::pair<int, int>> seen;
    seen.reserve(static_cast<std::size_t>(nc));
    for (int j = 1; j <= nc; ++j) {
        if (cells(j) < 1) {
            v.fail("  " + std::string(block) + ": cell " + std::to_string(j) +
                   " of the list must be a cell id of 1 or more: " + std::to_string(cells(j)));
        }
        seen.push_back({cells(j), j});
    }
    std::sort(seen.begin(), seen.end());
    for (std::size_t k = 1; k < seen.size(); ++k)
        if (seen[k].first == seen[k - 1].first) {
            v.fail("  " + std::string(block) + ": cell " + std::to_string(seen[k].first) +
                   " is listed twice (entries " + std::to_string(seen[k - 1].second) + " and " +
                   std::to_string(seen[k].second) + "); a cell belongs to one structure once");
        }
}

// A value of structure (or cell) j held to the range its meaning gives.
void check_value(card_values& v, std::string_view block, std::string_view card, std::string_view what, int j,
                 float x, const value_range& range) {
    v.check(
        std::string(block) + ": " + std::string(card) + " of " + std::string(what) + " " + std::to_string(j),
        x, range);
}

// METH of structure j: 1 the discharge formula, 2 open channel. Any other
// code would make the structure a wall that passes nothing.
void check_meth(card_values& v, std::string_view block, std::string_view what, int j, int m) {
    if (m == 1 || m == 2) return;
    v.fail("  " + std::string(block) + ": METH of " + std::string(what) + " " + std::to_string(j) +
           " must be 1 (discharge formula) or 2 (open channel): " + std::to_string(m));
}

// ---- shared pieces of tide gates and weirs ----------------------------------

// Running end indexes from counts (block form) or as written (one-line form);
// `what` names the counted items in a message on a total beyond the limit.
void read_cell_counts(card_values& v, std::vector<int>& ncell, int n, bool running, std::string_view what) {
    // Entry 0 stays 0, so structure j owns the items ncell[j - 1] + 1 to ncell[j]. Counts 2 and 3
    // of the block form become 0, 2, 5; the one-line form writes the ends 2 and 5 itself and gives
    // the same array.
    ncell.assign(static_cast<std::size_t>(n) + 1, 0);
    for (int j = 1; j <= n; ++j) {
        int c = 0;
        v.get(c);
        // 64 bits keep start + c from overflowing; check_count sees the total before it is
        // narrowed to int.
        const long long start = ncell[static_cast<std::size_t>(j) - 1];
        const long long end = running ? c : start + c;
        // Refuses a negative count in the block form and an end index that falls back in the
        // one-line form. An equal end is accepted and means no items, as for a gate without
        // control elements.
        if (end < start) {
            v.fail("  The cells of structure " + std::to_string(j) +
                   " end before they begin: " + std::to_string(c));
        }
        v.check_count(end, what);
        ncell[static_cast<std::size_t>(j)] = static_cast<int>(end);
    }
}

// Stores the code once it is known to be 1 to 4, which leaves 0 free to mean not given;
// need_orientation relies on this, and struct_face_opposite on the range.
void read_orientation(card_values& v, vec1<int>& orient, int n, std::string_view card) {
    for (int j = 1; j <= n; ++j) {
        int o = 0;
        v.get(o);
        if (o < 1 || o > 4) {
            v.fail("  " + std::string(card) + " of structure " + std::to_string(j) +
                   " must be 1 to 4: " + std::to_string(o));
        }
        orient(j) = o;
    }
}

// make_gates and make_weirs start the codes at 0 and read_orientation replaces them all, so a 0
// found here means the ORIENTATION card has not been read. METH needs the codes because it sets
// off the face tables built from them.
void need_orientation(card_values& v, const vec1<int>& orient) {
    for (std::size_t j = 1; j <= orient.size(); ++j)
        if (orient(static_cast<std::ptrdiff_t>(j)) == 0) v.fail("  METH comes before ORIENTATION");
}

// Side A is the face of the ORIENTATION code and side B the one across: codes 1, 2, 3, 4 give
// opposite faces 3, 4, 1, 2. tidegate_is_open compares the levels of these two sides for an EBB
// gate.
void set_faces(const vec1<int>& orient, vec1<int>& face, vec1<int>& face_opp) {
    for (std::size_t j = 1; j <= orient.size(); ++j) {
        const auto s = static_cast<std::ptrdiff_t>(j);
        face(s) = orient(s);
        face_opp(s) = struct_face_opposite(orient(s));
    }
}

// ---- tide gates -------------------------------------------------------------

void make_gates(tidegate& tg, int n) {
    // Arrays with one entry per gate are sized here, with 0 or NaN standing for a code or value no
    // card has given. Arrays with one entry per cell wait for make_gate_cells, since the number of
    // cells is read after the number of gates.
    const auto un = static_cast<std::size_t>(n);
    tg.ntidegate = n;
    tg.tg_ncell.assign(un + 1, 0);
    tg.tg_orient.assign(un, 0);
    tg.tg_meth.assign(un, 0);
    tg.tg_flowcoef.resize(un, 2, unset);
    tg.tg_botelev.assign(un, unset);
    tg.tg_face_opp.assign(un, 0);
    tg.tg_face.assign(un, 0);
    tg.tg_openh.assign(un, unset);
    tg.tg_qtotal.assign(un, 0.0f);
    // A gate without a schedule is always open.
    tg.tg_optype.assign(un, 4);
    // No control elements, which is the count an always open gate must have in count_fault.
    tg.tg_nctl.assign(un + 1, 0);
    // Set for a count of 0 as well, so tidegate_cards can tell a block that defines no gates from
    // one whose count card has not come, and a second count card is refused either way.
    tg.gates_made = true;
}

void make_gate_cells(tidegate& tg) {
    // The last running end is the number of cells of all gates together, so the counts must be
    // read first. The cells of the gates lie one after another in these arrays, and tg_ncell marks
    // where each gate's part ends.
    const auto nc = static_cast<std::size_t>(tg.tg_ncell[static_cast<std::size_t>(tg.ntidegate)]);
    tg.tg_cell.assign(nc, 0);
    tg.tg_open.assign(nc, 0);
    tg.tg_q.assign(nc, 0.0f);
    tg.tg_distcoef.assign(nc, unset);
    tg.tg_dq_dn.assign(nc, 0.0f);
    tg.tg_dq_up.assign(nc, 0.0f);
    tg.cells_made = true;
}

// Clears the discharge derivatives and builds the face tables, so ORIENTATION must be complete.
// The one-line card calls it last and the block form from its METH card.
void gate_derived(tidegate& tg) {
    tg.tg_dq_dn.fill(0.0f);
    tg.tg_dq_up.fill(0.0f);
    set_faces(tg.tg_orient, tg.tg_face, tg.tg_face_opp);
}

// The schedule cards of a gate's values, in the order of its slots: a
// regular gate's three, then a designated gate's two lists.
constexpr std::array<std::string_view, 5> sched_cards = {
    "REG_START_TIME", "REG_OPEN_FREQUENCY", "REG_OPEN_DURATION", "DES_START_TIME", "DES_OPEN_DURATION"};

// The index is the place in sched_cards: 1 is the period, 0 and 3 are start times, 2 and 4
// durations.
const value_range& sched_range(std::size_t card) {
    if (card == 1) return schedule_period_range;
    return card == 0 || card == 3 ? schedule_start_range : schedule_duration_range;
}

// Control elements of gate g.
int gate_elements(const tidegate& tg, int g) {
    // With tg_nctl 0, 3, 7 gate 1 has 3 elements and gate 2 has 4; a repeated end gives 0.
    return tg.tg_nctl[static_cast<std::size_t>(g)] - tg.tg_nctl[static_cast<std::size_t>(g) - 1];
}

// What is wrong with the count of gate g's control elements for its type
// (empty when nothing): a regular gate has its start, period and duration;
// a designated gate a start and a duration for each of its windows, one
// window at least; a gate opened by the levels or always open none.
std::string count_fault(const tidegate& tg, int g) {
    // tidegate_is_open takes the three slots of a regular gate without looking at the count, and
    // those of a designated gate in pairs, so a wrong count would make it read a neighbour's
    // values or run past the array. Both forms of the schedule input are tested here.
    const int k = gate_elements(tg, g);
    const std::string gate = "Tide gate " + std::to_string(g) + ": ";
    const std::string given = ": " + std::to_string(k) + " given";
    switch (tg.tg_optype(g)) {
        case 1:
            if (k != 3)
                return gate + "a REGULAR schedule needs 3 control elements, " + std::to_string(k) + " given";
            break;
        case 2:
            // 4 elements are two windows; 0 has no window and 5 leaves a start without its
            // duration.
            if (k < 2 || k % 2 != 0)
                return gate + "a DESIGNATED schedule needs a start and a duration for each window, " +
                       "2 or more control elements in pairs" + given;
            break;
        case 3:
            if (k != 0) return gate + "an EBB gate takes no control elements" + given;
            break;
        default:
            if (k != 0) return gate + "a gate that is always open takes no control elements" + given;
            break;
    }
    return {};
}

// Each schedule value of the one-line card held to its range.
void check_schedule_values(card_values& v, const tidegate& tg) {
    for (int g = 1; g <= tg.ntidegate; ++g) {
        const int k0 = tg.tg_nctl[static_cast<std::size_t>(g) - 1];
        const int type = tg.tg_optype(g);
        if (type != 1 && type != 2) continue;
        for (int s = 1; s <= gate_elements(tg, g); ++s) {
            // Slots 1, 2, 3 of a regular gate are cards 0, 1, 2 of sched_cards. A designated gate
            // alternates: an odd slot gives 3 + 0, a start time, and an even slot 3 + 1, a
            // duration.
            const std::size_t card = type == 1 ? static_cast<std::size_t>(s) - 1 : 3 + (s + 1) % 2;
            v.check("Tide gate " + std::to_string(g) + ": " + std::string(sched_cards[card]),
                    tg.tg_sched(k0 + s), sched_range(card));
        }
    }
}

// Operation type of a schedule word: only its first three letters count;
// any other word is a gate that is always open (4).
int optype_of(const line_reader& cards, std::string_view card, std::string word) {
    // Word, code and number of letters compared: REGULATED would count as REGULAR and give 1.
    static constexpr card_word types[] = {{"REGULAR", 1, 3}, {"DESIGNATED", 2, 3}, {"EBB", 3, 3}};
    // word is a copy, so the cut stays local, and three letters decide the match, so it cannot
    // change the result.
    if (word.size() > optype_word_len) word.resize(optype_word_len);
    if (const card_word* t = card_word_match(word, types)) return t->code;
    // An unmatched word is reported and not refused; the gate must then have no control elements,
    // or count_fault objects.
    card_word_warning(cards, card, word, types, {}, "a gate that is always open");
    return 4;
}

// A card of the structures' values after a count card of 0: the block
// defines none, and the values would go nowhere without a word.
void refuse_after_zero(line_reader& cards, const std::string& w, std::string_view count_card,
                       std::string_view what, std::initializer_list<std::string_view> value_cards) {
    // Other words pass, so the count card, the end card and unknown words keep their usual
    // handling in the block.
    if (std::find(value_cards.begin(), value_cards.end(), std::string_view(w)) == value_cards.end()) return;
    card_values v(cards, w, 0, block_words);
    v.fail("  " + std::string(count_card) + " is 0: the block defines no " + std::string(what) + ", and " + w +
           " would be passed over; give the number of " + std::string(what) + "s");
}

void need_gates(card_values& v, const tidegate& tg, std::string_view what) {
    if (tg.ntidegate < 1) v.fail("  " + std::string(what) + " before any tide gate");
}

// The schedule block inside the tide-gate block; `place` is the line of its
// SCHEDULE_BEGIN card. The values go to the gates by their cards: the k-th
// REG_START_TIME to the k-th REGULAR gate, the k-th DES_START_TIME list to
// the k-th DESIGNATED gate, whatever order the cards stand in.
block_end schedule_block(line_reader& cards, tidegate& tg, const std::string& place) {
    const int n = tg.ntidegate;
    // Puts every gate back to always open with no control elements, so a block that is ended at
    // once leaves them all in that state.
    tg.tg_optype.assign(static_cast<std::size_t>(n), 4);
    tg.tg_nctl.assign(static_cast<std::size_t>(n) + 1, 0);
    // Set on entry, so a second schedule is refused whether or not this one gives values.
    tg.sched_read = true;
    // These flags keep the order of cards: types before values, since a value finds its gate by
    // type and a later change of type would leave values with gates of another kind.
    bool types_given = false, values_given = false;
    // have[g][c]: gate g has the values of schedule card c
    std::vector<std::array<bool, sched_cards.size()>> have(static_cast<std::size_t>(n) + 1);
    const block_end end = read_block(cards, block_max_lines, block_word_len, [&](const std::string& w) {
        const auto card = std::find(sched_cards.begin(), sched_cards.end(), std::string_view(w));
        if (w == "OPERATION_TYPE") {
            card_values v(cards, w, n, block_words);
            if (values_given) v.fail("  OPERATION_TYPE after the schedule's values: give it before them");
            for (int j = 1; j <= n; ++j) {
                std::string word;
                v.get(word);
                tg.tg_optype(j) = optype_of(cards, w, word);
            }
            types_given = true;
        } else if (w == "NUM_CONTROL_ELEMENT") {
            card_values v(cards, w, n, block_words);
            // A new count would move the slots and replace tg_sched, dropping values already
            // stored.
            if (tg.sched_made) v.fail("  The control elements are counted once");
            read_cell_counts(v, tg.tg_nctl, n, false, "control elements");
            const int k = tg.tg_nctl[static_cast<std::size_t>(n)];
            tg.tg_sched.assign(static_cast<std::size_t>(k), 0.0f);
            tg.sched_made = true;
        } else if (card != sched_cards.end()) {
            const auto c = static_cast<std::size_t>(card - sched_cards.begin());
            const int type = c < 3 ? 1 : 2;
            // One value is enough for a regular card; a designated card sets the number with
            // expect once its gate and windows are known.
            card_values v(cards, w, 1, block_words);
            if (!tg.sched_made) v.fail("  " + w + " before NUM_CONTROL_ELEMENT");
            if (!types_given)
                v.fail("  " + w + " before OPERATION_TYPE: the values go to the gates of their type");
            // Takes the first gate of this type that still lacks this card. With types REGULAR,
            // DESIGNATED, REGULAR the first REG_START_TIME goes to gate 1 and the second to gate
            // 3; each card name has its own marks, so the starts and the periods may be given in
            // either order.
            int g = 1;
            while (g <= n && (tg.tg_optype(g) != type || have[static_cast<std::size_t>(g)][c])) ++g;
            // Past the last gate: none is left to take the values, and the lines below index by g
            // and need it within 1 to n.
            if (g > n) {
                v.fail("  " + w + " is given for more " + (type == 1 ? "REGULAR" : "DESIGNATED") +
                       " gates than OPERATION_TYPE names");
            }
            // Tested before a slot is worked out, as a count that is too small would place the
            // value in the next gate's slots or beyond the array.
            if (const std::string fault = count_fault(tg, g); !fault.empty()) v.fail("  " + fault);
            const int k0 = tg.tg_nctl[static_cast<std::size_t>(g) - 1];
            const std::string what = "Tide gate " + std::to_string(g) + ": " + w;
            if (type == 1) {
                // With k0 = 4 the start, period and duration go to slots 5, 6 and 7, where
                // tidegate_is_open looks for them.
                const int slot = k0 + static_cast<int>(c) + 1;
                v.get(tg.tg_sched(slot));
                v.check(what, tg.tg_sched(slot), sched_range(c));
            } else {
                // starts in the odd slots of the gate, durations in the even
                const int windows = gate_elements(tg, g) / 2;
                v.expect(windows);
                // c - 3 is 0 for starts and 1 for durations: with k0 = 3 and two windows the
                // starts go to slots 4 and 6 and the durations to 5 and 7.
                for (int i = 1; i <= windows; ++i)
                    v.get(tg.tg_sched(k0 + 2 * i - 1 + static_cast<int>(c) - 3));
                for (int i = 1; i <= windows; ++i)
                    v.check(what, tg.tg_sched(k0 + 2 * i - 1 + static_cast<int>(c) - 3), sched_range(c));
            }
            have[static_cast<std::size_t>(g)][c] = true;
            values_given = true;
        } else if (w == "SCHEDULE_END" || w == "END") {
            // END closes the schedule block alone; the tide-gate block reads on and needs an end
            // card of its own.
            return block_line::end;
        } else if (w == "TIDE_GATE_END") {
            // The end of the outer block while the schedule is still open: SCHEDULE_END has been
            // left out.
            block_not_ended(cards, "SCHEDULE_BEGIN");
        } else {
            unknown_word(cards, w, "SCHEDULE_BEGIN");
            return block_line::unknown;
        }
        return block_line::claimed;
    });
    if (end == block_end::end_of_file) block_eof_warning("SCHEDULE_BEGIN");
    // Every gate has the count its type takes and the values of its cards.
    const auto refuse = [&](const std::string& why) {
        // What is lacking shows at the end of the block, so the message points to its first card
        // instead of the last line read.
        diag_error("Invalid tide-gate schedule in the SCHEDULE_BEGIN block", "  " + why, place);
    };
    for (int g = 1; g <= n; ++g) {
        // Repeats the test for gates no value card has reached, such as an EBB gate given
        // elements.
        if (const std::string fault = count_fault(tg, g); !fault.empty()) refuse(fault);
        const int type = tg.tg_optype(g);
        if (type != 1 && type != 2) continue;
        for (std::size_t c = type == 1 ? 0 : 3; c < (type == 1 ? 3u : 5u); ++c)
            if (!have[static_cast<std::size_t>(g)][c])
                refuse("Tide gate " + std::to_string(g) + ": the " + (type == 1 ? "REGULAR" : "DESIGNATED") +
                       " schedule has no " + std::string(sched_cards[c]));
    }
    return end;
}

// ---- weirs ------------------------------------------------------------------

void make_weirs(weir& wr, int n) {
    // Laid out as for the gates, with running ends in wr_ncell and 0 or NaN where nothing has been
    // read. A weir has no operation type and no schedule.
    const auto un = static_cast<std::size_t>(n);
    wr.nweir = n;
    wr.wr_ncell.assign(un + 1, 0);
    wr.wr_orient.assign(un, 0);
    wr.wr_type.assign(un, 0);
    wr.wr_meth.assign(un, 0);
    wr.wr_flowcoef.resize(un, 2, unset);
    wr.wr_crest.assign(un, unset);
    wr.wr_face_opp.assign(un, 0);
    wr.wr_face.assign(un, 0);
    wr.wr_qtotal.assign(un, 0.0f);
    wr.weirs_made = true;
}

void make_weir_cells(weir& wr) {
    // Needs the last running end of wr_ncell, the total over all weirs. There is no open flag per
    // cell: tidegate_status re-wets the cells of a METH 2 weir without asking for one.
    const auto nc = static_cast<std::size_t>(wr.wr_ncell[static_cast<std::size_t>(wr.nweir)]);
    wr.wr_cell.assign(nc, 0);
    wr.wr_q.assign(nc, 0.0f);
    wr.wr_distcoef.assign(nc, unset);
    wr.wr_dq_dn.assign(nc, 0.0f);
    wr.wr_dq_up.assign(nc, 0.0f);
    wr.cells_made = true;
}

// Called when the orientations are in: last from the one-line card, and from METH in the block.
void weir_derived(weir& wr) {
    wr.wr_dq_dn.fill(0.0f);
    wr.wr_dq_up.fill(0.0f);
    set_faces(wr.wr_orient, wr.wr_face, wr.wr_face_opp);
}

}  // namespace

// "TIDE_GATE" n c1..cn id1..idN w1..wN, then per gate o f1 f2 h z m.
void tidegate_line_card(line_reader& cards, tidegate& tg) {
    card_values v(cards, "TIDE_GATE", 1);
    int n = 0;
    v.get(n);
    // A count below 1 leaves the record untouched, and later cards may still define gates.
    if (n < 1) return;
    v.check_count(n, "tide gates");
    // Must come before make_gates, which would wipe the gates already read.
    if (tg.gates_made) v.fail("  The tide gates are already defined");
    make_gates(tg, n);
    // The number of values grows as counts become known: first n and its end indexes, then the
    // whole card.
    v.expect(1 + n);
    read_cell_counts(v, tg.tg_ncell, n, true, "tide-gate cells");
    make_gate_cells(tg);
    const int nc = tg.tg_ncell[static_cast<std::size_t>(n)];
    // Two lists of nc cells and six values per gate follow: 2 gates with 5 cells in all make 1 + 2
    // + 10 + 12 = 25 values.
    v.expect(1 + n + 2L * nc + 6L * n);
    for (int j = 1; j <= nc; ++j) v.get(tg.tg_cell(j));
    for (int j = 1; j <= nc; ++j) v.get(tg.tg_distcoef(j));
    for (int j = 1; j <= n; ++j) {
        int o = 0;
        v.get(o);
        if (o < 1 || o > 4) {
            v.fail("  ORIENTATION of tide gate " + std::to_string(j) +
                   " must be 1 to 4: " + std::to_string(o));
        }
        tg.tg_orient(j) = o;
        v.get(tg.tg_flowcoef(j, 1));
        v.get(tg.tg_flowcoef(j, 2));
        v.get(tg.tg_openh(j));
        v.get(tg.tg_botelev(j));
        v.get(tg.tg_meth(j));
    }
    check_cells(v, tg.tg_cell, nc, "TIDE_GATE");
    for (int j = 1; j <= nc; ++j)
        check_value(v, "TIDE_GATE", "DISTRIBUTION_COEFFICIENT", "cell", j, tg.tg_distcoef(j),
                    discharge_factor_range);
    for (int j = 1; j <= n; ++j) {
        for (int d = 1; d <= 2; ++d)
            check_value(v, "TIDE_GATE", "FLOW_COEFFICIENT", "tide gate", j, tg.tg_flowcoef(j, d),
                        discharge_factor_range);
        check_value(v, "TIDE_GATE", "OPEN_HEIGHT", "tide gate", j, tg.tg_openh(j), opening_range);
        check_value(v, "TIDE_GATE", "BOTTOM_ELEVATION", "tide gate", j, tg.tg_botelev(j), elevation_range);
        check_meth(v, "TIDE_GATE", "tide gate", j, tg.tg_meth(j));
    }
    tg.where = "TIDE_GATE, " + v.place();
    // One card gives gates and cells here; the block form sets the two places from different
    // cards.
    tg.cells_where = tg.where;
    gate_derived(tg);
}

// "TIDE_GATE_OPERATION_SCHEDULE" t1..tn k1..kn x1..xK.
void tidegate_schedule_line_card(line_reader& cards, tidegate& tg) {
    const int n = tg.ntidegate;
    // Types and running ends, two per gate; the values are added once their number is known.
    card_values v(cards, "TIDE_GATE_OPERATION_SCHEDULE", 2L * n);
    need_gates(v, tg, "TIDE_GATE_OPERATION_SCHEDULE");
    if (tg.sched_read) v.fail("  The tide gates already have a schedule");
    tg.sched_read = true;
    // The codes of the block's words; no other code means anything.
    for (int j = 1; j <= n; ++j) {
        v.get(tg.tg_optype(j));
        if (tg.tg_optype(j) < 1 || tg.tg_optype(j) > 4) {
            v.fail("  TIDE_GATE_OPERATION_SCHEDULE: the operation type of tide gate " + std::to_string(j) +
                   " must be 1 (REGULAR), 2 (DESIGNATED), 3 (EBB) or 4 (always open): " +
                   std::to_string(tg.tg_optype(j)));
        }
    }
    // The ends are taken as written. For a REGULAR and an EBB gate the card reads 1 3, then 3 3,
    // then three values: gate 2 begins and ends at 3 and has no elements.
    read_cell_counts(v, tg.tg_nctl, n, true, "control elements");
    const int k = tg.tg_nctl[static_cast<std::size_t>(n)];
    tg.tg_sched.assign(static_cast<std::size_t>(k), 0.0f);
    tg.sched_made = true;
    v.expect(2L * n + k);
    for (int s = 1; s <= k; ++s) v.get(tg.tg_sched(s));
    // Counts first: check_schedule_values picks each slot's card from its place and so needs
    // counts that suit the type.
    for (int g = 1; g <= n; ++g)
        if (const std::string fault = count_fault(tg, g); !fault.empty()) v.fail("  " + fault);
    check_schedule_values(v, tg);
}

void tidegate_cards(line_reader& cards, tidegate& tg) {
    // Set when the schedule block met the end of the file and has warned of it, so that the
    // closing line here does not warn again.
    bool sched_hit_eof = false;
    const block_end end = read_block(cards, block_max_lines, block_word_len, [&](const std::string& w) {
        const int n = tg.ntidegate;
        // Taken afresh for each card, because the count cards of this block change both numbers; 0
        // cells until they are counted.
        const int nc = tg.cells_made ? tg.tg_ncell[static_cast<std::size_t>(n)] : 0;
        if (tg.gates_made && n == 0)
            refuse_after_zero(cards, w, "NUMBER_TIDE_GATE", "tide gate",
                              {"NUM_CELL_TIDE_GATE", "CELLS", "DISTRIBUTION_COEFFICIENT", "ORIENTATION",
                               "FLOW_COEFFICIENT", "OPEN_HEIGHT", "BOTTOM_ELEVATION", "METH", "SCHEDULE_BEGIN"});
        if (w == "NUMBER_TIDE_GATE") {
            card_values v(cards, w, 1, block_words);
            int m = 0;
            v.get(m);
            v.check_count(m, "tide gates");
            if (tg.gates_made) v.fail("  The tide gates are already defined");
            make_gates(tg, m);
            tg.where = "NUMBER_TIDE_GATE, " + v.place();
        } else if (w == "NUM_CELL_TIDE_GATE") {
            // Without the count card n is 0, so no values are asked for before the wrong order is
            // refused.
            card_values v(cards, w, n, block_words);
            if (!tg.gates_made) v.fail("  NUM_CELL_TIDE_GATE before NUMBER_TIDE_GATE");
            if (tg.cells_made) v.fail("  The cells of the tide gates are already counted");
            read_cell_counts(v, tg.tg_ncell, n, false, "tide-gate cells");
            make_gate_cells(tg);
        } else if (w == "CELLS" || w == "DISTRIBUTION_COEFFICIENT") {
            // Both cards hold one value per cell, for all gates in the order of their cells.
            card_values v(cards, w, nc, block_words);
            if (!tg.cells_made) v.fail("  " + w + " before NUM_CELL_TIDE_GATE");
            for (int j = 1; j <= nc; ++j) {
                if (w == "CELLS")
                    v.get(tg.tg_cell(j));
                else
                    v.get(tg.tg_distcoef(j));
            }
            if (w == "CELLS") {
                check_cells(v, tg.tg_cell, nc, "TIDE_GATE_BEGIN");
                tg.cells_where = "TIDE_GATE_BEGIN CELLS, " + v.place();
            } else {
                for (int j = 1; j <= nc; ++j)
                    check_value(v, "TIDE_GATE_BEGIN", w, "cell", j, tg.tg_distcoef(j),
                                discharge_factor_range);
            }
        } else if (w == "ORIENTATION") {
            card_values v(cards, w, n, block_words);
            read_orientation(v, tg.tg_orient, n, w);
        } else if (w == "FLOW_COEFFICIENT") {
            card_values v(cards, w, 2L * n, block_words);
            for (int j = 1; j <= n; ++j) {
                v.get(tg.tg_flowcoef(j, 1));
                v.get(tg.tg_flowcoef(j, 2));
            }
            for (int j = 1; j <= n; ++j)
                for (int d = 1; d <= 2; ++d)
                    check_value(v, "TIDE_GATE_BEGIN", w, "tide gate", j, tg.tg_flowcoef(j, d),
                                discharge_factor_range);
        } else if (w == "OPEN_HEIGHT" || w == "BOTTOM_ELEVATION") {
            card_values v(cards, w, n, block_words);
            // Both cards hold one value per gate, so one branch serves both and w picks the array
            // and its range.
            vec1<float>& dst = w == "OPEN_HEIGHT" ? tg.tg_openh : tg.tg_botelev;
            for (int j = 1; j <= n; ++j) v.get(dst(j));
            for (int j = 1; j <= n; ++j)
                check_value(v, "TIDE_GATE_BEGIN", w, "tide gate", j, dst(j),
                            w == "OPEN_HEIGHT" ? opening_range : elevation_range);
        } else if (w == "METH") {
            card_values v(cards, w, n, block_words);
            need_orientation(v, tg.tg_orient);
            for (int j = 1; j <= n; ++j) v.get(tg.tg_meth(j));
            for (int j = 1; j <= n; ++j) check_meth(v, "TIDE_GATE_BEGIN", "tide gate", j, tg.tg_meth(j));
            gate_derived(tg);
        } else if (w == "SCHEDULE_BEGIN") {
            card_values v(cards, w, 0, block_words);
            need_gates(v, tg, "SCHEDULE_BEGIN");
            if (tg.sched_read) v.fail("  The tide gates already have a schedule");
            // The end of the file inside the schedule block ends both.
            if (schedule_block(cards, tg, card_location(cards)) == block_end::end_of_file) {
                sched_hit_eof = true;
                return block_line::end;
            }
        } else if (w == "TIDE_GATE_END" || w == "END") {
            return block_line::end;
        } else {
            unknown_word(cards, w, "TIDE_GATE_BEGIN");
            return block_line::unknown;
        }
        return block_line::claimed;
    });
    if (end == block_end::end_of_file && !sched_hit_eof) block_eof_warning("TIDE_GATE_BEGIN");
}

// "WEIR" n c1..cn id1..idN w1..wN, then per weir o t f1 f2 z m.
void weir_line_card(line_reader& cards, weir& wr) {
    card_values v(cards, "WEIR", 1);
    int n = 0;
    v.get(n);
    if (n < 1) return;
    v.check_count(n, "weirs");
    if (wr.weirs_made) v.fail("  The weirs are already defined");
    make_weirs(wr, n);
    v.expect(1 + n);
    read_cell_counts(v, wr.wr_ncell, n, true, "weir cells");
    make_weir_cells(wr);
    const int nc = wr.wr_ncell[static_cast<std::size_t>(n)];
    // As for a gate, with the weir type in the place after ORIENTATION and no opening: one weir of
    // 3 cells makes 1 + 1 + 6 + 6 = 14 values.
    v.expect(1 + n + 2L * nc + 6L * n);
    for (int j = 1; j <= nc; ++j) v.get(wr.wr_cell(j));
    for (int j = 1; j <= nc; ++j) v.get(wr.wr_distcoef(j));
    for (int j = 1; j <= n; ++j) {
        int o = 0;
        v.get(o);
        if (o < 1 || o > 4) {
            v.fail("  ORIENTATION of weir " + std::to_string(j) + " must be 1 to 4: " + std::to_string(o));
        }
        wr.wr_orient(j) = o;
        v.get(wr.wr_type(j));
        v.get(wr.wr_flowcoef(j, 1));
        v.get(wr.wr_flowcoef(j, 2));
        v.get(wr.wr_crest(j));
        v.get(wr.wr_meth(j));
    }
    check_cells(v, wr.wr_cell, nc, "WEIR");
    for (int j = 1; j <= nc; ++j)
        check_value(v, "WEIR", "DISTRIBUTION_COEFFICIENT", "cell", j, wr.wr_distcoef(j),
                    discharge_factor_range);
    for (int j = 1; j <= n; ++j) {
        for (int d = 1; d <= 2; ++d)
            check_value(v, "WEIR", "FLOW_COEFFICIENT", "weir", j, wr.wr_flowcoef(j, d),
                        discharge_factor_range);
        check_value(v, "WEIR", "CREST_ELEVATION", "weir", j, wr.wr_crest(j), elevation_range);
        check_meth(v, "WEIR", "weir", j, wr.wr_meth(j));
    }
    wr.where = "WEIR, " + v.place();
    wr.cells_where = wr.where;
    weir_derived(wr);
}

void weir_cards(line_reader& cards, weir& wr) {
    const block_end end = read_block(cards, block_max_lines, block_word_len, [&](const std::string& w) {
        const int n = wr.nweir;
        const int nc = wr.cells_made ? wr.wr_ncell[static_cast<std::size_t>(n)] : 0;
        if (wr.weirs_made && n == 0)
            refuse_after_zero(cards, w, "NUMBER_WEIRS", "weir",
                              {"NUM_CELL_WEIRS", "CELLS", "DISTRIBUTION_COEFFICIENT", "ORIENTATION", "TYPE",
                               "FLOW_COEFFICIENT", "CREST_ELEVATION", "METH"});
        if (w == "NUMBER_WEIRS") {
            card_values v(cards, w, 1, block_words);
            int m = 0;
            v.get(m);
            v.check_count(m, "weirs");
            if (wr.weirs_made) v.fail("  The weirs are already defined");
            make_weirs(wr, m);
            wr.where = "NUMBER_WEIRS, " + v.place();
        } else if (w == "NUM_CELL_WEIRS") {
            card_values v(cards, w, n, block_words);
            if (!wr.weirs_made) v.fail("  NUM_CELL_WEIRS before NUMBER_WEIRS");
            if (wr.cells_made) v.fail("  The cells of the weirs are already counted");
            // Counts per weir, turned into running ends that make_weir_cells then sizes its arrays
            // by.
            read_cell_counts(v, wr.wr_ncell, n, false, "weir cells");
            make_weir_cells(wr);
        } else if (w == "CELLS" || w == "DISTRIBUTION_COEFFICIENT") {
            card_values v(cards, w, nc, block_words);
            if (!wr.cells_made) v.fail("  " + w + " before NUM_CELL_WEIRS");
            for (int j = 1; j <= nc; ++j) {
                if (w == "CELLS")
                    v.get(wr.wr_cell(j));
                else
                    v.get(wr.wr_distcoef(j));
            }
            if (w == "CELLS") {
                check_cells(v, wr.wr_cell, nc, "WEIR_BEGIN");
                wr.cells_where = "WEIR_BEGIN CELLS, " + v.place();
            } else {
                for (int j = 1; j <= nc; ++j)
                    check_value(v, "WEIR_BEGIN", w, "cell", j, wr.wr_distcoef(j), discharge_factor_range);
            }
        } else if (w == "ORIENTATION") {
            card_values v(cards, w, n, block_words);
            read_orientation(v, wr.wr_orient, n, w);
        } else if (w == "TYPE") {
            card_values v(cards, w, n, block_words);
            for (int j = 1; j <= n; ++j) v.get(wr.wr_type(j));
        } else if (w == "FLOW_COEFFICIENT") {
            card_values v(cards, w, 2L * n, block_words);
            // Coefficients come in pairs, weir by weir: f1 f2 of weir 1, then of weir 2.
            for (int j = 1; j <= n; ++j) {
                v.get(wr.wr_flowcoef(j, 1));
                v.get(wr.wr_flowcoef(j, 2));
            }
            for (int j = 1; j <= n; ++j)
                for (int d = 1; d <= 2; ++d)
                    check_value(v, "WEIR_BEGIN", w, "weir", j, wr.wr_flowcoef(j, d), discharge_factor_range);
        } else if (w == "CREST_ELEVATION") {
            card_values v(cards, w, n, block_words);
            for (int j = 1; j <= n; ++j) v.get(wr.wr_crest(j));
            for (int j = 1; j <= n; ++j)
                check_value(v, "WEIR_BEGIN", w, "weir", j, wr.wr_crest(j), elevation_range);
        } else if (w == "METH") {
            card_values v(cards, w, n, block_words);
            // weir_derived below builds the faces from these codes.
            need_orientation(v, wr.wr_orient);
            for (int j = 1; j <= n; ++j) v.get(wr.wr_meth(j));
            for (int j = 1; j <= n; ++j) check_meth(v, "WEIR_BEGIN", "weir", j, wr.wr_meth(j));
            weir_derived(wr);
        } else if (w == "WEIR_END" || w == "END") {
            return block_line::end;
        } else {
            unknown_word(cards, w, "WEIR_BEGIN");
            return block_line::unknown;
        }
        return block_line::claimed;
    });
    // Warns when the file ran out before WEIR_END or END; the values read so far stay in wr.
    if (end == block_end::end_of_file) block_eof_warning("WEIR_BEGIN");
}

}  // namespace qel
