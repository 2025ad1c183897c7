// The sand of a closed lagoon that drains through a tide gate or weir into
// a sea beside it, run as a user runs it: the lagoon starts half a metre
// above the sea (a hot start edited so), the water rushes through the one
// open cell of the barrier between them, and the sand it stirs moves
// between the beds and the water. Nothing enters or leaves: the sand the
// beds gave up is the sand the water holds, to the rounding of the stored
// fields, whatever the structure, and the sediment balance books what the
// method made in its own rows.
#include <hdf5.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "h5_record.hpp"
#include "program_fixture.hpp"

namespace {

namespace fs = std::filesystem;

constexpr int nx = 20, ny = 40, gate_cell = 126;

// The row (from 1, south to north) of grid cell k.
int row_of(int k) {
    return (k - 1) / nx + 1;
}

// 20 x 40 cells of 20 m: rows 1 to 6 a sea 3 m deep, row 7 a barrier whose
// only open cell (126, 1.5 m deep) is the structure's, rows 8 to 40 a
// lagoon 1.5 m deep.
std::string lagoon_cart() {
    std::ostringstream c;
    c << "GRID_TYPE RECTILINEAR\nGRID_NUMBER_CELLS_X " << nx << "\nGRID_NUMBER_CELLS_Y " << ny
      << "\nGRID_RESOLUTION_X_BEGIN\n";
    for (int i = 0; i < nx; ++i) c << "20\n";
    c << "GRID_RESOLUTION_X_END\nGRID_RESOLUTION_Y_BEGIN\n";
    for (int j = 0; j < ny; ++j) c << "20\n";
    c << "GRID_RESOLUTION_Y_END\nGRID_DEPTHS_BEGIN\n";
    for (int k = 1; k <= nx * ny; ++k) c << (row_of(k) <= 6 ? "3\n" : "1.5\n");
    c << "GRID_DEPTHS_END\nGRID_ACTIVITY_BEGIN\n";
    for (int k = 1; k <= nx * ny; ++k) c << (row_of(k) == 7 && k != gate_cell ? "0\n" : "1\n");
    return c.str() + "GRID_ACTIVITY_END\n";
}

// The values of the one time of dataset <group>/Values of a hot start,
// replaced by value(k) for every grid cell k that holds one (not -999).
void edit_cells(const fs::path& file, const std::string& group, float (*value)(int)) {
    const hid_t f = H5Fopen(file.string().c_str(), H5F_ACC_RDWR, H5P_DEFAULT);
    ASSERT_GE(f, 0) << file;
    const hid_t d = H5Dopen2(f, (group + "/Values").c_str(), H5P_DEFAULT);
    ASSERT_GE(d, 0) << group;
    std::vector<float> v(static_cast<std::size_t>(nx * ny));
    const hid_t s = H5Dget_space(d);
    EXPECT_EQ(H5Sget_simple_extent_npoints(s), static_cast<hssize_t>(v.size())) << group;
    H5Sclose(s);
    ASSERT_GE(H5Dread(d, H5T_NATIVE_FLOAT, H5S_ALL, H5S_ALL, H5P_DEFAULT, v.data()), 0) << group;
    for (int k = 1; k <= nx * ny; ++k)
        if (v[static_cast<std::size_t>(k - 1)] != -999.0f) v[static_cast<std::size_t>(k - 1)] = value(k);
    EXPECT_GE(H5Dwrite(d, H5T_NATIVE_FLOAT, H5S_ALL, H5S_ALL, H5P_DEFAULT, v.data()), 0) << group;
    H5Dclose(d);
    H5Fclose(f);
}

// The lagoon at +0.5 m and fresh, the sea (with the structure's cell) at
// -0.5 m and 35 ppt.
float start_level(int k) {
    return row_of(k) >= 8 ? 0.5f : -0.5f;
}
float start_pressure(int k) {
    return 9.81f * start_level(k);
}
float start_salinity(int k) {
    return row_of(k) >= 8 ? 0.0f : 35.0f;
}

// The last row of a run's console lines that starts with `label`, its six
// numbers (storage, net efflux, erosion, deposition, balance, % error;
// read false where it holds none).
struct table_row {
    std::string row;
    bool read = false;
    double storage = 0, efflux = 0, erosion = 0, deposition = 0, balance = 0, pct = 0;
};

table_row last_row(const std::vector<std::string>& out, const std::string& label) {
    table_row r;
    for (const std::string& x : out)
        if (x.rfind(label, 0) == 0) r.row = x;
    if (r.row.size() <= 15) return r;
    std::istringstream in(r.row.substr(15));
    in >> r.storage >> r.efflux >> r.erosion >> r.deposition >> r.balance >> r.pct;
    r.read = !in.fail();
    return r;
}

struct lagoon_case {
    const char* name;
    std::string structure;  // its cards
};

class LagoonGateSand : public qel::runtest::program_fixture,
                       public ::testing::WithParamInterface<lagoon_case> {
protected:
    LagoonGateSand() : program_fixture("qel_lagoonsand_") {}

    // The cards of a run to `hours` (its end) with `more`.
    static std::string cards(const std::string& hours, const std::string& more) {
        return "GRID_FILE lagoon.cart\nHYDRO_TIMESTEP 120 sec\nDURATION_RUN " + hours + "\n" +
               GetParam().structure +
               "CALC_SALINITY ON\nSALINITY_IC_CONSTANT 35\nCALC_SEDIMENT_TRANSPORT ON\n"
               "SEDIMENT_GRAIN_SIZE 0.2\nTRANSPORT_FORMULA LUND-VARL\nSEDIMENT_INFLOW_BC CAPACITY\n"
               "MORPH_ACCEL_FACTOR 10\nGLOBAL_SEDIMENT_BALANCE ON\n" +
               more + "END_PARAMETERS\n";
    }

    // Writes the lagoon and start.h5: the hot start of a run at rest to
    // its first step (120 s), its levels and salinity edited to the
    // lagoon's and the sea's, its running state taken out (the run starts
    // from the edited datasets).
    void write_start() {
        write("lagoon.cart", lagoon_cart());
        write("rest.qecards", cards("0.0666667", "HOT_START_TIME 0.0333333\nHOT_START_FILE rest.h5\n"));
        ASSERT_EQ(run("rest.qecards", 120), 0) << (dir_ / "stdout.txt");
        fs::copy_file(dir_ / "rest.h5", dir_ / "start.h5");
        const fs::path start = dir_ / "start.h5";
        edit_cells(start, "Datasets/Water_Elevation", start_level);
        edit_cells(start, "Datasets/Water_Pressure", start_pressure);
        edit_cells(start, "Datasets/Salinity", start_salinity);
        const hid_t f = H5Fopen(start.string().c_str(), H5F_ACC_RDWR, H5P_DEFAULT);
        ASSERT_GE(f, 0);
        EXPECT_GE(H5Ldelete(f, "Restart", H5P_DEFAULT), 0);
        H5Fclose(f);
    }
};

// The lagoon drains for 3 h of 120 s steps through the structure. The sand
// the beds gave up, from the fields at the end (the bed's change sum A (1 -
// n)(zb - zb0)/10 and the load of the water sum A h C/beta/rhos, as its
// equation stores it; the water starts clear), is within 1e-5 of what
// moved, (deposition - erosion)/10 (a dry cell holds the load it kept),
// and that budget is the balance's own:
// the Cumulative row's balance with the rows after Net, to the rounding of
// the fields. (The load counted as h C, without the total-load correction
// beta, the water seems to hold half of what the beds gave up.)
TEST_P(LagoonGateSand, KeepsItsSand) {
    ASSERT_NO_FATAL_FAILURE(write_start());
    write("m.qecards", cards("3.0333333",
                             "INITIAL_CONDITION_FILE start.h5\nHOT_START_TIME 3.0333333\n"
                             "HOT_START_FILE end.h5\n"));
    ASSERT_EQ(run("m.qecards", 300), 0) << (dir_ / "stdout.txt");
    const std::vector<std::string> out = lines("stdout.txt");
    EXPECT_EQ(count("stdout.txt", "Writing Hotstart File at: 3.0333333 hrs"), 1);
    const table_row cum = last_row(out, " Cumulative    ");
    ASSERT_TRUE(cum.read) << cum.row;
    EXPECT_EQ(cum.efflux, 0.0) << cum.row;
    const double moved = (cum.deposition - cum.erosion) / 10.0;
    EXPECT_GT(moved, 10.0) << cum.row;
    // the sand the method made, by the balance's own rows
    double made = 0.0;
    std::string rows;
    for (const char* label : {" Unscaled Load ", " Bounded Conc. "}) {
        const table_row r = last_row(out, label);
        if (r.row.empty()) continue;
        rows += r.row + "\n";
        made += std::stod(r.row.substr(15, 14));
    }
    EXPECT_EQ(count("stdout.txt", "WARNING: The run's sediment balance"), 0);

    const auto field = [&](const char* file, const char* name) {
        return qel::runtest::restart_array(dir_ / file, name);
    };
    const std::vector<float> h = field("end.h5", "h"), c = field("end.h5", "Ctk"), b = field("end.h5", "btk"),
                             zb = field("end.h5", "zb"), low = field("end.h5", "zb_low"),
                             iwet = field("end.h5", "iwet"), kept = field("end.h5", "dry_load"),
                             zb0 = field("rest.h5", "zb"), low0 = field("rest.h5", "zb_low");
    const std::size_t active = static_cast<std::size_t>(nx * ny - (nx - 1));
    for (const std::vector<float>* a : {&h, &c, &b, &zb, &low, &iwet, &kept, &zb0, &low0})
        ASSERT_GE(a->size(), active);
    double held = 0.0, bed = 0.0;
    for (std::size_t j = 0; j < active; ++j) {
        // a dry cell (the cell of a METH 1 gate) holds the load it kept (kg)
        held += iwet[j] != 0.0f ? 400.0 * h[j] * c[j] / b[j] / 2650.0 : kept[j] / 2650.0;
        bed += 400.0 * 0.6 *
               ((static_cast<double>(zb[j]) - zb0[j]) + (static_cast<double>(low[j]) - low0[j])) / 10.0;
    }
    std::printf(
        "[lagoon %s] moved %.6g m^3, water holds %.6g, bed %.6g, error %.3g (%.3g of what moved); "
        "balance %.3g, rows %.3g\n",
        GetParam().name, moved, held, bed, held + bed, (held + bed) / moved, cum.balance, made);
    EXPECT_GT(held, 1.0e-3) << cum.row;
    EXPECT_LT(std::fabs(held + bed), 1.0e-5 * moved)
        << "held " << held << " m^3, bed " << bed << " m^3, moved " << moved << " m^3\n"
        << cum.row << "\n"
        << rows;
    EXPECT_LT(std::fabs(held + bed - (cum.balance + made)), 1.0e-7 * moved)
        << "held " << held << " m^3, bed " << bed << " m^3, balance " << cum.balance << " m^3, made " << made
        << " m^3\n"
        << cum.row << "\n"
        << rows;
}

// The same run in two parts, the first of two steps (the rush through the
// gate has begun). Continued from the hot start of the first, the second ends with the whole run's state and
// balance table, bit for bit. Continued from that hot start without its running state (its datasets alone, as
// an older file holds it), the balance begins with the continued run, over the bed the first part left: its
// Net row, the bed and the load against those of its first step, closes as its Cumulative row does. (Before,
// the Net row counted the first part's bed change against the grid's bed, as sand the second part had moved,
// and the load against none.)
TEST_P(LagoonGateSand, ContinuesItsBalance) {
    ASSERT_NO_FATAL_FAILURE(write_start());
    write("whole.qecards", cards("3.0333333",
                                 "INITIAL_CONDITION_FILE start.h5\nHOT_START_TIME 3.0333333\n"
                                 "HOT_START_FILE whole_end.h5\n"));
    write("first.qecards", cards("0.0999999",
                                 "INITIAL_CONDITION_FILE start.h5\nHOT_START_TIME 0.0999999\n"
                                 "HOT_START_FILE mid.h5\n"));
    write("second.qecards", cards("3.0333333",
                                  "INITIAL_CONDITION_FILE mid.h5\nHOT_START_TIME 3.0333333\n"
                                  "HOT_START_FILE second_end.h5\n"));
    write("third.qecards", cards("3.0333333", "INITIAL_CONDITION_FILE datasets.h5\n"));
    const auto table = [&] {
        std::vector<std::string> t;
        for (const std::string& x : lines("stdout.txt"))
            for (const char* label :
                 {" Cumulative    ", " Net           ", " Unscaled Load ", " Bounded Conc. "})
                if (x.rfind(label, 0) == 0) t.push_back(x);
        return std::vector<std::string>(t.end() - std::min<std::ptrdiff_t>(4, t.end() - t.begin()), t.end());
    };
    ASSERT_EQ(run("whole.qecards", 300), 0) << (dir_ / "stdout.txt");
    const std::vector<std::string> whole = table();
    ASSERT_EQ(run("first.qecards", 300), 0) << (dir_ / "stdout.txt");
    ASSERT_EQ(run("second.qecards", 300), 0) << (dir_ / "stdout.txt");
    EXPECT_EQ(table(), whole);
    for (const char* name : {"Ctk", "zb", "zb_low", "h", "bal_bed0"}) {
        const std::vector<float> a = qel::runtest::restart_array(dir_ / "whole_end.h5", name),
                                 b = qel::runtest::restart_array(dir_ / "second_end.h5", name);
        EXPECT_FALSE(a.empty()) << name;
        EXPECT_EQ(a, b) << name;
    }

    fs::copy_file(dir_ / "mid.h5", dir_ / "datasets.h5");
    {
        const hid_t f = H5Fopen((dir_ / "datasets.h5").string().c_str(), H5F_ACC_RDWR, H5P_DEFAULT);
        ASSERT_GE(f, 0);
        EXPECT_GE(H5Ldelete(f, "Restart", H5P_DEFAULT), 0);
        H5Fclose(f);
    }
    ASSERT_EQ(run("third.qecards", 300), 0) << (dir_ / "stdout.txt");
    const std::vector<std::string> out = lines("stdout.txt");
    const table_row cum = last_row(out, " Cumulative    "), net = last_row(out, " Net           ");
    ASSERT_TRUE(cum.read) << cum.row;
    ASSERT_TRUE(net.read) << net.row;
    const double moved = (cum.deposition - cum.erosion) / 10.0;
    EXPECT_GT(moved, 1.0) << cum.row;
    std::printf("[lagoon %s continued from datasets] moved %.6g m^3; balance %.3g, Net row %.3g\n",
                GetParam().name, moved, cum.balance, net.balance);
    EXPECT_NEAR(net.storage, cum.storage, 1.0e-7 * moved) << cum.row << "\n" << net.row;
    EXPECT_LT(std::fabs(net.balance), 1.0e-5 * moved) << cum.row << "\n" << net.row;
    EXPECT_NEAR(net.balance, cum.balance, 1.0e-7 * moved) << cum.row << "\n" << net.row;
}

// The gate of the lagoon: METH 2 (open channel, Manning's n 0.03 both
// ways) or METH 1 (discharge coefficients of 1: with 0.03 its jet moves no
// sand).
std::string gate(const char* meth, const char* coefficients) {
    return std::string(
               "TIDE_GATE_BEGIN\nNUMBER_TIDE_GATE 1\nNUM_CELL_TIDE_GATE 1\nCELLS 126\n"
               "DISTRIBUTION_COEFFICIENT 1\nORIENTATION 3\nFLOW_COEFFICIENT ") +
           coefficients + "\nOPEN_HEIGHT 1.0\nBOTTOM_ELEVATION -1.5\nMETH " + meth + "\nTIDE_GATE_END\n";
}

INSTANTIATE_TEST_SUITE_P(Structures, LagoonGateSand,
                         ::testing::Values(lagoon_case{"Meth2Gate", gate("2", "0.03 0.03")},
                                           lagoon_case{
                                               "Meth2Weir",
                                               "WEIR_BEGIN\nNUMBER_WEIRS 1\nNUM_CELL_WEIRS 1\nCELLS 126\n"
                                               "DISTRIBUTION_COEFFICIENT 1\nORIENTATION 3\nTYPE 1\n"
                                               "FLOW_COEFFICIENT 0.03 0.03\nCREST_ELEVATION -0.5\nMETH 2\n"
                                               "WEIR_END\n"},
                                           lagoon_case{"Meth1Gate", gate("1", "1.0 1.0")}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
