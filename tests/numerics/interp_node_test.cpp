// Transfer between mesh cells, nodes and faces, and the two weight rules
// over source lists.
#include <gtest/gtest.h>

#include <cmath>

#include "der_test_grids.hpp"
#include "numerics/node_transfer.hpp"

namespace qel::dertest {
namespace {

// Node weights go by inverse cell area, add up to 1 over the active cells
// and give ghost cells nothing; a node with ghost cells only stays zero.
TEST(interp_node_wts, InverseAreaWeightsAddUpToOne) {
    vec1<int> nncell{2, 2, 1};
    mat1<int> n2c(3, 3, 0);
    n2c(1, 1) = 1, n2c(2, 1) = 2;  // areas 1 and 3
    n2c(1, 2) = 2, n2c(2, 2) = 3;  // cell 3 is a ghost
    n2c(1, 3) = 4;                 // ghosts only
    vec1<float> area{1.0f, 3.0f, 5.0f, 5.0f};
    mat1<float> w(3, 3, 9.0f);
    interp_node_wts_init(3, nncell, 3, n2c, 2, 4, area, w);
    EXPECT_FLOAT_EQ(w(1, 1), 0.75f);
    EXPECT_FLOAT_EQ(w(2, 1), 0.25f);
    EXPECT_FLOAT_EQ(w(1, 2), 1.0f);
    EXPECT_FLOAT_EQ(w(2, 2), 0.0f);
    EXPECT_FLOAT_EQ(w(1, 3), 0.0f);
    EXPECT_FALSE(std::isnan(w(1, 3)));
}

// Cell to node and back on a mesh: a field that is the same everywhere
// passes unchanged; dry cells are left out (renormalised), or counted with
// option 1; nodes with only dry cells get the no-data value.
TEST(interp_cell2node, WetCellsAreRenormalisedAndAllDryNodesHaveNoData) {
    der_case dc(tri_mesh(3, 3, 2.0f, 0.1f));
    const grid_geom& g = dc.g;
    ASSERT_FALSE(dc.is.nodewt.empty());
    vec1<float> phi = dc.field([](float, float) { return 4.0f; });
    vec1<float> phin(static_cast<std::size_t>(g.nnodes));
    interp_cell2node(g, dc.is.nodewt, dc.fs.iwet, phi, phin, 0);
    for (int n = 1; n <= g.nnodes; ++n) EXPECT_NEAR(phin(n), 4.0f, 1e-5f);
    // Dry every cell around node 1 (a corner).
    for (int j = 1; j <= g.nncell(1); ++j) dc.fs.iwet(g.node2cell(j, 1)) = 0;
    interp_cell2node(g, dc.is.nodewt, dc.fs.iwet, phi, phin, 0);
    EXPECT_EQ(phin(1), node_no_data);
    interp_cell2node(g, dc.is.nodewt, dc.fs.iwet, phi, phin, 1);
    EXPECT_NEAR(phin(1), 4.0f, 1e-5f);
    mat1<float> uvn(2, static_cast<std::size_t>(g.nnodes));
    interp_cell2node_vec(g, dc.is.nodewt, dc.fs.iwet, phi, phi, uvn, 0);
    EXPECT_EQ(uvn(1, 1), node_no_data);
    EXPECT_EQ(uvn(2, 1), node_no_data);
    EXPECT_NEAR(uvn(2, g.nnodes / 2), 4.0f, 1e-5f);
}

// A triangle with node values 1, 2, 3 gets 2; its faces the means of their
// end nodes.
TEST(interp_node2cell, CellAndFaceMeansOfNodeValues) {
    der_case dc(tri_mesh(1, 1, 2.0f, 0.0f));
    const grid_geom& g = dc.g;
    vec1<float> phin{1.0f, 2.0f, 3.0f, 4.0f};
    vec1<float> phi = dc.zeros();
    interp_node2cell(g, phin, phi);
    const int c = 1;
    float mean = 0.0f;
    for (int j = 1; j <= 3; ++j) mean += phin(g.cell2node(j, c)) / 3.0f;
    EXPECT_FLOAT_EQ(phi(c), mean);
    mat1<float> phik(static_cast<std::size_t>(g.nmaxfaces), static_cast<std::size_t>(g.ncells_total));
    interp_node2face(g, phin, phik);
    for (int j = 1; j <= 3; ++j)
        EXPECT_FLOAT_EQ(phik(j, c), 0.5f * (phin(g.cell2node(j, c)) + phin(g.cell2node(j % 3 + 1, c))));
    mat1<float> uvn(2, 4);
    for (int n = 1; n <= 4; ++n) uvn(1, n) = phin(n), uvn(2, n) = -phin(n);
    vec1<float> u = dc.zeros(), v = dc.zeros();
    interp_node2cell_vec(g, uvn, u, v);
    EXPECT_FLOAT_EQ(u(c), mean);
    EXPECT_FLOAT_EQ(v(c), -mean);
}

// No-data nodes (-999) are left out of a cell's mean, in both forms; a cell
// whose nodes are all no-data has none.
TEST(interp_node2cell, NoDataNodesAreLeftOutOfTheCellMean) {
    der_case dc(tri_mesh(1, 1, 2.0f, 0.0f));
    const grid_geom& g = dc.g;
    const int c = 1;
    const int a = g.cell2node(1, c), b = g.cell2node(2, c), d = g.cell2node(3, c);
    struct row {
        float va, vb, vd, want;
    };
    const row rows[] = {
        {node_no_data, 2.0f, 4.0f, 3.0f},                          // one no-data node
        {node_no_data, node_no_data, 5.0f, 5.0f},                  // the one node with data
        {node_no_data, node_no_data, node_no_data, node_no_data},  // none
        {1.0f, 2.0f, 6.0f, 3.0f},                                  // all hold data
    };
    for (const row& r : rows) {
        vec1<float> phin(4, 7.0f);
        phin(a) = r.va, phin(b) = r.vb, phin(d) = r.vd;
        vec1<float> phi = dc.zeros();
        interp_node2cell(g, phin, phi);
        EXPECT_FLOAT_EQ(phi(c), r.want) << r.va << " " << r.vb << " " << r.vd;
        mat1<float> uvn(2, 4);
        for (int n = 1; n <= 4; ++n) uvn(1, n) = phin(n), uvn(2, n) = phin(n);
        vec1<float> u = dc.zeros(), v = dc.zeros();
        interp_node2cell_vec(g, uvn, u, v);
        EXPECT_FLOAT_EQ(u(c), r.want);
        EXPECT_FLOAT_EQ(v(c), r.want);
    }
    // a pair with one no-data component is left out whole
    mat1<float> uvn(2, 4);
    uvn(1, a) = 1.0f, uvn(2, a) = node_no_data;
    uvn(1, b) = 2.0f, uvn(2, b) = 20.0f;
    uvn(1, d) = 4.0f, uvn(2, d) = 40.0f;
    vec1<float> u = dc.zeros(), v = dc.zeros();
    interp_node2cell_vec(g, uvn, u, v);
    EXPECT_FLOAT_EQ(u(c), 3.0f);
    EXPECT_FLOAT_EQ(v(c), 30.0f);
}

// Inverse distance with power 2 at distances 1 and 2 gives 0.8 and 0.2;
// sources beyond m get 0; a target on a source takes that source. The
// linear-correction weights reproduce a linear field.
TEST(interp_weights, InverseDistanceAndLinearCorrection) {
    vec1<int> nlist{3, 3};
    mat1<int> list(4, 2, 0);
    list(1, 1) = 1, list(2, 1) = 2, list(3, 1) = 3;
    list(1, 2) = 2, list(2, 2) = 1, list(3, 2) = 3;
    vec1<float> xs{1.0f, -2.0f, 5.0f}, ys{0.0f, 0.0f, 5.0f};
    vec1<float> xt{0.0f, -2.0f}, yt{0.0f, 0.0f};
    mat1<float> w(4, 2, 3.0f);
    interp_idw_wts_a(2, nlist, list, xt, yt, 2, xs, ys, 2.0f, w);
    EXPECT_FLOAT_EQ(w(1, 1), 0.8f);
    EXPECT_FLOAT_EQ(w(2, 1), 0.2f);
    EXPECT_FLOAT_EQ(w(3, 1), 0.0f);
    EXPECT_FLOAT_EQ(w(4, 1), 0.0f);
    EXPECT_FLOAT_EQ(w(1, 2), 1.0f);  // on source 2
    EXPECT_FLOAT_EQ(w(2, 2), 0.0f);

    vec1<float> xt2{0.5f, 2.0f}, yt2{1.0f, 3.0f};
    interp_lincor_wts(2, nlist, list, xt2, yt2, 3, xs, ys, w);
    auto f = [](float x, float y) { return 2.0f * x - 3.0f * y + 1.0f; };
    for (int t = 1; t <= 2; ++t) {
        float v = 0.0f, sum = 0.0f;
        for (int j = 1; j <= 3; ++j) v += w(j, t) * f(xs(list(j, t)), ys(list(j, t))), sum += w(j, t);
        EXPECT_NEAR(sum, 1.0f, 1e-5f);
        EXPECT_NEAR(v, f(xt2(t), yt2(t)), 1e-4f);
    }
}

}  // namespace
}  // namespace qel::dertest
