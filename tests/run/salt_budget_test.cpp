// Salt budgets through open boundaries: on a tidal channel fed by a river,
// set up from its card file as the program sets it up and stepped as the
// flow driver steps it, the salt content sum_P A h S changes over a tide by
// the salt the steps carried in and out through the open boundaries (the
// boundary faces' terms of the salinity equation), to 0.1 % of the change.
// With tidal flats that dry and flood beside the channel the flow step makes
// and loses water where cells dry and flood; counted with the salt that
// water holds, the budget closes to the same 0.1 %.
#include <gtest/gtest.h>

#include <cmath>
#include <sstream>
#include <string>
#include <vector>

#include "flow_model_fixture.hpp"
#include "kolf/kolf_model.hpp"
#include "kolf/kolf_properties.hpp"
#include "model_setup.hpp"
#include "program_fixture.hpp"
#include "run/flow_imp.hpp"
#include "run/flow_update.hpp"
#include "run/salinity_step.hpp"
#include "run/time_step_control.hpp"
#include "transport/sal_step.hpp"

namespace {

namespace fs = std::filesystem;

constexpr int nx = 20, ny = 4;

// A Cartesian channel of nx x ny cells of 200 m, 3 m deep; with flats, its
// north row lies 0.3 m below the datum, so that an M2 tide of 0.6 m dries
// and floods it.
std::string channel(bool flats) {
    std::ostringstream cart;
    cart << "GRID_NUMBER_CELLS_X " << nx << "\nGRID_NUMBER_CELLS_Y " << ny << "\nGRID_RESOLUTION_X_BEGIN\n";
    for (int i = 0; i < nx; ++i) cart << "200\n";
    cart << "GRID_RESOLUTION_X_END\nGRID_RESOLUTION_Y_BEGIN\n";
    for (int j = 0; j < ny; ++j) cart << "200\n";
    cart << "GRID_RESOLUTION_Y_END\nGRID_DEPTHS_BEGIN\n";
    for (int j = 1; j <= ny; ++j)
        for (int i = 1; i <= nx; ++i) cart << (flats && j == ny ? 0.3f : 3.0f) << "\n";
    cart << "GRID_DEPTHS_END\nGRID_ACTIVITY_BEGIN\n";
    for (int k = 0; k < nx * ny; ++k) cart << "1\n";
    cart << "GRID_ACTIVITY_END\n";
    return cart.str();
}

// The river's string (west end, fresh water: -35 over a start of 35 ppt) and
// the sea's (east end, the start's 35 ppt) with their salinity series.
void write_strings(const fs::path& file, bool flats) {
    int st = 0;
    qel::ko_initialize(st);
    hid_t f = -1;
    qel::ko_create_file(file.string(), 1, f, st);
    ASSERT_GE(st, 0);
    const int rows = flats ? ny - 1 : ny;  // the river enters below the flats
    struct group {
        const char* path;
        std::vector<int> cells;
        float salinity;
    };
    std::vector<group> groups{{"River", {}, -35.0f}, {"Sea", {}, 0.0f}};
    for (int j = 1; j <= rows; ++j) groups[0].cells.push_back(1 + (j - 1) * nx);
    for (int j = 1; j <= ny; ++j) groups[1].cells.push_back(j * nx);
    for (const group& s : groups) {
        hid_t g = -1;
        qel::ko_create_generic_group(f, s.path, g, st);
        ASSERT_GE(st, 0);
        ASSERT_GE(qel::koWritePropertyInt(g, "Cells", static_cast<int>(s.cells.size()), s.cells.data(), -1),
                  0);
        const std::vector<float> times{0.0f, 100.0f}, sal{s.salinity, s.salinity};
        qel::ko_write_property_float(g, "Sal_Times", 2, times, -1, st);
        qel::ko_write_property_float(g, "Salinity", 2, sal, -1, st);
        qel::ko_close_group(g, st);
    }
    qel::ko_close_file(f, st);
}

// Salt content of the active cells, sum_P A_P h_P S_P (ppt m^3).
double salt_content(const qel::model& m) {
    double c = 0.0;
    for (int i = 1; i <= m.grid.ncells; ++i)
        c += static_cast<double>(m.grid.areap(i)) * static_cast<double>(m.flow.h(i)) *
             static_cast<double>(m.salst.sal(i));
    return c;
}

class SaltBudget : public qel::runtest::program_fixture, public ::testing::WithParamInterface<bool> {
protected:
    SaltBudget() : program_fixture("qel_saltbud_") {}
};

TEST_P(SaltBudget, ContentChangesOverATideByTheSaltThroughTheBoundaries) {
    const bool flats = GetParam();
    write("chan.cart", channel(flats));
    write_strings(dir_ / "strings.h5", flats);
    // Spin-up of half a tide, then one M2 tide of 12.42 h in 149 steps of 300 s.
    write("m.qecards",
          "GRID_FILE chan.cart\nHYDRO_TIMESTEP 300 sec\nDURATION_RUN 20 hrs\nDURATION_RAMP 2 hrs\n"
          "CALC_SALINITY ON\nSALINITY_IC_CONSTANT 35\n"
          "BOUNDARY_BEGIN\nCELLSTRING strings.h5 River\nFLUX_BEGIN\nFLUX_UNITS "
          "CUBIC_METERS_PER_SECOND_PER_BOUNDARY\nFLUX_VALUE 30\nEND\nBOUNDARY_END\n"
          "BOUNDARY_BEGIN\nCELLSTRING strings.h5 Sea\nTIDAL_BEGIN\nCONSTITUENT M2 0.6 0\nEND\nBOUNDARY_END\n"
          "END_PARAMETERS\n");
    const fs::path here = fs::current_path();
    fs::current_path(dir_);
    std::unique_ptr<qel::model> mp;
    try {
        mp = qel::runtest::set_up_from_cards("m.qecards");
    } catch (...) {
        fs::current_path(here);
        throw;
    }
    qel::model& m = *mp;
    std::ostringstream console;
    auto* old = std::cout.rdbuf(console.rdbuf());
    const auto step = [&m] {
        qel::time_step_control(m.ctrl, m.run, m.progress, m.solver.solver_status);
        qel::flow_imp(m);
        qel::salinity_step(m);
    };
    for (int s = 0; s < 75; ++s) {
        step();
        qel::flow_update(m.grid, m.ctrl, m.flow, m.sed, m.sedst, m.sal, m.salst);
    }
    const double before = salt_content(m);
    // Over the tide: the salt out through the boundaries, and the salt of
    // the water the flow step makes or loses in a wet cell, the residual of
    // its continuity r = A (h - h1) + dt sum_k F_k, times the cell's salinity.
    double out = 0.0, made = 0.0, v_made = 0.0;
    int dry_steps = 0;
    for (int s = 0; s < 149; ++s) {
        step();
        out += m.salst.salt_out;
        bool dry = false;
        for (int i = 1; i <= m.grid.ncells; ++i) {
            dry = dry || m.flow.iwet(i) == 0;
            if (m.flow.iwet(i) != 1) continue;
            double sum = 0.0;
            for (int k = 1; k <= m.grid.ncface(i); ++k) sum += static_cast<double>(m.flow.flux(k, i));
            const double r =
                static_cast<double>(m.grid.areap(i)) * (static_cast<double>(m.flow.h(i)) - m.flow.h1(i)) +
                sum * static_cast<double>(m.ctrl.dtime);
            v_made += r;
            made += r * static_cast<double>(m.salst.sal(i));
        }
        dry_steps += dry;
        qel::flow_update(m.grid, m.ctrl, m.flow, m.sed, m.sedst, m.sal, m.salst);
    }
    const double after = salt_content(m);
    std::cout.rdbuf(old);
    fs::current_path(here);
    const double change = after - before;
    const std::string figures = "content " + std::to_string(before) + " -> " + std::to_string(after) +
                                " ppt m^3, out through the boundaries " + std::to_string(out) +
                                ", salt of the water the flow made " + std::to_string(made) + " (" +
                                std::to_string(v_made) + " m^3)";
    // The river freshens the channel.
    EXPECT_LT(change, -0.1 * before) << figures;
    if (!flats) {
        // Every cell wet: the flow keeps its water, and the salt content
        // changes by what the boundaries carry.
        EXPECT_LT(std::fabs(v_made), 100.0) << figures;
        EXPECT_NEAR(change, -out, 1.0e-3 * std::fabs(change)) << figures;
    } else {
        // The flats dry and flood. The salt the boundaries carry and the salt
        // of whatever water the flow makes where cells dry and flood account
        // for the change; a dry cell keeps the salt of the water it holds.
        EXPECT_GT(dry_steps, 0) << "the flats never dried";
        EXPECT_NEAR(change, -out + made, 1.0e-3 * std::fabs(change)) << figures;
    }
}

// Run as a user runs it, without any balance card: the run ends with its
// water and its salt balance, the salt that came in less the salt that went
// out being the salt stored to 0.1 % of the exchange, and no warning.
TEST_P(SaltBudget, RunEndsWithItsWaterAndSaltBalance) {
    const bool flats = GetParam();
    write("chan.cart", channel(flats));
    write_strings(dir_ / "strings.h5", flats);
    write("m.qecards",
          "GRID_FILE chan.cart\nHYDRO_TIMESTEP 300 sec\nDURATION_RUN 15 hrs\nDURATION_RAMP 2 hrs\n"
          "CALC_SALINITY ON\nSALINITY_IC_CONSTANT 35\n"
          "BOUNDARY_BEGIN\nCELLSTRING strings.h5 River\nFLUX_BEGIN\nFLUX_UNITS "
          "CUBIC_METERS_PER_SECOND_PER_BOUNDARY\nFLUX_VALUE 30\nEND\nBOUNDARY_END\n"
          "BOUNDARY_BEGIN\nCELLSTRING strings.h5 Sea\nTIDAL_BEGIN\nCONSTITUENT M2 0.6 0\nEND\nBOUNDARY_END\n"
          "END_PARAMETERS\n");
    ASSERT_EQ(run("m.qecards", 120), 0);
    const std::vector<std::string> out = lines("stdout.txt");
    ASSERT_NE(find(out, " Water balance of the run (m^3):"), -1);
    ASSERT_NE(find(out, " Salt balance of the run (ppt m^3):"), -1);
    const double in = summary_value(out, "   In (open boundaries):");
    const double gone = summary_value(out, "   Out (open boundaries):");
    const double stored = summary_value(out, "   Stored (change of content):");
    // The sea brings salt in on the flood, the river and the ebb carry it out.
    EXPECT_GT(in, 1.0e6);
    EXPECT_GT(gone, 1.0e6);
    EXPECT_LT(std::fabs(stored - (in - gone)), 1.0e-3 * std::max(in, gone));
    // neither balance is off by more than 0.1 % of its exchange
    for (const std::string& l : out) EXPECT_EQ(l.find("balance is off by more than 0.1 %"), std::string::npos) << l;
}

INSTANTIATE_TEST_SUITE_P(WithoutAndWithFlats, SaltBudget, ::testing::Values(false, true));

// Rain brings water without salt and evaporation leaves the salt behind: in
// a closed basin the salt content stays what it was while the water
// changes by the rain less the evaporation (a salinity that took the rain at
// its own salinity made 10 % of the content with 0.3 m of rain on 3 m).
// The flats' row starts dry above the still water and holds its rain until
// it wets.
TEST_F(SaltBudget, RainAndEvaporationKeepTheSalt) {
    struct rain_case {
        const char* name;
        const char* cards;
        double water;  // the water the rain less the evaporation brings (m^3)
    };
    // 80 cells of 200 m x 200 m; 3 h at 0.1 m/hr with a 1 h ramp give
    // 0.25 m, at -0.05 m/hr 0.125 m out (the flats' row dry: on 60 cells).
    const double cell = 200.0 * 200.0;
    const std::vector<rain_case> cases{
        {"rain over a basin with dry flats", "RAIN_VALUE 0.1 m/hr\n", 0.25 * cell * nx * ny},
        {"evaporation", "EVAPORATION_VALUE 0.05 m/hr\n", -0.125 * cell * nx * ny},
    };
    for (const rain_case& c : cases) {
        SCOPED_TRACE(c.name);
        std::string cart = channel(false);
        if (c.water > 0.0) {
            // the north row 0.2 m above the still water
            cart = channel(true);
            std::string::size_type at = 0;
            while ((at = cart.find("\n0.3\n", at)) != std::string::npos) cart.replace(at, 5, "\n-0.2\n");
        }
        write("basin.cart", cart);
        write("m.qecards", std::string("GRID_FILE basin.cart\nHYDRO_TIMESTEP 300 sec\nDURATION_RUN 3 hrs\n"
                                       "DURATION_RAMP 1 hrs\nCALC_SALINITY ON\nSALINITY_IC_CONSTANT 35\n") +
                               c.cards + "END_PARAMETERS\n");
        ASSERT_EQ(run("m.qecards", 120), 0);
        const std::vector<std::string> out = lines("stdout.txt");
        ASSERT_NE(find(out, " Salt balance of the run (ppt m^3):"), -1);
        const double water = summary_value(out, "   Stored (change of storage):");
        const double salt = summary_value(out, "   Stored (change of content):");
        // the wet cells' water follows the rain (dry cells keep theirs
        // until they wet: a few per cent of the basin's rain)
        EXPECT_NEAR(water, c.water, 0.05 * std::fabs(c.water));
        // 35 ppt in 3 m over the basin
        const double content = 35.0 * 3.0 * cell * nx * ny;
        EXPECT_LT(std::fabs(salt), 1.0e-5 * content) << salt;
    }
}

}  // namespace
