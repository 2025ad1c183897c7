/*
 * Checks how coordinate system names become numeric codes and display texts, in three layers.
 * State plane zone names are looked up on their own, then WKT strings are parsed into a fresh
 * projection record, and last a real grid file is written and read back through parse_prj_text.
 * The file tests share a fixture that gives them a temporary folder; grid_for must write and close
 * the file there before parsing starts. Results land in the grid_geom passed in, both as codes in
 * grid_proj and as quoted texts.
 */
#include "grid/prj_text.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <string>

#include "grid_test_support.hpp"
#include "kolf/kolf_coords.hpp"
#include "kolf/kolf_files.hpp"
#include "kolf/kolf_model.hpp"

namespace qel {
namespace {

namespace fs = std::filesystem;

TEST(SpcsName2Fips, ZoneNamesGiveTheirCodes) {
    struct name_case {
        const char* name;
        const char* code;  // nullptr: left unchanged
    };
    // Case, underscores against blanks, and trailing blanks make no difference to a match. A name
    // may stop short of the full zone name, as MONTANA does, but extra words after it prevent the
    // match.
    const name_case cases[] = {
        {"florida_east_zone", "0901"},
        {"FLORIDA EAST ZONE   ", "0901"},
        {"Alaska_Zone_10", "5010"},
        {"MONTANA", "2500"},  // the first name it begins
        {"NEW YORK LONG ISLAND ZONE", "3104"},
        {"SOUTH CAROLINA NORTH ZONE (NAD27)", "3901"},
        {"TEXAS SOUTH ZONE", nullptr},
        {"FLORIDA EAST ZONE EXTRA", nullptr},
        {"", nullptr},  // an empty name names no zone
        {"   ", nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The marker shows that a failed lookup leaves the caller's string alone instead of
        // clearing it.
        std::string code = "keep";
        spcs_name2fips(c.name, code);
        EXPECT_EQ(code, c.code ? c.code : "keep");
    }
}

// One WKT string with the three codes expected in the record and the three texts expected in the
// returned struct. They can differ: UTM_Zone_56_South gives hzone -56 but the text 56, so only the
// code carries the hemisphere.
struct wkt_case {
    const char* wkt;
    int hdatum, hsystem, hzone;
    const char* datum;
    const char* system;
    const char* zone;
};

TEST(ParsePrjWkt, CoordinateSystemNamesAndDatums) {
    // The part of the PROJCS name before the first underscore decides the system, and the DATUM
    // name decides the datum separately. NAD27_Texas_South_Central_Zone therefore reads as State
    // Plane zone 4204 even though its datum name is not recognised and hdatum stays 2.
    const wkt_case cases[] = {
        {"PROJCS[\"NAD83_Florida_East_Zone\",GEOGCS[\"GCS_North_American_1983\",DATUM[\"D_NORTH_AMERICAN_"
         "1983\","
         "SPHEROID[\"GRS_1980\",6378137,298.257222101]]]",
         1, 2, 901, "NAD83", "State Plane", "Florida_East_Zone"},
        {"PROJCS[\"UTM_Zone_17_North\",GEOGCS[\"GCS_WGS_1984\",DATUM[\"NAD83\",SPHEROID[\"WGS_1984\",6378137,"
         "298.257223563]]]",
         1, 1, 17, "NAD83", "UTM", "17"},
        {"PROJCS[\"UTM_Zone_56_South\",GEOGCS[\"x\",DATUM[\"D_NORTH_AMERICAN_1927\",SPHEROID[\"Clarke\"]]]",
         0, 1, -56, "NAD27", "UTM", "56"},
        // mixed case does not match: datum unchanged, the name kept as written
        {"PROJCS[\"NAD27_Texas_South_Central_Zone\",GEOGCS[\"x\",DATUM[\"D_North_American_1983\",SPHEROID["
         "\"y\"]]]",
         2, 2, 4204, "D_North_American_1983", "State Plane", "Texas_South_Central_Zone"},
        // a zone name not in the table reads as zone 0
        {"PROJCS[\"NAD83_Texas_South_Zone\",GEOGCS[\"x\",DATUM[\"NAD83\",SPHEROID[\"y\"]]]", 1, 2, 0, "NAD83",
         "State Plane", "Texas_South_Zone"},
        // markers missing: nothing taken, nothing changed
        {"GEOGCS[\"GCS_WGS_1984\",DATUM[\"D_WGS_1984\",SPHEROID[\"WGS_1984\",6378137,298.257223563]]]", 2, 22,
         0, "D_WGS_1984", "", ""},
        {"PROJCS[\"LOCALGRID\",UNIT[\"m\",1]]", 2, 22, 0, "", "", ""},  // no "_" in the name
        {"PROJCS", 2, 22, 0, "", "", ""},
        {"PROJCS[\"A_B\"", 2, 22, 0, "", "A", ""},
        {"DATUM[", 2, 22, 0, "", "", ""},
        {"", 2, 22, 0, "", "", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.wkt);
        // Each case needs its own record, because parts that are not recognised keep their old
        // values and would otherwise carry over from the case before.
        proj_record p;  // LOCAL, LOCAL, zone 0
        const prj_wkt_texts t = parse_prj_wkt(c.wkt, p);
        EXPECT_EQ(p.hdatum, c.hdatum);
        EXPECT_EQ(p.hsystem, c.hsystem);
        EXPECT_EQ(p.hzone, c.hzone);
        EXPECT_EQ(t.datum, c.datum);
        EXPECT_EQ(t.system, c.system);
        EXPECT_EQ(t.zone, c.zone);
    }
}

// A grid file as the model-data library writes it, with an optional
// "Coordinates" group beside the grid.
struct coords_fixture {
    // An empty optional means the attribute is not written at all, which differs from writing code
    // 0.
    std::optional<int> hunits, vdatum, vunits;
    std::optional<std::string> wkt;
};

// Returns void because the ASSERT macros need it. A failed assertion leaves this function only, so
// the calling test is marked as failed but still runs on.
void write_grid_file(const fs::path& file, const std::optional<coords_fixture>& c) {
    int st = 0;
    ko_initialize(st);
    hid_t f = -1, grid = -1, coords = -1;
    ko_create_file(file.string(), 1, f, st);
    ASSERT_GE(st, 0);
    ko_create_generic_group(f, "Grid", grid, st);
    ASSERT_GE(st, 0);
    if (c) {
        ASSERT_GE(koCreateCoordinateGroup(grid, coords), 0);
        if (c->hunits) {
            ASSERT_GE(koSetHorizUnits(coords, *c->hunits), 0);
        }
        if (c->vdatum) {
            ASSERT_GE(koSetVertDatum(coords, *c->vdatum), 0);
        }
        if (c->vunits) {
            ASSERT_GE(koSetVertUnits(coords, *c->vunits), 0);
        }
        if (c->wkt) {
            ASSERT_GE(koSetWkt(coords, c->wkt->c_str()), 0);
        }
    }
    // The file is closed here so that its content is complete before parse_prj_text opens it by
    // name.
    ko_close_file(f, st);
    ASSERT_GE(st, 0);
}

class ParsePrjText : public testing::Test {
protected:
    void SetUp() override { dir_ = test::fresh_temp_dir("prj_text"); }
    void TearDown() override {
        std::error_code ec;
        // The error_code overload does not throw, so a folder that cannot be removed does not fail
        // the test.
        fs::remove_all(dir_, ec);
    }
    grid_geom grid_for(const std::optional<coords_fixture>& c) {
        const fs::path file = dir_ / "grid.h5";
        write_grid_file(file, c);
        grid_geom g;
        g.grid_file = file.string();
        // Only the path is given; no cell types are written to the file.
        g.celltypes_path = "Grid/PROPERTIES/CellTypes";
        return g;
    }
    fs::path dir_;
};

TEST_F(ParsePrjText, WithoutCoordinateGroupTheTextsAreLocalMetres) {
    grid_geom g = grid_for(std::nullopt);
    parse_prj_text(g);
    EXPECT_EQ(g.hproj_text, "\"Local, m\"");
    EXPECT_EQ(g.vproj_text, "\"Local, m\"");
    const proj_record d;
    EXPECT_EQ(g.grid_proj.hdatum, d.hdatum);
    EXPECT_EQ(g.grid_proj.hsystem, d.hsystem);
    EXPECT_EQ(g.grid_proj.hunits, d.hunits);
    EXPECT_EQ(g.grid_proj.vdatum, d.vdatum);
}

TEST_F(ParsePrjText, StatePlaneGridInUsFeet) {
    grid_geom g = grid_for(
        coords_fixture{0, 2, 0,
                       "PROJCS[\"NAD83_Florida_East_Zone\",GEOGCS[\"GCS_North_American_1983\",DATUM[\"D_"
                       "NORTH_AMERICAN_1983\","
                       "SPHEROID[\"GRS_1980\",6378137,298.257222101]],PRIMEM[\"Greenwich\",0],UNIT["
                       "\"Degree\",0.0174532925199433]]"
                       ",PROJECTION[\"Transverse_Mercator\"],UNIT[\"Foot_US\",0.3048006096012192]]"});
    parse_prj_text(g);
    EXPECT_EQ(g.hproj_text, "\"NAD83, State Plane, Florida_East_Zone, US ft\"");
    EXPECT_EQ(g.vproj_text, "\"NAVD88, US ft\"");
    EXPECT_EQ(g.grid_proj.hdatum, 1);
    EXPECT_EQ(g.grid_proj.hsystem, 2);
    EXPECT_EQ(g.grid_proj.hzone, 901);
    EXPECT_EQ(g.grid_proj.hunits, 1);
    EXPECT_EQ(g.grid_proj.vdatum, 7);
    EXPECT_EQ(g.grid_proj.vunits, 1);
}

TEST_F(ParsePrjText, UtmGridInMetresWithALongWkt) {
    // a WKT far longer than its old 1000-character field
    std::string wkt =
        "PROJCS[\"UTM_Zone_17_North\",GEOGCS[\"GCS_North_American_1983\",DATUM[\"D_NORTH_AMERICAN_1983\","
        "SPHEROID[\"GRS_1980\",6378137,298.257222101]]]";
    wkt += std::string(3000, ' ') + "]";
    // This WKT names no unit, so the metres come from the units code 5, which the record holds as
    // 2.
    grid_geom g = grid_for(coords_fixture{5, 1, 2, wkt});
    parse_prj_text(g);
    EXPECT_EQ(g.hproj_text, "\"NAD83, UTM, 17, m\"");
    EXPECT_EQ(g.vproj_text, "\"NGVD29, m\"");
    EXPECT_EQ(g.grid_proj.hsystem, 1);
    EXPECT_EQ(g.grid_proj.hzone, 17);
    EXPECT_EQ(g.grid_proj.hunits, 2);
    EXPECT_EQ(g.grid_proj.vdatum, 8);
    EXPECT_EQ(g.grid_proj.vunits, 2);
}

TEST_F(ParsePrjText, MissingAttributesLeaveFieldsAndTheirPiecesEmpty) {
    grid_geom g = grid_for(coords_fixture{std::nullopt, 7, std::nullopt, std::nullopt});
    // Set beforehand to show that a missing units attribute neither overwrites the record nor
    // borrows its old value for the text.
    g.grid_proj.hunits = 4;
    parse_prj_text(g);
    // The separators stay when the datum, system, zone and units pieces are all empty.
    EXPECT_EQ(g.hproj_text, "\", , , \"");
    EXPECT_EQ(g.vproj_text, "\", \"");  // datum code 7 is none of 0..2
    EXPECT_EQ(g.grid_proj.hunits, 4);
    EXPECT_EQ(g.grid_proj.vdatum, 9);
}

TEST_F(ParsePrjText, FileThatCannotBeOpenedChangesNothing) {
    grid_geom g;
    g.grid_file = (dir_ / "missing.h5").string();
    g.celltypes_path = "Grid/PROPERTIES/CellTypes";
    // Unlike a file without a coordinate group, which yields the local texts, an unopened file
    // must leave this earlier text in place.
    g.hproj_text = "before";
    parse_prj_text(g);
    EXPECT_EQ(g.hproj_text, "before");
    EXPECT_EQ(g.vproj_text, "");
}

}  // namespace
}  // namespace qel
