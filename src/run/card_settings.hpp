#pragma once
// Which cards set one setting, for the card loop's check of cards given
// twice.
//
// A card file gives each setting once. The card loop names in a warning a
// card given again, under the same name or another name of the same card
// (DURATION_RUN, SIMULATION_DURATION), and two cards that set one setting
// (MANNINGS_N_CONSTANT and BOTTOM_FRICTION_COEF_CONSTANT both set the bottom
// friction); for every card alike the last one is used. Cards each of whose
// lines adds something (a boundary string, a block, a save point, a
// structure) and cards that set nothing are not checked.
#include <string>
#include <string_view>
#include <vector>

namespace qel {

// The settings `card` sets: the card itself, by the first of its names
// ("DURATION_RUN" for SIMULATION_DURATION), then every shared setting it is
// one of ("the start date" for STARTING_DATE_TIME and STARTING_JDATE). A
// shared setting is a text that begins with a lower-case letter; a card's
// own setting is its name. Empty for a card the check passes over.
std::vector<std::string> card_settings(std::string_view card);

// True for a card each line of which adds something rather than sets a
// value, or that sets nothing: the check passes over it.
bool card_may_repeat(std::string_view card);

// The names of each card that has more than one, the name the reference
// lists it by first.
std::vector<std::vector<std::string_view>> card_name_groups();

}  // namespace qel
