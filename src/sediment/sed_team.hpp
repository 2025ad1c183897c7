#pragma once
// Team size of the sediment loops over cells: every thread of the run on
// large grids, the calling thread alone where a region would cost more than
// the loop saves.
#include <omp.h>

#include <functional>

#include "control/team_region.hpp"
#include "control/team_size.hpp"

namespace qel {

inline int sed_team(int ncells) {
    return team_size(ncells, work_kind::heavy_cells);
}

// f(i) for every active cell 1..ncells, one statically shared loop.
template <class F>
void sed_each_cell(int ncells, F&& f) {
    team_region(sed_team(ncells), [&] {
#pragma omp for schedule(static)
        for (int i = 1; i <= ncells; ++i) f(i);
    });
}

// Several cell loops in one team: body runs on every thread of the team of
// sed_team(ncells) and calls team_cells and team_once, in the same order
// on every thread. Each of these ends only when the whole team has done
// it, so a loop reads everything the loops before it wrote.
template <class Body>
void sed_cell_team(int ncells, Body&& body) {
    team_region(sed_team(ncells), body);
}

// Inside sed_cell_team: f(i) for every active cell, shared by the team.
template <class F>
void team_cells(int ncells, F&& f) {
#pragma omp for schedule(static)
    for (int i = 1; i <= ncells; ++i) f(i);
}

// Inside sed_cell_team: f() on one thread of the team.
template <class F>
void team_once(F&& f) {
#pragma omp single
    f();
}

// A cell-local stage: s(first, last) does its work on the active cells
// first..last, reading and writing nothing of other cells. Stages that are
// all cell-local can run one after another on each block of cells, so that
// a block's data is still in cache when the next stage reads it.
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

// f(first, last) over blocks of sed_block_cells active cells covering
// 1..ncells, shared out in turn to the threads of the team as they come
// free; for work that is cell-local, so that which thread takes a block
// changes nothing.
template <class F>
void sed_each_block(int ncells, F&& f) {
    const int nb = (ncells + sed_block_cells - 1) / sed_block_cells;
    team_region(sed_team(ncells), [&] {
#pragma omp for schedule(dynamic)
        for (int b = 0; b < nb; ++b) {
            const int first = b * sed_block_cells + 1;
            f(first, first + sed_block_cells - 1 < ncells ? first + sed_block_cells - 1 : ncells);
        }
    });
}

// One stage over every active cell.
inline void sed_run_stage(int ncells, const sed_cell_stage& s) {
    sed_each_block(ncells, [&s](int first, int last) { s(first, last); });
}

}  // namespace qel
