#pragma once
// Wetting and drying: which cells take part in the flow equations, the total
// depth of every cell, starting velocities of newly wet cells and the
// clearing of face fluxes next to dry cells.
#include <cstddef>
#include <functional>

#include "control/array1.hpp"
#include "grid/grid_geom.hpp"
#include "hydro/flow_state.hpp"
#include "hydro/hydro_settings.hpp"

namespace qel {

// What the wetting and drying reads of the boundaries and the structures,
// filled by the flow set-up from their records once they are built.
struct wetdry_links {
    // Closed-boundary faces: active cell and face whose ghost neighbour
    // belongs to no open boundary string.
    vec1<int> wallcells, wallfaces;
    // Every cell of every open boundary string with its outward face.
    vec1<int> obcells, obfaces;
    // Brings the tide gates up to date and sets the flags of the tide-gate
    // and weir cells (structures). Skipped when empty.
    std::function<void(flow_state&)> tidegate_status;
    // Marks the cells the structures connect, for the ponding search
    // (flags, marks). Skipped when empty.
    std::function<void(const vec1<int>&, vec1<int>&)> struct_wetdry;
    // Wets the dry cells a structure passes water into from a wet cell and
    // flags (held = 1) every cell a structure joins to a wet cell: such a
    // cell is not dried as isolated or as part of a narrow channel, its
    // water arrives through the structure (flow state, held flags over all
    // cells, left 0 elsewhere). Skipped when empty.
    std::function<void(flow_state&, vec1<int>&)> struct_feed;
    // Recomputes the distance to the nearest wall or dry cell (MIXING-LENGTH
    // turbulence model). Skipped when empty.
    std::function<void(flow_state&)> distance2wall;
};

// Scratch arrays of the wetting and drying, sized on first use and reused.
struct wetdry_work {
    vec1<int> mark;         // connection marks of the ponding search
    vec1<int> stack;        // cells whose marks still have to spread
    vec1<int> dry;          // cells to dry in the current pass
    vec1<int> held;         // cells a structure joins to wet water (struct_feed)
    vec1<float> u, v, vis;  // values of the previous pass for newly wet cells
    // A step computed again at a shorter length (three levels): a wet cell
    // fed from beside that holds less than the drying depth dries
    // (flow_wetdry; set by flow_recalculate, cleared when the step is done).
    bool repeated_step = false;
    // The last ponding search without structures: its grid, its links and
    // their open-boundary cells (storage and count). Its marks are then the
    // flags it left (null: no such search, or the marks were reset).
    const grid_geom* pond_grid = nullptr;
    const wetdry_links* pond_links = nullptr;
    const int* pond_seeds = nullptr;
    std::size_t pond_nseeds = 0;
};

// Wet/dry flags and depths of every cell. mode 0 classifies every cell from
// its depth, mode 1 only dries, any other value skips the depth test. With
// `water` (the water each active cell holds at the step's start as a depth:
// its depth h1 with two time levels, flow_state::held_start with three) a
// wet active cell dries as well where that water is below the drying depth,
// or at it within the rounding of the cell's level (a cell the last step
// left at its floor), unless a neighbour wet in the last step, holding
// water above its own floor, stands above it and feeds it. With three
// levels (`water` is flow_state::held_start) a dry active cell whose water
// is below the drying depth wets only beside an active cell wet in the
// last step that holds water above its floor, from which it can draw what
// it lacks (drain_to_floor).
void flow_wetdry(const grid_geom& g, const hydro_params& hp, const wetdry_links& links, flow_state& fs,
                 wetdry_work& work, int mode, const vec1<float>* water = nullptr);

// Dries every wet cell that no chain of wet cells links to an open boundary
// or a structure.
void flow_pond(const grid_geom& g, const wetdry_links& links, flow_state& fs, wetdry_work& work);

}  // namespace qel
