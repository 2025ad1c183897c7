#pragma once
// The spectra of a record at the seaward boundary: the spectrum points of a
// nested record with their relative energies and direction offsets, the
// boundary weights of the cells of the first column, the turn of the
// spectrum into the grid's frame, the principal direction and the final
// incident height.
#include "wave/wave_grid.hpp"
#include "wave/wave_spectrum.hpp"

namespace qel {

struct spectrum_point_rules {
    int nspec = 1;        // spectra of the record
    int npass = 0;        // 2: the boundary lies on the opposite edge
    bool nested = false;  // option ibnd >= 1
};

// Relative energies, direction offsets and the record's mean spectrum
// (steps on the spectrum points), with the two corner points.
void spectrum_points(const spectrum_point_rules& r, const wave_grid& g, wave_spectrum_in& s);
// bnd_weight and bnd_dir_shift of the boundary cells j = 1..nj.
void spectrum_bnd_weights(const spectrum_point_rules& r, const wave_grid& g, wave_spectrum_in& s);
// Turns the spectrum over the bins in use by b bins (whole bins first, then
// the fractional share). What the turn carries past the first or the last
// bin in use travels outside the half plane the grid carries and is dropped.
void spectrum_rotate_bins(wave_spectrum_in& s, float b);
// The rotation of the record from the azimuth its spectra are given for (the
// parent grid's of a nested file; the wave grid's own for a plain file, which
// is not turned) to the grid's, in bins. A turn that drops 1 % or more of the
// record's energy gives a warning with the share lost; where the heights
// given with a nested record's spectra (nest_hrms) will scale the energy kept
// back up, the warning ends with the Hs the boundary gets.
float spectrum_rotation(const wave_grid& g, wave_spectrum_in& s);
// Whether the final spectrum of a record of height `hs` is scaled to the
// root-mean-square `given_hrms` of the heights given with its spectra: with
// nesting, a given height of at least 0.0001 m and a spectrum with energy.
bool spectrum_takes_given_height(bool nested, float given_hrms, float hs);
// The bin among ndc1..ndc with the largest sum over frequencies (first on a
// tie, bin 1 when none is positive).
int spectrum_main_bin(const wave_spectrum_in& s);
// Principal direction and final height; with nesting the spectrum is scaled
// to nest_hrms.
void spectrum_final(bool nested, wave_spectrum_in& s);

// All of the above for a record, in order.
void spectrum_boundary(const spectrum_point_rules& r, const wave_grid& g, wave_spectrum_in& s);

}  // namespace qel
