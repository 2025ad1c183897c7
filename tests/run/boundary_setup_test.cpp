// The boundary cards read through the card loop of a whole flow set-up:
// values that depend on the start date and the grid angle follow them
// wherever their cards stand, and a faulty boundary block ends the run.
#include <gtest/gtest.h>

#include <iostream>
#include <memory>
#include <sstream>
#include <string>

#include "control/messages.hpp"
#include "model_setup.hpp"
#include "program_fixture.hpp"
#include "run/flow_setup.hpp"
#include "run/input_selection.hpp"
#include "run/model.hpp"
#include "steering/steering.hpp"

namespace {

using qel::runtest::basin_cart;

class BoundarySetupRun : public qel::runtest::program_fixture {
protected:
    BoundarySetupRun() : program_fixture("qel_bndsetup_") {}

    // Sets the model up from the card file in the test folder.
    std::unique_ptr<qel::model> setup(const std::string& card_file) {
        return qel::runtest::set_up_from_cards((dir_ / card_file).string());
    }
};

const char* const tidal_block =
    "BOUNDARY_BEGIN\n"
    "CELLSTRING west.bid 1\n"
    "TIDAL_BEGIN\n"
    "INCIDENT_ANGLE 0\n"
    "CONSTITUENT M2 0.5 10\n"
    "END\n"
    "BOUNDARY_END\n";

TEST_F(BoundarySetupRun, TidalFactorsAndIncidentAngleFollowTheStartYearAndGridAngleWhereverTheyStand) {
    write("basin.cart", basin_cart());
    write("west.bid", "1\n2\n1 5\n");
    const std::string tail = "HYDRO_TIMESTEP 60\nDURATION_RUN 0.1\nEND_PARAMETERS\n";
    write("before.qecards",
          std::string(tidal_block) +
              "GRID_FILE basin.cart\nGRID_ANGLE 270\nSTARTING_DATE_TIME 2020-03-01 00:00:00\n" + tail);
    write("after.qecards", "GRID_FILE basin.cart\nGRID_ANGLE 270\nSTARTING_DATE_TIME 2020-03-01 00:00:00\n" +
                               std::string(tidal_block) + tail);
    for (const char* file : {"before.qecards", "after.qecards"}) {
        const auto m = setup(file);
        ASSERT_EQ(bnd_count(m->bnd.tidestr), 1) << file;
        const qel::bnd_tide& r = m->bnd.tidestr(1);
        ASSERT_EQ(r.nconst, 1);
        EXPECT_FLOAT_EQ(r.tcfact(1), 1.005f) << file;                       // M2 in 2020
        EXPECT_NEAR(r.tceqarg(1), 227.483f * 0.017453292f, 4e-4f) << file;  // within 0.02 deg
        // Grid angle 360 - 270 = 90: a wave from the north runs along -x.
        EXPECT_NEAR(r.incang, 0.0f, 1e-6f) << file;
    }
}

TEST_F(BoundarySetupRun, NestedBoundaryWithoutParentEndsTheRunWithStatusOne) {
    write("basin.cart", basin_cart());
    write("west.bid", "1\n2\n1 5\n");
    write("basin.qecards",
          "GRID_FILE basin.cart\nHYDRO_TIMESTEP 60\nDURATION_RUN 0.1\n"
          "BOUNDARY_BEGIN\nCELLSTRING west.bid 1\nWSE_BEGIN\nWSE_NEST\nEND\nBOUNDARY_END\nEND_PARAMETERS\n");
    EXPECT_EQ(run("basin.qecards"), 1);
    EXPECT_TRUE(has_line("QEL_DIAG.txt", "ERROR: Nested boundary without a parent simulation"));
}

}  // namespace
