// A closed basin of 10 x 4 squares of 100 m, 5 m deep, driven by a gridded
// met file of a uniform wind or a uniform pressure gradient, comes to rest
// and stays there (its currents do not grow from 6 h to 12 h):
// the surface slope balances the force in every cell,
//   wind:      d(eta)/dx = rho_a Cd U^2 / (rho_w g h)   (the wind set-up),
//   pressure:  grad(eta) = -grad(p_a) / (rho_w g)       (inverse barometer,
//                                                         1 cm per hPa),
// on a Cartesian grid, a telescoping grid (each 200 m cell meeting two
// 100 m cells on its west or east side) and meshes of quadrilaterals, of
// triangles and of skewed triangles alike. A met grid whose last row lies on a closed edge
// (the ghost cells beyond it off the grid) leaves the level at the inverse
// barometer.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <map>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "forcing/wind_drag.hpp"
#include "program_fixture.hpp"

namespace qel::runtest {
namespace {

constexpr int nx = 10, ny = 4;
constexpr float side = 100.0f, depth = 5.0f;
constexpr double rho_w = 1025.0, grav = 9.81;

enum class grid_kind { cart, tel, quad, tri, skewed };

int node(int i, int j) {
    return 1 + i + j * (nx + 1);
}

// The basin as a .cart grid, a telescoping file or a .2dm mesh; the skewed
// mesh moves every inner node by up to a quarter cell and splits
// neighbouring squares along alternate diagonals.
std::string basin_grid(grid_kind kind) {
    if (kind == grid_kind::cart) return channel_cart(nx, ny, side, depth);
    if (kind == grid_kind::tel) return tel_basin(depth);
    std::ostringstream f;
    f << "MESH2D\n";
    int e = 0;
    for (int j = 0; j < ny; ++j)
        for (int i = 0; i < nx; ++i) {
            const int a = node(i, j), b = node(i + 1, j), c = node(i + 1, j + 1), d = node(i, j + 1);
            if (kind == grid_kind::quad) {
                f << "E4Q " << ++e << ' ' << a << ' ' << b << ' ' << c << ' ' << d << " 1\n";
            } else if (kind == grid_kind::tri || (i + j) % 2 == 0) {
                f << "E3T " << ++e << ' ' << a << ' ' << b << ' ' << c << " 1\n";
                f << "E3T " << ++e << ' ' << a << ' ' << c << ' ' << d << " 1\n";
            } else {
                f << "E3T " << ++e << ' ' << a << ' ' << b << ' ' << d << " 1\n";
                f << "E3T " << ++e << ' ' << b << ' ' << c << ' ' << d << " 1\n";
            }
        }
    std::mt19937 rng(3);
    std::uniform_real_distribution<float> shift(-0.25f * side, 0.25f * side);
    for (int j = 0; j <= ny; ++j)
        for (int i = 0; i <= nx; ++i) {
            float x = side * static_cast<float>(i), y = side * static_cast<float>(j);
            if (kind == grid_kind::skewed && i > 0 && i < nx && j > 0 && j < ny) {
                x += shift(rng);
                y += shift(rng);
            }
            f << "ND " << node(i, j) << ' ' << x << ' ' << y << ' ' << depth << '\n';
        }
    return f.str();
}

// The records of an ASCII dataset of the super files, in time order: each
// its values, one vector per cell.
std::vector<std::vector<std::vector<double>>> records(const std::vector<std::string>& l) {
    std::size_t nc = 0;
    std::vector<std::vector<std::vector<double>>> out;
    for (std::size_t k = 0; k < l.size(); ++k) {
        if (l[k].rfind("NC ", 0) == 0) nc = std::stoul(l[k].substr(3));
        if (l[k].rfind("TS ", 0) != 0) continue;
        std::vector<std::vector<double>> rec;
        for (std::size_t q = k + 1; q < l.size() && rec.size() < nc; ++q) {
            std::istringstream s(l[q]);
            std::vector<double> v;
            for (double x; s >> x;) v.push_back(x);
            rec.push_back(v);
        }
        out.push_back(rec);
    }
    return out;
}

struct cell_state {
    double x, y, eta, speed;
};

class BasinRest : public program_fixture {
protected:
    BasinRest() : program_fixture("qel_basin_rest_") {}

    // Runs the basin `hours` h under the single met file of a grid of
    // ni x nj points from (x0, y0) (top row) at spacings dx, dy, each record
    // the field (u, v, p)(x, y); returns the cells at the end, and at 6 h in
    // *at6 where given.
    std::vector<cell_state> run_basin(grid_kind kind, int ni, int nj, double x0, double y0, double dx,
                                      double dy,
                                      const std::function<std::array<double, 3>(double, double)>& field,
                                      int hours = 6, std::vector<cell_state>* at6 = nullptr) {
        const char* file = kind == grid_kind::cart ? "b.cart" : kind == grid_kind::tel ? "b.tel" : "b.2dm";
        write(file, basin_grid(kind));
        std::ostringstream met;
        met.precision(10);
        for (int r = 0; r < hours + 2; ++r)
            for (int i = 0; i < ni; ++i)
                for (int j = 0; j < nj; ++j) {
                    const auto f = field(x0 + j * dx, y0 - i * dy);
                    met << f[0] << ' ' << f[1] << ' ' << f[2] << '\n';
                }
        write("met.txt", met.str());
        std::ostringstream c;
        c << (kind == grid_kind::tel ? "TELESCOPING " : "GRID_FILE ") << file
          << "\nHYDRO_TIMESTEP 60\nDURATION_RUN " << hours
          << "\nMANNINGS_N_CONSTANT 0.025\n"
             "WIND_PRESSURE_SINGLE_FILE met.txt\nWIND_PRESSURE_GRID_PARAM "
          << ni << ' ' << nj << ' ' << y0 << ' ' << x0 << ' ' << dy << ' ' << dx
          << "\nWIND_PRESSURE_TIME_INCREMENT 1 hrs\nTIME_LIST_1 1 6 " << hours
          << " 6\nWSE_OUT_TIMES_LIST 1\nVEL_OUT_TIMES_LIST 1\nGLOBAL_SUPER_FILES ON\nEND_PARAMETERS\n";
        write("b.qecards", c.str());
        EXPECT_EQ(run("b.qecards"), 0) << (dir_ / "stdout.txt");
        std::map<int, std::pair<double, double>> xy;
        for (const std::string& l : lines("b.xy")) {
            std::istringstream s(l);
            int id = 0;
            double x = 0.0, y = 0.0;
            if (s >> id >> x >> y) xy[id] = {x, y};
        }
        const auto eta = records(lines("b_eta.dat"));
        const auto vel = records(lines("b_vel.dat"));
        const auto cells = [&](std::size_t r) {
            std::vector<cell_state> c;
            if (r >= eta.size() || r >= vel.size()) return c;
            for (std::size_t k = 0; k < eta[r].size() && k < vel[r].size(); ++k) {
                const auto& p = xy[static_cast<int>(k) + 1];
                c.push_back(
                    {p.first, p.second, eta[r][k].at(0), std::hypot(vel[r][k].at(0), vel[r][k].at(1))});
            }
            return c;
        };
        EXPECT_EQ(eta.size(), static_cast<std::size_t>(hours / 6));
        if (at6 != nullptr) *at6 = cells(0);
        const std::vector<cell_state> out = cells(eta.empty() ? 0 : eta.size() - 1);
        EXPECT_EQ(out.size(), xy.size());
        return out;
    }
};

double max_speed(const std::vector<cell_state>& c) {
    double m = 0.0;
    for (const cell_state& s : c) m = std::max(m, s.speed);
    return m;
}

// Largest and smallest of eta - (sx x + sy y) over the cells: their
// difference is how far the level stands from a plane of those slopes.
double off_plane(const std::vector<cell_state>& c, double sx, double sy) {
    double lo = 1e30, hi = -1e30;
    for (const cell_state& s : c) {
        const double r = s.eta - sx * s.x - sy * s.y;
        lo = std::min(lo, r);
        hi = std::max(hi, r);
    }
    return hi - lo;
}

enum class forcing { wind, pressure, steep_pressure };

struct rest_case {
    const char* name;
    grid_kind kind;
    forcing force;         // 10 m/s along x, or a pressure falling 1 hPa per 100 km or per 10 km along x
    double level;          // the level's distance from the balancing plane, as a share of the set-up
    double growth = 1e-6;  // largest growth of the current from 6 h to 12 h (m/s)
};

class BasinRestTable : public BasinRest, public ::testing::WithParamInterface<rest_case> {};

// The basin at rest: the largest current below 1e-4 m/s at 6 h and at 12 h,
// not growing between them (by less than 1e-6 m/s: a force that no level
// balances, left by the discretisation on skewed cells or by the rounding
// of the air pressure, would drive the cell velocities that the face
// fluxes do not see, and friction barely holds them at these speeds), and
// the level the plane of the balancing slope.
TEST_P(BasinRestTable, UniformForceLeavesTheBasinAtRestAtTheBalancingSlope) {
    const rest_case c = GetParam();
    const double wind = c.force == forcing::wind ? 10.0 : 0.0;  // m/s
    const double dpdx = c.force == forcing::pressure         ? -1.0e-3
                        : c.force == forcing::steep_pressure ? -1.0e-2
                                                             : 0.0;  // Pa/m
    std::vector<cell_state> at6;
    const auto cells = run_basin(
        c.kind, 3, 3, -500.0, 900.0, 1000.0, 700.0,
        [&](double x, double) {
            return std::array<double, 3>{wind, 0.0, 101325.0 + dpdx * x};
        },
        12, &at6);
    ASSERT_FALSE(cells.empty());
    ASSERT_FALSE(at6.empty());
    const double current = 1e-4;  // m/s
    EXPECT_LT(max_speed(at6), current) << c.name << " at 6 h";
    EXPECT_LT(max_speed(cells), current) << c.name << " at 12 h";
    EXPECT_LT(max_speed(cells), max_speed(at6) + c.growth) << c.name << ": the current grows";
    const double slope = c.force == forcing::wind ? 0.0012 * wind_drag_coef(static_cast<float>(wind)) * wind *
                                                        wind / (grav * depth)
                                                  : -dpdx / (rho_w * grav);
    // The level is the plane of the balancing slope to a small share of the
    // set-up across the basin (4 mm under the wind, 0.1 mm and 1 mm under
    // the pressure gradients).
    EXPECT_LT(off_plane(cells, slope, 0.0), c.level * slope * nx * side) << c.name;
}

INSTANTIATE_TEST_SUITE_P(
    Grids, BasinRestTable,
    ::testing::Values(rest_case{"cart_wind", grid_kind::cart, forcing::wind, 0.05},
                      rest_case{"cart_pressure", grid_kind::cart, forcing::pressure, 0.05},
                      rest_case{"cart_steep_pressure", grid_kind::cart, forcing::steep_pressure, 0.05},
                      rest_case{"tel_wind", grid_kind::tel, forcing::wind, 0.05},
                      rest_case{"tel_pressure", grid_kind::tel, forcing::pressure, 0.05},
                      rest_case{"tel_steep_pressure", grid_kind::tel, forcing::steep_pressure, 0.05},
                      rest_case{"quad_wind", grid_kind::quad, forcing::wind, 0.05},
                      rest_case{"quad_pressure", grid_kind::quad, forcing::pressure, 0.05},
                      rest_case{"quad_steep_pressure", grid_kind::quad, forcing::steep_pressure, 0.05},
                      rest_case{"tri_wind", grid_kind::tri, forcing::wind, 0.05},
                      rest_case{"tri_pressure", grid_kind::tri, forcing::pressure, 0.05},
                      rest_case{"tri_steep_pressure", grid_kind::tri, forcing::steep_pressure, 0.05},
                      rest_case{"skewed_wind", grid_kind::skewed, forcing::wind, 0.1},
                      rest_case{"skewed_pressure", grid_kind::skewed, forcing::pressure, 0.1},
                      rest_case{"skewed_steep_pressure", grid_kind::skewed, forcing::steep_pressure, 0.1}),
    [](const ::testing::TestParamInfo<rest_case>& i) { return std::string(i.param.name); });

// The met grid's top row lies on the north wall (y = 400 m): the ghost cells
// beyond it are off the grid. A pressure falling 1 hPa per 10 km eastwards and
// not at all northwards leaves the level at the inverse barometer, level
// along y, to 0.5 mm; no false gradient across the wall sets up a current
// along it.
TEST_F(BasinRest, MetGridEndingOnAWallGivesNoFalseGradientThere) {
    const double dpdx = -1.0e-2;  // Pa/m
    for (const grid_kind kind : {grid_kind::cart, grid_kind::tel, grid_kind::quad, grid_kind::tri}) {
        clear();
        const auto cells = run_basin(kind, 4, 3, -500.0, 400.0, 1000.0, 300.0, [&](double x, double) {
            return std::array<double, 3>{0.0, 0.0, 101325.0 + dpdx * x};
        });
        ASSERT_FALSE(cells.empty());
        EXPECT_LT(off_plane(cells, -dpdx / (rho_w * grav), 0.0), 0.5e-3) << static_cast<int>(kind);
        const std::vector<std::string> out = lines("stdout.txt");
        EXPECT_EQ(
            std::count_if(out.begin(), out.end(),
                          [](const std::string& l) { return l.find("outside the wind grid") != l.npos; }),
            0);
    }
}

// A grid that leaves active cells off: the warning names them and the
// pressure they take.
TEST_F(BasinRest, ActiveCellsOffTheMetGridAreNamed) {
    run_basin(grid_kind::cart, 3, 3, 250.0, 900.0, 1000.0, 700.0, [](double, double) {
        return std::array<double, 3>{0.0, 0.0, 101325.0};
    });
    EXPECT_TRUE(has_line("stdout.txt", "WARNING: Flow cells outside the wind grid: 8"));
    EXPECT_TRUE(has_line("stdout.txt", "  The pressure there is 101325.0 Pa"));
    EXPECT_TRUE(has_line("stdout.txt", "  Outside: cell 1 (column 1, row 1) at x = 50.0, y = 50.0"));
    EXPECT_TRUE(has_line("stdout.txt", "  and 3 more"));
}

}  // namespace
}  // namespace qel::runtest
