// A boundary on a regional gridded tidal database, through the program: a
// database whose columns end at 76 degrees west does not reach round to its
// first column (80 degrees west) for the boundary cells east of its last
// column. Those cells are named in the warning and take the constants of the
// nearest covered cell; a boundary with no covered cell stops the run.
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "control/array1.hpp"
#include "program_fixture.hpp"
#include "utm18_points.hpp"

namespace {

using namespace qel;

class TidalDatabaseRun : public qel::runtest::program_fixture {
protected:
    TidalDatabaseRun() : program_fixture("qel_tdb_") {}

    std::string console() const {
        std::string t;
        for (const std::string& l : lines("stdout.txt")) t += l + "\n";
        return t;
    }
};

// M2 on points a degree apart, 80 to 76 degrees west and 38 to 42 north:
// 50 cm at phase 40 degrees, but 10 cm at phase 200 in the first column.
std::string regional_m2() {
    std::ostringstream s;
    s << "-80 -76\n38 42\n1.0 1.0\n5 5\n999 999\n";
    for (int j = 1; j <= 5; ++j) {
        for (int i = 1; i <= 5; ++i) s << (i == 1 ? 10 : 50) << ' ';
        s << '\n';
        for (int i = 1; i <= 5; ++i) s << (i == 1 ? 200 : 40) << ' ';
        s << '\n';
    }
    return s.str();
}

// A 4 x 3 child of 100 m cells in UTM zone 18 whose south row (the
// boundary) has its cell centres `west` metres west of 76 degrees west at
// 40.5 degrees north, then 100, 200 and 300 m further east.
std::string child_cards(float west) {
    vec1<float> x(1, -76.0f), y(1, 40.5f);
    EXPECT_EQ(qel::runtest::geo_to_utm18(x, y, 40.5f), 0);
    std::ostringstream t;
    t.precision(10);
    t << "QEL_VERSION 4.1\nGRID_FILE child.cart\nGRID_ORIGIN_X " << x(1) - west - 50.0f << "\nGRID_ORIGIN_Y "
      << y(1) - 50.0f
      << "\nHORIZONTAL_PROJECTION_BEGIN\nDATUM NAD83\nSYSTEM UTM\nZONE 18\nUNITS METERS\n"
         "HORIZONTAL_PROJECTION_END\n"
         "STARTING_DATE_TIME 2020-01-01 00:00:00\nHYDRO_TIMESTEP 300\nDURATION_RUN 0.5\nDURATION_RAMP 1 hrs\n"
         "BOUNDARY_BEGIN\nCELLSTRING south.bid 1\nWSE_BEGIN\nWSE_CONSTITUENTS TIDAL_DATABASE\nWSE_END\n"
         "TIDAL_DATABASE_BEGIN\nTIDAL_DATABASE_NAME LEPROVOST\nCONSTITUENTS 1 M2\nTIDAL_DATABASE_END\n"
         "BOUNDARY_END\nEND_PARAMETERS\n";
    return t.str();
}

TEST_F(TidalDatabaseRun, RegionalGridDoesNotWrapAndUncoveredCellsTakeTheNearestCovered) {
    write("M2.legi", regional_m2());
    write("child.cart", qel::runtest::channel_cart(4, 3, 100.0f, 2.0f));
    write("south.bid", "1\n4\n1\n2\n3\n4\n");

    // cells 1 and 2 west of the last column, 3 and 4 east of it
    write("tdb.qecards", child_cards(150.0f));
    ASSERT_EQ(run("tdb.qecards", 120), 0) << console();
    const std::vector<std::string> d = lines("QEL_DIAG.txt");
    const long w = find(d, "WARNING: Boundary points not covered by the tidal database");
    ASSERT_GE(w, 0) << console();
    EXPECT_EQ(d[static_cast<std::size_t>(w) + 2], "   Points without data: 2  of 4");
    EXPECT_EQ(d[static_cast<std::size_t>(w) + 4], "  They take the constants of the nearest covered point");
    // every cell at the 50 cm and 40 degrees of the columns west of 76 W
    // (through column 1, cells 3 and 4 would have had less than 40 cm)
    bool found = false;
    for (const std::string& l : d) {
        if (l.rfind("       1  M2 ", 0) != 0) continue;
        found = true;
        std::istringstream in(l.substr(13));
        float speed = 0, amin = 0, amax = 0, amean = 0, pmin = 0, pmax = 0;
        in >> speed >> amin >> amax >> amean >> pmin >> pmax;
        EXPECT_FLOAT_EQ(amin, 0.5f) << l;
        EXPECT_FLOAT_EQ(amax, 0.5f) << l;
        EXPECT_NEAR(pmin, 40.0f, 0.05f) << l;
        EXPECT_NEAR(pmax, 40.0f, 0.05f) << l;
    }
    EXPECT_TRUE(found) << console();

    // every cell east of the last column: nothing to take the tide from
    write("tdb.qecards", child_cards(-150.0f));
    EXPECT_EQ(run("tdb.qecards", 120), 1);
    EXPECT_TRUE(has_line("stdout.txt", "ERROR: No boundary cell is covered by the tidal database"))
        << console();
}

}  // namespace
