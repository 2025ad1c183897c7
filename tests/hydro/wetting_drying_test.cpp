// Wetting and drying on small Cartesian grids.
#include "hydro/wetting_drying.hpp"

#include <gtest/gtest.h>
#include <omp.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <utility>
#include <vector>

#include "hydro/flow_state_alloc.hpp"
#include "support/test_grids.hpp"

namespace qel {
namespace {

using testgrid::cart_cell;

// One complete wetting and drying problem that can be run repeatedly. The links, the state and the
// work arrays persist between calls of run(), so a later step sees what an earlier one left; a
// case that needs a clean start builds a new object.
struct wetdry_case {
    grid_geom g;
    hydro_params hp;
    flow_ctrl fc;
    flow_state fs;
    wetdry_links links;
    wetdry_work work;

    // Flat still water at level 0 over a bed at -depth in every cell; every
    // boundary face is a wall.
    wetdry_case(int nx, int ny, float depth) : g(testgrid::cart_grid({.nx = nx, .ny = ny, .depth = depth})) {
        // The thresholds rise from 0.05 for any cell through 0.1 for two-cell channels to 0.25 for
        // one-cell channels. The depths in the cases below are chosen just under, at and between
        // these values.
        hp.hdry = hp.hmin = 0.05f;
        hp.hdry1cell = 0.25f;
        hp.hdry2cell = 0.1f;
        hydro_alloc(g, hp, fc, fs);
        // A neighbour index above ncells is a ghost, so the loop finds the boundary faces. Entry j
        // of the two lists together names one face.
        std::vector<int> wc, wf;
        for (int c = 1; c <= g.ncells; ++c)
            for (int k = 1; k <= 4; ++k)
                if (g.cell2cell(k, c) > g.ncells) {
                    wc.push_back(c);
                    wf.push_back(k);
                }
        set_walls(wc, wf);
    }
    // Replaces both wall lists. The vectors count from 0 and the link arrays from 1, hence the
    // shift by one. The two arguments must have equal length.
    void set_walls(const std::vector<int>& wc, const std::vector<int>& wf) {
        links.wallcells.assign(wc.size(), 0);
        links.wallfaces.assign(wf.size(), 0);
        for (std::size_t j = 0; j < wc.size(); ++j) {
            links.wallcells(j + 1) = wc[j];
            links.wallfaces(j + 1) = wf[j];
        }
    }
    // Makes face k of cell c an open boundary (removed from the walls).
    void open_face(int c, int k) {
        // The wall entry has to go, since a wall dries its ghost cell and the opening would stay
        // shut.
        std::vector<int> wc, wf;
        for (std::size_t j = 1; j <= links.wallcells.size(); ++j)
            if (!(links.wallcells(j) == c && links.wallfaces(j) == k)) {
                wc.push_back(links.wallcells(j));
                wf.push_back(links.wallfaces(j));
            }
        set_walls(wc, wf);
        // Cell and face lists grow together. Nothing looks for an existing entry, so a caller must
        // not open the same face twice.
        const std::size_t n = links.obcells.size() + 1;
        links.obcells.resize(n, c);
        links.obfaces.resize(n, k);
    }
    // Moves only the bed; the level stays at 0, so d is the still water depth and a negative d
    // puts the bed above the water. Ghost indices are accepted too. The depth in fs.h follows at
    // the next run().
    void depth(int c, float d) { g.zb(c) = -d; }
    void run(int mode = 0) { flow_wetdry(g, hp, links, fs, work, mode); }
    int wet(int i, int j) const { return fs.iwet(cart_cell(g, i, j)); }
};

TEST(WetDry, DepthEqualToDryingDepthIsWetJustBelowIsDryAndFlooredAtMinDepth) {
    struct row {
        float depth, hmin;
        int iwet;
        float h;
    };
    // The test is inclusive at 0.05. The second and third rows differ only in hmin: a dry cell
    // keeps its true depth 0.04 above a floor of 0.03 but is raised to a floor of 0.05. The last
    // row has its bed above the water.
    const row rows[] = {{0.05f, 0.05f, 1, 0.05f},
                        {0.04f, 0.03f, 0, 0.04f},
                        {0.04f, 0.05f, 0, 0.05f},
                        {-0.5f, 0.05f, 0, 0.05f}};
    for (const row& r : rows) {
        wetdry_case w(3, 3, 2.0f);
        // Allowing narrow channels and ponds takes those drying rules out of play, so the result
        // depends on the depth test alone.
        w.hp.narrowchannels = true;
        w.hp.waterponding = true;
        w.hp.hmin = r.hmin;
        const int c = cart_cell(w.g, 2, 2);
        w.depth(c, r.depth);
        w.run();
        EXPECT_EQ(w.fs.iwet(c), r.iwet) << "depth " << r.depth;
        EXPECT_FLOAT_EQ(w.fs.h(c), r.h) << "depth " << r.depth;
        EXPECT_EQ(w.fs.p(c), 0.0f);  // the water level is never changed
    }
}

TEST(WetDry, ModeOneOnlyDriesAndOtherModesSkipTheDepthTest) {
    wetdry_case w(3, 3, 2.0f);
    w.hp.narrowchannels = true;
    w.hp.waterponding = true;
    const int deep_dry = cart_cell(w.g, 2, 2), shallow_wet = cart_cell(w.g, 1, 1);
    // Two metres of water would wet this cell in the default mode; mode 1 must leave it dry.
    w.fs.iwet(deep_dry) = 0;
    w.depth(shallow_wet, 0.01f);
    w.run(1);
    EXPECT_EQ(w.fs.iwet(deep_dry), 0);
    EXPECT_EQ(w.fs.iwet(shallow_wet), 0);
    EXPECT_EQ(w.fs.iwet(cart_cell(w.g, 3, 3)), 1);

    wetdry_case s(3, 3, 2.0f);
    s.hp.narrowchannels = true;
    s.hp.waterponding = true;
    s.depth(cart_cell(s.g, 1, 1), 0.01f);
    s.run(2);
    EXPECT_EQ(s.fs.iwet(cart_cell(s.g, 1, 1)), 1);  // no depth test
    // Still the value from the allocation, which shows that this mode does not compute the depth
    // either.
    EXPECT_EQ(s.fs.h(cart_cell(s.g, 1, 1)), 0.0f);
}

TEST(WetDry, WallGhostCellsAreDryEvenUnderDeepWater) {
    wetdry_case w(2, 2, 5.0f);
    w.hp.waterponding = true;
    w.hp.narrowchannels = true;
    w.run();
    // The ghosts have the same deep bed as the cells, so only the wall links can make them dry.
    for (int c = w.g.ncells + 1; c <= w.g.ncells_total; ++c) EXPECT_EQ(w.fs.iwet(c), 0) << c;
    for (int c = 1; c <= w.g.ncells; ++c) EXPECT_EQ(w.fs.iwet(c), 1) << c;
}

TEST(WetDry, NarrowChannelsOnDriesAnIsolatedCellButKeepsAPair) {
    wetdry_case w(5, 5, 0.01f);  // dry land
    w.hp.narrowchannels = true;
    w.hp.waterponding = true;
    // Four dry neighbours: even with narrow channels allowed, a wet cell needs at least one wet
    // neighbour to stay.
    w.depth(cart_cell(w.g, 2, 2), 3.0f);  // isolated
    w.depth(cart_cell(w.g, 4, 4), 3.0f);  // pair
    w.depth(cart_cell(w.g, 5, 4), 3.0f);
    w.run();
    EXPECT_EQ(w.wet(2, 2), 0);
    EXPECT_EQ(w.wet(4, 4), 1);
    EXPECT_EQ(w.wet(5, 4), 1);
}

TEST(WetDry, NarrowChannelsOffDriesACellWithOneWetNeighbourAtAnyDepth) {
    wetdry_case w(5, 5, 0.01f);
    w.hp.waterponding = true;
    // The same kind of pair that survives with narrow channels allowed. Each cell has only the
    // other as wet neighbour, and 30 m of water does not save it.
    w.depth(cart_cell(w.g, 2, 2), 30.0f);
    w.depth(cart_cell(w.g, 3, 2), 30.0f);
    w.run();
    EXPECT_EQ(w.wet(2, 2), 0);
    EXPECT_EQ(w.wet(3, 2), 0);
}

// A channel one cell wide along x (row 2 of a 5 x 3 grid), open at both ends.
TEST(WetDry, OneCellWideChannelDriesBelowTheOneCellDepthOnly) {
    const struct {
        float depth;
        int wet;
    } rows[] = {{0.24f, 0}, {0.25f, 1}, {1.0f, 1}};
    // 0.24 lies just under hdry1cell = 0.25, and a depth equal to the limit stays wet.
    for (const auto& r : rows) {
        wetdry_case w(5, 3, 0.01f);
        w.hp.waterponding = true;
        for (int i = 1; i <= 5; ++i) w.depth(cart_cell(w.g, i, 2), r.depth);
        // Without the openings the end cells would have one wet neighbour and dry at any depth,
        // hiding the depth limit this case is after. With wet ghosts at both ends each channel
        // cell has two, on opposite sides.
        w.open_face(cart_cell(w.g, 1, 2), 4);
        w.open_face(cart_cell(w.g, 5, 2), 2);
        // The open ghosts carry the channel's water.
        w.depth(w.g.cell2cell(4, cart_cell(w.g, 1, 2)), r.depth);
        w.depth(w.g.cell2cell(2, cart_cell(w.g, 5, 2)), r.depth);
        w.run();
        for (int i = 1; i <= 5; ++i) EXPECT_EQ(w.wet(i, 2), r.wet) << "depth " << r.depth << " cell " << i;
    }
}

// Two-cell-wide channels along either axis: shallower than the two-cell depth
// they dry completely; between the two-cell and one-cell depths they stay.
TEST(WetDry, TwoCellWideChannelDriesBelowTheTwoCellDepthAlongEitherAxis) {
    const struct {
        float depth;
        int wet;
    } rows[] = {{0.09f, 0}, {0.1f, 1}, {0.2f, 1}};
    // The depth 0.2 lies above the two-cell limit 0.1 and below the one-cell limit 0.25, so it
    // would dry if the channel were taken for a one-cell one.
    for (bool along_x : {true, false}) {
        for (const auto& r : rows) {
            wetdry_case w(6, 6, 0.01f);
            w.hp.waterponding = true;
            std::vector<int> cells;
            // A block four cells long and two wide. Its corner cells have two wet neighbours, so
            // the one-neighbour rule does not touch them. Swapping a and b turns the block to the
            // other axis.
            for (int a = 2; a <= 5; ++a)
                for (int b = 3; b <= 4; ++b)
                    cells.push_back(along_x ? cart_cell(w.g, a, b) : cart_cell(w.g, b, a));
            for (int c : cells) w.depth(c, r.depth);
            w.run();
            for (int c : cells)
                EXPECT_EQ(w.fs.iwet(c), r.wet) << "along_x " << along_x << " depth " << r.depth;
        }
    }
}

TEST(WetDry, PondNotLinkedToAnOpenBoundaryDriesUnlessPondingIsAllowed) {
    for (bool ponding : {false, true}) {
        wetdry_case w(7, 3, 2.0f);
        w.hp.waterponding = ponding;
        w.hp.narrowchannels = true;
        // The ridge in column 4 spans all three rows and splits the basin. The west part reaches
        // the opening at cell (1, 2); the east part has walls and the ridge around it.
        for (int j = 1; j <= 3; ++j) w.depth(cart_cell(w.g, 4, j), 0.01f);  // dry ridge
        w.open_face(cart_cell(w.g, 1, 2), 4);
        w.depth(w.g.cell2cell(4, cart_cell(w.g, 1, 2)), 2.0f);
        w.run();
        for (int j = 1; j <= 3; ++j) {
            for (int i = 1; i <= 3; ++i) EXPECT_EQ(w.wet(i, j), 1);
            for (int i = 5; i <= 7; ++i) EXPECT_EQ(w.wet(i, j), ponding ? 1 : 0) << "ponding " << ponding;
        }
    }
}

// The ponding search of a step whose flags are those the last search left
// is left out: over steps that change the ridge between two ponds and the
// open boundaries (some steps repeating the one before), each step's flags
// are those of a fresh search.
TEST(WetDry, PondSearchOverManyStepsKeepsTheFlagsOfAFreshSearch) {
    struct stage {
        bool ridge_wet, east_open;
    };
    // Each repeated stage is one where the search can be left out. Between them the ridge dries,
    // which cuts off the east pond, then the east side opens, which must wet it again, and at last
    // the ridge floods.
    const std::vector<stage> stages{{true, false}, {true, false}, {false, false}, {false, false},
                                    {false, true}, {false, true}, {true, true}};
    // Applies one stage on top of the earlier ones. Nothing here closes a face again, so the
    // stages may turn east_open on but not off.
    const auto set_up = [](wetdry_case& w, const stage& st) {
        w.hp.narrowchannels = true;
        for (int j = 1; j <= 3; ++j) w.depth(cart_cell(w.g, 4, j), st.ridge_wet ? 2.0f : 0.01f);
        // West face of (1, 2), and east face of (7, 2) once open.
        for (const auto& [i, k] : {std::pair{1, 4}, std::pair{7, 2}}) {
            const int c = cart_cell(w.g, i, 2);
            if (i == 7 && !st.east_open) continue;
            // Later stages come here with the face already open; a second open_face would list it
            // twice.
            if (std::find(w.links.obcells.begin(), w.links.obcells.end(), c) == w.links.obcells.end())
                w.open_face(c, k);
            w.depth(w.g.cell2cell(k, c), 2.0f);
        }
    };
    // This object lives through all stages, so its flags and work arrays carry over from step to
    // step.
    wetdry_case steps(7, 3, 2.0f);
    for (std::size_t n = 0; n < stages.size(); ++n) {
        set_up(steps, stages[n]);
        steps.run();
        wetdry_case fresh(7, 3, 2.0f);
        // Replaying the set-up of each earlier stage gives the same bed and open faces as in
        // steps, but the single run below starts with no search to reuse.
        for (std::size_t s = 0; s <= n; ++s) set_up(fresh, stages[s]);
        fresh.run();
        for (int c = 1; c <= fresh.g.ncells_total; ++c)
            ASSERT_EQ(steps.fs.iwet(c), fresh.fs.iwet(c)) << "step " << n << " cell " << c;
        // The east pond dries while the dry ridge cuts it off.
        const int east = !stages[n].ridge_wet && !stages[n].east_open ? 0 : 1;
        for (int j = 1; j <= 3; ++j) EXPECT_EQ(steps.wet(6, j), east) << "step " << n;
    }
}

TEST(WetDry, ClosedBasinDriesEntirelyWithoutPondingAndStructuresKeepTheirPondWet) {
    wetdry_case w(4, 4, 2.0f);
    w.hp.narrowchannels = true;
    // Only walls and no permission to pond: the whole basin counts as one cut-off pond and dries
    // at a depth of 2.
    w.run();
    for (int c = 1; c <= w.g.ncells; ++c) EXPECT_EQ(w.fs.iwet(c), 0);

    wetdry_case s(4, 4, 2.0f);
    s.hp.narrowchannels = true;
    const int gate = cart_cell(s.g, 2, 2);
    // The hook marks the gate cell as a start of the search if it is wet. All 16 cells connect to
    // it, so one mark keeps the basin wet. The index is captured by value because the hook is
    // called later, from run().
    s.links.struct_wetdry = [gate](const vec1<int>& iwet, vec1<int>& mark) { mark(gate) = iwet(gate); };
    s.run();
    for (int c = 1; c <= s.g.ncells; ++c) EXPECT_EQ(s.fs.iwet(c), 1);
}

TEST(WetDry, NewlyWetCellTakesNeighbourVelocitiesOverWetCountWithFactor) {
    wetdry_case w(3, 3, 2.0f);
    w.hp.narrowchannels = true;
    w.hp.waterponding = true;
    const int c = cart_cell(w.g, 2, 2);
    const int n = cart_cell(w.g, 2, 3), e = cart_cell(w.g, 3, 2), s = cart_cell(w.g, 2, 1),
              wst = cart_cell(w.g, 1, 2);
    // Drying the south and west neighbours leaves two wet ones, so a mean over all four sides
    // would show up as a wrong value.
    w.depth(s, 0.01f);
    w.depth(wst, 0.01f);
    // Dry at the step before and deep now, which is what makes the cell newly wet.
    w.fs.iwet1(c) = 0;
    w.fs.u(n) = 1.0f;
    w.fs.u(e) = 0.5f;
    w.fs.v(n) = -0.25f;
    w.fs.vis(n) = 0.3f;
    w.fs.vis(e) = 0.1f;
    w.run();
    ASSERT_EQ(w.fs.iwet(c), 1);
    // u is (1.0 + 0.5) / 2 * 0.8 = 0.6 and v is (-0.25 + 0) / 2 * 0.8 = -0.1. The viscosity is the
    // plain mean (0.3 + 0.1) / 2 = 0.2, without the factor.
    EXPECT_FLOAT_EQ(w.fs.u(c), 0.6f);
    EXPECT_FLOAT_EQ(w.fs.v(c), -0.1f);
    EXPECT_FLOAT_EQ(w.fs.vis(c), 0.2f);
    EXPECT_EQ(w.fs.u(n), 1.0f);  // cells wet before keep their values
}

TEST(WetDry, EveryFaceTouchingADryCellHasNoFluxOrViscosityOnEitherSide) {
    wetdry_case w(5, 4, 2.0f);
    w.hp.narrowchannels = true;
    w.hp.waterponding = true;
    w.depth(cart_cell(w.g, 3, 2), 0.01f);
    w.depth(cart_cell(w.g, 1, 4), 0.01f);
    // Nonzero values everywhere, different for the two arrays, so that a face left alone and a
    // face set to zero can be told apart.
    w.fs.flux.fill(1.0f);
    w.fs.visk.fill(2.0f);
    w.run();
    for (int c = 1; c <= w.g.ncells; ++c)
        for (int k = 1; k <= 4; ++k) {
            // Each face is stored once per adjoining cell; kb is its number as seen from nb. Wall
            // ghosts are dry, so faces on the rim must be zero as well.
            const int nb = w.g.cell2cell(k, c), kb = w.g.cell2cell_back(k, c);
            const bool dry_face = w.fs.iwet(c) * w.fs.iwet(nb) == 0;
            EXPECT_EQ(w.fs.flux(k, c), dry_face ? 0.0f : 1.0f);
            EXPECT_EQ(w.fs.visk(k, c), dry_face ? 0.0f : 2.0f);
            EXPECT_EQ(w.fs.flux(kb, nb), dry_face ? 0.0f : 1.0f);
            EXPECT_EQ(w.fs.visk(kb, nb), dry_face ? 0.0f : 2.0f);
        }
}

TEST(WetDry, NarrowFlagMarksWetCellsWithTwoOrMoreDryNeighbours) {
    wetdry_case w(4, 4, 2.0f);
    w.hp.narrowchannels = true;
    w.hp.waterponding = true;
    w.run();
    // The wall ghosts count as dry neighbours, which gives the corner two although every cell of
    // the grid is wet.
    EXPECT_EQ(w.fs.iwet_narrow(cart_cell(w.g, 1, 1)), 1);  // corner: two walls
    EXPECT_EQ(w.fs.iwet_narrow(cart_cell(w.g, 2, 1)), 0);  // edge: one wall
    EXPECT_EQ(w.fs.iwet_narrow(cart_cell(w.g, 2, 2)), 0);
}

// Newly wet clusters and the parallel passes give the same result on any
// number of threads.
TEST(WetDry, ResultDoesNotDependOnTheThreadCount) {
    auto build = [] {
        auto w = std::make_unique<wetdry_case>(40, 30, 1.0f);
        w->hp.narrowchannels = false;
        // The pond search needs a place to start: with walls all round, every cell would dry and
        // the comparison would have nothing to compare.
        w->open_face(cart_cell(w->g, 1, 15), 4);
        for (int c = 1; c <= w->g.ncells_total; ++c) {
            const float x = w->g.x(c), y = w->g.y(c);
            // The depth varies between -0.85 and 0.85, which scatters wet, shallow and dry patches
            // over the grid.
            w->depth(c, 0.6f * std::sin(0.013f * x * y) + 0.25f * std::cos(0.05f * x));
            w->fs.u(c) = 0.001f * x;
            w->fs.v(c) = -0.002f * y;
            w->fs.vis(c) = 0.01f * static_cast<float>(c % 7);
            // Every third cell was dry at the step before, so many newly wet cells take their
            // values from neighbours, some of which are newly wet too.
            w->fs.iwet1(c) = (c % 3 == 0) ? 0 : 1;
        }
        return w;
    };
    // The thread count outlives this case, so it is put back for the ones that run later.
    const int saved = omp_get_max_threads();
    omp_set_num_threads(1);
    auto a = build();
    a->run();
    omp_set_num_threads(4);
    auto b = build();
    b->run();
    omp_set_num_threads(saved);
    for (int c = 1; c <= a->g.ncells_total; ++c) {
        ASSERT_EQ(a->fs.iwet(c), b->fs.iwet(c)) << c;
        // Compared without tolerance: a sum whose order changed with the threads could differ in
        // the last bits and fail here.
        ASSERT_EQ(a->fs.u(c), b->fs.u(c)) << c;
        ASSERT_EQ(a->fs.v(c), b->fs.v(c)) << c;
        ASSERT_EQ(a->fs.vis(c), b->fs.vis(c)) << c;
    }
}

}  // namespace
}  // namespace qel
