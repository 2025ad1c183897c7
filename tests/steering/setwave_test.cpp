// The flow-to-wave transfer: methods, dry rule, no-data handling, and the
// transfers against geometry (linear fields, smooth fields, currents).
#include <gtest/gtest.h>
#include <omp.h>

#include <algorithm>
#include <cmath>
#include <numeric>

#include "grid/geometry_unstruct.hpp"
#include "grid/grid_defaults.hpp"
#include "grid/mesh_reader.hpp"
#include "numerics/interp_grid_reference.hpp"
#include "steer_fixture.hpp"
#include "support/test_grids.hpp"

namespace qel::steertest {
namespace {

constexpr double pi = 3.14159265358979;

// Wave grid lying exactly on a 6 x 5 flow grid of 10 m cells: every wave
// cell takes the flow cell under its centre.
class SetWave : public SteerCase {
public:
    void aligned(int bed_method = 1) {
        grid_geom g = testgrid::cart_grid({.nx = 6, .ny = 5, .dx = 10.0f, .dy = 10.0f, .defaults = true});
        place(g, 0.0f);
        for (int c = 1; c <= g.ncells_total; ++c) g.zb(c) = -1.0f;
        start(g, square_wave(6, 5, 10.0f, 1000.0, 2000.0, 0.0f), true, bed_method);
        rc_.wse_method = 0;
        rc_.vel_method = 0;
    }
    int cell_under(int i, int j) const {
        for (int c = 1; c <= g_.ncells; ++c)
            if (std::fabs(g_.x(c) - (10.0f * static_cast<float>(i) - 5.0f)) < 0.1f &&
                std::fabs(g_.y(c) - (10.0f * static_cast<float>(j) - 5.0f)) < 0.1f)
                return c;
        return 0;
    }
};

TEST_F(SetWave, MethodLinesAsWritten) {
    aligned();
    sc_.tide_flow = 0.25f;
    sc_.tide_wave = 0.75f;
    struct {
        int wse, vel;
        std::vector<std::string> lines;
    } cases[] = {
        {0, 0, {"   wse(wave_time,wave_grid) = 0.0 m", "   vel(wave_time,wave_grid)=0.0"}},
        {1,
         1,
         {"   wse(wave_time,wave_grid) = wse(flow_time,flow_grid)",
          "   vel(wave_time,wave_grid)=vel(flow_time,flow_grid)"}},
        {2, 0, {"   wse(wave_time,wave_grid) = tide(wave_time) = 0.75 m", "   vel(wave_time,wave_grid)=0.0"}},
        {3,
         2,
         {"   wse(wave_time,wave_grid) = wse(flow_time,flow_grid)",
          "            + tide(wave_time) - tide(flow_time)",
          "   tide(flow_time) = 0.25 tide(wave_time) = 0.75 m"}},
    };
    for (const auto& c : cases) {
        rc_.wse_method = c.wse;
        rc_.vel_method = c.vel;
        diag_restart_file();
        run_setwave();
        std::vector<std::string> lines;
        for (const auto& l : log_lines())
            if (!l.empty()) lines.push_back(l);
        EXPECT_EQ(lines, c.lines) << c.wse << " " << c.vel;
    }
}

TEST_F(SetWave, DryRuleAndMethodEdgeCases) {
    const int I = 3, J = 2;  // the wave cell looked at
    struct edge {
        const char* what;
        int bed, wse, vel;
        std::function<void(SetWave&)> prepare;
        std::function<void(SetWave&)> check;
    };
    const edge cases[] = {
        {"depth exactly at hdry is wet", 0, 0, 0, [&](SetWave& t) { t.wg_.depth_wg(I, J) = hdry; },
         [&](SetWave& t) { EXPECT_EQ(t.wg_.htot_wg(I, J), hdry); }},
        {"depth just under hdry is dry", 0, 0, 0, [&](SetWave& t) { t.wg_.depth_wg(I, J) = 0.049f; },
         [&](SetWave& t) { EXPECT_EQ(t.wg_.htot_wg(I, J), 1.0e-5f); }},
        {"coverage 0.001 is wet", 0, 0, 0, [&](SetWave& t) { t.wf_.wet_mark(t.cell_under(I, J)) = 0.001f; },
         [&](SetWave& t) { EXPECT_EQ(t.wg_.htot_wg(I, J), 3.0f); }},
        {"coverage under 0.001 is dry", 0, 0, 0,
         [&](SetWave& t) { t.wf_.wet_mark(t.cell_under(I, J)) = 0.0009f; },
         [&](SetWave& t) { EXPECT_EQ(t.wg_.htot_wg(I, J), 1.0e-5f); }},
        {"a covered cell takes the flow's bed whatever its wet mark", 1, 0, 0,
         [&](SetWave& t) { t.wf_.wet_mark(t.cell_under(I, J)) = 0.95f; },
         [&](SetWave& t) {
             EXPECT_EQ(t.wg_.depth_wg(I, J), 1.0f);
             EXPECT_EQ(t.wm_->cpl.cpl_depth(I, J), 1.0f);
             EXPECT_EQ(t.wm_->cpl.cpl_depth(I + 1, J), 1.0f);
         }},
        {"a covered cell over a dry flow cell takes the flow's bed", 1, 0, 0,
         [&](SetWave& t) { t.fs_.iwet(t.cell_under(I, J)) = 0; },
         [&](SetWave& t) {
             EXPECT_EQ(t.wg_.htot_wg(I, J), 1.0e-5f);  // dry
             EXPECT_EQ(t.wg_.depth_wg(I, J), 1.0f);
             EXPECT_EQ(t.wm_->cpl.cpl_depth(I, J), 1.0f);
         }},
        {"method 5 acts as 3", 0, 5, 0,
         [&](SetWave& t) {
             t.sc_.tide_flow = 0.1f;
             t.sc_.tide_wave = 0.4f;
             for (float& p : t.fs_.p) p = 9.81f * 0.2f;
         },
         [&](SetWave& t) { EXPECT_NEAR(t.wg_.wse_wg(I, J), 0.2f * 9.81f * 0.101936795f + 0.3f, 1e-6f); }},
        {"velocity method 2 leaves the current", 0, 0, 2,
         [&](SetWave& t) {
             t.wg_.u_wg(I, J) = 0.7f;
             for (float& u : t.fs_.u) u = 5.0f;
         },
         [&](SetWave& t) {
             EXPECT_EQ(t.wg_.u_wg(I, J), 0.7f);
             EXPECT_EQ(t.wm_->cpl.cpl_u(I, J), 0.7f);
         }},
        {"bed method 0 never writes the coupling depth", 0, 0, 0, [](SetWave&) {},
         [&](SetWave& t) {
             for (int j = 1; j <= 5; ++j)
                 for (int i = 1; i <= 6; ++i) EXPECT_EQ(t.wm_->cpl.cpl_depth(i, j), 3.0f);
         }},
        {"bed method 2 with an unchanged bed hands over the start depth", 2, 0, 0, [](SetWave&) {},
         [&](SetWave& t) {
             for (int j = 1; j <= 5; ++j)
                 for (int i = 1; i <= 6; ++i) EXPECT_EQ(t.wm_->cpl.cpl_depth(i, j), 3.0f);
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        aligned(c.bed);
        rc_.wse_method = c.wse;
        rc_.vel_method = c.vel;
        c.prepare(*this);
        vec1<float> zb_start;
        if (c.bed == 2) zb_start = g_.zb;
        run_setwave(zb_start);
        c.check(*this);
    }
}

// Wave cells beyond the flow grid's edge take the edge cells; with those
// dry, no no-data marker (scaled, shifted or turned) reaches the wave
// model.
TEST_F(SetWave, DrySourcesHandOverNoMarker) {
    grid_geom g = testgrid::cart_grid({.nx = 8, .ny = 6, .dx = 10.0f, .dy = 10.0f, .defaults = true});
    place(g, 30.0f);
    for (int c = 1; c <= g.ncells_total; ++c) g.zb(c) = -2.0f;
    const wave_spec w = square_wave(14, 12, 8.0f, 960.0, 1990.0, 75.0f);
    start(g, w, true, 1);
    int extrapolated = 0;
    for (int t = 1; t <= wg_.coef_flwav.ntarget; ++t) extrapolated += wg_.coef_flwav.intp_idx(0, t) == 0;
    ASSERT_GT(extrapolated, 0);
    for (int c = 1; c <= g_.ncells_total; ++c) {
        fs_.p(c) = 9.81f * 0.4f;
        fs_.u(c) = 0.3f;
        fs_.v(c) = -0.2f;
        if (c <= g_.ncells && (c % 3 == 0 || !dertest::interior(g_, c))) fs_.iwet(c) = 0;
    }
    sc_.tide_flow = 0.0f;
    sc_.tide_wave = 0.5f;
    for (int wse : {1, 3}) {
        rc_.wse_method = wse;
        rc_.vel_method = 1;
        run_setwave();
        for (int j = 1; j <= w.nj; ++j)
            for (int i = 1; i <= w.ni; ++i) {
                EXPECT_GT(wm_->cpl.cpl_wl(i, j), -100.0f) << i << "," << j;
                EXPECT_GT(wm_->cpl.cpl_u(i, j), -100.0f) << i << "," << j;
                EXPECT_GT(wm_->cpl.cpl_v(i, j), -100.0f) << i << "," << j;
                EXPECT_GT(wg_.depth_wg(i, j), 0.0f) << i << "," << j;
            }
    }
}

// A uniform current keeps its size and its direction on the map.
TEST_F(SetWave, UniformCurrentKeepsMagnitudeAndGeographicDirection) {
    grid_geom g = testgrid::cart_grid({.nx = 20, .ny = 16, .dx = 10.0f, .dy = 10.0f, .defaults = true});
    place(g, 30.0f);
    const wave_spec w = square_wave(12, 10, 7.0f, 1020.0, 2060.0, 75.0f);
    start(g, w);
    const float u = 0.6f, v = -0.25f;
    for (int c = 1; c <= g_.ncells_total; ++c) {
        fs_.u(c) = u;
        fs_.v(c) = v;
    }
    rc_.wse_method = 0;
    rc_.vel_method = 1;
    run_setwave();
    int checked = 0;
    const double dir = 30.0 * pi / 180.0 + std::atan2(v, u);
    for (int j = 1; j <= w.nj; ++j)
        for (int i = 1; i <= w.ni; ++i) {
            if (wg_.coef_flwav.intp_idx(0, i + w.ni * (j - 1)) < 1) continue;
            const float a = wm_->cpl.cpl_u(i, j), b = wm_->cpl.cpl_v(i, j);
            EXPECT_NEAR(std::hypot(a, b), std::hypot(u, v), 1e-5f);
            EXPECT_NEAR(std::remainder(75.0 * pi / 180.0 + std::atan2(b, a) - dir, 2.0 * pi), 0.0, 1e-4);
            ++checked;
        }
    EXPECT_GT(checked, 50);
}

// A flow cell taken from a box of four wave-cell centres (not from the
// wave cell holding it along the grid's edge, weights 1, 0, 0, 0) whose four
// wave cells were themselves interpolated.
template <class Served>
bool bilinear_entry(const intp_coef_ij& set, int k, int ni, int nj, Served&& served) {
    const int i = set.intp_ij(1, k), j = set.intp_ij(2, k);
    if (i < 1 || j < 1 || i >= ni || j >= nj) return false;
    if (set.intp_wt(1, k) == 1.0f) return false;
    return served(i, j) && served(i + 1, j) && served(i + 1, j + 1) && served(i, j + 1);
}

// A wave cell interpolated by triangle weights, or by bilinear weights of
// four flow cells on the corners of a rectangle (on a telescoping grid a
// block across a change of cell size is not one).
bool plain_weights(const grid_geom& g, const intp_coef& set, int t) {
    const int code = set.intp_idx(0, t);
    if (code == 3) return true;
    if (code != 4) return false;
    float xs[4], ys[4];
    for (int k = 0; k < 4; ++k) {
        xs[k] = g.x(set.intp_idx(k + 1, t));
        ys[k] = g.y(set.intp_idx(k + 1, t));
    }
    std::sort(xs, xs + 4);
    std::sort(ys, ys + 4);
    const auto same = [](float a, float b) { return std::fabs(a - b) < 1e-3f; };
    return same(xs[0], xs[1]) && same(xs[2], xs[3]) && same(ys[0], ys[1]) && same(ys[2], ys[3]);
}

// phi = a + b x + c y on the map.
float linear(double x, double y) {
    return static_cast<float>(1.5 + 0.02 * (x - 1000.0) - 0.013 * (y - 2000.0));
}

void map_of_cell(const grid_geom& g, int c, double& x, double& y) {
    if (g.ncells_regular > 0)
        reftest::grid_to_map(g, g.x(c), g.y(c), x, y);
    else
        x = g.x(c), y = g.y(c);
}

// Flow to wave and back: where both legs interpolate (bilinear or triangle
// weights), a linear field comes back as it was.
TEST_F(SetWave, LinearFieldSurvivesTheRoundTrip) {
    struct {
        const char* what;
        grid_geom g;
        bool back;
    } grids[] = {
        {"cartesian", testgrid::cart_grid({.nx = 24, .ny = 20, .dx = 10.0f, .dy = 10.0f, .defaults = true}),
         true},
        {"telescoping", dertest::tel_grid(12, 10, 20.0f, 4, 8, 3, 7), true},
        {"mesh", dertest::tri_mesh(12, 10, 20.0f, 0.2f), false},
    };
    for (auto& c : grids) {
        SCOPED_TRACE(c.what);
        grid_geom g = c.g;
        if (g.ncells_regular > 0) {
            place(g, 30.0f);
        } else {
            // the mesh lies on the map: move it under the wave grid
            for (int k = 1; k <= g.ncells_total; ++k) {
                g.x(k) += 1000.0f;
                g.y(k) += 2000.0f;
            }
        }
        const wave_spec w = square_wave(30, 24, 7.0f, g.ncells_regular > 0 ? 1000.0 : 1120.0,
                                        g.ncells_regular > 0 ? 2050.0 : 2010.0, 75.0f);
        start(g, w);
        const int nt = g_.ncells_total;
        vec1<float> f(nt), back(nt, -5.0f);
        for (int k = 1; k <= nt; ++k) {
            double x, y;
            map_of_cell(g_, k, x, y);
            f(k) = linear(x, y);
        }
        mat1<float> onwave(w.ni, w.nj, 0.0f);
        flow2wave_scal(wg_, fs_.iwet, f, onwave, 3);
        wave_grid_frame fr = reftest::wave_frame(w.ni, w.nj, w.dx, w.dy, w.x0, w.y0, w.azimuth);
        const auto served = [&](int i, int j) {
            return plain_weights(g_, wg_.coef_flwav, i + w.ni * (j - 1));
        };
        int n1 = 0;
        for (int j = 1; j <= w.nj; ++j)
            for (int i = 1; i <= w.ni; ++i) {
                if (!served(i, j)) continue;
                double x, y;
                wave_cell_map(fr, i, j, x, y);
                EXPECT_NEAR(onwave(i, j), linear(x, y), 1e-5f * std::fabs(linear(x, y)) + 1e-5f)
                    << i << "," << j;
                ++n1;
            }
        EXPECT_GT(n1, 30);
        if (!c.back) continue;
        wave2flow_scal(wf_, wg_, onwave, back);
        int n2 = 0;
        for (int k = 1; k <= g_.ncells; ++k) {
            if (!bilinear_entry(wf_.coef_wavfl, k, w.ni, w.nj, served)) continue;
            EXPECT_NEAR(back(k), f(k), 1e-5f * std::fabs(f(k)) + 1e-5f) << k;
            ++n2;
        }
        EXPECT_GT(n2, 20);
    }
}

// A mesh of 10 x 10 squares of 100 m (121 nodes), each cut into two
// triangles, 5 m deep, without the 2 x 2 squares of its middle: an island
// 200 m across. The wave grid of 20 x 20 cells of 50 m lies on the mesh,
// its own bed 5 m deep and on the island 3 m above the water.
grid_geom island_mesh(const fs::path& dir) {
    const auto file = dir / "island.2dm";
    {
        std::ofstream f(file);
        f << "MESH2D\n";
        int e = 0;
        const auto node = [](int i, int j) { return 1 + i + j * 11; };
        for (int j = 0; j < 10; ++j)
            for (int i = 0; i < 10; ++i) {
                if ((i == 4 || i == 5) && (j == 4 || j == 5)) continue;
                const int a = node(i, j), b = node(i + 1, j), c = node(i + 1, j + 1), d = node(i, j + 1);
                f << "E3T " << ++e << ' ' << a << ' ' << b << ' ' << c << " 1\n";
                f << "E3T " << ++e << ' ' << a << ' ' << c << ' ' << d << " 1\n";
            }
        for (int j = 0; j <= 10; ++j)
            for (int i = 0; i <= 10; ++i)
                f << "ND " << node(i, j) << ' ' << 100 * i << ' ' << 100 * j << " 5\n";
    }
    return testgrid::mesh_grid_from_2dm(file, true);
}

TEST_F(SetWave, IslandOfAMeshStaysLandWhenTheFlowBedIsHandedOver) {
    const grid_geom g = island_mesh(dir_);
    for (const int bed_method : {1, 2}) {
        SCOPED_TRACE(bed_method);
        g_ = g;
        for (int c = 1; c <= g_.ncells_total; ++c) g_.zb(c) = -5.0f;
        const wave_spec w = square_wave(20, 20, 50.0f, 0.0, 0.0, 0.0f);
        wm_ = std::make_unique<wave_model>();
        wave_grid_of(w, *wm_);
        const auto on_island = [](int i, int j) { return i >= 9 && i <= 12 && j >= 9 && j <= 12; };
        for (int j = 1; j <= 20; ++j)
            for (int i = 1; i <= 20; ++i) wm_->grid.depth_still(i, j) = on_island(i, j) ? -3.0f : 5.0f;
        sc_ = steer_ctrl{};
        wf_ = wave_forcing{};
        wg_ = wave_wgrid{};
        rc_.bed_method = bed_method;
        steer_init(rc_, sc_, g_, hdry, true, *wm_, wf_, wg_);
        fs::remove(dir_ / "Intpcoef_flwav.bin");
        build_tables();
        wet_flow();
        rc_.wse_method = 0;
        rc_.vel_method = 0;
        run_setwave();
        for (int j = 1; j <= 20; ++j)
            for (int i = 1; i <= 20; ++i) {
                if (on_island(i, j)) {
                    // the island's own bed, and dry
                    EXPECT_FLOAT_EQ(wg_.depth_wg(i, j), -3.0f) << i << "," << j;
                    EXPECT_FLOAT_EQ(wg_.htot_wg(i, j), 1.0e-5f) << i << "," << j;
                    EXPECT_NE(wm_->cpl.cpl_depth(i, j), 5.0f) << i << "," << j;
                } else {
                    // the water, to the mesh's outer edge, 5 m deep and wet
                    EXPECT_FLOAT_EQ(wg_.depth_wg(i, j), 5.0f) << i << "," << j;
                    EXPECT_FLOAT_EQ(wm_->cpl.cpl_depth(i, j), 5.0f) << i << "," << j;
                }
            }
    }
}

// A land spit's tip in a mesh: five triangles fanned around the node (0, 0)
// out to a hexagon of radius 300 m (its corners at 30 + 60 k degrees, to the
// millimetre), 5 m deep, with the sixth, the wedge between -30 and 30
// degrees, left out as land. The centres of the five cells around the tip
// close a polygon across the wedge out to x = 86.6 m, so the flow-to-wave
// table fills the land there from the tip's node polygon. The wave grid of
// 59 x 59 cells of 10 m centred on the tip has its own bed 4 m deep in the
// water and 3 m above it on land, beyond the hexagon included; the centres
// of its column x = 0 lie on the faces between the triangles at 90 and 270
// degrees, one of them on the tip itself.
double spit_corner(int k, bool y) {
    const double a = (30.0 + 60.0 * k) * pi / 180.0;
    return std::round(300000.0 * (y ? std::sin(a) : std::cos(a))) / 1000.0;
}

grid_geom spit_mesh(const fs::path& dir) {
    const auto file = dir / "spit.2dm";
    {
        std::ofstream f(file);
        f << "MESH2D\n";
        for (int k = 1; k <= 5; ++k) f << "E3T " << k << " 1 " << k + 1 << ' ' << k + 2 << " 1\n";
        f << "ND 1 0 0 5\n";
        for (int k = 0; k < 6; ++k)
            f << "ND " << k + 2 << ' ' << spit_corner(k, false) << ' ' << spit_corner(k, true) << " 5\n";
    }
    return testgrid::mesh_grid_from_2dm(file, true);
}

TEST_F(SetWave, LandWithinANodePolygonKeepsTheWaveGridsBed) {
    const grid_geom g = spit_mesh(dir_);
    // in the water: inside or on one of the five triangles (tip, corner k, corner k + 1)
    const auto in_water = [](double x, double y) {
        for (int k = 0; k < 5; ++k) {
            const double ax = spit_corner(k, false), ay = spit_corner(k, true);
            const double bx = spit_corner(k + 1, false), by = spit_corner(k + 1, true);
            // barycentric: (x, y) = s A + t B, s, t >= 0, s + t <= 1
            const double det = ax * by - ay * bx;
            const double s = (x * by - y * bx) / det, t = (ax * y - ay * x) / det;
            if (s >= 0.0 && t >= 0.0 && s + t <= 1.0) return true;
        }
        return false;
    };
    const auto centre = [](int n) { return -295.0 + 10.0 * (n - 0.5); };
    // bed 1: the flow's 5 m where a flow cell covers the wave cell; bed 2:
    // the wave grid's 4 m and the flow's scour of 0.5 m since the start
    for (const int bed_method : {1, 2}) {
        SCOPED_TRACE(bed_method);
        g_ = g;
        for (int c = 1; c <= g_.ncells_total; ++c) g_.zb(c) = -5.0f;
        const vec1<float> zb_start(static_cast<std::size_t>(g_.ncells_total), -4.5f);
        const wave_spec w = square_wave(59, 59, 10.0f, -295.0, -295.0, 0.0f);
        wm_ = std::make_unique<wave_model>();
        wave_grid_of(w, *wm_);
        for (int j = 1; j <= 59; ++j)
            for (int i = 1; i <= 59; ++i)
                wm_->grid.depth_still(i, j) = in_water(centre(i), centre(j)) ? 4.0f : -3.0f;
        sc_ = steer_ctrl{};
        wf_ = wave_forcing{};
        wg_ = wave_wgrid{};
        rc_.bed_method = bed_method;
        steer_init(rc_, sc_, g_, hdry, true, *wm_, wf_, wg_);
        fs::remove(dir_ / "Intpcoef_flwav.bin");
        build_tables();
        wet_flow();
        rc_.wse_method = 0;
        rc_.vel_method = 0;
        const auto cpl_before = wm_->cpl.cpl_depth;
        run_setwave(zb_start);
        const float water = bed_method == 1 ? 5.0f : 4.5f;
        int polygon_land = 0, on_faces = 0;
        for (int j = 1; j <= 59; ++j)
            for (int i = 1; i <= 59; ++i) {
                if (in_water(centre(i), centre(j))) {
                    if (i == 30) ++on_faces;
                    EXPECT_FLOAT_EQ(wg_.depth_wg(i, j), water) << i << "," << j;
                    EXPECT_FLOAT_EQ(wm_->cpl.cpl_depth(i, j), water) << i << "," << j;
                    continue;
                }
                // land, whatever the table gives it: its own bed, dry, and
                // the wave model's depth left as it was
                if (wg_.coef_flwav.intp_idx(0, i + 59 * (j - 1)) > 1) ++polygon_land;
                EXPECT_FLOAT_EQ(wg_.depth_wg(i, j), -3.0f) << i << "," << j;
                EXPECT_FLOAT_EQ(wg_.htot_wg(i, j), 1.0e-5f) << i << "," << j;
                EXPECT_EQ(wm_->cpl.cpl_depth(i, j), cpl_before(i, j)) << i << "," << j;
            }
        // the fixture holds the case: land served by the tip's polygon, and
        // 59 water centres on faces between cells
        EXPECT_GT(polygon_land, 10);
        EXPECT_EQ(on_faces, 59);
    }
}

// A wave grid 20 m beyond the flow grid on every side (60 x 50 m of 10 m
// cells; one flow cell dry), on a Cartesian grid, a telescoping grid and a
// mesh: every wave cell whose centre a flow cell covers takes the flow's
// bed (1 m) under the dry cell too, every other keeps its own (3 m); and
// every wave cell outside takes the level of its nearest flow cell at any
// distance.
TEST_F(SetWave, OneBedAndLevelRuleOnEveryGridKind) {
    struct {
        const char* what;
        grid_geom g;
    } grids[] = {
        {"cartesian", testgrid::cart_grid({.nx = 6, .ny = 5, .dx = 10.0f, .dy = 10.0f, .defaults = true})},
        {"telescoping", dertest::tel_grid(6, 5, 10.0f, 2, 4, 2, 3)},
        {"mesh", dertest::tri_mesh(6, 5, 10.0f, 0.0f)},
    };
    for (auto& c : grids) {
        SCOPED_TRACE(c.what);
        grid_geom g = c.g;
        const bool mesh = g.ncells_regular == 0;
        // the flow grid covers [x0, x0 + 60] x [y0, y0 + 50] on the map
        const double x0 = mesh ? 0.0 : 1000.0, y0 = mesh ? 0.0 : 2000.0;
        if (!mesh) place(g, 0.0f);
        for (int k = 1; k <= g.ncells_total; ++k) g.zb(k) = -1.0f;
        const wave_spec w = square_wave(10, 9, 10.0f, x0 - 20.0, y0 - 20.0, 0.0f);
        for (const int bed_method : {1, 2}) {
            SCOPED_TRACE(bed_method);
            fs::remove(dir_ / "Intpcoef_flwav.bin");
            fs::remove(dir_ / "waves/Intpcoef_wavfl.bin");
            start(g, w, true, bed_method);
            // the flow cell under wave cell (4, 4), centre (15, 15) from the grid's corner, is dry
            int dry = 0;
            for (int k = 1; k <= g_.ncells && dry == 0; ++k) {
                const double gx = g_.x(k) + (mesh ? 0.0 : x0), gy = g_.y(k) + (mesh ? 0.0 : y0);
                if (std::fabs(gx - (x0 + 15.0)) <= 5.0 && std::fabs(gy - (y0 + 15.0)) <= 5.0) dry = k;
            }
            ASSERT_GT(dry, 0);
            fs_.iwet(dry) = 0;
            for (int k = 1; k <= g_.ncells_total; ++k) fs_.p(k) = 9.81f * 0.4f;
            rc_.wse_method = 1;
            rc_.vel_method = 0;
            // bed 2: the flow bed has gone down by 0.5 m since the start
            vec1<float> zb_start;
            if (bed_method == 2) {
                zb_start = g_.zb;
                for (int k = 1; k <= g_.ncells_total; ++k) g_.zb(k) = -1.5f;
            }
            run_setwave(zb_start);
            const float covered_depth = bed_method == 1 ? 1.0f : 3.5f;
            for (int j = 1; j <= w.nj; ++j)
                for (int i = 1; i <= w.ni; ++i) {
                    const double x = x0 - 25.0 + 10.0 * i, y = y0 - 25.0 + 10.0 * j;  // centre
                    const bool covered = x > x0 && x < x0 + 60.0 && y > y0 && y < y0 + 50.0;
                    if (covered) {
                        EXPECT_FLOAT_EQ(wg_.depth_wg(i, j), covered_depth) << i << "," << j;
                        EXPECT_FLOAT_EQ(wm_->cpl.cpl_depth(i, j), covered_depth) << i << "," << j;
                    } else {
                        EXPECT_FLOAT_EQ(wg_.depth_wg(i, j), 3.0f) << i << "," << j;
                        EXPECT_FLOAT_EQ(wm_->cpl.cpl_depth(i, j), 3.0f) << i << "," << j;
                        EXPECT_NEAR(wg_.wse_wg(i, j), 0.4f, 1e-6f) << i << "," << j;
                    }
                }
            if (bed_method == 2) g_.zb = zb_start;
        }
    }
}

// cos(2 pi x / L) cos(2 pi y / L), L = 20 cells of the coarser grid: the
// round trip misses by no more than two bilinear legs may, halving every
// cell cuts the largest miss by 3 or more (second order), and at 40 cells
// to the wave length it is within 1 % of the amplitude.
TEST_F(SetWave, SmoothFieldRoundTripIsSecondOrder) {
    double worst[2] = {0.0, 0.0};
    for (int level = 0; level < 2; ++level) {
        const int r = level + 1;
        const float h = 10.0f / static_cast<float>(r);
        grid_geom g = testgrid::cart_grid({.nx = 40 * r, .ny = 34 * r, .dx = h, .dy = h, .defaults = true});
        place(g, 30.0f);
        const wave_spec w = square_wave(30 * r, 26 * r, 8.0f / static_cast<float>(r), 1000.0, 2080.0, 75.0f);
        start(g, w);
        const double L = 20.0 * 10.0;  // the flow grid is the coarser
        const auto field = [&](double x, double y) {
            return static_cast<float>(std::cos(2.0 * pi * (x - 1000.0) / L) *
                                      std::cos(2.0 * pi * (y - 2000.0) / L));
        };
        const int nt = g_.ncells_total;
        vec1<float> f(nt), back(nt, 0.0f);
        for (int k = 1; k <= nt; ++k) {
            double x, y;
            map_of_cell(g_, k, x, y);
            f(k) = field(x, y);
        }
        mat1<float> onwave(w.ni, w.nj, 0.0f);
        flow2wave_scal(wg_, fs_.iwet, f, onwave, 3);
        wave2flow_scal(wf_, wg_, onwave, back);
        const auto served = [&](int i, int j) {
            const int code = wg_.coef_flwav.intp_idx(0, i + w.ni * (j - 1));
            return code == 3 || code == 4;
        };
        for (int k = 1; k <= g_.ncells; ++k) {
            if (!bilinear_entry(wf_.coef_wavfl, k, w.ni, w.nj, served)) continue;
            const double e = std::fabs(back(k) - f(k));
            worst[level] = std::max(worst[level], e);
        }
    }
    // a bilinear leg misses by at most (h1^2 |f_11| + h2^2 |f_22|)/8, the
    // second derivatives of f along any axis at most 2 k^2: k^2 (h1^2 + h2^2)/4
    const double k2 = std::pow(2.0 * pi / 200.0, 2.0);
    EXPECT_LT(worst[0], k2 * (2.0 * 10.0 * 10.0 + 2.0 * 8.0 * 8.0) / 4.0);
    // at 40 cells to the wave length, within 1 % of the amplitude
    EXPECT_LT(worst[1], 0.01);
    EXPECT_GT(worst[0], 0.0);
    EXPECT_GE(worst[0] / worst[1], 3.0) << worst[0] << " " << worst[1];
}

TEST_F(SetWave, SameResultOnOneAndEightThreads) {
    grid_geom g = testgrid::cart_grid({.nx = 80, .ny = 70, .dx = 5.0f, .dy = 5.0f, .defaults = true});
    place(g, 30.0f);
    for (int c = 1; c <= g.ncells_total; ++c) g.zb(c) = -1.0f - 0.01f * static_cast<float>(c % 17);
    const wave_spec w = square_wave(80, 70, 4.0f, 1000.0, 2100.0, 75.0f);
    start(g, w);
    for (int c = 1; c <= g_.ncells_total; ++c) {
        fs_.p(c) = 9.81f * 0.01f * static_cast<float>(c % 13);
        fs_.u(c) = 0.1f * std::sin(0.1f * static_cast<float>(c));
        fs_.v(c) = 0.1f * std::cos(0.07f * static_cast<float>(c));
        if (c % 11 == 0) fs_.iwet(c) = 0;
    }
    rc_.wse_method = 3;
    rc_.vel_method = 1;
    rc_.bed_method = 1;
    const int t0 = omp_get_max_threads();
    std::vector<float> res[2];
    vec1<float> back[2];
    for (int k = 0; k < 2; ++k) {
        omp_set_num_threads(k == 0 ? 1 : 8);
        run_setwave();
        for (const auto* a : {&wm_->cpl.cpl_wl, &wm_->cpl.cpl_u, &wm_->cpl.cpl_v, &wm_->cpl.cpl_depth})
            res[k].insert(res[k].end(), a->data(), a->data() + a->size());
        back[k].assign(static_cast<std::size_t>(g_.ncells_total), 0.0f);
        wave2flow_scal(wf_, wg_, wg_.htot_wg, back[k]);
    }
    omp_set_num_threads(t0);
    EXPECT_EQ(res[0], res[1]);
    for (int c = 1; c <= g_.ncells_total; ++c) ASSERT_EQ(back[0](c), back[1](c)) << c;
}

}  // namespace
}  // namespace qel::steertest
