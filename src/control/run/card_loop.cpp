/*
 * Reads a card file line by line and offers each card to a chain of modules until one claims it.
 * The entry functions give the modules' card readers, which need different parts of the model, one
 * common signature, so that a single table can hold them in order. The version scan is a pass of
 * its own with its own reader, and it takes nothing but the version card. Unknown cards are
 * counted and reported, while a file that cannot be opened or read goes to diag_error.
 */
#include "control/run/card_loop.hpp"

#include <optional>
#include <string>
#include <vector>

#include "boundary/boundary_cards.hpp"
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
#include "sediment/sediment_cards.hpp"
#include "steering/roller.hpp"
#include "steering/steering.hpp"
#include "structures/structures_cards.hpp"
#include "transport/salinity_cards.hpp"

namespace qel {

namespace {

// The steering cards were read by the input selection; here they are only
// recognised, with the version card.
bool steering_entry(std::string_view name, line_reader&, model&) { return is_steering_card(name); }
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
// The file names and the path are handed over as they stand when this card is met, not as they are
// at the end of the card file.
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

// The order counts: card_loop stops at the first entry that returns true, so a name known to two
// modules goes to the earlier one.
constexpr card_module chain_table[] = {
    {"steering", steering_entry},    {"grid", grid_entry},         {"hydrodynamics", hydro_entry},
    {"boundaries", bnd_entry},       {"structures", struct_entry}, {"friction", fric_entry},
    {"hot start", hotstart_entry},   {"sediment", sed_entry},      {"salinity", sal_entry},
    {"meteorology", wind_entry},     {"roller", roller_entry},     {"output", output_entry},
    {"debug", debug_entry},          {"gradients", der_entry},     {"statistics", stat_entry},
};

// The catch branch has no value to return and relies on diag_error not coming back.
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

// The table has static storage, so the span stays valid for the whole run.
std::span<const card_module> flow_card_chain() { return chain_table; }

// The name stays empty when the line gives none. The cut must leave at least the 14 characters of
// END_PARAMETERS, or card_loop would not find the end of the cards.
std::string card_name_of(std::string_view line) {
    free_reader r(line);
    std::string name;
    r.read(name);
    if (name.size() > card_name_length) name.resize(card_name_length);
    return name;
}

// The first version card wins. Without one, rc keeps the version it had. END_PARAMETERS does not
// stop this scan, so a version card after it still counts.
void card_version_scan(const std::string& card_file, run_control& rc) {
    line_reader in = open_card_file(card_file);
    while (next_card_line(in)) {
        if (card_name_of(in.line()) != "QEL_VERSION") continue;
        free_reader r(in.line());
        std::string name;
        float version = 0.0f;
        // A read can end well with the number left out, version still being 0; the count of 2 asks
        // for both the name and the number.
        if (r.read(name, version) != read_status::ok || r.values_read() < 2) {
            diag_error("Could not read the version card of " + in.name(),
                       "  Line " + std::to_string(in.line_number()) + ": " + in.line());
        }
        rc.input_version = version;
        return;
    }
}

// Returns how many lines no module claimed; they do not end the run here. The modules share this
// reader, so one that returns false must leave it on the card's line: the next module and the
// reported line number depend on that.
int card_loop(const std::string& card_file, std::span<const card_module> chain, model& m) {
    line_reader in = open_card_file(card_file);
    int not_found = 0;
    std::vector<std::string> unrecognised{"Cards not recognised:"};
    while (next_card_line(in)) {
        if (text_trimmed(in.line()).empty()) continue;
        const std::string name = card_name_of(in.line());
        if (name == "END_PARAMETERS") break;
        // A line without a name (a lone "/" or a comma first) is no card and
        // no comment either: it is reported like a card no module knows.
        if (!name.empty() && (name[0] == '!' || name[0] == '#')) continue;
        bool claimed = false;
        // A nameless line skips the chain, so claimed stays false and the line is reported below.
        if (!name.empty()) {
            for (const card_module& mod : chain) {
                if (mod.cards(name, in, m)) {
                    claimed = true;
                    break;
                }
            }
        }
        if (!claimed) {
            ++not_found;
            // A nameless line is shown whole: "/ 5" is reported as "/ 5", not as an empty name.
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
