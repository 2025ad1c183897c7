#include "boundary/tdb_constituents.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "boundary_test_support.hpp"

namespace qel {
namespace {

using bndtest::fatal_text;

std::string first_line(const std::string& s) {
    return s.substr(0, s.find('\n'));
}

// A three-entry stand-in for the constituent table of one year.
struct small_table {
    std::vector<std::string> name = {"M2    ", "S2    ", "K1    "};
    std::vector<float> speed = {28.9841042f, 30.0f, 15.0410686f};
    std::vector<float> fact = {0.97f, 1.0f, 1.1f};
    std::vector<float> eqarg = {200.0f, 0.0f, 15.0f};
    tdb_table_view view() const { return {name, speed, fact, eqarg}; }
};

tdb_harmonics constants(const std::vector<std::string>& names, const std::vector<float>& speeds,
                        int npts = 1) {
    tdb_harmonics h;
    h.allocate(npts, static_cast<int>(names.size()), false);
    h.name = names;
    h.speed.assign(names.size(), 0.0f);
    for (std::size_t k = 0; k < names.size(); ++k) h.speed(static_cast<std::ptrdiff_t>(k) + 1) = speeds[k];
    return h;
}

TEST(TidalBoundaryConstituents, TableIndexByExactName) {
    const small_table t;
    struct row {
        const char* name;
        int index;
    } rows[] = {{"M2", 1}, {"M2    ", 1}, {"K1", 3}, {"m2", -1}, {"STEADY", 0}, {"LDA2", -1}, {"S2X", -1}};
    for (const auto& r : rows) EXPECT_EQ(tdb_const_index(r.name, t.name), r.index) << r.name;
}

TEST(TidalBoundaryConstituents, SpeedsFactorsAndArguments) {
    const small_table t;
    // a database speed within 1e-4 deg/h stays; a missing one comes from the
    // table; an unknown name keeps factor 1 and argument 0; a constant term
    // without speed gets speed 0
    tdb_harmonics h = constants({"M2", "K1", "X9", "STEADY"}, {28.98415f, -1.0f, 12.0f, -1.0f});
    vec1<float> fact, eqarg;
    tdb_match_constituents(t.view(), h, fact, eqarg);
    EXPECT_EQ(h.speed(1), 28.98415f);
    EXPECT_EQ(h.speed(2), 15.0410686f);
    EXPECT_EQ(h.speed(3), 12.0f);
    EXPECT_EQ(h.speed(4), 0.0f);
    EXPECT_EQ(fact(1), 0.97f);
    EXPECT_EQ(eqarg(2), 15.0f);
    EXPECT_EQ(fact(3), 1.0f);
    EXPECT_EQ(eqarg(3), 0.0f);
    EXPECT_EQ(fact(4), 1.0f);

    struct bad {
        std::vector<std::string> names;
        std::vector<float> speeds;
        const char* first;
    } rows[] = {
        {{"M2"}, {28.9843f}, "ERROR: Invalid tidal constituent"},
        {{"LDA2"}, {-1.0f}, "ERROR: Tidal constituent speed not known"},
        {std::vector<std::string>(38, "M2"), std::vector<float>(38, -1.0f),
         "ERROR: Too many tidal constituents on a boundary"},
    };
    for (const auto& r : rows) {
        tdb_harmonics b = constants(r.names, r.speeds);
        EXPECT_EQ(first_line(fatal_text([&] { tdb_match_constituents(t.view(), b, fact, eqarg); })), r.first);
    }
    tdb_harmonics ok37 = constants(std::vector<std::string>(37, "S2"), std::vector<float>(37, 30.0f));
    EXPECT_EQ(fatal_text([&] { tdb_match_constituents(t.view(), ok37, fact, eqarg); }), "no error");
}

TEST(TidalBoundaryConstituents, GapsTakeTheNearestCoveredCell) {
    // x: 0 (A), 10 (gap), 11 (gap), 20 (B). Cell 2 is as near to A as to B
    // and takes A, the lower index; cell 3 then takes its filled neighbour.
    tdb_harmonics h = constants({"M2", "S2"}, {-1.0f, -1.0f}, 4);
    const float a[4] = {1.0f, tdb_no_data, tdb_no_data, 2.0f};
    for (int i = 1; i <= 4; ++i) {
        h.amp(i, 1) = a[i - 1];
        h.amp(i, 2) = a[i - 1] < 0 ? 0.0f : 10 * a[i - 1];
        h.pha(i, 1) = 30.0f * i;
    }
    vec1<float> x{0.0f, 10.0f, 11.0f, 20.0f}, y(4, 0.0f);
    tdb_fill_gaps(x, y, h);
    EXPECT_EQ(h.amp(2, 1), 1.0f);
    EXPECT_EQ(h.amp(2, 2), 10.0f);
    EXPECT_EQ(h.pha(2, 1), 30.0f);
    EXPECT_EQ(h.amp(3, 1), 1.0f);
    EXPECT_EQ(h.amp(4, 1), 2.0f);
    EXPECT_EQ(h.pha(4, 1), 120.0f);
    // no covered cell at all: refused, not a zero tide
    tdb_harmonics none = constants({"M2"}, {-1.0f}, 2);
    none.amp(1, 1) = none.amp(2, 1) = tdb_no_data;
    EXPECT_EQ(first_line(fatal_text([&] { tdb_fill_gaps(x, y, none); })),
              "ERROR: No boundary cell is covered by the tidal database");
}

TEST(TidalBoundaryConstituents, RadiansAndSmoothing) {
    tdb_harmonics h = constants({"M2"}, {30.0f}, 5);
    for (int i = 1; i <= 5; ++i) {
        h.amp(i, 1) = 1.0f;
        h.pha(i, 1) = i % 2 ? 350.0f : 10.0f;
    }
    vec1<float> eqarg{180.0f};
    tdb_to_radians(h, eqarg);
    EXPECT_FLOAT_EQ(h.speed(1), 30.0f * 0.017453292f);
    EXPECT_FLOAT_EQ(eqarg(1), 180.0f * 0.017453292f);
    EXPECT_FLOAT_EQ(h.pha(2, 1), 10.0f * 0.017453292f);
    // no passes, or a narrow window: nothing changes
    int width = 5;
    tdb_harmonics same = h;
    tdb_smooth(0, width, same);
    width = 2;
    tdb_smooth(3, width, same);
    EXPECT_EQ(same.pha(1, 1), h.pha(1, 1));
    // an even width is raised and stored; phases either side of north
    // average to north, not south; the end cells are left as they are
    width = 4;
    tdb_smooth(1, width, h);
    EXPECT_EQ(width, 5);
    // the middle cell averages three phases of -10 and two of +10 degrees
    const double c10 = std::cos(10.0 * 0.017453292), s5 = -std::sin(10.0 * 0.017453292) / 5;
    EXPECT_NEAR(h.pha(3, 1), std::atan2(s5, c10), 1e-5);
    EXPECT_NEAR(h.amp(3, 1), std::hypot(c10, s5), 2e-6);
    EXPECT_NEAR(h.pha(1, 1), -10.0f * 0.017453292f, 1e-6f);  // 350 degrees in (-pi, pi]
    EXPECT_NEAR(h.amp(1, 1), 1.0f, 1e-6f);
    // a string of one cell keeps its amplitude
    tdb_harmonics one = constants({"M2"}, {30.0f}, 1);
    one.amp(1, 1) = 0.7f;
    one.pha(1, 1) = 3.5f;
    width = 3;
    tdb_smooth(2, width, one);
    EXPECT_NEAR(one.amp(1, 1), 0.7f, 1e-6f);
    EXPECT_NEAR(one.pha(1, 1), 3.5f - 2 * 3.14159265f, 1e-5f);
}

TEST(TidalBoundaryConstituents, DatabaseNamesAndProjections) {
    vec1<float> x{0.0f}, y{0.0f};
    tdb_harmonics h;
    struct row {
        const char* name;
        bool vel;
        const char* first;
    } rows[] = {
        {"TPXO7.2", false, "ERROR: Tidal database cannot be read"},
        {"enpac2003", false, "ERROR: Invalid Tidal Database Name"},
        {"FES2004", true, "ERROR: Invalid Boundary Specified"},
    };
    for (const auto& r : rows)
        EXPECT_EQ(first_line(fatal_text([&] { tdb_read_by_name(r.name, "", ".", 1, x, y, {}, r.vel, h); })),
                  r.first)
            << r.name;
    // a database without projection is taken as geographic NAD83 degrees;
    // a grid on a local projection then cannot be converted
    proj_record grid, db;
    EXPECT_EQ(first_line(fatal_text([&] { tdb_points_to_db(grid, db, x, y, 0.0f); })),
              "ERROR: Cannot convert between different Horizontal Projections");
    EXPECT_EQ(db.hdatum, 1);
    EXPECT_EQ(db.hsystem, 0);
    EXPECT_EQ(db.hunits, 4);
    // a geographic grid on the same datum passes unchanged
    proj_record geo = db;
    vec1<float> lon{-72.5f}, lat{40.8f};
    tdb_points_to_db(geo, db, lon, lat, 40.8f);
    EXPECT_EQ(lon(1), -72.5f);
    EXPECT_EQ(lat(1), 40.8f);
}

}  // namespace
}  // namespace qel

namespace qel {
namespace {

// The whole set-up of one string on a two-triangle ADCIRC-format database:
// a cell outside the mesh takes its neighbour's constants, phases come back
// in radians, velocities with the grid orientation.
TEST(TidalBoundaryConstituents, SetUpOfOneStringOnAnAdcircDatabase) {
    bndtest::temp_dir dir;
    dir.write("ec2001.grd", "square\n2 4\n1 0 0 10\n2 1 0 10\n3 1 1 10\n4 0 1 10\n1 3 1 2 3\n2 3 1 3 4\n");
    dir.write("ec2001.tdb",
              "1\n0.0001405189 1.0 0.0 M2\n4\n"
              "1 1.0 10.0\n0.1 0\n0.2 90\n2 1.0 10.0\n0.1 0\n0.2 90\n"
              "3 1.0 10.0\n0.1 0\n0.2 90\n4 1.0 10.0\n0.1 0\n0.2 90\n");
    proj_record geo;
    geo.hdatum = 1;
    geo.hsystem = 0;
    geo.hunits = 4;
    tdb_boundary_in in;
    in.name = "EC2001";
    in.path = dir.file("");
    in.outdir = dir.file("");
    in.grid_proj = &geo;
    in.grid_angle = 30.0f;
    in.with_vel = true;
    const small_table t;
    proj_record db = geo;
    vec1<float> x{0.5f, 0.6f, 3.0f}, y{0.25f, 0.5f, 0.5f};
    tdb_harmonics h;
    vec1<float> fact, eqarg;
    float angle = 0.0f;
    int width = -999;
    tdb_boundary_setup(in, t.view(), db, x, y, -999, width, h, fact, eqarg, angle);
    ASSERT_EQ(h.nconst, 1);
    EXPECT_EQ(width, -999);
    EXPECT_NEAR(h.speed(1), 28.9841042f * 0.017453292f, 1e-5f);
    EXPECT_EQ(fact(1), 0.97f);
    EXPECT_NEAR(eqarg(1), 200.0f * 0.017453292f, 1e-6f);
    EXPECT_NEAR(h.amp(3, 1), 1.0f, 1e-6f);  // outside the mesh: from cell 2
    EXPECT_NEAR(h.pha(3, 1), 10.0f * 0.017453292f, 1e-6f);
    EXPECT_NEAR(h.vpha(1, 1), 90.0f * 0.017453292f, 1e-5f);
    EXPECT_NEAR(angle, 30.0f * 0.017453292f, 1e-7f);
    EXPECT_EQ(x(3), 3.0f);  // the cells keep grid coordinates
}

}  // namespace
}  // namespace qel
