// The water a structure passes, run by the flow step on a small tidal bay:
// what a tide gate, a weir or a culvert reports is what the cells on its
// two sides gain and lose (every step, on an M2 tide and on a tide that
// turns in half an hour), the bay, the channel and the open boundary
// together keep their water as well as the same channel without the
// structure.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>

#include "flow/water_balance.hpp"
#include "flow_model_fixture.hpp"
#include "numerics/der_test_grids.hpp"
#include "open_boundary_fixture.hpp"
#include "structure_run_fixture.hpp"

namespace qel::runtest {
namespace {

// 11 x 3 cells of 20 m: the bay west of x = 100 m, the structure column at
// x = 110 m (a wall 5 m high for a culvert, which joins the middle cells of
// the columns beside it), the sea east of it, driven at its east end by a
// tide of period 12.42 h or closed.
constexpr float cell = 20.0f;
constexpr int nx = 11, ny = 3;
constexpr float m2_period = 12.42f;

struct bay_case {
    const char* name;
    std::string cards;         // the structure's cards; empty: none
    float tide_amp;            // m; 0: the sea is closed
    float tide_phase;          // rad: 0 starts at high water, pi at low water
    float bay_level;           // start level of the bay (m)
    float bay_bed;             // bed of the bay (m)
    float sea_bed;             // bed of the sea (m)
    bool wall;                 // the structure column is a wall (culverts)
    int steps;                 // of dt
    float period = m2_period;  // of the tide (h)
    float dt = 30.0f;          // step (s)
    bool mesh = false;         // the squares split into triangles, as a 2dm mesh
};

// Input id of the cell whose centre lies nearest (x, y).
int nearest_id(const grid_geom& g, float x, float y) {
    int best = 1;
    for (int i = 2; i <= g.ncells; ++i)
        if (std::hypot(g.x(i) - x, g.y(i) - y) < std::hypot(g.x(best) - x, g.y(best) - y)) best = i;
    return static_cast<std::size_t>(best) <= g.cell_id.size() ? g.cell_id(best) : best;
}

std::string column_ids(const model& m, float x) {
    std::string ids;
    for (int r = 0; r < ny; ++r)
        ids += " " + std::to_string(input_id_at(m.grid, x, cell * (static_cast<float>(r) + 0.5f)));
    return ids;
}

bool is_structure_cell(const model& m, int i) {
    const auto has = [i](const vec1<int>& cells) {
        for (std::size_t j = 1; j <= cells.size(); ++j)
            if (cells(static_cast<int>(j)) == i) return true;
        return false;
    };
    return has(m.structs.tg.tg_cell) || has(m.structs.wr.wr_cell);
}

// The water the cells with x_lo < x < x_hi hold (m^3): max(0, eta - zb) A,
// structure cells left out.
double water_between(const model& m, float x_lo, float x_hi) {
    double v = 0.0;
    for (int i = 1; i <= m.grid.ncells; ++i) {
        if (m.grid.x(i) < x_lo || m.grid.x(i) > x_hi || is_structure_cell(m, i)) continue;
        const double d = m.flow.p(i) / 9.81 - m.grid.zb(i);
        v += std::max(0.0, d) * m.grid.areap(i);
    }
    return v;
}

double bay_water(const model& m) {
    return water_between(m, 0.0f, 100.0f);
}

// Discharge the structure reports, from the bay to the sea (m^3/s).
double reported(const model& m) {
    if (m.structs.tg.ntidegate > 0) return m.structs.tg.tg_qtotal(1);
    if (m.structs.wr.nweir > 0) return m.structs.wr.wr_qtotal(1);
    if (m.structs.cv.nculvert > 0) return m.structs.cv.cv_q(1);
    return 0.0;
}

struct water_account {
    double closure = 0.0;      // change of the water held + outflow at the open boundary, whole run (m^3)
    double record_gap = 0.0;   // largest |reported dt + change of the bay| of one step (m^3)
    double worst_share = 0.0;  // largest |reported dt + change of the bay| / |reported dt| of a step
    double moved = 0.0;        // sum of |reported dt| (m^3)
};

water_account run_bay(const bay_case& c, const std::string& prefix) {
    flow_model_opts o;
    o.dt = c.dt;
    if (c.tide_amp > 0.0f)
        o.boundaries = [&](model& m) {
            add_harmonic(m.bnd, grid_edge(m.grid, 1.0f, 0.0f), c.tide_amp, c.period, c.tide_phase);
        };
    o.structures = [&](model& m) {
        if (c.cards.empty()) return;
        std::string cards = c.cards;
        const auto put = [&](const std::string& key, const std::string& v) {
            for (std::size_t at; (at = cards.find(key)) != std::string::npos;)
                cards.replace(at, key.size(), v);
        };
        put("@COL", column_ids(m, 110.0f));
        put("@BAY", " " + std::to_string(nearest_id(m.grid, 90.0f, 30.0f)));
        put("@SEA", " " + std::to_string(nearest_id(m.grid, 130.0f, 30.0f)));
        add_structures(m, cards, prefix);
    };
    const float sea_level = c.tide_amp * std::cos(c.tide_phase);
    auto mp = make_flow_model(
        c.mesh ? dertest::tri_mesh(nx, ny, cell, 0.0f)
               : testgrid::cart_grid({.nx = nx, .ny = ny, .dx = cell, .dy = cell, .defaults = true}),
        [&c](float x, float) { return x < 100.0f ? c.bay_bed : (x < 120.0f && c.wall ? 5.0f : c.sea_bed); },
        [&c, sea_level](float x, float) { return x < 100.0f ? c.bay_level : sea_level; }, o);
    model& m = *mp;
    water_account a;
    const double v_start = water_between(m, -1.0f, 1.0e9f);
    for (int step = 0; step < c.steps; ++step) {
        const double bay0 = bay_water(m);
        flow_model_step(m, [&](model& mm) {
            a.closure += wb_step_sums(mm.grid, mm.ctrl, mm.flow, mm.bnd, mm.met).outflow_bnd;
            const double q = reported(mm) * mm.ctrl.dtime;
            const double gap = std::abs(q + bay_water(mm) - bay0);
            a.record_gap = std::max(a.record_gap, gap);
            // steps that move at least a litre a square metre of the bay
            if (std::abs(q) > 1.0e-3 * 100.0 * ny * cell)
                a.worst_share = std::max(a.worst_share, gap / std::abs(q));
            a.moved += std::abs(q);
        });
    }
    a.closure += water_between(m, -1.0f, 1.0e9f) - v_start;
    return a;
}

class StructureWater : public ::testing::TestWithParam<bay_case> {};

std::string gate_cards(const std::string& schedule) {
    return "TIDE_GATE_BEGIN\nNUMBER_TIDE_GATE 1\nNUM_CELL_TIDE_GATE 3\nCELLS@COL\n"
           "DISTRIBUTION_COEFFICIENT 1 1 1\nORIENTATION 2\nFLOW_COEFFICIENT 0.8 0.8\n"
           "OPEN_HEIGHT 0.5\nBOTTOM_ELEVATION -2\nMETH 1\n" +
           schedule + "TIDE_GATE_END\n";
}
const std::string ebb_schedule = "SCHEDULE_BEGIN\nOPERATION_TYPE EBB\nNUM_CONTROL_ELEMENT 0\nSCHEDULE_END\n";
const std::string weir_cards =
    "WEIR_BEGIN\nNUMBER_WEIRS 1\nNUM_CELL_WEIRS 3\nCELLS@COL\nDISTRIBUTION_COEFFICIENT 1 1 1\n"
    "ORIENTATION 2\nTYPE 1\nFLOW_COEFFICIENT 0.5 0.5\nCREST_ELEVATION -1\nMETH 1\nWEIR_END\n";
std::string culvert_cards(const std::string& inverts) {
    return "CULVERT_BEGIN\nNUMBER_CULVERTS 1\nTYPE BOX\nCELLS@BAY@SEA\nWIDTH 1\nHEIGHT 1\nLENGTH 20\n"
           "INVERT_ELEVATIONS " +
           inverts + "\nOUTFLOW_ANGLES 0 180\nCULVERT_END\n";
}

constexpr float pi = 3.14159265f;
constexpr int one_tide = 1490;  // 12.42 h of 30 s

// The same bay and channel without a structure: the closure the structures
// are held to.
double open_channel_closure(bool mesh) {
    const auto closure = [mesh] {
        const auto dir = testgrid::fresh_temp_dir("structure_water_open");
        bay_case open{"open", "", 0.5f, 0.0f, 0.5f, -2.0f, -2.0f, false, one_tide};
        open.mesh = mesh;
        const water_account a = run_bay(open, (dir / "run").string());
        std::filesystem::remove_all(dir);
        return a.closure;
    };
    static const double cart = closure();
    if (!mesh) return cart;
    static const double tri = closure();
    return tri;
}

// Each structure on a tide of 0.5 m that turns twice (a culvert also on a
// mesh of triangles), and a gate opening onto still water: the whole keeps
// its water to the closure of the open channel on the same grid (a gate opening on a head ends a step or two
// at the iteration limit: at most 5e-5 of what crossed), and in every step the bay loses what the structure
// reports.
TEST_P(StructureWater, KeepsTheWaterAndReportsWhatCrosses) {
    quiet_run q("structure_water");
    const bay_case& c = GetParam();
    const auto dir = testgrid::fresh_temp_dir("structure_water_run");
    const water_account a = run_bay(c, (dir / "run").string());
    std::filesystem::remove_all(dir);
    const double open = std::abs(open_channel_closure(c.mesh));
    EXPECT_LT(open, 0.5);
    EXPECT_GT(a.moved, 500.0) << "the structure passes water";
    EXPECT_LT(std::abs(a.closure), std::max(2.0 * open, 5.0e-5 * a.moved) + 0.05)
        << "open channel " << open << ", moved " << a.moved;
    EXPECT_LT(a.record_gap, 1.0e-4 * a.moved + 1.0e-3);
}

INSTANTIATE_TEST_SUITE_P(
    Tide, StructureWater,
    ::testing::Values(
        bay_case{"EbbGate", gate_cards(ebb_schedule), 0.5f, 0.0f, 0.5f, -2.0f, -2.0f, false, one_tide},
        bay_case{
            "RegularGate",
            gate_cards("SCHEDULE_BEGIN\nOPERATION_TYPE REGULAR\nNUM_CONTROL_ELEMENT 3\nREG_START_TIME 1\n"
                       "REG_OPEN_FREQUENCY 4\nREG_OPEN_DURATION 2\nSCHEDULE_END\n"),
            0.5f, 0.0f, 0.5f, -2.0f, -2.0f, false, one_tide},
        bay_case{"OpenGate", gate_cards(""), 0.5f, 0.0f, 0.5f, -2.0f, -2.0f, false, one_tide},
        bay_case{"Weir", weir_cards, 0.5f, 0.0f, 0.5f, -2.0f, -2.0f, false, one_tide},
        bay_case{"Culvert", culvert_cards("-2 -2"), 0.5f, 0.0f, 0.5f, -2.0f, -2.0f, true, one_tide},
        bay_case{"CulvertOnAMesh", culvert_cards("-2 -2"), 0.5f, 0.0f, 0.5f, -2.0f, -2.0f, true, one_tide,
                 m2_period, 30.0f, true},
        bay_case{"GateOpeningOntoStillWater",
                 gate_cards("SCHEDULE_BEGIN\nOPERATION_TYPE DESIGNATED\nNUM_CONTROL_ELEMENT 2\n"
                            "DES_START_TIME 0.1\nDES_OPEN_DURATION 10\nSCHEDULE_END\n"),
                 0.0f, 0.0f, 0.3f, -2.0f, -2.0f, false, 200}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace qel::runtest

namespace qel::runtest {
namespace {

class StructureRecordFastTide : public ::testing::TestWithParam<bay_case> {};

// A tide that turns in half an hour, run in steps of 20 s: every step the
// bay loses what the culvert reports, to 1e-4 of that step's water.
TEST_P(StructureRecordFastTide, EveryStepReportsTheWaterMoved) {
    quiet_run q("structure_record_fast");
    const bay_case& c = GetParam();
    const auto dir = testgrid::fresh_temp_dir("structure_record_fast_run");
    const water_account a = run_bay(c, (dir / "run").string());
    std::filesystem::remove_all(dir);
    EXPECT_GT(a.moved, 500.0) << "the structure passes water";
    EXPECT_LT(a.worst_share, 1.0e-4) << "moved " << a.moved << ", largest gap " << a.record_gap;
}

INSTANTIATE_TEST_SUITE_P(Fast, StructureRecordFastTide,
                         ::testing::Values(bay_case{"Culvert", culvert_cards("-2 -2"), 0.5f, 0.0f, 0.5f,
                                                    -2.0f, -2.0f, true, 360, 1.0f, 20.0f},
                                           bay_case{"CulvertHighInverts", culvert_cards("-0.5 -0.5"), 0.5f,
                                                    0.0f, 0.5f, -2.0f, -2.0f, true, 360, 1.0f, 20.0f},
                                           bay_case{"Weir", weir_cards, 0.5f, 0.0f, 0.5f, -2.0f, -2.0f, false,
                                                    360, 1.0f, 20.0f},
                                           bay_case{"OpenGate", gate_cards(""), 0.5f, 0.0f, 0.5f, -2.0f,
                                                    -2.0f, false, 360, 1.0f, 20.0f}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace qel::runtest
