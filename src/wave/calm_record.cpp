#include "wave/calm_record.hpp"

#include <string>

#include "control/fixed_format.hpp"
#include "control/messages.hpp"

namespace qel {

bool hs_below_calm(float hs0, float hs_min) {
    constexpr float rounding = 1.0e-5f;  // relative: a few units of the last place of a sum of ~50 bins
    return hs0 < hs_min * (1.0f - rounding);
}

void calm_record_warning(int record, float hs0, float hs_min) {
    diag_warning("Record " + std::to_string(record) + " is calm: Hs " + free_number(hs0) + " m is below " +
                     free_number(hs_min) + " m",
                 "  Threshold: 0.05 m on a wave grid deeper than 3 m, 0.001 m otherwise",
                 "  Its output is 0.01 m, 1 s and 0 deg in every cell");
}

}  // namespace qel
