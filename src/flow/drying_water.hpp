#pragma once
// Water kept through wetting and drying. The continuity equation of the
// step carries the water level p of the wet cells; the depth h that holds
// the water of a cell is floored at hmin. Where the two part (a cell drained
// below the floor, a dry cell whose level follows its wet neighbours) water
// would appear or vanish without any flux. These routines keep h the water
// the cell holds:
//   - a dry cell keeps its depth while it stays dry;
//   - a cell that wets starts its continuity from the level of the water it
//     holds, zb + h1, not from the level it followed while dry;
//   - a wet cell is not drained below the floor: the outflow of the step,
//     through its faces and the structures that draw from it, is cut to
//     the water it holds above hmin; with three time levels the rest of
//     what it lacks comes from its wet neighbours.
#include <span>

#include "grid/grid_geom.hpp"
#include "hydro/cell_links.hpp"
#include "hydro/flow_state.hpp"
#include "hydro/hydro_settings.hpp"

namespace qel {

// After the wet/dry flags of a step are set: every dry active cell keeps
// the water it holds (no face carries water to or from it). With two time
// levels that is its depth: a cell that was dry at the end of the previous
// step too keeps that step's depth h1 (its level, which follows the wet
// neighbours, does not change its water); one that has just dried holds the
// depth its level gives. With three time levels the water the continuity
// equation keeps is V = t0 h - t2 h1 (the storage term t0 h - t1 h1 + t2 h2
// is V - V1, as t1 = t0 + t2), not h: a cell that dries while its level
// falls holds less than its depth h1 says. Every dry cell keeps V,
//   t0 h - t1 h1 + t2 h2 = 0,  h = h1 - (t2/t0) (h2 - h1),
// and its depth settles to V over the next dry steps (by t2/t0 of the last
// change a step). A cell dries at the floor hmin while its level falls, so
// V lies below hmin by what the storage still owes: the depth of a dry cell
// is kept above dry_depth_floor only, a tenth of hmin, so that it stays a
// depth for the formulas that read it.
// The water the floor gives such a cell, t0 (floor - h) over its area, is
// kept in fs.dry_lack for dry_cells_draw (0 elsewhere and with two levels).
void dry_cells_keep_depth(const grid_geom& g, const flow_ctrl& fc, float hmin, flow_state& fs);

// At the close of an accepted three-level step, after the levels hold the
// water their faces carried: a dry cell whose storage term left it below
// the floor dry_depth_floor (a cell that dries after its level fell fast
// keeps (1 + b1) h1 - b1 h2, which may lie below 0) holds the floor, and
// draws the water that floor gave it, fs.dry_lack times its storing area,
// from its wet active neighbours through their faces, in proportion to the
// water each holds above hmin (alike from each where they all stand at
// their floor), as drain_to_floor draws for a wet cell below its floor;
// their levels drop by the volume over A s t0, and the drain that follows
// takes what a neighbour then lacks from the cells behind it. A cell with
// no wet neighbour keeps the floor's water. Before, the floor made it:
// 15.5 m^3 at each cell of a beach column that dried after a fall of
// 0.10 m in one step of 300 s. The cells that drew are listed in
// fs.drew_cells: the salinity (sal_imp) and the sediment (drawn_load) take
// the salt and the load that water carried out of the neighbours into
// them. `share` as drain_to_floor's. Returns the volume drawn (m^3).
double dry_cells_draw(const grid_geom& g, const flow_ctrl& fc, float hmin, flow_state& fs,
                      std::span<const float> share = {});

// The least depth a dry cell keeps with three time levels (m).
inline float dry_depth_floor(float hmin) {
    return 0.1f * hmin;
}

// The old level of the continuity equation of active cell i, in the units
// of p (m^2/s^2): g (zb + h_old) for a cell that is wet now but was dry at
// that level (its water is its depth, not its level), else p_old.
// `was_dry` tells the first case for the previous level.
inline float old_level(float p_old, float h_old, float zb, bool was_dry, float g, float ginv) {
    if (was_dry) return g * (zb + h_old);
    // The second previous level: a level that no longer matches the depth
    // (by more than rounding) is one the cell followed while dry.
    const float d = p_old * ginv - zb - h_old;
    return (d > 1.0e-4f || d < -1.0e-4f) ? g * (zb + h_old) : p_old;
}

// After the outer iterations of a step: every wet active cell whose level
// lies below bed + hmin gets back, from the faces it drained through (in
// proportion to their outflow), the water it lacks; the cells that water
// had reached lose it again (their level drops by the volume over their
// area). With three time levels (t0 > 1) a cell that lacks more than its
// outflow (the storage term carries on the fall of its level) draws the
// rest from its wet active neighbours through their faces, in proportion to
// the water each holds above the floor, or alike from each where they all
// stand at their floor too (a drying front: the next pass takes what they
// then lack from the water behind them; before, such a cell kept the floor
// it lacked, and the floor made the water). A face towards a dry cell,
// which carries only what that cell draws (dry_cells_draw), is not cut.
// Repeated until no cell is below the floor; the face fluxes, levels and
// depths stay a conservative whole. dt is the step, t0 the weight of
// the new level in the storage term (1, or tcoef_new with three levels);
// with `fc` of a step of three levels, each cell's own weights
// (cell_time_weights), and every cell draws: its storage term may carry
// an older level's fall, or start from water below the floor (a cell that
// wets holding what it kept while dry).
// `share` (one value per active cell, or empty for 1 everywhere) is the
// part of a cell's area that stores water: a volume v moves the level of a
// rubble-mound cell by v / (A n), its porosity n, as its continuity does.
// The links (structure discharges, may be null) count in a cell's outflow
// like its faces: a link that draws from a cell below the floor is cut by
// that cell's share (the largest of the cells it draws from), the cells it
// feeds receive that much less, and its discharge q and kept share keep
// record of the cut. Returns the volume moved back (m^3).
double drain_to_floor(const grid_geom& g, float hmin, float dt, float t0, flow_state& fs,
                      cell_links* links = nullptr, std::span<const float> share = {},
                      const flow_ctrl* fc = nullptr);

}  // namespace qel
