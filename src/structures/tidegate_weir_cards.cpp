// Cards of tide gates (with their operation schedules) and weirs: the
// one-line cards and the blocks.
#include <algorithm>
#include <array>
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

// A coefficient or height of structure (or cell) j: at least 0, or above 0
// when `positive`; a negative one would turn the discharge against the
// levels.
void check_value(card_values& v, std::string_view block, std::string_view card, std::string_view what, int j,
                 float x, bool positive) {
    if (positive ? x > 0.0f : x >= 0.0f) return;
    v.fail("  " + std::string(block) + ": " + std::string(card) + " of " + std::string(what) + " " +
           std::to_string(j) + " must be " + (positive ? "above 0" : "at least 0") + ": " + free_number(x));
}

// ---- shared pieces of tide gates and weirs ----------------------------------

// Running end indexes from counts (block form) or as written (one-line form);
// `what` names the counted items in a message on a total beyond the limit.
void read_cell_counts(card_values& v, std::vector<int>& ncell, int n, bool running, std::string_view what) {
    ncell.assign(static_cast<std::size_t>(n) + 1, 0);
    for (int j = 1; j <= n; ++j) {
        int c = 0;
        v.get(c);
        const long long start = ncell[static_cast<std::size_t>(j) - 1];
        const long long end = running ? c : start + c;
        if (end < start) {
            v.fail("  The cells of structure " + std::to_string(j) +
                   " end before they begin: " + std::to_string(c));
        }
        v.check_count(end, what);
        ncell[static_cast<std::size_t>(j)] = static_cast<int>(end);
    }
}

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

void need_orientation(card_values& v, const vec1<int>& orient) {
    for (std::size_t j = 1; j <= orient.size(); ++j)
        if (orient(static_cast<std::ptrdiff_t>(j)) == 0) v.fail("  METH comes before ORIENTATION");
}

void set_faces(const vec1<int>& orient, vec1<int>& face, vec1<int>& face_opp) {
    for (std::size_t j = 1; j <= orient.size(); ++j) {
        const auto s = static_cast<std::ptrdiff_t>(j);
        face(s) = orient(s);
        face_opp(s) = struct_face_opposite(orient(s));
    }
}

// ---- tide gates -------------------------------------------------------------

void make_gates(tidegate& tg, int n) {
    const auto un = static_cast<std::size_t>(n);
    tg.ntidegate = n;
    tg.tg_ncell.assign(un + 1, 0);
    tg.tg_orient.assign(un, 0);
    tg.tg_meth.assign(un, 0);
    tg.tg_flowcoef.resize(un, 2, 0.0f);
    tg.tg_botelev.assign(un, 0.0f);
    tg.tg_face_opp.assign(un, 0);
    tg.tg_face.assign(un, 0);
    tg.tg_openh.assign(un, 0.0f);
    tg.tg_qtotal.assign(un, 0.0f);
    // A gate without a schedule is always open.
    tg.tg_optype.assign(un, 4);
    tg.tg_nctl.assign(un + 1, 0);
    tg.gates_made = true;
}

void make_gate_cells(tidegate& tg) {
    const auto nc = static_cast<std::size_t>(tg.tg_ncell[static_cast<std::size_t>(tg.ntidegate)]);
    tg.tg_cell.assign(nc, 0);
    tg.tg_open.assign(nc, 0);
    tg.tg_q.assign(nc, 0.0f);
    tg.tg_distcoef.assign(nc, 0.0f);
    tg.tg_dq_dn.assign(nc, 0.0f);
    tg.tg_dq_up.assign(nc, 0.0f);
    tg.cells_made = true;
}

void gate_derived(tidegate& tg) {
    tg.tg_dq_dn.fill(0.0f);
    tg.tg_dq_up.fill(0.0f);
    set_faces(tg.tg_orient, tg.tg_face, tg.tg_face_opp);
}

// A regular schedule needs its start, period and duration, and a period
// above 0.
void check_regular(const tidegate& tg, std::string_view card) {
    for (int g = 1; g <= tg.ntidegate; ++g) {
        if (tg.tg_optype(g) != 1) continue;
        const int k0 = tg.tg_nctl[static_cast<std::size_t>(g) - 1];
        const int k1 = tg.tg_nctl[static_cast<std::size_t>(g)];
        if (k1 - k0 < 3) {
            diag_error("Invalid tide-gate schedule in " + std::string(card),
                       "  Tide gate " + std::to_string(g) +
                           ": a REGULAR schedule needs 3 control elements, " + std::to_string(k1 - k0) +
                           " given");
        }
        const float period = tg.tg_sched(k0 + 2);
        if (!(period > 0.0f)) {
            diag_error("Invalid tide-gate schedule in " + std::string(card),
                       "  Tide gate " + std::to_string(g) +
                           ": REG_OPEN_FREQUENCY must be above 0: " + free_number(period));
        }
    }
}

// Operation type of a schedule word: only its first three letters count;
// any other word is a gate that is always open (4).
int optype_of(const line_reader& cards, std::string_view card, std::string word) {
    static constexpr card_word types[] = {{"REGULAR", 1, 3}, {"DESIGNATED", 2, 3}, {"EBB", 3, 3}};
    if (word.size() > optype_word_len) word.resize(optype_word_len);
    if (const card_word* t = card_word_match(word, types)) return t->code;
    card_word_warning(cards, card, word, types, {}, "a gate that is always open");
    return 4;
}

void need_gates(card_values& v, const tidegate& tg, std::string_view what) {
    if (tg.ntidegate < 1) v.fail("  " + std::string(what) + " before any tide gate");
}

// The schedule block inside the tide-gate block.
block_end schedule_block(line_reader& cards, tidegate& tg) {
    const int n = tg.ntidegate;
    tg.tg_optype.assign(static_cast<std::size_t>(n), 4);
    tg.tg_nctl.assign(static_cast<std::size_t>(n) + 1, 0);
    tg.sched_read = true;
    int p = 0;  // running slot of the schedule cards
    const block_end end = read_block(cards, block_max_lines, block_word_len, [&](const std::string& w) {
        if (w == "OPERATION_TYPE") {
            card_values v(cards, w, n, block_words);
            for (int j = 1; j <= n; ++j) {
                std::string word;
                v.get(word);
                if (!word.empty()) tg.tg_optype(j) = optype_of(cards, w, word);
            }
        } else if (w == "NUM_CONTROL_ELEMENT") {
            card_values v(cards, w, n, block_words);
            if (tg.sched_made) v.fail("  The control elements are counted once");
            read_cell_counts(v, tg.tg_nctl, n, false, "control elements");
            const int k = tg.tg_nctl[static_cast<std::size_t>(n)];
            tg.tg_sched.assign(static_cast<std::size_t>(k), 0.0f);
            tg.sched_made = true;
            p = 0;
        } else if (w == "REG_START_TIME" || w == "REG_OPEN_FREQUENCY" || w == "REG_OPEN_DURATION") {
            card_values v(cards, w, 1, block_words);
            if (!tg.sched_made) v.fail("  " + w + " before NUM_CONTROL_ELEMENT");
            const int k = tg.tg_nctl[static_cast<std::size_t>(n)];
            if (++p > k)
                v.fail("  " + w + " takes control element " + std::to_string(p) + " of " + std::to_string(k));
            v.get(tg.tg_sched(p));
        } else if (w == "DES_START_TIME" || w == "DES_OPEN_DURATION") {
            card_values v(cards, w, 0, block_words);
            if (!tg.sched_made) v.fail("  " + w + " before NUM_CONTROL_ELEMENT");
            const int k = tg.tg_nctl[static_cast<std::size_t>(n)];
            if (++p > k)
                v.fail("  " + w + " takes control element " + std::to_string(p) + " of " + std::to_string(k));
            // The windows belong to the gate that owns slot p; they run to
            // the end of the list, which must be that gate's end.
            int g = 1;
            while (tg.tg_nctl[static_cast<std::size_t>(g)] < p) ++g;
            if (tg.tg_nctl[static_cast<std::size_t>(g)] < k) {
                v.fail("  The windows of tide gate " + std::to_string(g) +
                       " would run into the control elements of the gates after it");
            }
            const int count = (k - p) / 2 + 1;
            v.expect(count);
            for (int s = p; s <= k; s += 2) v.get(tg.tg_sched(s));
        } else if (w == "SCHEDULE_END" || w == "END") {
            return block_line::end;
        } else {
            unknown_word(cards, w, "SCHEDULE_BEGIN");
            return block_line::unknown;
        }
        return block_line::claimed;
    });
    if (end == block_end::end_of_file) block_eof_warning("SCHEDULE_BEGIN");
    check_regular(tg, "the SCHEDULE_BEGIN block");
    return end;
}

// ---- weirs ------------------------------------------------------------------

void make_weirs(weir& wr, int n) {
    const auto un = static_cast<std::size_t>(n);
    wr.nweir = n;
    wr.wr_ncell.assign(un + 1, 0);
    wr.wr_orient.assign(un, 0);
    wr.wr_type.assign(un, 0);
    wr.wr_meth.assign(un, 0);
    wr.wr_flowcoef.resize(un, 2, 0.0f);
    wr.wr_crest.assign(un, 0.0f);
    wr.wr_face_opp.assign(un, 0);
    wr.wr_face.assign(un, 0);
    wr.wr_qtotal.assign(un, 0.0f);
    wr.weirs_made = true;
}

void make_weir_cells(weir& wr) {
    const auto nc = static_cast<std::size_t>(wr.wr_ncell[static_cast<std::size_t>(wr.nweir)]);
    wr.wr_cell.assign(nc, 0);
    wr.wr_q.assign(nc, 0.0f);
    wr.wr_distcoef.assign(nc, 0.0f);
    wr.wr_dq_dn.assign(nc, 0.0f);
    wr.wr_dq_up.assign(nc, 0.0f);
    wr.cells_made = true;
}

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
    if (n < 1) return;
    v.check_count(n, "tide gates");
    if (tg.gates_made) v.fail("  The tide gates are already defined");
    make_gates(tg, n);
    v.expect(1 + n);
    read_cell_counts(v, tg.tg_ncell, n, true, "tide-gate cells");
    make_gate_cells(tg);
    const int nc = tg.tg_ncell[static_cast<std::size_t>(n)];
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
        check_value(v, "TIDE_GATE", "DISTRIBUTION_COEFFICIENT", "cell", j, tg.tg_distcoef(j), false);
    for (int j = 1; j <= n; ++j) {
        for (int d = 1; d <= 2; ++d)
            check_value(v, "TIDE_GATE", "FLOW_COEFFICIENT", "tide gate", j, tg.tg_flowcoef(j, d), false);
        check_value(v, "TIDE_GATE", "OPEN_HEIGHT", "tide gate", j, tg.tg_openh(j), true);
    }
    tg.cells_where = "TIDE_GATE, " + v.place();
    gate_derived(tg);
}

// "TIDE_GATE_OPERATION_SCHEDULE" t1..tn k1..kn x1..xK.
void tidegate_schedule_line_card(line_reader& cards, tidegate& tg) {
    const int n = tg.ntidegate;
    card_values v(cards, "TIDE_GATE_OPERATION_SCHEDULE", 2L * n);
    need_gates(v, tg, "TIDE_GATE_OPERATION_SCHEDULE");
    if (tg.sched_read) v.fail("  The tide gates already have a schedule");
    tg.sched_read = true;
    for (int j = 1; j <= n; ++j) v.get(tg.tg_optype(j));
    read_cell_counts(v, tg.tg_nctl, n, true, "control elements");
    const int k = tg.tg_nctl[static_cast<std::size_t>(n)];
    tg.tg_sched.assign(static_cast<std::size_t>(k), 0.0f);
    tg.sched_made = true;
    v.expect(2L * n + k);
    for (int s = 1; s <= k; ++s) v.get(tg.tg_sched(s));
    check_regular(tg, "TIDE_GATE_OPERATION_SCHEDULE");
}

void tidegate_cards(line_reader& cards, tidegate& tg) {
    bool sched_hit_eof = false;
    const block_end end = read_block(cards, block_max_lines, block_word_len, [&](const std::string& w) {
        const int n = tg.ntidegate;
        const int nc = tg.cells_made ? tg.tg_ncell[static_cast<std::size_t>(n)] : 0;
        if (w == "NUMBER_TIDE_GATE") {
            card_values v(cards, w, 1, block_words);
            int m = 0;
            v.get(m);
            v.check_count(m, "tide gates");
            if (tg.gates_made) v.fail("  The tide gates are already defined");
            make_gates(tg, m);
        } else if (w == "NUM_CELL_TIDE_GATE") {
            card_values v(cards, w, n, block_words);
            if (!tg.gates_made) v.fail("  NUM_CELL_TIDE_GATE before NUMBER_TIDE_GATE");
            if (tg.cells_made) v.fail("  The cells of the tide gates are already counted");
            read_cell_counts(v, tg.tg_ncell, n, false, "tide-gate cells");
            make_gate_cells(tg);
        } else if (w == "CELLS" || w == "DISTRIBUTION_COEFFICIENT") {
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
                    check_value(v, "TIDE_GATE_BEGIN", w, "cell", j, tg.tg_distcoef(j), false);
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
                    check_value(v, "TIDE_GATE_BEGIN", w, "tide gate", j, tg.tg_flowcoef(j, d), false);
        } else if (w == "OPEN_HEIGHT" || w == "BOTTOM_ELEVATION") {
            card_values v(cards, w, n, block_words);
            vec1<float>& dst = w == "OPEN_HEIGHT" ? tg.tg_openh : tg.tg_botelev;
            for (int j = 1; j <= n; ++j) v.get(dst(j));
            if (w == "OPEN_HEIGHT")
                for (int j = 1; j <= n; ++j)
                    check_value(v, "TIDE_GATE_BEGIN", w, "tide gate", j, dst(j), true);
        } else if (w == "METH") {
            card_values v(cards, w, n, block_words);
            need_orientation(v, tg.tg_orient);
            for (int j = 1; j <= n; ++j) v.get(tg.tg_meth(j));
            gate_derived(tg);
        } else if (w == "SCHEDULE_BEGIN") {
            card_values v(cards, w, 0, block_words);
            need_gates(v, tg, "SCHEDULE_BEGIN");
            if (tg.sched_read) v.fail("  The tide gates already have a schedule");
            // The end of the file inside the schedule block ends both.
            if (schedule_block(cards, tg) == block_end::end_of_file) {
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
        check_value(v, "WEIR", "DISTRIBUTION_COEFFICIENT", "cell", j, wr.wr_distcoef(j), false);
    for (int j = 1; j <= n; ++j)
        for (int d = 1; d <= 2; ++d)
            check_value(v, "WEIR", "FLOW_COEFFICIENT", "weir", j, wr.wr_flowcoef(j, d), false);
    wr.cells_where = "WEIR, " + v.place();
    weir_derived(wr);
}

void weir_cards(line_reader& cards, weir& wr) {
    const block_end end = read_block(cards, block_max_lines, block_word_len, [&](const std::string& w) {
        const int n = wr.nweir;
        const int nc = wr.cells_made ? wr.wr_ncell[static_cast<std::size_t>(n)] : 0;
        if (w == "NUMBER_WEIRS") {
            card_values v(cards, w, 1, block_words);
            int m = 0;
            v.get(m);
            v.check_count(m, "weirs");
            if (wr.weirs_made) v.fail("  The weirs are already defined");
            make_weirs(wr, m);
        } else if (w == "NUM_CELL_WEIRS") {
            card_values v(cards, w, n, block_words);
            if (!wr.weirs_made) v.fail("  NUM_CELL_WEIRS before NUMBER_WEIRS");
            if (wr.cells_made) v.fail("  The cells of the weirs are already counted");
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
                    check_value(v, "WEIR_BEGIN", w, "cell", j, wr.wr_distcoef(j), false);
            }
        } else if (w == "ORIENTATION") {
            card_values v(cards, w, n, block_words);
            read_orientation(v, wr.wr_orient, n, w);
        } else if (w == "TYPE") {
            card_values v(cards, w, n, block_words);
            for (int j = 1; j <= n; ++j) v.get(wr.wr_type(j));
        } else if (w == "FLOW_COEFFICIENT") {
            card_values v(cards, w, 2L * n, block_words);
            for (int j = 1; j <= n; ++j) {
                v.get(wr.wr_flowcoef(j, 1));
                v.get(wr.wr_flowcoef(j, 2));
            }
            for (int j = 1; j <= n; ++j)
                for (int d = 1; d <= 2; ++d)
                    check_value(v, "WEIR_BEGIN", w, "weir", j, wr.wr_flowcoef(j, d), false);
        } else if (w == "CREST_ELEVATION") {
            card_values v(cards, w, n, block_words);
            for (int j = 1; j <= n; ++j) v.get(wr.wr_crest(j));
        } else if (w == "METH") {
            card_values v(cards, w, n, block_words);
            need_orientation(v, wr.wr_orient);
            for (int j = 1; j <= n; ++j) v.get(wr.wr_meth(j));
            weir_derived(wr);
        } else if (w == "WEIR_END" || w == "END") {
            return block_line::end;
        } else {
            unknown_word(cards, w, "WEIR_BEGIN");
            return block_line::unknown;
        }
        return block_line::claimed;
    });
    if (end == block_end::end_of_file) block_eof_warning("WEIR_BEGIN");
}

}  // namespace qel
