/*
 * Sizes the arrays of harmonic constants, averages weighted amplitudes and phases as vectors, and
 * stops the run on a negative amplitude.
 */
#include "boundary/tdb_harmonics.hpp"

#include <algorithm>
#include <cmath>

#include "control/fixed_format.hpp"
#include "control/math_constants.hpp"
#include "control/messages.hpp"

namespace qel {

void tdb_harmonics::allocate(int npts, int nc, bool with_vel) {
    const auto n = static_cast<std::size_t>(std::max(npts, 0));
    const auto m = static_cast<std::size_t>(std::max(nc, 0));
    nconst = static_cast<int>(m);
    vel = with_vel;
    // resize of mat1 keeps no old values, so a repeated allocate starts from zeros again.
    amp.resize(n, m, 0.0f);
    pha.resize(n, m, 0.0f);
    if (with_vel) {
        uamp.resize(n, m, 0.0f);
        upha.resize(n, m, 0.0f);
        vamp.resize(n, m, 0.0f);
        vpha.resize(n, m, 0.0f);
    } else {
        uamp.clear();
        upha.clear();
        vamp.clear();
        vpha.clear();
    }
}

void tdb_vector_mean(int n, const float* w, const float* a, const float* phi, float amin, float& amp,
                     float& pha) {
    // Sc = sum w a cos(phi), Ss = sum w a sin(phi)
    float sc = 0.0f, ss = 0.0f;
    for (int k = 0; k < n; ++k) {
        sc += w[k] * a[k] * std::cos(phi[k] * deg2rad_f);
        ss += w[k] * a[k] * std::sin(phi[k] * deg2rad_f);
    }
    amp = std::sqrt(sc * sc + ss * ss);
    // Written as a negation so that a NaN amplitude also ends here with phase 0. With amin at 0 or
    // above it keeps amp = 0 out of the division.
    if (!(amp > amin)) {
        pha = 0.0f;
        return;
    }
    // rounding may carry Sc / A a hair beyond 1
    const float c = std::clamp(sc / amp, -1.0f, 1.0f);
    pha = std::acos(c) / deg2rad_f;
    // acos gives 0 to 180 only, so the sign of ss picks the half circle: sc = 0 with ss = -1 gives
    // 90, then 270.
    if (ss < 0.0f) pha = 360.0f - pha;
}

void tide_amplitude_negative(const std::string& file, float amp, const std::string& where) {
    diag_error("Tidal amplitude below 0 in " + file, where + ": " + free_number(amp),
               "  Amplitudes are 0 or above: a constituent of amplitude -a is one of amplitude a with its "
               "phase turned by 180 degrees");
}

}  // namespace qel
