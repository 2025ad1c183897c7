// Runs with sediment transport on go through the set-up and their time
// steps: one grain size, and three classes with their fractions.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>

#include "model_setup.hpp"
#include "program_fixture.hpp"
#include "sediment/sed_fixtures.hpp"

namespace {

using qel::runtest::basin_cart;

class SedimentRun : public qel::runtest::program_fixture {
protected:
    SedimentRun() : program_fixture("qel_sedrun_") {}
    std::string text(const std::string& name) {
        std::ifstream in(dir_ / name);
        std::ostringstream s;
        s << in.rdbuf();
        return s.str();
    }
};

TEST_F(SedimentRun, SingleSizeAndGradedRunsStepWithoutError) {
    write("basin.cart", basin_cart());
    const std::string head = "GRID_FILE basin.cart\nHYDRO_TIMESTEP 60\nDURATION_RUN 0.1\nCALC_SEDIMENT_TRANSPORT ON\n";
    write("single.qecards", head + "SEDIMENT_GRAIN_SIZE 0.2\nEND_PARAMETERS\n");
    write("graded.qecards", head +
                                "SEDIMENT_SIZE_CLASS_DIAMETERS 3 0.1 0.2 0.4\n"
                                "SEDIMENT_SIZE_CLASS_FRACTIONS 3 0.25 0.5 0.25\n"
                                "END_PARAMETERS\n");
    for (const char* cards : {"single.qecards", "graded.qecards"}) {
        ASSERT_EQ(run(cards), 0) << cards << "\n" << text("stdout.txt");
        EXPECT_EQ(text("stdout.txt").find("ERROR"), std::string::npos) << cards;
    }
}

// Constant waves make the run one with waves: the wave output holds the
// given height and period at every cell (the height below 0.88 h), the log
// holds the sediment summary, and with no sediment step the bed stays as it
// was.
TEST_F(SedimentRun, ConstantWavesRunWithTheirFieldsAndAnUnchangedBed) {
    write("basin.cart", basin_cart());
    write("cw.qecards",
          "QEL_VERSION 4.1\nGRID_FILE basin.cart\nHYDRO_TIMESTEP 60\nDURATION_RUN 0.1\n"
          "CALC_SEDIMENT_TRANSPORT ON\nSEDIMENT_GRAIN_SIZE 0.2\nCONSTANT_WAVE_HEIGHT 0.5\n"
          "CONSTANT_WAVE_PERIOD 6\nCONSTANT_WAVE_DIRECTION 30\nMORPH_OUT_TIMES_LIST 1\n"
          "WAVE_OUT_TIMES_LIST 1\nTIME_SERIES_1 2 0 0.1\nEND_PARAMETERS\n");
    ASSERT_EQ(run("cw.qecards"), 0) << text("stdout.txt");
    EXPECT_EQ(text("stdout.txt").find("ERROR"), std::string::npos);
    EXPECT_TRUE(has_line("QEL_DIAG.txt", "Sediment Transport:             ON"));
    EXPECT_TRUE(has_line("QEL_DIAG.txt", "    Charactestic Diameter:       0.200   mm"));
    const std::string twelve = [] {
        std::string t;
        for (int k = 0; k < 12; ++k) t += (k ? ", " : "") + std::string("X");
        return t;
    }();
    const auto row = [&](int step, const char* v) {
        std::string r = twelve;
        for (std::size_t p; (p = r.find('X')) != std::string::npos;) r.replace(p, 1, v);
        return "(" + std::to_string(step) + ",0): " + r;
    };
    int code = 0;
    const std::string wave = (dir_ / "cw_wave.h5").string(), morph = (dir_ / "cw_morph.h5").string();
    std::string out = h5dump("-d /Simulation/Wave_Height/Values '" + wave + "'", code);
    ASSERT_EQ(code, 0) << out;
    EXPECT_NE(out.find(row(1, "0.5")), std::string::npos) << out;
    out = h5dump("-d /Simulation/Wave_Period/Values '" + wave + "'", code);
    EXPECT_NE(out.find(row(1, "6")), std::string::npos) << out;
    out = h5dump("-d /Simulation/Depth/Values '" + morph + "'", code);
    ASSERT_EQ(code, 0) << out;
    EXPECT_NE(out.find(row(0, "2") + ","), std::string::npos) << out;
    EXPECT_NE(out.find(row(1, "2")), std::string::npos) << out;
}

// Three classes whose top layer comes from D16, D50 and D84 datasets and a
// second layer of its own thickness, with the west side fed by a flux
// boundary whose model-data cell string carries a sediment series: set-up
// and steps without error, the summary in the log, the bed unchanged.
TEST_F(SedimentRun, GradedBedFromPercentileDatasetsWithAnInflowSeries) {
    using qel::sedtest::prop_group;
    using qel::sedtest::same;
    write("basin.cart", basin_cart());
    qel::sedtest::write_model_data(
        (dir_ / "bed.h5").string(),
        {{"Bed/D16", same(12, 0.15f)}, {"Bed/D50", same(12, 0.22f)}, {"Bed/D84", same(12, 0.33f)}},
        {prop_group{"Strings/West",
                    {{"Sed_Times", {0.0f, 1.0f}}, {"Sediment", {0.5f, 0.5f}}},
                    {{"Cells", {1, 5, 9}}}}});
    write("g.qecards",
          "QEL_VERSION 4.1\nGRID_FILE basin.cart\nHYDRO_TIMESTEP 60\nDURATION_RUN 0.1\n"
          "CALC_SEDIMENT_TRANSPORT ON\nSEDIMENT_SIZE_CLASS_DIAMETERS 3 0.1 0.2 0.4\n"
          "BED_LAYER_BEGIN\nLAYER 1\nD16_DATASET bed.h5 Bed/D16\nD50_DATASET bed.h5 Bed/D50\n"
          "D84_DATASET bed.h5 Bed/D84\nTHICKNESS 0.3\nBED_LAYER_END\n"
          "BED_LAYER_BEGIN\nLAYER 2\nTHICKNESS 0.2\nBED_LAYER_END\n"
          "BOUNDARY_BEGIN\nCELLSTRING bed.h5 Strings/West\nFLUX_BEGIN\n"
          "FLUX_UNITS CUBIC_METERS_PER_SECOND_PER_BOUNDARY\nFLUX_VALUE 1\nEND\nBOUNDARY_END\n"
          "MORPH_OUT_TIMES_LIST 1\nTIME_SERIES_1 2 0 0.1\nEND_PARAMETERS\n");
    ASSERT_EQ(run("g.qecards"), 0) << text("stdout.txt");
    EXPECT_EQ(text("stdout.txt").find("ERROR"), std::string::npos) << text("stdout.txt");
    const std::string log = text("QEL_DIAG.txt");
    EXPECT_NE(log.find("Sediment Transport:             ON"), std::string::npos) << log;
    EXPECT_NE(log.find("   Bed Layers:  1 -  5"), std::string::npos) << log;
    EXPECT_NE(log.find("    Composition Method:         D16_D50_D84"), std::string::npos) << log;
    int code = 0;
    const std::string out =
        h5dump("-d /Simulation/Depth/Values '" + (dir_ / "g_morph.h5").string() + "'", code);
    ASSERT_EQ(code, 0) << out;
    EXPECT_NE(out.find("(1,0): 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2"), std::string::npos) << out;
}

// A hot-started run keeps as zb_start the bed of the grid at the sediment
// set-up, not the bed its hot start brings: the hot start of a 2 m basin
// read by a run on the same basin 3 m deep.
TEST_F(SedimentRun, HotStartedRunKeepsTheBedOfItsSetUp) {
    write("basin.cart", basin_cart());
    std::string deep = basin_cart();
    for (std::size_t p; (p = deep.find("2.0\n")) != std::string::npos;) deep.replace(p, 4, "3.0\n");
    write("deep.cart", deep);
    const std::string sed = "CALC_SEDIMENT_TRANSPORT ON\nSEDIMENT_GRAIN_SIZE 0.2\nHYDRO_TIMESTEP 60\n";
    write("first.qecards",
          "GRID_FILE basin.cart\n" + sed +
              "DURATION_RUN 0.1 hrs\nHOT_START_TIME 0.1\nHOT_START_FILE first_hs.h5\nEND_PARAMETERS\n");
    ASSERT_EQ(run("first.qecards"), 0) << text("stdout.txt");
    write("second.qecards", "GRID_FILE deep.cart\n" + sed +
                                "DURATION_RUN 0.2 hrs\nINITIAL_CONDITION_FILE first_hs.h5\nEND_PARAMETERS\n");
    const auto m = qel::runtest::set_up_from_cards((dir_ / "second.qecards").string());
    ASSERT_FALSE(m->hotstart.cold_start);
    const qel::grid_geom& g = m->grid;
    ASSERT_EQ(m->sedst.zb_start.size(), static_cast<std::size_t>(g.ncells_total));
    for (int i = 1; i <= g.ncells; ++i) {
        EXPECT_FLOAT_EQ(g.zb(i), -2.0f) << i;  // the hot start's bed
        EXPECT_FLOAT_EQ(m->sedst.zb_start(i), -3.0f) << i;
    }
}

// Without any grain size the run stops at the set-up with status 1.
TEST_F(SedimentRun, NoGrainSizeStopsTheRun) {
    write("basin.cart", basin_cart());
    write("none.qecards",
          "GRID_FILE basin.cart\nHYDRO_TIMESTEP 60\nDURATION_RUN 0.1\nCALC_SEDIMENT_TRANSPORT ON\nEND_PARAMETERS\n");
    EXPECT_EQ(run("none.qecards"), 1);
    EXPECT_NE(text("stdout.txt").find("No grain size given for the sediment"), std::string::npos)
        << text("stdout.txt");
}

}  // namespace
