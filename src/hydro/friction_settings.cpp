/*
 * Turns the friction cards of a run into one settled friction method and fills the per-cell arrays
 * that describe the bed's friction. Cards arrive one at a time through fric_cards, which stores
 * their values in fric_params together with the place they were read from. Method cards and value
 * cards are recorded apart, because the choice between them can only be made after the last card.
 * fric_init makes that choice first and then fills fric_state from a constant or a dataset. The
 * summary and fric_print read the settled fric_params, so they belong after fric_init.
 */
#include "hydro/friction_settings.hpp"

#include <algorithm>

#include "control/card_no_unit.hpp"
#include "control/card_place.hpp"
#include "control/card_readers.hpp"
#include "control/fatal.hpp"
#include "control/fixed_format.hpp"
#include "control/free_reader.hpp"
#include "control/line_reader.hpp"
#include "control/messages.hpp"
#include "control/text_utils.hpp"
#include "grid/cell_value_check.hpp"
#include "hydro/bed_stress.hpp"

namespace qel {

namespace {

// One enumerator per action, not per card name: aliases share one. A new card needs an enumerator,
// a row in fric_card_table and a case in fric_cards. Without the case the switch falls through and
// the card is reported as handled although nothing was read.
enum class fcard {
    none,
    wall_fric,
    wall_factor,
    rough_method,
    ripple_method,
    ripple_scale,
    dune_scale,
    grain_scale,
    transport_scale,
    manning_dset,
    manning_const,
    cd_dset,
    cd_const,
    linear_const,
    rough_dset,
    rough_const,
    method_code,
    input_kind,
    bbl_streaming,
    wave_fric_coef,
    wc_model,
    bedslope,
};

struct fcard_name {
    std::string_view name;
    fcard card;
};

// Every friction card with its aliases, matched whole and with letter case.
constexpr fcard_name fric_card_table[] = {
    {"USE_WALL_FRICTION_TERMS", fcard::wall_fric},
    {"USE_WALL_FRICTION", fcard::wall_fric},
    {"WALL_FRICTION_FACTOR", fcard::wall_factor},
    {"BOTTOM_ROUGHNESS_METHOD", fcard::rough_method},
    {"RIPPPLE_METHOD", fcard::ripple_method},
    {"RIPPLE_ROUGHNESS_SCALE_FACTOR", fcard::ripple_scale},
    {"RIPPLE_ROUGHNESS_SCALING_FACTOR", fcard::ripple_scale},
    {"RIPPLE_ROUGH_SCALE_FACTOR", fcard::ripple_scale},
    {"DUNE_ROUGHNESS_SCALE_FACTOR", fcard::dune_scale},
    {"DUEN_ROUGHNESS_SCALING_FACTOR", fcard::dune_scale},
    {"DUNE_ROUGH_SCALE_FACTOR", fcard::dune_scale},
    {"GRAIN_ROUGHNESS_SCALE_FACTOR", fcard::grain_scale},
    {"GRAIN_ROUGHNESS_SCALING_FACTOR", fcard::grain_scale},
    {"GRAIN_ROUGH_SCALE_FACTOR", fcard::grain_scale},
    {"TRANSPORT_ROUGHNESS_SCALE_FACTOR", fcard::transport_scale},
    {"TRANSPORT_ROUGHNESS_SCALING_FACTOR", fcard::transport_scale},
    {"MANNINGS_N_DATASET", fcard::manning_dset},
    {"MANNING_N_DATASET", fcard::manning_dset},
    {"MANNINGS_DATASET", fcard::manning_dset},
    {"MANNNING_DATASET", fcard::manning_dset},
    {"MANNINGS_N_CONSTANT", fcard::manning_const},
    {"MANNINGS_N_VALUE", fcard::manning_const},
    {"BOTTOM_FRICTION_COEF_DATASET", fcard::cd_dset},
    {"BOTTOM_FRICTION_DATASET", fcard::cd_dset},
    {"FRICTION_COEFFICIENT_DATASET", fcard::cd_dset},
    {"BOTTOM_FRICTION_COEF_CONSTANT", fcard::cd_const},
    {"BOTTOM_FRICTION_CONSTANT", fcard::cd_const},
    {"FRICTION_COEFFICIENT_CONSTANT", fcard::cd_const},
    {"BOTTOM_FRICTION_COEF_VALUE", fcard::cd_const},
    {"BOTTOM_FRICTION_VALUE", fcard::cd_const},
    {"FRICTION_COEFFICIENT_VALUE", fcard::cd_const},
    {"LINEAR_BOTTOM_FRICTION_COEF_CONSTANT", fcard::linear_const},
    {"LINEAR_FRICTION_COEF_CONSTANT", fcard::linear_const},
    {"ROUGHNESS_HEIGHT_DATASET", fcard::rough_dset},
    {"ROUGHNESS_DATASET", fcard::rough_dset},
    {"ROUGHNESS_HEIGHT_CONSTANT", fcard::rough_const},
    {"ROUGHNESS_CONSTANT", fcard::rough_const},
    {"ROUGHNESS_HEIGHT_VALUE", fcard::rough_const},
    {"ROUGHNESS_VALUE", fcard::rough_const},
    {"BED_FRICTION_COEF", fcard::method_code},
    {"BOTTOM_FRICTION_INPUT", fcard::input_kind},
    {"FLOW_BBL_STREAMING", fcard::bbl_streaming},
    {"WAVE_BOTTOM_FRICTION_COEFFICIENT", fcard::wave_fric_coef},
    {"WAVE_BOTTOM_FRICTION_COEF", fcard::wave_fric_coef},
    {"WAVE-CURRENT_MEAN_STRESS", fcard::wc_model},
    {"WAVE_CURRENT_MEAN_STRESS", fcard::wc_model},
    {"BED_SLOPE_FRICTION_FACTOR", fcard::bedslope},
    {"BEDSLOPE_FRICTION_FACTOR", fcard::bedslope},
};

// Blanks around the name are dropped before the comparison. The first matching row wins, so a name
// entered twice with different actions would only ever reach the upper one.
fcard find_card(std::string_view name) {
    const std::string_view n = text_trimmed(name);
    for (const auto& c : fric_card_table)
        if (c.name == n) return c.card;
    return fcard::none;
}

// Ends the run with the card line, the reason and the line's place in the file. Being noreturn, it
// lets read_card_value carry on after a failed test without a return value for that case.
[[noreturn]] void bad_card(const line_reader& cards, const std::string& why) {
    diag_error("Invalid Card Specification: " + std::string(text_trimmed(cards.line())),
               "  " + why + " (line " + std::to_string(cards.line_number()) + " of " + cards.name() + ")");
}

// The card name of the current card line.
std::string card_name_of_line(const line_reader& cards) {
    // Reads from the text of the line with a reader of its own, so asking for the name again does
    // not disturb the position of cards.
    free_reader r(cards.line());
    std::string name;
    r.read(name);
    return name;
}

// The free-form value after the card name; missing or unreadable is fatal.
template <class T>
T read_card_value(const line_reader& cards) {
    free_reader r(cards.line());
    std::string name;
    T value{};
    // The name is read again only to step over it, since the value is the second item of the line.
    const read_status st = r.read(name, value);
    if (st == read_status::bad_data) bad_card(cards, "Could not read the value \"" + r.bad_text() + "\"");
    // An ok status is not enough on its own: both the name and the value must have been counted.
    // Otherwise the initial T{}, a 0 or an empty word, would pass for something the user wrote.
    if (st != read_status::ok || r.values_read() < 2) bad_card(cards, "Missing Card Value");
    card_line_read(cards, r);
    return value;
}

// The same, for a number that must lie in `range`; the cards read so take no
// unit word.
template <class T>
T read_card_value(const line_reader& cards, card_range range) {
    // The value goes through the plain reader first, so a missing or unreadable number is reported
    // as such before its range is looked at.
    const T value = read_card_value<T>(cards);
    card_check_range(cards, text_trimmed(card_name_of_line(cards)), value, range);
    card_refuse_unit_word(cards);
    return value;
}

// The option words of the cards, compared whole and as written (upper case).
constexpr card_word rough_method_words[] = {{"DYNAMIC", fric_dynamic},
                                            {"AUTOMATIC", fric_dynamic},
                                            {"COEFFICIENT", fric_drag_coef},
                                            {"FRICTION_COEFFICIENT", fric_drag_coef},
                                            {"MANNINGS", fric_manning},
                                            {"ROUGHNESS", fric_rough_height},
                                            {"ROUGHNESS_HEIGHT", fric_rough_height},
                                            {"HEIGHT", fric_rough_height},
                                            {"LINEAR_FRICTION_COEFFICIENT", fric_linear}};
constexpr card_word ripple_method_words[] = {
    {"SOULSBY", 1}, {"RAUDKIVI", 2}, {"SOULSBY_WHITEHOUSE", 2}, {"SOULSBY-WHITEHOUSE", 2}};
// These codes are handed to method_given as friction methods, so they have to agree with
// fric_drag_coef, fric_manning and fric_rough_height. Renumbering the methods means changing them
// here too.
constexpr card_word input_kind_words[] = {{"DRAG_COEF", 1}, {"MANNING_COEF", 2}, {"ROUGHNESS_HEIGHT", 3}};
// The codes count from 1 in the order of wc_model_names, which is why the summary finds a model's
// name at index wc_model - 1.
constexpr auto wc_model_words = card_words_of(wc_model_names, 1);

// The code of the option word after the card name; a missing word, or one
// the card does not take, ends the run (after the card's own first line, when
// it has one).
int option_code(const line_reader& cards, std::string_view name, card_words words,
                const char* head = nullptr) {
    const std::string word = read_card_value<std::string>(cards);
    return card_word_code(cards, name, word, words, {},
                          head ? std::vector<std::string>{head} : std::vector<std::string>{});
}

// Records the card that supplies the friction value. fric_method is only provisional here, since a
// method card further down may overwrite it; value_method and value_card keep the fact for
// settle_method. With several value cards the last one read replaces the earlier ones.
void value_given(const line_reader& cards, fric_params& fp, int method) {
    fp.fric_method = method;
    fp.value_method = method;
    fp.value_card = card_place_of(cards, card_name_of_line(cards));
}

// Keeps only the file and path of the dataset. The values themselves are read in fric_init, when
// the grid is known. Clearing fric_is_const makes the dataset win over a constant from an earlier
// card.
void read_dataset(line_reader& cards, const std::string& grid_file, const std::string& flow_path,
                  fric_params& fp, int method) {
    card_read_dataset(cards, grid_file, flow_path, fp.fric_dset_file, fp.fric_dset_path);
    fp.fric_is_const = false;
    value_given(cards, fp, method);
}

// The counterpart of read_dataset: setting fric_is_const makes fric_init ignore a dataset named by
// an earlier card, even though its file and path stay in fp.
void set_constant(const line_reader& cards, fric_params& fp, int method, float value) {
    fp.fric_value = value;
    fp.fric_is_const = true;
    value_given(cards, fp, method);
}

// Records a card that names a method without giving a value. named_method is kept beside
// fric_method so that settle_method can still tell what was asked for after a later value card has
// overwritten fric_method.
void method_given(const line_reader& cards, fric_params& fp, int method) {
    fp.fric_method = method;
    fp.named_method = method;
    fp.method_card = card_place_of(cards, card_name_of_line(cards));
}

// The names of the methods in a message.
const char* method_words(int method) {
    switch (method) {
        case fric_dynamic:
            return "the dynamic roughness";
        case fric_drag_coef:
            return "the drag coefficient";
        case fric_manning:
            return "Manning's n";
        case fric_rough_height:
            return "the roughness height";
        case fric_linear:
            return "the linear friction coefficient";
        default:
            return "the card's method";
    }
}

// A method card and a value card of another method: the value's method is
// used, whichever card comes first, and the method card is named.
// The smallest roughness height that acts: 30 times the least roughness
// length of the friction evaluation (1e-5 m).
constexpr float least_rough_height = 3.0e-4f;

// Settles fric_method once all cards are read. For example, a method card ROUGHNESS with
// MANNINGS_N_CONSTANT 0.025 leaves named_method at fric_rough_height and value_method at
// fric_manning: they differ, a warning cites the method card, and Manning's n is used. The
// bed-form warnings come before the early return because they are due whether or not a value card
// was given.
void settle_method(fric_params& fp) {
    for (const card_place& c : fp.bedform_cards)
        diag_warning(c.card + " is read and not used",
                     "  The bed-form roughness is not predicted: the dynamic friction takes a roughness "
                     "length of 1e-05 m",
                     c.where);
    // A negative value_method means that no value card was read. fric_method then stays as the
    // last method card, or the default, left it.
    if (fp.value_method < 0) return;
    if (fp.method_card.given() && fp.named_method != fp.value_method)
        diag_warning(
            fp.method_card.line + " is not used: " + fp.value_card.card + " gives the bottom friction",
            "  Using " + std::string(method_words(fp.value_method)) + " (" + fp.value_card.cited() + ")",
            fp.method_card.where);
    // Needed when the method card came second and overwrote fric_method. The test that follows
    // only warns and leaves fric_value as it was read: a height of 0.0001 m is below 0.0003 m and
    // is reported as raised, but fp still holds 0.0001.
    fp.fric_method = fp.value_method;
    // The roughness length ks/30 is held to at least 1e-5 m in every friction
    // evaluation: a smaller constant height acts as 0.3 mm.
    if (fp.fric_method == fric_rough_height && fp.fric_is_const && fp.fric_value < least_rough_height)
        diag_warning(fp.value_card.card + " " + number_text(fp.fric_value) +
                         " m is raised: the roughness length (the height / 30) is at least 1e-05 m",
                     "  Using " + number_text(least_rough_height) + " m", fp.value_card.where);
}

// "name.ext" of a path, without its folder.
std::string file_name_of(const std::string& path) {
    const path_parts p = split_path(path);
    return std::string(text_trimmed(p.base)) + "." + p.extension;
}

// Fills a short name with blanks on the right up to width; a longer name is kept whole, not cut.
std::string padded(const char* name, std::size_t width) {
    std::string s(name);
    if (s.size() < width) s.append(width - s.size(), ' ');
    return s;
}

// Linear friction has no dataset card, and its value card sets fric_is_const. Once the method is
// settled, this can therefore hold only when linear friction was chosen without a value card of
// its own.
bool linear_from_dataset(const fric_params& fp) {
    return fp.fric_method == fric_linear && !fp.fric_is_const;
}

}  // namespace

// Resets the recorded card places along with the values, so it has to run before the first card is
// read; called later, it would discard what the cards gave.
void fric_default(fric_params& fp) {
    fp = fric_params{};
}

// Returns false, with nothing read and fp unchanged, when the name is not a friction card, so the
// caller can offer it elsewhere. True means the card was taken. Cards may come in any order, and a
// repeated setting replaces the earlier one.
bool fric_cards(std::string_view name, line_reader& cards, const std::string& grid_file,
                const std::string& flow_path, fric_params& fp) {
    switch (find_card(name)) {
        case fcard::none:
            return false;
        case fcard::wall_fric:
            card_read_onoff(cards, fp.wall_fric);
            break;
        case fcard::wall_factor:
            fp.wall_fric_factor = read_card_value<float>(cards, card_range::at_least(0.0));
            break;
        case fcard::rough_method: {
            method_given(cards, fp,
                         option_code(cards, name, rough_method_words, "Invalid bottom roughness method"));
            break;
        }
        case fcard::ripple_method: {
            fp.ripple_method = option_code(cards, name, ripple_method_words, "Invalid wave ripple method");
            // Bed-form cards are still read and checked, but each is also listed here so that
            // settle_method can warn that it has no effect.
            fp.bedform_cards.push_back(card_place_of(cards, name));
            break;
        }
        // Roughness heights are scaled by these factors: none may turn a
        // height negative.
        case fcard::ripple_scale:
            fp.ripple_scale = read_card_value<float>(cards, card_range::at_least(0.0));
            fp.bedform_cards.push_back(card_place_of(cards, name));
            break;
        case fcard::dune_scale:
            fp.dune_scale = read_card_value<float>(cards, card_range::at_least(0.0));
            fp.bedform_cards.push_back(card_place_of(cards, name));
            break;
        case fcard::grain_scale:
            fp.grain_scale = read_card_value<float>(cards, card_range::at_least(0.0));
            fp.bedform_cards.push_back(card_place_of(cards, name));
            break;
        case fcard::transport_scale:
            fp.transport_scale = read_card_value<float>(cards, card_range::at_least(0.0));
            fp.bedform_cards.push_back(card_place_of(cards, name));
            break;
        case fcard::manning_dset:
            read_dataset(cards, grid_file, flow_path, fp, fric_manning);
            break;
        case fcard::manning_const:
            // The value is read while the arguments are evaluated, before set_constant touches fp,
            // so an unreadable number ends the run with no half-made change.
            set_constant(cards, fp, fric_manning, read_card_value<float>(cards, card_range::at_least(0.0)));
            break;
        case fcard::cd_dset:
            read_dataset(cards, grid_file, flow_path, fp, fric_drag_coef);
            break;
        case fcard::cd_const:
            set_constant(cards, fp, fric_drag_coef, read_card_value<float>(cards, card_range::at_least(0.0)));
            break;
        case fcard::linear_const: {
            // A velocity: a negative one would drive the flow instead of braking it.
            float r = card_missing_value;
            // r starts as the missing-value mark and not as 0, because 0 is itself an acceptable
            // coefficient and could not be told from a value never read.
            card_read_real(cards, "m/s", "m/s", r);
            card_check_range(cards, card_name_of_line(cards), r, card_range::at_least(0.0));
            set_constant(cards, fp, fric_linear, r);
            break;
        }
        case fcard::rough_dset:
            read_dataset(cards, grid_file, flow_path, fp, fric_rough_height);
            break;
        case fcard::rough_const: {
            float ks = card_missing_value;
            card_read_real(cards, "m", "m", ks);
            // Zero passes this check. As it is below 0.0003 m, settle_method then warns that the
            // height is raised.
            card_check_range(cards, card_name_of_line(cards), ks, card_range::at_least(0.0));
            set_constant(cards, fp, fric_rough_height, ks);
            break;
        }
        case fcard::method_code: {
            // Only the five methods exist; any other code would leave the bed
            // without friction, so it ends the run instead.
            const int code = read_card_value<int>(cards, card_range::any());
            // The range is left open in the read above so that this test can end the run with its
            // own message. Code 4 is accepted as linear friction, while 5 or -1 is refused.
            if (code < fric_dynamic || code > fric_linear)
                diag_error("Invalid bottom roughness method", "  " + std::string(text_trimmed(cards.line())),
                           "  The method code must be 0 to 4");
            method_given(cards, fp, code);
            break;
        }
        case fcard::input_kind: {
            method_given(cards, fp, option_code(cards, name, input_kind_words));
            break;
        }
        case fcard::bbl_streaming:
            card_read_onoff(cards, fp.bbl_streaming);
            break;
        case fcard::wave_fric_coef:
            fp.wave_fric_coef = read_card_value<float>(cards, card_range::at_least(0.0));
            break;
        case fcard::wc_model: {
            fp.wc_model = option_code(cards, name, wc_model_words);
            break;
        }
        case fcard::bedslope:
            card_read_onoff(cards, fp.bedslope_fric);
            // The place is recorded for ON and OFF alike; fric_settle_bedslope uses it to tell a
            // user's choice from a default.
            fp.bedslope_card = card_place_of(cards, name);
            break;
    }
    return true;
}

// Ends the run. fric_init calls it for whichever dataset could not be read, be it n, the drag
// coefficient or the roughness height.
void rough_dset_err(const std::string& file, const std::string& path) {
    diag_error("Could not find roughness dataset ", "       File: " + std::string(text_trimmed(file)),
               "       Path: " + std::string(text_trimmed(path)), "  Check input files and restart");
}

// Switches the bed-slope factor off when the bed does not move. The text in still says why and
// goes into the warning; an empty text means the bed moves and the setting stands. The warning is
// given only if a card asked for the factor, so a default is switched off silently.
void fric_settle_bedslope(fric_params& fp, const std::string& still) {
    if (!fp.bedslope_fric || still.empty()) return;
    if (fp.bedslope_card.given())
        diag_warning(fp.bedslope_card.card + " ON is not used: the factor acts only while the bed moves",
                     "  Using OFF: " + still, fp.bedslope_card.where);
    fp.bedslope_fric = false;
}

void fric_init(const grid_geom& g, fric_params& fp, fric_state& fs, const scal_dataset_reader& read_scal,
               bool sed_on, vec1<float>& d50, vec1<float>& d90) {
    // Must come first: everything below branches on fric_method, and the dataset messages cite
    // value_card.
    settle_method(fp);
    const int n = g.ncells;
    // Holding the count at 0 or more matters because a negative one would become a huge size when
    // converted to std::size_t.
    const auto nt = static_cast<std::size_t>(std::max(g.ncells_total, 0));
    fs.manning_n.assign(nt, 0.0f);
    fs.cfrict.assign(nt, 0.0f);
    // This start value is the roughness length the dynamic method keeps in every cell, since no
    // input replaces it below.
    fs.rough_len.assign(nt, 1.0e-5f);
    fs.uelwc.assign(nt, 0.0f);
    fs.taub.assign(nt, 0.0f);
    fs.ustar.assign(nt, 0.0f);
    fs.fric_term.assign(nt, 0.0f);

    // The input quantity of the method.
    vec1<float>* input = nullptr;
    // At most one of these tests holds. Dynamic and linear friction leave input null, so nothing
    // is filled or read for them; the linear coefficient stays in fp.fric_value and has no cell
    // array here.
    if (fp.fric_method == fric_drag_coef) input = &fs.cfrict;
    if (fp.fric_method == fric_manning) input = &fs.manning_n;
    if (fp.fric_method == fric_rough_height) input = &fs.rough_len;
    if (input != nullptr) {
        if (fp.fric_is_const) {
            // Only a roughness height is converted, to the length ks / 30: a height of 0.03 m
            // gives 0.001 m. n and the drag coefficient go in as they are. The fill covers the
            // ghost cells too.
            input->fill(fp.fric_method == fric_rough_height ? fp.fric_value / 30.0f : fp.fric_value);
        } else {
            const int status =
                read_scal ? read_scal(fp.fric_dset_file, fp.fric_dset_path, fp.value_card.card, *input) : -1;
            // A reader that was never set counts as a failed read, through the -1 above, so the
            // run ends here and does not go on with the start values.
            if (status < 0) rough_dset_err(fp.fric_dset_file, fp.fric_dset_path);
            // n and cd are held to the range of their constant cards; a
            // roughness height below 1e-5 m is raised to it below.
            if (fp.fric_method == fric_rough_height)
                check_cell_values(g, *input, fp.fric_dset_file, fp.fric_dset_path, "roughness height",
                                  card_range::any());
            else
                check_cell_values(
                    g, *input, fp.fric_dset_file, fp.fric_dset_path,
                    fp.fric_method == fric_manning ? "Manning's n" : "bottom friction coefficient",
                    card_range::at_least(0.0));
            if (fp.fric_method == fric_rough_height) {
                // The dataset holds roughness heights ks.
                for (int i = 1; i <= n; ++i) fs.rough_len(i) = std::max(fs.rough_len(i), 1.0e-5f) / 30.0f;
            }
        }
    }

    // A factor of 1 changes nothing. It is set for every method and whether or not the bed-slope
    // factor is in use, so the array always has its full size.
    fs.bedslope_fac.assign(nt, 1.0f);

    // Ghost cells take the values of their active neighbour.
    for (int i = n + 1; i <= g.ncells_total; ++i) {
        for (int k = 1; k <= g.ncface(i); ++k) {
            const int j = g.cell2cell(k, i);
            // The first active neighbour in face order is taken and the search stops. This has to
            // follow the conversion of dataset heights to lengths, which covers active cells only:
            // the copy then brings converted values to the ghost cells.
            if (j >= 1 && j <= n) {
                fs.cfrict(i) = fs.cfrict(j);
                fs.manning_n(i) = fs.manning_n(j);
                fs.rough_len(i) = fs.rough_len(j);
                break;
            }
        }
    }

    if (fp.wc_model > wc_quad) wcstress_coefs(fp);

    // What follows is for the dynamic method alone. For the others the bed-form arrays are not
    // sized here, so a step that every method needs belongs above this line.
    if (fp.fric_method != fric_dynamic) return;
    fs.rough_ripple.assign(nt, 0.0f);
    fs.rough_megaripple.assign(nt, 0.0f);
    fs.rough_dune.assign(nt, 0.0f);
    fs.rough_grain.assign(nt, 0.0f);
    fs.rough_transport.assign(nt, 0.0f);
    // With sediment on, the caller's d50 and d90 are left alone. Without it they are overwritten
    // with uniform values over all cells, whatever they held before.
    if (!sed_on) {
        d50.assign(nt, 2.0e-4f);
        d90.assign(nt, 3.0e-4f);
    }
}

// Builds the lines without printing them. Apart from the method, each block depends on its own
// switch, so the number of lines varies with the settings.
std::vector<std::string> fric_summary_lines(const fric_params& fp, int run_mode) {
    std::vector<std::string> l;
    l.emplace_back("  Bottom and Wall Friction");
    const bool c = fp.fric_is_const;
    const std::string f63 = format_f(fp.fric_value, 6, 3);
    switch (fp.fric_method) {
        case fric_dynamic:
            // The bed-form predictors are not run: the ripple methods and the
            // roughness scale factors do not act, one roughness length does.
            l.emplace_back("    Dynamic bottom friction:    ON");
            l.emplace_back("    Roughness Length:           1.0E-05 m everywhere (bed forms not predicted)");
            break;
        case fric_drag_coef:
            if (c) {
                l.emplace_back("    Constant Friction Coeff    " + f63 + " ");
            } else {
                l.emplace_back("    Friction Coeff File:       " + std::string(" ") +
                               file_name_of(fp.fric_dset_file));
                l.emplace_back("    Friction Coeff Path:       " + std::string(" ") +
                               std::string(text_trimmed(fp.fric_dset_path)));
            }
            break;
        case fric_manning:
            if (c) {
                l.emplace_back("    Constant Mannings N:       " + f63 + " ");
            } else {
                l.emplace_back("    Mannings N File:           " + std::string(" ") +
                               file_name_of(fp.fric_dset_file));
                l.emplace_back("    Mannings N Path:           " + std::string(" ") +
                               std::string(text_trimmed(fp.fric_dset_path)));
            }
            break;
        case fric_rough_height:
            if (c) {
                // Shows the height that acts, not the one on the card, in line with the warning of
                // settle_method: 0.0001 m is listed as 0.300 mm and 0.002 m as 2.000 mm.
                const float used = std::max(fp.fric_value, least_rough_height);
                l.emplace_back("    Constant Roughness Height: " + format_f_grow(1000.0f * used, 6, 3) +
                               " mm");
            } else {
                l.emplace_back("    Roughness Height File:     " + std::string(" ") +
                               file_name_of(fp.fric_dset_file));
                l.emplace_back("    Roughness Height Path:     " + std::string(" ") +
                               std::string(text_trimmed(fp.fric_dset_path)));
            }
            break;
        case fric_linear:
            if (!c) return l;  // fric_print ends the run here
            l.emplace_back("    Constant Linear Friction Coeff: " + f63 + " ");
            break;
        default:
            break;
    }
    if (fp.wall_fric) {
        l.emplace_back("    Wall Friction:              ON");
        l.emplace_back("    Wall Friction Factor:       " + format_f(fp.wall_fric_factor, 6, 3));
    } else {
        l.emplace_back("    Wall Friction:              OFF");
    }
    l.emplace_back(fp.bedslope_fric ? "    Bed-slope Friction Factor:  ON"
                                    : "    Bed-slope Friction Factor:  OFF");
    // The bounds on wc_model protect the name lookup below, where code 1 is index 0; a code
    // outside the list just leaves the line out. The wave lines also need a run mode of 3 or more.
    if (run_mode >= 3 && fp.wc_model >= 1 && fp.wc_model <= static_cast<int>(wc_model_names.size())) {
        l.emplace_back("    Wave-Current Mean Bottom Shear Stress Model: " +
                       padded(wc_model_names[static_cast<std::size_t>(fp.wc_model - 1)], 32));
        if (fp.wc_model == wc_quad)
            l.emplace_back("      Wave Bottom Friction Coefficient:        " +
                           format_f(fp.wave_fric_coef, 6, 3));
    }
    if (fp.bbl_streaming) l.emplace_back("    Bottom boundary layer streaming: ON");
    return l;
}

void fric_print(const fric_params& fp, int run_mode) {
    // The summary is printed before the test, so the user sees the settings gathered so far even
    // when the run ends on the next lines.
    diag_print_lines(fric_summary_lines(fp, run_mode));
    if (linear_from_dataset(fp)) {
        // Linear friction is defined by one coefficient; the run cannot go on.
        diag_error("Linear bottom friction must be spatially constant");
    }
}

}  // namespace qel
