/*
 * Checks the readers that bring one step of a scalar or vector dataset from a model-data file onto
 * the active cells of a grid. The fixture writes one HDF5 file with datasets of fitting and
 * unfitting sizes before each of its tests, and the tests read it back through a small Cartesian
 * grid or a mesh of two triangles. The values are chosen so that a result shows which input cell,
 * step and component it came from. Failures come in two forms that the tests keep apart: a
 * negative status handed back to the caller, or a fatal message compared word for word. Result
 * arrays are filled with a mark first where a test must show that a reader left them alone.
 */
#include "io/kolf_dataset_readers.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "grid/cartesian_reader.hpp"
#include "io_test_support.hpp"
#include "kolf/kolf_model.hpp"
#include "support/test_grids.hpp"

namespace qel {
namespace {

using iotest::fatal_text;
using iotest::logged_lines;
using iotest::temp_dir;

// A 4 x 3 Cartesian grid whose input cells 6 and 11 are inactive: 10 active cells.
grid_geom cart_4x3() {
    return testgrid::cart_grid({.nx = 4, .ny = 3, .dy = 5.0f, .inactive = {6, 11}, .geometry = false});
}

// A square split into two triangles: nodes 1 (0,0), 2 (1,0), 3 (0,1), 4 (1,1);
// cell 1 has the nodes 1, 2, 4 and cell 2 the nodes 1, 4, 3.
grid_geom two_triangles() {
    testgrid::tri_mesh_spec layout;
    // Without jitter the nodes stay on the corners listed above.
    layout.jitter = 0.0f;
    return testgrid::tri_mesh_grid(1, 1, 1.0f, layout);
}

// One dataset to write: its path, kind and steps.
struct dataset_fixture {
    // Several levels may be given, as in "Datasets/Depth"; property arrays go through the separate
    // props argument of write_datasets.
    std::string path;
    bool vector = false;
    std::vector<double> times;
    // Runs parallel to times: steps[t] belongs to times[t], so there must be at least as many
    // entries here as there.
    std::vector<std::vector<float>> steps;  // values (x y pairs for a vector) of each step
    double reftime = -1.0;                  // written when not negative
};

// Writes the datasets with the model's own model-data library.
void write_datasets(const std::string& file, const std::vector<dataset_fixture>& sets,
                    const std::vector<std::pair<std::string, std::vector<float>>>& props = {}) {
    // The function returns void because the ASSERT macros need it; a failed one leaves this
    // function only, not the test that called it.
    int st = 0;
    ko_initialize(st);
    hid_t f = -1;
    ko_create_file(file, 1, f, st);
    ASSERT_GE(st, 0);
    for (const auto& s : sets) {
        hid_t g = -1;
        if (s.vector)
            ko_create_vector_dataset(f, s.path, "m/s", "Hours", -1, g, st);
        else
            ko_create_scalar_dataset(f, s.path, "m", "Hours", -1, g, st);
        ASSERT_GE(st, 0);
        // The loop runs over times, so a step without a time is not written.
        for (std::size_t t = 0; t < s.times.size(); ++t) {
            const auto& v = s.steps[t];
            // The library is given the number of vectors, not of floats: pairs(12) holds 24 floats
            // and is written as 12 values of 2 components.
            if (s.vector)
                ko_write_vector_timestep(g, s.times[t], static_cast<int>(v.size() / 2), 2, v, st);
            else
                ko_write_scalar_timestep(g, s.times[t], static_cast<int>(v.size()), v, st);
            ASSERT_GE(st, 0);
        }
        // A dataset left at the default -1 gets no reference time at all, which the test of the
        // missing reference time depends on; 0 would be written.
        if (s.reftime >= 0.0) {
            ko_write_reftime(g, s.reftime, st);
            ASSERT_GE(st, 0);
        }
        ko_close_group(g, st);
    }
    // The "Series" group exists only in files written with properties.
    if (!props.empty()) {
        hid_t g = -1;
        ko_create_generic_group(f, "Series", g, st);
        ASSERT_GE(st, 0);
        for (const auto& [name, v] : props) {
            ko_write_property_float(g, name, static_cast<int>(v.size()), v, -1, st);
            ASSERT_GE(st, 0);
        }
        ko_close_group(g, st);
    }
    ko_close_file(f, st);
    ASSERT_GE(st, 0);
}

// Values k * scale for input cells (or nodes) 1..n.
std::vector<float> ramp(int n, float scale) {
    // The value names the input cell and the scale can name the step: ramp(12, 10) is 10, 20, ...
    // 120, so a 20 read from "Datasets/Depth" at cell 2 can only be its second step.
    std::vector<float> v;
    for (int k = 1; k <= n; ++k) v.push_back(scale * static_cast<float>(k));
    return v;
}

// Vectors (k, -k) for input cells 1..n, stored x y x y: pairs(2) is 1, -1, 2, -2. The opposite
// signs make swapped components show.
std::vector<float> pairs(int n) {
    std::vector<float> v;
    for (int k = 1; k <= n; ++k) {
        v.push_back(static_cast<float>(k));
        v.push_back(-static_cast<float>(k));
    }
    return v;
}

// The two closing lines that many of the readers' messages share. They are compared exactly, so
// the three leading blanks count.
std::string location(const std::string& file, const std::string& path) {
    return "   File: " + file + "\n   Path: " + path;
}

// Gives each test its own folder and a freshly written data.h5, so that no test sees what another
// one added.
class KolfDatasetReaders : public ::testing::Test {
protected:
    void SetUp() override {
        file_ = dir_.file("data.h5");
        // The Cartesian grid has 12 input cells: Depth and Velocity fit it, the Short sets hold 5
        // values and the Long sets 20. The Node sets hold 4 values, one per node of the two
        // triangles. The reference times 36526.25 and 36526.5 are exact in binary, so they can be
        // compared with EXPECT_EQ. Flow runs downwards, so an array that came back sorted would
        // show.
        write_datasets(
            file_,
            {{"Datasets/Depth", false, {0.0, 1.5, 3.0}, {ramp(12, 1), ramp(12, 10), ramp(12, 100)}, 36526.25},
             {"Datasets/Velocity", true, {0.0, 2.0}, {pairs(12), pairs(12)}, 36526.5},
             {"Datasets/Short", false, {0.0}, {ramp(5, 1)}},
             {"Datasets/ShortVel", true, {0.0}, {pairs(5)}},
             {"Datasets/Long", false, {0.0}, {ramp(20, 1)}},
             {"Datasets/LongVel", true, {0.0}, {pairs(20)}},
             {"Datasets/Nodes", false, {0.0}, {{1.0f, 2.0f, 7.0f, 6.0f}}},
             {"Datasets/NodeVel", true, {0.0}, {{1, 10, 2, 20, 7, 70, 6, 60}}}},
            {{"Times", {0, 1, 2, 3, 4}}, {"Flow", {5, 4, 3, 2, 1}}});
    }

    // A result array over every cell with a mark in each.
    static vec1<float> marked(const grid_geom& g) {
        // No scalar or x value in the file is negative, so a -5 still there shows that nothing was
        // written. The y value of input cell 5 is also -5, which is why the checks for untouched
        // values look at z and u, not v.
        return vec1<float>(static_cast<std::size_t>(g.ncells_total), -5.0f);
    }

    temp_dir dir_;
    std::string file_;
};

// With scale 1 an input cell's value is its own number, so active cell a must end up holding
// cell_id(a). Placing the values in file order without the mapping would go wrong from the first
// inactive cell on.
TEST_F(KolfDatasetReaders, FirstStepFillsTheActiveCellsFromTheirInputCells) {
    const grid_geom g = cart_4x3();
    ASSERT_EQ(g.ncells, 10);
    vec1<float> z = marked(g);
    // Starting from -1 means that the 0 checked below was set by the reader.
    int status = -1;
    read_kolf_scal(g, file_, "Datasets/Depth", z, status);
    EXPECT_EQ(status, 0);
    for (int a = 1; a <= g.ncells; ++a) EXPECT_EQ(z(a), static_cast<float>(g.cell_id(a))) << a;
    for (int c = g.ncells + 1; c <= g.ncells_total; ++c) EXPECT_EQ(z(c), -5.0f);  // ghosts untouched

    vec1<float> u = marked(g), v = marked(g);
    read_kolf_vec(g, file_, "Datasets/Velocity", u, v, status);
    EXPECT_EQ(status, 0);
    for (int a = 1; a <= g.ncells; ++a) {
        EXPECT_EQ(u(a), static_cast<float>(g.cell_id(a)));
        EXPECT_EQ(v(a), -static_cast<float>(g.cell_id(a)));
    }
}

// On a mesh the file holds one value per node, so the readers must average over the nodes of each
// cell instead of copying by cell number.
TEST_F(KolfDatasetReaders, OnAMeshEachCellTakesTheMeanOfItsNodes) {
    const grid_geom g = two_triangles();
    // Here the count of input values is that of the 4 nodes, not of the 2 cells, and it matches
    // the 4 values of "Datasets/Nodes".
    ASSERT_EQ(g.ncells_full, 4);
    ASSERT_GT(g.ncells_poly, 0);
    vec1<float> z;  // an empty result is lengthened to the active cells
    int status = -1;
    read_kolf_scal(g, file_, "Datasets/Nodes", z, status);
    EXPECT_EQ(status, 0);
    EXPECT_FLOAT_EQ(z(1), 3.0f);  // nodes 1, 2, 4: (1 + 2 + 6) / 3
    // Cell 2 has the nodes 1, 4, 3: (1 + 6 + 7) / 3.
    EXPECT_FLOAT_EQ(z(2), 14.0f / 3.0f);
    vec1<float> u, v;
    read_kolf_vec(g, file_, "Datasets/NodeVel", u, v, status);
    EXPECT_FLOAT_EQ(u(1), 3.0f);
    // The y values are ten times the x values: (10 + 20 + 60) / 3.
    EXPECT_FLOAT_EQ(v(1), 30.0f);
}

// Steps are counted from 1, so step 2 of Depth is the one at 1.5 with scale 10.
TEST_F(KolfDatasetReaders, GivenStepComesWithItsTime) {
    const grid_geom g = cart_4x3();
    vec1<float> z = marked(g);
    float t = 0.0f;
    int status = -1;
    read_kolf_scal_step(g, file_, "Datasets/Depth", 2, t, z, status);
    EXPECT_EQ(status, 0);
    EXPECT_EQ(t, 1.5f);
    EXPECT_EQ(z(1), 10.0f);
    vec1<float> u = marked(g), v = marked(g);
    read_kolf_vec_step(g, file_, "Datasets/Velocity", 2, t, u, v, status);
    EXPECT_EQ(status, 0);
    EXPECT_EQ(t, 2.0f);
    // The last active cell is input cell 12, whose y value is -12.
    EXPECT_EQ(v(g.ncells), -12.0f);

    // A step the dataset does not hold: -3, nothing written, no message.
    vec1<float> z4 = marked(g);
    // A mark for the time, which must survive the failed call like the values do.
    t = 7.0f;
    const auto log = logged_lines([&] { read_kolf_scal_step(g, file_, "Datasets/Depth", 4, t, z4, status); });
    EXPECT_EQ(status, -3);
    EXPECT_TRUE(log.empty());
    EXPECT_EQ(z4(1), -5.0f);
    EXPECT_EQ(t, 7.0f);
    read_kolf_vec_step(g, file_, "Datasets/Velocity", 0, t, u, v, status);
    EXPECT_EQ(status, -3);
}

// The reader finds the number of the last step itself and returns it in n, with the step's time
// and the dataset's reference time.
TEST_F(KolfDatasetReaders, LastStepWithItsTimeAndReferenceTime) {
    const grid_geom g = cart_4x3();
    vec1<float> z = marked(g);
    int n = 0, status = -1;
    float t = 0.0f;
    double rt = 0.0;
    read_kolf_scal_last(g, file_, "Datasets/Depth", n, z, rt, t, status);
    EXPECT_EQ(status, 0);
    EXPECT_EQ(n, 3);
    EXPECT_EQ(t, 3.0f);
    EXPECT_EQ(rt, 36526.25);
    EXPECT_EQ(z(2), 200.0f);
    vec1<float> u = marked(g), v = marked(g);
    // Both Velocity steps hold the same pairs, so n and t are what tell the last step from the
    // first.
    read_kolf_vec_last(g, file_, "Datasets/Velocity", n, u, v, rt, t, status);
    EXPECT_EQ(status, 0);
    EXPECT_EQ(n, 2);
    EXPECT_EQ(t, 2.0f);
    EXPECT_EQ(rt, 36526.5);
    EXPECT_EQ(u(3), 3.0f);
}

TEST_F(KolfDatasetReaders, MissingReferenceTimeIsNoDataWithAWarning) {
    const grid_geom g = cart_4x3();
    vec1<float> z = marked(g);
    int n = 0, status = -1;
    float t = 0.0f;
    double rt = 0.0;
    // No reference time is given for this dataset, so none is written.
    write_datasets(dir_.file("noref.h5"), {{"D", false, {4.0}, {ramp(12, 1)}}});
    const auto log2 =
        logged_lines([&] { read_kolf_scal_last(g, dir_.file("noref.h5"), "D", n, z, rt, t, status); });
    // The values are still good without a reference time, so the status stays 0 and only rt
    // becomes -999.
    EXPECT_EQ(status, 0);
    EXPECT_EQ(t, 4.0f);
    EXPECT_EQ(rt, -999.0);
    const std::string f = dir_.file("noref.h5");
    EXPECT_EQ(log2, (std::vector<std::string>{"", "WARNING: Could not read reference time from",
                                              "   File: " + f, "   Path: D", ""}));
}

TEST_F(KolfDatasetReaders, MissingTimesAreNoDataWithAWarning) {
    // The same dataset with its list of times removed.
    const std::string f = dir_.file("notimes.h5");
    write_datasets(f, {{"D", false, {0.0, 1.5}, {ramp(12, 1), ramp(12, 2)}}});
    {
        hid_t file = H5Fopen(f.c_str(), H5F_ACC_RDWR, H5P_DEFAULT);
        ASSERT_GE(file, 0);
        // Removes only the link to the times; the values of both steps stay in the file.
        ASSERT_GE(H5Ldelete(file, "D/Times", H5P_DEFAULT), 0);
        // The file is closed before the reader opens it, so that the reader finds it without the
        // times.
        H5Fclose(file);
    }
    const grid_geom g = cart_4x3();
    vec1<float> z = marked(g);
    float t = 0.0f;
    int status = -1;
    const auto log = logged_lines([&] { read_kolf_scal_step(g, f, "D", 2, t, z, status); });
    EXPECT_EQ(status, 0);
    EXPECT_EQ(t, -999.0f);
    // The step is found by its number, not its time, so step 2 still gives its own value 2.
    EXPECT_EQ(z(1), 2.0f);
    EXPECT_EQ(log, (std::vector<std::string>{"", "WARNING: Could not read time stamp from", "   File: " + f,
                                             "   Path: D", ""}));
}

// What a missing dataset does depends on the reader: a status without a message, a status with a
// warning, or the end of the run. Callers that try several paths rely on the first two.
TEST_F(KolfDatasetReaders, MissingDatasetStatusesAndMessages) {
    const grid_geom g = cart_4x3();
    vec1<float> z = marked(g), u = marked(g), v = marked(g);
    int n = 0, status = 0;
    float t = 0.0f;
    double rt = 0.0;

    // The first step of a scalar dataset that is not there: -2 without a
    // message, the values untouched, so the caller can try another path or
    // stop with its own message; the step reader ends the run.
    auto log = logged_lines([&] { read_kolf_scal(g, file_, "Datasets/None", z, status); });
    EXPECT_EQ(status, -2);
    EXPECT_TRUE(log.empty());
    EXPECT_EQ(z(1), -5.0f);
    EXPECT_EQ(fatal_text([&] { read_kolf_vec_step(g, file_, "Datasets/None", 1, t, u, v, status); }),
              "ERROR: Could not open dataset from\n" + location(file_, "Datasets/None"));

    // The last-step reader lets its caller try another path: -2 without a message.
    log = logged_lines([&] { read_kolf_scal_last(g, file_, "Datasets/None", n, z, rt, t, status); });
    EXPECT_EQ(status, -2);
    EXPECT_TRUE(log.empty());
    // After a -2 the same file can be read again under another path.
    read_kolf_scal_last(g, file_, "Datasets/Depth", n, z, rt, t, status);
    EXPECT_EQ(status, 0);
    EXPECT_EQ(n, 3);

    // The vector reader returns the same -2 but, unlike its scalar twin, also logs a warning.
    log = logged_lines([&] { read_kolf_vec_last(g, file_, "Datasets/None", n, u, v, rt, t, status); });
    EXPECT_EQ(status, -2);
    EXPECT_EQ(log, (std::vector<std::string>{"", "WARNING: Could not open dataset from", "   File: " + file_,
                                             "   Path: Datasets/None", ""}));

    // A missing file ends the run even in the reader that only returns -2 for a missing dataset.
    const std::string none = dir_.file("none.h5");
    EXPECT_EQ(fatal_text([&] { read_kolf_scal(g, none, "Datasets/Depth", z, status); }),
              "ERROR: Could not open file:\n" + none + "\n  The file does not exist");
}

TEST_F(KolfDatasetReaders, ValuesThatCannotBeReadGiveANegativeStatusOrEndTheRun) {
    const grid_geom g = cart_4x3();  // 12 input cells; the "Short" datasets hold 5
    vec1<float> z = marked(g), u = marked(g), v = marked(g);
    int n = 0, status = 0;
    float t = 0.0f;
    double rt = 0.0;

    // Fewer values than input cells: another grid's dataset, as for more.
    EXPECT_EQ(fatal_text([&] { read_kolf_scal(g, file_, "Datasets/Short", z, status); }),
              "ERROR: Dataset does not match the grid\n" + location(file_, "Datasets/Short") +
                  "\n  Values in the dataset: 5\n  Cells in the grid: 12");
    EXPECT_EQ(z(1), -5.0f);  // untouched

    // For too few vectors this reader reports a failed read rather than a mismatch with the grid;
    // the last-step reader below gives the mismatch.
    EXPECT_EQ(fatal_text([&] { read_kolf_vec(g, file_, "Datasets/ShortVel", u, v, status); }),
              "ERROR: Could not read vector dataset from\n" + location(file_, "Datasets/ShortVel"));
    // A last step of another grid's size is named as such, under the name the
    // caller gives for the file (the user's file a copy was read from).
    EXPECT_EQ(
        fatal_text([&] { read_kolf_scal_last(g, file_, "Datasets/Short", n, z, rt, t, status, "users.h5"); }),
        "ERROR: Dataset does not match the grid\n" + location("users.h5", "Datasets/Short") +
            "\n  Values in the dataset: 5\n  Cells in the grid: 12");

    // The vector twin goes through the same check.
    EXPECT_EQ(fatal_text([&] { read_kolf_vec_last(g, file_, "Datasets/ShortVel", n, u, v, rt, t, status); }),
              "ERROR: Dataset does not match the grid\n" + location(file_, "Datasets/ShortVel") +
                  "\n  Values in the dataset: 5\n  Cells in the grid: 12");
    EXPECT_EQ(u(1), -5.0f);
}

// A dataset holding more values than the grid has input cells is of another
// grid: every reader ends the run naming it, rather than placing the first
// values; check_dataset_size names one of fewer values as well.
TEST_F(KolfDatasetReaders, DatasetLongerThanTheGridEndsTheRun) {
    const grid_geom g = cart_4x3();
    vec1<float> z = marked(g), u = marked(g), v = marked(g);
    int status = 0;
    float t = 0.0f;
    // For vectors n counts pairs: LongVel holds 40 floats and is reported as 20 values.
    const auto mismatch = [&](const std::string& path, int n) {
        return "ERROR: Dataset does not match the grid\n" + location(file_, path) +
               "\n  Values in the dataset: " + std::to_string(n) + "\n  Cells in the grid: 12";
    };
    EXPECT_EQ(fatal_text([&] { read_kolf_scal(g, file_, "Datasets/Long", z, status); }),
              mismatch("Datasets/Long", 20));
    EXPECT_EQ(fatal_text([&] { read_kolf_scal_step(g, file_, "Datasets/Long", 1, t, z, status); }),
              mismatch("Datasets/Long", 20));
    EXPECT_EQ(fatal_text([&] { read_kolf_vec(g, file_, "Datasets/LongVel", u, v, status); }),
              mismatch("Datasets/LongVel", 20));
    EXPECT_EQ(fatal_text([&] { read_kolf_vec_step(g, file_, "Datasets/LongVel", 1, t, u, v, status); }),
              mismatch("Datasets/LongVel", 20));
    EXPECT_EQ(z(1), -5.0f);
    EXPECT_EQ(fatal_text([&] { check_dataset_size(g, file_, "Datasets/Short"); }),
              mismatch("Datasets/Short", 5));
    // Depth holds 12 values for 12 input cells, so the check returns normally, which fatal_text
    // reports as "no error".
    EXPECT_EQ(fatal_text([&] { check_dataset_size(g, file_, "Datasets/Depth"); }), "no error");
    // A missing dataset passes the size check too; reporting it is left to the reader or the
    // caller.
    EXPECT_EQ(fatal_text([&] { check_dataset_size(g, file_, "Datasets/None"); }), "no error");
}

TEST_F(KolfDatasetReaders, PropertyArrayInOrderOrAMessageNamingIt) {
    int n = 0;
    vec1<float> q;
    read_kolf_prop_array(file_, "Series", "Flow", n, q);
    ASSERT_EQ(n, 5);
    EXPECT_EQ(std::vector<float>(q.begin(), q.end()), (std::vector<float>{5, 4, 3, 2, 1}));
    // A group without the property and a group that is not there give different messages, so the
    // user can tell which name is wrong.
    EXPECT_EQ(fatal_text([&] { read_kolf_prop_array(file_, "Series", "WaterLevel", n, q); }),
              "ERROR: Could not find property WaterLevel in\n" + location(file_, "Series"));
    EXPECT_EQ(fatal_text([&] { read_kolf_prop_array(file_, "Nowhere", "Flow", n, q); }),
              "ERROR: Could not open dataset from\n" + location(file_, "Nowhere"));
}

// The trailing blanks of the file name and the path are dropped in the message. No file is opened,
// so the test needs no fixture.
TEST(DatasetNotFound, SixLinesNamingDatasetFileAndPath) {
    EXPECT_EQ(fatal_text([] { dataset_not_found("run_wse.h5  ", "Datasets/WSE ", "Water_Elevation"); }),
              "ERROR: Dataset not found:\nWater_Elevation\n   File:\nrun_wse.h5\n Path:\nDatasets/WSE");
}

}  // namespace
}  // namespace qel
