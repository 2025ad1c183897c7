/*
 * Turns the sediment cards of the input into the fields of sed_params, one card per call.
 * sed_cards offers the card's name to a chain of group readers; the first that knows it reads the
 * values, checks or cuts them and returns true, and a name none of them knows gives false. Several
 * cards can set the same thing, so a later card overrides an earlier one in the shared struct, and
 * claim_setting is told which card did so. sed_defaults must run before the first card because it
 * resets the whole struct, and sed_cards_end after the last because it settles what depends on
 * other input.
 */
#include "sediment/sediment_cards.hpp"

#include <algorithm>
#include <climits>
#include <cmath>
#include <limits>
#include <span>
#include <string>

#include "control/card_readers.hpp"
#include "control/fixed_format.hpp"
#include "control/free_reader.hpp"
#include "control/input_guard.hpp"
#include "control/line_reader.hpp"
#include "control/messages.hpp"
#include "control/nan_minmax.hpp"
#include "control/text_utils.hpp"
#include "hydro/hydro_settings.hpp"
#include "sediment/sed_card_checks.hpp"
#include "sediment/sed_card_read.hpp"
#include "sediment/sed_sources.hpp"

namespace qel {

namespace {

using namespace sedcard;

// A value held to [lo, hi]; a NaN becomes lo.
float clamp_to(float v, float lo, float hi) {
    // The lower bound is applied first, so a NaN has already become lo when the upper bound is
    // taken.
    return min_bound(max_bound(v, lo), hi);
}

// The option words of the cards, with the codes they select. A word a card
// does not take ends the run, except where the card has a default for it.
constexpr card_word transport_models[] = {
    {"NET", 1}, {"A-D", 2}, {"EXNER", 3}, {"WATANABE", 4}, {"LUND_VARL", 5}};
// The codes here and in transport_models run from 1 in table order without a gap, because
// model_cards finds the word of a code as element code - 1. A reordered table would make the
// claims name the wrong formula.
constexpr card_word capacity_formulas[] = {
    {"LUND-VARL", 1}, {"VAN_RIJN", 2}, {"WATANABE", 3}, {"SOULSBY", 4}, {"WU", 5}};
constexpr card_word conc_profiles[] = {{"EXPONENTIAL", 1}, {"ROUSE", 2}, {"LUND-VARL", 3}, {"VAN_RIJN", 4}};
// Hiding and exposure and bed slope: the leading characters decide. NONE
// keeps the bed-slope default; on the hiding card it is not a formula.
constexpr card_word hiding_formulas[] = {{"EGIAZAROFF", 1, 2}, {"PARKER", 2, 2}, {"WU", 3, 2}};
// Code 0 is no form: hiding_slope_cards leaves slope_form as it is when NONE is read.
constexpr card_word bedslope_forms[] = {{"DEY", 1, 3}, {"BAILARD", 2, 2}, {"WU", 3, 2}, {"NONE", 0}};
// Codes 1, 2, 5 and 6 are also written as plain numbers in adaptation_cards, where a length or
// time selects the method without its word. Renumbering the table means changing them there too.
constexpr card_word adapt_total_methods[] = {{"CONSTANT_LENGTH", 1},     {"CONSTANT_TIME", 2},
                                             {"SPATIAL_LENGTH", 3},      {"CONSTANT_EROS_DEPO_LENGTH", 4},
                                             {"MAX_BED_SUSP_LENGTH", 5}, {"WGHT_AVG_BED_SUSP_LENGTH", 6}};
// ADAPTATION_COEFF_SUSPENDED selects codes 5 and 6 by number, so they are tied to adaptation_cards
// as well.
constexpr card_word adapt_susp_methods[] = {
    {"CONSTANT_LENGTH", 1},   {"CONSTANT_TIME", 2}, {"CONSTANT_ALPHA", 3}, {"CONSTANT_EROS_DEPO_LENGTH", 4},
    {"ARMANINI_DISILVIO", 5}, {"LIN", 6},           {"GALLAPPATTI", 7},    {"XBEACH", 8}};
// The words are matched against the text of the card, so a changed spelling changes which input is
// accepted. Code 5 also decides how ADAPTATION_LENGTH_BED reads its value.
constexpr card_word adapt_bed_methods[] = {{"CONSTANT_LENGTH", 1},
                                           {"CONSTANT_TIME", 2},
                                           {"SPATIAL_LENGTH", 3},
                                           {"CONSTANT_EROS_DEPO_LENGTH", 4},
                                           {"DEPTH_DEPENDANT", 5}};
constexpr card_word inflow_kinds[] = {{"CLEAR_WATER", 1}, {"INFLOW_RATE", 2}, {"CAPACITY", 3}};

// What the physics allows of the cards' values. A card outside its range
// ends the run where it is read ("  <card> must be <range>: <value>").
//   scale and loading factors and the Watanabe coefficient: 0 or more, and
//     no more than a thousandfold (far beyond any calibration);
//   capacities, rates and mixing: 0 or more;
//   the Schmidt number: a sediment diffusivity of at most a hundred times
//     the eddy viscosity;
//   the relaxation of avalanching: a share of the excess slope moved per
//     iteration, above 0 and at most all of it;
//   the morphological acceleration: at most a thousandfold (30 is the
//     recommended limit, above which it warns);
//   an adaptation time: at least a hundredth of a second (the exchange
//     with the bed divides by it; shorter is the equilibrium already);
//   the bed-slope diffusion: at most a thousand (a value below 1e-4, or
//     below 0, switches it off).
const card_range factor_range = card_range::between(0.0, 1000.0);
const card_range inflow_rate_range = card_range::between(0.0, 1.0e9);  // kg/s, beyond any river
// The diffusivity is the eddy viscosity divided by this number, so 1 / 0.01 = 100 is the
// hundredfold limit named above.
const card_range schmidt_range = card_range::at_least(0.01);
const card_range mixing_range = card_range::between(0.0, 1.0e4);  // m^2/s
// The two flags exclude the lower and the upper limit. Porosity may be 0 but not 1, which would be
// a bed without any sediment; the density below may not be 0 but may be 25000.
const card_range porosity_range{0.0, 1.0, false, true};
const card_range density_range{0.0, 25000.0, true, false};  // kg/m^3, denser than any mineral
const card_range relax_range{0.0, 1.0, true, false};
const card_range wave_period_range = card_range::between(0.1, 1000.0);  // s
// A plain number rather than a range, because the lower side is no simple limit: morphology_cards
// accepts 0 or about 1 and more, and tests that itself before it applies this maximum.
constexpr float max_morfac = 1000.0f;
const card_range adapt_time_range = card_range::at_least(0.01);  // s

// The card's real value, checked against `range` where it is read.
float real_in(line_reader& cards, std::string_view name, const card_range& range) {
    // Callers store the result straight into a setting. They need no test of their own, because a
    // value outside the range ends the run in the check.
    const float v = real(cards);
    card_check_range(cards, name, v, range);
    return v;
}

// An iteration count: at least 1, held to the limit of every iteration
// card and raised to at least 5, each with the same warning.
int iterations(line_reader& cards, std::string_view name) {
    // The check sees the number as written, before it is raised: 0 or -2 ends the run instead of
    // turning into 5, while 3 passes the check and goes on as 5 with a warning.
    const int n = integer(cards);
    card_check_range(cards, name, n, card_range::at_least(1));
    return card_clamp_count(cards, name, n, 5, card_iterations_limit);
}

// A real value with no upper limit of its own, held to at least `lo` with
// the warning of a value cut to its limits.
float at_least(const line_reader& cards, std::string_view name, float v, float lo) {
    return card_clamp_real(cards, name, v, lo, std::numeric_limits<float>::max());
}

// The warning lines of a value the card cuts with a message of its own: the
// card line and its place follow the message.
std::string card_line_of(const line_reader& cards) {
    return "  Card: " + std::string(text_trimmed(cards.line()));
}

// Indexed by a switch taken as 0 or 1, so OFF has to stay first.
const char* const onoff[] = {"OFF", "ON"};

// The file and path of a sediment string card; the file the string reader
// will open is known to the input guard from here on.
void string_card(line_reader& cards, std::string_view name, const sed_card_env& env, std::string& file,
                 std::vector<std::string>& paths) {
    // Each card appends one path, so repeated cards collect several strings and the callers take
    // their count from the size of the list. The file name is a single slot that every card of the
    // same kind hands to two_texts again.
    std::string path;
    two_texts(cards, file, path);
    paths.push_back(path);
    const std::string opened = sed_string_file(file, env.mp_file, env.flow_path);
    const std::string what = "file of the " + std::string(name) + " card";
    // The test and the guard both use the resolved name, the one that will be opened, and not the
    // text of the card. An empty kind means there is nothing to object to.
    if (const std::string kind = not_regular_kind(opened); !kind.empty())
        diag_error("The " + what + " is not a regular file: " + opened, "  It is " + kind,
                   card_location(cards));
    input_guard_add(opened, what);
}

// Transport model, capacity formula and profile: option words and effects.
bool model_cards(std::string_view name, line_reader& cards, sed_params& sp) {
    if (name == "CALC_SEDIMENT_TRANSPORT") {
        card_read_onoff(cards, sp.sed_on);
    } else if (is(name, {"SED_TRAN_FORMULATION", "SED_TRANS_FORMULATION"})) {
        const int code = card_word_code(cards, name, word(cards), transport_models, {.first_chars = 3});
        if (code == 2) diag_error("A-D model is currently not supported in the inline model");
        if (code == 4) sp.sed_formula = sedform_watanabe;
        if (code == 5) sp.sed_formula = sedform_lundvarl;  // the formula of the same name
        if (code >= 4)
            claim_setting(sp, cards, "the capacity formula", "SED_TRAN_FORMULATION",
                          code == 4 ? "WATANABE" : "LUND-VARL");
        // WATANABE (4) and LUND_VARL (5) name capacity formulas rather than models. Their formula
        // is stored above, and the cap keeps 4 and 5 from reaching sed_model. Since
        // TRANSPORT_FORMULA writes the same sed_formula, the later of the two cards decides.
        sp.sed_model = std::min(code, static_cast<int>(sed_model_exner));
        // EXNER, WATANABE and LUND_VARL run the NET transport: named once
        // every card is read, with the capacity formula then in force.
        note_card(sp, cards, "SED_TRAN_FORMULATION");
        // Set after note_card, so that the word stands whatever the note puts in the entry. Both
        // spellings of the card share this one key.
        sp.card_at["SED_TRAN_FORMULATION"].used = std::string(transport_models[code - 1].word);
    } else if (is(name, {"SED_TRAN_CALC_INTERVAL", "MORPH_UPDATE_INTERVAL"})) {
        // The sediment step and the bed update run at every flow step: an
        // interval other than the flow step is named once every card is read.
        free_reader r(cards.line());
        // A separate reader looks past the card's name for a value before the real read. A bare
        // card, or one followed only by a ! or # remark, thus leaves the interval and its note
        // untouched. Both card names write the same sed_interval, so the later one counts.
        std::string card, value;
        r.read(card, value);
        if (!value.empty() && value[0] != '!' && value[0] != '#') {
            card_read_real(cards, "sec", "sec", sp.sed_interval);
            note_card(sp, cards, "SED_TRAN_CALC_INTERVAL");
        }
    } else if (is(name, {"NET_TRANSPORT_CAPACITY", "TRANSPORT_FORMULA"})) {
        // Two leading characters are enough to tell the five words apart (LU, VA, WA, SO, WU). A
        // new formula must keep them distinct or the match needs more characters.
        sp.sed_formula = card_word_code(cards, name, word(cards), capacity_formulas, {.first_chars = 2});
        claim_setting(sp, cards, "the capacity formula", "TRANSPORT_FORMULA",
                      std::string(capacity_formulas[sp.sed_formula - 1].word));
    } else if (name == "BED_LOAD_SCALE_FACTOR") {
        sp.bedload_scale = real_in(cards, name, factor_range);
    } else if (name == "SUSP_LOAD_SCALE_FACTOR") {
        sp.suspload_scale = real_in(cards, name, factor_range);
    } else if (name == "A_COEFFICIENT_WATANABE") {
        sp.watanabe_a = real_in(cards, name, factor_range);
    } else if (is(name,
                  {"CONCENTRATION_CAPACITY_MAX", "CONCENTRATION_CAPACITY_MAX_TOTAL", "CAPACITY_MAX_TOTAL"})) {
        card_read_real(cards, "kg/m^3", "kg/m^3", sp.cap_max);
        card_check_range(cards, name, sp.cap_max, card_range::at_least(0.0));
        note_card(sp, cards, "CONCENTRATION_CAPACITY_MAX");
    } else if (is(name, {"TOTAL_LOAD_CORR_FACTOR_CONSTANT", "TOTAL_LOAD_CORRECTION_FACTOR_CONSTANT"})) {
        sp.btk_const = real(cards);
        // A factor outside 0.01 to 1 is cut with a warning and the run goes on: 1.4 becomes 1.0
        // and 0 becomes 0.01.
        if (sp.btk_const > 1.0f) {
            diag_warning("Total-load correction factor set larger than 1.0", "  Limiting to 1.0",
                         card_line_of(cards), card_location(cards));
            sp.btk_const = 1.0f;
        } else if (sp.btk_const < 0.01f) {
            diag_warning("Total-load correction factor set to unrealistically ",
                         "  small value lower than 0.01", "  Limiting to 0.01", card_line_of(cards),
                         card_location(cards));
            sp.btk_const = 0.01f;
        }
        // Method 0 stands for the constant factor, 1 and 2 for the tables chosen by
        // CONCENTRATION_PROFILE. Both cards write btk_method, so the later one decides; btk_const
        // keeps its value even when a table takes over.
        sp.btk_method = 0;
        claim_setting(sp, cards, "the total-load correction factor", "TOTAL_LOAD_CORRECTION_FACTOR_CONSTANT",
                      "the constant " + number_text(sp.btk_const));
    } else if (name == "CONCENTRATION_PROFILE") {
        // A word outside the table gives EXPONENTIAL.
        sp.conc_profile = card_word_code_or(cards, name, word(cards), conc_profiles, {.first_chars = 3}, 1);
        // Codes 1 and 3 give method 1, codes 2 and 4 give method 2, so ROUSE (2) ends with 2.
        // conc_profile still holds the word that was asked for, which the note below relies on.
        sp.btk_method = (sp.conc_profile == 1 || sp.conc_profile == 3) ? 1 : 2;
        // LUND-VARL and VAN_RIJN take the exponential and Rouse tables:
        // named once every card is read.
        note_card(sp, cards, "CONCENTRATION_PROFILE");
        claim_setting(
            sp, cards, "the total-load correction factor", name,
            sp.btk_method == 1 ? "the table of the EXPONENTIAL profile" : "the table of the ROUSE profile");
    } else if (name == "SCHMIDT_NUMBER") {
        sp.schmidt = real_in(cards, name, schmidt_range);
        // The Schmidt number and the constant coefficient exclude each other through this flag.
        // The later card wins, and the value of the other stays stored without being selected.
        sp.constmix_on = false;
        claim_setting(sp, cards, "the sediment mixing", name, "SCHMIDT_NUMBER " + number_text(sp.schmidt));
    } else if (is(name, {"SEDIMENT_CONSTANT_MIX_COEFF", "SEDIMENT_CONSTANT_MIX_COEFFICIENT"})) {
        sp.constmix = real_in_unit(cards, "m^2/s");
        card_check_range(cards, name, sp.constmix, mixing_range);
        sp.constmix_on = true;
        claim_setting(sp, cards, "the sediment mixing", "SEDIMENT_CONSTANT_MIX_COEFF",
                      "the constant mixing coefficient " + number_text(sp.constmix) + " m^2/s");
    } else if (name == "BEDLOAD_DISPERSION_PARAMETER") {
        sp.bedload_disp = real_in(cards, name, card_range::at_least(0.0));
    } else {
        return false;
    }
    return true;
}

// Three ways of treating a doubtful value meet here. A density or porosity outside its range ends
// the run; a porosity that is possible but unusual, such as 0.25 or 0.5, draws a warning and is
// kept; a shape factor outside 0.1 to 1 is warned about and cut.
bool property_cards(std::string_view name, line_reader& cards, sed_params& sp) {
    if (name == "SEDIMENT_DENSITY") {
        card_read_real(cards, "kg/m^3", "kg/m^3", sp.rhosed);
        card_check_range(cards, name, sp.rhosed, density_range);
    } else if (name == "SEDIMENT_POROSITY") {
        sp.porosity = real_in(cards, name, porosity_range);
        if (sp.porosity < 0.3f) {
            diag_warning("Extremely low sediment porosity specified", "  Porosity:" + free_line(sp.porosity),
                         "  Consider using a larger value",
                         "  Note: The sediment porosity is not a calibration parameter", card_line_of(cards),
                         card_location(cards));
        } else if (sp.porosity > 0.46f) {
            diag_warning("Extremely high sediment porosity specified", "  Porosity:" + free_line(sp.porosity),
                         "  Note: The sediment porosity is not a calibration parameter", card_line_of(cards),
                         card_location(cards));
        }
    } else if (name == "SEDIMENT_COREY_SHAPE_FACTOR") {
        // The shape factor of every class without one of its own.
        const float v = real(cards);
        // The tests go upward from the smallest value, so 0.05 meets only the first warning and
        // not the one for values below 0.3 as well.
        if (v < 0.1f) {
            diag_warning("Relatively small Corey shape factor specified",
                         "  Corey Shape Factor:" + free_line(v),
                         "  Using 0.1, the smallest the fall velocity formula takes", card_line_of(cards),
                         card_location(cards));
        } else if (v < 0.3f) {
            diag_warning("Relatively small Corey shape factor specified",
                         "  Corey Shape Factor:" + free_line(v), card_line_of(cards), card_location(cards));
        } else if (v > 1.0f) {
            diag_warning("Corey shape factor cannot be greater than 1.0", "  Setting to 1.0",
                         card_line_of(cards), card_location(cards));
        }
        // The cut comes after the warnings because they print the value as written. 0.05 becomes
        // 0.1, 0.2 stays as it is and 1.3 becomes 1.0.
        sp.corey = clamp_to(v, 0.1f, 1.0f);
        note_card(sp, cards, "SEDIMENT_COREY_SHAPE_FACTOR");
    } else {
        return false;
    }
    return true;
}

bool morphology_cards(std::string_view name, line_reader& cards, const sed_card_env& env, sed_params& sp) {
    if (name == "MORPH_ACCEL_FACTOR") {
        sp.morfac = real(cards);
        // Accepts 0 (anything up to 1e-6 counts as 0) and values from 0.999999 up, so a 1.0 that
        // lost a little in rounding still passes, while 0.5 is refused. The first test is written
        // as a negation so that a NaN, for which every comparison is false, is refused along with
        // negative values.
        if (!(sp.morfac >= 0.0f) || (sp.morfac > 1.0e-6f && sp.morfac < 0.999999f))
            diag_error("Invalid value for morphologic acceleration factor",
                       "  Must be larger than 1.0 or equal to 0.0");
        card_check_range(cards, name, sp.morfac, card_range::at_most(max_morfac));
        if (sp.morfac > 30.0f)
            diag_warning("Morphologic acceleration factor set above", "   the recommended upper limit of 30",
                         card_line_of(cards), card_location(cards));
    } else if (is(name, {"CALC_MORPH_DURING_RAMP", "MORPH_DURING_RAMP_CALC"})) {
        card_read_onoff(cards, sp.morph_now);
        // ON changes only the switch: a start time set by another card stays in force and nothing
        // is claimed.
        if (!sp.morph_now) {
            // This is the ramp as known so far. A ramp given further down the input would leave
            // the copy stale, so the flag below makes sed_cards_end copy it again.
            sp.morph_start = env.ctrl.ramp_duration;
            sp.morph_after_ramp = true;  // settled again once every card is read
            note_card(sp, cards, "CALC_MORPH_DURING_RAMP");
            claim_setting(sp, cards, "the start of the bed change", "CALC_MORPH_DURING_RAMP",
                          "the end of the ramp");
        }
    } else if (is(name, {"MORPH_START_TIME", "BED_CHANGE_START_TIME"})) {
        float v = 0.0f;
        card_read_real(cards, "days", "hours", v);
        card_check_range(cards, name, v, card_range::any());
        sp.morph_start = at_least(cards, name, v, 0.0f);
        // Without clearing this flag, sed_cards_end would put the end of the ramp back over the
        // time given here: with a ramp of 24 hours and a start of 48, the start would fall back to
        // 24.
        sp.morph_after_ramp = false;
        note_card(sp, cards, "MORPH_START_TIME");
        claim_setting(sp, cards, "the start of the bed change", "MORPH_START_TIME",
                      number_text(sp.morph_start) + " hrs");
    } else if (is(name, {"CALC_BED_COMPOSITION", "BED_COMPOSITION_CALC"})) {
        card_read_onoff(cards, sp.calc_bed_comp);
    } else if (is(name, {"BED_COMPOSITION_START_TIME", "BED_COMP_START_TIME"})) {
        float v = 0.0f;
        card_read_real(cards, "days", "hours", v);
        card_check_range(cards, name, v, card_range::any());
        sp.bed_comp_start = at_least(cards, name, v, 0.0f);
        note_card(sp, cards, "BED_COMPOSITION_START_TIME");
    } else if (is(name, {"GLOBAL_SEDIMENT_BUDGET", "GLOBAL_SEDIMENT_BALANCE"})) {
        card_read_onoff(cards, sp.balance_on);
    } else {
        return false;
    }
    return true;
}

// Reads hiding and exposure, avalanching and the bed-slope settings. Some values outside their
// limits end the run (real_in, card_check_range), others are cut to the nearest limit
// (card_clamp_real), so the choice of helper is part of each card's behaviour.
bool hiding_slope_cards(std::string_view name, line_reader& cards, sed_params& sp) {
    if (is(name, {"HIDING_EXPOSURE_FORMULA", "HIDING_EXPOSURE_FORMULATION"})) {
        const std::string w = word(cards);
        if (const card_word* f = card_word_match(w, hiding_formulas)) {
            sp.hidexp_form = f->code;
        } else {
            // Unlike the bed-slope card, a word without a match does not end the run: it goes to
            // the warning and code 0 is stored. NONE takes this path too, as hiding_formulas has
            // no entry for it.
            card_word_warning(cards, name, w, hiding_formulas, {}, "NONE",
                              {"Invalid Sediment Hiding and Exposure Formula: " + w});
            sp.hidexp_form = 0;
        }
    } else if (is(name, {"HIDING_EXPOSURE_COEFFICIENT", "HIDING_EXPOSURE_COEFF", "HIDING_EXPOSURE_COEF"})) {
        // Cut rather than refused: 12 becomes 10 and -1 becomes 0.
        sp.hidexp_coef = card_clamp_real(cards, name, real(cards), 0.0f, 10.0f);
        note_card(sp, cards, "HIDING_EXPOSURE_COEFFICIENT");
    } else if (is(name,
                  {"HIDING_EXPOSURE_MINIMUM", "HIDING_EXPOSURE_CORRECTION_MINIMUM", "HID_EXP_COR_MIN"})) {
        sp.hidexp_min = real_in(cards, name, card_range::positive());
    } else if (is(name,
                  {"HIDING_EXPOSURE_MAXIMUM", "HIDING_EXPOSURE_CORRECTION_MAXIMUM", "HID_EXP_COR_MAX"})) {
        card_read_real(cards, "", "", sp.hidexp_max);
        card_check_range(cards, name, sp.hidexp_max, card_range::positive());
    } else if (name == "USE_AVALANCHING") {
        // The claim is made only when the reader returns 0. In other cases the card recorded
        // before remains the one named for avalanching.
        if (card_read_onoff(cards, sp.aval_on) == 0)
            claim_setting(sp, cards, "avalanching", name, onoff[sp.aval_on ? 1 : 0]);
    } else if (is(name, {"REPOSE_ANGLE", "AVALANCHE_CRITICAL_BEDSLOPE"})) {
        card_read_real(cards, "deg", "deg", sp.repose_angle);
        card_check_range(cards, name, sp.repose_angle, card_range::positive());
        // The angle also works the avalanching switch. From 90 degrees up, less a small margin for
        // rounding, it goes off; above 15 it goes on, even after USE_AVALANCHING OFF; at 15 or
        // below there is a warning and the switch stays as it was. So 32 turns it on, and 10
        // leaves it alone.
        if (sp.repose_angle + 1.0e-5f >= 90.0f) {
            sp.aval_on = false;
            claim_setting(sp, cards, "avalanching", "REPOSE_ANGLE", "OFF (no slope is steeper than 90 deg)");
        } else if (sp.repose_angle <= 15.0f) {
            diag_warning("Extremely small input avalanching bed-slope angle:",
                         "Repose angle:" + free_line(sp.repose_angle));
        } else {
            sp.aval_on = true;
            claim_setting(sp, cards, "avalanching", "REPOSE_ANGLE", "ON");
        }
    } else if (is(name, {"AVALANCHE_MAXIMUM_ITERATIONS", "AVALANCHE_MAX_ITERATIONS",
                         "AVALANCHING_MAX_ITERATIONS"})) {
        // Not read through iterations(), because that raises small counts to 5. Here 1 is the
        // lower limit, so 3 stays 3.
        const int n = integer(cards);
        card_check_range(cards, name, n, card_range::at_least(1));
        sp.aval_maxiter = card_clamp_count(cards, name, n, 1, card_iterations_limit);
    } else if (is(name, {"AVALANCHE_RELAX", "AVALANCHE_RELAX_COEF", "AVALANCHE_RELAX_COEFFICIENT",
                         "AVALANCHE_RELAXATION_COEFFICIENT"})) {
        sp.aval_relax = real_in(cards, name, relax_range);
    } else if (is(name, {"SLOPE_COEFFICIENT", "BEDSLOPE_COEFFICIENT", "BEDSLOPE_DIFFUSION_COEF",
                         "BEDSLOPE_DIFFUSION_COEFFICIENT"})) {
        // The range has no lower end on purpose of the switch below: a negative value has to get
        // past the check to turn the diffusion off instead of ending the run.
        sp.slope_diff_coef = real_in(cards, name, card_range::at_most(1000.0));
        if (sp.slope_diff_coef < 1.0e-4f) sp.slope_diff_on = false;
    } else if (is(name, {"BEDSLOPE_TRANSPORT_FORMULATION", "BEDSLOPE_CAPACITY_FORMULATION"})) {
        // NONE leaves the default, which the initialisation turns into none.
        const int code = card_word_code(cards, name, word(cards), bedslope_forms);
        if (code != 0) sp.slope_form = code;
        note_card(sp, cards, "BEDSLOPE_TRANSPORT_FORMULATION");
    } else if (name == "BEDSLOPE_BEDLOAD_COEFFICIENT") {
        sp.slope_bl_coef = card_clamp_real(cards, name, real(cards), 0.0f, 4.0f);
    } else if (name == "BEDSLOPE_SUSPENDED_COEFFICIENT") {
        sp.slope_susp_coef = card_clamp_real(cards, name, real(cards), 0.0f, 0.06f);
    } else {
        return false;
    }
    return true;
}

// The method names of the adaptation tables, by code.
std::string method_word(std::span<const card_word> table, int code) {
    // Searches by code instead of indexing, so a table may be in any order. A code without an
    // entry comes back as its number, 9 as "9", so a message always has something to print.
    for (const card_word& w : table)
        if (w.code == code) return std::string(w.word);
    return std::to_string(code);
}

// A length of an adaptation method: above 0.
void adaptation_length(line_reader& cards, std::string_view name, float& v) {
    // v is the setting itself and is written before the check. That does no harm, since a length
    // of 0 or less ends the run.
    card_read_real(cards, "m", "m", v);
    card_check_range(cards, name, v, card_range::positive());
}

// Each of the three families (total, bed, suspended) has a method code and the values its methods
// use. Not every value card selects its method: a total length or time does, and so do the bed
// length and depth factor, but the bed time, the suspended length, time and coefficient, and the
// erosion and deposition lengths are only stored. Those need the method card of their family to
// select them.
bool adaptation_cards(std::string_view name, line_reader& cards, const sed_card_env& env, sed_params& sp) {
    // One constant per family, so that every card competing for a method hands claim_setting
    // exactly the same text.
    constexpr std::string_view total = "the total-load adaptation method";
    constexpr std::string_view bed = "the bed-load adaptation method";
    constexpr std::string_view susp = "the suspended-load adaptation method";
    if (name == "ADAPTATION_METHOD_TOTAL") {
        sp.adapt_tot = card_word_code(cards, name, word(cards), adapt_total_methods);
        claim_setting(sp, cards, total, name, method_word(adapt_total_methods, sp.adapt_tot));
    } else if (name == "ADAPTATION_LENGTH_TOTAL") {
        card_read_real(cards, "m", "m", sp.adapt_len_tot);
        // Negative values are codes, compared with a margin because they arrive as floats. -1
        // gives method 5 and -2 gives method 6, and adapt_len_tot then keeps the negative code and
        // is not a length. 10 gives method 1 with 10 m; -1.5 matches neither code, so it gives
        // method 1 with the length raised to 0.1 and a warning.
        const float len = sp.adapt_len_tot;
        // -1 selects the larger of the bed-load and suspended-load lengths,
        // -2 or less their weighted average.
        if (std::fabs(len + 1.0f) < 0.1f) {
            sp.adapt_tot = 5;
        } else if (len < -1.9f) {
            sp.adapt_tot = 6;
        } else {
            sp.adapt_tot = 1;
            sp.adapt_len_tot = at_least(cards, name, len, 0.1f);
        }
        claim_setting(sp, cards, total, name, method_word(adapt_total_methods, sp.adapt_tot));
    } else if (name == "ADAPTATION_TIME_TOTAL") {
        card_read_real(cards, "s", "s", sp.adapt_time_tot);
        card_check_range(cards, name, sp.adapt_time_tot, adapt_time_range);
        sp.adapt_tot = 2;
        claim_setting(sp, cards, total, name, method_word(adapt_total_methods, sp.adapt_tot));
    } else if (is(name, {"ADAPTATION_EROS_LENGTH_TOTAL", "ADAPTATION_LENGTH_TOTAL_EROSION"})) {
        adaptation_length(cards, name, sp.adapt_erolen_tot);
    } else if (is(name, {"ADAPTATION_DEPO_LENGTH_TOTAL", "ADAPTATION_DEPOS_LENGTH_TOTAL",
                         "ADAPTATION_DEPOSITION_LENGTH_TOTAL", "ADAPTATION_LENGTH_TOTAL_DEPOSITION"})) {
        adaptation_length(cards, name, sp.adapt_deplen_tot);
    } else if (name == "ADAPTATION_LENGTH_DATASET") {
        file_and_path(cards, env.flow_path, sp.adapt_len_file, sp.adapt_len_path);
    } else if (name == "ADAPTATION_METHOD_SUSPENDED") {
        sp.adapt_susp = card_word_code(cards, name, word(cards), adapt_susp_methods);
        claim_setting(sp, cards, susp, name, method_word(adapt_susp_methods, sp.adapt_susp));
    } else if (is(name, {"ADAPTATION_COEFF_SUSPENDED", "ADAPTATION_COEFF_METHOD_SUSP"})) {
        const int v = integer(cards);
        // The numbers of this card are not the codes of the table: 1 is LIN, code 6, and 2 is
        // ARMANINI_DISILVIO, code 5. For other numbers adapt_susp is unchanged, and the message
        // names the method that remains.
        if (v == 2) sp.adapt_susp = 5;
        if (v == 1) sp.adapt_susp = 6;
        if (v == 1 || v == 2)
            claim_setting(sp, cards, susp, "ADAPTATION_COEFF_SUSPENDED",
                          method_word(adapt_susp_methods, sp.adapt_susp));
        else
            card_not_used(cards, name,
                          "It takes 1 (LIN) or 2 (ARMANINI_DISILVIO); the suspended-load method stays " +
                              method_word(adapt_susp_methods, sp.adapt_susp));
    } else if (name == "ADAPTATION_LENGTH_SUSPENDED") {
        adaptation_length(cards, name, sp.adapt_len_susp);
    } else if (name == "ADAPTATION_TIME_SUSPENDED") {
        card_read_real(cards, "s", "s", sp.adapt_time_susp);
        card_check_range(cards, name, sp.adapt_time_susp, adapt_time_range);
    } else if (name == "ADAPTATION_COEFFICIENT_SUSPENDED") {
        sp.adapt_coef_susp = at_least(cards, name, real(cards), 0.0f);
    } else if (name == "ADAPTATION_EROS_LENGTH_SUSPENDED") {
        adaptation_length(cards, name, sp.adapt_erolen_susp);
    } else if (is(name, {"ADAPTATION_DEPO_LENGTH_SUSPENDED", "ADAPTATION_DEPOS_LENGTH_SUSPENDED"})) {
        adaptation_length(cards, name, sp.adapt_deplen_susp);
    } else if (name == "ADAPTATION_METHOD_BED") {
        sp.adapt_bed = card_word_code(cards, name, word(cards), adapt_bed_methods);
        claim_setting(sp, cards, bed, name, method_word(adapt_bed_methods, sp.adapt_bed));
    } else if (name == "ADAPTATION_LENGTH_BED") {
        float v = 0.0f;
        card_read_real(cards, "m", "m", v);
        // Kept so that the claim below is made only when this card really changes the method.
        const int before = sp.adapt_bed;
        // What the number means depends on the cards before it. -7 selects method 5 with a depth
        // factor of 7; a plain 7 does the same if method 5 is already in force, and otherwise is a
        // constant length of 7 m under method 1.
        if (v < 0.0f || sp.adapt_bed == 5) {
            // the depth factor of the DEPTH_DEPENDANT method
            sp.adapt_len_bed = std::fabs(v);
            sp.adapt_bed = 5;
            // Only the factor is raised to the minimum: -0.05 leaves 0.05 in adapt_len_bed but
            // gives a factor of 0.1.
            sp.adapt_dfac_bed = at_least(cards, name, std::fabs(v), 0.1f);
        } else {
            sp.adapt_len_bed = v;
            sp.adapt_bed = 1;
        }
        if (sp.adapt_bed != before)
            claim_setting(sp, cards, bed, name, method_word(adapt_bed_methods, sp.adapt_bed));
    } else if (name == "ADAPTATION_TIME_BED") {
        card_read_real(cards, "s", "s", sp.adapt_time_bed);
        card_check_range(cards, name, sp.adapt_time_bed, adapt_time_range);
    } else if (name == "ADAPTATION_DEPTH_FACTOR_BED") {
        sp.adapt_dfac_bed = at_least(cards, name, std::fabs(real(cards)), 0.1f);
        // The claim has to come before the assignment below. Once adapt_bed is 5 the test could no
        // longer tell whether the method had changed.
        if (sp.adapt_bed != 5) claim_setting(sp, cards, bed, name, method_word(adapt_bed_methods, 5));
        sp.adapt_bed = 5;
    } else if (name == "ADAPTATION_EROS_LENGTH_BED") {
        adaptation_length(cards, name, sp.adapt_erolen_bed);
    } else if (name == "ADAPTATION_DEPO_LENGTH_BED") {
        adaptation_length(cards, name, sp.adapt_deplen_bed);
    } else {
        return false;
    }
    return true;
}

bool boundary_wave_cards(std::string_view name, line_reader& cards, const sed_card_env& env, sed_params& sp) {
    if (name == "HARDBOTTOM_DATASET") {
        card_read_dataset(cards, env.mp_file, env.flow_path, sp.hardbottom_file, sp.hardbottom_path);
        // The switch follows the path alone, so a path that begins with NONE turns the hard bottom
        // off again even after an earlier card gave a dataset.
        sp.hardbottom_on = !starts_with(sp.hardbottom_path, "NONE");
    } else if (name == "SEDIMENT_INFLOW_BC") {
        const int code = card_word_code(cards, name, word(cards), inflow_kinds);
        // CLEAR_WATER and CAPACITY share inflow_bc 1 and differ only in the loading factor, which
        // clear water sets to 0. A SEDIMENT_INFLOW_LOADING_FACTOR card further down replaces that
        // 0, which is why the factor is claimed here.
        if (code == 1) {
            sp.inflow_bc = 1;
            sp.inflow_load = 0.0f;
            claim_setting(sp, cards, "the inflow loading factor", name, "0 (CLEAR_WATER)");
        } else if (code == 2) {
            sp.inflow_bc = 2;
        } else if (code == 3) {
            sp.inflow_bc = 1;
        }
        note_card(sp, cards, "SEDIMENT_INFLOW_BC");
    } else if (name == "SEDIMENT_INFLOW_TRANSPORT_RATE") {
        // Stores the rate only. The kind of inflow stays what SEDIMENT_INFLOW_BC made it, and the
        // note records that a rate was given.
        sp.inflow_rate = real_in_unit(cards, "kg/s");
        card_check_range(cards, name, sp.inflow_rate, inflow_rate_range);
        note_card(sp, cards, "SEDIMENT_INFLOW_TRANSPORT_RATE");
    } else if (name == "SEDIMENT_INFLOW_LOADING_FACTOR") {
        sp.inflow_load = real_in(cards, name, factor_range);
        claim_setting(sp, cards, "the inflow loading factor", name, number_text(sp.inflow_load));
    } else if (name == "SEDIMENT_SOURCE_CELLSTRING") {
        string_card(cards, name, env, sp.sedsrc_file, sp.sedsrc_path);
        // Taken from the list on every card, so the count and the paths cannot drift apart.
        sp.nsedsrc = static_cast<int>(sp.sedsrc_path.size());
    } else if (name == "SEDIMENT_FLUX_CELLSTRING") {
        string_card(cards, name, env, sp.sedflux_file, sp.sedflux_path);
        sp.nsedflux = static_cast<int>(sp.sedflux_path.size());
    } else if (is(name, {"WAVE_INDUCED_SED_TRANS", "WAVE-INDUCED_SED_TRANS"})) {
        card_read_onoff(cards, sp.wave_sed_on);
        note_card(sp, cards, "WAVE_INDUCED_SED_TRANS");
    } else if (name == "ONSHORE_SED_TRANS_SCALE_FACTOR") {
        sp.onshore_scale = real_in(cards, name, factor_range);
    } else if (name == "OFFSHORE_SED_TRANS_SCALE_FACTOR") {
        sp.offshore_scale = real_in(cards, name, factor_range);
    } else if (name == "ROLLER_SED_TRANS_SCALE_FACTOR") {
        sp.roller_scale = real_in(cards, name, factor_range);
    } else if (name == "UNDERTOW_SED_TRANS_SCALE_FACTOR") {
        sp.undertow_scale = real_in(cards, name, factor_range);
    } else if (name == "WAVE_ASYM_SED_TRANS_SCALE_FACTOR") {
        sp.asym_scale = real_in(cards, name, factor_range);
    } else if (name == "CONSTANT_WAVE_HEIGHT") {
        // capped at 0.88 h where it is used
        card_read_real(cards, "m", "m", sp.const_wave_hgt);
        card_check_range(cards, name, sp.const_wave_hgt, card_range::at_least(0.0));
        // Any one of the height, period and direction cards switches the constant waves on. The
        // two that are not given keep the values already in sp.
        sp.const_wave_on = true;
    } else if (name == "CONSTANT_WAVE_PERIOD") {
        card_read_real(cards, "s", "s", sp.const_wave_per);
        card_check_range(cards, name, sp.const_wave_per, wave_period_range);
        sp.const_wave_on = true;
    } else if (name == "CONSTANT_WAVE_DIRECTION") {
        card_read_real(cards, "deg", "deg", sp.const_wave_dir);
        card_check_range(cards, name, sp.const_wave_dir, card_range::any());
        sp.const_wave_on = true;
    } else if (is(name, {"SEDIMENT_MAX_ITERATIONS", "SEDIMENT_MAX_ITER"})) {
        sp.sed_maxiter = iterations(cards, name);
    } else if (is(name, {"SEDIMENT_CONCENTRATION_ITERATIONS", "SEDIMENT_TRANSPORT_ITERATIONS"})) {
        const int n = iterations(cards, name);
        // These counts live in the flow control, reached through env although env is const.
        // sed_defaults therefore does not reset them. Both get the same number, already raised to
        // at least 5.
        env.ctrl.nsweep(var_sed) = n;
        env.ctrl.nsweep0(var_sed) = n;
    } else if (name == "SEDIMENT_COUPLING") {
        card_read_onoff(cards, sp.sed_coupling);
    } else if (is(name, {"COHESIVE_SEDIMENT", "COHESIVE_SEDIMENT_SIMPLE", "BED_CONSOLIDATION"})) {
        // Claimed and read (a switch, then values when it is 1); nothing uses
        // them: a switch other than 0 is named.
        const int on = card_line_value<int>(cards, "an integer");
        if (on != 0)
            card_not_used(cards, name,
                          "The run has no cohesive sediment or consolidation: every size class is taken as "
                          "non-cohesive");
    } else {
        return false;
    }
    return true;
}

}  // namespace

// Replaces the whole struct, so anything a card had already stored would be lost; it belongs
// before the first card.
void sed_defaults(sed_params& sp) {
    sp = sed_params{};
    sp.pct_out.fill(false);
    sp.pct_slot.fill(0);
    // Builds the inverse of pct_table: a percentile p that is entry k of the table, counted from
    // 1, gets pct_slot[p] = k. Counting from 1 leaves the 0 filled in above free to mean that p is
    // not in the table.
    for (int k = 1; k <= n_pct; ++k)
        sp.pct_slot[static_cast<std::size_t>(pct_table[static_cast<std::size_t>(k - 1)])] = k;
}

// One sign of a card is enough for the layer to count as given. A new layer field that a card can
// set has to be added here, or a layer described by that field alone would count as not given.
bool sed_layer_given(const sed_bed_layer& l) {
    bool pct = false;
    for (const sed_pct_dataset& e : l.pct_ds) pct = pct || e.given;
    return l.specified || !l.given_by.empty() || l.thick_mode != 0 || l.comp_mode != 0 ||
           !l.fractions.empty() || pct;
}

// A negative nsed is taken as 0, since the cast would turn it into an enormous size. Classes
// already present keep their values when the list grows, and those past the new end are dropped.
void sed_class_resize(sed_params& sp) {
    sp.classes.resize(static_cast<std::size_t>(std::max(sp.nsed, 0)));
}

// There is always at least one bed layer. Unlike nsed above, the count itself is corrected, so
// nlayers and the list agree afterwards.
void bed_layer_resize(sed_params& sp) {
    if (sp.nlayers <= 0) sp.nlayers = 1;
    sp.layers.resize(static_cast<std::size_t>(sp.nlayers));
}

// Sorts the classes by rising size and returns, for each new position, the number the class had
// before. Sizes 0.5, 0.1, 0.2 give the order 2, 3, 1. Callers need it to follow data numbered by
// the old classes. Equal sizes may change places: 0.5, 0.5, 0.1 gives 3, 2, 1.
std::vector<int> sed_class_sort(sed_params& sp) {
    const int n = static_cast<int>(sp.classes.size());
    std::vector<int> order(static_cast<std::size_t>(n));
    for (int k = 1; k <= n; ++k) order[static_cast<std::size_t>(k - 1)] = k;
    // A class given by its limits alone sorts by their geometric mean.
    const auto size = [&sp](int k) {
        const sed_size_class& c = sp.cls(k);
        // A diameter above 0 always wins over the limits. Limits of 0.1 and 0.4 alone give
        // sqrt(0.04) = 0.2. Without a diameter or two positive limits the class keeps its diameter
        // of 0 or less, and so sorts to the front.
        if (c.diameter > 0.0f || !(c.diam_lower > 0.0f && c.diam_upper > 0.0f)) return c.diameter;
        return std::sqrt(c.diam_lower * c.diam_upper);
    };
    // Selection sort: before each pass the classes below i are in their final place, and j finds
    // the smallest of the rest. size() reads through sp, so it sees the swaps already made.
    for (int i = 1; i < n; ++i) {
        int j = i;
        for (int k = i + 1; k <= n; ++k)
            if (size(k) < size(j)) j = k;
        if (j == i) continue;
        // Classes, order and layer fractions must be swapped in the same pass, or fractions would
        // end up with the wrong size. A fraction list whose length is not n is left alone, because
        // its entries do not pair with the classes and the indices could run past its end.
        std::swap(sp.cls(i), sp.cls(j));
        std::swap(order[static_cast<std::size_t>(i - 1)], order[static_cast<std::size_t>(j - 1)]);
        // the fractions a layer gives per class go with their classes
        for (sed_bed_layer& l : sp.layers)
            if (static_cast<int>(l.fractions.size()) == n)
                std::swap(l.fractions[static_cast<std::size_t>(i - 1)],
                          l.fractions[static_cast<std::size_t>(j - 1)]);
    }
    return order;
}

// The chain stops at the first reader that returns true. Trying them in turn works because the six
// readers above compare names before they read anything, so a false leaves the card untouched for
// the next. A new reader must keep to that.
bool sed_cards(std::string_view name, line_reader& cards, const sed_card_env& env, sed_params& sp) {
    return model_cards(name, cards, sp) || property_cards(name, cards, sp) ||
           morphology_cards(name, cards, env, sp) || hiding_slope_cards(name, cards, sp) ||
           adaptation_cards(name, cards, env, sp) || boundary_wave_cards(name, cards, env, sp) ||
           sed_grain_layer_cards(name, cards, env.mp_file, env.flow_path, sp);
}

// To be called once every card is read. The ramp may have been given after CALC_MORPH_DURING_RAMP:
// a start copied as 24 becomes 72 here if a later card set the ramp to 72. This comes before the
// check so that the check sees the final start time.
void sed_cards_end(sed_params& sp, const flow_ctrl& ctrl) {
    if (sp.morph_after_ramp) sp.morph_start = ctrl.ramp_duration;
    sed_cards_check(sp, ctrl);
}

}  // namespace qel
