// The structure outputs of a qel run that is killed in the middle: every
// record the run completed is in the file and readable, one per structure
// per step in structure order.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cmath>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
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
// run is set for 1000 hours of 60 s steps and killed once its weir output
// holds 40 records.
TEST_F(StructureOutputRun, AKilledRunLeavesEveryCompleteRecordReadable) {
    const std::string ends = write_fed_channel();
    write("chan.qecards",
          "GRID_FILE chan.cart\nHYDRO_TIMESTEP 60 sec\nDURATION_RUN 1000 hrs\nDURATION_RAMP 0.5 hrs\n" +
              ends +
              "WEIR_BEGIN\nNUMBER_WEIRS 2\nNUM_CELL_WEIRS 3 1\nCELLS 10 30 50 35\n"
              "DISTRIBUTION_COEFFICIENT 1 1 1 1\nORIENTATION 2 2\nTYPE 1 1\nFLOW_COEFFICIENT 0.5 0.5 0 0\n"
              "CREST_ELEVATION -0.5 -0.5\nMETH 1 1\nWEIR_END\n"
              "END_PARAMETERS\n");

    const pid_t pid = ::fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        if (::chdir(dir_.c_str()) != 0) ::_exit(127);
        const int in = ::open("/dev/null", O_RDONLY);
        const int out = ::open("stdout.txt", O_WRONLY | O_CREAT | O_TRUNC, 0644);
        const int err = ::open("stderr.txt", O_WRONLY | O_CREAT | O_TRUNC, 0644);
        ::dup2(in, 0);
        ::dup2(out, 1);
        ::dup2(err, 2);
        ::execl(QEL_EXE, QEL_EXE, "chan.qecards", static_cast<char*>(nullptr));
        ::_exit(127);
    }
    // The weir output, once the run has opened it.
    const auto weir_file = [&] {
        for (const auto& e : fs::directory_iterator(dir_)) {
            const std::string n = e.path().filename().string();
            if (n.size() > 15 && n.ends_with("_weir_meth1.txt")) return e.path();
        }
        return fs::path();
    };
    fs::path file;
    bool exited = false;
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (std::chrono::steady_clock::now() < until) {
        int st = 0;
        if (::waitpid(pid, &st, WNOHANG) == pid) {
            exited = true;
            break;
        }
        file = weir_file();
        if (!file.empty()) {
            const std::string t = file_text(file);
            if (std::count(t.begin(), t.end(), '\n') >= 40) break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    ASSERT_FALSE(exited) << "the run ended before it was killed: " << file_text(dir_ / "stdout.txt");
    ::kill(pid, SIGKILL);
    int st = 0;
    ::waitpid(pid, &st, 0);
    ASSERT_TRUE(WIFSIGNALED(st));
    ASSERT_FALSE(file.empty());
    EXPECT_EQ(file.filename().string(), "chan_weir_meth1.txt");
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
    ASSERT_GE(rec.size(), 40u);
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

}  // namespace
