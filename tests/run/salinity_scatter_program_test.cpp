// End-to-end: the salinity start field from scatter points (SALINITY_IC_ASCII)
// in a closed basin, as written to the "_salt.h5" file at the start time:
// every point's cell holds its value, every other wet cell the harmonic
// field between them (the discrete Laplace equation holds), and a point in
// every cell gives exactly the points.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "kolf/kolf_model.hpp"
#include "program_fixture.hpp"

namespace {

class SalinityScatterProgram : public qel::runtest::program_fixture {
protected:
    SalinityScatterProgram() : program_fixture("qel_sal_scatter_") {}

    // The salinity of the first output time, n cells.
    std::vector<float> start_salinity(int n) const {
        hid_t f = -1, g = -1;
        int st = 0;
        std::vector<float> v(static_cast<std::size_t>(n), -1.0f);
        qel::ko_open_file((dir_ / "m_salt.h5").string(), qel::readonly, f, st);
        qel::ko_open_group(f, "Simulation/Salinity", g, st);
        if (st < 0) {
            qel::ko_close_file(f, st);
            return {};
        }
        qel::ko_read_scalar_vals_step(g, 1, n, v, st);
        qel::ko_close_group(g, st);
        qel::ko_close_file(f, st);
        return v;
    }
};

constexpr int nx = 5, ny = 3;

std::string cards() {
    return "QEL_VERSION 4.1\nGRID_FILE b.cart\nHYDRO_TIMESTEP 600\nDURATION_RUN 1200 sec\n"
           "CALC_SALINITY ON\nSALINITY_IC_ASCII pts.txt\nSALINITY_MAX_ITERATIONS 200\n"
           "TIME_SERIES_1 1 0\nSALT_OUT_TIMES_LIST 1\nEND_PARAMETERS\n";
}

// Three points at cell centres of the middle row of a 5 x 3 basin of 100 m
// cells (10, 20 and 30 ppt in columns 1, 3 and 5).
TEST_F(SalinityScatterProgram, PointsHoldTheirCellsAndTheFieldBetweenIsHarmonic) {
    write("b.cart", qel::runtest::channel_cart(nx, ny, 100.0f, 2.0f));
    write("pts.txt", "x y salinity\n50 150 10\n250 150 20\n450 150 30\n");
    write("m.qecards", cards());
    ASSERT_EQ(run("m.qecards"), 0) << "see " << (dir_ / "stdout.txt");
    // The fill iterates: its residual line at iteration 5 is shown.
    const std::vector<std::string> out = lines("stdout.txt");
    const long head = find(out, "          itersal  ResidueSal");
    ASSERT_NE(head, -1);
    EXPECT_EQ(out[static_cast<std::size_t>(head + 1)].substr(0, 3), " 5 ");

    const std::vector<float> s = start_salinity(nx * ny);
    ASSERT_EQ(s.size(), static_cast<std::size_t>(nx * ny));
    const auto at = [&](int i, int j) { return s[static_cast<std::size_t>((j - 1) * nx + i - 1)]; };
    EXPECT_FLOAT_EQ(at(1, 2), 10.0f);
    EXPECT_FLOAT_EQ(at(3, 2), 20.0f);
    EXPECT_FLOAT_EQ(at(5, 2), 30.0f);
    for (int j = 1; j <= ny; ++j)
        for (int i = 1; i <= nx; ++i) {
            const float v = at(i, j);
            EXPECT_GE(v, 10.0f) << i << "," << j;
            EXPECT_LE(v, 30.0f) << i << "," << j;
            const bool fixed = j == 2 && (i == 1 || i == 3 || i == 5);
            if (fixed) continue;
            // Off the fixed cells each value is the mean of its neighbours in
            // the basin (square cells: equal face weights; a wall has none).
            double sum = 0.0;
            int nn = 0;
            for (const auto& [di, dj] : {std::pair{1, 0}, {-1, 0}, {0, 1}, {0, -1}}) {
                const int a = i + di, b = j + dj;
                if (a < 1 || a > nx || b < 1 || b > ny) continue;
                sum += at(a, b);
                ++nn;
            }
            EXPECT_NEAR(v, sum / nn, 1.0e-3) << i << "," << j;
        }
    // Symmetric about the middle row, rising from west to east.
    for (int i = 1; i <= nx; ++i) EXPECT_NEAR(at(i, 1), at(i, 3), 1.0e-4) << i;
    for (int i = 1; i < nx; ++i) EXPECT_LT(at(i, 1), at(i + 1, 1)) << i;
}

TEST_F(SalinityScatterProgram, APointInEveryCellGivesExactlyThePoints) {
    write("b.cart", qel::runtest::channel_cart(nx, ny, 100.0f, 2.0f));
    std::string pts = "x y salinity\n";
    for (int j = 1; j <= ny; ++j)
        for (int i = 1; i <= nx; ++i)
            pts += std::to_string(100 * i - 50) + " " + std::to_string(100 * j - 50) + " " +
                   std::to_string(3 * i + 7 * j) + ".5\n";
    write("pts.txt", pts);
    write("m.qecards", cards());
    ASSERT_EQ(run("m.qecards"), 0) << "see " << (dir_ / "stdout.txt");
    const std::vector<float> s = start_salinity(nx * ny);
    ASSERT_EQ(s.size(), static_cast<std::size_t>(nx * ny));
    for (int j = 1; j <= ny; ++j)
        for (int i = 1; i <= nx; ++i)
            EXPECT_EQ(s[static_cast<std::size_t>((j - 1) * nx + i - 1)],
                      static_cast<float>(3 * i + 7 * j) + 0.5f)
                << i << "," << j;
}

}  // namespace
