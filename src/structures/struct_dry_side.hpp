#pragma once
// A structure with water on one side and a dry cell on the other passes
// water into the dry cell: the wetting and drying wets that cell at the
// level of the water it holds, so that it stores what it receives in the
// continuity equation like any wet cell, and the structure's discharge
// (with its dry end's level at the cell's bed plus the water it holds) is
// the water that crosses. Flow stops only when the upstream side is dry.
#include "grid/grid_geom.hpp"
#include "hydro/flow_state.hpp"
#include "structures/struct_state.hpp"

namespace qel {

// Run in every wetting-and-drying pass after the gate and weir flags
// (tidegate_status) and before the isolated-cell and narrow-channel rules.
//
// Wets a dry cell c when a structure would pass water into it:
//  - across an open METH-1 gate cell or a METH-1 weir cell, when every
//    neighbour on the other flow side is wet and their mean level stands
//    above the structure cell's bed (the gate floor or the crest) and above
//    c's held level (an EBB gate wets only its ORIENTATION side, from the
//    other);
//  - through a culvert from its other end (end 1 only, with a flap gate),
//    when that end is wet and its level stands above both inverts and c's
//    held level by more than hmin.
// A cell dry at the end of the last step is wetted at the level of the
// water it holds, zb + h1 (where its continuity starts from, old_level);
// one wet at the end of the last step keeps its level.
//
// held(i) is set to 1 at every cell that a structure joins to a wet cell
// (both flow sides of a gate or weir cell wet, both ends of a culvert wet,
// a culvert with a flap gate only while end 1 is not lower), 0 at the cells
// held by the last call; other entries are not touched.
void struct_feed_dry(const grid_geom& g, float hmin, struct_state& ss, flow_state& fs, vec1<int>& held);

}  // namespace qel
