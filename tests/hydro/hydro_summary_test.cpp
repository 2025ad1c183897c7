// The "Hydrodynamics" section of the settings summary, line by line.
#include "hydro/hydro_summary.hpp"

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "control/messages.hpp"
#include "hydro/hydro_defaults.hpp"

namespace qel {
namespace {

using Lines = std::vector<std::string>;

// Joins the parts in the order given. A part may be a named block or a braced list of strings,
// which lets a test write out just the lines that differ between runs.
Lines concat(std::initializer_list<Lines> parts) {
    Lines all;
    for (const auto& p : parts) all.insert(all.end(), p.begin(), p.end());
    return all;
}

// The order is maximum, target, minimum for pressure and then for velocity. Tests that leave
// res_tol at its defaults can share this block.
const Lines default_residuals = {
    "    Pressure Max Residual:       1.00E-03", "    Pressure Target Residual:    1.00E-04",
    "    Pressure Min Residual:       1.00E-08", "    Velocity Max Residual:       1.00E-02",
    "    Velocity Target Residual:    1.00E-03", "    Velocity Min Residual:       1.00E-07",
};

// The settings of a flow-only run from a card file with only a time step,
// as the initialisation leaves them on a small Cartesian grid with GMRES.
struct summary_case : testing::Test {
    hydro_params hp;
    flow_ctrl fc;
    der_settings der;
    // In order: the run mode, where 2 is flow only, the roller flux switch and the average
    // latitude in degrees. The coupled run below also gives the number of active cells and the
    // debug switch.
    hydro_summary_extras extras{2, false, 0.0f};

    // The values hydro_init would work out are filled in by hand, so the summary is tested without
    // running the initialisation. hydro_default must come first, because it would overwrite the
    // density, maxit and skewcor set after it.
    summary_case() {
        hydro_default(hp, fc);
        fc.dtime = 30.0f;
        hp.rhow = 1025.97f;
        fc.maxit = 20;
        fc.nsweep(1) = 20;
        fc.nsweep(2) = fc.nsweep(3) = 5;
        fc.skewcor = false;
    }
    // The section is built anew at each call, so a test can change a setting and call again to see
    // the effect.
    Lines lines() const { return hydro_summary_lines(hp, fc, der, extras); }
};

// Expected lines must match to the last blank. The unset start date shows the layout: the year is
// padded with blanks to four places, while month, day and time are filled with zeros.
const Lines default_head = {
    "",
    "Hydrodynamics",
    "  Water Properties:",
    "    Temperature:                15.00 deg C",
    "    Salinity:                   35.00 ppt",
    "      Note: Used for constant viscosity and density if not specified",
    "    Density:                    1025.97 kg/m^3",
    "    Kinematic Viscosity:        1.181E-06 m^2/s",
    "  Timing",
    "    Simulation Start Time:         0-00-00 00:00:00 UTC",
    "    Hydrodynamic time step:       30.000 sec",
    "         Note: Same time step for sediment, morphology change and salinity",
    "    Simulation Duration:          0.000 hours",
    "    Ramp Duration:               0.000 hours",
    "  Wetting and Drying",
    "    Drying Depth:               0.050 m",
    "    Water Ponding:              OFF",
    "    Narrow Channels:            OFF",
};

// The wave coefficients are missing because the default run mode has no waves. The bottom shear
// coefficient 0.0667 is rounded to three decimals.
const Lines default_coriolis_turbulence = {
    "  Coriolis Approximation:       F-PLANE",
    "    Average Latitude:            0.000 deg",
    "    Constant Value:             0.000E+00 1/s",
    "  Turbulence Model:             SUBGRID",
    "    Coefficients",
    "    Constant:                   1.000E-06",
    "    Current Bottom Shear:       0.067",
    "    Current Horizontal Shear:   0.200",
};

// max_threads is 0 by default, which the summary explains in brackets instead of leaving a bare
// zero.
const Lines default_threads = {
    "    Maximum Number of Threads:    0 (no NUM_THREADS card)",
    "    Number of Threads used:       1",
};

TEST_F(summary_case, DefaultsOfAFlowOnlyRun) {
    // A time_levels of 1 is shown as TWO-LEVEL, since the count leaves out the new level. The
    // water level limit is p_limit divided by gravity: 196.2 / 9.81 = 20 m.
    const Lines expected =
        concat({default_head,
                default_coriolis_turbulence,
                {"  Numerical Methods", "    Solution Scheme:            IMPLICIT",
                 "    Temporal Scheme:            TWO-LEVEL", "    Advection Scheme:           EXPONENTIAL",
                 "    Matrix Solver:              GMRES", "    Maximum Solver Iterations:   20",
                 "    Pressure Iterations:         20", "    Velocity Iterations:          5",
                 "    Pressure Relaxation:         1.000", "    Velocity Relaxation:         0.800"},
                default_residuals,
                // without debug mode the divergence limits do not act
                {"    Water Level Max:             20.000 m (not used)",
                 "    Velocity Max:                10.000 m/s (not used)",
                 "    Skewness Correction:        OFF", "    Slope Limiter:              NONE",
                 "    Spatial Derivative Scheme:  CBGGCR"},
                default_threads});
    // Comparing the whole vectors also catches extra, missing or reordered lines.
    EXPECT_EQ(lines(), expected);
}

TEST_F(summary_case, ChangedSettingsOfACoupledRun) {
    hp.tempw = 20.0f;
    // With density and viscosity both given, nothing depends on salinity, so its line and the note
    // under it disappear.
    hp.dens_method = 0;
    hp.visc_method = 0;
    hp.rhow = 1000.0f;
    hp.viscos = 1.0e-6f;
    hp.hdry = 0.1f;
    hp.waterponding = true;
    hp.narrowchannels = true;
    hp.hdry1cell = 0.25f;
    hp.hdry2cell = 0.1f;
    hp.wave_flux = true;
    hp.coriolis_plane = 2;
    // Set by hand and not matched to the latitude of 35.25 degrees, which would give about 8.4e-5.
    // The summary has to print the stored value and not work it out again.
    hp.fcor0 = 9.3e-5f;
    hp.turb_model = 2;
    fc.start_date = {2008, 7, 4, 6, 30, 0};
    // Half a second is short enough to bring up the warning for the implicit scheme, which the 30
    // s of the default run does not.
    fc.dtime = 0.5f;
    fc.run_duration = 72.0f;
    fc.ramp_duration = 1.5f;
    // Two stored levels are shown as THREE-LEVEL, and the weighting factor gets a line that the
    // two-level run does not have.
    fc.time_levels = 2;
    fc.weighting = 0.5f;
    fc.advection_scheme = 5;
    // This solver adds a line for sor_const, which is absent from the summary for GMRES.
    fc.isolver = 2;
    fc.sor_const = 1.5f;
    fc.maxit = 30;
    fc.nsweep(1) = 100;
    fc.nsweep(2) = fc.nsweep(3) = 30;
    fc.relax(8) = 0.9f;
    fc.relax(2) = fc.relax(3) = 0.6f;
    // The limit is stored as gravity times height, so 9.81 * 5 has to come out as 5.000 m.
    fc.p_limit = 9.81f * 5.0f;
    fc.vel_limit = 3.0f;
    fc.skewcor = true;
    // The expected maximum is 6 and not 8. The number used is lower again, because 3000 / 700
    // rounds down to 4.
    fc.max_threads = 8;
    fc.threads_asked = 6;
    fc.nthreads = 6;
    der.slope_limiter = 1;
    der.der_scheme = 8;
    extras = {3, true, 35.25f, 3000, true};  // 3000 active cells take 4 threads; debug mode

    // The warning and the blank line before it come right after the solution scheme, in the middle
    // of the section. In debug mode the two divergence limits lose their "(not used)" ending.
    const Lines expected = concat({
        {"",
         "Hydrodynamics",
         "  Water Properties:",
         "    Temperature:                20.00 deg C",
         "    Density:                    1000.00 kg/m^3",
         "    Kinematic Viscosity:        1.000E-06 m^2/s",
         "  Timing",
         "    Simulation Start Time:      2008-07-04 06:30:00 UTC",
         "    Hydrodynamic time step:        0.500 sec",
         "         Note: Same time step for sediment, morphology change and salinity",
         "    Simulation Duration:         72.000 hours",
         "    Ramp Duration:               1.500 hours",
         "  Wetting and Drying",
         "    Drying Depth:               0.100 m",
         "    Water Ponding:              ON",
         "    Narrow Channels:            ON",  // no depth card: the one- and two-cell depths do not act
         "  Wave Mass Flux:               ON",
         "    Roller Mass Flux:           ON",
         "  Coriolis Approximation:       BETA-PLANE",
         "    Average Latitude:           35.250 deg",
         "    Central Value:               9.300E-05 1/s",
         "  Turbulence Model:             PARABOLIC",
         "    Coefficients",
         "    Constant:                   1.000E-06",
         "    Current Bottom Shear:       0.067",
         "    Wave Bottom Shear:          0.500",
         "    Wave Breaking:              0.100",
         "  Numerical Methods",
         "    Solution Scheme:            IMPLICIT",
         "",
         " WARNING: Extremely small time step for implicit scheme",
         "    Temporal Scheme:            THREE-LEVEL",
         "    Implicit Weighting Factor:  0.500",
         "    Advection Scheme:           HLPA",
         "    Matrix Solver:              GAUSS-SEIDEL-SOR",
         "    SOR Constant:               1.500",
         "    Maximum Solver Iterations:   30",
         "    Pressure Iterations:        100",
         "    Velocity Iterations:         30",
         "    Pressure Relaxation:         0.900",
         "    Velocity Relaxation:         0.600"},
        default_residuals,
        {"    Water Level Max:              5.000 m", "    Velocity Max:                 3.000 m/s",
         "    Skewness Correction:        ON", "    Slope Limiter:              MINMOD",
         "    Spatial Derivative Scheme:  CBFD", "    Maximum Number of Threads:    6",
         "    Number of Threads used:       4 (one per 700 active cells; the grid has 3000)"},
    });
    EXPECT_EQ(lines(), expected);
}

// Iteration counts of four digits are shown as given, not as a field of
// asterisks.
TEST_F(summary_case, IterationCountsWiderThanTheirFieldAreShownWhole) {
    // Counts are right-aligned in three places, so 20 gets one leading blank. A fourth digit
    // extends the line to the right instead of being cut off.
    fc.maxit = 1200;
    fc.nsweep(1) = 1000;
    fc.nsweep(2) = fc.nsweep(3) = 5000;
    const Lines all = lines();
    for (const std::string l :
         {"    Maximum Solver Iterations:  1200", "    Pressure Iterations:        1000",
          "    Velocity Iterations:        5000"})
        EXPECT_NE(std::find(all.begin(), all.end(), l), all.end()) << l;
}

TEST_F(summary_case, ExplicitSchemesGiveOrderRiemannSolverThenSchemeBeforeLimiter) {
    // The scheme is set directly on the settings, because hydro_init would turn it back to 0 and
    // these lines would never be reached.
    fc.solution_scheme = 1;
    fc.expl_order = 2;
    fc.riemann = 3;
    // These four lines take the place of the solver, iteration, residual and limit lines of the
    // implicit summary. The derivative scheme comes before the slope limiter here, the reverse of
    // the implicit order.
    const Lines tail = {"    Order Accuracy:              2", "    Riemann Solver:             HLLC",
                        "    Spatial Derivative Scheme:  CBGGCR", "    Slope Limiter:              NONE"};
    EXPECT_EQ(lines(), concat({default_head,
                               default_coriolis_turbulence,
                               {"  Numerical Methods", "   Solution Scheme:             EXPLICIT"},
                               tail,
                               default_threads}));
    // The semi-implicit scheme differs from the explicit one in its name alone, so the same tail
    // is expected.
    fc.solution_scheme = 2;
    EXPECT_EQ(lines(), concat({default_head,
                               default_coriolis_turbulence,
                               {"  Numerical Methods", "   Solution Scheme:             SEMI_IMPLICIT"},
                               tail,
                               default_threads}));
}

TEST_F(summary_case, WaveLinesOnlyInRunsWithWaves) {
    // Taken before the wave switches are set, as the reference that the flow-only run must still
    // match afterwards.
    const Lines plain = lines();
    hp.wave_flux = true;  // a flow-only run shows no wave lines whatever the cards say
    extras.roller_flux = true;
    EXPECT_EQ(lines(), plain);

    // Mode 4 is a run with waves, so the wave flux line appears even when the flux is off, to
    // report it as OFF.
    extras.run_mode = 4;
    hp.wave_flux = false;
    extras.roller_flux = true;  // no roller line without the wave mass flux
    const Lines with_waves = lines();
    // Checking the neighbours of a known line fixes the position as well. Coriolis directly after
    // the wave flux line shows that no roller line came between them.
    const auto at = std::find(with_waves.begin(), with_waves.end(), "    Narrow Channels:            OFF");
    // ASSERT ends the test here if the line was not found, since the iterator could not be read or
    // moved on from end().
    ASSERT_NE(at, with_waves.end());
    EXPECT_EQ(*(at + 1), "  Wave Mass Flux:               OFF");
    EXPECT_EQ(*(at + 2), "  Coriolis Approximation:       F-PLANE");
    const auto shear =
        std::find(with_waves.begin(), with_waves.end(), "    Current Horizontal Shear:   0.200");
    ASSERT_NE(shear, with_waves.end());
    EXPECT_EQ(*(shear + 1), "    Wave Bottom Shear:          0.500");
    EXPECT_EQ(*(shear + 2), "    Wave Breaking:              0.100");
}

TEST_F(summary_case, SalinityShownWhenItDecidesDensityOrViscosity) {
    const std::string salinity = "    Salinity:                   35.00 ppt";
    // Captures by reference and builds the lines anew, so each call reflects the methods set just
    // before it.
    const auto shows_salinity = [&] {
        const Lines l = lines();
        return std::find(l.begin(), l.end(), salinity) != l.end();
    };
    hp.dens_method = 0;
    EXPECT_TRUE(shows_salinity());  // sea-water viscosity still uses it
    hp.visc_method = 0;
    EXPECT_FALSE(shows_salinity());
    // Viscosity method 1 does not need salinity, unlike method 2, so with a given density the line
    // stays hidden.
    hp.visc_method = 1;
    EXPECT_FALSE(shows_salinity());
    // Density method 1 brings the line back on its own, while the viscosity method is still 1.
    hp.dens_method = 1;
    EXPECT_TRUE(shows_salinity());
}

// The numbers lie above, below and just under the valid range: 9, -1 and 0. The label is still
// printed with its padding, so the expected strings end in blanks that must be kept.
TEST_F(summary_case, NamesOutsideTheirTablesAreLeftBlank) {
    hp.turb_model = 9;
    fc.isolver = -1;
    der.der_scheme = 0;
    const Lines l = lines();
    EXPECT_NE(std::find(l.begin(), l.end(), "  Turbulence Model:             "), l.end());
    EXPECT_NE(std::find(l.begin(), l.end(), "    Matrix Solver:              "), l.end());
    EXPECT_NE(std::find(l.begin(), l.end(), "    Spatial Derivative Scheme:  "), l.end());
}

TEST_F(summary_case, PrintWritesTheSectionToTheLog) {
    // Process number and clock reading together keep the directory apart from those of other runs,
    // so the log holds nothing but this section.
    const auto dir = std::filesystem::temp_directory_path() /
                     ("qel_hydro_summary_" + std::to_string(::getpid()) + "_" +
                      std::to_string(std::chrono::steady_clock::now().time_since_epoch().count()));
    std::filesystem::create_directories(dir);
    const auto log = dir / "QEL_DIAG.txt";
    diag_set_file(log.string());
    hydro_print(hp, fc, der, extras);
    // The log goes back to its usual name before the directory is removed, so later messages are
    // not sent to a deleted path.
    diag_set_file("QEL_DIAG.txt");

    std::ifstream f(log);
    Lines written;
    // getline drops the line ends but keeps empty lines, so the blank line that opens the section
    // is compared too.
    for (std::string line; std::getline(f, line);) written.push_back(line);
    f.close();
    std::filesystem::remove_all(dir);
    // hydro_print must write the same lines as hydro_summary_lines returns, with no prefix or
    // extra line. The exact texts are covered by the tests above.
    EXPECT_EQ(written, lines());
}

}  // namespace
}  // namespace qel
