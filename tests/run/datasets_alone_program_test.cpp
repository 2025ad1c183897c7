// A run started from a hot-start file's datasets alone (its group "Restart"
// deleted, as a file of an older run or of another program holds them): a
// closed basin of 10 x 4 cells of 50 m whose two western columns lie 1 m
// above the still water, under rain of 0.1 m/h. The dry cells hold the rain
// that fell on them, which no dataset carries (their Water_Elevation is
// -999, their Water_Pressure follows the wet cells' level): the set-up says
// which cells those are, how much water it gives them, and what else it
// makes again, and the run then lacks exactly the water they held beyond it.
// Where the datasets hold the level (the wet cells) the run starts from it.
#include <gtest/gtest.h>
#include <hdf5.h>

#include <ostream>
#include <sstream>
#include <string>
#include <vector>

#include "h5_record.hpp"
#include "program_fixture.hpp"

namespace {

namespace fs = std::filesystem;
using qel::runtest::record;
using qel::runtest::restart_array;

constexpr int nx = 10, ny = 4;
constexpr double side = 50.0, area = side * side, hmin = 0.05;

// Bed depth of column i (1 west): 1 m above the still water in the two
// western columns, then 0.5 m deeper per column.
double depth(int i) {
    return i <= 2 ? -1.0 : 0.5 * (i - 2);
}

void drop_running_state(const fs::path& file) {
    const hid_t f = H5Fopen(file.string().c_str(), H5F_ACC_RDWR, H5P_DEFAULT);
    ASSERT_GE(f, 0) << file;
    EXPECT_GE(H5Ldelete(f, "Restart", H5P_DEFAULT), 0);
    H5Fclose(f);
}

// The water of the active cells, sum A h, from the running state of a hot
// start (dry cells included).
double stored_water(const fs::path& file) {
    const std::vector<float> h = restart_array(file, "h");
    EXPECT_GE(h.size(), static_cast<std::size_t>(nx * ny)) << file;
    double v = 0.0;
    for (std::size_t i = 0; i < static_cast<std::size_t>(nx * ny) && i < h.size(); ++i) v += area * h[i];
    return v;
}

class DatasetsAlone : public qel::runtest::program_fixture {
protected:
    DatasetsAlone() : program_fixture("qel_ds_alone_") {}
    void SetUp() override {
        program_fixture::SetUp();
        write("beach.cart", qel::runtest::beach_cart(nx, ny, side, side, depth));
    }
    static std::string cards(const std::string& more) {
        return "GRID_FILE beach.cart\nHYDRO_TIMESTEP 60 sec\nDURATION_RUN 2 hrs\nRAIN_VALUE 0.1 m/hr\n"
               "TIME_LIST_1 1 0.0 2.0 0.5\nWSE_OUT_TIMES_LIST 1\n" +
               more + "END_PARAMETERS\n";
    }
    // The whole run writes its state at 1 h (hs.h5) and at its end
    // (whole_end.h5); ds.h5 is hs.h5 without its running state.
    void write_files(const std::string& more) {
        write("whole.qecards", cards(more + "HOT_START_INTERVAL 1\nHOT_START_FILE whole_end.h5\n"));
        ASSERT_EQ(run("whole.qecards"), 0) << (dir_ / "stdout.txt");
        write("first.qecards", cards(more + "HOT_START_TIME 1\nHOT_START_FILE hs.h5\n"));
        ASSERT_EQ(run("first.qecards"), 0) << (dir_ / "stdout.txt");
        fs::copy_file(dir_ / "hs.h5", dir_ / "ds.h5");
        drop_running_state(dir_ / "ds.h5");
    }
};

struct alone_case {
    const char* name;
    std::string more;                  // cards of every run
    std::vector<std::string> rebuilt;  // what the warning names besides the dry cells' water
};

void PrintTo(const alone_case& c, std::ostream* os) {
    *os << c.name;
}

class DatasetsAloneKinds : public DatasetsAlone, public ::testing::WithParamInterface<alone_case> {};

TEST_P(DatasetsAloneKinds, SetUpSaysTheDryCellsWaterAndWhatItMakesAgain) {
    const alone_case& c = GetParam();
    write_files(c.more);
    write("second.qecards",
          cards(c.more + "INITIAL_CONDITION_FILE ds.h5\nHOT_START_TIME 2\nHOT_START_FILE second_end.h5\n"));
    ASSERT_EQ(run("second.qecards"), 0) << (dir_ / "stdout.txt");

    // the dry cells of the file, by its levels: the two western columns
    const std::vector<float> eta = record(dir_ / "hs.h5", "Datasets/Water_Elevation", 1.0);
    ASSERT_EQ(eta.size(), static_cast<std::size_t>(nx * ny));
    int ndry = 0;
    for (int k = 0; k < nx * ny; ++k) {
        const bool dry = eta[static_cast<std::size_t>(k)] == -999.0f;
        EXPECT_EQ(dry, k % nx < 2) << "cell " << k + 1;
        ndry += dry ? 1 : 0;
    }
    ASSERT_EQ(ndry, 2 * ny);
    std::vector<std::string> want = {
        "WARNING: The run starts from the datasets of hot start file ds.h5 alone",
        "  The file holds no running state (group Restart)", "  It makes again what they do not hold:",
        // 8 cells of 2500 m^2 at the least depth of 0.05 m
        "  - the water of the 8 cells the datasets' levels leave dry (20000 m^2): the datasets hold none of "
        "it, they start with the least depth, 0.05 m, 1000 m^3 in all;",
        std::string("    water they held beyond it") +
            (c.more.find("CALC_SALINITY") != std::string::npos ? ", and its salt," : "") +
            " is not in the run (each 1 cm of it 200 m^3)"};
    want.insert(want.end(), c.rebuilt.begin(), c.rebuilt.end());
    want.push_back("  The run follows the run that wrote the file only approximately");
    const auto log = lines("QEL_DIAG.txt");
    const long at = find(log, want.front());
    ASSERT_GE(at, 0) << "no warning of a start from the datasets alone";
    for (std::size_t k = 0; k < want.size(); ++k)
        EXPECT_EQ(log[static_cast<std::size_t>(at) + k], want[k]) << k;

    // The first record stands at the file's level in every wet cell.
    const std::vector<float> first = record(dir_ / "second_sol.h5", "Simulation/Water_Elevation", 1.0);
    ASSERT_EQ(first.size(), eta.size());
    for (std::size_t k = 0; k < eta.size(); ++k)
        if (eta[k] != -999.0f) {
            EXPECT_EQ(first[k], eta[k]) << "cell " << k + 1;
        }

    // What the dry cells held beyond the least depth, sum A (h - hmin) over
    // them (the rain they took), is what the run lacks at its end: the
    // rain of the rest of the run is the same in both.
    const std::vector<float> h = restart_array(dir_ / "hs.h5", "h");
    ASSERT_GE(h.size(), eta.size());
    double held = 0.0;
    for (std::size_t k = 0; k < eta.size(); ++k)
        if (eta[k] == -999.0f) held += area * (h[k] - hmin);
    EXPECT_GT(held, 8 * area * 0.05);  // more than 5 cm of rain each
    const double lacks = stored_water(dir_ / "whole_end.h5") - stored_water(dir_ / "second_end.h5");
    EXPECT_NEAR(lacks, held, 1.0e-3 * held);
}

INSTANTIATE_TEST_SUITE_P(
    Runs, DatasetsAloneKinds,
    ::testing::Values(
        alone_case{"flow", "", {}}, alone_case{"salinity", "CALC_SALINITY ON\nSALINITY_IC_CONSTANT 30\n", {}},
        alone_case{"sediment",
                   "CALC_SEDIMENT_TRANSPORT ON\nSEDIMENT_GRAIN_SIZE 0.2\nTRANSPORT_FORMULA LUND-VARL\n",
                   {"  - the sediment's total-load correction factors, from the restored flow"}}),
    [](const auto& info) { return std::string(info.param.name); });

// A mesh holds its levels and velocities at the nodes: a start from its
// datasets alone averages them onto the cells and forms the faces' beds
// again, and says how much water the cells then hold and how much the
// averaging moves. A channel of 10 x 3 square elements of 50 m, 1 m deep,
// closed and at rest: its cells hold 30 x 2500 m^2 x 1 m, and averaging a
// flat level moves no water.
TEST_F(DatasetsAlone, MeshStartSaysTheWaterTheAveragingGivesAndTheFaceBeds) {
    std::ostringstream mesh;
    mesh << "MESH2D\n";
    const auto node = [](int i, int j) { return 1 + i + j * 11; };
    int e = 0;
    for (int j = 0; j < 3; ++j)
        for (int i = 0; i < 10; ++i)
            mesh << "E4Q " << ++e << ' ' << node(i, j) << ' ' << node(i + 1, j) << ' ' << node(i + 1, j + 1)
                 << ' ' << node(i, j + 1) << " 1\n";
    for (int j = 0; j <= 3; ++j)
        for (int i = 0; i <= 10; ++i) mesh << "ND " << node(i, j) << ' ' << 50 * i << ' ' << 50 * j << " 1\n";
    write("chan.2dm", mesh.str());
    const auto mesh_cards = [](const std::string& more) {
        return "GRID_FILE chan.2dm\nHYDRO_TIMESTEP 300 sec\nDURATION_RUN 1 hrs\n" + more + "END_PARAMETERS\n";
    };
    write("first.qecards", mesh_cards("HOT_START_TIME 0.5\nHOT_START_FILE hs.h5\n"));
    ASSERT_EQ(run("first.qecards"), 0) << (dir_ / "stdout.txt");
    fs::copy_file(dir_ / "hs.h5", dir_ / "ds.h5");
    drop_running_state(dir_ / "ds.h5");
    write("second.qecards", mesh_cards("INITIAL_CONDITION_FILE ds.h5\n"));
    ASSERT_EQ(run("second.qecards"), 0) << (dir_ / "stdout.txt");
    const std::vector<std::string> want = {
        "WARNING: The run starts from the datasets of hot start file ds.h5 alone",
        "  The file holds no running state (group Restart)",
        "  It makes again what they do not hold:",
        "  - the cells' levels and velocities, averaged from the file's values at the nodes: the cells hold "
        "75000 m^3 of water;",
        "    the averaging moves water: done once more it changes theirs by 0 m^3, about what it changed of "
        "the file's",
        "  - the faces' beds (Restart/zbk), formed again from the cells wet at the hot-start time",
        "  The run follows the run that wrote the file only approximately"};
    const auto log = lines("QEL_DIAG.txt");
    const long at = find(log, want.front());
    ASSERT_GE(at, 0) << "no warning of a start from the datasets alone";
    for (std::size_t k = 0; k < want.size(); ++k)
        EXPECT_EQ(log[static_cast<std::size_t>(at) + k], want[k]) << k;
}

// The whole file continues the run and says nothing of the datasets alone.
TEST_F(DatasetsAlone, WholeFileSaysNothingOfTheDatasetsAlone) {
    write_files("");
    write("second.qecards", cards("INITIAL_CONDITION_FILE hs.h5\n"));
    ASSERT_EQ(run("second.qecards"), 0) << (dir_ / "stdout.txt");
    EXPECT_EQ(
        count("QEL_DIAG.txt", "WARNING: The run starts from the datasets of hot start file hs.h5 alone"), 0);
    EXPECT_TRUE(has_line("QEL_DIAG.txt", "   Read the running state of the flow: hs.h5 (Restart)"));
}

}  // namespace
