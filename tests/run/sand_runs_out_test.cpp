// A flume scoured through its sand: 20 x 3 cells of 50 m, 2 m deep, fed
// 450 m^3/s of clear water from the west and held at level 0 in the east,
// the bed changing ten times as fast, for 3 h. The clear water takes up its
// load from the first cells' beds, which run out of sand within the hour.
// Three beds: three classes in five layers of 0.04 m over nothing (the base
// of the sand at -2.2 m), the same on a hard bottom at that base, and one
// grain size on a hard bottom 0.1 m below the bed. A cell's bed gives no
// more than it holds: no cell's bed ends below the base of its sand, no
// layer is thinner than nothing and every layer's fractions stay fractions;
// the sediment table keeps its sediment (its balance and each row after Net
// within 1e-6 of the erosion); the first cell that runs out is named in a
// warning and the end of the run counts them; and the hot start the run
// writes reads back: a run continued from it ends with the hot start of the
// run that went on, to the last bit.
//
// Before, with three classes: the bed scoured to -2.22 m, layer 2 down to
// -0.04 m, Bounded Conc. 1,078 m^3 (23 % of the exchange), "Warnings: none",
// and the hot start refused ("Invalid bed layer thickness (m) in dataset").
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "h5_record.hpp"
#include "program_fixture.hpp"
#include "sediment/sed_fixtures.hpp"

namespace {

namespace fs = std::filesystem;
using qel::runtest::all_records;
using qel::runtest::channel_cart;

struct sand_bed {
    const char* name;
    const char* grains;  // the sediment cards of the bed
    float base;          // depth of the base of the sand (m)
    bool hard;           // a hard bottom at that base
    int layers;          // bed layers of the hot start (0: one grain size)
    int classes;
};

void PrintTo(const sand_bed& b, std::ostream* os) {
    *os << b.name;
}

const sand_bed beds[] = {
    {"ThreeClassesInFiveLayers",
     "SEDIMENT_SIZE_CLASS_DIAMETERS 3 0.1 0.2 0.4\nSEDIMENT_SIZE_CLASS_FRACTIONS 3 0.3 0.4 0.3\n"
     "BED_LAYERS_MAX_NUMBER 5\nBED_LAYERS_CONSTANT_THICKNESS 0.04\n",
     2.2f, false, 5, 3},
    {"ThreeClassesOnAHardBottom",
     "SEDIMENT_SIZE_CLASS_DIAMETERS 3 0.1 0.2 0.4\nSEDIMENT_SIZE_CLASS_FRACTIONS 3 0.3 0.4 0.3\n"
     "BED_LAYERS_MAX_NUMBER 5\nBED_LAYERS_CONSTANT_THICKNESS 0.04\nHARDBOTTOM_DATASET hard.h5 Bed/Hard\n",
     2.2f, true, 5, 3},
    {"OneSizeOnAHardBottom", "SEDIMENT_GRAIN_SIZE 0.2\nHARDBOTTOM_DATASET hard.h5 Bed/Hard\n", 2.1f, true, 0,
     1},
};

class SandRunsOut : public qel::runtest::program_fixture, public ::testing::WithParamInterface<sand_bed> {
protected:
    SandRunsOut() : program_fixture("qel_sand_runs_out_") {}

    // The flume's cards, the run ending at `hours`, its hot start at
    // `hours` into `hot`, continuing from `from` where given.
    std::string cards(const sand_bed& b, const std::string& hours, const std::string& hot,
                      const std::string& from = "") const {
        return "GRID_FILE flume.cart\nHYDRO_TIMESTEP 60\nDURATION_RUN " + hours +
               " hrs\nDURATION_RAMP 0.5 hrs\n"
               "BOUNDARY_BEGIN\nCELLSTRING str.bid 1\nFLUX_BEGIN\nFLUX_UNITS "
               "CUBIC_METERS_PER_SECOND_PER_BOUNDARY\nFLUX_VALUE 450\nEND\nBOUNDARY_END\n"
               "BOUNDARY_BEGIN\nCELLSTRING str.bid 2\nWSE_BEGIN\nWSE_CONSTANT 0.0\nEND\nBOUNDARY_END\n"
               "CALC_SEDIMENT_TRANSPORT ON\n" +
               std::string(b.grains) +
               "TRANSPORT_FORMULA LUND-VARL\nSEDIMENT_INFLOW_BC CLEAR_WATER\nMORPH_ACCEL_FACTOR 10\n"
               "GLOBAL_SEDIMENT_BALANCE ON\nHOT_START_TIME " +
               hours + "\nHOT_START_FILE " + hot + "\n" +
               (from.empty() ? "" : "INITIAL_CONDITION_FILE " + from + "\n") + "END_PARAMETERS\n";
    }

    std::string text(const std::string& name) const {
        std::ifstream in(dir_ / name);
        std::ostringstream s;
        s << in.rdbuf();
        return s.str();
    }

    // The last record of dataset `name` of the hot-start file (one value a cell).
    std::vector<float> last(const std::string& file, const std::string& name) const {
        const auto r = all_records(dir_ / file, "Datasets/" + name);
        return r.v.empty() ? std::vector<float>() : r.v.back();
    }
};

// The rows of the last sediment table of a log: label -> Storage, Net
// Efflux, Erosion, Deposition, Balance, % Error.
std::vector<std::pair<std::string, std::vector<double>>> last_table(const std::string& log) {
    std::vector<std::pair<std::string, std::vector<double>>> rows;
    const std::size_t at = log.rfind(" Sediment Balance Volumes");
    if (at == std::string::npos) return rows;
    std::istringstream in(log.substr(at));
    std::string line;
    std::getline(in, line);
    std::getline(in, line);
    while (std::getline(in, line) && line.size() > 15) {
        std::istringstream v(line.substr(15));
        std::vector<double> x;
        for (double d; v >> d;) x.push_back(d);
        if (x.size() != 6) break;
        rows.emplace_back(line.substr(0, 15), x);
    }
    return rows;
}

TEST_P(SandRunsOut, BedGivesNoMoreThanItHoldsAndItsHotStartReadsBack) {
    const sand_bed& b = GetParam();
    write("flume.cart", channel_cart(20, 3, 50.0f, 2.0f));
    write("str.bid", "2\n3\n1 21 41\n3\n20 40 60\n");
    if (b.hard)
        qel::sedtest::write_model_data((dir_ / "hard.h5").string(),
                                       {{"Bed/Hard", std::vector<float>(60, b.base)}});
    write("flume.qecards", cards(b, "3.0", "end.h5"));
    ASSERT_EQ(run("flume.qecards"), 0) << text("stdout.txt");
    const std::string log = text("QEL_DIAG.txt");

    // No cell's bed below the base of its sand
    const std::vector<float> depth = last("end.h5", "Depth");
    ASSERT_EQ(depth.size(), 60u);
    const float deepest = *std::max_element(depth.begin(), depth.end());
    EXPECT_LE(deepest, b.base + 1.0e-5f);
    EXPECT_GT(deepest, b.base - 0.01f) << "the flow scours the bed to the base of its sand";
    // Every layer at least 0 thick, every layer's fractions fractions
    for (int l = 1; l <= b.layers; ++l) {
        const std::string n = " (" + std::to_string(l) + ")";
        const std::vector<float> d = last("end.h5", "Thickness" + n);
        ASSERT_EQ(d.size(), 60u) << "layer " << l;
        EXPECT_GE(*std::min_element(d.begin(), d.end()), 0.0f) << "layer " << l;
        std::vector<double> sum(60, 0.0);
        for (int k = 1; k <= b.classes; ++k) {
            const std::vector<float> p = last("end.h5", "Fraction_0" + std::to_string(k) + n);
            ASSERT_EQ(p.size(), 60u);
            for (std::size_t c = 0; c < 60; ++c) {
                EXPECT_GE(p[c], 0.0f) << "layer " << l << ", class " << k << ", cell " << c + 1;
                sum[c] += p[c];
            }
        }
        for (std::size_t c = 0; c < 60; ++c)
            EXPECT_NEAR(sum[c], 1.0, 1.0e-5) << "layer " << l << ", cell " << c + 1;
    }

    // The sediment the bed gave went through the flume or stayed in its
    // water: the balance and each row after Net within 1e-6 of the erosion
    const auto rows = last_table(log);
    double erosion = 0.0;
    for (const auto& [label, v] : rows)
        if (label == " Cumulative    ") {
            erosion = -v[2];
            EXPECT_LT(std::fabs(v[4]), 1.0e-6 * erosion) << "balance " << v[4];
        }
    ASSERT_GT(erosion, 1.0e3);
    bool after_net = false;
    for (const auto& [label, v] : rows) {
        if (after_net) {
            EXPECT_LT(std::fabs(v[4]), 1.0e-6 * erosion) << label << v[4];
        }
        after_net = after_net || label == " Net           ";
    }

    // The first cell that runs out is named, once; the end counts them all
    const std::string warned =
        "WARNING: A cell's bed has run out of sand: it gives the flow no more than it holds";
    EXPECT_EQ(count("QEL_DIAG.txt", warned), 1);
    EXPECT_NE(log.find(" Cells whose bed ran out of sand: "), std::string::npos);
    EXPECT_EQ(log.find("sediment balance: "), std::string::npos) << "no row warned";

    // The hot start reads back: from 3 h to 3.5 h it ends where the run
    // that went on ends, to the last bit
    write("whole.qecards", cards(b, "3.5", "whole.h5"));
    write("cont.qecards", cards(b, "3.5", "cont.h5", "end.h5"));
    ASSERT_EQ(run("whole.qecards"), 0) << text("stdout.txt");
    ASSERT_EQ(run("cont.qecards"), 0) << text("stdout.txt");
    int code = 0;
    const std::string out = qel::testfiles::run_command(
        "cd '" + dir_.string() +
            "' && h5diff whole.h5 cont.h5 /Restart && h5diff whole.h5 cont.h5 /Datasets 2>&1",
        code);
    EXPECT_EQ(code, 0) << out;
}

INSTANTIATE_TEST_SUITE_P(Flume, SandRunsOut, ::testing::ValuesIn(beds),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
