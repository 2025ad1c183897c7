// The u and v solves of the outer iteration taken as a pair (solve_uv): on
// a moving flow over a skewed triangular mesh, the concurrent solves of a
// team of two or four threads give the same u, v and water levels, bit for
// bit, as the solves one after the other on one thread, iteration after
// iteration, while the shared factors are kept and rebuilt.
#include <gtest/gtest.h>
#include <omp.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "boundary/boundary_hooks.hpp"
#include "flow/conv_functions.hpp"
#include "flow/face_values.hpp"
#include "flow/momentum_assembly.hpp"
#include "flow/pressure_correction.hpp"
#include "flow/pv_correction.hpp"
#include "imp_fixture.hpp"
#include "numerics/solver.hpp"

namespace qel {
namespace {

using test::imp_case;

// The state of the shared factor set after a pair: rebuild called for,
// iterations after the last factorisation, and the factor values.
struct set_state {
    bool rebuild = false;
    int fresh_iters = 0;
    std::vector<float> val;
    bool operator==(const set_state&) const = default;
};

struct trace {
    std::vector<std::vector<float>> u, v, p;
    std::vector<set_state> uv_set;
    bool pp_two_parts = false;  // the pressure correction's factors were in the two-part order
    bool uv_two_parts = false;  // so were the shared u, v factors, without a column exchange
};

float tilt(float x, float y) {
    return 0.002f * (x - 60.0f) + 0.001f * (y - 40.0f);
}

// Outer iterations of a moving flow (a tilted surface let go, 60 s steps)
// on a mesh of nx x ny squares split into skewed triangles, the u and v
// solves by the given Krylov solver on nsweep_uv cycles.
trace run_moving(int threads, int solver, int nsweep_uv, int iterations, int nx = 10, int ny = 8) {
    imp_case c;
    test::setup_case(c, test::mesh_geom(nx, ny, 12.0f, -3.0f), 0.0f, 60.0f, true);
    test::set_levels(c, tilt);
    for (int i = 1; i <= c.g.ncells; ++i) {
        c.fs.p1(i) = c.fs.p(i);
        c.fs.h1(i) = c.fs.h(i);
    }
    c.fs.visk.fill(0.5f);
    c.fc.isolver = solver;
    c.fc.nsweep(1) = 20;
    c.fc.nsweep(2) = c.fc.nsweep(3) = nsweep_uv;
    c.fc.relax(2) = c.fc.relax(3) = 0.8f;
    solver_alloc(c.g, c.fc, c.sm);

    const int keep = omp_get_max_threads();
    omp_set_num_threads(threads);
    trace t;
    for (int it = 1; it <= iterations; ++it) {
        c.fc.iter = it;
        coeffsourcesink_uv(c.g, c.hp, c.rc, c.met, c.fr, c.fs, conv_upwind);
        bound_uv(c.g, test::bnd_env(c, it), c.bs, c.fs);
        solve_uv(c.g, c.fc, c.fs.iwet, c.rc, c.sm, c.fs.acoef, {c.fs.su, c.fs.spu, c.fs.rsu, c.fs.u},
                 {c.fs.sv, c.fs.spv, c.fs.rsv, c.fs.v});
        const ilu_kept& k = c.sm.ilu_keep[1];
        t.uv_set.push_back({k.rebuild, k.fresh_iters, std::vector<float>(k.val.begin(), k.val.end())});
        coefsourcesink_pp(c.g, c.fc, c.is, c.ds, c.dset, c.bs, c.ss, c.st, c.fs);
        bound_pp(c.g, test::bnd_env(c, it), c.bs, c.fs);
        solve(c.g, c.fc, c.fs.iwet, c.rc, c.sm, c.fs.acoef, c.fs.su, c.fs.sp, c.fs.rsp, c.fs.pp, var_pp);
        pvfc(c.g, c.hp, c.fc, c.bs, c.ds, c.dset, c.fs);
        flow_grad_interp(c.g, c.hp, c.fc, c.is, c.ds, c.dset, c.fs);
        t.u.emplace_back(c.fs.u.begin(), c.fs.u.end());
        t.v.emplace_back(c.fs.v.begin(), c.fs.v.end());
        t.p.emplace_back(c.fs.p.begin(), c.fs.p.end());
    }
    t.pp_two_parts = c.sm.ilu_keep[0].nd;
    t.uv_two_parts = c.sm.ilu_keep[1].nd && !c.sm.ilu_keep[1].permuted;
    omp_set_num_threads(keep);
    return t;
}

TEST(uv_solve_pair, concurrent_solves_give_the_bits_of_the_sequential_ones) {
    constexpr int iterations = 8;
    struct run_case {
        int solver, nsweep_uv;
    };
    for (const run_case rc : {run_case{solver_gmres, 2}, run_case{solver_gmres, 5}, run_case{solver_bicgstab, 3}}) {
        SCOPED_TRACE(testing::Message() << solver_name_table[static_cast<std::size_t>(rc.solver)] << ", "
                                        << rc.nsweep_uv << " cycles");
        const trace one = run_moving(1, rc.solver, rc.nsweep_uv, iterations);
        // The flow moves, and the shared factors are both reused and rebuilt
        // on the way.
        float umax = 0.0f;
        for (float x : one.u.back()) umax = std::max(umax, std::fabs(x));
        EXPECT_GT(umax, 1.0e-3f);
        int rebuilt = 0, reused = 0;
        for (int it = 1; it < iterations; ++it) {
            const bool same = one.uv_set[it].val == one.uv_set[it - 1].val;
            (same ? reused : rebuilt) += 1;
        }
        EXPECT_GT(rebuilt, 0);
        EXPECT_GT(reused, 0);
        for (int threads : {2, 4}) {
            SCOPED_TRACE(threads);
            const trace many = run_moving(threads, rc.solver, rc.nsweep_uv, iterations);
            for (int it = 0; it < iterations; ++it) {
                ASSERT_EQ(one.u[it], many.u[it]) << "u after iteration " << it + 1;
                ASSERT_EQ(one.v[it], many.v[it]) << "v after iteration " << it + 1;
                ASSERT_EQ(one.p[it], many.p[it]) << "p after iteration " << it + 1;
                ASSERT_TRUE(one.uv_set[it] == many.uv_set[it]) << "factor set after iteration " << it + 1;
            }
        }
    }
}

// On a mesh of 2,160 triangles (over two chunks of rows) the pressure
// correction's and the velocities' factors take the two-part order: on a
// team of two or more the pressure correction's GMRES runs on two threads,
// on a team of four or more u and v each on two: still the bits of one
// thread.
TEST(uv_solve_pair, pressure_correction_on_two_threads_gives_the_bits_of_one) {
    constexpr int iterations = 4;
    const trace one = run_moving(1, solver_gmres, 5, iterations, 36, 30);
    EXPECT_TRUE(one.pp_two_parts);
    EXPECT_TRUE(one.uv_two_parts);
    float umax = 0.0f;
    for (float x : one.u.back()) umax = std::max(umax, std::fabs(x));
    EXPECT_GT(umax, 1.0e-3f);
    for (int threads : {2, 4, 5, 8}) {
        SCOPED_TRACE(threads);
        const trace many = run_moving(threads, solver_gmres, 5, iterations, 36, 30);
        for (int it = 0; it < iterations; ++it) {
            ASSERT_EQ(one.u[it], many.u[it]) << "u after iteration " << it + 1;
            ASSERT_EQ(one.v[it], many.v[it]) << "v after iteration " << it + 1;
            ASSERT_EQ(one.p[it], many.p[it]) << "p after iteration " << it + 1;
        }
    }
}

}  // namespace
}  // namespace qel
