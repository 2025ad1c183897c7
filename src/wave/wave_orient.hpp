#pragma once
// The orientation of the computational grid of a record. The solver marches
// from column i = 1 in the direction of increasing i; a record driven by a
// wind from another side is computed on the grid turned so that another
// corner of the input grid is the origin (imod 0..3). Input cell (I, J)
// lies at computational cell (i, j):
//
//   imod 0  lower-left  origin:  i = I,          j = J            NI x NJ
//   imod 1  lower-right origin:  i = J,          j = NI + 1 - I   NJ x NI
//   imod 2  upper-right origin:  i = NI + 1 - I, j = NJ + 1 - J   NI x NJ
//   imod 3  upper-left  origin:  i = NJ + 1 - J, j = I            NJ x NI
//
// and a vector (U, V) on the input axes is (U, V), (V, -U), (-U, -V) or
// (-V, U) on the computational axes.
#include <string>

#include "wave/wave_grid.hpp"
#include "wave/wave_spectrum.hpp"

namespace qel {

// The console line naming the origin of orientation imod.
std::string orient_line(int imod);

// Computational cell (i, j) of input cell (I, J) on an NI x NJ input grid.
inline void orient_cell(int imod, int ni_in, int nj_in, int I, int J, int& i, int& j) {
    switch (imod) {
        case 1:
            i = J;
            j = ni_in + 1 - I;
            break;
        case 2:
            i = ni_in + 1 - I;
            j = nj_in + 1 - J;
            break;
        case 3:
            i = nj_in + 1 - J;
            j = I;
            break;
        default:
            i = I;
            j = J;
            break;
    }
}
// Input cell (I, J) of computational cell (i, j) on an NI x NJ input grid:
// the inverse of orient_cell.
inline void input_cell(int imod, int ni_in, int nj_in, int i, int j, int& I, int& J) {
    switch (imod) {
        case 1:
            I = ni_in + 1 - j;
            J = i;
            break;
        case 2:
            I = ni_in + 1 - i;
            J = nj_in + 1 - j;
            break;
        case 3:
            I = j;
            J = nj_in + 1 - i;
            break;
        default:
            I = i;
            J = j;
            break;
    }
}
// A vector (U, V) on the input axes on the computational axes.
inline void orient_vector(int imod, float U, float V, float& u, float& v) {
    switch (imod) {
        case 1:
            u = V;
            v = -U;
            break;
        case 2:
            u = -U;
            v = -V;
            break;
        case 3:
            u = -V;
            v = U;
            break;
        default:
            u = U;
            v = V;
            break;
    }
}

// (x, y) on the input axes from the computational (fx, fy): the inverse of
// orient_vector.
inline void input_vector(int imod, float fx, float fy, float& x, float& y) {
    switch (imod) {
        case 1:
            x = -fy;
            y = fx;
            break;
        case 2:
            x = -fx;
            y = -fy;
            break;
        case 3:
            x = fy;
            y = -fx;
            break;
        default:
            x = fx;
            y = fy;
            break;
    }
}

// Mean of the positive depths of input column I = 1 (edge 0), row J = 1
// (edge 1) or row J = NJ (edge 3); 10 m when the edge has no wet cell.
float orient_edge_depth(const wave_grid& g, int edge);

// The quarter turn of the spectrum for imod 1 (turn by -90 deg) or 3
// (+90 deg) with depth factor a, over h = (n + 1) div 2 bins where n is the
// bin count in use; then the energy check: hs0 from the shifted spectrum and
// the line "Original 4*sqrt(E) =". A record that keeps waves takes its
// principal direction from the shifted spectrum.
void orient_turn_spectrum(int imod, float a, wave_spectrum_in& s);

// The wind-driven choice of a one-pass record: folds the wind direction,
// chooses imod by it, turns the spectrum and wind. Prints the origin line.
int orient_by_wind(wave_grid& g, wave_spectrum_in& s);

// The working grid of orientation g.imod: depth_wl (depth with the record's
// water level, dry land at -2.0002), cell codes, cell sizes, and ni and nj
// exchanged for an odd imod. `mark_land` false leaves the depths as they are
// (the calm record).
void orient_working_grid(wave_grid& g, float water_level, bool mark_land = true);

// ni and nj back to the input grid's after a record turned by an odd imod.
void orient_restore(wave_grid& g);

}  // namespace qel
