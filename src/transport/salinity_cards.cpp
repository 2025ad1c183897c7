/*
 * Turns the salinity cards into the fields of sal_params, sets a few fields of other modules on
 * the way, and formats the summary of the result. The card loop offers a name to sal_cards, which
 * reads and checks the value from the same reader, or returns false without touching the reader
 * when the name is not its own. A boundary block is the exception to one card, one line:
 * block_lines moves the reader on itself, so the card loop resumes behind the block. sal_default
 * must run before the first card, since it discards whatever the cards have stored.
 */
#include "transport/salinity_cards.hpp"

#include <string>

#include "control/card_no_unit.hpp"
#include "control/card_place.hpp"
#include "control/card_readers.hpp"
#include "control/fixed_format.hpp"
#include "control/free_reader.hpp"
#include "control/input_guard.hpp"
#include "control/line_reader.hpp"
#include "control/messages.hpp"
#include "control/text_utils.hpp"
#include "hydro/hydro_settings.hpp"
#include "io/output_cards.hpp"

namespace qel {

namespace {

constexpr int block_line_limit = 10;  // lines of a salinity boundary block, comments counted
constexpr int sal_time_lists = 4;

// First word of a line, cut to the 32 characters of a block card.
std::string first_word(const std::string& line) {
    free_reader r(line);
    std::string w;
    // When no word can be read the result is empty; block_lines passes over such a line without a
    // message, though it still counts towards the limit.
    if (r.read(w) != read_status::ok) return {};
    if (w.size() > 32) w.resize(32);
    return w;
}

// The card line read again as the card name and one text value; a value
// that is missing ends the run naming the line.
std::string card_text_value(line_reader& cards) {
    std::string v = card_line_value<std::string>(cards, "a name");
    if (v.empty()) {
        const std::string line = cards.line();
        card_value_error(cards, line, "  Missing Card Value");
    }
    return v;
}

// The lines of a salinity boundary block after its begin card. Of each line
// only the first word counts; the block ends at an end card, at the end of
// the file or after 10 lines, after which the card loop reads on.
int block_lines(line_reader& cards, const sal_card_env& env, float& value, std::string& file,
                std::string& path) {
    int kind = 0;
    // Taken before the first next(), while the reader still stands on the begin card; it is kept
    // to name the block when an unknown card turns up.
    const std::string block = block_begin_word(cards, "SALINITY_BOUNDARY_BEGIN");
    for (int n = 1; n <= block_line_limit; ++n) {
        bool more = false;
        try {
            more = cards.next();
        } catch (const std::exception&) {
            // A reader that throws is treated like the end of the file: the block ends and keeps
            // what it has read so far.
            more = false;
        }
        if (!more) break;
        const std::string& line = cards.line();
        // The skipped line has already used up a turn of the loop: three comment lines leave seven
        // for cards.
        if (!line.empty() && (line[0] == '!' || line[0] == '#')) continue;
        const std::string w = first_word(line);
        if (w == "SALINITY_CURVE") {
            card_read_dataset(cards, env.mp_file, env.flow_path, file, path);
            kind = 2;
        } else if (w == "SALINITY_CONSTANT") {
            value = card_line_value<float>(cards, "a real number");
            // The last of the two cards decides the kind. A curve followed by a constant returns
            // 1, yet file and path keep what the curve card gave.
            kind = 1;
        } else if (w == "SALINITY_BOUNDARY_END" || w == "SALT_BOUNDARY_END" || w == "END" ||
                   w == "SALINITY_END" || w == "SALT_END" || w == "SAL_END") {
            break;
        } else if (!w.empty() && w[0] != '!' && w[0] != '#') {
            // Only a word that is neither empty nor the start of an indented comment gets here;
            // the test on line[0] sees comment signs in the first column alone.
            block_card_unknown(cards, w, block);
        }
    }
    return kind;
}

void warn_unused(const line_reader& cards, std::string_view card) {
    diag_warning(std::string(card) + " is not used: salinity boundaries take their series",
                 "  from the boundary strings' own files (\"Sal_Times\", \"Salinity\")",
                 card_location(cards));
}

}  // namespace

// Assigns a whole new record, so boundary records, cellstring names and file names go as well as
// the numbers.
void sal_default(sal_params& sp) {
    sp = sal_params{};
}

void sal_bnd_grow(sal_params& sp) {
    vec1<sal_bnd> grown(static_cast<std::size_t>(sp.nsalbnd + 1));
    // nsalbnd can exceed the number of records, because SALINITY_CELLSTRING raises the count
    // without adding one; the size test keeps the loop inside the old array. After two such cards
    // and no block, nothing is moved, the new array has 3 entries and the new record is number 3.
    for (int b = 1; b <= sp.nsalbnd && static_cast<std::size_t>(b) <= sp.salbnd.size(); ++b)
        grown(b) = std::move(sp.salbnd(b));
    sp.salbnd = std::move(grown);
    ++sp.nsalbnd;
}

int sal_bnd_block_read(line_reader& cards, const sal_card_env& env, float& value, std::string& file,
                       std::string& path) {
    return block_lines(cards, env, value, file, path);
}

bool sal_cards(std::string_view name, line_reader& cards, const sal_card_env& env, sal_params& sp) {
    if (name == "CALC_SALINITY") {
        card_read_onoff(cards, sp.calc_sal);
    } else if (name == "WATER_SALINITY") {
        card_read_real(cards, "ppt", "ppt", sp.sal_ic_value);
        // No water holds less than no salt; the density formulas take none.
        card_check_range(cards, name, sp.sal_ic_value, card_range::at_least(0.0));
        // Copied here and not linked: WATER_SALINITY 30 followed by SALINITY_IC 10 leaves salw at
        // 30 and sal_ic_value at 10.
        env.hydro.salw = sp.sal_ic_value;
        env.hydro.salinity_card = card_place_of(cards, name);
    } else if (name == "SALINITY_IC_CONSTANT" || name == "SALINITY_IC") {
        card_read_real(cards, "ppt", "ppt", sp.sal_ic_value);
        card_check_range(cards, name, sp.sal_ic_value, card_range::at_least(0.0));
        sp.sal_ic_type = sal_ic_constant;
    } else if (name == "SALINITY_IC_DATASET") {
        card_read_dataset(cards, env.grid_file, env.flow_path, sp.sal_ic_file, sp.sal_ic_path);
        sp.sal_ic_type = sal_ic_dataset;
    } else if (name == "SALINITY_IC_ASCII" || name == "SALINITY_IC_SCATTERSET") {
        sp.sal_scat_file = card_text_value(cards);
        input_guard_add(sp.sal_scat_file, "file of the " + std::string(name) + " card");
        sp.sal_ic_type = sal_ic_scatter;
    } else if (name == "SALINITY_MAX_ITERATIONS" || name == "SALINITY_MAX_ITER") {
        const int n = card_line_value<int>(cards, "an integer");
        card_check_range(cards, name, n, card_range::at_least(1.0));
        card_refuse_unit_word(cards);
        sp.sal_maxit = card_clamp_count(cards, name, n, 1, card_iterations_limit);
    } else if (name == "SALINITY_SCHMIDT_NUMBER") {
        // The salt diffusivity is the eddy viscosity divided by this number.
        sp.sal_schmidt = card_line_value<float>(cards, "a real number");
        // Zero is refused here, unlike for the salinities, because the number is a divisor.
        card_check_range(cards, name, sp.sal_schmidt, card_range::positive());
        card_refuse_unit_word(cards);
    } else if (name == "SALT_OUT_TIMES_LIST") {
        const int k = card_line_value<int>(cards, "an integer");
        // The list number indexes the output module's four time lists.
        if (k < 0 || k > sal_time_lists) {
            const std::string line = cards.line();
            card_value_error(cards, line, "  The output time list must be 0 (none) or 1 to 4");
        }
        env.output.group(og_salt).list_index = k;
    } else if (name == "SALINITY_CELLSTRING") {
        const std::string line = reread_card_line(cards);
        free_reader r(line);
        std::string card, word, file;
        r.read(card, word, file);
        card_line_read(cards, r);
        // The name is the second word after the card, so a line with just one word leaves file
        // empty and is refused.
        if (r.status() == read_status::bad_data || file.empty())
            card_value_error(cards, line, "  Missing Card Value");
        if (file.size() > 200) file.resize(200);
        ++sp.nsalbnd;
        sp.sal_cellstrings.push_back(file);
        warn_unused(cards, "SALINITY_CELLSTRING");
    } else if (name == "SALINITY_BOUNDARY_BEGIN") {
        sal_bnd_grow(sp);
        warn_unused(cards, "SALINITY_BOUNDARY_BEGIN");
        // Taken after sal_bnd_grow, which replaces the array and would leave an earlier reference
        // dangling; the raised nsalbnd is the index of the new record.
        sal_bnd& b = sp.salbnd(sp.nsalbnd);
        // The returned kind is dropped; the record itself holds the value or the file and path.
        block_lines(cards, env, b.salval, b.salfile, b.salpath);
    } else {
        return false;
    }
    return true;
}

// The list starts with an empty line as a spacer. With salinity off one more line follows; with it
// on and the default settings there are four in all, showing 35.000 and 30.
std::vector<std::string> sal_print_lines(const sal_params& sp) {
    std::vector<std::string> out{""};
    if (!sp.calc_sal) {
        out.emplace_back("Salinity Transport:             OFF");
        return out;
    }
    out.emplace_back("Salinity Transport:             ON");
    if (sp.sal_ic_type == sal_ic_constant) {
        out.push_back(std::string("  Initial Salinity:     ") + " " + format_f(sp.sal_ic_value, 13, 3));
    } else if (sp.sal_ic_type == sal_ic_dataset) {
        out.push_back(std::string("  Initial Condition File:      ") + " " +
                      std::string(text_trimmed(sp.sal_ic_file)));
        out.push_back(std::string("  Initial Condition Dataset:   ") + " " +
                      std::string(text_trimmed(sp.sal_ic_path)));
    } else {
        out.push_back(std::string("  Initial Condition Scatter:   ") + " " +
                      std::string(text_trimmed(sp.sal_scat_file)));
    }
    out.push_back(std::string("  Salinity Max Iterations:     ") + " " + format_i_grow(sp.sal_maxit, 3));
    return out;
}

void sal_print(const sal_params& sp) {
    diag_print_lines(sal_print_lines(sp));
}

}  // namespace qel
