#include "run/card_loop.hpp"

#include <algorithm>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "boundary/boundary_cards.hpp"
#include "control/card_readers.hpp"
#include "control/debug_cards.hpp"
#include "control/fixed_format.hpp"
#include "control/free_reader.hpp"
#include "control/io_error.hpp"
#include "control/line_reader.hpp"
#include "control/messages.hpp"
#include "control/text_utils.hpp"
#include "forcing/met_cards.hpp"
#include "grid/grid_cards.hpp"
#include "hydro/friction_settings.hpp"
#include "hydro/hydro_cards.hpp"
#include "io/hotstart_cards.hpp"
#include "io/output_cards.hpp"
#include "io/statistics_cards.hpp"
#include "numerics/der_settings.hpp"
#include "run/card_settings.hpp"
#include "sediment/sediment_cards.hpp"
#include "steering/roller.hpp"
#include "steering/steering.hpp"
#include "structures/structures_cards.hpp"
#include "transport/salinity_cards.hpp"

namespace qel {

namespace {

// The version card "QEL_VERSION <number>" of the current line; a card
// without a readable number ends the run naming the line.
float version_of_line(const line_reader& in) {
    free_reader r(in.line());
    std::string name;
    float version = 0.0f;
    if (r.read(name, version) != read_status::ok || r.values_read() < 2) {
        diag_error("Could not read the version card of " + in.name(),
                   "  Line " + std::to_string(in.line_number()) + ": " + in.line());
    }
    card_line_read(in, r);
    return version;
}

// The steering cards were read by the input selection and the version card
// by the version scan. Here they are read once more, into copies that are
// dropped, so that their lines are read as far as their readers read them.
bool steering_entry(std::string_view name, line_reader& in, model& m) {
    if (!is_steering_card(name)) return false;
    if (text_trimmed(name) == "QEL_VERSION") {
        version_of_line(in);
    } else {
        run_control rc = m.run;
        steer_ctrl sc = m.steer;
        steering_cards(name, in, rc, sc);
    }
    return true;
}
bool grid_entry(std::string_view name, line_reader& in, model& m) {
    return grid_cards(name, in, m.run, m.grid);
}
bool hydro_entry(std::string_view name, line_reader& in, model& m) {
    return hydro_cards(name, in, m.hydro, m.ctrl, m.run, m.roller.roller_flux, m.run.make_flow_1d);
}
bool bnd_entry(std::string_view name, line_reader& in, model& m) { return bnd_cards(name, in, m.run, m.bnd); }
bool struct_entry(std::string_view name, line_reader& in, model& m) { return struct_cards(name, in, m.structs); }
bool fric_entry(std::string_view name, line_reader& in, model& m) {
    return fric_cards(name, in, m.grid.grid_file, m.run.flow_path, m.fric);
}
bool hotstart_entry(std::string_view name, line_reader& in, model& m) {
    return hotstart_cards(name, in, m.hotstart, m.ctrl.start_jday);
}
bool sed_entry(std::string_view name, line_reader& in, model& m) {
    return sed_cards(name, in, {m.ctrl, m.run.mp_file, m.run.flow_path}, m.sed);
}
bool sal_entry(std::string_view name, line_reader& in, model& m) {
    return sal_cards(name, in, {m.grid.grid_file, m.run.mp_file, m.run.flow_path, m.hydro, m.output}, m.sal);
}
bool wind_entry(std::string_view name, line_reader& in, model& m) {
    return wind_cards(name, in, m.grid.grid_file, m.run.flow_path, m.met);
}
bool roller_entry(std::string_view name, line_reader& in, model& m) { return roller_cards(name, in, m.roller); }
bool output_entry(std::string_view name, line_reader& in, model& m) { return output_cards(name, in, m.output); }
bool debug_entry(std::string_view name, line_reader& in, model& m) { return debug_cards(name, in, m.run); }
bool der_entry(std::string_view name, line_reader& in, model& m) { return der_cards(name, in, m.der); }
bool stat_entry(std::string_view name, line_reader& in, model& m) { return statistics_cards(name, in, m.stat); }

constexpr card_module chain_table[] = {
    {"steering", steering_entry},    {"grid", grid_entry},         {"hydrodynamics", hydro_entry},
    {"boundaries", bnd_entry},       {"structures", struct_entry}, {"friction", fric_entry},
    {"hot start", hotstart_entry},   {"sediment", sed_entry},      {"salinity", sal_entry},
    {"meteorology", wind_entry},     {"roller", roller_entry},     {"output", output_entry},
    {"debug", debug_entry},          {"gradients", der_entry},     {"statistics", stat_entry},
};

line_reader open_card_file(const std::string& card_file) {
    try {
        return line_reader(card_file);
    } catch (const io_error&) {
        diag_error("Could not open QEL-Flow Card File: " + card_file);
    }
}

// Next line of the card file; false at its end. A read failure ends the run.
bool next_card_line(line_reader& in) {
    try {
        return in.next();
    } catch (const io_error&) {
        diag_error("Could not read QEL-Flow Card File: " + in.name(),
                   "  after line " + std::to_string(in.line_number()));
    }
}

}  // namespace

std::span<const card_module> flow_card_chain() { return chain_table; }

std::string card_name_of(std::string_view line) {
    free_reader r(line);
    std::string name;
    r.read(name);
    if (name.size() > card_name_length) name.resize(card_name_length);
    return name;
}

void card_version_scan(const std::string& card_file, run_control& rc) {
    line_reader in = open_card_file(card_file);
    while (next_card_line(in)) {
        const std::string name = card_name_of(in.line());
        if (name == "END_PARAMETERS") return;
        // A card given twice: the last one counts, as for every card.
        if (name == "QEL_VERSION") rc.input_version = version_of_line(in);
    }
}

namespace {

// A card the card loop has seen claimed: its name, line and text.
struct card_given {
    std::string card;
    long line = 0;
    std::string text;
};

bool is_comment_name(const std::string& name) {
    return !name.empty() && (name[0] == '!' || name[0] == '#');
}

// A card line as messages show it: without its leading and trailing blanks.
std::string shown_line(std::string_view line) {
    const std::size_t first = line.find_first_not_of(" \t");
    return first == std::string_view::npos ? std::string() : std::string(text_trimmed(line.substr(first)));
}

// The text of the card line after its name: what a card that reads no
// values leaves.
std::string text_after_name(const std::string& line) {
    free_reader r(line);
    std::string name;
    r.read(name);
    return std::string(r.rest_of_line());
}

// Names the text that the card just claimed, and the block lines its
// readers read, leave at the end of their lines.
void warn_text_left(const line_reader& in, const card_given& card) {
    const std::vector<card_line_note> notes = card_line_reads();
    bool card_noted = false;
    for (const card_line_note& n : notes) {
        if (n.line < card.line) continue;
        if (n.line == card.line) {
            card_noted = true;
            card_line_rest_warning(in.name(), card.line, card.text, card.card, n.rest);
        } else if (!n.text.empty()) {
            card_line_rest_warning(in.name(), n.line, n.text, card_name_of(n.text), n.rest);
        }
    }
    if (!card_noted) card_line_rest_warning(in.name(), card.line, card.text, card.card, text_after_name(card.text));
}

// A card given twice, or two cards that set one setting: the last one is
// used, and the warning says so.
void warn_given_twice(const std::string& file, const card_given& before, const card_given& now,
                      const std::string& setting) {
    std::string head;
    if (before.card == now.card) {
        head = now.card + " is given twice";
    } else if (!setting.empty() && setting[0] >= 'a' && setting[0] <= 'z') {
        head = before.card + " and " + now.card + " both set " + setting;
    } else {
        head = before.card + " and " + now.card + " are one card, given twice";
    }
    diag_warning(head, "  Line " + std::to_string(before.line) + " of " + file + ": " + before.text,
                 "  Line " + std::to_string(now.line) + " of " + file + ": " + now.text,
                 "  Using the last: " + now.text);
}

// The settings set so far, each with the card that set it last.
class settings_given {
public:
    void add(const std::string& file, const card_given& now) {
        std::vector<long> warned;
        for (const std::string& s : card_settings(now.card)) {
            const auto it = set_by_.find(s);
            if (it != set_by_.end() && std::find(warned.begin(), warned.end(), it->second.line) == warned.end()) {
                warned.push_back(it->second.line);
                warn_given_twice(file, it->second, now, s);
            }
            set_by_[s] = now;
        }
    }

private:
    std::map<std::string, card_given> set_by_;
};

// Nothing after END_PARAMETERS is read: the first card line after it, if
// there is one, is named with the line of END_PARAMETERS.
void warn_cards_after_end(line_reader& in) {
    const long end_line = in.line_number();
    while (next_card_line(in)) {
        if (text_trimmed(in.line()).empty()) continue;
        if (is_comment_name(card_name_of(in.line()))) continue;
        diag_warning("Cards after END_PARAMETERS are not read",
                     "  END_PARAMETERS: line " + std::to_string(end_line) + " of " + in.name(),
                     "  First card after it: line " + std::to_string(in.line_number()) + ": " +
                         shown_line(in.line()));
        return;
    }
}

}  // namespace

int card_loop(const std::string& card_file, std::span<const card_module> chain, model& m) {
    line_reader in = open_card_file(card_file);
    int not_found = 0;
    std::vector<std::string> unrecognised{"Cards not recognised:"};
    settings_given given;
    while (next_card_line(in)) {
        if (text_trimmed(in.line()).empty()) continue;
        const std::string name = card_name_of(in.line());
        if (name == "END_PARAMETERS") {
            warn_cards_after_end(in);
            break;
        }
        // A line without a name (a lone "/" or a comma first) is no card and
        // no comment either: it is reported like a card no module knows.
        if (is_comment_name(name)) continue;
        const card_given card{std::string(text_trimmed(name)), in.line_number(), shown_line(in.line())};
        card_line_reads_start(in);
        bool claimed = false;
        if (!name.empty()) {
            for (const card_module& mod : chain) {
                if (mod.cards(name, in, m)) {
                    claimed = true;
                    break;
                }
            }
        }
        if (claimed) {
            warn_text_left(in, card);
            given.add(in.name(), card);
        } else {
            ++not_found;
            const std::string shown = name.empty() ? std::string(text_trimmed(in.line())) : name;
            diag_print_lines({free_line(std::string(text_trimmed(shown)) + " not found")});
            unrecognised.push_back("  " + std::string(text_trimmed(shown)) + "   line " +
                                   std::to_string(in.line_number()));
        }
    }
    // Repeated in one warning, so that a misspelt card is not lost among
    // the lines of the set-up.
    if (not_found > 0) diag_warning_lines(unrecognised);
    return not_found;
}

}  // namespace qel
