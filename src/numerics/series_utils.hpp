#pragma once
// Small series and vector utilities used by the boundary, steering and
// meteorological code: rotation of vector components, centred moving means
// of series, smoothing of amplitude-phase pairs and the vector mean of
// magnitude-direction pairs. Arrays are 1-based; directions and phases are in
// radians, the rotation angle in degrees.
#include "control/array1.hpp"

namespace qel {

// Turns (u(i), v(i)), i = 1..n, clockwise by angle degrees (the components
// in axes turned counter-clockwise by the angle); elements past n are left.
// An angle below 1e-4 in magnitude leaves u and v untouched.
void rotate_vector(int n, float angle, vec1<float>& u, vec1<float>& v);

// npass passes of a centred moving mean of width nw over x(1..n); the window
// shrinks symmetrically near the ends, so the end values stay fixed. An even
// nw is raised by one and written back.
void smooth_series_window(int npass, int& nw, int n, vec1<float>& x);

// Smooths amplitude-phase pairs through their Cartesian components
// (amp*cos, amp*sin) with the window rule of smooth_series_window; phases
// come back in (-pi, pi], amplitudes as magnitudes.
void tide_amp_phase_split(int npass, int& nw, int n, vec1<float>& amp, vec1<float>& phase);

// Vector mean of n >= 1 magnitude-direction pairs: mean magnitude and its
// direction in [0, 2 pi].
void vec_dir_mean(int n, const vec1<float>& mag, const vec1<float>& dir, float& mean_mag, float& mean_dir);

}  // namespace qel
