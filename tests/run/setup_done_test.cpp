// The flow set-up seen from outside: the settings summaries a run writes,
// the telescoping grid file picked up beside the card file, and the report
// written for a failing cell before the run stops.
#include <gtest/gtest.h>
#include <omp.h>

#include <algorithm>
#include <cstdlib>
#include <iostream>
#include <limits>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "control/fatal.hpp"
#include "control/messages.hpp"
#include "h5_record.hpp"
#include "program_fixture.hpp"
#include "run/divergence_dump.hpp"
#include "run/flow_setup.hpp"
#include "run/input_selection.hpp"
#include "run/model.hpp"
#include "steering/steering.hpp"
#include "support/test_command.hpp"

namespace {

using Lines = std::vector<std::string>;
using qel::runtest::basin_cart;

// The `count` lines starting at the first line equal to `first`.
Lines block(const Lines& all, const std::string& first, std::size_t count) {
    for (std::size_t k = 0; k < all.size(); ++k)
        if (all[k] == first)
            return Lines(all.begin() + static_cast<long>(k),
                         all.begin() + static_cast<long>(std::min(all.size(), k + count)));
    return {};
}

using qel::testfiles::scoped_env;

class FlowSetupRun : public qel::runtest::program_fixture {
protected:
    FlowSetupRun() : program_fixture("qel_setup_") {}
};

// A closed basin at 30 N started by day of the year, with a half-second
// step, a water-level limit given as a negative number, more threads asked
// for than the run time offers and one card no module knows.
TEST_F(FlowSetupRun, ClosedBasinWritesItsGridAndHydrodynamicSummariesToConsoleAndLog) {
    write("basin.cart", basin_cart());
    write("basin.qecards",
          "! closed basin at rest\n"
          "GRID_FILE basin.cart\n"
          "AVERAGE_LATITUDE 30\n"
          "STARTING_JDATE 14032\n"
          "STARTING_JDATE_HOUR 6\n"
          "HYDRO_TIMESTEP 0.5 sec\n"
          "DURATION_RUN 0.002 hrs\n"
          "WATER_LEVEL_MAXIMUM -5\n"
          "NUM_THREADS 64\n"
          "NOT_A_CARD 1\n"
          "END_PARAMETERS\n");
    const scoped_env three_threads("OMP_NUM_THREADS", "3");
    ASSERT_EQ(run("basin.qecards"), 0);

    const Lines grid = {
        "",
        "Grid",
        "  Grid File:                    basin.cart",
        "  Depth Dataset:",
        "  Orientation:                    0.000 deg (counter-clockwise)",
        "  x-Origin:                            0.000 m",
        "  y-Origin:                            0.000 m",
        "  Average Latitude:             30.00 deg",
        "  Total cells:                      26",
        "  Active cells:                     12",
        "  Telescoping:                  OFF",
        "  Horizontal Projection",
        "    Coordinate System:          LOCAL",
        "    Units:                      METERS",
    };
    // Density and viscosity of sea water at 15 C and 35 ppt; the water-level
    // limit back in metres; the basin is all dry before ponding is switched
    // on, which happens after the summary.
    const Lines hydro = {
        "",
        "Hydrodynamics",
        "  Water Properties:",
        "    Temperature:                15.00 deg C",
        "    Salinity:                   35.00 ppt",
        "      Note: Used for constant viscosity and density if not specified",
        "    Density:                    1025.97 kg/m^3",
        "    Kinematic Viscosity:        1.181E-06 m^2/s",
        "  Timing",
        "    Simulation Start Time:      2014-02-01 06:00:00 UTC",
        "    Hydrodynamic time step:        0.500 sec",
        "         Note: Same time step for sediment, morphology change and salinity",
        "    Simulation Duration:          0.002 hours",
        "    Ramp Duration:               0.000 hours",
        "  Wetting and Drying",
        "    Drying Depth:               0.050 m",
        "    Water Ponding:              OFF",
        "    Narrow Channels:            OFF",
        "  Coriolis Approximation:       F-PLANE",
        "    Average Latitude:           30.000 deg",
        "    Constant Value:             7.272E-05 1/s",
        "  Turbulence Model:             SUBGRID",
        "    Coefficients",
        "    Constant:                   1.000E-06",
        "    Current Bottom Shear:       0.067",
        "    Current Horizontal Shear:   0.200",
        "  Numerical Methods",
        "    Solution Scheme:            IMPLICIT",
        "",
        " WARNING: Extremely small time step for implicit scheme",
        "    Temporal Scheme:            TWO-LEVEL",
        "    Advection Scheme:           EXPONENTIAL",
        "    Matrix Solver:              GMRES",
        "    Maximum Solver Iterations:   20",
        "    Pressure Iterations:         20",
        "    Velocity Iterations:          5",
        "    Pressure Relaxation:         1.000",
        "    Velocity Relaxation:         0.800",
        "    Pressure Max Residual:       1.00E-03",
        "    Pressure Target Residual:    1.00E-04",
        "    Pressure Min Residual:       1.00E-08",
        "    Velocity Max Residual:       1.00E-02",
        "    Velocity Target Residual:    1.00E-03",
        "    Velocity Min Residual:       1.00E-07",
        "    Water Level Max:              5.000 m (not used)",
        "    Velocity Max:                10.000 m/s (not used)",
        "    Skewness Correction:        OFF",
        "    Slope Limiter:              NONE",
        "    Spatial Derivative Scheme:  CBGG",
        "    Maximum Number of Threads:    3 (NUM_THREADS 64)",
        "    Number of Threads used:       1 (one per 700 active cells; the grid has 12)",
    };

    for (const char* file : {"stdout.txt", "QEL_DIAG.txt"}) {
        const Lines out = lines(file);
        EXPECT_EQ(block(out, "Grid", grid.size() - 1), Lines(grid.begin() + 1, grid.end())) << file;
        EXPECT_EQ(block(out, "Hydrodynamics", hydro.size() - 1), Lines(hydro.begin() + 1, hydro.end()))
            << file;
        EXPECT_EQ(count(file, "Hydrodynamics"), 1) << file;

        // Banner, the unknown card, the summaries, the start and the end of
        // the run, in this order.
        long at = 0;
        for (const char* line : {"           QEL2D, Version  4.10.46 RELEASE", " NOT_A_CARD not found",
                                 "Grid", "Hydrodynamics", "  START OF SIMULATION", "  END OF SIMULATION"}) {
            const long k = find(out, line, at);
            ASSERT_NE(k, -1) << file << ": " << line;
            at = k + 1;
        }
        for (long k : {find(out, "Grid"), find(out, "Hydrodynamics")})
            EXPECT_EQ(out[static_cast<std::size_t>(k - 1)], "") << file;
    }
}

// A telescoping grid file named like the card file makes the run
// telescoping whatever GRID_FILE names; one named otherwise does not.
TEST_F(FlowSetupRun, TelescopingFileNamedLikeTheCardFileIsTheGrid) {
    // Four 100 m cells, two by two, 2 m deep: neighbours by position, two
    // slots per side clockwise from north.
    const std::string tel =
        "two by two\n0.0 0.0 0.0 4\n"
        "1  50  50 100 100  3 0 2 0 0 0 0 0 2.0\n"
        "2 150  50 100 100  4 0 0 0 0 0 1 0 2.0\n"
        "3  50 150 100 100  0 0 4 0 1 0 0 0 2.0\n"
        "4 150 150 100 100  0 0 0 0 2 0 3 0 2.0\n";
    write("basin.cart", basin_cart());
    write("run/basin.tel", tel);
    write("run/basin.qecards",
          "GRID_FILE elsewhere.2dm\nHYDRO_TIMESTEP 60\nDURATION_RUN 0.1\nEND_PARAMETERS\n");
    ASSERT_EQ(run("run/basin.qecards"), 0);
    const Lines log = lines("run/QEL_DIAG.txt");
    EXPECT_EQ(block(log, "  Active cells:                      4", 4),
              (Lines{"  Active cells:                      4", "  Telescoping:                  ON",
                     "  Regular cells:                    4", "  Joint cells:                      0"}));
    EXPECT_EQ(count("run/QEL_DIAG.txt", "  END OF SIMULATION"), 1);

    write("other.tel", tel);
    write("basin.qecards", "GRID_FILE basin.cart\nHYDRO_TIMESTEP 60\nDURATION_RUN 0.1\nEND_PARAMETERS\n");
    ASSERT_EQ(run("basin.qecards"), 0);
    EXPECT_TRUE(has_line("QEL_DIAG.txt", "  Telescoping:                  OFF"));
    EXPECT_TRUE(has_line("QEL_DIAG.txt", "  Active cells:                     12"));
}

// A telescoping run names the .tel file it read, not the model-data grid
// that GRID_FILE would default to, and its cell count says that it holds
// the ghost cells. One 200 m cell whose east side meets a land cell (its
// northern half) and a 100 m cell (its southern half): the land half gets a
// half-size ghost cell, and the 200 m cell's north, south and west sides and
// the 100 m cell's north (land), east and south sides one each, 7 ghost
// cells beside the 2 active ones. The outputs hold one value per cell of the
// file, in its order, the land cell's -999 (the narrow-channel rules, which
// would dry the two water cells, are off).
TEST_F(FlowSetupRun, TelescopingSummaryNamesTheTelFileAndCountsItsGhostCells) {
    write("est.tel",
          "a 200 m cell, land and a 100 m cell east of it\n0 0 0 3\n"
          "1 100 100 200 200  0 0 2 3 0 0 0 0  2.0\n"
          "2 250 150 100 100  0 0 0 0 3 0 1 0  -999\n"
          "3 250  50 100 100  2 0 0 0 0 0 1 0  2.0\n");
    write("est.qecards",
          "TELESCOPING est.tel\nHYDRO_TIMESTEP 60\nDURATION_RUN 0.05 hrs\nQEL_VERSION "
          "4.1\nONE_CELL_WIDE_CHANNELS ON\n"
          "TIME_LIST_1 1 0.0 1.0 0.05\nWSE_OUT_TIMES_LIST 1\nEND_PARAMETERS\n");
    ASSERT_EQ(run("est.qecards"), 0);
    EXPECT_EQ(block(lines("QEL_DIAG.txt"), "  Grid File:                    est.tel", 1),
              Lines{"  Grid File:                    est.tel"});
    EXPECT_EQ(block(lines("QEL_DIAG.txt"), "  Average Latitude:              0.00 deg", 3),
              (Lines{"  Average Latitude:              0.00 deg",
                     "  Total cells:                       9",
                     "  Active cells:                      2"}));
    EXPECT_EQ(count("QEL_DIAG.txt", "  Grid File:                    est_grid.h5"), 0);
    const std::vector<float> eta =
        qel::runtest::record(dir_ / "est_wse.h5", "Simulation/Water_Elevation", 0.05);
    ASSERT_EQ(eta.size(), 3u);
    EXPECT_EQ(eta[1], -999.0f);
    EXPECT_NEAR(eta[0], 0.0f, 1e-4f);
    EXPECT_NEAR(eta[2], 0.0f, 1e-4f);
}

// The report for a failing cell of a basin set up from its card file, then
// the end of the run.
TEST_F(FlowSetupRun, FailingCellIsReportedWithItsNeighboursBeforeTheRunStops) {
    write("basin.cart", basin_cart());
    write("basin.qecards", "GRID_FILE basin.cart\nHYDRO_TIMESTEP 60\nDURATION_RUN 1\nEND_PARAMETERS\n");
    const int threads = omp_get_max_threads();
    auto m = std::make_unique<qel::model>();
    qel::steer_default(m->run, m->steer);
    std::istringstream no_keys;
    std::ostringstream console;
    auto* old = std::cout.rdbuf(console.rdbuf());
    qel::console_io con{no_keys, console, false};
    qel::select_input_files(*m, {(dir_ / "basin.qecards").string()}, con);
    qel::flow_setup(*m);

    // Column 2, row 2 of the 4 x 3 basin: four active neighbours.
    const qel::grid_geom& g = m->grid;
    int cell = 0;
    for (int i = 1; i <= g.ncells; ++i)
        if (g.cell_i(i) == 2 && g.cell_j(i) == 2) cell = i;
    m->flow.u(cell) = std::numeric_limits<float>::quiet_NaN();
    m->ctrl.iter = 7;
    console.str("");
    qel::diag_restart_file();
    EXPECT_THROW(qel::solver_fail_stop(*m, cell, qel::eq_u_momentum, "Solution diverged"), qel::fatal);
    std::cout.rdbuf(old);
    qel::diag_set_file("QEL_DIAG.txt");
    omp_set_num_threads(threads);

    Lines con_lines;
    std::istringstream in(console.str());
    for (std::string l; std::getline(in, l);) con_lines.push_back(l);
    const Lines log = lines("QEL_DIAG.txt");
    // 44 lines of report (no sediment or wave lines in a flow-only run),
    // then the error.
    ASSERT_EQ(log.size(), 46u);
    EXPECT_EQ(Lines(log.begin() + 44, log.end()), (Lines{"", "ERROR: Solution diverged"}));
    // The console shows the report as the log has it.
    EXPECT_EQ(Lines(con_lines.begin(), con_lines.begin() + 44), Lines(log.begin(), log.begin() + 44));

    EXPECT_EQ(Lines(log.begin(), log.begin() + 6),
              (Lines{"", " ERROR in solving the U-momentum equation", " Iteration: 7",
                     " Cell ID: " + std::to_string(g.cell_id(cell)), log[4], " i: 2, j: 2"}));
    EXPECT_EQ(log[4].rfind(" Global Coordinates: ", 0), 0u);
    const Lines labels = {" iwet(i),iwet1(i)",
                          " u(i),v(i),uv(i),u1(i),v1(i)",
                          " zb(i),p(i)*gravinv,pp(i),h(i),h1(i)",
                          " cell2cell(1:ncface(i),i)",
                          " iwet(cell2cell(1:ncface(i),i))",
                          " pp(cell2cell(1:ncface(i),i)",
                          " h(cell2cell(1:ncface(i),i)",
                          " p(cell2cell(1:ncface(i),i)",
                          " (flux(k,i),k=1,ncface(i))",
                          " (acoef(k,i),k=1,ncface(i))",
                          " (hk(k,i),k=1,ncface(i))",
                          " (dsxy(k,i),k=1,ncface(i))",
                          " (visk(k,i),k=1,ncface(i))",
                          " su(i),sp(i)",
                          " cfrict(i)",
                          " vis(i),uelwc(i)",
                          " dpx(i),dpy(i)",
                          " dppx(i),dppy(i)",
                          " dux(i),duy(i),dvx(i),dvy(i)"};
    // Values per line: two flags, five velocities, five levels, one per face
    // for the neighbour and face lines, then the cell's own terms.
    const std::size_t values[] = {2, 5, 5, 4, 4, 4, 4, 4, 4, 4, 4, 4, 4, 2, 1, 2, 2, 2, 4};
    for (std::size_t k = 0; k < labels.size(); ++k) {
        const std::size_t at = 6 + 2 * k;
        EXPECT_EQ(log[at], labels[k]);
        std::istringstream words(log[at + 1]);
        std::vector<std::string> v;
        for (std::string w; words >> w;) v.push_back(w);
        EXPECT_EQ(v.size(), values[k]) << labels[k] << ": " << log[at + 1];
    }
    std::string nb = "";
    for (int k = 1; k <= 4; ++k) nb += " " + std::to_string(g.cell2cell(k, cell));
    EXPECT_EQ(log[6 + 2 * 3 + 1], nb);
    EXPECT_EQ(log[6 + 2 * 4 + 1], " 1 1 1 1");  // all neighbours wet
    EXPECT_EQ(log[6 + 2 * 1 + 1].rfind(" NaN", 0), 0u) << log[6 + 2 * 1 + 1];
}

}  // namespace
