#pragma once
// Cell-to-face interpolation: one linear factor per face of every cell,
// built once from the grid, and the evaluation of face values of a cell
// field in one of five wet/dry modes, with an optional correction for the
// skewness of joint and polygonal cells.
#include <cmath>
#include <cstddef>

#include "control/array1.hpp"
#include "grid/grid_geom.hpp"
#include "numerics/interp_state.hpp"

namespace qel {

// Face-value modes of interp_scal_cell2face.
enum face_interp_mode : int {
    face_interp_recon = -1,   // gradient reconstruction, clamped between the two cells
    face_interp_linear = 0,   // linear
    face_interp_wetdry = 1,   // wet/dry with one-sided fall-back
    face_interp_ghost = 2,    // a dry ghost neighbour takes the cell's value
    face_interp_bothwet = 3,  // zero unless both cells are wet
};

// Allocates fintp (nmaxfaces, ncells_total) and fills it: on Cartesian and
// telescoping cells from the half-sizes along the face normal, on polygonal
// cells from the normal distances of the two centres to the face. Must run
// once, after the grid geometry.
void interp_cell2face_init(const grid_geom& g, interp_state& is);

// Share of the way from polygonal cell i's centre to the neighbour's centre
// across face k at which the face lies: the normal distance of i's centre
// to the face over the distance of the two centres along the normal (the
// two normal distances sum to dn), |rn(k, i)| / dn(k, i). interp_state::
// fline holds it for every face of the polygonal cells.
inline float poly_face_share(const grid_geom& g, int k, int i) {
    const float dpn = std::sqrt(g.rnx(k, i) * g.rnx(k, i) + g.rny(k, i) * g.rny(k, i));
    return dpn / g.dn(k, i);
}

// is.fline where it holds every face of the polygonal cells, else nullptr.
inline const mat1<float>* poly_face_shares(const grid_geom& g, const interp_state& is) {
    const bool ready = g.ncells_poly >= 1 && is.fline.size1() == g.dn.size1() &&
                       is.fline.size2() >= static_cast<std::size_t>(g.ncells_poly);
    return ready ? &is.fline : nullptr;
}

// Sets phik on every face owned by an active cell, on both sides of the face.
// phik and the factors have the grid's face shape (nmaxfaces, ncells_total);
// another shape ends the run with an error naming the array.
// mode: see face_interp_mode; a mode outside -1..3 leaves phik unchanged.
// When skewcor is on and both gradient arrays are given, the faces of joint
// and polygonal cells are then corrected with the gradients. Mode -1 uses the
// gradients too (taken as zero when they are not given).
void interp_scal_cell2face(const grid_geom& g, const interp_state& is, const vec1<int>& iwet, bool skewcor,
                           const vec1<float>& phi, int mode, mat1<float>& phik,
                           const vec1<float>* dphidx = nullptr, const vec1<float>* dphidy = nullptr);

// interp_scal_cell2face in a team_region body of the caller's: the same
// passes as team_for loops, the last a team_for_nowait (a caller reading
// the face values of another cell's faces puts a team_barrier first).
// The shapes are not checked in the region: the caller checks them first
// (interp_cellwise_ready does).
void interp_scal_cell2face_team(const grid_geom& g, const interp_state& is, const vec1<int>& iwet,
                                bool skewcor, const vec1<float>& phi, int mode, mat1<float>& phik,
                                const vec1<float>* dphidx = nullptr, const vec1<float>* dphidy = nullptr);

// The face values of interp_scal_cell2face without gradients (modes 0..3;
// any other mode leaves phik unchanged) in the order of the cells: the
// iteration of active cell i of a team_for_nowait over 1..ncells sets every
// face value of cell i, computed from the owning cell's side exactly as
// interp_scal_cell2face computes it, and the ghost's side of a face
// between cell i and a ghost: a following team_for over 1..ncells may read
// the face values of its own cell at once. In a team_region body. Only where
// interp_cellwise_ready holds (the factors and the ownership table built by
// interp_cell2face_init); interp_cellwise_ready also checks the shapes of
// phik and the factors, outside the region, and ends the run with an error
// naming the array where one is not (nmaxfaces, ncells_total).
bool interp_cellwise_ready(const grid_geom& g, const interp_state& is, const mat1<float>& phik);
void interp_scal_cell2face_cells_team(const grid_geom& g, const interp_state& is, const vec1<int>& iwet,
                                      const vec1<float>& phi, int mode, mat1<float>& phik);

// Number of joint and regular cells whose lists the numerical routines may
// walk. Meshes keep the element counts of their file without building the
// lists, so on a mesh both are 0; elsewhere the counts are capped at the
// lists' lengths.
int usable_joint_cells(const grid_geom& g);
int usable_regular_cells(const grid_geom& g);

}  // namespace qel
