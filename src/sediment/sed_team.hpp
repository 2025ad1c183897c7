#pragma once
// Team size of the sediment loops over cells: every thread of the run on
// large grids, the calling thread alone where a region would cost more than
// the loop. Cells are shared out statically, so a cell's result never
// depends on the number of threads.
#include <omp.h>

#include <cstddef>

#include "control/team_region.hpp"

namespace qel {

inline constexpr std::size_t sed_parallel_cells = 4096;

inline int sed_team(int ncells) {
    return static_cast<std::size_t>(ncells > 0 ? ncells : 0) >= sed_parallel_cells ? omp_get_max_threads()
                                                                                   : 1;
}

// f(i) for every cell i = 1..n, one statically shared loop.
template <class F>
void sed_each_cell(int n, F&& f) {
    team_region(sed_team(n), [&] {
#pragma omp for schedule(static)
        for (int i = 1; i <= n; ++i) f(i);
    });
}

}  // namespace qel
