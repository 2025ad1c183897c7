// The h5py examples of docs/CARDS.md write files that the qel program reads
// as the reference says. The dataset of "Model-data datasets", run as
// written on the 20 x 10 grid it is for, gives each half its own Manning's
// n; the grid of "Model-data grid file", read with the cards printed below
// it, is a grid of 200 active cells whose latitudes give the summary's
// average latitude.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "cards_examples.hpp"
#include "kolf/kolf_model.hpp"
#include "support/test_command.hpp"
#include "support/test_grids.hpp"

namespace {

namespace fs = std::filesystem;

using qel::doctest::project_root;

using qel::doctest::code_after;

// Each example runs in a scratch folder of its own: the h5py code as
// write.py with /usr/bin/python3, then the program on run.qecards.
class DatasetExample : public ::testing::Test {
protected:
    void SetUp() override {
        dir_ = fs::temp_directory_path() /
               (std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()) + "_" +
                std::to_string(::getpid()));
        fs::remove_all(dir_);
        fs::create_directories(dir_);
    }
    void TearDown() override { fs::remove_all(dir_); }

    // Runs the example `code`, then the program on `cards`; the lines of the
    // run's log, none when a step failed. A quiet run warns of nothing.
    std::vector<std::string> run_example(const std::string& code, const std::string& cards,
                                         bool quiet = true) {
        std::ofstream(dir_ / "write.py") << code;
        std::ofstream(dir_ / "run.qecards") << cards;
        int code_py = 0;
        const std::string out = qel::testfiles::run_command(
            "cd '" + dir_.string() + "' && /usr/bin/python3 write.py 2>&1", code_py);
        EXPECT_EQ(code_py, 0) << out;
        const std::string cmd = "cd '" + dir_.string() + "' && '" + std::string(QEL_EXE) +
                                "' run.qecards </dev/null >stdout.txt 2>&1";
        const int st = std::system(cmd.c_str());
        EXPECT_TRUE(WIFEXITED(st) && WEXITSTATUS(st) == 0) << (dir_ / "stdout.txt");
        if (code_py != 0 || !WIFEXITED(st) || WEXITSTATUS(st) != 0) return {};
        std::ifstream log(dir_ / "QEL_DIAG.txt");
        std::vector<std::string> lines;
        for (std::string l; std::getline(log, l);) lines.push_back(l);
        if (quiet) {
            for (const auto& l : lines) EXPECT_FALSE(l.starts_with("WARNING")) << l;
        }
        return lines;
    }

    fs::path dir_;
};

TEST_F(DatasetExample, TheH5pyExampleWritesADatasetTheRunReads) {
    const std::string code = code_after("### Model-data datasets");
    ASSERT_NE(code.find("h5py"), std::string::npos);
    // A 20 x 10 grid of 100 m cells, 2 m deep, fed at its west end.
    std::ostringstream cart;
    cart << "GRID_NUMBER_CELLS_X 20\nGRID_NUMBER_CELLS_Y 10\nGRID_RESOLUTION_X_BEGIN\n";
    for (int i = 0; i < 20; ++i) cart << "100\n";
    cart << "GRID_RESOLUTION_X_END\nGRID_RESOLUTION_Y_BEGIN\n";
    for (int j = 0; j < 10; ++j) cart << "100\n";
    cart << "GRID_RESOLUTION_Y_END\nGRID_DEPTHS_BEGIN\n";
    for (int k = 0; k < 200; ++k) cart << "2\n";
    cart << "GRID_DEPTHS_END\nGRID_ACTIVITY_BEGIN\n";
    for (int k = 0; k < 200; ++k) cart << "1\n";
    cart << "GRID_ACTIVITY_END\n";
    std::ofstream(dir_ / "grid.cart") << cart.str();
    const auto lines =
        run_example(code,
                    "GRID_FILE grid.cart\nHYDRO_TIMESTEP 60 sec\nDURATION_RUN 0.1 hrs\n"
                    "MANNINGS_N_DATASET rough.h5 Friction/Mannings_n\nTIME_LIST_1 1 0.1 0.1 1\n"
                    "STRESS_OUT_TIMES_LIST 1\nEND_PARAMETERS\n");
    ASSERT_FALSE(lines.empty());
    EXPECT_NE(std::find(lines.begin(), lines.end(), "    Mannings N File:            rough.h5"), lines.end());

    hid_t f = -1, g = -1;
    int s = 0;
    std::vector<float> n(200, 0.0f);
    qel::ko_open_file((dir_ / "run_sol.h5").string(), qel::readonly, f, s);
    ASSERT_GE(s, 0);
    qel::ko_open_group(f, "Simulation/Mannings_Coefficient", g, s);
    qel::ko_read_scalar_vals_step(g, 1, 200, n, s);
    EXPECT_GE(s, 0);
    qel::ko_close_group(g, s);
    qel::ko_close_file(f, s);
    for (int k = 0; k < 200; ++k)
        EXPECT_FLOAT_EQ(n[static_cast<std::size_t>(k)], k % 20 < 10 ? 0.025f : 0.04f) << k;
}

TEST_F(DatasetExample, TheH5pyGridExampleIsTheGridItsCardsRead) {
    const std::string code = code_after("### Model-data grid file", 1);
    const std::string cards = code_after("### Model-data grid file", 2);
    ASSERT_NE(code.find("h5py"), std::string::npos);
    ASSERT_TRUE(cards.starts_with("GRID_FILE grid.h5\n")) << cards;
    const auto lines =
        run_example(code, cards + "HYDRO_TIMESTEP 60 sec\nDURATION_RUN 0.1 hrs\nEND_PARAMETERS\n");
    ASSERT_FALSE(lines.empty());
    for (const char* want :
         {"  Active cells:                    200", "  Average Latitude:             40.80 deg"})
        EXPECT_NE(std::find(lines.begin(), lines.end(), want), lines.end()) << want;
}

// Beside the cell latitudes, an average latitude is replaced by their mean
// and the longitudes are not used: each is named.
TEST_F(DatasetExample, TheCellLatitudesReplaceTheAverageLatitudeAndTheLongitudesAreNotUsed) {
    const std::string code = code_after("### Model-data grid file", 1);
    std::string cards = code_after("### Model-data grid file", 2);
    const std::size_t lats = cards.find("CELL_LATITUDES");
    ASSERT_NE(lats, std::string::npos) << cards;
    const std::size_t eol = cards.find('\n', lats);
    std::string lons = cards.substr(lats, eol - lats);
    lons.replace(0, 14, "CELL_LONGITUDES");
    cards += "AVERAGE_LATITUDE 30\n" + lons + "\n";
    const auto lines = run_example(
        code, cards + "HYDRO_TIMESTEP 60 sec\nDURATION_RUN 0.1 hrs\nEND_PARAMETERS\n", /*quiet=*/false);
    ASSERT_FALSE(lines.empty());
    for (const char* want :
         {"WARNING: AVERAGE_LATITUDE 30 deg is replaced by the mean of the cell latitudes (CELL_LATITUDES)",
          "  Using 40.8 deg for the Coriolis parameter", "WARNING: CELL_LONGITUDES is read and not used",
          "  Nothing of the run depends on the longitude", "  Average Latitude:             40.80 deg"})
        EXPECT_NE(std::find(lines.begin(), lines.end(), want), lines.end()) << want;
}

// The strings of "model-data boundary-ID file", with the cards printed below
// them, on the channel mesh they are written for: the river's water fills
// the channel, every node at 5 ppt after twelve hours.
TEST_F(DatasetExample, TheH5pyBoundaryStringsOfAMeshCarryTheirSalinity) {
    const std::string heading = "### `.h5`: model-data boundary-ID file";
    const std::string code = code_after(heading, 1);
    const std::string cards = code_after(heading, 2);
    ASSERT_NE(code.find("h5py"), std::string::npos);
    ASSERT_TRUE(cards.starts_with("GRID_FILE chan.2dm\n")) << cards;
    // 10 x 3 square elements of 50 m, 1 m deep, numbered row by row.
    std::ostringstream mesh;
    mesh << "MESH2D\n";
    const auto node = [](int i, int j) { return 1 + i + j * 11; };
    for (int j = 0, e = 0; j < 3; ++j)
        for (int i = 0; i < 10; ++i)
            mesh << "E4Q " << ++e << ' ' << node(i, j) << ' ' << node(i + 1, j) << ' ' << node(i + 1, j + 1)
                 << ' ' << node(i, j + 1) << " 1\n";
    for (int j = 0; j <= 3; ++j)
        for (int i = 0; i <= 10; ++i)
            mesh << "ND " << node(i, j) << ' ' << 50 * i << ' ' << 50 * j << " 1.0\n";
    std::ofstream(dir_ / "chan.2dm") << mesh.str();
    const auto lines =
        run_example(code, cards +
                              "HYDRO_TIMESTEP 300 sec\nDURATION_RUN 12 hrs\nDURATION_RAMP 0.5 hrs\n"
                              "TIME_LIST_1 1 12 12 1\nSALT_OUT_TIMES_LIST 1\nEND_PARAMETERS\n");
    ASSERT_FALSE(lines.empty());
    hid_t f = -1, g = -1;
    int s = 0;
    std::vector<float> sal(44, 0.0f);
    qel::ko_open_file((dir_ / "run_sol.h5").string(), qel::readonly, f, s);
    ASSERT_GE(s, 0);
    qel::ko_open_group(f, "Simulation/Salinity", g, s);
    qel::ko_read_scalar_vals_step(g, 1, 44, sal, s);
    EXPECT_GE(s, 0);
    qel::ko_close_group(g, s);
    qel::ko_close_file(f, s);
    for (int k = 0; k < 44; ++k)
        EXPECT_NEAR(sal[static_cast<std::size_t>(k)], 5.0f, 1.0e-3f) << "node " << k + 1;
}

}  // namespace

namespace {

// The sediment blocks of the reference, as they stand, in a basin: three
// classes, finest first, whose fractions the bed layer gives (it stopped
// with "Number of sediment classes is defined incorrectly" when the example
// defined one class and gave three fractions); the graded bed is brought to
// five layers, as the text above the example says.
TEST_F(DatasetExample, TheSedimentBlocksRunAsThreeClassesOfOneBedLayer) {
    const std::string blocks = code_after("### Sediment blocks", 1);
    ASSERT_TRUE(blocks.starts_with("SEDIMENT_SIZE_CLASS_BEGIN\n")) << blocks;
    std::ofstream(dir_ / "basin.cart") << qel::testgrid::basin_cart_text();
    const auto lines = run_example("pass\n", "GRID_FILE basin.cart\nHYDRO_TIMESTEP 60\nDURATION_RUN 0.1 hrs\n"
                                             "CALC_SEDIMENT_TRANSPORT ON\n" +
                                                 blocks + "END_PARAMETERS\n",
                                   false);
    ASSERT_FALSE(lines.empty());
    const auto has = [&](const std::string& start) {
        return std::any_of(lines.begin(), lines.end(), [&](const std::string& l) { return l.starts_with(start); });
    };
    EXPECT_TRUE(has("WARNING: Graded sediment takes at least 5 bed layers: the run uses 5, not the 1 of the cards"));
    for (const auto& l : lines) EXPECT_FALSE(l.starts_with("ERROR")) << l;
}

}  // namespace
