// Tidal flats that the flood wets all at once, with three time levels. The
// small inlet of scripts/make_inlet_2dm.py with the cards of examples/inlet
// and TEMPORAL_SCHEME THREE-LEVEL, ADVECTION_SCHEME HOAB: the flats along
// the back of the bay (their beds 0.2 m below the still water, two rows of
// squares) dry on each ebb, their cells keeping what their storage term
// leaves them, a little less than the drying depth. On the flood of
// 21.2 h the level beside them passes bed + 0.05 m across the whole flat
// at once. The run to 21 h writes a hot start; the run from it to 21.5 h
// goes through that flood and keeps its water: the water its hot start
// holds, counted as docs/numerics.md, "Three time levels", counts it,
// sum A ((1 + b) h - b h1) (b = w/2 = 0.5 after a step of HYDRO_TIMESTEP,
// w = 1 after a shorter one, the step and HYDRO_TIMESTEP being the second
// and fifteenth values of Restart/clock), gains what came in less what
// went out, to 1e-6 of the exchange. Before, the whole flat wet together, and a cell
// among cells as dry as itself lacked about 21 m^3 to reach its floor that
// no neighbour could give: the step failed at every length from 180 s down
// to 1.4 s (the lack is a volume, not a rate) and the run stopped, "Model
// is divergent".
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "h5_record.hpp"
#include "program_fixture.hpp"

namespace qel::runtest {
namespace {

class ThreeLevelFlats : public program_fixture {
protected:
    ThreeLevelFlats() : program_fixture("qel_three_flats_") {}

    // The water the cells of a hot start hold (each triangle 5,000 m^2).
    double held_water(const std::string& file) {
        const std::vector<float> h = restart_array(dir_ / file, "h"), h1 = restart_array(dir_ / file, "h1");
        const std::vector<float> iwet = restart_array(dir_ / file, "iwet");
        const std::vector<float> iwet1 = restart_array(dir_ / file, "iwet1");
        const std::vector<float> clock = restart_array(dir_ / file, "clock");
        constexpr std::size_t n = 1500;
        EXPECT_GE(h.size(), n);
        EXPECT_GE(h1.size(), n);
        EXPECT_GE(iwet.size(), n);
        EXPECT_GE(iwet1.size(), n);
        EXPECT_GE(clock.size(), 15u);
        if (h.size() < n || h1.size() < n || iwet.size() < n || iwet1.size() < n || clock.size() < 15) return 0.0;
        const bool three = clock[7] == 2.0f;
        // b = w/2 after a step of HYDRO_TIMESTEP, w after a shorter one (w = 1)
        const double form = clock[1] < clock[14] * (1.0 - 1.0e-9) ? 1.0 : 0.5;
        double w = 0.0;
        for (std::size_t k = 0; k < n; ++k) {
            const double b = three && iwet[k] == iwet1[k] ? form : 0.0;
            w += 5000.0 * ((1.0 + b) * h[k] - b * h1[k]);
        }
        return w;
    }
};

TEST_F(ThreeLevelFlats, AFlatTheFloodWetsAllAtOnceKeepsItsWater) {
    int code = 0;
    const std::string made = testfiles::make_inlet_mesh(dir_ / "inlet.2dm", code);
    ASSERT_EQ(code, 0) << made;
    const std::string three = "TEMPORAL_SCHEME THREE-LEVEL\nADVECTION_SCHEME HOAB\n";
    copy_example("inlet", "inlet.qecards",
                 {{"DURATION_RUN [^\n]*", "DURATION_RUN 21.0 hrs"},
                  {"END_PARAMETERS", three + "HOT_START_TIME 21\nHOT_START_FILE h21.h5\nEND_PARAMETERS"}});
    ASSERT_EQ(run("inlet.qecards", 120), 0) << (dir_ / "stdout.txt");
    fs::rename(dir_ / "QEL_DIAG.txt", dir_ / "to21_DIAG.txt");
    copy_example("inlet", "inlet.qecards",
                 {{"DURATION_RUN [^\n]*", "DURATION_RUN 21.5 hrs"},
                  {"END_PARAMETERS", three + "INITIAL_CONDITION_FILE h21.h5\nHOT_START_TIME 21.5\n"
                                             "HOT_START_FILE h215.h5\nEND_PARAMETERS"}});
    ASSERT_EQ(run("inlet.qecards", 60), 0) << (dir_ / "stdout.txt");

    const std::vector<std::string> out = lines("QEL_DIAG.txt");
    const double in = summary_value(out, "   In (open boundaries, precipitation):");
    const double gone = summary_value(out, "   Out (open boundaries, evaporation):");
    const double exchange = std::max(in, gone);
    ASSERT_GT(exchange, 5.0e5) << "m^3 through the inlet in half an hour of flood";
    EXPECT_NEAR(held_water("h215.h5") - held_water("h21.h5"), in - gone, 1.0e-6 * exchange) << "m^3";
}

}  // namespace
}  // namespace qel::runtest
