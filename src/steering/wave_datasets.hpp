#pragma once
// Wave fields from datasets of the grid's model-data file (run mode 4): one
// record of the five wave datasets (height, period, direction in degrees,
// dissipation, forcing vector) becomes a steering level of the wave forcing
// on the flow grid.
//
// Per record, for the level being filled:
//   - the unit direction from the dataset's direction, turned into the flow
//     grid's axes: a = (dir - grid_angle) pi/180, e = (cos a, sin a);
//   - the dissipation D as the flow writes it (Wave_Dissipation): W/m^2,
//     0 or more, taken as it stands; a record with a value below 0 (the
//     wave model's own sign, per unit density) stops the run naming the
//     dataset, the record and the cell: it would mark no cell as breaking;
//   - the breaking indicator 1 where D > brk_diss_min, 0 elsewhere (it
//     starts from 0 at every record, so breaking zones do not grow from
//     record to record);
//   - smoothing on the flow grid: nsmooth_break passes of the indicator,
//     dry cells marked 1 before each, then the dissipation, the forcing and
//     the period by their own pass counts;
//   - D below brk_diss_min set to 0, the forcing masked by the indicator.
//
// Record times follow the dataset's "TimeUnits": hours, minutes and days
// become seconds of simulation time; seconds, or no attribute, are taken as
// stored. The record's time is that of its height dataset.
//
// A record that the height dataset does not hold ends the datasets (status
// negative). A field other than the height that cannot be read is named in
// a warning with the record, and keeps its previous record (the older
// level's values when the newer level is filled; its start values for the
// first record).
#include "grid/grid_geom.hpp"
#include "hydro/wave_forcing.hpp"
#include "numerics/smooth_flowgrid.hpp"
#include "steering/steering.hpp"

namespace qel {

// Seconds per unit of the dataset's times from its "TimeUnits" text.
double wave_time_factor(std::string_view time_units);

// Reads record `rec` of the wave datasets of sc from g.grid_file into
// steering level `level` (1 or 2) and prepares it as above. Returns the
// status of the height read (negative: no such record, nothing else read
// or changed); time gets the record's time in seconds on success.
int wave_record_load(const grid_geom& g, const vec1<int>& iwet, const steer_ctrl& sc, int rec, int level,
                     wave_forcing& wf, double& time, smooth_work& work);

}  // namespace qel
