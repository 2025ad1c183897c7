// Transfers between the flow grid and the wave grid reproduce what
// interpolation of their kind must: a linear field is carried exactly by the
// bilinear blocks and triangles (up to the small offset a matching cell
// allows), and a uniform field stays uniform wherever a value is given.
#include <gtest/gtest.h>

#include <cmath>
#include <sstream>

#include "der_test_grids.hpp"
#include "interp_grid_reference.hpp"
#include "numerics/interp_coef_flwav.hpp"
#include "numerics/interp_coef_wavfl.hpp"
#include "numerics/interp_grid_eval.hpp"

namespace qel {
namespace {

float phi(double xm, double ym) { return static_cast<float>(0.02 * (xm - 300.0) - 0.05 * (ym - 500.0) + 3.0); }

TEST(flow_to_wave, LinearFieldOnATelescopingGridReachesTheWaveCellsUnchanged) {
    grid_geom g = dertest::tel_grid(8, 8, 8.0f, 3, 5, 2, 6);
    g.grid_origin = {300.0, 500.0};
    g.grid_angle = 15.0f;
    double x0, y0;
    reftest::grid_to_map(g, 2.0, 3.0, x0, y0);
    const wave_grid_frame w = reftest::wave_frame(40, 36, 1.5f, 1.6f, x0, y0, 32.0f);
    intp_coef s;
    std::ostringstream out;
    interp_coef_tel2cart(g, w, 10.0f, s, out);
    vec1<float> f(static_cast<std::size_t>(g.ncells_total));
    vec1<int> wet(static_cast<std::size_t>(g.ncells_total), 1);
    for (int c = 1; c <= g.ncells_total; ++c) {
        double xm, ym;
        reftest::grid_to_map(g, g.x(c), g.y(c), xm, ym);
        f(c) = phi(xm, ym);
    }
    mat1<float> wv(40, 36, 7.0f);
    interp_scal_tel2cart(g.ncells_total, f, wet, 40, 36, s, wv, -999.0f, 3);
    int checked = 0;
    for (int j = 1; j <= 36; ++j)
        for (int i = 1; i <= 40; ++i) {
            const int m = s.intp_idx(0, i + 40 * (j - 1));
            double xm, ym;
            wave_cell_map(w, i, j, xm, ym);
            const int t = i + 40 * (j - 1);
            // a block's weights are bilinear on the rectangle of P's and E's
            // centres; where telescoping makes N or NE larger the block is
            // not that rectangle and a linear field is not exact there
            auto at = [&](int k) { return s.intp_idx(k, t); };
            const bool rect = m == 3 || (m == 4 && g.x(at(1)) == g.x(at(4)) && g.x(at(2)) == g.x(at(3)) &&
                                         g.y(at(1)) == g.y(at(2)) && g.y(at(3)) == g.y(at(4)));
            if (m >= 3 && rect) {
                EXPECT_NEAR(wv(i, j), phi(xm, ym), 2e-4f) << i << "," << j;
                ++checked;
            } else if (m >= 3) {
                // a telescoping block still gives a value between its cells' values
                float lo = 1e30f, hi = -1e30f;
                for (int k = 1; k <= m; ++k) lo = std::min(lo, f(at(k))), hi = std::max(hi, f(at(k)));
                EXPECT_GE(wv(i, j), lo - 1e-5f);
                EXPECT_LE(wv(i, j), hi + 1e-5f);
            } else if (m == 1 || m == 0) {
                // a matching cell, the cell holding the centre at the grid's
                // edge, or outside the grid the nearest cell (rule 3): its value
                EXPECT_EQ(wv(i, j), f(at(1))) << i << "," << j;
            } else {
                ADD_FAILURE() << "wave cell " << i << "," << j << " left out of reach";
            }
        }
    EXPECT_GT(checked, 500);
}

TEST(wave_to_flow, LinearFieldOnTheWaveGridReachesTheFlowCellsUnchanged) {
    const grid_geom g = testgrid::cart_grid({.nx = 30, .ny = 25, .dx = 4.0f, .dy = 4.0f, .defaults = true});
    const wave_grid_frame w = reftest::wave_frame(20, 18, 5.0f, 5.0f, -3.0, -4.0, 0.0f);
    intp_coef_ij s;
    std::ostringstream out;
    interp_coef_cart2tel(w, g.ncells_total, g.ncells_total, g.grid_origin, g.grid_angle, g.x, g.y, 10.0f, s, out);
    mat1<float> wv(20, 18);
    mat1<int> mask(20, 18, 1);
    for (int j = 1; j <= 18; ++j)
        for (int i = 1; i <= 20; ++i) {
            double xm, ym;
            wave_cell_map(w, i, j, xm, ym);
            wv(i, j) = phi(xm, ym);
        }
    vec1<float> fv(static_cast<std::size_t>(g.ncells_total), 7.0f);
    interp_scal_cart2tel(20, 18, wv, mask, s, g.ncells_total, g.ncells_total, fv, -999.0f, 0);
    int bilinear = 0;
    for (int c = 1; c <= g.ncells_total; ++c) {
        const int i = s.intp_ij(1, c);
        if (i >= 1 && s.intp_wt(1, c) < 1.0f) {
            EXPECT_NEAR(fv(c), phi(g.x(c), g.y(c)), 2e-4f) << c;
            ++bilinear;
        }
        if (i < 0) {
            EXPECT_EQ(fv(c), 7.0f) << "mode 0 leaves extrapolated cells alone";
        }
    }
    EXPECT_GT(bilinear, 300);
}

TEST(flow_to_wave, UniformFieldStaysUniformOnAMesh) {
    const grid_geom g = dertest::tri_mesh(7, 6, 10.0f, 0.25f);
    const wave_grid_frame w = reftest::wave_frame(30, 26, 2.7f, 2.6f, -5.0, -6.0, -12.0f);
    intp_coef s;
    std::ostringstream out;
    const auto dir = dertest::fresh_dir("uniform");
    interp_coef_poly2cart(g, w, 8.0f, s, out, (dir / "Poly2cart.xyz").string());
    std::filesystem::remove_all(dir);
    vec1<float> f(static_cast<std::size_t>(g.ncells_total), 2.5f);
    vec1<int> wet(static_cast<std::size_t>(g.ncells_total), 1);
    mat1<float> wv(30, 26, 0.0f);
    interp_scal_tel2cart(g.ncells_total, f, wet, 30, 26, s, wv, -999.0f, 1);
    for (int j = 1; j <= 26; ++j)
        for (int i = 1; i <= 30; ++i) {
            const int t = i + 30 * (j - 1);
            if (s.intp_idx(0, t) >= 1)
                EXPECT_NEAR(wv(i, j), 2.5f, 1e-5f) << i << "," << j;
            else  // outside the mesh, rule 1: tapered to 0 at the extrapolation distance
                EXPECT_NEAR(wv(i, j), s.intp_wt(1, t) * 2.5f, 1e-6f) << i << "," << j;
        }
}

}  // namespace
}  // namespace qel
