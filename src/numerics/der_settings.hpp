#pragma once
// Settings of the spatial-derivative module: the gradient scheme, the
// inverse-distance power of the least-squares scheme and the slope limiter,
// with their defaults and the gradient-scheme cards of the flow card file.
#include <array>
#include <string_view>

#include "control/card_place.hpp"

namespace qel {

class line_reader;

// Gradient schemes, by the value of der_scheme.
enum der_scheme_id : int {
    der_cbgg = 1,     // cell-based Green-Gauss
    der_cbggcr = 2,   // Green-Gauss with cell reconstruction (default)
    der_cbggfr = 3,   // Green-Gauss with face reconstruction (no coefficients)
    der_cbgglr = 4,   // linear Green-Gauss (no coefficients)
    der_nbgg = 5,     // node-based Green-Gauss (no coefficients)
    der_cbwlsfs = 6,  // weighted least squares
    der_cbwlsns = 7,  // extended least squares (no coefficients)
    der_cbfd = 8,     // finite differences
};

// Slope limiters, by the value of slope_limiter.
enum slope_limiter_id : int {
    limiter_none = 0,
    limiter_minmod = 1,
    limiter_vanleer = 2,
    limiter_vanalbada = 3,
    limiter_muscl = 4,
    limiter_bj = 5,
    limiter_bjv = 6,
    limiter_lcd = 7,
    limiter_lcdv = 8,
};

// Names of the slope limiters, indexed by slope_limiter from 0.
inline constexpr std::array<std::string_view, 9> slope_limiter_names = {
    "NONE", "MINMOD", "VAN_LEER", "VAN_ALBADA", "MUSCL", "BJ", "BJV", "LCD", "LCDV"};

struct der_settings {
    int der_scheme = der_cbggcr;  // 1..8, see der_scheme_id
    int idw_power = 1;            // inverse-distance power 0..2 of the least squares
    int slope_limiter = limiter_none;
    // The lines of SPATIAL_DERIVATIVE_METHOD (or an alias) and SLOPE_LIMITER,
    // for the messages of the set-up, which knows the grid.
    card_place scheme_card, limiter_card;
};

// True for the schemes whose coefficients can be built (1, 2, 6 and 8).
bool der_scheme_has_builder(int scheme);

// Scheme 2, 1, 1, ...: the defaults.
void der_default(der_settings& s);

// Offered the card name (first word) of the line just read from `cards`.
// Returns true and reads the value from that line when the name is one of
// the gradient-scheme cards (SPATIAL_DERIVATIVE_METHOD and its aliases,
// INVERSE_DISTANCE_POWER, SLOPE_LIMITER); returns false otherwise.
// An unknown scheme word, or a card without a readable value, ends the run
// naming the card line and the file. A scheme that the cards know but for
// which no gradient coefficients exist (CBGGFR, CBGGLR, NBGG, CBWLSNS) is
// replaced by the default scheme with a warning. An unknown limiter word is
// ignored; the power is clamped to 0..2.
bool der_cards(std::string_view name, const line_reader& cards, der_settings& s);

}  // namespace qel
