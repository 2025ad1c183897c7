// The sand at a METH-2 tide gate or weir, run as a user runs it: the cell
// of the structure is open channel and carries the tide's water between a
// basin and the sea, but its bed is held where it stands (it neither gives
// nor takes sand), so its water exchanges none with it and the slope of the
// bed carries none across its faces. The sediment balance of the run then
// keeps its sand to 1e-4 of what moves, however much sand crosses the
// structure's cell.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "h5_record.hpp"
#include "program_fixture.hpp"

namespace {

// The grid of the basin and the sea below.
std::string basin_and_sea() {
    std::string cart =
        "GRID_TYPE RECTILINEAR\nGRID_NUMBER_CELLS_X 12\nGRID_NUMBER_CELLS_Y 3\n"
        "GRID_RESOLUTION_X_BEGIN\n400\n400\n400\n400\n400\n50\n200\n200\n200\n200\n200\n200\n"
        "GRID_RESOLUTION_X_END\nGRID_RESOLUTION_Y_BEGIN\n400\n50\n400\nGRID_RESOLUTION_Y_END\n"
        "GRID_DEPTHS_BEGIN\n";
    for (int k = 0; k < 36; ++k) cart += "2\n";
    cart += "GRID_DEPTHS_END\nGRID_ACTIVITY_BEGIN\n";
    for (int k = 1; k <= 36; ++k) cart += k == 6 || k == 30 ? "0\n" : "1\n";
    return cart + "GRID_ACTIVITY_END\n";
}

// The last sediment table's Cumulative row of a run's console lines: the
// storage, net efflux, erosion, deposition, balance and % error (of what the
// water exchanged with the bed and the boundaries); read false where the
// run wrote no such row or it holds no six numbers.
struct cumulative_row {
    std::string row;
    bool read = false;
    double storage = 0, efflux = 0, erosion = 0, deposition = 0, balance = 0, pct = 0;
};

cumulative_row last_cumulative(const std::vector<std::string>& out) {
    cumulative_row r;
    for (const std::string& x : out)
        if (x.rfind(" Cumulative    ", 0) == 0) r.row = x;
    if (r.row.size() <= 15) return r;
    std::istringstream in(r.row.substr(15));
    in >> r.storage >> r.efflux >> r.erosion >> r.deposition >> r.balance >> r.pct;
    r.read = !in.fail();
    return r;
}

class GateWeirSand : public qel::runtest::program_fixture,
                     public ::testing::WithParamInterface<std::pair<const char*, std::string>> {
protected:
    GateWeirSand() : program_fixture("qel_gatesand_") {}
};

// A basin of 5 x 3 cells of 400 m (rows of 400, 50 and 400 m) and a sea of
// 6 x 3 cells of 200 m, 2 m deep, joined only through the middle cell of the
// 50 m column between them (its other two cells inactive), which is the
// structure: the M2 tide of 0.5 m at the sea's east end fills and empties
// the basin through it at up to 0.8 m/s. Sand of 0.1 mm, morphology x10,
// 12 h.
TEST_P(GateWeirSand, KeepsItsSand) {
    write("chan.cart", basin_and_sea());
    write("str.bid", "1\n3\n12 24 36\n");
    write("m.qecards",
          "GRID_FILE chan.cart\nHYDRO_TIMESTEP 300 sec\nDURATION_RUN 12 hrs\nDURATION_RAMP 1 hrs\n"
          "BOUNDARY_BEGIN\nCELLSTRING str.bid 1\nTIDAL_BEGIN\nCONSTITUENT M2 0.5 0\nEND\nBOUNDARY_END\n" +
              GetParam().second +
              "CALC_SEDIMENT_TRANSPORT ON\nSEDIMENT_GRAIN_SIZE 0.1\nTRANSPORT_FORMULA LUND-VARL\n"
              "MORPH_ACCEL_FACTOR 10\nGLOBAL_SEDIMENT_BALANCE ON\nEND_PARAMETERS\n");
    ASSERT_EQ(run("m.qecards", 120), 0);
    const std::vector<std::string> out = lines("stdout.txt");
    const auto [row, read, storage, efflux, erosion, deposition, balance, pct] = last_cumulative(out);
    ASSERT_TRUE(read) << row;
    // sand moves: the tide scours the basin's mouth and the sea's
    EXPECT_GT(deposition - erosion, 1000.0) << row;
    EXPECT_LT(std::fabs(pct), 1.0e-2) << row;
    // and it crosses the structure's cell: its concentration in the cell
    // reports ("Ct(    18)=") reaches 0.1 kg/m^3
    double most = 0.0;
    for (const std::string& x : out)
        if (x.rfind("   Ct(    18)=", 0) == 0) most = std::max(most, std::stod(x.substr(14, 9)));
    EXPECT_GT(most, 0.1);
}

// The same basin closed (the sea's end has no boundary) under a wind of
// 30 m/s in the even hours, from the west and the east by turns, and calm
// in the odd ones, with the three-level time scheme, for 24 h of 300 s
// steps: the sand the wind stirs settles again as it calms, and where the
// load of a cell falls to less than a quarter of it in a step, its
// three-level time term c2 h1 C1 - c3 h2 C2 asks for a concentration below
// 0, which the bounds lift to 0. The cell's bed gives the lift, c1 h times
// it (c1 = 1.5: the water's load enters the time term as c1 h C), and
// where a gate holds the bed, which neither gives nor takes, the lift is
// sand the method made, which the `Bounded Conc.` row shows. The balance
// of the run then closes to 1e-5 of what moved, with and without the
// structure, as it does with two levels, and so do the fields the run
// writes with that row. (The lift booked as h times it, the run made +1.9
// and +1.0 m^3 of sand, 0.17 % and 0.10 % of the exchange, without and with
// the gate; on a gate's bottom 0.3 m deep the lift the held bed was taken
// to give made 0.024 m^3, 2e-5, that no row showed.)
struct closed_case {
    const char* name;
    std::string cards;   // the structure
    double gate_bottom;  // its cell's bed (m), 0 without
};

class ClosedBasinSand : public qel::runtest::program_fixture,
                        public ::testing::WithParamInterface<closed_case> {
protected:
    ClosedBasinSand() : program_fixture("qel_closedsand_") {}
};

// The storage column of the table's last row that starts with label (0
// where there is none).
double last_row_storage(const std::vector<std::string>& out, const std::string& label) {
    double v = 0.0;
    for (const std::string& x : out)
        if (x.rfind(label, 0) == 0) v = std::stod(x.substr(15, 14));
    return v;
}

TEST_P(ClosedBasinSand, KeepsItsSandWithThreeLevels) {
    write("chan.cart", basin_and_sea());
    for (const auto& [name, text] : qel::runtest::turning_wind_curves()) write(name, text);
    write("m.qecards",
          "GRID_FILE chan.cart\nHYDRO_TIMESTEP 300 sec\nTEMPORAL_SCHEME THREE-LEVEL\nDURATION_RUN 24 hrs\n"
          "DURATION_RAMP 1 hrs\nWIND_SPEED_CURVE speed.xys\nWIND_DIRECTION_CURVE dir.xys\n" +
              GetParam().cards +
              "CALC_SEDIMENT_TRANSPORT ON\nSEDIMENT_GRAIN_SIZE 0.1\nTRANSPORT_FORMULA LUND-VARL\n"
              "MORPH_ACCEL_FACTOR 10\nGLOBAL_SEDIMENT_BALANCE ON\nHOT_START_TIME 24\nEND_PARAMETERS\n");
    ASSERT_EQ(run("m.qecards", 120), 0);
    const std::vector<std::string> out = lines("stdout.txt");
    ASSERT_GE(count("stdout.txt", "    Temporal Scheme:            THREE-LEVEL"), 1);
    const auto [row, read, storage, efflux, erosion, deposition, balance, pct] = last_cumulative(out);
    ASSERT_TRUE(read) << row;
    // nothing leaves the basin; the wind moves thousands of m^3 of sand
    // (with the morphology's factor) in and out of the bed
    EXPECT_EQ(efflux, 0.0) << row;
    EXPECT_GT(deposition - erosion, 4000.0) << row;
    EXPECT_LT(std::fabs(pct), 1.0e-3) << row;
    // the sand the method made, which the balance leaves out
    const double made = last_row_storage(out, " Unscaled Load ") + last_row_storage(out, " Bounded Conc. ");

    // The same from the fields at 24 h: the scheme keeps 1.5 m - 0.5 m1 of
    // the load of the water m = sum A h C/beta/rhos (m1 a step back; the
    // water starts clear and the ramp's first step leaves it so), which with
    // the bed's change sum A (1 - n)(zb - zb0)/10 is the sand the method
    // made to 1e-5 of the exchange, (deposition - erosion)/10.
    ASSERT_EQ(count("stdout.txt", "Writing Hotstart File at: 24.0 hrs"), 1);
    const auto field = [&](const char* name) {
        return qel::runtest::restart_array(dir_ / "Hot_Start.h5", name);
    };
    const std::vector<float> h = field("h"), h1 = field("h1"), c = field("Ctk"), c1 = field("Ctk1"),
                             b = field("btk"), b1 = field("btk1"), zb = field("zb"), low = field("zb_low");
    const double dx[12] = {400, 400, 400, 400, 400, 50, 200, 200, 200, 200, 200, 200}, dy[3] = {400, 50, 400};
    double kept = 0.0, bed = 0.0;
    std::size_t j = 0;  // the active cells in the grid's order
    for (int k = 1; k <= 36; ++k) {
        if (k == 6 || k == 30) continue;
        ASSERT_LT(j, std::min({h.size(), c1.size(), b1.size(), zb.size(), low.size()}));
        const double a = dx[(k - 1) % 12] * dy[(k - 1) / 12];
        kept += a * (1.5 * h[j] * c[j] / b[j] - 0.5 * h1[j] * c1[j] / b1[j]) / 2650.0;
        // the gate's cell stands on the gate's bottom
        const double zb0 = GetParam().gate_bottom != 0.0 && k == 18 ? GetParam().gate_bottom : -2.0;
        bed += a * 0.6 * (static_cast<double>(zb[j]) + low[j] - zb0) / 10.0;
        ++j;
    }
    EXPECT_GT(kept, 1.0);
    EXPECT_LT(std::fabs(kept + bed - made), 1.0e-5 * (deposition - erosion) / 10.0)
        << "kept " << kept << " m^3, bed " << bed << " m^3, made " << made << " m^3; " << row;
}

std::string meth2_gate(const char* bottom) {
    return std::string(
               "TIDE_GATE_BEGIN\nNUMBER_TIDE_GATE 1\nNUM_CELL_TIDE_GATE 1\nCELLS 18\n"
               "DISTRIBUTION_COEFFICIENT 1\nORIENTATION 2\nFLOW_COEFFICIENT 0.025 0.025\n"
               "OPEN_HEIGHT 1\nBOTTOM_ELEVATION ") +
           bottom + "\nMETH 2\nTIDE_GATE_END\n";
}

INSTANTIATE_TEST_SUITE_P(Structures, ClosedBasinSand,
                         ::testing::Values(closed_case{"None", "", 0.0},
                                           closed_case{"Meth2Gate", meth2_gate("-1.5"), -1.5},
                                           closed_case{"ShallowMeth2Gate", meth2_gate("-0.3"), -0.3}),
                         [](const auto& info) { return std::string(info.param.name); });

INSTANTIATE_TEST_SUITE_P(
    Meth2, GateWeirSand,
    ::testing::Values(std::make_pair("Gate", std::string("TIDE_GATE_BEGIN\nNUMBER_TIDE_GATE 1\nNUM_CELL_TIDE_GATE 1\n"
                                                         "CELLS 18\nDISTRIBUTION_COEFFICIENT 1\nORIENTATION 2\n"
                                                         "FLOW_COEFFICIENT 0.025 0.025\nOPEN_HEIGHT 1\n"
                                                         "BOTTOM_ELEVATION -1.5\nMETH 2\nTIDE_GATE_END\n")),
                      std::make_pair("Weir", std::string("WEIR_BEGIN\nNUMBER_WEIRS 1\nNUM_CELL_WEIRS 1\nCELLS 18\n"
                                                         "DISTRIBUTION_COEFFICIENT 1\nORIENTATION 2\nTYPE 1\n"
                                                         "FLOW_COEFFICIENT 0.025 0.025\nCREST_ELEVATION -1.5\n"
                                                         "METH 2\nWEIR_END\n"))),
    [](const auto& info) { return std::string(info.param.first); });

}  // namespace
