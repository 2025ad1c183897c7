#pragma once
// How many threads a parallel loop takes, decided from the work it holds.
//
// Starting a team costs a few microseconds, and every barrier (the end of
// each work-sharing loop without nowait, the end of the region) costs about
// as much again; a loop shorter than that is faster on the calling thread.
// How long a loop must be to pay for its team depends on the work done per
// item, so each kind of work below has its own smallest count. Every loop
// that asks "is this worth a team" asks it here, in one of two forms:
//
//   #pragma omp parallel for schedule(static) if (team_pays(n, work_kind::light_cells))
//   team_region(team_size(n, work_kind::heavy_cells), [&] { ... });
//
// team_pays is the condition of a single loop's region; team_size is the
// team of a team_region holding several loops, which leaves the region out
// altogether below the count (see team_region.hpp). A loop whose weight per
// item is a multiple of a kind's passes that multiple of its item count.
//
// The counts are those the loops were tuned with; below them a team was
// measured, or judged, to cost more than it saves. Inside a flow step the
// run's thread count (run_threads.hpp) is already the step's team, reduced
// on small grids, so team_size never gives more than the step allows.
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
};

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

}  // namespace qel
