// Properties every deferred correction shares, on Cartesian, telescoping and
// mesh grids with random fields and dry cells: the corrections cancel over
// the active cells, faces toward ghost or dry cells carry none, the result
// does not depend on the number of threads, and the scratch is reused.
// The thread test also runs on grids large enough for a team: below the
// count a correction stays on the calling thread, so the small grids alone
// would no longer share a pass out over threads.
#include "flow/deferred_frame.hpp"

#include <gtest/gtest.h>
#include <omp.h>

#include <atomic>
#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "control/run_threads.hpp"
#include "control/team_size.hpp"
#include "deferred_fixture.hpp"
#include "flow/conv_functions.hpp"
#include "flow/deferred_correction.hpp"
#include "flow/offset_correction.hpp"

namespace qel::test {

namespace {

using form = std::function<void(dc_case&)>;

struct named_form {
    std::string name;
    bool far_upwind;  // needs a grid of regular cells only
    form run;
};

std::vector<named_form> all_forms() {
    return {
        {"defcorhlpa", true, [](dc_case& c) { defcorhlpa(c.g, c.fs, c.st, c.fs.u, c.fs.su); }},
        {"defcorhlpavec", true,
         [](dc_case& c) { defcorhlpavec(c.g, c.fs, c.st, c.fs.u, c.fs.v, c.fs.su, c.fs.sv); }},
        {"defcorgamma", true,
         [](dc_case& c) { defcorgamma(c.g, c.is, c.fs, c.st, nvd_hoab, c.fs.u, c.fs.su); }},
        {"defcorgammavec", true,
         [](dc_case& c) {
             defcorgammavec(c.g, c.is, c.fs, c.st, nvd_alvsmart, c.fs.u, c.fs.v, c.fs.su, c.fs.sv);
         }},
        {"defcorhlpagrad", false,
         [](dc_case& c) { defcorhlpagrad(c.g, c.fs, c.st, c.fs.u, c.fs.dux, c.fs.duy, c.fs.su); }},
        {"defcorhlpagradvec", false,
         [](dc_case& c) {
             defcorhlpagradvec(c.g, c.fs, c.st, c.fs.u, c.fs.v, c.fs.dux, c.fs.duy, c.fs.dvx, c.fs.dvy,
                               c.fs.su, c.fs.sv);
         }},
        {"defcorgammagrad", false,
         [](dc_case& c) {
             defcorgammagrad(c.g, c.is, c.fs, c.st, nvd_gamma, c.fs.u, c.fs.dux, c.fs.duy, c.fs.su);
         }},
        {"defcorgammagradvec", false,
         [](dc_case& c) {
             defcorgammagradvec(c.g, c.is, c.fs, c.st, nvd_cubista, c.fs.u, c.fs.v, c.fs.dux, c.fs.duy,
                                c.fs.dvx, c.fs.dvy, c.fs.su, c.fs.sv);
         }},
        {"defcorparagrad", false,
         [](dc_case& c) { defcorparagrad(c.g, c.fs, c.st, c.fs.dux, c.fs.duy, c.fs.su); }},
        {"defcorparagradvec", false,
         [](dc_case& c) {
             defcorparagradvec(c.g, c.fs, c.st, c.fs.dux, c.fs.duy, c.fs.dvx, c.fs.dvy, c.fs.su, c.fs.sv);
         }},
    };
}

struct named_grid {
    std::string name;
    std::function<grid_geom()> make;
};

std::vector<named_grid> all_grids() {
    return {
        {"Cartesian", [] { return testgrid::cart_grid({.nx = 12, .ny = 9, .dy = 7.0f, .depth = 2.0f}); }},
        {"telescoping", [] { return tel_geom(7, 6, 4.0f, 2, 4, 3, 5, -2.0f); }},
        {"mesh", [] { return mesh_geom(8, 7, 10.0f, -2.0f); }},
    };
}

// Grids of each kind with enough cells for a team of their own.
std::vector<named_grid> team_grids() {
    return {
        {"large Cartesian",
         [] { return testgrid::cart_grid({.nx = 70, .ny = 60, .dy = 7.0f, .depth = 2.0f}); }},
        {"large telescoping", [] { return tel_geom(60, 60, 4.0f, 10, 30, 20, 40, -2.0f); }},
        {"large mesh", [] { return mesh_geom(46, 46, 10.0f, -2.0f); }},
    };
}

void run_threads(int threads, const form& f, dc_case& c) {
    const int keep = omp_get_max_threads();
    omp_set_num_threads(threads);
    f(c);
    omp_set_num_threads(keep);
}

}  // namespace

TEST(DeferredFrame, CorrectionsCancelAndStayOffGhostAndDryFaces) {
    for (const auto& ng : all_grids()) {
        dc_case base;
        dc_setup(base, ng.make());
        dc_random(base, 21);
        const grid_geom& g = base.g;
        for (const auto& nf : all_forms()) {
            if (nf.far_upwind && g.ncells_regular < g.ncells) continue;
            SCOPED_TRACE(ng.name + " grid, " + nf.name);
            dc_case c = base;
            nf.run(c);
            for (const mat1<float>* cor : {&c.st.face_cor, &c.st.face_cor_v}) {
                const vec1<float>& s = cor == &c.st.face_cor ? c.fs.su : c.fs.sv;
                const double mag = dc_abs_sum(g, *cor);
                // The offset correction has nothing to do between regular cells.
                const bool idle = nf.name.rfind("defcorpara", 0) == 0 && g.ncells_regular >= g.ncells;
                if (cor == &c.st.face_cor && !idle) {
                    EXPECT_GT(mag, 1.0);
                }
                EXPECT_NEAR(dc_sum(g, s), 0.0, 1e-6 * mag);
                for (int i = 1; i <= g.ncells; ++i)
                    for (int k = 1; k <= g.ncface(i); ++k) {
                        const int nb = g.cell2cell(k, i);
                        if (nb > g.ncells || c.fs.iwet(nb) == 0 || c.fs.iwet(i) == 0) {
                            ASSERT_EQ((*cor)(k, i), 0.0f) << "cell " << i << " face " << k;
                        }
                    }
            }
        }
    }
}

TEST(DeferredFrame, OneAndEightThreadsGiveTheSameResult) {
    std::vector<named_grid> grids = all_grids();
    for (named_grid& ng : team_grids()) grids.push_back(std::move(ng));
    for (const auto& ng : grids) {
        dc_case base;
        dc_setup(base, ng.make());
        dc_random(base, 33);
        if (ng.name.rfind("large", 0) == 0) {
            ASSERT_GE(defcor_detail::defcor_passes * base.g.ncells, team_min_items(work_kind::heavy_cells))
                << ng.name;
        }
        for (const auto& nf : all_forms()) {
            if (nf.far_upwind && base.g.ncells_regular < base.g.ncells) continue;
            SCOPED_TRACE(ng.name + " grid, " + nf.name);
            dc_case one = base, eight = base;
            run_threads(1, nf.run, one);
            run_threads(8, nf.run, eight);
            for (int i = 1; i <= base.g.ncells; ++i) {
                ASSERT_EQ(one.fs.su(i), eight.fs.su(i)) << "cell " << i;
                ASSERT_EQ(one.fs.sv(i), eight.fs.sv(i)) << "cell " << i;
            }
        }
    }
}

namespace {

// The team that the bounded schemes' weight function sees from inside the
// face pass: the nesting level and the team's size.
std::atomic<int> seen_level{-1};
std::atomic<int> seen_team{0};

float recording_gamma(float x) {
    seen_level.store(omp_get_level(), std::memory_order_relaxed);
    seen_team.store(omp_get_num_threads(), std::memory_order_relaxed);
    return nvd_gamma(x);
}

}  // namespace

// A correction is called at every outer iteration: on a grid below a team's
// count it runs on the calling thread without opening a region at all, and
// from the count on its passes are shared out over the run's threads.
TEST(DeferredFrame, SmallGridOpensNoRegionLargeGridTakesTheRunsThreads) {
    struct team_case {
        std::string name;
        std::function<grid_geom()> make;
        bool gradient_form;  // defcorgammagrad, else the far-upwind defcorgamma
        int level, team;     // expected inside the face pass
    };
    const std::vector<team_case> cases = {
        {"100-cell Cartesian", [] { return testgrid::cart_grid({.nx = 10, .ny = 10, .depth = 2.0f}); }, false,
         0, 1},
        {"98-cell mesh", [] { return mesh_geom(7, 7, 10.0f, -2.0f); }, true, 0, 1},
        {"1,200-cell Cartesian", [] { return testgrid::cart_grid({.nx = 40, .ny = 30, .depth = 2.0f}); },
         false, 0, 1},
        {"1,600-cell Cartesian", [] { return testgrid::cart_grid({.nx = 40, .ny = 40, .depth = 2.0f}); },
         false, 1, 4},
        {"4,200-cell Cartesian", [] { return testgrid::cart_grid({.nx = 70, .ny = 60, .depth = 2.0f}); },
         false, 1, 4},
        {"4,232-cell mesh", [] { return mesh_geom(46, 46, 10.0f, -2.0f); }, true, 1, 4},
    };
    const run_threads_scope threads(4);
    for (const team_case& tc : cases) {
        SCOPED_TRACE(tc.name);
        dc_case c;
        dc_setup(c, tc.make());
        dc_random(c, 9);
        ASSERT_EQ(defcor_detail::defcor_passes * c.g.ncells >= team_min_items(work_kind::heavy_cells),
                  tc.level == 1)
            << c.g.ncells;
        seen_level = -1;
        seen_team = 0;
        if (tc.gradient_form) {
            defcorgammagrad(c.g, c.is, c.fs, c.st, recording_gamma, c.fs.u, c.fs.dux, c.fs.duy, c.fs.su);
        } else {
            defcorgamma(c.g, c.is, c.fs, c.st, recording_gamma, c.fs.u, c.fs.su);
        }
        EXPECT_EQ(seen_level.load(), tc.level);
        EXPECT_EQ(seen_team.load(), tc.team);
    }
}

TEST(DeferredFrame, ScratchIsReusedAndHoldsNothingFromThePreviousCall) {
    // A second call on a fresh source, after a call with other fields on
    // the same scratch, gives what a first call gives, in the same arrays.
    for (const auto& ng : all_grids()) {
        dc_case c;
        dc_setup(c, ng.make());
        for (const auto& nf : all_forms()) {
            if (nf.far_upwind && c.g.ncells_regular < c.g.ncells) continue;
            SCOPED_TRACE(ng.name + " grid, " + nf.name);
            dc_random(c, 5);
            nf.run(c);
            const float* cor_u = c.st.face_cor.data();
            const float* cor_v = c.st.face_cor_v.data();
            dc_case fresh = c;
            fresh.st = deferred_state{};
            dc_random(c, 6);
            dc_random(fresh, 6);
            nf.run(c);
            nf.run(fresh);
            EXPECT_EQ(c.st.face_cor.data(), cor_u);
            EXPECT_EQ(c.st.face_cor_v.data(), cor_v);
            for (int i = 1; i <= c.g.ncells; ++i) {
                ASSERT_EQ(c.fs.su(i), fresh.fs.su(i)) << "cell " << i;
                ASSERT_EQ(c.fs.sv(i), fresh.fs.sv(i)) << "cell " << i;
            }
        }
    }
}

TEST(DeferredFrame, MomentumStepPicksTheFormOfTheSchemeAndGrid) {
    struct pick {
        int scheme;
        bool regular_grid;
        std::function<void(dc_case&)> expected;  // nullptr: no correction
    };
    const std::vector<pick> picks = {
        {0, false, nullptr},
        {4, true, nullptr},
        {12, true, nullptr},
        {5, true, [](dc_case& c) { defcorhlpavec(c.g, c.fs, c.st, c.fs.u, c.fs.v, c.fs.su, c.fs.sv); }},
        {5, false,
         [](dc_case& c) {
             defcorhlpagradvec(c.g, c.fs, c.st, c.fs.u, c.fs.v, c.fs.dux, c.fs.duy, c.fs.dvx, c.fs.dvy,
                               c.fs.su, c.fs.sv);
         }},
        {6, true,
         [](dc_case& c) {
             defcorgammavec(c.g, c.is, c.fs, c.st, nvd_gamma, c.fs.u, c.fs.v, c.fs.su, c.fs.sv);
         }},
        {9, false,
         [](dc_case& c) {
             defcorgammagradvec(c.g, c.is, c.fs, c.st, nvd_hoab, c.fs.u, c.fs.v, c.fs.dux, c.fs.duy, c.fs.dvx,
                                c.fs.dvy, c.fs.su, c.fs.sv);
         }},
        {1, false,
         [](dc_case& c) {
             defcorparagradvec(c.g, c.fs, c.st, c.fs.dux, c.fs.duy, c.fs.dvx, c.fs.dvy, c.fs.su, c.fs.sv);
         }},
        {12, false,
         [](dc_case& c) {
             defcorparagradvec(c.g, c.fs, c.st, c.fs.dux, c.fs.duy, c.fs.dvx, c.fs.dvy, c.fs.su, c.fs.sv);
         }},
    };
    dc_case cart, tel;
    dc_setup(cart, testgrid::cart_grid({.nx = 6, .ny = 5, .depth = 2.0f}));
    dc_setup(tel, tel_geom(5, 4, 4.0f, 2, 3, 2, 3, -2.0f));
    dc_random(cart, 2);
    dc_random(tel, 2);
    for (const auto& p : picks) {
        SCOPED_TRACE("scheme " + std::to_string(p.scheme) +
                     (p.regular_grid ? ", regular grid" : ", joint cells"));
        dc_case got = p.regular_grid ? cart : tel;
        dc_case want = got;
        defcor_momentum(p.scheme, got.g, got.is, got.fs, got.st);
        if (p.expected) p.expected(want);
        for (int i = 1; i <= got.g.ncells; ++i) {
            ASSERT_EQ(got.fs.su(i), want.fs.su(i)) << "cell " << i;
            ASSERT_EQ(got.fs.sv(i), want.fs.sv(i)) << "cell " << i;
        }
        if (p.expected) {
            EXPECT_GT(dc_abs_sum(want.g, want.st.face_cor), 0.0);
        }
    }
}

}  // namespace qel::test
