// The grain-size, size-class, bed-layer and composition cards of the
// sediment card routine: the one-line way of giving what the size-class
// and bed-layer blocks give in detail. Both write the same records; the
// later card wins, and where two cards give the size classes a warning
// says so. The classes keep the order given until the end of the cards
// (sed_card_checks.hpp), where they are numbered finest first.
#include <algorithm>
#include <cmath>
#include <string>

#include "control/card_readers.hpp"
#include "control/fixed_format.hpp"
#include "control/line_reader.hpp"
#include "control/messages.hpp"
#include "control/nan_minmax.hpp"
#include "control/text_utils.hpp"
#include "sediment/sed_card_checks.hpp"
#include "sediment/sed_card_read.hpp"

namespace qel {

namespace {

using namespace sedcard;

// A layer thickness of a card (m): above 0, and no thicker than any bed.
const card_range thickness_range{0.0, max_layer_thickness, true, false};

std::string class_label(int k) {
    return "Sediment size class " + std::to_string(k);
}

constexpr std::string_view the_classes = "the size classes";

// One grain size: one class and one layer.
void single_grain(line_reader& cards, std::string_view key, sed_params& sp) {
    float d = 0.0f;
    card_read_real(cards, "mm", "mm", d);
    require_positive(cards, d, "The grain size (mm)", max_diameter_mm);
    claim_setting(sp, cards, the_classes, key,
                  "one grain size of " + number_text(d) + " mm (" + std::string(key) + ")");
    sp.nsed = 1;
    sp.nlayers = 1;
    sed_class_resize(sp);
    bed_layer_resize(sp);
    sp.single_size = true;
    sp.cls(1).diameter = d;
    sp.cls(1).given_by = place_of(mark_of(cards));
}

// The size classes the classes cards of the line give: "the 3 classes of
// SEDIMENT_SIZE_CLASS_DIAMETERS".
std::string classes_of(std::string_view card, int n) {
    return "the " + std::to_string(n) + " classes of " + std::string(card);
}

// The layers from n + 1 on, that a smaller number of layers would drop, are
// none that a card or block has given.
void no_given_layer_beyond(line_reader& cards, const sed_params& sp, int n, std::string_view card) {
    for (int l = n + 1; l <= static_cast<int>(sp.layers.size()); ++l) {
        const sed_bed_layer& b = sp.layer(l);
        if (!b.specified && b.given_by.empty()) continue;
        refuse(cards,
               "  " + std::string(card) + " " + std::to_string(n) + " is below bed layer " +
                   std::to_string(l) +
                   (b.given_by.empty() ? std::string(", which a card gives") : ", given by " + b.given_by));
    }
}

// Fractions of every listed class: none negative, some above zero.
void check_fractions(line_reader& cards, const std::vector<float>& f, int layer) {
    float sum = 0.0f;
    for (float v : f) {
        if (!(v >= 0.0f))
            refuse(cards, "  A size class fraction of bed layer " + std::to_string(layer) +
                              " is negative:" + free_line(v));
        sum += v;
    }
    if (!(sum > 0.0f))
        refuse(cards, "  The size class fractions of bed layer " + std::to_string(layer) + " sum to 0");
}

bool class_cards(std::string_view name, line_reader& cards, sed_params& sp) {
    if (name == "SEDIMENT_SIZE_CLASS_BEGIN") {
        // the first block gives the classes; the later ones add to them
        if (!sp.card_at.count("SEDIMENT_SIZE_CLASS_BEGIN")) {
            const auto before = sp.setting_by.find(std::string(the_classes));
            claim_setting(
                sp, cards, the_classes, name,
                before == sp.setting_by.end()
                    ? std::string("the classes of the SEDIMENT_SIZE_CLASS_BEGIN blocks")
                    : before->second.used + ", and a class for each SEDIMENT_SIZE_CLASS_BEGIN block");
        }
        note_card(sp, cards, name);
        sed_class_block(cards, sp);
    } else if (name == "CONSTANT_GRAIN_SIZE") {
        single_grain(cards, name, sp);
        sp.const_d_given = true;
        sp.d50_variable = false;
        sp.d50_from_ds = false;
    } else if (name == "SEDIMENT_GRAIN_SIZE") {
        single_grain(cards, name, sp);
        sp.d50_variable = false;
    } else if (name == "TRANSPORT_GRAIN_SIZE") {
        single_grain(cards, name, sp);
        sp.transport_d_given = true;
        sp.d50_variable = true;
        sp.d50_from_ds = false;
    } else if (name == "SEDIMENT_SIZE_CLASS_NUMBER") {
        // a count of classes that every other class card must agree with
        const int n = within(cards, integer(cards), 1, max_size_classes, "The number of size classes");
        class_list(sp, cards, name, n);
        sp.nsed = n;
    } else if (is(name, {"MULTIPLE_GRAIN_SIZES", "SEDIMENT_SIZE_CLASS_DIAMETERS"})) {
        // The diameters stay in the order given: every value given per
        // class follows its class when they are numbered finest first.
        const int n = count(cards, 1, max_size_classes);
        if (name == "SEDIMENT_SIZE_CLASS_DIAMETERS" && n < sp.nsed)
            class_count_error(cards, name, n, sp.nsed);
        const std::vector<float> d = count_list(cards, n);
        for (int k = 1; k <= n; ++k)
            require_positive(cards, d[static_cast<std::size_t>(k - 1)], class_label(k) + " diameter (mm)",
                             max_diameter_mm);
        claim_setting(sp, cards, the_classes, "SEDIMENT_SIZE_CLASS_DIAMETERS", classes_of(name, n));
        sp.nsed = n;
        sed_class_resize(sp);
        const std::string by = place_of(mark_of(cards));
        for (int k = 1; k <= n; ++k) {
            sp.cls(k).diameter = d[static_cast<std::size_t>(k - 1)];
            sp.cls(k).diam_mode = 1;
            sp.cls(k).given_by = by;
        }
        sp.single_size = false;
    } else if (name == "SEDIMENT_SIZE_CLASS_LIMITS") {
        const int m = count(cards, 2, max_size_classes + 1);
        std::vector<float> lim = count_list(cards, m);
        const bool increasing = std::is_sorted(lim.begin(), lim.end());
        std::sort(lim.begin(), lim.end());
        require_positive(cards, lim[0], class_label(1) + " lower limit (mm)");
        for (int k = 1; k < m; ++k)
            if (!(lim[static_cast<std::size_t>(k)] > lim[static_cast<std::size_t>(k - 1)]))
                refuse(cards,
                       "  " + class_label(k) + ": the diameter limits must increase:" +
                           free_line(lim[static_cast<std::size_t>(k - 1)], lim[static_cast<std::size_t>(k)]));
        require_positive(cards, lim.back(), class_label(m - 1) + " upper limit (mm)", max_diameter_mm);
        claim_setting(sp, cards, the_classes, name, classes_of(name, m - 1));
        sp.nsed = m - 1;
        sed_class_resize(sp);
        const std::string by = place_of(mark_of(cards));
        for (int k = 1; k <= sp.nsed; ++k) {
            sp.cls(k).diam_lower = lim[static_cast<std::size_t>(k - 1)];
            sp.cls(k).diam_upper = lim[static_cast<std::size_t>(k)];
            sp.cls(k).diam_mode = 2;
            sp.cls(k).given_by = by;
        }
        sp.single_size = false;
        if (!increasing) {
            // The limits bound the classes in increasing order, whatever
            // their order on the line; so do the classes' values.
            std::vector<std::string> lines{std::string(name) + ": the limits are taken in increasing order"};
            for (int k = 1; k <= sp.nsed; ++k)
                lines.push_back("  Class " + std::to_string(k) + ": " +
                                number_text(lim[static_cast<std::size_t>(k - 1)]) + " to " +
                                number_text(lim[static_cast<std::size_t>(k)]) + " mm");
            lines.emplace_back("  Every value given per class is taken in this order, finest first");
            lines.push_back(card_location(cards));
            diag_warning_lines(lines);
        }
    } else if (is(name,
                  {"SEDIMENT_FALL_VELOCITY_FORMULA", "SEDIMENT_FALL_VEL_FORM", "FALL_VELOCITY_FORMULA"})) {
        // The formula of every class without a fall velocity of its own,
        // given to them when every card is read, whatever the order.
        static constexpr card_word formulas[] = {{"SOULSBY", 2, 2}, {"WU", 3, 2}};
        sp.fall_formula = card_word_code(cards, name, word(cards), formulas);
        note_card(sp, cards, "SEDIMENT_FALL_VELOCITY_FORMULA");
    } else if (name == "SEDIMENT_FALL_VELOCITY") {
        if (sp.nsed >= 2) diag_error("Use SEDIMENT_FALL_VELOCITIES for multiple sediment sizes");
        float w = 0.0f;
        card_read_real(cards, "m/s", "m/s", w);
        require_positive(cards, w, class_label(1) + " fall velocity (m/s)", max_fall_velocity);
        sp.nsed = 1;
        sp.nlayers = 1;
        sed_class_resize(sp);
        sp.cls(1).fall_vel = w;
        sp.cls(1).fall_mode = 1;
    } else if (name == "SEDIMENT_FALL_VELOCITIES") {
        const int n = count(cards, 1, max_size_classes);
        const std::vector<float> w = count_list(cards, n);
        for (int k = 1; k <= n; ++k)
            require_positive(cards, w[static_cast<std::size_t>(k - 1)],
                             class_label(k) + " fall velocity (m/s)", max_fall_velocity);
        class_list(sp, cards, name, n);
        sp.nsed = n;
        sed_class_resize(sp);
        for (int k = 1; k <= n; ++k) {
            sp.cls(k).fall_vel = w[static_cast<std::size_t>(k - 1)];
            sp.cls(k).fall_mode = 1;
        }
    } else {
        return false;
    }
    return true;
}

bool layer_cards(std::string_view name, line_reader& cards, const std::string& mp_file,
                 const std::string& flow_path, sed_params& sp) {
    if (name == "BED_LAYER_BEGIN") {
        bed_layer_block(cards, mp_file, flow_path, sp);
    } else if (is(name, {"BED_LAYERS_MAX_NUMBER", "BED_LAYER_MAX_NUMBER"})) {
        const int n = integer(cards);
        if (n < 1) refuse(cards, "  The number of bed layers must be at least 1");
        within(cards, n, 1, max_bed_layers, "The number of bed layers");
        // no layer a card or block gave is dropped, whatever the order
        no_given_layer_beyond(cards, sp, n, name);
        sp.nlayers = n;
        sp.layers_max = n;
        note_card(sp, cards, "BED_LAYERS_MAX_NUMBER");
        bed_layer_resize(sp);
    } else if (name == "BED_LAYERS_NUMBER") {
        // The layers counted so far: the next block describes the one after.
        sp.layer_blocks = within(cards, integer(cards), 0, max_bed_layers, "The number of bed layers");
    } else if (name == "BED_LAYER_THICKNESS_INPUT") {
        // How the layers without a thickness input of their own give it,
        // settled when every card is read, whatever the order.
        static constexpr card_word inputs[] = {{"CONSTANT", 1}, {"LAYER_THICKNESS", 2}, {"LAYER_DATASET", 3}};
        sp.thick_input = card_word_code(cards, name, word(cards), inputs);
        sp.single_size = false;
    } else if (name == "BED_LAYER_THICKNESS_DATASET") {
        std::string file, path;
        file_and_path(cards, flow_path, file, path);
        bed_layer_resize(sp);
        for (sed_bed_layer& l : sp.layers) {
            l.thick_file = file;
            l.thick_path = path;
            l.thick_mode = 3;
        }
        sp.single_size = false;
    } else if (is(name, {"BED_LAYERS_CONSTANT_THICKNESS", "BED_LAYER_CONSTANT_THICKNESS",
                         "BED_LAYERS_THICKNESS_CONSTANT", "BED_LAYER_THICKNESS_CONSTANT"})) {
        float t = 0.0f;
        card_read_real(cards, "m", "m", t);
        card_check_range(cards, name, t, thickness_range);
        bed_layer_resize(sp);
        for (sed_bed_layer& l : sp.layers) {
            l.thickness = t;
            l.thick_mode = 1;
        }
    } else if (is(name, {"BED_LAYERS_THICKNESS", "BED_LAYER_THICKNESSES", "BED_LAYER_THICKNESS",
                         "BED_LAYER_THICKNESS_LIST"})) {
        const int n = count(cards, 1, max_bed_layers);
        const std::vector<float> t = count_list(cards, n);
        for (float v : t) card_check_range(cards, name, v, thickness_range);
        if (sp.layers_max > 0 && n > sp.layers_max)
            refuse(cards, "  " + std::string(name) + " gives " + std::to_string(n) +
                              " layers, more than BED_LAYERS_MAX_NUMBER " + std::to_string(sp.layers_max) +
                              " (" + place_of(sp.card_at.at("BED_LAYERS_MAX_NUMBER")) + ")");
        sp.layer_blocks = n;
        sp.nlayers = std::max(sp.nlayers, n);
        bed_layer_resize(sp);
        const std::string by = place_of(mark_of(cards));
        for (int l = 1; l <= n; ++l) sp.layer(l).given_by = by;
        for (int l = 1; l <= sp.nlayers; ++l) {
            sp.layer(l).thickness = t[static_cast<std::size_t>(std::min(l, n) - 1)];
            sp.layer(l).thick_mode = 1;
        }
    } else if (name == "MIXING_LAYER_FORMULATION") {
        // A word beginning CON is the constant thickness; any other word the
        // automatic one.
        static constexpr card_word forms[] = {{"AUTOMATIC", 0}, {"CONSTANT", 1, 3}};
        sp.mixlay_const = card_word_code_or(cards, name, word(cards), forms, {}, 0) == 1;
    } else if (is(name, {"MIXING_LAYER_CONSTANT_THICKNESS", "MIXING_LAYER_THICKNESS",
                         "MIXING_LAYER_THICKNESS_CONSTANT"})) {
        card_read_real(cards, "m", "m", sp.mixlay_thick);
        card_check_range(cards, name, sp.mixlay_thick, thickness_range);
        sp.mixlay_const = true;
    } else if (is(name, {"BED_LAYERS_MIN_THICKNESS", "BED_LAYER_MIN_THICKNESS"})) {
        card_read_real(cards, "m", "m", sp.layer_min_thick);
        card_check_range(cards, name, sp.layer_min_thick, thickness_range);
    } else if (is(name, {"BED_LAYERS_MAX_THICKNESS", "BED_LAYER_MAX_THICKNESS"})) {
        card_read_real(cards, "m", "m", sp.layer_max_thick);
        card_check_range(cards, name, sp.layer_max_thick, thickness_range);
    } else {
        return false;
    }
    return true;
}

bool composition_cards(std::string_view name, line_reader& cards, const std::string& mp_file,
                       const std::string& flow_path, sed_params& sp) {
    if (name == "BED_COMPOSITION_INPUT") {
        const int code = card_word_code(cards, name, word(cards), bed_composition_words, {.first_chars = 3});
        bed_layer_resize(sp);
        sp.layer(1).comp_mode = code;
        for (sed_bed_layer& l : sp.layers) {
            l.comp_mode = sp.layer(1).comp_mode;
            l.specified = true;
        }
        sp.single_size = false;
    } else if (name == "BED_FRACTIONAL_COMPOSITION_DATASET") {
        std::string file, path;
        file_and_path(cards, flow_path, file, path);
        bed_layer_resize(sp);
        for (sed_bed_layer& l : sp.layers) {
            l.frac_file = file;
            l.frac_path = path;
            l.comp_mode = 5;
            l.specified = true;
        }
        sp.single_size = false;
    } else if (name == "SEDIMENT_STANDARD_DEVIATION") {
        // a geometric standard deviation: a ratio of sizes, without a unit
        const float s = card_clamp_real(cards, name, real(cards), 1.1f, 10.0f);
        bed_layer_resize(sp);
        for (sed_bed_layer& l : sp.layers) {
            l.sigma = s;
            l.comp_mode = 1;
            l.specified = true;
        }
    } else if (name == "SEDIMENT_SIZE_CLASS_FRACTIONS") {
        const int n = count(cards, 1, max_size_classes);
        std::vector<float> f = count_list(cards, n);
        check_fractions(cards, f, 1);
        class_list(sp, cards, name, n);
        sp.nsed = n;
        fractions_sum_to_one(cards, name, 1, f);
        bed_layer_resize(sp);  // layer 1 exists from here on
        sp.layer(1).fractions = f;
        for (sed_bed_layer& l : sp.layers) {
            l.comp_mode = 4;
            l.specified = true;
        }
    } else if (name == "CUSTOM_DATASET" || is_pct_dataset_name(name)) {
        // A percentile dataset: Dnn_DATASET names the percentile nn, the
        // custom card takes it from the last two characters of the path.
        const bool custom = name == "CUSTOM_DATASET";
        int slot = custom ? 0 : pct_slot_of(cards, name.substr(1, 2));
        std::string file, path;
        card_read_dataset(cards, mp_file, flow_path, file, path);
        if (custom) {
            const std::string_view p = text_trimmed(path);
            slot = pct_slot_of(cards, p.size() >= 2 ? p.substr(p.size() - 2) : p);
        }
        if (text_trimmed(file).empty() || text_trimmed(path).empty()) return true;
        if (!custom && pct_table[static_cast<std::size_t>(slot - 1)] == 50) sp.d50_variable = true;
        sp.nlayers = std::max(sp.nlayers, 1);
        bed_layer_resize(sp);
        for (sed_bed_layer& l : sp.layers) l.pct_ds[static_cast<std::size_t>(slot - 1)] = {file, path, true};
    } else {
        return false;
    }
    return true;
}

}  // namespace

bool sed_grain_layer_cards(std::string_view name, line_reader& cards, const std::string& mp_file,
                           const std::string& flow_path, sed_params& sp) {
    return class_cards(name, cards, sp) || layer_cards(name, cards, mp_file, flow_path, sp) ||
           composition_cards(name, cards, mp_file, flow_path, sp);
}

}  // namespace qel
