/*
 * Writes small Cartesian grids with the model-data library, reads them back through read_grid_h5
 * and checks the result or the message that ends the run. One cart_input feeds two writers, so the
 * same grid exists as a model-data file and as an ASCII file, and the ASCII reader serves as the
 * reference for connectivity and geometry. The failure tests start from the same sample grid and
 * leave out, shorten or spoil one item. The fixture gives each test a fresh folder and holds back
 * console output while it runs.
 */
#include "grid/cartesian_h5_reader.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <limits>
#include <string>
#include <vector>

#include "grid/cartesian_reader.hpp"
#include "grid/geometry_cart.hpp"
#include "grid_test_support.hpp"
#include "kolf/kolf_files.hpp"
#include "kolf/kolf_model.hpp"
#include "kolf/kolf_properties.hpp"

namespace qel {
namespace {

namespace fs = std::filesystem;
using test::fatal_text;

// A Cartesian grid as the grid files hold it.
struct cart_input {
    // Cell sizes, not edge coordinates. The model-data writer turns them into edges, while the
    // ASCII writer puts them out as they are.
    std::vector<float> widths, heights;
    std::vector<int> types;     // one per input cell, i fastest
    std::vector<float> depths;  // one per input cell
};

// 4 columns of varying width by 3 rows of varying height, two cells inactive.
cart_input sample_grid() {
    cart_input c;
    c.widths = {10, 10, 20, 5};
    c.heights = {8, 16, 8};
    for (int k = 1; k <= 12; ++k) {
        // Cell 6 is column 2, row 2 and cell 12 is column 4, row 3, which leaves 10 active cells.
        c.types.push_back(k == 6 || k == 12 ? 0 : 1);
        // Steps of 0.25 are exact in binary and short in decimal, so the ASCII file gives back the
        // same floats and the depths can be compared without a tolerance.
        c.depths.push_back(2.0f + 0.25f * static_cast<float>(k));
    }
    return c;
}

// Turns sizes into far edges by a running sum, with the origin itself left out: 10, 10, 20, 5
// gives 10, 20, 40, 45.
std::vector<float> edges(const std::vector<float>& sizes) {
    std::vector<float> e;
    float s = 0.0f;
    for (float w : sizes) e.push_back(s += w);
    return e;
}

// What may be left out of a model-data grid file, to see the reader fail.
struct h5_options {
    // The defaults describe a complete file, so a test sets only the item it wants missing or
    // wrong.
    bool cell_types = true;
    bool depth_dataset = true;
    int extra_coords_i = 0;  // CoordsI values beyond the columns
};

// Used both by the writer and by h5_grid(), so that a grid is looked for where it was written
// unless a test changes the path.
const char* const depth_path = "Grid/Datasets/Depth";
const char* const types_path = "Grid/PROPERTIES/CellTypes";

// Writes the grid with the model's own model-data library: CoordsI and
// CoordsJ in the group "Grid", CellTypes in "Grid/PROPERTIES", the depths as
// the one time step of the scalar dataset "Grid/Datasets/Depth".
void write_h5_grid(const fs::path& file, const cart_input& c, const h5_options& o = {}) {
    // The ASSERT macros return from this function only, which is why it returns void. The calling
    // test goes on after a failed write and then fails on what it reads.
    int st = 0;
    ko_initialize(st);
    hid_t f = -1, grid = -1, props = -1, depth = -1;
    ko_create_file(file.string(), 1, f, st);
    ASSERT_GE(st, 0);
    ko_create_generic_group(f, "Grid", grid, st);
    ASSERT_GE(st, 0);
    std::vector<float> ci = edges(c.widths), cj = edges(c.heights);
    // Each extra edge lies 1 beyond the last, so the values still increase and the count is the
    // only thing that does not fit.
    for (int n = 0; n < o.extra_coords_i; ++n) ci.push_back(ci.back() + 1.0f);
    ko_write_property_float(grid, "CoordsI", static_cast<int>(ci.size()), ci, -1, st);
    ASSERT_GE(st, 0);
    ko_write_property_float(grid, "CoordsJ", static_cast<int>(cj.size()), cj, -1, st);
    ASSERT_GE(st, 0);
    if (o.cell_types) {
        ko_create_property_group(grid, props, st);
        ASSERT_GE(st, 0);
        // Unlike the ko_ calls around it, this one returns its status, so the result is tested
        // directly instead of st.
        ASSERT_GE(
            koWritePropertyInt(props, "CellTypes", static_cast<int>(c.types.size()), c.types.data(), -1), 0);
    }
    if (o.depth_dataset) {
        ko_create_scalar_dataset(f, depth_path, "m", "Hours", -1, depth, st);
        ASSERT_GE(st, 0);
        // The length comes from the vector itself, so a test that drops a depth really gets a
        // shorter dataset.
        ko_write_scalar_timestep(depth, 0.0, static_cast<int>(c.depths.size()), c.depths, st);
    }
    ko_close_file(f, st);
    ASSERT_GE(st, 0);
}

// Writes the same grid in the ASCII form, block by block: counts, sizes, depths, then activity in
// the order of the input cells. The default stream precision of six digits is enough for the
// sample values.
void write_cart_grid(const fs::path& file, const cart_input& c) {
    std::ofstream out(file);
    out << "GRID_TYPE RECTILINEAR\nGRID_NUMBER_CELLS_X " << c.widths.size() << "\nGRID_NUMBER_CELLS_Y "
        << c.heights.size() << "\nGRID_RESOLUTION_X_BEGIN\n";
    for (float w : c.widths) out << w << "\n";
    out << "GRID_RESOLUTION_X_END\nGRID_RESOLUTION_Y_BEGIN\n";
    for (float h : c.heights) out << h << "\n";
    out << "GRID_RESOLUTION_Y_END\nGRID_DEPTHS_BEGIN\n";
    for (float d : c.depths) out << d << "\n";
    out << "GRID_DEPTHS_END\nGRID_ACTIVITY_BEGIN\n";
    for (int t : c.types) out << t << "\n";
    out << "GRID_ACTIVITY_END\n";
}

class CartesianH5Reader : public ::testing::Test {
protected:
    void SetUp() override {
        dir_ = test::fresh_temp_dir("cart_h5");
        // GoogleTest allows one capture of stdout at a time, so each one begun here has to be
        // ended in TearDown.
        testing::internal::CaptureStdout();
    }
    void TearDown() override {
        // Ends the capture and drops the text.
        testing::internal::GetCapturedStdout();
        fs::remove_all(dir_);
    }
    // Only names the file and the two paths. Nothing is read, so a test can still change a path
    // before calling the reader.
    grid_geom h5_grid(const std::string& name) const {
        grid_geom g;
        g.grid_file = (dir_ / name).string();
        g.depth_dataset = depth_path;
        g.celltypes_path = types_path;
        return g;
    }
    fs::path dir_;
};

template <class T>
void expect_same(const vec1<T>& a, const vec1<T>& b, const char* what) {
    // Unequal sizes must stop the comparison here, or the loop would index past the end of b.
    ASSERT_EQ(a.size(), b.size()) << what;
    for (std::size_t i = 1; i <= a.size(); ++i) EXPECT_EQ(a(i), b(i)) << what << ' ' << i;
}

template <class T>
void expect_same(const mat1<T>& a, const mat1<T>& b, const char* what) {
    // Both extents are checked before the flat comparison: a 2 x 6 and a 3 x 4 array have the same
    // number of values but a different layout.
    ASSERT_EQ(a.size1(), b.size1()) << what;
    ASSERT_EQ(a.size2(), b.size2()) << what;
    for (std::size_t i = 0; i < a.size(); ++i) EXPECT_EQ(a.data()[i], b.data()[i]) << what << ' ' << i;
}

TEST_F(CartesianH5Reader, ModelDataGridReadsBackToTheGeometryOfTheSameAsciiGrid) {
    const cart_input c = sample_grid();
    write_h5_grid(dir_ / "grid.h5", c);
    write_cart_grid(dir_ / "grid.cart", c);

    grid_geom h = h5_grid("grid.h5");
    // The two readers work on separate grid objects, so nothing carries over from one to the
    // other.
    read_grid_h5(h);
    grid_geom a;
    a.grid_file = (dir_ / "grid.cart").string();
    read_grid_cart(a);

    EXPECT_EQ(h.ncells_i, 4);
    EXPECT_EQ(h.ncells_j, 3);
    EXPECT_EQ(h.ncells_full, 12);
    // 12 input cells less the two inactive ones.
    EXPECT_EQ(h.ncells, 10);
    EXPECT_EQ(h.ncells_total, a.ncells_total);
    EXPECT_EQ(h.nmaxfaces, 4);
    EXPECT_EQ(h.nmaxcells_axis, 2);
    // Input cell 5 (column 1, row 2): 10 m x 16 m, centre (5, 16).
    const int n5 = h.full2act(5);
    EXPECT_FLOAT_EQ(h.x(n5), 5.0f);
    EXPECT_FLOAT_EQ(h.y(n5), 16.0f);
    // Bed elevation is minus the depth: cell 5 has 2 + 0.25 * 5 = 3.25.
    EXPECT_FLOAT_EQ(h.zb(n5), -3.25f);

    // Run on both grids before the comparison, so that the geometry built from each is compared as
    // well as what was read.
    geometry_cart(h);
    geometry_cart(a);
    expect_same(h.full2act, a.full2act, "full2act");
    expect_same(h.cell_id, a.cell_id, "cell_id");
    expect_same(h.cell2cell, a.cell2cell, "cell2cell");
    expect_same(h.cell2cell_back, a.cell2cell_back, "cell2cell_back");
    expect_same(h.face_dir, a.face_dir, "face_dir");
    expect_same(h.x, a.x, "x");
    expect_same(h.y, a.y, "y");
    expect_same(h.cell_dx, a.cell_dx, "cell_dx");
    expect_same(h.cell_dy, a.cell_dy, "cell_dy");
    expect_same(h.zb, a.zb, "zb");
    expect_same(h.areap, a.areap, "areap");
    expect_same(h.ds, a.ds, "ds");
    expect_same(h.dn, a.dn, "dn");
    expect_same(h.rx, a.rx, "rx");
    expect_same(h.ry, a.ry, "ry");
    expect_same(h.faces_own, a.faces_own, "faces_own");
    // The arrays per input cell are needed only while the grid is built and must have been emptied
    // by the reader.
    EXPECT_TRUE(h.celltype_full.empty());
    EXPECT_TRUE(h.depth_full.empty());
}

TEST_F(CartesianH5Reader, UnreadableGridEndsTheRunNamingTheFileAndTheItem) {
    const cart_input c = sample_grid();
    h5_options no_types;
    no_types.cell_types = false;
    h5_options no_depths;
    no_depths.depth_dataset = false;
    write_h5_grid(dir_ / "no_types.h5", c, no_types);
    write_h5_grid(dir_ / "no_depths.h5", c, no_depths);
    write_h5_grid(dir_ / "good.h5", c);
    std::ofstream(dir_ / "text.h5") << "not a model-data file\n";
    cart_input decreasing = c;
    decreasing.widths[2] = -15.0f;  // CoordsI 10, 20, 5, 10
    write_h5_grid(dir_ / "decreasing.h5", decreasing);
    // Eleven depths for twelve cells.
    cart_input short_depths = c;
    short_depths.depths.pop_back();
    write_h5_grid(dir_ / "short_depths.h5", short_depths);

    // A file with the two paths to ask for in it. The members hide the constants of the same name
    // only inside the struct, so the table below still uses the constants.
    struct row {
        std::string file;
        std::string types_path;
        std::string depth_path;
        std::vector<std::string> lines;  // the message after the first line
    } rows[] = {
        {"missing.h5", types_path, depth_path, {"  Could not open the file"}},
        {"text.h5", types_path, depth_path, {"  Could not open the file"}},
        {"no_types.h5", types_path, depth_path, {"  Could not open group Grid/PROPERTIES/ (cell types)"}},
        {"no_depths.h5",
         types_path,
         depth_path,
         {"  Could not open group Grid/Datasets/Depth (depth dataset)"}},
        {"good.h5", "Grid/CellTypes", depth_path, {"  Could not read property CellTypes in Grid/"}},
        {"good.h5", "CellTypes", depth_path, {"  No group in the path of the cell types"}},
        {"good.h5", types_path, "Depth", {"  No group in the path of the grid coordinates"}},
        {"decreasing.h5",
         types_path,
         depth_path,
         {"  CoordsI must increase from the origin: value 3 is 5.0 after 20.0"}},
        {"short_depths.h5",
         types_path,
         depth_path,
         {"  Could not read the first time step of dataset Grid/Datasets/Depth"}},
    };
    for (const row& r : rows) {
        grid_geom g = h5_grid(r.file);
        // Replaces the paths set by h5_grid(). Several rows read the complete file good.h5 and
        // fail on the path alone.
        g.celltypes_path = r.types_path;
        g.depth_dataset = r.depth_path;
        const std::string text = fatal_text([&] { read_grid_h5(g); });
        // Depths of another count are another grid's: the check every dataset goes through.
        const std::string head =
            r.file == "short_depths.h5"
                ? "ERROR: Dataset does not match the grid\n   File: " + (dir_ / r.file).string()
                : "ERROR: Could not read grid file: " + (dir_ / r.file).string() + "\n" + r.lines[0] +
                      "\n  Model-data library status: ";
        // Compares up to the status label and not the number after it, which comes from the
        // library.
        EXPECT_EQ(text.substr(0, head.size()), head) << r.file << ' ' << r.types_path;
    }
}

// A depth that is not a number would run for many steps before the flow
// diverges: an active cell's is refused where it is read, an inactive
// cell's is never used.
TEST_F(CartesianH5Reader, NonFiniteDepthOfAnActiveCellEndsTheRunNamingTheCell) {
    cart_input c = sample_grid();
    // The vector counts from 0 and the cells from 1, so depths[5] is cell 6.
    c.depths[5] = std::numeric_limits<float>::quiet_NaN();  // cell 6, inactive
    write_h5_grid(dir_ / "ok.h5", c);
    grid_geom ok = h5_grid("ok.h5");
    // fatal_text gives "no error" when the call returns without ending the run.
    EXPECT_EQ(fatal_text([&] { read_grid_h5(ok); }), "no error");

    // Cell 7 is 4 + 3, hence column 3 of row 2, and it is active. Cell 6 keeps its NaN, yet the
    // message must name cell 7.
    c.depths[6] = std::numeric_limits<float>::infinity();  // cell 7: column 3, row 2
    write_h5_grid(dir_ / "grid.h5", c);
    grid_geom g = h5_grid("grid.h5");
    EXPECT_EQ(fatal_text([&] { read_grid_h5(g); }),
              "ERROR: Invalid depth in grid file: " + (dir_ / "grid.h5").string() +
                  "\n  Cell 7 (column 3, row 2): inf\n  Depths of active cells must be finite numbers");

    // A depth beyond any sea or land is refused; the no-data value -999 is read.
    c.depths[6] = -999.0f;
    write_h5_grid(dir_ / "nodata.h5", c);
    grid_geom n = h5_grid("nodata.h5");
    EXPECT_EQ(fatal_text([&] { read_grid_h5(n); }), "no error");
    // Still a finite float, just under the largest one, so it passes the test for finite numbers
    // and is stopped by the 100000 m limit.
    c.depths[6] = 3.4e38f;
    write_h5_grid(dir_ / "deep.h5", c);
    grid_geom d = h5_grid("deep.h5");
    EXPECT_EQ(fatal_text([&] { read_grid_h5(d); }),
              "ERROR: Invalid depth in grid file: " + (dir_ / "deep.h5").string() +
                  "\n  Cell 7 (column 3, row 2): " + std::to_string(3.4e38f) +
                  "\n  Depths of active cells must lie within 100000 m of the datum");
}

TEST_F(CartesianH5Reader, CellCountOtherThanColumnsTimesRowsIsNotUnderstood) {
    h5_options extra;
    // 5 * 3 = 15 cells, where the file holds 12 cell types.
    extra.extra_coords_i = 1;  // 5 columns, 3 rows, 12 cell types
    write_h5_grid(dir_ / "grid.h5", sample_grid(), extra);
    grid_geom g = h5_grid("grid.h5");
    EXPECT_EQ(fatal_text([&] { read_grid_h5(g); }),
              "ERROR: Grid structure is not understood by this code\n  Grid file: " +
                  (dir_ / "grid.h5").string() + "\n  CellTypes: 12, CoordsI: 5, CoordsJ: 3");
}

TEST_F(CartesianH5Reader, FileIsClosedAfterAFailedRead) {
    h5_options no_depths;
    no_depths.depth_dataset = false;
    // The file itself opens normally and the read fails on the missing dataset, so the reader has
    // to close it on its error path.
    write_h5_grid(dir_ / "grid.h5", sample_grid(), no_depths);
    grid_geom g = h5_grid("grid.h5");
    EXPECT_NE(fatal_text([&] { read_grid_h5(g); }), "no error");
    // Nothing of the file is left open: it can be replaced at once.
    write_h5_grid(dir_ / "grid.h5", sample_grid());
    // Reading the replacement shows that the new file is complete and that the failed read left
    // nothing behind that disturbs a later one.
    grid_geom again = h5_grid("grid.h5");
    read_grid_h5(again);
    EXPECT_EQ(again.ncells, 10);
}

}  // namespace
}  // namespace qel
