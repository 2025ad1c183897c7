#pragma once
// The water balance of the implicit flow step: the volumes of one step
// (change of storage, net outflow, precipitation and evaporation) summed
// over the active cells, the running totals of the run, and the six report
// lines written after every completed step when the balance is switched on.
#include <array>
#include <span>
#include <string>
#include <vector>

#include "boundary/bnd_state.hpp"
#include "forcing/met_state.hpp"
#include "grid/grid_geom.hpp"
#include "hydro/flow_state.hpp"
#include "hydro/hydro_settings.hpp"

namespace qel {

// Running totals in flow_state::wb_totals, by position.
enum wb_total_index : int {
    wb_storage = 0,        // change of storage (m^3)
    wb_outflow_bnd = 1,    // net outflow through the open boundaries (m^3)
    wb_outflow_cells = 2,  // net outflow summed over the faces of all active cells (m^3)
    wb_precip = 3,         // precipitation (m^3, positive)
    wb_evap = 4,           // evaporation (m^3, negative when water evaporates)
    wb_bed = 5,            // water a bed change displaced at the cells that keep their level (m^3)
    wb_bed_moved = 6,      // change of the water the cells hold through the bed updates (m^3)
    wb_bed_floor = 7,      // water the drying depth a wet cell keeps added through the bed updates (m^3)
};

// Volumes of one step (m^3), summed in double like the running totals: a
// long run adds many small steps to a large total.
struct wb_step {
    double storage = 0.0;        // S
    double outflow_bnd = 0.0;    // Qb
    double outflow_cells = 0.0;  // Qc
    double precip = 0.0;         // P
    double evap = 0.0;           // Ev
};

// The step's volumes: storage from h, h1 (and h2 with the three-level
// weights when fc.time_levels is 2), outflow dtime * sum of the face fluxes
// over the active cells and over the open-boundary faces, and when
// met.precip_on the rain the cells took and the water evaporation took from
// them in the step (fs.rain_got, fs.evap_got of flow_rain and flow_evap). `share` (one value per cell,
// or empty for 1 everywhere) is the part of a cell's area that stores
// water: 0 at a dry structure cell, the porosity in a rubble mound.
wb_step wb_step_sums(const grid_geom& g, const flow_ctrl& fc, const flow_state& fs, const bnd_state& bs,
                     const met_state& met, std::span<const float> share = {});

// Adds the step to the totals of fs (and the largest |storage| reached).
void wb_add(flow_state& fs, const wb_step& s, bool precip_on);

// The six report lines of step s, with the totals of fs that include it.
std::array<std::string, 6> wb_lines(const flow_state& fs, const wb_step& s);

// wb_add, then wb_lines.
std::array<std::string, 6> wb_accumulate(flow_state& fs, const wb_step& s, bool precip_on);

// The column heading written once above the first step's lines.
std::string wb_heading();

// The share of the exchange (%) above which a run's balance warns.
inline constexpr double wb_warn_percent = 0.1;

// The end-of-run lines: water in (open-boundary inflow, rain), out
// (open-boundary outflow, evaporation), stored, the error
// stored - in + out and its share of the exchange, the larger of in and
// out; `above` tells whether that share is above wb_warn_percent. Where
// the bed moved, a line before the stored water gives the water the bed
// change gave the cells (a wet cell keeps its level, so its depth moves by
// the bed's change), stored counts the change of the water the cells hold
// through the bed updates too, and the error takes the bed's line off:
// stored - in + out - bed change.
std::vector<std::string> wb_run_summary(const flow_state& fs, bool& above);

// A morphology step's bed update: `displaced`, the water its bed change
// gave the cells, -sum dzb A over the cells that keep their level (m^3,
// negative where the bed rose), worked out from the bed; `floor`, the
// water the drying depth added where a wet cell's bed rose to within it of
// the level, sum A (max(0, hdry - (p/g - zb)) - max(0, hdry - (p/g -
// zb_old))), worked out from the floor's rule; `moved`, the change of the
// water the cells hold through the update, from their depths. All three
// are added to the run's totals; with `report` (the water-balance card) a
// line with the step's and the run's bed change.
void wb_bed_change(flow_state& fs, double displaced, double floor, double moved, bool report);

// Writes the end-of-run lines, and a warning when the error is above
// wb_warn_percent of the exchange. `span`, when not empty, says in the
// heading which part of the run the balance covers (a continued run's
// balance begins at its hot start: " from its hot start at 24 h").
void flow_water_balance_summary(const flow_state& fs, const std::string& span = {});

// The balance after a completed step, kept by every run: wb_step_sums,
// wb_accumulate and the water in and out of the step. With `report` (the
// water-balance card) a blank line and the six lines follow through
// diag_message (the column heading above the first step's).
void flow_mass_balance(const grid_geom& g, const flow_ctrl& fc, flow_state& fs, const bnd_state& bs,
                       const met_state& met, std::span<const float> share = {}, bool report = true);

}  // namespace qel
