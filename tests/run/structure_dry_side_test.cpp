// A structure with water on one side and a dry cell on the other, run by
// the flow step: a marsh behind a culvert or a gate floods on the rising
// tide and drains on the falling one, a ponded marsh drains through a
// culvert, a gate or a weir onto a dry apron (the structure is its only
// way out), a dry marsh fills to the level of the basin
// that feeds it, and every case keeps its water as well as the same case
// without the structure. Rain on dry flats is kept by the cells it falls on.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <string>

#include "flow/water_balance.hpp"
#include "flow_model_fixture.hpp"
#include "numerics/der_test_grids.hpp"
#include "open_boundary_fixture.hpp"
#include "structure_run_fixture.hpp"

namespace qel::runtest {
namespace {

constexpr float cell = 20.0f;
constexpr float m2_period = 12.42f;
constexpr float pi = 3.14159265f;

bool is_gate_or_weir_cell(const model& m, int i) {
    const auto has = [i](const vec1<int>& cells) {
        for (std::size_t j = 1; j <= cells.size(); ++j)
            if (cells(static_cast<int>(j)) == i) return true;
        return false;
    };
    return has(m.structs.tg.tg_cell) || has(m.structs.wr.wr_cell);
}

// The water the cells with x_lo < x < x_hi hold, h A (a dry cell holds its
// depth h), gate and weir cells left out (m^3).
double held_between(const model& m, float x_lo, float x_hi) {
    double v = 0.0;
    for (int i = 1; i <= m.grid.ncells; ++i) {
        if (m.grid.x(i) < x_lo || m.grid.x(i) > x_hi || is_gate_or_weir_cell(m, i)) continue;
        v += static_cast<double>(m.flow.h(i)) * static_cast<double>(m.grid.areap(i));
    }
    return v;
}

int wet_between(const model& m, float x_lo, float x_hi) {
    int n = 0;
    for (int i = 1; i <= m.grid.ncells; ++i)
        if (m.grid.x(i) > x_lo && m.grid.x(i) < x_hi) n += m.flow.iwet(i);
    return n;
}

int cells_between(const model& m, float x_lo, float x_hi) {
    int n = 0;
    for (int i = 1; i <= m.grid.ncells; ++i)
        if (m.grid.x(i) > x_lo && m.grid.x(i) < x_hi) ++n;
    return n;
}

// Replaces @COL (the ids of the column at x = 110 m), @MARSH (the cell at
// (90, 30)) and @SEA (the cell at (130, 30)) in structure cards.
std::string placed(const model& m, std::string cards, int rows) {
    const auto put = [&](const std::string& key, const std::string& v) {
        for (std::size_t at; (at = cards.find(key)) != std::string::npos;) cards.replace(at, key.size(), v);
    };
    std::string col;
    for (int r = 0; r < rows; ++r)
        col += " " + std::to_string(input_id_at(m.grid, 110.0f, cell * (static_cast<float>(r) + 0.5f)));
    put("@COL", col);
    put("@MARSH", " " + std::to_string(input_id_at(m.grid, 90.0f, 30.0f)));
    put("@SEA", " " + std::to_string(input_id_at(m.grid, 130.0f, 30.0f)));
    return cards;
}

const std::string marsh_culvert =
    "CULVERT_BEGIN\nNUMBER_CULVERTS 1\nTYPE BOX\nCELLS@MARSH@SEA\nWIDTH 1\nHEIGHT 1\nLENGTH 20\n"
    "INVERT_ELEVATIONS 0.05 0.05\nOUTFLOW_ANGLES 180 0\nCULVERT_END\n";
const std::string marsh_gate =
    "TIDE_GATE_BEGIN\nNUMBER_TIDE_GATE 1\nNUM_CELL_TIDE_GATE 3\nCELLS@COL\n"
    "DISTRIBUTION_COEFFICIENT 1 1 1\nORIENTATION 2\nFLOW_COEFFICIENT 0.8 0.8\n"
    "OPEN_HEIGHT 1\nBOTTOM_ELEVATION -1\nMETH 1\nTIDE_GATE_END\n";
const std::string marsh_weir =
    "WEIR_BEGIN\nNUMBER_WEIRS 1\nNUM_CELL_WEIRS 3\nCELLS@COL\nDISTRIBUTION_COEFFICIENT 1 1 1\n"
    "ORIENTATION 2\nTYPE 1\nFLOW_COEFFICIENT 0.5 0.5\nCREST_ELEVATION -1\nMETH 1\nWEIR_END\n";

// 11 x 3 cells of 20 m whose column at x = 110 m is no part of the grid:
// the two sides meet through the culvert alone.
grid_geom bay_cart_walled() {
    return testgrid::cart_grid(
        {.nx = 11, .ny = 3, .dx = cell, .dy = cell, .inactive = {6, 17, 28}, .defaults = true});
}

// Outflow (m^3/s) of the cells with x < x_cut through their faces to the
// cells beyond it.
double outflow_past(const model& m, float x_cut) {
    double q = 0.0;
    for (int i = 1; i <= m.grid.ncells; ++i) {
        if (!(m.grid.x(i) < x_cut)) continue;
        for (int k = 1; k <= m.grid.ncface(i); ++k) {
            const int nb = m.grid.cell2cell(k, i);
            if (nb >= 1 && nb <= m.grid.ncells && m.grid.x(nb) > x_cut) q += m.flow.flux(k, i);
        }
    }
    return q;
}

struct marsh_account {
    double closure = 0.0;    // change of the water held + outflow at the open boundary (m^3)
    double inner = 0.0;      // the same for the cells short of the boundary column (m^3)
    double marsh_max = 0.0;  // most water the marsh held above its start (m^3)
    double marsh_end = 0.0;  // water the marsh holds above its start at the end (m^3)
    int wet_max = 0;         // most marsh cells wet at once
    int marsh_cells = 0;
};

// 11 x 3 cells of 20 m: a marsh (bed +0.05 m, dry) west of x = 100 m, the
// structure column at x = 110 m (no part of the grid for a culvert, so that
// the marsh meets the channel through the culvert alone; channel bed without
// a structure or with a gate), a channel (bed -2 m) east of it,
// driven at its east end by an M2 tide of 0.6 m that starts at low water.
// The boundary column is x > 200 m.
constexpr float inner_cut = 200.0f;

marsh_account run_marsh_tide(const std::string& cards, bool wall, int steps, const std::string& prefix) {
    flow_model_opts o;
    o.dt = 30.0f;
    o.boundaries = [](model& m) { add_harmonic(m.bnd, grid_edge(m.grid, 1.0f, 0.0f), 0.6f, m2_period, pi); };
    o.structures = [&](model& m) {
        if (!cards.empty()) add_structures(m, placed(m, cards, 3), prefix);
    };
    auto mp = make_flow_model(
        wall ? bay_cart_walled()
             : testgrid::cart_grid({.nx = 11, .ny = 3, .dx = cell, .dy = cell, .defaults = true}),
        [wall](float x, float) { return x < 100.0f ? 0.05f : (x < 120.0f && wall ? 5.0f : -2.0f); },
        [](float x, float) { return x < 100.0f ? 0.05f : -0.6f; }, o);
    model& m = *mp;
    marsh_account a;
    a.marsh_cells = cells_between(m, 0.0f, 100.0f);
    const double all0 = held_between(m, -1.0f, 1.0e9f), marsh0 = held_between(m, 0.0f, 100.0f);
    const double inner0 = held_between(m, -1.0f, inner_cut);
    for (int step = 0; step < steps; ++step) {
        flow_model_step(m, [&](model& mm) {
            a.closure += wb_step_sums(mm.grid, mm.ctrl, mm.flow, mm.bnd, mm.met).outflow_bnd;
            a.inner += outflow_past(mm, inner_cut) * mm.ctrl.dtime;
            a.marsh_max = std::max(a.marsh_max, held_between(mm, 0.0f, 100.0f) - marsh0);
            a.wet_max = std::max(a.wet_max, wet_between(mm, 0.0f, 100.0f));
        });
    }
    a.closure += held_between(m, -1.0f, 1.0e9f) - all0;
    a.inner += held_between(m, -1.0f, inner_cut) - inner0;
    a.marsh_end = held_between(m, 0.0f, 100.0f) - marsh0;
    return a;
}

struct marsh_case {
    const char* name;
    std::string cards;
    bool wall;     // the structure column is a wall (culvert)
    double share;  // of the water that flooded the marsh the closure may miss
};

class MarshBehindStructure : public ::testing::TestWithParam<marsh_case> {};

// Over one tide the marsh floods (every cell wet, more than half of the
// water that would stand on it at high water) and drains again (less than
// a tenth of that left above its start). The cells short of the boundary
// column, counted with the fluxes of the faces into it, keep their water to
// the closure of the same channel without the structure: a gate or weir
// whose floor or crest lies 1 m below the marsh draws it to its own floor as
// it dries, and must not make water there. The whole, counted with the
// boundary's own discharge, keeps it to that closure or to 5e-5 (a gate) or
// 2e-4 (a weir) of the water that flooded the marsh: while the marsh
// finishes drying the outer iterations stop at the residual target, and the
// boundary's discharge, taken from the velocity beyond it, differs from the
// water its cells exchanged by that residual.
TEST_P(MarshBehindStructure, FloodsOnTheRiseDrainsOnTheFallKeepsTheWater) {
    quiet_run q("structure_dry_side");
    const marsh_case& c = GetParam();
    const auto dir = testgrid::fresh_temp_dir("structure_dry_side_run");
    constexpr int one_tide = 1490;  // 12.42 h of 30 s
    const marsh_account with = run_marsh_tide(c.cards, c.wall, one_tide, (dir / "with").string());
    const marsh_account without = run_marsh_tide("", c.wall, one_tide, (dir / "without").string());
    std::filesystem::remove_all(dir);
    // 0.55 m over the marsh at a high water of 0.6 m
    const double full = 0.55 * cell * cell * with.marsh_cells;
    EXPECT_EQ(with.wet_max, with.marsh_cells);
    EXPECT_GT(with.marsh_max, 0.5 * full);
    EXPECT_LT(with.marsh_end, 0.1 * with.marsh_max);
    EXPECT_LT(std::abs(with.closure),
              std::max(2.0 * std::abs(without.closure), c.share * with.marsh_max) + 0.05)
        << "without the structure " << without.closure << ", marsh max " << with.marsh_max << " end "
        << with.marsh_end;
    EXPECT_LT(std::abs(with.inner), 2.0 * std::abs(without.inner) + 0.01)
        << "short of the boundary column, without the structure " << without.inner;
}

INSTANTIATE_TEST_SUITE_P(Tide, MarshBehindStructure,
                         ::testing::Values(marsh_case{"Culvert", marsh_culvert, true, 5.0e-5},
                                           marsh_case{"Gate", marsh_gate, false, 5.0e-5},
                                           marsh_case{"Weir", marsh_weir, false, 2.0e-4}),
                         [](const auto& info) { return std::string(info.param.name); });

// Two closed basins joined by a culvert through a wall: the water one side
// passes into the dry other side is kept and the dry side wets.
struct basin_case {
    const char* name;
    std::function<grid_geom()> grid;
    float west_bed, west_level;  // the marsh west of the wall (m)
    float east_bed, east_level;  // the basin or apron east of it (m)
    int steps;                   // of 10 s
};

class CulvertIntoDryBasin : public ::testing::TestWithParam<basin_case> {};

// The dry side gets water and wets, the two sides meet where the higher
// side can fill the other (or the upstream side has drained to the
// culvert's invert), and the water of the closed system stays what it was
// to 1e-4 of what crossed.
TEST_P(CulvertIntoDryBasin, TheDrySideWetsAndTheWaterIsKept) {
    quiet_run q("culvert_dry_basin");
    const basin_case& c = GetParam();
    const auto dir = testgrid::fresh_temp_dir("culvert_dry_basin_run");
    flow_model_opts o;
    o.dt = 10.0f;
    o.structures = [&](model& m) { add_structures(m, placed(m, marsh_culvert, 3), (dir / "run").string()); };
    const bool west_dry = c.west_level <= c.west_bed;
    auto mp = make_flow_model(
        c.grid(), [&c](float x, float) { return x < 100.0f ? c.west_bed : (x < 120.0f ? 5.0f : c.east_bed); },
        [&c](float x, float) { return x < 100.0f ? c.west_level : (x < 120.0f ? 5.0f : c.east_level); }, o);
    model& m = *mp;
    m.hydro.waterponding = true;  // two closed basins: each is a pond
    const double all0 = held_between(m, -1.0f, 1.0e9f);
    const float dry_lo = west_dry ? 0.0f : 120.0f, dry_hi = west_dry ? 100.0f : 1.0e9f;
    const double dry0 = held_between(m, dry_lo, dry_hi);
    double passed = 0.0, worst = 0.0;
    for (int step = 0; step < c.steps; ++step) {
        const double before = held_between(m, dry_lo, dry_hi);
        flow_model_step(m, [&](model& mm) {
            const double q = std::abs(mm.structs.cv.cv_q(1)) * mm.ctrl.dtime;
            passed += q;
            if (q > 0.1) worst = std::max(worst, std::abs(held_between(mm, dry_lo, dry_hi) - before - q) / q);
        });
    }
    std::filesystem::remove_all(dir);
    const double gained = held_between(m, dry_lo, dry_hi) - dry0;
    EXPECT_GT(gained, 100.0) << "the dry side receives water";
    EXPECT_GT(wet_between(m, dry_lo, dry_hi), 0);
    EXPECT_NEAR(gained, passed, 1.0e-2 * passed);
    EXPECT_LT(worst, 2.0e-3) << "every step the dry side gains what the culvert reports";
    EXPECT_LT(std::abs(held_between(m, -1.0f, 1.0e9f) - all0), 1.0e-4 * passed + 0.05);
}

grid_geom bay_cart() {
    return testgrid::cart_grid({.nx = 11, .ny = 3, .dx = cell, .dy = cell, .defaults = true});
}
// The marsh block refined: the culvert's marsh end is a coarse cell beside
// quarter cells.
grid_geom bay_tel() {
    return dertest::tel_grid(11, 3, cell, 1, 3, 1, 3);
}

INSTANTIATE_TEST_SUITE_P(
    Basins, CulvertIntoDryBasin,
    ::testing::Values(basin_case{"FillsDryMarshCartesian", bay_cart, 0.05f, 0.05f, -1.0f, 0.5f, 720},
                      basin_case{"FillsDryMarshTelescoping", bay_tel, 0.05f, 0.05f, -1.0f, 0.5f, 720},
                      basin_case{"FillsDryMarshWalled", bay_cart_walled, 0.05f, 0.05f, -1.0f, 0.5f, 720},
                      basin_case{"DrainsOntoDryApronCartesian", bay_cart, 0.05f, 0.5f, 0.0f, 0.0f, 720},
                      basin_case{"DrainsOntoDryApronTelescoping", bay_tel, 0.05f, 0.5f, 0.0f, 0.0f, 720}),
    [](const auto& info) { return std::string(info.param.name); });

// A ponded marsh (bed +0.05 m, level +0.5 m) behind a gate or weir whose
// other side is a dry apron (bed 0, one column) before a closed basin at
// -1 m: the water can only leave through the structure onto the dry apron.
struct apron_case {
    const char* name;
    std::function<grid_geom()> grid;
    std::string cards;  // empty: the structure column is open channel at the floor
};

struct apron_account {
    double marsh0 = 0.0, marsh_end = 0.0;  // water the marsh holds above its floor (m^3)
    double closure = 0.0;                  // change of the water of the closed whole (m^3)
    int apron_wet_max = 0;                 // most apron cells wet at once
};

apron_account run_apron(const apron_case& c, const std::string& prefix) {
    flow_model_opts o;
    o.dt = 30.0f;
    o.structures = [&](model& m) {
        if (!c.cards.empty()) add_structures(m, placed(m, c.cards, 3), prefix);
    };
    // marsh x < 100, structure column 100..120, apron 120..140, basin beyond
    const auto bed = [&c](float x, float) {
        if (x < 100.0f) return 0.05f;
        if (x < 120.0f) return c.cards.empty() ? -1.0f : -2.0f;
        return x < 140.0f ? 0.0f : -2.0f;
    };
    auto mp = make_flow_model(
        c.grid(), bed, [](float x, float) { return x < 100.0f ? 0.5f : -1.0f; }, o);
    model& m = *mp;
    m.hydro.waterponding = true;  // a closed whole: the marsh is a pond
    const double hmin = m.hydro.hmin;
    // the water of the marsh cells above the drying depth
    const auto marsh = [&] {
        double v = 0.0;
        for (int i = 1; i <= m.grid.ncells; ++i)
            if (m.grid.x(i) < 100.0f) v += (m.flow.h(i) - hmin) * static_cast<double>(m.grid.areap(i));
        return v;
    };
    apron_account a;
    a.marsh0 = marsh();
    const double all0 = held_between(m, -1.0f, 1.0e9f);
    for (int step = 0; step < 240; ++step)
        flow_model_step(m, [&](model& mm) {
            a.apron_wet_max = std::max(a.apron_wet_max, wet_between(mm, 120.0f, 140.0f));
        });
    a.marsh_end = marsh();
    a.closure = held_between(m, -1.0f, 1.0e9f) - all0;
    return a;
}

class MarshOntoDryApron : public ::testing::TestWithParam<apron_case> {};

// In two hours the marsh drains through the structure onto the apron, which
// wets, and into the basin (less than a tenth of its water left above its
// floor), and the closed whole keeps its water to the closure of the same
// marsh with an open channel at the structure's floor in its place.
TEST_P(MarshOntoDryApron, DrainsThroughTheStructureAndKeepsTheWater) {
    quiet_run q("marsh_dry_apron");
    const apron_case& c = GetParam();
    const auto dir = testgrid::fresh_temp_dir("marsh_dry_apron_run");
    const apron_account with = run_apron(c, (dir / "with").string());
    const apron_account open = run_apron({c.name, c.grid, ""}, (dir / "open").string());
    std::filesystem::remove_all(dir);
    EXPECT_GT(with.marsh0, 1000.0);
    EXPECT_GT(with.apron_wet_max, 0) << "the structure passes water onto the dry apron";
    EXPECT_LT(with.marsh_end, 0.1 * with.marsh0) << "the marsh drains";
    EXPECT_LT(std::abs(with.closure), 2.0 * std::abs(open.closure) + 0.02)
        << "open channel " << open.closure << ", marsh " << with.marsh0 << " -> " << with.marsh_end;
}

const std::string apron_gate =
    "TIDE_GATE_BEGIN\nNUMBER_TIDE_GATE 1\nNUM_CELL_TIDE_GATE 3\nCELLS@COL\n"
    "DISTRIBUTION_COEFFICIENT 1 1 1\nORIENTATION 2\nFLOW_COEFFICIENT 0.8 0.8\n"
    "OPEN_HEIGHT 1\nBOTTOM_ELEVATION -1\nMETH 1\nTIDE_GATE_END\n";
const std::string apron_weir =
    "WEIR_BEGIN\nNUMBER_WEIRS 1\nNUM_CELL_WEIRS 3\nCELLS@COL\nDISTRIBUTION_COEFFICIENT 1 1 1\n"
    "ORIENTATION 2\nTYPE 1\nFLOW_COEFFICIENT 0.5 0.5\nCREST_ELEVATION -1\nMETH 1\nWEIR_END\n";

INSTANTIATE_TEST_SUITE_P(Apron, MarshOntoDryApron,
                         ::testing::Values(apron_case{"GateCartesian", bay_cart, apron_gate},
                                           apron_case{"GateTelescoping", bay_tel, apron_gate},
                                           apron_case{"WeirCartesian", bay_cart, apron_weir},
                                           apron_case{"WeirTelescoping", bay_tel, apron_weir}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace qel::runtest
