// Wetting and drying on channel and pond fixtures, checked together with the
// face fluxes it leaves behind, and the printed step-statistics line.
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

#include "control/messages.hpp"
#include "hydro/face_flux_init.hpp"
#include "hydro/flow_state_alloc.hpp"
#include "hydro/step_stats.hpp"
#include "hydro/wetting_drying.hpp"
#include "support/test_grids.hpp"

namespace qel {
namespace {

using testgrid::cart_cell;

// Still water at level 0 over land covered by 0.01 m of water (dry); every
// boundary face is a wall until open_face makes it an open boundary.
struct land {
    grid_geom g;
    hydro_params hp;
    flow_ctrl fc;
    flow_state fs;
    wetdry_links links;
    wetdry_work work;

    // The land depth of 0.01 lies below the drying depth of 0.05, so a cell stays dry until
    // depth() lowers its bed. Cells in a one-cell-wide channel need 0.25 and in a two-cell-wide
    // one 0.1. Neighbours numbered above ncells are ghosts, which is how boundary faces are found:
    // a 5 x 3 grid has 2 * (5 + 3) = 16 of them, and all start as walls.
    land(int nx, int ny) : g(testgrid::cart_grid({.nx = nx, .ny = ny, .depth = 0.01f})) {
        hp.hdry = hp.hmin = 0.05f;
        hp.hdry1cell = 0.25f;
        hp.hdry2cell = 0.1f;
        hp.waterponding = true;
        hydro_alloc(g, hp, fc, fs);
        std::vector<int> wc, wf;
        for (int c = 1; c <= g.ncells; ++c)
            for (int k = 1; k <= 4; ++k)
                if (g.cell2cell(k, c) > g.ncells) {
                    wc.push_back(c);
                    wf.push_back(k);
                }
        walls(wc, wf);
    }
    // Replaces both wall lists. They run in parallel, so entry j of one belongs to entry j of the
    // other; the vectors passed in count from 0 and the link arrays from 1.
    void walls(const std::vector<int>& wc, const std::vector<int>& wf) {
        links.wallcells.assign(wc.size(), 0);
        links.wallfaces.assign(wf.size(), 0);
        for (std::size_t j = 0; j < wc.size(); ++j) {
            links.wallcells(j + 1) = wc[j];
            links.wallfaces(j + 1) = wf[j];
        }
    }
    // Face k of cell c becomes an open boundary whose ghost holds water of
    // the given depth.
    void open_face(int c, int k, float ghost_depth) {
        // The wall lists are rebuilt without this face, so that it is not listed both as a wall
        // and as an open boundary.
        std::vector<int> wc, wf;
        for (std::size_t j = 1; j <= links.wallcells.size(); ++j)
            if (!(links.wallcells(j) == c && links.wallfaces(j) == k)) {
                wc.push_back(links.wallcells(j));
                wf.push_back(links.wallfaces(j));
            }
        walls(wc, wf);
        const std::size_t n = links.obcells.size() + 1;
        links.obcells.resize(n, c);
        links.obfaces.resize(n, k);
        // With the water level at 0 the depth is minus the bed level, so a ghost depth of 0.5
        // needs a bed at -0.5.
        g.zb(g.cell2cell(k, c)) = -ghost_depth;
    }
    void depth(int i, int j, float d) { g.zb(cart_cell(g, i, j)) = -d; }
    int wet(int i, int j) const { return fs.iwet(cart_cell(g, i, j)); }
    void run() { flow_wetdry(g, hp, links, fs, work, 0); }
};

// A channel one cell wide through the land, open to the sea at both ends:
// along x in row 2 of a 5 x 3 grid, or along y in column 2 of a 3 x 5 grid.
land one_cell_channel(bool along_x, float d) {
    // Swapping the grid size keeps the channel five cells long, with one row of land on either
    // side, for both directions.
    land w(along_x ? 5 : 3, along_x ? 3 : 5);
    for (int a = 1; a <= 5; ++a) along_x ? w.depth(a, 2, d) : w.depth(2, a, d);
    if (along_x) {
        // Faces 4 and 2 look towards lower and higher x, faces 3 and 1 towards lower and higher y,
        // so each call opens the end of the channel and not its side.
        w.open_face(cart_cell(w.g, 1, 2), 4, d);
        w.open_face(cart_cell(w.g, 5, 2), 2, d);
    } else {
        w.open_face(cart_cell(w.g, 2, 1), 3, d);
        w.open_face(cart_cell(w.g, 2, 5), 1, d);
    }
    return w;
}

TEST(WetDryChannels, OneCellWideChannelDriesBelowTheOneCellDepthAlongEitherAxisUnlessNarrowChannelsAreOn) {
    for (bool along_x : {true, false})
        for (bool narrow : {false, true})
            for (float d : {0.06f, 0.24f, 0.25f, 0.5f}) {
                land w = one_cell_channel(along_x, d);
                w.hp.narrowchannels = narrow;
                w.run();
                // The depths 0.06 and 0.24 exceed the general drying depth of 0.05 but not the
                // one-cell depth, so they are wet just when narrow channels are on. A depth of
                // exactly 0.25 stays wet, and the float holds it without rounding.
                const int expected = (narrow || d >= 0.25f) ? 1 : 0;
                for (int a = 1; a <= 5; ++a)
                    EXPECT_EQ(along_x ? w.wet(a, 2) : w.wet(2, a), expected)
                        << "along_x " << along_x << " narrow " << narrow << " depth " << d << " cell " << a;
            }
}

// Fixtures of every wetting and drying rule, each with velocities that give
// every face a flux before the flags are decided.
struct fixture {
    const char* name;
    // A function rather than a finished grid, so each caller gets fresh state. The builders
    // capture the loop variables by value, because they run after the loops have ended.
    std::function<land()> build;
};

// The depths are chosen on both sides of a limit: 0.2 and 0.3 around the one-cell depth of 0.25,
// 0.09 and 0.15 around the two-cell depth of 0.1. In the pond case column 4 stays land and splits
// the grid in two: columns 1 to 3 reach the open boundary, columns 5 to 7 do not, with ponding off
// and on.
std::vector<fixture> fixtures() {
    std::vector<fixture> f;
    for (bool narrow : {false, true})
        for (bool along_x : {true, false})
            for (float d : {0.2f, 0.3f})
                f.push_back({"one-cell channel", [=] {
                                 land w = one_cell_channel(along_x, d);
                                 w.hp.narrowchannels = narrow;
                                 return w;
                             }});
    for (bool along_x : {true, false})
        for (float d : {0.09f, 0.15f})
            f.push_back({"two-cell channel", [=] {
                             land w(6, 6);
                             for (int a = 2; a <= 5; ++a)
                                 for (int b = 3; b <= 4; ++b) along_x ? w.depth(a, b, d) : w.depth(b, a, d);
                             return w;
                         }});
    f.push_back({"isolated cell and pair, narrow channels on", [] {
                     land w(5, 5);
                     w.hp.narrowchannels = true;
                     w.depth(2, 2, 3.0f);
                     w.depth(4, 4, 3.0f);
                     w.depth(5, 4, 3.0f);
                     return w;
                 }});
    for (bool ponding : {false, true})
        f.push_back({"pond behind a ridge", [=] {
                         land w(7, 3);
                         w.hp.waterponding = ponding;
                         for (int i = 1; i <= 7; ++i)
                             for (int j = 1; j <= 3; ++j)
                                 if (i != 4) w.depth(i, j, 2.0f);
                         w.open_face(cart_cell(w.g, 1, 2), 4, 2.0f);
                         return w;
                     }});
    return f;
}

TEST(WetDryFaces, DryFacesCarryNothingAndEveryFaceCarriesOppositeFluxesOnItsTwoSides) {
    for (const fixture& fx : fixtures()) {
        land w = fx.build();
        const int nt = w.g.ncells_total;
        // Every cell wet and moving: every face gets a flux.
        w.fs.iwet.fill(1);
        for (int i = 1; i <= nt; ++i) {
            w.fs.u(i) = 0.3f + 0.01f * static_cast<float>(i);
            w.fs.v(i) = -0.2f + 0.02f * static_cast<float>(i % 5);
        }
        w.fs.hk.fill(1.5f);
        mat1<float> face_wt(4, static_cast<std::size_t>(nt), 0.5f);
        flow_convflux(w.g, face_wt, w.fs);
        for (int i = 1; i <= w.g.ncells; ++i)
            for (int k = 1; k <= 4; ++k) {
                const int nb = w.g.cell2cell(k, i), kb = w.g.cell2cell_back(k, i);
                // Each inner face is visited from both of its cells. The sum i + nb is the same
                // from either side, so the second visit writes the same value: 0.107 between cells
                // 3 and 4.
                w.fs.visk(k, i) = w.fs.visk(kb, nb) = 0.1f + 0.001f * static_cast<float>(i + nb);
            }
        // A copy taken before run, to show later that faces which stay wet keep their flux
        // unchanged.
        const mat1<float> flux_before = w.fs.flux;
        // Cleared after the fluxes were made with every cell wet, so the wet flags checked below
        // are those that run sets.
        w.fs.iwet.fill(0);
        w.fs.iwet1.fill(1);
        w.run();

        int wet_faces = 0, dry_faces = 0;
        for (int i = 1; i <= w.g.ncells; ++i)
            for (int k = 1; k <= 4; ++k) {
                const int nb = w.g.cell2cell(k, i), kb = w.g.cell2cell_back(k, i);
                EXPECT_EQ(w.fs.flux(kb, nb), -w.fs.flux(k, i)) << fx.name << ": cell " << i << " face " << k;
                // The product is 0 as soon as one of the two cells is dry; a face carries flow
                // only between two wet cells.
                if (w.fs.iwet(i) * w.fs.iwet(nb) == 0) {
                    ++dry_faces;
                    EXPECT_EQ(w.fs.flux(k, i), 0.0f) << fx.name << ": cell " << i << " face " << k;
                    EXPECT_EQ(w.fs.visk(k, i), 0.0f) << fx.name << ": cell " << i << " face " << k;
                    EXPECT_EQ(w.fs.visk(kb, nb), 0.0f) << fx.name << ": cell " << i << " face " << k;
                } else {
                    ++wet_faces;
                    EXPECT_EQ(w.fs.flux(k, i), flux_before(k, i))
                        << fx.name << ": cell " << i << " face " << k;
                    EXPECT_NE(w.fs.visk(k, i), 0.0f) << fx.name << ": cell " << i << " face " << k;
                }
            }
        // Without a dry face the checks on zero flux would not have run for this fixture, and it
        // would pass without proving them.
        EXPECT_GT(dry_faces, 0) << fx.name;
    }
}

TEST(StepStatsLine, PrintedLineGoesToTheConsoleAndTheLog) {
    const auto dir = std::filesystem::temp_directory_path() /
                     ("qel_stepstat_" + std::to_string(::getpid()) + "_" +
                      std::to_string(std::chrono::steady_clock::now().time_since_epoch().count()));
    std::filesystem::create_directories(dir);
    diag_set_file((dir / "QEL_DIAG.txt").string());

    grid_geom g = testgrid::cart_grid({.nx = 4, .ny = 3});
    hydro_params hp;
    flow_ctrl fc;
    fc.dtime = 1.0f;
    flow_state fs;
    hydro_alloc(g, hp, fc, fs);
    fs.iwet.fill(1);
    fs.h.fill(1.0f);
    // The pressure is stored as 9.81 times the water level, so the printed line shows 1.2500 for
    // cell 5.
    fs.p(5) = 9.81f * 1.25f;
    // The largest velocity is picked by size and printed with its sign. V is zero everywhere, and
    // the line then names cell 1.
    fs.u(7) = -0.75f;
    step_stats st;

    std::ostringstream console;
    // The old buffer must be put back before console is destroyed, or std::cout would be left
    // writing to a stream that is gone.
    auto* old = std::cout.rdbuf(console.rdbuf());
    flow_step_stat(g, fc, fs, st, 0);  // compute only
    flow_step_stat(g, fc, fs, st, 1);
    std::cout.rdbuf(old);
    diag_set_file("QEL_DIAG.txt");

    const std::string line = "  WSE(     5)=   1.2500, U(     7)= -0.750, V(     1)=  0.000";
    EXPECT_EQ(console.str(), line + "\n");
    std::ifstream log(dir / "QEL_DIAG.txt");
    std::vector<std::string> lines;
    for (std::string l; std::getline(log, l);) lines.push_back(l);
    // The log holds this line alone: the compute-only call adds nothing, and there are no blank
    // lines around it as there are around a warning.
    EXPECT_EQ(lines, std::vector<std::string>{line});
    std::filesystem::remove_all(dir);
}

}  // namespace
}  // namespace qel
