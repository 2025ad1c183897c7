// Cards of culverts and rubble mounds, and the Forchheimer coefficients of
// rubble mounds.
#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "control/card_readers.hpp"
#include "control/fixed_format.hpp"
#include "control/gravity.hpp"
#include "control/math_constants.hpp"
#include "control/messages.hpp"
#include "control/text_utils.hpp"
#include "structures/struct_card_values.hpp"
#include "structures/structure_card_blocks.hpp"

namespace qel {

namespace {

// This and the three limits after it go to read_block, which takes a line count and a word length
// for each block.
constexpr int culvert_max_lines = 20;
constexpr std::size_t culvert_word_len = 37;
constexpr int rubble_max_lines = 10;
constexpr std::size_t rubble_word_len = 34;
// NaN marks a value no card has given. It compares unequal even to itself, so the tests for it use
// std::isnan, and check_culverts reports any required value that still holds it.
constexpr float unset = std::numeric_limits<float>::quiet_NaN();

// The order matters: culvert_cards searches only the first 14 entries, NUMBER_CULVERTS to
// OUTFLOW_ANGLES, as cards that carry values. A new value card goes in before CULVERT_END, and the
// 14 in both places of that search rises with it. The whole list also goes to card_values, where a
// list of text values that runs on to another line stops at one of these words instead of taking
// it as a value.
constexpr std::array<std::string_view, 21> culvert_words = {
    "NUMBER_CULVERTS",
    "CELLS",
    "TYPE",
    "FLAP_GATE",
    "RADIUS",
    "WIDTH",
    "HEIGHT",
    "LENGTH",
    "DARCY_FRICTION_FACTOR",
    "MANNINGS_COEFFICIENT",
    "INVERT_ELEVATIONS",
    "ENTRY_HEAD_LOSSES",
    "EXIT_HEAD_LOSSES",
    "OUTFLOW_ANGLES",
    "CULVERT_END",
    "END",
    "TIDE_GATE_BEGIN",
    "WEIR_BEGIN",
    "RUBBLE_MOUND_BEGIN",
    "CULVERT_BEGIN",
    "END_PARAMETERS",
};

// These words only stop a text value list that runs on to the next line, so that a dataset card
// without its path does not take the next card's name for it. Their order carries no meaning here.
constexpr std::array<std::string_view, 16> rubble_words = {
    "RUBBLE_MOUND_DATASET",
    "ROCK_DIAMETER_DATASET",
    "ROCK_DIAMETER_CONSTANT",
    "STRUCTURE_POROSITY_DATASET",
    "STRUCTURE_POROSITY_CONSTANT",
    "STRUCTURE_BASE_DEPTH_DATASET",
    "STRUCTURE_BASE_DEPTH_CONSTANT",
    "FORCHHEIMER_COEFF_METHOD_DATASET",
    "FORCHHEIMER_COEFF_METHOD",
    "RUBBLE_MOUND_END",
    "END",
    "TIDE_GATE_BEGIN",
    "WEIR_BEGIN",
    "CULVERT_BEGIN",
    "RUBBLE_MOUND_BEGIN",
    "END_PARAMETERS",
};

// The record arrays of n culverts with the block's start values; the values
// without a default are left unset until their cards give them.
void make_culverts(culvert& cv, int n) {
    const auto un = static_cast<std::size_t>(n);
    cv.nculvert = n;
    // No cell has the id 0, so a 0 left in either column tells check_culverts that CELLS was not
    // given.
    cv.cv_cell.resize(un, 2, 0);
    // Type 2 is a box, so a culvert without a TYPE card needs a HEIGHT of its own.
    cv.cv_type.assign(un, 2);
    cv.cv_flap.assign(un, 0);
    for (vec1<float>* a : {&cv.cv_radius, &cv.cv_width, &cv.cv_height, &cv.cv_length, &cv.cv_invert1,
                           &cv.cv_invert2, &cv.cv_angle1, &cv.cv_angle2})
        a->assign(un, unset);
    cv.cv_darcy.assign(un, 0.04f);
    cv.cv_manning.assign(un, 0.02f);
    for (vec1<float>* a : {&cv.cv_entry1, &cv.cv_entry2, &cv.cv_exit1, &cv.cv_exit2}) a->assign(un, 0.5f);
    for (vec1<float>* a : {&cv.cv_q, &cv.cv_dq1, &cv.cv_dq2, &cv.cv_vel}) a->assign(un, 0.0f);
    // The flag is kept apart from the count because NUMBER_CULVERTS 0 also sets it: a second
    // definition is then refused, and the cards that follow get the message about the zero count
    // instead of the one about a missing NUMBER_CULVERTS.
    cv.culverts_made = true;
}

// Every culvert of the block needs its cells, size, length, inverts and
// angles. A circular barrel without a height takes its diameter; a box
// barrel needs its height.
void check_culverts(culvert& cv) {
    // Runs once all values are in, since it judges what is absent as well as what was given. The
    // missing values are looked for first, because the size tests further down need real numbers.
    for (int j = 1; j <= cv.nculvert; ++j) {
        const auto missing = [j, &cv](std::string_view card) {
            diag_error(
                "Culvert " + std::to_string(j) + " has no " + std::string(card),
                "  A culvert needs CELLS, WIDTH or RADIUS, LENGTH, INVERT_ELEVATIONS and OUTFLOW_ANGLES",
                "  and a box culvert its HEIGHT.", "  Card: " + cv.where);
        };
        if (cv.cv_cell(j, 1) == 0 || cv.cv_cell(j, 2) == 0) missing("CELLS");
        if (std::isnan(cv.cv_width(j))) missing("WIDTH or RADIUS");
        if (std::isnan(cv.cv_length(j))) missing("LENGTH");
        if (std::isnan(cv.cv_invert1(j)) || std::isnan(cv.cv_invert2(j))) missing("INVERT_ELEVATIONS");
        if (std::isnan(cv.cv_angle1(j)) || std::isnan(cv.cv_angle2(j))) missing("OUTFLOW_ANGLES");
        // The width was tested above, so the diameter can be copied from it: a circular culvert of
        // radius 0.75 has width 1.5 and gets height 1.5. A height given on a card must agree with
        // the width to one part in 10000, which for a width of 2 allows a difference of 0.0002.
        if (std::isnan(cv.cv_height(j))) {
            if (cv.cv_type(j) != 1) missing("HEIGHT");
            cv.cv_height(j) = cv.cv_width(j);
        }
        // A circular barrel is as high as it is wide. Its flow area is the
        // circle's (pi R^2) while its height decides when it runs full: a
        // height other than the diameter makes a barrel that does not exist
        // (a pipe of radius 25 m and height 1 m ran full at once with the
        // area of the whole circle and lost 2.3 % of the water of an hour;
        // radius 10 m and height 1 m diverged).
        if (cv.cv_type(j) == 1 && std::abs(cv.cv_height(j) - cv.cv_width(j)) > 1.0e-4f * cv.cv_width(j))
            diag_error("Culvert " + std::to_string(j) + " is circular and its HEIGHT is not its diameter",
                       "  HEIGHT: " + free_number(cv.cv_height(j)) + " m, diameter: " +
                           free_number(cv.cv_width(j)) + " m (twice the RADIUS)",
                       "  A circular barrel is as high as it is wide: give it no HEIGHT (on the one-line "
                       "CULVERT card, its diameter as both width and height), or make it a BOX",
                       "  Card: " + cv.where);
        // A barrel of no size or length carries no flow: A = w h, L > 0.
        for (const auto& [card, value] : {std::pair<std::string_view, float>{"WIDTH", cv.cv_width(j)},
                                          {"HEIGHT", cv.cv_height(j)},
                                          {"LENGTH", cv.cv_length(j)}}) {
            // Written as a negated comparison so that a NaN fails it too.
            if (!(value > 0.0f))
                diag_error("Culvert " + std::to_string(j) + " " + std::string(card) +
                               " must be above 0: " + number_text(value),
                           "  A culvert's width (twice its radius), height and length are above 0",
                           "  Card: " + cv.where);
        }
    }
}

// The two end cells of culvert j as read: cell ids of 1 or more, and two
// cells (a barrel from a cell to itself passes nothing).
void check_culvert_ends(card_values& v, const culvert& cv, int j, std::string_view block) {
    // Both ends are tested for a valid id before they are compared, so two zeros are reported as
    // bad ids and not as one shared cell.
    for (int e = 1; e <= 2; ++e)
        if (cv.cv_cell(j, e) < 1) {
            v.fail("  " + std::string(block) + ": end " + std::to_string(e) + " of culvert " +
                   std::to_string(j) +
                   " must be a cell id of 1 or more: " + std::to_string(cv.cv_cell(j, e)));
        }
    if (cv.cv_cell(j, 1) == cv.cv_cell(j, 2)) {
        v.fail("  " + std::string(block) + ": culvert " + std::to_string(j) + " has both ends in cell " +
               std::to_string(cv.cv_cell(j, 1)) + "; its ends are two cells");
    }
}

// Until make_culverts has run the record arrays have no entry for culvert j, so each value card of
// the block passes this test before it writes.
void need_culverts(card_values& v, const culvert& cv, std::string_view card) {
    if (!cv.culverts_made) v.fail("  " + std::string(card) + " before NUMBER_CULVERTS");
}

// Pairs per culvert: (a(j), b(j)) for j = 1..n.
void read_pairs(card_values& v, int n, vec1<float>& a, vec1<float>& b) {
    // The card lists the pairs culvert by culvert, not all first ends and then all second ends:
    // for n = 2 the values 1.0 0.8 2.0 1.9 give a = (1.0, 2.0) and b = (0.8, 1.9).
    for (int j = 1; j <= n; ++j) {
        v.get(a(j));
        v.get(b(j));
    }
}

// The values of culvert j that have been given, each held to the range its
// meaning gives (a value still unset is left to check_culverts).
void check_culvert_values(card_values& v, const culvert& cv, int j, std::string_view block) {
    // The block calls this after nearly every card, when many values are still NaN, so those are
    // passed over here. The defaults set by make_culverts go through the same ranges as the values
    // read. The outflow angles have no range here and are tested only for being present.
    const auto check = [&](std::string_view card, float x, const value_range& range) {
        if (std::isnan(x)) return;
        v.check(std::string(block) + ": " + std::string(card) + " of culvert " + std::to_string(j), x, range);
    };
    // A width that came from a radius is tested under the name WIDTH, which is why culvert_cards
    // tests the RADIUS card separately, under its own name.
    check("WIDTH", cv.cv_width(j), opening_range);
    check("HEIGHT", cv.cv_height(j), opening_range);
    check("LENGTH", cv.cv_length(j), barrel_length_range);
    check("INVERT_ELEVATIONS", cv.cv_invert1(j), elevation_range);
    check("INVERT_ELEVATIONS", cv.cv_invert2(j), elevation_range);
    check("DARCY_FRICTION_FACTOR", cv.cv_darcy(j), barrel_friction_range);
    check("MANNINGS_COEFFICIENT", cv.cv_manning(j), barrel_friction_range);
    for (const float k : {cv.cv_entry1(j), cv.cv_entry2(j)}) check("ENTRY_HEAD_LOSSES", k, head_loss_range);
    for (const float k : {cv.cv_exit1(j), cv.cv_exit2(j)}) check("EXIT_HEAD_LOSSES", k, head_loss_range);
}

// Only the two names are stored, file first and then path; the dataset itself is not opened here.
void read_dataset(line_reader& cards, const std::string& w, struct_dataset& ds) {
    card_values v(cards, w, 2, rubble_words);
    v.get(ds.file);
    v.get(ds.path);
}

}  // namespace

// The set number picks one of four formulas for a and b from the rock diameter d, the porosity n
// and the viscosity nu. The diameter must be above 0 because all four divide by a power of it, and
// n must be above 0 because sets 1 and 2 do so with n. The card readers hold the constants they
// accept to these limits.
void forchheimer_coefs(int set, float d, float n, float nu, float& a, float& b) {
    switch (set) {
        case 1: {
            // a = 0.00333 d^-1.5 n^0.06, b = 0.194 d^-1.265 n^-1.14
            const float rs = 1.0f / std::sqrt(d);
            // The cube of d^-0.5 is d^-1.5, which saves one call of pow.
            a = 0.00333f * rs * rs * rs * std::pow(n, 0.06f);
            b = 0.194f * std::pow(d, -1.265f) * std::pow(n, -1.14f);
            break;
        }
        case 2:
            // a = 255 nu (1 - n) / (g n^3.7 d^2), b = 2 (1 - n) / (g n^3 d)
            a = 255.0f * nu * (1.0f - n) / (flow_grav * std::pow(n, 3.7f) * d * d);
            // With n = 0.4 and d = 0.5 this is 1.2 / (g * 0.064 * 0.5) = 37.5 / g. Both
            // coefficients of this set fall to 0 as n nears 1.
            b = 2.0f * (1.0f - n) / (flow_grav * n * n * n * d);
            break;
        case 3:
            // a = 360 nu / (g d^2), b = 1.06422 / d
            a = 360.0f * nu / (flow_grav * d * d);
            // This set does not use the porosity: d = 0.5 gives b = 2.12844 for any n.
            b = 1.06422f / d;
            break;
        case 4:
            // a = nu n / d, b = n^2 / d^0.5
            a = nu * n / d;
            // With n = 0.4 and d = 0.25 this is 0.16 / 0.5 = 0.32.
            b = n * n / std::sqrt(d);
            break;
        default:
            // For any other set number a and b keep the values the caller had in them, so the
            // caller needs a valid set or start values of its own.
            break;
    }
}

// "CULVERT" n, then per culvert id1 id2 t f w h i1 i2 L e1 x1 e2 x2 fd nm a1 a2.
void culvert_line_card(line_reader& cards, culvert& cv) {
    // The number of values depends on n, so the reader starts with a count of 1 and is told the
    // full count once n is known.
    card_values v(cards, "CULVERT", 1);
    int n = 0;
    v.get(n);
    // A count of 0 or less defines nothing and leaves culverts_made as it was, so another card can
    // still define the culverts.
    if (n < 1) return;
    v.check_count(n, "culverts");
    // Tested before make_culverts, which would overwrite the records of the earlier definition.
    if (cv.culverts_made) v.fail("  The culverts are already defined");
    make_culverts(cv, n);
    cv.where = "CULVERT, " + v.place();
    cv.cells_where = cv.where;
    // The count itself and 17 values per culvert, so 35 values for two culverts. The list may run
    // over several lines.
    v.expect(1 + 17L * n);
    for (int j = 1; j <= n; ++j) {
        v.get(cv.cv_cell(j, 1));
        v.get(cv.cv_cell(j, 2));
        check_culvert_ends(v, cv, j, "CULVERT");
        // This card gives the type and the flap gate as numbers, while the block gives them as
        // words.
        v.get(cv.cv_type(j));
        if (cv.cv_type(j) != 1 && cv.cv_type(j) != 2) {
            v.fail("  TYPE of culvert " + std::to_string(j) +
                   " must be 1 (circular) or 2 (box): " + std::to_string(cv.cv_type(j)));
        }
        v.get(cv.cv_flap(j));
        v.get(cv.cv_width(j));
        v.get(cv.cv_height(j));
        v.get(cv.cv_invert1(j));
        v.get(cv.cv_invert2(j));
        v.get(cv.cv_length(j));
        // From here the order differs from the block's cards: the losses come end by end, entry
        // and exit of end 1 and then of end 2, while ENTRY_HEAD_LOSSES and EXIT_HEAD_LOSSES each
        // give one kind for both ends.
        v.get(cv.cv_entry1(j));
        v.get(cv.cv_exit1(j));
        v.get(cv.cv_entry2(j));
        v.get(cv.cv_exit2(j));
        v.get(cv.cv_darcy(j));
        v.get(cv.cv_manning(j));
        v.get(cv.cv_angle1(j));
        v.get(cv.cv_angle2(j));
    }
    // The friction factors and head losses are held to the block's limits.
    constexpr float big = std::numeric_limits<float>::max();
    // The conversions wait until the whole list has been read. The angles come in degrees and are
    // kept in radians, so 90 becomes about 1.5708; each must be converted once only. The limits on
    // friction and losses are applied before check_culvert_values, which therefore tests the
    // limited values and not those on the card.
    for (int j = 1; j <= n; ++j) {
        cv.cv_radius(j) = 0.5f * cv.cv_width(j);
        cv.cv_angle1(j) *= deg2rad_f;
        cv.cv_angle2(j) *= deg2rad_f;
        for (float* f : {&cv.cv_darcy(j), &cv.cv_manning(j)})
            *f = card_clamp_real(cards, "CULVERT", *f, 0.001f, big);
        for (float* k : {&cv.cv_entry1(j), &cv.cv_exit1(j), &cv.cv_entry2(j), &cv.cv_exit2(j)})
            *k = card_clamp_real(cards, "CULVERT", *k, 0.0f, big);
        check_culvert_values(v, cv, j, "CULVERT");
    }
    // This card sets width and height separately, so it is here that a circular culvert with two
    // different values is refused.
    check_culverts(cv);
}

// Reads the block card by card through the function given to read_block, which answers for each
// word whether it was claimed, unknown or the end. NUMBER_CULVERTS must come first because it
// sizes the records; the other cards may follow in any order, and one given twice overwrites the
// earlier values. After each card the values known so far are checked against their ranges, and
// missing ones are looked for only after the block.
void culvert_cards(line_reader& cards, culvert& cv) {
    read_block(cards, culvert_max_lines, culvert_word_len, [&](const std::string& w) {
        // Taken anew for each card, as NUMBER_CULVERTS changes it while the block is being read.
        const int n = cv.nculvert;
        if (w == "NUMBER_CULVERTS") {
            card_values v(cards, w, 1, culvert_words);
            int m = 0;
            v.get(m);
            // A count of 0 passes here, unlike a negative one; the cards after it are then refused
            // by the test on n below.
            v.check_count(m, "culverts");
            if (cv.culverts_made) v.fail("  The culverts are already defined");
            make_culverts(cv, m);
            cv.where = "NUMBER_CULVERTS, " + v.place();
            return block_line::claimed;
        }
        if (w == "CULVERT_END" || w == "END") return block_line::end;
        // Words from index 14 on are not value cards of this block. WEIR_BEGIN, at index 17, is
        // therefore warned about as unknown, and END_PARAMETERS makes block_word_warning report
        // that the block was not ended.
        const auto it = std::find(culvert_words.begin(), culvert_words.begin() + 14, std::string_view(w));
        if (it == culvert_words.begin() + 14) {
            block_word_warning(cards, w, "CULVERT_BEGIN", false);
            return block_line::unknown;
        }
        // The reader is made before the tests that follow because their messages quote its line.
        card_values v(cards, w, n, culvert_words);
        need_culverts(v, cv, w);
        // After NUMBER_CULVERTS 0 the values would go nowhere without a word.
        if (n == 0)
            v.fail("  NUMBER_CULVERTS is 0: the block defines no culvert, and " + w +
                   " would be passed over; give the number of culverts");
        if (w == "CELLS") {
            v.expect(2L * n);
            for (int j = 1; j <= n; ++j) {
                v.get(cv.cv_cell(j, 1));
                v.get(cv.cv_cell(j, 2));
            }
            // The ends are checked in a second pass, once the cells of all culverts have been
            // read.
            for (int j = 1; j <= n; ++j) check_culvert_ends(v, cv, j, "CULVERT_BEGIN");
            cv.cells_where = "CULVERT_BEGIN CELLS, " + v.place();
        } else if (w == "TYPE" || w == "FLAP_GATE") {
            // A type word beginning "CIR" is a circular barrel, any other a
            // box; a flap word beginning "ON" is a flap gate, any other none.
            static constexpr card_word types[] = {{"CIRCULAR", 1, 3}, {"BOX", 2, 3}};
            static constexpr card_word flaps[] = {{"ON", 1, 2}, {"OFF", 0, 3}};
            for (int j = 1; j <= n; ++j) {
                std::string word;
                v.get(word);
                // An empty word leaves the type or flap gate as it stands, which is the default
                // unless an earlier card set it.
                if (word.empty()) continue;
                if (w == "TYPE")
                    cv.cv_type(j) = card_word_code_or(cards, w, word, types, {}, 2);
                else
                    cv.cv_flap(j) = card_word_code_or(cards, w, word, flaps, {}, 0);
            }
        } else if (w == "RADIUS") {
            // Radius and width are kept in step whichever card gives them, so a radius of 0.6
            // stores a width of 1.2. If both cards are given, the later one decides both values.
            for (int j = 1; j <= n; ++j) {
                v.get(cv.cv_radius(j));
                cv.cv_width(j) = 2.0f * cv.cv_radius(j);
            }
        } else if (w == "WIDTH") {
            for (int j = 1; j <= n; ++j) {
                v.get(cv.cv_width(j));
                cv.cv_radius(j) = 0.5f * cv.cv_width(j);
            }
        } else if (w == "HEIGHT" || w == "LENGTH") {
            vec1<float>& dst = w == "HEIGHT" ? cv.cv_height : cv.cv_length;
            for (int j = 1; j <= n; ++j) v.get(dst(j));
        } else if (w == "DARCY_FRICTION_FACTOR" || w == "MANNINGS_COEFFICIENT") {
            vec1<float>& dst = w == "DARCY_FRICTION_FACTOR" ? cv.cv_darcy : cv.cv_manning;
            for (int j = 1; j <= n; ++j) {
                v.get(dst(j));
                // The lower limit keeps a friction value of 0 out of the records.
                dst(j) = card_clamp_real(cards, w, dst(j), 0.001f, std::numeric_limits<float>::max());
            }
        } else if (w == "INVERT_ELEVATIONS") {
            v.expect(2L * n);
            read_pairs(v, n, cv.cv_invert1, cv.cv_invert2);
        } else if (w == "ENTRY_HEAD_LOSSES" || w == "EXIT_HEAD_LOSSES") {
            v.expect(2L * n);
            // End 1 goes to a and end 2 to b, so one pair of references serves both cards.
            vec1<float>& a = w == "ENTRY_HEAD_LOSSES" ? cv.cv_entry1 : cv.cv_exit1;
            vec1<float>& b = w == "ENTRY_HEAD_LOSSES" ? cv.cv_entry2 : cv.cv_exit2;
            read_pairs(v, n, a, b);
            for (int j = 1; j <= n; ++j) {
                a(j) = card_clamp_real(cards, w, a(j), 0.0f, std::numeric_limits<float>::max());
                b(j) = card_clamp_real(cards, w, b(j), 0.0f, std::numeric_limits<float>::max());
            }
        } else if (w == "OUTFLOW_ANGLES") {
            v.expect(2L * n);
            for (int j = 1; j <= n; ++j) {
                // The angles are read into locals so that only the card's own degrees are
                // converted, not radians stored by an earlier card. They start as NaN, which stays
                // NaN through the multiplication, so an angle left unread is still found by
                // check_culverts.
                float a1 = unset, a2 = unset;
                v.get(a1);
                v.get(a2);
                cv.cv_angle1(j) = a1 * deg2rad_f;
                cv.cv_angle2(j) = a2 * deg2rad_f;
            }
        }
        // RADIUS stands for the width it gives: twice the radius.
        for (int j = 1; j <= n; ++j)
            if (w == "RADIUS")
                v.check("CULVERT_BEGIN: RADIUS of culvert " + std::to_string(j), cv.cv_radius(j),
                        value_range{0.0f, 0.5f * opening_range.hi, true});
            else
                check_culvert_values(v, cv, j, "CULVERT_BEGIN");
        return block_line::claimed;
    });
    // Completeness can be judged only here, because any card of the block may still bring a
    // missing value.
    check_culverts(cv);
}

// "RUBBLE_MOUND" n c1..cn id1..idN, then per mound d p m.
void rubblemound_line_card(line_reader& cards, rubblemound& rm) {
    card_values v(cards, "RUBBLE_MOUND", 1);
    int n = 0;
    v.get(n);
    if (n < 1) return;
    v.check_count(n, "rubble mounds");
    // Either form of input excludes the other: nrubble is above 0 after an earlier RUBBLE_MOUND
    // card, and rm_on is 1 after a block.
    if (rm.nrubble > 0 || rm.rm_on == 1) v.fail("  The rubble mounds are already defined");
    const auto un = static_cast<std::size_t>(n);
    rm.nrubble = n;
    // The entries are running ends with a 0 in front, so mound j owns the entries rm_ncell[j-1] +
    // 1 to rm_ncell[j] of the cell list. Two mounds with the ends 3 and 5 own the entries 1 to 3
    // and 4 to 5.
    rm.rm_ncell.assign(un + 1, 0);
    for (vec1<float>* a : {&rm.rm_diam, &rm.rm_poros, &rm.rm_acoef, &rm.rm_bcoef, &rm.rm_method})
        a->assign(un, 0.0f);
    v.expect(1 + n);
    for (int j = 1; j <= n; ++j) {
        int c = 0;
        v.get(c);
        // The ends may not fall, and the leading 0 makes a negative first end fail as well. An end
        // equal to the one before it is accepted and gives a mound without cells.
        if (c < rm.rm_ncell[static_cast<std::size_t>(j) - 1]) {
            v.fail("  The cells of rubble mound " + std::to_string(j) +
                   " end before they begin: " + std::to_string(c));
        }
        v.check_count(c, "rubble-mound cells");
        rm.rm_ncell[static_cast<std::size_t>(j)] = c;
    }
    // The last running end is the length of the whole cell list.
    const int nc = rm.rm_ncell[un];
    rm.rm_cell.assign(static_cast<std::size_t>(nc), 0);
    // The count, n ends, nc cells and three values per mound: 1 + 2 + 5 + 6 = 14 for two mounds
    // with five cells.
    v.expect(1 + n + nc + 3L * n);
    for (int j = 1; j <= nc; ++j) v.get(rm.rm_cell(j));
    // A cell belongs to one mound, once: a second entry would give its
    // water the resistance twice.
    std::vector<std::pair<int, int>> seen;  // (cell, entry)
    for (int j = 1; j <= nc; ++j) seen.push_back({rm.rm_cell(j), j});
    // Sorting by cell puts equal cells side by side, so comparing neighbours finds every repeat.
    // The entry number kept with each cell leads back to its mound.
    std::sort(seen.begin(), seen.end());
    // Finds the first mound whose running end reaches the entry: with the ends 3 and 5, entry 4
    // passes mound 1 and stops at mound 2. The loop ends because no entry is above the last
    // running end.
    const auto mound_of = [&](int entry) {
        int m = 1;
        while (rm.rm_ncell[static_cast<std::size_t>(m)] < entry) ++m;
        return m;
    };
    for (std::size_t k = 1; k < seen.size(); ++k)
        if (seen[k].first == seen[k - 1].first) {
            v.fail("  RUBBLE_MOUND: cell " + std::to_string(seen[k].first) + " is listed twice (in mound " +
                   std::to_string(mound_of(seen[k - 1].second)) + " and in mound " +
                   std::to_string(mound_of(seen[k].second)) + "); a cell belongs to one mound once");
        }
    for (int j = 1; j <= nc; ++j)
        if (rm.rm_cell(j) < 1)
            v.fail("  RUBBLE_MOUND: cell " + std::to_string(j) +
                   " of the list must be a cell id of 1 or more: " + std::to_string(rm.rm_cell(j)));
    rm.cells_where = "RUBBLE_MOUND, " + v.place();
    for (int j = 1; j <= n; ++j) {
        v.get(rm.rm_diam(j));
        v.get(rm.rm_poros(j));
        v.get(rm.rm_method(j));
        // The method is stored as a float, but the numbers 1 to 4 are exact in it, so the equality
        // tests hold and a value such as 2.5 is refused.
        const float m = rm.rm_method(j);
        if (m != 1.0f && m != 2.0f && m != 3.0f && m != 4.0f) {
            v.fail("  The coefficient method of rubble mound " + std::to_string(j) +
                   " must be 1, 2, 3 or 4: " + std::to_string(m));
        }
        v.check("RUBBLE_MOUND: the rock diameter of rubble mound " + std::to_string(j), rm.rm_diam(j),
                rock_diameter_range);
        // Both bounds are excluded, since two of the coefficient formulas divide by a power of the
        // porosity. The negated form refuses NaN as well.
        if (!(rm.rm_poros(j) > 0.0f && rm.rm_poros(j) < 1.0f)) {
            v.fail("  The porosity of rubble mound " + std::to_string(j) +
                   " must lie between 0 and 1: " + std::to_string(rm.rm_poros(j)));
        }
    }
}

void rubblemound_cards(line_reader& cards, rubblemound& rm) {
    // The reader is made with a count of 0 and reads no values; it only gives the message its card
    // line.
    if (rm.nrubble > 0) {
        card_values v(cards, "RUBBLE_MOUND_BEGIN", 0);
        v.fail("  The rubble mounds are already defined by a RUBBLE_MOUND card");
    }
    // Set before any card of the block is read, so that even an empty block makes a later
    // RUBBLE_MOUND card fail.
    rm.rm_on = 1;
    rm.where = "RUBBLE_MOUND_BEGIN, line " + std::to_string(cards.line_number()) + " of " + cards.name();
    const block_end end = read_block(cards, rubble_max_lines, rubble_word_len, [&](const std::string& w) {
        if (w == "RUBBLE_MOUND_DATASET") {
            read_dataset(cards, w, rm.rm_mask_dset);
        } else if (w == "ROCK_DIAMETER_DATASET") {
            read_dataset(cards, w, rm.rm_diam_dset);
        } else if (w == "STRUCTURE_POROSITY_DATASET") {
            read_dataset(cards, w, rm.rm_poros_dset);
        } else if (w == "STRUCTURE_BASE_DEPTH_DATASET") {
            read_dataset(cards, w, rm.rm_basedep_dset);
        } else if (w == "FORCHHEIMER_COEFF_METHOD_DATASET") {
            read_dataset(cards, w, rm.rm_method_dset);
        } else if (w == "ROCK_DIAMETER_CONSTANT" || w == "STRUCTURE_POROSITY_CONSTANT" ||
                   w == "STRUCTURE_BASE_DEPTH_CONSTANT" || w == "FORCHHEIMER_COEFF_METHOD") {
            // The four constant cards differ only in their target and in the index k, and both
            // choices must name the cards in the same way. k selects the range test below and the
            // slot in const_card and const_place.
            float& dst = w == "ROCK_DIAMETER_CONSTANT"          ? rm.rm_diam_const
                         : w == "STRUCTURE_POROSITY_CONSTANT"   ? rm.rm_poros_const
                         : w == "STRUCTURE_BASE_DEPTH_CONSTANT" ? rm.rm_basedep_const
                                                                : rm.rm_method_const;
            const std::size_t k = w == "ROCK_DIAMETER_CONSTANT"          ? 0
                                  : w == "STRUCTURE_POROSITY_CONSTANT"   ? 1
                                  : w == "STRUCTURE_BASE_DEPTH_CONSTANT" ? 2
                                                                         : 3;
            card_values v(cards, w, 1, rubble_words);
            v.get(dst);
            // A constant above 0 is the property's value; 0 or less leaves
            // it to the dataset (checked at set-up, when all cards are in).
            if (dst > 0.0f) {
                if (k == 0) v.check(w, dst, rock_diameter_range);
                // The test for being above 0 has already been made, so only the upper bound is
                // left.
                if (k == 1 && !(dst < 1.0f))
                    v.fail("  " + w + " must lie between 0 and 1: " + free_number(dst));
                if (k == 2) v.check(w, dst, elevation_range);
            }
            // The card's text and place are kept for a constant of 0 or less too, so a later check
            // can still quote it.
            rm.const_card[k] = std::string(text_trimmed(v.card_line()));
            rm.const_place[k] = card_location(cards);
        } else if (w == "RUBBLE_MOUND_END" || w == "END") {
            return block_line::end;
        } else {
            block_word_warning(cards, w, "RUBBLE_MOUND_BEGIN", false);
            return block_line::unknown;
        }
        return block_line::claimed;
    });
    // Running out of lines does not undo the block: what was read stays, and only a warning is
    // given.
    if (end == block_end::end_of_file) block_eof_warning("RUBBLE_MOUND_BEGIN");
}

}  // namespace qel
