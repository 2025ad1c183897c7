#pragma once
// Salinity per cell (ghost cells after the active cells) now, at the
// previous and at the second previous step. Plain record: allocated by the
// salinity initialisation when salinity is on, empty otherwise.
#include "control/array1.hpp"

namespace qel {

struct sal_state {
    vec1<float> sal;   // salinity (ppt)
    vec1<float> sal1;  // previous step
    vec1<float> sal2;  // second previous step (three-level scheme)
};

}  // namespace qel
