#pragma once
// Team size of the sediment loops over cells: every thread of the run on
// large grids, the calling thread alone where a region would cost more than
// the loop saves.
#include <omp.h>

#include "control/team_region.hpp"

namespace qel {

inline constexpr int sed_parallel_cells = 4096;

inline int sed_team(int ncells) {
    return ncells >= sed_parallel_cells ? omp_get_max_threads() : 1;
}

// f(i) for every active cell 1..ncells, one statically shared loop.
template <class F>
void sed_each_cell(int ncells, F&& f) {
    team_region(sed_team(ncells), [&] {
#pragma omp for schedule(static)
        for (int i = 1; i <= ncells; ++i) f(i);
    });
}

}  // namespace qel
