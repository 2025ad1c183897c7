// A lagoon behind a rubble mound, run by qel: the lagoon's bed and the
// mound's base at -0.6 m, an M2 tide of 0.75 m, so that at low water the
// lagoon drains through the mound's pores over the step of its base into
// the sea below it. The run keeps its water, by its own balance and by the
// levels it writes, and repeats no step at low water.
#include <gtest/gtest.h>

#include <cmath>
#include <sstream>
#include <string>
#include <vector>

#include "h5_record.hpp"
#include "program_fixture.hpp"

namespace {

// 20 x 12 cells of 50 m: the lagoon in columns 1 to 8 (bed -0.6 m), the
// barrier from column 9 (land at +3 m), the sea beyond it (bed -3 m) under
// the tide at its east column. The mound, on the lagoon's base, stands in
// `thick` columns of the barrier from column 9, in the rows from `row0` to
// `row1`.
constexpr int nx = 20, ny = 12;
constexpr float dx = 50.0f;
constexpr float porosity = 0.4f;

struct mound_case {
    const char* name;
    int thick, row0, row1;
    int step;            // s
    const char* scheme;  // TEMPORAL_SCHEME
};

bool in_mound(const mound_case& c, int i, int j) {
    return i >= 9 && i < 9 + c.thick && j >= c.row0 && j <= c.row1;
}

float bed_at(const mound_case& c, int i, int j) {
    if (i < 9 || in_mound(c, i, j)) return -0.6f;
    return i < 9 + c.thick ? 3.0f : -3.0f;
}

class MoundLagoon : public qel::runtest::program_fixture {
protected:
    MoundLagoon() : program_fixture("qel_mound_lagoon_") {}

    void write_case(const mound_case& c) {
        std::ostringstream cart;
        cart << "GRID_NUMBER_CELLS_X " << nx << "\nGRID_NUMBER_CELLS_Y " << ny
             << "\nGRID_RESOLUTION_X_BEGIN\n";
        for (int i = 1; i <= nx; ++i) cart << dx << "\n";
        cart << "GRID_RESOLUTION_X_END\nGRID_RESOLUTION_Y_BEGIN\n";
        for (int j = 1; j <= ny; ++j) cart << dx << "\n";
        cart << "GRID_RESOLUTION_Y_END\nGRID_DEPTHS_BEGIN\n";
        for (int j = 1; j <= ny; ++j)
            for (int i = 1; i <= nx; ++i) cart << -bed_at(c, i, j) << "\n";
        cart << "GRID_DEPTHS_END\nGRID_ACTIVITY_BEGIN\n";
        for (int k = 0; k < nx * ny; ++k) cart << "1\n";
        cart << "GRID_ACTIVITY_END\n";
        write("lagoon.cart", cart.str());
        std::ostringstream bid, mound;
        bid << "1\n" << ny << "\n";
        for (int j = 1; j <= ny; ++j) bid << j * nx << (j < ny ? " " : "\n");
        write("lagoon.bid", bid.str());
        int n = 0;
        for (int j = 1; j <= ny; ++j)
            for (int i = 1; i <= nx; ++i)
                if (in_mound(c, i, j)) {
                    mound << " " << (j - 1) * nx + i;
                    ++n;
                }
        std::ostringstream cards;
        cards
            << "QEL_VERSION 4.1\nGRID_FILE lagoon.cart\nHYDRO_TIMESTEP " << c.step
            << " sec\nDURATION_RUN 13 hrs\nDURATION_RAMP 1 hrs\nTEMPORAL_SCHEME " << c.scheme
            << "\nBOUNDARY_BEGIN\nCELLSTRING lagoon.bid 1\nHARMONIC_BEGIN\nHARMONIC 28.984104 0.75 0.0\nEND\n"
               "BOUNDARY_END\nRUBBLE_MOUND 1 "
            << n << mound.str() << " 0.5 " << porosity
            << " 1\nTIME_LIST_1 1 0.0 13.0 13.0\nWSE_OUT_TIMES_LIST 1\nEND_PARAMETERS\n";
        write("lagoon.qecards", cards.str());
    }

    // The water the wet cells hold at time t (h), from the levels the run
    // wrote: sum of A s (eta - zb), s the porosity in the mound and 1
    // elsewhere; `wet` counts the cells.
    double water_at(const mound_case& c, double t, int& wet) const {
        const std::vector<float> eta =
            qel::runtest::record(dir_ / "lagoon_wse.h5", "/Simulation/Water_Elevation", t);
        wet = 0;
        if (eta.size() != static_cast<std::size_t>(nx * ny)) return std::nan("");
        double v = 0.0;
        for (int j = 1; j <= ny; ++j)
            for (int i = 1; i <= nx; ++i) {
                const float e = eta[static_cast<std::size_t>((j - 1) * nx + i - 1)];
                if (e < -900.0f) continue;
                ++wet;
                const double s = in_mound(c, i, j) ? porosity : 1.0;
                v += s * dx * dx * (static_cast<double>(e) - bed_at(c, i, j));
            }
        return v;
    }
};

// The lagoon behind a mound in a gap of the barrier (four rows, one column)
// at steps of 60 s and of 300 s, and behind a mound three columns thick
// across the whole barrier, also under the three-level scheme. From 5 h
// the tide falls below the mound's base: the mound cells, held at their
// drying depth, pass the sea what the lagoon gives them through the stone.
//  - The run keeps its water to 1e-5 of its exchange by its own balance
//    (the drain to the floor raised a mound cell's level by the volume it
//    gave back over the whole cell instead of over its pores, and a cell
//    that wetted took its old level from the level it followed while dry:
//    -1,401 m^3 (0.12 %), -542 m^3, +1,646 m^3 and -7,986 m^3 (0.79 %)
//    here), and the water the wet cells hold at 13 h, worked out from the
//    levels written at 0 and 13 h (every cell but the land wet at both),
//    grew by what the open boundary brought in less what it took out, to
//    1e-5 of it.
//  - No step is repeated: the face over the step of the mound's base (the
//    sea below the base, the mound cell holding a few centimetres) took
//    its depth between the mound cell's depth and the face's own from the
//    levels of every iteration, and the iterations swung about the edge of
//    the step (200, 144, 186 and 49 steps repeated here once the drain
//    kept the mound cells' water; 3, 6, 0 and 5 while it lost it).
TEST_F(MoundLagoon, KeepsItsWaterAndRepeatsNoStepWhenTheMoundDrainsAtLowWater) {
    const mound_case cases[] = {
        {"gap, 60 s", 1, 5, 8, 60, "TWO-LEVEL"},
        {"gap, 300 s", 1, 5, 8, 300, "TWO-LEVEL"},
        {"whole barrier three columns thick", 3, 1, ny, 60, "TWO-LEVEL"},
        {"whole barrier three columns thick, three levels", 3, 1, ny, 60, "THREE-LEVEL"},
    };
    for (const mound_case& c : cases) {
        SCOPED_TRACE(c.name);
        clear();
        write_case(c);
        ASSERT_EQ(run("lagoon.qecards", 120), 0) << (dir_ / "stdout.txt");
        const std::vector<std::string> out = lines("stdout.txt");
        const double in = summary_value(out, "   In (open boundaries, precipitation):");
        const double gone = summary_value(out, "   Out (open boundaries, evaporation):");
        const double error = summary_value(out, "   Error (stored - in + out):");
        ASSERT_GT(in, 5.0e5);
        EXPECT_LT(std::abs(error), 1.0e-5 * in);
        // (the three-level scheme keeps t0 h - t2 h1 of the last two
        // levels, not the water the last level holds)
        if (std::string(c.scheme) == "TWO-LEVEL") {
            int wet0 = 0, wet1 = 0;
            const double held = water_at(c, 13.0, wet1) - water_at(c, 0.0, wet0);
            EXPECT_EQ(wet0, wet1);
            EXPECT_GT(wet1, nx * ny - 12 * 3);
            EXPECT_NEAR(held, in - gone, 1.0e-5 * in);
        }
        long repeated = 0;
        for (const std::string& l : out) repeated += l.find("Recalculating") != std::string::npos ? 1 : 0;
        EXPECT_EQ(repeated, 0);
        // nor does the run warn (its balance did, above 0.1 %)
        EXPECT_EQ(count("stdout.txt", " Warnings: none. Diagnostic log: QEL_DIAG.txt"), 1);
    }
}

}  // namespace
