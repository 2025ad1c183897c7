#pragma once
// Open-boundary lists of the flow grid: the boundary strings of every kind,
// the closed grid edges, the flux (discharge) boundaries and the cross-shore
// boundaries. Built when the boundaries are initialised and read by the
// implicit flow step; a closed basin has no strings and every grid edge is a
// closed edge. Plain record: no out-of-line code.
#include <string>

#include "control/array1.hpp"

namespace qel {

// One boundary string: its active cells and, for each, the face toward the
// ghost cell outside the boundary.
struct bnd_string {
    int nbcells = 0;
    vec1<int> bcells;  // (nbcells)
    vec1<int> bfaces;  // (nbcells)
};

// String types of a boundary record: the cells are named by a string of
// input-grid cells or by a string of mesh nodes.
enum : int { bnd_cellstring = 1, bnd_nodestring = 2 };

// Every boundary record starts with the string it acts on: idcs, strtype,
// bidfile, bidpath (read by bid_read into nbcells, bcells, bfaces).

// A flux boundary (boundary kind 1).
struct flux_bnd {
    int idcs = 0;         // string id
    int strtype = 0;      // bnd_cellstring or bnd_nodestring
    std::string bidfile;  // boundary-ID file
    std::string bidpath;  // string path (or id) inside it
    int nbcells = 0;
    vec1<int> bcells;     // (nbcells)
    vec1<int> bfaces;     // (nbcells)
    float qtotal = 0.0f;  // discharge at the current time (m^3/s, inflow positive)
};

// A cross-shore boundary.
struct xshore_bnd {
    int idcs = 0;
    int strtype = 0;
    std::string bidfile;
    std::string bidpath;
    int nbcells = 0;
    vec1<int> bcells;  // (nbcells)
    vec1<int> bfaces;  // (nbcells)
};

struct bnd_state {
    int nbndstr = 0;
    vec1<bnd_string> bndstr;  // every open boundary string, all kinds
    // Closed grid edges: active cell and face whose ghost neighbour belongs
    // to no open boundary string.
    int nedge_ghost = 0;
    vec1<int> edge_cells;  // (nedge_ghost)
    vec1<int> edge_faces;  // (nedge_ghost)
    int nqstr = 0;
    vec1<flux_bnd> qstr;
    int nxshstr = 0;
    vec1<xshore_bnd> xshstr;
};

}  // namespace qel
