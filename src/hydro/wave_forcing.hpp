#pragma once
// Wave fields on the flow grid, one 32-bit value per cell (ghost cells after
// the active cells). Eight fields are held at three levels: the plain name
// is the level in force at the current flow time, the name ending in _w1 the
// level at the older steering time T1 and the name ending in _w2 the level at
// the newer steering time T2; the others at one level. Filled by the
// flow-wave coupling when waves are part of the run (run_mode >= 3); in a
// flow-only run every array stays empty, and readers treat an empty array as
// no waves. Plain record kept with the flow records: the flow step,
// boundaries and output read it; only the coupling (steering) writes it.
#include "control/array1.hpp"
#include "numerics/interp_weights.hpp"

namespace qel {

struct wave_forcing {
    vec1<float> whgt, whgt_w1, whgt_w2;              // wave height (m)
    vec1<float> wper, wper_w1, wper_w2;              // wave period (s), at least 1 s
    vec1<float> wang;                                // mean wave direction in the grid frame (radians):
                                                     // atan2(wunity, wunitx); degrees as read in run mode 4
    vec1<float> wbrkind, wbrkind_w1, wbrkind_w2;     // breaking indicator, 0..1
    vec1<float> wdiss, wdiss_w1, wdiss_w2;           // energy dissipation by breaking, -rhow times the wave model's
    vec1<float> wlen;                                // wave length (m)
    vec1<float> worb;                                // bottom orbital velocity (m/s)
    vec1<float> worbrep;                             // representative bottom orbital velocity (m/s)
    vec1<float> wavestrx, wavestry;                  // wave forcing per unit density, grid axes
    vec1<float> wavestrx_w1, wavestry_w1;            // ... at T1
    vec1<float> wavestrx_w2, wavestry_w2;            // ... at T2
    intp_coef_ij coef_wavfl;                         // wave-to-flow table: per flow cell (i, j) and 4 weights
    vec1<float> wunitx, wunitx_w1, wunitx_w2;        // unit vector of the mean wave direction, x component
    vec1<float> wunity, wunity_w1, wunity_w2;        // ... y component
    vec1<float> u_to_wave, v_to_wave;                // current handed to the wave grid: u - us, v - vs
    vec1<float> wet_mark;                            // 1 wet since the last wave run, else 0
    vec1<float> rol_energy;                          // roller energy (J/m2)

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
