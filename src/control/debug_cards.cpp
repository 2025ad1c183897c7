#include "control/debug_cards.hpp"

#include <filesystem>
#include <string>
#include <system_error>

#include "control/card_no_unit.hpp"
#include "control/card_readers.hpp"
#include "control/free_reader.hpp"
#include "control/input_guard.hpp"
#include "control/io_error.hpp"
#include "control/line_reader.hpp"
#include "control/messages.hpp"
#include "control/text_utils.hpp"

namespace qel {

void debug_defaults(run_control& rc) {
    rc.debug_mode = false;
    for (std::string& line : rc.msg_lines) line.clear();
}

namespace {

// Inputs named on later cards are not known yet when the log is named, and
// the lines written until then would go into them: every existing file named
// anywhere on the card file (as written, or in the card file's folder) is
// taken as an input here.
void refuse_log_named_on_cards(const std::string& log, const line_reader& cards) {
    std::error_code ec;
    if (!std::filesystem::exists(log, ec)) return;
    const std::string folder(text_trimmed(split_path(cards.name()).folder));
    try {
        line_reader in(cards.name());
        while (in.next()) {
            free_reader r(in.line());
            std::string card;
            if (r.read(card) != read_status::ok || card == "DIAGNOSTIC_FILE") continue;
            for (std::string token; r.read(token) == read_status::ok;) {
                const std::string t(text_trimmed(token));
                if (t.empty() || !(same_file(t, log) || same_file(folder + t, log))) continue;
                diag_error("The diagnostic file would overwrite an input of the run: " + log,
                           "  It is named on line " + std::to_string(in.line_number()) + " of " + cards.name() +
                               ": " + std::string(text_trimmed(in.line())),
                           "  Card: " + std::string(text_trimmed(cards.line())), card_location(cards));
            }
        }
    } catch (const io_error&) {
        // The card file was read a moment ago; a failure now is the card
        // loop's to report.
    }
}

}  // namespace

bool debug_cards(std::string_view name, line_reader& cards, run_control& rc) {
    const std::string_view card = text_trimmed(name);
    if (card == "DEBUG_MODE" || card == "DIAGNOSTIC_MODE") {
        card_read_onoff(cards, rc.debug_mode);
        return true;
    }
    if (card == "DIAGNOSTIC_FILE") {
        // Read from the card line only, so that a card without a value does
        // not take the next card's name for the log file.
        const std::string line = reread_card_line(cards);
        free_reader r(line);
        std::string card_name;
        std::string file;
        r.read(card_name, file);
        card_line_read(cards, r);
        if (r.status() != read_status::ok || r.values_read() < 2 || text_trimmed(file).empty())
            card_missing_value_warning(cards, card, rc.diag_file);
        if (r.status() == read_status::ok && r.values_read() == 2 && !text_trimmed(file).empty()) {
            // The log is never one of the run's inputs.
            input_guard_check_output(std::string(text_trimmed(file)), "diagnostic file", &cards);
            refuse_log_named_on_cards(std::string(text_trimmed(file)), cards);
            input_guard_set_log(std::string(text_trimmed(file)), &cards);
            rc.diag_file = std::string(text_trimmed(file));
        }
        return true;
    }
    if (card == "DIAGNOSTIC_LEVEL") {
        const std::string line = reread_card_line(cards);
        free_reader r(line);
        std::string card_name;
        int level = 0;
        r.read(card_name, level);
        card_line_read(cards, r);
        if (r.status() == read_status::bad_data)
            card_value_error(cards, line, "  Could not read \"" + r.bad_text() + "\" as an integer");
        if (r.values_read() < 2) card_missing_value_warning(cards, card, std::to_string(rc.diag_level));
        if (r.status() == read_status::ok && r.values_read() == 2) {
            rc.diag_level = level;
            card_refuse_unit_word(cards);
            // Kept for the run's record: no line of the log depends on it.
            if (level != 0)
                card_not_used(cards, card, "The log holds the same lines at every level (as with 0)");
        }
        return true;
    }
    return false;
}

void debug_summary(const run_control& rc) {
    if (!rc.debug_mode) return;
    diag_print_lines({"", "Debug Mode:                     ON"});
}

}  // namespace qel
