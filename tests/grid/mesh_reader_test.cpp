/*
 * Checks how a 2dm mesh file becomes a grid: connectivity, ghost cells, node strings, error
 * messages, optional listings and the reading of a very large file. A test usually passes the
 * file's text to the fixture, which writes it to a temporary folder, runs read_grid_2dm and keeps
 * the node strings beside the returned grid. Cells are numbered elements first, then ghosts of
 * node string segments, then ghosts of the remaining open faces. Many expected numbers follow from
 * that order.
 */
#include "grid/mesh_reader.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "control/time_calendar.hpp"
#include "grid_test_support.hpp"

namespace qel {
namespace {

using test::fatal_text;

// Two triangles over the unit square, sharing the diagonal from node 1 to 3.
const char* const two_triangles =
    "MESH2D\n"
    "MESHNAME \"two\"\n"
    "E3T 1 1 2 3 1\n"
    "E3T 2 1 3 4 1\n"
    "ND 1 0.0 0.0 2.0\n"
    "ND 2 1.0 0.0 3.0\n"
    "ND 3 1.0 1.0 4.0\n"
    "ND 4 0.0 1.0 5.0\n";

// Gives each test its own folder, removed when the test ends. strings_ holds the node strings of
// the latest read, so check it before reading another text.
class MeshReader : public ::testing::Test {
protected:
    void SetUp() override { dir_ = test::fresh_temp_dir("mesh"); }
    void TearDown() override { std::filesystem::remove_all(dir_); }

    // Returns the grid by value and leaves the node strings in strings_. Listings stay off unless
    // the caller passes switches.
    grid_geom read(const std::string& text, const mesh_listings& listings = {}) {
        grid_geom g = with_file(text);
        read_grid_2dm(g, strings_, listings);
        return g;
    }
    // Writes the text and prepares a grid that names the file, without reading it. The unnamed
    // stream closes the file at the end of its statement, and strings_ is emptied so that no
    // strings carry over from an earlier case.
    grid_geom with_file(const std::string& text) {
        file_ = (dir_ / "case.2dm").string();
        std::ofstream(file_) << text;
        grid_geom g;
        g.grid_file = file_;
        strings_.clear();
        return g;
    }
    // The error text with the file name replaced by "@".
    std::string error_of(const std::string& text) {
        grid_geom g = with_file(text);
        std::string e = fatal_text([&] { read_grid_2dm(g, strings_); });
        // The folder's path is not known beforehand, so expected messages use "@". The search
        // restarts from the front after each replacement and ends because "@" cannot contain the
        // full path.
        for (auto p = e.find(file_); p != std::string::npos; p = e.find(file_))
            e.replace(p, file_.size(), "@");
        return e;
    }
    // Returns an empty string when the file cannot be opened, so a missing listing shows up as a
    // failed comparison.
    static std::string slurp(const std::filesystem::path& p) {
        std::ifstream f(p);
        std::stringstream s;
        s << f.rdbuf();
        return s.str();
    }

    std::filesystem::path dir_;
    std::string file_;
    std::vector<node_str> strings_;
};

// Every face of every cell has a neighbour that points back to it.
void expect_back_connectivity(const grid_geom& g) {
    // Runs over the ghosts as well as the elements, so both ends of each link are followed.
    for (int i = 1; i <= g.ncells_total; ++i) {
        for (int k = 1; k <= g.ncface(i); ++k) {
            const int j = g.cell2cell(k, i);
            // These two stop the helper before j is used as an index. They leave only this
            // function; the calling test goes on.
            ASSERT_GE(j, 1);
            ASSERT_LE(j, g.ncells_total);
            EXPECT_EQ(g.cell2cell(g.cell2cell_back(k, i), j), i) << "cell " << i << " face " << k;
        }
    }
}

TEST_F(MeshReader, TwoTrianglesGetFourWallGhostsInCellAndFaceOrder) {
    const grid_geom g = read(two_triangles);
    EXPECT_EQ(g.ncells, 2);
    EXPECT_EQ(g.ncells_poly, 2);
    // Two triangles have six sides; the shared diagonal uses two of them, and the four left over
    // each get a ghost: 2 + 4 = 6.
    EXPECT_EQ(g.ncells_total, 6);
    EXPECT_EQ(g.nnodes, 4);
    EXPECT_EQ(g.ncells_full, 4);
    EXPECT_EQ(g.nmaxfaces, 3);
    // The table width is 8 here even though no node touches more than four cells; the
    // nine-triangle fan below shows it growing.
    EXPECT_EQ(g.nmaxcells_node, 8);
    EXPECT_FLOAT_EQ(g.node_x(3), 1.0f);
    EXPECT_FLOAT_EQ(g.node_y(4), 1.0f);
    // The file gives node 2 the value 3.0, which is stored with its sign turned.
    EXPECT_FLOAT_EQ(g.node_zb(2), -3.0f);  // depth positive down
    // The shared diagonal: face 3 of cell 1 (3 to 1) and face 1 of cell 2 (1 to 3).
    EXPECT_EQ(g.cell2cell(3, 1), 2);
    EXPECT_EQ(g.cell2cell(1, 2), 1);
    // The back table names the face on the other side: through face 3 of cell 1 one arrives at
    // face 1 of cell 2.
    EXPECT_EQ(g.cell2cell_back(3, 1), 1);
    EXPECT_EQ(g.cell2cell_back(1, 2), 3);
    // Ghosts 3..6 outside cell 1 faces 1, 2 and cell 2 faces 2, 3.
    const int owner[] = {1, 1, 2, 2}, face[] = {1, 2, 2, 3};
    // A ghost takes its two nodes from the owner's face, in the owner's direction. Face k runs
    // from node k of the cell to the next one and the last face wraps round, so face 3 of cell 2
    // (nodes 1, 3, 4) gives ghost 6 the nodes 4 and 1.
    const int n1[] = {1, 2, 3, 4}, n2[] = {2, 3, 4, 1};
    for (int m = 0; m < 4; ++m) {
        const int gh = 3 + m;
        SCOPED_TRACE(gh);
        EXPECT_EQ(g.ncface(gh), 1);
        EXPECT_EQ(g.cell2cell(face[m], owner[m]), gh);
        EXPECT_EQ(g.cell2cell(1, gh), owner[m]);
        EXPECT_EQ(g.cell2cell_back(1, gh), face[m]);
        EXPECT_EQ(g.cell2node(1, gh), n1[m]);
        EXPECT_EQ(g.cell2node(2, gh), n2[m]);
    }
    expect_back_connectivity(g);
    // Cells around each node, in cell order, ghosts included.
    EXPECT_EQ(g.nncell(1), 4);
    EXPECT_EQ(g.node2cell(1, 1), 1);
    EXPECT_EQ(g.node2cell(2, 1), 2);
    EXPECT_EQ(g.node2cell(3, 1), 3);
    EXPECT_EQ(g.node2cell(4, 1), 6);
    EXPECT_TRUE(strings_.empty());
}

TEST_F(MeshReader, NodeStringSegmentGetsTheFirstGhostCell) {
    // The minus sign only marks the end of the string; the node itself is stored as 3.
    const grid_geom g = read(std::string(two_triangles) + "NS 2 -3\n");
    ASSERT_EQ(strings_.size(), 1u);
    EXPECT_EQ(strings_[0].nnode, 2);
    EXPECT_EQ(strings_[0].nseg, 1);
    EXPECT_EQ(strings_[0].nodes(1), 2);
    EXPECT_EQ(strings_[0].nodes(2), 3);
    // The total is the same as without a string, because the segment takes over an open face that
    // would otherwise get a wall ghost.
    EXPECT_EQ(g.ncells_total, 6);
    EXPECT_EQ(g.cell2node(1, 3), 2);
    EXPECT_EQ(g.cell2node(2, 3), 3);
    EXPECT_EQ(g.cell2cell(2, 1), 3);  // cell 1's edge 2-3 leads to the string's ghost
    EXPECT_EQ(g.cell2cell(1, 3), 1);
    EXPECT_EQ(g.cell2cell(1, 1), 4);  // then the wall ghosts
    EXPECT_EQ(g.cell2cell(2, 2), 5);
    EXPECT_EQ(g.cell2cell(3, 2), 6);
    expect_back_connectivity(g);
}

// A strip of 11 quads over nodes 1..12 (bottom) and 13..24 (top).
std::string quad_strip(const std::string& strings) {
    std::string t = "MESH2D\n";
    for (int k = 1; k <= 11; ++k) {
        // Quad k lists its nodes anticlockwise from the bottom left: quad 1 is 1, 2, 14, 13 and
        // quad 11 is 11, 12, 24, 23. Face 1 is therefore the bottom edge, which the string test
        // relies on.
        t += "E4Q " + std::to_string(k) + " " + std::to_string(k) + " " + std::to_string(k + 1) + " " +
             std::to_string(k + 13) + " " + std::to_string(k + 12) + " 1\n";
    }
    for (int k = 1; k <= 12; ++k) t += "ND " + std::to_string(k) + " " + std::to_string(k - 1) + " 0 1\n";
    for (int k = 1; k <= 12; ++k)
        t += "ND " + std::to_string(k + 12) + " " + std::to_string(k - 1) + " 1 1\n";
    return t + strings;
}

TEST_F(MeshReader, NodeStringContinuesOnTheNextLineUntilANegativeId) {
    // Ten ids on the first NS line and two on the second form one string of 12 nodes, hence 11
    // segments.
    const grid_geom g = read(quad_strip("NS 1 2 3 4 5 6 7 8 9 10\nNS 11 -12\n"));
    ASSERT_EQ(strings_.size(), 1u);
    EXPECT_EQ(strings_[0].nnode, 12);
    EXPECT_EQ(strings_[0].nseg, 11);
    EXPECT_EQ(strings_[0].nodes(12), 12);
    EXPECT_EQ(g.nmaxfaces, 4);
    // 11 string ghosts (12..22) on the bottom edges, then the other open faces:
    // 11 top faces and the two ends.
    EXPECT_EQ(g.ncells_total, 11 + 11 + 13);
    for (int k = 1; k <= 11; ++k) {
        // Ghosts follow the order of the string: segment 1 gets ghost 12 with nodes 1 and 2, and
        // segment 11 gets ghost 22 with nodes 11 and 12.
        EXPECT_EQ(g.cell2cell(1, k), 11 + k);
        EXPECT_EQ(g.cell2node(1, 11 + k), k);
        EXPECT_EQ(g.cell2node(2, 11 + k), k + 1);
    }
    expect_back_connectivity(g);
}

TEST_F(MeshReader, BlankLinesHeaderAndMaterialNumbersAreSkipped) {
    // The values after the four node ids, here 7 and "extra", must not be taken for nodes or raise
    // an error. One quad with four open sides gives the five cells expected below.
    const grid_geom g = read(
        "MESH2D\n\nNUM_MATERIALS_PER_ELEM 1\nE4Q 1 1 2 3 4 7 extra\n\n"
        "ND 1 0 0 1\nND 2 1 0 1\n   \nND 3 1 1 1\nND 4 0 1 1\nBEGPARAMDEF\n");
    EXPECT_EQ(g.ncells, 1);
    EXPECT_EQ(g.nnodes, 4);
    EXPECT_EQ(g.ncells_total, 5);
    EXPECT_FLOAT_EQ(g.node_x(4), 0.0f);
    expect_back_connectivity(g);
}

TEST_F(MeshReader, NodeIdOutOfSequenceIsAWarningAndReadingGoesOn) {
    testing::internal::CaptureStdout();
    // Nodes 4 and 3 are swapped in the text, so both lines warn: id 4 comes as the third node and
    // id 3 as the fourth.
    const grid_geom g = read("E3T 1 1 2 3\nE3T 2 1 3 4\nND 1 0 0 1\nND 2 1 0 1\nND 4 0 1 1\nND 3 1 1 1\n");
    const std::string out = testing::internal::GetCapturedStdout();
    EXPECT_NE(out.find("WARNING: Node id out of sequence in 2dm file: " + file_ +
                       "\n  Line 5: ND 4 0 1 1\n"
                       "  Node id: 4\n  Node count: 3\n"),
              std::string::npos)
        << out;
    EXPECT_NE(out.find("  Line 6: ND 3 1 1 1\n  Node id: 3\n  Node count: 4\n"), std::string::npos) << out;
    // Coordinates are stored under the id on the line and not under its position, so the swapped
    // nodes still end up in the right places.
    EXPECT_FLOAT_EQ(g.node_x(3), 1.0f);
    EXPECT_FLOAT_EQ(g.node_y(3), 1.0f);
    EXPECT_FLOAT_EQ(g.node_x(4), 0.0f);
    EXPECT_FLOAT_EQ(g.node_y(4), 1.0f);
    EXPECT_EQ(g.ncells_total, 6);
}

TEST_F(MeshReader, BadInputEndsTheRunNamingFileAndLine) {
    const std::string nodes = "ND 1 0 0 1\nND 2 1 0 1\nND 3 1 1 1\nND 4 0 1 1\n";
    std::string long_string = "NS";
    for (int k = 0; k < 1001; ++k) long_string += (k % 10 == 0 && k > 0 ? "\nNS " : " ") + std::string("1");
    struct bad {
        std::string name, text, error;
    };
    // Each case pairs a file text with its complete error message. The texts begin with the first
    // element or node, without a MESH2D line, so the line numbers in the messages count from
    // there. Where a case adds the shared nodes, these take four lines.
    const std::vector<bad> cases = {
        {"element id past the elements", "E3T 1 1 2 3\nE3T 3 1 3 4\n" + nodes,
         "ERROR: Element id out of range in 2dm file: @\n  Line 2: E3T 3 1 3 4\n  Element id: 3\n  Elements: "
         "2, numbered 1 to 2 without gaps"},
        {"element id zero", "E3T 0 1 2 3\n" + nodes,
         "ERROR: Element id out of range in 2dm file: @\n  Line 1: E3T 0 1 2 3\n  Element id: 0\n  Elements: "
         "1, numbered 1 to 1 without gaps"},
        {"element node past the nodes", "E3T 1 1 2 5\n" + nodes,
         "ERROR: Node id out of range in 2dm file: @\n  Line 1: E3T 1 1 2 5\n  Node id: 5\n  Nodes: 4, "
         "numbered 1 to 4 without gaps"},
        {"negative element node", "E4Q 1 1 2 -3 4\n" + nodes,
         "ERROR: Node id out of range in 2dm file: @\n  Line 1: E4Q 1 1 2 -3 4\n  Node id: -3\n  Nodes: 4, "
         "numbered 1 to 4 without gaps"},
        {"node id past the nodes", "E3T 1 1 2 3\nND 1 0 0 1\nND 2 1 0 1\nND 9 1 1 1\n",
         "ERROR: Node id out of range in 2dm file: @\n  Line 4: ND 9 1 1 1\n  Node id: 9\n  Nodes: 3, "
         "numbered 1 to 3 without gaps"},
        {"element given twice", "E3T 1 1 2 3\nE3T 1 1 3 4\n" + nodes,
         "ERROR: Element id given twice in 2dm file: @\n  Line 2: E3T 1 1 3 4\n  Element id: 1"},
        {"node given twice", "E3T 1 1 2 3\nND 1 0 0 1\nND 2 1 0 1\nND 2 1 1 1\n",
         "ERROR: Node id given twice in 2dm file: @\n  Line 4: ND 2 1 1 1\n  Node id: 2"},
        {"element using a node twice", "E3T 1 1 2 2\n" + nodes,
         "ERROR: Element uses a node more than once in 2dm file: @\n  Line 1: E3T 1 1 2 2\n  Element id: 1\n"
         "  Node id: 2"},
        {"element with too few nodes", "E3T 1 1 2\n" + nodes,
         "ERROR: Could not read element in 2dm file: @\n  Line 1: E3T 1 1 2\n  the line ended before all "
         "values were read"},
        {"element node not a number", "E3T 1 1 x 3\n" + nodes,
         "ERROR: Could not read element in 2dm file: @\n  Line 1: E3T 1 1 x 3\n  could not read \"x\" as an "
         "integer"},
        {"node coordinate not a number", "E3T 1 1 2 3\nND 1 0 0 1\nND 2 1.0.0 0 1\nND 3 1 1 1\n",
         "ERROR: Could not read node in 2dm file: @\n  Line 3: ND 2 1.0.0 0 1\n  could not read \"1.0.0\" as "
         "a "
         "real number"},
        {"node string id past the nodes", "E3T 1 1 2 3\nE3T 2 1 3 4\n" + nodes + "NS 1\nNS 2 -7\n",
         "ERROR: Node id out of range in 2dm file: @\n  Line 8\n  Node id: 7\n  Nodes: 4, numbered 1 to 4 "
         "without gaps"},
        {"node string id zero", "E3T 1 1 2 3\n" + nodes + "NS 1 0 -2\n",
         "ERROR: Node id out of range in 2dm file: @\n  Line 6: NS 1 0 -2\n  Node id: 0"},
        {"node string not ended", "E3T 1 1 2 3\nNS 1 2\n" + nodes,
         "ERROR: Node string not ended by a negative node id in 2dm file: @\n  Line 3: ND 1 0 0 1"},
        {"node string at the end of the file", "E3T 1 1 2 3\n" + nodes + "NS 1 2",
         "ERROR: Node string not ended by a negative node id in 2dm file: @\n  String starting on line 6"},
        {"node string of one node", "E3T 1 1 2 3\n" + nodes + "NS -2\n",
         "ERROR: Node string of fewer than two nodes in 2dm file: @\n  Line 6: NS -2"},
        {"node string of 1001 nodes", "E3T 1 1 2 3\n" + nodes + long_string + " -1\n",
         "ERROR: Node string longer than 1000 nodes in 2dm file: @\n  Line 106: NS 1 -1"},
        {"joint element", "E5J 1 1 2 3 4 5\n" + nodes,
         "ERROR: Element type not supported in 2dm file: @\n  Line 1: E5J 1 1 2 3 4 5"},
        // a six-node triangle among three-node ones would leave a hole
        {"quadratic triangle", "E3T 1 1 2 3\nE6T 2 1 2 3 4 1 3\n" + nodes,
         "ERROR: Element type not supported in 2dm file: @\n  Line 2: E6T 2 1 2 3 4 1 3"},
        {"no elements", nodes, "ERROR: No elements in 2dm file: @"},
        {"node string over two nodes that share no edge", "E3T 1 1 2 3\nE3T 2 1 3 4\n" + nodes + "NS 2 -4\n",
         "ERROR: Problem calculating backwards cell to cell connectivity\n  Cell: 3\n  Neighbor: 0\n"
         "  In @: the node string edge from node 2 to node 4 is no edge of an element"},
        // Every node string is an open boundary of the mesh: it must lie on
        // the mesh's edge, which the first node of this one does not.
        {"node string across the inside of the mesh",
         "E4Q 1 1 2 5 4\nE4Q 2 2 3 6 5\nE4Q 3 4 5 8 7\nE4Q 4 5 6 9 8\n"
         "ND 1 0 0 1\nND 2 1 0 1\nND 3 2 0 1\nND 4 0 1 1\nND 5 1 1 1\nND 6 2 1 1\nND 7 0 2 1\nND 8 1 2 1\n"
         "ND 9 2 2 1\nNS 3 6 -5\n",
         "ERROR: Node string is not on the open edge of the mesh\n  Node: 5\n  Mesh file: @, node string 1\n"
         "  Each node string of a mesh file is an open boundary of the mesh"},
        {"node string along an edge between two elements", "E3T 1 1 2 3\nE3T 2 1 3 4\n" + nodes + "NS 1 -3\n",
         "ERROR: Node string is not on the open edge of the mesh\n  Nodes: 1 3\n  Mesh file: @, node string "
         "1\n"
         "  The edge between the two nodes lies between two elements"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(error_of(c.text), c.error);
    }
    // error_of cannot serve here because it creates the file first; this name is never written,
    // and the message is compared with its real path.
    EXPECT_EQ(fatal_text([&] {
                  grid_geom g;
                  g.grid_file = (dir_ / "missing.2dm").string();
                  read_grid_2dm(g, strings_);
              }),
              "ERROR: Could not open 2dm file: " + (dir_ / "missing.2dm").string());
}

TEST_F(MeshReader, NodeSharedByNineCellsIsAValidMesh) {
    // A fan of nine triangles around node 1: the node-to-cell table widens
    // to the node with most cells.
    std::string t;
    for (int k = 1; k <= 9; ++k) {
        // Triangle k joins the centre to rim nodes k + 1 and k + 2. The remainder closes the fan:
        // k = 9 gives 9 % 9 + 2 = 2, the first rim node.
        t += "E3T " + std::to_string(k) + " 1 " + std::to_string(k + 1) + " " + std::to_string(k % 9 + 2) +
             "\n";
    }
    t += "ND 1 0 0 1\n";
    for (int k = 1; k <= 9; ++k) {
        // Rim node k + 1 sits at k ninths of a full turn, so rising numbers run anticlockwise.
        const double a = 2.0 * 3.14159265358979 * k / 9.0;
        t += "ND " + std::to_string(k + 1) + " " + std::to_string(std::cos(a)) + " " +
             std::to_string(std::sin(a)) + " 1\n";
    }
    const grid_geom g = read(t);
    EXPECT_EQ(g.ncells, 9);
    EXPECT_GE(g.nmaxcells_node, 9);
    // The centre has no open edge beside it, so its list holds the nine triangles and no ghosts.
    // The check stops the test if entries are missing, before they are indexed.
    ASSERT_EQ(g.nncell(1), 9);
    for (int k = 1; k <= 9; ++k) EXPECT_EQ(g.node2cell(k, 1), k);
    // Each rim node: its two triangles and the two wall ghosts beside them.
    for (int n = 2; n <= 10; ++n) EXPECT_EQ(g.nncell(n), 4) << "node " << n;
    expect_back_connectivity(g);
}

TEST_F(MeshReader, ConnectivityListingsAreWrittenWhenSwitchedOn) {
    mesh_listings out;
    out.prefix = (dir_ / "case").string();
    // Each listing has its own switch, and its file name is the prefix plus a suffix such as
    // "_cell2node.txt".
    out.cell2cell = out.cell2node = out.node2cell = true;
    read(two_triangles, out);
    EXPECT_EQ(slurp(dir_ / "case_cell2node.txt"),
              "i,(cell2node(j,i),j=1,ncface(i))\n 1 1 2 3\n 2 1 3 4\n 3 1 2\n 4 2 3\n 5 3 4\n 6 4 1\n");
    // Neighbours are listed in face order: cell 1 has ghosts 3 and 4 on its first two faces and
    // cell 2 on the diagonal.
    EXPECT_EQ(slurp(dir_ / "case_cell2cell.txt"),
              "i,(cell2cell(j,i),j=1,ncface(i))\n 1 3 4 2\n 2 1 5 6\n 3 1\n 4 1\n 5 2\n 6 2\n");
    EXPECT_EQ(slurp(dir_ / "case_node2cell.txt"),
              "j,(node2cell(i,j),i=1,nncell(j))\n"
              "     1       1       2       3       6\n"
              "     2       1       3       4\n"
              "     3       1       2       4       5\n"
              "     4       2       5       6\n");
    int files = 0;
    // The comparison adds 1 for each .txt file, so the mesh file case.2dm in the same folder is
    // not counted.
    for (const auto& e : std::filesystem::directory_iterator(dir_)) files += e.path().extension() == ".txt";
    EXPECT_EQ(files, 3);  // no temporary file left behind
}

TEST_F(MeshReader, ListingsAreNotWrittenWhenSwitchedOff) {
    mesh_listings out;
    // Only the prefix is set, which by itself must not make the reader write anything.
    out.prefix = (dir_ / "case").string();
    read(two_triangles, out);
    EXPECT_FALSE(std::filesystem::exists(dir_ / "case_cell2node.txt"));
    EXPECT_FALSE(std::filesystem::exists(dir_ / "case_cell2cell.txt"));
    EXPECT_FALSE(std::filesystem::exists(dir_ / "case_node2cell.txt"));
}

TEST_F(MeshReader, MeshOfMoreThanAMillionLinesIsReadToItsLastLine) {
    // n x n squares, each split into two triangles: (n+1)^2 nodes and 2 n^2
    // elements, written elements first so that the nodes come last.
    const int n = 578;
    const int nn = (n + 1) * (n + 1), ne = 2 * n * n;
    file_ = (dir_ / "big.2dm").string();
    {
        // The inner block frees the large text before the read is timed.
        std::string text;
        // Reserves about 28 characters a line up front, which spares repeated copying while the
        // text grows.
        text.reserve(static_cast<std::size_t>(nn + ne) * 28);
        text += "MESH2D\n";
        // Numbers nodes from 1 along each row: node(0, 0) is 1, node(0, 1) is n + 2 and node(n, n)
        // is nn.
        auto node = [&](int i, int j) { return j * (n + 1) + i + 1; };
        int e = 0;
        for (int j = 0; j < n; ++j) {
            for (int i = 0; i < n; ++i) {
                // The corners run anticlockwise from the bottom left, and both triangles share the
                // diagonal from a to c.
                const int a = node(i, j), b = node(i + 1, j), c = node(i + 1, j + 1), d = node(i, j + 1);
                text += "E3T " + std::to_string(++e) + ' ' + std::to_string(a) + ' ' + std::to_string(b) +
                        ' ' + std::to_string(c) + " 1\n";
                text += "E3T " + std::to_string(++e) + ' ' + std::to_string(a) + ' ' + std::to_string(c) +
                        ' ' + std::to_string(d) + " 1\n";
            }
        }
        for (int j = 0; j <= n; ++j) {
            for (int i = 0; i <= n; ++i) {
                text += "ND " + std::to_string(node(i, j)) + ' ' + std::to_string(i) + ' ' +
                        std::to_string(j) + " 2.5\n";
            }
        }
        // Covers the first two bottom edges. As the last line of the file, it would be lost if
        // reading stopped early.
        text += "NS 1 2 -3\n";
        std::ofstream(file_) << text;
    }
    // The 2 stands for the header and the NS line. The test loses its point if n is lowered until
    // this fails.
    ASSERT_GT(nn + ne + 2, 1'000'000);
    grid_geom g;
    g.grid_file = file_;
    strings_.clear();
    // the processor time of the read, which a loaded machine does not
    // stretch as it stretches the clock's
    const double cpu0 = cpu_seconds();
    read_grid_2dm(g, strings_);
    const double seconds = cpu_seconds() - cpu0;
    EXPECT_EQ(g.ncells, ne);
    EXPECT_EQ(g.nnodes, nn);
    ASSERT_EQ(strings_.size(), 1u);  // the string on the very last line
    // The outline has 4 * n edges. Two belong to the string and the rest get wall ghosts, so the
    // sum is 668168 + 2312 = 670480.
    EXPECT_EQ(g.ncells_total, ne + 2 + 4 * n - 2);
    EXPECT_FLOAT_EQ(g.node_x(nn), static_cast<float>(n));
    EXPECT_FLOAT_EQ(g.node_y(nn), static_cast<float>(n));
    // The last element is made of corners a, c and d of the final square, so its third node is d,
    // one before the last node.
    EXPECT_EQ(g.cell2node(3, ne), nn - 1);  // the last square's top-left node
    expect_back_connectivity(g);
    // A loose upper limit in processor seconds, meant to catch a read whose cost grows much faster
    // than the file.
    EXPECT_LT(seconds, 20.0);
}

}  // namespace
}  // namespace qel
