/*
 * Feeds short card texts through grid_cards and checks what lands in the grid record, which card
 * names are handed back as unclaimed, and which message ends the run on a bad value. The fixture
 * gives each case a record reset by grid_defaults and file names in a fresh temporary directory.
 * run_cards passes its one line_reader on to grid_cards, so a block card can take the lines that
 * belong to it before the loop goes on. Cases that expect a fatal end wrap the same call in
 * fatal_text and compare the message.
 */
#include "grid/grid_cards.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "control/free_reader.hpp"
#include "control/line_reader.hpp"
#include "grid/grid_defaults.hpp"
#include "grid/grid_setup.hpp"
#include "grid_test_support.hpp"

namespace qel {
namespace {

namespace fs = std::filesystem;
using test::fatal_text;

class GridCards : public ::testing::Test {
protected:
    void SetUp() override {
        dir_ = test::fresh_temp_dir("grid_cards");
        // The closing slash is needed because file names are made by plain joining: flow_path +
        // "grid.cart".
        rc_.flow_path = dir_.string() + "/";
        rc_.flow_name = "case";
        rc_.mp_file = rc_.flow_path + "case_mp.h5";
        g_.grid_file = rc_.flow_path + "case_grid.h5";
        g_.tel_file = rc_.flow_path + "case.tel";
        // Comes after the two file names are set: grid_defaults keeps them and resets the other
        // fields.
        grid_defaults(g_);
        testing::internal::CaptureStdout();
    }
    void TearDown() override {
        // GoogleTest holds one stdout capture at a time, so the one begun in SetUp must end here
        // or the next case could not start its own. The text is dropped.
        testing::internal::GetCapturedStdout();
        fs::remove_all(dir_);
    }

    // Runs the cards through grid_cards as the card loop does (the card name
    // is the first token of each line). Returns the names not claimed.
    std::vector<std::string> run_cards(const std::string& text) {
        line_reader cards = line_reader::from_text(text, "case.qecards");
        std::vector<std::string> unclaimed;
        while (cards.next()) {
            free_reader r(cards.line());
            std::string name;
            // A line with no first token, such as a blank one, is passed over and does not count
            // as unclaimed.
            if (r.read(name) != read_status::ok) continue;
            // The reader goes along with the name because the values are still on its current
            // line, and a block card moves it on to the block's end.
            if (!grid_cards(name, cards, rc_, g_)) unclaimed.push_back(name);
        }
        return unclaimed;
    }

    // The cards look only for the file's presence: CELL_LATITUDES accepts this one line of text
    // under an .h5 name.
    void touch(const std::string& name) { std::ofstream(dir_ / name) << "x\n"; }

    fs::path dir_;
    run_control rc_;
    grid_geom g_;
};

TEST_F(GridCards, EachCardStoresItsValueAndUnknownCardsAreLeft) {
    touch("lat.h5");
    const std::vector<std::string> unclaimed = run_cards(
        "GRID_FILE grid.cart\n"
        "TELESCOPING other.tel\n"
        "GRID_MODIFICATION_NUMBER 7\n"
        "BATHYMETRY_DATASET elsewhere.h5 \"Grid/Datasets/Depth\"\n"
        "GRID_CELL_TYPES Grid/PROPERTIES/CellTypes\n"
        "GRID_ANGLE 30\n"
        "GRID_ORIGIN_X 1000 'ft'\n"
        "GRID_ORIGIN_Y 2500.5\n"
        "CELL_LATITUDES lat.h5 Lat/Values\n"
        "CELL_LONGITUDES Datasets/Lons\n"
        "AVERAGE_LATITUDE 35.5\n"
        "AVERAGE_LONGITUDE -75 whatever\n"
        "HYDRO_TIMESTEP 60\n");
    // HYDRO_TIMESTEP is the one name handed back, so the other twelve cards were claimed,
    // AVERAGE_LONGITUDE with its trailing word among them.
    EXPECT_EQ(unclaimed, std::vector<std::string>{"HYDRO_TIMESTEP"});
    EXPECT_EQ(g_.grid_file, rc_.flow_path + "grid.cart");
    EXPECT_EQ(g_.grid_type, 0);
    EXPECT_EQ(g_.tel_file, rc_.flow_path + "other.tel");
    EXPECT_EQ(g_.grid_modnum, 7);
    // The dataset path is the card's second value; the file name before it need not exist.
    EXPECT_EQ(g_.depth_dataset, "Grid/Datasets/Depth");
    EXPECT_EQ(g_.celltypes_path, "Grid/PROPERTIES/CellTypes");
    // The angle is stored as 360 minus the card's value: 360 - 30 = 330.
    EXPECT_FLOAT_EQ(g_.grid_angle, 330.0f);
    // The unit after the value is applied: 1000 ft x 0.3048 = 304.8 m. The y value has no unit and
    // is taken as metres.
    EXPECT_NEAR(g_.grid_origin[0], 304.8, 1e-3);
    EXPECT_NEAR(g_.grid_origin[1], 2500.5, 1e-3);
    EXPECT_EQ(g_.lat_file, rc_.flow_path + "lat.h5");
    EXPECT_EQ(g_.lat_path, "Lat/Values");
    // With a single value the card gives only the dataset path, and the file is then rc_.mp_file.
    EXPECT_EQ(g_.lon_file, rc_.mp_file);
    EXPECT_EQ(g_.lon_path, "Datasets/Lons");
    EXPECT_FLOAT_EQ(g_.avg_lat, 35.5f);
}

// A name holding a slash or a backslash is kept as it stands; a bare name gets flow_path in front.
// The mesh test ignores case and also accepts an extension that merely begins with 2dm, which
// gives type 2.
TEST_F(GridCards, GridFileNamesAndTheMeshExtension) {
    struct row {
        const char* card;
        std::string file;
        int type;
    } rows[] = {
        {"GRID_FILE mesh.2dm", rc_.flow_path + "mesh.2dm", 2},
        {"GRID_FILE MESH.2DM", rc_.flow_path + "MESH.2DM", 2},
        {"GRID_FILE mesh.2dm_old", rc_.flow_path + "mesh.2dm_old", 2},
        {"GRID_FILE grid.H5", rc_.flow_path + "grid.H5", 0},
        {"GRID_FILE /data/run1/grid.cart", "/data/run1/grid.cart", 0},
        {"GRID_FILE sub\\grid.cart", "sub\\grid.cart", 0},
        {"GRID_FILE \"my grid.cart\"", rc_.flow_path + "my grid.cart", 0},
    };
    for (const row& r : rows) {
        // Sets grid_type back to 0, so a mesh row cannot lend its type 2 to the row after it.
        grid_defaults(g_);
        run_cards(std::string(r.card) + "\n");
        EXPECT_EQ(g_.grid_file, r.file) << r.card;
        EXPECT_EQ(g_.grid_type, r.type) << r.card;
    }
}

TEST_F(GridCards, LaterCardWinsAndAliasesAreAccepted) {
    run_cards(
        "GRID_ANGLE 10\n"
        "GRID_ANGLE 0.5 'rad'\n"
        "TELESCOPING_FILE a.tel\n"
        "LATITUDE_AVERAGE 12\n"
        "AVERAGE_LATITUDE 21.25\n");
    // 0.5 rad is 28.648 degrees, so the stored angle is 331.352; the earlier card's 350 is gone.
    EXPECT_NEAR(g_.grid_angle, 360.0 - 0.5 * 180.0 / 3.14159265358979, 1e-3);
    EXPECT_EQ(g_.tel_file, rc_.flow_path + "a.tel");
    // Both spellings write the same field, so the later 21.25 replaces the 12 given under the
    // other name.
    EXPECT_FLOAT_EQ(g_.avg_lat, 21.25f);
}

// GRID_ORIENTATION is GRID_ANGLE under another name, as the reader of a
// parent's card file takes it: a parent turned by it is turned in its own run.
TEST_F(GridCards, GridOrientationIsTheGridAngle) {
    const std::vector<std::string> unclaimed = run_cards("GRID_ORIENTATION 30\n");
    EXPECT_TRUE(unclaimed.empty());
    EXPECT_FLOAT_EQ(g_.grid_angle, 330.0f);
    // The flag lets the Cartesian reader tell a card's angle from the default when the grid file
    // has an angle too.
    EXPECT_TRUE(g_.grid_angle_card);
}

TEST_F(GridCards, WithoutGridAngleCardTheAngleStaysZero) {
    run_cards("GRID_FILE grid.cart\n");
    // Exactly 0, not 360: the 360-minus-value rule applies to a card's value and not to the
    // default.
    EXPECT_EQ(g_.grid_angle, 0.0f);
}

TEST_F(GridCards, ProjectionBlocksFillTheGridProjectionAndTheLoopGoesOnAfterThem) {
    const std::vector<std::string> unclaimed = run_cards(
        "HORIZONTAL_PROJECTION_BEGIN\n"
        "  DATUM  NAD83\n"
        "  SYSTEM UTM\n"
        "  ZONE   17\n"
        "  UNITS  METERS\n"
        "HORIZONTAL_PROJECTION_END\n"
        "VERT_PROJ_BEGIN\n"
        "  DATUM  NAVD88\n"
        "  UNITS  FEET\n"
        "  OFFSET 1.5\n"
        "VERT_PROJ_END\n"
        "AFTER_BLOCKS 1\n");
    // Had a block left its lines to the loop, DATUM, SYSTEM and the rest would show up here as
    // unclaimed names.
    EXPECT_EQ(unclaimed, std::vector<std::string>{"AFTER_BLOCKS"});
    EXPECT_EQ(g_.grid_proj.hdatum, 1);
    EXPECT_EQ(g_.grid_proj.hsystem, 1);
    EXPECT_EQ(g_.grid_proj.hzone, 17);
    EXPECT_EQ(g_.grid_proj.hunits, 2);
    EXPECT_EQ(g_.grid_proj.vdatum, 7);
    EXPECT_EQ(g_.grid_proj.vunits, 1);
    EXPECT_FLOAT_EQ(g_.grid_proj.voffset, 1.5f);
}

TEST_F(GridCards, CardWithoutUsableValueEndsTheRunNamingTheLine) {
    // Each row is run as a text of its own, so the line named is 1 throughout.
    const std::string where = "  Line 1 of case.qecards";
    struct row {
        const char* card;
        std::string error;
    } rows[] = {
        {"GRID_FILE", "ERROR: Invalid Card Specification: GRID_FILE\n  Missing Card Value\n" + where},
        {"TELESCOPING ''",
         "ERROR: Invalid Card Specification: TELESCOPING ''\n  Missing Card Value\n" + where},
        {"BATHYMETRY_DATASET Grid/Datasets/Depth",
         "ERROR: Invalid Card Specification: BATHYMETRY_DATASET Grid/Datasets/Depth\n  Missing Card Value\n" +
             where},
        {"GRID_CELL_TYPES",
         "ERROR: Invalid Card Specification: GRID_CELL_TYPES\n  Missing Card Value\n" + where},
        {"GRID_MODIFICATION_NUMBER two",
         "ERROR: Invalid Card Specification: GRID_MODIFICATION_NUMBER two\n  Could not read \"two\" as a "
         "number\n" +
             where},
        {"GRID_ANGLE", "ERROR: Invalid Card Specification: GRID_ANGLE\n  Missing Card Value\n" + where},
    };
    for (const row& r : rows) {
        // An empty quoted value counts as missing, and so does a lone value on BATHYMETRY_DATASET,
        // which needs a file and a path.
        EXPECT_EQ(fatal_text([&] { run_cards(std::string(r.card) + "\n"); }), r.error) << r.card;
    }
    // A dataset file that is nowhere to be found.
    EXPECT_EQ(fatal_text([&] { run_cards("CELL_LATITUDES missing.h5 Lat/Values\n"); }),
              "ERROR: Could not find file: " + rc_.flow_path +
                  "missing.h5\n  Card: CELL_LATITUDES missing.h5 "
                  "Lat/Values\n" +
                  where);
}

// The extension test of the reader choice is case-sensitive, unlike the
// mesh test of the GRID_FILE card.
TEST_F(GridCards, UpperCaseModelDataExtensionIsAnUnsupportedGridType) {
    // The file is there, so its absence cannot be what ends the run.
    touch("grid.H5");
    run_cards("GRID_FILE grid.H5\n");
    std::vector<node_str> nodestr;
    // The first 34 characters are exactly the expected heading; the details after it are not
    // compared.
    EXPECT_EQ(fatal_text([&] { grid_read_and_build(g_, nodestr, {}); }).substr(0, 34),
              "ERROR: Unsupported Input Grid Type");
}

}  // namespace
}  // namespace qel
