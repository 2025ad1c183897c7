#pragma once
// The boundary block of the settings summary, line by line: every record of
// the ten kinds with its values converted back to the units and directions
// of the cards.
#include <string>
#include <vector>

#include "boundary/bnd_state.hpp"

namespace qel {

// The lines bnd_summary writes (once to the console, once to the log).
// grid_angle: the grid's angle in degrees.
std::vector<std::string> bnd_summary_lines(const bnd_state& bs, float grid_angle);

// Compass direction (degrees from north, clockwise) of a direction a in
// degrees in the grid frame: 90 - grid_angle - a, brought once into 0..360.
float bnd_compass(float a, float grid_angle);

}  // namespace qel
