// The real ADCIRC run of the Shinnecock Inlet as a parent: its mesh and water
// levels interpolated to points of a child grid, and the mesh used as a
// tidal database.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <string>

#include "boundary/adcirc_grid.hpp"
#include "boundary/tdb_adcirc.hpp"
#include "boundary_test_support.hpp"
#include "control/line_reader.hpp"
#include "io/adcirc_solution.hpp"
#include "numerics/interp_coef_pts.hpp"

namespace qel {
namespace {

std::filesystem::path shinnecock() {
    // fixtures -> tests -> project -> the folder beside it
    return (std::filesystem::path(QEL_FIXTURES) / "../../../shared/data/adcirc-shinnecock")
        .lexically_normal();
}

class ShinnecockParent : public ::testing::Test {
protected:
    void SetUp() override {
        if (!std::filesystem::exists(shinnecock() / "fort.14") ||
            !std::filesystem::exists(shinnecock() / "fort.63"))
            GTEST_SKIP() << "ADCIRC reference run not found under " << shinnecock();
        adcirc_grid_read((shinnecock() / "fort.14").string(), mesh);
    }
    adcirc_mesh mesh;
};

// A child grid over part of the mesh: its cell centres at nodes and at element
// centroids take the parent's levels; wet elements give the centroid mean.
TEST_F(ShinnecockParent, ChildPointsTakeTheParentsWaterLevels) {
    line_reader in((shinnecock() / "fort.63").string());
    in.next();
    in.next();
    vec1<float> eta(static_cast<std::size_t>(mesh.np));
    float t = 0.0f;
    int st = 0;
    read_fort63_step(in, mesh.np, t, eta, st);
    ASSERT_EQ(t, 3600.0f);
    // the child covers the elements with a node in a box around the inlet
    adcirc_subgrid child;
    adcirc_subgrid_count(mesh, -72.50f, -72.45f, 40.83f, 40.86f, child);
    ASSERT_GT(child.ne, 10);
    const int n = child.ne;
    vec1<float> xp(static_cast<std::size_t>(2 * n)), yp(static_cast<std::size_t>(2 * n));
    for (int e = 1; e <= n; ++e) {
        const int a = child.nodemap(child.nm(1, e)), b = child.nodemap(child.nm(2, e)),
                  c = child.nodemap(child.nm(3, e));
        xp(e) = (mesh.x(a) + mesh.x(b) + mesh.x(c)) / 3.0f;
        yp(e) = (mesh.y(a) + mesh.y(b) + mesh.y(c)) / 3.0f;
        xp(n + e) = mesh.x(a);
        yp(n + e) = mesh.y(a);
    }
    intp_coef coef;
    interp_coef_tri2pts(mesh.ne, mesh.np, mesh.x, mesh.y, mesh.nm, 2 * n, xp, yp, 1.0e20f, coef);
    int checked = 0;
    for (int e = 1; e <= n; ++e) {
        ASSERT_EQ(coef.intp_idx(0, e), 3) << "centroid " << e;
        float v = 0.0f, lo = 1e30f, hi = -1e30f;
        bool dry = false;
        for (int k = 1; k <= 3; ++k) {
            const float h = eta(coef.intp_idx(k, e));
            dry = dry || h == adcirc_dry_value;
            v += coef.intp_wt(k, e) * h;
            lo = std::min(lo, h);
            hi = std::max(hi, h);
        }
        if (dry) continue;
        // a centroid's level lies within its element's node levels
        EXPECT_GE(v, lo - 1e-5f);
        EXPECT_LE(v, hi + 1e-5f);
        // on a node: the node's level, to the weights' precision on
        // single-precision longitudes (about 4e-6 degrees on elements of 1e-3)
        float vn = 0.0f;
        for (int k = 1; k <= 3; ++k) vn += coef.intp_wt(k, n + e) * eta(coef.intp_idx(k, n + e));
        EXPECT_NEAR(vn, eta(child.nodemap(child.nm(1, e))), 2e-3f);
        ++checked;
    }
    EXPECT_GT(checked, 10);
}

// The mesh as a tidal database whose M2 constants vary linearly in space:
// linear interpolation in the elements reproduces them at any point.
TEST_F(ShinnecockParent, TidalDatabaseOnTheMeshReproducesLinearFields) {
    bndtest::temp_dir dir;
    std::filesystem::copy_file(shinnecock() / "fort.14", dir.file("enpac2003.grd"));
    {
        std::ofstream f(dir.file("enpac2003.tdb"));
        f << "1\n0.0001405189 1.0 0.0 M2\n" << mesh.np << "\n";
        f.precision(9);
        for (int i = 1; i <= mesh.np; ++i) {
            // amplitude 0.5 + 2 (x + 72.5), phase constant: linear in x
            f << i << ' ' << 0.5 + 2.0 * (mesh.x(i) + 72.5) << " 120.0\n0 0\n0 0\n";
        }
    }
    // points along a line across the inlet, inside the mesh
    const int npts = 20;
    vec1<float> x(npts), y(npts);
    for (int i = 1; i <= npts; ++i) {
        const int node = 100 * i + 7;
        const int nb = mesh.nm(1, 100 * i);
        x(i) = 0.5f * (mesh.x(node) + mesh.x(nb));
        y(i) = 0.5f * (mesh.y(node) + mesh.y(nb));
    }
    tdb_harmonics h;
    tdb_adcirc_read("ENPAC2003", dir.file(""), npts, x, y, false, h);
    ASSERT_EQ(h.nconst, 1);
    for (int i = 1; i <= npts; ++i) {
        if (h.amp(i, 1) == tdb_no_data) continue;  // a midpoint across land
        EXPECT_NEAR(h.amp(i, 1), 0.5f + 2.0f * (x(i) + 72.5f), 2e-4f) << i;
        EXPECT_NEAR(h.pha(i, 1), 120.0f, 1e-3f) << i;
    }
    // the first point is a midpoint of an element's edge: always covered
    EXPECT_NE(h.amp(1, 1), tdb_no_data);
}

}  // namespace
}  // namespace qel
