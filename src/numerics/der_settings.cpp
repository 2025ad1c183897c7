/*
 * Turns the gradient-scheme cards into values of der_settings. The caller offers each card name to
 * der_cards, which reads the value from the same line, translates words into codes through tables
 * and returns whether the card was its own. Scheme and limiter cards also leave their place in the
 * settings, because whether a choice suits the grid is only decided later, in der_coef_init.
 */
#include "numerics/der_settings.hpp"

#include <string>

#include "control/card_no_unit.hpp"
#include "control/card_readers.hpp"
#include "control/free_reader.hpp"
#include "control/line_reader.hpp"
#include "control/messages.hpp"
#include "control/text_utils.hpp"

namespace qel {

namespace {

// The scheme and limiter words, compared whole and with their letter case.
constexpr card_word scheme_words[] = {
    {"CBGG", der_cbgg},
    {"CELL-BASED_GREEN-GAUSS", der_cbgg},
    {"CELL_BASED_GREEN_GAUSS", der_cbgg},
    {"CBGGCR", der_cbggcr},
    {"CELL-BASED_GREEN-GAUSS_CELL-RECON", der_cbggcr},
    {"CBGGFR", der_cbggfr},
    {"CELL-BASED_GREEN-GAUSS_FACE-RECON", der_cbggfr},
    {"CBGGLR", der_cbgglr},
    {"CELL-BASED_GREEN-GAUSS_LINEAR", der_cbgglr},
    {"NBGG", der_nbgg},
    {"NODE-BASED_GREEN-GAUSS", der_nbgg},
    {"CBWLSFS", der_cbwlsfs},
    {"CELL-BASED_WEIGHTED-LEAST-SQUARES", der_cbwlsfs},
    {"CBWLSNS", der_cbwlsns},
    {"EXTENDED_CELL-BASED_LEAST-SQUARES", der_cbwlsns},
    {"CBFD", der_cbfd},
    {"CELL-BASED_FINITE-DIFFERENCE", der_cbfd},
};

// All these names lead to the same branch of der_cards, so when several appear the last one read
// sets the scheme.
constexpr std::string_view scheme_cards[] = {"SPATIAL_DERIVATIVE_METHOD", "SPATIAL_DERIVATIVE_SCHEME",
                                             "SPATIAL_DERIVATIVE", "SPATIAL_DERIVATIVES"};

// Card words are up to 37 characters; trailing blanks do not count.
std::string word_of(const std::string& w) {
    // The cut comes before the trimming: of a 40-character word the last three characters are
    // ignored, and blanks left at the end of the first 37 are then removed.
    return std::string(text_trimmed(std::string_view(w).substr(0, 37)));
}

[[noreturn]] void bad_card(const line_reader& cards, const std::string& why) {
    diag_error("Invalid Card Specification: " + std::string(text_trimmed(cards.line())),
               "  " + why + " (line " + std::to_string(cards.line_number()) + " of " + cards.name() + ")");
}

// Reads the card name and one value from the current card line.
template <class T>
void read_value(const line_reader& cards, T& value) {
    free_reader r(cards.line());
    std::string name;
    const read_status st = r.read(name, value);
    // Unreadable data is tested first so that the message can quote the offending text. The card
    // name counts as one value read, hence a line with the name alone yields 1 and is reported as
    // missing its value.
    if (st == read_status::bad_data) bad_card(cards, "Could not read the value \"" + r.bad_text() + "\"");
    if (st != read_status::ok || r.values_read() < 2) bad_card(cards, "Missing Card Value");
    card_line_read(cards, r);
}

}  // namespace

bool der_scheme_has_builder(int scheme) {
    // Keep this list in step with the switch in der_build, whose default branch builds nothing.
    return scheme == der_cbgg || scheme == der_cbggcr || scheme == der_cbwlsfs || scheme == der_cbfd;
}

void der_default(der_settings& s) {
    // This also clears the stored card places, so it belongs before the cards are read.
    s = der_settings{};
}

bool der_cards(std::string_view name, const line_reader& cards, der_settings& s) {
    const std::string_view n = text_trimmed(name);
    bool is_scheme_card = false;
    for (auto c : scheme_cards) is_scheme_card = is_scheme_card || c == n;

    if (is_scheme_card) {
        std::string raw;
        read_value(cards, raw);
        const std::string word = word_of(raw);
        int scheme =
            card_word_code(cards, n, word, scheme_words, {}, {"Invalid spatial derivative method or scheme"});
        if (!der_scheme_has_builder(scheme)) {
            // These names are known, but no gradient coefficients exist for
            // them: a run with them would compute zero gradients everywhere.
            diag_warning("Spatial derivative scheme " + word + " is not available",
                         "  Using the default scheme CBGGCR");
            // Taken from a fresh der_settings, so the code follows the default in the header; the
            // warning text above names CBGGCR literally and has to be changed along with it.
            scheme = der_settings{}.der_scheme;
        }
        s.der_scheme = scheme;
        // Recorded for a replaced scheme as well. The set-up stops a CBFD run on an unsuitable
        // grid only if this place is given.
        s.scheme_card = card_place_of(cards, n);
        return true;
    }
    if (n == "INVERSE_DISTANCE_POWER") {
        int p = 1;
        read_value(cards, p);
        card_refuse_unit_word(cards);
        // A power of 5 is stored as 2, and -1 as 0.
        s.idw_power = card_clamp_count(cards, n, p, 0, 2);
        return true;
    }
    if (n == "SLOPE_LIMITER") {
        std::string raw;
        read_value(cards, raw);
        // The codes come from the order of slope_limiter_names, where MUSCL at index 4 matches
        // limiter_muscl; reordering the names without the enum would select the wrong limiter.
        static constexpr auto limiter_words = card_words_of(slope_limiter_names);
        s.slope_limiter = card_word_code(cards, n, word_of(raw), limiter_words);
        // Lets the set-up point to this card when it switches a ratio limiter off on a mesh.
        s.limiter_card = card_place_of(cards, n);
        return true;
    }
    // Reached with s untouched and nothing read from the line.
    return false;
}

}  // namespace qel
