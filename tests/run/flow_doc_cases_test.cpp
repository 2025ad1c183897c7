// The small cases whose figures the guide (docs/) and docs/CARDS.md quote about
// discharge boundaries, the forcing ramp, scheduled gates, culverts, water
// budgets and telescoping grids, run through the program. Each figure is
// checked against what the run gives and, where it can be, against the value
// worked out by hand; the words that state it must stand in the docs.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "h5_record.hpp"
#include "program_fixture.hpp"

namespace qel::runtest {
namespace {

namespace fs = std::filesystem;

void expect_in_doc(const std::string& doc, const std::string& words) {
    EXPECT_NE(doc_text(doc).find(words), std::string::npos) << doc << " lacks: " << words;
}

// A Cartesian grid of nx x ny cells of 100 m, depth(i, j) m deep, active(i, j).
template <class Depth, class Active>
std::string grid_100m(int nx, int ny, Depth depth, Active active) {
    std::ostringstream t;
    t << "GRID_NUMBER_CELLS_X " << nx << "\nGRID_NUMBER_CELLS_Y " << ny << "\nGRID_RESOLUTION_X_BEGIN\n";
    for (int i = 0; i < nx; ++i) t << "100.0\n";
    t << "GRID_RESOLUTION_X_END\nGRID_RESOLUTION_Y_BEGIN\n";
    for (int j = 0; j < ny; ++j) t << "100.0\n";
    t << "GRID_RESOLUTION_Y_END\nGRID_DEPTHS_BEGIN\n";
    for (int j = 1; j <= ny; ++j)
        for (int i = 1; i <= nx; ++i) t << depth(i, j) << "\n";
    t << "GRID_DEPTHS_END\nGRID_ACTIVITY_BEGIN\n";
    for (int j = 1; j <= ny; ++j)
        for (int i = 1; i <= nx; ++i) t << (active(i, j) ? 1 : 0) << "\n";
    t << "GRID_ACTIVITY_END\n";
    return t.str();
}

const auto everywhere = [](int, int) { return true; };

// A one-dimensional real array of a model-data file (the hot start's
// running state), empty when it cannot be read.
std::vector<float> plain_array(const fs::path& file, const std::string& path) {
    std::vector<float> v;
    const hid_t f = H5Fopen(file.string().c_str(), H5F_ACC_RDONLY, H5P_DEFAULT);
    if (f < 0) return v;
    const hid_t d = H5Dopen2(f, path.c_str(), H5P_DEFAULT);
    if (d >= 0) {
        const hid_t sp = H5Dget_space(d);
        const auto n = static_cast<std::size_t>(H5Sget_simple_extent_npoints(sp));
        H5Sclose(sp);
        v.resize(n);
        if (H5Dread(d, H5T_NATIVE_FLOAT, H5S_ALL, H5S_ALL, H5P_DEFAULT, v.data()) < 0) v.clear();
        H5Dclose(d);
    }
    H5Fclose(f);
    return v;
}

std::string flux_block(const std::string& bid, int string, double q) {
    return "BOUNDARY_BEGIN\nCELLSTRING " + bid + " " + std::to_string(string) +
           "\nFLUX_BEGIN\nFLUX_UNITS CUBIC_METERS_PER_SECOND_PER_BOUNDARY\nFLUX_VALUE " + std::to_string(q) +
           "\nEND\nBOUNDARY_END\n";
}
std::string level_block(const std::string& bid, int string, double level) {
    return "BOUNDARY_BEGIN\nCELLSTRING " + bid + " " + std::to_string(string) + "\nWSE_BEGIN\nWSE_CONSTANT " +
           std::to_string(level) + "\nEND\nBOUNDARY_END\n";
}

class FlowDocCases : public program_fixture {
protected:
    FlowDocCases() : program_fixture("qel_flow_doc_cases_") {}

    // The time and culvert discharge of every step the log reports, the
    // last report of a time winning (a repeated step reports again).
    std::map<long, double> culvert_flows(const std::string& file) const {
        std::map<long, double> q;
        const std::regex step(R"(ntime=\s*\d+,\s*dt=\s*\S+,\s*time=\s*(\S+))");
        const std::regex flow(R"(Culvert    1 Flow\s+(\S+) m\^3/s)");
        long t = -1;
        std::smatch m;
        for (const std::string& l : lines(file)) {
            if (std::regex_search(l, m, step)) t = std::lround(std::stod(m[1]));
            if (t >= 0 && std::regex_search(l, m, flow)) q[t] = std::stod(m[1]);
        }
        return q;
    }
};

// Over a ramp of n steps of dt a constant discharge Q brings
// Q dt sum_{k=1..n} 0.5 (1 - cos(pi k / n)) = Q dt (n + 1) / 2: the factor
// of each step's end, half a step of full flow more than Q T / 2.
TEST_F(FlowDocCases, DischargeRampIsTakenAtTheEndOfEachStep) {
    write("b.cart", grid_100m(
                        10, 3, [](int, int) { return 5.0; }, everywhere));
    write("str.bid", "1\n3\n1 11 21\n");
    for (const int dt : {600, 300, 60}) {
        write("r.qecards", "QEL_VERSION 4.1\nGRID_FILE b.cart\nHYDRO_TIMESTEP " + std::to_string(dt) +
                               "\nDURATION_RUN 1 hrs\nDURATION_RAMP 1 hrs\n" +
                               flux_block("str.bid", 1, 10.0) + "END_PARAMETERS\n");
        ASSERT_EQ(run("r.qecards"), 0) << dt;
        const int n = 3600 / dt;
        const double by_hand = 10.0 * dt * (n + 1) / 2.0;
        EXPECT_NEAR(summary_value(lines("stdout.txt"), "   In (open boundaries, precipitation):"), by_hand,
                    1.0e-6 * by_hand)
            << dt;
    }
    expect_in_doc(
        "docs/CARDS.md",
        "brings 21,000 m³ in six steps of 600 s, 19,500 at 300 s and 18,300 at 60 s, the run's `In` of "
        "its water balance, where the continuous ramp gives 18,000 m³");
}

// The written velocities of a discharge boundary's own cells are their
// momentum solution: by them the boundary column of a channel carries less
// than its inflow, the more so under a wind against the river, while every
// column inside carries the river.
TEST_F(FlowDocCases, DischargeBoundaryCellsWriteTheirMomentumSolutionNotTheInflow) {
    constexpr int nx = 20, ny = 3;
    write("chan.cart", grid_100m(
                           nx, ny, [](int, int) { return 2.0; }, everywhere));
    write("str.bid", "2\n3\n1 21 41\n3\n20 40 60\n");
    struct wind_case {
        const char* name;
        int from;  // deg, the wind's direction (coming from); -1 calm
        double boundary;
    };
    for (const wind_case& c : {wind_case{"calm", -1, 19.85}, wind_case{"from the east", 90, 16.76},
                               wind_case{"from the west", 270, 20.00}}) {
        std::string wind;
        if (c.from >= 0) {
            write("s.xys", "XYS 1 2 \"s\"\n0 8\n100 8\n");
            write("d.xys",
                  "XYS 2 2 \"d\"\n0 " + std::to_string(c.from) + "\n100 " + std::to_string(c.from) + "\n");
            wind = "WIND_SPEED_CURVE s.xys\nWIND_DIRECTION_CURVE d.xys\n";
        }
        write("c.qecards",
              "QEL_VERSION 4.1\nGRID_FILE chan.cart\nHYDRO_TIMESTEP 60\nDURATION_RUN 12 hrs\nDURATION_RAMP 1 "
              "hrs\n"
              "MANNINGS_N_CONSTANT 0.025\n" +
                  flux_block("str.bid", 1, 20.0) + level_block("str.bid", 2, 0.0) + wind +
                  "TIME_LIST_1 1 0.0 12.0 1.0\nWSE_OUT_TIMES_LIST 1\nVEL_OUT_TIMES_LIST 1\nEND_PARAMETERS\n");
        ASSERT_EQ(run("c.qecards"), 0) << c.name;
        const std::vector<float> eta = record(dir_ / "c_wse.h5", "Simulation/Water_Elevation", 12.0);
        const std::vector<float> vel = record(dir_ / "c_vel.h5", "Simulation/Current_Velocity", 12.0);
        ASSERT_EQ(eta.size(), static_cast<std::size_t>(nx * ny)) << c.name;
        ASSERT_EQ(vel.size(), 2 * eta.size()) << c.name;
        std::vector<double> q(nx + 1, 0.0);
        for (int j = 0; j < ny; ++j)
            for (int i = 1; i <= nx; ++i) {
                const std::size_t k = static_cast<std::size_t>(j * nx + i - 1);
                q[static_cast<std::size_t>(i)] += vel[2 * k] * (eta[k] + 2.0) * 100.0;
            }
        std::printf("[figure] %s: boundary column %.3f m^3/s\n", c.name, q[1]);
        EXPECT_NEAR(q[1], c.boundary, 0.005) << c.name;
        for (int i = 2; i <= nx; ++i) {
            EXPECT_GE(q[static_cast<std::size_t>(i)], 19.915) << c.name << ", column " << i;
            EXPECT_LE(q[static_cast<std::size_t>(i)], 20.005) << c.name << ", column " << i;
        }
        if (c.from == 90) {
            // the water balance books what the boundary's faces carried:
            // 20 m^3/s for 11.5 h and half a step of the ramp
            const double in = summary_value(lines("stdout.txt"), "   In (open boundaries, precipitation):");
            EXPECT_NEAR(in, 828600.0, 1.0e-4 * 828600.0);
        }
    }
    expect_in_doc(
        "docs/CARDS.md",
        "the boundary column carries 19.85 m³/s without wind, 16.76 m³/s under an 8 m/s wind from the "
        "east (against the river) and 20.00 m³/s under one from the west; every other column 19.92 to "
        "20.00 m³/s");
    expect_in_doc(
        "docs/outputs.md",
        "the boundary column carries 19.85 m³/s by its written velocities without wind and 16.76 m³/s "
        "under an 8 m/s wind against the river, every other column 19.92 to 20.00 m³/s");
}

// A scheduled gate is open or shut for a whole step by the time the step
// ends: a window from 1 h to 2 h at steps of 600 s passes water in the seven
// steps that end at 1.0 h to 2.0 h.
TEST_F(FlowDocCases, ScheduledGatePassesWaterInTheStepsThatEndInsideItsWindow) {
    write("chan.cart", grid_100m(
                           20, 3, [](int, int) { return 2.0; }, everywhere));
    write("str.bid", "2\n3\n1 21 41\n3\n20 40 60\n");
    write("g.qecards",
          "QEL_VERSION 4.1\nGRID_FILE chan.cart\nHYDRO_TIMESTEP 600\nDURATION_RUN 4 hrs\n" +
              level_block("str.bid", 1, 0.3) + level_block("str.bid", 2, 0.0) +
              "TIDE_GATE_BEGIN\nNUMBER_TIDE_GATE 1\nNUM_CELL_TIDE_GATE 3\nCELLS 10 30 50\n"
              "DISTRIBUTION_COEFFICIENT 1 1 1\nORIENTATION 2\nFLOW_COEFFICIENT 0.8 0.8\n"
              "OPEN_HEIGHT 0.5\nBOTTOM_ELEVATION -2\nMETH 1\n"
              "SCHEDULE_BEGIN\nOPERATION_TYPE DESIGNATED\nNUM_CONTROL_ELEMENT 2\nDES_START_TIME 1\n"
              "DES_OPEN_DURATION 1\nSCHEDULE_END\nTIDE_GATE_END\nEND_PARAMETERS\n");
    ASSERT_EQ(run("g.qecards"), 0);
    int records = 0, passing = 0;
    for (const std::string& l : lines("g_gate_meth1.txt")) {
        double t = 0.0, q = 0.0;
        std::istringstream(l) >> t >> q;
        ++records;
        const bool open = t > 0.9 && t < 2.0 + 1e-6;  // the steps ending at 1.0 ... 2.0 h
        if (open) {
            EXPECT_GT(q, 1.0) << "step ending at " << t << " h";
        } else {
            EXPECT_EQ(q, 0.0) << "step ending at " << t << " h";
        }
        passing += q != 0.0 ? 1 : 0;
    }
    EXPECT_EQ(records, 24);
    EXPECT_EQ(passing, 7);
    expect_in_doc(
        "docs/CARDS.md",
        "a window from 1 h to 2 h, steps of 600 s: the steps ending at 1.0 h to 2.0 h, seven steps, "
        "70 minutes; the step ending at 2.17 h passes nothing");
}

// A culvert's relaxed discharge against its law worked out from the levels
// written at each step's end: a submerged box barrel (both ends 2 m and more
// under water) passes Q = A sqrt(2 g dh / (Ke + Kx + f L / (4 R))).
TEST_F(FlowDocCases, CulvertKeepsToItsLawAtEveryStepOnceTheIterationsSettle) {
    constexpr int nx = 11;
    struct culvert_case {
        double width, height;
        int dt, iterations;  // iterations 0: the default
        double tide_h, within;
    };
    for (const culvert_case& c :
         {culvert_case{1, 1, 60, 0, 2.0, 3.0e-4}, culvert_case{1, 1, 60, 0, 12.42, 3.0e-4},
          culvert_case{10, 2, 60, 0, 2.0, 3.0e-4}, culvert_case{50, 2, 300, 0, 2.0, 3.0e-4},
          culvert_case{10, 2, 60, 3, 2.0, 1.5e-3}}) {
        clear();
        write("cv.cart", grid_100m(
                             nx, 3, [](int, int) { return 3.0; }, [](int i, int) { return i != 6; }));
        write("str.bid", "1\n3\n1 12 23\n");
        std::ostringstream cards;
        cards << "QEL_VERSION 4.1\nGRID_FILE cv.cart\nHYDRO_TIMESTEP " << c.dt << "\nDURATION_RUN "
              << 2 * c.tide_h << " hrs\nDURATION_RAMP 0.25 hrs\n"
              << "BOUNDARY_BEGIN\nCELLSTRING str.bid 1\nHARMONIC_BEGIN\nHARMONIC " << 360.0 / c.tide_h
              << " 0.5 0.0\nEND\nBOUNDARY_END\n"
              << "CULVERT_BEGIN\nNUMBER_CULVERTS 1\nTYPE BOX\nCELLS 16 18\nWIDTH " << c.width << "\nHEIGHT "
              << c.height << "\nLENGTH 20\nINVERT_ELEVATIONS -3 -3\nOUTFLOW_ANGLES 0 180\nCULVERT_END\n"
              << "TIME_SERIES_INCREMENT " << c.dt << "\nELEV_OBS_CELLS_BEGIN\n16\n18\nELEV_OBS_CELLS_END\n"
              << (c.iterations > 0 ? "HYDRO_MAX_ITERATIONS " + std::to_string(c.iterations) + "\n" : "")
              << "END_PARAMETERS\n";
        write("c.qecards", cards.str());
        ASSERT_EQ(run("c.qecards", 120), 0) << c.width << " x " << c.height;
        const std::map<long, double> q = culvert_flows("stdout.txt");
        const double area = c.width * c.height, radius = area / (2.0 * (c.width + c.height));
        const double losses = 0.5 + 0.5 + 0.04 * 20.0 / (4.0 * radius);
        int compared = 0;
        double worst = 0.0;
        for (const std::string& l : lines("c_eta.txt")) {
            if (l.empty() || l[0] == '%') continue;
            double t = 0.0, eta1 = 0.0, eta2 = 0.0;
            std::istringstream(l) >> t >> eta1 >> eta2;
            const auto at = q.find(std::lround(t * 3600.0));
            const double dh = eta1 - eta2;
            if (at == q.end() || std::fabs(dh) < 0.01) continue;
            const double law = std::copysign(area * std::sqrt(2.0 * 9.81 * std::fabs(dh) / losses), dh);
            worst = std::max(worst, std::fabs(at->second / law - 1.0));
            ++compared;
        }
        std::printf("[figure] culvert %g x %g m, steps of %d s, tide %g h: within %.4f %% of its law\n",
                    c.width, c.height, c.dt, c.tide_h, 100.0 * worst);
        EXPECT_GT(compared, 25);
        EXPECT_LE(worst, c.within) << c.width << " x " << c.height << ", steps of " << c.dt << " s";
    }
    expect_in_doc(
        "docs/CARDS.md",
        "it stayed within 0.03 % of its law at every step, and within 0.15 % with `HYDRO_MAX_ITERATIONS 3`");
}

// A basin on a tide with a creek one cell wide and 0.3 m deep running from
// it to a dead end: the narrow-channel rules keep the creek dry with its
// water, which the maps leave out; the hot start's depths hold it, and
// close the run's water balance.
TEST_F(FlowDocCases, WaterBudgetClosesFromTheTotalsAndTheHotStartNotFromTheMaps) {
    constexpr int nx = 10, ny = 5;
    const auto active = [](int i, int j) { return i <= 3 || j == 3; };
    const auto depth = [](int i, int) { return i <= 3 ? 3.0 : 0.3; };
    write("k.cart", grid_100m(nx, ny, depth, active));
    write("str.bid", "1\n5\n1 11 21 31 41\n");
    write("k.qecards",
          "QEL_VERSION 4.1\nGRID_FILE k.cart\nHYDRO_TIMESTEP 60\nDURATION_RUN 7 hrs\nDURATION_RAMP 0.5 hrs\n"
          "BOUNDARY_BEGIN\nCELLSTRING str.bid 1\nHARMONIC_BEGIN\nHARMONIC 28.984104 0.5 "
          "90.0\nEND\nBOUNDARY_END\n"
          "TIME_LIST_1 1 0.0 7.0 0.5\nWSE_OUT_TIMES_LIST 1\nHOT_START_TIME 7\nHOT_START_FILE hs.h5\n"
          "WATER_BALANCE ON\nEND_PARAMETERS\n");
    ASSERT_EQ(run("k.qecards"), 0);
    const std::vector<std::string> out = lines("stdout.txt");
    const double stored = summary_value(out, "   Stored (change of storage):");
    const double in = summary_value(out, "   In (open boundaries, precipitation):");
    const double out_total = summary_value(out, "   Out (open boundaries, evaporation):");

    // the step lines, four digits each, summed against the run's totals
    double steps_stored = 0.0, steps_net = 0.0;
    int steps = 0;
    for (std::size_t k = 0; k < out.size(); ++k) {
        if (out[k].rfind(" Current  ", 0) != 0 || out[k].find("Percent") != std::string::npos) continue;
        std::istringstream l(out[k].substr(11));
        double s = 0.0, qn = 0.0;
        l >> s >> qn;
        steps_stored += s;
        steps_net += qn;
        ++steps;
        ++k;  // the second Current line repeats the step with the cells' outflow
    }
    EXPECT_EQ(steps, 420);
    EXPECT_LE(std::fabs(steps_stored - stored), 5.0e-5 * std::fabs(stored));
    EXPECT_LE(std::fabs(steps_net - (out_total - in)), 5.0e-5 * std::fabs(out_total - in));

    // the hot start's depths per active cell: 9 basin cells, the creek's 7,
    // then 6 basin cells, row by row, then the ghost cells
    const std::vector<float> depths = plain_array(dir_ / "hs.h5", "/Restart/h");
    ASSERT_GE(depths.size(), 22u);
    double change = 0.0;
    for (std::size_t k = 0; k < 22; ++k) {
        const bool creek = k >= 9 && k < 16;
        change += 1.0e4 * (depths[k] - (creek ? 0.3 : 3.0));
        if (creek) {
            EXPECT_NEAR(depths[k], 0.3f, 1.0e-5f) << "creek cell " << k + 1;
        }
    }
    EXPECT_NEAR(change, stored, 1.0e-5 * std::fabs(stored));

    // the maps write the creek as dry throughout, though the tide stands
    // up to 0.8 m over its bed
    const h5_records eta = all_records(dir_ / "k_wse.h5", "Simulation/Water_Elevation");
    ASSERT_EQ(eta.t.size(), 15u);
    double highest = -1.0e9;
    for (const auto& v : eta.v) {
        for (int i = 4; i <= nx; ++i) EXPECT_EQ(v[static_cast<std::size_t>(2 * nx + i - 1)], -999.0f);
        highest = std::max(highest, static_cast<double>(v[0]));
    }
    EXPECT_GT(highest + 0.3, 0.79);
    expect_in_doc(
        "docs/outputs.md",
        "summed over the 420 steps of a 7 h tide on a small basin they came within 0.005 % of the run's "
        "totals");
    expect_in_doc("docs/outputs.md", "was −29,170.691 m³ against the total's −29,170.692");
    expect_in_doc(
        "docs/outputs.md",
        "a creek of seven such cells, 0.3 m deep at the start, held its 21,000 m³ dry through a 0.5 m tide "
        "that stood 0.8 m over its bed");
}

// A telescoping file from its cells (centre x, y, size, depth), the
// neighbours found by position: a side's one neighbour of the same size or
// larger in the side's first slot, half-size neighbours in the slot of
// their half (north: west, east; east: north, south; south: east, west;
// west: south, north).
struct tel_rec {
    double x, y, s, depth;
};
std::string tel_file(const std::vector<tel_rec>& c) {
    std::ostringstream t;
    t << "a channel of 200 m and 100 m cells\n0 0 0 " << c.size() << "\n";
    for (std::size_t k = 0; k < c.size(); ++k) {
        const tel_rec& a = c[k];
        int slot[8] = {0, 0, 0, 0, 0, 0, 0, 0};
        for (std::size_t m = 0; m < c.size(); ++m) {
            const tel_rec& b = c[m];
            const double gap = 0.5 * (a.s + b.s), reach = gap - 1.0e-3 * std::min(a.s, b.s);
            const bool along_x = std::fabs(a.x - b.x) < reach, along_y = std::fabs(a.y - b.y) < reach;
            int side = -1;
            if (along_x && std::fabs(b.y - a.y - gap) < 1e-3) side = 0;
            if (along_y && std::fabs(b.x - a.x - gap) < 1e-3) side = 1;
            if (along_x && std::fabs(a.y - b.y - gap) < 1e-3) side = 2;
            if (along_y && std::fabs(a.x - b.x - gap) < 1e-3) side = 3;
            if (side < 0) continue;
            bool first = true;
            if (b.s < a.s - 1e-6) {
                first = side == 0 ? b.x < a.x : side == 1 ? b.y > a.y : side == 2 ? b.x > a.x : b.y < a.y;
            }
            slot[2 * side + (first ? 0 : 1)] = static_cast<int>(m) + 1;
        }
        t << k + 1 << " " << a.x << " " << a.y << " " << a.s << " " << a.s;
        for (int v : slot) t << " " << v;
        t << " " << a.depth << "\n";
    }
    return t.str();
}

// A channel of 15 cells of 200 m (three rows) and 60 of 100 m (six rows),
// whose two 100 m cells in the north-west corner of the fine part are land
// beside the 200 m cell 15: given as -999 records, or left out.
std::vector<tel_rec> telescoping_channel(bool land_left_out) {
    std::vector<tel_rec> c;
    for (int j = 0; j < 3; ++j)
        for (int i = 0; i < 5; ++i) c.push_back({100.0 + 200.0 * i, 100.0 + 200.0 * j, 200.0, 2.0});
    for (int j = 0; j < 6; ++j)
        for (int i = 0; i < 10; ++i) {
            const bool land = j == 5 && i < 2;
            if (land && land_left_out) continue;
            c.push_back({1050.0 + 100.0 * i, 50.0 + 100.0 * j, 100.0, land ? -999.0 : 2.0});
        }
    return c;
}

// Boundary strings, observation cells and structures number the records of
// the file, land included; the model-data outputs hold one value per record,
// the ASCII datasets one per active cell; the frame comes from the cards.
TEST_F(FlowDocCases, TelescopingRunNumbersTheRecordsOfItsFile) {
    const std::vector<tel_rec> cells = telescoping_channel(false);
    ASSERT_EQ(cells.size(), 75u);
    write("t.tel", tel_file(cells));
    // west column 1 6 11, east column the records at x = 1950 (65 and 75
    // among them: beyond the 73 active cells)
    write("str.bid", "2\n3\n1 6 11\n6\n25 35 45 55 65 75\n");
    const std::string cards =
        "QEL_VERSION 4.1\nTELESCOPING t.tel\nHYDRO_TIMESTEP 60\nDURATION_RUN 0.5 hrs\nMANNINGS_N_CONSTANT "
        "0.025\n" +
        flux_block("str.bid", 1, 20.0) + level_block("str.bid", 2, 0.0) +
        "GRID_ORIGIN_X 1000\nGRID_ORIGIN_Y 5000\nGRID_ANGLE 30\nGLOBAL_SUPER_FILES ON\n"
        "TIME_LIST_1 1 0.0 0.5 0.5\nWSE_OUT_TIMES_LIST 1\n"
        "TIME_SERIES_INCREMENT 60\nELEV_OBS_CELLS_BEGIN\n75\nELEV_OBS_CELLS_END\n";
    write("c.qecards", cards + "END_PARAMETERS\n");
    ASSERT_EQ(run("c.qecards"), 0);
    EXPECT_EQ(count("QEL_DIAG.txt", "  Grid File:                    t.tel"), 1);
    EXPECT_EQ(count("QEL_DIAG.txt",
                    "  Total cells:                     114"),
              1);
    EXPECT_EQ(count("QEL_DIAG.txt", "  Active cells:                     73"), 1);
    const std::vector<float> eta = record(dir_ / "c_wse.h5", "Simulation/Water_Elevation", 0.5);
    ASSERT_EQ(eta.size(), 75u);
    for (std::size_t k = 0; k < eta.size(); ++k) {
        if (k == 65 || k == 66) {
            EXPECT_EQ(eta[k], -999.0f) << "land record " << k + 1;
        } else {
            EXPECT_GT(eta[k], -0.5f) << "record " << k + 1;
        }
    }
    EXPECT_EQ(lines("c_eta.txt").at(0).substr(0, 11), "% time(hrs)");
    EXPECT_NE(lines("c_eta.txt").at(0).find("75"), std::string::npos);
    EXPECT_EQ(count("c_eta.dat", "ND     73"), 1);
    // the last active cell, record 75 at (1950, 550), turned by 30 degrees
    // clockwise about the origin (1000, 5000)
    const double a = std::acos(-1.0) / 6.0;
    const double mx = 1000.0 + 1950.0 * std::cos(a) + 550.0 * std::sin(a);
    const double my = 5000.0 - 1950.0 * std::sin(a) + 550.0 * std::cos(a);
    bool found = false;
    for (const std::string& l : lines("c.xy")) {
        std::istringstream r(l);
        int id = 0;
        double x = 0.0, y = 0.0;
        if (!(r >> id >> x >> y) || id != 73) continue;
        found = true;
        EXPECT_NEAR(x, mx, 0.01);
        EXPECT_NEAR(y, my, 0.01);
    }
    EXPECT_TRUE(found);

    // a culvert end on a land record
    clear();
    write("t.tel", tel_file(cells));
    write("str.bid", "2\n3\n1 6 11\n6\n25 35 45 55 65 75\n");
    write("c.qecards",
          cards +
              "CULVERT_BEGIN\nNUMBER_CULVERTS 1\nTYPE BOX\nCELLS 66 74\nWIDTH 1\nHEIGHT 1\nLENGTH 20\n"
              "INVERT_ELEVATIONS -2 -2\nOUTFLOW_ANGLES 0 180\nCULVERT_END\nEND_PARAMETERS\n");
    EXPECT_EQ(run("c.qecards"), 1);
    EXPECT_EQ(count("stdout.txt", "  Grid: t.tel, cells 1 to 75: cell 66 is inactive"), 1);

    // the land cells left out: the 200 m cell beside them no longer closes
    clear();
    const std::vector<tel_rec> open_side = telescoping_channel(true);
    write("t.tel", tel_file(open_side));
    write("str.bid", "2\n3\n1 6 11\n6\n25 35 45 55 65 73\n");
    write("c.qecards", cards + "END_PARAMETERS\n");
    EXPECT_EQ(run("c.qecards"), 1);
    EXPECT_EQ(count("stdout.txt", "ERROR: Problem calculating gradient coefficients"), 1);
    EXPECT_EQ(count("stdout.txt",
                    "  In t.tel: cell 15 of the telescoping file is concave, degenerate or wrongly "
                    "linked (its faces do not close around it)"),
              1);
    expect_in_doc("docs/CARDS.md", "`Grid: t.tel, cells 1 to 75: cell 66 is inactive`");
    expect_in_doc(
        "docs/CARDS.md",
        "`ERROR: Problem calculating gradient coefficients`, then `In t.tel: cell 15 of the telescoping "
        "file is concave, degenerate or wrongly linked (its faces do not close around it)`");
    expect_in_doc("docs/CARDS.md",
                  "Total cells: 114 Active cells: 73");
}

}  // namespace
}  // namespace qel::runtest
