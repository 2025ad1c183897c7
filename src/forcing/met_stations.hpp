#pragma once
// Meteorological stations: a wind series at each of a few points, spread
// over the cells by normalised inverse-distance weights.
//
// Yearly station text files are named folder + station + "h" + year +
// ".txt": two header lines, then one record a line: year month day hour
// minute, direction (999 missing), speed (99 missing) and six further values.
#include <string>

#include "forcing/met_curves.hpp"
#include "forcing/met_state.hpp"
#include "grid/grid_geom.hpp"

namespace qel {

// Cells closer than this to a station (m) take that station's wind alone.
inline constexpr float metsta_coincident = 1.0e-3f;

// Cells from which the per-cell loops run on a thread team.

// The records of one station between days t0 and t1 (days since
// 1899-12-30), with one record before t0 (at time 0) and one after t1 when
// present: times in hours from t0, speeds and directions. Every yearly
// file of the period is read whole; a line that cannot be read ends its file.
void metsta_file_read(const std::string& name, const std::string& folder, double t0, double t1, int& nrec,
                      vec1<float>& t, vec1<float>& speed, vec1<float>& dir);

// Checks that every station has a place of the stations' projection:
// latitude and longitude when it is geographic, COORDINATES otherwise. A
// station without one ends the run; a place given the other way is named
// as not used.
void metsta_places(const met_state& ms);

// Reads every station's series, places the stations in grid coordinates,
// turns the series into wind components at 10 m and computes the weights.
void metsta_init(const grid_geom& g, const met_clock& clk, const std::string& flow_path, met_state& ms);

// Station winds at the current time, ramped, and the per-cell wind and, in
// the Eulerian frame, the per-cell kinematic stress.
void metsta_eval(const grid_geom& g, const met_clock& clk, met_state& ms);

// Normalised inverse-distance weights of the stations at the active cells
// (station k, cell i); a cell within metsta_coincident of a station takes
// that station alone.
void metsta_weights(const grid_geom& g, met_state& ms);

}  // namespace qel
