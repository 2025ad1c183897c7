#pragma once
// How many threads a parallel loop takes, decided from the work it holds,
// and every other count that decides a team: each threshold of the program
// lives here.
//
// Starting a team costs a few microseconds, and every barrier (the end of
// each work-sharing loop without nowait, the end of the region) costs about
// as much again; a loop shorter than that is faster on the calling thread.
// How long a loop must be to pay for its team depends on the work done per
// item, so each kind of work below has its own smallest count. Every loop
// asks "is this worth a team" here, through the loops of team_region.hpp:
//
//   each_cell(1, n, work_kind::light_cells, [&](int i) { ... });
//   team_region(team_size(n, work_kind::heavy_cells), [&] { ... });
//
// team_pays is the condition of a single loop's team (each_cell,
// reduce_cells); team_size is the team of a team_region holding several
// loops, which leaves the region out altogether below the count. A loop
// whose weight per item is a multiple of a kind's passes that multiple of
// its item count (a loop_work); so does a loop over groups of items (row
// chunks, rows of a grid), with the items it covers.
//
// The counts are those the loops were tuned with; below them a team was
// measured, or judged, to cost more than it saves. Inside a flow step the
// run's thread count (run_threads.hpp) is already the step's team, reduced
// on small grids (flow_step_threads), so team_size never gives more than the
// step allows. A team is either every thread of the run or the calling
// thread alone, never a part of the run's threads: a region smaller than
// the thread pool ends the pool's spare threads, and the next full region
// starts them anew.
#include <omp.h>

namespace qel {

enum class work_kind {
    // Tens of operations per cell or a transcendental function: a physics
    // kernel over cells (sediment, steering, salinity, boundary rows, wave
    // breaking, a map projection per point).
    heavy_cells,
    // Rows of a linear system, or a cell loop of like weight (a few fields
    // read and written per cell of the sediment step and its equations).
    solver_rows,
    // A few operations per cell: fills, scalings, statistics, output values,
    // forcing fields interpolated in time.
    light_cells,
    // A plain element-by-element copy of an array (one time level into
    // another).
    copy_values,
    // A light loop over the cells or nodes of the wave model's grid, row by
    // row.
    wave_cells,
    // Set-up work of the wave model over its whole grid: the cells of its
    // forcing and run-up fields, or the values (cells x frequencies x
    // directions) of a boundary spectrum.
    wave_bulk_values,
    // Wave-number iterations: cells times active direction bins, each a
    // Newton solve of the dispersion relation.
    wave_number_solves,
    // Points of an interpolation table between the flow and wave grids, each
    // a search for its cell and weights (set-up work).
    table_searches,
    // Cells of a loop of the flow step (its assembly, corrections, wetting
    // and drying, friction and viscosity, end-of-step fields), called many
    // times a step. The step has already sized the run's threads to its grid
    // (flow_step_threads: one per flow_cells_per_thread active cells), so a
    // team pays from two threads' worth of cells: on the step's grid, exactly
    // when the step has a team.
    flow_cells,
    // Chunks of rows of a linear system (row_chunk rows each, team_sums.hpp)
    // in the residual pass of a solve: a team pays from two chunks. A system
    // of fewer chunks than threads still takes the whole team, the threads
    // past the chunks idle (on a 5,780-cell mesh with 8 threads, 6 chunks,
    // a smaller team cost two thread starts per pressure-correction solve
    // and doubled its time).
    row_chunks,
};

// Active cells per thread below which another thread costs more in
// starting, waiting and sharing than it saves in a flow step. On meshes of
// 5,780 and 5,832 triangles a step on 8 threads (about 700 cells each)
// takes 15 to 25 % less time than on 4: the cell loops gain a little more,
// and the linear solves, which take two threads each (u, v and the
// pressure correction, as solve_uv and pgmres say), lose nothing, as long
// as no region of the step has fewer threads than the step's team.
inline constexpr int flow_cells_per_thread = 700;

// The smallest number of items of kind k for which a team pays.
constexpr long team_min_items(work_kind k) {
    switch (k) {
        case work_kind::heavy_cells:
            return 4096;
        case work_kind::solver_rows:
            return 8192;
        case work_kind::light_cells:
            return 20000;
        case work_kind::copy_values:
            return 65536;
        case work_kind::wave_cells:
            return 40000;
        case work_kind::wave_bulk_values:
            return 100000;
        case work_kind::wave_number_solves:
        case work_kind::table_searches:
            return 2048;
        case work_kind::flow_cells:
            return 2L * flow_cells_per_thread;
        case work_kind::row_chunks:
            return 2;
    }
    return 0;
}

// True when n items of kind k are worth a team of the run's threads.
constexpr bool team_pays(long n, work_kind k) {
    return n >= team_min_items(k);
}

// The team for n items of kind k: every thread of the run when a team pays,
// the calling thread alone otherwise.
inline int team_size(long n, work_kind k) {
    return team_pays(n, k) ? omp_get_max_threads() : 1;
}

// The work of a loop whose iterations are not one item of its kind each:
// `items` items of kind `kind` in all (a loop over row chunks or grid rows,
// or over cells with several passes of the kind each).
struct loop_work {
    long items;
    work_kind kind;
};

// Threads of the flow model on ncells active cells when the run allows
// max_threads: max_threads, reduced to ncells / flow_cells_per_thread
// (at least 1).
inline int flow_step_threads(int ncells, int max_threads) {
    const int by_size = ncells / flow_cells_per_thread;
    return by_size < 1 ? 1 : (by_size < max_threads ? by_size : max_threads);
}

// Systems of at least this many rows are factored and solved in row blocks,
// the blocks at the same time on as many threads (ilu.hpp). The blocks are
// fixed by the system alone, so the results do not depend on the number of
// threads, but they do depend on this count.
inline constexpr int ilu_block_min_rows = 40000;

// Frequency bins of a wave-model column are spread over a thread team when
// the column has at least this many unknowns per bin (cells x active bins)
// and nonln is 0; smaller columns run on the calling thread.
inline constexpr int bin_team_min_rows = 200;

}  // namespace qel
