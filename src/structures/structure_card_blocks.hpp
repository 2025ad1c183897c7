#pragma once
// The card handlers of each kind of structure, called by struct_cards with
// the card file standing after the card's line.
#include "control/line_reader.hpp"
#include "structures/struct_state.hpp"

namespace qel {

// Tide gates and their schedules.
void tidegate_line_card(line_reader& cards, tidegate& tg);
void tidegate_schedule_line_card(line_reader& cards, tidegate& tg);
void tidegate_cards(line_reader& cards, tidegate& tg);

// Weirs.
void weir_line_card(line_reader& cards, weir& wr);
void weir_cards(line_reader& cards, weir& wr);

// Culverts.
void culvert_line_card(line_reader& cards, culvert& cv);
void culvert_cards(line_reader& cards, culvert& cv);

// Rubble mounds: the one-line card (its coefficients follow at
// initialisation, with the viscosity the run ends up with) and the block of
// datasets processed by struct_init.
void rubblemound_line_card(line_reader& cards, rubblemound& rm);
void rubblemound_cards(line_reader& cards, rubblemound& rm);

// The Forchheimer coefficients a (s/m) and b (s^2/m^2) of rock diameter d
// (m) and porosity n by formula set 1 to 4, with kinematic viscosity nu.
void forchheimer_coefs(int set, float d, float n, float nu, float& a, float& b);

// Opposite face code of an ORIENTATION 1..4.
inline int struct_face_opposite(int o) {
    return (o + 1) % 4 + 1;
}

}  // namespace qel
