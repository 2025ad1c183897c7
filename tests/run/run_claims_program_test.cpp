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
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "claims_fixture.hpp"
#include "control/file_claims.hpp"

namespace qel::runtest {

namespace {

namespace fs = std::filesystem;

// A run of `cards` in `dir` whose console goes into a pipe read here: its
// set-up is done (every file claimed, its log begun) at its first output,
// and what it prints after that (about 30 KB for the basin) more than fills
// the pipe, so it waits, holding its claims, until end() reads on.
struct held_run {
    held_run(const fs::path& dir, const std::string& cards, const std::string& user = {}) {
        if (::pipe2(fd, O_CLOEXEC) != 0) return;
        // a small pipe, so that the run waits soon after its set-up
        (void)::fcntl(fd[0], F_SETPIPE_SZ, 4096);
        pid = ::fork();
        if (pid == 0) {
            if (::chdir(dir.c_str()) != 0) ::_exit(127);
            const int in = ::open("/dev/null", O_RDONLY);
            ::dup2(in, 0);
            ::dup2(fd[1], 1);
            ::dup2(fd[1], 2);
            if (!user.empty())
                ::execl("/usr/bin/setpriv", "setpriv", ("--reuid=" + user).c_str(),
                        ("--regid=" + user).c_str(), "--clear-groups", QEL_EXE, cards.c_str(),
                        static_cast<char*>(nullptr));
            else
                ::execl(QEL_EXE, QEL_EXE, cards.c_str(), static_cast<char*>(nullptr));
            ::_exit(127);
        }
        ::close(fd[1]);
    }
    held_run(const held_run&) = delete;
    held_run& operator=(const held_run&) = delete;
    ~held_run() {
        if (pid > 0) end();
    }
    bool read_some(int wait_ms) {
        pollfd p{fd[0], POLLIN, 0};
        if (::poll(&p, 1, wait_ms) <= 0) return false;
        char buf[4096];
        const ssize_t n = ::read(fd[0], buf, sizeof buf);
        if (n <= 0) return false;
        console.append(buf, static_cast<std::size_t>(n));
        return true;
    }
    // Waits for the first output.
    bool set_up() {
        const std::string first_output = " WRITING GLOBAL OUTPUT -   0.000 s";
        while (pid > 0 && console.find(first_output) == std::string::npos && read_some(60000)) {
        }
        return console.find(first_output) != std::string::npos;
    }
    // Lets the run go on to its end; its exit status.
    int end() {
        while (read_some(60000)) {
        }
        ::close(fd[0]);
        int status = 0;
        const bool ended = ::waitpid(pid, &status, 0) == pid;
        pid = -1;
        return ended && WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }
    int fd[2] = {-1, -1};
    pid_t pid = -1;
    std::string console;
};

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

    // The lines of a message as docs/restarts.md quotes them: blanks and line breaks
    // as one blank (doc_text).
    static std::string quoted(const std::vector<std::string>& said) {
        std::string text;
        for (const std::string& l : said) {
            std::istringstream words(l);
            for (std::string w; words >> w;) text += (text.empty() ? "" : " ") + w;
        }
        return text;
    }

    // Every file of the folder with its content but the console's.
    std::map<std::string, std::string> files() const {
        auto f = files_in(dir_, true);
        f.erase("stdout.txt");
        f.erase("stderr.txt");
        return f;
    }

    // The run's console holds the lines `said` one after the other.
    void expect_console_says(const std::vector<std::string>& said) {
        const std::vector<std::string> out = lines("stdout.txt");
        const long at = find(out, said[0]);
        ASSERT_GE(at, 0) << testfiles::file_text(dir_ / "stdout.txt");
        for (std::size_t k = 1; k < said.size(); ++k)
            EXPECT_EQ(at + static_cast<long>(k) < static_cast<long>(out.size()) ? out[at + k] : "", said[k]);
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
        expect_console_says(r.said);
        // Nothing written or removed: the outputs of the run before are as
        // they were, and so is the other run's log. (The run's own log
        // holds the error when it is no other run's.)
        auto after = files();
        for (const auto& [name, text] : after) EXPECT_TRUE(before.contains(name)) << name << " was written";
        for (const auto& [name, text] : before) EXPECT_TRUE(after.contains(name)) << name << " was removed";
        // docs/restarts.md ("Several runs in one folder") quotes the log's message as the program prints it
        if (r.log && r.cards.empty()) {
            EXPECT_NE(doc_text("docs/restarts.md").find(quoted(r.said)), std::string::npos) << quoted(r.said);
        }
        if (r.log && !r.cards.empty()) {
            for (const std::string& l : {r.said[0].substr(7), r.said[1], r.said.back()})
                EXPECT_NE(doc_text("docs/CARDS.md").find("`" + quoted({l}) + "`"), std::string::npos) << l;
        }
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
    // The first run, held after its set-up until the second has ended.
    held_run first(dir_, "basin.qecards");
    ASSERT_TRUE(first.set_up()) << first.console;

    EXPECT_EQ(run("basin.qecards"), 1);
    EXPECT_TRUE(has_line("stdout.txt", "ERROR: The diagnostic file is in use by another run: QEL_DIAG.txt"))
        << testfiles::file_text(dir_ / "stdout.txt");

    EXPECT_EQ(first.end(), 0) << first.console;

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

// Where the claim file of the folder cannot be used, no claim can be taken:
// the run ends at its set-up, exit status 1, naming the claim file, what is
// wrong with it and what to do, before it writes or removes anything (its
// log included: no claim holds it).
TEST_F(RunClaims, ARunThatCannotTakeItsClaimsEndsAtItsSetUpWritingNothing) {
    struct fault_case {
        const char* name;
        std::string make;               // shell command in the folder that spoils the claim file
        std::string user;               // the run's user, when not this process's
        std::vector<std::string> said;  // the error's lines
    };
    const std::string holds =
        "  It holds the claims of the runs on the files of its folder (the diagnostic file: QEL_DIAG.txt), "
        "so "
        "that no two runs write one file";
    std::vector<fault_case> rows{
        {"a folder",
         "mkdir .qel_runs.lock",
         "",
         {"ERROR: The run cannot claim the files it writes: .qel_runs.lock", "  It is a folder", holds,
          "  Remove it: runs keep the claims on the files of its folder in a file of that name, and a run "
          "makes "
          "it anew"}},
        {"a link to nowhere",
         "ln -s gone/claims .qel_runs.lock",
         "",
         {"ERROR: The run cannot claim the files it writes: .qel_runs.lock",
          "  It is a link to nowhere (gone/claims)", holds,
          "  Remove the link: runs keep the claims on the files of its folder in a file of that name, and a "
          "run "
          "makes it anew"}},
        {"a link to a place where it could be made",
         "ln -s made_through_the_link .qel_runs.lock",
         "",
         {"ERROR: The run cannot claim the files it writes: .qel_runs.lock",
          "  It is a link to nowhere (made_through_the_link)", holds,
          "  Remove the link: runs keep the claims on the files of its folder in a file of that name, and a "
          "run "
          "makes it anew"}},
        {"an immutable file",
         "touch .qel_runs.lock && chattr +i .qel_runs.lock",
         "",
         {"ERROR: The run cannot claim the files it writes: .qel_runs.lock",
          "  It is immutable (chattr +i): no run may write it", holds,
          "  Let runs write it again: chattr -i .qel_runs.lock"}},
        {"a file of another user that this one may not write",
         "touch .qel_runs.lock && chmod 644 .qel_runs.lock",
         "65534",
         {"ERROR: The run cannot claim the files it writes: .qel_runs.lock",
          "  This run may not write it (owner 0, mode 0644)", holds,
          "  Let every user who runs in this folder write it (chmod a+rw .qel_runs.lock, by its owner), or "
          "remove it when no run in the folder is going: a run makes it anew so"}},
    };
    for (const fault_case& r : rows) {
        SCOPED_TRACE(r.name);
        clear();
        if (!r.user.empty() && ::geteuid() != 0) {
            std::cout << "(skipped: " << r.name << " needs root to play another user)\n";
            continue;
        }
        fs::permissions(dir_, fs::perms::all);
        basin_with("");
        // the files of a run before, in the folder
        ASSERT_EQ(run("basin.qecards"), 0);
        int code = 0;
        const std::string made =
            testfiles::run_command("cd '" + dir_.string() + "' && " + r.make + " 2>&1", code);
        if (code != 0) {
            // (chattr needs a file system that keeps the attribute)
            std::cout << "(skipped: " << r.name << ": " << made << ")\n";
            continue;
        }
        const auto before = files();
        if (r.user.empty()) {
            EXPECT_EQ(run("basin.qecards"), 1);
        } else {
            const std::string cmd = "cd '" + dir_.string() + "' && setpriv --reuid=" + r.user +
                                    " --regid=" + r.user + " --clear-groups '" + QEL_EXE +
                                    "' basin.qecards </dev/null >stdout.txt 2>stderr.txt";
            const int st = std::system(cmd.c_str());
            EXPECT_TRUE(WIFEXITED(st) && WEXITSTATUS(st) == 1);
        }
        expect_console_says(r.said);
        // nothing written or removed, the log included
        EXPECT_TRUE(files() == before);
        // docs/restarts.md quotes the whole message of the first case, the cause of each
        if (&r == &rows.front()) {
            EXPECT_NE(doc_text("docs/restarts.md").find(quoted(r.said)), std::string::npos) << quoted(r.said);
        }
        EXPECT_NE(doc_text("docs/restarts.md").find(quoted({r.said[1]}).substr(0, 24)), std::string::npos)
            << r.said[1];
        EXPECT_FALSE(fs::exists(dir_ / "made_through_the_link"));
        EXPECT_TRUE(fs::exists(fs::symlink_status(dir_ / ".qel_runs.lock")));
        (void)testfiles::run_command("cd '" + dir_.string() + "' && chattr -i .qel_runs.lock 2>/dev/null",
                                     code);
    }
}

// The claim file a run makes lets every user who may write the folder claim
// in it, whatever the umask: a run of another user in a shared folder sees
// the claims of the run going, and stops at its set-up.
TEST_F(RunClaims, AnotherUsersRunInASharedFolderSeesTheClaimsOfTheRunGoing) {
    if (::geteuid() != 0) GTEST_SKIP() << "needs root to play another user";
    fs::permissions(dir_, fs::perms::all);
    basin_with("");
    const mode_t was = ::umask(022);
    held_run first(dir_, "basin.qecards");
    ::umask(was);
    ASSERT_TRUE(first.set_up()) << first.console;
    struct stat st {};
    ASSERT_EQ(::stat((dir_ / ".qel_runs.lock").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0666u);

    const std::string cmd = "cd '" + dir_.string() +
                            "' && setpriv --reuid=65534 --regid=65534 --clear-groups '" + QEL_EXE +
                            "' basin.qecards </dev/null >stdout.txt 2>stderr.txt";
    const int second = std::system(cmd.c_str());
    EXPECT_TRUE(WIFEXITED(second) && WEXITSTATUS(second) == 1);
    EXPECT_TRUE(has_line("stdout.txt", "ERROR: The diagnostic file is in use by another run: QEL_DIAG.txt"))
        << testfiles::file_text(dir_ / "stdout.txt");
    EXPECT_EQ(first.end(), 0) << first.console;
    // the first run's files are those of a run alone, its log holds one banner
    EXPECT_EQ(count("QEL_DIAG.txt", "             QEL Coastal Process Modelling"), 1);
    basin_with("", "basin.qecards", "alone");
    const std::string alone = "cd '" + (dir_ / "alone").string() + "' && '" + QEL_EXE +
                              "' basin.qecards </dev/null >stdout.txt 2>&1";
    ASSERT_EQ(std::system(alone.c_str()), 0);
    expect_same_outputs(dir_, dir_ / "alone", {"basin_wse.h5", "basin_vel.h5"});
}

// Two names of one file (hard links) are one claim: two card files whose
// logs are two names of one file do not both write into it, whether the
// names were made before the runs or the second was made to the log the
// first run made.
TEST_F(RunClaims, TwoNamesOfOneFileAreOneClaim) {
    for (const bool linked_before : {true, false}) {
        SCOPED_TRACE(linked_before ? "linked before the runs" : "linked to the log the first run made");
        clear();
        basin_with("DIAGNOSTIC_FILE alog.txt\n", "a.qecards");
        basin_with("DIAGNOSTIC_FILE blog.txt\n", "b.qecards");
        if (linked_before) {
            write("alog.txt", "an earlier log\n");
            fs::create_hard_link(dir_ / "alog.txt", dir_ / "blog.txt");
        }
        held_run first(dir_, "a.qecards");
        ASSERT_TRUE(first.set_up()) << first.console;
        if (!linked_before) fs::create_hard_link(dir_ / "alog.txt", dir_ / "blog.txt");
        EXPECT_EQ(run("b.qecards"), 1);
        EXPECT_TRUE(has_line("stdout.txt", "ERROR: The diagnostic file is in use by another run: blog.txt"))
            << testfiles::file_text(dir_ / "stdout.txt");
        EXPECT_EQ(first.end(), 0) << first.console;
        // the one file holds the first run's log alone: its banner once, one end
        EXPECT_EQ(count("alog.txt", "             QEL Coastal Process Modelling"), 1);
        EXPECT_FALSE(has_line("alog.txt", "an earlier log"));
        EXPECT_EQ(testfiles::file_text(dir_ / "alog.txt"), testfiles::file_text(dir_ / "blog.txt"));
        EXPECT_FALSE(fs::exists(dir_ / "b_wse.h5"));
    }
}

// A link another user planted in a shared folder (mode 1777 or 0777) is never
// followed to write: not as the claim file, the log, an output, nor as a
// folder on the way to one. The run ends at its set-up, exit status 1, naming
// the link, its maker and the folder, and writes nothing: the file the link
// leads to keeps its mode and its text, and the link stays. The run's user's
// own links are followed as before, and the mode of a file the run did not
// make is never changed.
TEST_F(RunClaims, ALinkAnotherUserPlantedInASharedFolderIsNeverWrittenThrough) {
    if (::geteuid() != 0) GTEST_SKIP() << "needs root to play another user";
    struct link_case {
        const char* name;
        std::string more;               // cards of the run
        std::string link;               // the link in the run's folder
        std::string to;                 // where it leads, from there
        bool other;                     // another user made it (else the run's own user)
        std::vector<std::string> said;  // the error's lines (MODE: the folder's mode)
    };
    const std::string planted = " that user 65534 made, in a folder of user 0 (mode MODE)";
    const std::string rule =
        "  A run writes through a link only when its own user or root made it, or when the link's folder is "
        "its "
        "maker's alone";
    const std::vector<link_case> rows{
        {"the claim file, to a file of the run's user",
         "",
         ".qel_runs.lock",
         "../secret.txt",
         true,
         {"ERROR: The run cannot claim the files it writes: .qel_runs.lock",
          "  It is a link to ../secret.txt" + planted + ": a run follows no such link",
          "  It holds the claims of the runs on the files of its folder (the diagnostic file: QEL_DIAG.txt), "
          "so "
          "that no two runs write one file",
          "  Remove the link: runs keep the claims on the files of its folder in a file of that name, and a "
          "run "
          "makes it anew"}},
        {"the log",
         "",
         "QEL_DIAG.txt",
         "../secret.txt",
         true,
         {"ERROR: The diagnostic file is reached through a link that another user made: QEL_DIAG.txt",
          "  QEL_DIAG.txt is a link to ../secret.txt" + planted, rule,
          "  Remove the link, or name the file it leads to"}},
        {"the log named on its card, to nowhere yet",
         "DIAGNOSTIC_FILE run.log\n",
         "run.log",
         "../made_through_the_link.txt",
         true,
         {"ERROR: The diagnostic file is reached through a link that another user made: run.log",
          "  run.log is a link to ../made_through_the_link.txt" + planted, rule,
          "  Remove the link, or name the file it leads to"}},
        {"a model-data output",
         "",
         "basin_wse.h5",
         "../secret.txt",
         true,
         {"ERROR: The output file is reached through a link that another user made: basin_wse.h5",
          "  basin_wse.h5 is a link to ../secret.txt" + planted, rule,
          "  Remove the link, or name the file it leads to"}},
        {"a folder on the way to the hot start",
         "HOT_START_INTERVAL 0.5 hrs\nHOT_START_FILE sub/hs.h5\n",
         "sub",
         "../private",
         true,
         {"ERROR: The hot start file of the HOT_START_FILE card is reached through a link that another user "
          "made: sub/hs.h5",
          "  sub is a link to ../private" + planted, rule,
          "  Remove the link, or name the file it leads to"}},
        {"the run's own claim file link", "", ".qel_runs.lock", "../secret.txt", false, {}},
        {"the run's own log link", "", "QEL_DIAG.txt", "../private/diag.txt", false, {}},
    };
    for (const char* mode : {"1777", "0777"}) {
        for (const link_case& r : rows) {
            SCOPED_TRACE(std::string(mode) + ": " + r.name);
            clear();
            basin_with(r.more, "basin.qecards", "run");
            ::chmod((dir_ / "run").c_str(), static_cast<mode_t>(std::stoul(mode, nullptr, 8)));
            write("secret.txt", "the run's user's secret\n");
            ::chmod((dir_ / "secret.txt").c_str(), 0600);
            fs::create_directory(dir_ / "private");
            ::chmod((dir_ / "private").c_str(), 0700);
            fs::create_symlink(r.to, dir_ / "run" / r.link);
            if (r.other) {
                ASSERT_EQ(::lchown((dir_ / "run" / r.link).c_str(), 65534, 65534), 0);
            }
            const auto before = files();
            const std::string cmd = "cd '" + (dir_ / "run").string() + "' && '" + QEL_EXE +
                                    "' basin.qecards </dev/null >../stdout.txt 2>../stderr.txt";
            const int st = std::system(cmd.c_str());
            ASSERT_TRUE(WIFEXITED(st));
            struct stat secret {};
            ASSERT_EQ(::stat((dir_ / "secret.txt").c_str(), &secret), 0);
            EXPECT_EQ(secret.st_mode & 07777, 0600u) << "the mode of a file the run did not make changed";
            EXPECT_EQ(testfiles::file_text(dir_ / "secret.txt"), "the run's user's secret\n");
            EXPECT_TRUE(fs::is_symlink(fs::symlink_status(dir_ / "run" / r.link))) << "the link went";
            if (!r.other) {
                EXPECT_EQ(WEXITSTATUS(st), 0) << testfiles::file_text(dir_ / "stdout.txt");
                if (r.link == "QEL_DIAG.txt") {
                    EXPECT_EQ(count("private/diag.txt", "             QEL Coastal Process Modelling"), 1);
                }
                continue;
            }
            EXPECT_EQ(WEXITSTATUS(st), 1);
            std::vector<std::string> said = r.said;
            for (std::string& l : said)
                if (const auto at = l.find("MODE"); at != std::string::npos) l.replace(at, 4, mode);
            expect_console_says(said);
            // nothing written, nothing made through the link, nothing removed
            EXPECT_TRUE(files() == before);
            EXPECT_FALSE(fs::exists(dir_ / "made_through_the_link.txt"));
            EXPECT_TRUE(fs::is_empty(dir_ / "private"));
            // docs/restarts.md quotes the cause of each kind
            EXPECT_NE(doc_text("docs/restarts.md").find("reached through a link that another user made"),
                      std::string::npos);
        }
    }
}

// A run that cannot take a claim in any folder it writes (that of
// OUTPUT_PATH, of a hot start in another folder, of the initial-condition
// file whose copy a continued run reads) stops at its set-up, exit status 1,
// before it writes or removes anything: the log of the run before stays
// whole, and so does a leftover copy of a stopped run in the
// initial-condition file's folder.
TEST_F(RunClaims, ARunThatCannotClaimInAnotherFolderItWritesEndsWritingNothing) {
    struct folder_case {
        const char* name;
        std::string first;              // cards of the run before
        std::string cards;              // cards of the run
        std::string make;               // shell command that spoils the claim file
        std::vector<std::string> said;  // the error's first lines
    };
    const std::vector<folder_case> rows{
        {"the folder of OUTPUT_PATH",
         "OUTPUT_PATH out\n",
         "OUTPUT_PATH out\n",
         "mkdir out/.qel_runs.lock",
         {"ERROR: The run cannot claim the files it writes: out/.qel_runs.lock", "  It is a folder"}},
        {"the folder of the hot start",
         "HOT_START_INTERVAL 0.5 hrs\nHOT_START_FILE sub/hs.h5\n",
         "HOT_START_INTERVAL 0.5 hrs\nHOT_START_FILE sub/hs.h5\n",
         "ln -s gone sub/.qel_runs.lock",
         {"ERROR: The run cannot claim the files it writes: sub/.qel_runs.lock",
          "  It is a link to nowhere (gone)",
          "  It holds the claims of the runs on the files of its folder (the hot start file of the "
          "HOT_START_FILE "
          "card: sub/hs.h5), so that no two runs write one file"}},
        {"the folder of the initial-condition file",
         "HOT_START_TIME 1 hrs\nHOT_START_FILE ic/hs3.h5\n",
         "INITIAL_CONDITION_FILE ic/hs3.h5\n",
         "mkdir ic/.qel_runs.lock && echo 'a stopped run' > ic/temp.99999999.h5",
         {"ERROR: The run cannot claim the files it writes: ic/.qel_runs.lock", "  It is a folder"}},
    };
    for (const folder_case& r : rows) {
        SCOPED_TRACE(r.name);
        clear();
        for (const char* sub : {"out", "sub", "ic"}) fs::create_directories(dir_ / sub);
        basin_with(r.first);
        ASSERT_EQ(run("basin.qecards"), 0) << testfiles::file_text(dir_ / "stdout.txt");
        ASSERT_GT(fs::file_size(dir_ / "QEL_DIAG.txt"), 10000u);
        basin_with(r.cards);
        int code = 0;
        (void)testfiles::run_command("cd '" + dir_.string() + "' && " + r.make, code);
        ASSERT_EQ(code, 0);
        const auto before = files();
        EXPECT_EQ(run("basin.qecards"), 1);
        expect_console_says(r.said);
        // nothing written or removed, the log of the run before included
        const auto after = files();
        for (const auto& [name, text] : after) EXPECT_TRUE(before.contains(name)) << name << " was written";
        for (const auto& [name, text] : before) {
            EXPECT_TRUE(after.contains(name)) << name << " was removed";
            if (after.contains(name)) {
                EXPECT_TRUE(after.at(name) == text) << name << " was changed";
            }
        }
    }
}

// A folder the run may not make or rename files in is refused at the set-up,
// exit status 1, even when its claim file and its log may be written: the
// log of the run before stays as it was (before, the run began its log
// anew in place and failed at its first output).
TEST_F(RunClaims, AFolderTheRunMayNotWriteIsRefusedAtItsSetUp) {
    if (::geteuid() != 0) GTEST_SKIP() << "needs root to play another user";
    struct folder_case {
        const char* name;
        std::string cards;
        std::string run_in;  // the folder the run is started in, below the scratch folder
        std::string closed;  // the folder it may not write (mode 0755, root's)
        std::vector<std::string> said;
    };
    const std::vector<folder_case> rows{
        {"the run's own folder",
         "",
         "run",
         "run",
         {"ERROR: The run may not write the folder of its files: .",
          "  This run may not make or rename files in it (owner 0, mode 0755)",
          "  It writes there the diagnostic file: QEL_DIAG.txt (each file under a temporary name beside it, "
          "renamed over it)",
          "  Run in a folder this run may write, or let its owner open it to this run's user (chmod)"}},
        {"the folder of OUTPUT_PATH",
         "OUTPUT_PATH out\n",
         "run",
         "run/out",
         {"ERROR: The run may not write the folder of its files: out",
          "  This run may not make or rename files in it (owner 0, mode 0755)"}},
    };
    for (const folder_case& r : rows) {
        SCOPED_TRACE(r.name);
        clear();
        fs::permissions(dir_, fs::perms::all);
        basin_with(r.cards, "basin.qecards", "run");
        fs::create_directories(dir_ / "run/out");
        fs::permissions(dir_ / "run", fs::perms::all);
        fs::permissions(dir_ / "run/out", fs::perms::all);
        // a run before, of the same user, left its files; the claim file
        // and the log may be written by every user
        const std::string as_nobody = "cd '" + (dir_ / r.run_in).string() +
                                      "' && setpriv --reuid=65534 --regid=65534 --clear-groups '" + QEL_EXE +
                                      "' basin.qecards </dev/null >'" + (dir_ / "stdout.txt").string() +
                                      "' 2>'" + (dir_ / "stderr.txt").string() + "'";
        ASSERT_EQ(std::system(as_nobody.c_str()), 0) << testfiles::file_text(dir_ / "stdout.txt");
        write(r.closed + "/.qel_runs.lock", "");
        ::chmod((dir_ / r.closed / ".qel_runs.lock").c_str(), 0666);
        ::chmod((dir_ / r.closed).c_str(), 0755);
        ASSERT_EQ(::chown((dir_ / r.closed).c_str(), 0, 0), 0);
        const auto before = files();
        const int st = std::system(as_nobody.c_str());
        EXPECT_TRUE(WIFEXITED(st) && WEXITSTATUS(st) == 1);
        expect_console_says(r.said);
        EXPECT_TRUE(files() == before);
    }
}

}  // namespace qel::runtest
