#pragma once
// The final wave fields of a pass, formed at the start of its write step.
#include <string>

namespace qel {

struct wave_model;

// wave_height, wave_period and wave_dir (degrees) of the computational grid
// from the forward field and the backward-reflected field (one pass) or the
// first pass kept for the second (its cell (i, j) lies at (ni + 1 - i,
// nj + 1 - j)); block cells of column 1 without waves; the columns whose
// rows are all marched with the same inputs copied from their middle row.
void wave_prepare_fields(wave_model& wm);
// Its two parts: the combination and the block cells, then the copy over
// the uniform columns (the points of "wave.pts" are written between them).
void wave_combine_fields(wave_model& wm);
// Every row is marched; the middle row jm = nj / 2 stands for all of them
// in the columns 1 .. i (i + 1 before the first column marked by its bed or
// a structure, and before the first column whose currents, wind field,
// friction or mud vary along j), and only when nothing else differs from
// row to row: the boundary spectra (nested input), backward reflection,
// block cells, feature cells, a wind at an angle. Breaking and forcing
// follow as the options write them. The log says which ran:
//   "Wave rows: columns 1 to 37 uniform along j, row 10 copied to every row;
//    every row marched from column 38 (the depth varies along j from column 38)"
//   "Wave rows: every row marched (the boundary spectra vary along j)"
void wave_uniform_columns(wave_model& wm);

// The first column whose inputs other than its bed and levels vary along j,
// with what varies; column 1 for what changes every row (reflection, block
// or feature cells, a wind at an angle, boundary spectra); ni + 1 when none.
struct wave_row_variation {
    int col = 0;
    std::string what;
    bool every_column = false;  // what varies changes every row of the pass
};
wave_row_variation wave_first_varying_column(const wave_model& wm);

}  // namespace qel
