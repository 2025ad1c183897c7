// A lagoon joined to the sea by a channel with a tide gate, set up from its
// card files as a user writes them (a Cartesian grid of 16 x 6 cells of
// 20 m: lagoon in the west, a barrier with a channel two cells wide, sea in
// the east) and stepped as the flow driver steps it. An EBB gate drains the
// lagoon on the falling tide, runs dry and never lets the flood in; a gate
// fed by a river spills over its sill into a dry channel cell and passes the
// river's discharge steadily. The lagoon's water changes by what the gate
// reports and the river brings.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <sstream>
#include <string>
#include <vector>

#include "control/gravity.hpp"
#include "flow/water_balance.hpp"
#include "flow_model_fixture.hpp"
#include "model_setup.hpp"
#include "program_fixture.hpp"
#include "run/flow_imp.hpp"
#include "run/flow_update.hpp"
#include "run/time_step_control.hpp"

namespace {

namespace fs = std::filesystem;

constexpr int nx = 16, ny = 6;
constexpr float side = 20.0f;

int cell_id(int i, int j) {
    return (j - 1) * nx + i;
}

// Lagoon (columns 1-6, bed -0.2 m), barrier (columns 7-9, bed +1.5 m) with
// a channel in rows 3 and 4 (bed channel_bed; column 8 holds the gate, whose
// bed the gate's sill sets), sea (columns 10-16, bed -2.5 m).
float bed_at(int i, int j, float lagoon_end, float sea_end) {
    if (i <= 6) return -0.2f;
    if (i <= 9) {
        if (j != 3 && j != 4) return 1.5f;
        return i == 7 ? lagoon_end : sea_end;
    }
    return -2.5f;
}

std::string lagoon_cart(float lagoon_end, float sea_end) {
    std::ostringstream c;
    c << "GRID_TYPE RECTILINEAR\nGRID_NUMBER_CELLS_X " << nx << "\nGRID_NUMBER_CELLS_Y " << ny
      << "\nGRID_RESOLUTION_X_BEGIN\n";
    for (int i = 0; i < nx; ++i) c << side << "\n";
    c << "GRID_RESOLUTION_X_END\nGRID_RESOLUTION_Y_BEGIN\n";
    for (int j = 0; j < ny; ++j) c << side << "\n";
    c << "GRID_RESOLUTION_Y_END\nGRID_DEPTHS_BEGIN\n";
    for (int j = 1; j <= ny; ++j)
        for (int i = 1; i <= nx; ++i) c << -bed_at(i, j, lagoon_end, sea_end) << "\n";
    c << "GRID_DEPTHS_END\nGRID_ACTIVITY_BEGIN\n";
    for (int k = 0; k < nx * ny; ++k) c << "1\n";
    c << "GRID_ACTIVITY_END\n";
    return c.str();
}

// String 1: the sea's east column; string 2: the river, four cells of the
// lagoon's west column.
std::string lagoon_bid() {
    std::ostringstream b;
    b << "2\n" << ny << "\n";
    for (int j = 1; j <= ny; ++j) b << cell_id(nx, j) << (j < ny ? " " : "\n");
    b << "4\n"
      << cell_id(1, 2) << " " << cell_id(1, 3) << " " << cell_id(1, 4) << " " << cell_id(1, 5) << "\n";
    return b.str();
}

std::string gate_block(float sill) {
    return "TIDE_GATE_BEGIN\nNUMBER_TIDE_GATE 1\nNUM_CELL_TIDE_GATE 2\nCELLS " +
           std::to_string(cell_id(8, 3)) + " " + std::to_string(cell_id(8, 4)) +
           "\nDISTRIBUTION_COEFFICIENT 1 1\nORIENTATION 2\nFLOW_COEFFICIENT 0.8 0.8\nOPEN_HEIGHT 1\n"
           "BOTTOM_ELEVATION " +
           std::to_string(sill) +
           "\nMETH 1\nSCHEDULE_BEGIN\nOPERATION_TYPE EBB\nSCHEDULE_END\nTIDE_GATE_END\n";
}

// What a run's steps showed.
struct lagoon_record {
    std::vector<double> t;        // end of each step (h)
    std::vector<double> q;        // the gate's reported discharge, sea-ward positive (m^3/s)
    std::vector<double> store;    // water the lagoon holds at the end of each step (m^3)
    std::vector<double> balance;  // change of the lagoon's water + gate outflow - river, per step (m^3)
    std::vector<double> off;  // most a wet cell of the sea or the lagoon stands off a wet neighbour there (m)
    double wb_error = 0.0;    // the run's water balance: stored - in + out (m^3)
    int halvings = 0;         // steps repeated with a smaller time step
    std::vector<double> repeated_at;  // end of each step that was repeated (h)
};

// The most a wet cell of the sea (columns 10-16) or of the lagoon (columns
// 1-6) stands above or below a wet neighbour of its own water (m).
double most_off(const qel::model& m) {
    const auto level = [&](int i, int j) {
        const int c = cell_id(i, j);
        return m.flow.iwet(c) == 1 ? m.grid.zb(c) + m.flow.h(c) : std::nanf("");
    };
    double worst = 0.0;
    for (int j = 1; j <= ny; ++j)
        for (int i = 1; i <= nx; ++i) {
            if (i > 6 && i < 10) continue;
            const float e = level(i, j);
            if (i != 6 && i < nx)
                worst = std::max(worst, static_cast<double>(std::fabs(e - level(i + 1, j))));
            if (j < ny) worst = std::max(worst, static_cast<double>(std::fabs(e - level(i, j + 1))));
        }
    return worst;
}

// Water the lagoon and its channel cell hold (columns 1-7), dry cells with
// the water they keep (m^3).
double lagoon_water(const qel::model& m) {
    double v = 0.0;
    for (int i = 1; i <= m.grid.ncells; ++i)
        if (m.grid.x(i) < 7.0f * side) v += static_cast<double>(m.flow.h(i)) * m.grid.areap(i);
    return v;
}

class LagoonGate : public qel::runtest::program_fixture {
protected:
    LagoonGate() : program_fixture("qel_lagoon_gate_") {}

    // Sets up the run of the card text in the scratch folder and takes its
    // steps up to `hours`; river: the river's discharge (m^3/s).
    lagoon_record run(double hours, double river) {
        const fs::path here = fs::current_path();
        fs::current_path(dir_);
        std::unique_ptr<qel::model> mp;
        try {
            mp = qel::runtest::set_up_from_cards("lagoon.qecards");
        } catch (...) {
            fs::current_path(here);
            throw;
        }
        qel::model& m = *mp;
        std::ostringstream console;
        auto* old = std::cout.rdbuf(console.rdbuf());
        lagoon_record r;
        double before = lagoon_water(m);
        std::size_t seen = 0;
        while (m.ctrl.timehrs < hours - 1.0e-6) {
            qel::time_step_control(m.ctrl, m.run, m.progress, m.solver.solver_status);
            qel::flow_imp(m);
            const double now = lagoon_water(m);
            const double q = m.structs.tg.tg_qtotal(1);
            const double dt = m.ctrl.dtime;
            r.t.push_back(m.ctrl.timehrs);
            r.q.push_back(q);
            r.store.push_back(now);
            r.balance.push_back(now - before + (q - river) * dt);
            r.off.push_back(most_off(m));
            // the repeats of this step: the console's new lines (a search
            // that finds none leaves the place where the next one begins)
            const std::string said = console.str();
            for (std::size_t at = said.find("Recalculating", seen); at != std::string::npos;
                 at = said.find("Recalculating", at + 1))
                r.repeated_at.push_back(m.ctrl.timehrs);
            seen = said.size();
            before = now;
            qel::flow_update(m.grid, m.ctrl, m.flow, m.sed, m.sedst, m.sal, m.salst);
        }
        std::cout.rdbuf(old);
        fs::current_path(here);
        const auto& w = m.flow.wb_totals;
        r.wb_error = w[qel::wb_storage] + w[qel::wb_outflow_bnd] - w[qel::wb_precip] - w[qel::wb_evap];
        r.halvings = static_cast<int>(r.repeated_at.size());
        return r;
    }
};

// An EBB gate (ORIENTATION towards the sea) between a lagoon whose bed
// lies at -0.2 m and the sea on an M2 tide of 0.75 m: the lagoon drains on
// the ebb down to its drying depth and is dry when the flood rises past its
// bed. Over two tides no step reports water going from the sea to the
// lagoon, the lagoon never gains water, and its water changes by what the
// gate reports.
TEST_F(LagoonGate, EbbGateNeverLetsTheFloodIntoADryLagoon) {
    write("lagoon.cart", lagoon_cart(-0.5f, -0.5f));
    write("lagoon.bid", lagoon_bid());
    write("lagoon.qecards",
          "QEL_VERSION 4.1\nGRID_FILE lagoon.cart\nHYDRO_TIMESTEP 30 sec\n"
          "DURATION_RUN 26 hrs\nDURATION_RAMP 1 hrs\n"
          "BOUNDARY_BEGIN\nCELLSTRING lagoon.bid 1\nHARMONIC_BEGIN\n"
          "HARMONIC 28.984104 0.75 0.0\nEND\nBOUNDARY_END\n" +
              gate_block(-0.5f) + "END_PARAMETERS\n");
    const lagoon_record r = run(26.0, 0.0);
    int against = 0, dry_flood = 0;
    double gained = 0.0, worst = 0.0, passed = 0.0;
    for (std::size_t s = 0; s < r.t.size(); ++s) {
        if (r.q[s] < 0.0) ++against;
        passed += r.q[s] * 30.0;
        if (s > 0) gained = std::max(gained, r.store[s] - r.store[s - 1]);
        worst = std::max(worst, std::abs(r.balance[s]));
        dry_flood += r.store[s] < 0.06 * 38 * side * side ? 1 : 0;
    }
    const std::string figures = "steps against the gate " + std::to_string(against) +
                                ", most gained in a step " + std::to_string(gained) + " m^3, worst balance " +
                                std::to_string(worst) + " m^3, passed " + std::to_string(passed) + " m^3";
    // the lagoon drained to its drying depth and stood dry through a flood
    EXPECT_GT(dry_flood, 100) << figures;
    EXPECT_GT(passed, 2000.0) << figures;
    EXPECT_EQ(against, 0) << figures;
    EXPECT_LT(gained, 1.0e-3) << figures;
    EXPECT_LT(worst, 0.05) << figures;
}

// The sea held at -0.7 m, an EBB gate with its sill at +0.1 m, a river of
// 1 m^3/s into the lagoon: the lagoon fills to the sill and spills over it
// into the channel cell beyond, whose bed (-0.5 m) stands above the sea, so
// that the cell is dry until the gate feeds it. Once the lagoon has filled,
// the gate passes the river's discharge steadily (every step within 10 %)
// instead of opening in bursts whenever the lagoon stands the drying depth
// over the sill, the step is repeated at most at the first spill, and the
// lagoon's water changes by the river less what the gate reports. The
// channel cell's floor does not fight the gate's spill: once it passes the
// river, no cell of the sea or the lagoon stands more than 5 cm off its
// neighbours (the face from the channel cell, held at the drying depth, to
// the deep sea cell carries the channel cell's depth, not metres of it: the
// sea cell beside the channel stood 0.23 m below its neighbours, where the
// drain to the floor took back every step what the solve had drawn from the
// channel cell), and the run's water balance closes.
TEST_F(LagoonGate, GateSpillingIntoADryChannelCellPassesTheRiverSteadily) {
    write("lagoon.cart", lagoon_cart(-0.2f, -0.5f));
    write("lagoon.bid", lagoon_bid());
    write("lagoon.qecards",
          "QEL_VERSION 4.1\nGRID_FILE lagoon.cart\nHYDRO_TIMESTEP 30 sec\n"
          "DURATION_RUN 5 hrs\nDURATION_RAMP 0.5 hrs\n"
          "BOUNDARY_BEGIN\nCELLSTRING lagoon.bid 1\nWSE_BEGIN\nWSE_CONSTANT -0.7\nWSE_END\n"
          "BOUNDARY_END\nBOUNDARY_BEGIN\nCELLSTRING lagoon.bid 2\nFLUX_BEGIN\nFLUX_CONSTANT 1.0\n"
          "FLUX_UNITS CUBIC_METERS_PER_SECOND_PER_BOUNDARY\nFLUX_END\nBOUNDARY_END\n" +
              gate_block(0.1f) + "END_PARAMETERS\n");
    const lagoon_record r = run(5.0, 1.0);
    double qmin = 1e9, qmax = -1e9, worst = 0.0, off = 0.0;
    for (std::size_t s = 0; s < r.t.size(); ++s) {
        // the river comes up to its discharge over the ramp
        if (r.t[s] > 0.6) worst = std::max(worst, std::abs(r.balance[s]));
        // the sea and the lagoon once the gate passes the river (the
        // first spill wets the channel cell at about 0.7 h)
        if (r.t[s] > 1.0) off = std::max(off, r.off[s]);
        if (r.t[s] < 2.0) continue;
        qmin = std::min(qmin, r.q[s]);
        qmax = std::max(qmax, r.q[s]);
    }
    const std::string figures =
        "gate " + std::to_string(qmin) + " to " + std::to_string(qmax) + " m^3/s after 2 h, worst balance " +
        std::to_string(worst) + " m^3, " + std::to_string(r.halvings) + " steps repeated, a cell " +
        std::to_string(off) + " m off its neighbours, run's balance " + std::to_string(r.wb_error) + " m^3";
    EXPECT_GT(qmin, 0.9) << figures;
    EXPECT_LT(qmax, 1.1) << figures;
    EXPECT_LT(worst, 0.05) << figures;
    // the steps repeated are those of the first spill's first minutes
    double spill = 0.0;
    for (std::size_t s = 0; s < r.t.size() && spill == 0.0; ++s)
        if (r.q[s] > 0.0) spill = r.t[s];
    EXPECT_LE(r.halvings, 4) << figures;
    for (const double t : r.repeated_at)
        EXPECT_LT(t, spill + 0.1) << "repeated at " << t << " h, " << figures;
    EXPECT_LT(off, 0.05) << figures;
    EXPECT_LT(std::abs(r.wb_error), 0.05) << figures;
}

// A lagoon of 10 x 3 cells of 10 m (bed -2 m) drained by a gate one cell
// wide (the cells beside it inactive) over a sill at +0.1 m onto a channel
// cell of bed -0.5 m, one cell wide, beside a sea 2 m deep held at -0.7 m
// two cells on; the river of 1 m^3/s enters at the lagoon's west column.
std::string narrow_cart() {
    constexpr int cols = 14, rows = 3;
    std::ostringstream c;
    c << "GRID_TYPE RECTILINEAR\nGRID_NUMBER_CELLS_X " << cols << "\nGRID_NUMBER_CELLS_Y " << rows
      << "\nGRID_RESOLUTION_X_BEGIN\n";
    for (int i = 0; i < cols; ++i) c << "10\n";
    c << "GRID_RESOLUTION_X_END\nGRID_RESOLUTION_Y_BEGIN\n";
    for (int j = 0; j < rows; ++j) c << "10\n";
    c << "GRID_RESOLUTION_Y_END\nGRID_DEPTHS_BEGIN\n";
    for (int j = 1; j <= rows; ++j)
        for (int i = 1; i <= cols; ++i) c << (i == 12 ? 0.5 : 2.0) << "\n";
    c << "GRID_DEPTHS_END\nGRID_ACTIVITY_BEGIN\n";
    for (int j = 1; j <= rows; ++j)
        for (int i = 1; i <= cols; ++i) c << ((i == 11 || i == 12) && j != 2 ? 0 : 1) << "\n";
    c << "GRID_ACTIVITY_END\n";
    return c.str();
}

// The lagoon above and the narrow one, run by qel from their card files at
// steps of 30 s and of 120 s for 4 h: once the lagoon has filled to the
// sill, the gate's record stays at the river's discharge (within 2 % over
// the last hour, never 0 again), the flow repeats a step at a smaller one
// only in the first minutes of the first spill, and the water balance
// closes. The discharge
// over the sill follows the head over it: the solve's derivative of the
// discharge takes the depth factors of the gate law too (without them every
// iteration overshot the head and the next undid it, and the lagoon's steps
// were repeated 124 times at 30 s); and a channel cell whose level an
// iteration takes below its bed passes the sea nothing over the step (it
// passed the depth of the mean bed below the step, and the narrow lagoon's
// steps were repeated 605 times at 30 s).
// The same holds where the channel cell beyond the gate (or both channel
// cells) has its bed at the sill, Manning's n 0.025 and no ramp: the river
// needs 4 cm of water over the channel's edge into the sea, less than the
// drying depth the channel cell is held at, and the solve took the channel
// cell's level some 2 cm below that floor. The gate, which saw the head to
// that level, passed 7 % more than the river and drew the lagoon down to the
// channel's floor, where its EBB test shut it; the channel cell then dried
// and took water again only once the lagoon stood the drying depth above
// the water it held: the gate passed 0 to 2.19 m^3/s over the last hour,
// with 27 steps repeated at 30 s (18 to 37 in these cases). A gate now sees
// each neighbour's level no lower than its floor, and a dry cell beyond it
// takes water as soon as the lagoon stands above the water it holds.
TEST_F(LagoonGate, ProgramPassesTheRiverOverTheSillAtLongAndShortSteps) {
    struct gate_case {
        const char* name;
        std::string cart, bid, gate;
        std::string more = "DURATION_RAMP 0.5 hrs\n";  // further cards
    };
    const std::string sill_channel = "MANNINGS_N_CONSTANT 0.025\n";
    const gate_case cases[] = {
        {"lagoon", lagoon_cart(-0.2f, -0.5f), lagoon_bid(), gate_block(0.1f)},
        {"narrow", narrow_cart(), "2\n3\n14 28 42\n3\n1 15 29\n",
         "TIDE_GATE_BEGIN\nNUMBER_TIDE_GATE 1\nNUM_CELL_TIDE_GATE 1\nCELLS 25\nDISTRIBUTION_COEFFICIENT 1\n"
         "ORIENTATION 2\nFLOW_COEFFICIENT 0.6 0.6\nOPEN_HEIGHT 1\nBOTTOM_ELEVATION 0.1\nMETH 1\n"
         "SCHEDULE_BEGIN\nOPERATION_TYPE EBB\nSCHEDULE_END\nTIDE_GATE_END\n"},
        {"sea-side channel cell at the sill", lagoon_cart(-0.2f, 0.1f), lagoon_bid(), gate_block(0.1f),
         sill_channel},
        {"both channel cells at the sill", lagoon_cart(0.1f, 0.1f), lagoon_bid(), gate_block(0.1f),
         sill_channel},
    };
    for (const gate_case& c : cases)
        for (const int dt : {30, 120}) {
            SCOPED_TRACE(std::string(c.name) + ", step " + std::to_string(dt) + " s");
            clear();
            write("lagoon.cart", c.cart);
            write("lagoon.bid", c.bid);
            write("lagoon.qecards",
                  "QEL_VERSION 4.1\nGRID_FILE lagoon.cart\nHYDRO_TIMESTEP " + std::to_string(dt) +
                      " sec\nDURATION_RUN 4 hrs\n" + c.more +
                      "BOUNDARY_BEGIN\nCELLSTRING lagoon.bid 1\nWSE_BEGIN\nWSE_CONSTANT -0.7\nWSE_END\n"
                      "BOUNDARY_END\nBOUNDARY_BEGIN\nCELLSTRING lagoon.bid 2\nFLUX_BEGIN\nFLUX_CONSTANT 1.0\n"
                      "FLUX_UNITS CUBIC_METERS_PER_SECOND_PER_BOUNDARY\nFLUX_END\nBOUNDARY_END\n" +
                      c.gate + "END_PARAMETERS\n");
            ASSERT_EQ(program_fixture::run("lagoon.qecards", 120), 0) << (dir_ / "stdout.txt");
            const std::vector<std::string> out = lines("stdout.txt");
            // the times (h) of the steps repeated at a smaller step
            std::vector<double> repeated;
            double at = 0.0;
            for (const std::string& l : out) {
                if (l.rfind("ntime=", 0) == 0) at = std::stod(l.substr(l.find("time= ") + 6)) / 3600.0;
                if (l.find("Time Step Reduced") != std::string::npos) repeated.push_back(at);
            }
            double qmin = 1e9, qmax = -1e9, first = -1.0;
            int shut = 0;
            for (const std::string& l : lines("lagoon_gate_meth1.txt")) {
                std::istringstream in(l);
                double t = 0.0, q = 0.0;
                in >> t >> q;
                if (first < 0.0 && q > 0.0) first = t;
                if (first >= 0.0 && !(q > 0.0)) ++shut;
                if (t < 3.0) continue;
                qmin = std::min(qmin, q);
                qmax = std::max(qmax, q);
            }
            EXPECT_GT(first, 0.0);
            EXPECT_EQ(shut, 0);
            EXPECT_GT(qmin, 0.98);
            EXPECT_LT(qmax, 1.02);
            // a few, in the first minutes of the first spill only
            EXPECT_LE(repeated.size(), 20u);
            for (const double t : repeated) EXPECT_LT(t, first + 0.1) << "repeated at " << t << " h";
            const double in = summary_value(out, "   In (open boundaries, precipitation):");
            EXPECT_LE(std::abs(summary_value(out, "   Error (stored - in + out):")), 1.0e-5 * in);
        }
}

}  // namespace
