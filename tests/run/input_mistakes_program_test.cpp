// The plane-beach example (examples/plane-beach) with one mistake of a new
// user each: the run stops, or warns, naming the mistake.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "program_fixture.hpp"

namespace {

namespace fs = std::filesystem;
using Lines = std::vector<std::string>;

class PlaneBeachMistake : public qel::runtest::program_fixture {
protected:
    PlaneBeachMistake() : program_fixture("qel_plane_beach_mistake_") {}

    // The example's files in the scratch folder, each regex of `edits`
    // replaced in the card file by its text.
    void copy_example(const std::vector<std::pair<std::string, std::string>>& edits) {
        program_fixture::copy_example("plane-beach", "plane_beach.qecards", edits);
    }

    // The console lines from the first one equal to `first`, `n` of them.
    Lines console_from(const std::string& first, std::size_t n) const {
        const Lines l = lines("stdout.txt");
        const long k = find(l, first);
        if (k < 0 || static_cast<std::size_t>(k) + n > l.size()) return {};
        return Lines(l.begin() + k, l.begin() + k + static_cast<long>(n));
    }
};

// The seaward string moved two columns in: its first cell still lies on the
// south edge, its second is the first one inside the grid.
TEST_F(PlaneBeachMistake, CellStringInsideTheGridIsRefusedNamingItsFirstInnerCell) {
    copy_example({});
    std::string bid;
    {
        std::ifstream in(dir_ / "plane_beach.bid");
        std::stringstream s;
        s << in.rdbuf();
        bid = s.str();
    }
    bid = std::regex_replace(bid, std::regex("1 107 213 319 425 531 637 743 849 955"),
                             "3 109 215 321 427 533 639 745 851 957");
    write("plane_beach.bid", bid);
    ASSERT_EQ(run("plane_beach.qecards"), 1);
    const Lines expected = {"ERROR: Boundary string cell is not on the open edge of the grid", "   Cell: 109",
                            "  Boundary ID file: plane_beach.bid, string 1",
                            "  Every cell of a boundary string needs a side on the edge of the active cells"};
    EXPECT_EQ(console_from(expected.front(), expected.size()), expected) << "see " << (dir_ / "stdout.txt");
}

// A steering interval shorter than the flow step of 10 s runs the wave
// model at every step, and says so: nine steps, nine wave runs after the
// first.
TEST_F(PlaneBeachMistake, SteeringIntervalShorterThanTheFlowStepWarnsHowOftenTheWavesRun) {
    for (const char* interval : {"5 sec", "0"}) {
        SCOPED_TRACE(interval);
        copy_example({{"STEERING_INTERVAL [^\n]*", std::string("STEERING_INTERVAL ") + interval},
                      {"DURATION_RUN [^\n]*", "DURATION_RUN 0.025 hrs"},
                      {"TIME_LIST_1 [^\n]*", "TIME_LIST_1 1 0.0 0.025 0.025"}});
        ASSERT_EQ(run("plane_beach.qecards", 120), 0) << "see " << (dir_ / "stdout.txt");
        const std::string seconds = std::string(interval) == "0" ? "0.0" : "5.0";
        const Lines expected = {
            "WARNING: The steering interval of " + seconds + " sec is shorter than the flow step of 10.0 sec",
            "  The wave model will run at every flow step: about 9 runs in 0.025 hrs",
            "  Give STEERING_INTERVAL at least the flow step to run it less often"};
        EXPECT_EQ(console_from(expected.front(), expected.size()), expected)
            << "see " << (dir_ / "stdout.txt");
        EXPECT_EQ(count("stdout.txt", "*** Starting QEL-Wave run ***"), 9);
    }
}

// The steering cards are read before the run's log begins; their warnings
// stand in the log after the steering summary.
TEST_F(PlaneBeachMistake, SteeringCardWarningReachesTheRunsLog) {
    copy_example({{"STEERING_INTERVAL [^\n]*", "STEERING_INTERVAL 0.5 hrs\nWAVE_WATER_LEVEL last"},
                  {"DURATION_RUN [^\n]*", "DURATION_RUN 0.01 hrs"},
                  {"TIME_LIST_1 [^\n]*", "TIME_LIST_1 1 0.0 0.01 0.01"}});
    ASSERT_EQ(run("plane_beach.qecards", 120), 0) << "see " << (dir_ / "stdout.txt");
    const Lines expected = {"WARNING: Unknown word for WAVE_WATER_LEVEL: last",
                            "  It takes: NONE, LAST, TIDAL, TIDAL_CHANGE", "  Using TIDAL",
                            "  Line 18 of plane_beach.qecards"};
    EXPECT_EQ(console_from(expected.front(), expected.size()), expected) << "see " << (dir_ / "stdout.txt");
    // The coupled run's log lies beside its card file.
    const Lines log = lines("QEL_DIAG.txt");
    const long at = find(log, expected.front());
    EXPECT_GT(at, find(log, "Steering Mode:                  ON")) << "see " << (dir_ / "QEL_DIAG.txt");
}

}  // namespace
