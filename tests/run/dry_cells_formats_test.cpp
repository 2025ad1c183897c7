// Dry cells look alike in every output. A beach of 12 x 3 cells of 100 m
// (a Cartesian grid, or a mesh of two triangles per square) whose bed rises
// from 2 m below the still water at its open west side to 0.875 m above it,
// under an M2 tide of 0.6 m: its upper part never wets, its middle wets and
// dries, its lower part stays wet. Every 0.4 h the model-data files, the
// ASCII datasets, the Tecplot history, the save points and the observation
// cells are written. At each of those times every format agrees on which
// cells hold water; a cell without water carries -999 in its level, depth
// and velocity alike, and no level lies below the bed. A hot start written
// half-way carries -999 in the velocity wherever its level is -999, and the
// run started from it writes what the whole run wrote, to the last digit.
#include <gtest/gtest.h>
#include <hdf5.h>

#include <cmath>
#include <map>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "h5_record.hpp"
#include "program_fixture.hpp"

namespace {

namespace fs = std::filesystem;
using qel::runtest::record;

constexpr int nx = 12, ny = 3;
constexpr float side = 100.0f;
constexpr float dry = -999.0f;
constexpr double end_hrs = 7.2, hs_hrs = 3.2, every = 0.4;

// Bed depth (positive down) at x.
float bed_depth(float x) {
    return 2.0f - 3.0f * x / (side * nx);
}

// Node number of corner (i, j) of the mesh, 1-based.
int node(int i, int j) {
    return 1 + i + j * (nx + 1);
}

// The mesh: square (i, j) is elements 2k+1 (corners (i,j), (i+1,j),
// (i+1,j+1)) and 2k+2 (corners (i,j), (i+1,j+1), (i,j+1)), k = i + j nx.
std::vector<std::vector<int>> elements() {
    std::vector<std::vector<int>> e;
    for (int j = 0; j < ny; ++j)
        for (int i = 0; i < nx; ++i) {
            e.push_back({node(i, j), node(i + 1, j), node(i + 1, j + 1)});
            e.push_back({node(i, j), node(i + 1, j + 1), node(i, j + 1)});
        }
    return e;
}

std::string beach_2dm() {
    std::ostringstream f;
    f << "MESH2D\n";
    const auto el = elements();
    for (std::size_t k = 0; k < el.size(); ++k)
        f << "E3T " << k + 1 << ' ' << el[k][0] << ' ' << el[k][1] << ' ' << el[k][2] << " 1\n";
    for (int j = 0; j <= ny; ++j)
        for (int i = 0; i <= nx; ++i)
            f << "ND " << node(i, j) << ' ' << side * i << ' ' << side * j << ' ' << bed_depth(side * i)
              << '\n';
    f << "NS";
    for (int j = 0; j <= ny; ++j) f << ' ' << (j == ny ? -node(0, j) : node(0, j));
    f << '\n';
    return f.str();
}

// Bed elevation of cell c (1-based) at its centre: the bed is linear in x,
// so a triangle's mean of its corners is the bed at its centroid.
float cell_bed(bool mesh, int c) {
    if (!mesh) return -bed_depth(side * (static_cast<float>((c - 1) % nx) + 0.5f));
    const int k = (c - 1) / 2;
    const float i = static_cast<float>(k % nx);
    const float xc = (c % 2 == 1) ? side * (i + 2.0f / 3.0f) : side * (i + 1.0f / 3.0f);
    return -bed_depth(xc);
}
float node_bed(int n) {
    return -bed_depth(side * static_cast<float>((n - 1) % (nx + 1)));
}

// Centre of cell c: the square's centre, the triangle's centroid.
std::pair<float, float> centre(bool mesh, int c) {
    if (!mesh)
        return {side * (static_cast<float>((c - 1) % nx) + 0.5f),
                side * (static_cast<float>((c - 1) / nx) + 0.5f)};
    const int k = (c - 1) / 2;
    const float i = static_cast<float>(k % nx), j = static_cast<float>(k / nx);
    if (c % 2 == 1) return {side * (i + 2.0f / 3.0f), side * (j + 1.0f / 3.0f)};
    return {side * (i + 1.0f / 3.0f), side * (j + 2.0f / 3.0f)};
}

int ncells(bool mesh) {
    return mesh ? 2 * nx * ny : nx * ny;
}


// The numbers of a line.
std::vector<double> numbers(const std::string& line) {
    std::istringstream in(line);
    std::vector<double> v;
    for (double x; in >> x;) v.push_back(x);
    return v;
}

// Time key of a record, in tenths of a second.
long key(double hrs) {
    return std::lround(hrs * 36000.0);
}

using records = std::map<long, std::vector<double>>;

// The time steps of an ASCII dataset file: the values (both components of
// a vector one after the other), by time.
records dat_records(const std::vector<std::string>& lines) {
    records r;
    std::vector<double>* cur = nullptr;
    for (const std::string& l : lines) {
        if (l.rfind("TS 0", 0) == 0) {
            cur = &r[key(numbers(l.substr(4)).at(0))];
        } else if (l == "ENDDS") {
            cur = nullptr;
        } else if (cur != nullptr) {
            for (double x : numbers(l)) cur->push_back(x);
        }
    }
    return r;
}

// The records of a save-point file (the lines after its ..._TS_BEGIN line)
// or an observation file (the lines not of its "% time(hrs)" header): a
// time and the values.
records point_records(const std::vector<std::string>& lines) {
    records r;
    std::size_t from = 0;
    for (std::size_t k = 0; k < lines.size(); ++k)
        if (lines[k].rfind("SCALAR_TS_BEGIN", 0) == 0 || lines[k].rfind("VECTOR_TS_BEGIN", 0) == 0)
            from = k + 1;
    for (std::size_t k = from; k < lines.size(); ++k) {
        const std::string& l = lines[k];
        if (l.empty() || l[0] == '%') continue;
        std::vector<double> v = numbers(l);
        if (v.empty()) continue;
        const long t = key(v.at(0));
        v.erase(v.begin());
        r[t] = v;
    }
    return r;
}

// The zones of a Tecplot history file: variable name -> block of values, by time.
using zone = std::map<std::string, std::vector<double>>;
std::map<long, zone> tecplot_zones(const std::vector<std::string>& lines) {
    static const std::vector<std::string> names = {"x",  "y",  "u",    "v",   "uv",  "h",
                                                   "zs", "zb", "taub", "vis", "iwet"};
    std::map<long, zone> zones;
    const std::regex zone_line(R"(zone t=\"\s*([-0-9.Ee+]+)\s*\")");
    for (std::size_t k = 0; k < lines.size(); ++k) {
        std::smatch m;
        if (!std::regex_search(lines[k], m, zone_line)) continue;
        const long t = key(std::stod(m[1]));
        const int n = static_cast<int>(numbers(lines.at(k + 1).substr(lines[k + 1].find('=') + 1)).at(0));
        std::vector<double> all;
        std::size_t l = k + 2;
        while (all.size() < names.size() * static_cast<std::size_t>(n) && l < lines.size())
            for (double x : numbers(lines[l++])) all.push_back(x);
        zone z;
        for (std::size_t v = 0; v < names.size(); ++v)
            z[names[v]].assign(all.begin() + static_cast<long>(v) * n,
                               all.begin() + static_cast<long>(v + 1) * n);
        zones[t] = z;
    }
    return zones;
}

class DryCellsFormats : public qel::runtest::program_fixture, public ::testing::WithParamInterface<bool> {
protected:
    DryCellsFormats() : program_fixture("qel_dry_formats_") {}

    // The cards of a run to `end` hours writing every output every 0.4 h.
    std::string cards(bool mesh, const std::string& more) const {
        std::string c =
            std::string("GRID_FILE ") + (mesh ? "beach.2dm" : "beach.cart") +
            "\nHYDRO_TIMESTEP 120 sec\nDURATION_RUN " + std::to_string(end_hrs) +
            " hrs\nDURATION_RAMP 1 hrs\nMANNINGS_N_CONSTANT 0.025\nBOUNDARY_BEGIN\n" +
            (mesh ? "NODESTRING beach.2dm 1" : "CELLSTRING beach.bid 1") +
            "\nHARMONIC_BEGIN\nHARMONIC 28.984104 0.6 0.0\nEND\nBOUNDARY_END\n"
            "TIME_LIST_1 1 0.0 " +
            std::to_string(end_hrs) +
            " 0.4\nWSE_OUT_TIMES_LIST 1\nVEL_OUT_TIMES_LIST 1\nTOTAL_DEPTH_OUTPUT ON\n"
            "GLOBAL_SUPER_FILES ON\nGLOBAL_TECPLOT_FILES ON\n"
            "HYDRO_OUTPUT_INTERVAL 0.4\nTIME_SERIES_INCREMENT 0.4 hrs\nFLOW_RATE_INCREMENT 1440\n";
        // a save point and an observation cell at every cell of the middle row
        std::string ids;
        for (int cell : row_cells(mesh)) {
            const auto [x, y] = centre(mesh, cell);
            c += "SAVE_POINT_BEGIN\nNAME \"p" + std::to_string(cell) + "\"\nCOORDINATES " +
                 std::to_string(x) + " " + std::to_string(y) + "\nGROUPS HYDRO\nSAVE_POINT_END\n";
            ids += std::to_string(cell) + "\n";
        }
        c += "ELEV_OBS_CELLS_BEGIN\n" + ids + "ELEV_OBS_CELLS_END\nFLOW_OBS_CELLS_BEGIN\n" + ids +
             "FLOW_OBS_CELLS_END\n";
        return c + more + "END_PARAMETERS\n";
    }
    // The cells of the middle row, west to east (both triangles of a square on a mesh).
    static std::vector<int> row_cells(bool mesh) {
        std::vector<int> c;
        for (int i = 0; i < nx; ++i) {
            if (mesh) {
                c.push_back(2 * (i + nx) + 1);
                c.push_back(2 * (i + nx) + 2);
            } else {
                c.push_back(1 + i + nx);
            }
        }
        return c;
    }
    void write_grid(bool mesh) {
        if (mesh) {
            write("beach.2dm", beach_2dm());
        } else {
            write("beach.cart", qel::runtest::beach_cart(nx, ny, side, side, [](int i) {
                      return bed_depth(side * (static_cast<float>(i) - 0.5f));
                  }));
            write("beach.bid", "1\n3\n1 13 25\n");
        }
    }
};

TEST_P(DryCellsFormats, EveryFormatWritesTheDryMarkerAtTheSameCells) {
    const bool mesh = GetParam();
    write_grid(mesh);
    write("beach.qecards", cards(mesh, ""));
    ASSERT_EQ(run("beach.qecards"), 0) << (dir_ / "stdout.txt");
    const int n = ncells(mesh);

    const records eta = dat_records(lines("beach_eta.dat")), h = dat_records(lines("beach_h.dat")),
                  vel = dat_records(lines("beach_vel.dat"));
    const auto zones = tecplot_zones(lines("beach_tecplot.his"));
    const records sp_eta = point_records(lines("beach_eta.sp")), sp_uv = point_records(lines("beach_uv.sp")),
                  sp_flux = point_records(lines("beach_flux.sp")),
                  sp_dep = point_records(lines("beach_totdep.sp"));
    const records ob_eta = point_records(lines("beach_eta.txt")), ob_u = point_records(lines("beach_u.txt")),
                  ob_v = point_records(lines("beach_v.txt")), ob_qx = point_records(lines("beach_Qx.txt")),
                  ob_qy = point_records(lines("beach_Qy.txt"));
    const std::vector<int> row = row_cells(mesh);
    const auto el = elements();

    int times = 0, dry_cells = 0, wet_cells = 0;
    for (double t = every; t <= end_hrs + 1e-6; t += every) {
        const long k = key(t);
        ASSERT_TRUE(eta.count(k) && h.count(k) && vel.count(k)) << "ASCII at " << t << " h";
        ASSERT_TRUE(zones.count(k)) << "Tecplot at " << t << " h";
        const std::vector<double>&e = eta.at(k), &d = h.at(k), &uv = vel.at(k);
        ASSERT_EQ(e.size(), static_cast<std::size_t>(n));
        ASSERT_EQ(d.size(), e.size());
        ASSERT_EQ(uv.size(), 2 * e.size());
        const zone& z = zones.at(k);
        ASSERT_GE(z.at("zs").size(), e.size());
        ++times;

        // ASCII and Tecplot, cell by cell: the marker in every value of the
        // water or in none, both formats alike, and water above the bed
        std::vector<bool> wet(static_cast<std::size_t>(n) + 1);
        for (int c = 1; c <= n; ++c) {
            const std::size_t i = static_cast<std::size_t>(c - 1);
            const bool w = e[i] != dry;
            wet[static_cast<std::size_t>(c)] = w;
            (w ? wet_cells : dry_cells) += 1;
            const std::string at = "cell " + std::to_string(c) + " at " + std::to_string(t) + " h";
            for (double v : {d[i], uv[2 * i], uv[2 * i + 1], z.at("zs")[i], z.at("h")[i], z.at("u")[i],
                             z.at("v")[i], z.at("uv")[i]})
                EXPECT_EQ(v == dry, !w) << at << ": " << v;
            EXPECT_EQ(z.at("iwet")[i], w ? 1.0 : 0.0) << at;
            EXPECT_NEAR(z.at("zb")[i], cell_bed(mesh, c), 1e-3) << at;
            if (!w) continue;
            EXPECT_GT(e[i], cell_bed(mesh, c)) << at;
            EXPECT_NEAR(d[i], e[i] - cell_bed(mesh, c), 2e-4) << at;
            EXPECT_NEAR(z.at("zs")[i], e[i], 2e-4) << at;
            EXPECT_NEAR(z.at("h")[i], d[i], 2e-4) << at;
        }
        // no level below the bed among the Tecplot's ghost cells either
        for (std::size_t i = static_cast<std::size_t>(n); i < z.at("zs").size(); ++i)
            if (z.at("zs")[i] != dry) {
                EXPECT_GE(z.at("zs")[i], z.at("zb")[i]) << "ghost cell " << i + 1 << " at " << t;
            }

        // save points and observation cells at the middle row
        for (const records* r : {&sp_eta, &sp_uv, &sp_flux, &sp_dep, &ob_eta, &ob_u, &ob_v, &ob_qx, &ob_qy})
            ASSERT_TRUE(r->count(k)) << "point record at " << t << " h";
        for (std::size_t p = 0; p < row.size(); ++p) {
            const int c = row[p];
            const bool w = wet[static_cast<std::size_t>(c)];
            const std::string at = "point at cell " + std::to_string(c) + ", " + std::to_string(t) + " h";
            for (double v : {sp_eta.at(k).at(p), sp_uv.at(k).at(2 * p), sp_uv.at(k).at(2 * p + 1),
                             sp_flux.at(k).at(2 * p), sp_flux.at(k).at(2 * p + 1), sp_dep.at(k).at(p),
                             ob_eta.at(k).at(p), ob_u.at(k).at(p), ob_v.at(k).at(p), ob_qx.at(k).at(p),
                             ob_qy.at(k).at(p)})
                EXPECT_EQ(v == dry, !w) << at << ": " << v;
            if (!w) continue;
            const std::size_t i = static_cast<std::size_t>(c - 1);
            EXPECT_NEAR(sp_eta.at(k).at(p), e[i], 1e-3 * std::max(1.0, std::fabs(e[i]))) << at;
            EXPECT_NEAR(sp_dep.at(k).at(p), d[i], 1e-3 * std::max(1.0, d[i])) << at;
        }

        // the model-data files: level, depth and velocity -999 together, at
        // the cells (Cartesian) or at the nodes (mesh)
        const auto me = record(dir_ / "beach_sol.h5", "Simulation/Water_Elevation", t);
        const auto md = record(dir_ / "beach_sol.h5", "Simulation/Total_Water_Depth", t);
        const auto mv = record(dir_ / "beach_sol.h5", "Simulation/Current_Velocity", t);
        const std::size_t m =
            mesh ? static_cast<std::size_t>((nx + 1) * (ny + 1)) : static_cast<std::size_t>(n);
        ASSERT_EQ(me.size(), m) << t;
        ASSERT_EQ(md.size(), m) << t;
        ASSERT_EQ(mv.size(), 2 * m) << t;
        for (std::size_t i = 0; i < m; ++i) {
            const bool w = me[i] != dry;
            const std::string at =
                (mesh ? "node " : "cell ") + std::to_string(i + 1) + " at " + std::to_string(t);
            EXPECT_EQ(md[i] == dry, !w) << at;
            EXPECT_EQ(mv[2 * i] == dry, !w) << at;
            EXPECT_EQ(mv[2 * i + 1] == dry, !w) << at;
            if (!mesh) {
                // the cell as the text formats show it
                EXPECT_EQ(w, wet[i + 1]) << at;
                if (w) {
                    EXPECT_NEAR(me[i], e[i], 2e-4) << at;
                }
                continue;
            }
            const int nd = static_cast<int>(i) + 1;
            if (!w) continue;
            EXPECT_GE(me[i], node_bed(nd)) << at;
            // a node with water has a cell with water around it
            bool any_wet = false;
            for (std::size_t c = 0; c < el.size(); ++c)
                for (int q : el[c]) any_wet = any_wet || (q == nd && wet[c + 1]);
            EXPECT_TRUE(any_wet) << at;
        }
    }
    EXPECT_EQ(times, 18);
    // the tide wets and dries the middle of the beach
    EXPECT_GT(dry_cells, 0);
    EXPECT_GT(wet_cells, 0);
}

TEST_P(DryCellsFormats, HotStartMarksDryVelocitiesAndRestartsBitForBit) {
    const bool mesh = GetParam();
    write_grid(mesh);
    write("whole.qecards",
          cards(mesh, "HOT_START_TIME " + std::to_string(hs_hrs) + "\nHOT_START_FILE hs.h5\n"));
    ASSERT_EQ(run("whole.qecards"), 0) << (dir_ / "stdout.txt");
    write("second.qecards", cards(mesh, "INITIAL_CONDITION_FILE hs.h5\n"));
    ASSERT_EQ(run("second.qecards"), 0) << (dir_ / "stdout.txt");

    // the hot start's level and velocity: -999 together
    const auto he = record(dir_ / "hs.h5", "Datasets/Water_Elevation", hs_hrs);
    const auto hv = record(dir_ / "hs.h5", "Datasets/Current_Velocity", hs_hrs);
    ASSERT_FALSE(he.empty());
    ASSERT_EQ(hv.size(), 2 * he.size());
    int dry_seen = 0;
    for (std::size_t i = 0; i < he.size(); ++i) {
        EXPECT_EQ(hv[2 * i] == dry, he[i] == dry) << i + 1;
        EXPECT_EQ(hv[2 * i + 1] == dry, he[i] == dry) << i + 1;
        if (he[i] == dry) ++dry_seen;
    }
    EXPECT_GT(dry_seen, 0);

    // the continued run writes what the whole run wrote
    for (double t = hs_hrs + every; t <= end_hrs + 1e-6; t += every)
        for (const char* ds : {"Water_Elevation", "Total_Water_Depth", "Current_Velocity"}) {
            const auto a = record(dir_ / "whole_sol.h5", std::string("Simulation/") + ds, t);
            const auto b = record(dir_ / "second_sol.h5", std::string("Simulation/") + ds, t);
            ASSERT_FALSE(a.empty()) << ds << " at " << t;
            ASSERT_EQ(a, b) << ds << " at " << t;
        }
    for (const char* f : {"_eta.dat", "_h.dat", "_vel.dat"}) {
        const records a = dat_records(lines(std::string("whole") + f));
        const records b = dat_records(lines(std::string("second") + f));
        ASSERT_TRUE(a.count(key(end_hrs)) && b.count(key(end_hrs))) << f;
        EXPECT_EQ(a.at(key(end_hrs)), b.at(key(end_hrs))) << f;
    }
    const auto za = tecplot_zones(lines("whole_tecplot.his")),
               zb = tecplot_zones(lines("second_tecplot.his"));
    ASSERT_TRUE(za.count(key(end_hrs)) && zb.count(key(end_hrs)));
    EXPECT_EQ(za.at(key(end_hrs)), zb.at(key(end_hrs)));
    for (const char* f : {"_eta.sp", "_uv.sp", "_totdep.sp", "_u.txt", "_Qx.txt"}) {
        const records a = point_records(lines(std::string("whole") + f));
        const records b = point_records(lines(std::string("second") + f));
        ASSERT_TRUE(a.count(key(end_hrs)) && b.count(key(end_hrs))) << f;
        EXPECT_EQ(a.at(key(end_hrs)), b.at(key(end_hrs))) << f;
    }
}

INSTANTIATE_TEST_SUITE_P(MeshAndGrid, DryCellsFormats, ::testing::Values(false, true),
                         [](const ::testing::TestParamInfo<bool>& i) {
                             return std::string(i.param ? "mesh" : "cartesian");
                         });

}  // namespace
