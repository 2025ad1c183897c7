// Hydrodynamic cards: every card and alias reaches its field, unit words
// convert, option words follow their keyword tables, and bad values end the
// run with a message naming the card line.
#include "hydro/hydro_cards.hpp"

#include <gtest/gtest.h>
#include <omp.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <chrono>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "control/line_reader.hpp"
#include "control/messages.hpp"
#include "control/time_calendar.hpp"
#include "hydro/hydro_defaults.hpp"

namespace qel {
namespace {

using Lines = std::vector<std::string>;

// The records the hydrodynamic cards write, at their defaults.
struct records {
    // This record and the next are filled by hydro_default in the constructor. The plain flags
    // below take their defaults from their own initialisers, so assigning records{} brings back
    // the whole starting state.
    hydro_params hp;
    flow_ctrl fc;
    run_control rc;
    bool roller_flux = false;
    int make_flow_1d = 0;
    // Besides loading the defaults, sets the folder that the PARAMS_FILE test expects in front of
    // a bare file name: inlet_mp.h5 has to come out as /cases/inlet/inlet_mp.h5.
    records() {
        hydro_default(hp, fc);
        rc.flow_path = "/cases/inlet/";
    }
};

// GoogleTest builds a new object for each TEST_F, so r starts at the defaults in every test. The
// log target and console input are set through free functions outside the object, which is why
// SetUp redirects them and TearDown has to put them back.
class HydroCards : public testing::Test {
protected:
    void SetUp() override {
        // Shared by all tests of the process, so two of them never get the same number. The
        // process id and the clock reading in the name keep apart runs that go on side by side or
        // reuse an old process id.
        static std::atomic<int> counter{0};
        dir_ = std::filesystem::temp_directory_path() /
               ("qel_hydro_cards_" + std::to_string(::getpid()) + "_" + std::to_string(counter++) + "_" +
                std::to_string(std::chrono::steady_clock::now().time_since_epoch().count()));
        std::filesystem::create_directories(dir_);
        log_ = dir_ / "QEL_DIAG.txt";
        diag_set_file(log_.string());
        // Hands over the address of a member, so the setting must not outlive this object;
        // TearDown clears it while keys_ still exists. The stream is empty, so a read from it ends
        // at once instead of waiting for a key.
        diag_set_console_input(&keys_, false);
    }
    // The order matters: console input and log are turned away from this object and its folder
    // first, and the folder is deleted last, so later messages are not aimed at a path that is
    // gone.
    void TearDown() override {
        diag_set_console_input(nullptr, false);
        diag_set_file("QEL_DIAG.txt");
        std::filesystem::remove_all(dir_);
    }

    // Offers every line of the card text to hydro_cards as the card loop
    // does; returns the names it did not claim.
    Lines read(const std::string& text) {
        line_reader cards = line_reader::from_text(text, "test.qecards");
        Lines unclaimed;
        while (cards.next()) {
            std::istringstream words(cards.line());
            std::string name;
            // A blank line yields no word and is skipped; it is neither offered nor reported as
            // unclaimed.
            if (!(words >> name)) continue;
            // The name is passed exactly as typed, and the reader goes along so that the card can
            // take its value from the current line. Results pile up in r over the lines and over
            // several calls of read, so a test that needs defaults must reset r itself.
            const bool found = hydro_cards(name, cards, r.hp, r.fc, r.rc, r.roller_flux, r.make_flow_1d);
            if (!found) unclaimed.push_back(name);
        }
        return unclaimed;
    }

    // The lines the run's end left in the log (the error block).
    Lines log_lines() const {
        // If nothing was logged and the file does not exist, the stream fails to open, the loop
        // does not run and the result is empty. Blank lines inside the log are kept as empty
        // strings, which the expected blocks below count on.
        std::ifstream f(log_);
        Lines lines;
        for (std::string line; std::getline(f, line);) lines.push_back(line);
        return lines;
    }

    // Reads a card text that must end the run; returns the log it left.
    Lines fatal_log(const std::string& text) {
        // Both resets are needed because callers loop over many cases within one test: values or
        // messages of an earlier case would otherwise mix with this one. Removing a log that does
        // not exist is no error.
        r = records{};
        std::filesystem::remove(log_);
        // EXPECT_THROW records a failure but does not leave the function, so the log is returned
        // either way and the caller can still compare it.
        EXPECT_THROW(read(text), fatal) << text;
        return log_lines();
    }

    records r;
    std::filesystem::path dir_;
    std::filesystem::path log_;
    std::istringstream keys_;
};

using getter = std::function<double(const records&)>;

// One row ties a card with its aliases to one field. The getter turns each field into a double: a
// switch becomes 0 or 1, and a float widens without rounding. Expected values of float fields
// therefore carry the f suffix, since 0.02f widened is about 0.01999999955 and would not match the
// double 0.02.
struct card_case {
    std::vector<const char*> names;  // the card and its aliases
    const char* value;               // what follows the name on the line
    getter field;
    double expected;
};

// Every name of every card, read alone from the defaults.
const std::vector<card_case>& card_table() {
    // Built once, on the first call. A card that writes several fields has one row for each, as
    // HYDRO_TIMESTEP with its four. Some rows also show default units: DURATION_RUN 48 is in hours
    // and gives time_end 48 * 3600 = 172800 seconds, while DURATION_RAMP 0.5 is in days and gives
    // 12 hours. WSE_MAX 10 is stored multiplied by 9.81.
    static const std::vector<card_case> table = {
        {{"WATER_DENSITY"}, "1000", [](auto& x) { return x.hp.rhow; }, 1000},
        {{"WATER_DENSITY"}, "1000", [](auto& x) { return x.hp.dens_method; }, 0},
        {{"WATER_TEMPERATURE"}, "22.5", [](auto& x) { return x.hp.tempw; }, 22.5},
        {{"WATER_VISCOSITY_KINEMATIC", "WATER_KINMATIC_VISCOSITY"},
         "1.3e-6",
         [](auto& x) { return x.hp.viscos; },
         1.3e-6f},
        {{"WATER_VISCOSITY_KINEMATIC", "WATER_KINMATIC_VISCOSITY"},
         "1.3e-6",
         [](auto& x) { return x.hp.visc_method; },
         0},
        {{"MIN_DEPTH", "MINIMUM_DEPTH", "MINIMUM_WATER_DEPTH"},
         "0.02",
         [](auto& x) { return x.hp.hmin; },
         0.02f},
        {{"DRYING_DEPTH"}, "0.08", [](auto& x) { return x.hp.hdry; }, 0.08f},
        {{"DRYING_DEPTH_ONE_CELL", "ONE_CELL_DRYING_DEPTH"},
         "0.3",
         [](auto& x) { return x.hp.hdry1cell; },
         0.3f},
        {{"DRYING_DEPTH_TWO_CELL", "TWO_CELL_DRYING_DEPTH"},
         "0.15",
         [](auto& x) { return x.hp.hdry2cell; },
         0.15f},
        {{"WATER_PONDING"}, "ON", [](auto& x) { return x.hp.waterponding; }, 1},
        {{"ONE_CELL_WIDE_CHANNELS", "ONE-CELL-WIDE_CHANNELS", "NARROW_CHANNELS"},
         "ON",
         [](auto& x) { return x.hp.narrowchannels; },
         1},
        {{"CORIOLIS_APPROXIMATION", "CORIOLIS_PLANE"},
         "BETA",
         [](auto& x) { return x.hp.coriolis_plane; },
         2},
        {{"HYDRO_TIMESTEP"}, "30", [](auto& x) { return x.fc.dtime; }, 30},
        {{"HYDRO_TIMESTEP"}, "30", [](auto& x) { return x.fc.dtime_prev; }, 30},
        {{"HYDRO_TIMESTEP"}, "30", [](auto& x) { return x.fc.dtime_dbl; }, 30},
        {{"HYDRO_TIMESTEP"}, "30", [](auto& x) { return x.fc.dtime_base; }, 30},
        {{"VARIABLE_TIMESTEP", "ADAPTATIVE_TIMESTEP"}, "OFF", [](auto& x) { return x.fc.autodt; }, 0},
        {{"STARTING_JDATE_HOUR"}, "7", [](auto& x) { return x.fc.start_date[3]; }, 7},
        {{"DURATION_RUN", "SIMULATION_DURATION"}, "48", [](auto& x) { return x.fc.run_duration; }, 48},
        {{"DURATION_RUN", "SIMULATION_DURATION"}, "48", [](auto& x) { return x.fc.time_end; }, 172800},
        {{"DURATION_RAMP", "RAMP_DURATION"}, "0.5", [](auto& x) { return x.fc.ramp_duration; }, 12},
        {{"SPIN_UP_ITERATIONS", "SPINUP_ITERATIONS"}, "4", [](auto& x) { return x.fc.spinup_iter; }, 4},
        {{"PREDICTOR_CORRECTOR_SCHEME", "PREDICTOR_CORRECTOR"},
         "ON",
         [](auto& x) { return x.fc.pred_corr; },
         1},
        {{"USE_ADVECTION_TERMS"}, "OFF", [](auto& x) { return x.fc.advection_scheme; }, 0},
        {{"USE_MIXING_TERMS"}, "OFF", [](auto& x) { return x.hp.turb_model; }, 0},
        {{"USE_MIXING_TERMS"}, "OFF", [](auto& x) { return x.hp.visc_coefs[visc_constant]; }, 0},
        {{"TURBULENCE_MODEL"}, "MIXING-LENGTH", [](auto& x) { return x.hp.turb_model; }, 4},
        {{"EDDY_VISCOSITY_CONSTANT"}, "0.01", [](auto& x) { return x.hp.visc_coefs[visc_constant]; }, 0.01f},
        {{"EDDY_VISCOSITY_BOTTOM"}, "0.07", [](auto& x) { return x.hp.visc_coefs[visc_bottom]; }, 0.07f},
        {{"EDDY_VISCOSITY_HORIZONTAL", "EDDY_VISCOSITY_HORIZ"},
         "0.3",
         [](auto& x) { return x.hp.visc_coefs[visc_horiz]; },
         0.3f},
        {{"EDDY_VISCOSITY_WAVE"}, "0.4", [](auto& x) { return x.hp.visc_coefs[visc_wave]; }, 0.4f},
        {{"EDDY_VISCOSITY_BREAKING", "VISCOSITY_COEF_WAVE_BREAKING"},
         "0.15",
         [](auto& x) { return x.hp.visc_coefs[visc_breaking]; },
         0.15f},
        {{"EDDY_VISCOSITY_MAX_LIMIT", "EDDY_VISCOSITY_MAX", "EDDY_VISCOSITY_MAXIMUM"},
         "5",
         [](auto& x) { return x.hp.visc_coefs[visc_max]; },
         5},
        {{"EDDY_VISCOSITY_CROSS_DIFFUSION", "CROSS_DIFFUSION"},
         "ON",
         [](auto& x) { return x.hp.cross_diff; },
         1},
        {{"WAVE_FLUX", "WAVE_MASS_FLUX", "STOKES_VELOCITY", "STOKES_VELOCITIES", "WAVE_VOLUME_FLUX",
          "WAVE_TRANSPORT_VELOCITY"},
         "ON",
         [](auto& x) { return x.hp.wave_flux; },
         1},
        {{"ROLLER_MASS_FLUX", "ROLLER_VOLUME_FLUX", "ROLLER_FLUX_VELOCITY"},
         "ON",
         [](auto& x) { return x.roller_flux; },
         1},
        {{"SOLUTION_SCHEME"}, "EXPLICIT", [](auto& x) { return x.fc.solution_scheme; }, 1},
        {{"RIEMANN_SOLVER"}, "HLLC", [](auto& x) { return x.fc.riemann; }, 3},
        {{"EXPLICIT_ORDER", "EXPLICIT_SOLUTION_ORDER"}, "2", [](auto& x) { return x.fc.expl_order; }, 2},
        {{"HYDRO_MAX_ITERATIONS", "HYDRO_MAX_ITER", "SOLVER_MAX_ITER"},
         "15",
         [](auto& x) { return x.fc.maxit; },
         15},
        {{"HYDRO_MAX_ITERATIONS", "HYDRO_MAX_ITER", "SOLVER_MAX_ITER"},
         "15",
         [](auto& x) { return x.fc.maxit0; },
         15},
        {{"MATRIX_SOLVER", "SOLVER_TYPE"}, "SIP", [](auto& x) { return x.fc.isolver; }, 6},
        {{"PRESSURE_CORRECTION_FACTOR", "PRES_CORR_FAC", "PRES_COR_FAC"},
         "0.3",
         [](auto& x) { return x.fc.pres_corr_fac; },
         0.3f},
        {{"PRESSURE_RELAXATION", "PRESSURE_RELAX", "PRES_RELAX"},
         "0.9",
         [](auto& x) { return x.fc.relax(8); },
         0.9f},
        {{"VELOCITY_RELAXATION", "VELOCITY_RELAX", "VEL_RELAX"},
         "0.6",
         [](auto& x) { return x.fc.relax(2); },
         0.6f},
        {{"VELOCITY_RELAXATION", "VELOCITY_RELAX", "VEL_RELAX"},
         "0.6",
         [](auto& x) { return x.fc.relax(3); },
         0.6f},
        {{"SUCCESSIVE_OVER_RELAXATION_CONSTANT", "SOR_CONSTANT"},
         "1.5",
         [](auto& x) { return x.fc.sor_const; },
         1.5},
        {{"PRESSURE_ITERATIONS", "PRESSURE_ITER", "PRES_ITER", "PRESS_ITER"},
         "25",
         [](auto& x) { return x.fc.nsweep(1); },
         25},
        {{"PRESSURE_ITERATIONS", "PRESSURE_ITER", "PRES_ITER", "PRESS_ITER"},
         "25",
         [](auto& x) { return x.fc.nsweep0(1); },
         25},
        {{"PRESSURE_MAX_RESIDUAL", "PRES_MAX_RES"},
         "0.002",
         [](auto& x) { return x.fc.res_tol.p_max; },
         0.002f},
        {{"PRESSURE_TARGET_RESIDUAL", "PRES_TARGET_RES"},
         "2e-4",
         [](auto& x) { return x.fc.res_tol.p_target; },
         2e-4f},
        {{"PRESSURE_MIN_RESIDUAL", "PRES_MIN_RES"},
         "2e-8",
         [](auto& x) { return x.fc.res_tol.p_min; },
         2e-8f},
        {{"VELOCITY_MAX_RESIDUAL", "VEL_MAX_RES"}, "0.02", [](auto& x) { return x.fc.res_tol.v_max; }, 0.02f},
        {{"VELOCITY_TARGET_RESIDUAL", "VEL_TARGET_RES"},
         "0.003",
         [](auto& x) { return x.fc.res_tol.v_target; },
         0.003f},
        {{"VELOCITY_MIN_RESIDUAL", "VEL_MIN_RES"}, "3e-7", [](auto& x) { return x.fc.res_tol.v_min; }, 3e-7f},
        {{"VELOCITY_MAX", "VELOCITY_MAXIMUM"}, "4", [](auto& x) { return x.fc.vel_limit; }, 4},
        {{"WSE_MAX", "WATER_SURFACE_ELEVATION_MAXIMUM", "WATER_LEVEL_MAX", "WATER_LEVEL_MAXIMUM"},
         "10",
         [](auto& x) { return x.fc.p_limit; },
         9.81f * 10.0f},
        {{"ADVECTION_SCHEME"}, "HLPA", [](auto& x) { return x.fc.advection_scheme; }, 5},
        {{"TEMPORAL_SCHEME", "IMPLICIT_SCHEME"}, "THREE-LEVEL", [](auto& x) { return x.fc.weighting; }, 1},
        {{"IMPLICIT_WEIGHTING_FACTOR"}, "0.25", [](auto& x) { return x.fc.weighting; }, 0.25},
        {{"SKEWNESS_CORRECTION"}, "OFF", [](auto& x) { return x.fc.skewcor; }, 0},
        {{"VOLUME_CONSERVATION_CORRECTION", "VOLUME_CORRECTION", "WATER_VOLUME_CORRECTION"},
         "ON",
         [](auto& x) { return x.hp.vol_corr; },
         1},
        {{"MAKE_FLOW_1D"}, "1", [](auto& x) { return x.make_flow_1d; }, 1},
        {{"WATER_BALANCE", "WATER_VOLUME_BALANCE"}, "ON", [](auto& x) { return x.hp.water_balance; }, 1},
    };
    return table;
}

TEST_F(HydroCards, EveryCardAndAliasSetsItsField) {
    for (const auto& c : card_table()) {
        for (const char* name : c.names) {
            // Without this reset an alias that does nothing would still pass, because the name
            // before it in the row had already set the field.
            r = records{};
            const std::string line = std::string(name) + " " + c.value + "\n";
            EXPECT_TRUE(read(line).empty()) << line;
            // Allows a difference of four units in the last place of a double, far finer than
            // float precision, so a float field has to hold the very float that is expected.
            EXPECT_DOUBLE_EQ(c.field(r), c.expected) << line;
        }
    }
}

// Sweep counts are indexed 1 for pressure, as the PRESSURE_ITERATIONS rows show, and 2 and 3 for
// the two velocity components. One velocity card has to set both components in nsweep and in
// nsweep0.
TEST_F(HydroCards, VelocityIterationsSetBothComponentsAndTheirBaselines) {
    for (const char* name : {"VELOCITY_ITERATIONS", "VELOCITY_ITER", "VEL_ITER"}) {
        r = records{};
        EXPECT_TRUE(read(std::string(name) + " 12\n").empty()) << name;
        EXPECT_EQ(r.fc.nsweep(2), 12) << name;
        EXPECT_EQ(r.fc.nsweep(3), 12) << name;
        EXPECT_EQ(r.fc.nsweep0(2), 12) << name;
        EXPECT_EQ(r.fc.nsweep0(3), 12) << name;
        // The pressure entry must keep its default of 0, which shows that the card does not write
        // the whole array.
        EXPECT_EQ(r.fc.nsweep0(1), 0) << name;
    }
}

TEST_F(HydroCards, OtherModulesCardsAreNotClaimedAndTwoDModeChangesNothing) {
    const records before;
    // 2D_MODE is absent from the expected list because hydro_cards claims it, although it changes
    // neither field checked below. Card names are case-sensitive: hydro_timestep in lower case
    // stays unclaimed, so its 3 must not reach dtime.
    EXPECT_EQ(read("2D_MODE ON\nMANNINGS_N_CONSTANT 0.025\nSLOPE_LIMITER MINMOD\nhydro_timestep 3\n"),
              (Lines{"MANNINGS_N_CONSTANT", "SLOPE_LIMITER", "hydro_timestep"}));
    EXPECT_EQ(r.fc.dtime, before.fc.dtime);
    EXPECT_EQ(r.hp.turb_model, before.hp.turb_model);
}

// Values without a unit word take the card's default unit, so RAMP_DURATION 1 is one day and gives
// 24 hours, while 6 hrs stays 6. Others convert first: 59 F is (59 - 32) * 5 / 9 = 15 degrees
// Celsius, and 10 ft is 3.048 m before the factor 9.81. The limits drop their sign, so a maximum
// velocity of -3 is stored as 3.
TEST_F(HydroCards, UnitWordsConvertAndDefaultUnitsApply) {
    const struct {
        const char* line;
        getter field;
        double expected;
    } cases[] = {
        {"RAMP_DURATION 1", [](auto& x) { return x.fc.ramp_duration; }, 24},
        {"RAMP_DURATION 6 hrs", [](auto& x) { return x.fc.ramp_duration; }, 6},
        {"HYDRO_TIMESTEP 0.5 min", [](auto& x) { return x.fc.dtime; }, 30},
        {"DURATION_RUN 2 days", [](auto& x) { return x.fc.time_end; }, 172800},
        {"DRYING_DEPTH 10 cm", [](auto& x) { return x.hp.hdry; }, 0.1f},
        {"WATER_TEMPERATURE 59 F", [](auto& x) { return x.hp.tempw; }, 15},
        {"WATER_DENSITY 1.02 g/cm^3", [](auto& x) { return x.hp.rhow; }, 1020},
        {"VELOCITY_MAXIMUM -3", [](auto& x) { return x.fc.vel_limit; }, 3},
        {"VELOCITY_MAX 250 cm/s", [](auto& x) { return x.fc.vel_limit; }, 2.5},
        {"WATER_LEVEL_MAXIMUM -5", [](auto& x) { return x.fc.p_limit; }, 49.05f},
        {"WSE_MAX 10 ft", [](auto& x) { return x.fc.p_limit; }, 9.81f * 3.048f},
    };
    for (const auto& c : cases) {
        r = records{};
        read(std::string(c.line) + "\n");
        // The tolerance is relative above 1 and absolute below it: about 1.7 for 172800 seconds,
        // but 1e-5 for a depth of 0.1. Unit conversion may round, so exact equality is not asked
        // for here.
        EXPECT_NEAR(c.field(r), c.expected, 1e-5 * std::max(1.0, std::abs(c.expected))) << c.line;
    }
}

TEST_F(HydroCards, OptionWordsFollowTheirKeywordTablesExactly) {
    const struct {
        const char* line;
        getter field;
        double expected;
    } cases[] = {
        {"IMPLICIT_WEIGHTING_FACTOR 1.5", [](auto& x) { return x.fc.weighting; }, 1},
        {"IMPLICIT_WEIGHTING_FACTOR -0.2", [](auto& x) { return x.fc.weighting; }, 0},
        {"TEMPORAL_SCHEME TWO-LEVEL", [](auto& x) { return x.fc.weighting; }, 0},
        {"EXPLICIT_ORDER 5", [](auto& x) { return x.fc.expl_order; }, 2},
        {"EXPLICIT_ORDER 0", [](auto& x) { return x.fc.expl_order; }, 1},
        {"SPIN_UP_ITERATIONS -3", [](auto& x) { return x.fc.spinup_iter; }, 0},
        {"SOLUTION_SCHEME SEMI_IMPLICIT", [](auto& x) { return x.fc.solution_scheme; }, 2},
        {"SOLUTION_SCHEME EXPLICIT\nSOLUTION_SCHEME IMPLICIT", [](auto& x) { return x.fc.solution_scheme; },
         0},
        {"SOLUTION_SCHEME EXPLICIT_SCHEME", [](auto& x) { return x.fc.solution_scheme; }, 1},
        {"CORIOLIS_PLANE beta", [](auto& x) { return x.hp.coriolis_plane; }, 2},
        {"CORIOLIS_PLANE beta-plane", [](auto& x) { return x.hp.coriolis_plane; }, 2},
        {"CORIOLIS_PLANE BETA\nCORIOLIS_PLANE F-PLANE", [](auto& x) { return x.hp.coriolis_plane; }, 1},
        {"CORIOLIS_PLANE BETA\nCORIOLIS_PLANE f", [](auto& x) { return x.hp.coriolis_plane; }, 1},
        {"USE_ADVECTION_TERMS ON", [](auto& x) { return x.fc.advection_scheme; }, 4},
        {"USE_ADVECTION_TERMS OFFICIAL", [](auto& x) { return x.fc.advection_scheme; }, 0},
        {"USE_MIXING_TERMS ON", [](auto& x) { return x.hp.turb_model; }, 5},
        {"MATRIX_SOLVER SIP\nMATRIX_SOLVER GMRES", [](auto& x) { return x.fc.isolver; }, 4},
        {"TURBULENCE_MODEL CONSTANT", [](auto& x) { return x.hp.turb_model; }, 0},
        {"RIEMANN_SOLVER ROE", [](auto& x) { return x.fc.riemann; }, 1},
        {"ADVECTION_SCHEME SMART", [](auto& x) { return x.fc.advection_scheme; }, 18},
    };
    for (const auto& c : cases) {
        r = records{};
        // Each case must be judged by its own messages, so the log of the one before is deleted. A
        // case that logs nothing leaves no file, and the loop below then has no lines to check.
        std::filesystem::remove(log_);
        EXPECT_TRUE(read(std::string(c.line) + "\n").empty()) << c.line;
        EXPECT_DOUBLE_EQ(c.field(r), c.expected) << c.line;
        for (const std::string& l : log_lines())
            EXPECT_EQ(l.find("Unknown word"), std::string::npos) << c.line;
    }
}

TEST_F(HydroCards, WordOutsideAKeywordTableEndsTheRunNamingTheWords) {
    // Letter case counts on these cards: a lower-case word is not one of theirs.
    const struct {
        // Card name and word must be separated by exactly one space, because the loop below splits
        // the text there to build the expected message.
        const char* line;
        // The list as the message prints it, in the same order and with the same separators; a
        // keyword added to one of these cards has to be added here too.
        const char* takes;
    } cases[] = {
        {"SOLUTION_SCHEME semi_implicit", "IMPLICIT, EXPLICIT, SEMI_IMPLICIT"},
        {"USE_ADVECTION_TERMS off", "ON, OFF"},
        {"USE_MIXING_TERMS NO", "ON, OFF"},
        {"MATRIX_SOLVER gmres",
         "ADI, GAUSS-SEIDEL, GAUSS-SEIDEL-SOR, BICGSTAB, GMRES, HYBRID, SIP, ICCG, ICCGSTAB"},
        {"MATRIX_SOLVER CG",
         "ADI, GAUSS-SEIDEL, GAUSS-SEIDEL-SOR, BICGSTAB, GMRES, HYBRID, SIP, ICCG, ICCGSTAB"},
        {"TURBULENCE_MODEL subgrid", "CONSTANT, FALCONER, PARABOLIC, SUBGRID-WU, MIXING-LENGTH, SUBGRID"},
        {"RIEMANN_SOLVER EXACT", "ROE, HLL, HLLC"},
        {"ADVECTION_SCHEME QUICK",
         "NONE, UPWIND, HYBRID, POWERLAW, EXPONENTIAL, HLPA, GAMMA, CUBISTA, ALVSMART, HOAB, MINMOD, MUSCL, "
         "CHARM, HCUS, HQUICK, OSPRE, KOREN, VAN_ALBADA, SMART"},
    };
    for (const auto& c : cases) {
        const std::string line = c.line;
        // Splits at the first space: "MATRIX_SOLVER gmres" gives the card MATRIX_SOLVER and the
        // word gmres, which the message quotes separately.
        const std::string card = line.substr(0, line.find(' '));
        const std::string word = line.substr(line.find(' ') + 1);
        // The whole log is compared, so an extra or missing line fails as well. The empty first
        // entry is the blank line that opens the error block.
        EXPECT_EQ(fatal_log(line + "\n"),
                  (Lines{"", "ERROR: Invalid Card Specification: " + line,
                         "  Unknown word for " + card + ": " + word, std::string("  It takes: ") + c.takes,
                         "  Line 1 of test.qecards"}));
    }
}

TEST_F(HydroCards, WordOutsideACardWithADefaultWarnsAndUsesTheDefault) {
    const struct {
        const char* line;
        getter field;
        double expected;
        // A warning block closes with a blank line, unlike the error block that ends a run, hence
        // the empty string at both ends.
        Lines warning;
    } cases[] = {
        {"TEMPORAL_SCHEME three-level",
         [](auto& x) { return x.fc.weighting; },
         0,
         {"", "WARNING: Unknown word for TEMPORAL_SCHEME: three-level", "  It takes: TWO-LEVEL, THREE-LEVEL",
          "  Using TWO-LEVEL", "  Line 1 of test.qecards", ""}},
        {"CORIOLIS_PLANE BETA\nCORIOLIS_PLANE plane",
         [](auto& x) { return x.hp.coriolis_plane; },
         1,
         {"", "WARNING: Unknown word for CORIOLIS_PLANE: plane",
          "  It takes: F-PLANE, BETA-PLANE (in any letter case)", "  Using F-PLANE",
          "  Line 2 of test.qecards", ""}},
    };
    for (const auto& c : cases) {
        r = records{};
        std::filesystem::remove(log_);
        EXPECT_TRUE(read(std::string(c.line) + "\n").empty()) << c.line;
        EXPECT_DOUBLE_EQ(c.field(r), c.expected) << c.line;
        EXPECT_EQ(log_lines(), c.warning) << c.line;
    }
    // An ON/OFF switch with another word keeps its value and says so.
    r = records{};
    std::filesystem::remove(log_);
    read("WATER_PONDING MAYBE\n");
    // The word is refused but the run goes on, and the message names the value that stays in
    // force. This switch takes ON and OFF in any letter case, whereas USE_ADVECTION_TERMS ends the
    // run on a lower-case off.
    EXPECT_FALSE(r.hp.waterponding);
    EXPECT_EQ(log_lines(),
              (Lines{"", "WARNING: Invalid value for card: WATER_PONDING", "  Value must be either ON or OFF",
                     "  Unknown word for WATER_PONDING: MAYBE", "  It takes: ON, OFF (in any letter case)",
                     "  Using OFF", "  Line 1 of test.qecards", ""}));
}

TEST_F(HydroCards, SwitchingOffAdvectionAndMixingWarns) {
    read("USE_ADVECTION_TERMS OFF\nUSE_MIXING_TERMS OFF\n");
    // Both cards are read in one go, so their blocks follow each other in one log. The two empty
    // strings in the middle are the blank line closing the first warning and the one opening the
    // second.
    EXPECT_EQ(log_lines(),
              (Lines{"", "WARNING: Turning off advection", "  Only recomended for testing or idealized cases",
                     "", "", "WARNING: Turning off diffusion",
                     "  Only recomended for testing or idealized cases", ""}));
}

TEST_F(HydroCards, ThreadCountIsLimitedByTheParallelRunTime) {
    // Read before the cards, since the expected values depend on the machine: with 8 threads
    // available a request for 64 gives 8, with 128 available it gives 64. max_threads must report
    // the available number whatever the card asks for.
    const int available = omp_get_max_threads();
    read("NUM_THREADS 64\n");
    EXPECT_EQ(r.fc.max_threads, available);
    EXPECT_EQ(r.fc.nthreads, std::min(64, available));
    r = records{};
    read("OPENMP_THREADS 1\n");
    EXPECT_EQ(r.fc.max_threads, available);
    EXPECT_EQ(r.fc.nthreads, 1);
}

// A name counts as having a folder when it holds a slash or a backslash, and is then stored
// unchanged. The quotes let the path contain a space and are not stored; each double backslash in
// the source is a single one in the card text.
TEST_F(HydroCards, ParamsFileWithoutFolderIsTakenFromTheCardFileFolder) {
    read("PARAMS_FILE inlet_mp.h5\n");
    EXPECT_EQ(r.rc.mp_file, "/cases/inlet/inlet_mp.h5");
    read("PARAMS_FILE data/inlet_mp.h5\n");
    EXPECT_EQ(r.rc.mp_file, "data/inlet_mp.h5");
    read("PARAMS_FILE 'C:\\model runs\\inlet_mp.h5'\n");
    EXPECT_EQ(r.rc.mp_file, "C:\\model runs\\inlet_mp.h5");
}

TEST_F(HydroCards, StartDateGivesDayNumberAndHoursOfTheYear) {
    read("STARTING_DATE_TIME 2008-07-04 06:30:00\n");
    // The fields run year, month, day, hour, minute, second, so index 3 is the hour that
    // STARTING_JDATE_HOUR sets.
    EXPECT_EQ(r.fc.start_date, (std::array<int, 6>{2008, 7, 4, 6, 30, 0}));
    // 2008-07-04 is day 39633 counted from 1899-12-30.
    EXPECT_DOUBLE_EQ(r.fc.start_jday, 39633.0 + 6.5 / 24.0);
    // The same instant counted in hours from the same origin: 39633 * 24 + 6.5 = 951198.5.
    EXPECT_DOUBLE_EQ(r.fc.start_jhrs, 24.0 * r.fc.start_jday);
    // 185 days of 2008 (a leap year) before 4 July, plus 6.5 hours.
    EXPECT_NEAR(r.fc.start_hrs_of_year, 185 * 24 + 6.5, 1e-6);
}

TEST_F(HydroCards, StartByDayOfYearThenHour) {
    // The digits are two for the year and three for the day of the year: 14032 is day 32 of 2014,
    // and as January has 31 days this is 1 February.
    read("STARTING_JDATE 14032\n");
    EXPECT_EQ(r.fc.start_date, (std::array<int, 6>{2014, 2, 1, 0, 0, 0}));
    // The day starts at 0:00 until the hour card sets the hour.
    EXPECT_DOUBLE_EQ(r.fc.start_jday, julian_date(2014, 2, 1, 0, 0, 0));
    // r is deliberately not reset, because the hour card has to combine with the date already
    // stored and work out the derived start values again.
    read("STARTING_JDATE_HOUR 6\n");
    EXPECT_EQ(r.fc.start_date, (std::array<int, 6>{2014, 2, 1, 6, 0, 0}));
    EXPECT_DOUBLE_EQ(r.fc.start_jday, julian_date(2014, 2, 1, 6, 0, 0));
    // The 31 days of January and 6 hours make 750 hours since the start of the year.
    EXPECT_NEAR(r.fc.start_hrs_of_year, 31 * 24 + 6, 1e-6);

    // The hour card first: the same start.
    r = records{};
    // The date card must keep an hour that was set before it and not put it back to 0, so both
    // card orders lead to the same start.
    read("STARTING_JDATE_HOUR 6\nSTARTING_JDATE 14032\n");
    EXPECT_EQ(r.fc.start_date, (std::array<int, 6>{2014, 2, 1, 6, 0, 0}));
    EXPECT_DOUBLE_EQ(r.fc.start_jday, julian_date(2014, 2, 1, 6, 0, 0));
    EXPECT_NEAR(r.fc.start_hrs_of_year, 31 * 24 + 6, 1e-6);

    r = records{};
    // 1998 is not a leap year, so day 365 is its last day. The year 98 falls in the 1900s, while
    // 14 above falls in the 2000s.
    read("STARTING_JDATE 98365\n");
    EXPECT_EQ(r.fc.start_date, (std::array<int, 6>{1998, 12, 31, 0, 0, 0}));
    r = records{};
    // This card and the next pin down where the century changes: 20 is read as 2020, but 21 as
    // 1921.
    read("STARTING_JDATE 20001\n");
    EXPECT_EQ(r.fc.start_date[0], 2020);
    read("STARTING_JDATE 21001\n");
    EXPECT_EQ(r.fc.start_date[0], 1921);
}

TEST_F(HydroCards, BadValuesEndTheRunNamingTheCardLine) {
    const struct {
        const char* text;
        Lines log;
    } cases[] = {
        {"HYDRO_TIMESTEP 0",
         {"", "ERROR: Invalid time step:", " 0.0", "  HYDRO_TIMESTEP must be at least 1e-06 sec: 0",
          "  Card: HYDRO_TIMESTEP 0", "  Line 1 of test.qecards"}},
        {"HYDRO_TIMESTEP -2 min",
         {"", "ERROR: Invalid time step:", " -120.0", "  HYDRO_TIMESTEP must be at least 1e-06 sec: -120",
          "  Card: HYDRO_TIMESTEP -2 min", "  Line 1 of test.qecards"}},
        {"HYDRO_TIMESTEP 1e-60",
         {"", "ERROR: Invalid time step:", " 0.0", "  HYDRO_TIMESTEP must be at least 1e-06 sec: 0",
          "  Card: HYDRO_TIMESTEP 1e-60", "  Line 1 of test.qecards"}},
        // A valid step cannot be cancelled by a later card with a bad one.
        {"HYDRO_TIMESTEP 30\nHYDRO_TIMESTEP 0",
         {"", "ERROR: Invalid time step:", " 0.0", "  HYDRO_TIMESTEP must be at least 1e-06 sec: 0",
          "  Card: HYDRO_TIMESTEP 0", "  Line 2 of test.qecards"}},
        {"HYDRO_TIMESTEP abc",
         {"", "ERROR: Invalid Card Specification: HYDRO_TIMESTEP abc", "  Could not read \"abc\" as a number",
          "  Line 1 of test.qecards"}},
        {"DRYING_DEPTH",
         {"", "ERROR: Invalid Card Specification: DRYING_DEPTH", "  Missing Card Value",
          "  Line 1 of test.qecards"}},
        {"PRESSURE_ITERATIONS 2.5",
         {"", "ERROR: Invalid Card Specification: PRESSURE_ITERATIONS 2.5",
          "  Could not read \"2.5\" as an integer", "  Line 1 of test.qecards"}},
        {"NUM_THREADS four",
         {"", "ERROR: Invalid Card Specification: NUM_THREADS four",
          "  Could not read \"four\" as an integer", "  Line 1 of test.qecards"}},
        {"EDDY_VISCOSITY_CONSTANT 1.0e-6x",
         {"", "ERROR: Invalid Card Specification: EDDY_VISCOSITY_CONSTANT 1.0e-6x",
          "  Could not read \"1.0e-6x\" as a number", "  Line 1 of test.qecards"}},
        {"VELOCITY_ITERATIONS",
         {"", "ERROR: Invalid Card Specification: VELOCITY_ITERATIONS", "  Missing Card Value",
          "  Line 1 of test.qecards"}},
        // A word card without its word does not take the next card as its value.
        {"TURBULENCE_MODEL\nHYDRO_TIMESTEP 30",
         {"", "ERROR: Invalid Card Specification: TURBULENCE_MODEL", "  Missing Card Value",
          "  Line 1 of test.qecards"}},
        {"VELOCITY_RELAXATION 0",
         {"", "ERROR: Invalid Card Specification: VELOCITY_RELAXATION 0",
          "  The velocity relaxation must be greater than 0 and at most 1", "  Line 1 of test.qecards"}},
        {"VEL_RELAX 1.2",
         {"", "ERROR: Invalid Card Specification: VEL_RELAX 1.2",
          "  The velocity relaxation must be greater than 0 and at most 1", "  Line 1 of test.qecards"}},
        {"VELOCITY_RELAX -0.5",
         {"", "ERROR: Invalid Card Specification: VELOCITY_RELAX -0.5",
          "  The velocity relaxation must be greater than 0 and at most 1", "  Line 1 of test.qecards"}},
        {"HYDRO_MAX_ITERATIONS 0",
         {"", "ERROR: Invalid Card Specification: HYDRO_MAX_ITERATIONS 0",
          "  The maximum number of outer iterations must be at least 1", "  Line 1 of test.qecards"}},
        {"SOLVER_MAX_ITER -4",
         {"", "ERROR: Invalid Card Specification: SOLVER_MAX_ITER -4",
          "  The maximum number of outer iterations must be at least 1", "  Line 1 of test.qecards"}},
        {"STARTING_JDATE 14A32",
         {"", "ERROR: Invalid Card Specification: STARTING_JDATE 14A32",
          "  Could not read a year and day of the year (yyddd) from \"14A32\"", "  Line 1 of test.qecards"}},
    };
    for (const auto& c : cases) EXPECT_EQ(fatal_log(std::string(c.text) + "\n"), c.log) << c.text;
}

// The accepted ends of the ranges whose other side is refused above: a velocity relaxation may be
// exactly 1 but neither 0 nor 1.2, and one outer iteration is the least allowed.
TEST_F(HydroCards, RelaxationOfOneAndOneOuterIterationAreAccepted) {
    EXPECT_TRUE(read("VELOCITY_RELAXATION 1\nHYDRO_MAX_ITERATIONS 1\n").empty());
    EXPECT_EQ(r.fc.relax(2), 1.0f);
    EXPECT_EQ(r.fc.maxit, 1);
}

TEST_F(HydroCards, DayZeroOfTheYearEndsTheRun) {
    r = records{};
    // Days of the year count from 1, so 000 after the year 14 is no date and must not turn into
    // the last day of 2013. Here the exception is checked, not the text of the message.
    EXPECT_THROW(read("STARTING_JDATE 14000\n"), fatal);
}

}  // namespace
}  // namespace qel
