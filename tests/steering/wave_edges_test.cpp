// The side edges of the wave grid in the surf zone: a flow grid of 10 x 10
// cells of 10 m reaching past a wave grid of 6 x 5 cells of 10 m on its
// lower left, so that flow cells lie beyond the wave grid's edge j = 5 and
// its last column; and a mesh of cells far larger than the wave cells.
#include "steering/wave_edges.hpp"

#include <gtest/gtest.h>

#include <fstream>

#include "steer_fixture.hpp"
#include "support/test_grids.hpp"

namespace qel::steertest {
namespace {

class WaveEdges : public SteerCase {
public:
    void SetUp() override {
        SteerCase::SetUp();
        grid_geom g = testgrid::cart_grid({.nx = 10, .ny = 10, .dx = 10.0f, .dy = 10.0f, .defaults = true});
        place(g, 0.0f);
        start(g, square_wave(6, 5, 10.0f, 1000.0, 2000.0, 0.0f));
        for (int j = 1; j <= 5; ++j)
            for (int i = 1; i <= 6; ++i) {
                wg_.htot_wg(i, j) = 2.0f;
                wg_.wdiss_wg(i, j) = 0.0f;
            }
    }
    // The warnings of the log from its line `from` on (0-based), three lines each.
    std::vector<std::string> warnings(std::size_t from = 0) const {
        std::vector<std::string> out;
        const auto l = log_lines();
        for (std::size_t k = from; k < l.size(); ++k)
            if (l[k].starts_with("WARNING:"))
                for (std::size_t m = k; m < std::min(l.size(), k + 3); ++m) out.push_back(l[m]);
        return out;
    }
};

TEST_F(WaveEdges, BreakingAtASideEdgeWithWetFlowBeyondWarnsOnce) {
    // waves break in cells 3 and 4 of the edge j = 5; the flow cells just
    // beyond them, within the extrapolation distance, are wet
    wg_.wdiss_wg(3, 5) = wg_.wdiss_wg(4, 5) = 1.0f;
    wave_edge_check(sc_, g_, fs_.iwet, hdry, wg_);
    const std::vector<std::string> want = {
        "WARNING: The wave grid's side edge j = 5 cuts through the surf zone",
        "  Waves break in its cells i = 3 to 4, and 2 wet flow cells lie beyond it",
        "  The wave forcing stops abruptly there; a wider wave grid carries the waves past it"};
    EXPECT_EQ(warnings(), want);
    // told once a run
    wave_edge_check(sc_, g_, fs_.iwet, hdry, wg_);
    EXPECT_EQ(warnings(), want);
}

TEST_F(WaveEdges, NoWarningWithoutBreakingAtTheEdgeOrWetFlowBeyondIt) {
    struct edge_case {
        const char* what;
        int i, j;         // the breaking cell
        bool dry_beyond;  // the flow cells beyond the edge dry
        bool dry_edge;    // the breaking cell itself dry
    };
    for (const edge_case c :
         {edge_case{"inside", 3, 3, false, false}, edge_case{"dry flow", 3, 5, true, false},
          edge_case{"dry edge cell", 3, 5, false, true}}) {
        SCOPED_TRACE(c.what);
        wg_.edge_warned[0] = wg_.edge_warned[1] = false;
        wet_flow();
        for (int j = 1; j <= 5; ++j)
            for (int i = 1; i <= 6; ++i) wg_.wdiss_wg(i, j) = 0.0f;
        wg_.wdiss_wg(c.i, c.j) = 1.0f;
        wg_.htot_wg(c.i, c.j) = c.dry_edge ? 1.0e-5f : 2.0f;
        if (c.dry_beyond)
            for (int k = 1; k <= g_.ncells; ++k)
                if (g_.y(k) > 50.0f) fs_.iwet(k) = 0;
        wave_edge_check(sc_, g_, fs_.iwet, hdry, wg_);
        EXPECT_TRUE(warnings().empty());
    }
}

// A mesh of 10 x 5 squares of 400 m, each cut into two triangles along its
// diagonal from the lower left, 4 km by 2 km; the wave grid of 40 x 30 cells
// of 30 m lies on it from (1000, y0), so that its edges cross triangles
// hundreds of metres across whose centres lie far beyond the wave-to-flow
// extrapolation distance (60 m).
grid_geom coarse_mesh(const fs::path& dir) {
    const auto file = dir / "coarse.2dm";
    {
        std::ofstream f(file);
        f << "MESH2D\n";
        int e = 0;
        const auto node = [](int i, int j) { return 1 + i + j * 11; };
        for (int j = 0; j < 5; ++j)
            for (int i = 0; i < 10; ++i) {
                const int a = node(i, j), b = node(i + 1, j), c = node(i + 1, j + 1), d = node(i, j + 1);
                f << "E3T " << ++e << ' ' << a << ' ' << b << ' ' << c << " 1\n";
                f << "E3T " << ++e << ' ' << a << ' ' << c << ' ' << d << " 1\n";
            }
        for (int j = 0; j <= 5; ++j)
            for (int i = 0; i <= 10; ++i) f << "ND " << node(i, j) << ' ' << 400 * i << ' ' << 400 * j << " 5\n";
    }
    return testgrid::mesh_grid_from_2dm(file, true);
}

TEST_F(WaveEdges, SurfZoneAtASideEdgeOverCoarseMeshCells) {
    const grid_geom g = coarse_mesh(dir_);
    struct edge_case {
        const char* what;
        double y0;        // the wave grid's origin y (m)
        int j, ilo, ihi;  // the breaking cells (j, ilo .. ihi)
        bool dry_beyond;  // the flow cells of the row of squares beyond the edge j = 1 (y < 1200 m) dry
        std::vector<std::string> want;
    };
    const std::string last = "  The wave forcing stops abruptly there; a wider wave grid carries the waves past it";
    const std::vector<edge_case> cases = {
        // probes at y = 985 m, x = 1585 .. 1735 m: one in each of two triangles
        {"edge j = 1",
         1000.0,
         1,
         20,
         25,
         false,
         {"WARNING: The wave grid's side edge j = 1 cuts through the surf zone",
          "  Waves break in its cells i = 20 to 25, and 2 wet flow cells lie beyond it", last}},
        // probes at y = 1915 m, x = 1135 .. 1225 m: three in one triangle, one in the next
        {"edge j = 30",
         1000.0,
         30,
         5,
         8,
         false,
         {"WARNING: The wave grid's side edge j = 30 cuts through the surf zone",
          "  Waves break in its cells i = 5 to 8, and 2 wet flow cells lie beyond it", last}},
        {"the flow beyond dry", 1000.0, 1, 20, 25, true, {}},
        // the edge j = 30 on the mesh's outer edge (y = 2000 m): no flow beyond it
        {"no flow cell beyond", 1100.0, 30, 5, 8, false, {}},
    };
    for (const edge_case& c : cases) {
        SCOPED_TRACE(c.what);
        fs::remove(dir_ / "Intpcoef_flwav.bin");
        fs::remove(dir_ / "waves" / "Intpcoef_wavfl.bin");
        start(g, square_wave(40, 30, 30.0f, 1000.0, c.y0, 0.0f));
        for (int j = 1; j <= 30; ++j)
            for (int i = 1; i <= 40; ++i) {
                wg_.htot_wg(i, j) = 2.0f;
                wg_.wdiss_wg(i, j) = i >= c.ilo && i <= c.ihi && j == c.j ? 1.0f : 0.0f;
            }
        if (c.dry_beyond)
            for (int k = 1; k <= g_.ncells; ++k)
                if (g_.y(k) < 1200.0f) fs_.iwet(k) = 0;
        const std::size_t from = log_lines().size();
        wave_edge_check(sc_, g_, fs_.iwet, hdry, wg_);
        EXPECT_EQ(warnings(from), c.want);
    }
}

}  // namespace
}  // namespace qel::steertest
