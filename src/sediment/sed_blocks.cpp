// The two sediment blocks of the card file: one size class from
// SEDIMENT_SIZE_CLASS_BEGIN to its end card (at most 10 lines) and one bed
// layer from BED_LAYER_BEGIN to its end card (at most 30 lines). Every line
// read counts towards the limit, comments and rejected cards included; blank
// lines do not. A block cut off by its limit or by the end of the file is
// reported; the lines after it go back to the card loop. A card a block does
// not take is named in a warning with the block and its line.
#include <string>

#include "control/card_readers.hpp"
#include "control/fixed_format.hpp"
#include "control/free_reader.hpp"
#include "control/line_reader.hpp"
#include "control/messages.hpp"
#include "control/nan_minmax.hpp"
#include "control/text_utils.hpp"
#include "sediment/sed_card_checks.hpp"
#include "sediment/sed_card_read.hpp"

namespace qel {

namespace {

using namespace sedcard;

constexpr int class_block_lines = 10;
constexpr int layer_block_lines = 30;

// A SOULSBY or WU formula word: 2 or 3 for fall velocities (add 1 for the
// critical shear modes); 0 for anything else.
int formula_word(std::string_view w) {
    // Only the first two letters count, so shortened or misspelt names that begin with them are
    // taken too.
    return starts_with(w, "SO") ? 2 : starts_with(w, "WU") ? 3 : 0;
}

// The card's two reals (diameter limits), fatal when missing.
void two_reals(line_reader& cards, float& a, float& b) {
    // The whole line is read again from its start, so the card name comes first and is read only
    // to get past it. The outputs are set after both numbers have been read.
    const std::string line = reread_card_line(cards);
    free_reader r(line);
    std::string name;
    float x = 0.0f, y = 0.0f;
    r.read(name, x, y);
    if (r.status() == read_status::bad_data)
        card_value_error(cards, line, "  Could not read \"" + r.bad_text() + "\" as a real number");
    // The name counts as a value read: a card with one number reaches 2 and is refused.
    if (r.values_read() < 3) card_value_error(cards, line, "  Missing Card Value");
    card_line_read(cards, r);
    a = x;
    b = y;
}

// Applies one card of the block to class k; k itself serves only the messages. The mode fields
// record which kind of card set a property, so where two cards of a block set the same property in
// different ways, the later one decides the mode, while the value stored by the earlier one stays
// in its own field.
void class_card(std::string_view name, line_reader& cards, int k, sed_size_class& c) {
    const std::string label = "Sediment size class " + std::to_string(k);
    if (name == "NAME") {
        c.class_name = card_line_value<std::string>(cards, "a name");
        if (c.class_name.size() > 100) c.class_name.resize(100);
    } else if (is(name, {"DIAMETER", "CHARACTERISTIC_DIAMETER"})) {
        card_read_real(cards, "mm", "mm", c.diameter);
        require_positive(cards, c.diameter, label + " diameter (mm)", max_diameter_mm);
        c.diam_mode = 1;
    } else if (is(name, {"DIAMETER_LIMITS", "DIAMETER_BOUNDS"})) {
        two_reals(cards, c.diam_lower, c.diam_upper);
        require_positive(cards, c.diam_lower, label + " lower diameter limit (mm)");
        // Written as a negated comparison so that equal limits and a NaN are refused as well. The
        // lower limit is already known to be positive here, so the check after this one adds only
        // the largest diameter allowed.
        if (!(c.diam_upper > c.diam_lower))
            refuse(cards, "  " + label + ": the upper diameter limit must exceed the lower one");
        require_positive(cards, c.diam_upper, label + " upper diameter limit (mm)", max_diameter_mm);
        c.diam_mode = 2;
    } else if (is(name, {"COREY_SHAPE_FACTOR", "SHAPE_FACTOR", "SHAPE"})) {
        c.shape_factor = real(cards);
        card_check_range(cards, name, c.shape_factor, card_range{0.0, 1.0, true, false});
        c.shape_given = true;
    } else if (name == "FALL_VELOCITY") {
        // The card takes a formula word or a number. The word is tried first, and whatever is no
        // formula name is then read as a velocity in m/s. fall_mode becomes 1 for a given
        // velocity, 2 for SOULSBY and 3 for WU.
        const int mode = formula_word(word(cards));
        if (mode != 0) {
            c.fall_mode = mode;
        } else {
            card_read_real(cards, "m/s", "m/s", c.fall_vel);
            require_positive(cards, c.fall_vel, label + " fall velocity (m/s)", max_fall_velocity);
            c.fall_mode = 1;
        }
    } else if (name == "FALL_VELOCITY_FORMULA") {
        c.fall_mode = formula_word(word(cards));
        // An unknown formula is not fatal: the run goes on with mode 2, as the warning says.
        if (c.fall_mode == 0) {
            diag_warning("Invalid Sediment Fall Velocity Formula", "  Using SOULSBY");
            c.fall_mode = 2;
        }
    } else if (is(name, {"SHIELDS_PARAMETER", "SHIELDS", "CRITICAL_SHIELDS", "CRITICAL_SHIELDS_PARAMETER"})) {
        c.crit_shields = real(cards);
        card_check_range(cards, name, c.crit_shields, card_range::at_least(0.0));
        c.crit_mode = 1;
    } else if (is(name, {"CRITICAL_SHEAR_FORMULA", "CRITICAL_STRESS_FORMULA"})) {
        const int mode = formula_word(word(cards));
        if (mode == 0) diag_warning("Invalid Sediment Critical Shear Stress Formula", "  Using SOULSBY");
        // Mode 1 is taken by a Shields parameter and 2 by a given stress, so the formula codes
        // move up by one: SOULSBY 2 becomes 3 and WU 3 becomes 4. An unknown word falls back to 3.
        c.crit_mode = mode == 0 ? 3 : mode + 1;
    } else if (is(name, {"CRITICAL_SHEAR_STRESS", "CRITICAL_STRESS", "CRITICAL_SHEAR"})) {
        // Like FALL_VELOCITY, this card takes a formula word or a number, here a stress in Pa.
        const int mode = formula_word(word(cards));
        if (mode != 0) {
            c.crit_mode = mode + 1;
        } else {
            card_read_real(cards, "Pa", "Pa", c.crit_stress);
            card_check_range(cards, name, c.crit_stress, card_range::at_least(0.0));
            c.crit_mode = 2;
        }
    } else {
        diag_warning("Invalid Card: ", std::string(name),
                     "  Found in block: ", "    SEDIMENT_SIZE_CLASS_BEGIN", card_location(cards));
    }
}

// The fractions card of a bed layer: as many fractions as classes, scaled
// to sum 1 as the card SEDIMENT_SIZE_CLASS_FRACTIONS scales them.
void layer_fractions(line_reader& cards, std::string_view card, int layer, sed_params& sp, sed_bed_layer& l) {
    // Works on a local list and hands it to the layer only after the count, the values and their
    // sum have passed, in the order name, count, fractions.
    const std::string line = reread_card_line(cards);
    free_reader r(line);
    std::string name;
    int n = 0;
    r.read(name, n);
    if (r.status() != read_status::ok || r.values_read() < 2)
        card_value_error(cards, line, "  Could not read the count of the fractions");
    // The count is held against the classes known when this card is read, so the size classes have
    // to come before the layer's fractions.
    if (n != sp.nsed) class_count_error(cards, card, n, sp.nsed);
    std::vector<float> f(static_cast<std::size_t>(sp.nsed), 0.0f);
    r.read(std::span<float>(f));
    // The name and the count are values too: three classes need 5 values read.
    if (r.status() != read_status::ok || r.values_read() < 2 + sp.nsed)
        diag_error("Could not read sediment size class fractions ", free_line(" for bed layer ", layer),
                   card_location(cards));
    card_line_read(cards, r);
    // Only a comment starting with ! or # may follow the last fraction. With three classes, a
    // count of 3 followed by four numbers is refused instead of losing the fourth unnoticed.
    if (const std::string_view rest = r.rest_of_line(); !rest.empty() && rest[0] != '!' && rest[0] != '#')
        card_value_error(
            cards, line,
            "  The count " + std::to_string(n) + " is followed by more values: " + std::string(rest));
    class_list(sp, cards, card, n);
    float sum = 0.0f;
    for (float v : f) {
        // The negated test also stops a NaN, which a plain v < 0 would let through.
        if (!(v >= 0.0f))
            diag_error("Negative sediment size class fraction", free_line(" for bed layer ", layer),
                       card_location(cards));
        sum += v;
    }
    // Must come before the scaling, since fractions that are all 0 cannot be scaled to sum 1.
    if (!(sum > 0.0f))
        diag_error("Sediment size class fractions sum to 0", free_line(" for bed layer ", layer),
                   card_location(cards));
    fractions_sum_to_one(cards, card, layer, f);
    l.fractions = f;
}

// A block's layer lies within BED_LAYERS_MAX_NUMBER, when that card is given.
void within_layers_max(line_reader& cards, const sed_params& sp, int L) {
    // A layers_max of 0 or less means that no limit applies.
    if (sp.layers_max <= 0 || L <= sp.layers_max) return;
    const auto m = sp.card_at.find("BED_LAYERS_MAX_NUMBER");
    refuse(cards, "  Bed layer " + std::to_string(L) + " lies below the BED_LAYERS_MAX_NUMBER " +
                      std::to_string(sp.layers_max) +
                      (m == sp.card_at.end() ? std::string() : " of " + place_of(m->second)));
}

}  // namespace

// Each block adds one class, numbered in the order of the blocks. The new number is checked before
// nsed grows, so no record is made for a class beyond max_size_classes; the sum is formed as long
// long so that it cannot overflow an int.
void sed_class_block(line_reader& cards, sed_params& sp) {
    within(cards, static_cast<long long>(sp.nsed) + 1, 1, max_size_classes, "The number of size classes");
    ++sp.nsed;
    // The records must grow to the new nsed before cls(k) is used below.
    sed_class_resize(sp);
    const int k = sp.nsed;
    sp.cls(k).given_by = "SEDIMENT_SIZE_CLASS_BEGIN block, line " + std::to_string(cards.line_number());
    block_lines lines(cards, "SEDIMENT_SIZE_CLASS_BEGIN", class_block_lines);
    std::string name;
    while (lines.next(name)) {
        if (is(name, {"SEDIMENT_SIZE_CLASS_END", "END"})) {
            // Tells the line counter that the block closed properly, so that finish() does not
            // report it as cut off.
            lines.ended_by_end_card();
            break;
        }
        class_card(name, cards, k, sp.cls(k));
    }
    lines.finish();
    // A diameter still negative was never given, as the DIAMETER card accepts positive values
    // only.
    if (sp.cls(k).diameter < 0.0f)
        diag_error("No characteristic grain size specified for sediment size class");
}

// Reads one layer into sp.layer(L). L starts as the number after the blocks counted so far and can
// be changed by a number card inside the block, so the checks on the range and on
// BED_LAYERS_MAX_NUMBER are made in both places, each time before the records grow.
void bed_layer_block(line_reader& cards, const std::string& mp_file, const std::string& flow_path,
                     sed_params& sp) {
    // The block's layer follows the layers counted so far; it must be one a
    // run may have before any record is made for it.
    int L = within(cards, static_cast<long long>(sp.layer_blocks) + 1, 1, max_bed_layers,
                   "The bed layer number of the block");
    // Taken now because the reader moves on with the block, while the place to report is the line
    // where it began.
    const std::string given_by = "BED_LAYER_BEGIN block, line " + std::to_string(cards.line_number());
    within_layers_max(cards, sp, L);
    // Counts blocks, not the highest layer: if the first block names layer 3, the second one
    // without a number card still becomes layer 2.
    sp.layer_blocks = L;
    if (L > sp.nlayers) {
        sp.nlayers = L;
        bed_layer_resize(sp);
    }
    block_lines lines(cards, "BED_LAYER_BEGIN", layer_block_lines);
    std::string name;
    while (lines.next(name)) {
        if (is(name, {"BED_LAYER_END", "END"})) {
            lines.ended_by_end_card();
            break;
        }
        if (is(name, {"BED_LAYER_NUMBER", "LAYER_NUMBER", "BED_LAYER_ID", "LAYER", "LAYER_ID"})) {
            // Cards read after this one go to the newly named layer, while those read before it
            // stay with the layer L named until then.
            L = integer(cards);
            if (L < 1) refuse(cards, "  The bed layer number must be at least 1");
            within(cards, L, 1, max_bed_layers, "The bed layer number");
            within_layers_max(cards, sp, L);
            // nlayers only grows here; naming a lower layer leaves the records as they are.
            if (L > sp.nlayers) {
                sp.nlayers = L;
                bed_layer_resize(sp);
            }
            continue;
        }
        // Looked up anew for every card, because a number card can change L and resize the layer
        // records between two cards.
        sed_bed_layer& l = sp.layer(L);
        if (is(name, {"INITIAL_THICKNESS_VALUE", "INITIAL_THICKNESS", "THICKNESS_VALUE", "THICKNESS",
                      "THICKNESS_CONSTANT"})) {
            card_read_real(cards, "m", "m", l.thickness);
            card_check_range(cards, name, l.thickness, card_range{0.0, max_layer_thickness, true, false});
            // thick_mode tells a constant thickness (1) from a dataset (3); the later card of the
            // two decides.
            l.thick_mode = 1;
        } else if (is(name, {"INITIAL_THICKNESS_DATASET", "THICKNESS_DATASET"})) {
            file_and_path(cards, flow_path, l.thick_file, l.thick_path);
            l.thick_mode = 3;
        } else if (is(name, {"BED_COMPOSITION_INPUT", "COMPOSITION_INPUT", "COMPOSITION"})) {
            l.comp_mode = card_word_code(cards, name, word(cards), bed_composition_words, {.first_chars = 3});
        } else if (is(name, {"SEDIMENT_STANDARD_DEVIATION", "GEOMETRIC_STANDARD_DEVIATION", "GEO_STD_DEV",
                             "STANDARD_DEVIATION", "SIGMA"})) {
            // a geometric standard deviation: a ratio of sizes, without a unit
            l.sigma = card_clamp_real(cards, name, real(cards), 1.1f, 10.0f);
        } else if (is(name, {"SEDIMENT_SIZE_CLASS_FRACTIONS", "SIZE_CLASS_FRACTIONS", "FRACTIONS"})) {
            layer_fractions(cards, name, L, sp, l);
            // Fractions given here set composition mode 4 and a fractions dataset sets 5, each
            // replacing a mode set earlier in the block, by BED_COMPOSITION_INPUT as well.
            l.comp_mode = 4;
        } else if (is(name, {"FRACTIONS_DATASET", "SEDIMENT_FRACTIONS_DATASET"})) {
            card_read_dataset(cards, mp_file, flow_path, l.frac_file, l.frac_path);
            l.comp_mode = 5;
        } else if (is_pct_dataset_name(name)) {
            // The two characters after the first one choose the percentile, "50" in a name that
            // begins with D50. Slots count from 1, hence the slot - 1 below.
            const int slot = pct_slot_of(cards, std::string_view(name).substr(1, 2));
            std::string file, path;
            card_read_dataset(cards, mp_file, flow_path, file, path);
            // A card that leaves the file or the path blank is passed over, and the slot keeps
            // what it held.
            if (text_trimmed(file).empty() || text_trimmed(path).empty()) continue;
            l.pct_ds[static_cast<std::size_t>(slot - 1)] = {file, path, true};
        } else {
            diag_warning("Invalid Card: ", free_line("  ", name), free_line("Found in block:"),
                         free_line("  BED_LAYER_BEGIN"), card_location(cards));
        }
    }
    lines.finish();
    // Tested only at the end, since a number card may change L up to the last line. Two blocks
    // that end on the same layer are an error, whether the number was counted or named, and the
    // test has to precede setting the mark.
    if (sp.layer(L).specified)
        diag_error("Problem specify sediment bed layers", free_line("Bed layer ", L, " already specified"));
    sp.layer(L).specified = true;
    sp.layer(L).given_by = given_by;
}

}  // namespace qel
