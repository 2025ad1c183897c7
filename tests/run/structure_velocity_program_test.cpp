// End-to-end: a channel of 16 x 3 cells of 20 m, bed -3 m, fed with 60 m^3/s
// at its west end and held at a level at its east end, with a full-width
// METH-1 weir (free and submerged) or tide gate across column 8. In the
// steady state the written velocities of the cells on either side of the
// structure carry the structure's discharge (sum of u h dy across the
// channel), the weir keeps its law, and the flow leaves the structure spread
// across the channel as it came, with no jet.
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <string>
#include <vector>

#include "kolf/kolf_model.hpp"
#include "program_fixture.hpp"

namespace {

constexpr int nx = 16, ny = 3, col = 8;
constexpr float dxy = 20.0f, bed = -3.0f, inflow = 60.0f;
constexpr double sqrt_g = 3.1320919526731650;

struct structure_case {
    const char* name;
    std::string block;   // the structure's cards
    float tail;          // level held at the east end (m)
    std::string report;  // its output file
    int law;             // 0 none checked, 1 free weir, 2 submerged weir
};

std::string cells() {
    std::string c;
    for (int j = 0; j < ny; ++j) c += " " + std::to_string(col + j * nx);
    return c;
}

std::string weir_block() {
    return "WEIR_BEGIN\nNUMBER_WEIRS 1\nNUM_CELL_WEIRS 3\nCELLS" + cells() +
           "\nDISTRIBUTION_COEFFICIENT 1 1 1\nORIENTATION 2\nTYPE 1\nFLOW_COEFFICIENT 0.55 0.55\n"
           "CREST_ELEVATION -2\nMETH 1\nWEIR_END\n";
}

class StructureVelocityProgram : public qel::runtest::program_fixture {
protected:
    StructureVelocityProgram() : program_fixture("qel_struct_vel_") {}

    // The values of the last time of a dataset, n cells of `comp` components.
    std::vector<float> last_values(const std::string& file, const std::string& path, int comp) const {
        hid_t f = -1, g = -1;
        int st = 0, nt = 0;
        std::vector<float> v(static_cast<std::size_t>(nx * ny * comp), 0.0f);
        qel::ko_open_file((dir_ / file).string(), qel::readonly, f, st);
        qel::ko_open_group(f, path, g, st);
        if (st < 0) {
            qel::ko_close_file(f, st);
            return {};
        }
        qel::ko_get_dataset_num_times(g, nt, st);
        if (comp == 1)
            qel::ko_read_scalar_vals_step(g, nt, nx * ny, v, st);
        else
            qel::ko_read_vector_vals_step(g, nt, nx * ny, comp, v, st);
        qel::ko_close_group(g, st);
        qel::ko_close_file(f, st);
        return v;
    }
};

TEST_F(StructureVelocityProgram, CellsBesideTheStructureCarryItsDischargeAndTheFlowSpreadsBeyondIt) {
    const structure_case cases[] = {
        {"free weir", weir_block(), -2.6f, "m_weir_meth1.txt", 1},
        {"submerged weir", weir_block(), -1.5f, "m_weir_meth1.txt", 2},
        {"tide gate",
         "TIDE_GATE_BEGIN\nNUMBER_TIDE_GATE 1\nNUM_CELL_TIDE_GATE 3\nCELLS" + cells() +
             "\nDISTRIBUTION_COEFFICIENT 1 1 1\nORIENTATION 2\nFLOW_COEFFICIENT 1 1\nOPEN_HEIGHT 1.0\n"
             "BOTTOM_ELEVATION -3\nMETH 1\nTIDE_GATE_END\n",
         -1.0f, "m_gate_meth1.txt", 0},
    };
    for (const structure_case& k : cases) {
        SCOPED_TRACE(k.name);
        std::filesystem::remove_all(dir_);
        std::filesystem::create_directories(dir_);
        write("chan.cart", qel::runtest::channel_cart(nx, ny, dxy, -bed));
        std::string west, east;
        for (int j = 0; j < ny; ++j) {
            west += " " + std::to_string(1 + j * nx);
            east += " " + std::to_string(nx + j * nx);
        }
        write("str.bid", "2\n3\n" + west + "\n3\n" + east + "\n");
        write("m.qecards",
              "QEL_VERSION 4.1\nGRID_FILE chan.cart\nHYDRO_TIMESTEP 10\nDURATION_RUN 1.0\n"
              "RAMP_DURATION 0.2 hrs\nTIME_LIST_1 1 1.0 1.0 1.0\nWSE_OUT_TIMES_LIST 1\nVEL_OUT_TIMES_LIST 1\n"
              "BOUNDARY_BEGIN\nCELLSTRING str.bid 1\nFLUX_BEGIN\nFLUX_UNITS "
              "CUBIC_METERS_PER_SECOND_PER_BOUNDARY\n"
              "FLUX_VALUE 60\nEND\nBOUNDARY_END\nBOUNDARY_BEGIN\nCELLSTRING str.bid "
              "2\nWSE_BEGIN\nWSE_CONSTANT " +
                  std::to_string(k.tail) + "\nEND\nBOUNDARY_END\n" + k.block + "END_PARAMETERS\n");
        ASSERT_EQ(run("m.qecards"), 0) << "see " << (dir_ / "stdout.txt");
        const std::vector<float> eta = last_values("m_wse.h5", "Simulation/Water_Elevation", 1);
        const std::vector<float> vel = last_values("m_vel.h5", "Simulation/Current_Velocity", 2);
        ASSERT_EQ(eta.size(), static_cast<std::size_t>(nx * ny));
        ASSERT_EQ(vel.size(), static_cast<std::size_t>(2 * nx * ny));
        const auto cell = [](int i, int j) { return static_cast<std::size_t>((j - 1) * nx + i - 1); };
        const auto depth = [&](int i, int j) { return eta[cell(i, j)] - bed; };
        const auto u = [&](int i, int j) { return vel[2 * cell(i, j)]; };
        // discharge across column i carried by the written velocities
        const auto section = [&](int i) {
            double q = 0.0;
            for (int j = 1; j <= ny; ++j) q += static_cast<double>(u(i, j)) * depth(i, j) * dxy;
            return q;
        };

        // the structure passes the inflow (its last record: time, total)
        std::ifstream rep(dir_ / k.report);
        double t = 0.0, q = 0.0, qs = -1.0;
        while (rep >> t >> q) qs = q;
        EXPECT_NEAR(qs, inflow, 0.01 * inflow);
        // the cells on either side carry it
        EXPECT_NEAR(section(col - 1), qs, 0.02 * qs);
        EXPECT_NEAR(section(col + 1), qs, 0.02 * qs);
        // downstream the flow fills the channel as it came: every cell of a
        // section moves at the section's mean speed (no jet, no still walls)
        for (int i = col + 1; i <= nx - 1; ++i) {
            const double mean = (u(i, 1) + u(i, 2) + u(i, 3)) / 3.0;
            for (int j = 1; j <= ny; ++j) EXPECT_NEAR(u(i, j), mean, 0.02 * mean) << "column " << i;
        }
        // the weir's law between the levels beside it, q = (1 - e^(-8.5 D/H)) mu sqrt(g) H^1.5
        if (k.law != 0) {
            const double up = eta[cell(col - 1, 2)], down = eta[cell(col + 1, 2)];
            const double h = up - (-2.0), d = up - down, e = std::exp(-8.5 * d / h);
            const double qw = (1.0 - e) * 0.55 * sqrt_g * std::pow(h, 1.5) * ny * dxy;
            EXPECT_NEAR(qw, qs, 0.01 * qs) << "H " << h << " D " << d;
            if (k.law == 1)
                EXPECT_LT(e, 1.0e-3);
            else
                EXPECT_GT(e, 0.05);
        }
    }
}

}  // namespace
