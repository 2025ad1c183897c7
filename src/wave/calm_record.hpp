#pragma once
// The calm rule of a wave record: a record without wind whose incident
// height Hs = 4 sqrt(E) lies below the grid's smallest height (0.05 m on a
// grid deeper than 3 m, 0.001 m otherwise) is not computed; its output is
// 0.01 m, 1 s and 0 deg in every cell.

namespace qel {

// Whether the incident height `hs0` is below the smallest height `hs_min`.
// Hs is summed from the spectrum in single precision, so a spectrum made
// for exactly the threshold comes back a few units of the last place below
// it (0.05 m with 50 direction bins reads back as 0.049999993 m); a height
// within 1e-5 of the threshold, relative, is not below it.
bool hs_below_calm(float hs0, float hs_min);

// The warning of a calm record, with its height and the threshold:
//   "Record 2 is calm: Hs 0.03 m is below 0.05 m"
//   "  Threshold: 0.05 m on a wave grid deeper than 3 m, 0.001 m otherwise"
//   "  Its output is 0.01 m, 1 s and 0 deg in every cell"
void calm_record_warning(int record, float hs0, float hs_min);

}  // namespace qel
