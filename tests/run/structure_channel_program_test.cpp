// Structures in a channel fed at its west end, run by qel: a weir and a
// tide gate ten columns apart, either way round, at 30 s steps, keep the
// step, both pass the 30 m^3/s that feed the channel and the water balance
// closes; the water balance of a channel filling through a rubble mound
// counts the water its pores hold, and its sediment balance closes with a
// mound and waves as without them.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <sstream>
#include <string>
#include <vector>

#include "program_fixture.hpp"

namespace {

class StructureChannel : public qel::runtest::program_fixture {
protected:
    StructureChannel() : program_fixture("qel_structure_channel_") {}

    // The last "Cumulative Water Percent Mass Error" of the run, or NaN.
    double cumulative_error() const {
        std::string last;
        for (const std::string& s : lines("stdout.txt"))
            if (s.rfind(" Cumulative Water Percent Mass Error:", 0) == 0) last = s;
        return last.empty() ? std::nan("") : std::stod(last.substr(last.find(':') + 1));
    }

    // The discharge of the last record of a structure output.
    double last_discharge(const std::string& file) const {
        const std::vector<std::string> l = lines(file);
        if (l.empty()) return -1.0;
        std::istringstream in(l.back());
        double t = 0.0, q = 0.0;
        in >> t >> q;
        return q;
    }
};

std::string weir_at(int col) {
    return "WEIR_BEGIN\nNUMBER_WEIRS 1\nNUM_CELL_WEIRS 3\nCELLS " + std::to_string(col) + " " +
           std::to_string(col + 30) + " " + std::to_string(col + 60) +
           "\nDISTRIBUTION_COEFFICIENT 1 1 1\nORIENTATION 2\nTYPE 1\nFLOW_COEFFICIENT 0.5 0.5\n"
           "CREST_ELEVATION -0.5\nMETH 1\nWEIR_END\n";
}

std::string gate_at(int col) {
    return "TIDE_GATE_BEGIN\nNUMBER_TIDE_GATE 1\nNUM_CELL_TIDE_GATE 3\nCELLS " + std::to_string(col) + " " +
           std::to_string(col + 30) + " " + std::to_string(col + 60) +
           "\nDISTRIBUTION_COEFFICIENT 1 1 1\nORIENTATION 2\nFLOW_COEFFICIENT 0.8 0.8\nOPEN_HEIGHT 1\n"
           "BOTTOM_ELEVATION -2\nMETH 1\nTIDE_GATE_END\n";
}

// A channel of 30 x 3 cells of 100 m, 2 m deep: 30 m^3/s enter at its west
// end, its east end is held at level 0.
TEST_F(StructureChannel, WeirAndGateInOneChannelKeepTheStepAndPassTheInflowEitherWayRound) {
    struct order {
        const char* name;
        std::string structures;
    };
    for (const order& o : {order{"weir then gate", weir_at(10) + gate_at(20)},
                           order{"gate then weir", gate_at(10) + weir_at(20)}}) {
        SCOPED_TRACE(o.name);
        clear();
        write("chan.cart", qel::runtest::channel_cart(30, 3, 100.0f, 2.0f));
        write("str.bid", "2\n3\n1 31 61\n3\n30 60 90\n");
        write("chan.qecards",
              "GRID_FILE chan.cart\nHYDRO_TIMESTEP 30 sec\nDURATION_RUN 6 hrs\nDURATION_RAMP 0.5 hrs\n"
              "WATER_BALANCE ON\n"
              "BOUNDARY_BEGIN\nCELLSTRING str.bid 1\nFLUX_BEGIN\nFLUX_UNITS "
              "CUBIC_METERS_PER_SECOND_PER_BOUNDARY\n"
              "FLUX_VALUE 30\nEND\nBOUNDARY_END\n"
              "BOUNDARY_BEGIN\nCELLSTRING str.bid 2\nWSE_BEGIN\nWSE_CONSTANT 0.0\nEND\nBOUNDARY_END\n" +
                  o.structures + "END_PARAMETERS\n");
        ASSERT_EQ(run("chan.qecards", 120), 0) << "see " << (dir_ / "stdout.txt");
        // every step of 30 s, none repeated with a smaller one
        EXPECT_EQ(count("stdout.txt", " Time Step Reduced. Recalculating ..."), 0);
        EXPECT_TRUE(has_line("stdout.txt", "ntime=     720,  dt=  30.000, time= 2.16000E+04"));
        EXPECT_NEAR(last_discharge("chan_weir_meth1.txt"), 30.0, 0.3);
        EXPECT_NEAR(last_discharge("chan_gate_meth1.txt"), 30.0, 0.3);
        // the water balance of the run closes
        EXPECT_LT(std::abs(cumulative_error()), 0.01);
    }
}

// A channel of 20 x 3 cells of 100 m, 2 m deep, at rest at level 0, filled
// to the level 0.5 m held at its east end while 30 m^3/s enter at its west
// end; columns 10 to 12 are a rubble mound of porosity 0.4. Only the pores
// of the mound store water, and the balance counts them so: it closes.
TEST_F(StructureChannel, RubbleMoundWaterBalanceCountsThePores) {
    write("chan.cart", qel::runtest::channel_cart(20, 3, 100.0f, 2.0f));
    write("str.bid", "2\n3\n1 21 41\n3\n20 40 60\n");
    write(
        "chan.qecards",
        "GRID_FILE chan.cart\nHYDRO_TIMESTEP 30 sec\nDURATION_RUN 1 hrs\nDURATION_RAMP 0.5 hrs\n"
        "WATER_BALANCE ON\n"
        "BOUNDARY_BEGIN\nCELLSTRING str.bid 1\nFLUX_BEGIN\nFLUX_UNITS CUBIC_METERS_PER_SECOND_PER_BOUNDARY\n"
        "FLUX_VALUE 30\nEND\nBOUNDARY_END\n"
        "BOUNDARY_BEGIN\nCELLSTRING str.bid 2\nWSE_BEGIN\nWSE_CONSTANT 0.5\nEND\nBOUNDARY_END\n"
        "RUBBLE_MOUND 1 9 10 30 50 11 31 51 12 32 52 0.5 0.4 1\nEND_PARAMETERS\n");
    ASSERT_EQ(run("chan.qecards", 120), 0) << "see " << (dir_ / "stdout.txt");
    // the channel took up some 2.6e5 m^3; the balance closes to 1e-4 %
    EXPECT_LT(std::abs(cumulative_error()), 1.0e-4);
}

// The same channel carrying 400 m^3/s of clear water over sand of 0.15 mm,
// without and with a mound of rock 1 m across in columns 3 to 12, without
// and with constant waves: the sediment the flow takes from the bed settles
// in part in the mound, whose bed change is the deposit divided by the
// porosity, and the clear water entering at the west end takes back by
// diffusion some of the sediment of the first column. The balance counts
// the mound's pore area and what crosses the open boundaries by flow and
// by diffusion: it closes to 0.002 % with the mound as without it (it was
// 0.6 % off with the mound, counting no diffusion at the inflow). A culvert
// or a tide gate beside the mound writes the time term of the concentration
// equation on the change of the depth, of which only the mound's pores
// hold water: it closes so as well (it was 6.8 % off with the culvert,
// counting the whole cell). On a bed of three size classes the graded bed
// change fills the mound's pores as the single one does: the balance
// closes so, and the row of what a graded bed's change took beyond the
// classes' exchange (`Bed Sorting`) reads 0 to rounding (it counted the
// mound's whole area, and the balance was 7.7 % off, 33 % with waves).
TEST_F(StructureChannel, SedimentBalanceClosesWithAndWithoutAMoundAndWaves) {
    std::string mound;
    for (int col = 3; col <= 12; ++col)
        for (int row = 0; row < 3; ++row) mound += " " + std::to_string(col + 20 * row);
    const std::string rubble = "RUBBLE_MOUND 1 30" + mound + " 1.0 0.4 1\n";
    const std::string waves =
        "CONSTANT_WAVE_HEIGHT 0.6\nCONSTANT_WAVE_PERIOD 6\nCONSTANT_WAVE_DIRECTION 20\n";
    const std::string one = "SEDIMENT_GRAIN_SIZE 0.15\n";
    const std::string three =
        "SEDIMENT_SIZE_CLASS_DIAMETERS 3 0.1 0.15 0.3\nSEDIMENT_SIZE_CLASS_FRACTIONS 3 0.3 0.4 0.3\n";
    struct variant {
        const char* name;
        std::string structure, waves, grains;
    };
    const std::string culvert =
        "CULVERT_BEGIN\nNUMBER_CULVERTS 1\nCELLS 14 54\nWIDTH 2\nHEIGHT 1\nLENGTH 100\n"
        "INVERT_ELEVATIONS -2 -2\nOUTFLOW_ANGLES 0 0\nCULVERT_END\n";
    const std::string gate =
        "TIDE_GATE_BEGIN\nNUMBER_TIDE_GATE 1\nNUM_CELL_TIDE_GATE 3\nCELLS 16 36 56\n"
        "DISTRIBUTION_COEFFICIENT 1 1 1\nORIENTATION 2\nFLOW_COEFFICIENT 0.8 0.8\nOPEN_HEIGHT 1\n"
        "BOTTOM_ELEVATION -2\nMETH 1\nTIDE_GATE_END\n";
    for (const variant& c : {variant{"mound", rubble, "", one}, variant{"no mound", "", "", one},
                             variant{"mound and waves", rubble, waves, one}, variant{"waves", "", waves, one},
                             variant{"mound, culvert and waves", rubble + culvert, waves, one},
                             variant{"mound, gate and waves", rubble + gate, waves, one},
                             variant{"mound, three classes", rubble, "", three},
                             variant{"mound, three classes and waves", rubble, waves, three}}) {
        SCOPED_TRACE(c.name);
        clear();
        write("chan.cart", qel::runtest::channel_cart(20, 3, 100.0f, 2.0f));
        write("str.bid", "2\n3\n1 21 41\n3\n20 40 60\n");
        write("chan.qecards",
              "GRID_FILE chan.cart\nHYDRO_TIMESTEP 30 sec\nDURATION_RUN 1 hrs\nDURATION_RAMP 0.5 hrs\n"
              "BOUNDARY_BEGIN\nCELLSTRING str.bid 1\nFLUX_BEGIN\nFLUX_UNITS "
              "CUBIC_METERS_PER_SECOND_PER_BOUNDARY\n"
              "FLUX_VALUE 400\nEND\nBOUNDARY_END\n"
              "BOUNDARY_BEGIN\nCELLSTRING str.bid 2\nWSE_BEGIN\nWSE_CONSTANT 0.5\nEND\nBOUNDARY_END\n" +
                  c.structure +
                  "CALC_SEDIMENT_TRANSPORT ON\n" + c.grains + "TRANSPORT_FORMULA LUND-VARL\n" + c.waves +
                  "SEDIMENT_INFLOW_BC CLEAR_WATER\nGLOBAL_SEDIMENT_BALANCE ON\nMORPH_ACCEL_FACTOR "
                  "10\nEND_PARAMETERS\n");
        ASSERT_EQ(run("chan.qecards", 120), 0) << "see " << (dir_ / "stdout.txt");
        // the last row of the sediment balance with the label: Storage,
        // Net Efflux, Erosion, Deposition, Balance, % Error
        const auto last_row = [&](const std::string& label) {
            std::string last;
            for (const std::string& l : lines("stdout.txt"))
                if (l.rfind(label, 0) == 0) last = l;
            std::istringstream in(last.substr(std::min(last.size(), std::size_t{15})));
            std::vector<double> v;
            for (double x; in >> x;) v.push_back(x);
            return v;
        };
        const std::vector<double> v = last_row(" Cumulative    ");
        ASSERT_EQ(v.size(), 6u);
        EXPECT_GT(v[3], 1.0) << "sediment settles: deposition " << v[3];
        EXPECT_LT(std::abs(v[5]), 0.002) << "% error " << v[5];
        if (c.grains == three) {
            const std::vector<double> sorting = last_row(" Bed Sorting   ");
            if (!sorting.empty()) {
                ASSERT_EQ(sorting.size(), 6u);
                EXPECT_LT(std::abs(sorting[4]), 1.0e-6 * v[3]) << "bed sorting " << sorting[4];
            }
        }
    }
}

// The channel with a gate across column 10 on a REGULAR schedule, start
// 30 h, every 7 h, open for 2.5 h, at steps of 300 s: the gate passes water
// in every step whose end lies in a window, both ends of the window
// included (2 to 4.5 h, 9 to 11.5 h, ... before the start as after it),
// and in no other. The windows before the start closed one step early
// (the last flow at 4.4167 h, 11.4167 h and 18.4167 h), those after it not.
TEST_F(StructureChannel, RegularGateScheduleOpensForItsWholeWindowsBeforeAndAfterItsStart) {
    write("chan.cart", qel::runtest::channel_cart(30, 3, 100.0f, 2.0f));
    write("str.bid", "2\n3\n1 31 61\n3\n30 60 90\n");
    std::string gate = gate_at(10);
    gate.insert(gate.find("TIDE_GATE_END"), "SCHEDULE_BEGIN\nOPERATION_TYPE REGULAR\nNUM_CONTROL_ELEMENT 3\n"
                                            "REG_START_TIME 30\nREG_OPEN_FREQUENCY 7\nREG_OPEN_DURATION 2.5\n"
                                            "SCHEDULE_END\n");
    write("chan.qecards",
          "GRID_FILE chan.cart\nHYDRO_TIMESTEP 300 sec\nDURATION_RUN 33 hrs\nDURATION_RAMP 0.5 hrs\n"
          "BOUNDARY_BEGIN\nCELLSTRING str.bid 1\nFLUX_BEGIN\nFLUX_UNITS CUBIC_METERS_PER_SECOND_PER_BOUNDARY\n"
          "FLUX_VALUE 30\nEND\nBOUNDARY_END\n"
          "BOUNDARY_BEGIN\nCELLSTRING str.bid 2\nWSE_BEGIN\nWSE_CONSTANT 0.0\nEND\nBOUNDARY_END\n" +
              gate + "END_PARAMETERS\n");
    ASSERT_EQ(run("chan.qecards", 120), 0) << "see " << (dir_ / "stdout.txt");
    // in whole minutes, the phase (t - 30 h) mod 7 h is at most 2.5 h
    const auto in_window = [](double t) {
        const long m = std::lround(t * 60.0) - 30 * 60;
        return ((m % 420) + 420) % 420 <= 150;
    };
    std::vector<double> last_open;  // end of each window's last record with flow (h)
    int records = 0, wrong = 0;
    bool was_open = false;
    double before = 0.0;
    for (const std::string& l : lines("chan_gate_meth1.txt")) {
        std::istringstream in(l);
        double t = 0.0, q = 0.0;
        in >> t >> q;
        ++records;
        const bool open = q != 0.0;
        if (open != in_window(t)) {
            ++wrong;
            ADD_FAILURE() << "at " << t << " h the gate passes " << q << " m^3/s";
        }
        if (was_open && !open) last_open.push_back(std::round(before * 1.0e4) / 1.0e4);
        was_open = open;
        before = t;
    }
    EXPECT_GE(records, 33 * 12);
    EXPECT_EQ(wrong, 0);
    EXPECT_EQ(last_open, (std::vector<double>{4.5, 11.5, 18.5, 25.5, 32.5}));
}

}  // namespace
