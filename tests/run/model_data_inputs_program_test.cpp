// Model-data datasets and hot starts read through the qel program: the
// per-cell friction datasets, the one check every dataset a card names goes
// through (count, shape, type, steps), and hot starts written on another
// grid or over another bed.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "kolf/kolf_model.hpp"
#include "program_fixture.hpp"

namespace {

namespace fs = std::filesystem;

using qel::runtest::channel_cart;

// Values of a dataset: steps of values.
using steps = std::vector<std::vector<float>>;

class ModelDataInputs : public qel::runtest::program_fixture {
protected:
    ModelDataInputs() : program_fixture("qel_mdinputs_") {}

    // A scalar dataset at `path` in the model-data file `name` (made when it
    // is not there), one time step per entry of `values`.
    void write_dataset(const std::string& name, const std::string& path, const steps& values) {
        int st = 0;
        qel::ko_initialize(st);
        hid_t f = -1, g = -1;
        qel::ko_open_or_create_file((dir_ / name).string(), f, st);
        ASSERT_GE(st, 0) << name;
        qel::ko_create_scalar_dataset(f, path, "none", "Hours", -1, g, st);
        ASSERT_GE(st, 0) << path;
        double t = 0.0;
        for (const auto& v : values) {
            qel::ko_write_scalar_timestep(g, t, static_cast<int>(v.size()), v, st);
            ASSERT_GE(st, 0) << path;
            t += 1.0;
        }
        qel::ko_close_group(g, st);
        qel::ko_close_file(f, st);
    }

    // The last step of the scalar dataset `path` of the output file `name`.
    std::vector<float> last_step(const std::string& name, const std::string& path, int n) const {
        hid_t f = -1, g = -1;
        int st = 0, nt = 0;
        std::vector<float> v(static_cast<std::size_t>(n), -1.0f);
        qel::ko_open_file((dir_ / name).string(), qel::readonly, f, st);
        EXPECT_GE(st, 0) << name;
        if (st < 0) return v;
        qel::ko_open_group(f, path, g, st);
        EXPECT_GE(st, 0) << path;
        qel::ko_get_dataset_num_times(g, nt, st);
        qel::ko_read_scalar_vals_step(g, nt, n, v, st);
        EXPECT_GE(st, 0) << path;
        qel::ko_close_group(g, st);
        qel::ko_close_file(f, st);
        return v;
    }

    // The lines of the diagnostic log from the first that equals `first`.
    std::vector<std::string> log_from(const std::string& first) const {
        const auto l = lines("QEL_DIAG.txt");
        const long k = find(l, first);
        if (k < 0) return {};
        return {l.begin() + k, l.end()};
    }
};

// ---- friction datasets ------------------------------------------------------

constexpr int chan_nx = 20, chan_ny = 3, chan_n = chan_nx * chan_ny;

// Values per input cell of the fed channel: `west` in its west half, `east`
// in the other.
std::vector<float> halves(float west, float east) {
    std::vector<float> v(chan_n);
    for (int k = 0; k < chan_n; ++k) v[static_cast<std::size_t>(k)] = k % chan_nx < chan_nx / 2 ? west : east;
    return v;
}

struct friction_case {
    const char* constant_card;
    const char* dataset_card;
    float value, other;  // the uniform value, and the east half's in the split dataset
};

const friction_case friction_cases[] = {
    {"MANNINGS_N_CONSTANT", "MANNINGS_N_DATASET", 0.025f, 0.06f},
    {"BOTTOM_FRICTION_COEF_CONSTANT", "BOTTOM_FRICTION_COEF_DATASET", 0.003f, 0.02f},
    {"ROUGHNESS_HEIGHT_CONSTANT", "ROUGHNESS_HEIGHT_DATASET", 0.01f, 0.2f},
};

TEST_F(ModelDataInputs, FrictionDatasetGivesTheRunOfItsConstantAndEachHalfItsOwnValue) {
    const std::string ends = write_fed_channel();
    const auto cards = [&](const std::string& friction) {
        return "GRID_FILE chan.cart\nHYDRO_TIMESTEP 60 sec\nDURATION_RUN 0.5 hrs\nDURATION_RAMP 0.25 hrs\n"
               "TIME_LIST_1 1 0.5 0.5 1\nWSE_OUT_TIMES_LIST 1\nSTRESS_OUT_TIMES_LIST 1\n" +
               friction + "\n" + ends + "END_PARAMETERS\n";
    };
    for (const friction_case& c : friction_cases) {
        SCOPED_TRACE(c.dataset_card);
        const std::string unit = std::string(c.constant_card).starts_with("ROUGHNESS") ? " m" : "";
        write("const.qecards", cards(std::string(c.constant_card) + " " + std::to_string(c.value) + unit));
        ASSERT_EQ(run("const.qecards"), 0) << dir_ / "stdout.txt";
        const auto level_const = last_step("const_sol.h5", "Simulation/Water_Elevation", chan_n);

        fs::remove(dir_ / "fric.h5");
        write_dataset("fric.h5", "Friction/Uniform", {halves(c.value, c.value)});
        write_dataset("fric.h5", "Friction/Split", {halves(c.value, c.other)});
        write("uniform.qecards", cards(std::string(c.dataset_card) + " fric.h5 Friction/Uniform"));
        ASSERT_EQ(run("uniform.qecards"), 0) << dir_ / "stdout.txt";
        EXPECT_EQ(last_step("uniform_sol.h5", "Simulation/Water_Elevation", chan_n), level_const);
        for (const auto& l : lines("QEL_DIAG.txt")) EXPECT_FALSE(l.starts_with("WARNING")) << l;

        write("split.qecards", cards(std::string(c.dataset_card) + " fric.h5 Friction/Split"));
        ASSERT_EQ(run("split.qecards"), 0) << dir_ / "stdout.txt";
        const auto level_split = last_step("split_sol.h5", "Simulation/Water_Elevation", chan_n);
        EXPECT_NE(level_split, level_const);
        // The rougher east half holds the water back: the west end stands higher.
        EXPECT_GT(level_split[0] - level_const[0], 1.0e-4f);
        if (std::string(c.dataset_card) == "MANNINGS_N_DATASET") {
            // The output groups are written per cell of the input grid.
            const auto n = last_step("split_sol.h5", "Simulation/Mannings_Coefficient", chan_n);
            for (int k = 0; k < chan_n; ++k)
                EXPECT_FLOAT_EQ(n[static_cast<std::size_t>(k)], k % chan_nx < chan_nx / 2 ? c.value : c.other)
                    << k;
        }
    }
}

// ---- the one check of every dataset a card names -----------------------------

// A 20 x 3 basin at rest with salinity started from a dataset, and the
// dataset lines the run must give. Every dataset reader goes through the same
// check, so the salinity start field stands for them all.
TEST_F(ModelDataInputs, DatasetOfAnotherCountShapeOrTypeEndsTheRunNamingCardFileAndPath) {
    write("chan.cart", channel_cart(chan_nx, chan_ny, 100.0f, 2.0f));
    const std::string cards =
        "GRID_FILE chan.cart\nHYDRO_TIMESTEP 60 sec\nDURATION_RUN 0.1 hrs\n"
        "CALC_SALINITY ON\nSALINITY_IC_DATASET sal.h5 Datasets/Sal\nEND_PARAMETERS\n";
    write("sal.qecards", cards);
    struct row {
        const char* what;
        std::string python;                 // h5py lines making Datasets/Sal in f
        std::vector<std::string> expected;  // the log's lines from the first
    };
    const std::string group =
        "g = f.create_group('Datasets/Sal'); g.attrs['Grouptype'] = "
        "numpy.bytes_('DATASET SCALAR'); g['Times'] = numpy.array([0.0])\n";
    const std::vector<row> rows = {
        {"one value short",
         group + "g['Values'] = numpy.full((1, 59), 30, 'f4')\n",
         {"ERROR: Dataset does not match the grid", "  Card: SALINITY_IC_DATASET", "   File: sal.h5",
          "   Path: Datasets/Sal", "  Values in the dataset: 59", "  Cells in the grid: 60"}},
        {"one value more",
         group + "g['Values'] = numpy.full((1, 61), 30, 'f4')\n",
         {"ERROR: Dataset does not match the grid", "  Card: SALINITY_IC_DATASET", "   File: sal.h5",
          "   Path: Datasets/Sal", "  Values in the dataset: 61", "  Cells in the grid: 60"}},
        {"values of one dimension",
         group + "g['Values'] = numpy.full((60,), 30, 'f4')\n",
         {"ERROR: Dataset values are not stored as (time steps, values)", "  Card: SALINITY_IC_DATASET",
          "   File: sal.h5", "   Path: Datasets/Sal", "  Shape of Values: (60)"}},
        {"text values",
         group + "g['Values'] = numpy.full((1, 60), b'30')\n",
         {"ERROR: Dataset values are not numbers", "  Card: SALINITY_IC_DATASET", "   File: sal.h5",
          "   Path: Datasets/Sal", "  Type of Values: text"}},
        {"a group that is not a dataset",
         "f.create_group('Datasets/Sal')['Values'] = numpy.zeros((1, 60))\n",
         {"ERROR: Not a scalar dataset: Datasets/Sal", "  Card: SALINITY_IC_DATASET", "   File: sal.h5",
          "   Path: Datasets/Sal",
          "  Grouptype: none (a scalar dataset is of Grouptype \"DATASET SCALAR\")"}},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.what);
        fs::remove(dir_ / "sal.h5");
        int code = 0;
        qel::testfiles::run_command(
            "cd '" + dir_.string() +
                "' && /usr/bin/python3 -c \"import h5py, numpy\n"
                "f = h5py.File('sal.h5', 'w')\nf['File Type'] = numpy.array([b'Kolf'], 'S5')\n" +
                r.python + "\" 2>&1",
            code);
        ASSERT_EQ(code, 0);
        ASSERT_EQ(run("sal.qecards"), 1);
        auto got = log_from(r.expected[0]);
        got.resize(std::min(got.size(), r.expected.size()));
        EXPECT_EQ(got, r.expected);
    }
}

// Integer values are read as the numbers they are, and a dataset of several
// steps read at its first names the step it uses.
TEST_F(ModelDataInputs, IntegerDatasetIsReadAsItsValuesAndASecondStepIsNamed) {
    write("chan.cart", channel_cart(chan_nx, chan_ny, 100.0f, 2.0f));
    write("sal.qecards",
          "GRID_FILE chan.cart\nHYDRO_TIMESTEP 60 sec\nDURATION_RUN 0.05 hrs\n"
          "CALC_SALINITY ON\nSALINITY_IC_DATASET sal.h5 Datasets/Sal\n"
          "TIME_LIST_1 1 0 0 1\nSALT_OUT_TIMES_LIST 1\nEND_PARAMETERS\n");
    int code = 0;
    qel::testfiles::run_command(
        "cd '" + dir_.string() +
            "' && /usr/bin/python3 -c \"import h5py, numpy\n"
            "f = h5py.File('sal.h5', 'w')\nf['File Type'] = numpy.array([b'Kolf'], 'S5')\n"
            "g = f.create_group('Datasets/Sal')\n"
            "g.attrs['Grouptype'] = numpy.bytes_('DATASET SCALAR')\ng['Times'] = numpy.array([0.0, 1.0])\n"
            "g['Values'] = numpy.array([[30] * 60, [10] * 60], 'i4')\n\" 2>&1",
        code);
    ASSERT_EQ(code, 0);
    ASSERT_EQ(run("sal.qecards"), 0) << dir_ / "stdout.txt";
    const auto warn = log_from("WARNING: Dataset holds 2 time steps; time step 1 is used");
    ASSERT_GE(warn.size(), 4u);
    EXPECT_EQ(warn[1], "  Card: SALINITY_IC_DATASET");
    EXPECT_EQ(warn[3], "   Path: Datasets/Sal");
    const auto s = last_step("sal_sol.h5", "Simulation/Salinity", chan_n);
    for (float v : s) EXPECT_NEAR(v, 30.0f, 1.0e-3f);
}

// A grid of text holds its own depths; unreadable latitudes end the run.
TEST_F(ModelDataInputs, BathymetryCardOnATextGridIsNotUsedAndUnreadableLatitudesEndTheRun) {
    write("chan.cart", channel_cart(chan_nx, chan_ny, 100.0f, 2.0f));
    write("a.qecards",
          "GRID_FILE chan.cart\nHYDRO_TIMESTEP 60 sec\nDURATION_RUN 0.05 hrs\n"
          "BATHYMETRY_DATASET other.h5 Grid/Depth\nEND_PARAMETERS\n");
    ASSERT_EQ(run("a.qecards"), 0) << dir_ / "stdout.txt";
    const auto w = log_from("WARNING: BATHYMETRY_DATASET is read and not used");
    ASSERT_GE(w.size(), 4u);
    EXPECT_EQ(w[1], "  The grid file chan.cart holds its own depths, which the run uses");
    EXPECT_EQ(w[2], "  Card: BATHYMETRY_DATASET other.h5 Grid/Depth");
    EXPECT_TRUE(has_line("QEL_DIAG.txt", "  Depth Dataset:"));

    write_dataset("lat.h5", "Grid/Lats", {std::vector<float>(chan_n, 40.0f)});
    write("b.qecards",
          "GRID_FILE chan.cart\nHYDRO_TIMESTEP 60 sec\nDURATION_RUN 0.05 hrs\n"
          "CELL_LATITUDES lat.h5 Grid/Lats\nEND_PARAMETERS\n");
    ASSERT_EQ(run("b.qecards"), 1);
    const auto e = log_from("ERROR: Could not read cell latitudes (CELL_LATITUDES)");
    ASSERT_GE(e.size(), 5u);
    EXPECT_EQ(e[2], "  Path: Grid/Lats");
    EXPECT_EQ(
        e[3],
        "  The latitudes are the real property \"Lats\" of the group Grid/, one value per input-grid cell");
    EXPECT_EQ(e[4], "  The group holds no property \"Lats\"");
}

// ---- hot starts ---------------------------------------------------------------

TEST_F(ModelDataInputs, HotStartOfAnotherGridIsRefusedAndAnotherBedNamed) {
    const auto cards = [](const std::string& grid, const std::string& more) {
        return "GRID_FILE " + grid + "\nHYDRO_TIMESTEP 60 sec\nRAIN_VALUE 0.06 m/hr\n" + more +
               "END_PARAMETERS\n";
    };
    write("wide.cart", channel_cart(20, 10, 100.0f, 2.0f));
    write("first.qecards",
          cards("wide.cart", "DURATION_RUN 0.5 hrs\nHOT_START_TIME 0.5\nHOT_START_FILE hs.h5\n"));
    ASSERT_EQ(run("first.qecards"), 0) << dir_ / "stdout.txt";

    // The same 200 cells laid out 10 x 20.
    write("tall.cart", channel_cart(10, 20, 100.0f, 2.0f));
    write("tall.qecards", cards("tall.cart", "DURATION_RUN 1 hrs\nINITIAL_CONDITION_FILE hs.h5\n"));
    ASSERT_EQ(run("tall.qecards"), 1);
    const auto e = log_from("ERROR: Hot start file was written on another grid: hs.h5");
    ASSERT_GE(e.size(), 2u);
    EXPECT_EQ(e[1], "  Cell 11: centre (1050.0, 50.0) in the file, (50.0, 150.0) in the grid");

    // The same cells over a bed 1 m deeper: named, and the run goes on from
    // the file's levels over the grid's bed, keeping its water: the rain of
    // its half hour on 2 km^2, 0.03 m x 2e6 m^2 (the depths of the file's
    // running state, over its own bed, once made 2e6 m^3 at the first step).
    write("deep.cart", channel_cart(20, 10, 100.0f, 3.0f));
    write("deep.qecards", cards("deep.cart", "DURATION_RUN 1 hrs\nINITIAL_CONDITION_FILE hs.h5\n"));
    ASSERT_EQ(run("deep.qecards"), 0) << dir_ / "stdout.txt";
    const auto w = log_from("WARNING: Hot start file was written over another bed: hs.h5");
    ASSERT_GE(w.size(), 5u);
    EXPECT_EQ(w[1], "  Cells whose bed differs: 200 of 200");
    EXPECT_EQ(w[4], "  (not the running state of the run that wrote the file, whose depths lie over its bed)");
    const std::vector<std::string> out = lines("stdout.txt");
    const double stored = summary_value(out, "   Stored (change of storage):");
    EXPECT_NEAR(stored, 0.03 * 2.0e6, 1.0);

    // Its own grid: read without a word about the grid. The file carries
    // its time: a time card is named as not used.
    write(
        "same.qecards",
        cards("wide.cart", "DURATION_RUN 1 hrs\nINITIAL_CONDITION_FILE hs.h5\nINITIAL_CONDITION_TIME 0.2\n"));
    ASSERT_EQ(run("same.qecards"), 0) << dir_ / "stdout.txt";
    for (const auto& l : lines("QEL_DIAG.txt"))
        EXPECT_EQ(l.find("Hot start file was written"), std::string::npos) << l;
    const auto t = log_from("WARNING: INITIAL_CONDITION_TIME is read and not used");
    ASSERT_GE(t.size(), 3u);
    EXPECT_EQ(t[1], "  The hot start file hs.h5 carries its own time, 0.5 hrs, which the run starts from");
    EXPECT_EQ(t[2], "  Time of the card: 0.2 hrs");
    EXPECT_TRUE(has_line("QEL_DIAG.txt", "  Hot Start Time:        0.500 hours"));
}

}  // namespace
