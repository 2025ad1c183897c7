// Completion of the hydrodynamic settings after the grid and the cards.
#include "hydro/hydro_init.hpp"

#include <gtest/gtest.h>
#include <omp.h>

#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>

#include "control/messages.hpp"
#include "hydro/hydro_defaults.hpp"
#include "hydro/water_properties.hpp"
#include "support/test_grids.hpp"

namespace qel {
namespace {

// Each test starts from default settings, a 60 s time step and a small grid 2 m deep, changes what
// it is about, then calls init(). Several tests call init() twice on the same objects, so the
// second call must also work on settings that the first one has already completed.
class HydroInit : public ::testing::Test {
protected:
    void SetUp() override {
        // A random number in the name keeps test processes that run side by side from sharing a
        // log directory.
        dir_ = std::filesystem::temp_directory_path() /
               ("qel_hydro_init_" + std::to_string(std::random_device{}()));
        std::filesystem::create_directories(dir_);
        diag_set_file((dir_ / "QEL_DIAG.txt").string());
        // The OpenMP thread count belongs to the whole process, so it is saved here and put back
        // in TearDown for the tests that follow.
        threads_ = omp_get_max_threads();
        hydro_default(hp, fc);
        // hydro_default does not touch dtime, and init() throws without a valid one, so the
        // fixture has to supply it.
        fc.dtime = 60.0f;
        fc.nthreads = 0;  // leave the test program's thread count alone
    }
    void TearDown() override {
        omp_set_num_threads(threads_);
        std::filesystem::remove_all(dir_);
    }
    void init() { hydro_init(g, hp, fc, fs, links, work); }

    grid_geom g = testgrid::cart_grid({.nx = 4, .ny = 3, .depth = 2.0f});
    hydro_params hp;
    flow_ctrl fc;
    flow_state fs;
    wetdry_links links;
    wetdry_work work;
    std::filesystem::path dir_;
    int threads_ = 1;
};

TEST_F(HydroInit, MissingOrZeroTimeStepIsFatalNotADivisionByZero) {
    // The last value is positive but still rejected, so the check needs a small threshold and not
    // just a test of the sign.
    for (float dt : {0.0f, -5.0f, 1.0e-7f}) {
        fc.dtime = dt;
        EXPECT_THROW(init(), fatal) << dt;
    }
    std::ifstream log(dir_ / "QEL_DIAG.txt");
    std::stringstream text;
    text << log.rdbuf();
    EXPECT_NE(text.str().find("ERROR: Invalid time step:"), std::string::npos);
}

TEST_F(HydroInit, DefaultsGiveUnescoDensityAndSeaWaterViscosity) {
    init();
    EXPECT_FLOAT_EQ(hp.rhow, dens_seawater_unesco(15.0f, 35.0f));
    EXPECT_FLOAT_EQ(hp.viscos, visc_dyn_seawater(15.0f, 35.0f) / hp.rhow);
    // The two checks above use the same property functions as the code under test. This fixed
    // number also catches a change in those functions.
    EXPECT_NEAR(hp.viscos, 1.1812e-6f, 0.0005e-6f);
}

TEST_F(HydroInit, GivenDensityIsKeptAndSalinitySolvedFromIt) {
    hp.dens_method = 0;
    hp.rhow = 1025.0f;
    init();
    // The match is exact because a given density must come through untouched; salinity is the
    // unknown, solved at the default 15 degrees.
    EXPECT_EQ(hp.rhow, 1025.0f);
    EXPECT_NEAR(dens_seawater_unesco(15.0f, hp.salw), 1025.0f, 0.002f);
    EXPECT_LT(hp.salw, 35.0f);
    EXPECT_FLOAT_EQ(hp.viscos, visc_dyn_seawater(15.0f, hp.salw) / 1025.0f);
}

TEST_F(HydroInit, RampIsAtLeastOneStepAndStartsAtZeroWhenLonger) {
    // 0.001 h is 3.6 s, less than one 60 s step, so the duration is raised to 60/3600 h. That is
    // one step, and the ramp is complete at once.
    fc.ramp_duration = 0.001f;
    init();
    EXPECT_FLOAT_EQ(fc.ramp_duration, 60.0f / 3600.0f);
    EXPECT_EQ(fc.ramp_steps, 1);
    EXPECT_EQ(fc.ramp, 1.0f);

    // 2 h is 7200 s, or 120 steps of 60 s, so the ramp begins at 0.
    fc.ramp_duration = 2.0f;
    init();
    EXPECT_EQ(fc.ramp_steps, 120);
    EXPECT_EQ(fc.ramp, 0.0f);
}

TEST_F(HydroInit, WeightingSelectsThreeLevelsWhateverTheSolutionSchemeCard) {
    // With a weighting w of 0.5 the coefficients are 1 + w/2 = 1.25, 1 + w = 1.5 and w/2 = 0.25.
    // Since 1.25 - 1.5 + 0.25 = 0, a value that stays constant in time gives no rate of change.
    fc.weighting = 0.5f;
    fs.u.clear();
    init();
    EXPECT_EQ(fc.time_levels, 2);
    EXPECT_FLOAT_EQ(fc.tcoef_new, 1.25f);
    EXPECT_FLOAT_EQ(fc.tcoef_old, 1.5f);
    EXPECT_FLOAT_EQ(fc.tcoef_older, 0.25f);
    ASSERT_EQ(fs.h2.size(), fs.h.size());
    for (int i = 1; i <= g.ncells_total; ++i) EXPECT_EQ(fs.h2(i), fs.h(i));

    // every step is implicit: an explicit scheme's card leaves the run the
    // implicit one
    fc.solution_scheme = 1;
    init();
    EXPECT_EQ(fc.solution_scheme, 0);
    EXPECT_EQ(fc.time_levels, 2);
    EXPECT_EQ(fc.nprint, 20);
    ASSERT_EQ(fs.h2.size(), fs.h.size());
}

TEST_F(HydroInit, DryingDepthsFollowTheDryingDepthUnlessNarrowChannelsAreOn) {
    // hmin is overwritten by hdry, while the one- and two-cell depths become 5 and 2 times hdry:
    // 0.5 and 0.2.
    hp.hdry = 0.1f;
    hp.hmin = 0.3f;
    hp.hdry1cell = 7.0f;
    init();
    EXPECT_EQ(hp.hmin, 0.1f);
    EXPECT_FLOAT_EQ(hp.hdry1cell, 0.5f);
    EXPECT_FLOAT_EQ(hp.hdry2cell, 0.2f);

    hp.narrowchannels = true;
    hp.hdry1cell = 7.0f;
    init();
    EXPECT_EQ(hp.hdry1cell, 7.0f);
}

TEST_F(HydroInit, SolverIterationDefaultsFollowTheSolverAndKeepCardValues) {
    g = testgrid::cart_grid({.nx = 500, .ny = 500});
    // nsweep0_p is the pressure sweep count from the cards, with 0 for none given. The last row
    // repeats solver 4 with 50, which replaces the default of 20 but leaves the velocity and
    // sediment counts at 5 and 3.
    const struct {
        int isolver, nsweep0_p, maxit_expected, p, u, sed;
    } rows[] = {{4, 0, 45, 20, 5, 3}, {1, 0, 80, 100, 30, 15}, {0, 0, 0, 40, 10, 10}, {4, 50, 45, 50, 5, 3}};
    for (const auto& r : rows) {
        // Going back to the defaults clears the maxit worked out for the previous row. It also
        // sets nthreads to 1, hence the new 0 below.
        hydro_default(hp, fc);
        fc.dtime = 60.0f;
        fc.nthreads = 0;
        fc.isolver = r.isolver;
        fc.nsweep0(1) = fc.nsweep(1) = r.nsweep0_p;
        hp.waterponding = true;
        init();
        EXPECT_EQ(fc.maxit, r.maxit_expected) << r.isolver;
        EXPECT_EQ(fc.maxit0, fc.maxit);
        EXPECT_EQ(fc.nsweep(1), r.p);
        EXPECT_EQ(fc.nsweep(2), r.u);
        EXPECT_EQ(fc.nsweep(3), r.u);
        EXPECT_EQ(fc.nsweep(4), r.sed);
        for (int k = 1; k <= 5; ++k) {
            EXPECT_EQ(fc.nsweep0(k), fc.nsweep(k));
            EXPECT_EQ(fc.resnorm0(k), 1.0e10f);
        }
    }
}

TEST_F(HydroInit, SipOnJointCellsRunsGmresAndSkewnessNeedsJointCells) {
    fc.isolver = 6;
    g.ncells_joint = 2;
    init();
    EXPECT_EQ(fc.isolver, 4);
    // 20 is the GMRES count, so the solver must be replaced before the iteration defaults are
    // chosen.
    EXPECT_EQ(fc.nsweep(1), 20);
    EXPECT_TRUE(fc.skewcor);

    g.ncells_joint = 0;
    init();
    EXPECT_FALSE(fc.skewcor);
}

TEST_F(HydroInit, TurbulenceFallsBackWhenItsCoefficientIsZero) {
    hp.turb_model = 5;
    hp.visc_coefs[visc_horiz] = 0.0f;
    init();
    EXPECT_EQ(hp.turb_model, 2);

    hp.turb_model = 0;
    hp.visc_coefs[visc_constant] = 0.0f;
    init();
    EXPECT_EQ(fc.advection_scheme, 1);
}

TEST_F(HydroInit, BetaPlaneCoriolisVariesWithDistanceFromTheMeanY) {
    g.avg_lat = 30.0f;
    hp.coriolis_plane = 2;
    g.yglobal(1) += 100000.0f;  // a far-north cell
    init();
    // At 30 degrees the sine is 0.5, so 2 * omega * sin(lat) equals omega, about 7.27e-5 1/s.
    EXPECT_NEAR(hp.fcor0, 7.27e-5f, 0.01e-5f);
    EXPECT_NEAR(hp.fcor_beta, 1.98e-11f, 0.01e-11f);
    // The mean is taken after cell 1 has moved, since the shift changes the mean too, and it
    // covers the active cells without the ghosts.
    float mean = 0.0f;
    for (int i = 1; i <= g.ncells; ++i) mean += g.yglobal(i);
    mean /= static_cast<float>(g.ncells);
    EXPECT_NEAR(hp.fcor(1), hp.fcor0 + hp.fcor_beta * (g.yglobal(1) - mean), 1e-10f);
    EXPECT_GT(hp.fcor(1), hp.fcor(2));

    hp.coriolis_plane = 1;
    init();
    for (int i = 1; i <= g.ncells_total; ++i) EXPECT_EQ(hp.fcor(i), hp.fcor0);
}

TEST_F(HydroInit, StillWaterIsWetAndItsPreviousLevelsMatch) {
    hp.waterponding = true;
    for (int i = 1; i <= g.ncells_total; ++i) g.zb(i) = -2.0f;
    init();
    for (int i = 1; i <= g.ncells; ++i) {
        EXPECT_EQ(fs.iwet(i), 1);
        EXPECT_FLOAT_EQ(fs.h(i), 2.0f);
        // Equal old and new levels keep the first time step from seeing a change that never
        // happened.
        EXPECT_EQ(fs.h1(i), fs.h(i));
        EXPECT_EQ(fs.p1(i), fs.p(i));
    }
}

}  // namespace
}  // namespace qel

namespace qel {
namespace {

// One thread per flow_cells_per_thread active cells at most, never more
// than the run allows, never fewer than one.
TEST(flow_step_threads, small_grids_run_on_fewer_threads) {
    struct row {
        int ncells, max_threads, threads;
    };
    // The quotient by 700 is rounded down and then limited: 699 gives 0, raised to 1; 2800 gives
    // 4; 5780 gives 8; and 5832 also gives 8 but is cut to the 4 allowed.
    for (const row r : {row{260, 8, 1}, row{699, 8, 1}, row{1400, 8, 2}, row{2800, 8, 4}, row{5780, 8, 8},
                        row{5832, 4, 4}, row{24000, 8, 8}, row{24000, 3, 3}, row{250000, 8, 8},
                        row{250000, 4, 4}, row{250000, 1, 1}, row{0, 8, 1}}) {
        EXPECT_EQ(flow_step_threads(r.ncells, r.max_threads), r.threads) << r.ncells << " " << r.max_threads;
    }
}

}  // namespace
}  // namespace qel
