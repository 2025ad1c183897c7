#pragma once
// Readers of the projection blocks of a card file. A begin card
// (HORIZONTAL_PROJECTION_BEGIN / HORIZ_PROJ_BEGIN, VERTICAL_PROJECTION_BEGIN /
// VERT_PROJ_BEGIN) is followed by keyword lines up to an end card:
//
//   HORIZONTAL_PROJECTION_BEGIN
//     DATUM   NAD83
//     SYSTEM  STATE_PLANE
//     ZONE    3301
//     UNITS   FEET
//   HORIZONTAL_PROJECTION_END
//
// The card routine that met the begin card calls the reader with the card
// file; the reader reads the lines after it and fills the record. A block
// reads at most proj_block_max_lines lines (comments and value lines
// included); whatever follows is left to the caller's card loop, so an end
// card beyond the limit reaches the caller as an ordinary card. A card that
// is not one of the block's, or the end of the file, before the end card
// ends the run ("Projection block not ended: ... is missing", with the line):
// the block's end card is missing, and the cards after it would be lost.
// Fields not named in the block keep their values.
#include "grid/proj_record.hpp"

namespace qel {

class line_reader;

inline constexpr int proj_block_max_lines = 10;

// Horizontal block: datum, coordinate system, zone and units. Fatal: a
// datum (its first five characters count), system or units value not in its
// table (naming the value, the names it takes and the line), a horizontal
// begin card inside the block, a zone that is not an integer, and a
// state-plane system without a zone when the block ends.
void horiz_proj_block(line_reader& cards, proj_record& rec);

// Vertical block: datum, units and offset. Fatal: a datum or units value not
// in its table ("Invalid Input Vertical Coordinate Datum: " / "... Units: "
// and the value, then the names it takes and the line), an offset that is
// not a number, a vertical begin card inside the block.
void vert_proj_block(line_reader& cards, proj_record& rec);

// The same readers under the names the other subsystems call them by (parent
// simulations, tidal databases, wind and station inputs).
inline void horiz_proj_block2(line_reader& cards, proj_record& rec) {
    horiz_proj_block(cards, rec);
}
inline void vert_proj_block2(line_reader& cards, proj_record& rec) {
    vert_proj_block(cards, rec);
}

}  // namespace qel
