// Runs with sediment transport on go through the set-up and their time
// steps: one grain size, and three classes with their fractions.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>

#include "program_fixture.hpp"

namespace {

using qel::runtest::basin_cart;

class SedimentRun : public qel::runtest::program_fixture {
protected:
    SedimentRun() : program_fixture("qel_sedrun_") {}
    std::string text(const std::string& name) {
        std::ifstream in(dir_ / name);
        std::ostringstream s;
        s << in.rdbuf();
        return s.str();
    }
};

TEST_F(SedimentRun, SingleSizeAndGradedRunsStepWithoutError) {
    write("basin.cart", basin_cart());
    const std::string head = "GRID_FILE basin.cart\nHYDRO_TIMESTEP 60\nDURATION_RUN 0.1\nCALC_SEDIMENT_TRANSPORT ON\n";
    write("single.qecards", head + "SEDIMENT_GRAIN_SIZE 0.2\nEND_PARAMETERS\n");
    write("graded.qecards", head +
                                "SEDIMENT_SIZE_CLASS_DIAMETERS 3 0.1 0.2 0.4\n"
                                "SEDIMENT_SIZE_CLASS_FRACTIONS 3 0.25 0.5 0.25\n"
                                "END_PARAMETERS\n");
    for (const char* cards : {"single.qecards", "graded.qecards"}) {
        ASSERT_EQ(run(cards), 0) << cards << "\n" << text("stdout.txt");
        EXPECT_EQ(text("stdout.txt").find("ERROR"), std::string::npos) << cards;
    }
}

// Without any grain size the run stops at the set-up with status 1.
TEST_F(SedimentRun, NoGrainSizeStopsTheRun) {
    write("basin.cart", basin_cart());
    write("none.qecards",
          "GRID_FILE basin.cart\nHYDRO_TIMESTEP 60\nDURATION_RUN 0.1\nCALC_SEDIMENT_TRANSPORT ON\nEND_PARAMETERS\n");
    EXPECT_EQ(run("none.qecards"), 1);
    EXPECT_NE(text("stdout.txt").find("No grain size given for the sediment"), std::string::npos)
        << text("stdout.txt");
}

}  // namespace
