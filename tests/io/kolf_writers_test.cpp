// Flow-grid fields written into model-data files.
#include "io/kolf_writers.hpp"

#include <cstdio>

#include "control/fatal.hpp"
#include "grid/geometry_unstruct.hpp"
#include "kolf/kolf_model.hpp"
#include "numerics/node_transfer.hpp"
#include "output_fixture.hpp"
#include "support/test_command.hpp"

namespace qel::outtest {
namespace {

std::string run(const std::string& command, int& code) {
    return qel::testfiles::run_command(command, code);
}

// A 3 x 2 Cartesian grid whose input cell 2 is inactive; active cell 3
// (input cell 4) is dry.
class KolfWriters : public OutputTest {
protected:
    void SetUp() override {
        OutputTest::SetUp();
        three_by_two_numbering(g_);
        iwet_ = vec1<int>{1, 1, 0, 1, 1};
        eta_ = vec1<float>{1.1f, 1.2f, 1.3f, 1.4f, 1.5f};
        vy_ = vec1<float>{-1.0f, -2.0f, -3.0f, -4.0f, -5.0f};
        file_ = path("run1_wse.h5");
    }
    kolf_write_env env() const { return kolf_write_env{g_, iwet_, nullptr, 0, 2456863.75}; }

    std::vector<float> read_step(const std::string& gpath, int step, int ncomp,
                                 std::vector<double>* times = nullptr) {
        hid_t f = -1, grp = -1;
        int st = 0;
        ko_open_file(file_, readonly, f, st);
        EXPECT_GE(st, 0);
        ko_open_group(f, gpath, grp, st);
        EXPECT_GE(st, 0);
        std::vector<float> v(static_cast<std::size_t>(6 * ncomp));
        if (ncomp == 1)
            ko_read_scalar_vals_step(grp, step, 6, v, st);
        else
            ko_read_vector_vals_step(grp, step, 6, 2, v, st);
        EXPECT_GE(st, 0);
        if (times) {
            int n = 0;
            ko_get_dataset_num_times(grp, n, st);
            times->assign(static_cast<std::size_t>(n), 0.0);
            ko_read_dataset_times(grp, n, *times, st);
        }
        ko_close_group(grp, st);
        ko_close_file(f, st);
        return v;
    }

    grid_geom g_;
    vec1<int> iwet_;
    vec1<float> eta_, vy_;
    std::string file_;
};

TEST_F(KolfWriters, TwoWritesGiveOneLabelledGroupWithTwoSteps) {
    write_kolf_scalar(env(), file_, "Simulation/", "Water_Elevation", eta_, "m", 0.0f, 0);
    eta_(1) = 2.1f;
    write_kolf_scalar(env(), file_, "Simulation/", "Water_Elevation", eta_, "m", 0.1f, 0);

    std::vector<double> times;
    const std::vector<float> v1 = read_step("Simulation/Water_Elevation", 1, 1, &times);
    EXPECT_EQ(v1, (std::vector<float>{1.1f, -999.0f, 1.2f, -999.0f, 1.4f, 1.5f}));
    EXPECT_EQ(read_step("Simulation/Water_Elevation", 2, 1)[0], 2.1f);
    // The single-precision hours widened: 0.1 h is stored as 0.10000000149011612.
    EXPECT_EQ(times, (std::vector<double>{0.0, static_cast<double>(0.1f)}));

    int code = 0;
    const std::string dump = run("h5dump -g /Simulation/Water_Elevation '" + file_ + "' 2>&1", code);
    ASSERT_EQ(code, 0) << dump;
    for (const char* expect :
         {"GROUP \"/Simulation/Water_Elevation\" {", "ATTRIBUTE \"TimeUnits\" {", "(0): \"Hours\"",
          "ATTRIBUTE \"Reftime\" {", "(0): 2.45686e+06", "ATTRIBUTE \"DatasetLocation\" {",
          "ATTRIBUTE \"DatasetUnits\" {", "(0): \"m\"", "GROUP \"PROPERTIES\" {", "DATASET \"nullvalue\" {",
          "(0): -999", "(0): 0, 0.1", "DATASET \"Times\" {"}) {
        bool found = false;
        std::istringstream lines(dump);
        for (std::string l; std::getline(lines, l);) {
            const auto b = l.find_first_not_of(' ');
            if (b != std::string::npos && l.substr(b).starts_with(expect)) found = true;
        }
        EXPECT_TRUE(found) << expect << "\n" << dump;
    }
    EXPECT_EQ(dump.find("LocalCoords"), std::string::npos);

    run("/usr/bin/python3 -c 'import h5py' 2>/dev/null", code);
    if (code != 0) GTEST_SKIP() << "h5py is not installed for /usr/bin/python3";
    const std::string py = path("read.py");
    std::ofstream(py) << "import h5py\n"
                         "f = h5py.File('"
                      << file_
                      << "', 'r')\n"
                         "g = f['Simulation/Water_Elevation']\n"
                         "a = g.attrs['TimeUnits']; a = a[0] if hasattr(a, '__len__') and not isinstance(a, "
                         "(str, bytes)) else a\n"
                         "print(a.decode() if isinstance(a, bytes) else a)\n"
                         "print(' '.join('%.17g' % t for t in g['Times'][:]))\n"
                         "print(' '.join('%g' % v for v in g['Values'][0, :]))\n"
                         "print('%g' % g['PROPERTIES/nullvalue'][0])\n";
    const std::string out = run("/usr/bin/python3 '" + py + "' 2>&1", code);
    ASSERT_EQ(code, 0) << out;
    EXPECT_EQ(out, "Hours\n0 0.10000000149011612\n1.1 -999 1.2 -999 1.4 1.5\n-999\n");
}

TEST_F(KolfWriters, AllCellsWritesDryCellsToo) {
    write_kolf_scalar(env(), file_, "Simulation/", "Depth", eta_, "m", 1.0f, 1);
    EXPECT_EQ(read_step("Simulation/Depth", 1, 1),
              (std::vector<float>{1.1f, -999.0f, 1.2f, 1.3f, 1.4f, 1.5f}));
}

TEST_F(KolfWriters, VectorDatasetPairsAndAttributes) {
    write_kolf_vector(env(), file_, "Simulation/", "Current_Velocity", eta_, vy_, "m/s", 0.0f, 0);
    const std::vector<float> v = read_step("Simulation/Current_Velocity", 1, 2);
    EXPECT_EQ(v, (std::vector<float>{1.1f, -1.0f, -999.0f, -999.0f, 1.2f, -2.0f, -999.0f, -999.0f, 1.4f,
                                     -4.0f, 1.5f, -5.0f}));
    int code = 0;
    const std::string dump = run("h5dump -A -g /Simulation/Current_Velocity '" + file_ + "' 2>&1", code);
    for (const char* a :
         {"\"LocalCoords\"", "\"DatasetLocationI\"", "\"DatasetLocationJ\"", "DATASET VECTOR"})
        EXPECT_NE(dump.find(a), std::string::npos) << a;
}

// Vector paths are as long as scalar ones (up to 200 characters).
TEST_F(KolfWriters, LongPathsAreKeptUpTo200Characters) {
    const std::string prefix = std::string(120, 'P') + "/";
    write_kolf_vector(env(), file_, prefix, "Current_Velocity", eta_, vy_, "m/s", 0.0f, 1);
    EXPECT_EQ(read_step(prefix + "Current_Velocity", 1, 2)[0], 1.1f);
    EXPECT_EQ(kolf_dataset_path(std::string(150, 'a') + "/  ", std::string(100, 'b') + "  ").size(), 200u);
}

TEST_F(KolfWriters, FileThatIsNotModelDataStopsTheRunNamingPathAndFile) {
    std::ofstream(file_) << "not a model-data file\n";
    EXPECT_THROW(write_kolf_scalar(env(), file_, "Simulation/", "Water_Elevation", eta_, "m", 0.0f, 0),
                 fatal);
    const Lines log = file_lines(dir_ / "QEL_DIAG.txt");
    const Lines want{"ERROR: Could not create scalar dataset:", "Simulation/Water_Elevation",
                     "  File: " + file_};
    auto it = std::search(log.begin(), log.end(), want.begin(), want.end());
    EXPECT_NE(it, log.end());
    EXPECT_EQ(file_text(file_), "not a model-data file\n");  // left as it was
}

TEST_F(KolfWriters, MissingFolderStopsTheRun) {
    EXPECT_THROW(write_kolf_vector(env(), path("no/such/dir/x.h5"), "S/", "V", eta_, vy_, "m/s", 0.0f, 0),
                 fatal);
}

TEST_F(KolfWriters, FailedAppendStopsTheRunAndLeavesTheFileReadable) {
    write_kolf_scalar(env(), file_, "Simulation/", "Water_Elevation", eta_, "m", 0.0f, 0);
    // The same path now with another number of values.
    g_.ncells_full = 4;
    g_.full2act = vec1<int>{1, 2, 3, 4};
    EXPECT_THROW(write_kolf_scalar(env(), file_, "Simulation/", "Water_Elevation", eta_, "m", 1.0f, 0),
                 fatal);
    const Lines log = file_lines(dir_ / "QEL_DIAG.txt");
    const Lines want{"ERROR: Could not write time step of dataset:", "Simulation/Water_Elevation",
                     "  File: " + file_};
    EXPECT_NE(std::search(log.begin(), log.end(), want.begin(), want.end()), log.end());
    // No handle was left open: the file opens and holds its first step only.
    std::vector<double> times;
    g_.ncells_full = 6;
    read_step("Simulation/Water_Elevation", 1, 1, &times);
    EXPECT_EQ(times, std::vector<double>{0.0});
}

}  // namespace
}  // namespace qel::outtest

namespace qel::outtest {
namespace {

// On a mesh of polygonal cells the values go to the nodes.
TEST_F(OutputTest, KolfWritersOnAMeshWriteNodeValues) {
    grid_geom g = testgrid::tri_mesh_grid(2, 1, 10.0f, {});
    ASSERT_GT(g.ncells_poly, 0);
    mat1<float> nodewt;
    nodewt.resize(static_cast<std::size_t>(g.nmaxcells_node), static_cast<std::size_t>(g.nnodes), 0.0f);
    interp_node_wts_init(g.nnodes, g.nncell, g.nmaxcells_node, g.node2cell, g.ncells, g.ncells_total, g.areap,
                         nodewt);
    vec1<int> iwet(static_cast<std::size_t>(g.ncells_total), 0);
    vec1<float> v(static_cast<std::size_t>(g.ncells_total), 2.0f);
    const std::string file = path("mesh.h5");
    const kolf_write_env env{g, iwet, &nodewt, 0, 0.0};
    write_kolf_scalar(env, file, "S/", "Dry", v, "m", 0.0f, 0);
    write_kolf_scalar(env, file, "S/", "All", v, "m", 0.0f, 1);

    hid_t f = -1, grp = -1;
    int st = 0;
    ko_open_file(file, readonly, f, st);
    ASSERT_GE(st, 0);
    for (const auto& [name, expect] : {std::pair{"S/Dry", -999.0f}, std::pair{"S/All", 2.0f}}) {
        ko_open_group(f, name, grp, st);
        ASSERT_GE(st, 0);
        std::vector<float> nodes(static_cast<std::size_t>(g.nnodes));
        ko_read_scalar_vals_step(grp, 1, g.nnodes, nodes, st);
        EXPECT_GE(st, 0);
        for (float x : nodes) EXPECT_NEAR(x, expect, 1e-5f) << name;
        ko_close_group(grp, st);
    }
    ko_close_file(f, st);
}

}  // namespace
}  // namespace qel::outtest

namespace qel::outtest {
namespace {

// Dry nodes of a mesh of four triangles (two squares of 10 m, beds 1 m below
// datum): cells 1 and 2 make the west square (nodes 1, 2, 4, 5), cells 3 and
// 4 the east one (nodes 2, 3, 5, 6). A node is dry when no wet cell touches
// it or when the level its wet cells give lies below its own bed.
struct dry_node_case {
    const char* name;
    std::vector<int> iwet;   // cells 1..4
    std::vector<float> eta;  // cells 1..4
    int raised_node;         // node whose bed is raised to 0 m (0: none)
    std::vector<int> dry;    // nodes 1..6
};

TEST_F(OutputTest, MeshDryNodesAreThoseWithoutWetCellOrBelowTheirBed) {
    const std::vector<dry_node_case> cases{
        {"all wet", {1, 1, 1, 1}, {0.0f, 0.0f, 0.0f, 0.0f}, 0, {0, 0, 0, 0, 0, 0}},
        {"east square dry", {1, 1, 0, 0}, {0.0f, 0.0f, -999.0f, -999.0f}, 0, {0, 0, 1, 0, 0, 1}},
        {"level below a raised bed", {1, 1, 1, 1}, {-0.5f, -0.5f, -0.5f, -0.5f}, 3, {0, 0, 1, 0, 0, 0}},
        {"level above a raised bed", {1, 1, 1, 1}, {0.2f, 0.2f, 0.2f, 0.2f}, 3, {0, 0, 0, 0, 0, 0}},
        {"all dry", {0, 0, 0, 0}, {-999.0f, -999.0f, -999.0f, -999.0f}, 0, {1, 1, 1, 1, 1, 1}},
    };
    for (const dry_node_case& c : cases) {
        testgrid::tri_mesh_spec spec;
        spec.jitter = 0.0f;
        grid_geom g = testgrid::tri_mesh_grid(2, 1, 10.0f, spec);
        ASSERT_EQ(g.nnodes, 6);
        ASSERT_EQ(g.ncells, 4);
        if (c.raised_node > 0) g.node_zb(c.raised_node) = 0.0f;
        mat1<float> nodewt;
        nodewt.resize(static_cast<std::size_t>(g.nmaxcells_node), static_cast<std::size_t>(g.nnodes), 0.0f);
        interp_node_wts_init(g.nnodes, g.nncell, g.nmaxcells_node, g.node2cell, g.ncells, g.ncells_total,
                             g.areap, nodewt);
        vec1<int> iwet(static_cast<std::size_t>(g.ncells_total), 0);
        vec1<float> eta(static_cast<std::size_t>(g.ncells_total), -999.0f);
        for (int i = 1; i <= 4; ++i) {
            iwet(i) = c.iwet[static_cast<std::size_t>(i - 1)];
            eta(i) = c.eta[static_cast<std::size_t>(i - 1)];
        }
        vec1<int> dry;
        mesh_dry_nodes(g, nodewt, iwet, eta, dry);
        ASSERT_EQ(dry.size(), 6u) << c.name;
        std::vector<int> got(dry.data(), dry.data() + 6);
        EXPECT_EQ(got, c.dry) << c.name;

        // Wet-only datasets carry -999 at the dry nodes, whole-grid ones do not.
        const std::string file = path(std::string("dry_") + std::to_string(&c - cases.data()) + ".h5");
        kolf_write_env env{g, iwet, &nodewt, 0, 0.0};
        env.node_dry = &dry;
        vec1<float> ones(static_cast<std::size_t>(g.ncells_total), 1.0f);
        write_kolf_scalar(env, file, "S/", "Wet", ones, "m", 0.0f, 0);
        write_kolf_scalar(env, file, "S/", "All", ones, "m", 0.0f, 1);
        write_kolf_vector(env, file, "S/", "Vel", ones, ones, "m/s", 0.0f, 0);
        hid_t f = -1, grp = -1;
        int st = 0;
        ko_open_file(file, readonly, f, st);
        ASSERT_GE(st, 0);
        for (const char* name : {"S/Wet", "S/All", "S/Vel"}) {
            ko_open_group(f, name, grp, st);
            ASSERT_GE(st, 0) << name;
            const bool vec = std::string(name) == "S/Vel";
            std::vector<float> nodes(static_cast<std::size_t>(vec ? 12 : 6));
            if (vec)
                ko_read_vector_vals_step(grp, 1, 6, 2, nodes, st);
            else
                ko_read_scalar_vals_step(grp, 1, 6, nodes, st);
            EXPECT_GE(st, 0);
            for (std::size_t n = 0; n < nodes.size(); ++n) {
                const std::size_t node = vec ? n / 2 : n;
                const bool masked = std::string(name) != "S/All" && c.dry[node] == 1;
                // a node of no wet cell has no wet-only value anyway
                EXPECT_FLOAT_EQ(nodes[n], masked ? -999.0f : 1.0f)
                    << c.name << ' ' << name << " node " << node + 1;
            }
            ko_close_group(grp, st);
        }
        ko_close_file(f, st);
    }
}

}  // namespace
}  // namespace qel::outtest

namespace qel::outtest {
namespace {

// The bed at the nodes of a mesh of 3 x 2 squares of 10 m split into
// triangles, its nodes from 2 m deep to 0.5 m above datum (a barrier): the
// mesh's own node elevations wherever the cells around a node keep the bed
// the mesh gave them, moved by the weighted change of the cells that moved.
TEST_F(OutputTest, MeshNodeBedIsTheMeshsOwnWhereTheBedHasNotMoved) {
    testgrid::tri_mesh_spec spec;
    spec.jitter = 0.0f;
    grid_geom g = testgrid::tri_mesh_grid(3, 2, 10.0f, spec);
    ASSERT_EQ(g.nnodes, 12);
    ASSERT_EQ(g.ncells, 12);
    for (int n = 1; n <= g.nnodes; ++n)
        g.node_zb(n) = -2.0f + 0.23f * static_cast<float>(n % 5) + (n == 6 ? 2.5f : 0.0f);
    for (int i = 1; i <= g.ncells; ++i) g.zb(i) = mesh_cell_bed(g, i);
    mat1<float> nodewt;
    nodewt.resize(static_cast<std::size_t>(g.nmaxcells_node), static_cast<std::size_t>(g.nnodes), 0.0f);
    interp_node_wts_init(g.nnodes, g.nncell, g.nmaxcells_node, g.node2cell, g.ncells, g.ncells_total, g.areap,
                         nodewt);

    vec1<float> zbn;
    mesh_node_bed(g, nodewt, zbn);
    ASSERT_EQ(zbn.size(), 12u);
    for (int n = 1; n <= g.nnodes; ++n) EXPECT_EQ(zbn(n), g.node_zb(n)) << "node " << n;  // to the bit
    EXPECT_GT(zbn(6), 0.0f);  // the land node stays land

    // Cell 1 rises by 0.3 m: its nodes rise by their weight of it, the rest keep their bed.
    g.zb(1) += 0.3f;
    mesh_node_bed(g, nodewt, zbn);
    for (int n = 1; n <= g.nnodes; ++n) {
        float w = 0.0f;
        for (int j = 1; j <= g.nncell(n); ++j)
            if (g.node2cell(j, n) == 1) w = nodewt(j, n);
        if (w == 0.0f)
            EXPECT_EQ(zbn(n), g.node_zb(n)) << "node " << n;
        else
            EXPECT_NEAR(zbn(n), g.node_zb(n) + 0.3f * w, 1e-6f) << "node " << n;
    }

    // One level just above the mesh's bed at a node of the raised cell: that
    // node lies below its raised bed and is dry; every other node is dry
    // exactly where the level lies below its bed.
    const int n1 = g.cell2node(1, 1);
    const float level = g.node_zb(n1) + 0.01f;
    ASSERT_GT(zbn(n1), level);
    vec1<int> iwet(static_cast<std::size_t>(g.ncells_total), 1);
    vec1<float> eta(static_cast<std::size_t>(g.ncells_total), level);
    vec1<int> dry;
    mesh_dry_nodes(g, nodewt, iwet, eta, dry);
    EXPECT_EQ(dry(n1), 1);
    for (int n = 1; n <= g.nnodes; ++n) EXPECT_EQ(dry(n) == 1, level < zbn(n)) << "node " << n;
}

// Values formed at the nodes are written as they are; a count that is not
// the mesh's node count ends the run naming the dataset.
TEST_F(OutputTest, NodeValuesAreWrittenAsTheyAre) {
    testgrid::tri_mesh_spec spec;
    spec.jitter = 0.0f;
    const grid_geom g = testgrid::tri_mesh_grid(2, 1, 10.0f, spec);
    mat1<float> nodewt;
    nodewt.resize(static_cast<std::size_t>(g.nmaxcells_node), static_cast<std::size_t>(g.nnodes), 0.0f);
    const vec1<int> iwet(static_cast<std::size_t>(g.ncells_total), 1);
    const kolf_write_env env{g, iwet, &nodewt, 0, 0.0};
    vec1<float> v(static_cast<std::size_t>(g.nnodes));
    for (int n = 1; n <= g.nnodes; ++n) v(n) = 0.125f * static_cast<float>(n) - 1.0f;
    const std::string file = path("nodes.h5");
    write_kolf_node_scalar(env, file, "S/", "Depth", v, "m", 2.0f);
    hid_t f = -1, grp = -1;
    int st = 0;
    ko_open_file(file, readonly, f, st);
    ASSERT_GE(st, 0);
    ko_open_group(f, "S/Depth", grp, st);
    ASSERT_GE(st, 0);
    std::vector<float> got(static_cast<std::size_t>(g.nnodes));
    ko_read_scalar_vals_step(grp, 1, g.nnodes, got, st);
    EXPECT_GE(st, 0);
    EXPECT_EQ(got, std::vector<float>(v.data(), v.data() + g.nnodes));
    ko_close_group(grp, st);
    ko_close_file(f, st);

    const vec1<float> short_list(3, 0.0f);
    try {
        write_kolf_node_scalar(env, file, "S/", "Depth", short_list, "m", 3.0f);
        ADD_FAILURE() << "three values were written for six nodes";
    } catch (const fatal& e) {
        EXPECT_EQ(std::string(e.what()),
                  "ERROR: Node values do not match the mesh for dataset:\nDepth\n  Values: 3, nodes: 6");
    }
}

}  // namespace
}  // namespace qel::outtest
