// Examples of docs/CARDS.md, run. The worked example of the grid angle: a 3 x 2 grid
// of 100 m cells at origin (1000, 2000) turned by GRID_ANGLE 30. The cell
// centres the reference gives for the flow grid are the ones the program
// matches save points against (a save point with a cell id that is not the
// nearest cell is named in a warning), and the wave-grid centres of the same
// table, taken by mistake for the flow grid, are not. The small telescoping
// grid of the `.tel` layout runs as the three cells it describes.
//
// A case set up from the reference alone gives what the reference predicts:
// a north wind over a basin turned by GRID_ANGLE 90 (its +x axis to map
// south) sets the water up at the grid's +x end by the slope the wind law
// gives, tau / (rho g h); on a telescoping channel of 200 m and 100 m cells
// fed by a discharge, a weir passes it as its discharge law says from the
// levels beside it, and the bed stress of a Manning's n dataset is
// rho g n^2 U^2 / h^(1/3). A discharge string across a channel of two cells
// passes the discharge it is given.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "kolf/kolf_model.hpp"
#include "program_fixture.hpp"
#include "support/test_files.hpp"

namespace qel::runtest {
namespace {

namespace fs = std::filesystem;

class ReferenceExamples : public program_fixture {
protected:
    ReferenceExamples() : program_fixture("qel_refexamples_") {}

    struct point {
        std::string name;
        std::string x, y;
        int cell;
    };

    // Runs the example grid with one save point per entry, each given with
    // its cell id; returns the lines of the console.
    std::vector<std::string> run_points(const std::vector<point>& pts) {
        write("ex.cart",
              "GRID_ANGLE 30\nGRID_ORIGIN_X 1000\nGRID_ORIGIN_Y 2000\n" + channel_cart(3, 2, 100.0f, 2.0f));
        std::string cards = "GRID_FILE ex.cart\nHYDRO_TIMESTEP 60\nDURATION_RUN 0.05 hrs\n";
        for (const point& p : pts)
            cards += "SAVE_POINT_BEGIN\nNAME " + p.name + "\nCOORDINATES " + p.x + " " + p.y + "\nCELL " +
                     std::to_string(p.cell) + "\nGROUPS HYDRO\nSAVE_POINT_END\n";
        write("ex.qecards", cards + "HYDRO_OUTPUT_INTERVAL 0.05 hrs\nEND_PARAMETERS\n");
        EXPECT_EQ(run("ex.qecards"), 0);
        return lines("stdout.txt");
    }
};

// The rows of the worked example as the reference prints them.
const std::vector<std::string> example_rows = {
    "| +x axis points to | 30° south of east (bearing 120°) | 30° north of east (bearing 60°) |",
    "| +y axis points to | 30° east of north (bearing 30°) | 30° west of north (bearing 330°) |",
    "| centre of cell (1, 1) | (1068.30, 2018.30) | (1018.30, 2068.30) |",
    "| centre of cell (3, 1) | (1241.51, 1918.30) | (1191.51, 2168.30) |",
    "| centre of cell (1, 2) | (1118.30, 2104.90) | (968.30, 2154.90) |",
};

bool names_a_wrong_cell(const std::vector<std::string>& out) {
    for (const std::string& l : out)
        if (l.find("Specific cell ID for Save Point may be incorrect") != std::string::npos) return true;
    return false;
}

TEST_F(ReferenceExamples, ReferenceHoldsTheExample) {
    const fs::path cards_md = (fs::path(QEL_FIXTURES) / "../../docs/CARDS.md").lexically_normal();
    const std::vector<std::string> doc = testfiles::text_lines(cards_md);
    for (const std::string& row : example_rows)
        EXPECT_TRUE(testfiles::holds_run(doc, {row})) << "docs/CARDS.md lacks: " << row;
}

TEST_F(ReferenceExamples, FlowGridCentresAreWhereTheReferencePutsThem) {
    // cells 1 = (1, 1), 3 = (3, 1) along +x, 4 = (1, 2) along +y
    const auto out = run_points({{"c11", "1068.30", "2018.30", 1},
                                 {"c31", "1241.51", "1918.30", 3},
                                 {"c12", "1118.30", "2104.90", 4}});
    EXPECT_FALSE(names_a_wrong_cell(out)) << ::testing::PrintToString(out);
    EXPECT_TRUE(
        testfiles::holds_run(out, {"  Orientation:                  330.000 deg (counter-clockwise)"}))
        << ::testing::PrintToString(out);
}

TEST_F(ReferenceExamples, WaveGridCentresAreNotTheFlowGrids) {
    // The counter-clockwise turn puts cell (3, 1) elsewhere on the flow grid.
    const auto out = run_points({{"c31", "1191.51", "2168.30", 3}});
    EXPECT_TRUE(names_a_wrong_cell(out)) << ::testing::PrintToString(out);
}

// The `.tel` example of the reference, as it stands there (indented by four).
const std::vector<std::string> tel_example = {
    "three cells: one of 200 m, two of 100 m east of it",
    "0 0 0 3",
    "1 100 100 200 200  0 0 2 3 0 0 0 0  2.0",
    "2 250 150 100 100  0 0 0 0 3 0 1 0  2.0",
    "3 250  50 100 100  2 0 0 0 0 0 1 0  2.0",
};

TEST_F(ReferenceExamples, TelescopingExampleOfTheReferenceRuns) {
    std::vector<std::string> indented;
    std::string file;
    for (const std::string& l : tel_example) {
        indented.push_back("    " + l);
        file += l + "\n";
    }
    const fs::path cards_md = (fs::path(QEL_FIXTURES) / "../../docs/CARDS.md").lexically_normal();
    EXPECT_TRUE(testfiles::holds_run(testfiles::text_lines(cards_md), indented));
    write("t.tel", file);
    write("t.qecards", "TELESCOPING t.tel\nHYDRO_TIMESTEP 60\nDURATION_RUN 0.05 hrs\nEND_PARAMETERS\n");
    ASSERT_EQ(run("t.qecards"), 0) << ::testing::PrintToString(lines("stdout.txt"));
    const auto out = lines("stdout.txt");
    EXPECT_TRUE(testfiles::holds_run(
        out, {"  Active cells:                      3", "  Telescoping:                  ON"}))
        << ::testing::PrintToString(out);
}

// The last record of an output dataset of n cells of `comp` components.
std::vector<float> last_record(const fs::path& file, const std::string& path, int n, int comp) {
    hid_t f = -1, g = -1;
    int st = 0, nt = 0;
    std::vector<float> v(static_cast<std::size_t>(n * comp), 0.0f);
    ko_open_file(file.string(), readonly, f, st);
    if (st < 0) return {};
    ko_open_group(f, path, g, st);
    if (st >= 0) {
        ko_get_dataset_num_times(g, nt, st);
        if (comp == 1)
            ko_read_scalar_vals_step(g, nt, n, v, st);
        else
            ko_read_vector_vals_step(g, nt, n, comp, v, st);
        ko_close_group(g, st);
    }
    int cs = 0;
    ko_close_file(f, cs);
    return st < 0 ? std::vector<float>{} : v;
}

TEST_F(ReferenceExamples, NorthWindOverABasinTurnedClockwiseSetsUpItsPlusXEnd) {
    // 20 x 4 cells of 100 m, 2 m deep; GRID_ANGLE 90 puts its +x axis to map
    // south. A wind of 20 m/s from the north (0 degrees) blows along +x.
    write("basin.cart", "GRID_ANGLE 90\n" + channel_cart(20, 4, 100.0f, 2.0f));
    write("speed.xys", "XYS 1 2 \"speed\"\n0 20\n100 20\n");
    write("dir.xys", "XYS 2 2 \"direction\"\n0 0\n100 0\n");
    write("wind.qecards",
          "QEL_VERSION 4.1\nGRID_FILE basin.cart\nHYDRO_TIMESTEP 60 sec\nDURATION_RUN 4 hrs\n"
          "DURATION_RAMP 0.02 days\nMANNINGS_N_CONSTANT 0.025\nWIND_INPUT_CURVE speed.xys dir.xys\n"
          "TIME_LIST_1 1 4 4 1\nWSE_OUT_TIMES_LIST 1\nEND_PARAMETERS\n");
    ASSERT_EQ(run("wind.qecards"), 0) << ::testing::PrintToString(lines("stdout.txt"));
    const std::vector<float> eta = last_record(dir_ / "wind_wse.h5", "Simulation/Water_Elevation", 80, 1);
    ASSERT_EQ(eta.size(), 80u);
    double west = 0.0, east = 0.0;  // columns i = 1 and i = 20
    for (int j = 0; j < 4; ++j) {
        west += eta[static_cast<std::size_t>(j * 20)] / 4.0;
        east += eta[static_cast<std::size_t>(j * 20 + 19)] / 4.0;
    }
    // Still water under a steady wind: d(eta)/dx = tau / (rho_w g h), with
    // tau / rho_w = 0.0012 Cd W^2, Cd = (0.4 / (14.56 - 2 ln W))^2, over the
    // 1900 m between the two columns' centres.
    const double w = 20.0, cd = std::pow(0.4 / (14.56 - 2.0 * std::log(w)), 2.0);
    const double rise = 0.0012 * cd * w * w / (9.81 * 2.0) * 1900.0;
    EXPECT_NEAR(east - west, rise, 0.03 * rise) << "west " << west << ", east " << east;
}

// A 400 m wide channel, east to west, on the cells of the telescoping basin
// (100 m, 200 m and 100 m columns); 3 m deep. Returns the telescoping file.
std::string channel_tel() {
    return tel_basin(3.0f);
}

TEST_F(ReferenceExamples, WeirOnATelescopingChannelPassesItsLawAndTheFrictionDatasetActs) {
    write("ch.tel", channel_tel());
    // 400 m^3/s enters at the east column (cells 16 20 24 28), the west
    // column (1 3 5 7) holds level 0; a weir with its crest at -1 m across
    // the cells at x = 750 m lets the water go west (face 4, -x).
    write("ch.bid", "2\n4\n16 20 24 28\n4\n1 3 5 7\n");
    {
        // Manning's n 0.02 east of x = 700 m (upstream of the weir), 0.03 west.
        std::vector<float> n;
        for (int k = 1; k <= 28; ++k) n.push_back(k >= 13 && (k - 13) % 4 >= 1 ? 0.02f : 0.03f);
        int st = 0;
        ko_initialize(st);
        hid_t f = -1, g = -1;
        ko_create_file((dir_ / "rough.h5").string(), 1, f, st);
        ASSERT_GE(st, 0);
        ko_create_scalar_dataset(f, "Friction/Mannings_n", "s/m^(1/3)", "Hours", -1, g, st);
        ASSERT_GE(st, 0);
        ko_write_scalar_timestep(g, 0.0, 28, n, st);
        ASSERT_GE(st, 0);
        ko_close_group(g, st);
        ko_close_file(f, st);
    }
    write("weir.qecards",
          "QEL_VERSION 4.1\nTELESCOPING ch.tel\nHYDRO_TIMESTEP 30 sec\nDURATION_RUN 3 hrs\n"
          "DURATION_RAMP 0.02 days\nMANNINGS_N_DATASET rough.h5 Friction/Mannings_n\n"
          "BOUNDARY_BEGIN\nCELLSTRING ch.bid 1\nFLUX_BEGIN\nFLUX_CONSTANT 400\n"
          "FLUX_UNITS CUBIC_METERS_PER_SECOND_PER_BOUNDARY\nFLUX_END\nBOUNDARY_END\n"
          "BOUNDARY_BEGIN\nCELLSTRING ch.bid 2\nWSE_BEGIN\nWSE_CONSTANT 0.0\nWSE_END\nBOUNDARY_END\n"
          "WEIR_BEGIN\nNUMBER_WEIRS 1\nNUM_CELL_WEIRS 4\nCELLS 14 18 22 26\n"
          "DISTRIBUTION_COEFFICIENT 1 1 1 1\nORIENTATION 4\nTYPE 1\nFLOW_COEFFICIENT 0.4 0.4\n"
          "CREST_ELEVATION -1.0\nMETH 1\nWEIR_END\n"
          "TIME_LIST_1 1 3 3 1\nWSE_OUT_TIMES_LIST 1\nVEL_OUT_TIMES_LIST 1\nSTRESS_OUT_TIMES_LIST 1\n"
          "MEAN_BED_SHEAR_STRESS_OUTPUT ON\nEND_PARAMETERS\n");
    ASSERT_EQ(run("weir.qecards"), 0) << ::testing::PrintToString(lines("stdout.txt"));
    const auto out = lines("stdout.txt");
    EXPECT_TRUE(testfiles::holds_run(out, {" Warnings: none. Diagnostic log: QEL_DIAG.txt"}))
        << ::testing::PrintToString(out);

    // The weir's record: the whole inflow, once steady.
    const auto rec = lines("weir_weir_meth1.txt");
    ASSERT_FALSE(rec.empty());
    double t = 0.0, q_total = 0.0;
    std::istringstream(rec.back()) >> t >> q_total;
    EXPECT_NEAR(q_total, 400.0, 0.4);

    const std::vector<float> eta = last_record(dir_ / "weir_wse.h5", "Simulation/Water_Elevation", 28, 1);
    const std::vector<float> vel = last_record(dir_ / "weir_vel.h5", "Simulation/Current_Velocity", 28, 2);
    const std::vector<float> tau =
        last_record(dir_ / "weir_fric.h5", "Simulation/Bed_Shear_Stress_Mean", 28, 1);
    ASSERT_EQ(eta.size(), 28u);
    ASSERT_EQ(vel.size(), 56u);
    ASSERT_EQ(tau.size(), 28u);
    const auto at = [](const std::vector<float>& v, int cell) {
        return v[static_cast<std::size_t>(cell - 1)];
    };
    // The weir cells are dry; the law from the mean levels beside them:
    // q = (1 - exp(-8.5 (eta_u - eta_d) / H)) mu sqrt(g) H^1.5, H = eta_u - crest.
    for (int c : {14, 18, 22, 26}) EXPECT_EQ(at(eta, c), -999.0f) << c;
    double up = 0.0, down = 0.0;
    for (int c : {15, 19, 23, 27}) up += at(eta, c) / 4.0;
    for (int c : {13, 17, 21, 25}) down += at(eta, c) / 4.0;
    const double h = up + 1.0;
    const double q = (1.0 - std::exp(-8.5 * (up - down) / h)) * 0.4 * std::sqrt(9.81) * std::pow(h, 1.5);
    EXPECT_NEAR(q * 400.0, 400.0, 2.0) << "upstream " << up << ", downstream " << down;
    EXPECT_GT(up - down, 0.1);
    // tau = rho Cd U^2, Cd = g n^2 / h^(1/3), in a 200 m cell (n 0.03) and a
    // 100 m cell upstream of the weir (n 0.02).
    for (const auto& [c, n] : {std::pair{10, 0.03}, std::pair{15, 0.02}}) {
        const double u = vel[static_cast<std::size_t>(2 * (c - 1))],
                     v = vel[static_cast<std::size_t>(2 * c - 1)];
        const double depth = 3.0 + at(eta, c);
        const double expect = 1025.97 * 9.81 * n * n / std::cbrt(depth) * (u * u + v * v);
        EXPECT_NEAR(at(tau, c), expect, 0.01 * expect) << "cell " << c;
    }
}

// A discharge string across a channel of two cells, both corner cells, acts
// through their faces on the channel's end only: the channel carries the
// discharge given, along x and along y, with no warning.
TEST_F(ReferenceExamples, AFluxStringAcrossAChannelOfTwoCellsPassesItsDischarge) {
    struct channel {
        int nx, ny;
        const char* bid;  // the inflow string, then the level string
        bool along_x;
    };
    for (const channel ch :
         {channel{10, 2, "2\n2\n1 11\n2\n10 20\n", true}, channel{2, 10, "2\n2\n1 2\n2\n19 20\n", false}}) {
        SCOPED_TRACE(ch.along_x ? "along x" : "along y");
        clear();
        write("ch.cart", channel_cart(ch.nx, ch.ny, 100.0f, 3.0f));
        write("ch.bid", ch.bid);
        write("ch.qecards",
              "QEL_VERSION 4.1\nGRID_FILE ch.cart\nHYDRO_TIMESTEP 30 sec\nDURATION_RUN 3 hrs\n"
              "DURATION_RAMP 0.02 days\nBOUNDARY_BEGIN\nCELLSTRING ch.bid 1\nFLUX_BEGIN\nFLUX_CONSTANT 100\n"
              "FLUX_UNITS CUBIC_METERS_PER_SECOND_PER_BOUNDARY\nFLUX_END\nBOUNDARY_END\n"
              "BOUNDARY_BEGIN\nCELLSTRING ch.bid 2\nWSE_BEGIN\nWSE_CONSTANT 0.0\nWSE_END\nBOUNDARY_END\n"
              "TIME_LIST_1 1 3 3 1\nWSE_OUT_TIMES_LIST 1\nVEL_OUT_TIMES_LIST 1\nEND_PARAMETERS\n");
        ASSERT_EQ(run("ch.qecards"), 0) << ::testing::PrintToString(lines("stdout.txt"));
        EXPECT_TRUE(
            testfiles::holds_run(lines("stdout.txt"), {" Warnings: none. Diagnostic log: QEL_DIAG.txt"}))
            << ::testing::PrintToString(lines("stdout.txt"));
        const int n = ch.nx * ch.ny;
        const std::vector<float> eta = last_record(dir_ / "ch_wse.h5", "Simulation/Water_Elevation", n, 1);
        const std::vector<float> vel = last_record(dir_ / "ch_vel.h5", "Simulation/Current_Velocity", n, 2);
        ASSERT_EQ(eta.size(), static_cast<std::size_t>(n));
        // Q = sum over the section halfway along of u h dy (or v h dx)
        double q = 0.0;
        for (int across = 0; across < 2; ++across) {
            const int cell = ch.along_x ? 5 + across * ch.nx : 5 * ch.nx + across;  // 0-based
            const double speed = vel[static_cast<std::size_t>(2 * cell + (ch.along_x ? 0 : 1))];
            q += speed * (3.0 + eta[static_cast<std::size_t>(cell)]) * 100.0;
        }
        EXPECT_NEAR(q, 100.0, 0.1);
    }
}

}  // namespace
}  // namespace qel::runtest
