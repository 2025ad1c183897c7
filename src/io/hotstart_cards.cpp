/*
 * Turns the hot-start cards of the card file into the settings of one hotstart_ctl, which every
 * step here shares. The defaults come first, since they reset the whole struct and store the
 * folder that file cards need. Each card name is then offered to hotstart_cards, and
 * hotstart_settle follows once the start day and time step are final. The summary only reads the
 * result.
 */
#include "io/hotstart_cards.hpp"

#include <algorithm>
#include <cmath>
#include <string>

#include "control/card_readers.hpp"
#include "control/fixed_format.hpp"
#include "control/free_reader.hpp"
#include "control/input_guard.hpp"
#include "control/line_reader.hpp"
#include "control/messages.hpp"
#include "control/text_utils.hpp"
#include "control/time_calendar.hpp"

namespace qel {

namespace {

// Limits a name to hotstart_name_length characters; the excess at the end is dropped without a
// message.
std::string cut(std::string s) {
    if (s.size() > hotstart_name_length) s.resize(hotstart_name_length);
    return s;
}

// A file named without a folder lies in the card file's folder.
std::string in_card_folder(const std::string& name, const std::string& flow_path) {
    if (!split_path(name).folder.empty()) return cut(name);
    // The folder is joined as it stands, so it must already end in its separator. The cut comes
    // after the join, so the folder counts towards the length limit.
    return cut(std::string(text_trimmed(flow_path)) + name);
}

void read_ic_file_card(line_reader& cards, hotstart_ctl& hs) {
    const std::string name = cut(card_line_value<std::string>(cards));
    std::string upper = name;
    text_upper(upper);
    if (upper.starts_with("DEFAULT") || upper.starts_with("NONE")) {
        hs.ic_file = "NONE";
        hs.cold_start = true;
        return;
    }
    hs.cold_start = false;
    hs.ic_file = in_card_folder(name, hs.flow_path);
    input_guard_add(hs.ic_file, "initial-condition file");
}

}  // namespace

void hotstart_defaults(hotstart_ctl& hs, std::string_view flow_path) {
    // Every field goes back to its start value, so a call after cards have been read would discard
    // them.
    hs = hotstart_ctl{};
    hs.flow_path = std::string(flow_path);
    hs.hs_file = cut(std::string(text_trimmed(flow_path)) + "Hot_Start.h5");
}

bool hotstart_cards(std::string_view name, line_reader& cards, hotstart_ctl& hs, double start_day) {
    const std::string_view card = text_trimmed(name);
    if (card == "INITIAL_STARTUP_FILE" || card == "INITIAL_CONDITION_FILE") {
        read_ic_file_card(cards, hs);
    } else if (card == "INITIAL_CONDITION_TIME") {
        card_read_real(cards, "hrs", "hrs", hs.ic_time);
        // Drops the date of an earlier date card; otherwise hotstart_settle would overwrite the
        // time just read. Of the two cards, the later one holds.
        hs.ic_date_day = -1.0f;
    } else if (card == "INITIAL_CONDITION_DATE_TIME") {
        int y = 0, mo = 0, d = 0, h = 0, mi = 0, s = 0;
        card_read_date(cards, y, mo, d, h, mi, s);
        // Day numbers are held in single precision.
        const float day = static_cast<float>(julian_date(y, mo, d, h, mi, s));
        // Both day numbers are single precision before the subtraction, so equal days give exactly
        // 0. A date a quarter of a day after the start gives 6 h, and one before it a negative
        // time.
        hs.ic_time = (day - static_cast<float>(start_day)) * 24.0f;
        hs.ic_date_day = day;
    } else if (card == "HOT_START_OUTPUT_FILE" || card == "HOT_START_FILE") {
        hs.hs_file = in_card_folder(cut(card_line_value<std::string>(cards)), hs.flow_path);
    } else if (card == "HOT_START_TIME") {
        card_read_real(cards, "hrs", "hrs", hs.hs_time);
        hs.hs_single = true;
        hs.hs_on = true;
    } else if (card == "AUTO_HOT_START_INTERVAL" || card == "HOT_START_INTERVAL" ||
               card == "HOT_START_OUTPUT_INTERVAL") {
        card_read_real(cards, "hrs", "hrs", hs.hs_interval);
        // An interval of 0 would never write the hot start it asks for.
        card_check_range(cards, card, hs.hs_interval, card_range::positive());
        hs.interval_card = card_place_of(cards, card);
        hs.hs_recurring = true;
        hs.hs_on = true;
    } else {
        // The name is not a hot-start card: nothing was read from the cards and no setting
        // changed.
        return false;
    }
    return true;
}

void hotstart_settle(hotstart_ctl& hs, double start_day, double dtime_base) {
    if (hs.ic_date_day >= 0.0f) hs.ic_time = (hs.ic_date_day - static_cast<float>(start_day)) * 24.0f;
    // Written as a negated comparison so that a zero, negative or NaN time step leaves here,
    // before the division.
    if (!hs.hs_recurring || !hs.interval_card.given() || !(dtime_base > 0.0)) return;
    // The hot start is written at the first step that reaches each multiple
    // of the interval.
    const double interval_s = 3600.0 * static_cast<double>(hs.hs_interval);
    const double steps = interval_s / dtime_base;
    // The tolerance absorbs the rounding of the single-precision interval: 0.1 hrs with 60 s steps
    // gives slightly more than 6 steps and passes as whole.
    if (std::fabs(steps - std::round(steps)) <= 1.0e-4 * std::max(steps, 1.0)) return;
    // For 0.25 hrs and 400 s steps, 900 / 400 = 2.25 steps, rounded up to 3: the first hot start
    // falls at 1200 s, shown as about 0.333 hrs.
    const double first_s = std::ceil(steps - 1.0e-4) * dtime_base;
    diag_warning(hs.interval_card.card + " " + number_text(hs.hs_interval) +
                     " hrs is not a whole number of time steps (" + number_text(dtime_base) + " s)",
                 "  Interval used: " + number_text(hs.hs_interval) +
                     " hrs, each hot start written at the first step that reaches it (the first at " +
                     number_text(first_s / 3600.0) + " hrs)",
                 hs.interval_card.where);
}

std::vector<std::string> hotstart_summary_lines(const hotstart_ctl& hs) {
    std::vector<std::string> lines{"", hs.cold_start ? "Cold Start" : "Hot Start"};
    // Output is listed for cold starts too, and both lines appear when a single time and an
    // interval were given.
    if (hs.hs_on) {
        if (hs.hs_single)
            lines.push_back("  Hot Start Output Time:    " + format_f(hs.hs_time, 8, 2) + " hrs");
        if (hs.hs_recurring)
            lines.push_back("  Hot Start Recurring Interval: " + format_f(hs.hs_interval, 6, 2) + " hrs");
    }
    return lines;
}

void hotstart_summary(const hotstart_ctl& hs) {
    diag_print_lines(hotstart_summary_lines(hs));
}

}  // namespace qel
