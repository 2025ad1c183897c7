#pragma once
// One boundary per string: every boundary card and block names the string it
// acts on here, and a second boundary on a string already named ends the run
// naming both cards. Two boundaries on one string would both force its cells
// (levels mixed, discharges added) without a word.
//
// The older multiple water-level card and the older water-level and velocity
// card may name one string: the set-up keeps only the latter (the levels are
// read with the velocities), so that pair is not refused.
#include <string>

#include "boundary/bnd_state.hpp"
#include "grid/grid_geom.hpp"

namespace qel {

// Records the string of a boundary: its type (bnd_cellstring or
// bnd_nodestring), the file as the card resolved it, the string id, the path
// inside a model-data file and where the card stands ("CELLSTRING at line 3
// of case.qecards"); `older` is bnd_kind::mwse or bnd_kind::mwsevel for
// those older cards. Fatal when a boundary acts on the string already:
//   "Two boundaries on one string: <file>, string <id>" (", path <path>" for
//   a model-data file, ", node string <id>" for a mesh)
//   "  <place of the first>"
//   "  <place of the second>"
//   "  Both would force the same cells: give each string one boundary"
void bnd_string_claim(bnd_state& bs, int strtype, const std::string& file, int id, const std::string& path,
                      const std::string& place, bnd_kind older = bnd_kind::none);

// Once every string holds its cells and faces: two boundaries through the
// same face of a cell (different strings that list the same cells, of one
// kind or two) would both force the ghost cell beyond it, the later one
// silently taking the place of the earlier. Fatal, naming the cell and both
// boundaries:
//   "Two boundaries on the same cells: <cell>"
//   "  <card and place of the first>: <file>, string <id>"
//   "  <card and place of the second>: <file>, string <id>"
//   "  Both would force the cell through the same face: give each cell one boundary"
// A corner cell on two strings through two different faces is no clash.
void bnd_shared_faces_check(const grid_geom& g, const bnd_state& bs);

}  // namespace qel
