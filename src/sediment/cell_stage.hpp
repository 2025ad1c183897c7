#pragma once
// Cell-local stages of the sediment step. A stage s(first, last) does its
// work on the active cells first..last, reading and writing nothing of other
// cells. Stages that are all cell-local run one after another on each block
// of cells, so that a block's data is still in cache when the next stage
// reads it; which thread takes a block changes nothing.
#include <algorithm>
#include <functional>
#include <span>

#include "control/team_region.hpp"

namespace qel {

using sed_cell_stage = std::function<void(int first, int last)>;

// The stage of a per-cell function f(i); f holds what it reads beyond the
// call (captured by value, or references to what outlives the stage).
template <class F>
sed_cell_stage sed_stage_of(F f) {
    return [f](int first, int last) {
        for (int i = first; i <= last; ++i) f(i);
    };
}

inline constexpr int sed_block_cells = 256;

// The stages in turn on each block of sed_block_cells active cells covering
// 1..ncells; the blocks go to the threads as they come free.
inline void sed_run_stages(int ncells, std::span<const sed_cell_stage> stages) {
    const int nblocks = (ncells + sed_block_cells - 1) / sed_block_cells;
    each_cell<shares::as_free>(0, nblocks - 1, loop_work{ncells, work_kind::heavy_cells}, [&](int b) {
        const int first = b * sed_block_cells + 1;
        const int last = std::min(first + sed_block_cells - 1, ncells);
        for (const sed_cell_stage& s : stages) s(first, last);
    });
}

// One stage over every active cell.
inline void sed_run_stages(int ncells, const sed_cell_stage& s) {
    sed_run_stages(ncells, std::span<const sed_cell_stage>(&s, 1));
}

}  // namespace qel
