#pragma once
// Team size of the steering loops over cells: every thread of the run on
// large grids, the calling thread alone where a region would cost more than
// the loop.
#include <omp.h>

#include <cstddef>

#include "control/team_region.hpp"
#include "control/team_size.hpp"

namespace qel {

inline int steer_team(std::size_t ncells) {
    return team_size(static_cast<long>(ncells), work_kind::heavy_cells);
}

// f(i, j) for every cell of an ni x nj wave-grid field, one statically
// shared loop over the rows j with i inner (the fields' memory order).
template <class F>
void steer_each_wave_cell(int ni, int nj, F&& f) {
    team_region(steer_team(static_cast<std::size_t>(ni) * static_cast<std::size_t>(nj)), [&] {
#pragma omp for schedule(static)
        for (int j = 1; j <= nj; ++j)
            for (int i = 1; i <= ni; ++i) f(i, j);
    });
}

}  // namespace qel
