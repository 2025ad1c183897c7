/*
 * Builds small grids and fills the records of one implicit flow step, so that a test can call
 * single kernels on a known state. A grid builder returns the geometry, setup_case moves it into
 * the case and prepares the records in the order they depend on each other, and set_levels derives
 * pressures, depths and gradients from a water level. A test may call set_levels again later, but
 * only on a case that has been set up.
 */
#include "imp_fixture.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "boundary/boundary_hooks.hpp"
#include "control/fatal.hpp"
#include "control/gravity.hpp"
#include "control/messages.hpp"
#include "flow/face_values.hpp"
#include "grid/geometry_cart.hpp"
#include "grid/telescoping_reader.hpp"
#include "hydro/flow_state_alloc.hpp"
#include "hydro/wetting_drying.hpp"
#include "numerics/der_setup.hpp"
#include "support/test_files.hpp"
#include "support/test_grids.hpp"

namespace qel::test {

namespace {

// The variable exists only to make the registration run before main; GoogleTest owns the
// environment from then on.
const auto* const diag_env =
    ::testing::AddGlobalTestEnvironment(new testfiles::diag_log_environment("flow"));

}  // namespace

std::filesystem::path fresh_temp_dir(const std::string& tag) {
    return testgrid::fresh_temp_dir(tag);
}

// GoogleTest allows one capture of standard output at a time, so f must not call this function
// itself.
std::string console_of(const std::function<void()>& f) {
    ::testing::internal::CaptureStdout();
    f();
    return ::testing::internal::GetCapturedStdout();
}

grid_geom tel_geom(int nx, int ny, float h, int i0, int i1, int j0, int j1, float zb) {
    const vec1<tel_cell> cells =
        testgrid::tel_layout(nx, ny, h, i0, i1, j0, j1, [zb](int, int, std::size_t) { return -zb; });
    grid_geom g;
    g.grid_type = 1;
    tel_connectivity(g, cells, "test.tel");
    geometry_cart(g);
    return g;
}

grid_geom mesh_geom(int nx, int ny, float h, float zb) {
    testgrid::tri_mesh_spec spec;
    // With a fixed seed, equal arguments give the same mesh each time, which tests comparing two
    // separately built cases rely on.
    spec.jitter = 0.25f;
    spec.seed = 7;
    spec.depth = -zb;  // positive down
    return testgrid::tri_mesh_grid(nx, ny, h, spec);
}

void setup_case(imp_case& c, grid_geom g, float eta, float dt, bool skewcor) {
    c.g = std::move(g);
    const grid_geom& gg = c.g;
    c.fc.dtime = dt;
    c.fc.skewcor = skewcor;
    c.rc.run_mode = 2;
    // The allocation is given c.fc, so a caller wanting another time_levels sets it before
    // setup_case.
    hydro_alloc(gg, c.hp, c.fc, c.fs);
    c.hp.fcor.assign(static_cast<std::size_t>(gg.ncells_total), 0.0f);
    c.fs.iwet.fill(1);
    c.fs.iwet1.fill(1);
    // Closed edges: the ghosts are dry.
    for (int i = gg.ncells + 1; i <= gg.ncells_total; ++i) c.fs.iwet(i) = c.fs.iwet1(i) = 0;

    node_interp_setup(gg, c.is);
    der_coef_init(c.dset, gg, skewcor, wet_flags{c.fs.iwet, c.fs.iwet1}, c.is, c.ds);
    bnd_init_closed(gg, c.bs);
    imp_alloc(gg, c.st);

    const std::size_t nt = static_cast<std::size_t>(gg.ncells_total);
    for (vec1<float>* a : {&c.fr.cfrict, &c.fr.uelwc, &c.fr.fric_term}) a->assign(nt, 0.0f);
    c.fr.bedslope_fac.assign(nt, 1.0f);

    set_levels(c, [eta](float, float) { return eta; });
    // Old and new levels start equal. The older level, p2 and h2, is left to the tests that use
    // it.
    for (int i = 1; i <= gg.ncells_total; ++i) {
        c.fs.p1(i) = c.fs.p(i);
        c.fs.h1(i) = c.fs.h(i);
    }
}

void set_levels(imp_case& c, const std::function<float(float x, float y)>& eta) {
    grid_geom& g = c.g;
    for (int i = 1; i <= g.ncells_total; ++i) {
        c.fs.p(i) = 9.81f * eta(g.x(i), g.y(i));
        // For example, level 0.3 over a bed at -2 gives h = 2.3; a level below the bed gives hmin.
        c.fs.h(i) = std::max(c.hp.hmin, c.fs.p(i) * flow_grav_inv - g.zb(i));
    }
    // Face bed elevations: the mean of the two cells.
    for (int i = 1; i <= g.ncells; ++i)
        for (int k = 1; k <= g.ncface(i); ++k) {
            const int nb = g.cell2cell(k, i);
            g.zbk(k, i) = 0.5f * (g.zb(i) + g.zb(nb));
        }
    flow_grad_interp(g, c.hp, c.fc, c.is, c.ds, c.dset, c.fs);
}

}  // namespace qel::test
