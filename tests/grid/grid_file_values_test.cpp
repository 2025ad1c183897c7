// The text grid readers take a file as written or refuse it: a value line
// holds the values it should, a value is a number (a decimal comma is not),
// a count agrees with what follows it, a block or keyword comes once, and an
// activity flag is not below 0. Mesh node strings may share a line, as mesh
// tools write them. Each refusal names the file, the line and what was found.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "control/fixed_format.hpp"
#include "control/messages.hpp"
#include "grid/cartesian_reader.hpp"
#include "grid/mesh_reader.hpp"
#include "grid/telescoping_reader.hpp"
#include "grid_test_support.hpp"
#include "support/test_files.hpp"
#include "support/test_grids.hpp"

namespace qel {
namespace {

using test::fatal_text;

// Chooses the file name, the grid_geom field that receives the path and the read function in
// GridFileValues::read.
enum class reader { mesh, cart, tel };

// One row of the refusal table: a file's full text and the exact message that reading it must end
// with.
struct file_case {
    const char* name;
    reader kind;
    std::string text;
    std::string error;  // the whole message; "@" stands for the file name
    // Left at its default, the record stands for a run without a projection block, which the mesh
    // reader reports as local coordinates in METERS.
    proj_record proj = {};
};

// The members carry state between calls: file_ is the path written last, which with_file puts into
// the expected text, and strings_ receives the node strings of a mesh read.
class GridFileValues : public ::testing::Test {
protected:
    void SetUp() override { dir_ = test::fresh_temp_dir("gridvalues"); }
    void TearDown() override { std::filesystem::remove_all(dir_); }

    // Writes the text as a file of the reader's kind and reads it; returns
    // the message the read ended with ("no error" when it did not).
    std::string read(const file_case& c) {
        // There is one fixed name per kind, so a row overwrites the file of the row before it, and
        // the extension fits the reader.
        const char* ext = c.kind == reader::mesh   ? "case.2dm"
                          : c.kind == reader::cart ? "case.cart"
                                                   : "case.tel";
        file_ = (dir_ / ext).string();
        // The unnamed stream is destroyed at the end of this statement, which closes the file, so
        // the text is on disk before a reader opens it.
        std::ofstream(file_) << c.text;
        // A new record for each read keeps cells and projection of one row out of the next;
        // strings_ is a member and has to be cleared by hand.
        grid_geom g;
        g.grid_proj = c.proj;
        strings_.clear();
        return fatal_text([&] {
            if (c.kind == reader::mesh) {
                g.grid_file = file_;
                read_grid_2dm(g, strings_);
            } else if (c.kind == reader::cart) {
                g.grid_file = file_;
                read_grid_cart(g);
            } else {
                // The telescoping reader takes its path from tel_file, the other two from
                // grid_file.
                g.tel_file = file_;
                read_grid_tel(g);
            }
        });
    }
    // Puts the path of the last written file in place of each "@"; some messages name the file
    // twice. The search starts again from the front after each replacement, so the path itself
    // must hold no "@".
    std::string with_file(std::string text) const {
        for (std::size_t p; (p = text.find('@')) != std::string::npos;) text.replace(p, 1, file_);
        return text;
    }

    std::filesystem::path dir_;
    std::string file_;
    std::vector<node_str> strings_;
};

// ---- small valid files the rows change one line of ----------------------

// Two triangles over a 100 m square, 2 to 5 m deep.
const std::string mesh_elements = "MESH2D\nE3T 1 1 2 3 1\nE3T 2 1 3 4 1\n";
const std::string mesh_nodes =
    "ND 1 0.0 0.0 2.0\nND 2 100.0 0.0 3.0\nND 3 100.0 100.0 4.0\nND 4 0.0 100.0 5.0\n";

// A 3 x 2 Cartesian grid; `depths` and `flags` replace the blocks' values.
std::string cart(const std::string& depths = "1\n1\n1\n1\n1\n1\n",
                 const std::string& flags = "1\n1\n1\n1\n1\n1\n",
                 const std::string& head = "GRID_NUMBER_CELLS_X 3\nGRID_NUMBER_CELLS_Y 2\n") {
    return head + "GRID_RESOLUTION_X_BEGIN\n10\n10\n10\nGRID_RESOLUTION_X_END\n" +
           "GRID_RESOLUTION_Y_BEGIN\n5\n5\nGRID_RESOLUTION_Y_END\n" + "GRID_DEPTHS_BEGIN\n" + depths +
           "GRID_DEPTHS_END\n" + "GRID_ACTIVITY_BEGIN\n" + flags + "GRID_ACTIVITY_END\n";
}

// Two 10 m telescoping cells side by side.
const std::string tel_head = "title\n0 0 0 2\n";
const std::string tel_cell1 = "1 5 5 10 10 0 0 2 0 0 0 0 0 3\n";
const std::string tel_cell2 = "2 15 5 10 10 0 0 0 0 0 0 1 0 4\n";

// A geographic mesh: 0.01 degree squares at Shinnecock Inlet, 3 to 8 m deep.
std::string geographic_mesh() {
    std::string t = "MESH2D\n";
    int e = 0;
    for (int j = 0; j < 3; ++j)
        for (int i = 0; i < 3; ++i) {
            // Nodes are numbered along x, four to a row, and a is the lower left corner of the
            // square. For i = 1 and j = 2, a is 10 and the element is 10, 11, 15, 14, which runs
            // counterclockwise.
            const int a = 1 + i + 4 * j;
            t += "E4Q " + std::to_string(++e) + " " + std::to_string(a) + " " + std::to_string(a + 1) + " " +
                 std::to_string(a + 5) + " " + std::to_string(a + 4) + " 1\n";
        }
    // These 16 nodes give the numbers in the expected message: x spans 0.03, the corner nearest
    // the origin is (-72.47, 40.80) at a distance of 83.17, and the last node has depth 3 + 3 + 3
    // = 9.
    for (int j = 0; j < 4; ++j)
        for (int i = 0; i < 4; ++i)
            t += "ND " + std::to_string(1 + i + 4 * j) + " " + std::to_string(-72.50 + 0.01 * i) + " " +
                 std::to_string(40.80 + 0.01 * j) + " " + std::to_string(3 + i + j) + "\n";
    return t;
}

// Code 1 is NAD83 as datum and UTM as system. The units are left at their default, which the
// message shows as METERS, so degrees in the mesh contradict the block.
proj_record utm_metres() {
    proj_record p;
    p.hdatum = 1;
    p.hsystem = 1;
    p.hzone = 18;
    return p;
}

// Compares whole messages, not fragments, so a change in wording, line number or quoted value
// fails the row. The broken rows differ from the small valid files in one place, which leaves a
// single reason for the refusal.
TEST_F(GridFileValues, ReadersRefuseWhatTheyWouldMisreadNamingFileLineAndValue) {
    // A comma separates values, so "3,20" is read as 3 with 20 left over. In "100,5 0.0 3.0" the
    // node gets x 100, y 5 and depth 0, and the 3.0 is left over. Rows with a comma add the
    // corrected spelling to this text; rows with a plain extra value must not show the hint.
    const std::string comma_hint = "  A comma separates two values: a decimal number is written with a point";
    const std::vector<file_case> cases = {
        // ---- .2dm ------------------------------------------------------
        {"node depth with a decimal comma", reader::mesh,
         mesh_elements + "ND 1 0.0 0.0 2.0\nND 2 100.0 0.0 3,20\nND 3 100.0 100.0 4.0\nND 4 0.0 100.0 5.0\n",
         "ERROR: Could not read node in 2dm file: @\n  Line 5: ND 2 100.0 0.0 3,20\n"
         "  The line holds more than node id, x, y and depth: \"20\" is left over\n" +
             comma_hint + " (3.20, not 3,20)"},
        {"node x with a decimal comma shifts the line", reader::mesh,
         mesh_elements + "ND 1 0.0 0.0 2.0\nND 2 100,5 0.0 3.0\nND 3 100.0 100.0 4.0\nND 4 0.0 100.0 5.0\n",
         "ERROR: Could not read node in 2dm file: @\n  Line 5: ND 2 100,5 0.0 3.0\n"
         "  The line holds more than node id, x, y and depth: \"3.0\" is left over\n" +
             comma_hint + " (100.5, not 100,5)"},
        {"node line with a value more", reader::mesh,
         mesh_elements +
             "ND 1 0.0 0.0 2.0 7.0\nND 2 100.0 0.0 3.0\nND 3 100.0 100.0 4.0\nND 4 0.0 100.0 5.0\n",
         "ERROR: Could not read node in 2dm file: @\n  Line 4: ND 1 0.0 0.0 2.0 7.0\n"
         "  The line holds more than node id, x, y and depth: \"7.0\" is left over"},
        {"node line with a value less", reader::mesh,
         mesh_elements + "ND 1 0.0 0.0\nND 2 100.0 0.0 3.0\nND 3 100.0 100.0 4.0\nND 4 0.0 100.0 5.0\n",
         "ERROR: Could not read node in 2dm file: @\n  Line 4: ND 1 0.0 0.0\n"
         "  the line ended before all values were read"},
        {"text after the id that ends a node string", reader::mesh,
         mesh_elements + mesh_nodes + "NS 1 -2 open\n",
         "ERROR: Could not read node string in 2dm file: @\n  Line 8: NS 1 -2 open\n"
         "  could not read \"open\" as an integer"},
        {"a string begun after a negative id and never ended", reader::mesh,
         mesh_elements + mesh_nodes + "NS 1 -2 3 4\n",
         "ERROR: Node string not ended by a negative node id in 2dm file: @\n  String starting on line 8"},
        {"a second string of one node on the shared line", reader::mesh,
         mesh_elements + mesh_nodes + "NS 1 -2 -3\n",
         "ERROR: Node string of fewer than two nodes in 2dm file: @\n  Line 8: NS 1 -2 -3"},
        {"geographic mesh with no projection block", reader::mesh, geographic_mesh(),
         "ERROR: Mesh coordinates look geographic under a projection in metres: @\n"
         "  Nodes from x -72.5 to -72.47 and y 40.8 to 40.83: longitudes and latitudes in degrees\n"
         "  In metres the mesh would be 0.03 m wide, 83.17 m from its origin and 9 m deep\n"
         "  No HORIZONTAL_PROJECTION_BEGIN block: local coordinates in METERS\n"
         "  The flow model computes in metres: project the mesh (UTM, state plane or local metres) and\n"
         "  name its projection in the HORIZONTAL_PROJECTION_BEGIN block (SYSTEM, ZONE, UNITS METERS)"},
        {"geographic mesh under a UTM block in metres", reader::mesh, geographic_mesh(),
         "ERROR: Mesh coordinates look geographic under a projection in metres: @\n"
         "  Nodes from x -72.5 to -72.47 and y 40.8 to 40.83: longitudes and latitudes in degrees\n"
         "  In metres the mesh would be 0.03 m wide, 83.17 m from its origin and 9 m deep\n"
         "  HORIZONTAL_PROJECTION_BEGIN block: DATUM NAD83, SYSTEM UTM, UNITS METERS\n"
         "  The flow model computes in metres: project the mesh (UTM, state plane or local metres) and\n"
         "  name its projection in the HORIZONTAL_PROJECTION_BEGIN block (SYSTEM, ZONE, UNITS METERS)",
         utm_metres()},
        // ---- .cart -----------------------------------------------------
        {"depth with a decimal comma", reader::cart, cart("1\n1\n3,20\n1\n1\n1\n"),
         "ERROR: Problem reading water depths\n  File: @\n  Line 15: 3,20\n"
         "  The line holds more than one value: \"20\" is left over\n" +
             comma_hint + " (3.20, not 3,20)"},
        {"depth line with a second value", reader::cart, cart("1\n1\n3.20 7.0\n1\n1\n1\n"),
         "ERROR: Problem reading water depths\n  File: @\n  Line 15: 3.20 7.0\n"
         "  The line holds more than one value: \"7.0\" is left over"},
        {"width line with a second value", reader::cart,
         "GRID_NUMBER_CELLS_X 3\nGRID_NUMBER_CELLS_Y 2\nGRID_RESOLUTION_X_BEGIN\n10 "
         "10\n10\nGRID_RESOLUTION_X_END\n",
         "ERROR: Problem reading grid resolution in x-direction\n  File: @\n  Line 4: 10 10\n"
         "  The line holds more than one value: \"10\" is left over"},
        {"activity flag below 0", reader::cart, cart("1\n1\n1\n1\n1\n1\n", "1\n1\n-1\n1\n1\n1\n"),
         "ERROR: Invalid cell activity in grid file: @\n  Line 23: -1\n  Cell 3: activity -1\n"
         "  Activity flags are 0 (inactive) or 1 and above (active)"},
        {"depth block given twice", reader::cart,
         cart() + "GRID_DEPTHS_BEGIN\n9\n9\n9\n9\n9\n9\nGRID_DEPTHS_END\n",
         "ERROR: Block given twice in grid file: @\n  First on line 12: GRID_DEPTHS_BEGIN\n"
         "  Again on line 28: GRID_DEPTHS_BEGIN\n  Give each block once"},
        {"activity block given twice under its two names", reader::cart,
         cart() + "GRID_ACTIVE_BEGIN\n1\n1\n1\n1\n1\n1\nGRID_ACTIVE_END\n",
         "ERROR: Block given twice in grid file: @\n  First on line 20: GRID_ACTIVITY_BEGIN\n"
         "  Again on line 28: GRID_ACTIVE_BEGIN\n  Give each block once"},
        {"grid angle given twice", reader::cart,
         cart("1\n1\n1\n1\n1\n1\n", "1\n1\n1\n1\n1\n1\n",
              "GRID_ANGLE 30\nGRID_NUMBER_CELLS_X 3\nGRID_NUMBER_CELLS_Y 2\nGRID_ANGLE 35\n"),
         "ERROR: Keyword given twice in grid file: @\n  First on line 1: GRID_ANGLE 30\n"
         "  Again on line 4: GRID_ANGLE 35\n  Give each keyword once"},
        {"cell count with a second value", reader::cart,
         cart("1\n1\n1\n1\n1\n1\n", "1\n1\n1\n1\n1\n1\n", "GRID_NUMBER_CELLS_X 3 5\nGRID_NUMBER_CELLS_Y 2\n"),
         "ERROR: Invalid number of cells in grid file: @\n  Line 1: GRID_NUMBER_CELLS_X 3 5\n"
         "  The line holds more than one count: \"5\" is left over"},
        {"angle with a decimal comma", reader::cart,
         cart("1\n1\n1\n1\n1\n1\n", "1\n1\n1\n1\n1\n1\n",
              "GRID_ANGLE 30,5\nGRID_NUMBER_CELLS_X 3\nGRID_NUMBER_CELLS_Y 2\n"),
         "ERROR: Could not read value in grid file: @\n  Line 1: GRID_ANGLE 30,5\n"
         "  The line holds more than a value and its unit: \"5\" is left over\n" +
             comma_hint + " (30.5, not 30,5)"},
        {"origin with a value after its unit", reader::cart,
         cart("1\n1\n1\n1\n1\n1\n", "1\n1\n1\n1\n1\n1\n",
              "GRID_ORIGIN_X 1000 m 20\nGRID_NUMBER_CELLS_X 3\nGRID_NUMBER_CELLS_Y 2\n"),
         "ERROR: Could not read value in grid file: @\n  Line 1: GRID_ORIGIN_X 1000 m 20\n"
         "  The line holds more than a value and its unit: \"20\" is left over"},
        {"depth block with a value more than its count", reader::cart, cart("1\n1\n1\n1\n1\n1\n1\n"),
         "ERROR: Grid file block does not match its cell count: @\n  Block: GRID_DEPTHS\n"
         "  GRID_NUMBER_CELLS_X x GRID_NUMBER_CELLS_Y: 6\n  Values in the block: 7"},
        {"depth block with a value less than its count", reader::cart, cart("1\n1\n1\n1\n1\n"),
         "ERROR: Problem reading water depths\n  File: @\n"
         "  could not read \"GRID_DEPTHS_END\" as a real number on line 18 of @\n  Values read: 5 of 6"},
        // ---- telescoping -------------------------------------------------
        {"count line with a value more", reader::tel, "title\n0 0 0 2 5\n" + tel_cell1 + tel_cell2,
         "ERROR: Could not read the number of cells in telescoping file: @\n  Line 2: 0 0 0 2 5\n"
         "  The line holds more than three values and the number of cells: \"5\" is left over"},
        {"cell depth with a decimal comma", reader::tel,
         tel_head + tel_cell1 + "2 15 5 10 10 0 0 0 0 0 0 1 0 4,5\n",
         "ERROR: Could not read telescoping file: @\n  Cell 2 of 2\n  Line 4: 2 15 5 10 10 0 0 0 0 0 0 1 0 "
         "4,5\n"
         "  The line holds more than the cell's 14 values: \"5\" is left over\n" +
             comma_hint + " (4.5, not 4,5)"},
        {"record beyond the count", reader::tel,
         "title\n0 0 0 1\n1 5 5 10 10 0 0 0 0 0 0 0 0 3\n" + tel_cell2,
         "ERROR: Telescoping file holds more cells than its count: @\n  Number of cells (line 2): 1\n"
         "  A further record on line 4: 2 15 5 10 10 0 0 0 0 0 0 1 0 4"},
    };
    for (const file_case& c : cases) {
        // Adds the row's name to a failure, since all rows share the same EXPECT line.
        SCOPED_TRACE(c.name);
        // Has to run before with_file, because read sets the path that with_file inserts. As two
        // arguments of one EXPECT_EQ their order would not be fixed.
        const std::string got = read(c);
        EXPECT_EQ(got, with_file(c.error));
    }
}

// What the rules leave alone: remarks after a value, whatever follows an
// element's nodes (its material), records over several lines, and a blank
// line after the last telescoping record.
TEST_F(GridFileValues, ValidFilesAreReadAsWritten) {
    {
        grid_geom g;
        file_ = (dir_ / "ok.2dm").string();
        std::ofstream(file_) << "MESH2D\nE3T 1 1 2 3 1 7\nE3T 2 1 3 4 sand\n" + mesh_nodes + "NS 1 2 -3\n";
        g.grid_file = file_;
        read_grid_2dm(g, strings_);
        EXPECT_EQ(g.ncells, 2);
        // Depth 5 at node 4 is held as a bed elevation of -5.
        EXPECT_FLOAT_EQ(g.node_zb(4), -5.0f);
        ASSERT_EQ(strings_.size(), 1u);
        // The ids 1, 2 and -3 make three nodes: the negative one ends the string and also belongs
        // to it.
        EXPECT_EQ(strings_[0].nnode, 3);
    }
    {
        file_ = (dir_ / "ok.cart").string();
        std::ofstream(file_) << cart(
            "1\n1\n3.25 ! the channel\n1\n1\n1\n", "1\n1\n0\n1\n1\n2\n",
            "GRID_ANGLE 30 'deg'\nGRID_NUMBER_CELLS_X 3 ! columns\nGRID_NUMBER_CELLS_Y 2\n");
        grid_geom g;
        g.grid_file = file_;
        read_grid_cart(g);
        EXPECT_EQ(g.ncells, 5);  // the flag 2 is active, 0 is not
        // The quoted unit after the angle is accepted, and 30 is stored as 360 - 30 = 330, the
        // same rule as for the card.
        EXPECT_FLOAT_EQ(g.grid_angle, 330.0f);
    }
    {
        file_ = (dir_ / "ok.tel").string();
        // The first record is spread over three lines of 5, 4 and 5 values, 14 in all, so a record
        // ends by its count of values and not at the line's end. The final newline makes the blank
        // line after the last record.
        std::ofstream(file_) << tel_head + "1 5 5 10 10\n 0 0 2 0\n 0 0 0 0 3.0\n" + tel_cell2 + "\n";
        grid_geom g;
        g.tel_file = file_;
        read_grid_tel(g);
        EXPECT_EQ(g.ncells, 2);
        // Cell 2 ends in depth 4, so a slip in reading the split first record would show up here.
        EXPECT_FLOAT_EQ(g.zb(2), -4.0f);
    }
}

// The node strings as mesh tools write them, the second beginning after the
// id that ends the first on the same line, and as one string per line.
const std::string shared_line =
    "NS 11 12 13 14 15 -16 16 17 18 19\nNS 20 21 22 23 24 25 26 27 28 29\nNS 30 -31\n";
// The same two strings, 11 to 16 and 16 to 31, with the second starting on a new line. Node 16 is
// in both: it ends one and begins the other.
const std::string own_lines =
    "NS 11 12 13 14 15 -16\nNS 16 17 18 19 20 21 22 23 24 25\nNS 26 27 28 29 30 -31\n";

// Reads one mesh with both spellings of its node strings and asks for the same strings, cells and
// connectivity. The first spelling is also checked against fixed numbers, so two equally wrong
// reads would not pass.
TEST_F(GridFileValues, NodeStringsSharingALineAreReadAsTwoStrings) {
    grid_geom a, b;
    std::vector<node_str> sa, sb;
    file_ = (dir_ / "shared.2dm").string();
    std::ofstream(file_) << testgrid::strip_mesh(shared_line);
    a.grid_file = file_;
    read_grid_2dm(a, sa);
    file_ = (dir_ / "own.2dm").string();
    std::ofstream(file_) << testgrid::strip_mesh(own_lines);
    b.grid_file = file_;
    read_grid_2dm(b, sb);

    // ASSERT stops the test at once when a size is wrong; the lines after it index by that size.
    ASSERT_EQ(sa.size(), 2u);
    EXPECT_EQ(sa[0].nnode, 6);
    EXPECT_EQ(sa[0].nodes(1), 11);
    EXPECT_EQ(sa[0].nodes(6), 16);
    ASSERT_EQ(sa[1].nnode, 16);  // nodes 16 to 31: 15 segments, 15 boundary cells
    EXPECT_EQ(sa[1].nseg, 15);
    for (int l = 1; l <= 16; ++l) EXPECT_EQ(sa[1].nodes(l), 15 + l);

    // The same strings, ghost cells and connectivity as one string per line.
    ASSERT_EQ(sb.size(), 2u);
    for (std::size_t s = 0; s < 2; ++s) {
        ASSERT_EQ(sa[s].nnode, sb[s].nnode);
        for (int l = 1; l <= sa[s].nnode; ++l) EXPECT_EQ(sa[s].nodes(l), sb[s].nodes(l));
    }
    ASSERT_EQ(a.ncells_total, b.ncells_total);
    // The strings have 5 and 15 segments, 20 in all, and each segment gets a ghost cell. With 40
    // elements and 24 remaining open faces the total is 84.
    EXPECT_EQ(a.ncells_total, 40 + 20 + 24);  // elements, string segments, other open faces
    // Runs over the ghost cells as well as the elements, because the strings decide how the ghosts
    // are numbered.
    for (int i = 1; i <= a.ncells_total; ++i) {
        ASSERT_EQ(a.ncface(i), b.ncface(i));
        for (int k = 1; k <= a.ncface(i); ++k) {
            EXPECT_EQ(a.cell2cell(k, i), b.cell2cell(k, i)) << "cell " << i << " face " << k;
            EXPECT_EQ(a.cell2node(k, i), b.cell2node(k, i)) << "cell " << i << " face " << k;
        }
    }
    // The edge from node 16 to node 20 belongs to the second string, not to
    // the walls: its four segments are ghosts 46 to 49, in string order.
    for (int l = 1; l <= 4; ++l) {
        // Elements are cells 1 to 40 and the first string's five ghosts are 41 to 45, so the
        // second string starts at 46. For l = 1, cell 46 joins nodes 16 and 17; for l = 4, cell 49
        // joins nodes 19 and 20.
        EXPECT_EQ(a.cell2node(1, 40 + 5 + l), 15 + l);
        EXPECT_EQ(a.cell2node(2, 40 + 5 + l), 16 + l);
    }
}

// The lines the log gained while f ran.
template <class F>
std::vector<std::string> log_of(F f) {
    // The log is shared and already holds lines from earlier work, so its length is noted first
    // and only the lines after it are returned. This relies on the log growing while f runs, never
    // being cut or started anew.
    const std::size_t before = testfiles::text_lines(diag_file()).size();
    f();
    const std::vector<std::string> all = testfiles::text_lines(diag_file());
    return std::vector<std::string>(all.begin() + static_cast<std::ptrdiff_t>(before), all.end());
}

TEST_F(GridFileValues, NodeOfNoElementIsNamedInAWarning) {
    file_ = (dir_ / "stray.2dm").string();
    std::ofstream(file_) << mesh_elements + mesh_nodes + "ND 5 5000.0 5000.0 3.0\n";
    grid_geom g;
    g.grid_file = file_;
    // The counter runs on through the whole test program, so the test looks at its increase and
    // not at its value.
    const long warnings = diag_warning_count();
    const auto log = log_of([&] { read_grid_2dm(g, strings_); });
    EXPECT_EQ(diag_warning_count(), warnings + 1);
    EXPECT_TRUE(testfiles::holds_run(
        log, {"WARNING: Nodes used by no element in 2dm file: " + file_, "  Node 5 (line 8): x 5000, y 5000",
              "  Such a node takes no part in the run; its output values are those of a node without cells"}))
        << ::testing::PrintToString(log);
    // The stray node still counts among the nodes, so the numbering of the file is kept.
    EXPECT_EQ(g.nnodes, 5);
    EXPECT_EQ(g.ncells, 2);

    // Every node of an element: no warning.
    const auto quiet = log_of([&] {
        // A new file name gives the second check a heading of its own to look for, distinct from
        // the one the first read logged.
        file_ = (dir_ / "whole.2dm").string();
        std::ofstream(file_) << mesh_elements + mesh_nodes;
        grid_geom h;
        h.grid_file = file_;
        read_grid_2dm(h, strings_);
    });
    // Still one above the start: the second read added no warning of any kind.
    EXPECT_EQ(diag_warning_count(), warnings + 1);
    EXPECT_FALSE(testfiles::holds_run(quiet, {"WARNING: Nodes used by no element in 2dm file: " + file_}));
}

// The grid file's angle is used; a different GRID_ANGLE card is named.
TEST_F(GridFileValues, GridAngleOfTheFileAndOfTheCardAreNamedWhenTheyDiffer) {
    file_ = (dir_ / "angle.cart").string();
    std::ofstream(file_) << cart("1\n1\n1\n1\n1\n1\n", "1\n1\n1\n1\n1\n1\n",
                                 "GRID_ANGLE 30 deg\nGRID_NUMBER_CELLS_X 3\nGRID_NUMBER_CELLS_Y 2\n");
    // Builds the record as it stands after a GRID_ANGLE card: the angle already turned into 360
    // minus the value, the flag set, and the card's text and place kept for the reader to quote.
    auto with_card = [&](float card) {
        grid_geom g;
        g.grid_file = file_;
        g.grid_angle = 360.0f - card;
        g.grid_angle_card = true;
        g.grid_angle_card_line = "GRID_ANGLE " + number_text(card);
        g.grid_angle_card_where = "  Line 4 of c.qecards";
        return g;
    };
    const long warnings = diag_warning_count();
    grid_geom g = with_card(25.0f);
    const auto log = log_of([&] { read_grid_cart(g); });
    // The file's 30 degrees give 330; the card's 25 would have left 335.
    EXPECT_FLOAT_EQ(g.grid_angle, 330.0f);
    EXPECT_EQ(diag_warning_count(), warnings + 1);
    EXPECT_TRUE(testfiles::holds_run(
        log, {"WARNING: GRID_ANGLE of the grid file differs from the GRID_ANGLE card",
              "  Grid file: " + file_ + ", line 1: GRID_ANGLE 30 deg", "  Card: GRID_ANGLE 25",
              "  Line 4 of c.qecards", "  Using the grid file's angle: 30 degrees"}))
        << ::testing::PrintToString(log);

    // A card of 30 is stored as 330, the same as the file's angle, so there is nothing to report.
    // The record after it has had no card at all and takes the file's angle just as silently.
    grid_geom same = with_card(30.0f);
    read_grid_cart(same);
    grid_geom none;
    none.grid_file = file_;
    read_grid_cart(none);
    EXPECT_FLOAT_EQ(none.grid_angle, 330.0f);
    EXPECT_EQ(diag_warning_count(), warnings + 1);
}

// The same for the origin, axis by axis: the file's origin is used.
TEST_F(GridFileValues, GridOriginOfTheFileAndOfTheCardAreNamedWhenTheyDiffer) {
    file_ = (dir_ / "origin.cart").string();
    std::ofstream(file_) << cart("1\n1\n1\n1\n1\n1\n", "1\n1\n1\n1\n1\n1\n",
                                 "GRID_ORIGIN_X 1000.0\nGRID_ORIGIN_Y 2000.0\nGRID_NUMBER_CELLS_X 3\n"
                                 "GRID_NUMBER_CELLS_Y 2\n");
    // Does for the origin what with_card does for the angle. Each axis has its own card text and
    // place, so a message can quote the card of the axis that differs.
    auto with_cards = [&](double x, double y) {
        grid_geom g;
        g.grid_file = file_;
        g.grid_origin = {x, y};
        g.grid_origin_card_line = {"GRID_ORIGIN_X " + number_text(x), "GRID_ORIGIN_Y " + number_text(y)};
        g.grid_origin_card_where = {"  Line 5 of c.qecards", "  Line 6 of c.qecards"};
        return g;
    };
    const long warnings = diag_warning_count();
    // Only y differs from the file, 2500 against 2000. Exactly one more warning therefore shows
    // that the axes are compared one by one and that the equal x stays quiet.
    grid_geom g = with_cards(1000.0, 2500.0);
    const auto log = log_of([&] { read_grid_cart(g); });
    EXPECT_DOUBLE_EQ(g.grid_origin[0], 1000.0);
    // The file's value has replaced the card's 2500.
    EXPECT_DOUBLE_EQ(g.grid_origin[1], 2000.0);
    EXPECT_EQ(diag_warning_count(), warnings + 1);
    EXPECT_TRUE(testfiles::holds_run(
        log, {"WARNING: GRID_ORIGIN_Y of the grid file differs from the GRID_ORIGIN_Y card",
              "  Grid file: " + file_ + ", line 2: GRID_ORIGIN_Y 2000.0", "  Card: GRID_ORIGIN_Y 2500",
              "  Line 6 of c.qecards", "  Using the grid file's origin: 2000 m"}))
        << ::testing::PrintToString(log);

    // Equal values, or no card, say nothing.
    grid_geom same = with_cards(1000.0, 2000.0);
    read_grid_cart(same);
    grid_geom none;
    none.grid_file = file_;
    read_grid_cart(none);
    EXPECT_DOUBLE_EQ(none.grid_origin[1], 2000.0);
    // The count is unchanged since the first read, so neither the equal cards nor the record
    // without cards added a warning.
    EXPECT_EQ(diag_warning_count(), warnings + 1);
}

}  // namespace
}  // namespace qel
