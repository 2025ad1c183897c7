#pragma once
// Where the wave grid lies over the flow grid. A flow cell outside the wave
// grid takes its waves from the nearest edge cell, tapered to nothing over
// the extrapolation distance: a wave grid placed away from the flow grid
// (another origin, another projection) hands the flow no waves at all, and
// the run would go on as if the sea were calm.
//
// After the wave-to-flow table is built: when no wet flow cell lies inside
// the wave grid the run ends; when most of them lie outside it, a warning;
// and when some wet flow cells lie outside it farther than the wave-to-flow
// extrapolation distance (where the waves have faded to nothing: height 0,
// period 1 s), a warning with their count and the farthest of them,
//   "<n> wet flow cells lie outside the wave grid beyond its reach".
// They name the extents of the two grids on the map:
//   "The wave grid does not cover the flow grid" (error) or
//   "The wave grid leaves most wet flow cells outside it" (warning),
//   "  Wet flow cells inside the wave grid: <n> of <m>",
//   "  Wave grid: x from <x0> to <x1>, y from <y0> to <y1> (m)",
//   "  Flow grid: x from ... (m)" (the active cells' centres).
#include "grid/grid_geom.hpp"
#include "hydro/wave_forcing.hpp"
#include "steering/steer_records.hpp"
#include "steering/steering.hpp"

namespace qel {

// The extents of the two grids on the map (m): xmin, xmax, ymin, ymax.
struct map_box {
    double x0 = 0.0, x1 = 0.0, y0 = 0.0, y1 = 0.0;
};
map_box wave_grid_box(const steer_ctrl& sc, const wave_wgrid& wg);
map_box flow_grid_box(const grid_geom& g);

// The wet flow cells (wf.wet_mark) outside the wave grid at or beyond the
// extrapolation distance sc.extrap_wavfl from the edge cell they are
// extrapolated from: their count and the farthest (its distance in m, its
// centre on the map).
struct beyond_reach {
    int count = 0;
    int cell = 0;
    double farthest = 0.0, x = 0.0, y = 0.0;
};
beyond_reach wet_cells_beyond_reach(const steer_ctrl& sc, const wave_wgrid& wg, const grid_geom& g,
                                    const wave_forcing& wf);

// The check above, from the wave-to-flow table wf.coef_wavfl (an entry of
// a cell outside the wave grid has negative indices) and the wet mark of
// the flow cells (wf.wet_mark, 1 where the start depth exceeds the drying
// depth).
void steer_check_overlap(const steer_ctrl& sc, const wave_wgrid& wg, const grid_geom& g,
                         const wave_forcing& wf);

}  // namespace qel
