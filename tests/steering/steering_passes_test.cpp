// The wave smoothing cards keep their passes to 0..10; a count outside is
// cut and named in a warning that waits for the steering summary (the cards
// are read before the run's log begins).
#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "control/free_reader.hpp"
#include "control/line_reader.hpp"
#include "control/messages.hpp"
#include "hydro/hydro_settings.hpp"
#include "steering/steering.hpp"
#include "support/test_files.hpp"

namespace qel {
namespace {

using Lines = std::vector<std::string>;

// Each case runs one card through the steering reader, then looks at the count kept and at the log
// twice, before and after the held warnings are written.
TEST(SteeringPasses, CountOutsideZeroToTenIsCutAndNamedWithTheSummary) {
    testfiles::temp_dir dir("qel_steer_passes");
    // The log path outlives the test, so it is kept here and put back at the end.
    const std::string log_before = diag_file();
    diag_set_file((dir.path() / "QEL_DIAG.txt").string());
    const struct {
        const char* line;
        int used;
        // The whole log expected, blank lines included; empty for 10 and 0, since both limits are
        // themselves allowed.
        Lines warning;
    } cases[] = {
        {"WAVE_STRESSES_SMOOTHING_ITERATIONS 50",
         10,
         {"", "WARNING: WAVE_STRESSES_SMOOTHING_ITERATIONS 50 is above its limit of 10", "  Using 10",
          "  Line 1 of case.qecards", ""}},
        {"WAVE_STRESSES_SMOOTH_ITER -2",
         0,
         {"", "WARNING: WAVE_STRESSES_SMOOTH_ITER -2 is below its limit of 0", "  Using 0",
          "  Line 1 of case.qecards", ""}},
        {"WAVE_STRESSES_SMOOTHING_ITERATIONS 10", 10, {}},
        {"WAVE_STRESSES_SMOOTHING_ITERATIONS 0", 0, {}},
    };
    for (const auto& c : cases) {
        // Fresh defaults, so that no count or warning carries over from the case before.
        run_control rc;
        steer_ctrl sc;
        steer_default(rc, sc);
        // Without a restart the warning of the first case would still be in the log when the
        // second expects it empty.
        diag_restart_file();
        auto cards = line_reader::from_text(std::string(c.line) + "\n", "case.qecards");
        ASSERT_TRUE(cards.next());
        std::string name;
        free_reader(cards.line()).read(name);
        steering_cards(name, cards, rc, sc);
        EXPECT_EQ(sc.nsmooth_stress, c.used) << c.line;
        // By now 50 has become 10, yet nothing is logged.
        EXPECT_TRUE(testfiles::text_lines(dir.path() / "QEL_DIAG.txt").empty()) << c.line;
        steer_card_warnings(sc);
        EXPECT_EQ(testfiles::text_lines(dir.path() / "QEL_DIAG.txt"), c.warning) << c.line;
    }
    diag_set_file(log_before);
}

}  // namespace
}  // namespace qel
