#pragma once
// The "Hydrodynamics" section of the settings summary: water properties,
// timing, wetting and drying, wave and roller mass flux, Coriolis,
// turbulence and the numerical methods, as in force after initialisation.
#include <string>
#include <vector>

#include "hydro/hydro_settings.hpp"
#include "numerics/der_settings.hpp"

namespace qel {

// What the section shows besides the hydrodynamic records.
struct hydro_summary_extras {
    int run_mode = 2;          // run_control::run_mode; wave lines from 3 on
    bool roller_flux = false;  // roller mass flux switch
    float avg_lat = 0.0f;      // average latitude of the grid (deg)
    int ncells = 0;            // active cells: the threads of a step follow from them
    bool debug_mode = false;   // the water-level and velocity limits act in debug mode only
};

// The lines of the section, in order.
std::vector<std::string> hydro_summary_lines(const hydro_params& hp, const flow_ctrl& fc,
                                             const der_settings& der, const hydro_summary_extras& extras);

// Writes those lines to the console and the diagnostic log.
void hydro_print(const hydro_params& hp, const flow_ctrl& fc, const der_settings& der,
                 const hydro_summary_extras& extras);

}  // namespace qel
