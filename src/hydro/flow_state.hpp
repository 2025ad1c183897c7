#pragma once
// The flow solution, one value per cell (ghost cells after the active ones)
// or per face. Plain record: no out-of-line code (see hydro_settings.hpp).
#include "control/array1.hpp"

namespace qel {

struct flow_state {
    vec1<int> iwet;  // 1 wet, 0 dry (ncells_total)
    // Further fields are added by the hydrodynamic module.
};

}  // namespace qel
