#pragma once
// Cell and face geometry of unstructured meshes.
#include <string>

#include "grid/grid_geom.hpp"

namespace qel {

// Computes, from the mesh connectivity and nodes that the 2dm reader left in
// g: the bed elevation (mean of the node elevations), area and centroid of
// every active cell and the unit normal, length and face vectors of its faces
// (polygon_props); the ghost cells mirrored across their open face; the area
// statistics; the normal distances dn (sum of both cells' normal distances to
// the face), dnx, dny, dsxy and the centre distances dpn on every cell; the
// owned-face lists; and the extended stencil (cells sharing a node but no
// face, at most 12; a full stencil is reported as a warning). x, y are map
// coordinates; xglobal, yglobal, face_dir and the per-axis face lists are not
// built for meshes. zbk, dzbx and dzby are allocated and zeroed.
//
// A degenerate cell (fewer than three nodes, a face of zero length, zero
// area) or a face with zero normal distance ends the run through diag_error
// naming the cell.
//
// When geo_output_on is set, the whole geometry is written to
// listing_prefix + "_geo.txt" (listing_prefix: flow folder and flow name).
void geometry_unstruct(grid_geom& g, bool geo_output_on = false, const std::string& listing_prefix = {});

// The bed elevation the mesh gives active cell i: the mean of its nodes'
// elevations (node_zb), added in the cell's node order. geometry_unstruct
// sets zb from it, so a cell whose bed has not moved holds exactly this.
float mesh_cell_bed(const grid_geom& g, int i);

// The mean, smallest and largest area of the active cells (area_avg,
// area_min, area_max) from areap.
void grid_area_statistics(grid_geom& g);

}  // namespace qel
