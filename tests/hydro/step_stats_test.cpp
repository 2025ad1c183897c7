// Step statistics and the initial face fluxes.
#include "hydro/step_stats.hpp"

#include <gtest/gtest.h>

#include <cmath>

#include "hydro/face_flux_init.hpp"
#include "hydro/flow_state_alloc.hpp"
#include "support/test_grids.hpp"

namespace qel {
namespace {

// Common setup: 12 cells in a 4 by 3 grid and a time step of 2. The member order matters, since
// the grid and parameter members must exist before the constructor body passes them to
// hydro_alloc. The cases change single cells, so they rely on the allocated state being wet and at
// rest.
struct stat_case {
    grid_geom g = testgrid::cart_grid({.nx = 4, .ny = 3, .dy = 20.0f});
    hydro_params hp;
    flow_ctrl fc;
    flow_state fs;
    step_stats st;
    stat_case() {
        fc.dtime = 2.0f;
        hydro_alloc(g, hp, fc, fs);
        // Unit depth in every cell, ghosts included, gives the Courant number a modest wave speed
        // of about 3.13 wherever a case sets no depth itself.
        for (int i = 1; i <= g.ncells_total; ++i) fs.h(i) = 1.0f;
    }
};

TEST(StepStats, WithoutWetCellsEverythingStaysAtTheResetValues) {
    stat_case c;
    c.fs.iwet.fill(0);
    c.fs.p.fill(50.0f);
    flow_step_stat(c.g, c.fc, c.fs, c.st, 0);
    EXPECT_EQ(c.st.stat_p, 0.0f);
    EXPECT_EQ(c.st.stat_u, 0.0f);
    EXPECT_EQ(c.st.stat_v, 0.0f);
    EXPECT_EQ(c.st.stat_cr, 0.0f);
    // A sum of 4 fits four cell ids that each rest at 1; the printed line shows three of them.
    EXPECT_EQ(c.st.stat_ip + c.st.stat_iu + c.st.stat_iv + c.st.stat_icr, 4);
    EXPECT_EQ(step_stat_line(c.st, 0), "  WSE(     1)=   0.0000, U(     1)=  0.000, V(     1)=  0.000");
}

TEST(StepStats, ExtremesAreSignedAndTakenOverWetCellsOnly) {
    stat_case c;
    // fs.p holds the water level times gravity, so -0.8 * 9.81 is printed again as -0.8000.
    c.fs.p(3) = -0.8f * 9.81f;
    c.fs.p(5) = 0.5f * 9.81f;
    // As a level this would be about 10.19, far above the others, so only the dry flag can keep
    // cell 7 from winning.
    c.fs.p(7) = 100.0f;  // dry
    c.fs.iwet(7) = 0;
    // The larger magnitude wins over the 1.0 in cell 2, and the minus sign survives into the
    // output.
    c.fs.u(6) = -1.25f;
    c.fs.u(2) = 1.0f;
    c.fs.v(9) = 0.5f;
    c.fs.v(10) = 0.5f;  // equal: the first cell stays
    flow_step_stat(c.g, c.fc, c.fs, c.st, 0);
    EXPECT_EQ(c.st.stat_ip, 3);
    EXPECT_EQ(c.st.stat_iu, 6);
    EXPECT_EQ(c.st.stat_iv, 9);
    EXPECT_EQ(step_stat_line(c.st, 0), "  WSE(     3)=  -0.8000, U(     6)= -1.250, V(     9)=  0.500");
}

TEST(StepStats, CourantNumberUsesCellSizesAndIsPrintedForExplicitSchemesOnly) {
    stat_case c;
    // Wave speed sqrt(9.81 * 4) = 6.264 and velocity 3 over a cell width of 10 give 2 * 9.264 / 10
    // = 1.853, while the cells at rest reach only about 0.63.
    c.fs.h(4) = 4.0f;
    c.fs.u(4) = 3.0f;
    flow_step_stat(c.g, c.fc, c.fs, c.st, 0);
    const float cw = std::sqrt(9.81f * 4.0f);
    EXPECT_EQ(c.st.stat_icr, 4);
    EXPECT_FLOAT_EQ(c.st.stat_cr, 2.0f * (3.0f + cw) / 10.0f);
    EXPECT_EQ(step_stat_line(c.st, 1),
              "  WSE(     1)=   0.0000, U(     4)=  3.000, V(     1)=  0.000, CR(     4)= 1.853");
    EXPECT_EQ(step_stat_line(c.st, 0).find("CR("), std::string::npos);

    // Without regular cells the cell area gives the length scale.
    c.g.ncells_regular = 0;
    // The same speeds over sqrt(200) = 14.14 give about 1.31.
    flow_step_stat(c.g, c.fc, c.fs, c.st, 0);
    EXPECT_FLOAT_EQ(c.st.stat_cr, 2.0f * (3.0f + cw) / std::sqrt(200.0f));
}

TEST(StepStats, CellsAreReportedByInputGridIdAndOverflowPrintsAsterisks) {
    stat_case c;
    c.g.cell_id.assign(static_cast<std::size_t>(c.g.ncells), 0);
    // Seven digits do not fit the six-character id field. The statistics still hold the full id,
    // and only the printed line turns to asterisks.
    for (int i = 1; i <= c.g.ncells; ++i) c.g.cell_id(i) = 1000000 + i;
    c.fs.u(2) = 123.5f;
    flow_step_stat(c.g, c.fc, c.fs, c.st, 0);
    EXPECT_EQ(c.st.stat_iu, 1000002);
    EXPECT_EQ(c.st.stat_ip, 1000001);
    EXPECT_EQ(step_stat_line(c.st, 0), "  WSE(******)=   0.0000, U(******)=123.500, V(******)=  0.000");
    // Seven characters hold 123.500 but not -1234.500, which needs nine.
    c.st.stat_u = -1234.5f;
    EXPECT_EQ(step_stat_line(c.st, 0), "  WSE(******)=   0.0000, U(******)=*******, V(******)=  0.000");
}

TEST(FaceFluxInit, FluxesFollowTheVelocitiesAndVanishNextToDryCells) {
    stat_case c;
    // Equal weights make the face velocity the plain mean of the two cells, which the expected
    // value below uses.
    mat1<float> face_wt(4, static_cast<std::size_t>(c.g.ncells_total), 0.5f);
    c.fs.hk.fill(2.0f);
    for (int i = 1; i <= c.g.ncells_total; ++i) {
        c.fs.u(i) = 0.1f * static_cast<float>(i);
        c.fs.v(i) = -0.05f * static_cast<float>(i);
    }
    c.fs.iwet(6) = 0;
    flow_convflux(c.g, face_wt, c.fs);
    for (int i = 1; i <= c.g.ncells; ++i)
        for (int k = 1; k <= 4; ++k) {
            const int nb = c.g.cell2cell(k, i), kb = c.g.cell2cell_back(k, i);
            const float mean_un = 0.5f * (c.g.fnx(k, i) * (c.fs.u(i) + c.fs.u(nb)) +
                                          c.g.fny(k, i) * (c.fs.v(i) + c.fs.v(nb)));
            // The factor 2.0 is the face depth hk filled in above. One dry cell makes the product
            // of the flags zero.
            const float expect = (c.fs.iwet(i) * c.fs.iwet(nb) != 0) ? c.g.ds(k, i) * 2.0f * mean_un : 0.0f;
            EXPECT_NEAR(c.fs.flux(k, i), expect, 1e-5f) << i << " " << k;
            // The neighbour's copy is compared without tolerance: it must be the same number with
            // the opposite sign, or mass would be lost between cells. Ghost copies are checked
            // too.
            EXPECT_EQ(c.fs.flux(kb, nb), -c.fs.flux(k, i));
        }

    // Uniform flow: what enters an interior cell leaves it.
    c.fs.iwet.fill(1);
    // With the ghosts wet and moving as well, edge cells balance like inner ones: 20 * 2 * 0.7 =
    // 28 leaves on the east and enters on the west, and the north and south faces carry 6 each the
    // same way.
    c.fs.u.fill(0.7f);
    c.fs.v.fill(-0.3f);
    flow_convflux(c.g, face_wt, c.fs);
    for (int i = 1; i <= c.g.ncells; ++i) {
        float net = 0.0f;
        for (int k = 1; k <= 4; ++k) net += c.fs.flux(k, i);
        EXPECT_NEAR(net, 0.0f, 1e-5f);
    }
}

}  // namespace
}  // namespace qel
