/*
 * Records which card set what, and once the cards are read settles and checks the sediment
 * settings. During reading, note_card and claim_setting store a mark of the current card in
 * sp.card_at (by card key) and sp.setting_by (by setting name). sed_cards_check then sorts the
 * size classes, compares the class counts, hands the general fall velocity formula and thickness
 * input to the classes and layers without their own, and, with sediment on, runs the checks that
 * only report. Those checks look the marks up again, so that a warning can name the card and its
 * place, or say that a default applies. The lookup strings must match those used when recording,
 * or the check sees no card.
 */
#include "sediment/sed_card_checks.hpp"

#include <algorithm>
#include <cmath>
#include <map>
#include <string>
#include <vector>

#include "control/card_readers.hpp"
#include "control/fixed_format.hpp"
#include "control/free_reader.hpp"
#include "control/line_reader.hpp"
#include "control/messages.hpp"
#include "control/text_utils.hpp"
#include "hydro/hydro_settings.hpp"

namespace qel {

namespace sedcard {

// Takes everything from the reader's current line, so it has to be called before the reader moves
// on. The key starts as the word found in the file; note_card and claim_setting replace it with
// the key of their caller, while card keeps the spelling the user wrote for the messages.
sed_card_mark mark_of(const line_reader& cards) {
    sed_card_mark m;
    free_reader r(cards.line());
    r.read(m.card);
    m.key = m.card;
    m.line = std::string(text_trimmed(cards.line()));
    m.line_number = cards.line_number();
    m.where = card_location(cards);
    return m;
}

std::string place_of(const sed_card_mark& m) {
    return m.card + ", line " + std::to_string(m.line_number);
}

// A second card with the same key replaces the first mark, so later messages point at the last one
// read.
void note_card(sed_params& sp, const line_reader& cards, std::string_view key) {
    sed_card_mark m = mark_of(cards);
    m.key = std::string(key);
    sp.card_at[m.key] = m;
}

// Keeps one mark per setting, that of the latest card, and warns when two different cards gave it
// different values. If one card chose VAN_RIJN and another then WU, the warning says that WU is
// used; had both chosen VAN_RIJN, or had the same key come twice, nothing is said. The value
// itself is not stored in sp here, only the word in used.
void claim_setting(sed_params& sp, const line_reader& cards, std::string_view setting, std::string_view key,
                   std::string_view used) {
    sed_card_mark now = mark_of(cards);
    now.key = std::string(key);
    now.used = std::string(used);
    // try_emplace leaves an existing entry untouched, so the earlier mark can still be read below.
    auto [it, fresh] = sp.setting_by.try_emplace(std::string(setting), now);
    if (fresh) return;
    // This has to be a copy: the next line overwrites the entry, and the warning quotes both
    // cards.
    const sed_card_mark before = it->second;
    it->second = now;
    if (before.key == now.key || before.used == now.used) return;
    diag_warning(now.card + " and " + before.card + " both set " + std::string(setting),
                 "  " + before.line + ", line " + std::to_string(before.line_number),
                 "  " + now.line + ", line " + std::to_string(now.line_number),
                 "  Using " + std::string(used) + ", of the later card", now.where);
}

// Soulsby-van Rijn and van Rijn take the critical velocity of van Rijn,
// given for 0.1 to 0.5 mm and 0.5 to 2 mm; the LUND-VARL (Camenen and
// Larson) and Watanabe formulas are sand transport formulas (0.062 to 2 mm);
// Wu, Wang and Jia fitted theirs to sand and gravel of 0.062 to 128 mm.
grain_range capacity_grain_range(int sed_formula) {
    // Limits are in mm. A formula without a case gets the empty range, and grain_size_warnings
    // does no check when hi is not above 0.
    switch (sed_formula) {
        case sedform_lundvarl:
        case sedform_watanabe:
            return {0.062f, 2.0f, "sand"};
        case sedform_vanrijn:
        case sedform_soulsby:
            return {0.1f, 2.0f, "sand"};
        case sedform_wu:
            return {0.062f, 128.0f, "sand and gravel"};
        default:
            return {};
    }
}

}  // namespace sedcard

namespace {

using namespace sedcard;

// Indexed by the same code as sp.sed_formula, so the order must follow the sedform_ constants; the
// empty first entry makes the codes start at 1.
const char* const formula_names[] = {"", "LUND-VARL", "VAN_RIJN", "WATANABE", "SOULSBY", "WU"};

std::string formula_name(int code) {
    return code >= 1 && code <= 5 ? formula_names[code] : "";
}

// Null when nothing was recorded under the key, which the callers take as the card being absent.
// The pointer leads into sp.card_at and holds only as long as that entry does.
const sed_card_mark* mark(const sed_params& sp, const char* key) {
    const auto it = sp.card_at.find(key);
    return it == sp.card_at.end() ? nullptr : &it->second;
}

// "<card> is read and not used" with what the run does instead, for a card
// whose line is known.
void not_used(const sed_card_mark& m, const std::string& instead) {
    diag_warning(m.card + " is read and not used", "  " + instead, m.where);
}

// The size of a class as given (mm): its diameter, or the geometric mean of
// its limits; 0 when neither is given.
float given_size(const sed_size_class& c) {
    // A diameter takes precedence over the limits. Limits of 0.1 and 0.4 mm give sqrt(0.04) = 0.2
    // mm; a single limit without the other counts as no size.
    if (c.diameter > 0.0f) return c.diameter;
    if (c.diam_lower > 0.0f && c.diam_upper > 0.0f) return std::sqrt(c.diam_lower * c.diam_upper);
    return 0.0f;
}

// Each list is held against the final number of classes, and each one that differs is reported
// with its own card.
void count_lists(const sed_params& sp) {
    for (const sed_class_list& l : sp.class_lists) {
        if (l.count == sp.nsed) continue;
        diag_error(
            "Number of sediment classes is defined incorrectly",
            "  " + l.mark.card + " gives a count of " + std::to_string(l.count) + ", and the cards give " +
                (sp.nsed == 1 ? std::string("1 size class") : std::to_string(sp.nsed) + " size classes"),
            l.mark.where);
    }
}

// The fall velocity formula of the card for every class without a fall
// velocity of its own; true when some class takes it.
bool apply_fall_formula(sed_params& sp) {
    if (sp.fall_formula == 0) return false;
    bool taken = sp.classes.empty();  // classes made at the set-up take it there
    for (sed_size_class& c : sp.classes) {
        // A mode of 0 means that the class brought no fall velocity or formula; any other mode is
        // left as it is.
        if (c.fall_mode != 0) continue;
        c.fall_mode = sp.fall_formula;
        taken = true;
    }
    return taken;
}

// order[k - 1] is the number that class k had in the input, while sp.cls(k) is already the sorted
// class. For two classes given coarse first, order is {2, 1} and the text reads "Class 1: ...
// given as class 2". An order of 1, 2, 3, ... gives no message.
void class_order_warning(const sed_params& sp, const std::vector<int>& order) {
    bool moved = false;
    for (std::size_t k = 0; k < order.size(); ++k) moved = moved || order[k] != static_cast<int>(k) + 1;
    if (!moved) return;
    std::vector<std::string> lines{"The size classes are numbered finest first, not in the order given"};
    for (int k = 1; k <= static_cast<int>(order.size()); ++k) {
        const sed_size_class& c = sp.cls(k);
        lines.push_back("  Class " + std::to_string(k) + ": " + number_text(given_size(c)) +
                        " mm, given as class " + std::to_string(order[static_cast<std::size_t>(k - 1)]) +
                        (c.given_by.empty() ? std::string() : " (" + c.given_by + ")"));
    }
    lines.emplace_back(
        "  Every value given per class (fractions of the bed layers, fall velocities, ...) stays with its "
        "class");
    diag_warning_lines(lines);
}

// Classes whose size lies outside what the capacity formula is made for,
// one warning per card that gave them.
void grain_size_warnings(const sed_params& sp) {
    const grain_range r = capacity_grain_range(sp.sed_formula);
    if (!(r.hi > 0.0f)) return;
    std::map<std::string, std::vector<int>> outside;  // by the card that gave them
    // The map sorts by card name; this list keeps the cards in the order in which their first
    // offending class appears, and so fixes the order of the warnings.
    std::vector<std::string> order;
    for (int k = 1; k <= static_cast<int>(sp.classes.size()); ++k) {
        const float d = given_size(sp.cls(k));
        // A class without a size is passed over, and both ends of the range count as inside. With
        // VAN_RIJN (0.1 to 2 mm) a class of 2 mm passes, while limits of 2 and 8 mm give 4 mm and
        // a warning.
        if (!(d > 0.0f) || (d >= r.lo && d <= r.hi)) continue;
        const std::string& by = sp.cls(k).given_by;
        if (!outside.count(by)) order.push_back(by);
        outside[by].push_back(k);
    }
    const auto formula = sp.setting_by.find("the capacity formula");
    const std::string chosen =
        formula != sp.setting_by.end() ? " (" + place_of(formula->second) + ")" : " (the default)";
    for (const std::string& by : order) {
        const std::vector<int>& ks = outside[by];
        std::string sizes;
        for (int k : ks) {
            if (!sizes.empty()) sizes += ", ";
            sizes += number_text(given_size(sp.cls(k))) + " mm";
            if (sp.classes.size() > 1) sizes += " (class " + std::to_string(k) + ")";
        }
        const std::string card = by.empty() ? std::string("A size class") : by;
        diag_warning(
            "Grain size outside the range of the " + formula_name(sp.sed_formula) + " capacity formula",
            "  " + card + ": " + sizes,
            "  The " + formula_name(sp.sed_formula) + " formula" + chosen + " is made for " + r.what +
                " of " + number_text(r.lo) + " to " + number_text(r.hi) + " mm",
            "  The run uses the size as given: check its unit (mm without a unit word)");
    }
}

// A start exactly at the end of the run gives no warning, and neither does a run duration of 0.
// Without a recorded card there is no line to point at, so the late start then goes unmentioned.
void start_after_end(const sed_params& sp, const flow_ctrl& ctrl) {
    const float end = ctrl.run_duration;
    if (!(end > 0.0f)) return;
    if (sp.morph_start > end) {
        // The morphology start can stem from either of two cards; morph_after_ramp tells which one
        // to name.
        const sed_card_mark* m =
            sp.morph_after_ramp ? mark(sp, "CALC_MORPH_DURING_RAMP") : mark(sp, "MORPH_START_TIME");
        if (m)
            diag_warning(m->card + ": the bed starts to change at " + number_text(sp.morph_start) +
                             " hrs, after the end of the run at " + number_text(end) + " hrs",
                         "  The bed does not change in this run", m->where);
    }
    // With a single class there is no composition to change, so the start time does not matter.
    if (sp.bed_comp_start > end && sp.nsed > 1) {
        if (const sed_card_mark* m = mark(sp, "BED_COMPOSITION_START_TIME"))
            diag_warning(m->card + ": the bed composition starts to change at " +
                             number_text(sp.bed_comp_start) + " hrs, after the end of the run at " +
                             number_text(end) + " hrs",
                         "  The bed composition does not change in this run", m->where);
    }
}

void inflow_rate_rule(const sed_params& sp) {
    const sed_card_mark* rate = mark(sp, "SEDIMENT_INFLOW_TRANSPORT_RATE");
    // Rule 2 is INFLOW_RATE, the one case in which boundary_capacity reads sp.inflow_rate.
    if (!rate || sp.inflow_bc == 2) return;
    const sed_card_mark* bc = mark(sp, "SEDIMENT_INFLOW_BC");
    const std::string rule = bc ? bc->line + " (line " + std::to_string(bc->line_number) + ")"
                                : std::string("SEDIMENT_INFLOW_BC CAPACITY (the default)");
    not_used(*rate,
             "The inflow rule is " + rule + "; the rate is used with SEDIMENT_INFLOW_BC INFLOW_RATE only");
}

void capacity_ceiling(const sed_params& sp) {
    // The limit is the mass of solids in a unit volume of bed: a porosity of 0.4 and a sediment
    // density of 2650 kg/m^3 give 0.6 x 2650 = 1590 kg/m^3. The test runs without a card too,
    // because a low density or high porosity can bring the limit below the default. It only
    // reports; cap_max is not changed here.
    const float limit = (1.0f - sp.porosity) * sp.rhosed;
    if (!(sp.cap_max > limit)) return;
    const sed_card_mark* m = mark(sp, "CONCENTRATION_CAPACITY_MAX");
    const std::string given = m ? m->card + " " + number_text(sp.cap_max)
                                : "CONCENTRATION_CAPACITY_MAX " + number_text(sp.cap_max) + " (the default)";
    diag_warning(
        given + " is above its limit of " + number_text(limit),
        "  Using " + number_text(limit) + ": the density of the bed, (1 - porosity) x sediment density",
        m ? m->where : std::string("  (no card)"));
}

// Cards whose value nothing in this run uses.
void unused_cards(const sed_params& sp, const flow_ctrl& ctrl) {
    // A shape factor of 0.7 draws no warning, used or not; the small tolerance absorbs rounding.
    if (const sed_card_mark* m = mark(sp, "SEDIMENT_COREY_SHAPE_FACTOR");
        m && std::fabs(sp.corey - 0.7f) > 1.0e-6f) {
        bool used = false;
        // Without classes in the cards, the formula card alone decides whether WU (mode 3) is
        // taken. Otherwise the modes of the classes decide, which relies on apply_fall_formula
        // having filled them in before.
        if (sp.classes.empty()) used = sp.fall_formula == 3;
        for (const sed_size_class& c : sp.classes) used = used || (!c.shape_given && c.fall_mode == 3);
        if (!used)
            not_used(
                *m,
                "The shape factor enters only the fall velocity of WU's formula, which no class without a "
                "shape factor of its own takes (SEDIMENT_FALL_VELOCITY_FORMULA WU)");
    }
    if (sp.sed_interval >= 0.0f) {
        const sed_card_mark* m = mark(sp, "SED_TRAN_CALC_INTERVAL");
        // The tolerance is a thousandth of the flow step, but at least 0.001 s. With a step of 10
        // s an interval of 10.005 s passes as equal and 10.02 s is reported. A negative interval
        // skips the check.
        if (m && std::fabs(sp.sed_interval - ctrl.dtime) > 1.0e-3f * std::max(1.0f, ctrl.dtime))
            not_used(*m, "Sediment and the bed are computed at every flow step of " +
                             number_text(ctrl.dtime) + " s (HYDRO_TIMESTEP)");
    }
    if (sp.slope_form == 3)
        if (const sed_card_mark* m = mark(sp, "BEDSLOPE_TRANSPORT_FORMULATION"))
            not_used(*m,
                     "WU makes no bed-slope correction of the transport: the run corrects none (DEY and "
                     "BAILARD do)");
    if (sp.hidexp_form == 0 || sp.hidexp_form == 1)
        if (const sed_card_mark* m = mark(sp, "HIDING_EXPOSURE_COEFFICIENT"))
            not_used(*m, std::string("The hiding and exposure formula ") +
                             (sp.hidexp_form == 0 ? "NONE" : "EGIAZAROFF") +
                             " takes no coefficient (PARKER and WU do)");
    if (sp.fall_formula != 0 && !sp.classes.empty()) {
        bool taken = false;
        // After apply_fall_formula, no match means that every class came with another mode of its
        // own. A class that chose the same formula itself also counts as a match and keeps the
        // card from being reported.
        for (const sed_size_class& c : sp.classes) taken = taken || c.fall_mode == sp.fall_formula;
        if (const sed_card_mark* m = mark(sp, "SEDIMENT_FALL_VELOCITY_FORMULA"); m && !taken)
            not_used(*m,
                     "Every size class has a fall velocity of its own (SEDIMENT_FALL_VELOCITIES or its "
                     "SEDIMENT_SIZE_CLASS_BEGIN block)");
    }
}

// Words of cards that stand for another setting of this program: the
// transport models EXNER, WATANABE and LUND_VARL run the NET transport (the
// last two with the capacity formula of their name), the concentration
// profiles LUND-VARL and VAN_RIJN take the total-load correction of the
// exponential and the Rouse profile; and the bed-load and suspended-load
// adaptation methods, which only the total-load methods MAX_BED_SUSP_LENGTH
// and WGHT_AVG_BED_SUSP_LENGTH combine.
void cards_standing_for_others(const sed_params& sp) {
    if (const sed_card_mark* m = mark(sp, "SED_TRAN_FORMULATION"); m && sp.sed_model == sed_model_exner)
        diag_warning(m->card + " " + m->used +
                         " is not a transport model of its own: the run computes the non-equilibrium total "
                         "load (NET)",
                     "  Using NET with the " + formula_name(sp.sed_formula) +
                         " capacity formula; the Capacity datasets are not written",
                     m->where);
    // Profile 3 is reported as EXPONENTIAL and 4 as ROUSE, and only when a total-load correction
    // is in use (btk_method other than 0), since otherwise the message would speak of a correction
    // that is not made.
    if (const sed_card_mark* m = mark(sp, "CONCENTRATION_PROFILE");
        m && sp.btk_method != 0 && (sp.conc_profile == 3 || sp.conc_profile == 4))
        diag_warning(std::string(m->card) + (sp.conc_profile == 3 ? " LUND-VARL" : " VAN_RIJN") +
                         " is not a profile of its own: the total-load correction takes the EXPONENTIAL or "
                         "the ROUSE profile",
                     sp.conc_profile == 3 ? "  Using EXPONENTIAL" : "  Using ROUSE", m->where);
    // Methods 5 and 6 do combine the bed-load and suspended-load methods, so there is nothing to
    // report for them. The return must stay below the two checks above, which hold for any
    // adaptation method.
    if (sp.adapt_tot == 5 || sp.adapt_tot == 6) return;
    const auto total = sp.setting_by.find("the total-load adaptation method");
    const std::string method =
        total == sp.setting_by.end() ? std::string("CONSTANT_LENGTH (the default)") : total->second.used;
    for (const char* setting : {"the bed-load adaptation method", "the suspended-load adaptation method"})
        if (const auto it = sp.setting_by.find(setting); it != sp.setting_by.end())
            diag_warning(it->second.card + " " + it->second.used + " is read and not used",
                         "  The total-load adaptation method is " + method +
                             "; only MAX_BED_SUSP_LENGTH and WGHT_AVG_BED_SUSP_LENGTH (ADAPTATION_METHOD_TOTAL) "
                             "take the bed-load and suspended-load methods",
                         it->second.where);
}

}  // namespace

void sed_cards_check(sed_params& sp, const flow_ctrl& ctrl) {
    // Sorting comes first because the later steps address classes by their sorted number through
    // sp.cls(k); order keeps the way back to the numbers the user gave.
    const std::vector<int> order = sed_class_sort(sp);
    count_lists(sp);
    apply_fall_formula(sp);
    // the thickness input of every layer without one of its own
    if (sp.thick_input != 0)
        for (sed_bed_layer& l : sp.layers)
            if (l.thick_mode == 0) l.thick_mode = sp.thick_input;
    // The steps above also run with sediment off, so the classes and layers are completed and a
    // wrong class count is still an error. The checks below take sp as const and can be reordered
    // among themselves, which changes only the order of the messages.
    if (!sp.sed_on) return;
    class_order_warning(sp, order);
    grain_size_warnings(sp);
    start_after_end(sp, ctrl);
    inflow_rate_rule(sp);
    capacity_ceiling(sp);
    unused_cards(sp, ctrl);
    cards_standing_for_others(sp);
}

}  // namespace qel
