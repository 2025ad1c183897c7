// Every file a run writes is claimed before it is written: a run that would
// write a file another run still writes (the same card file started twice
// in one folder, two card files sharing the default log or the hot start)
// ends at its set-up with exit status 1, naming the file, and writes and
// removes nothing; the run that holds it goes on as if alone. Runs that
// write files of their own share a folder as they run alone.
//
// The other run is played by this test process, which takes the claim on a
// file as a run does, or is a real run whose console output is not read
// until the second run has ended: it stops at its first full pipe, after its
// set-up, and cannot end before.
#include <fcntl.h>
#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "control/file_claims.hpp"
#include "claims_fixture.hpp"

namespace qel::runtest {

namespace {

namespace fs = std::filesystem;

class RunClaims : public claims_fixture {
protected:
    RunClaims() : claims_fixture("qel_claims_") {}

    // The basin example cut to two hours, with `more` cards.
    void basin_with(const std::string& more, const std::string& cards = "basin.qecards",
                    const fs::path& sub = {}) {
        const fs::path src = (fs::path(QEL_FIXTURES) / "../../examples/basin").lexically_normal();
        fs::create_directories(dir_ / sub);
        fs::copy_file(src / "basin.cart", dir_ / sub / "basin.cart", fs::copy_options::overwrite_existing);
        std::string text = testfiles::file_text(src / "basin.qecards");
        const auto swap = [&](const std::string& from, const std::string& to) {
            const std::size_t at = text.find(from);
            ASSERT_NE(at, std::string::npos) << from;
            text.replace(at, from.size(), to);
        };
        swap("DURATION_RUN 6.0 hrs", "DURATION_RUN 2.0 hrs");
        swap("END_PARAMETERS", more + "END_PARAMETERS");
        write((sub / cards).string(), text);
    }

    // Every file of the folder with its content but the console's.
    std::map<std::string, std::string> files() const {
        auto f = files_in(dir_, true);
        f.erase("stdout.txt");
        f.erase("stderr.txt");
        return f;
    }

    // The model-data files of folder a equal those of folder b (h5diff),
    // the text outputs byte for byte; the logs and the console are left out.
    void expect_same_outputs(const fs::path& a, const fs::path& b, const std::vector<std::string>& names) {
        for (const std::string& n : names) {
            SCOPED_TRACE(n);
            ASSERT_TRUE(fs::exists(a / n));
            ASSERT_TRUE(fs::exists(b / n));
            if (n.ends_with(".h5")) {
                int code = 0;
                const std::string out = testfiles::run_command(
                    "h5diff '" + (a / n).string() + "' '" + (b / n).string() + "' 2>&1", code);
                EXPECT_EQ(code, 0) << out;
            } else {
                EXPECT_EQ(testfiles::file_text(a / n), testfiles::file_text(b / n));
            }
        }
    }
};

struct held_case {
    const char* name;
    std::string cards;              // more cards of the run
    std::string held;               // the file the other run writes
    std::vector<std::string> said;  // the error's lines
    bool log;                       // the held file is the log (else an output)
};

}  // namespace

TEST_F(RunClaims, ARunThatWouldWriteAFileAnotherRunWritesEndsAtItsSetUpWritingNothing) {
    const std::vector<held_case> rows{
        {"the default log",
         "",
         "QEL_DIAG.txt",
         {"ERROR: The diagnostic file is in use by another run: QEL_DIAG.txt",
          "  A run still going writes its log into it",
          "  Give each run in one folder its own log on the DIAGNOSTIC_FILE card"},
         true},
        {"a log named on its card",
         "DIAGNOSTIC_FILE run.log\n",
         "run.log",
         {"ERROR: The diagnostic file is in use by another run: run.log",
          "  A run still going writes its log into it", "  Card: DIAGNOSTIC_FILE run.log",
          "  Line 20 of basin.qecards", "  Name another file on the DIAGNOSTIC_FILE card"},
         true},
        {"the levels' model-data file",
         "",
         "basin_wse.h5",
         {"ERROR: The output file is in use by another run: basin_wse.h5",
          "  A run still going writes it (a card or simulation file run twice in one folder writes the same "
          "files)"},
         false},
        {"the hot start",
         "HOT_START_INTERVAL 0.5 hrs\n",
         "Hot_Start.h5",
         {"ERROR: The hot start file of the HOT_START_FILE card is in use by another run: Hot_Start.h5",
          "  A run still going writes it (a card or simulation file run twice in one folder writes the same "
          "files)"},
         false},
        {"the super file",
         "GLOBAL_SUPER_FILES ON\n",
         "basin_sol.sup",
         {"ERROR: The super file is in use by another run: basin_sol.sup",
          "  A run still going writes it (a card or simulation file run twice in one folder writes the same "
          "files)"},
         false},
        {"an ASCII dataset file",
         "GLOBAL_SUPER_FILES ON\n",
         "basin_eta.dat",
         {"ERROR: The ASCII dataset file is in use by another run: basin_eta.dat",
          "  A run still going writes it (a card or simulation file run twice in one folder writes the same "
          "files)"},
         false},
    };
    for (const held_case& r : rows) {
        SCOPED_TRACE(r.name);
        clear();
        basin_with(r.cards);
        // the files of a run before, in the folder
        ASSERT_EQ(run("basin.qecards"), 0);
        if (r.log) write(r.held, "The log of the other run\n");
        hold(r.held);
        const auto before = files();
        EXPECT_EQ(run("basin.qecards"), 1);
        const std::vector<std::string> out = lines("stdout.txt");
        const long at = find(out, r.said[0]);
        ASSERT_GE(at, 0) << testfiles::file_text(dir_ / "stdout.txt");
        for (std::size_t k = 1; k < r.said.size(); ++k)
            EXPECT_EQ(at + static_cast<long>(k) < static_cast<long>(out.size()) ? out[at + k] : "",
                      r.said[k]);
        // Nothing written or removed: the outputs of the run before are as
        // they were, and so is the other run's log. (The run's own log
        // holds the error when it is no other run's.)
        auto after = files();
        for (const auto& [name, text] : after) EXPECT_TRUE(before.contains(name)) << name << " was written";
        for (const auto& [name, text] : before) EXPECT_TRUE(after.contains(name)) << name << " was removed";
        if (!r.log) {
            EXPECT_EQ(count("QEL_DIAG.txt", r.said[0]), 1);
            after.erase("QEL_DIAG.txt");
            auto b = before;
            b.erase("QEL_DIAG.txt");
            EXPECT_TRUE(after == b);
        } else {
            EXPECT_TRUE(after == before);
        }
        file_claims_drop_all();
    }
}

// The same card file started twice in one folder: the second run ends at its
// set-up and the first writes what it writes alone.
TEST_F(RunClaims, TheSameCardFileStartedTwiceInOneFolderRunsOnceAsAlone) {
    const std::string more = "GLOBAL_SUPER_FILES ON\nHOT_START_INTERVAL 0.25 hrs\n";
    basin_with(more);
    basin_with(more, "basin.qecards", "alone");
    {
        const std::string cmd = "cd '" + (dir_ / "alone").string() + "' && '" + QEL_EXE +
                                "' basin.qecards </dev/null >stdout.txt 2>&1";
        ASSERT_EQ(std::system(cmd.c_str()), 0);
    }
    // The first run, its console into a pipe read here.
    int pipe_fd[2];
    ASSERT_EQ(::pipe2(pipe_fd, O_CLOEXEC), 0);
    const pid_t first = ::fork();
    ASSERT_GE(first, 0);
    if (first == 0) {
        if (::chdir(dir_.c_str()) != 0) ::_exit(127);
        const int in = ::open("/dev/null", O_RDONLY);
        ::dup2(in, 0);
        ::dup2(pipe_fd[1], 1);
        ::dup2(pipe_fd[1], 2);
        ::execl(QEL_EXE, QEL_EXE, "basin.qecards", static_cast<char*>(nullptr));
        ::_exit(127);
    }
    ::close(pipe_fd[1]);
    std::string console;
    const auto read_some = [&](int wait_ms) {
        pollfd p{pipe_fd[0], POLLIN, 0};
        if (::poll(&p, 1, wait_ms) <= 0) return false;
        char buf[4096];
        const ssize_t n = ::read(pipe_fd[0], buf, sizeof buf);
        if (n <= 0) return false;
        console.append(buf, static_cast<std::size_t>(n));
        return true;
    };
    // Its set-up is done (every file claimed) at its first output. What it
    // prints after that (about 30 KB) more than fills the pipe: it waits for
    // this test until the second run has ended.
    const std::string first_output = " WRITING GLOBAL OUTPUT -   0.000 s";
    while (console.find(first_output) == std::string::npos && read_some(60000)) {
    }
    ASSERT_NE(console.find(first_output), std::string::npos) << console;

    EXPECT_EQ(run("basin.qecards"), 1);
    EXPECT_TRUE(has_line("stdout.txt", "ERROR: The diagnostic file is in use by another run: QEL_DIAG.txt"))
        << testfiles::file_text(dir_ / "stdout.txt");

    while (read_some(60000)) {
    }
    ::close(pipe_fd[0]);
    int status = 0;
    ASSERT_EQ(::waitpid(first, &status, 0), first);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0) << console;

    // The first run's files are those of a run alone; its log holds its own
    // banner and summary once, and nothing of the second run.
    std::vector<std::string> names{"basin_wse.h5", "basin_vel.h5", "Hot_Start.h5", "basin_sol.sup",
                                   "basin.xy"};
    for (const auto& e : fs::directory_iterator(dir_ / "alone"))
        if (e.path().extension() == ".dat") names.push_back(e.path().filename().string());
    EXPECT_GE(names.size(), 7u);
    expect_same_outputs(dir_, dir_ / "alone", names);
    EXPECT_EQ(count("QEL_DIAG.txt", "             QEL Coastal Process Modelling"), 1);
    EXPECT_EQ(count("QEL_DIAG.txt", "  Grid File:                    basin.cart"), 1);
    EXPECT_FALSE(
        has_line("QEL_DIAG.txt", "ERROR: The diagnostic file is in use by another run: QEL_DIAG.txt"));
    // no claim file is left in the folder
    EXPECT_FALSE(fs::exists(dir_ / ".qel_runs.lock"));
}

// Two card files with their own logs in one folder at once: each run writes
// what it writes alone.
TEST_F(RunClaims, TwoRunsWithTheirOwnFilesShareAFolderAsTheyRunAlone) {
    for (const char* label : {"a", "b"}) {
        const std::string l(label);
        basin_with("DIAGNOSTIC_FILE " + l + ".log\nGLOBAL_SUPER_FILES ON\n", l + ".qecards");
        basin_with("DIAGNOSTIC_FILE " + l + ".log\nGLOBAL_SUPER_FILES ON\n", l + ".qecards", "alone_" + l);
        const std::string cmd = "cd '" + (dir_ / ("alone_" + l)).string() + "' && '" + QEL_EXE + "' " + l +
                                ".qecards </dev/null >stdout.txt 2>&1";
        ASSERT_EQ(std::system(cmd.c_str()), 0);
    }
    const std::string both = "cd '" + dir_.string() + "' && { ('" + QEL_EXE +
                             "' a.qecards </dev/null >a.out 2>&1; echo $? >a.rc) & ('" + QEL_EXE +
                             "' b.qecards </dev/null >b.out 2>&1; echo $? >b.rc) & wait; }";
    ASSERT_EQ(std::system(both.c_str()), 0);
    for (const char* label : {"a", "b"}) {
        const std::string l(label);
        SCOPED_TRACE(l);
        EXPECT_EQ(testfiles::file_text(dir_ / (l + ".rc")), "0\n")
            << testfiles::file_text(dir_ / (l + ".out"));
        std::vector<std::string> names{l + "_wse.h5", l + "_vel.h5", l + "_sol.sup", l + ".xy"};
        for (const auto& e : fs::directory_iterator(dir_ / ("alone_" + l)))
            if (e.path().extension() == ".dat") names.push_back(e.path().filename().string());
        expect_same_outputs(dir_, dir_ / ("alone_" + l), names);
        EXPECT_EQ(count(l + ".log", "             QEL Coastal Process Modelling"), 1);
    }
    EXPECT_FALSE(fs::exists(dir_ / "QEL_DIAG.txt"));
    EXPECT_FALSE(fs::exists(dir_ / ".qel_runs.lock"));
}

}  // namespace qel::runtest
