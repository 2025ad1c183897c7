// Far-upwind deferred corrections on a row of regular cells: HLPA and the
// bounded normalised-variable schemes, their worked examples and the faces
// that must stay upwind.
#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "deferred_fixture.hpp"
#include "flow/conv_functions.hpp"
#include "flow/deferred_correction.hpp"

namespace qel::test {

namespace {

constexpr int east = 2, west = 4;

// Five cells in a row along x (cells 1..5 from west to east), closed edges.
dc_case row5() {
    dc_case c;
    dc_setup(c, testgrid::cart_grid({.nx = 5, .ny = 1, .depth = 2.0f}));
    return c;
}

void set_row(dc_case& c, const std::vector<float>& phi) {
    for (int i = 1; i <= 5; ++i) c.fs.u(i) = phi[static_cast<std::size_t>(i - 1)];
}

std::atomic<int> weight_calls{0};
float counting_gamma(float x) {
    ++weight_calls;
    return nvd_gamma(x);
}

}  // namespace

TEST(DeferredHlpa, WorkedExampleGivesHalfOnBothSidesOfTheFace) {
    // phi_U = 0, phi_C = 0.5, phi_D = 1, F = 2 from cell 2 into cell 3:
    // normalised value 0.5, face value 0.75, correction 0.5.
    for (const bool vec : {false, true}) {
        dc_case c = row5();
        set_row(c, {0.0f, 0.5f, 1.0f, 1.0f, 1.0f});
        c.fs.v = c.fs.u;
        dc_set_flux(c, 2, east, 2.0f);
        if (vec) {
            defcorhlpavec(c.g, c.fs, c.st, c.fs.u, c.fs.v, c.fs.su, c.fs.sv);
        } else {
            defcorhlpa(c.g, c.fs, c.st, c.fs.u, c.fs.su);
        }
        SCOPED_TRACE(vec ? "momentum form" : "scalar form");
        EXPECT_FLOAT_EQ(c.st.face_cor(east, 2), 0.5f);
        EXPECT_FLOAT_EQ(c.st.face_cor(west, 3), -0.5f);
        EXPECT_FLOAT_EQ(c.fs.su(2), -0.5f);
        EXPECT_FLOAT_EQ(c.fs.su(3), 0.5f);
        for (int i : {1, 4, 5}) EXPECT_EQ(c.fs.su(i), 0.0f) << "cell " << i;
        if (vec) {
            EXPECT_FLOAT_EQ(c.fs.sv(2), -0.5f);
            EXPECT_FLOAT_EQ(c.fs.sv(3), 0.5f);
        }
    }
}

TEST(DeferredHlpa, FlowTowardTheOwnerTakesTheFarUpwindCellBeyondTheNeighbour) {
    // The mirror image: water runs west from cell 3 into cell 2, the
    // far-upwind cell is 4. The outgoing higher-order flux of cell 2 is
    // F (phi_f - phi_C) = -2 (0.75 - 0.5).
    dc_case c = row5();
    set_row(c, {5.0f, 1.0f, 0.5f, 0.0f, 9.0f});
    dc_set_flux(c, 2, east, -2.0f);
    defcorhlpa(c.g, c.fs, c.st, c.fs.u, c.fs.su);
    EXPECT_FLOAT_EQ(c.st.face_cor(east, 2), -0.5f);
    EXPECT_FLOAT_EQ(c.fs.su(2), 0.5f);
    EXPECT_FLOAT_EQ(c.fs.su(3), -0.5f);
}

TEST(DeferredHlpa, LinearProfileGivesTheCentralFaceValue) {
    dc_case c = row5();
    set_row(c, {1.0f, 3.0f, 5.0f, 7.0f, 9.0f});
    dc_set_flux(c, 3, east, 1.5f);
    defcorhlpa(c.g, c.fs, c.st, c.fs.u, c.fs.su);
    // phi_f = (5 + 7) / 2: correction F (phi_f - phi_C) = 1.5 * 1.
    EXPECT_FLOAT_EQ(c.st.face_cor(east, 3), 1.5f);
}

TEST(DeferredHlpa, DegenerateFacesStayUpwind) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    struct row_case {
        std::string what;
        std::vector<float> phi;
        float flux;
        int dry;  // cell made dry, 0 none
    };
    const std::vector<row_case> cases = {
        {"dry neighbour", {0.0f, 0.5f, 1.0f, 1.0f, 1.0f}, 2.0f, 3},
        {"dry owner", {0.0f, 0.5f, 1.0f, 1.0f, 1.0f}, 2.0f, 2},
        {"flat far-upwind and downwind", {0.7f, 0.2f, 0.7f, 0.0f, 0.0f}, 2.0f, 0},
        {"local minimum at the upwind cell", {0.0f, -0.5f, 1.0f, 0.0f, 0.0f}, 2.0f, 0},
        {"normalised value exactly 0", {0.3f, 0.3f, 1.0f, 0.0f, 0.0f}, 2.0f, 0},
        {"normalised value exactly 1", {0.0f, 1.0f, 1.0f, 0.0f, 0.0f}, 2.0f, 0},
        {"beyond the downwind value", {0.0f, 1.5f, 1.0f, 0.0f, 0.0f}, 2.0f, 0},
        {"NaN far-upwind value", {nan, 0.5f, 1.0f, 0.0f, 0.0f}, 2.0f, 0},
        {"zero flux", {0.0f, 0.5f, 1.0f, 1.0f, 1.0f}, 0.0f, 0},
    };
    for (const auto& rc : cases) {
        for (const bool vec : {false, true}) {
            SCOPED_TRACE(rc.what + (vec ? " (momentum form)" : " (scalar form)"));
            dc_case c = row5();
            set_row(c, rc.phi);
            c.fs.v = c.fs.u;
            if (rc.dry != 0) c.fs.iwet(rc.dry) = 0;
            dc_set_flux(c, 2, east, rc.flux);
            if (vec) {
                defcorhlpavec(c.g, c.fs, c.st, c.fs.u, c.fs.v, c.fs.su, c.fs.sv);
            } else {
                defcorhlpa(c.g, c.fs, c.st, c.fs.u, c.fs.su);
            }
            EXPECT_EQ(c.st.face_cor(east, 2), 0.0f);
            for (int i = 1; i <= 5; ++i) EXPECT_EQ(c.fs.su(i), 0.0f) << "cell " << i;
        }
    }
}

TEST(DeferredHlpa, BoundaryFacesCarryNoCorrection) {
    // Inflow through the western boundary and outflow through the eastern
    // one: the faces toward the ghost cells stay upwind.
    dc_case c = row5();
    set_row(c, {0.5f, 1.0f, 1.0f, 1.0f, 0.5f});
    c.fs.u(c.g.cell2cell(west, 1)) = 0.0f;
    c.fs.u(c.g.cell2cell(east, 5)) = 0.0f;
    dc_set_flux(c, 1, west, -2.0f);
    dc_set_flux(c, 5, east, 2.0f);
    defcorhlpa(c.g, c.fs, c.st, c.fs.u, c.fs.su);
    EXPECT_EQ(c.st.face_cor(west, 1), 0.0f);
    EXPECT_EQ(c.st.face_cor(east, 5), 0.0f);
    for (int i = 1; i <= 5; ++i) EXPECT_EQ(c.fs.su(i), 0.0f) << "cell " << i;
}

TEST(DeferredHlpa, FarUpwindGhostOrDryCellIsUsedByTheScalarFormOnly) {
    // Face 1 -> 2: the far-upwind cell is the western ghost of cell 1.
    // Face 3 -> 4 with cell 2 dry: the far-upwind cell is dry.
    for (const bool dry_far : {false, true}) {
        SCOPED_TRACE(dry_far ? "dry far-upwind cell" : "ghost far-upwind cell");
        const int owner = dry_far ? 3 : 1;
        dc_case c = row5();
        set_row(c, {0.5f, 1.0f, 0.5f, 1.0f, 1.0f});
        if (dry_far) {
            c.fs.iwet(2) = 0;
            c.fs.u(2) = 0.0f;
        } else {
            c.fs.u(c.g.cell2cell(west, 1)) = 0.0f;
        }
        c.fs.v = c.fs.u;
        dc_set_flux(c, owner, east, 2.0f);
        dc_case d = c;
        defcorhlpa(c.g, c.fs, c.st, c.fs.u, c.fs.su);
        EXPECT_FLOAT_EQ(c.st.face_cor(east, owner), 0.5f);
        defcorhlpavec(d.g, d.fs, d.st, d.fs.u, d.fs.v, d.fs.su, d.fs.sv);
        EXPECT_EQ(d.st.face_cor(east, owner), 0.0f);
        EXPECT_EQ(d.st.face_cor_v(east, owner), 0.0f);
    }
}

TEST(DeferredHlpa, MomentumComponentsAreTestedSeparately) {
    dc_case c = row5();
    set_row(c, {0.0f, 0.5f, 1.0f, 1.0f, 1.0f});
    for (int i = 1; i <= c.g.ncells_total; ++i) c.fs.v(i) = 0.3f;  // flat v
    dc_set_flux(c, 2, east, 2.0f);
    defcorhlpavec(c.g, c.fs, c.st, c.fs.u, c.fs.v, c.fs.su, c.fs.sv);
    EXPECT_FLOAT_EQ(c.fs.su(2), -0.5f);
    EXPECT_EQ(c.fs.sv(2), 0.0f);
    EXPECT_EQ(c.fs.sv(3), 0.0f);
}

TEST(DeferredNvd, GammaWorkedExampleGivesPointThirtyTwo) {
    // phi_U = 0, phi_C = 0.2, phi_D = 1, F = 2, equal cells: beta = 0.4,
    // phi_lin = 0.6, phi_f = 0.36, correction 2 * 0.4 * 0.4.
    for (const bool vec : {false, true}) {
        SCOPED_TRACE(vec ? "momentum form" : "scalar form");
        dc_case c = row5();
        set_row(c, {0.0f, 0.2f, 1.0f, 1.0f, 1.0f});
        c.fs.v = c.fs.u;
        dc_set_flux(c, 2, east, 2.0f);
        if (vec) {
            defcorgammavec(c.g, c.is, c.fs, c.st, nvd_gamma, c.fs.u, c.fs.v, c.fs.su, c.fs.sv);
            EXPECT_FLOAT_EQ(c.fs.sv(2), -0.32f);
        } else {
            defcorgamma(c.g, c.is, c.fs, c.st, nvd_gamma, c.fs.u, c.fs.su);
        }
        EXPECT_FLOAT_EQ(c.st.face_cor(east, 2), 0.32f);
        EXPECT_FLOAT_EQ(c.st.face_cor(west, 3), -0.32f);
        EXPECT_FLOAT_EQ(c.fs.su(2), -0.32f);
        EXPECT_FLOAT_EQ(c.fs.su(3), 0.32f);
    }
}

TEST(DeferredNvd, FaceValueOfEachScheme) {
    // phi_U = 0, phi_D = 1, equal cells, F = 1: the correction is the face
    // value minus phi_C. A weight of 2 (HOAB above 0.75) reaches the
    // downwind value; a weight of 1 the linear one.
    struct nvd_case {
        const char* name;
        nvd_fn w;
        float phic, face;
    };
    const nvd_case cases[] = {
        {"GAMMA linear part", nvd_gamma, 0.8f, 0.9f},
        {"CUBISTA upper part", nvd_cubista, 0.8f, 0.8f + 1.5f * 0.1f},
        {"ALVSMART middle part", nvd_alvsmart, 0.5f, 0.5f + 1.0f * 0.25f},
        {"HOAB downwind value", nvd_hoab, 0.8f, 1.0f},
    };
    for (const auto& nc : cases) {
        SCOPED_TRACE(nc.name);
        dc_case c = row5();
        set_row(c, {0.0f, nc.phic, 1.0f, 1.0f, 1.0f});
        dc_set_flux(c, 2, east, 1.0f);
        defcorgamma(c.g, c.is, c.fs, c.st, nc.w, c.fs.u, c.fs.su);
        EXPECT_NEAR(c.st.face_cor(east, 2), nc.face - nc.phic, 1e-6f);
    }
}

TEST(DeferredNvd, InterpolatedValueFollowsTheFaceWeightNotTheMean) {
    dc_case c = row5();
    set_row(c, {0.0f, 0.2f, 1.0f, 1.0f, 1.0f});
    c.is.fintp(east, 2) = 0.25f;  // cell 3 three times the size of cell 2
    c.is.fintp(west, 3) = 0.75f;
    dc_set_flux(c, 2, east, 2.0f);
    defcorgamma(c.g, c.is, c.fs, c.st, nvd_gamma, c.fs.u, c.fs.su);
    // phi_lin = 0.25 * 1 + 0.75 * 0.2 = 0.4; beta = 0.4: 2 * 0.4 * 0.2.
    EXPECT_FLOAT_EQ(c.st.face_cor(east, 2), 0.16f);
}

TEST(DeferredNvd, WeightIsCalledOnlyInsideTheOpenInterval) {
    const std::vector<std::vector<float>> outside = {
        {0.0f, 0.0f, 1.0f, 1.0f, 1.0f},   // exactly 0
        {0.0f, 1.0f, 1.0f, 1.0f, 1.0f},   // exactly 1
        {0.0f, -0.2f, 1.0f, 1.0f, 1.0f},  // below
        {0.0f, 1.2f, 1.0f, 1.0f, 1.0f},   // above
        {0.4f, 0.2f, 0.4f, 0.4f, 0.4f},   // flat far-upwind and downwind
    };
    // The faces without flow see no monotone profile either (the weight is
    // called wherever the normalised value lies in (0, 1), flux or not).
    for (const auto& phi : outside) {
        dc_case c = row5();
        set_row(c, phi);
        c.fs.v = c.fs.u;
        dc_set_flux(c, 2, east, 2.0f);
        weight_calls = 0;
        defcorgammavec(c.g, c.is, c.fs, c.st, counting_gamma, c.fs.u, c.fs.v, c.fs.su, c.fs.sv);
        EXPECT_EQ(weight_calls.load(), 0);
        EXPECT_EQ(c.fs.su(2), 0.0f);
        EXPECT_EQ(c.fs.sv(2), 0.0f);
    }
    dc_case c = row5();
    set_row(c, {0.0f, 0.2f, 1.0f, 1.0f, 1.0f});
    c.fs.v = c.fs.u;
    dc_set_flux(c, 2, east, 2.0f);
    weight_calls = 0;
    defcorgammavec(c.g, c.is, c.fs, c.st, counting_gamma, c.fs.u, c.fs.v, c.fs.su, c.fs.sv);
    EXPECT_EQ(weight_calls.load(), 2);  // once for u, once for v
}

TEST(DeferredNvd, FarUpwindGhostCellIsUsedByTheMomentumFormOnly) {
    dc_case c = row5();
    set_row(c, {0.2f, 1.0f, 1.0f, 1.0f, 1.0f});
    c.fs.u(c.g.cell2cell(west, 1)) = 0.0f;
    c.fs.v = c.fs.u;
    dc_set_flux(c, 1, east, 2.0f);
    dc_case d = c;
    defcorgamma(c.g, c.is, c.fs, c.st, nvd_gamma, c.fs.u, c.fs.su);
    EXPECT_EQ(c.st.face_cor(east, 1), 0.0f);
    defcorgammavec(d.g, d.is, d.fs, d.st, nvd_gamma, d.fs.u, d.fs.v, d.fs.su, d.fs.sv);
    EXPECT_FLOAT_EQ(d.st.face_cor(east, 1), 0.32f);
    EXPECT_FLOAT_EQ(d.st.face_cor_v(east, 1), 0.32f);
}

}  // namespace qel::test
