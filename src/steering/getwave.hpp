#pragma once
// The wave-to-flow transfer after a wave run: the results of the wave model
// (wave_fields, on its computational grid of the last record) become the
// newer steering level of the wave forcing on the flow grid (the fields of
// wave_forcing ending in _w2).
//
//  1. copy to the steering arrays of the wave grid in the input grid's
//     orientation, the forcing turned from the computational grid's axes
//     into the input grid's (the direction comes from the wave model's
//     write step already measured from the input grid's i axis), so that
//     every vector on the wave grid is in the input grid's axes, as the
//     current and the index differences of the mass flux and the roller;
//  2. with the wave mass flux on, the forcing corrected for its momentum
//     flux;
//  3. the breaking indicator: 0 where the dissipation is at most
//     brk_diss_min, then nsmooth_break passes of marking the dry cells 1 and
//     smoothing; the dissipation, the forcing and the period smoothed by
//     their own pass counts; the forcing masked by the indicator;
//  4. the surface roller, when it is on;
//  5. everything interpolated to the flow cells (a flow cell beyond the wave
//     grid takes the taper weight times its edge cell's value), floored on
//     the active cells (height and indicator at least 0, period at least
//     1 s) and the vectors turned from the wave grid's axes into the flow
//     grid's by grid_angle - wave_azimuth.
// The start and end lines and the record index go to `out`.
#include <iostream>

#include "grid/grid_geom.hpp"
#include "hydro/hydro_settings.hpp"
#include "steering/roller.hpp"
#include "steering/steer_records.hpp"
#include "steering/steering.hpp"
#include "hydro/wave_forcing.hpp"
#include "wave/wave_model.hpp"

namespace qel {

// The record index lines: "  Wave index = " with the index in 10
// characters and, for a date-coded index (above 10 000 000), "  Wave date = "
// with the year in 4 characters and month, day, hour, minute and second each
// after a blank in 2.
std::vector<std::string> wave_index_lines(int wave_index);

// The copy of step 1 alone, from the fields f of a record computed on
// orientation imod (directions as the write step leaves them).
void getwave_copy(const wave_fields& f, int imod, float rhow, wave_wgrid& wg);

// rout: where and at which steering time the roller appends its fields
// (roller on).
void getwave(const grid_geom& g, const hydro_params& hp, steer_ctrl& sc, const wave_model& wm,
             roller_ctrl& rc, const roller_output_ref& rout, wave_wgrid& wg, wave_forcing& wf,
             std::ostream& out = std::cout);

}  // namespace qel
