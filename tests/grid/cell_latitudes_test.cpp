/*
 * Checks read_cell_lats, which fills the latitudes of the active cells from a model-data file. The
 * fixture builds a small grid with an inactive cell, points it at lats.h5 and moves the
 * diagnostics log into the test's own directory. write_lats must run before read, since it creates
 * the file that g_ names. One test follows the values from input cells to active cells; the other
 * swaps the file or the path in g_ and checks the fatal message.
 */
#include "grid/cell_latitudes.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "control/messages.hpp"
#include "grid_test_support.hpp"
#include "kolf/kolf_model.hpp"
#include "support/test_files.hpp"

namespace qel {
namespace {

namespace fs = std::filesystem;

class CellLatitudes : public ::testing::Test {
protected:
    void SetUp() override {
        dir_ = test::fresh_temp_dir("cell_lats");
        old_log_ = diag_file();
        diag_set_file((dir_ / "QEL_DIAG.txt").string());
        // 3 x 2 input grid; input cell 5 inactive: 5 active cells, 7 ghosts.
        g_ = testgrid::cart_grid({.widths = {10, 10, 10},
                                  .heights = {10, 10},
                                  .depth_of = test::input_depth,
                                  .inactive = {5},
                                  .geometry = false});
        g_.lat_file = (dir_ / "lats.h5").string();
        g_.lat_path = "Grid/Lats/Values";
    }
    void TearDown() override {
        // The old log comes back first, since the log in use lies in the directory that is removed
        // next.
        diag_set_file(old_log_);
        fs::remove_all(dir_);
    }

    // "Lats" in the group "Grid/Lats" of a new model-data file.
    void write_lats(const std::vector<float>& lats) {
        int st = 0;
        ko_initialize(st);
        hid_t f = -1, group = -1;
        ko_create_file(g_.lat_file, 1, f, st);
        // A failed ASSERT leaves only this helper, not the test that called it.
        ASSERT_GE(st, 0);
        ko_create_generic_group(f, "Grid/Lats", group, st);
        ASSERT_GE(st, 0);
        ko_write_property_float(group, "Lats", static_cast<int>(lats.size()), lats, -1, st);
        ASSERT_GE(st, 0);
        ko_close_file(f, st);
    }

    // Runs read_cell_lats on a field preset to -1; returns the console text.
    std::string read(vec1<float>& lat) {
        // The preset covers the ghost cells too, so an entry that the reader leaves alone can be
        // told from one it fills.
        lat.assign(static_cast<std::size_t>(g_.ncells_total), -1.0f);
        testing::internal::CaptureStdout();
        read_cell_lats(g_, lat);
        return testing::internal::GetCapturedStdout();
    }

    std::string log_text() const {
        std::ifstream in(dir_ / "QEL_DIAG.txt");
        std::stringstream s;
        s << in.rdbuf();
        return s.str();
    }

    fs::path dir_;
    std::string old_log_;
    grid_geom g_;
};

TEST_F(CellLatitudes, ActiveCellsTakeTheirInputCellsLatitudeAndTheFirstTakesTheSeconds) {
    // The 99 for input cell 1 must not turn up: active cell 1 gets 31, the value of input cell 2.
    // Input cell 5 is inactive, so its 34 is skipped and active cell 5 gets 35.
    write_lats({99.0f, 31.0f, 32.0f, 33.0f, 34.0f, 35.0f});
    vec1<float> lat;
    EXPECT_EQ(read(lat), "");
    // Input cells 1, 2, 3, 4, 6 are active cells 1 .. 5.
    const float want[] = {31.0f, 31.0f, 32.0f, 33.0f, 35.0f};
    for (int n = 1; n <= 5; ++n) EXPECT_EQ(lat(n), want[n - 1]) << n;
    for (int n = 6; n <= g_.ncells_total; ++n) EXPECT_EQ(lat(n), -1.0f) << n;
}

// Latitudes that cannot be read end the run naming the file, the path, the
// property read and why: zero latitudes would turn Coriolis off unseen.
TEST_F(CellLatitudes, UnreadableLatitudesEndTheRunNamingFilePathAndWhy) {
    write_lats({30.0f, 31.0f, 32.0f});  // fewer values than input cells
    struct row {
        std::string file, path, why;
    } rows[] = {
        {g_.lat_file, g_.lat_path, "  Values of \"Lats\": 3, cells in the grid: 6"},
        {g_.lat_file, "Grid/Other/Values", "  The group is not in the file"},
        {(dir_ / "missing.h5").string(), g_.lat_path, "  The file cannot be opened"},
        {g_.lat_file, "Values", "  The path names no group (it holds no \"/\")"},
    };
    for (const row& r : rows) {
        g_.lat_file = r.file;
        g_.lat_path = r.path;
        vec1<float> lat;
        const std::string t = testfiles::fatal_text([&] { read_cell_lats(g_, lat); });
        // Only the first line is compared whole; the path and the reason are looked for further
        // down.
        EXPECT_EQ(t.substr(0, t.find('\n')), "ERROR: Could not read cell latitudes (CELL_LATITUDES)")
            << r.path;
        EXPECT_NE(t.find("\n  Path: " + r.path + "\n"), std::string::npos) << t;
        EXPECT_NE(t.find("\n" + r.why), std::string::npos) << t;
    }
}

}  // namespace
}  // namespace qel
