// The salt of a tide over drying flats, run as a user runs it: a basin of
// 20 x 10 cells of 50 m whose bed rises from 5.65 m deep in the east to 1 m
// above the datum in the west, a 1 m M2 tide on the east column (ramped in
// over an hour), 30 s steps, 12 h; 35 ppt on the western half, 0 in the
// east, a boundary series of 0. The flats dry and wet, the front runs over
// them, and the tide carries some of the salt out. The salt the water
// holds at the start, 35 x 2500 m^2 x (0.05 + 0.40 + ... + 2.15 m) x 10
// rows = 6.74e6 ppt m^3, is the scale of each check.
//  - The salt balance's error is below 5e-7 of that salt with every scheme.
//    Before, each step made or lost salt where its single-precision rows
//    (the time term, the diagonal, HLPA's summed face corrections) were
//    rounded, where the refined salinity was rounded to the nearest float
//    cell by cell, on the side the iteration came from, and, with three
//    levels, where the flow's continuity left water the salinity's diagonal
//    did not hold (one sign where the flats drain): -9.4, +61 and -285 ppt m^3 with the
//    default scheme, HLPA and HLPA with three time levels (1.4e-6, 9.1e-6
//    and 4.2e-5; the last two warned).
//  - The water balance closes to 1e-6 of the water exchanged (2e-5 with
//    three levels).
//  - A run from the hot start at 6 h writes at 12 h the depths and
//    salinities of the whole run, bit for bit, and the salt those arrays
//    hold at 12 h (sum A h S) less that at 6 h is what its balance says
//    came in less what went out, to 5e-7 of the content (two levels).
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "h5_record.hpp"
#include "program_fixture.hpp"
#include "sediment/sed_fixtures.hpp"

namespace {

using qel::sedtest::prop_group;
using qel::sedtest::write_model_data;

constexpr int nx = 20, ny = 10;
constexpr double area = 2500.0;

// the bed of column i (from 1), positive down: 1 m above the datum in the
// west, 0.35 m deeper a column, 5.65 m deep in the east
double depth(int i) {
    return -1.0 + 0.35 * (i - 1);
}

struct flats_case {
    const char* name;
    const char* cards;  // the scheme's cards
    bool three;
};

class SaltFlats : public qel::runtest::program_fixture, public ::testing::WithParamInterface<flats_case> {
protected:
    SaltFlats() : program_fixture("qel_saltflats_") {}

    void write_inputs() {
        write("basin.cart", qel::runtest::beach_cart(nx, ny, 50, 50, [](int i) { return depth(i); }));
        std::vector<int> sea;
        for (int j = 1; j <= ny; ++j) sea.push_back(nx * j);
        write_model_data((dir_ / "strings.h5").string(), {},
                         {prop_group{"Sea", {{"Sal_Times", {0.0f, 1000.0f}}, {"Salinity", {0.0f, 0.0f}}}, {{"Cells", sea}}}});
        std::vector<float> s(nx * ny, 0.0f);
        for (int j = 1; j <= ny; ++j)
            for (int i = 1; i <= nx / 2; ++i) s[static_cast<std::size_t>((j - 1) * nx + i - 1)] = 35.0f;
        write_model_data((dir_ / "sal.h5").string(), {{"Sal/S0", s}});
    }

    static std::string cards(const std::string& more) {
        return std::string("GRID_FILE basin.cart\nHYDRO_TIMESTEP 30 sec\nDURATION_RAMP 1 hrs\n") +
               GetParam().cards +
               "CALC_SALINITY ON\nSALINITY_IC_DATASET sal.h5 Sal/S0\n"
               "BOUNDARY_BEGIN\nCELLSTRING strings.h5 Sea\nTIDAL_BEGIN\nCONSTITUENT M2 1.0 0\nEND\nBOUNDARY_END\n" +
               more + "END_PARAMETERS\n";
    }

    // The salt balance's rows of the log.
    struct salt_rows {
        double in = 0.0, out = 0.0, error = 0.0;
    };
    salt_rows salt_balance() const {
        const std::vector<std::string> l = lines("QEL_DIAG.txt");
        const auto at = std::find_if(l.begin(), l.end(),
                                     [](const std::string& x) { return x.rfind(" Salt balance of the run", 0) == 0; });
        EXPECT_NE(at, l.end());
        const std::vector<std::string> s(at, l.end());
        return {summary_value(s, "   In (open boundaries):"), summary_value(s, "   Out (open boundaries):"),
                summary_value(s, "   Error (stored - in + out):")};
    }

    // sum A h S over the cells of a hot start
    double held_salt(const std::string& file) const {
        const std::vector<float> h = qel::runtest::restart_array(dir_ / file, "h");
        const std::vector<float> s = qel::runtest::restart_array(dir_ / file, "sal");
        EXPECT_GE(h.size(), static_cast<std::size_t>(nx * ny));
        EXPECT_GE(s.size(), static_cast<std::size_t>(nx * ny));
        double sum = 0.0;
        for (std::size_t c = 0; c < static_cast<std::size_t>(nx * ny) && c < h.size() && c < s.size(); ++c)
            sum += area * static_cast<double>(h[c]) * s[c];
        return sum;
    }
};

TEST_P(SaltFlats, KeepTheirSaltToTheRoundingOfTheFields) {
    write_inputs();
    double content = 0.0;
    for (int i = 1; i <= nx / 2; ++i) content += 35.0 * area * ny * std::max(depth(i), 0.0);
    ASSERT_NEAR(content, 6.7375e6, 1.0);

    write("whole.qecards", cards("DURATION_RUN 12 hrs\nHOT_START_TIME 12\nHOT_START_FILE whole_hs.h5\n"));
    ASSERT_EQ(run("whole.qecards", 300), 0) << (dir_ / "stdout.txt");
    const salt_rows whole = salt_balance();
    EXPECT_LT(std::fabs(whole.error), 5.0e-7 * content) << "ppt m^3";
    EXPECT_GT(whole.in + whole.out, 0.0) << "no salt crossed the boundary";
    EXPECT_EQ(count("stdout.txt", "WARNING: The run's salt balance is off by more than 0.1 % of the salt exchanged"),
              0);
    const std::vector<std::string> log = lines("QEL_DIAG.txt");
    const double water_in = summary_value(log, "   In (open boundaries, precipitation):");
    const double water_out = summary_value(log, "   Out (open boundaries, evaporation):");
    const double water_error = summary_value(log, "   Error (stored - in + out):");
    EXPECT_GT(water_in, 1.0e5);
    // (the flow's own rounding: 1e-7 of the exchange with two levels, 1e-5 with three)
    EXPECT_LT(std::fabs(water_error), (GetParam().three ? 2.0e-5 : 1.0e-6) * std::max(water_in, water_out))
        << "m^3";

    // The same 12 h as two runs of 6 h, the second from the hot start of
    // the first: its arrays at 12 h are the whole run's.
    write("first.qecards", cards("DURATION_RUN 6 hrs\nHOT_START_TIME 6\nHOT_START_FILE six.h5\n"));
    ASSERT_EQ(run("first.qecards", 300), 0) << (dir_ / "stdout.txt");
    write("second.qecards", cards("DURATION_RUN 12 hrs\nINITIAL_CONDITION_FILE six.h5\nHOT_START_TIME 12\n"
                                  "HOT_START_FILE second_hs.h5\n"));
    ASSERT_EQ(run("second.qecards", 300), 0) << (dir_ / "stdout.txt");
    for (const char* name : {"h", "sal"}) {
        const std::vector<float> a = qel::runtest::restart_array(dir_ / "whole_hs.h5", name);
        const std::vector<float> b = qel::runtest::restart_array(dir_ / "second_hs.h5", name);
        ASSERT_FALSE(a.empty()) << name;
        EXPECT_TRUE(a == b) << name << " differs after the hot start";
    }
    const salt_rows second = salt_balance();
    EXPECT_LT(std::fabs(second.error), 5.0e-7 * content) << "ppt m^3 from 6 h";
    if (GetParam().three) return;  // the scheme keeps t0 h S - t2 h1 S1 of two levels
    const double change = held_salt("second_hs.h5") - held_salt("six.h5");
    EXPECT_NEAR(change, second.in - second.out, 5.0e-7 * content) << "ppt m^3 from 6 h to 12 h";
}

INSTANTIATE_TEST_SUITE_P(Schemes, SaltFlats,
                         ::testing::Values(flats_case{"Default", "", false},
                                           flats_case{"Hlpa", "ADVECTION_SCHEME HLPA\n", false},
                                           flats_case{"HlpaThreeLevels",
                                                      "ADVECTION_SCHEME HLPA\nTEMPORAL_SCHEME THREE-LEVEL\n", true}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
