#pragma once
// Fixtures of the implicit-solver tests: Cartesian, telescoping and mesh
// grids built by the grid module's own builders, and one record set of the
// flow step on them (closed basin, no wind, no waves, no structures).
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "boundary/bnd_state.hpp"
#include "boundary/boundary_hooks.hpp"
#include "control/run_control.hpp"
#include "flow/imp_state.hpp"
#include "forcing/met_state.hpp"
#include "grid/grid_geom.hpp"
#include "hydro/flow_state.hpp"
#include "hydro/friction_settings.hpp"
#include "hydro/hydro_settings.hpp"
#include "numerics/der_op.hpp"
#include "numerics/der_settings.hpp"
#include "numerics/interp_state.hpp"
#include "numerics/solver.hpp"
#include "structures/struct_state.hpp"
#include "support/test_files.hpp"
#include "support/test_grids.hpp"

namespace qel::test {

using testfiles::fatal_text;

// A fresh folder under the system's temporary folder.
std::filesystem::path fresh_temp_dir(const std::string& tag);

// The lines written to standard output while f runs.
std::string console_of(const std::function<void()>& f);

// Telescoping grid: nx x ny coarse square cells of size h whose cells in
// the block [i0, i1] x [j0, j1] are split into four (joint cells along the
// block's edge), bed zb.
grid_geom tel_geom(int nx, int ny, float h, int i0, int i1, int j0, int j1, float zb);

// Triangular mesh of nx x ny squares of size h, each split into two, with
// the interior nodes shifted by up to a quarter cell (skewed cells), bed zb.
grid_geom mesh_geom(int nx, int ny, float h, float zb);

// Cell of column i, row j of a Cartesian grid (testgrid::cart_grid).
inline int cell_index(const grid_geom& g, int i, int j) {
    return i + (j - 1) * g.ncells_i;
}

// Every record of one implicit step.
struct imp_case {
    grid_geom g;
    hydro_params hp;
    flow_ctrl fc;
    flow_state fs;
    interp_state is;
    der_settings dset;
    der_state ds;
    bnd_state bs;
    struct_state ss;
    imp_state st;
    fric_state fr;
    met_state met;
    run_control rc;
    solver_mod sm;
    fric_params fp;      // defaults: wall friction acts where rough_len is given
    wave_forcing waves;  // none
};

// What the boundary conditions read of a case.
inline bnd_step_env bnd_env(const imp_case& c, int iter = 1) {
    return bnd_step_env{c.hp, c.fp, c.fr, c.met, c.waves, c.ds, c.rc.run_mode, iter};
}

// Sets up the records on grid g: flow state allocated, every cell wet, the
// water level eta everywhere (p, h, hk, zbk from it), interpolation factors,
// gradient operators, closed-basin boundary lists, friction arrays (no
// friction), a time step of dt seconds and skewcor as asked.
void setup_case(imp_case& c, grid_geom g, float eta, float dt, bool skewcor);

// Water level of every cell changed: p and h of all cells, then face
// pressures, depths and pressure gradient (flow_grad_interp).
void set_levels(imp_case& c, const std::function<float(float x, float y)>& eta);

}  // namespace qel::test
