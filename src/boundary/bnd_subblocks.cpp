// Sub-blocks of a boundary block with direct forcing: discharge (FLUX_BEGIN),
// water level (WSE_BEGIN) and velocity (VEL_BEGIN).
#include <string>
#include <vector>

#include "boundary/bnd_block.hpp"
#include "boundary/bnd_card_values.hpp"
#include "boundary/bnd_subblock_loop.hpp"
#include "control/card_readers.hpp"
#include "control/free_reader.hpp"
#include "control/line_reader.hpp"
#include "control/messages.hpp"
#include "control/text_utils.hpp"

namespace qel {

using namespace bnd_detail;

namespace {

// The flux unit texts and their codes, compared as written: 0 per cell in
// m^3/s, 1 per boundary in m^3/s, 2 per boundary in ft^3/s, 3 per cell in
// ft^3/s.
constexpr card_word flux_unit_words[] = {
    {"m^3/s/cell", 0},
    {"m^3/sec/cell", 0},
    {"CUBIC_METERS_PER_SECOND_PER_CELL", 0},
    {"m^3/s", 1},
    {"m^3/s/boundary", 1},
    {"m^3/sec", 1},
    {"m^3/sec/boundary", 1},
    {"CUBIC_METERS_PER_SECOND_PER_BOUNDARY", 1},
    {"ft^3/s", 2},
    {"ft^3/sec", 2},
    {"ft^3/s/boundary", 2},
    {"ft^3/sec/boundary", 2},
    {"CUBIC_FEET_PER_SECOND_PER_BOUNDARY", 2},
    {"ft^3/s/cell", 3},
    {"ft^3/sec/cell", 3},
    {"CUBIC_FEET_PER_SECOND_PER_CELL", 3},
};

// True only when the text is exactly one mark: "!" passes, "!note" does not. So flux_unit_code
// trims first, and flux_constant cuts a comment down to its first character before the text gets
// here.
bool is_comment_mark(std::string_view u) {
    return u == "!" || u == "#";
}

// Flux unit code of a unit text ("!" or "#", a comment after the value, is
// the default unit); -1 when it is not one.
int flux_unit_code(std::string_view u) {
    // Only the mark test uses the trimmed text; the table lookup below gets the text as it came.
    if (is_comment_mark(text_trimmed(u))) return 0;
    // A null result means no entry matched. It becomes -1, below the valid codes 0 to 3, so
    // callers test for a negative code.
    const card_word* w = card_word_match(u, flux_unit_words);
    return w ? w->code : -1;
}

// The flux block's own message for a unit text it does not know.
const std::vector<std::string> flux_unit_head = {
    "Unrecognized Flux Units", " Optional units are:", "  CUBIC_METERS_PER_SECOND_PER_CELL",
    "  CUBIC_METERS_PER_SECOND_PER_BOUNDARY", "  CUBIC_FEET_PER_SECOND_PER_BOUNDARY"};

// A unit text read from the current card line: refused there, naming it and
// the line, when the block does not know it.
void check_flux_unit(const line_reader& cards, std::string_view card, std::string_view unit) {
    // The lookup has already failed when card_word_code is called, so the call is made for its
    // refusal, with the block's own heading lines, and the code it returns is dropped.
    if (flux_unit_code(unit) < 0) card_word_code(cards, card, unit, flux_unit_words, {}, flux_unit_head);
}

// A constant discharge with an optional unit text after it. The value is
// required; the unit text, when present, replaces the block's unit text.
void flux_constant(line_reader& cards, bnd_block_values& b, std::string& unit) {
    // The card line is read again as a whole because the card name, the value and the optional
    // unit share it. The name is parsed into a variable that is then ignored.
    const std::string line = reread_card_line(cards);
    free_reader r(line);
    std::string name, u;
    float q = 0.0f;
    r.read(name, q);
    // Tested before the count below, so a value such as "abc" is reported as an unreadable number
    // and not as a missing one.
    if (r.status() == read_status::bad_data)
        card_value_error(cards, line, "  Could not read \"" + r.bad_text() + "\" as a number");
    // The card name counts as the first value, so fewer than two values read means that the name
    // stands alone.
    if (r.status() != read_status::ok || r.values_read() < 2)
        card_value_error(cards, line, "  Missing Card Value");
    // Kept as the card gives it, with no conversion here. The unit may still change on a later
    // card, and its code reaches b.qunits only when the block has ended.
    b.qconst = q;
    // Copied before the next read, which moves the reader past the unit text. If that text turns
    // out to start a comment, the remainder including its mark is needed again.
    const std::string after_value(r.rest_of_line());
    // A missing unit is no error: the read then fails or gives an empty text, and the caller's
    // unit stays as it was.
    const bool unit_read = r.read(u) == read_status::ok && !u.empty();
    // The rest of the line is handed on from the right place: from the comment mark when a comment
    // follows the value, otherwise from behind the unit text.
    card_line_read(
        cards, unit_read && (u[0] == '!' || u[0] == '#') ? std::string_view(after_value) : r.rest_of_line());
    if (unit_read) {
        // The same limit of 40 characters that the units card uses. The longest text in the table
        // has 36, so the cut cannot turn a known unit into an unknown one.
        if (u.size() > 40) u.resize(40);
        // A comment after the value stands for the default unit.
        unit = (u[0] == '!' || u[0] == '#') ? std::string(1, u[0]) : u;
        // Checked while this card is still the current one, so that the refusal can point at its
        // line. For "FLUX_CONSTANT 12.5 !gauge" the unit has become "!", which passes with code 0.
        check_flux_unit(cards, "FLUX_CONSTANT", unit);
    }
}

}  // namespace

// Reads one flux sub-block into b. read_sub_block passes each card name to the lambda, which reads
// the rest of that card and returns true, or returns false for a name it does not know. The unit
// is kept as text during the loop and turned into a code afterwards, so the units card may stand
// before or after the value.
void flux_block_read(line_reader& cards, const bnd_card_env& env, bnd_block_values& b) {
    // Set by the constant and the curve cards alone. A block holding nothing but settings, or
    // nothing at all, ends in the error after the loop.
    bool data = false;
    // Used when no card names a unit; it gives code 0. When several cards do, the last text read
    // counts.
    std::string unit = "m^3/s/cell";
    read_sub_block(cards, "FLUX_BEGIN", 10, {"FLUX_BOUNDARY_END", "FLUX_END", "END"},
                   [&](const std::string& t) {
                       if (is_one_of(t, {"FLUX_CONSTANT", "FLUX_VALUE", "VALUE"})) {
                           bnd_source_add(cards, b, t, bnd_family::flux, bnd_role::discharge);
                           flux_constant(cards, b, unit);
                           // Mode 1 is a constant discharge and mode 2 a dataset; the boundary
                           // summary picks its lines by the same numbers.
                           b.qmode = 1;
                           data = true;
                       } else if (is_one_of(t, {"FLUX_CURVE", "FLUX_DATA", "FLUX_TIMESERIES", "CURVE"})) {
                           bnd_source_add(cards, b, t, bnd_family::flux, bnd_role::discharge);
                           card_read_dataset(cards, env.mp_file, env.flow_path, b.qfile, b.qpath);
                           b.qmode = 2;
                           data = true;
                       } else if (is_one_of(t, {"FLUX_UNITS", "UNITS"})) {
                           // Replaces the text that flux_constant may also write, and is checked
                           // at once for the same reason as there: the error should name this
                           // card.
                           unit = card_text(cards, 40);
                           check_flux_unit(cards, t, unit);
                       } else if (is_one_of(t, {"INFLOW_DIRECTION", "INFLOW_ANGLE", "ANGLE", "DIRECTION",
                                                "POSITIVE_FLOW_DIRECTION"})) {
                           card_read_real(cards, "deg", "deg", b.qangle_card);
                       } else if (is_one_of(t, {"CONVEYANCE_COEFFICIENT", "CONVEYANCE_COEF", "CONVEYANCE"})) {
                           // Limited to the range 0.5 to 1, so a card value of 0.3 ends as 0.5.
                           b.convcoef = card_clamp_real(cards, t, card_float(cards), 0.5f, 1.0f);
                       } else if (is_one_of(t, {"TEMPORAL_INTERPOLATION_ORDER", "ORDER", "ORDER_INTERP"})) {
                           b.qorder = card_clamp_count(cards, t, card_int(cards), 1, 3);
                       } else if (t == "TIME_SMOOTH_ITER") {
                           // The upper limit here is 3, while the card of the same name in the
                           // water level and velocity blocks allows 10. The limits belong to the
                           // block, not to the card name.
                           b.qtsiter = card_clamp_count(cards, t, card_int(cards), 0, 3);
                       } else if (t == "TIME_SMOOTH_WIDTH") {
                           b.qtswidth = card_clamp_count(cards, t, card_int(cards), 0, 9);
                       } else {
                           // Nothing has been read from the card at this point, so read_sub_block
                           // still has it whole to deal with.
                           return false;
                       }
                       return true;
                   });
    // Reported only after the end card, since the data card may stand anywhere in the block.
    if (!data) diag_error("Input flux data must be specified for flux block", card_location(cards));
    // The one place where the text becomes a number. Texts from cards were already checked when
    // read; this also covers the starting text.
    const int code = flux_unit_code(unit);
    if (code < 0) {
        diag_error("Unrecognized Flux Units", " Optional units are:", "  CUBIC_METERS_PER_SECOND_PER_CELL",
                   "  CUBIC_METERS_PER_SECOND_PER_BOUNDARY", "  CUBIC_FEET_PER_SECOND_PER_BOUNDARY");
    }
    b.qunits = code;
}

// Reads one water level sub-block. The source cards decide b.kind, while the setting cards store a
// value and pass it to bnd_setting_note with a flag, true at one particular value such as 0 for a
// smoothing count, and the boundary kinds that the setting goes with.
void wse_block_read(line_reader& cards, const bnd_card_env& env, bnd_block_values& b) {
    // Cleared first, so after the call the kind tells what this block declared. It stays none when
    // the block held settings only.
    b.kind = bnd_kind::none;
    read_sub_block(
        cards, "WSE_BEGIN", 20, {"WSE_BOUNDARY_END", "WSE_END", "WSE_FORCING_END", "END"},
        [&](const std::string& t) {
            if (is_one_of(t, {"WSE_CONSTANT", "WSE_VALUE", "VALUE"})) {
                bnd_source_add(cards, b, t, bnd_family::series, bnd_role::level, bnd_variant_single);
                card_read_real(cards, "m", "m", b.wseconst);
                b.kind = bnd_kind::wse;
                b.nodalcor = false;
                // Order 0 lies outside the 1 to 3 that TIME_INTERP_ORDER can give: a constant
                // level has no series to interpolate.
                b.wseorder = 0;
            } else if (is_one_of(t, {"WSE_CURVE", "CURVE"})) {
                bnd_source_add(cards, b, t, bnd_family::series, bnd_role::level);
                card_read_dataset(cards, env.mp_file, env.flow_path, b.wsefile, b.wsepath);
                // The same kind as a constant level. What tells the two apart later is the file
                // name, which only the dataset cards fill in.
                b.kind = bnd_kind::wse;
                b.nodalcor = false;
            } else if (is_one_of(t, {"WSE_DATA", "WSE_DATASET", "DATASET", "DATA", "CURVES"})) {
                bnd_source_add(cards, b, t, bnd_family::series, bnd_role::level, bnd_variant_percell);
                card_read_dataset(cards, env.mp_file, env.flow_path, b.wsefile, b.wsepath);
                // A series per cell gets a kind of its own, unlike the single curve above,
                // although both store their file and path in the same two fields.
                b.kind = bnd_kind::mwse;
                b.nodalcor = false;
            } else if (is_one_of(t, {"WSE_OUTPUT", "OUT", "OUTPUT"})) {
                card_read_onoff(cards, b.wseout);
                bnd_setting_note(
                    cards, b, t, !b.wseout,
                    {bnd_kind::nestwse, bnd_kind::nestwsevel, bnd_kind::tdbwse, bnd_kind::tdbwsevel});
            } else if (is_one_of(t, {"WSE_OUTPUT_FILE", "OUTPUT_FILE"})) {
                b.wseoutfile = card_text(cards, 200);
                // Naming a file switches the output on, so no separate WSE_OUTPUT card is needed.
                // A WSE_OUTPUT card further down can still switch it off.
                b.wseout = true;
                // The flag is a fixed false because a file name has no neutral value to compare
                // with.
                bnd_setting_note(cards, b, t, false, {bnd_kind::nestwse, bnd_kind::nestwsevel});
            } else if (is_one_of(t, {"WSE_NEST", "WSE_PARENT", "SIMULATION", "SOLUTION", "WSE_SOLUTION"})) {
                bnd_source_add(cards, b, t, bnd_family::nest, bnd_role::declared);
                if (b.kind != bnd_kind::nestwsevel) b.kind = bnd_kind::nestwse;
                b.nodalcor = false;
            } else if (t == "INTERPOLATION_METHOD") {
                // The series are interpolated by their order alone.
                card_not_used(cards, t, "The series are interpolated in time by TIME_INTERP_ORDER");
            } else if (t == "TIME_INTERP_ORDER") {
                b.wseorder = card_clamp_count(cards, t, card_int(cards), 1, 3);
                // The flag is true at order 2 here, whereas the velocity block tests for order 1.
                bnd_setting_note(cards, b, t, b.wseorder == 2,
                                 {bnd_kind::wse, bnd_kind::mwse, bnd_kind::mwsevel, bnd_kind::nestwse,
                                  bnd_kind::nestwsevel});
            } else if (t == "TIME_SMOOTH_ITER") {
                b.wsetsiter = card_clamp_count(cards, t, card_int(cards), 0, 10);
                bnd_setting_note(cards, b, t, b.wsetsiter == 0,
                                 {bnd_kind::wse, bnd_kind::mwse, bnd_kind::mwsevel});
            } else if (t == "TIME_SMOOTH_WIDTH") {
                b.wsetswidth = card_clamp_count(cards, t, card_int(cards), 0, 9);
                bnd_setting_note(cards, b, t, b.wsetswidth == 0,
                                 {bnd_kind::wse, bnd_kind::mwse, bnd_kind::mwsevel});
            } else if (is_one_of(
                           t, {"SPACE_SMOOTH_ITER", "SPACE_SMOOTH_ITERATIONS", "SPACIAL_SMOOTHING_ITERATIONS",
                               "SMOOTHING_ITERATIONS", "SMOOTH_ITERATIONS", "SMOOTHING_ITER"})) {
                b.wsessiter = card_clamp_count(cards, t, card_int(cards), 0, card_iterations_limit);
                // Spatial smoothing is listed for the per-cell kinds only: a single series has no
                // neighbouring values to smooth over.
                bnd_setting_note(cards, b, t, b.wsessiter == 0, {bnd_kind::mwse, bnd_kind::mwsevel});
            } else if (is_one_of(t, {"SPACE_SMOOTH_WIDTH", "SPACAIAL_SMOOTHING_WIDTH", "SMOOTHING_WIDTH",
                                     "SMOOTH_WIDTH"})) {
                b.wsesswidth = card_smooth_width(cards, t, card_int(cards));
                bnd_setting_note(cards, b, t, b.wsesswidth == 0, {bnd_kind::mwse, bnd_kind::mwsevel});
            } else if (is_one_of(t, {"WSE_OFFSET", "OFFSET_WSE", "OFFSET"})) {
                card_read_real(cards, "m", "m", b.wseoff);
                bnd_setting_note(
                    cards, b, t, b.wseoff == 0.0f,
                    {bnd_kind::tide, bnd_kind::wse, bnd_kind::mwse, bnd_kind::mwsevel, bnd_kind::nestwse,
                     bnd_kind::nestwsevel, bnd_kind::tdbwse, bnd_kind::tdbwsevel});
            } else if (is_one_of(t, {"WSE_ADJUSTMENT", "ADJUSTMENT", "WIND_WAVE_CORRECTION",
                                     "WIND_WAVE_ADJUSTMENT", "CORRECTION"})) {
                card_read_onoff(cards, b.wsecor);
                // The flag is the setting itself, so it is true for ON; for the output card above
                // it is true for OFF.
                bnd_setting_note(cards, b, t, b.wsecor,
                                 {bnd_kind::tide, bnd_kind::wse, bnd_kind::tdbwse, bnd_kind::tdbwsevel});
            } else if (t == "WSE_GRADIENTS") {
                // The kind reflects the cards read so far in this block, so this looks at a nest
                // card that stands above the gradients.
                if (b.kind == bnd_kind::nestwse)
                    diag_error("Cannot specify wse gradients for ", "   nested boundary conditions");
                const std::string line = reread_card_line(cards);
                free_reader r(line);
                std::string name;
                float gx = 0.0f, gy = 0.0f;
                r.read(name, gx, gy);
                card_line_read(cards, r);
                // Three values are the card name and both gradients. A line with one gradient
                // gives two and is refused.
                if (r.status() != read_status::ok || r.values_read() < 3)
                    card_value_error(cards, line, "  Missing Card Value");
                refuse_left_over(cards, line, r.rest_of_line(), "the two gradients");
                // Stored only after the checks, in the card's own frame, as the _card ending of
                // the fields marks.
                b.wsegradx_card = gx;
                b.wsegrady_card = gy;
                bnd_setting_note(cards, b, t, gx == 0.0f && gy == 0.0f, {bnd_kind::wse});
            } else if (t == "WSE_CONSTITUENTS") {
                // Several spellings share a code, so the branches below deal with three cases and
                // not with five words.
                static constexpr card_word kinds[] = {{"TIDAL_CONSTITUENTS", 1},
                                                      {"TIDAL", 1},
                                                      {"HARMONIC_CONSTITUENTS", 2},
                                                      {"HARMONIC", 2},
                                                      {"TIDAL_DATABASE", 3}};
                const int k = card_word_code(cards, t, card_text(cards, 40), kinds, {},
                                             {"Invalid value for card WSE_CONSTITUENTS",
                                              "  Valid options are:", "    TIDAL_CONSTITUENTS",
                                              "    HARMONIC_CONSTITUENTS", "    TIDAL_DATABASE"});
                if (k == 1) {
                    bnd_source_add(cards, b, t, bnd_family::tide, bnd_role::declared, bnd_variant_tidal);
                    b.kind = bnd_kind::tide;
                    // Tidal and harmonic constituents share the kind tide; this flag alone
                    // separates them, and the summary chooses its heading and its table by it.
                    b.nodalcor = true;
                } else if (k == 2) {
                    bnd_source_add(cards, b, t, bnd_family::tide, bnd_role::declared, bnd_variant_harmonic);
                    b.kind = bnd_kind::tide;
                    b.nodalcor = false;
                } else {
                    bnd_source_add(cards, b, t, bnd_family::database, bnd_role::declared);
                    if (b.kind != bnd_kind::tdbwsevel) b.kind = bnd_kind::tdbwse;
                }
            } else {
                return false;
            }
            return true;
        });
}

// Reads one velocity sub-block in the same way as the water level one, with fields of its own. No
// card here gives a constant velocity: the source is a per-cell dataset, a parent simulation or
// the tidal database.
void vel_block_read(line_reader& cards, const bnd_card_env& env, bnd_block_values& b) {
    // Cleared as in the water level block, so a caller that reads both blocks into one b finds
    // only the later block's kind there.
    b.kind = bnd_kind::none;
    read_sub_block(
        cards, "VEL_BEGIN", 10, {"VEL_BOUNDARY_END", "VEL_END", "VEL_FORCING_END", "END"},
        [&](const std::string& t) {
            if (is_one_of(t, {"VEL_DATA", "VEL_DATASET", "DATASET", "DATA", "CURVES"})) {
                bnd_source_add(cards, b, t, bnd_family::series, bnd_role::velocity, bnd_variant_percell);
                card_read_dataset(cards, env.mp_file, env.flow_path, b.velfile, b.velpath);
                // The kind covers water level and velocity together; there is none for velocity
                // data alone.
                b.kind = bnd_kind::mwsevel;
            } else if (is_one_of(t, {"VEL_NEST", "VEL_PARENT", "SIMULATION", "SOLUTION", "VEL_SOLUTION"})) {
                bnd_source_add(cards, b, t, bnd_family::nest, bnd_role::declared);
                b.kind = bnd_kind::nestwsevel;
            } else if (is_one_of(t, {"VEL_OUTPUT", "OUT", "OUTPUT"})) {
                card_read_onoff(cards, b.velout);
                bnd_setting_note(cards, b, t, !b.velout, {bnd_kind::nestwsevel, bnd_kind::tdbwsevel});
            } else if (is_one_of(t, {"VEL_OUTPUT_FILE", "OUTPUT_FILE"})) {
                b.veloutfile = card_text(cards, 200);
                // As with the water level file, a name alone is enough to switch the output on.
                b.velout = true;
                bnd_setting_note(cards, b, t, false, {bnd_kind::nestwsevel});
            } else if (is_one_of(t, {"TEMPORAL_INTERPOLATION_ORDER", "ORDER", "ORDER_INTERP"})) {
                b.velorder = card_clamp_count(cards, t, card_int(cards), 1, 3);
                bnd_setting_note(cards, b, t, b.velorder == 1, {bnd_kind::nestwsevel});
            } else if (t == "TIME_SMOOTH_ITER") {
                b.veltsiter = card_clamp_count(cards, t, card_int(cards), 0, 10);
                bnd_setting_note(cards, b, t, b.veltsiter == 0, {bnd_kind::mwsevel});
            } else if (t == "TIME_SMOOTH_WIDTH") {
                b.veltswidth = card_clamp_count(cards, t, card_int(cards), 0, 9);
                bnd_setting_note(cards, b, t, b.veltswidth == 0, {bnd_kind::mwsevel});
            } else if (is_one_of(
                           t, {"SPACE_SMOOTH_ITER", "SPACE_SMOOTH_ITERATIONS", "SPACIAL_SMOOTHING_ITERATIONS",
                               "SMOOTHING_ITERATIONS", "SMOOTH_ITERATIONS", "SMOOTHING_ITER"})) {
                b.velssiter = card_clamp_count(cards, t, card_int(cards), 0, card_iterations_limit);
                bnd_setting_note(cards, b, t, b.velssiter == 0, {bnd_kind::mwsevel});
            } else if (is_one_of(t, {"SPACE_SMOOTH_WIDTH", "SPACAIAL_SMOOTHING_WIDTH", "SMOOTHING_WIDTH",
                                     "SMOOTH_WIDTH"})) {
                b.velsswidth = card_smooth_width(cards, t, card_int(cards));
                bnd_setting_note(cards, b, t, b.velsswidth == 0, {bnd_kind::mwsevel});
            } else if (t == "VEL_CONSTITUENTS") {
                static constexpr card_word kinds[] = {{"TIDAL_DATABASE", 1}};
                // The table has a single word, so the returned code says nothing new and is
                // dropped. The call is needed to refuse any other text.
                card_word_code(cards, t, card_text(cards, 40), kinds, {},
                               {"Invalid value for card VEL_CONSTITUENTS",
                                "  Only valid options is:", "    TIDAL_DATABASE"});
                bnd_source_add(cards, b, t, bnd_family::database, bnd_role::declared);
                b.kind = bnd_kind::tdbwse;
            } else {
                return false;
            }
            return true;
        });
}

}  // namespace qel
