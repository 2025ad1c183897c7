// A write that does not fit (a full disk, here the file-size limit of the
// process, which a test can set without a file system of its own) ends the
// run with exit 1 and a message naming the file; the outputs written before
// open with every record they held, and no temporary file is left.
#include <filesystem>
#include <string>

#include "hardening_fixture.hpp"

namespace qel::runtest::hardening {

namespace {

struct cut_write {
    std::string name;
    std::string cards;               // after the base cards of the sloping grid; empty: the basin example
    int limit_kib;                   // the file-size limit of the run
    std::vector<std::string> lines;  // whole lines of the console
    std::vector<std::pair<std::string, std::string>> opens;  // outputs that open, and a dataset of each
};

void PrintTo(const cut_write& c, std::ostream* os) {
    *os << c.name;
}

class FullDisk : public qel::runtest::program_fixture, public ::testing::WithParamInterface<cut_write> {
protected:
    FullDisk() : program_fixture("qel_full_") {}

    // qel under the limit; the console goes through a pipe, which the limit
    // does not cut.
    int run_limited(const std::string& cards, int limit_kib) {
        const std::string cmd = "cd '" + dir_.string() + "' && bash -c '(ulimit -f " +
                                std::to_string(limit_kib) + "; exec timeout 60 \"" + QEL_EXE + "\" " + cards +
                                ") </dev/null 2>stderr.txt | cat >stdout.txt; exit ${PIPESTATUS[0]}'";
        const int st = std::system(cmd.c_str());
        return WIFEXITED(st) ? WEXITSTATUS(st) : -1;
    }
};

const std::string every_step = "QEL_VERSION 4.1\nTIME_LIST_1 1 0.0 0.2 0.0166667\nWSE_OUT_TIMES_LIST 1\n";

}  // namespace

TEST_P(FullDisk, WriteThatDoesNotFitEndsTheRunNamingTheFileAndKeepsTheEarlierRecords) {
    const cut_write& c = GetParam();
    std::string cards = "c.qecards";
    if (c.cards.empty()) {
        // the basin's levels and velocities every 3 minutes
        copy_example("basin", "basin.qecards", {{"TIME_LIST_1 1 0.0 6.0 0.5", "TIME_LIST_1 1 0.0 6.0 0.05"}});
        cards = "basin.qecards";
    } else {
        write("g.cart", sloping_cart());
        write(cards,
              "GRID_FILE g.cart\nHYDRO_TIMESTEP 60\nDURATION_RUN 0.2 hrs\nDRYING_DEPTH 0.05 m\n"
              "MANNINGS_N_CONSTANT 0.025\n" +
                  c.cards + "END_PARAMETERS\n");
    }
    EXPECT_EQ(run_limited(cards, c.limit_kib), 1) << "see " << (dir_ / "stdout.txt");
    for (const std::string& line : c.lines) EXPECT_TRUE(has_line("stdout.txt", line)) << line;
    // no crash on the way out
    EXPECT_EQ(lines("stderr.txt").size(), 0u);
    // the earlier records open
    for (const auto& [file, dataset] : c.opens) {
        int code = 0;
        const std::string dump = h5dump("-d " + dataset + " '" + (dir_ / file).string() + "'", code);
        EXPECT_EQ(code, 0) << dump;
        EXPECT_NE(dump.find("DATASPACE  SIMPLE"), std::string::npos) << dump;
    }
    // and no temporary file is left
    for (const auto& e : fs::directory_iterator(dir_)) {
        const std::string n = e.path().filename().string();
        for (const char* kind : {".writing", ".part", ".tmp", ".compacting"})
            EXPECT_FALSE(n.ends_with(kind)) << n;
    }
}

INSTANTIATE_TEST_SUITE_P(
    Limits, FullDisk,
    ::testing::Values(cut_write{"BasinRecords",
                                "",
                                48,
                                {"  File: basin_vel.h5", "  No room for the record: File too large",
                                 "  The file keeps the records written before it"},
                                {{"basin_wse.h5", "/Simulation/Water_Elevation/Times"},
                                 {"basin_vel.h5", "/Simulation/Current_Velocity/Times"}}},
                      cut_write{"HotStart",
                                every_step + "HOT_START_TIME 0.1\n",
                                64,
                                {"  no room for it: File too large"},
                                {{"c_wse.h5", "/Simulation/Water_Elevation/Times"}}}),
    [](const ::testing::TestParamInfo<cut_write>& info) { return info.param.name; });

}  // namespace qel::runtest::hardening
