#pragma once
// Records of the text solution files of an ADCIRC parent simulation, read one
// record at a time from a file the caller keeps open:
//
//   water levels ("fort.63" style)         velocities ("fort.64" style)
//   title line                             title line
//   record parameters line                 record parameters line
//   time [step]                            time [step]
//   node eta      (nnodes entries)         node u v     (one line per node)
//   time [step]                            ...
//
// The caller opens the file, passes over the two header lines and calls the
// reader once per record; after a call the file stands at the next record's
// time line. Entry k of the results is the k-th entry of the record (node
// numbers are read and dropped). Dry nodes keep ADCIRC's marker -99999 as read.
//
// Every failed read ends the run through diag_error; the status returned is
// that of the last read and therefore 0.
#include "control/array1.hpp"

namespace qel {

class line_reader;

// The large-velocity limit of a velocity record (file units, m/s).
inline constexpr float adcirc_vel_limit = 5.0f;
// ADCIRC's marker of a dry node in its solution files.
inline constexpr float adcirc_dry_value = -99999.0f;

// Reads one water-level record: its time (s of the parent's run) and nnodes
// levels in file order. The entries may run over lines in any way.
void read_fort63_step(line_reader& in, int nnodes, float& time, vec1<float>& wse, int& status);

// Reads one velocity record: its time and nnodes pairs (u, v), one node to a
// line. A component beyond adcirc_vel_limit in magnitude is kept and warned
// about, except the dry-node marker.
void read_fort64_step(line_reader& in, int nnodes, float& time, vec1<float>& u, vec1<float>& v, int& status);

}  // namespace qel
