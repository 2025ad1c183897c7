#pragma once
// Team size of the sediment loops over cells: every thread of the run on
// large grids, the calling thread alone where a region would cost more than
// the loop saves.
#include <omp.h>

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

}  // namespace qel
