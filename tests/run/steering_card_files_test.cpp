// Steering cards in whole card files: read by the input selection's early
// scan, then met again and skipped by the flow set-up's card chain.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>

#include "control/messages.hpp"
#include "run/card_loop.hpp"
#include "run/input_selection.hpp"
#include "run/model.hpp"
#include "steering/steering.hpp"

namespace qel {
namespace {

namespace fs = std::filesystem;

// Writes small card files to a scratch folder, puts each through the program's own start-up order
// and compares the resulting model with expected values. The fixture owns the folder, an empty
// console input and the current model. Each call of run_cards replaces that model, so a returned
// reference holds only until the next call. One test walks a table of card texts with their
// checks, the other places a card deep in a file.
class SteeringCardFiles : public ::testing::Test {
protected:
    void SetUp() override {
        // The process id and test name keep tests running at the same time out of each other's
        // folders; the closing "/" lets file names be appended directly.
        dir_ = (fs::temp_directory_path() / ("qel_steerfiles_" + std::to_string(::getpid()) + "_" +
                                             ::testing::UnitTest::GetInstance()->current_test_info()->name()))
                   .string() +
               "/";
        fs::remove_all(dir_);
        fs::create_directories(dir_ + "waves");
        std::ofstream(dir_ + "waves/inlet.sim") << "";
        diag_set_console_input(&no_keys_, false);
    }
    void TearDown() override {
        // The console input points at a member of this fixture, so it is reset before that member
        // is destroyed.
        diag_set_console_input(nullptr, false);
        fs::remove_all(dir_);
    }

    // A new run of the program on the card file: defaults, input selection,
    // then the card chain, which must claim every card.
    model& run_cards(const std::string& text) {
        const std::string file = dir_ + "c.qecards";
        // The temporary stream closes at the end of this statement, so the text is on disk before
        // it is read; opening also empties the file of the previous case.
        std::ofstream(file) << text;
        m_ = std::make_unique<model>();
        // Defaults go in first, since set afterwards they would overwrite what the input selection
        // read from the cards.
        steer_default(m_->run, m_->steer);
        std::istringstream in;
        std::ostringstream out;
        console_io con{in, out, false};
        select_input_files(*m_, {file}, con);
        EXPECT_EQ(card_loop(file, flow_card_chain(), *m_), 0) << text;
        return *m_;
    }

    std::string dir_;
    std::istringstream no_keys_;
    std::unique_ptr<model> m_;
};

TEST_F(SteeringCardFiles, CardsSetTheSteeringSettings) {
    const std::string sim = "WAVE_SIM_FILE " + dir_ + "waves/inlet.sim\n";
    using check = std::function<void(const model&)>;
    // In the second case one card comes twice, OFF then ON, and the later one holds.
    struct {
        std::string cards;
        check expect;
    } cases[] = {
        {sim + "TEMPORAL_WAVE_INTERPOLATION OFF\n", [](const model& m) { EXPECT_FALSE(m.steer.temporal_interp); }},
        {sim + "TEMPORAL_WAVE_INTERPOLATION OFF\nTEMPORAL_WAVE_INTERPOLATION ON\n",
         [](const model& m) { EXPECT_TRUE(m.steer.temporal_interp); }},
        {sim + "FLOW_EXTRAPOLATION_DISTANCE 250\nWAVE-TO-FLOW_EXTRAPOLATION_DISTANCE 0.5 km\n",
         [](const model& m) {
             // A distance without a unit is taken unchanged, 250; 0.5 km becomes 500.
             EXPECT_FLOAT_EQ(m.steer.extrap_flwav, 250.0f);
             EXPECT_EQ(m.steer.extrap_flwav_set, 1);
             EXPECT_FLOAT_EQ(m.steer.extrap_wavfl, 500.0f);
             EXPECT_EQ(m.steer.extrap_wavfl_set, 1);
         }},
        {sim + "FLOW-TO-WAVE_EXTRAPOLATION_DISTANCE 100 ft\nWAVE_EXTRAPOLATION_DISTANCE 40\n",
         [](const model& m) {
             // 100 ft x 0.3048 = 30.48.
             EXPECT_NEAR(m.steer.extrap_flwav, 30.48f, 1e-4f);
             EXPECT_FLOAT_EQ(m.steer.extrap_wavfl, 40.0f);
         }},
        {sim, [](const model& m) {
             // With no distance card the flags stay at 2; a card makes them 1.
             EXPECT_EQ(m.steer.extrap_flwav_set, 2);
             EXPECT_EQ(m.steer.extrap_wavfl_set, 2);
             EXPECT_TRUE(m.steer.temporal_interp);
             EXPECT_EQ(m.steer.nsmooth_break, 3);
             EXPECT_EQ(m.steer.nsmooth_diss, 3);
             EXPECT_EQ(m.steer.nsmooth_stress, 1);
             EXPECT_EQ(m.steer.nsmooth_period, 4);
         }},
        {sim + "WAVE_BREAKING_SMOOTH_ITER -4\nWAVE_DISSIPATION_SMOOTHING_ITERATIONS 25\n"
               "WAVE_STRESS_SMOOTH_ITER 0\nWAVE_PERIOD_SMOOTHING_ITER 7\n",
         [](const model& m) {
             // Counts are held to 0 to 10: -4 is raised to 0 and 25 cut to 10, while 0 and 7 pass
             // unchanged.
             EXPECT_EQ(m.steer.nsmooth_break, 0);
             EXPECT_EQ(m.steer.nsmooth_diss, 10);
             EXPECT_EQ(m.steer.nsmooth_stress, 0);
             EXPECT_EQ(m.steer.nsmooth_period, 7);
         }},
        {"QEL-WAVE_SIM_FILE " + dir_ + "waves/inlet.inp\n",
         [this](const model& m) {
             // The card names inlet.inp, yet the expected file is inlet.sim, the only one SetUp
             // creates, in the same folder.
             EXPECT_EQ(m.run.sim_file, "inlet.sim");
             EXPECT_EQ(m.run.wave_path, dir_ + "waves/");
             EXPECT_EQ(m.run.run_mode, 3);
         }},
        {"HYDRO_TIMESTEP 60\nEND_PARAMETERS\n",
         [](const model& m) {
             EXPECT_EQ(m.run.run_mode, 2);
             EXPECT_FALSE(m.run.wave_present);
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.cards);
        c.expect(run_cards(c.cards));
    }
}

// A steering card far down the file is read by the early scan.
TEST_F(SteeringCardFiles, SteeringCardOnLine1200IsRead) {
    std::string cards;
    for (int i = 1; i < 1200; ++i) cards += "! comment line\n";
    const model& m = run_cards(cards + "WAVE_SIM_FILE " + dir_ + "waves/inlet.sim\n");
    EXPECT_EQ(m.run.run_mode, 3);
    EXPECT_EQ(m.run.sim_file, "inlet.sim");
}

}  // namespace
}  // namespace qel
