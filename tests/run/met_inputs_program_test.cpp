// What the met cards give is what the run uses:
// - a gridded file that holds no complete record (empty, blank lines, an
//   Oceanweather pressure file of its header alone, a single file far short
//   of one record of a large wind grid) is refused at set-up, before the
//   wind grid's arrays, its cache or any output file;
// - a gridded pressure beyond any real in Pa is named as the file gives it;
// - a pressure curve (ATM_PRESSURE_INPUT_CURVE) goes beside an Oceanweather
//   pressure file, in either order of the cards, each file read as its own
//   card says: the field drives the water, the curve lifts the water-level
//   string, whose cells then stand at their own inverse barometer;
// - a wind grid of the cards with no projection of its own lies in the
//   flow grid's projection.
#include <gtest/gtest.h>
#include <sys/resource.h>

#include <cmath>
#include <sstream>
#include <string>
#include <vector>

#include "forcing/met_file_fixture.hpp"
#include "h5_record.hpp"
#include "program_fixture.hpp"

namespace qel::runtest {
namespace {

// The processor time (user and system) of the child processes this process
// has waited for, with theirs.
double children_cpu_seconds() {
    rusage u{};
    ::getrusage(RUSAGE_CHILDREN, &u);
    return static_cast<double>(u.ru_utime.tv_sec + u.ru_stime.tv_sec) +
           1e-6 * static_cast<double>(u.ru_utime.tv_usec + u.ru_stime.tv_usec);
}

class MetInputs : public program_fixture {
protected:
    MetInputs() : program_fixture("qel_met_inputs_") {}

    // Whether the run wrote an output file: a model-data file or the wind
    // interpolation cache.
    bool wrote_output() const {
        for (const auto& e : fs::directory_iterator(dir_)) {
            const std::string n = e.path().filename().string();
            if (n.ends_with(".h5") || n == "Intpcoef_wndfl.bin") return true;
        }
        return false;
    }
};

// The 4 x 3 basin of 100 m cells in local metres and in UTM zone 18 (its
// south-west corner at 450000 E, 4480000 N, about 75.59 W, 40.47 N).
const std::string utm_projection =
    "HORIZONTAL_PROJECTION_BEGIN\nCOORDINATE_SYSTEM UTM\nCOORDINATE_ZONE 18\nCOORDINATE_DATUM NAD83\n"
    "COORDINATE_UNITS METERS\nHORIZONTAL_PROJECTION_END\n";
const std::string timing =
    "HYDRO_TIMESTEP 600\nDURATION_RUN 3.0\nSTARTING_DATE_TIME 2020-01-01 00:00:00\nDURATION_RAMP 0\n"
    "TIME_SERIES_1 4 0 1 2 3\nWSE_OUT_TIMES_LIST 1\nWIND_OUT_TIMES_LIST 1\n";
const std::string local = "GRID_FILE basin.cart\n" + timing;
const std::string utm = "GRID_FILE utm.cart\n" + utm_projection + timing;
const std::string utm_origin = "GRID_ORIGIN_X 450000\nGRID_ORIGIN_Y 4480000\n";

// An Oceanweather record of the 2 x 2 grid of 1 degree from 40 N 76 W, one
// block a value list.
std::string owrec(const std::string& date, const std::vector<std::vector<float>>& blocks) {
    std::string t = mettest::ow_header(2, 2, date, "1.0000", "1.0000", "40.000", "-76.00") + "\n";
    for (const std::vector<float>& b : blocks) t += mettest::ow_block(b);
    return t;
}
std::string ow_winds() {
    std::string t = "Oceanweather wind file\n";
    for (const char* d : {"202001010000", "202001010200", "202001010400"})
        t += owrec(d, {{5, 5, 5, 5}, {0, 0, 0, 0}});
    return t;
}
std::string single_lines(int n) {
    std::string t;
    for (int k = 0; k < n; ++k) t += "5 0 101000\n";
    return t;
}

struct no_record_case {
    const char* what;
    std::string cards;
    std::string wind;  // wind.txt
    std::string pres;  // pres.txt, the Oceanweather pressure file, when given
    std::vector<std::string> lines;
};

// A file of no complete record could give the run nothing: it ends the run
// at set-up with status 1, before the wind grid's cache or any output is
// written, and a file far short of one record of its grid ends it before
// the grid's arrays are allocated (a 5000 x 5000 grid would need 500 MB).
TEST_F(MetInputs, AFileOfNoCompleteRecordIsRefusedBeforeTheWindGrid) {
    const std::string title = "ERROR: The meteorological file holds no complete record: ";
    const std::string grid =
        "WIND_PRESSURE_GRID_PARAM 2 2 400 -100 500 600\nWIND_PRESSURE_TIME_INCREMENT 1 hrs\n";
    const std::string single = local + "WIND_PRESSURE_SINGLE_FILE wind.txt\n" + grid;
    const std::string ow_pres = utm + "OCEANWEATHER_WIND_FILE wind.txt\nOCEANWEATHER_PRES_FILE pres.txt\n";
    const std::string one_record = "  A file of wind and pressure gives at least one record";
    const std::string ow_header =
        mettest::ow_header(2, 2, "202001010000", "1.0000", "1.0000", "40.000", "-76.00") + "\n";
    const no_record_case cases[] = {
        {"an empty single file",
         single,
         "",
         "",
         {title + "wind.txt",
          "  It is empty, short of one record of the 2 x 2 wind grid: 4 lines \"u v p\", at least 23 bytes",
          one_record}},
        {"a single file of 3 blank lines",
         single,
         "\n\n\n",
         "",
         {title + "wind.txt",
          "  It ends on line 3 (3 bytes), short of one record of the 2 x 2 wind grid: 4 lines \"u v p\", at "
          "least 23 bytes",
          one_record}},
        {"a single file of 30 blank lines of blanks",
         single,
         std::string(30, '\n').replace(0, 0, "    "),
         "",
         {title + "wind.txt", "  The file holds 30 blank lines", one_record}},
        {"a single file of 3 of the 4 lines of its first record",
         single,
         single_lines(3),
         "",
         {title + "wind.txt", "  Record 1, from line 1, holds 3 of its 4 lines; the file ends on line 3",
          one_record}},
        {"a stress file of 16 lines on a grid of 5000 x 5000 points",
         local + "STRESS_PRESSURE_SINGLE_FILE wind.txt\nWIND_PRESSURE_GRID_PARAM 5000 5000 400 -100 1 1\n"
                 "WIND_PRESSURE_TIME_INCREMENT 1 hrs\n",
         single_lines(16),
         "",
         {title + "wind.txt",
          "  It ends on line 16 (176 bytes), short of one record of the 5000 x 5000 wind grid: 25000000 "
          "lines "
          "\"u v p\", at least 149999999 bytes",
          "  A file of wind stress and pressure gives at least one record"}},
        {"an empty fleet file",
         local + "WIND_FLEET_FILE wind.txt\n" + grid,
         "",
         "",
         {title + "wind.txt",
          "  It is empty, short of one record of the 2 x 2 wind grid: a date line, then 8 values, one a "
          "line, "
          "at least 26 bytes",
          "  A file of wind gives at least one record"}},
        {"an empty Oceanweather pressure file",
         ow_pres,
         ow_winds(),
         "",
         {title + "pres.txt",
          "  It is empty, short of one record of the 2 x 2 wind grid: a header line, then a block of 4 "
          "pressures, at least 85 bytes",
          "  A file of pressure gives at least one record"}},
        {"an Oceanweather pressure file of its header line",
         ow_pres,
         ow_winds(),
         "Oceanweather pressure file\n",
         {title + "pres.txt",
          "  It ends on line 1 (27 bytes), short of one record of the 2 x 2 wind grid: a header line, then a "
          "block of 4 pressures, at least 85 bytes"}},
        {"an Oceanweather pressure file of its header line and blank lines",
         ow_pres,
         ow_winds(),
         "Oceanweather pressure file\n" + std::string(90, '\n'),
         {title + "pres.txt", "  The file holds its header line and 90 blank lines",
          "  A file of pressure gives at least one record"}},
        {"an Oceanweather pressure file of a record header and no block",
         ow_pres,
         ow_winds(),
         "Oceanweather pressure file\n" + ow_header,
         {title + "pres.txt",
          "  Record 1, from line 2, holds less than its block of 4 pressures; the file ends on line 2"}},
    };
    for (const no_record_case& c : cases) {
        SCOPED_TRACE(c.what);
        clear();
        write("basin.cart", channel_cart(4, 3, 100.0f, 2.0f));
        write("utm.cart", utm_origin + channel_cart(4, 3, 100.0f, 2.0f));
        write("wind.txt", c.wind);
        write("pres.txt", c.pres);
        write("c.qecards", c.cards + "END_PARAMETERS\n");
        const double cpu0 = children_cpu_seconds();
        EXPECT_EQ(run("c.qecards", 30), 1);
        // the refusal is at once, whatever the size of the grid: the
        // processor time of the run (which a loaded machine does not
        // stretch as it stretches the clock's)
        EXPECT_LT(children_cpu_seconds() - cpu0, 5.0);
        EXPECT_FALSE(wrote_output());
        for (const std::string& line : c.lines) EXPECT_TRUE(has_line("stdout.txt", line)) << line;
        EXPECT_FALSE(has_line("stdout.txt", " Calculating wind-to-flow interpolation coefficients"));
    }
}

// An Oceanweather pressure of 3e37 hPa is 3e39 Pa, beyond any single
// precision real: it is left out as any pressure outside the valid range,
// and named as the file gives it, in hPa.
TEST_F(MetInputs, AnOceanweatherPressureBeyondAnyRealIsNamedAsWritten) {
    write("utm.cart", utm_origin + channel_cart(4, 3, 100.0f, 2.0f));
    write("wind.txt", ow_winds());
    std::string p = "Oceanweather pressure file\n";
    p += owrec("202001010000", {{1000, 1000, 1000, 1000}});
    p += mettest::ow_header(2, 2, "202001010200", "1.0000", "1.0000", "40.000", "-76.00") +
         "\n 1000 3.0e37 1000 1000\n";
    p += owrec("202001010400", {{1000, 1000, 1000, 1000}});
    write("pres.txt", p);
    write("c.qecards",
          utm +
              "OCEANWEATHER_WIND_FILE wind.txt\nOCEANWEATHER_PRES_FILE pres.txt\nATM_PRESS_OUTPUT ON\n"
              "END_PARAMETERS\n");
    ASSERT_EQ(run("c.qecards"), 0);
    EXPECT_TRUE(has_line(
        "stdout.txt", "WARNING: Gridded pressure outside the valid range of 850.0 to 1100.0 hPa: pres.txt"));
    EXPECT_TRUE(has_line(
        "stdout.txt",
        "  Values outside it: 1 in the record at 2.0 hrs; the first, 3.0E+37 hPa, at row 1, column 2"))
        << "the warning's lines:\n"
        << [&] {
               std::string t;
               for (const std::string& l : lines("stdout.txt"))
                   if (l.find("Values outside") != std::string::npos) t += l + "\n";
               return t;
           }();
    // the three valid corners hold 1000 hPa: every cell stands at it
    const std::vector<float> a = record(dir_ / "c_sol.h5", "Simulation/Atm_Pressure", 2.0);
    ASSERT_EQ(a.size(), 12u);
    for (std::size_t k = 0; k < 12; ++k) EXPECT_FLOAT_EQ(a[k], 100000.0f) << "cell " << k + 1;
}

// A storm's Oceanweather wind and pressure files on a UTM grid, with a
// pressure curve beside them as the card reference advises for a storm: the
// run reads each file as its own card says, whichever card comes first.
class PressureCurveBesideField : public MetInputs {
protected:
    // A basin of 10 x 11 cells of 1 km, 10 m deep, in UTM zone 18 from
    // 450000 E, 4480000 N; its west column (11 cells, south to north) a
    // water-level string at 0 m. The Oceanweather grid is 3 columns of 0.5
    // degrees from 76 W by 11 rows of 0.02 degrees from 40.40 N, calm, its
    // pressure rising 1 hPa a row northwards from `base` hPa at 0 h and
    // from `base` - 12 hPa at 12 h.
    void write_storm(float base) {
        write("b.cart", utm_origin + channel_cart(nx, ny, 1000.0f, 10.0f));
        std::string bid = "1\n" + std::to_string(ny) + "\n";
        for (int j = 0; j < ny; ++j) bid += std::to_string(j * nx + 1) + (j + 1 < ny ? " " : "\n");
        write("s.bid", bid);
        std::string win = "Oceanweather WIN file\n", pre = "Oceanweather PRE file\n";
        for (const auto& [date, shift] :
             {std::pair<const char*, float>{"202001010000", 0.0f}, {"202001011200", -12.0f}}) {
            const std::string h =
                mettest::ow_header(11, 3, date, "0.5000", "0.0200", "40.400", "-76.00") + "\n";
            win += h + mettest::ow_block(std::vector<float>(33, 0.0f)) +
                   mettest::ow_block(std::vector<float>(33, 0.0f));
            std::vector<float> p;
            // the northern row first
            for (int r = 0; r < 11; ++r)
                for (int c = 0; c < 3; ++c) p.push_back(base + shift + static_cast<float>(10 - r));
            pre += h + mettest::ow_block(p);
        }
        write("storm.win", win);
        write("storm.pre", pre);
    }
    std::string cards(const std::string& met) const {
        return "GRID_FILE b.cart\n" + utm_projection +
               "HYDRO_TIMESTEP 300\nDURATION_RUN 12\nDURATION_RAMP 0.0833\n"
               "STARTING_DATE_TIME 2020-01-01 00:00:00\nWATER_DENSITY 1025\nBOTTOM_FRICTION_COEF_CONSTANT "
               "0.003\n" +
               met +
               "BOUNDARY_BEGIN\nCELLSTRING s.bid 1\nWSE_BEGIN\nWSE_CONSTANT 0.0\nEND\nBOUNDARY_END\n"
               "TIME_SERIES_1 2 6 12\nWSE_OUT_TIMES_LIST 1\nWIND_OUT_TIMES_LIST 1\nATM_PRESS_OUTPUT ON\n"
               "END_PARAMETERS\n";
    }
    // The levels and pressures of the string's cells at time t, south to north.
    void string_at(const std::string& out, double t, std::vector<double>& eta, std::vector<double>& p) const {
        west_column_at(dir_ / out, t, nx, ny, eta, p);
        ASSERT_EQ(eta.size(), static_cast<std::size_t>(ny)) << out << " at " << t << " h";
    }
    static constexpr int nx = 10, ny = 11;
    static constexpr int anchor = ny / 2 - 1;  // the string's cell n/2, the 5th, counted from 0
    static constexpr double rho_g = 1025.0 * 9.81;
    static constexpr double p_amb = 101325.0;
    const std::string ow = "OCEANWEATHER_WIND_FILE storm.win\nOCEANWEATHER_PRES_FILE storm.pre\n";
};

TEST_F(PressureCurveBesideField, EachBoundaryCellStandsAtItsInverseBarometer) {
    write_storm(1000.0f);
    // the field alone: the string is tilted about its 5th cell, which
    // keeps the card's 0 m
    write("field.qecards", cards(ow));
    ASSERT_EQ(run("field.qecards", 120), 0);
    std::vector<double> eta, p;
    string_at("field_sol.h5", 12.0, eta, p);
    ASSERT_EQ(p.size(), static_cast<std::size_t>(ny));
    EXPECT_NEAR(eta[anchor], 0.0, 1.0e-4);
    // the field's pressure at the 5th cell: at 12 h, and 12 hPa more at
    // 0 h (the whole field moves by 12 hPa between its records)
    const double p12 = p[anchor], p0 = p[anchor] + 1200.0;
    EXPECT_GT(p.back() - p.front(), 300.0) << "the pressure rises northwards along the string";
    std::ostringstream curve;
    curve.precision(9);
    curve << "XYS 1 2\n0 " << p0 << "\n12 " << p12 << "\n";
    write("p5.xys", curve.str());

    // the curve on a line before the files and after them
    const std::string curve_card = "ATM_PRESSURE_INPUT_CURVE p5.xys\n";
    const std::pair<const char*, std::string> orders[] = {{"before", curve_card + ow},
                                                          {"after", ow + curve_card}};
    for (const auto& [name, met] : orders) {
        SCOPED_TRACE(std::string("the curve ") + name + " the Oceanweather cards");
        write(std::string(name) + ".qecards", cards(met));
        ASSERT_EQ(run(std::string(name) + ".qecards", 120), 0);
        EXPECT_FALSE(has_line(
            "stdout.txt",
            "WARNING: ATM_PRESSURE_INPUT_CURVE and OCEANWEATHER_PRES_FILE both set the pressure file"));
        for (const char* l :
             {"  Pressure Field:               storm.pre", "  Pressure Curve:               p5.xys"})
            EXPECT_TRUE(has_line("stdout.txt", l)) << l;
        for (const double t : {6.0, 12.0}) {
            string_at(std::string(name) + "_sol.h5", t, eta, p);
            ASSERT_EQ(eta.size(), static_cast<std::size_t>(ny));
            // each cell at its own inverse barometer, (p_amb - p) / (rho g)
            for (int j = 0; j < ny; ++j)
                EXPECT_NEAR(eta[j], (p_amb - p[j]) / rho_g, 1.0e-4) << t << " h, cell " << j + 1;
            // about 0.14 m at 6 h and 0.20 m at 12 h under a field of about 1000 to 1010 hPa
            EXPECT_GT(eta[anchor], 0.1) << t;
        }
    }
}

// A wind grid given by cards, without a projection block, lies in the flow
// grid's projection: on a UTM grid its rows and columns are eastings and
// northings. Two columns 600 m apart blowing 0 and 12 m/s towards the east
// give the cell centres 50, 150, 250 and 350 m east of the grid's origin
// (150 m east of the wind grid's first column) 3, 5, 7 and 9 m/s. A
// projection block of the wind grid's own (UTM 18 on NAD83) gives the same.
TEST_F(MetInputs, AWindGridWithoutAProjectionOfItsOwnIsInTheGridsProjection) {
    const std::string grid = "4480400 449900 500 600";
    std::string rec;
    for (int r = 0; r < 2; ++r) rec += "0 0 101000\n12 0 101000\n";
    const std::pair<const char*, std::string> forms[] = {
        {"cards", "WIND_PRESSURE_SINGLE_FILE storm_utm.txt\nWIND_PRESSURE_GRID_PARAM 2 2 " + grid +
                      "\nWIND_PRESSURE_TIME_INCREMENT 1 hrs\n"},
        {"block", "WIND_PRESSURE_SINGLE_BEGIN\nFILE storm_utm.txt\nGRID_PARAM 2 2 " + grid +
                      "\nTIME_INCREMENT 3600\n" + utm_projection + "WIND_PRESSURE_SINGLE_END\n"},
        {"fleet", "WIND_FLEET_FILE fleet_utm.txt\nWIND_PRESSURE_GRID_PARAM 2 2 " + grid + "\n"},
    };
    for (const auto& [name, met] : forms) {
        SCOPED_TRACE(name);
        clear();
        write("utm.cart", utm_origin + channel_cart(4, 3, 100.0f, 2.0f));
        write("storm_utm.txt", rec + rec);
        // from the west (270 degrees) at 0 and 12 m/s
        const std::string frec = "\n0\n12\n0\n12\n270\n270\n270\n270\n";
        write("fleet_utm.txt", "2020010100" + frec + "2020010104" + frec);
        write("c.qecards", utm + met + "END_PARAMETERS\n");
        ASSERT_EQ(run("c.qecards"), 0);
        EXPECT_FALSE(
            has_line("stdout.txt", "ERROR: Cannot convert between different Horizontal Projections"));
        EXPECT_TRUE(has_line("stdout.txt", "      Coordinate System:        UTM"));
        const std::vector<float> w = record(dir_ / "c_sol.h5", "Simulation/Wind_Velocity", 1.0);
        ASSERT_EQ(w.size(), 24u);
        const float u[] = {3.0f, 5.0f, 7.0f, 9.0f};
        for (std::size_t c = 0; c < 12; ++c) {
            EXPECT_NEAR(w[2 * c], u[c % 4], 1.0e-3f) << "cell " << c + 1;
            EXPECT_NEAR(w[2 * c + 1], 0.0f, 1.0e-3f) << "cell " << c + 1;
        }
    }
}

}  // namespace
}  // namespace qel::runtest
