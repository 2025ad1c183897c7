#pragma once
// Triangular meshes in the ADCIRC grid format ("fort.14" style): the grids of
// the ADCIRC-format tidal databases and of ADCIRC parent simulations.
//
//   title                                   skipped
//   NE NP                                   element and node counts
//   node x y depth          (NP lines)      node i is the i-th line, whatever its number
//   elem nv n1 n2 n3        (NE lines)      elem must be its position; n1..n3 are positions 1..NP
//   NOPE                                    open boundaries (read only when asked for)
//   NETA                                    their total node count
//   NVD [type]              (per boundary)  its node count, then NVD lines of one node each
//   ...                                     land boundaries: not read
//
// adcirc_subgrid_count cuts from a mesh the elements with at least one node in
// a box, with all their nodes, numbered in increasing order of their mesh
// index; nodemap(k) is the mesh index of subgrid node k.
#include <string>
#include <vector>

#include "control/array1.hpp"

namespace qel {

struct adcirc_mesh {
    int ne = 0;               // elements
    int np = 0;               // nodes
    vec1<float> x, y, depth;  // np each
    mat1<int> nm;             // (3, ne): node indices of each element, file order
};

struct adcirc_subgrid {
    int ne = 0;
    int np = 0;
    vec1<float> x, y, depth;
    mat1<int> nm;       // (3, ne) in subgrid node numbers
    vec1<int> nodemap;  // np: mesh index of each subgrid node, increasing
};

// Reads the mesh. A missing file, an element out of sequence, a node number of
// an element outside 1..NP or a line that cannot be read ends the run naming
// the file. When open_bnd is given, the open boundary section after the
// elements is read too: one list of mesh node indices per open boundary.
void adcirc_grid_read(const std::string& file, adcirc_mesh& mesh,
                      std::vector<std::vector<int>>* open_bnd = nullptr);

// The subgrid of the elements with a node in xmin <= x <= xmax, ymin <= y <= ymax
// (a coordinate that is not a number is never inside).
void adcirc_subgrid_count(const adcirc_mesh& mesh, float xmin, float xmax, float ymin, float ymax,
                          adcirc_subgrid& sub);

// The largest width or height of an element's bounding box: a box widened by
// this much on every side holds every element that contains a point of the
// original box.
float adcirc_max_element_extent(const adcirc_mesh& mesh);

}  // namespace qel
