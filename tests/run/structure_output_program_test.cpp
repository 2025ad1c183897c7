// The structure outputs of a qel run that is killed in the middle: every
// record the run completed is in the file and readable, one per structure
// per step in structure order.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cmath>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "program_fixture.hpp"

namespace {

namespace fs = std::filesystem;

std::string file_text(const fs::path& p) {
    std::ifstream f(p, std::ios::binary);
    std::ostringstream s;
    s << f.rdbuf();
    return s.str();
}

class StructureOutputRun : public qel::runtest::program_fixture {
protected:
    StructureOutputRun() : program_fixture("qel_structout_") {}
};

// A channel of 20 x 3 cells of 100 m fed with 30 m^3/s at its west end and
// held at level 0 at its east end; weir 1 spans column 10, weir 2 (flow
// coefficients 0, a closed cell) sits in the middle row of column 15. The
// run is set for an hour of 60 s steps (120 records) and killed with
// SIGKILL just before the 41st or the 60th write to its weir output (the
// probe tests/tools/kill_at_write.c): the writes are counted, never timed.
TEST_F(StructureOutputRun, AKilledRunLeavesEveryCompleteRecordReadable) {
    const std::string ends = write_fed_channel();
    write("chan.qecards",
          "GRID_FILE chan.cart\nHYDRO_TIMESTEP 60 sec\nDURATION_RUN 1 hrs\nDURATION_RAMP 0.5 hrs\n" + ends +
              "WEIR_BEGIN\nNUMBER_WEIRS 2\nNUM_CELL_WEIRS 3 1\nCELLS 10 30 50 35\n"
              "DISTRIBUTION_COEFFICIENT 1 1 1 1\nORIENTATION 2 2\nTYPE 1 1\nFLOW_COEFFICIENT 0.5 0.5 0 0\n"
              "CREST_ELEVATION -0.5 -0.5\nMETH 1 1\nWEIR_END\n"
              "END_PARAMETERS\n");
    for (const int kill_at : {41, 60}) {
        SCOPED_TRACE("killed at write " + std::to_string(kill_at));
        for (const char* f : {"chan_weir_meth1.txt", "chan_weir_meth2.txt", "chan_gate_meth1.txt"})
            fs::remove(dir_ / f);
        const std::string cmd = "cd '" + dir_.string() + "' && LD_PRELOAD='" + QEL_KILL_PROBE +
                                "' QEL_KILL_FILE='*_weir_meth1.txt' QEL_KILL_AT=" + std::to_string(kill_at) +
                                " timeout 60 '" + QEL_EXE +
                                "' chan.qecards </dev/null >stdout.txt 2>stderr.txt";
        const int st = std::system(cmd.c_str());
        // the shell's status of a program killed by SIGKILL
        ASSERT_TRUE(WIFEXITED(st) && WEXITSTATUS(st) == 128 + SIGKILL)
            << "status " << st << ", the run was not killed: " << file_text(dir_ / "stdout.txt");
        const fs::path file = dir_ / "chan_weir_meth1.txt";
        ASSERT_TRUE(fs::exists(file));
        EXPECT_FALSE(fs::exists(dir_ / "chan_weir_meth2.txt"));  // no METH-2 weir
        EXPECT_FALSE(fs::exists(dir_ / "chan_gate_meth1.txt"));

        // Every line the run completed is a record: time (h) and discharge (m^3/s).
        const std::string text = file_text(file);
        // each record is flushed whole: the file ends at the end of a record
        ASSERT_FALSE(text.empty());
        EXPECT_EQ(text.back(), '\n');
        std::vector<std::pair<double, double>> rec;
        std::size_t at = 0;
        for (std::size_t nl; (nl = text.find('\n', at)) != std::string::npos; at = nl + 1) {
            const std::string line = text.substr(at, nl - at);
            EXPECT_EQ(line.size(), 33u) << line;
            std::istringstream in(line);
            double t = 0.0, q = 0.0;
            ASSERT_TRUE(in >> t >> q) << line;
            rec.push_back({t, q});
        }
        // each record is one write: every record written before the kill is there
        ASSERT_EQ(rec.size(), static_cast<std::size_t>(kill_at - 1));
        // Two records per step, weir 1 then weir 2, one step (1/60 h) apart.
        for (std::size_t k = 0; k < rec.size(); ++k) {
            const std::size_t step = k / 2 + 1;
            EXPECT_NEAR(rec[k].first, static_cast<double>(step) / 60.0, 1e-6) << k;
            if (k % 2 == 1) {
                EXPECT_EQ(rec[k].second, 0.0) << k;  // the closed weir 2
            }
        }
        // weir 1 carries the ramped inflow by the end
        EXPECT_GT(rec[rec.size() - (rec.size() % 2 == 0 ? 2 : 1)].second, 1.0);
    }
}

}  // namespace
