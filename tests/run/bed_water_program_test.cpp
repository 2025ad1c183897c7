// The water through the bed update of a morphology step, end to end: a wet
// cell keeps its level, so its depth moves by the bed's change; a dry cell
// keeps the water it holds. The run's water balance books the water the bed
// displaced, worked out here from the bed datasets and the cell areas, and
// keeps its error within 1e-5 of the water exchanged. The sediment inlet
// example, set up from its cards and stepped as the flow driver steps it,
// books the same from the bed of its cells before and after each step.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <iostream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "flow/water_balance.hpp"
#include "h5_record.hpp"
#include "model_steps.hpp"
#include "program_fixture.hpp"

namespace {

namespace fs = std::filesystem;
using qel::runtest::all_records;
using qel::runtest::record;

class BedWater : public qel::runtest::program_fixture {
protected:
    BedWater() : program_fixture("qel_bedwater_") {}

    struct balance {
        double in = 0.0, out = 0.0, bed = 0.0, stored = 0.0, error = 0.0;
        double exchange() const { return std::max(in, out); }
    };
    balance run_balance() const {
        const std::vector<std::string> l = lines("QEL_DIAG.txt");
        balance b;
        b.in = summary_value(l, "   In (open boundaries, precipitation):");
        b.out = summary_value(l, "   Out (open boundaries, evaporation):");
        b.stored = summary_value(l, "   Stored (change of storage):");
        const bool bed = std::any_of(l.begin(), l.end(), [](const std::string& x) {
            return x.rfind("   Bed change (water it gave the cells):", 0) == 0;
        });
        if (bed) {
            b.bed = summary_value(l, "   Bed change (water it gave the cells):");
            b.error = summary_value(l, "   Error (stored - in + out - bed):");
        } else {
            b.error = summary_value(l, "   Error (stored - in + out):");
        }
        return b;
    }
};

// The basin example (rain of 0.1 m/h for 6 h on a closed basin with a dry
// beach) with sediment of 0.15 mm: its bed hardly moves, and it stores the
// rain as the run without sediment does, the beach's dry cells keeping the
// rain that fell on them (the bed update once set them to the drying depth
// below the level their wet neighbours had: 13 % of the rain vanished and
// the level at 6 h was 0.541 m, not 0.560 m).
TEST_F(BedWater, BasinWithSedimentStoresItsRain) {
    copy_example("basin", "basin.qecards", {});
    ASSERT_EQ(run("basin.qecards"), 0) << "see " << (dir_ / "stdout.txt");
    const balance plain = run_balance();
    const std::vector<float> eta = record(dir_ / "basin_wse.h5", "/Simulation/Water_Elevation", 6.0);
    clear();
    copy_example("basin", "basin.qecards",
                 {{"END_PARAMETERS", "CALC_SEDIMENT_TRANSPORT ON\nSEDIMENT_GRAIN_SIZE 0.15\nEND_PARAMETERS"}});
    ASSERT_EQ(run("basin.qecards"), 0) << "see " << (dir_ / "stdout.txt");
    const balance sed = run_balance();
    const std::vector<float> eta_sed = record(dir_ / "basin_wse.h5", "/Simulation/Water_Elevation", 6.0);
    ASSERT_FALSE(eta.empty());
    ASSERT_EQ(eta.size(), eta_sed.size());

    ASSERT_GT(plain.in, 2.0e5);
    EXPECT_NEAR(plain.stored, plain.in, 1.0e-5 * plain.in);
    EXPECT_NEAR(sed.in, plain.in, 1.0e-3 * plain.in);
    EXPECT_NEAR(sed.stored, plain.stored, 1.0e-3 * plain.stored);
    EXPECT_LT(std::fabs(sed.bed), 1.0e-4 * sed.in) << "the bed hardly moves";
    EXPECT_LT(std::fabs(sed.error), 1.0e-5 * sed.exchange());
    // the level of the wet cells at 6 h
    const float level = *std::max_element(eta.begin(), eta.end());
    const float level_sed = *std::max_element(eta_sed.begin(), eta_sed.end());
    EXPECT_GT(level, 0.5f);
    EXPECT_NEAR(level_sed, level, 1.0e-3f * level);
}

// A tidal flat of 30 x 2 cells of 100 m, its bed rising from 1.5 m deep at
// the open west edge to 0.8 m above the datum at the east end, under an M2
// tide of 0.8 m for 13 h, one grain size, the bed change accelerated ten
// times: the flat dries on the ebb and wets on the flood while the bed
// moves. The run's bed line is the water the bed displaced at the cells
// that hold their level, -sum over the steps and the wet cells of
// A (zb - zb_before), worked out from the bed and water level written at
// every step (a dry cell's level is -999); it equals that to 1e-6 of the
// water exchanged, and the run's error stays within 1e-5 of it. (The bed
// update once reset the dry cells to the drying depth below the level of
// their wet neighbours, and the bed line booked 21,500 m^3 here.)
TEST_F(BedWater, DryingFlatBooksTheWaterItsBedDisplaced) {
    constexpr int nx = 30, ny = 2;
    constexpr float dx = 100.0f;
    write("flat.cart", qel::runtest::beach_cart(nx, ny, dx, dx, [](int i) {
              return 1.5f - 2.3f * (static_cast<float>(i) - 0.5f) / static_cast<float>(nx);
          }));
    write("flat.bid", "1\n2\n1\n31\n");
    write("flat.qecards",
          "GRID_FILE flat.cart\nHYDRO_TIMESTEP 180 sec\nDURATION_RUN 13 hrs\nDURATION_RAMP 1 hrs\n"
          "MANNINGS_N_CONSTANT 0.025\n"
          "BOUNDARY_BEGIN\nCELLSTRING flat.bid 1\nHARMONIC_BEGIN\nHARMONIC 28.984104 0.8 0.0\nEND\n"
          "BOUNDARY_END\n"
          "CALC_SEDIMENT_TRANSPORT ON\nSEDIMENT_GRAIN_SIZE 0.15\nMORPH_ACCEL_FACTOR 10\n"
          "TIME_LIST_1 1 0.0 13.0 0.05\nWSE_OUT_TIMES_LIST 1\nMORPH_OUT_TIMES_LIST 1\nEND_PARAMETERS\n");
    ASSERT_EQ(run("flat.qecards"), 0) << "see " << (dir_ / "stdout.txt");
    const balance b = run_balance();
    const qel::runtest::h5_records depth = all_records(dir_ / "flat_sol.h5", "/Simulation/Depth");
    const qel::runtest::h5_records eta = all_records(dir_ / "flat_sol.h5", "/Simulation/Water_Elevation");
    // a record at every step of 180 s
    ASSERT_EQ(depth.t.size(), 261u);
    ASSERT_EQ(eta.t, depth.t);
    const double area = static_cast<double>(dx) * dx;
    double displaced = 0.0, moved = 0.0;
    int dried = 0, wetted = 0;
    for (std::size_t s = 1; s < depth.t.size(); ++s) {
        ASSERT_EQ(depth.v[s].size(), static_cast<std::size_t>(nx * ny));
        for (std::size_t i = 0; i < depth.v[s].size(); ++i) {
            const bool wet = eta.v[s][i] != -999.0f, wet_before = eta.v[s - 1][i] != -999.0f;
            dried += wet_before && !wet;
            wetted += wet && !wet_before;
            // Depth is the bed's depth below the datum, -zb
            const double dz = -(static_cast<double>(depth.v[s][i]) - depth.v[s - 1][i]);
            moved += area * std::fabs(dz);
            if (wet) displaced -= area * dz;
        }
    }
    const std::string figures = "in " + std::to_string(b.in) + ", out " + std::to_string(b.out) + ", bed line " +
                                std::to_string(b.bed) + ", from the bed " + std::to_string(displaced) +
                                ", bed moved " + std::to_string(moved) + ", error " + std::to_string(b.error);
    EXPECT_GT(dried, 10) << figures;
    EXPECT_GT(wetted, 10) << figures;
    ASSERT_GT(b.exchange(), 1.0e5) << figures;
    EXPECT_GT(moved, 100.0) << figures;
    EXPECT_GT(std::fabs(displaced), 10.0) << figures;
    EXPECT_NEAR(b.bed, displaced, 1.0e-6 * b.exchange()) << figures;
    EXPECT_LT(std::fabs(b.error), 1.0e-5 * b.exchange()) << figures;
}

// The sediment inlet example (one grain size, the morphology ten times
// faster) over half a day, its flats behind the inlet drying on the ebb,
// set up from its cards and stepped as the flow driver steps it: over the
// sediment steps, the bed of every cell before and after the step and the
// wet cells give -sum A (zb - zb_before), the water the beds displaced;
// the run's bed line is that, and the water the cells hold changes by it
// through the bed updates, with the drying depth's line for a wet cell
// whose bed rose to within the drying depth of its level. (The line once booked the water the bed update
// reset in the dry cells: 2.6e4 m^3 over the day, against a bed whose net
// change was about 1 m^3.)
TEST_F(BedWater, InletSedimentExampleBooksTheWaterItsWetBedsDisplaced) {
    copy_example("inlet-sed", "inlet_sed.qecards", {{"DURATION_RUN 24.0 hrs", "DURATION_RUN 12.0 hrs"}});
    int code = 0;
    const std::string mesh = qel::testfiles::make_inlet_mesh(dir_ / "inlet.2dm", code);
    ASSERT_EQ(code, 0) << mesh;
    double displaced = 0.0, held_change = 0.0, before = 0.0;
    int drying_steps = 0, steps = 0;
    std::vector<float> zb;
    const auto held = [](const qel::model& m) {
        double v = 0.0;
        for (int i = 1; i <= m.grid.ncells; ++i) v += static_cast<double>(m.grid.areap(i)) * m.flow.h(i);
        return v;
    };
    const std::unique_ptr<qel::model> m = qel::runtest::run_steps(
        dir_, "inlet_sed.qecards",
        [&](const qel::model& mm) {
            zb.assign(static_cast<std::size_t>(mm.grid.ncells) + 1, 0.0f);
            for (int i = 1; i <= mm.grid.ncells; ++i) zb[static_cast<std::size_t>(i)] = mm.grid.zb(i);
            before = held(mm);
        },
        [&](const qel::model& mm) {
            held_change += held(mm) - before;
            bool dried = false;
            for (int i = 1; i <= mm.grid.ncells; ++i) {
                dried = dried || (mm.flow.iwet(i) == 0 && mm.flow.iwet1(i) != 0);
                if (mm.flow.iwet(i) != 0)
                    displaced -= static_cast<double>(mm.grid.areap(i)) *
                                 (mm.grid.zb(i) - zb[static_cast<std::size_t>(i)]);
            }
            drying_steps += dried;
            ++steps;
        });
    const double exchange = std::max(m->flow.wb_in, m->flow.wb_out);
    const double line = m->flow.wb_totals[qel::wb_bed];
    const double floor = m->flow.wb_totals[qel::wb_bed_floor];
    const std::string figures = "bed line " + std::to_string(line) + ", from the bed " + std::to_string(displaced) +
                                ", drying depth line " + std::to_string(floor) + ", water held changed by " +
                                std::to_string(held_change) + ", exchange " + std::to_string(exchange);
    std::cout << "  " << figures << "\n";
    // the whole half day, in 240 steps of 180 s and the halves of those
    // repeated at a shorter step
    EXPECT_GE(steps, 240);
    EXPECT_NEAR(m->ctrl.timesecs_dbl, 12.0 * 3600.0, 1.0e-6);
    // cells dry on both ebbs (in 11 steps; in more than 20 while cells the
    // ebb left at their floor were held wet there and dried later, one by one)
    EXPECT_GT(drying_steps, 5) << figures;
    ASSERT_GT(exchange, 1.0e6) << figures;
    EXPECT_GT(std::fabs(displaced), 1.0) << figures;
    EXPECT_NEAR(line, displaced, 1.0e-9 * exchange) << figures;
    EXPECT_NEAR(held_change, displaced, 1.0e-6 * exchange) << figures;
    // what the two lines book is what the water the cells hold did
    EXPECT_NEAR(held_change, displaced + floor, 1.0e-8 * exchange) << figures;
}

}  // namespace
