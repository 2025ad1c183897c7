// The three-level time scheme on a tidal flat that dries and floods: a
// Cartesian flat of 40 x 10 cells of 50 m, its bed rising from 3 m below
// the datum at the open west edge to 0.8 m above it at the east end, under
// an M2 tide of 0.5 m (ramped in over 2 h) for three tides, in 180 s steps,
// set up from its card file and stepped as the flow driver steps it. Its
// storage t0 h - t1 h1 + t2 h2 summed over the cells changes by what the
// open boundary carries, for the water and for the salt (a sea of 35 ppt
// coming onto a flat of 30 ppt), to 1e-5 of what crossed; and the
// sediment stirred by constant waves keeps its balance, in the water and
// the bed, to the same share of its exchange with the bed and the
// boundary.
#include <gtest/gtest.h>

#include <cmath>
#include <sstream>
#include <string>
#include <vector>

#include "hydro/time_weights.hpp"
#include "kolf/kolf_model.hpp"
#include "kolf/kolf_properties.hpp"
#include "model_steps.hpp"
#include "program_fixture.hpp"
#include "salinity_string_file.hpp"

namespace {

namespace fs = std::filesystem;

constexpr int nx = 40, ny = 10;

// Depth (m, positive down) of column i (from 1): 3 m at the west edge to
// -0.8 m at the east edge, linear.
float flat_depth(int i) {
    return 3.0f - 3.8f * (static_cast<float>(i) - 0.5f) / static_cast<float>(nx);
}

// The sea's string (the west column) with its salinity series: 5 ppt over
// the start's 30 ppt.
void write_sea(const fs::path& file) {
    std::vector<int> cells;
    for (int j = 1; j <= ny; ++j) cells.push_back(1 + (j - 1) * nx);
    qel::runtest::write_salinity_string(file, "Sea", cells, {0.0f, 100.0f}, {5.0f, 5.0f});
}

// Per step: the storage term of the step's time scheme summed over the
// active cells, of the water (m^3) and of the salt (ppt m^3).
struct storage {
    double water = 0.0, salt = 0.0;
};

storage step_storage(const qel::model& m) {
    const qel::flow_state& f = m.flow;
    const qel::sal_state& s = m.salst;
    const bool three = m.ctrl.time_levels == 2;
    storage t;
    for (int i = 1; i <= m.grid.ncells; ++i) {
        // each cell's own weights: a cell that wets or dries takes the
        // two-level form
        const qel::time_weights w = qel::cell_time_weights(m.ctrl, f, i);
        const double c0 = three ? w.t0 : 1.0, c1 = three ? w.t1 : 1.0, c2 = three ? w.t2 : 0.0;
        const double a = m.grid.areap(i);
        t.water += a * (c0 * f.h(i) - c1 * f.h1(i) + c2 * f.h2(i));
        t.salt += a * (c0 * f.h(i) * s.sal(i) - c1 * f.h1(i) * s.sal1(i) + c2 * f.h2(i) * s.sal2(i));
    }
    return t;
}

// Water out through the open boundary in the step (m^3).
double boundary_outflow(const qel::model& m) {
    double q = 0.0;
    for (int b = 1; b <= m.bnd.nbndstr; ++b) {
        const qel::bnd_string& s = m.bnd.bndstr(b);
        for (int j = 1; j <= s.nbcells; ++j) q += m.flow.flux(s.bfaces(j), s.bcells(j));
    }
    return q * m.ctrl.dtime;
}

class ThreeLevelFlat : public qel::runtest::program_fixture {
protected:
    ThreeLevelFlat() : program_fixture("qel_threeflat_") {}

    void write_case(const std::string& extra) {
        write("flat.cart", qel::runtest::beach_cart(nx, ny, 50, 50, flat_depth));
        write_sea(dir_ / "strings.h5");
        write("flat.qecards",
              "GRID_FILE flat.cart\nHYDRO_TIMESTEP 180 sec\nDURATION_RUN 37.5 hrs\nDURATION_RAMP 2 hrs\n"
              "MANNINGS_N_CONSTANT 0.025\nTEMPORAL_SCHEME THREE-LEVEL\n"
              "BOUNDARY_BEGIN\nCELLSTRING strings.h5 Sea\nHARMONIC_BEGIN\nHARMONIC 28.984104 0.5 0.0\nEND\n"
              "BOUNDARY_END\nCALC_SALINITY ON\nSALINITY_IC_CONSTANT 30\n" +
                  extra + "END_PARAMETERS\n");
    }

    // Sets the case up and runs it to its end; `flow` sees every step after
    // the flow step (the sediment step moves the bed under the water after
    // it), `each` every completed step before the levels move on.
    template <class Flow, class Each>
    void run_case(Flow flow, Each each) {
        const std::unique_ptr<qel::model> m = qel::runtest::run_steps(dir_, "flat.qecards", flow, each);
        ASSERT_GT(m->ctrl.weighting, 0.5f);
    }
};

TEST_F(ThreeLevelFlat, KeepsItsWaterAndSaltWhereTheFlatDriesAndFloods) {
    write_case("");
    double water_made = 0.0, in = 0.0, out = 0.0, salt_made = 0.0, salt_in = 0.0, salt_out = 0.0;
    int drying_steps = 0;
    run_case([](const qel::model&) {},
             [&](const qel::model& m) {
                 const storage s = step_storage(m);
                 const double q = boundary_outflow(m);
                 water_made += s.water + q;
                 (q > 0.0 ? out : in) += std::fabs(q);
                 salt_made += s.salt + m.salst.salt_out;
                 (m.salst.salt_out > 0.0 ? salt_out : salt_in) += std::fabs(m.salst.salt_out);
                 bool dried = false;
                 for (int i = 1; i <= m.grid.ncells; ++i)
                     dried = dried || (m.flow.iwet(i) == 0 && m.flow.iwet1(i) == 1);
                 drying_steps += dried;
             });
    const std::string figures = "water made " + std::to_string(water_made) + " m^3 of in " +
                                std::to_string(in) + ", out " + std::to_string(out) + "; salt made " +
                                std::to_string(salt_made) + " of in " + std::to_string(salt_in) + ", out " +
                                std::to_string(salt_out);
    // The flats dry on every ebb; a tide's prism is some 7.7e5 m^3.
    EXPECT_GT(drying_steps, 20) << figures;
    EXPECT_GT(in, 2.0e6) << figures;
    EXPECT_LT(std::fabs(water_made), 1.0e-5 * std::max(in, out)) << figures;
    EXPECT_LT(std::fabs(salt_made), 1.0e-5 * std::max(salt_in, salt_out)) << figures;
}

// Constant waves of 0.3 m stir the sand of the flat and the bed moves: the
// flow step still keeps its water to 1e-5 of what crossed (the bed under
// the water of two steps back has moved since), and the sediment of the
// water and the bed keeps to 1e-5 of its exchange.
TEST_F(ThreeLevelFlat, KeepsItsWaterAndSedimentWhileTheBedMoves) {
    write_case(
        "CALC_SEDIMENT_TRANSPORT ON\nTRANSPORT_FORMULA LUND-VARL\nSEDIMENT_INFLOW_BC CAPACITY\n"
        "SEDIMENT_GRAIN_SIZE 0.15\nGLOBAL_SEDIMENT_BALANCE ON\nCONSTANT_WAVE_HEIGHT 0.3\n"
        "CONSTANT_WAVE_PERIOD 5.0\nCONSTANT_WAVE_DIRECTION 0.0\n");
    double water_made = 0.0, in = 0.0, out = 0.0;
    qel::sed_balance sed;
    run_case(
        [&](const qel::model& m) {
            const double q = boundary_outflow(m);
            water_made += step_storage(m).water + q;
            (q > 0.0 ? out : in) += std::fabs(q);
        },
        [&](const qel::model& m) {
            if (!m.sedst.bal_cum.empty()) sed = m.sedst.bal_cum[0];
        });
    const std::string figures = "water made " + std::to_string(water_made) + " m^3 of in " +
                                std::to_string(in) + ", out " + std::to_string(out) + "; sediment balance " +
                                std::to_string(sed.balance) + " m^3 of " + std::to_string(sed.normaliser);
    EXPECT_LT(std::fabs(water_made), 1.0e-5 * std::max(in, out)) << figures;
    // The waves stir some hundreds of m^3 of sand in and out of the bed.
    EXPECT_GT(sed.normaliser, 100.0) << figures;
    EXPECT_LT(std::fabs(sed.balance), 1.0e-5 * sed.normaliser) << figures;
}

}  // namespace
