// The velocity-pressure update and the face values of the flow iterate run
// their gradient evaluations and face passes inside one region each: the
// results are those of the stand-alone evaluation, face interpolation and
// face-depth pass (which works out the face shares the region reads from
// the interpolation set-up), on a small and a large mesh, on one thread and
// four.
#include <gtest/gtest.h>
#include <omp.h>

#include <cmath>

#include "flow/face_values.hpp"
#include "flow/pv_correction.hpp"
#include "imp_fixture.hpp"
#include "numerics/der_eval.hpp"
#include "numerics/interp_face.hpp"
#include "support/test_arrays.hpp"

namespace qel {
namespace {

using test::imp_case;

// A level with a slope and a bump, velocities that vary from cell to cell,
// a few dry cells and a correction field: every branch of the passes.
void moving_state(imp_case& c, grid_geom g) {
    test::setup_case(c, std::move(g), 0.0f, 30.0f, true);
    test::set_levels(c,
                     [](float x, float y) { return 0.002f * x - 0.001f * y + 0.05f * std::sin(0.05f * x); });
    for (int i = 1; i <= c.g.ncells; ++i) {
        const float s = static_cast<float>(i);
        c.fs.u(i) = 0.2f * std::cos(0.37f * s);
        c.fs.v(i) = 0.1f * std::sin(0.23f * s);
        c.fs.pp(i) = 0.03f * std::cos(0.11f * s);
        if (i % 17 == 0) c.fs.iwet(i) = 0;
    }
    c.fc.pres_corr_fac = 1.0f;  // pp kept as solved, so its gradient can be re-evaluated
}

using testarrays::expect_same;

TEST(UpdateRegion, GradientsAndFaceValuesAreThoseOfTheSeparatePasses) {
    const struct {
        const char* name;
        int nx, ny;
    } meshes[] = {{"small mesh", 8, 6}, {"mesh above the thread threshold", 48, 45}};
    const int keep = omp_get_max_threads();
    for (const auto& m : meshes) {
        for (int threads : {1, 4}) {
            SCOPED_TRACE(::testing::Message() << m.name << ", " << threads << " threads");
            omp_set_num_threads(threads);
            imp_case a, b;
            moving_state(a, test::mesh_geom(m.nx, m.ny, 12.0f, -2.0f));
            moving_state(b, test::mesh_geom(m.nx, m.ny, 12.0f, -2.0f));
            ASSERT_TRUE(der_grad_team(a.ds, a.ds.grad_op_wet, a.g, a.dset.slope_limiter, a.fs.dppx, a.fs.dppy)
                            .usable());
            ASSERT_TRUE(interp_cellwise_ready(a.g, a.is, a.fs.pk));
            // The region's pressure gradient reads the face shares the
            // interpolation set-up holds; the stand-alone pass works them out.
            ASSERT_NE(poly_face_shares(a.g, a.is), nullptr);

            // The update: its gradient of pp is that of der_grad_eval of the
            // pp it leaves (the ghosts' pp copied from their cells, scaled by 1),
            // reconstructed from its own plain gradient.
            pvfc(a.g, a.hp, a.fc, a.bs, a.ds, a.dset, a.fs);
            der_grad_prime(b.ds.grad_op_wet, b.g, a.fs.pp, b.fs.dppx, b.fs.dppy);
            der_grad_eval(b.ds, b.ds.grad_op_wet, b.g, b.dset.slope_limiter, a.fs.pp, b.fs.dppx, b.fs.dppy);
            expect_same(a.fs.dppx, b.fs.dppx, "dppx");
            expect_same(a.fs.dppy, b.fs.dppy, "dppy");

            // The face values of the updated iterate, in one region and as
            // three separate passes.
            b.fs.u = a.fs.u;
            b.fs.v = a.fs.v;
            b.fs.p = a.fs.p;
            b.fs.h = a.fs.h;
            flow_grad_interp(a.g, a.hp, a.fc, a.is, a.ds, a.dset, a.fs);
            der_gradvec_eval(b.ds, b.ds.grad_op_wet, b.g, b.dset.slope_limiter, b.fs.u, b.fs.v, b.fs.dux,
                             b.fs.duy, b.fs.dvx, b.fs.dvy);
            interp_scal_cell2face(b.g, b.is, b.fs.iwet, b.fc.skewcor, b.fs.p, face_interp_wetdry, b.fs.pk);
            flow_face_depth_pgrad(b.g, b.hp, b.fs);
            expect_same(a.fs.dux, b.fs.dux, "dux");
            expect_same(a.fs.duy, b.fs.duy, "duy");
            expect_same(a.fs.dvx, b.fs.dvx, "dvx");
            expect_same(a.fs.dvy, b.fs.dvy, "dvy");
            expect_same(a.fs.pk, b.fs.pk, "pk");
            expect_same(a.fs.hk, b.fs.hk, "hk");
            expect_same(a.fs.dpx, b.fs.dpx, "dpx");
            expect_same(a.fs.dpy, b.fs.dpy, "dpy");
        }
    }
    omp_set_num_threads(keep);
}

}  // namespace
}  // namespace qel
