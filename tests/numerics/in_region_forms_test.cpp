// The forms of the gradient evaluation and the face interpolation that run
// inside a caller's parallel region give, bit for bit, what the stand-alone
// functions give, on one thread outside any region and on a team of four.
#include <gtest/gtest.h>
#include <omp.h>

#include <random>

#include "der_test_grids.hpp"
#include "numerics/der_eval.hpp"
#include "numerics/interp_face.hpp"
#include "support/test_arrays.hpp"

namespace qel::dertest {
namespace {

// Runs f as the body of a region of n threads; n = 1 runs it outside any
// region, as team_region does.
template <class F>
void on_team(int n, F&& f) {
    if (n == 1) {
        f();
        return;
    }
#pragma omp parallel num_threads(n)
    f();
}

vec1<float> random_field(const grid_geom& g, unsigned seed) {
    std::mt19937 rng(seed);
    std::uniform_real_distribution<float> u(-1.0f, 1.0f);
    vec1<float> v(static_cast<std::size_t>(g.ncells_total));
    for (int i = 1; i <= g.ncells_total; ++i) v(i) = u(rng);
    return v;
}

using testarrays::expect_same;

// Every slot of the cell-wise pass equals the face pass's, in every mode, with
// wet and dry cells and ghosts mixed: both sides of interior faces, the
// ghost's side of boundary faces, and slots no pass sets keep their value.
TEST(InRegionForms, CellwiseFaceValuesAreThoseOfTheFacePass) {
    const struct {
        const char* name;
        grid_geom g;
    } grids[] = {
        {"mesh", tri_mesh(14, 11, 5.0f, 0.3f)},
        {"Cartesian",
         testgrid::cart_grid({.widths = {1, 2, 4, 1, 3}, .heights = {3, 1, 2, 2}, .defaults = true})},
        {"telescoping", tel_grid(6, 6, 8.0f, 3, 4, 2, 4)},
    };
    for (const auto& gc : grids) {
        SCOPED_TRACE(gc.name);
        const grid_geom& g = gc.g;
        interp_state is;
        interp_cell2face_init(g, is);
        const vec1<float> phi = random_field(g, 5);
        vec1<int> iwet(static_cast<std::size_t>(g.ncells_total), 1);
        for (int i = 1; i <= g.ncells_total; ++i) iwet(i) = (i % 3 == 0 || i % 7 == 0) ? 0 : 1;
        mat1<float> start(static_cast<std::size_t>(g.nmaxfaces), static_cast<std::size_t>(g.ncells_total));
        for (std::size_t j = 0; j < start.size(); ++j) start.data()[j] = -100.0f - static_cast<float>(j);
        ASSERT_TRUE(interp_cellwise_ready(g, is, start));
        for (int mode : {face_interp_linear, face_interp_wetdry, face_interp_ghost, face_interp_bothwet}) {
            mat1<float> ref = start;
            interp_scal_cell2face(g, is, iwet, true, phi, mode, ref);
            for (int threads : {1, 4}) {
                SCOPED_TRACE(::testing::Message() << "mode " << mode << ", " << threads << " threads");
                mat1<float> cw = start;
                on_team(threads, [&] { interp_scal_cell2face_cells_team(g, is, iwet, phi, mode, cw); });
                expect_same(cw, ref, "phik");
            }
        }
        // Without the ownership table (factors not built by
        // interp_cell2face_init) the cell-wise order is not offered.
        interp_state bare;
        bare.fintp = is.fintp;
        EXPECT_FALSE(interp_cellwise_ready(g, bare, start));
    }
}

// A sequence of evaluations of a scalar and a vector field sharing the work
// arrays, as the flow step runs them, gives the same gradients (ghost
// entries included) in the region form as with der_grad_eval and
// der_gradvec_eval.
TEST(InRegionForms, GradientPassesGiveTheEvaluationsGradients) {
    for (int threads : {1, 4}) {
        SCOPED_TRACE(::testing::Message() << threads << " threads");
        der_case ref(tri_mesh(14, 11, 5.0f, 0.3f));
        der_case team(tri_mesh(14, 11, 5.0f, 0.3f));
        ref.build(der_cbggcr);
        team.build(der_cbggcr);
        const grid_geom& g = team.g;
        vec1<float> rgx = ref.zeros(), rgy = ref.zeros(), rux = ref.zeros(), ruy = ref.zeros(),
                    rvx = ref.zeros(), rvy = ref.zeros();
        for (int i = g.ncells + 1; i <= g.ncells_total; ++i) rgx(i) = 50.0f + i, rvy(i) = -50.0f - i;
        vec1<float> tgx = rgx, tgy = rgy, tux = rux, tuy = ruy, tvx = rvx, tvy = rvy;
        for (unsigned it = 0; it < 4; ++it) {
            const vec1<float> phi = random_field(g, 10 + it);
            const vec1<float> u = random_field(g, 20 + it);
            const vec1<float> v = random_field(g, 30 + it);
            der_grad_eval(ref.ds, ref.ds.grad_op_wet, ref.g, limiter_none, phi, rgx, rgy);
            der_gradvec_eval(ref.ds, ref.ds.grad_op_wet, ref.g, limiter_none, u, v, rux, ruy, rvx, rvy);

            der_grad_team s(team.ds, team.ds.grad_op_wet, g, limiter_none, tgx, tgy);
            ASSERT_TRUE(s.usable());
            on_team(threads, [&] {
                s.pass(phi);
#pragma omp barrier
            });
            // Before finish() the new gradient is in the work arrays.
            for (int i = 1; i <= g.ncells; ++i) ASSERT_EQ(s.x()(i), rgx(i)) << "cell " << i;
            s.finish();
            der_gradvec_team w(team.ds, team.ds.grad_op_wet, g, limiter_lcd, tux, tuy, tvx, tvy);
            ASSERT_TRUE(w.usable());  // 7 leaves a vector gradient unlimited
            on_team(threads, [&] { w.pass(u, v); });
            w.finish();
            expect_same(tgx, rgx, "gx");
            expect_same(tgy, rgy, "gy");
            expect_same(tux, rux, "ux");
            expect_same(tuy, ruy, "uy");
            expect_same(tvx, rvx, "vx");
            expect_same(tvy, rvy, "vy");
        }
    }
}

// Where the evaluation is not the one-pass form, or a limiter acts, the
// region form declines and the caller evaluates as before.
TEST(InRegionForms, GradientPassesDeclineWhereTheyDoNotApply) {
    der_case mesh(tri_mesh(6, 5, 5.0f, 0.3f));
    mesh.build(der_cbggcr);
    der_case tel(tel_grid(6, 6, 8.0f, 3, 4, 2, 4));
    tel.build(der_cbggcr);
    der_case plain(tri_mesh(6, 5, 5.0f, 0.3f));
    plain.build(der_cbgg);
    vec1<float> a = mesh.zeros(), b = mesh.zeros(), c = mesh.zeros(), d = mesh.zeros();
    EXPECT_TRUE(der_grad_team(mesh.ds, mesh.ds.grad_op_wet, mesh.g, limiter_none, a, b).usable());
    EXPECT_FALSE(der_grad_team(mesh.ds, mesh.ds.grad_op_wet, mesh.g, limiter_minmod, a, b).usable());
    EXPECT_FALSE(der_grad_team(mesh.ds, mesh.ds.grad_op_wet, mesh.g, limiter_lcdv, a, b).usable());
    EXPECT_FALSE(der_grad_team(mesh.ds, mesh.ds.grad_op_wet, mesh.g, limiter_none, a, a).usable());
    EXPECT_FALSE(der_gradvec_team(mesh.ds, mesh.ds.grad_op_wet, mesh.g, limiter_bjv, a, b, c, d).usable());
    EXPECT_FALSE(der_gradvec_team(mesh.ds, mesh.ds.grad_op_wet, mesh.g, limiter_none, a, b, c, a).usable());
    vec1<float> p = plain.zeros(), q = plain.zeros();
    EXPECT_FALSE(der_grad_team(plain.ds, plain.ds.grad_op_wet, plain.g, limiter_none, p, q).usable());
    vec1<float> s = tel.zeros(), t = tel.zeros();
    EXPECT_FALSE(der_grad_team(tel.ds, tel.ds.grad_op_wet, tel.g, limiter_none, s, t).usable());
}

}  // namespace
}  // namespace qel::dertest
