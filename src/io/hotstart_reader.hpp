#pragma once
// Reading the initial condition of a hot-started run. A model-data file
// (extension "h5") is read through a temporary copy beside it: a hot-start
// file, or any model-data file holding some of its datasets under
// "Datasets/" (water level, pressure, velocity, wet/dry states, face
// fluxes, bed depth, sediment concentrations, thickness and fractions,
// salinity). Any other file is an ASCII dataset file, from which a water
// level and a current velocity are taken. Every dataset is optional; what is
// missing keeps its initial value (or is set as the messages say) and
// hotstart_init derives the rest. The flags of hotstart_ctl tell what was
// read; ic_time is the time stamp of the file's water level or velocity.
//
// The last output time of an earlier run is read from the run's solution
// file (the water-level group's file) so that output is not repeated.
#include <string>

#include "io/hotstart_cards.hpp"
#include "io/hotstart_writer.hpp"

namespace qel {

// Where the solution file of the run lies.
struct hotstart_solution {
    std::string file;       // model-data file of the water-level output group
    std::string sim_label;  // top group of its dataset paths
};

void read_initial_cond(hotstart_ctl& hs, hotstart_fields& f, const hotstart_solution& sol);
void read_hotstart_kolf(hotstart_ctl& hs, hotstart_fields& f, const hotstart_solution& sol);
void read_ic_ascii(hotstart_ctl& hs, hotstart_fields& f);

// The last time of "<label>/Water_Elevation" (else "<label>/Current_Velocity")
// in the solution file, or -1 when the file, the group or its times are
// missing.
float read_last_out_time(const hotstart_solution& sol);

// The name "temp.<process id>.h5" in `folder` (or "temp.<process id>-1.h5",
// ... where that one is taken) that the initial-condition file is copied
// to before it is read, made new by the run (temp_file_made); the copies
// left by runs stopped meanwhile go first.
std::string hotstart_temp_name(const std::string& folder);

}  // namespace qel
