#pragma once
// The water balance of the implicit flow step: the volumes of one step
// (change of storage, net outflow, precipitation and evaporation) summed
// over the active cells, the running totals of the run, and the six report
// lines written after every completed step when the balance is switched on.
#include <array>
#include <string>

#include "boundary/bnd_state.hpp"
#include "forcing/met_state.hpp"
#include "grid/grid_geom.hpp"
#include "hydro/flow_state.hpp"
#include "hydro/hydro_settings.hpp"

namespace qel {

// Running totals in hydro_params::wb_totals, by position.
enum wb_total_index : int {
    wb_storage = 0,        // change of storage (m^3)
    wb_outflow_bnd = 1,    // net outflow through the open boundaries (m^3)
    wb_outflow_cells = 2,  // net outflow summed over the faces of all active cells (m^3)
    wb_precip = 3,         // precipitation (m^3, positive)
    wb_evap = 4,           // evaporation (m^3, negative when water evaporates)
};

// Volumes of one step (m^3).
struct wb_step {
    float storage = 0.0f;        // S
    float outflow_bnd = 0.0f;    // Qb
    float outflow_cells = 0.0f;  // Qc
    float precip = 0.0f;         // P
    float evap = 0.0f;           // Ev
};

// The step's volumes: storage from h, h1 (and h2 with the three-level
// weights when fc.time_levels is 2), outflow dtime * sum of the face fluxes
// over the active cells and over the open-boundary faces, precipitation and
// evaporation (with ramp) when met.precip_on.
wb_step wb_step_sums(const grid_geom& g, const flow_ctrl& fc, const flow_state& fs, const bnd_state& bs,
                     const met_state& met);

// Adds the step to the totals of hp (and the largest |storage| reached) and
// returns the six report lines.
std::array<std::string, 6> wb_accumulate(hydro_params& hp, const wb_step& s, bool precip_on);

// The whole report after a completed step: wb_step_sums, wb_accumulate, and
// a blank line with the six lines through diag_message.
void flow_mass_balance(const grid_geom& g, const flow_ctrl& fc, const flow_state& fs, const bnd_state& bs,
                       const met_state& met, hydro_params& hp);

}  // namespace qel
