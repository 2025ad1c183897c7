// Cards whose values act only with other cards, or only on some grids, run
// through the qel program: each row is a short card file and the whole lines
// the console must show. Where the run cannot use a value it names the card,
// its line and what the value would need, and the settings summary shows
// what the run uses; where the value acts, the summary shows it and the run
// warns of nothing.
//   - CONCENTRATION_PROFILE LUND-VARL and VAN_RIJN take the exponential and
//     the Rouse profile's total-load correction;
//   - SED_TRAN_FORMULATION EXNER (WATANABE, LUND_VARL) runs the NET
//     transport and writes no capacity;
//   - the bed-load and suspended-load adaptation methods act under the
//     combined total-load methods only;
//   - BED_SLOPE_FRICTION_FACTOR acts only while the bed moves;
//   - the ratio limiters limit no cell of a mesh; CBFD needs a Cartesian grid;
//   - ROLLER_MASS_FLUX acts with the roller and the waves' mass flux.
#include <string>
#include <vector>

#include "program_fixture.hpp"

namespace qel::runtest {
namespace {

enum class grid { basin, mesh, wave_beach };

// The lines in front of a row's cards: a 4 x 3 basin of 100 m cells 2 m deep
// (as a Cartesian grid or a mesh of 24 triangles), six steps of a minute; or
// the small coupled beach, the wave model at the start of its three minutes.
std::string base_cards(grid k) {
    if (k == grid::wave_beach)
        return "GRID_FILE beach.cart\nHYDRO_TIMESTEP 10\nDURATION_RUN 0.05 hrs\nDRYING_DEPTH 0.05\n"
               "WAVE_SIM_FILE waves/beach.sim\nSTEERING_INTERVAL 1 hrs\nBOTTOM_FRICTION_COEF_CONSTANT 0.01\n"
               "BOUNDARY_BEGIN\nCELLSTRING beach.bid 1\nWSE_BEGIN\nWSE_CONSTANT 0.0\nEND\nBOUNDARY_END\n";
    return std::string("GRID_FILE ") + (k == grid::mesh ? "m.2dm" : "g.cart") +
           "\nHYDRO_TIMESTEP 60\nDURATION_RUN 0.1 hrs\nMANNINGS_N_CONSTANT 0.025\n";
}

// Sediment of one grain size, in front of a row's own sediment cards (which
// then begin on line 7 of the basin).
const std::string sand = "CALC_SEDIMENT_TRANSPORT ON\nSEDIMENT_GRAIN_SIZE 0.2\n";

struct row {
    std::string name;
    grid on;
    std::string cards;               // after the base cards
    int status;                      // exit status of the run
    std::vector<std::string> lines;  // whole lines the console shows
};

std::string at(int line) {
    return "  Line " + std::to_string(line) + " of c.qecards";
}

const std::string quiet = " Warnings: none. Diagnostic log: QEL_DIAG.txt";

class CardsWithOthers : public program_fixture {
protected:
    CardsWithOthers() : program_fixture("qel_cards_with_others_") {}

    std::vector<std::string> run_row(const row& r) {
        clear();
        if (r.on == grid::wave_beach) {
            for (const auto& [name, text] : small_wave_beach_files({1.0})) write(name, text);
        } else {
            write("g.cart", basin_cart());
            write("m.2dm", split_square_mesh(4, 3, 100.0f, [](float, float) { return 2.0f; }, ""));
        }
        write("c.qecards", base_cards(r.on) + r.cards + "END_PARAMETERS\n");
        EXPECT_EQ(run("c.qecards"), r.status);
        return lines("stdout.txt");
    }
};

TEST_F(CardsWithOthers, AValueTheRunCannotUseIsNamedWithWhatItNeeds) {
    const std::string profile_words =
        " is not a profile of its own: the total-load correction takes the EXPONENTIAL or the ROUSE profile";
    const std::string net_words =
        " is not a transport model of its own: the run computes the non-equilibrium total load (NET)";
    const std::string combined =
        "; only MAX_BED_SUSP_LENGTH and WGHT_AVG_BED_SUSP_LENGTH (ADAPTATION_METHOD_TOTAL) take the bed-load and "
        "suspended-load methods";
    const std::string ratio_limiter = " is not used: it limits the cells of Cartesian and telescoping grids only";
    const std::string roller_flux =
        "WARNING: ROLLER_MASS_FLUX ON is not used: the roller's mass flux adds to the waves' mass flux";
    const std::vector<row> rows = {
        // ---- the concentration profile ----
        {"ProfileLundVarlTakesTheExponential",
         grid::basin,
         sand + "CONCENTRATION_PROFILE LUND-VARL\n",
         0,
         {"WARNING: CONCENTRATION_PROFILE LUND-VARL" + profile_words, "  Using EXPONENTIAL", at(7),
          "  Concentration profile:        EXPONENTIAL"}},
        {"ProfileOfThreeLettersNamesItsWord",
         grid::basin,
         sand + "CONCENTRATION_PROFILE LUN\n",
         0,
         {"WARNING: CONCENTRATION_PROFILE LUND-VARL" + profile_words, "  Using EXPONENTIAL", at(7)}},
        {"ProfileVanRijnTakesTheRouse",
         grid::basin,
         sand + "CONCENTRATION_PROFILE VAN_RIJN\n",
         0,
         {"WARNING: CONCENTRATION_PROFILE VAN_RIJN" + profile_words, "  Using ROUSE", at(7),
          "  Concentration profile:        ROUSE"}},
        {"ProfileRouseActs", grid::basin, sand + "CONCENTRATION_PROFILE ROUSE\n", 0,
         {"  Concentration profile:        ROUSE", quiet}},

        // ---- the transport model ----
        {"ExnerRunsTheNetTransport",
         grid::basin,
         sand + "SED_TRAN_FORMULATION EXNER\n",
         0,
         {"WARNING: SED_TRAN_FORMULATION EXNER" + net_words,
          "  Using NET with the LUND-VARL capacity formula; the Capacity datasets are not written", at(7),
          "  Transport Model:              NET", "  Max Total-load Conc. Capacity:   200.00 kg/m^3",
          "  Schmidt Number:                 1.00", "  Concentration profile:        EXPONENTIAL"}},
        {"WatanabeModelRunsNetWithItsFormula",
         grid::basin,
         sand + "SED_TRAN_FORMULATION WATANABE\n",
         0,
         {"WARNING: SED_TRAN_FORMULATION WATANABE" + net_words,
          "  Using NET with the WATANABE capacity formula; the Capacity datasets are not written", at(7),
          "  Transport Model:              NET", "  Transport Capacity Formula:   WATANABE"}},
        {"NetActs", grid::basin, sand + "SED_TRAN_FORMULATION NET\n", 0,
         {"  Transport Model:              NET", quiet}},

        // ---- the adaptation methods of the bed load and suspended load ----
        {"SuspendedMethodUnderTheDefaultTotalMethod",
         grid::basin,
         sand + "ADAPTATION_METHOD_SUSPENDED ARMANINI_DISILVIO\n",
         0,
         {"WARNING: ADAPTATION_METHOD_SUSPENDED ARMANINI_DISILVIO is read and not used",
          "  The total-load adaptation method is CONSTANT_LENGTH (the default)" + combined, at(7)}},
        {"BedMethodUnderAConstantTime",
         grid::basin,
         sand + "ADAPTATION_TIME_TOTAL 3\nADAPTATION_METHOD_BED CONSTANT_TIME\n",
         0,
         {"WARNING: ADAPTATION_METHOD_BED CONSTANT_TIME is read and not used",
          "  The total-load adaptation method is CONSTANT_TIME" + combined, at(8)}},
        {"SuspendedMethodActsUnderTheLargerLength",
         grid::basin,
         sand + "ADAPTATION_METHOD_TOTAL MAX_BED_SUSP_LENGTH\nADAPTATION_METHOD_SUSPENDED ARMANINI_DISILVIO\n",
         0,
         {"    Method:                     MAX_BED_SUSP_LENGTH", "    Method:                     ARMANINI_DISILVIO",
          quiet}},

        // ---- the bed-slope friction factor ----
        {"BedSlopeFrictionWithoutSediment",
         grid::basin,
         "BED_SLOPE_FRICTION_FACTOR ON\n",
         0,
         {"WARNING: BED_SLOPE_FRICTION_FACTOR ON is not used: the factor acts only while the bed moves",
          "  Using OFF: the bed moves with CALC_SEDIMENT_TRANSPORT ON only", at(5),
          "    Bed-slope Friction Factor:  OFF"}},
        {"BedSlopeFrictionOnAStillBed",
         grid::basin,
         sand + "MORPH_ACCEL_FACTOR 0\nBEDSLOPE_FRICTION_FACTOR ON\n",
         0,
         {"WARNING: BEDSLOPE_FRICTION_FACTOR ON is not used: the factor acts only while the bed moves",
          "  Using OFF: MORPH_ACCEL_FACTOR 0 keeps the bed still", at(8), "    Bed-slope Friction Factor:  OFF"}},
        {"BedSlopeFrictionActsWhereTheBedMoves", grid::basin, sand + "BED_SLOPE_FRICTION_FACTOR ON\n", 0,
         {"    Bed-slope Friction Factor:  ON", quiet}},

        // ---- limiters and gradients on a mesh ----
        {"MinmodOnAMesh",
         grid::mesh,
         "SLOPE_LIMITER MINMOD\n",
         0,
         {"WARNING: SLOPE_LIMITER MINMOD" + ratio_limiter,
          "  Using NONE on this mesh; BJ, BJV, LCD and LCDV limit the cells of a mesh", at(5),
          "    Slope Limiter:              NONE"}},
        {"VanLeerOnAMesh",
         grid::mesh,
         "SLOPE_LIMITER VAN_LEER\n",
         0,
         {"WARNING: SLOPE_LIMITER VAN_LEER" + ratio_limiter,
          "  Using NONE on this mesh; BJ, BJV, LCD and LCDV limit the cells of a mesh", at(5)}},
        {"BjActsOnAMesh", grid::mesh, "SLOPE_LIMITER BJ\n", 0, {"    Slope Limiter:              BJ", quiet}},
        {"MinmodActsOnACartesianGrid", grid::basin, "SLOPE_LIMITER MINMOD\n", 0,
         {"    Slope Limiter:              MINMOD", quiet}},
        {"FiniteDifferencesOnAMesh",
         grid::mesh,
         "SPATIAL_DERIVATIVE_METHOD CBFD\n",
         1,
         {"ERROR: Cannot use CBFD scheme for Telescoping or Unstructured Grids",
          "  SPATIAL_DERIVATIVE_METHOD CBFD takes finite differences along the rows and columns of a Cartesian "
          "grid",
          "  On this grid use CBGGCR (the default), CBGG or CBWLSFS", at(5)}},
        {"FiniteDifferencesActOnACartesianGrid", grid::basin, "SPATIAL_DERIVATIVE_METHOD CBFD\n", 0,
         {"    Spatial Derivative Scheme:  CBFD", quiet}},

        // ---- the roller's mass flux ----
        {"RollerFluxWithoutTheWavesFlux",
         grid::wave_beach,
         "ROLLER ON\nROLLER_MASS_FLUX ON\n",
         0,
         {roller_flux, "  Using OFF: it acts with WAVE_FLUX ON", at(15), "  Mass Flux:                    OFF"}},
        {"RollerFluxWithoutTheRoller",
         grid::wave_beach,
         "WAVE_FLUX ON\nROLLER_MASS_FLUX ON\n",
         0,
         {roller_flux, "  Using OFF: it acts with CALC_ROLLER ON and WAVE_FLUX ON", at(15),
          "    Roller Mass Flux:           OFF"}},
        {"RollerFluxActsWithRollerAndWavesFlux",
         grid::wave_beach,
         "ROLLER ON\nWAVE_FLUX ON\nROLLER_MASS_FLUX ON\n",
         0,
         {"    Roller Mass Flux:           ON", "  Mass Flux:                    ON"}},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.name);
        const std::vector<std::string> out = run_row(r);
        for (const std::string& line : r.lines) EXPECT_NE(find(out, line), -1) << line;
    }
}

}  // namespace
}  // namespace qel::runtest
