#pragma once
// The meteorological module's defaults, cards and block readers.
//
// Cards name the wind source (curves, stations or gridded files), the
// pressure source (a curve or gridded files), the drag law and reference
// frame, and the precipitation and evaporation rates. Four blocks group
// the settings of one source:
//
//   WIND_CURVE_BEGIN ... WIND_CURVE_END           (15 lines)
//   OCEANWEATHER_BEGIN ... OCEANWEATHER_END       (4 lines)
//   WIND_PRESSURE_BEGIN ... WIND_PRESSURE_END     (4 lines)
//   MET_STATION_BEGIN ... MET_STATION_END         (20 lines, one station each)
//
// A block reads at most its line limit, the end line included; what lies
// beyond falls back to the card loop.
#include <string>
#include <string_view>

#include "forcing/met_state.hpp"
#include "grid/grid_geom.hpp"

namespace qel {

class line_reader;

// Start values: no wind, pressure or precipitation.
void wind_default(met_state& ms);

// Offered each card name of the card file; true when it is a
// meteorological card. `grid_file` is the default file of dataset values
// that name only a path, `flow_path` the folder of the card file.
bool wind_cards(std::string_view name, line_reader& cards, const std::string& grid_file,
                const std::string& flow_path, met_state& ms);
// As above with no default file and no folder (tests of plain cards).
bool wind_cards(std::string_view name, line_reader& cards, met_state& ms);

void wind_curve_block(line_reader& cards, const std::string& grid_file, const std::string& flow_path,
                      met_state& ms);
void ow_block(line_reader& cards, met_state& ms);
void windpres_block(line_reader& cards, met_state& ms, const std::string& flow_path = {});
void metsta_block(line_reader& cards, met_state& ms);

}  // namespace qel
