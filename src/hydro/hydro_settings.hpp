#pragma once
// Hydrodynamic settings: hydro_params (water properties, wetting and
// drying, turbulence, Coriolis) and flow_ctrl (time stepping, schemes,
// iteration and solver controls). Plain records: this header has no
// out-of-line code, so the numerical libraries below the hydrodynamic
// module may read them without linking to it.
#include <array>

#include "control/array1.hpp"

namespace qel {

struct hydro_params {
    // Fields are added by the hydrodynamic settings module.
};

struct flow_ctrl {
    // Fields are added by the hydrodynamic settings module.
};

}  // namespace qel
