#pragma once
// The card loop of the flow set-up: the flow card file is read line by
// line and each card name is offered to the card routines of the modules,
// in one fixed order, until one of them claims it.
//
// Card file rules:
// - the card name is the first free-form token of a line, cut to 37
//   characters and matched exactly (letter case matters);
// - empty lines are skipped; a name beginning with "!" or "#" is a comment;
// - "END_PARAMETERS" ends the cards: nothing after it is read, and the
//   first card line after it is named in a warning ("Cards after
//   END_PARAMETERS are not read", with the line of END_PARAMETERS and that
//   card line);
// - the whole file is read, however long it is;
// - a card routine reads its own values from the card line (and may read
//   a block of further lines); the loop goes on after the last line read;
// - text a card's readers leave at the end of its line (and of the block
//   lines read by the shared readers) is named in a warning, a comment
//   (a word beginning with "!" or "#") aside: card_line_rest_warning;
// - a card given twice, or two cards that set one setting
//   (card_settings.hpp), are named in a warning with both lines; the last
//   one is used:
//     "<card> is given twice" (or "<card> and <card> are one card, given
//     twice", "<card> and <card> both set <setting>")
//     "  Line <a> of <card file>: <card line>"
//     "  Line <b> of <card file>: <card line>"
//     "  Using the last: <card line b>"
// - a name that no routine claims is reported as "<name> not found" on the
//   console and in the diagnostic log, and the run goes on.
#include <span>
#include <string>
#include <string_view>

#include "run/model.hpp"

namespace qel {

class line_reader;

// A module's card routine as the loop calls it: the card name and the card
// file (its last line read is the card line); true when the card was the
// module's.
using card_routine = bool (*)(std::string_view name, line_reader& cards, model& m);

struct card_module {
    std::string_view module;  // the module, for listings and tests
    card_routine cards;
};

// The chain of the flow model's card routines, in the order they are
// offered each card: steering, grid, hydrodynamics, boundaries, structures,
// friction, hot start, sediment, salinity, meteorological forcing, roller,
// output, debug, gradient scheme, statistics.
std::span<const card_module> flow_card_chain();

// Longest card name: a longer first token is cut to this length.
inline constexpr std::size_t card_name_length = 37;

// The card name of a card-file line: its first free-form token cut to
// card_name_length; empty for a line without a token.
std::string card_name_of(std::string_view line);

// Reads the version card "QEL_VERSION <number>" among the cards of the card
// file (before END_PARAMETERS; of several, the last counts, as for every
// card) and stores its value in rc.input_version; without one
// input_version is left as it is. A version card without a readable number
// ends the run naming the line.
void card_version_scan(const std::string& card_file, run_control& rc);

// Runs the card loop over card_file with the given chain. Returns the
// number of cards that no routine claimed.
int card_loop(const std::string& card_file, std::span<const card_module> chain, model& m);

}  // namespace qel
