// A node dataset read onto a mesh with no-data nodes (-999): a hard bottom
// given at a patch of nodes of a 6 x 4 triangle mesh and -999 elsewhere.
// A cell takes the mean of its nodes that hold data, so every cell touching
// the patch gets the patch's depth, and a cell with no node in the patch has
// no hard bottom. With the hard bottom 0.5 m above the bed, the warnings
// name exactly the cells touching the patch, each with the patch's depth;
// with it 0.5 m below the bed there is no warning at all.
#include <gtest/gtest.h>

#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "program_fixture.hpp"
#include "sediment/sed_fixtures.hpp"

namespace {

constexpr int nx = 6, ny = 4;
constexpr float bed_depth = 2.0f;

int node(int i, int j) {
    return 1 + i + j * (nx + 1);
}

// Two triangles per square, element k of square (i, j) numbered as written.
std::vector<std::vector<int>> elements() {
    std::vector<std::vector<int>> e;
    for (int j = 0; j < ny; ++j)
        for (int i = 0; i < nx; ++i) {
            const int a = node(i, j), b = node(i + 1, j), c = node(i + 1, j + 1), d = node(i, j + 1);
            e.push_back({a, b, c});
            e.push_back({a, c, d});
        }
    return e;
}

std::string mesh_2dm() {
    std::ostringstream f;
    f << "MESH2D\n";
    int k = 0;
    for (const auto& e : elements())
        f << "E3T " << ++k << ' ' << e[0] << ' ' << e[1] << ' ' << e[2] << " 1\n";
    for (int j = 0; j <= ny; ++j)
        for (int i = 0; i <= nx; ++i)
            f << "ND " << node(i, j) << ' ' << 100 * i << ' ' << 100 * j << ' ' << bed_depth << '\n';
    return f.str();
}

// The patch: the nodes of columns 2..3 and rows 1..2.
bool in_patch(int n) {
    const int i = (n - 1) % (nx + 1), j = (n - 1) / (nx + 1);
    return i >= 2 && i <= 3 && j >= 1 && j <= 2;
}

class MeshNoData : public qel::runtest::program_fixture, public ::testing::WithParamInterface<float> {
protected:
    MeshNoData() : program_fixture("qel_mesh_nodata_") {}
};

TEST_P(MeshNoData, NoDataNodesAreLeftOutOfTheHardBottomOfACell) {
    const float hard = GetParam();  // depth of the patch's hard bottom, m
    write("m.2dm", mesh_2dm());
    std::vector<float> nodes(static_cast<std::size_t>((nx + 1) * (ny + 1)), -999.0f);
    for (int n = 1; n <= static_cast<int>(nodes.size()); ++n)
        if (in_patch(n)) nodes[static_cast<std::size_t>(n - 1)] = hard;
    qel::sedtest::write_model_data((dir_ / "bed.h5").string(), {{"Bed/Hard", nodes}});
    write("c.qecards",
          "GRID_FILE m.2dm\nHYDRO_TIMESTEP 60\nDURATION_RUN 0.05 hrs\nMANNINGS_N_CONSTANT 0.025\n"
          "CALC_SEDIMENT_TRANSPORT ON\nSEDIMENT_GRAIN_SIZE 0.2\nHARDBOTTOM_DATASET bed.h5 Bed/Hard\n"
          "END_PARAMETERS\n");
    ASSERT_EQ(run("c.qecards"), 0) << (dir_ / "stdout.txt");

    std::set<int> touching;
    int k = 0;
    for (const auto& e : elements()) {
        ++k;
        if (in_patch(e[0]) || in_patch(e[1]) || in_patch(e[2])) touching.insert(k);
    }
    const auto l = lines("stdout.txt");
    std::set<int> warned;
    for (long at = find(l, "WARNING: Specified hard bottom above bed elevation"); at >= 0;
         at = find(l, "WARNING: Specified hard bottom above bed elevation", at + 1)) {
        ASSERT_LT(static_cast<std::size_t>(at + 2), l.size());
        std::istringstream cell(l[static_cast<std::size_t>(at + 1)].substr(l[at + 1].find(':') + 1));
        int c = 0;
        cell >> c;
        warned.insert(c);
        const std::string depth = l[static_cast<std::size_t>(at + 2)];
        EXPECT_EQ(std::stof(depth.substr(depth.find(':') + 1)), hard) << depth;
    }
    if (hard < bed_depth)
        EXPECT_EQ(warned, touching);
    else
        EXPECT_TRUE(warned.empty());
}

INSTANTIATE_TEST_SUITE_P(AboveAndBelowTheBed, MeshNoData, ::testing::Values(1.5f, 2.5f));

}  // namespace
