// Local interpolation weights: the interval and parabola, barycentric
// triangle weights, inverse-distance weights of quadrilaterals and polygons,
// and the dumps that end the run when a weight check fails.
#include "numerics/interp_weights.hpp"

#include <gtest/gtest.h>

#include <iostream>
#include <sstream>
#include <string>

#include "control/fatal.hpp"

namespace qel {
namespace {

TEST(interp_lin2pt, InsideLinearOutsideTheEndValue) {
    const float x[2] = {0, 10}, y[2] = {1, 3};
    EXPECT_FLOAT_EQ(interp_lin2pt(x, y, 5.0f), 2.0f);
    EXPECT_FLOAT_EQ(interp_lin2pt(x, y, -5.0f), 1.0f);
    EXPECT_FLOAT_EQ(interp_lin2pt(x, y, 20.0f), 3.0f);
}

TEST(interp_quad3pt, ReproducesAParabolaInsideEndValuesOutside) {
    const float x[3] = {0, 1, 2}, y[3] = {0, 1, 4};
    EXPECT_FLOAT_EQ(interp_quad3pt(x, y, 1.5f), 2.25f);
    EXPECT_FLOAT_EQ(interp_quad3pt(x, y, -1.0f), 0.0f);
    EXPECT_FLOAT_EQ(interp_quad3pt(x, y, 3.0f), 4.0f);
}

TEST(interp_tri_wts, VertexCentroidAndReproductionOnMapCoordinates) {
    const float x[3] = {500000.0f, 500030.0f, 500010.0f}, y[3] = {4.2e6f, 4.2e6f + 5.0f, 4.2e6f + 40.0f};
    float w[3];
    interp_tri_wts(x[1], y[1], x, y, w);
    EXPECT_NEAR(w[0], 0.0f, 1e-6f);
    EXPECT_NEAR(w[1], 1.0f, 1e-6f);
    EXPECT_NEAR(w[2], 0.0f, 1e-6f);
    const float xc = (x[0] + x[1] + x[2]) / 3, yc = (y[0] + y[1] + y[2]) / 3;
    interp_tri_wts(xc, yc, x, y, w);
    for (float v : w) EXPECT_NEAR(v, 1.0f / 3, 2e-3f);
    // a point inside is reproduced (relative to the first vertex)
    const float xp = 500012.0f, yp = 4.2e6f + 12.0f;
    interp_tri_wts(xp, yp, x, y, w);
    EXPECT_NEAR(w[0] + w[1] + w[2], 1.0f, 1e-6f);
    EXPECT_NEAR(w[1] * 30.0f + w[2] * 10.0f, 12.0f, 0.05f);
    EXPECT_NEAR(w[1] * 5.0f + w[2] * 40.0f, 12.0f, 0.05f);
}

TEST(interp_quad_wts, CentreOfAnyRectangleQuarterEachShortSideMidpoint) {
    float w[4];
    for (auto [len, wid] : {std::pair{10.0f, 10.0f}, std::pair{100.0f, 10.0f}, std::pair{1.0f, 300.0f}}) {
        const float x[4] = {0, len, len, 0}, y[4] = {0, 0, wid, wid};
        interp_quad_wts(len / 2, wid / 2, x, y, w);
        for (float v : w) EXPECT_NEAR(v, 0.25f, 1e-6f) << len << " x " << wid;
    }
    // midpoint of the short (west) side of a 100 m x 10 m rectangle
    const float x[4] = {0, 100, 100, 0}, y[4] = {0, 0, 10, 10};
    interp_quad_wts(0.0f, 5.0f, x, y, w);
    EXPECT_NEAR(w[0], 0.3455f, 1e-4f);
    EXPECT_NEAR(w[3], 0.3455f, 1e-4f);
    EXPECT_NEAR(w[1], 0.1545f, 1e-4f);
    EXPECT_NEAR(w[2], 0.1545f, 1e-4f);
    interp_quad_wts(100.0f, 10.0f, x, y, w);
    EXPECT_GT(w[2], 0.9999f);
}

TEST(interp_poly_wts, ClearsSlotsBeyondTheVerticesAndSumsToOne) {
    const float x[5] = {0, 10, 12, 5, -2}, y[5] = {0, 0, 8, 12, 7};
    float w[8];
    std::fill(w, w + 8, 9.0f);
    interp_poly_wts(4.0f, 5.0f, 5, x, y, w);
    float s = 0;
    for (int k = 0; k < 5; ++k) s += w[k];
    EXPECT_NEAR(s, 1.0f, 1e-5f);
    for (int k = 5; k < 8; ++k) EXPECT_EQ(w[k], 0.0f);
    // a vertex on the point dominates without being the only source
    interp_poly_wts(10.0f, 0.0f, 5, x, y, w);
    EXPECT_GT(w[1], 0.999f);
    EXPECT_LT(w[1], 1.0f);
}

// Dump lines are free-form: the label, one blank, the values.
// Runs f with the console captured; returns the console text and the first
// line of the fatal error ("no error" when the run goes on).
std::pair<std::string, std::string> run_captured(const std::function<void()>& f) {
    std::ostringstream cap;
    auto* old = std::cout.rdbuf(cap.rdbuf());
    std::string err = "no error";
    try {
        f();
    } catch (const fatal& e) {
        err = e.what();
    }
    std::cout.rdbuf(old);
    return {cap.str(), err};
}

TEST(interp_poly_wts, EmptyPolygonEndsTheRunWithThePolygonDump) {
    float w[4];
    const float x[1] = {0}, y[1] = {0};
    const auto [text, err] = run_captured([&] { interp_poly_wts(1.0f, 2.0f, 0, std::span<const float>(x, 0), std::span<const float>(y, 0), w); });
    // through diag_error: the title, then the dump, in the console and in the fatal's text
    EXPECT_EQ(err.substr(0, err.find('\n')), "ERROR: Problem calculating polygon interpolation coefficients");
    EXPECT_NE(err.find("\n xi =  1.0\n yi =  2.0"), std::string::npos);
    std::istringstream in(text);
    std::string line;
    std::getline(in, line);
    EXPECT_EQ(line, "");
    std::getline(in, line);
    EXPECT_EQ(line, "ERROR: Problem calculating polygon interpolation coefficients");
    std::getline(in, line);
    EXPECT_EQ(line, " w(1:np) =  0.0 0.0 0.0 0.0");
    std::getline(in, line);
    EXPECT_EQ(line, " wsum =  0.0");
    std::getline(in, line);
    EXPECT_EQ(line, " xp(1:np) =");  // the log writer trims trailing blanks
    std::getline(in, line);
    EXPECT_EQ(line, " yp(1:np) =");
    std::getline(in, line);
    EXPECT_EQ(line, " xi =  1.0");
    std::getline(in, line);
    EXPECT_EQ(line, " yi =  2.0");
    EXPECT_FALSE(std::getline(in, line)) << "no key prompt without a terminal";
}

TEST(interp_tri_wts, DegenerateTriangleEndsTheRunWithTheTriangleDump) {
    const float x[3] = {0, 1, 2}, y[3] = {0, 1, 2};
    float w[3];
    const auto [text, err] = run_captured([&] { interp_tri_wts(1.0f, 1.0f, x, y, w); });
    EXPECT_EQ(err.substr(0, err.find('\n')), "ERROR: Problem calculating interpolation coefficients");
    EXPECT_NE(text.find("\n sum = w(1:3) = "), std::string::npos);
    EXPECT_NE(text.find("\n xt(1:3) =  0.0 1.0 2.0\n"), std::string::npos);
    EXPECT_NE(text.find("\n d =  0.0\n"), std::string::npos);
    EXPECT_FALSE(interp_tri_wts_ok(1.0f, 1.0f, x, y, w));
}

TEST(intp_coef, WidthFixesTheLayoutOfEveryEntry) {
    intp_coef cart, mesh;
    cart.allocate(4, 6);
    mesh.allocate(8, 6);
    EXPECT_EQ(cart.idx.size(), 5u * 6);
    EXPECT_EQ(cart.wt.size(), 4u * 6);
    EXPECT_EQ(mesh.idx.size(), 9u * 6);
    EXPECT_EQ(mesh.wt.size(), 8u * 6);
    mesh.intp_idx(0, 2) = 3;
    mesh.intp_idx(8, 2) = 77;
    mesh.intp_wt(8, 2) = 0.5f;
    EXPECT_EQ(mesh.idx[9], 3);
    EXPECT_EQ(mesh.idx[17], 77);
    EXPECT_EQ(mesh.wt[15], 0.5f);
}

TEST(intp_coef, FirstBadEntryOfASetReadBack) {
    intp_coef s;
    s.allocate(4, 3);
    s.intp_idx(0, 1) = 1, s.intp_idx(1, 1) = 5;
    s.intp_idx(0, 2) = -1;  // no ghost cell: sound
    s.intp_idx(0, 3) = 0, s.intp_idx(1, 3) = 2;
    EXPECT_EQ(intp_coef_first_bad(s, 5), 0);
    EXPECT_EQ(intp_coef_first_bad(s, 4), 1);
    s.intp_idx(0, 3) = 5;  // more sources than the width
    EXPECT_EQ(intp_coef_first_bad(s, 5), 3);
    intp_coef_ij q;
    q.allocate(3);
    q.intp_ij(1, 1) = 2, q.intp_ij(2, 1) = 3;
    q.intp_ij(1, 2) = -4, q.intp_ij(2, 2) = -1;
    EXPECT_EQ(intp_coef_ij_first_bad(q, 4, 3), 0);
    EXPECT_EQ(intp_coef_ij_first_bad(q, 3, 3), 2);
    q.intp_ij(1, 3) = 1, q.intp_ij(2, 3) = -1;
    EXPECT_EQ(intp_coef_ij_first_bad(q, 4, 3), 3);
}

}  // namespace
}  // namespace qel
