// Boundary cell strings of two cells with a gap between them, run by the qel
// program on the edge of a Cartesian basin and of a telescoping channel, as
// water-level, tidal and discharge boundaries. Each is named in a warning and
// runs its tenth of an hour: a discharge into the closed basin raises its
// volume by the discharge times the time (the water of the string enters
// through the two cells alone), a level boundary leaves every level finite
// and within the reach of a wave the boundary starts. Two cells on
// different sides of the edge leave the boundary no side to act through:
// the run stops, in the warning's words, before its first step.
#include <gtest/gtest.h>
#include <hdf5.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <utility>
#include <vector>

#include "model_setup.hpp"
#include "program_fixture.hpp"

namespace {

namespace fs = std::filesystem;

// The values of the last step of a dataset of a model-data file.
std::vector<float> last_step(const fs::path& file, const std::string& name) {
    std::vector<float> out;
    const hid_t f = H5Fopen(file.c_str(), H5F_ACC_RDONLY, H5P_DEFAULT);
    if (f < 0) return out;
    const hid_t d = H5Dopen2(f, ("/Simulation/" + name + "/Values").c_str(), H5P_DEFAULT);
    if (d >= 0) {
        const hid_t sp = H5Dget_space(d);
        hsize_t dims[2] = {0, 0};
        H5Sget_simple_extent_dims(sp, dims, nullptr);
        if (dims[0] > 0) {
            hsize_t start[2] = {dims[0] - 1, 0}, count[2] = {1, dims[1]};
            H5Sselect_hyperslab(sp, H5S_SELECT_SET, start, nullptr, count, nullptr);
            const hid_t mem = H5Screate_simple(1, &dims[1], nullptr);
            out.assign(dims[1], 0.0f);
            H5Dread(d, H5T_NATIVE_FLOAT, mem, sp, H5P_DEFAULT, out.data());
            H5Sclose(mem);
        }
        H5Sclose(sp);
        H5Dclose(d);
    }
    H5Fclose(f);
    return out;
}

class BoundaryGap : public qel::runtest::program_fixture {
protected:
    BoundaryGap() : program_fixture("qel_bndgap_") {}
};

const char* const level_block = "WSE_BEGIN\nWSE_CONSTANT 0.1\nEND\n";
const char* const tide_block = "HARMONIC_BEGIN\nHARMONIC 360.0 0.5 0.0\nEND\n";
const char* const flux_block =
    "FLUX_BEGIN\nFLUX_UNITS CUBIC_METERS_PER_SECOND_PER_BOUNDARY\nFLUX_VALUE 30\nEND\n";

struct layout {
    const char* what;
    bool telescoping;
    int a, b;             // the two cells of the string
    const char* skipped;  // the warning's line that names them
};

TEST_F(BoundaryGap, TwoCellsWithAGapRunAsTheirOwnBoundary) {
    const layout layouts[] = {
        {"west side of the basin, one cell between", false, 1, 9,
         "  Cells 1 and 9 (places 1 and 2 of the string) are not neighbours"},
        {"south side of the basin, two cells between", false, 1, 4,
         "  Cells 1 and 4 (places 1 and 2 of the string) are not neighbours"},
        {"north side of the basin, from a corner", false, 10, 12,
         "  Cells 10 and 12 (places 1 and 2 of the string) are not neighbours"},
        {"west side of the telescoping channel", true, 1, 7,
         "  Cells 1 and 7 (places 1 and 2 of the string) are not neighbours"},
        {"south side of the channel, across its coarse cells", true, 1, 9,
         "  Cells 1 and 9 (places 1 and 2 of the string) are not neighbours"},
        {"east side of the channel", true, 16, 24,
         "  Cells 16 and 24 (places 1 and 2 of the string) are not neighbours"},
    };
    for (const layout& l : layouts)
        for (const char* block : {level_block, tide_block, flux_block}) {
            const std::string at = std::string(l.what) + ", " + block;
            clear();
            write(l.telescoping ? "g.tel" : "g.cart",
                  l.telescoping ? qel::runtest::tel_basin(3.0f) : qel::runtest::basin_cart());
            write("w.bid", "1\n2\n" + std::to_string(l.a) + "\n" + std::to_string(l.b) + "\n");
            const std::string cards = std::string(l.telescoping ? "TELESCOPING g.tel" : "GRID_FILE g.cart") +
                                      "\nHYDRO_TIMESTEP 60\nDURATION_RUN 0.1 hrs\n"
                                      "MANNINGS_N_CONSTANT 0.025\nTIME_LIST_1 1 0.1 0.1 0.1\n"
                                      "WSE_OUT_TIMES_LIST 1\nBOUNDARY_BEGIN\nCELLSTRING w.bid 1\n" +
                                      block + "BOUNDARY_END\nEND_PARAMETERS\n";
            write("c.qecards", cards);
            ASSERT_EQ(run("c.qecards"), 0) << at;
            EXPECT_TRUE(has_line("stdout.txt", "WARNING: A boundary cell string skips cells along the edge"))
                << at;
            EXPECT_TRUE(has_line("stdout.txt", l.skipped)) << at;
            // the levels of the run, then the cell areas of its set-up
            const std::vector<float> eta = last_step(dir_ / "c_sol.h5", "Water_Elevation");
            const auto m = qel::runtest::set_up_from_cards((dir_ / "c.qecards").string());
            const qel::grid_geom& g = m->grid;
            ASSERT_EQ(eta.size(), static_cast<std::size_t>(g.ncells)) << at;
            double volume = 0.0, area = 0.0;
            for (int i = 1; i <= g.ncells; ++i) {
                const float e = eta[static_cast<std::size_t>(i - 1)];
                ASSERT_TRUE(std::isfinite(e)) << at << ", cell " << i;
                volume += static_cast<double>(e) * g.areap(i);
                area += g.areap(i);
                // a level boundary starts a wave of its level, which a wall
                // reflects at most to twice its height
                const float reach = block == level_block ? 0.2f : block == tide_block ? 1.0f : 1.0e9f;
                EXPECT_LE(std::fabs(e), 1.1f * reach) << at << ", cell " << i;
            }
            // the closed basin holds what the string let in: 30 m^3/s for 360 s
            if (block == flux_block) {
                EXPECT_NEAR(volume, 30.0 * 360.0, 1.0e-3 * 30.0 * 360.0) << at;
            }
            EXPECT_GT(area, 0.0);
        }
}

TEST_F(BoundaryGap, TwoCellsOnDifferentSidesOfTheEdgeStopTheRunInTheWarningsWords) {
    const struct {
        const char* what;
        bool telescoping;
        int a, b;
        std::vector<std::string> lines;
    } rows[] = {
        {"opposite corners of the basin",
         false,
         1,
         12,
         {"ERROR: A boundary cell string skips cells along the edge",
          "  Cells 1 and 12 (places 1 and 2 of the string) are not neighbours", "  Gaps in the string: 1",
          "  The two cells share no side of the edge: the boundary would act through none"}},
        {"west and north sides of the basin",
         false,
         5,
         11,
         {"ERROR: A boundary cell string skips cells along the edge",
          "  Cells 5 and 11 (places 1 and 2 of the string) are not neighbours"}},
        {"west and east ends of the channel",
         true,
         3,
         24,
         {"ERROR: A boundary cell string skips cells along the edge",
          "  Cells 3 and 24 (places 1 and 2 of the string) are not neighbours"}},
    };
    for (const auto& r : rows)
        for (const char* block : {level_block, tide_block, flux_block}) {
            const std::string at = std::string(r.what) + ", " + block;
            clear();
            write(r.telescoping ? "g.tel" : "g.cart",
                  r.telescoping ? qel::runtest::tel_basin(3.0f) : qel::runtest::basin_cart());
            write("w.bid", "1\n2\n" + std::to_string(r.a) + "\n" + std::to_string(r.b) + "\n");
            write("c.qecards", std::string(r.telescoping ? "TELESCOPING g.tel" : "GRID_FILE g.cart") +
                                   "\nHYDRO_TIMESTEP 60\nDURATION_RUN 0.1 hrs\nBOUNDARY_BEGIN\n"
                                   "CELLSTRING w.bid 1\n" +
                                   block + "BOUNDARY_END\nEND_PARAMETERS\n");
            EXPECT_EQ(run("c.qecards"), 1) << at;
            for (const std::string& line : r.lines)
                EXPECT_TRUE(has_line("stdout.txt", line)) << at << ": " << line;
            EXPECT_TRUE(has_line("stdout.txt", "  Boundary ID file: w.bid, string 1")) << at;
            EXPECT_FALSE(has_line("stdout.txt", "WARNING: A boundary cell string skips cells along the edge"))
                << at;
            EXPECT_FALSE(fs::exists(dir_ / "c_sol.h5")) << at;
        }
}

}  // namespace
