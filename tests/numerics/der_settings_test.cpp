// Gradient-scheme cards, the scheme fall-back of the set-up and the
// operator capacity on every kind of grid.
#include <gtest/gtest.h>

#include <string>

#include "control/line_reader.hpp"
#include "der_test_grids.hpp"
#include "numerics/der_eval.hpp"

namespace qel::dertest {
namespace {

// Offers one card line to der_cards, as the card loop does.
bool offer(const std::string& line, der_settings& s) {
    line_reader in = line_reader::from_text(line + "\n", "case.qecards");
    in.next();
    const std::string name = line.substr(0, line.find(' '));
    return der_cards(name, in, s);
}

TEST(der_cards, SchemeWordsSelectTheirScheme) {
    const struct {
        const char* line;
        int scheme;
    } cases[] = {
        {"SPATIAL_DERIVATIVE_METHOD CBGG", der_cbgg},
        {"SPATIAL_DERIVATIVE_SCHEME CELL_BASED_GREEN_GAUSS", der_cbgg},
        {"SPATIAL_DERIVATIVE CELL-BASED_GREEN-GAUSS", der_cbgg},
        {"SPATIAL_DERIVATIVES CBGGCR", der_cbggcr},
        {"SPATIAL_DERIVATIVE_METHOD CELL-BASED_WEIGHTED-LEAST-SQUARES", der_cbwlsfs},
        {"SPATIAL_DERIVATIVE_METHOD CBFD", der_cbfd},
    };
    for (const auto& c : cases) {
        der_settings s;
        s.der_scheme = 0;
        EXPECT_TRUE(offer(c.line, s)) << c.line;
        EXPECT_EQ(s.der_scheme, c.scheme) << c.line;
    }
}

// Scheme words are matched with their letter case; an unknown word ends
// the run naming the word.
TEST(der_cards, UnknownSchemeWordEndsTheRun) {
    der_settings s;
    EXPECT_EQ(fatal_first_line([&] { offer("SPATIAL_DERIVATIVE_METHOD cbgg", s); }),
              "ERROR: Invalid spatial derivative method or scheme");
    EXPECT_EQ(fatal_first_line([&] { offer("SPATIAL_DERIVATIVE_METHOD", s); }),
              "ERROR: Invalid Card Specification: SPATIAL_DERIVATIVE_METHOD");
}

// Schemes the cards know but that have no coefficient builder would leave
// every gradient zero: they are replaced by the default scheme.
TEST(der_cards, SchemesWithoutCoefficientsFallBackToTheDefault) {
    for (const char* w :
         {"CBGGFR", "CELL-BASED_GREEN-GAUSS_LINEAR", "NBGG", "EXTENDED_CELL-BASED_LEAST-SQUARES"}) {
        der_settings s;
        s.der_scheme = der_cbfd;
        EXPECT_TRUE(offer(std::string("SPATIAL_DERIVATIVE_METHOD ") + w, s));
        EXPECT_EQ(s.der_scheme, der_cbggcr) << w;
    }
}

TEST(der_cards, PowerIsClampedAndLimiterWordsMatchExactly) {
    der_settings s;
    EXPECT_TRUE(offer("INVERSE_DISTANCE_POWER 5", s));
    EXPECT_EQ(s.idw_power, 2);
    EXPECT_TRUE(offer("INVERSE_DISTANCE_POWER -3", s));
    EXPECT_EQ(s.idw_power, 0);
    EXPECT_EQ(fatal_first_line([&] { offer("INVERSE_DISTANCE_POWER 1.5", s); }),
              "ERROR: Invalid Card Specification: INVERSE_DISTANCE_POWER 1.5");
    EXPECT_TRUE(offer("SLOPE_LIMITER VAN_ALBADA", s));
    EXPECT_EQ(s.slope_limiter, limiter_vanalbada);
    // A word that is not a limiter name (letter case counts) ends the run.
    EXPECT_EQ(fatal_first_line([&] { offer("SLOPE_LIMITER minmod", s); }),
              "ERROR: Invalid Card Specification: SLOPE_LIMITER minmod");
    EXPECT_EQ(fatal_first_line([&] { offer("SLOPE_LIMITER KOREN", s); }),
              "ERROR: Invalid Card Specification: SLOPE_LIMITER KOREN");
    EXPECT_EQ(s.slope_limiter, limiter_vanalbada);
    EXPECT_FALSE(offer("SKEWNESS_CORRECTION ON", s));
}

// The default CBGGCR runs as CBGG where there is nothing to correct
// (Cartesian grids) or the correction is switched off.
TEST(der_coef_init, CellReconstructionNeedsJointOrPolygonCellsAndSkewcor) {
    {
        der_case dc(testgrid::cart_grid({.nx = 4, .ny = 3, .dx = 5.0f, .dy = 5.0f, .defaults = true}));
        dc.build(der_cbggcr);
        EXPECT_EQ(dc.s.der_scheme, der_cbgg);
        EXPECT_EQ(dc.ds.grad_op_wet.scheme, der_cbgg);
        EXPECT_TRUE(dc.ds.grad_op_all.nrecx.empty());
    }
    {
        der_case dc(tel_grid(4, 4, 8.0f, 2, 3, 2, 3));
        dc.build(der_cbggcr, false);
        EXPECT_EQ(dc.s.der_scheme, der_cbgg);
    }
    {
        der_case dc(tel_grid(4, 4, 8.0f, 2, 3, 2, 3));
        dc.build(der_cbggcr, true);
        EXPECT_EQ(dc.s.der_scheme, der_cbggcr);
        EXPECT_EQ(dc.ds.grad_op_all.nrecmax, dc.g.nmaxfaces + 1);
        EXPECT_TRUE(dc.ds.grad_op_all.wrecxx.empty());
    }
}

// A scheme without builder that reaches the set-up by another road is
// replaced too, so the operators are never left empty.
TEST(der_coef_init, SchemeWithoutBuilderGetsRealStencils) {
    der_case dc(testgrid::cart_grid({.nx = 4, .ny = 4, .dx = 5.0f, .dy = 5.0f, .defaults = true}));
    dc.build(der_nbgg);
    EXPECT_EQ(dc.s.der_scheme, der_cbgg);
    EXPECT_EQ(dc.ds.grad_op_all.nstenx(6), 2);
}

TEST(der_coef_init, FiniteDifferencesRefuseJointCellsAndMeshes) {
    {
        der_case dc(tel_grid(4, 4, 8.0f, 2, 3, 2, 3));
        EXPECT_EQ(fatal_first_line([&] { dc.build(der_cbfd); }),
                  "ERROR: Cannot use CBFD scheme for Telescoping or Unstructured Grids");
    }
    {
        // A telescoping grid without any split cell is all regular: accepted.
        der_case dc(tel_grid(3, 3, 8.0f, 9, 9, 9, 9));
        EXPECT_EQ(fatal_first_line([&] { dc.build(der_cbfd); }), "no error");
    }
    {
        der_case dc(tri_mesh(3, 3, 5.0f, 0.0f));
        EXPECT_EQ(fatal_first_line([&] { dc.build(der_cbfd); }),
                  "ERROR: Cannot use CBFD scheme for Telescoping or Unstructured Grids");
    }
}

// Mesh cells use their extended stencil in the least squares: the stencil
// capacity must hold it, whatever element counts the mesh reports.
TEST(der_coef_init, MeshStencilsFitTheirCapacity) {
    der_case dc(tri_mesh(5, 5, 4.0f, 0.1f));
    dc.g.ncells_joint = 3;  // counts that a mesh file may report without lists
    dc.g.ncells_regular = dc.g.ncells;
    dc.build(der_cbwlsfs);
    const der_op& op = dc.ds.grad_op_all;
    EXPECT_EQ(op.nstenmax, dc.g.nmaxfaces + dc.g.nmaxcells_ext + 1);
    int largest = 0;
    for (int i = 1; i <= dc.g.ncells; ++i) largest = std::max(largest, op.nstenx(i));
    EXPECT_GT(largest, dc.g.nmaxfaces + 1);
}

// On a mesh the reconstruction is the all-faces form even when element
// counts claim joint cells (the per-axis face lists do not exist there).
TEST(der_coef_init, MeshReconstructionIgnoresJointCounts) {
    der_case dc(tri_mesh(5, 5, 4.0f, 0.1f));
    dc.g.ncells_joint = 4;
    dc.build(der_cbggcr);
    ASSERT_EQ(dc.s.der_scheme, der_cbggcr);
    for (int i = 1; i <= dc.g.ncells; ++i) EXPECT_GE(dc.ds.grad_op_all.nrecx(i), 1);
    vec1<float> gx = dc.zeros(), gy = dc.zeros();
    der_grad_eval(dc.ds, dc.ds.grad_op_all, dc.g, 0, dc.field([](float x, float) { return x; }), gx, gy);
}

// Spacing ratios exist only with a limiter, and are backward over forward
// centre distances.
TEST(der_coef_init, SpacingRatiosOnlyWithALimiter) {
    der_case none(testgrid::cart_grid({.widths = {2, 3, 5}, .heights = {1, 1, 1}, .defaults = true}));
    none.build(der_cbgg);
    EXPECT_TRUE(none.ds.slope_ratio_x.empty());
    der_case lim(testgrid::cart_grid({.widths = {2, 3, 5}, .heights = {1, 1, 1}, .defaults = true}));
    lim.build(der_cbgg, true, limiter_minmod);
    ASSERT_FALSE(lim.ds.slope_ratio_x.empty());
    EXPECT_NEAR(lim.ds.slope_ratio_x(5), 2.5f / 4.0f, 1e-6f);  // centre column of the middle row
    EXPECT_NEAR(lim.ds.slope_ratio_y(5), 1.0f, 1e-6f);
}

}  // namespace
}  // namespace qel::dertest
