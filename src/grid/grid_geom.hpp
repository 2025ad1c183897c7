#pragma once
// The flow model's computational grid.
//
// Cells are numbered from 1: active cells 1..ncells, then ghost cells
// ncells+1..ncells_total. Faces are numbered per cell, 1..ncface(i);
// cell2cell(k, i) is the cell across face k of cell i and
// cell2cell_back(k, i) the number of the same face seen from that cell.
// On Cartesian and telescoping grids face_dir gives the side of each face
// (1 north, 2 east, 3 south, 4 west), faces running clockwise from north;
// on a mesh face k runs from the cell's node k to node k+1.
//
// Filled once: defaults, grid cards, one reader, one geometry builder.
// Afterwards only zb (and what is derived from it) changes.

#include <array>
#include <string>

#include "control/array1.hpp"

namespace qel {

struct grid_geom {
    // ---- kind of grid and files -------------------------------------------
    int grid_type = 0;  // 0 Cartesian, 1 telescoping, 2 unstructured mesh
    std::string grid_file;
    std::string tel_file;
    std::string depth_dataset;
    std::string celltypes_path;
    std::string lat_file, lat_path;
    std::string lon_file, lon_path;
    int grid_modnum = 0;
    float grid_angle = 0.0f;                       // degrees, 360 - GRID_ANGLE card
    std::array<double, 2> grid_origin{0.0, 0.0};   // map x, y of the origin (m)
    float avg_lat = 0.0f;                          // degrees
    std::string hproj_text, vproj_text;

    // ---- counts -----------------------------------------------------------
    int ncells_full = 0;
    int ncells = 0;
    int ncells_total = 0;
    int nnodes = 0;
    int ncells_regular = 0, ncells_joint = 0, ncells_poly = 0;
    int ncells_i = 0, ncells_j = 0;
    int nmaxfaces = 4;
    int nmaxcells_axis = 2;
    int nmaxcells_ext = 0;
    int nmaxcells_node = 4;

    // ---- connectivity -----------------------------------------------------
    vec1<int> ncface;          // (ncells_total)
    mat1<int> cell2cell;       // (nmaxfaces, ncells_total)
    mat1<int> cell2cell_back;  // (nmaxfaces, ncells_total)
    mat1<int> face_dir;        // (nmaxfaces, ncells_total), Cartesian and telescoping

    // ---- cell positions and bed -------------------------------------------
    vec1<float> x, y;              // cell centres (local grid coordinates, or map on meshes)
    vec1<float> cell_dx, cell_dy;  // Cartesian and telescoping
    vec1<float> zb;                // bed elevation (m, positive up)
    mat1<float> zbk;               // bed elevation at each face
    vec1<float> cell_lat;          // degrees, when a latitude dataset is given

    // ---- maps between input-grid cells and active cells --------------------
    vec1<int> cell_i, cell_j;  // Cartesian: column and row of each active cell
    vec1<int> cell_id;         // input-grid number of each active cell
    vec1<int> full2act;        // active number of each input-grid cell, 0 if inactive
    vec1<int> celltype_full;
    vec1<float> depth_full;
    vec1<float> coords_i, coords_j;

    // ---- mesh nodes ---------------------------------------------------------
    mat1<int> cell2node;  // (nmaxfaces, ncells_total)
    mat1<int> node2cell;  // (nmaxcells_node, nnodes)
    vec1<int> nncell;     // (nnodes)
    vec1<float> node_x, node_y, node_zb;

    // Geometry (areas, face normals and lengths, owned-face lists, ...) is
    // added by the geometry builders below this line.
};

}  // namespace qel
