#include "boundary/bid_files.hpp"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "boundary/bnd_state.hpp"
#include "boundary_test_support.hpp"
#include "control/messages.hpp"
#include "grid/cartesian_reader.hpp"
#include "kolf/kolf_model.hpp"
#include "kolf/kolf_properties.hpp"
#include "support/test_grids.hpp"

namespace qel {
namespace {

using bndtest::fatal_text;
using bndtest::temp_dir;
using pairs = std::vector<std::pair<int, int>>;

pairs pairs_of(int n, const vec1<int>& cells, const vec1<int>& faces) {
    pairs p;
    for (int k = 1; k <= n; ++k) p.emplace_back(cells(k), faces(k));
    return p;
}

std::vector<int> as_vector(const vec1<int>& a) {
    return std::vector<int>(a.begin(), a.end());
}

// ---- ASCII boundary-ID files ------------------------------------------------

const char* const two_strings = "2\n3\n10 11 12\n2\n20 21\n";

TEST(BidAscii, StringsByTheirPlaceInTheFile) {
    temp_dir d;
    const auto f = d.write("strings.bid", two_strings);
    int n = 0;
    vec1<int> e;
    bid_read_ascii(f, 2, n, e);
    EXPECT_EQ(n, 2);
    EXPECT_EQ(as_vector(e), (std::vector<int>{20, 21}));
    bid_read_ascii(f + "  ", 1, n, e);
    EXPECT_EQ(as_vector(e), (std::vector<int>{10, 11, 12}));
    // Entries may run over any number of lines.
    bid_read_ascii(d.write("wrapped.bid", "1\n5\n1 2\n3\n\n4 5\n"), 1, n, e);
    EXPECT_EQ(as_vector(e), (std::vector<int>{1, 2, 3, 4, 5}));
}

TEST(BidAscii, StringThatIsNotThereEndsTheRun) {
    temp_dir d;
    const auto f = d.write("strings.bid", two_strings);
    int n = 0;
    vec1<int> e;
    EXPECT_EQ(
        fatal_text([&] { bid_read_ascii(f, 3, n, e); }),
        "ERROR: Boundary ID number is larger than the number of\n  strings in the Boundary ID File:\n" + f);
    for (int id : {0, -1})
        EXPECT_EQ(fatal_text([&] { bid_read_ascii(f, id, n, e); }),
                  "ERROR: Could not read Boundary ID File:\n" + f);
    const auto none = d.write("none.bid", "0\n");
    EXPECT_EQ(fatal_text([&] { bid_read_ascii(none, 0, n, e); }),
              "ERROR: Could not read Boundary ID File:\n" + none);
    const auto bad = d.write("bad.bid", "1\n3\n1 x 3\n");
    EXPECT_EQ(fatal_text([&] { bid_read_ascii(bad, 1, n, e); }),
              "ERROR: Could not read Boundary ID File:\n" + bad +
                  "\n  could not read \"x\" as an integer on line 3 of " + bad);
    const auto missing = d.file("missing.bid");
    EXPECT_EQ(fatal_text([&] { bid_read_ascii(missing, 1, n, e); }),
              "ERROR: Could not find the Boundary ID file:\n" + missing);
}

// ---- cell strings to (cell, face) pairs --------------------------------------

struct cell_string_case {
    std::vector<int> cells;  // input-grid cells of a 4 x 5 grid
    pairs expect;
};

class CellStringFaces : public ::testing::TestWithParam<cell_string_case> {};

TEST_P(CellStringFaces, EndCellsTakeTheOutwardSidesOfTheirNeighbour) {
    const grid_geom g = testgrid::cart_grid({.nx = 4, .ny = 5, .geometry = false});
    int n = static_cast<int>(GetParam().cells.size());
    vec1<int> cells(GetParam().cells.size()), faces;
    for (int k = 1; k <= n; ++k) cells(k) = GetParam().cells[static_cast<std::size_t>(k - 1)];
    bid_cells_faces(g, n, cells, faces);
    EXPECT_EQ(pairs_of(n, cells, faces), GetParam().expect);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, CellStringFaces,
    ::testing::Values(
        // three cells along the west edge: one west face each
        cell_string_case{{5, 9, 13}, {{5, side_west}, {9, side_west}, {13, side_west}}},
        // two cells: each takes the other's open side
        cell_string_case{{5, 9}, {{5, side_west}, {9, side_west}}},
        // the south-west corner in the middle gives two pairs; each end cell
        // takes the one of its sides that is open too: its face on the other
        // side lies between it and the corner cell, inside the grid
        cell_string_case{{2, 1, 5}, {{2, side_south}, {1, side_south}, {1, side_west}, {5, side_west}}},
        // two cells from the corner along the south edge: the second takes
        // the corner's south side only, its west face lies against the corner
        cell_string_case{{1, 2}, {{1, side_south}, {2, side_south}}},
        // along the south edge from the corner: the corner end cell takes only
        // the south side of its neighbour, not its own open west face
        cell_string_case{{1, 2, 3}, {{1, side_south}, {2, side_south}, {3, side_south}}}));

TEST(CellStringFaces, StringsThatGiveNoPairsEndTheRun) {
    grid_geom g = testgrid::cart_grid({.nx = 4, .ny = 5, .geometry = false});
    int n = 1;
    vec1<int> cells{5}, faces;
    EXPECT_EQ(fatal_text([&] { bid_cells_faces(g, n, cells, faces, "  Boundary ID file: b.bid, string 1"); }),
              "ERROR: A boundary cell string needs at least two cells\n   Cell: 5\n  Boundary ID file: "
              "b.bid, string 1");
    // An end cell without a face on the side its neighbour opens to.
    g.face_side(side_west, 5) = 0;
    n = 2;
    cells = {5, 9};
    EXPECT_EQ(fatal_text([&] { bid_cells_faces(g, n, cells, faces, "  Boundary ID file: b.bid, string 1"); }),
              "ERROR: No face of a boundary string end cell lies on the outward side of its neighbour\n"
              "   Cell: 5 , neighbour in the string: 9\n   Side: 4\n  Boundary ID file: b.bid, string 1");
}

// Cells that follow each other in a string touch, by a side or, where the
// edge turns a corner, by a corner; a string that leaves out edge cells
// between two of its cells is named once with its first gap.
TEST(CellStringFaces, GapsBetweenListedCellsAreNamed) {
    struct gap_case {
        std::vector<int> cells;  // input-grid cells of a 4 x 5 grid, cell 1 inactive
        long warnings;
    };
    const grid_geom g = testgrid::cart_grid({.nx = 4, .ny = 5, .inactive = {1}});
    for (const gap_case& c : {gap_case{{2, 5, 9}, 0},         // round the missing corner cell
                              gap_case{{5, 9, 13, 17}, 0},    // along the west edge
                              gap_case{{5, 13, 17}, 1},       // 9 left out
                              gap_case{{2, 4, 5, 17}, 1}}) {  // two gaps, one warning
        int n = static_cast<int>(c.cells.size());
        vec1<int> cells(c.cells.size()), faces;
        for (int k = 1; k <= n; ++k) cells(k) = g.full2act(c.cells[static_cast<std::size_t>(k - 1)]);
        const long before = diag_warning_count();
        bid_cells_faces(g, n, cells, faces);
        EXPECT_EQ(diag_warning_count() - before, c.warnings) << c.cells.front() << " " << c.cells.back();
    }
}

// ---- node strings of a mesh -----------------------------------------------

// A 3 x 2 block of unit squares, each split into two triangles; node
// (i, j) is 1 + i + 4 j, so nodes 1, 2, 3, 4 run along the south edge.
grid_geom mesh_3x2() {
    testgrid::tri_mesh_spec layout;
    layout.jitter = 0.0f;
    return testgrid::tri_mesh_grid(3, 2, 1.0f, layout);
}

TEST(NodeStringCells, OneCellAndFacePerSegmentOnTheEdgeItJoins) {
    const grid_geom g = mesh_3x2();
    const vec1<int> nodes{1, 2, 3, 4};
    int n = 0;
    vec1<int> cells, faces;
    bid_nodes_to_cells(g, 4, nodes, n, cells, faces);
    ASSERT_EQ(n, 3);
    for (int s = 1; s <= 3; ++s) {
        const int c = cells(s), k = faces(s), nf = g.ncface(c);
        ASSERT_GE(c, 1);
        ASSERT_LE(c, g.ncells);
        const int a = g.cell2node(k, c), b = g.cell2node(k == nf ? 1 : k + 1, c);
        EXPECT_EQ(std::minmax(a, b), std::minmax(nodes(s), nodes(s + 1))) << "segment " << s;
        EXPECT_GT(g.cell2cell(k, c), g.ncells) << "segment " << s << " is on the edge";
    }
}

TEST(NodeStringCells, NodesThatNoEdgeJoinsEndTheRun) {
    const grid_geom g = mesh_3x2();
    int n = 0;
    vec1<int> cells, faces;
    EXPECT_EQ(fatal_text([&] {
                  bid_nodes_to_cells(g, 3, vec1<int>{1, 2, 4}, n, cells, faces, "  here");
              }),
              "ERROR: No cell edge joins two nodes of a boundary node string\n   Nodes: 2 4\n  here");
    EXPECT_EQ(fatal_text([&] {
                  bid_nodes_to_cells(g, 2, vec1<int>{1, 99}, n, cells, faces, "  here");
              }),
              "ERROR: Boundary string node is not a node of the mesh\n   Node: 99\n  here");
    EXPECT_EQ(fatal_text([&] { bid_nodes_to_cells(g, 1, vec1<int>{1}, n, cells, faces, "  here"); }),
              "ERROR: A boundary node string needs at least two nodes\n   Nodes: 1\n  here");
}

// ---- bid_read: the whole road from the record's head ------------------------------

TEST(BidRead, CellStringFromAnAsciiFileWithTheIdFromThePath) {
    temp_dir d;
    const auto f = d.write("west.BID", "2\n2\n1 2\n3\n5 9 13\n");
    const grid_geom g = testgrid::cart_grid({.nx = 4, .ny = 5, .geometry = false});
    bnd_flux q;
    q.strtype = bnd_cellstring;
    q.bidfile = f;
    q.bidpath = "2";
    bid_read(g, {}, q);
    EXPECT_EQ(q.idcs, 2);
    EXPECT_EQ(pairs_of(q.nbcells, q.bcells, q.bfaces),
              (pairs{{5, side_west}, {9, side_west}, {13, side_west}}));
}

TEST(BidRead, InputCellsBecomeActiveCells) {
    // The same west string on a grid whose first row is inactive: input cells
    // 5, 9, 13 are active cells 1, 5, 9.
    const grid_geom g = testgrid::cart_grid({.nx = 4, .ny = 5, .inactive = {1, 2, 3, 4}, .geometry = false});
    temp_dir d;
    int id = 1, n = 0;
    vec1<int> cells, faces;
    bid_read(g, {}, d.write("w.bid", "1\n3\n5 9 13\n"), "", bnd_cellstring, id, n, cells, faces);
    EXPECT_EQ(pairs_of(n, cells, faces), (pairs{{1, side_west}, {5, side_west}, {9, side_west}}));
    // An input cell that is not active is named, with its file, string and line.
    const std::string x = d.write("x.bid", "1\n2\n5\n1\n");
    EXPECT_EQ(fatal_text([&] { bid_read(g, {}, x, "", bnd_cellstring, id, n, cells, faces); }),
              "ERROR: A boundary cell string names an inactive cell: 1\n  Boundary ID file: " + x +
                  ", string 1\n  Line 4, place 2 in the string\n"
                  "  Cell ids count the cells of the grid file from 1 to 20; the cell must be active");
}

TEST(BidRead, NodeStringFromTheMeshOrAnAsciiFile) {
    const grid_geom g = mesh_3x2();
    std::vector<node_str> nodestr(2);
    nodestr[1].nnode = 4;
    nodestr[1].nseg = 3;
    nodestr[1].nodes = {1, 2, 3, 4};
    int id = 2, n = 0;
    vec1<int> cells, faces;
    bid_read(g, nodestr, "mesh.2dm", "", bnd_nodestring, id, n, cells, faces);
    EXPECT_EQ(n, 3);
    const pairs from_mesh = pairs_of(n, cells, faces);

    temp_dir d;
    id = 0;
    bid_read(g, nodestr, d.write("nodes.bid", "1\n4\n1 2 3 4\n"), "1", bnd_nodestring, id, n, cells, faces);
    EXPECT_EQ(id, 1);
    EXPECT_EQ(pairs_of(n, cells, faces), from_mesh);

    for (int bad : {3, -1}) {
        id = bad;
        EXPECT_EQ(
            fatal_text([&] { bid_read(g, nodestr, "mesh.2dm", "", bnd_nodestring, id, n, cells, faces); }),
            "ERROR: Boundary ID does not exist\n  File: mesh.2dm\n   Boundary ID: " + std::to_string(bad));
    }
}

// On a mesh a cell string lists elements. Of mesh_3x2, elements 2 and 8 lie
// along the west edge (x = 0); element 8 is in the north-west corner, with
// an edge on the north side as well, which is wall, not boundary.
TEST(BidRead, CellStringOfMeshElementsActsThroughTheirEdgeFacesAlongTheString) {
    const grid_geom g = mesh_3x2();
    temp_dir d;
    const auto face_x = [&](int c, int k) {
        const int nf = g.ncface(c);
        return std::pair<float, float>{g.node_x(g.cell2node(k, c)),
                                       g.node_x(g.cell2node(k == nf ? 1 : k + 1, c))};
    };
    for (const std::string order : {"2 8", "8 2"}) {
        int id = 1, n = 0;
        vec1<int> cells, faces;
        bid_read(g, {}, d.write("west.bid", "1\n2\n" + order + "\n"), "", bnd_cellstring, id, n, cells,
                 faces);
        ASSERT_EQ(n, 2) << order;
        std::vector<int> got;
        for (int j = 1; j <= n; ++j) {
            got.push_back(cells(j));
            EXPECT_GT(g.cell2cell(faces(j), cells(j)), g.ncells) << order;
            EXPECT_EQ(face_x(cells(j), faces(j)), (std::pair<float, float>{0.0f, 0.0f})) << order;
        }
        std::sort(got.begin(), got.end());
        EXPECT_EQ(got, (std::vector<int>{2, 8})) << order;
    }
    // A middle element takes every edge face: the south-west corner element
    // 1 between elements 2 (west) and 3 (south) acts through its south face.
    int id = 1, n = 0;
    vec1<int> cells, faces;
    bid_read(g, {}, d.write("corner.bid", "1\n3\n2 1 3\n"), "", bnd_cellstring, id, n, cells, faces);
    EXPECT_EQ(pairs_of(n, cells, faces).size(), 3u);

    const struct {
        std::string ids;
        std::string message;
    } bad[] = {
        {"2 99",
         "ERROR: Boundary string element is not an element of the mesh\n   Element: 99\n  Boundary ID "
         "file: " +
             (d.path() / "bad.bid").string() + ", string 1\n   Elements of the mesh: 12"},
        {"3 4",
         "ERROR: Boundary string element is not on the open edge of the mesh\n   Element: 4\n  Boundary ID "
         "file: " +
             (d.path() / "bad.bid").string() +
             ", string 1\n  Every element of a boundary string needs an edge on the edge of the mesh"},
    };
    for (const auto& c : bad) {
        const auto file = d.write("bad.bid", "1\n2\n" + c.ids + "\n");
        id = 1;
        EXPECT_EQ(fatal_text([&] { bid_read(g, {}, file, "", bnd_cellstring, id, n, cells, faces); }),
                  c.message)
            << c.ids;
    }
}

TEST(BidRead, KindOfStringAndFileMustFit) {
    const grid_geom g = testgrid::cart_grid({.nx = 4, .ny = 5, .geometry = false});
    temp_dir d;
    const auto bid = d.write("s.bid", "1\n2\n5 9\n");
    int id = 1, n = 0;
    vec1<int> cells, faces;
    const struct {
        const grid_geom* grid;
        std::string file;
        int strtype;
        std::string message;
    } cases[] = {
        {&g, "s.h5", bnd_nodestring, "ERROR: Only cellstrings allowed in *.h5 files\n  File: s.h5"},
        {&g, "mesh.2dm", bnd_cellstring, "ERROR: Only nodestrings allowed in *.2dm files\n  File: mesh.2dm"},
        {&g, bid, 3, "ERROR: Invalid boundary string type\n   String type: 3\n  Boundary ID file: " + bid},
        {&g, "strings.txt", bnd_cellstring,
         "ERROR: Unsupported Boundary ID File type: strings.txt\n  File must be *.h5, *.2dm, or *.bid"},
        {&g, "strings", bnd_cellstring,
         "ERROR: Unsupported Boundary ID File type: strings\n  File must be *.h5, *.2dm, or *.bid"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(fatal_text([&] { bid_read(*c.grid, {}, c.file, "", c.strtype, id, n, cells, faces); }),
                  c.message)
            << c.file;
    }
    id = 0;
    EXPECT_EQ(fatal_text([&] { bid_read(g, {}, bid, "west", bnd_cellstring, id, n, cells, faces); }),
              "ERROR: Could not read the boundary string id: west\n  Boundary ID file: " + bid);
}

// ---- model-data boundary-ID files ---------------------------------------------

// Writes the groups with their "Cells" properties (none for an empty list).
void write_cell_strings(const std::string& file,
                        const std::vector<std::pair<std::string, std::vector<int>>>& groups) {
    int st = 0;
    ko_initialize(st);
    hid_t f = -1;
    ko_create_file(file, 1, f, st);
    ASSERT_GE(st, 0);
    for (const auto& [path, cells] : groups) {
        hid_t g = -1;
        ko_create_generic_group(f, path, g, st);
        ASSERT_GE(st, 0);
        if (!cells.empty()) {
            ASSERT_GE(koWritePropertyInt(g, "Cells", static_cast<int>(cells.size()), cells.data(), -1), 0);
        }
        ko_close_group(g, st);
    }
    ko_close_file(f, st);
    ASSERT_GE(st, 0);
}

TEST(BidKolf, CellStringFromTheCellsProperty) {
    temp_dir d;
    const auto f = d.file("strings.h5");
    std::vector<int> too_many(13);
    for (int k = 0; k < 13; ++k) too_many[static_cast<std::size_t>(k)] = k + 1;
    write_cell_strings(f,
                       {{"Boundary/West", {5, 9, 13}}, {"Boundary/Empty", {}}, {"Boundary/Long", too_many}});
    const grid_geom g = testgrid::cart_grid(
        {.nx = 3, .ny = 4, .geometry = false});  // 12 active cells; the west edge is 1, 4, 7, 10
    const grid_geom g45 = testgrid::cart_grid({.nx = 4, .ny = 5, .geometry = false});
    int id = 0, n = 0;
    vec1<int> cells, faces;
    bid_read(g45, {}, f, "Boundary/West", bnd_cellstring, id, n, cells, faces);
    EXPECT_EQ(pairs_of(n, cells, faces), (pairs{{5, side_west}, {9, side_west}, {13, side_west}}));

    EXPECT_EQ(fatal_text([&] { bid_read_kolf(g, f, "Boundary/Empty", n, cells); }),
              "ERROR: No property Cells in the Boundary ID path\n  File " + f +
                  "\n  Path Boundary/Empty\n  Check the input and rerun");
    EXPECT_EQ(fatal_text([&] { bid_read_kolf(g, f, "Boundary/Long", n, cells); }),
              "ERROR: Too many cells in the Boundary ID path\n  File " + f +
                  "\n  Path Boundary/Long\n   Cells: 13 , active cells of the grid: 12");
    EXPECT_EQ(fatal_text([&] { bid_read_kolf(g, f, "Boundary/North", n, cells); }),
              "ERROR: Incorrect Boundary ID Path\n  File " + f +
                  "\n  Path Boundary/North\n  Check the input and rerun");
    const auto none = d.file("none.h5");
    EXPECT_EQ(fatal_text([&] { bid_read_kolf(g, none, "Boundary/West", n, cells); }),
              "ERROR: Could not open KOLF Boundary ID File:\n" + none + "\n  Check the input and rerun");
}

}  // namespace
}  // namespace qel
