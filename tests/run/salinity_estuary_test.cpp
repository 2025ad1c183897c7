// Salinity with open boundaries, run by the qel executable.
//
// On a mesh, boundaries given as model-data strings of element ids carry
// their salinity series: a channel fed by a river only fills with the
// river's salinity; a channel fed by a river of 5 ppt at one end and by sea
// water of 35 ppt at the other, both leaving through an opening in its side,
// settles to 5 ppt upstream of the opening on the river's side and 35 ppt on
// the sea's. A run restarted from its own hot start on a tidal channel with
// a river continues the salinity of the uninterrupted run bit for bit, the
// inflow at the sea boundary included.
#include <gtest/gtest.h>
#include <hdf5.h>

#include <algorithm>
#include <cmath>
#include <sstream>
#include <string>
#include <vector>

#include "control/fixed_format.hpp"
#include "h5_record.hpp"
#include "kolf/kolf_model.hpp"
#include "kolf/kolf_properties.hpp"
#include "program_fixture.hpp"

namespace {

namespace fs = std::filesystem;
using qel::runtest::restart_array;

// A channel of nx x ny square elements (quadrilaterals) of side d on a flat
// bed `depth` below the datum: element (i, j), from (1, 1) at the west end
// of the south side, is number i + (j - 1) nx.
std::string channel_2dm(int nx, int ny, float d, float depth) {
    std::ostringstream f;
    f << "MESH2D\n";
    const auto node = [nx](int i, int j) { return 1 + i + j * (nx + 1); };
    int e = 0;
    for (int j = 0; j < ny; ++j)
        for (int i = 0; i < nx; ++i)
            f << "E4Q " << ++e << ' ' << node(i, j) << ' ' << node(i + 1, j) << ' ' << node(i + 1, j + 1)
              << ' ' << node(i, j + 1) << " 1\n";
    for (int j = 0; j <= ny; ++j)
        for (int i = 0; i <= nx; ++i)
            f << "ND " << node(i, j) << ' ' << d * i << ' ' << d * j << ' ' << depth << '\n';
    return f.str();
}

// One string of a model-data boundary-ID file: its cells and salinity series.
struct string_group {
    std::string path;
    std::vector<int> cells;
    std::vector<float> times, salinity;
};

void write_strings(const fs::path& file, const std::vector<string_group>& groups) {
    int st = 0;
    qel::ko_initialize(st);
    hid_t f = -1;
    qel::ko_create_file(file.string(), 1, f, st);
    ASSERT_GE(st, 0);
    for (const string_group& s : groups) {
        hid_t g = -1;
        qel::ko_create_generic_group(f, s.path, g, st);
        ASSERT_GE(st, 0);
        ASSERT_GE(qel::koWritePropertyInt(g, "Cells", static_cast<int>(s.cells.size()), s.cells.data(), -1),
                  0);
        qel::ko_write_property_float(g, "Sal_Times", static_cast<int>(s.times.size()), s.times, -1, st);
        ASSERT_GE(st, 0);
        qel::ko_write_property_float(g, "Salinity", static_cast<int>(s.salinity.size()), s.salinity, -1, st);
        ASSERT_GE(st, 0);
        qel::ko_close_group(g, st);
    }
    qel::ko_close_file(f, st);
}

// The values of a dataset group ("Times" and "Values") at every stored time.
struct dataset_steps {
    std::vector<double> times;
    std::vector<std::vector<float>> values;
};

dataset_steps read_steps(const fs::path& file, const std::string& group) {
    dataset_steps out;
    hid_t f = H5Fopen(file.string().c_str(), H5F_ACC_RDONLY, H5P_DEFAULT);
    if (f < 0) return out;
    hid_t td = H5Dopen2(f, (group + "/Times").c_str(), H5P_DEFAULT);
    hid_t vd = H5Dopen2(f, (group + "/Values").c_str(), H5P_DEFAULT);
    if (td >= 0 && vd >= 0) {
        hid_t ts = H5Dget_space(td);
        hsize_t nt = 0;
        H5Sget_simple_extent_dims(ts, &nt, nullptr);
        H5Sclose(ts);
        out.times.resize(nt);
        H5Dread(td, H5T_NATIVE_DOUBLE, H5S_ALL, H5S_ALL, H5P_DEFAULT, out.times.data());
        hid_t vs = H5Dget_space(vd);
        hsize_t dims[2] = {0, 0};
        H5Sget_simple_extent_dims(vs, dims, nullptr);
        H5Sclose(vs);
        std::vector<float> all(dims[0] * dims[1]);
        H5Dread(vd, H5T_NATIVE_FLOAT, H5S_ALL, H5S_ALL, H5P_DEFAULT, all.data());
        for (hsize_t k = 0; k < dims[0]; ++k)
            out.values.emplace_back(all.begin() + static_cast<long>(k * dims[1]),
                                    all.begin() + static_cast<long>((k + 1) * dims[1]));
    }
    if (td >= 0) H5Dclose(td);
    if (vd >= 0) H5Dclose(vd);
    H5Fclose(f);
    return out;
}

class SalinityEstuary : public qel::runtest::program_fixture {
protected:
    SalinityEstuary() : program_fixture("qel_salest_") {}

    static std::string flux_block(const std::string& path, float q) {
        return "BOUNDARY_BEGIN\nCELLSTRING strings.h5 " + path +
               "\nFLUX_BEGIN\nFLUX_UNITS CUBIC_METERS_PER_SECOND_PER_BOUNDARY\nFLUX_VALUE " +
               std::to_string(q) + "\nEND\nBOUNDARY_END\n";
    }
    static std::string level_block(const std::string& path) {
        return "BOUNDARY_BEGIN\nCELLSTRING strings.h5 " + path +
               "\nWSE_BEGIN\nWSE_CONSTANT 0.0\nEND\nBOUNDARY_END\n";
    }
};

// A channel of 10 x 3 elements of 50 m, 1 m deep, holding fresh water at
// the start: a river of 30 m^3/s at 5 ppt enters through the west end and
// leaves through the east end held at level 0 (its series of 35 ppt acts
// only where water flows in). In 9 h the river renews the channel's 75,000
// m^3 thirteen times: every element then holds the river's 5 ppt.
TEST_F(SalinityEstuary, MeshChannelFedByARiverOnlyTakesTheRiversSalinity) {
    constexpr int nx = 10, ny = 3;
    write("chan.2dm", channel_2dm(nx, ny, 50.0f, 1.0f));
    write_strings(dir_ / "strings.h5", {{"River", {1, 11, 21}, {0.0f, 100.0f}, {5.0f, 5.0f}},
                                        {"Sea", {10, 20, 30}, {0.0f, 100.0f}, {35.0f, 35.0f}}});
    write("m.qecards",
          "GRID_FILE chan.2dm\nHYDRO_TIMESTEP 300 sec\nDURATION_RUN 9 hrs\nDURATION_RAMP 0.5 hrs\n"
          "CALC_SALINITY ON\nSALINITY_IC_CONSTANT 0\n" +
              flux_block("River", 30.0f) + level_block("Sea") +
              "HOT_START_TIME 9\nHOT_START_FILE end.h5\nEND_PARAMETERS\n");
    ASSERT_EQ(run("m.qecards"), 0) << (dir_ / "stdout.txt");
    EXPECT_EQ(count("QEL_DIAG.txt", "*** QEL-Flow run succesful ***"), 1);
    const std::vector<float> sal = restart_array(dir_ / "end.h5", "sal");
    ASSERT_GE(sal.size(), static_cast<std::size_t>(nx * ny));
    for (int c = 0; c < nx * ny; ++c)
        EXPECT_NEAR(sal[static_cast<std::size_t>(c)], 5.0f, 1.0e-3f) << "element " << c + 1;
}

// A channel of 15 x 3 elements of 50 m, 1 m deep: 10 m^3/s of river water at
// 5 ppt enters at the west end, 5 m^3/s of sea water at 35 ppt at the east
// end, and both leave through an opening in the north side over elements 7
// to 9, held at level 0. Upstream of the opening each side holds the
// salinity of its own inflow, and the field stands still.
TEST_F(SalinityEstuary, MeshChannelBetweenARiverOf5AndTheSeaOf35SettlesToTheFieldTheyGive) {
    constexpr int nx = 15, ny = 3;
    write("chan.2dm", channel_2dm(nx, ny, 50.0f, 1.0f));
    write_strings(dir_ / "strings.h5", {{"River", {1, 16, 31}, {0.0f}, {5.0f}},
                                        {"Sea", {15, 30, 45}, {0.0f}, {35.0f}},
                                        {"Opening", {37, 38, 39}, {0.0f}, {20.0f}}});
    write("m.qecards",
          "GRID_FILE chan.2dm\nHYDRO_TIMESTEP 300 sec\nDURATION_RUN 16 hrs\nDURATION_RAMP 0.5 hrs\n"
          "CALC_SALINITY ON\nSALINITY_IC_CONSTANT 0\n" +
              flux_block("River", 10.0f) + flux_block("Sea", 5.0f) + level_block("Opening") +
              "TIME_SERIES_1 2 12 16\nSALT_OUT_TIMES_LIST 1\n"
              "HOT_START_TIME 16\nHOT_START_FILE end.h5\nEND_PARAMETERS\n");
    ASSERT_EQ(run("m.qecards"), 0) << (dir_ / "stdout.txt");
    const std::vector<float> sal = restart_array(dir_ / "end.h5", "sal");
    ASSERT_GE(sal.size(), static_cast<std::size_t>(nx * ny));
    const auto at = [&](int i, int j) { return sal[static_cast<std::size_t>(i - 1 + (j - 1) * nx)]; };
    for (int j = 1; j <= ny; ++j) {
        for (int i = 1; i <= 4; ++i) EXPECT_NEAR(at(i, j), 5.0f, 1.0e-3f) << i << ", " << j;
        for (int i = 12; i <= nx; ++i) EXPECT_NEAR(at(i, j), 35.0f, 1.0e-3f) << i << ", " << j;
        for (int i = 1; i <= nx; ++i) {
            EXPECT_GE(at(i, j), 5.0f - 1.0e-3f) << i << ", " << j;
            EXPECT_LE(at(i, j), 35.0f + 1.0e-3f) << i << ", " << j;
        }
    }
    // The mesh's output (at its nodes) is the same at 12 h and at 16 h.
    const dataset_steps out = read_steps(dir_ / "m_sol.h5", "Simulation/Salinity");
    ASSERT_EQ(out.times.size(), 2u);
    ASSERT_EQ(out.values[0].size(), out.values[1].size());
    for (std::size_t k = 0; k < out.values[0].size(); ++k)
        EXPECT_NEAR(out.values[0][k], out.values[1][k], 1.0e-3f) << k;
}

// A tidal channel of 20 x 3 cells of 200 m, 3 m deep, 35 ppt at the start:
// a river of 20 m^3/s of fresh water (series -35) at its west end, an M2
// tide of 0.5 m at its east end (series 0: the sea's 35 ppt). By noon the
// river has freshened the mouth. A run from the hot start of noon writes
// the salinity of the whole run at every hour after it, to the last bit:
// its river still brings in fresh water, 35 ppt below the start salinity of
// the river's cells (not 35 ppt below what they hold at noon, which would
// be water of negative salinity).
TEST_F(SalinityEstuary, RestartContinuesTheSalinityOfTheUninterruptedRunBitForBit) {
    constexpr int nx = 20, ny = 3;
    write("chan.cart", qel::runtest::channel_cart(nx, ny, 200.0f, 3.0f));
    write_strings(dir_ / "strings.h5", {{"River", {1, 21, 41}, {0.0f, 100.0f}, {-35.0f, -35.0f}},
                                        {"Sea", {20, 40, 60}, {0.0f, 100.0f}, {0.0f, 0.0f}}});
    const auto cards = [](const std::string& more) {
        return "GRID_FILE chan.cart\nHYDRO_TIMESTEP 300 sec\nDURATION_RAMP 2 hrs\nCALC_SALINITY ON\n"
               "SALINITY_IC_CONSTANT 35\n" +
               flux_block("River", 20.0f) +
               "BOUNDARY_BEGIN\nCELLSTRING strings.h5 Sea\nTIDAL_BEGIN\nCONSTITUENT M2 0.5 "
               "0\nEND\nBOUNDARY_END\n"
               "TIME_LIST_1 1 0 24 1\nSALT_OUT_TIMES_LIST 1\nWSE_OUT_TIMES_LIST 1\n" +
               more + "END_PARAMETERS\n";
    };
    write("whole.qecards", cards("DURATION_RUN 24 hrs\nHOT_START_TIME 12\nHOT_START_FILE noon.h5\n"));
    ASSERT_EQ(run("whole.qecards"), 0) << (dir_ / "stdout.txt");
    write("second.qecards", cards("DURATION_RUN 24 hrs\nINITIAL_CONDITION_FILE noon.h5\n"));
    ASSERT_EQ(run("second.qecards"), 0) << (dir_ / "stdout.txt");
    EXPECT_EQ(count("QEL_DIAG.txt", "*** Hot Start Initialization Complete ***"), 1);
    for (const char* line :
         {"WARNING: The hot start file holds no start salinity of salinity boundaries: noon.h5"})
        EXPECT_FALSE(has_line("QEL_DIAG.txt", line));

    const dataset_steps whole = read_steps(dir_ / "whole_sol.h5", "Simulation/Salinity");
    const dataset_steps second = read_steps(dir_ / "second_sol.h5", "Simulation/Salinity");
    ASSERT_EQ(whole.times.size(), 25u);
    // The river's cells have freshened by noon: the boundary's start
    // salinity differs from the field there.
    const std::vector<float>& noon = whole.values[12];
    EXPECT_LT(noon[0], 34.0f);
    int compared = 0;
    for (std::size_t s = 0; s < second.times.size(); ++s) {
        if (second.times[s] <= 12.0 + 1.0e-6) continue;
        std::size_t w = 0;
        while (w < whole.times.size() && std::fabs(whole.times[w] - second.times[s]) > 1.0e-6) ++w;
        ASSERT_LT(w, whole.times.size()) << second.times[s];
        ASSERT_EQ(second.values[s].size(), whole.values[w].size());
        float worst = 0.0f;
        for (std::size_t k = 0; k < whole.values[w].size(); ++k)
            worst = std::max(worst, std::fabs(second.values[s][k] - whole.values[w][k]));
        EXPECT_EQ(second.values[s], whole.values[w])
            << "at " << second.times[s] << " h, largest difference " << worst;
        ++compared;
    }
    EXPECT_EQ(compared, 12);

    // A hot start without the boundaries' start salinity (written before
    // they were kept) is read as before, with a warning naming what changes.
    {
        hid_t f = H5Fopen((dir_ / "noon.h5").string().c_str(), H5F_ACC_RDWR, H5P_DEFAULT);
        ASSERT_GE(f, 0);
        for (const char* name : {"Restart/salbnd_1_sal0", "Restart/salbnd_2_sal0"})
            EXPECT_GE(H5Ldelete(f, name, H5P_DEFAULT), 0) << name;
        H5Fclose(f);
    }
    ASSERT_EQ(run("second.qecards"), 0) << (dir_ / "stdout.txt");
    const std::vector<std::string> log = lines("QEL_DIAG.txt");
    const long warned =
        find(log, "WARNING: The hot start file holds no start salinity of salinity boundaries: noon.h5");
    ASSERT_GE(warned, 0);
    EXPECT_EQ(log[static_cast<std::size_t>(warned + 1)], "  Salinity boundaries: 1, 2");
}

// A channel of 30 x 8 cells of 50 m over a sill (depth 2.5 - 2.4 sin(pi i /
// 29) in column i = 0 .. 29), 30 ppt at the start: a river of 5 m^3/s of
// fresh water (series -30, the start salinity less 30) at its west end, an
// M2 tide of 0.8 m at its east end (series 0). By 6 h the river has
// freshened its cells to a few ppt; a run continued from the hot start of
// 6 h with the running state removed takes their salinity then as the
// boundary's start salinity, so the series brings in 30 ppt less than that,
// and the river's cells held less than zero within half an hour. An inflow
// salinity is at least 0: no wet cell ever holds less, and the run says once
// for the river that it held one at 0 (the whole run, whose -30 over 30
// rounds a little below zero, says nothing).
TEST_F(SalinityEstuary, InflowSalinityBelowZeroIsHeldAtZeroAndSaidOnce) {
    constexpr int nx = 30, ny = 8;
    std::string cart = "GRID_NUMBER_CELLS_X 30\nGRID_NUMBER_CELLS_Y 8\nGRID_RESOLUTION_X_BEGIN\n";
    for (int k = 0; k < nx; ++k) cart += "50\n";
    cart += "GRID_RESOLUTION_X_END\nGRID_RESOLUTION_Y_BEGIN\n";
    for (int k = 0; k < ny; ++k) cart += "50\n";
    cart += "GRID_RESOLUTION_Y_END\nGRID_DEPTHS_BEGIN\n";
    for (int j = 0; j < ny; ++j)
        for (int i = 0; i < nx; ++i)
            cart += std::to_string(2.5 - 2.4 * std::sin(3.14159265358979 * i / 29.0)) + "\n";
    cart += "GRID_DEPTHS_END\nGRID_ACTIVITY_BEGIN\n";
    for (int k = 0; k < nx * ny; ++k) cart += "1\n";
    write("chan.cart", cart + "GRID_ACTIVITY_END\n");
    std::vector<int> west, east;
    for (int j = 0; j < ny; ++j) {
        west.push_back(1 + j * nx);
        east.push_back(nx + j * nx);
    }
    write_strings(dir_ / "strings.h5", {{"River", west, {0.0f, 100.0f}, {-30.0f, -30.0f}},
                                        {"Sea", east, {0.0f, 100.0f}, {0.0f, 0.0f}}});
    const auto cards = [](const std::string& more) {
        return "GRID_FILE chan.cart\nHYDRO_TIMESTEP 60 sec\nDURATION_RAMP 0.5 hrs\nCALC_SALINITY ON\n"
               "SALINITY_IC_CONSTANT 30\n" +
               flux_block("River", 5.0f) +
               "BOUNDARY_BEGIN\nCELLSTRING strings.h5 Sea\nTIDAL_BEGIN\nCONSTITUENT M2 0.8 0\nEND\n"
               "BOUNDARY_END\nTIME_LIST_1 1 0 6.5 0.1\nSALT_OUT_TIMES_LIST 1\n" +
               more + "END_PARAMETERS\n";
    };
    write("first.qecards", cards("DURATION_RUN 6 hrs\nHOT_START_TIME 6\nHOT_START_FILE hs.h5\n"));
    ASSERT_EQ(run("first.qecards"), 0) << (dir_ / "stdout.txt");
    EXPECT_EQ(
        count("QEL_DIAG.txt", "WARNING: Inflow salinity below zero held at 0 ppt: strings.h5, path River"),
        0);
    // The river's first cell at 6 h: the start salinity of the continued run.
    const std::vector<float> held = restart_array(dir_ / "hs.h5", "sal");
    ASSERT_GE(held.size(), static_cast<std::size_t>(nx * ny));
    const float s0 = held[0];
    ASSERT_LT(s0, 10.0f);
    {
        hid_t f = H5Fopen((dir_ / "hs.h5").string().c_str(), H5F_ACC_RDWR, H5P_DEFAULT);
        ASSERT_GE(f, 0);
        EXPECT_GE(H5Ldelete(f, "Restart", H5P_DEFAULT), 0);
        H5Fclose(f);
    }
    write("second.qecards", cards("DURATION_RUN 6.5 hrs\nINITIAL_CONDITION_FILE hs.h5\n"));
    ASSERT_EQ(run("second.qecards"), 0) << (dir_ / "stdout.txt");

    const dataset_steps out = read_steps(dir_ / "second_sol.h5", "Simulation/Salinity");
    ASSERT_EQ(out.times.size(), 6u);
    for (std::size_t s = 0; s < out.times.size(); ++s) {
        ASSERT_EQ(out.values[s].size(), static_cast<std::size_t>(nx * ny));
        // (-999: a dry cell over the sill)
        for (std::size_t c = 0; c < out.values[s].size(); ++c)
            if (out.values[s][c] != -999.0f) {
                EXPECT_GE(out.values[s][c], 0.0f) << "cell " << c + 1 << " at " << out.times[s] << " h";
            }
    }
    // The river's cells have freshened further, towards fresh water.
    EXPECT_LT(out.values.back()[0], s0);

    const std::vector<std::string> log = lines("QEL_DIAG.txt");
    const std::string first = "WARNING: Inflow salinity below zero held at 0 ppt: strings.h5, path River";
    EXPECT_EQ(count("QEL_DIAG.txt", first), 1);
    const long at = find(log, first);
    ASSERT_GE(at, 0);
    ASSERT_LT(static_cast<std::size_t>(at + 3), log.size());
    const auto line = [&](long k) { return log[static_cast<std::size_t>(at + k)]; };
    EXPECT_EQ(line(1),
              "  Salinity of flux boundary 1, cell 1 at " + qel::number_text(6.0f + 1.0f / 60.0f) + " hrs:");
    EXPECT_EQ(line(2), "  series -30 + start salinity " + qel::number_text(s0) + " = " +
                           qel::number_text(-30.0f + s0) + " ppt");
    EXPECT_EQ(line(3), "  Later inflow salinities below zero at this boundary are held at 0 without a word");
}

// A dataset on a mesh holds one value per node: one of a value per element
// (30 on the 10 x 3 channel, which has 44 nodes) ends the run naming the
// count of nodes it wanted.
TEST_F(SalinityEstuary, MeshDatasetOfAValuePerElementIsRefusedNamingTheNodeCount) {
    write("chan.2dm", channel_2dm(10, 3, 100.0f, 1.0f));
    int st = 0;
    qel::ko_initialize(st);
    hid_t f = -1, g = -1;
    qel::ko_create_file((dir_ / "rough.h5").string(), 1, f, st);
    ASSERT_GE(st, 0);
    qel::ko_create_scalar_dataset(f, "Friction/Mannings_n", "none", "Hours", -1, g, st);
    ASSERT_GE(st, 0);
    qel::ko_write_scalar_timestep(g, 0.0, 30, std::vector<float>(30, 0.025f), st);
    ASSERT_GE(st, 0);
    qel::ko_close_group(g, st);
    qel::ko_close_file(f, st);
    write("m.qecards",
          "GRID_FILE chan.2dm\nHYDRO_TIMESTEP 300 sec\nDURATION_RUN 1 hrs\n"
          "MANNINGS_N_DATASET rough.h5 Friction/Mannings_n\nEND_PARAMETERS\n");
    ASSERT_EQ(run("m.qecards"), 1);
    const std::vector<std::string> log = lines("QEL_DIAG.txt");
    const long at = find(log, "  Values in the dataset: 30");
    ASSERT_GE(at, 0);
    EXPECT_EQ(log[static_cast<std::size_t>(at + 1)], "  Nodes of the mesh: 44");
}

}  // namespace
