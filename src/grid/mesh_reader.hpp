#pragma once
// Unstructured meshes: the 2dm mesh reader and the mesh connectivity.
//
// Every element of the mesh file becomes an active cell (its id is its cell
// number); face k of a cell runs from its node k to node k+1, the last face
// back to node 1. Every face without a neighbouring element gets a ghost
// cell with one face: first one ghost per node-string segment (strings and
// segments in file order), then one per remaining open face, in cell and
// face order. A ghost cell's cell2node(1:2) are the two nodes of its edge.
#include <functional>
#include <iosfwd>
#include <string>
#include <vector>

#include "control/array1.hpp"
#include "grid/grid_geom.hpp"

namespace qel {

// One node string of a mesh file: a chain of nodes marking a boundary.
struct node_str {
    int nseg = 0;     // segments, nnode - 1
    int nnode = 0;    // nodes in the string
    vec1<int> nodes;  // node ids in file order
};

// The optional connectivity listings: prefix is the flow folder and flow
// name; the files are prefix + "_cell2cell.txt", "_cell2node.txt" and
// "_node2cell.txt".
struct mesh_listings {
    std::string prefix;
    bool cell2cell = false;
    bool cell2node = false;
    bool node2cell = false;
};

// Reads the 2dm file g.grid_file (ND nodes, E3T and E4Q elements, NS node
// strings), appends its node strings to nodestr (which the boundary defaults
// leave empty: every record in it gets ghost cells), and builds the connectivity:
// mesh_nodestrings, mesh_node2cell, mesh_cell2cell, mesh_ghost_cells,
// mesh_node2cell again, backward_connectivity; then ncells_full = nnodes.
//
// The whole file is read, whatever its length. A node string ends at its
// first negative id; ids after it on the same "NS" line begin the next
// string. Element ids must cover 1..ncells and node ids 1..nnodes, each
// once; an id out of range or given twice, an element using a node twice,
// an unreadable ND, E3T, E4Q or NS line, an ND line with values beyond id,
// x, y and depth (a decimal comma writes two values), a node string of fewer
// than 2 or more than 1000 nodes or one that is not ended by a negative id,
// and element types whose nodes are not read (E4R, E5J) end the run through
// diag_error naming the file and the line; so do node coordinates that look
// like longitudes and latitudes under a projection in metres. A node id out
// of sequence and a node that no element uses are reported as warnings and
// reading goes on.
void read_grid_2dm(grid_geom& g, std::vector<node_str>& nodestr, const mesh_listings& listings = {});

// Resets the ghost cells ncells+1..ncells_total and makes one per node-string
// segment, in order, with the segment's two nodes.
void mesh_nodestrings(grid_geom& g, const std::vector<node_str>& nodestr);

// (Re)builds node2cell and nncell: the cells around each node in increasing
// cell order, ghost cells (two nodes each) included. More than
// nmaxcells_node cells at one node ends the run.
void mesh_node2cell(grid_geom& g, const mesh_listings& listings = {});

// (Re)builds cell2cell from node2cell: the neighbour across face j of cell i
// is a cell around the face's first node holding its second node (the last
// such cell in node2cell order, so a node-string ghost wins over nothing and
// a ghost's face leads to its active cell).
void mesh_cell2cell(grid_geom& g);

// Adds a ghost cell outside every face of an active cell that has no
// neighbour, enlarging ncells_total, cell2cell, ncface and cell2node.
void mesh_ghost_cells(grid_geom& g, const mesh_listings& listings = {});

// An element no water can reach: none of its sides is shared with another
// element or lies on an open boundary (open_ghost(gh) != 0 for the ghost
// cell gh beyond an open boundary face). Alone, or touching the rest of the
// mesh at a node only, it holds its water apart from every other cell; the
// flow step cannot solve it. Fatal, naming each such element (up to five),
// its line in the mesh file and the node it shares, if any. A group of
// elements sharing sides among themselves is a water body of its own and is
// taken, wherever it touches the rest.
void mesh_check_lone_elements(const grid_geom& g, const std::vector<char>& open_ghost);

// Builds cell2cell_back for every cell; a face whose neighbour has no face
// pointing back ends the run.
void backward_connectivity(grid_geom& g);

// Writes a text listing under a temporary name beside `file` and renames it
// into place once complete; a failure ends the run naming the file.
void write_listing(const std::string& file, const std::function<void(std::ostream&)>& body);

}  // namespace qel
