#pragma once
// Completion of the hydrodynamic settings once the grid is known and the
// cards are read, and the first consistent flow state.
#include <functional>

#include "grid/grid_geom.hpp"
#include "hydro/flow_state.hpp"
#include "hydro/hydro_settings.hpp"
#include "hydro/wetting_drying.hpp"

namespace qel {

// Active cells per thread below which another thread costs more in
// starting, waiting and sharing than it saves in a flow step. On meshes of
// 5,780 and 5,832 triangles a step on 8 threads (about 700 cells each)
// takes 15 to 25 % less time than on 4: the cell loops gain a little more,
// and the linear solves, which take two threads each (u, v and the
// pressure correction, as solve_uv and pgmres say), lose nothing, as long
// as no region of the step has fewer threads than the step's team (a
// smaller region ends the pool's spare threads, and the next full one
// starts them anew: with that, 8 threads were slower than 4).
inline constexpr int flow_cells_per_thread = 700;

// Threads of the flow model on ncells active cells when the run allows
// max_threads: max_threads, reduced to ncells / flow_cells_per_thread
// (at least 1).
inline int flow_step_threads(int ncells, int max_threads) {
    const int by_size = ncells / flow_cells_per_thread;
    return by_size < 1 ? 1 : (by_size < max_threads ? by_size : max_threads);
}

// Derives density, viscosity, ramp, time levels; allocates the flow state
// and runs the first wetting and drying; fills the previous time levels;
// builds the Coriolis parameter of every cell; adjusts the turbulence,
// advection and solver choices; sets the per-solver iteration defaults and
// the thread count (flow_step_threads). A missing or non-positive time step
// is a fatal error.
// read_cell_lats fills the latitude of every cell when the grid names a
// latitude dataset (skipped when empty); their mean over the active cells
// replaces avg_lat.
void hydro_init(grid_geom& g, hydro_params& hp, flow_ctrl& fc, flow_state& fs, const wetdry_links& links,
                wetdry_work& work, const std::function<void(vec1<float>&)>& read_cell_lats = {});

}  // namespace qel
