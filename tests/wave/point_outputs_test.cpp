// Outputs at the observation cells: the spectrum on the input frequencies
// and direction bins, and the records of "spec.out" and "selhts.out".
#include "wave/point_outputs.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "record_pass_fixture.hpp"
#include "wave/text_outputs.hpp"

namespace qel::wavetest {
namespace {

class point_outputs_test : public record_pass_fixture {
protected:
    void SetUp() override {
        record_pass_fixture::SetUp();
        make_grid(4, 3, [](int, int) { return 5.0f; });
        wave_spectrum_in& s = wm_.spc;
        s.nf = 4;
        s.nd = 35;
        for (int m = 1; m <= 4; ++m) s.freqs[static_cast<std::size_t>(m)] = 0.05f * static_cast<float>(m);
        s.nfc = 2;
        s.ndc = 35;
        s.freqs_rec[1] = 0.1f;
        s.freqs_rec[2] = 0.15f;
        s.df[1] = s.df[2] = 0.05f;  // the widths the solver took
        wave_array3<float>& e = wm_.solver.obs_spectra;
        e.fill(0.0f);
        for (int k = 1; k <= 35; ++k) {
            e(1, 1, k) = static_cast<float>(k);
            e(1, 2, k) = 2.0f * static_cast<float>(k);
        }
    }
};

TEST_F(point_outputs_test, input_frequencies_outside_the_working_band_give_zero_rows) {
    const auto rows = wave_point_spectrum(wm_.spc, wm_.solver.obs_spectra, 1, 0);
    ASSERT_EQ(rows.size(), 4u * 35u);
    EXPECT_EQ(rows[4], 0.0f);                  // 0.05 Hz, below 0.1
    EXPECT_FLOAT_EQ(rows[35 + 4], 5.0f);       // 0.10 Hz: the first working row
    EXPECT_FLOAT_EQ(rows[2 * 35 + 4], 10.0f);  // 0.15 Hz: the second
    EXPECT_EQ(rows[3 * 35 + 4], 0.0f);         // 0.20 Hz, above the band computed (to 0.175 Hz)
}

TEST_F(point_outputs_test, merged_bins_are_spread_back_onto_the_input_bins_keeping_each_rows_energy) {
    wm_.spc.fast_mode = 2;
    wm_.spc.ndc = 18;
    const auto rows = wave_point_spectrum(wm_.spc, wm_.solver.obs_spectra, 1, 0);
    // the shape: q = 3 takes 0.5 E(2) + 0.5 E(3) (r = 2), q = 0 takes E(1)
    EXPECT_NEAR(rows[35 + 3] / rows[35 + 0], 0.5f * 2.0f + 0.5f * 3.0f, 1e-5);
    // the row's energy: sum S(q) pi/36 over the 35 input bins = sum E(c) pi/19
    // over the 18 working bins (E(c) = c)
    double in = 0.0;
    for (int q = 0; q < 35; ++q) in += rows[static_cast<std::size_t>(35 + q)] / 36.0;
    EXPECT_NEAR(in, 18.0 * 19.0 / 2.0 / 19.0, 1e-4);
}

TEST_F(point_outputs_test, negative_kout_writes_heights_and_no_spectra) {
    wm_.opts.kout = -2;
    wm_.opts.obs_cells = {{2, 1}, {3, 2}};
    wm_.solver.fields.wave_height.fill(1.5f);
    wm_.solver.fields.wave_period.fill(9.0f);
    wm_.state.wave_index = 3;
    wave_runup_step(wm_);  // run-up level H/2 on still water
    wave_open_point_outputs(wm_);
    wave_write_point_outputs(wm_);
    EXPECT_FALSE(fs::exists("spec.out"));
    const auto l = file_lines("selhts.out");
    ASSERT_EQ(l.size(), 2u);
    EXPECT_EQ(l[0],
              "            3    2    1  1.500  9.00    0.0    0.00  0.00    0.0    0.00  0.00    0.0     0  "
              "0.750   "
              "0.00");
}

// The overtopping rate (l/s per m): EurOtop's 0.09 sqrt(g H^3) at zero
// freeboard, exp(-(1.5 Rc/H)^1.3) of it above, falling as the crest rises;
// a crest under the water adds the weir flow 0.54 sqrt(g |Rc|^3); no waves
// over a crest above the water, nothing.
TEST(wave_overtopping_rate, falls_with_the_freeboard_and_adds_weir_flow_below_the_water) {
    const double g = 9.806;
    EXPECT_NEAR(wave_overtopping_rate(1.0f, 0.0f), 1000.0 * 0.09 * std::sqrt(g), 0.01);
    EXPECT_NEAR(wave_overtopping_rate(2.0f, 1.5f),
                1000.0 * 0.09 * std::sqrt(g * 8.0) * std::exp(-std::pow(1.125, 1.3)), 0.01);
    float before = 1.0e30f;
    for (const float rc : {-1.0f, -0.5f, 0.0f, 0.5f, 1.0f, 2.0f, 3.0f}) {
        const float q = wave_overtopping_rate(1.2f, rc);
        EXPECT_GT(q, 0.0f) << rc;
        EXPECT_LT(q, before) << rc;
        before = q;
    }
    EXPECT_NEAR(wave_overtopping_rate(0.0f, -1.0f), 1000.0 * 0.54 * std::sqrt(g), 0.01);
    EXPECT_EQ(wave_overtopping_rate(0.0f, 1.0f), 0.0f);
}

TEST_F(point_outputs_test, observation_files_opened_by_kout_and_ikolf) {
    struct open_case {
        int kout, ikolf;
        bool spec, selht;
    };
    for (const open_case c :
         {open_case{2, 0, true, true}, open_case{-3, 0, false, true}, open_case{0, 0, false, false},
          open_case{2, 1, true, true}, open_case{2, 2, false, false}}) {
        for (const char* n : {"spec.out", "selhts.out", "radstress", "setup.wav", "wavfld"}) fs::remove(n);
        wm_.opts.kout = c.kout;
        wm_.opts.ikolf = c.ikolf;
        wm_.opts.irs = 2;
        console([&] {
            wave_open_field_outputs(wm_, 1);
            wave_open_point_outputs(wm_);
        });
        wm_.outs = wave_text_outputs{};
        const std::string what = std::to_string(c.kout) + " " + std::to_string(c.ikolf);
        EXPECT_EQ(fs::exists("spec.out"), c.spec) << what;
        EXPECT_EQ(fs::exists("selhts.out"), c.selht) << what;
        // a negative kout keeps the heights only: no forcing or setup file
        EXPECT_EQ(fs::exists("radstress"), c.ikolf == 0 && c.kout >= 0) << what;
        EXPECT_EQ(fs::exists("setup.wav"), c.ikolf == 0 && c.kout >= 0) << what;
        EXPECT_EQ(fs::exists("wavfld"), c.ikolf == 0) << what;
    }
}

TEST_F(point_outputs_test, spectra_file_header_and_point_records) {
    wm_.opts.kout = 1;
    wm_.opts.obs_cells = {{1, 1}};
    wm_.solver.fields.wave_height.fill(1.25f);
    wm_.state.wave_index = 3;
    wave_open_point_outputs(wm_);
    wave_write_point_outputs(wm_);
    const auto l = file_lines("spec.out");
    ASSERT_EQ(l.size(), 2u + 1u + 4u * 3u);
    EXPECT_EQ(l[0], " 4 35");
    EXPECT_EQ(l[1], "      0.0500000      0.1000000      0.1500000      0.2000000");
    EXPECT_EQ(l[2], "            3    1    1    0   1.250");
    EXPECT_EQ(l[3].size(), 17u * 9u);
}

}  // namespace
}  // namespace qel::wavetest

namespace qel::wavetest {
namespace {

class nest_outputs_test : public point_outputs_test {};

TEST_F(nest_outputs_test, nest_points_get_their_parameters_and_spectrum) {
    wm_.opts.inest = 1;
    wm_.opts.nest_points = {{1, 1}};
    wm_.grid.x0 = 100.0f;
    wm_.solver.fields.march_height.fill(0.5f);
    wm_.solver.fields.wave_period.fill(10.0f);
    wm_.state.wave_index = 3;
    wm_.state.iprp_rec = 1;
    wm_.spc.wind_speed = 2.0f;
    wave_open_nest_outputs(wm_);
    wave_write_nest_outputs(wm_);
    EXPECT_FALSE(fs::exists("wav.spc"));
    const auto l = file_lines("nest.out");
    ASSERT_EQ(l.size(), 2u + 1u + 4u * 3u);
    EXPECT_EQ(l[0], " 4 35 1 0.0");
    EXPECT_EQ(l[2], "            3    2.00    0.00  0.1000    0.00         105.00           5.00   0.500");
    // the first input frequency lies below the working list: a row of zeros
    for (std::size_t c = 0; c < l[3].size(); c += 9) EXPECT_EQ(l[3].substr(c, 9), "    0.000");
}

TEST_F(nest_outputs_test, negative_inest_opens_the_nest_file_without_header) {
    wm_.opts.inest = -2;
    wave_open_nest_outputs(wm_);
    EXPECT_TRUE(fs::exists("nest.out"));
    EXPECT_TRUE(file_lines("nest.out").empty());
    EXPECT_FALSE(fs::exists("wav.spc"));
}

TEST_F(nest_outputs_test, a_later_steering_cycle_appends_to_the_second_pass_spectra) {
    write("wav.spc", "old\n");
    wm_.sim_name = "run\\3swsteer.sim";
    wm_.opts.inest = 1;
    wm_.opts.iview = 1;
    wm_.opts.nest_points = {{1, 1}};
    wave_open_nest_outputs(wm_);
    // the second pass's record follows the old content without a header
    wm_.state.npass = 2;
    wm_.state.wave_index = 3;
    wave_write_nest_outputs(wm_);
    wm_.state.npass = 0;
    wm_.outs = wave_text_outputs{};
    const auto appended = file_lines("wav.spc");
    ASSERT_EQ(appended.size(), 1u + 1u + 4u * 3u);
    EXPECT_EQ(appended[0], "old");
    EXPECT_EQ(appended[1].substr(0, 13), "            3");
    EXPECT_EQ(file_lines("nest.out").size(), 2u);  // the second pass writes no nest.out record
    wm_.sim_name = "run.sim";
    wave_open_nest_outputs(wm_);
    wm_.outs = wave_text_outputs{};
    EXPECT_EQ(file_lines("wav.spc")[0], " 4 35 1 0.0");
}

}  // namespace
}  // namespace qel::wavetest

namespace qel::wavetest {
namespace {

class grid_points_test : public record_pass_fixture {};

TEST_F(grid_points_test, points_are_interpolated_and_dry_or_outside_points_written_calm) {
    make_grid(4, 3, [](int, int) { return 5.0f; });
    wave_fields& f = wm_.solver.fields;
    for (int j = 1; j <= 3; ++j)
        for (int i = 1; i <= 4; ++i) {
            f.wave_height(i, j) = static_cast<float>(i);
            f.wave_period(i, j) = 8.0f;
            f.wave_dir(i, j) = 10.0f;
        }
    // cells (3..4, 1..2) dry
    for (int j = 1; j <= 2; ++j)
        for (int i = 3; i <= 4; ++i) {
            f.wave_height(i, j) = 0.0f;
            f.wave_period(i, j) = 1.0f;
        }
    wm_.state.wave_index = 4;
    // points at x = 10, 30, 50 and y = 10 (10 m cells: centres at 5, 15, ...)
    write("simgrid.dat", "0.0 0.0 0.0\n3 1 20.0\n");
    wave_write_grid_points(wm_);
    wm_.outs = wave_text_outputs{};
    const auto l = file_lines("wave.pts");
    ASSERT_EQ(l.size(), 4u);
    EXPECT_EQ(l[0], "       4");
    EXPECT_EQ(l[1], "      10.000      10.000   1.50    8.0   10.0");
    EXPECT_EQ(l[2], "      30.000      10.000   0.00    1.0    0.0");
    EXPECT_EQ(l[3], "      50.000      10.000   0.00    1.0    0.0");
}

}  // namespace
}  // namespace qel::wavetest
