#pragma once
// ASCII dataset files: datasets on a set of data points (the cells of a grid
// or the nodes of a mesh), one block per dataset, scalar or vector, each with
// any number of time steps. The ASCII output writes them and the
// initial-condition reader reads them back through read_dataset_file.
//
// The file as the output writes it:
//   DATASET
//   OBJTYPE "scat2d"
//   BEGSCL                      (BEGVEC for a vector dataset)
//   OBJID 17255                 (not a card of the reader: skipped)
//   ND     12                   data points
//   NC     12                   cells (kept, not used)
//   NAME "Water_Elevation"
//   RT_JULIAN     2451545.000   reference time as a Julian day
//   TIMEUNITS hours
//   TS 0      1.0000            status switch and time of a step
//   -1.25000E-01                one value (or one x y pair) per point
//   ...
//   ENDDS
//
// Reading rules. A card is a line whose first word (ended by a blank or a
// comma) equals a card name exactly; every other line is skipped, at both
// levels, and blank lines are skipped wherever a card or a value is
// expected. A card's values follow it on its line and may run on over the
// next lines; what follows the last value on its line is ignored. After
// "TS s t": when s is 1, ND status flags (integers) starting on the next
// line; then ND values (scalar) or ND pairs (vector) starting on the line
// after that. Inside a block the cards may come in any order and repeat (the
// last value wins). "OBJTYPE" takes a text outside a block and an integer
// inside one.
//
// Failures inside a block (a card value that cannot be read, too few values,
// the end of the file before "ENDDS", an "ND" that changes after the first
// step) end the run with "Problem reading scalar dataset: " or "Problem
// reading vector dataset: ", the dataset name and the file. Outside a block
// nothing is reported: a file without blocks gives two empty lists.
#include <string>
#include <string_view>

#include "control/array1.hpp"

namespace qel {

class line_reader;

inline constexpr int dataset_name_len = 50;
inline constexpr int dataset_timeunits_len = 10;

struct dataset_scal {
    std::string name;                   // "NAME", at most 50 characters
    int objtype = 0;                    // "OBJTYPE" of the block (kept, not used)
    int nd = 0;                         // data points
    int nc = 0;                         // cells (kept, not used)
    int ntimes = 0;                     // steps read ("TS" lines)
    bool has_reftime = false;           // an "RT_JULIAN" card was read
    float rt_julian = -1.0f;            // reference time, Julian day (single precision)
    int istat = 0;                      // status switch of the last step
    vec1<float> times;                  // (ntimes), in timeunits
    std::string timeunits = "seconds";  // at most 10 characters
    mat1<int> status;                   // (nd, ntimes): flags of the steps with switch 1, else 0
    mat1<float> values;                 // (nd, ntimes)
};

struct dataset_vec {
    std::string name;
    int objtype = 0;
    int nd = 0;
    int nc = 0;
    int ntimes = 0;
    bool has_reftime = false;
    float rt_julian = -1.0f;
    int istat = 0;
    vec1<float> times;
    std::string timeunits = "seconds";
    mat1<int> status;    // (nd, ntimes)
    mat1<float> values;  // (2 nd, ntimes): the first components of all points, then the second ones

    // Component c (1 x, 2 y) of point k at step t.
    float value(int k, int c, int t) const { return values(k + (c - 1) * nd, t); }
};

// Reads every block of the file: the scalar blocks into nscal, scal and the
// vector blocks into nvec, vec, each in file order. Both lists are started
// afresh. A file that cannot be opened ends the run naming it.
void read_dataset_file(std::string_view file, int& nscal, vec1<dataset_scal>& scal, int& nvec,
                       vec1<dataset_vec>& vec);

// Read one block from the file `in` (just after its "BEGSCL" or "BEGVEC"
// line) up to and including "ENDDS", appended as a new record to the list;
// `file` names the file in messages.
void read_dataset_scal(line_reader& in, const std::string& file, int& nscal, vec1<dataset_scal>& scal);
void read_dataset_vec(line_reader& in, const std::string& file, int& nvec, vec1<dataset_vec>& vec);

}  // namespace qel
