// The drag law, the height correction and the surface parameter.
#include "forcing/wind_drag.hpp"

#include <gtest/gtest.h>

namespace {

TEST(WindDrag, DragLawAcrossItsBranches) {
    struct c {
        float u, cd, tol;
    };
    // The cases 30 and 30.001 sit on either side of a branch limit, while 59 and 80 share the
    // constant 0.0015 of the highest winds.
    for (const c k : {c{0.0f, 0.000283f, 5e-7f}, c{10.0f, 0.001615f, 5e-7f}, c{30.0f, 0.002659f, 5e-7f},
                      c{30.001f, 0.00266f, 5e-7f}, c{45.0f, 0.00206f, 5e-7f}, c{59.0f, 0.0015f, 1e-7f},
                      c{80.0f, 0.0015f, 1e-7f}}) {
        EXPECT_NEAR(qel::wind_drag_coef(k.u), k.cd, k.tol) << "U = " << k.u;
    }
}

TEST(WindDrag, DragFactorScalesTheLowBranchOnly) {
    // 1.21 is the square of 0.44 / 0.4 = 1.1.
    EXPECT_NEAR(qel::wind_drag_coef(10.0f, 0.44f), 0.001615f * 1.21f, 1e-6f);
    EXPECT_FLOAT_EQ(qel::wind_drag_coef(45.0f, 0.44f), qel::wind_drag_coef(45.0f));
}

TEST(WindDrag, HeightFactors) {
    struct c {
        float z, f;
    };
    // The values follow (10 / z) to the power 1/7, so z = 2 gives 1.2585. Height 0 gives the
    // finite value of z = 0.01.
    for (const c k : {c{2.0f, 1.2585f}, c{20.0f, 0.9057f}, c{0.0f, 2.683f}, c{10.0f, 1.0f}})
        EXPECT_NEAR(qel::wind_height_factor(k.z), k.f, 5e-4f) << "z = " << k.z;
}

TEST(WindDrag, SurfaceParameterAndHelpers) {
    EXPECT_NEAR(qel::wind_drag_z0(10.0f, 0.0f), 1.29e-4f, 0.01e-4f);
    // Below 1 the ramp holds 2, halfway it gives 4, and beyond 3 it holds 6.
    EXPECT_FLOAT_EQ(qel::lin_ramp(0.0f, 1.0f, 3.0f, 2.0f, 6.0f), 2.0f);
    EXPECT_FLOAT_EQ(qel::lin_ramp(2.0f, 1.0f, 3.0f, 2.0f, 6.0f), 4.0f);
    EXPECT_FLOAT_EQ(qel::lin_ramp(5.0f, 1.0f, 3.0f, 2.0f, 6.0f), 6.0f);
    EXPECT_GT(qel::wind_drag_coef2(10.0f, 10.0f), 0.0f);
}

}  // namespace
