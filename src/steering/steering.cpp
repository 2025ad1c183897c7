/*
 * Turns the steering lines of a card file into the coupling settings held in run_control and
 * steer_ctrl. steer_default comes first, since it replaces the whole steer_ctrl; steering_cards
 * then takes one line at a time, looks its name up in a shared table and reads the values. The
 * same lookup answers is_steering_card and is_wave_model_card, so an alias added to the table is
 * known to all three. Doubtful method words and cut pass counts leave warnings in card_warnings.
 * steer_settle_bed belongs after the last card, because a later bed card would set the method
 * again.
 */
#include "steering/steering.hpp"

#include <cmath>
#include <string>
#include <type_traits>

#include "control/card_readers.hpp"
#include "control/fixed_format.hpp"
#include "control/free_reader.hpp"
#include "control/line_reader.hpp"
#include "control/messages.hpp"
#include "control/text_utils.hpp"

namespace qel {

namespace {

// The settings a card name can stand for; none means the table does not hold the name. A new value
// also needs a case in steering_cards, and is_wave_model_card counts it as a wave-model card
// unless it is listed there.
enum class steer_card {
    none,
    sim_file,
    interval,
    temporal_interp,
    wse_method,
    vel_method,
    bed_method,
    extrap_flwav,
    extrap_wavfl,
    dset_rstress,
    dset_height,
    dset_period,
    dset_dir,
    dset_diss,
    smooth_break,
    smooth_diss,
    smooth_stress,
    smooth_period,
};

struct card_name {
    std::string_view name;
    steer_card card;
};

// Every steering card with its aliases. Names are matched whole and with
// their letter case.
constexpr card_name steering_card_table[] = {
    {"QEL-WAVE_SIM_FILE", steer_card::sim_file},
    {"QEL_WAVE_SIM_FILE", steer_card::sim_file},
    {"QELWAVE_SIM_FILE", steer_card::sim_file},
    {"WAVE_SIM_FILE", steer_card::sim_file},
    {"STEERING_INTERVAL", steer_card::interval},
    {"TEMPORAL_WAVE_INTERPOLATION", steer_card::temporal_interp},
    {"WAVE_WATER_LEVEL", steer_card::wse_method},
    {"FLOW-TO-WAVE_WATER_LEVEL", steer_card::wse_method},
    {"FLOW_TO_WAVE_WATER_LEVEL", steer_card::wse_method},
    {"FLOW-TO-WAVE_WATER_ELEVATION", steer_card::wse_method},
    {"FLOW_TO_WAVE_WATER_ELEVATION", steer_card::wse_method},
    {"WAVE_CURRENT_VELOCITY", steer_card::vel_method},
    {"FLOW-TO-WAVE_CURRENT_VELOCITY", steer_card::vel_method},
    {"FLOW_TO_WAVE_CURRENT_VELOCITY", steer_card::vel_method},
    {"WAVE_BED_ELEVATION", steer_card::bed_method},
    {"FLOW-TO-WAVE_BED_ELEVATION", steer_card::bed_method},
    {"FLOW_TO_WAVE_BED_ELEVATION", steer_card::bed_method},
    {"WAVE_WATER_DEPTH", steer_card::bed_method},
    {"FLOW-TO-WAVE_WATER_DEPTH", steer_card::bed_method},
    {"FLOW_TO_WAVE_WATER_DEPTH", steer_card::bed_method},
    {"FLOW_TO_WAVE_DEPTH", steer_card::bed_method},
    {"FLOW_EXTRAPOLATION_DISTANCE", steer_card::extrap_flwav},
    {"FLOW_TO_WAVE_EXTRAPOLATION_DISTANCE", steer_card::extrap_flwav},
    {"FLOW-TO-WAVE_EXTRAPOLATION_DISTANCE", steer_card::extrap_flwav},
    {"WAVE_EXTRAPOLATION_DISTANCE", steer_card::extrap_wavfl},
    {"WAVE_TO_FLOW_EXTRAPOLATION_DISTANCE", steer_card::extrap_wavfl},
    {"WAVE-TO-FLOW_EXTRAPOLATION_DISTANCE", steer_card::extrap_wavfl},
    {"WAVE_RSTRESS_DATASET", steer_card::dset_rstress},
    {"WAVE_HEIGHT_DATASET", steer_card::dset_height},
    {"WAVE_PERIOD_DATASET", steer_card::dset_period},
    {"WAVE_DIRECTION_DATASET", steer_card::dset_dir},
    {"WAVE_DISS_DATASET", steer_card::dset_diss},
    {"WAVE_BREAKING_SMOOTHING_ITERATIONS", steer_card::smooth_break},
    {"WAVE_BREAKING_SMOOTHING_ITER", steer_card::smooth_break},
    {"WAVE_BREAKING_SMOOTH_ITER", steer_card::smooth_break},
    {"WAVE_DISSIPATION_SMOOTHING_ITERATIONS", steer_card::smooth_diss},
    {"WAVE_DISSIPATION_SMOOTHING_ITER", steer_card::smooth_diss},
    {"WAVE_DISSIPATION_SMOOTH_ITER", steer_card::smooth_diss},
    {"WAVE_STRESSES_SMOOTHING_ITERATIONS", steer_card::smooth_stress},
    {"WAVE_STRESS_SMOOTHING_ITERATIONS", steer_card::smooth_stress},
    {"WAVE_STRESSES_SMOOTHING_ITER", steer_card::smooth_stress},
    {"WAVE_STRESSES_SMOOTH_ITER", steer_card::smooth_stress},
    {"WAVE_STRESS_SMOOTH_ITER", steer_card::smooth_stress},
    {"WAVE_PERIOD_SMOOTHING_ITERATIONS", steer_card::smooth_period},
    {"WAVE_PERIOD_SMOOTHING_ITER", steer_card::smooth_period},
    {"WAVE_PERIOD_SMOOTH_ITER", steer_card::smooth_period},
};

steer_card find_card(std::string_view name) {
    const std::string_view n = text_trimmed(name);
    if (n.empty()) return steer_card::none;
    for (const auto& c : steering_card_table)
        if (c.name == n) return c.card;
    return steer_card::none;
}

// Reads the card name and `values` from the current card line; every value
// must be present and readable.
template <class... T>
void read_values(const line_reader& cards, T&... values) {
    free_reader r(cards.line());
    std::string name;
    const read_status st = r.read(name, values...);
    if (st == read_status::bad_data) {
        // A count that is written as a number but not a whole one.
        if constexpr ((std::is_integral_v<T> || ...)) {
            // Reading the refused text again as a real number tells 2.5, a number but not a whole
            // one, from text such as abc. The general message below is for the second kind, so
            // this step relies on card_value_error ending the run.
            double x = 0.0;
            if (free_reader(r.bad_text()).read(x) == read_status::ok)
                card_value_error(cards, cards.line(), "  " + name + " takes a whole number: " + r.bad_text());
        }
        card_value_error(cards, cards.line(), "  Could not read the value \"" + r.bad_text() + "\"");
    }
    // The card name counts as one of the items read, hence the 1 +: a card with two values needs
    // three.
    if (st != read_status::ok || r.values_read() < static_cast<int>(1 + sizeof...(T)))
        card_value_error(cards, cards.line(), "  Missing Card Value");
    card_line_read(cards, r);
}

bool first_is(const std::string& w, std::string_view chars) {
    return !w.empty() && chars.find(w[0]) != std::string_view::npos;
}

// The flow-to-wave method words of the coupling cards. Mostly the first
// character decides; a word that no rule of its card picks out takes the
// card's last method.
int wse_method_of(const std::string& w) {
    if (first_is(w, "1Nn")) return 0;
    // Capital L alone is taken here, so "last" falls through to 2, while on the velocity and bed
    // cards it gives 1.
    if (first_is(w, "L")) return 1;
    // TIDAL_CHANGE has its underscore at index 5 and gives 3; TIDAL, with five characters, fails
    // the length test that guards w[5] and gives 2.
    if (first_is(w, "3") || (w.size() >= 6 && w[5] == '_')) return 3;
    return 2;
}
int vel_method_of(const std::string& w) {
    return first_is(w, "1Nn") ? 0 : 1;
}
int bed_method_of(const std::string& w) {
    if (first_is(w, "1Nn")) return 0;
    if (first_is(w, "Ll")) return 1;
    return 2;
}

bool is_word(std::string w, std::string_view upper) {
    text_upper(w);
    return w == upper;
}

// Whether a rule of the card picks the word out, rather than the last
// method taking it.
bool wse_word_known(const std::string& w) {
    return first_is(w, "1Nn3L") || (w.size() >= 6 && w[5] == '_') || w == "2" || is_word(w, "TIDAL");
}
bool vel_word_known(const std::string& w) {
    return first_is(w, "1NnLl");
}
bool bed_word_known(const std::string& w) {
    return first_is(w, "1NnLl") || w == "2" || is_word(w, "CHANGE");
}

// The words the method cards are written with, for the warning.
constexpr card_word wse_words[] = {{"NONE", 0}, {"LAST", 1}, {"TIDAL", 2}, {"TIDAL_CHANGE", 3}};
// Rows stay in order of code with the highest last, because command_line_method takes the last
// row's code as its upper limit. Each code a method function can return has a row, so word_of
// finds a word for it.
constexpr card_word vel_words[] = {{"NONE", 0}, {"LAST", 1}};
constexpr card_word bed_words[] = {{"NONE", 0}, {"LAST", 1}, {"CHANGE", 2}};

std::string_view word_of(card_words words, int method) {
    for (const card_word& w : words)
        if (w.code == method) return w.word;
    return "the default";
}

// The method number a word of digits names on the command line; -1 for a
// word that is not a number of the card's methods (0 to the last code).
int command_line_method(const std::string& w, card_words words) {
    // At most three digits keep std::stoi within int, 999 being the largest result; a sign or a
    // decimal point fails the digit test. With the velocity words, whose last code is 1, "2" gives
    // -1.
    if (w.empty() || w.size() > 3 || w.find_first_not_of("0123456789") != std::string::npos) return -1;
    const int n = std::stoi(w);
    return n <= words.back().code ? n : -1;
}

// The method of a method card's word, kept with the warnings for the run's
// log: a word no rule picks out is named with the method it takes, and so is
// a method number whose first character picks out another method than the
// same number on the command line (1 is NONE on a card, LAST or the flow
// level on the command line).
int method_of(const line_reader& cards, std::string_view card, const std::string& word,
              int (*method)(const std::string&), bool (*known)(const std::string&), card_words words,
              steer_ctrl& sc) {
    const int m = method(word);
    const int number = command_line_method(word, words);
    const std::string_view used = word_of(words, m);
    // Tested before known(), because "1" passes known() by its first character. On the water level
    // card "1" gives method 0 while the number is 1, so the warning names NONE as used and LAST as
    // the command line's; "3" gives 3 both ways and passes without a warning.
    if (number >= 0 && number != m) {
        sc.card_warnings.push_back({std::string(text_trimmed(card)) + " " + word + " selects " +
                                        std::string(used) + ", not method " + word +
                                        " of the command line (" + std::string(word_of(words, number)) + ")",
                                    "  The card takes the method's word: " + card_word_list(words),
                                    "  Using " + std::string(used), card_location(cards)});
    } else if (!known(word)) {
        // The word still takes effect: "last" on the water level card is warned about and runs as
        // TIDAL.
        sc.card_warnings.push_back(card_word_warning_lines(cards, card, word, words, {}, used));
    }
    return m;
}

void read_dataset_card(const line_reader& cards, std::string& path, run_control& rc) {
    std::string file;
    read_values(cards, file, path);  // the file is not kept: records come from the grid's file
    // A dataset card switches to run mode 4 and a wave simulation file card back to 3, so the
    // later of the two in the file decides.
    rc.run_mode = 4;
    rc.wave_present = true;
}

// A smoothing pass count, held to 0..10; a count outside is cut with a
// warning, written with the steering summary.
void read_passes(const line_reader& cards, std::string_view card, int& npass, steer_ctrl& sc) {
    int n = 0;
    read_values(cards, n);
    // -2 becomes 0 and 12 becomes 10, both with a warning, while 0 is a valid count and stays
    // without one.
    npass = n < 1 ? 0 : (n > 10 ? 10 : n);
    if (npass != n)
        sc.card_warnings.push_back({std::string(text_trimmed(card)) + " " + std::to_string(n) + " is " +
                                        (n < 0 ? "below its limit of 0" : "above its limit of 10"),
                                    "  Using " + std::to_string(npass), card_location(cards)});
}

}  // namespace

void steer_settle_bed(run_control& rc, steer_ctrl& sc, bool sed_on) {
    if (sed_on || rc.bed_method == 0) return;
    // The default method is 1 even with no card, so the recorded card place, not the method, tells
    // whether it was asked for; without a card the method drops to 0 silently.
    if (rc.run_mode == 3 && !sc.bed_card_where.empty())
        sc.card_warnings.push_back({sc.bed_card_line + " is read and not used",
                                    "  The run has no sediment transport: the bed does not change and the "
                                    "wave grid keeps its own bed",
                                    sc.bed_card_where});
    rc.bed_method = 0;
}

void steer_default(run_control& rc, steer_ctrl& sc) {
    // Assigning a fresh record also empties card_warnings and the stored bed card, so a call after
    // cards were read would lose them.
    sc = steer_ctrl{};
    rc.run_mode = 3;
    rc.wse_method = 3;
    rc.vel_method = 1;
    rc.bed_method = 1;
    // A negative value marks an interval that was not given; steer_check_interval skips it, and
    // steering_interval_ok refuses a negative one from a card.
    rc.steering_interval = -1.0f;
    rc.flow_present = false;
    rc.wave_present = false;
    rc.flow_path.clear();
    rc.wave_path.clear();
}

void steering_cards(std::string_view name, line_reader& cards, run_control& rc, steer_ctrl& sc) {
    switch (find_card(name)) {
        case steer_card::sim_file: {
            std::string file;
            read_values(cards, file);
            const path_parts p = split_path(file);
            rc.wave_path = p.folder;
            rc.wave_name = std::string(text_trimmed(p.base));
            // The extension on the card is dropped: case.txt gives the wave name case and the file
            // case.sim. The folder is kept apart in wave_path.
            rc.sim_file = rc.wave_name + ".sim";
            rc.wave_present = true;
            rc.run_mode = 3;
            break;
        }
        case steer_card::interval: {
            card_read_real(cards, "hrs", "sec", rc.steering_interval);
            // The stored interval is in seconds, so 10800 becomes 3 hours for the test. The upper
            // limit, 3.6e9 s, is exact in a float, so an interval right at the limit is not
            // refused through rounding.
            const double hours = static_cast<double>(rc.steering_interval) / 3600.0;
            if (!steering_interval_ok(hours)) {
                // in hours where they are a number, else as the card gives it
                std::string name, given;
                // A fresh reader takes the line from its start, past the card name to the value as
                // text, because an infinite or NaN interval has no useful number to print.
                free_reader(cards.line()).read(name, given);
                card_value_error(cards, cards.line(),
                                 "  STEERING_INTERVAL " + steering_interval_range() + ": " +
                                     (std::isfinite(hours) ? free_number(hours) : given));
            }
            rc.wave_present = true;
            break;
        }
        case steer_card::wse_method: {
            std::string word;
            read_values(cards, word);
            rc.wse_method = method_of(cards, name, word, wse_method_of, wse_word_known, wse_words, sc);
            break;
        }
        case steer_card::vel_method: {
            std::string word;
            read_values(cards, word);
            rc.vel_method = method_of(cards, name, word, vel_method_of, vel_word_known, vel_words, sc);
            break;
        }
        case steer_card::bed_method: {
            std::string word;
            read_values(cards, word);
            rc.bed_method = method_of(cards, name, word, bed_method_of, bed_word_known, bed_words, sc);
            // Kept for steer_settle_bed, which is called after the cards are read and quotes this
            // line if the bed is not passed.
            sc.bed_card_line = std::string(text_trimmed(cards.line()));
            sc.bed_card_where = card_location(cards);
            break;
        }
        case steer_card::dset_rstress:
            read_dataset_card(cards, sc.dset_rstress, rc);
            break;
        case steer_card::dset_height:
            read_dataset_card(cards, sc.dset_height, rc);
            break;
        case steer_card::dset_period:
            read_dataset_card(cards, sc.dset_period, rc);
            break;
        case steer_card::dset_dir:
            read_dataset_card(cards, sc.dset_dir, rc);
            break;
        case steer_card::dset_diss:
            read_dataset_card(cards, sc.dset_diss, rc);
            break;
        case steer_card::temporal_interp:
            card_read_onoff(cards, sc.temporal_interp, &sc.card_warnings);
            break;
        case steer_card::extrap_flwav:
            card_read_real(cards, "m", "m", sc.extrap_flwav);
            // The flag, not the distance, records that a card was given, so a distance of 0 still
            // counts as given.
            sc.extrap_flwav_set = 1;
            break;
        case steer_card::extrap_wavfl:
            card_read_real(cards, "m", "m", sc.extrap_wavfl);
            sc.extrap_wavfl_set = 1;
            break;
        case steer_card::smooth_break:
            read_passes(cards, name, sc.nsmooth_break, sc);
            break;
        case steer_card::smooth_diss:
            read_passes(cards, name, sc.nsmooth_diss, sc);
            break;
        case steer_card::smooth_stress:
            read_passes(cards, name, sc.nsmooth_stress, sc);
            break;
        case steer_card::smooth_period:
            read_passes(cards, name, sc.nsmooth_period, sc);
            break;
        case steer_card::none:
            break;
    }
}

bool steering_interval_ok(double hours) {
    return std::isfinite(hours) && hours >= 0.0 && hours <= max_steering_hours;
}

std::string steering_interval_range() {
    // The limit is spelled out here apart from max_steering_hours, so a change to that constant
    // has to be repeated in this text.
    return "must be from 0 to 1000000 hours";
}

bool is_steering_card(std::string_view name) {
    // QEL_VERSION is not in the table, so steering_cards passes over it without reading; naming it
    // here lets the later card chain skip it as well.
    return text_trimmed(name) == "QEL_VERSION" || find_card(name) != steer_card::none;
}

bool is_wave_model_card(std::string_view name) {
    switch (find_card(name)) {
        // none has to stand in this list, or the default would claim names that are not steering
        // cards at all. The version card ends here too, as find_card does not know it.
        case steer_card::none:
        case steer_card::sim_file:
        case steer_card::dset_rstress:
        case steer_card::dset_height:
        case steer_card::dset_period:
        case steer_card::dset_dir:
        case steer_card::dset_diss:
            return false;
        default:
            return true;
    }
}

}  // namespace qel
