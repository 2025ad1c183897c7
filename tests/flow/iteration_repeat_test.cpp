// The starting state of an outer iteration, stored and compared bit for
// bit: any change of any field the iteration reads before writing it, of
// the kept factors' bookkeeping or of the inner iteration counts makes the
// state another one; the gradients of dcoef count only where joint cells
// read them, the fluxes only as seen from the active cells.
#include "flow/iteration_repeat.hpp"

#include <gtest/gtest.h>
#include <omp.h>

#include <cmath>
#include <functional>
#include <string>

#include "flow/imp_state.hpp"
#include "imp_fixture.hpp"

namespace qel {
namespace {

using test::imp_case;

struct grid_case {
    const char* name;
    grid_geom (*make)();
    bool joint;  // the grid has joint cells
};

const grid_case grids[] = {
    {"cartesian 60 x 60", [] { return testgrid::cart_grid({.nx = 60, .ny = 60, .depth = 2.0f}); }, false},
    {"telescoping", [] { return test::tel_geom(8, 6, 10.0f, 3, 5, 2, 4, -2.0f); }, true},
    {"mesh", [] { return test::mesh_geom(6, 5, 10.0f, -2.0f); }, false},
};

// One change of the state: where it is made, and whether it makes another
// starting state on a grid with (with_joint) and without joint cells.
struct change {
    const char* name;
    std::function<void(imp_case&)> make;
    bool counts_with_joint;
    bool counts_without_joint;
};

float& last_of(vec1<float>& a) {
    return a(static_cast<std::ptrdiff_t>(a.size()));
}
void nudge(float& x) {
    x = std::nextafter(x, 1.0f);
}

const change changes[] = {
    {"u of the first cell", [](imp_case& c) { nudge(c.fs.u(1)); }, true, true},
    {"v, 0 to -0", [](imp_case& c) { c.fs.v(2) = -c.fs.v(2); }, true, true},
    {"pp of the last ghost", [](imp_case& c) { nudge(last_of(c.fs.pp)); }, true, true},
    {"p in the middle", [](imp_case& c) { nudge(c.fs.p(c.g.ncells / 2)); }, true, true},
    {"flux of a face", [](imp_case& c) { nudge(c.fs.flux(2, c.g.ncells / 3)); }, true, true},
    // The step reads no flux from the side of a ghost cell.
    {"flux seen from a ghost, 0 to -0",
     [](imp_case& c) { c.fs.flux(1, c.g.ncells_total) = -c.fs.flux(1, c.g.ncells_total); }, false, false},
    {"face depth", [](imp_case& c) { nudge(c.fs.hk(1, c.g.ncells)); }, true, true},
    {"face eddy viscosity", [](imp_case& c) { nudge(c.fs.visk(3, 1)); }, true, true},
    {"gradient of pp", [](imp_case& c) { nudge(c.fs.dppy(c.g.ncells)); }, true, true},
    {"drag coefficient", [](imp_case& c) { nudge(c.fr.cfrict(5)); }, true, true},
    {"effective bed speed", [](imp_case& c) { nudge(last_of(c.fr.uelwc)); }, true, true},
    {"gradient of uhat", [](imp_case& c) { nudge(duhatx(c.fs)(4)); }, true, true},
    {"gradient of dcoef", [](imp_case& c) { nudge(dcoefy(c.fs)(4)); }, true, false},
    {"kept factors to be rebuilt", [](imp_case& c) { c.sm.ilu_keep[1].rebuild = !c.sm.ilu_keep[1].rebuild; },
     true, true},
    {"iterations after a factorisation", [](imp_case& c) { ++c.sm.ilu_keep[0].fresh_iters; }, true, true},
    {"inner iterations of pp", [](imp_case& c) { ++c.fc.nsweep(1); }, true, true},
};

TEST(IterationRepeat, AnyChangeOfTheStartingStateIsSeen) {
    const int saved = omp_get_max_threads();
    for (int threads : {1, 4}) {
        omp_set_num_threads(threads);
        for (const grid_case& gc : grids) {
            imp_case c;
            test::setup_case(c, gc.make(), 0.3f, 5.0f, true);
            // Distinct values, so that a shifted or partial comparison fails too.
            for (int i = 1; i <= c.g.ncells_total; ++i) {
                c.fs.u(i) = 0.001f * static_cast<float>(i % 17);
                c.fs.pp(i) = 0.01f * static_cast<float>(i % 5);
            }
            const std::string where = std::string(gc.name) + ", " + std::to_string(threads) + " threads";
            iter_start_take(c.g, c.fc, c.fs, c.fr, c.sm, c.st.start);
            EXPECT_TRUE(iter_start_same(c.g, c.fc, c.fs, c.fr, c.sm, c.st.start)) << where;
            for (const change& ch : changes) {
                imp_case changed;
                test::setup_case(changed, gc.make(), 0.3f, 5.0f, true);
                changed.fs.u = c.fs.u;
                changed.fs.pp = c.fs.pp;
                ch.make(changed);
                const bool counts = gc.joint ? ch.counts_with_joint : ch.counts_without_joint;
                EXPECT_EQ(
                    iter_start_same(changed.g, changed.fc, changed.fs, changed.fr, changed.sm, c.st.start),
                    !counts)
                    << where << ": " << ch.name;
            }
        }
    }
    omp_set_num_threads(saved);
}

}  // namespace
}  // namespace qel
