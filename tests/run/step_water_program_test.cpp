// An accepted step keeps its water, whatever ended its outer iterations: the
// tolerances, the stall rule, the stagnation test or the iteration limit.
// A closed lagoon of 264,000 m^2 (15 x 11 squares of 40 m, 2 m deep) fed by
// a river of 20 m^3/s, every card at its default but the step: at long
// steps the residuals meet their targets (or stall, or stop falling) while
// much of the step's water is unaccounted for, and before the close formed
// every step's levels from the water its faces carried the lagoon lost up
// to 78 % of what the river brought. What the river brought by 2 h,
// 20 x 7200 / 264,000 = 0.5455 m over the lagoon, is worked out by hand.
#include <gtest/gtest.h>

#include <cmath>
#include <numeric>
#include <sstream>
#include <string>
#include <vector>

#include "h5_record.hpp"
#include "program_fixture.hpp"

namespace qel::runtest {
namespace {

constexpr int lagoon_nx = 15, lagoon_ny = 11;
constexpr double lagoon_area = 264000.0;  // m^2
constexpr double river = 20.0;            // m^3/s

class StepWater : public program_fixture {
protected:
    StepWater() : program_fixture("qel_step_water_") {}

    // The lagoon, its river on three cells of its west side, run for
    // `hours` at `step` seconds with `cards`; the water levels hourly.
    void write_lagoon(const std::string& step, const std::string& cards, int hours = 12) {
        write("lag.cart", channel_cart(lagoon_nx, lagoon_ny, 40.0f, 2.0f));
        write("lag.bid", "1\n3\n61 76 91\n");
        write("lag.qecards", "GRID_FILE lag.cart\nHYDRO_TIMESTEP " + step + " sec\nDURATION_RUN " +
                                 std::to_string(hours) + " hrs\n" + cards +
                                 "TIME_LIST_1 1 0.0 12.0 1.0\nWSE_OUT_TIMES_LIST 1\n"
                                 "BOUNDARY_BEGIN\nCELLSTRING lag.bid 1\nFLUX_BEGIN\n"
                                 "FLUX_UNITS CUBIC_METERS_PER_SECOND_PER_BOUNDARY\nFLUX_CONSTANT 20\n"
                                 "FLUX_END\nBOUNDARY_END\nEND_PARAMETERS\n");
    }

    // The run's water in and its error (stored - in + out), from the lines
    // at its end.
    void run_water(double& in, double& error) const {
        const std::vector<std::string> out = lines("stdout.txt");
        in = summary_value(out, "   In (open boundaries, precipitation):");
        error = summary_value(out, "   Error (stored - in + out):");
    }

    // The lagoon's mean level at `hours` from its water-level output.
    double mean_level(double hours) const {
        const std::vector<float> eta = record(dir_ / "lag_sol.h5", "/Simulation/Water_Elevation", hours);
        if (eta.size() != static_cast<std::size_t>(lagoon_nx * lagoon_ny)) {
            ADD_FAILURE() << "no water levels at " << hours << " h";
            return 1e30;
        }
        return std::accumulate(eta.begin(), eta.end(), 0.0) / static_cast<double>(eta.size());
    }
};

// Every step length from 300 s to an hour, with the stall rule on and off:
// the lagoon holds what the river brought, to 1e-5 of it at the end and to
// 0.1 mm at 2 h. Steps whose levels would have to move far to hold their
// water are repeated at a shorter step and said so at the end.
TEST_F(StepWater, LagoonFedByARiverKeepsItsWaterAtEveryStepLength) {
    for (const char* stall : {"RESIDUAL_STALL_ITERATIONS 3\n", "RESIDUAL_STALL_ITERATIONS 0\n"})
        for (const char* step : {"300", "600", "900", "1800", "3600"}) {
            SCOPED_TRACE(std::string(step) + " s, " + stall);
            clear();
            write_lagoon(step, stall);
            ASSERT_EQ(run("lag.qecards"), 0) << fs::path(dir_ / "stdout.txt");
            double in = 0.0, error = 0.0;
            run_water(in, error);
            EXPECT_NEAR(in, river * 12.0 * 3600.0, 1.0);
            EXPECT_LT(std::fabs(error), 1.0e-5 * in);
            EXPECT_NEAR(mean_level(2.0), river * 7200.0 / lagoon_area, 1.0e-4);
            EXPECT_NEAR(mean_level(12.0), river * 12.0 * 3600.0 / lagoon_area, 1.0e-4);
            EXPECT_EQ(count("stdout.txt", " Warnings: none. Diagnostic log: QEL_DIAG.txt"), 1);
        }
}

// A step accepted with its residuals above their targets keeps its water:
// minimum residuals above the targets end every step at its sixth outer
// iteration by the rule of the minimum residuals, its residuals above the
// targets (and every step at 1800 s left much of its water unaccounted for).
TEST_F(StepWater, StepsAcceptedAboveTheirTargetsKeepTheirWater) {
    write_lagoon("1800",
                 "PRESSURE_TARGET_RESIDUAL 1e-9\nVELOCITY_TARGET_RESIDUAL 1e-9\n"
                 "PRESSURE_MIN_RESIDUAL 1e-3\nVELOCITY_MIN_RESIDUAL 1e-2\n");
    ASSERT_EQ(run("lag.qecards"), 0) << fs::path(dir_ / "stdout.txt");
    // Every step ends at iteration 6, its pressure residual above 1e-9.
    long steps = 0, above = 0;
    const std::vector<std::string> log = lines("QEL_DIAG.txt");
    for (std::size_t k = 0; k + 2 < log.size(); ++k) {
        if (log[k].rfind("ntime=", 0) != 0) continue;
        ++steps;
        std::istringstream res(log[k + 1].find("iter") != std::string::npos ? log[k + 2] : log[k + 1]);
        int iter = 0;
        float rp = 0.0f;
        res >> iter >> rp;
        if (iter == 6 && rp > 1.0e-9f) ++above;
    }
    EXPECT_GE(steps, 24);
    EXPECT_EQ(above, steps);
    double in = 0.0, error = 0.0;
    run_water(in, error);
    EXPECT_NEAR(in, river * 12.0 * 3600.0, 1.0);
    EXPECT_LT(std::fabs(error), 1.0e-5 * in);
    EXPECT_NEAR(mean_level(2.0), river * 7200.0 / lagoon_area, 1.0e-4);
}

// Without the automatic time step a step whose levels do not hold the water
// its faces carried is not accepted: the run stops as at a failed step,
// saying why (at hour steps the lagoon's first step is such a step).
TEST_F(StepWater, StepThatCannotKeepItsWaterStopsTheRunWithoutTheAutomaticTimeStep) {
    write_lagoon("3600", "VARIABLE_TIMESTEP OFF\n");
    EXPECT_EQ(run("lag.qecards"), 1);
    const std::vector<std::string> log = lines("QEL_DIAG.txt");
    ASSERT_GE(log.size(), 2u);
    EXPECT_EQ(log[log.size() - 2], "ERROR: Model is divergent");
    long said = 0;
    for (const std::string& l : log)
        if (l.rfind(" The step's faces carried water its levels do not hold: the levels would move by ", 0) ==
            0)
            ++said;
    EXPECT_EQ(said, 1);
    EXPECT_EQ(count("QEL_DIAG.txt", "  Take a shorter step (HYDRO_TIMESTEP) or turn VARIABLE_TIMESTEP on"), 1);
    // the step it stopped at: the first, of an hour
    EXPECT_EQ(count("QEL_DIAG.txt", "  Step 1 of 3600 s, ending at 1 h"), 1);
}

// A bay of 300 m squares whose open side is a column of thin triangles,
// 50 x 300 m, under an M2 tide of 0.5 m at half-hour steps: the water that
// came in less the water that went out is the water stored, to 1e-5 of the
// exchange (it was off by 0.23 %).
TEST_F(StepWater, TidalMeshWithThinTrianglesOnItsOpenSideKeepsItsWater) {
    constexpr int nx = 6, ny = 6;  // squares
    std::vector<float> xs = {0.0f, 50.0f};
    for (int i = 1; i <= nx; ++i) xs.push_back(50.0f + 300.0f * static_cast<float>(i));
    const int cols = static_cast<int>(xs.size());
    const auto node = [&](int i, int j) { return 1 + i + j * cols; };
    std::ostringstream mesh;
    mesh << "MESH2D\n";
    for (int j = 0; j <= ny; ++j)
        for (int i = 0; i < cols; ++i)
            mesh << "ND " << node(i, j) << ' ' << xs[i] << ' ' << 300 * j << " 1.0\n";
    int e = 0;
    for (int j = 0; j < ny; ++j)
        for (int i = 0; i + 1 < cols; ++i) {
            const int a = node(i, j), b = node(i + 1, j), c = node(i + 1, j + 1), d = node(i, j + 1);
            if (i == 0) {
                mesh << "E3T " << ++e << ' ' << a << ' ' << b << ' ' << c << " 1\n";
                mesh << "E3T " << ++e << ' ' << a << ' ' << c << ' ' << d << " 1\n";
            } else {
                mesh << "E4Q " << ++e << ' ' << a << ' ' << b << ' ' << c << ' ' << d << " 1\n";
            }
        }
    mesh << "NS";
    for (int j = 0; j <= ny; ++j) mesh << ' ' << (j == ny ? -node(0, j) : node(0, j));
    mesh << '\n';
    write("bay.2dm", mesh.str());
    write("bay.qecards",
          "GRID_FILE bay.2dm\nHYDRO_TIMESTEP 1800 sec\nDURATION_RUN 12 hrs\n"
          "BOUNDARY_BEGIN\nNODESTRING bay.2dm 1\nHARMONIC_BEGIN\nHARMONIC 28.984104 0.5 0.0\nHARMONIC_END\n"
          "BOUNDARY_END\nEND_PARAMETERS\n");
    ASSERT_EQ(run("bay.qecards"), 0) << fs::path(dir_ / "stdout.txt");
    const std::vector<std::string> out = lines("stdout.txt");
    const double in = summary_value(out, "   In (open boundaries, precipitation):");
    const double gone = summary_value(out, "   Out (open boundaries, evaporation):");
    const double error = summary_value(out, "   Error (stored - in + out):");
    // A flood fills 1,850 x 1,800 m to about half a metre.
    EXPECT_GT(in, 1.0e6);
    EXPECT_LT(std::fabs(error), 1.0e-5 * std::max(in, gone));
}

}  // namespace
}  // namespace qel::runtest
