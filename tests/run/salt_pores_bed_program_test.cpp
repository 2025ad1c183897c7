// The salt a run keeps where the water is not the whole cell, run as a user
// runs it: in a rubble mound only the pores hold water, and where the bed
// moves a wet cell keeps its level, so that the bed's change gives or takes
// water (the water balance's `Bed change` line). A salinity that stays
// uniform then shows in the salt balance no error beyond the salt of the
// water balance's own error, and the bed's line of salt is the salinity
// times the water balance's bed line; a gradient through a mound keeps its
// salt to 1e-5 of the salt the water holds, and so does the salt of a mound
// that dries and wets in a closed basin, by its balance and by the fields
// the run writes.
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

// The figures of the end-of-run balances of the log.
// The last statistics line of the salinity on the console.
std::string last_salinity_stats(const std::vector<std::string>& out) {
    std::string stats;
    for (const std::string& x : out)
        if (x.rfind("   salavg=", 0) == 0) stats = x;
    return stats;
}

struct balances {
    double water_error = 0.0, water_bed = 0.0;
    double salt_in = 0.0, salt_out = 0.0, salt_bed = 0.0, salt_error = 0.0;
    bool bed = false;
};

class SaltPoresBed : public qel::runtest::program_fixture {
protected:
    SaltPoresBed() : program_fixture("qel_saltpores_") {}

    // A rectilinear channel, 12 x 3 cells, 2 m deep: the cells of x_sizes
    // along x (the first five a basin, the sixth the column of a structure,
    // the rest the sea), rows of 400, 50 and 400 m or three of 50 m.
    void write_channel(const std::vector<float>& x_sizes, bool wide_rows) {
        std::string t = "GRID_TYPE RECTILINEAR\nGRID_NUMBER_CELLS_X 12\nGRID_NUMBER_CELLS_Y 3\n"
                        "GRID_RESOLUTION_X_BEGIN\n";
        for (float d : x_sizes) t += std::to_string(d) + "\n";
        t += "GRID_RESOLUTION_X_END\nGRID_RESOLUTION_Y_BEGIN\n";
        t += wide_rows ? "400\n50\n400\n" : "50\n50\n50\n";
        t += "GRID_RESOLUTION_Y_END\nGRID_DEPTHS_BEGIN\n";
        for (int k = 0; k < 36; ++k) t += "2\n";
        t += "GRID_DEPTHS_END\nGRID_ACTIVITY_BEGIN\n";
        for (int k = 0; k < 36; ++k) t += "1\n";
        write("chan.cart", t + "GRID_ACTIVITY_END\n");
    }

    // The sea's string (the east column) with a salinity series of 0: the
    // sea brings in the start salinity.
    void write_sea() const {
        write_model_data((dir_ / "strings.h5").string(), {},
                         {prop_group{"Sea", {{"Sal_Times", {0.0f, 1000.0f}}, {"Salinity", {0.0f, 0.0f}}},
                                     {{"Cells", {12, 24, 36}}}}});
    }

    balances read_balances() const {
        const std::vector<std::string> l = lines("QEL_DIAG.txt");
        const auto has = [&](const std::string& label) {
            return std::any_of(l.begin(), l.end(), [&](const std::string& x) { return x.rfind(label, 0) == 0; });
        };
        balances b;
        b.bed = has("   Bed change (water it gave the cells):");
        if (b.bed) {
            b.water_bed = summary_value(l, "   Bed change (water it gave the cells):");
            b.water_error = summary_value(l, "   Error (stored - in + out - bed):");
        } else {
            b.water_error = summary_value(l, "   Error (stored - in + out):");
        }
        b.salt_in = summary_value(l, "   In (open boundaries):");
        b.salt_out = summary_value(l, "   Out (open boundaries):");
        // the salt balance follows the water balance in the log
        const auto salt = std::find(l.begin(), l.end(), " Salt balance of the run (ppt m^3):");
        EXPECT_NE(salt, l.end());
        const std::vector<std::string> s(salt, l.end());
        if (b.bed) {
            b.salt_bed = summary_value(s, "   Bed change (salt of its water):");
            b.salt_error = summary_value(s, "   Error (stored - in + out - bed):");
        } else {
            b.salt_error = summary_value(s, "   Error (stored - in + out):");
        }
        return b;
    }
};

const std::string tide =
    "BOUNDARY_BEGIN\nCELLSTRING strings.h5 Sea\nTIDAL_BEGIN\nCONSTITUENT M2 0.5 0\nEND\nBOUNDARY_END\n";
const std::string sand = "CALC_SEDIMENT_TRANSPORT ON\nSEDIMENT_GRAIN_SIZE 0.1\nTRANSPORT_FORMULA LUND-VARL\n"
                         "MORPH_ACCEL_FACTOR 10\n";
// A rubble mound of porosity 0.4 across the channel: the sixth column.
const std::string mound = "RUBBLE_MOUND 1 3 6 18 30 0.5 0.4 1\n";

struct uniform_case {
    const char* name;
    bool wide;          // the basin and sea of wide cells (a strong tidal current at the sixth column)
    std::string cards;  // the mound, the sand
};

class UniformSalt : public SaltPoresBed, public ::testing::WithParamInterface<uniform_case> {};

// Salinity 30 everywhere and a sea of 30 on an M2 tide: the salinity stays
// 30 in every wet cell, and the salt balance's error is 30 times the water
// balance's error, to 1e-6 of the salt exchanged. Where the bed moves, the
// salt of its water is 30 times the water balance's bed line. (The salt
// stored in a mound was counted over the whole cell and the water over its
// pores: 1 % of the exchange; the salt of the bed's water went unbooked.)
TEST_P(UniformSalt, ShowsNoSaltError) {
    const uniform_case& c = GetParam();
    if (c.wide)
        write_channel({400, 400, 400, 400, 400, 50, 200, 200, 200, 200, 200, 200}, true);
    else
        write_channel(std::vector<float>(12, 50.0f), false);
    write_sea();
    write("m.qecards", "GRID_FILE chan.cart\nHYDRO_TIMESTEP 300 sec\nDURATION_RUN 6 hrs\nDURATION_RAMP 1 hrs\n"
                       "CALC_SALINITY ON\nSALINITY_IC_CONSTANT 30\n" +
                           tide + c.cards + "END_PARAMETERS\n");
    ASSERT_EQ(run("m.qecards", 120), 0);
    const std::vector<std::string> out = lines("stdout.txt");
    // the last statistics line of the salinity: 30 in every wet cell
    const std::string stats = last_salinity_stats(out);
    ASSERT_FALSE(stats.empty());
    EXPECT_NE(stats.find("salavg=30.000"), std::string::npos) << stats;
    EXPECT_NE(stats.find(")=30.000, salmin("), std::string::npos) << stats;
    EXPECT_EQ(stats.substr(stats.size() - 7), "=30.000") << stats;

    const balances b = read_balances();
    const double exchange = std::max(b.salt_in, b.salt_out);
    EXPECT_GT(exchange, 1.0e6);
    EXPECT_NEAR(b.salt_error, 30.0 * b.water_error, 1.0e-6 * exchange)
        << "water error " << b.water_error << " m^3";
    if (c.cards.find("SEDIMENT") != std::string::npos) {
        ASSERT_TRUE(b.bed) << "the bed did not move";
        EXPECT_NE(b.water_bed, 0.0);
        EXPECT_NEAR(b.salt_bed, 30.0 * b.water_bed, 1.0e-6 * std::fabs(30.0 * b.water_bed));
    }
    EXPECT_EQ(count("stdout.txt", "WARNING: The run's salt balance is off by more than 0.1 % of the salt exchanged"),
              0);
}

INSTANTIATE_TEST_SUITE_P(Cases, UniformSalt,
                         ::testing::Values(uniform_case{"ThroughAMound", false, mound},
                                           uniform_case{"ThroughAMovingBed", true, sand},
                                           uniform_case{"ThroughAMoundOnAMovingBed", true, mound + sand}),
                         [](const auto& info) { return std::string(info.param.name); });

// A closed basin of 12 x 3 cells of 50 m whose salt is all in the mound
// across it (30 ppt there, 0 elsewhere), a wind of 30 m/s from the west
// blowing in the odd hours, calm in the even ones, for 12 h: the salt leaves
// the mound, and the salt the water holds (the pores' water in the mound)
// stays what it was to 1e-5. The stall rule of the outer iterations is off,
// so that the flow's steps keep their water. (The mound's salt counted over
// the whole cell made 8e-4 of it.)
TEST_F(SaltPoresBed, GradientThroughAMoundKeepsItsSalt) {
    write_channel(std::vector<float>(12, 50.0f), false);
    std::vector<float> s(36, 0.0f);
    for (int c : {6, 18, 30}) s[static_cast<std::size_t>(c - 1)] = 30.0f;
    write_model_data((dir_ / "sal.h5").string(), {{"Sal/S0", s}});
    std::string speed = "XYS 1 13 \"speed\"\n", dir = "XYS 2 13 \"dir\"\n";
    for (int h = 0; h <= 12; ++h) {
        speed += std::to_string(h) + (h % 2 == 0 ? " 30\n" : " 0\n");
        dir += std::to_string(h) + " 270\n";
    }
    write("speed.xys", speed);
    write("dir.xys", dir);
    write("m.qecards", "GRID_FILE chan.cart\nHYDRO_TIMESTEP 300 sec\nDURATION_RUN 12 hrs\nDURATION_RAMP 1 hrs\n"
                       "RESIDUAL_STALL_ITERATIONS 0\nCALC_SALINITY ON\nSALINITY_IC_DATASET sal.h5 Sal/S0\n"
                       "WIND_SPEED_CURVE speed.xys\nWIND_DIRECTION_CURVE dir.xys\n" +
                           mound + "END_PARAMETERS\n");
    ASSERT_EQ(run("m.qecards", 120), 0);
    const std::vector<std::string> out = lines("stdout.txt");
    // the salt has left the mound's cells
    const std::string stats = last_salinity_stats(out);
    ASSERT_FALSE(stats.empty());
    const double smax = std::stod(stats.substr(stats.find(")=") + 2, 6));
    EXPECT_LT(smax, 29.0) << stats;
    const double share = summary_value(out, "   No exchange; error share of the content (%):");
    EXPECT_LT(std::fabs(share), 1.0e-3) << "% of the salt the water holds";
    EXPECT_EQ(count("stdout.txt", "WARNING: The run's salt balance is off by more than 0.1 % of the salt its water holds"),
              0);
}

// A closed basin of 30 x 2 cells of 50 m, 1 m deep, with a mound of
// porosity 0.4 across it in the third column on a sill 0.12 m deep, all its
// salt in the mound's two cells (35 ppt, 0 elsewhere): a wind of 30 m/s,
// from the west and from the east by turns with calm hours between, sets
// the water down and up at the west end, so that the mound dries and wets
// again and again; 24 h of 30 s steps. Nothing comes in or goes out, so the
// basin keeps the salt it started with, 35 x 0.4 x 2500 m^2 x 0.12 m x 2 =
// 8,400 ppt m^3, and its water, 58 x 2500 m^2 x 1 m + 0.4 x 2500 m^2 x
// 0.12 m x 2 = 145,240 m^3.
//  - The salt balance's own error is below 1e-5 of that salt (-0.002 and
//    +0.002 ppt m^3 with two and three time levels): each step's salinity
//    came from an under-relaxed iteration whose last iterate lay short of
//    its solution on the side it came from in every cell, and the step made
//    salt with it (+1.03 and +1.49 ppt m^3, 1.2e-4 and 1.8e-4, of one sign
//    in every such run); the water balance's error is below 1e-6 of the
//    water (-0.008 and -0.064 m^3).
//  - The salt and the water the cells hold at the end, worked out from the
//    hot start's depth and salinity of every cell (wet or dry; n A h S in
//    the mound, A h S elsewhere), are what the basin started with, to 1e-5
//    and 1e-6 (two time levels: with three, the scheme keeps
//    t0 h S - t2 h1 S1 of the last two levels).
struct mound_drying_case {
    const char* name;
    const char* scheme;  // TEMPORAL_SCHEME
};

class MoundDriesAndWets : public SaltPoresBed, public ::testing::WithParamInterface<mound_drying_case> {};

TEST_P(MoundDriesAndWets, KeepsItsSaltAndWater) {
    constexpr int nx = 30, ny = 2;
    constexpr double area = 2500.0, n = 0.4, sill = 0.12, deep = 1.0, s0 = 35.0;
    const auto in_mound = [](int c) { return c == 3 || c == nx + 3; };
    std::string cart =
        "GRID_TYPE RECTILINEAR\nGRID_NUMBER_CELLS_X 30\nGRID_NUMBER_CELLS_Y 2\n"
        "GRID_RESOLUTION_X_BEGIN\n";
    for (int i = 0; i < nx; ++i) cart += "50\n";
    cart +=
        "GRID_RESOLUTION_X_END\nGRID_RESOLUTION_Y_BEGIN\n50\n50\nGRID_RESOLUTION_Y_END\nGRID_DEPTHS_BEGIN\n";
    for (int c = 1; c <= nx * ny; ++c) cart += in_mound(c) ? "0.12\n" : "1\n";
    cart += "GRID_DEPTHS_END\nGRID_ACTIVITY_BEGIN\n";
    for (int c = 1; c <= nx * ny; ++c) cart += "1\n";
    write("basin.cart", cart + "GRID_ACTIVITY_END\n");
    std::vector<float> s(nx * ny, 0.0f);
    for (int c = 1; c <= nx * ny; ++c)
        if (in_mound(c)) s[static_cast<std::size_t>(c - 1)] = static_cast<float>(s0);
    write_model_data((dir_ / "sal.h5").string(), {{"Sal/S0", s}});
    for (const auto& [name, text] : qel::runtest::turning_wind_curves()) write(name, text);
    write("m.qecards", std::string("GRID_FILE basin.cart\nHYDRO_TIMESTEP 30 sec\nTEMPORAL_SCHEME ") +
                           GetParam().scheme +
                           "\nDURATION_RUN 24 hrs\nDURATION_RAMP 1 hrs\n"
                           "CALC_SALINITY ON\nSALINITY_IC_DATASET sal.h5 Sal/S0\n"
                           "WIND_SPEED_CURVE speed.xys\nWIND_DIRECTION_CURVE dir.xys\n"
                           "RUBBLE_MOUND 1 2 3 33 0.5 0.4 1\n"
                           "TIME_LIST_1 1 0.0 24.0 0.25\nWSE_OUT_TIMES_LIST 1\nHOT_START_TIME 24\n"
                           "END_PARAMETERS\n");
    ASSERT_EQ(run("m.qecards", 300), 0);
    const double salt = s0 * n * area * sill * 2.0;                            // 8,400 ppt m^3
    const double water = (nx * ny - 2) * area * deep + n * area * sill * 2.0;  // 145,240 m^3

    // The mound dried and wetted again: its cells' written level is the
    // no-value -999 in some records of the quarter hours and a level in
    // others, changing over more than once.
    const qel::runtest::h5_records eta =
        qel::runtest::all_records(dir_ / "m_sol.h5", "Simulation/Water_Elevation");
    ASSERT_EQ(eta.t.size(), 97u);
    int dry = 0, changes = 0;
    for (std::size_t k = 0; k < eta.v.size(); ++k) {
        const bool d = eta.v[k][2] < -900.0f;
        dry += d ? 1 : 0;
        if (k > 0 && d != (eta.v[k - 1][2] < -900.0f)) ++changes;
    }
    EXPECT_GE(dry, 5);
    EXPECT_GE(changes, 6);

    // The balances' own errors.
    const std::vector<std::string> l = lines("QEL_DIAG.txt");
    const auto salt_at = std::find(l.begin(), l.end(), " Salt balance of the run (ppt m^3):");
    ASSERT_NE(salt_at, l.end());
    const double water_error = summary_value(l, "   Error (stored - in + out):");
    const double salt_error =
        summary_value(std::vector<std::string>(salt_at, l.end()), "   Error (stored - in + out):");
    EXPECT_LT(std::fabs(salt_error), 1.0e-5 * salt) << "ppt m^3";
    EXPECT_LT(std::fabs(water_error), 1.0e-6 * water) << "m^3";

    // What the cells hold at 24 h, from the hot start's arrays of every cell.
    if (std::string(GetParam().scheme) != "TWO-LEVEL") return;
    ASSERT_EQ(count("stdout.txt", "Writing Hotstart File at: 24.0 hrs"), 1);
    const std::vector<float> h = qel::runtest::restart_array(dir_ / "Hot_Start.h5", "h");
    const std::vector<float> sal = qel::runtest::restart_array(dir_ / "Hot_Start.h5", "sal");
    ASSERT_GE(h.size(), static_cast<std::size_t>(nx * ny));
    ASSERT_GE(sal.size(), static_cast<std::size_t>(nx * ny));
    double held_salt = 0.0, held_water = 0.0;
    for (int c = 1; c <= nx * ny; ++c) {
        const double a = in_mound(c) ? n * area : area;
        held_water += a * h[static_cast<std::size_t>(c - 1)];
        held_salt += a * h[static_cast<std::size_t>(c - 1)] * sal[static_cast<std::size_t>(c - 1)];
    }
    EXPECT_NEAR(held_salt, salt, 1.0e-5 * salt);
    EXPECT_NEAR(held_water, water, 1.0e-6 * water);
}

INSTANTIATE_TEST_SUITE_P(Schemes, MoundDriesAndWets,
                         ::testing::Values(mound_drying_case{"TwoLevels", "TWO-LEVEL"},
                                           mound_drying_case{"ThreeLevels", "THREE-LEVEL"}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
