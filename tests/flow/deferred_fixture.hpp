#pragma once
// Small cases of the deferred-correction tests: a grid from the implicit
// fixtures (imp_fixture.hpp), the few flow arrays the corrections read and
// write, the interpolation factors and the correction scratch.
#include <cstdint>

#include "flow/deferred_correction.hpp"
#include "grid/grid_geom.hpp"
#include "hydro/flow_state.hpp"
#include "imp_fixture.hpp"
#include "numerics/interp_state.hpp"

namespace qel::test {

struct dc_case {
    grid_geom g;
    flow_state fs;
    interp_state is;
    deferred_state st;
};

// Every active cell wet, ghosts dry; fields, fluxes, coefficients and
// sources zero; interpolation factors from the grid.
void dc_setup(dc_case& c, grid_geom g);

// Flux f out of cell i through its face k, -f on the other side.
void dc_set_flux(dc_case& c, int i, int k, float f);

// Random fields (phi in u, second component in v, gradients of both in
// dux..dvy), random face fluxes (opposite on the two sides), upwind
// neighbour coefficients D + max(0, -F) with random D, every cell wet but
// about one in ten dry. Sources zeroed.
void dc_random(dc_case& c, std::uint32_t seed);

// Face of cell i toward cell j, 0 if none.
int dc_face_to(const grid_geom& g, int i, int j);

// Sum over the active cells in double.
double dc_sum(const grid_geom& g, const vec1<float>& a);

// Sum of |face_cor| over the faces of the active cells.
double dc_abs_sum(const grid_geom& g, const mat1<float>& cor);

}  // namespace qel::test
