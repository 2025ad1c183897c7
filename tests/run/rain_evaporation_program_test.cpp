// Rain and evaporation reach the water the cells hold, and the balances
// book what they did. Rain on the cells of a weir across a basin (cells
// that store no water) reaches the basin; evaporation takes water only from
// cells that hold it, so a basin with a dry beach books the evaporation of
// its wet cells alone; water that evaporates leaves its salt behind.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "program_fixture.hpp"

namespace qel::runtest {
namespace {

class RainEvaporation : public program_fixture {
protected:
    RainEvaporation() : program_fixture("qel_rain_evaporation_") {}

    // The warnings a run printed.
    static int warnings(const std::vector<std::string>& out) {
        int n = 0;
        for (const std::string& l : out) n += l.rfind("WARNING:", 0) == 0 ? 1 : 0;
        return n;
    }
};

// The depth (m) that a rate of 1 m/h gives over `hours` of steps of `dt_s`
// seconds, each step taking the cosine ramp over `ramp_h` hours at its end:
// ramp(t) = 0.5 - 0.5 cos(pi min(t, T) / T).
double ramped_depth(double hours, double dt_s, double ramp_h) {
    const double pi = std::acos(-1.0);
    const int steps = static_cast<int>(std::lround(hours * 3600.0 / dt_s));
    double d = 0.0;
    for (int n = 1; n <= steps; ++n) {
        const double t = n * dt_s / 3600.0;
        d += (0.5 - 0.5 * std::cos(pi * std::fmin(t, ramp_h) / ramp_h)) * dt_s / 3600.0;
    }
    return d;
}

// The basin example (1 km x 500 m, 0.1 m/h of rain for 6 h) with a weir of
// ten cells across it, crest 1 m below still water: the weir's cells are
// dry (their water passes by the weir law) and pass the rain that falls on
// them to the basin on both sides. All the rain of the basin comes in, and
// the basin keeps it to 1e-5 of it.
TEST_F(RainEvaporation, WeirBasinKeepsTheRainOfItsWeirCells) {
    copy_example("basin", "basin.qecards",
                 {{"RAIN_VALUE 0.1 m/hr",
                   "RAIN_VALUE 0.1 m/hr\nWEIR_BEGIN\nNUMBER_WEIRS 1\nNUM_CELL_WEIRS 10\n"
                   "CELLS 12 32 52 72 92 112 132 152 172 192\n"
                   "DISTRIBUTION_COEFFICIENT 1 1 1 1 1 1 1 1 1 1\nORIENTATION 2\nTYPE 1\n"
                   "FLOW_COEFFICIENT 0.55 0.55\nCREST_ELEVATION -1\nMETH 1\nWEIR_END"}});
    ASSERT_EQ(run("basin.qecards", 120), 0) << (dir_ / "stdout.txt");
    const std::vector<std::string> out = lines("stdout.txt");
    const double in = summary_value(out, "   In (open boundaries, precipitation):");
    const double error = summary_value(out, "   Error (stored - in + out):");
    // the rain on the whole basin, weir cells included
    const double rain = 0.1 * 1000.0 * 500.0 * ramped_depth(6.0, 60.0, 1.2);
    EXPECT_NEAR(in, rain, 5.0e-4 * rain);
    EXPECT_LE(std::fabs(error), 1.0e-5 * in);
    EXPECT_EQ(warnings(out), 0);
}

// A closed basin of 10 x 4 cells of 50 m: three columns of beach 0.5 m above
// the water (dry), seven columns 2 m deep. Evaporation of 0.01 m/h for 3 h
// takes water from the 28 wet cells only: the evaporation line is the rate
// times the ramp times their area over the run, and the water balance
// closes. With salinity and 1 m/h the water evaporates down to the floor of
// every cell; the salt stays, so the content does not change, and the
// balances stay silent.
TEST_F(RainEvaporation, EvaporationTakesWaterFromWetCellsAndLeavesTheSalt) {
    write("b.cart", beach_cart(10, 4, 50.0f, 50.0f, [](int i) { return i <= 3 ? -0.5f : 2.0f; }));
    struct evap_case {
        const char* rate;
        bool salinity;
    };
    const evap_case cases[] = {{"0.01", false}, {"1", true}};
    for (const evap_case& c : cases) {
        write("b.qecards", std::string("GRID_FILE b.cart\nHYDRO_TIMESTEP 60 sec\nDURATION_RUN 3.0 hrs\n"
                                       "DURATION_RAMP 0.5 hrs\nEVAPORATION_VALUE ") +
                               c.rate + " m/hr\n" +
                               (c.salinity ? "CALC_SALINITY ON\nSALINITY_IC_CONSTANT 30\n" : "") +
                               "END_PARAMETERS\n");
        ASSERT_EQ(run("b.qecards", 120), 0) << c.rate << ' ' << (dir_ / "stdout.txt");
        const std::vector<std::string> out = lines("stdout.txt");
        const double gone = summary_value(out, "   Out (open boundaries, evaporation):");
        const double error = summary_value(out, "   Error (stored - in + out):");
        EXPECT_LE(std::fabs(error), 1.0e-5 * gone) << c.rate;
        EXPECT_EQ(warnings(out), 0) << c.rate;
        if (!c.salinity) {
            // 28 wet cells of 2500 m^2; nothing leaves the dry beach
            const double evap = 0.01 * 28.0 * 2500.0 * ramped_depth(3.0, 60.0, 0.5);
            EXPECT_NEAR(gone, evap, 5.0e-4 * evap);
            continue;
        }
        // every wet cell evaporates to its floor: 2 m less 0.05 m on 28 cells
        EXPECT_NEAR(gone, 1.95 * 28.0 * 2500.0, 1.0e-3 * gone);
        // the salt stays: 30 ppt in 2 m over the wet cells and in the floor
        // depth of 0.05 m over the beach
        const double content = 30.0 * (2.0 * 28.0 + 0.05 * 12.0) * 2500.0;
        const double stored = summary_value(out, "   Stored (change of content):");
        EXPECT_LE(std::fabs(stored), 1.0e-4 * content);
    }
}

}  // namespace
}  // namespace qel::runtest
