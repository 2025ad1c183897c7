#pragma once
// Smoothing of harmonic constants along a boundary string: the vectors
// a (cos phi, sin phi) are averaged over a centred window, whose half-width
// at point i is min(i - 1, (width - 1)/2, n - i), so that the ends are never
// averaged one-sidedly; every pass computes all new values from those of the
// previous pass. Amplitudes come back as the vectors' length and phases as
// their angle in (-pi, pi] (radians in and out).
namespace qel {

// amp and pha hold n values each (0-based). An even width is raised by one
// and stored back. Nothing is changed when passes < 1, width < 3 or n < 1.
void amp_phase_smooth(int passes, int& width, int n, float* amp, float* pha);

}  // namespace qel
