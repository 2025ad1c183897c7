#include "control/debug_cards.hpp"

#include <string>

#include "control/card_readers.hpp"
#include "control/free_reader.hpp"
#include "control/input_guard.hpp"
#include "control/line_reader.hpp"
#include "control/messages.hpp"
#include "control/text_utils.hpp"

namespace qel {

void debug_defaults(run_control& rc) {
    rc.debug_mode = false;
    for (std::string& line : rc.msg_lines) line.clear();
}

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
        if (r.status() == read_status::ok && r.values_read() == 2 && !text_trimmed(file).empty()) {
            // The log is never one of the run's inputs.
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
        if (r.status() == read_status::bad_data)
            card_value_error(cards, line, "  Could not read \"" + r.bad_text() + "\" as an integer");
        if (r.status() == read_status::ok && r.values_read() == 2) rc.diag_level = level;
        return true;
    }
    return false;
}

void debug_summary(const run_control& rc) {
    if (!rc.debug_mode) return;
    diag_print_lines({"", "Debug Mode:                     ON"});
}

}  // namespace qel
