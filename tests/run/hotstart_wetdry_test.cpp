// A hot start on a mesh with wetting and drying: a bay of 240 triangles
// whose bed rises from 3 m below the still water level at its open west
// side to 1 m above it at its east end, driven by an M2 tide of 0.6 m, so
// that a tidal flat along the east half dries and floods. One run goes the
// whole way and writes a hot start on the way; a second starts from it. The
// second must continue the first: its water levels and velocities at the
// restart time and at the end equal those of the whole run at every node,
// for a hot start after the ramp and for one inside it. No node of the
// output shows water below its own bed.
#include <gtest/gtest.h>
#include <hdf5.h>

#include <cmath>
#include <sstream>
#include <string>
#include <vector>

#include "h5_record.hpp"
#include "program_fixture.hpp"

namespace {

namespace fs = std::filesystem;
using qel::runtest::record;

constexpr int nx = 20, ny = 6;
constexpr float side = 100.0f;

// Bed depth (positive down) at x: 3 m at x = 0 to -1 m at the east end.
float bed_depth(float x) {
    return 3.0f - 4.0f * x / (side * nx);
}

std::string bay_2dm() {
    return qel::runtest::split_square_mesh(
        nx, ny, side, [](float x, float) { return bed_depth(x); },
        qel::runtest::mesh_edge_string(nx, true, 0, ny));
}


struct restart_case {
    const char* name;
    float hs_time;  // h
    float end;      // h
};

class HotstartWetDry : public qel::runtest::program_fixture,
                       public ::testing::WithParamInterface<restart_case> {
protected:
    HotstartWetDry() : program_fixture("qel_hswd_") {}
    static std::string cards(const std::string& more, float end) {
        return "GRID_FILE bay.2dm\nHYDRO_TIMESTEP 120 sec\nDURATION_RUN " + std::to_string(end) +
               " hrs\nDURATION_RAMP 2 hrs\n"
               "BOUNDARY_BEGIN\nNODESTRING bay.2dm 1\nHARMONIC_BEGIN\nHARMONIC 28.984104 0.6 0.0\nEND\n"
               "BOUNDARY_END\nTIME_LIST_1 1 0.0 " +
               std::to_string(end) + " 0.5\nWSE_OUT_TIMES_LIST 1\nVEL_OUT_TIMES_LIST 1\n" + more +
               "END_PARAMETERS\n";
    }
};

TEST_P(HotstartWetDry, RunFromTheHotStartContinuesTheWholeRun) {
    const restart_case c = GetParam();
    write("bay.2dm", bay_2dm());
    write("whole.qecards",
          cards("HOT_START_TIME " + std::to_string(c.hs_time) + "\nHOT_START_FILE hs.h5\n", c.end));
    ASSERT_EQ(run("whole.qecards"), 0) << (dir_ / "stdout.txt");
    write("second.qecards", cards("INITIAL_CONDITION_FILE hs.h5\n", c.end));
    ASSERT_EQ(run("second.qecards"), 0) << (dir_ / "stdout.txt");

    const fs::path a = dir_ / "whole_sol.h5", b = dir_ / "second_sol.h5";
    const fs::path av = a, bv = b;
    int dry_seen = 0, wet_seen = 0;
    for (const float t : {c.hs_time, 0.5f * (c.hs_time + c.end), c.end}) {
        const auto eta_a = record(a, "Simulation/Water_Elevation", t);
        const auto eta_b = record(b, "Simulation/Water_Elevation", t);
        const auto uv_a = record(av, "Simulation/Current_Velocity", t);
        const auto uv_b = record(bv, "Simulation/Current_Velocity", t);
        ASSERT_EQ(eta_a.size(), static_cast<std::size_t>((nx + 1) * (ny + 1))) << t;
        ASSERT_EQ(eta_b.size(), eta_a.size()) << t;
        ASSERT_EQ(uv_a.size(), 2 * eta_a.size()) << t;
        ASSERT_EQ(uv_b.size(), uv_a.size()) << t;
        for (std::size_t k = 0; k < eta_a.size(); ++k) {
            EXPECT_NEAR(eta_b[k], eta_a[k], 1.0e-6f) << "node " << k + 1 << " at " << t << " h";
            (eta_a[k] < -900.0f ? dry_seen : wet_seen) += 1;
            // a node with water stands at or above its bed; a dry one has
            // no velocity either
            const float bed = -bed_depth(side * static_cast<float>(k % (nx + 1)));
            if (eta_a[k] > -900.0f)
                EXPECT_GE(eta_a[k], bed) << "node " << k + 1 << " at " << t << " h";
            else
                EXPECT_EQ(uv_a[2 * k], -999.0f) << "node " << k + 1 << " at " << t << " h";
        }
        for (std::size_t k = 0; k < uv_a.size(); ++k)
            EXPECT_NEAR(uv_b[k], uv_a[k], 1.0e-6f) << "value " << k + 1 << " at " << t << " h";
    }
    // the flat dries and the channel stays wet
    EXPECT_GT(dry_seen, 0);
    EXPECT_GT(wet_seen, 0);
}

// A hot-start file without the running state (as runs before it was kept
// wrote them) still starts a run, from its datasets alone.
TEST_F(HotstartWetDry, FileWithoutTheRunningStateStillStartsARun) {
    write("bay.2dm", bay_2dm());
    write("whole.qecards", cards("HOT_START_TIME 4\nHOT_START_FILE hs.h5\n", 6.0f));
    ASSERT_EQ(run("whole.qecards"), 0) << (dir_ / "stdout.txt");
    hid_t f = H5Fopen((dir_ / "hs.h5").string().c_str(), H5F_ACC_RDWR, H5P_DEFAULT);
    ASSERT_GE(f, 0);
    EXPECT_GE(H5Ldelete(f, "Restart", H5P_DEFAULT), 0);
    H5Fclose(f);
    write("second.qecards", cards("INITIAL_CONDITION_FILE hs.h5\n", 6.0f));
    ASSERT_EQ(run("second.qecards"), 0) << (dir_ / "stdout.txt");
    EXPECT_TRUE(has_line("QEL_DIAG.txt", "*** Hot Start Initialization Complete ***"));
    // the set-up says that the cells' levels and velocities come through the
    // nodes
    const auto log = lines("QEL_DIAG.txt");
    const long at = find(log, "WARNING: The run starts from the datasets of hot start file hs.h5 alone");
    ASSERT_GE(at, 0);
    EXPECT_EQ(log[static_cast<std::size_t>(at) + 1], "  The file holds no running state (group Restart)");
    // (with the water the cells then hold and what the averaging moves,
    // and the faces' beds formed again)
    const std::string levels =
        "  - the cells' levels and velocities, averaged from the file's values at the nodes: the cells hold ";
    long lv = -1;
    for (std::size_t k = static_cast<std::size_t>(at); k < log.size() && lv < 0; ++k)
        if (log[k].rfind(levels, 0) == 0) lv = static_cast<long>(k);
    ASSERT_GE(lv, 0);
    EXPECT_TRUE(log[static_cast<std::size_t>(lv)].ends_with(" m^3 of water;"));
    const std::string& moved = log[static_cast<std::size_t>(lv) + 1];
    EXPECT_TRUE(moved.starts_with("    the averaging moves water: done once more it changes theirs by "))
        << moved;
    EXPECT_TRUE(moved.ends_with(" m^3, about what it changed of the file's")) << moved;
    EXPECT_EQ(log[static_cast<std::size_t>(lv) + 2],
              "  - the faces' beds (Restart/zbk), formed again from the cells wet at the hot-start time");
    EXPECT_EQ(count("QEL_DIAG.txt", "WARNING: Part of the running state of hot start file hs.h5 is not read"),
              0);
    // the tide goes on: the levels at the end are those of the whole run
    // within what the passage through the nodes changes
    const auto eta_a = record(dir_ / "whole_sol.h5", "Simulation/Water_Elevation", 6.0);
    const auto eta_b = record(dir_ / "second_sol.h5", "Simulation/Water_Elevation", 6.0);
    ASSERT_EQ(eta_a.size(), static_cast<std::size_t>((nx + 1) * (ny + 1)));
    ASSERT_EQ(eta_b.size(), eta_a.size());
    for (std::size_t k = 0; k < eta_a.size(); ++k) {
        if (eta_a[k] > -900.0f && eta_b[k] > -900.0f) {
            EXPECT_NEAR(eta_b[k], eta_a[k], 0.02f) << k;
        }
    }
}

// The hot-start file's node values are formed as the global output forms
// them: the level at 4 h, with the flat dry, equals the solution file's at
// every node (-999 at a dry node), and with sediment on its depth equals the
// node depth the solution file holds.
TEST_F(HotstartWetDry, NodeLevelsAndDepthsAreThoseOfTheGlobalOutput) {
    write("bay.2dm", bay_2dm());
    write("whole.qecards", cards("HOT_START_TIME 4\nHOT_START_FILE hs.h5\nCALC_SEDIMENT_TRANSPORT ON\n"
                                 "SEDIMENT_GRAIN_SIZE 0.2\nMORPH_OUT_TIMES_LIST 1\n",
                                 4.0f));
    ASSERT_EQ(run("whole.qecards"), 0) << (dir_ / "stdout.txt");
    const auto hs_eta = record(dir_ / "hs.h5", "Datasets/Water_Elevation", 4.0);
    const auto out_eta = record(dir_ / "whole_sol.h5", "Simulation/Water_Elevation", 4.0);
    const std::size_t nodes = static_cast<std::size_t>((nx + 1) * (ny + 1));
    ASSERT_EQ(hs_eta.size(), nodes);
    ASSERT_EQ(out_eta.size(), nodes);
    int dry = 0;
    for (std::size_t k = 0; k < nodes; ++k) {
        EXPECT_EQ(hs_eta[k], out_eta[k]) << "node " << k + 1;
        // a node holds a level of the tide or the dry marker, nothing between
        EXPECT_TRUE(hs_eta[k] == -999.0f || std::fabs(hs_eta[k]) < 1.0f)
            << "node " << k + 1 << ": " << hs_eta[k];
        if (hs_eta[k] == -999.0f) ++dry;
    }
    EXPECT_GT(dry, 0);
    const auto hs_depth = record(dir_ / "hs.h5", "Datasets/Depth", 4.0);
    const auto out_depth = record(dir_ / "whole_sol.h5", "Simulation/Depth", 4.0);
    ASSERT_EQ(hs_depth.size(), nodes);
    ASSERT_EQ(out_depth.size(), nodes);
    for (std::size_t k = 0; k < nodes; ++k) {
        EXPECT_EQ(hs_depth[k], out_depth[k]) << "node " << k + 1;
        // the node's own bed, where the bed has not moved
        EXPECT_NEAR(hs_depth[k], bed_depth(side * static_cast<float>(k % (nx + 1))), 0.05f)
            << "node " << k + 1;
    }
}

INSTANTIATE_TEST_SUITE_P(Times, HotstartWetDry,
                         ::testing::Values(restart_case{"AfterTheRamp", 4.0f, 8.0f},
                                           restart_case{"InsideTheRamp", 1.0f, 4.0f}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
