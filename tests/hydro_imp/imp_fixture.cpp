/*
 * Builds ready-made grids and flow states for the implicit solver's tests. cart_geom, tel_geom and
 * mesh_geom each run the program's own connectivity and geometry code on a small generated grid;
 * setup_case takes over such a grid, allocates the state and starts it at a flat level, and
 * set_levels can then impose another level. Other helpers return console output or the text of a
 * fatal error as strings. A global test environment sends the diagnostic log to a temporary folder
 * for the whole run.
 */
#include "imp_fixture.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <random>

#include "boundary/boundary_hooks.hpp"
#include "control/fatal.hpp"
#include "control/messages.hpp"
#include "grid/cartesian_reader.hpp"
#include "grid/geometry_cart.hpp"
#include "grid/geometry_unstruct.hpp"
#include "grid/mesh_reader.hpp"
#include "grid/telescoping_reader.hpp"
#include "hydro/flow_state_alloc.hpp"
#include "hydro/implicit/face_values.hpp"
#include "hydro/wetting_drying.hpp"
#include "numerics/der_setup.hpp"

namespace qel::test {

namespace {

// Every test of this executable writes its diagnostic log into one temporary
// folder, never into the source tree or the working folder.
class diag_log_environment : public ::testing::Environment {
public:
    void SetUp() override {
        dir_ = fresh_temp_dir("hydro_imp_diag");
        diag_set_file((dir_ / "QEL_DIAG.txt").string());
    }
    void TearDown() override {
        // The error code overload does not throw, so a folder that cannot be removed does not fail
        // the tests.
        std::error_code ec;
        std::filesystem::remove_all(dir_, ec);
    }

private:
    std::filesystem::path dir_;
};

// The initialiser registers the environment before main starts the tests. GoogleTest owns the
// object and deletes it, so nothing here may do so.
const auto* const diag_env = ::testing::AddGlobalTestEnvironment(new diag_log_environment);

}  // namespace

std::filesystem::path fresh_temp_dir(const std::string& tag) {
    std::random_device rd;
    for (;;) {
        auto p = std::filesystem::temp_directory_path() / ("qel_" + tag + "_" + std::to_string(rd()));
        // create_directory returns false if the name exists already, and the loop then draws
        // another number. Other failures throw, so the loop does not spin on them.
        if (std::filesystem::create_directory(p)) return p;
    }
}

std::string console_of(const std::function<void()>& f) {
    ::testing::internal::CaptureStdout();
    f();
    return ::testing::internal::GetCapturedStdout();
}

// Catches only fatal; any other exception passes through to the test. The fixed text for a normal
// return lets a caller compare strings in either case.
std::string fatal_text(const std::function<void()>& f) {
    try {
        f();
    } catch (const fatal& e) {
        return e.what();
    }
    return "no error";
}

grid_geom cart_geom(int nx, int ny, float dx, float dy, float zb) {
    grid_geom g;
    g.grid_type = 0;
    g.ncells_i = nx;
    g.ncells_j = ny;
    g.ncells_full = nx * ny;
    g.coords_i.assign(static_cast<std::size_t>(nx), 0.0f);
    g.coords_j.assign(static_cast<std::size_t>(ny), 0.0f);
    for (int i = 1; i <= nx; ++i) g.coords_i(i) = dx * static_cast<float>(i);
    for (int j = 1; j <= ny; ++j) g.coords_j(j) = dy * static_cast<float>(j);
    g.celltype_full.assign(static_cast<std::size_t>(g.ncells_full), 1);
    // Depth counts positive downwards, the bed elevation zb upwards, hence the sign.
    g.depth_full.assign(static_cast<std::size_t>(g.ncells_full), -zb);
    // The neighbour tables have to exist before the geometry is computed from them.
    cart_connectivity(g);
    geometry_cart(g);
    return g;
}

// Builds a telescoping grid of squares of side h in which the cells i0..i1 by j0..j1 are each
// split into four. A 3 by 3 grid with only cell (2, 2) split has 8 + 4 = 12 cells.
grid_geom tel_geom(int nx, int ny, float h, int i0, int i1, int j0, int j1, float zb) {
    std::vector<tel_cell> c;
    for (int j = 1; j <= ny; ++j) {
        for (int i = 1; i <= nx; ++i) {
            const double xc = (i - 0.5) * h, yc = (j - 0.5) * h;
            if (i >= i0 && i <= i1 && j >= j0 && j <= j1) {
                for (int q = 0; q < 4; ++q) {
                    tel_cell t;
                    // q runs south-west, south-east, north-west, north-east, with each centre a
                    // quarter of h off the parent's.
                    t.x = xc + (q % 2 == 0 ? -0.25 : 0.25) * h;
                    t.y = yc + (q < 2 ? -0.25 : 0.25) * h;
                    t.dx = t.dy = h / 2.0;
                    t.depth = -zb;
                    c.push_back(t);
                }
            } else {
                tel_cell t;
                t.x = xc, t.y = yc, t.dx = t.dy = h, t.depth = -zb;
                c.push_back(t);
            }
        }
    }
    // Neighbour slots from the geometry: two per side, clockwise from the
    // western half of the north side; a lone neighbour in the side's first slot.
    const double eps = 1e-6 * h;
    for (std::size_t a = 0; a < c.size(); ++a) {
        // Indexed 1 to 4 for north, east, south and west; entry 0 stays empty. Each pair holds a
        // sort key and the 1-based cell number.
        std::vector<std::pair<double, int>> side[5];
        for (std::size_t b = 0; b < c.size(); ++b) {
            if (a == b) continue;
            const auto &p = c[a], &q = c[b];
            // The overlap is negative for cells apart and about zero for cells that meet at a
            // corner, so asking for more than eps leaves real shared edges.
            const double ox =
                std::min(p.x + p.dx / 2, q.x + q.dx / 2) - std::max(p.x - p.dx / 2, q.x - q.dx / 2);
            const double oy =
                std::min(p.y + p.dy / 2, q.y + q.dy / 2) - std::max(p.y - p.dy / 2, q.y - q.dy / 2);
            const int id = static_cast<int>(b) + 1;
            if (ox > eps && std::fabs((q.y - q.dy / 2) - (p.y + p.dy / 2)) < eps)
                side[1].push_back({q.x, id});
            // The negated key sorts from north to south, which keeps the order clockwise on this
            // side; the south side does the same with x.
            if (oy > eps && std::fabs((q.x - q.dx / 2) - (p.x + p.dx / 2)) < eps)
                side[2].push_back({-q.y, id});
            if (ox > eps && std::fabs((q.y + q.dy / 2) - (p.y - p.dy / 2)) < eps)
                side[3].push_back({-q.x, id});
            if (oy > eps && std::fabs((q.x + q.dx / 2) - (p.x - p.dx / 2)) < eps)
                side[4].push_back({q.y, id});
        }
        for (int s = 1; s <= 4; ++s) {
            std::sort(side[s].begin(), side[s].end());
            // The second neighbour on the east side goes to slot 2 * 1 + 1 = 3. Sizes differ by a
            // factor of two at most, so a side has no more than two neighbours.
            for (std::size_t m = 0; m < side[s].size(); ++m) c[a].nbr[2 * (s - 1) + m] = side[s][m].second;
        }
    }
    vec1<tel_cell> cells(c.size());
    for (std::size_t k = 0; k < c.size(); ++k) cells(static_cast<std::ptrdiff_t>(k) + 1) = c[k];
    grid_geom g;
    g.grid_type = 1;
    tel_connectivity(g, cells, "test.tel");
    geometry_cart(g);
    return g;
}

// Writes a triangle mesh to a temporary file and reads it back, so the result passes through the
// real reader and its numbering.
grid_geom mesh_geom(int nx, int ny, float h, float zb) {
    const auto dir = fresh_temp_dir("hydro_imp_mesh");
    const auto file = dir / "mesh.2dm";
    {
        std::ofstream f(file);
        f << "MESH2D\n";
        // The fixed seed repeats the same irregular mesh on each run, so failures can be
        // reproduced.
        std::mt19937 rng(7);
        std::uniform_real_distribution<float> shift(-0.25f * h, 0.25f * h);
        int e = 0;
        const auto node = [nx](int i, int j) { return i + j * (nx + 1) + 1; };
        for (int j = 0; j <= ny; ++j)
            for (int i = 0; i <= nx; ++i) {
                float x = h * static_cast<float>(i), y = h * static_cast<float>(j);
                // Only inner nodes move; the outline stays a rectangle of nx * h by ny * h.
                if (i > 0 && i < nx && j > 0 && j < ny) {
                    x += shift(rng);
                    y += shift(rng);
                }
                f << "ND " << node(i, j) << ' ' << x << ' ' << y << ' ' << -zb
                  << '\n';  // depth, positive down
            }
        for (int j = 0; j < ny; ++j)
            for (int i = 0; i < nx; ++i) {
                // Each square is cut along its south-west to north-east diagonal, with the nodes
                // of both triangles listed counterclockwise.
                f << "E3T " << ++e << ' ' << node(i, j) << ' ' << node(i + 1, j) << ' ' << node(i + 1, j + 1)
                  << " 1\n";
                f << "E3T " << ++e << ' ' << node(i, j) << ' ' << node(i + 1, j + 1) << ' ' << node(i, j + 1)
                  << " 1\n";
            }
    }
    grid_geom g;
    g.grid_type = 2;
    g.grid_file = file.string();
    std::vector<node_str> strings;
    // The block above has closed the stream by now, so the whole file is on disk.
    read_grid_2dm(g, strings);
    geometry_unstruct(g);
    std::error_code ec;
    std::filesystem::remove_all(dir, ec);
    return g;
}

void setup_case(imp_case& c, grid_geom g, float eta, float dt, bool skewcor) {
    c.g = std::move(g);
    // A read-only view of the grid after the move; the parameter g must not be used from here on.
    const grid_geom& gg = c.g;
    c.fc.dtime = dt;
    c.fc.skewcor = skewcor;
    c.rc.run_mode = 2;
    hydro_alloc(gg, c.hp, c.fc, c.fs);
    // No rotation, and below no friction and a neutral bed slope factor, so that a test adds only
    // the terms it wants.
    c.hp.fcor.assign(static_cast<std::size_t>(gg.ncells_total), 0.0f);
    c.fs.iwet.fill(1);
    c.fs.iwet1.fill(1);
    // Closed edges: the ghosts are dry.
    for (int i = gg.ncells + 1; i <= gg.ncells_total; ++i) c.fs.iwet(i) = c.fs.iwet1(i) = 0;

    // These steps build on each other: the derivative set-up takes the allocated state with its
    // wet flags and the node interpolation made just before it.
    node_interp_setup(gg, c.is);
    der_coef_init(c.dset, gg, skewcor, c.fs, c.is, c.ds);
    bnd_init_closed(gg, c.bs);
    imp_alloc(gg, c.st);

    const std::size_t nt = static_cast<std::size_t>(gg.ncells_total);
    for (vec1<float>* a : {&c.fr.cfrict, &c.fr.uelwc, &c.fr.fric_term}) a->assign(nt, 0.0f);
    c.fr.bedslope_fac.assign(nt, 1.0f);

    set_levels(c, [eta](float, float) { return eta; });
    for (int i = 1; i <= gg.ncells_total; ++i) {
        // Old and new step start equal, so the case begins with no change in time. A later
        // set_levels moves only the new one.
        c.fs.p1(i) = c.fs.p(i);
        c.fs.h1(i) = c.fs.h(i);
    }
}

void set_levels(imp_case& c, const std::function<float(float x, float y)>& eta) {
    grid_geom& g = c.g;
    for (int i = 1; i <= g.ncells_total; ++i) {
        c.fs.p(i) = 9.81f * eta(g.x(i), g.y(i));
        // A level of 0.5 over a bed at -2 gives p = 4.905 and a depth of 2.5. Where the bed rises
        // above the level, the depth stops at hmin.
        c.fs.h(i) = std::max(c.hp.hmin, c.fs.p(i) * gravinv - g.zb(i));
    }
    // Face bed elevations: the mean of the two cells.
    for (int i = 1; i <= g.ncells; ++i)
        for (int k = 1; k <= g.ncface(i); ++k) {
            const int nb = g.cell2cell(k, i);
            g.zbk(k, i) = 0.5f * (g.zb(i) + g.zb(nb));
        }
    // Has to come last, since gradients and face values are derived from the levels, depths and
    // face beds set above.
    flow_grad_interp(g, c.hp, c.fc, c.is, c.ds, c.dset, c.fs);
}

}  // namespace qel::test
