#pragma once
// The side edges of the wave grid in the surf zone. The wave forcing of a
// flow cell beyond a side edge of the wave grid (j = 1 or j = nj of the input
// grid) comes from the edge's cell only, tapered out: where waves break in
// those cells and wet flow cells lie beyond the edge, the forcing stops
// abruptly there and drives currents along the edge that the waves would
// not. The run is told once per edge.
#include "control/array1.hpp"
#include "grid/grid_geom.hpp"
#include "steering/steer_records.hpp"
#include "steering/steering.hpp"

namespace qel {

// After a wave run (the wave-grid fields as getwave left them): a warning
// for each side edge, not warned before, whose breaking cells (dissipation
// above brk_diss_min, water above hdry) serve wet active flow cells beyond
// it, naming the edge, the columns where the waves break and the number of
// such flow cells.
void wave_edge_check(const steer_ctrl& sc, const grid_geom& g, const vec1<int>& iwet, float hdry,
                     const wave_forcing& wf, wave_wgrid& wg);

}  // namespace qel
