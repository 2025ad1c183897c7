#pragma once
// The boundary module's defaults, cards, initialisation and summary.
//
// Cards claimed (exact names, case-sensitive):
//   BOUNDARY_VELOCITY_DAMPING / VELOCITY_DAMPING  velocity damping, 0..100
//   BOUNDARY_BEGIN ... BOUNDARY_END               one boundary block
//   QDRIVER_CELLSTRING, TIDAL_CELLSTRING, HARMONIC_CELLSTRING,
//   HDRIVER_CELLSTRING, MULTI_HDRIVER_CELLSTRING, MULTI_VDRIVER_CELLSTRING
//   (MULTI_HVDRIVER_CELLSTRING), CROSS-SHORE_CELLSTRING (CROSS_SHORE_...)
//                                                 older one-line boundaries
//   TIDAL_CONSTITUENTS_BEGIN, HARMONIC_BEGIN (HARMONICS_BEGIN,
//   HARMONIC_COMPONENTS_BEGIN)                    older constituent blocks,
//                                                 paired with the tidal or
//                                                 harmonic cell string before
//                                                 or after them
//   TIDAL_CORRECTIONS ON|OFF                      nodal corrections of the
//                                                 last tidal boundary
//   the end cards of the older blocks             claimed, nothing done
//
// Values that depend on other modules' cards (the start year of the tidal
// table, parent start offsets, directions turned into the grid frame) are
// resolved once all cards are read, so that the order of the cards does not
// change them.
#include <string_view>
#include <vector>

#include "boundary/bnd_state.hpp"
#include "grid/grid_geom.hpp"
#include "grid/mesh_reader.hpp"

namespace qel {

class line_reader;
struct run_control;
struct flow_ctrl;

// Start values: no boundaries, no damping, both older-card flags off.
void bnd_default(bnd_state& bs);

// Offered each card name of the card file; true when it is a boundary card.
bool bnd_cards(std::string_view name, line_reader& cards, const run_control& rc, bnd_state& bs);

// The values the cards left to the end of the card file: nodal factors and
// equilibrium arguments for the start year (a warning when the year has no
// row of the table), parent start day and hours after the run start, inflow
// and incident directions and water-level gradients in the grid frame.
void bnd_cards_resolve(int start_year, double start_jday, float grid_angle, bnd_state& bs);

// Sets up the boundary records once the cards and the grid are read: the
// strings' cells and faces (nodestr: the mesh's node strings), the forcing
// series in model units and smoothed, the per-cell arrays, and last the
// open-boundary ghost lists and closed-boundary faces.
void bnd_init(const grid_geom& g, const std::vector<node_str>& nodestr, const flow_ctrl& fc, bnd_state& bs);

// Once the run's start and end are known (a hot start may move the start):
// one warning for each boundary series (discharge, water level, velocity)
// that starts after the start or ends before the end, naming its file, the
// boundary, and the times of both:
//   "Boundary series does not cover the run: <file>"
//   "  Water level of boundary <n>"
//   "  Series (hrs): <first> to <last>, run (hrs): <start> to <end>"
//   "  Before its first time its first value is held, after its last time its last value"
// The solutions of the parent simulations are read for their first and last
// times: one that ends before the run's end stops the run here ("The parent
// solution ends before the run: <file>", with both times), one that starts
// after the run's start gets the warning above, whose last line is then
// "  Before its first time its first value is held".
void bnd_series_coverage(const bnd_state& bs, float start_hrs, float end_hrs);

// Writes the boundary block of the settings summary to the console and the
// diagnostic log, in the card units and the card frame.
void bnd_summary(const bnd_state& bs, const grid_geom& g);

}  // namespace qel
