#pragma once
// Outputs at single cells: the spectra and heights at the observation cells
// ("spec.out", "selhts.out"). Both are opened at the set-up; every record
// appends to them after its last pass.
#include <string>
#include <vector>

namespace qel {

struct wave_model;
struct wave_spectrum_in;
template <class T>
class wave_array3;

// The record id of a point record: five blanks and I8, or (I8,I5), or
// (I7,I6) for a date-coded id.
std::string wave_point_id(int wave_date, int wave_index);

// The spectrum of point p on the input frequencies and direction bins
// (nf rows of nd values, row-major), densities in m2/(Hz rad): the energy of
// each working frequency bin shared among the input frequencies of its band
// as the density interpolated between the working frequencies, so that the
// rows integrate (central widths of the input list) to the energy computed
// at the point, and nothing stands outside the computed band; working bins
// merged in the fast mode spread back onto the input bins (iview sets the
// input bins' width).
std::vector<float> wave_point_spectrum(const wave_spectrum_in& s, const wave_array3<float>& spec, int p,
                                       int iview);

// Opens "spec.out" (kout > 0, with its header nf, nd and the frequencies)
// and "selhts.out" (kout != 0) unless ikolf is 2.
void wave_open_point_outputs(wave_model& wm);
// The records of the observation cells (not after the first of two passes).
void wave_write_point_outputs(wave_model& wm);

// Mean wave overtopping rate, l/s per metre of crest, of waves of height
// hm0 (m) at the toe over a crest rc (m) above the still water (below it
// when negative): EurOtop's upper limit for non-breaking waves, with the
// flow over a broad-crested weir added for a submerged crest.
float wave_overtopping_rate(float hm0, float rc);

// Opens the nest outputs: "nest.out" (inest != 0; with its header nf, nd,
// inest, azimuth and the frequencies when inest > 0), and with inest > 0
// "wav.spc" for a second pass (iview >= 1; continued by a later cycle of a
// file-based steering run) and "nst.dat" when it exists (created by the
// first steering cycle).
void wave_open_nest_outputs(wave_model& wm);
// The nest points' parameters and spectra of a pass, before its fields are
// prepared: to "nest.out" (and "nst.dat") in passes 0 and 1, to "wav.spc"
// in pass 2.
void wave_write_nest_outputs(wave_model& wm);

// The record's heights, periods and directions at the points of the regular
// grid of "simgrid.dat" (origin, then counts and spacing), interpolated
// bilinearly between the enclosing cell centres and appended to "wave.pts";
// only for a record computed in the input orientation. A point outside the
// grid or among dry cells gets H 0, T 1 and direction 0.
void wave_write_grid_points(wave_model& wm);

}  // namespace qel
