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
#include "control/card_place.hpp"
#include "grid/proj_record.hpp"

namespace qel {

struct grid_geom {
    // ---- kind of grid and files -------------------------------------------
    int grid_type = 0;  // 0 Cartesian, 1 telescoping, 2 unstructured mesh
    std::string grid_file;
    std::string tel_file;
    bool tel_card = false;  // tel_file was named by a TELESCOPING card
    // The cards that named grid_file and tel_file, and their places ("  Line
    // <n> of <card file>"), for messages; empty for a default name.
    std::string grid_card_line, grid_card_where, tel_card_line, tel_card_where;
    std::string depth_dataset;
    // The file a BATHYMETRY_DATASET card names (empty: the grid file), the
    // card line and its place.
    std::string depth_file, depth_card_line, depth_card_where;
    std::string celltypes_path;
    std::string lat_file, lat_path;
    std::string lon_file, lon_path;
    int grid_modnum = 0;
    float grid_angle = 0.0f;  // degrees, 360 - GRID_ANGLE card
    // A GRID_ANGLE card was given: its line and place, for a grid file that
    // gives an angle of its own.
    bool grid_angle_card = false;
    std::string grid_angle_card_line, grid_angle_card_where;
    std::array<double, 2> grid_origin{0.0, 0.0};  // map x, y of the origin (m)
    // The GRID_ORIGIN_X and _Y cards' lines and places, empty when not given.
    std::array<std::string, 2> grid_origin_card_line, grid_origin_card_where;
    float avg_lat = 0.0f;  // degrees
    // The AVERAGE_LATITUDE card, for the warning when the cell latitudes
    // replace it.
    card_place avg_lat_card;
    std::string hproj_text, vproj_text;
    proj_record grid_proj;  // projection of the grid's map coordinates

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

    // ---- cell geometry (geometry builders) ---------------------------------
    // Cartesian and telescoping grids work in the grid's own frame: x, y and
    // the face vectors are unrotated; xglobal, yglobal are the map coordinates.
    vec1<float> areap;      // cell area (m2), all cells
    float area_avg = 0.0f;  // mean, smallest and largest area of the active cells
    float area_min = 0.0f, area_max = 0.0f;
    vec1<float> xglobal, yglobal;  // cell centre on the map (Cartesian, telescoping)
    vec1<float> dzbx, dzby;        // gradient of zb, filled by the set-up and bed change

    // ---- face geometry, (nmaxfaces, ncells_total); 0 on ghost cells -------
    mat1<float> ds;        // face length
    mat1<float> fnx, fny;  // outward unit normal
    mat1<float> dsx, dsy;  // fnx*ds, fny*ds
    mat1<float> dn;        // distance of the two centres along the normal
    mat1<float> dnx, dny;  // fnx*dn, fny*dn
    mat1<float> dsxy;      // ds/dn
    mat1<float> dpn;       // straight distance of the two centres
    mat1<float> rx, ry;    // cell centre to the face point across from the neighbour's centre
    mat1<float> rnx, rny;  // part of (rx, ry) along the normal
    mat1<float> rpx, rpy;  // part of (rx, ry) along the face

    // ---- owned faces: every face of the grid is in exactly one list --------
    vec1<int> nfaces_own;    // (ncells_total)
    mat1<int> faces_own;     // (nmaxfaces, ncells_total)
    vec1<int> nfaces_own_x;  // owned east and west faces (Cartesian, telescoping)
    mat1<int> faces_own_x;   // (nmaxcells_axis, ncells_total)
    vec1<int> nfaces_own_y;  // owned north and south faces
    mat1<int> faces_own_y;   // (nmaxcells_axis, ncells_total)

    // ---- regular and joint cells (Cartesian, telescoping) -----------------
    // A joint cell meets an active neighbour more than 1.2 or less than 0.8
    // times its own size along the common face.
    vec1<int> cells_regular;  // (ncells_regular), ascending
    vec1<int> cells_joint;    // (ncells_joint), ascending

    // ---- extended stencil of mesh cells ------------------------------------
    vec1<int> ncell_ext;      // (ncells_total)
    mat1<int> cell2cell_ext;  // (nmaxcells_ext, ncells_total)

    // ---- other names under which the numerical modules read these fields ---
    // Side of each face, 1 north, 2 east, 3 south, 4 west.
    int& face_side(std::ptrdiff_t k, std::ptrdiff_t i) { return face_dir(k, i); }
    int face_side(std::ptrdiff_t k, std::ptrdiff_t i) const { return face_dir(k, i); }
    // Opposite of a side code (3, 4, 1, 2); 0 for anything that is not a side.
    static constexpr int side_opposite(int d) { return d >= 1 && d <= 4 ? (d + 1) % 4 + 1 : 0; }
    static constexpr int face_opp(int d) { return side_opposite(d); }
    static constexpr int opp_side(int d) { return side_opposite(d); }
    int& nface_own(std::ptrdiff_t i) { return nfaces_own(i); }
    int nface_own(std::ptrdiff_t i) const { return nfaces_own(i); }
    int& face_own(std::ptrdiff_t k, std::ptrdiff_t i) { return faces_own(k, i); }
    int face_own(std::ptrdiff_t k, std::ptrdiff_t i) const { return faces_own(k, i); }
    int nface_own_x(std::ptrdiff_t i) const { return nfaces_own_x(i); }
    int face_own_x(std::ptrdiff_t j, std::ptrdiff_t i) const { return faces_own_x(j, i); }
    int nface_own_y(std::ptrdiff_t i) const { return nfaces_own_y(i); }
    int face_own_y(std::ptrdiff_t j, std::ptrdiff_t i) const { return faces_own_y(j, i); }
    int nxfaces(std::ptrdiff_t i) const { return nfaces_own_x(i); }
    int xfaces(std::ptrdiff_t j, std::ptrdiff_t i) const { return faces_own_x(j, i); }
    int nyfaces(std::ptrdiff_t i) const { return nfaces_own_y(i); }
    int yfaces(std::ptrdiff_t j, std::ptrdiff_t i) const { return faces_own_y(j, i); }
    int regular_cells(std::ptrdiff_t n) const { return cells_regular(n); }
    int joint_cells(std::ptrdiff_t n) const { return cells_joint(n); }
    float area_mean() const { return area_avg; }
    // Cell centre y on the map (Cartesian and telescoping grids).
    float y_proj(std::ptrdiff_t i) const { return yglobal(i); }
    float& dzbdx(std::ptrdiff_t i) { return dzbx(i); }
    float& dzbdy(std::ptrdiff_t i) { return dzby(i); }
    float dzbdx(std::ptrdiff_t i) const { return dzbx(i); }
    float dzbdy(std::ptrdiff_t i) const { return dzby(i); }
};

// Side codes of Cartesian and telescoping faces.
enum : int { side_north = 1, side_east = 2, side_south = 3, side_west = 4 };

}  // namespace qel
