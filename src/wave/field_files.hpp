#pragma once
// The optional field files of the wave grid: forward and backward
// reflection coefficients, mud and bottom friction, one value per cell.
//
// Format: a header "ni nj dx" of the grid the field was made for, then nj
// rows of ni values, top row (j = nj) first, each row starting on a new
// line. The header must match the grid (the friction file: ni and nj only).
#include <string>

#include "wave/sim_files.hpp"
#include "wave/wave_array.hpp"
#include "wave/wave_grid.hpp"
#include "wave/wave_options.hpp"

namespace qel {

struct wave_field_files {
    wave_array<float> fref_field;  // forward reflection coefficient per cell (iark 2)
    wave_array<float> bref_field;  // backward reflection coefficient per cell (iarkr 2)
    bool mud_on = false;           // the mud file is in use
    bool fric_on = false;          // the friction file exists (ibf not 0)
};

// Decides which field files are used (adjusting iark, iarkr, imud, ark and
// arkr), checks their headers against the grid and reads the two
// reflection fields, as the depth file's rows are read. A header that does
// not match, a row of a value too many or too few and a coefficient below 0
// end the run; coefficients above 1 (which take the constant ark or arkr)
// are named in a warning.
void wave_field_files_read(const sim_files& files, const wave_grid& grid, int run_mode, wave_options& opts,
                           wave_field_files& f);

}  // namespace qel
