#pragma once
// The hydrodynamic module's card routine: water properties, wetting and
// drying, time, turbulence, wave and roller mass flux, schemes and solver
// controls.
#include <string_view>

#include "control/run_control.hpp"
#include "hydro/hydro_settings.hpp"

namespace qel {

class line_reader;

// Offered each card name of the card file (the card line was the last one
// read from `cards`); true when it is a hydrodynamic card, whose value is
// then read from that line again and stored in hp, fc, rc (PARAMS_FILE), the
// roller switch (ROLLER_MASS_FLUX and aliases) or make_flow_1d (MAKE_FLOW_1D).
//
// Values: a real with an optional unit word (HYDRO_TIMESTEP 30 sec,
// DURATION_RAMP 1 days), an ON/OFF word, a date, or one free-form value after
// the card name (a real, an integer, a word or a file name). Text options are
// matched exactly; an option matching no keyword changes nothing.
//
// Fatal ("Invalid Card Specification: " with the card line and its place in
// the file): a missing value, a value that cannot be read as its type, a
// velocity relaxation outside (0, 1], an outer iteration limit below 1,
// a value outside the range its physics allows (WATER_DENSITY and
// DRYING_DEPTH above 0, MIN_DEPTH at least 0, temperatures, time step and
// duration finite, DURATION_RUN above 0, STARTING_JDATE_HOUR 0 to 23, a day
// of the year within its year). The iteration cards are kept to at most
// 1000 with a warning; NUM_THREADS below 1 runs on one thread, with a
// warning.
// A time step below 1e-6 s ends the run with "Invalid time step: ".
bool hydro_cards(std::string_view name, line_reader& cards, hydro_params& hp, flow_ctrl& fc, run_control& rc,
                 bool& roller_flux, int& make_flow_1d);

// After the card file is read: a flow run needs a time step and a positive
// duration, the step no longer than the run and the number of steps within
// what the step counter holds. Fatal otherwise, naming the card and the
// card file.
void hydro_check_run_time(const flow_ctrl& fc, const std::string& card_file);

}  // namespace qel
