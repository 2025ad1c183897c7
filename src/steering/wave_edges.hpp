#pragma once
// The side edges of the wave grid in the surf zone. The wave forcing of a
// flow cell beyond a side edge of the wave grid (j = 1 or j = nj of the input
// grid) comes from the edge's cell only, tapered out: where waves break in
// those cells and the flow beyond the edge is wet, the forcing stops
// abruptly there and drives currents along the edge that the waves would
// not. The run is told once per edge.
#include <string>
#include <vector>

#include "control/array1.hpp"
#include "grid/grid_geom.hpp"
#include "hydro/wave_forcing.hpp"
#include "numerics/wave_grid_frame.hpp"
#include "steering/steer_records.hpp"
#include "steering/steering.hpp"

namespace qel {

// For every cell of the two side edges, the active flow cell that holds the
// point one row beyond it (the centre of cell (i, 0) or (i, nj + 1) were the
// grid one row wider), 0 where no flow cell does: beyond[e ni + i - 1], edge
// e = 0 for j = 1 and e = 1 for j = nj. Judged on the wave grid's own rows,
// whatever the size of the flow cells there.
void wave_edge_cells(const grid_geom& g, const wave_grid_frame& w, std::vector<int>& beyond);

// After a wave run (the wave-grid fields as getwave left them): a warning
// for each side edge, not warned before, some of whose cells break
// (dissipation above brk_diss_min, water above hdry) with a wet active flow
// cell one row beyond them (wg.edge_beyond), naming the edge, the columns
// where the waves break and the number of those flow cells.
void wave_edge_check(const steer_ctrl& sc, const grid_geom& g, const vec1<int>& iwet, float hdry,
                     wave_wgrid& wg);

// A cross-shore boundary outside the wave grid beside the surf zone. The
// balances of a cross-shore boundary take the forcing along its string for
// the forcing along the shore beside it. Where its cells lie beyond the
// wave grid (their waves fade over the extrapolation distance) while the
// waves break in the wave grid's nearest cells, the string has no forcing
// and the cells one row inside have the surf zone's: the level and current
// the boundary imposes and those the flow beside it needs part, the outer
// iterations swing between the two and the time step falls without end.
// After a wave run (the wave-grid fields as getwave left them): the run
// ends naming the boundary, the string's cells concerned and the cause.
// `cells`: the active cells of the string in order; `name`: how the
// boundary is named (its string and file).
void xshore_wave_check(const steer_ctrl& sc, const wave_forcing& wf, const wave_wgrid& wg,
                       const vec1<int>& iwet, float hdry, const std::string& name, const vec1<int>& cells);

}  // namespace qel
