#pragma once
// Wave fields on the flow grid, one 32-bit value per cell (ghost cells after
// the active cells), at the current flow time. Filled by the flow-wave
// coupling when waves are part of the run (run_mode >= 3); in a flow-only
// run every array stays empty, and readers treat an empty array as no waves.
// Plain record: no out-of-line code, so the hydrodynamic module may read it
// without linking to the coupling.
#include "control/array1.hpp"

namespace qel {

struct wave_forcing {
    vec1<float> whgt;     // wave height (m)
    vec1<float> wper;     // wave period (s), at least 1 s
    vec1<float> wlen;     // wave length (m)
    vec1<float> wang;     // mean wave direction in the grid frame (radians): atan2(wunity, wunitx)
    vec1<float> wunitx;   // unit vector of the mean wave direction, x component
    vec1<float> wunity;   // ... y component
    vec1<float> worb;     // bottom orbital velocity (m/s)
    vec1<float> worbrep;  // representative bottom orbital velocity (m/s)
    vec1<float> wdiss;    // energy dissipation by breaking

    // True when the fields read by the flow model hold a value for every
    // cell up to n.
    bool has_fields(int n) const {
        const auto ok = [n](const vec1<float>& a) { return static_cast<long>(a.size()) >= n; };
        return n > 0 && ok(whgt) && ok(wper) && ok(wang) && ok(worb) && ok(worbrep) && ok(wdiss);
    }
};

// Waves take part in the flow equations: a run mode with waves and fields
// for every active cell.
inline bool waves_present(int run_mode, const wave_forcing& wf, int ncells) {
    return run_mode >= 3 && wf.has_fields(ncells);
}

}  // namespace qel
