// The wave model's set-up as a whole: the order of its phases, the coupled
// run's first and later calls, and the largest grids.
#include <gtest/gtest.h>

#include <cmath>
#include <sstream>

#include "kolf_reader.hpp"
#include "wave_fixture.hpp"

namespace {

using qel::wavetest::flat_depth;
namespace fs = std::filesystem;

class WaveSetup : public qel::wavetest::wave_fixture {
protected:
    static long index_of(const std::vector<std::string>& lines, const std::string& line) {
        for (std::size_t k = 0; k < lines.size(); ++k)
            if (lines[k] == line) return static_cast<long>(k);
        return -1;
    }
};

TEST_F(WaveSetup, PhasesRunInOrder) {
    write_case("1 0 0 0 1 0 0 1 2 0 1.0 2.5 /\n3 3\n1\n4 4\n", flat_depth(4, 4, 10.0f, 2.0f, "20.0"),
               "1\n2 2 1\n");
    write("forward.dat", "4 4 10.0\n" + flat_depth(4, 4, 10.0f, 0.5f).substr(9));
    write("friction.dat", "4 4\n");
    const auto out = setup();
    const long banner = index_of(out, "QEL-Wave V-3.2, last update 20 May 2013");
    const long range = index_of(out, "*** bed friction index bf > 3, reset to 1 ***");
    const long cells = index_of(out, "Constant dy= 20.0");
    const long structs = index_of(out, "*** Land/reef/trench feature ***");
    const long reflection = index_of(out, " *** FrflFile Found ***");
    const long friction = index_of(out, " *** FricFile FOUND ***");
    EXPECT_EQ(banner, 0);
    EXPECT_LT(banner, range);
    EXPECT_LT(range, cells);
    EXPECT_LT(cells, structs);
    EXPECT_LT(structs, reflection);
    EXPECT_LT(reflection, friction);

    EXPECT_EQ(wm_.sim_name, "case.sim");
    EXPECT_FLOAT_EQ(wm_.grid.depth_in(2, 2), -10.0f);
    EXPECT_FLOAT_EQ(wm_.fields.fref_field(4, 4), 0.5f);
    ASSERT_EQ(wm_.opts.obs_cells.size(), 1u);
    ASSERT_EQ(wm_.opts.nest_points.size(), 1u);
    EXPECT_EQ(wm_.opts.nest_points[0].i, 4);
    // The spectrum file has no record: the loop ends at the first header.
    EXPECT_EQ(wm_.state.itms, 1);
    EXPECT_TRUE(wm_.state.ended);
    EXPECT_EQ(wm_.grid.imod, 0);
    // The options file is closed on return; the spectrum file stays open.
    EXPECT_FALSE(wm_.opts_in.has_value());
    EXPECT_TRUE(wm_.spec_in.has_value());
    EXPECT_FALSE(wm_.dep_in.has_value());
    EXPECT_FALSE(wm_.struc_in.has_value());
}

TEST_F(WaveSetup, CoupledRunSetsUpOnceFromItsFolder) {
    write("waves/case.sim", "QEL       0 0 0\nOPTS  case.opt\nDEP   case.dep\nSPEC  case.spc\n");
    write("waves/case.opt", "1 0 0 0 0 0 0 0 0 0 1.0 0.0 0.5 3.0 /\n0\n");
    write("waves/case.dep", flat_depth(3, 3, 10.0f, 2.0f));
    write("waves/case.spc", "1 1\n0.1\n");
    write("waves/eta.in", "levels\n0\n1 1 1\n1 1 1\n1 1 1\n");
    rc_.run_mode = 3;
    rc_.wave_path = "waves/";
    wm_.cpl.wave_rec = 1;
    const auto out = setup();
    EXPECT_FALSE(has(out, "QEL-Wave V-3.2, last update 20 May 2013"));
    EXPECT_EQ(wm_.sim_name, "waves/case.sim");
    EXPECT_TRUE(has(log(), "*** sea reflect index arkr > 1, reset to 1 ***"));
    EXPECT_FALSE(wm_.grid.eta_on);  // no water-level file in a coupled run
    EXPECT_FLOAT_EQ(wm_.grid.depth_in(1, 1), 2.0f);
    // The coupling fields are ready on the input grid, without values.
    EXPECT_EQ(wm_.cpl.cpl_wl.n1(), 3);
    EXPECT_EQ(wm_.cpl.cpl_u.n2(), 3);
    EXPECT_FLOAT_EQ(wm_.cpl.cpl_depth(3, 3), -999.0f);

    // A later steering cycle skips the set-up.
    write("waves/case.dep", "garbage\n");
    wm_.cpl.wave_rec = 2;
    const auto later = setup();
    EXPECT_FALSE(has(later, "QEL-Wave V-3.2, last update 20 May 2013"));
    EXPECT_FALSE(has(later, " *** Variable dx and dy arrays ***"));
    EXPECT_EQ(wm_.grid.ni, 3);
    EXPECT_FALSE(wm_.opts_in.has_value());
}

// Three steering cycles of a coupled run through the wave model's entry
// point, the coupling record filled as the steering fills it: the
// model-data file gets a step per cycle at the steering interval, every
// dataset the flow run's reference time, the flow's water level and current
// as the steering placed them, and the bed depth with a bed method only.
TEST_F(WaveSetup, CoupledRunWritesEveryCycleToTheModelDataFile) {
    constexpr int ni = 6, nj = 4;
    // one record of 0.3 m at 0.1 Hz travelling along i, used again every cycle
    std::ostringstream spc;
    spc << "3 35\n0.08 0.1 0.12\n1 0 0 0.1 0\n";
    for (int f = 1; f <= 3; ++f)
        for (int k = 1; k <= 35; ++k) spc << (k == 18 && f == 2 ? 3.2 : 0.0) << (k < 35 ? ' ' : '\n');
    for (const int bed : {0, 1}) {
        wm_ = qel::wave_model{};
        fs::remove_all("waves");
        write("waves/case.sim", "QEL       0 0 0\nOPTS  case.opt\nDEP   case.dep\nSPEC  case.spc\n");
        // ikolf 1: the model-data output only
        write("waves/case.opt", "0 0 0 0 0 0 0 0 0 0 0.0 0.0 0.5 0.3 2 0 0 0 0 0 0 1 1 0 0\n0\n");
        write("waves/case.dep", flat_depth(ni, nj, 10.0f, 4.0f));
        write("waves/case.spc", spc.str());
        rc_.run_mode = 3;
        rc_.wave_path = "waves/";
        qel::wave_coupling& c = wm_.cpl;
        c.steering_interval = 10800.0f;
        c.out_reftime = 2456444.5;
        c.bed_method = bed;
        for (int r = 1; r <= 3; ++r) {
            c.wave_rec = r;
            c.steer_time = (r - 1) * 10800.0;
            if (r > 1) {
                // the flow's fields on the wave grid, placed by the steering
                c.cpl_depth.fill(3.5f);
                c.cpl_wl.fill(0.25f * static_cast<float>(r));
                c.cpl_u.fill(0.5f);
                c.cpl_v.fill(-0.2f);
            }
            setup();
        }
        EXPECT_EQ(wm_.state.itms, 3);
        EXPECT_EQ(wm_.calls.write_kolf, 3);
        const std::string file = "waves/case_out.h5";
        ASSERT_TRUE(fs::exists(file));
        const std::vector<const char*> names{"Wave",      "RadStress",   "Height",  "Period",
                                             "Direction", "Water_Level", "Currents"};
        for (const char* name : names) {
            const auto d = qel::wavetest::read_kolf_dataset(file, name);
            ASSERT_TRUE(d.found) << name;
            EXPECT_EQ(d.times, (std::vector<double>{0.0, 3.0, 6.0})) << name;
            EXPECT_EQ(d.reftime, 2456444.5) << name;
        }
        const auto depth = qel::wavetest::read_kolf_dataset(file, "Depth", ni * nj);
        EXPECT_EQ(depth.found, bed >= 1);
        if (depth.found) {
            EXPECT_EQ(depth.reftime, 2456444.5);
            EXPECT_EQ(depth.last, std::vector<float>(ni * nj, 3.5f));
        }
        const auto wl = qel::wavetest::read_kolf_dataset(file, "Water_Level", ni * nj);
        EXPECT_EQ(wl.last, std::vector<float>(ni * nj, 0.75f));
        const auto cur = qel::wavetest::read_kolf_dataset(file, "Currents", ni * nj, 2);
        ASSERT_EQ(cur.last.size(), static_cast<std::size_t>(2 * ni * nj));
        for (std::size_t k = 0; k < cur.last.size(); k += 2) {
            EXPECT_FLOAT_EQ(cur.last[k], 0.5f);
            EXPECT_FLOAT_EQ(cur.last[k + 1], -0.2f);
        }
        // the waves came in: 0.3 m at the offshore column
        const auto h = qel::wavetest::read_kolf_dataset(file, "Height", ni * nj);
        ASSERT_EQ(h.last.size(), static_cast<std::size_t>(ni * nj));
        EXPECT_NEAR(h.last[0], 4.0f * std::sqrt(3.2f * 0.02f * 5.0f * 0.017453292f), 0.02f);
    }
}

TEST_F(WaveSetup, OutOfRangeObservationCellEndsTheRun) {
    write_case("1 0 0 0 1 /\n5 1\n0\n", flat_depth(4, 4, 10.0f, 2.0f));
    EXPECT_TRUE(
        has(setup_fatal(),
            "ERROR: Options file case.opt, line 2: observation cell (5, 1) lies outside the grid of 4 x 4 "
            "cells"));
}

TEST_F(WaveSetup, LargestGridsAlongEitherAxisSetUpCleanly) {
    for (const auto& [ni, nj] : {std::pair{2500, 3}, std::pair{3, 2500}}) {
        wm_ = qel::wave_model{};
        const std::string counts = std::to_string(ni) + " " + std::to_string(nj);
        const std::string level = flat_depth(ni, nj, 10.0f, 1.5f);
        const std::string rows = level.substr(level.find('\n') + 1);
        // Variable cell sizes of 10 m after the depth rows.
        std::string dep = flat_depth(ni, nj, 10.0f, 2.0f, "999");
        for (int i = 0; i < ni; ++i) dep += "10 ";
        dep += "\n";
        for (int j = 0; j < nj; ++j) dep += "10 ";
        // An observation cell, a nest point and a feature in the far corner,
        // a porous breakwater in the first cell; water level, reflection and
        // friction fields.
        write_case("1 0 0 0 1 0 0 1 2 2 1.0 0.1 0.5 0.3 0 0 0 1 /\n" + counts + "\n1\n" + std::to_string(ni) +
                       " 1\n",
                   dep + "\n", "2\n" + counts + " 1 -1.0\n1 1 6 4.0\n");
        write("forward.dat", counts + " 10.0\n" + rows);
        write("backward.dat", counts + " 10.0\n" + rows);
        write("eta.in", "levels\n0\n" + rows);
        write("friction.dat", counts + "\n");
        const auto out = setup();
        EXPECT_TRUE(has(out, " *** Variable dx and dy arrays ***"));
        EXPECT_EQ(wm_.grid.ni, ni);
        EXPECT_EQ(wm_.grid.nj, nj);
        EXPECT_FLOAT_EQ(wm_.grid.depth_in(ni, nj), -1.0f);
        EXPECT_FLOAT_EQ(wm_.grid.depth_in(1, 1), 5.5f);  // max(2.0 + 1.5, 4.0) + 1.5
        EXPECT_FLOAT_EQ(wm_.grid.depth_in(2, 2), 3.5f);
        EXPECT_FLOAT_EQ(wm_.fields.fref_field(ni, nj), 1.5f);
        EXPECT_FLOAT_EQ(wm_.fields.bref_field(1, 1), 1.5f);
        EXPECT_EQ(wm_.opts.obs_cells[0].i, ni);
        EXPECT_EQ(wm_.opts.nest_points[0].i, ni);
        EXPECT_FLOAT_EQ(wm_.grid.grid_len_x, 10.0f * static_cast<float>(ni));
        EXPECT_FLOAT_EQ(wm_.grid.grid_len_y, 10.0f * static_cast<float>(nj));
    }
}

TEST(WaveArray, TurnedGridReshapesTheSameStorage) {
    qel::wave_array<float> a;
    a.allocate(4, 3, 0.0f);
    a(4, 1) = 7.0f;
    const float* before = a.data();
    a.reshape(3, 4);
    EXPECT_EQ(a.data(), before);
    EXPECT_EQ(a.n1(), 3);
    EXPECT_EQ(a.n2(), 4);
    EXPECT_FLOAT_EQ(a(1, 2), 7.0f);  // the fourth value in memory
    EXPECT_THROW(a.reshape(5, 3), std::logic_error);
}

}  // namespace
