#pragma once
// The values each wave option may take. A switch outside its list, a
// coefficient below 0 or not a number, a count of observation cells past the
// lists' room: each has no meaning in the model, and a run that took it would
// compute something no option asks for (a solver that is none of the three,
// no output at all, heights grown by a negative diffraction), so the run
// ends naming the option, its value and where it was given.
#include "wave/wave_options.hpp"

namespace qel {

// Ends the run when an option of `o` holds a value outside its list or range.
// Called once the options file and "std.dat" have been read.
void wave_option_values_check(const wave_options& o);

// The number of observation cells |kout| of a kout just read; a count past
// wave_list_max (or a kout whose magnitude is no int, -2147483648) ends the
// run naming the option's place.
int wave_observation_count(const wave_options& o);

}  // namespace qel
