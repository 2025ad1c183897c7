#pragma once
// Gradient operators of the flow grid.
//
// A der_op holds, per cell, an x stencil and a separate y stencil, each a
// short list of cells with weights, so that
//   dphi/dx(i) = sum_j wgx(j, i) phi(istenx(j, i)),  j = 1..nstenx(i)
//   dphi/dy(i) = sum_j wgy(j, i) phi(isteny(j, i)),  j = 1..nsteny(i)
// With the scheme CBGGCR it also holds reconstruction weights on the
// gradient of the previous evaluation (see der_eval.hpp). The weights depend
// on the grid and, in the wet-only operator, on the wet/dry state; they are
// built at set-up and rebuilt where cells wet or dry.
//
// der_state is the module data: the two instances grad_op_all (every cell,
// never limited) and grad_op_wet (wet cells only), the work lists of the
// builders, the spacing ratios of the slope limiters and the work arrays of
// the evaluators.
#include <array>
#include <span>

#include "control/array1.hpp"
#include "grid/grid_geom.hpp"
#include "numerics/der_settings.hpp"

namespace qel {

struct der_op {
    int wet_only = 0;          // 1: dry cells take no part; 0: every cell
    int scheme = 0;            // scheme the coefficients were built with
    int ncell = 0;             // cells covered: ncells_total
    int nstenmax = 0;          // capacity of one stencil
    int nrecmax = 0;           // capacity of one reconstruction stencil (scheme 2)
    vec1<int> nstenx, nsteny;  // (ncell)
    mat1<int> istenx, isteny;  // (nstenmax, ncell)
    mat1<float> wgx, wgy;      // (nstenmax, ncell), 1/m
    // Reconstruction correction, scheme 2 only.
    vec1<int> nrecx, nrecy;      // (ncell)
    mat1<int> irecx, irecy;      // (nrecmax, ncell)
    mat1<float> wrecxy, wrecyx;  // cross weights (nrecmax, ncell)
    mat1<float> wrecxx, wrecyy;  // direct weights, grids with polygon cells only
    // The x and y reconstruction stencils of every polygonal cell name the
    // same cells in the same order (irecy = irecx, nrecy = nrecx): the
    // evaluator then reads one list for both.
    bool rec_same_cells = false;
};

struct der_state {
    der_op grad_op_all;  // wet_only 0
    der_op grad_op_wet;  // wet_only 1
    vec1<int> der_list;  // cells of the next build, first der_nlist entries
    int der_nlist = 0;
    vec1<int> der_jlist;  // joint cells for reconstruction rebuilds
    int der_njlist = 0;
    // Spacing ratios of the ratio limiters; allocated only when a limiter is
    // selected and the grid has regular cells.
    vec1<float> slope_ratio_x, slope_ratio_y;
    bool initialised = false;
    // Work arrays, allocated once by der_init and reused at every call.
    vec1<int> list_copy;               // private list of the grad_op_all build
    vec1<char> mark;                   // update pass: cells to rebuild
    std::array<vec1<float>, 4> entry;  // gradients on entry of a CBGGCR evaluation
};

// What the coefficient builders read besides the operator.
struct der_inputs {
    const grid_geom& g;
    const mat1<float>& fintp;  // cell-to-face factors (interp_state)
    const vec1<int>& iwet;     // wet flags, 1 wet
    int idw_power = 1;         // inverse-distance power of the least squares
};

// Capacity of one stencil for the grid and the scheme: the largest number of
// entries its builder can produce (cell, face neighbours and, on meshes, the
// extended stencil of the least squares). The Green-Gauss schemes name only
// the cell and its face neighbours: a tight capacity keeps the evaluation's
// stencils in fewer cache lines.
int der_stencil_capacity(const grid_geom& g, int scheme);

// Allocates and zeroes the arrays of op from its scheme, ncell and nstenmax
// (the reconstruction arrays for scheme 2, their direct weights only on
// grids with polygon cells).
void der_op_alloc(der_op& op, const grid_geom& g);

// Allocates the module data (both operators, whose header fields must be
// set, the work lists and, when a limiter is selected and the grid has
// regular cells, the spacing ratios at 1.0). A second call ends the run.
void der_init(der_state& ds, const der_settings& s, const grid_geom& g);

// Allocates the spacing ratios under the same condition as der_init and sets
// them to 1.0.
void der_alloc_aux(der_state& ds, const der_settings& s, const grid_geom& g);

// Packs the candidate weights w(0..n) of cells c(0..n) whose magnitude
// exceeds 1e-8, in candidate order, into idx/wt (capacity cap). Returns the
// count, or -1 when more than cap entries survive.
int der_pack(int n, const float* w, const int* c, int cap, int* idx, float* wt);

// Packs one cell's x and y candidates into its stencils in op and removes
// the weights' residual sum (each stencil then sums to zero). A stencil that
// would exceed the capacity ends the run.
void der_coef_helper(der_op& op, int i, int n, const float* wx, const float* wy, const int* c);

// Coefficient builders: build the stencils of the listed active cells in op
// and leave every other cell untouched.
void der_coef_cbgg(der_op& op, const der_inputs& in, std::span<const int> cells);
void der_coef_cbggcr(der_op& op, const der_inputs& in, std::span<const int> cells);
void der_coef_cbwls(der_op& op, const der_inputs& in, std::span<const int> cells);
void der_coef_cbfd(der_op& op, const der_inputs& in, std::span<const int> cells);

// The cells across the north, east, south and west sides of a Cartesian or
// telescoping cell (index 1..4), the last face scanned on each side; 0 for
// a side without a face.
std::array<int, 5> der_side_neighbours(const grid_geom& g, int i);

// Largest number of candidate positions a builder keeps for one cell.
inline constexpr int der_max_candidates = 64;

}  // namespace qel
