#pragma once
// Harmonic constants of a tidal database at a list of points (mesh nodes or
// boundary points): per point i and constituent k an amplitude and a phase of
// the water level and, when the database carries them, of the two velocity
// components.
#include <string>
#include <string_view>
#include <vector>

#include "control/array1.hpp"

namespace qel {

// Amplitude of a point that no database value covers (outside the database
// grid or mesh, or among its land cells): callers fill such points from their
// neighbours; a zero tide is never delivered in their place.
inline constexpr float tdb_no_data = -999.0f;
// Amplitudes below this mark a point without data.
inline constexpr float tdb_no_data_test = -900.0f;

struct tdb_harmonics {
    int nconst = 0;
    std::vector<std::string> name;  // constituent names, blanks removed
    vec1<float> speed;              // degrees per hour; -1 where the database gives none
    bool vel = false;               // velocity constants present
    mat1<float> amp, pha;           // (point, constituent): water level, m and degrees
    mat1<float> uamp, upha;         // first velocity component, m/s and degrees
    mat1<float> vamp, vpha;         // second velocity component

    // Sizes the arrays for npts points and nconst constituents, every value 0.
    void allocate(int npts, int nc, bool with_vel);
    int npoints() const { return static_cast<int>(amp.size1()); }
};

// The vector mean of weighted harmonic constants: with Sc = sum w a cos(phi) and
// Ss = sum w a sin(phi), amplitude sqrt(Sc^2 + Ss^2) and phase acos(Sc / A) in
// degrees, 360 minus that where Ss < 0; phase 0 where A <= amin.
void tdb_vector_mean(int n, const float* w, const float* a, const float* phi, float amin, float& amp,
                     float& pha);

// True when the name begins with the word (the leading characters only).
inline bool tdb_name_is(std::string_view name, std::string_view word) {
    return name.substr(0, word.size()) == word;
}

// A tidal amplitude below 0, in a station file or a database, stops the run
// naming the file, the place (`where`, a line of its own) and the value: an
// amplitude is 0 or above (a constituent of -a is one of a whose phase is
// turned by 180 degrees: write it so).
[[noreturn]] void tide_amplitude_negative(const std::string& file, float amp, const std::string& where);

}  // namespace qel
