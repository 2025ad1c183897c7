#pragma once
// Boundary-ID files: the strings of cells or mesh nodes an open boundary acts
// on, turned into the boundary's cells and, for each, the face through
// which it meets the outside.
//
// Where a string comes from, by the file's extension (any letter case):
//   bid  ASCII file: the number of strings, then per string its count on one
//        line and its entries (input-grid cell ids, or mesh node ids) on the
//        following lines; a string's id is its place in the file.
//   h5   model-data file: the integer property "Cells" of the group at the
//        string's path (cell strings only).
//   2dm  the node strings of the mesh, as the mesh reader stored them (node
//        strings only); the id is the place in that list.
// For bid and 2dm files an id of 0 is read from the path text.
//
// Cell strings: each input-grid cell becomes its active cell; each middle
// cell gives one pair per open face (a face toward a ghost cell), and each
// end cell takes the outward sides of its neighbour in the string: one pair
// per open face of the neighbour, with the end cell's own face on that side.
// On a mesh the cells of a cell string are elements, by their ids in the
// mesh file: every element gives one pair per face on the edge of the mesh,
// except that an end element gives only those of its edge faces that share
// a node with an edge face of another element of the string (so that the
// wall face of an element in a corner is not part of the boundary).
// Node strings: each pair of consecutive nodes gives the active cell and face
// whose edge joins them.
//
// Every failure ends the run through diag_error naming the file and the
// string: an unknown extension, a string that does not exist, a string of
// fewer than two cells or nodes, an id that is not an active cell or a mesh
// node, an end cell without a face on its neighbour's outward side, two
// consecutive nodes that no cell edge joins.
#include <string_view>
#include <vector>

#include "control/array1.hpp"
#include "grid/grid_geom.hpp"
#include "grid/mesh_reader.hpp"

namespace qel {

// Reads the string of one boundary record: bidfile, bidpath and strtype
// (bnd_cellstring or bnd_nodestring) say where and what; idcs is the string
// id (0: read it from bidpath, stored back). nodestr: the mesh's node strings.
void bid_read(const grid_geom& g, const std::vector<node_str>& nodestr, std::string_view bidfile,
              std::string_view bidpath, int strtype, int& idcs, int& nbcells, vec1<int>& bcells,
              vec1<int>& bfaces);

// The same for a boundary record with the fields idcs, strtype, bidfile,
// bidpath, nbcells, bcells and bfaces.
template <class Rec>
void bid_read(const grid_geom& g, const std::vector<node_str>& nodestr, Rec& r) {
    bid_read(g, nodestr, r.bidfile, r.bidpath, r.strtype, r.idcs, r.nbcells, r.bcells, r.bfaces);
}

// The string id of a reference to a string in a model-data boundary-ID file:
// the number after a final "#" ("Strings/Boundary#3") or inside a final
// pair of parentheses ("Boundary (3)"); 1 for a plain group path. Fatal when
// that number cannot be read.
void bid_ref_parse(std::string_view reference, int& string_id);

// String number id of an ASCII boundary-ID file: its n entries.
void bid_read_ascii(std::string_view file, int id, int& n, vec1<int>& entries,
                    std::vector<long>* lines = nullptr);

// The "Cells" property of the group at path of a model-data file: n input-grid
// cell ids, at most ncells of them.
void bid_read_kolf(const grid_geom& g, std::string_view file, std::string_view path, int& n,
                   vec1<int>& cells);

// A node string of m nodes: one (cell, face) pair per segment. `where` names
// the string in messages.
void bid_nodes_to_cells(const grid_geom& g, int m, const vec1<int>& nodes, int& nbcells, vec1<int>& bcells,
                        vec1<int>& bfaces, std::string_view where = {});

// A cell string of nbcells elements of a mesh: replaced by its (cell, face)
// pairs.
void bid_mesh_cells_faces(const grid_geom& g, int& nbcells, vec1<int>& bcells, vec1<int>& bfaces,
                          std::string_view where = {});

// A cell string of nbcells active cells: replaced by its (cell, face) pairs.
void bid_cells_faces(const grid_geom& g, int& nbcells, vec1<int>& bcells, vec1<int>& bfaces,
                     std::string_view where = {});

}  // namespace qel
