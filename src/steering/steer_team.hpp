#pragma once
// Team size of the steering loops over cells: every thread of the run on
// large grids, the calling thread alone where a region would cost more than
// the loop.
#include <omp.h>

#include <cstddef>

namespace qel {

inline constexpr std::size_t steer_parallel_cells = 4096;

inline int steer_team(std::size_t ncells) {
    return ncells >= steer_parallel_cells ? omp_get_max_threads() : 1;
}

}  // namespace qel
