#include "control/input_guard.hpp"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>

#include "control/fatal.hpp"
#include "control/io_error.hpp"
#include "control/line_reader.hpp"
#include "control/messages.hpp"

namespace qel {
namespace {

namespace fs = std::filesystem;

std::string read_all(const fs::path& p) {
    std::ifstream f(p, std::ios::binary);
    std::ostringstream s;
    s << f.rdbuf();
    return s.str();
}

class InputGuard : public ::testing::Test {
protected:
    void SetUp() override {
        dir_ = fs::temp_directory_path() / ("qel_guard_" + std::to_string(::getpid()) + "_" +
                                            ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(dir_);
        fs::create_directories(dir_ / "sub");
        input_guard_clear();
        diag_set_file(path("QEL_DIAG.txt"));
        diag_set_console_input(&no_keys_, false);
    }
    void TearDown() override {
        input_guard_clear();
        diag_set_console_input(nullptr, false);
        diag_set_file("QEL_DIAG.txt");
        fs::remove_all(dir_);
    }
    std::string path(const std::string& name) const { return (dir_ / name).string(); }
    void put(const std::string& name, const std::string& text) const {
        std::ofstream(dir_ / name, std::ios::binary) << text;
    }
    // The text of the fatal error `f` raises; its console lines are
    // kept from the test's output.
    static std::string fatal_of(const std::function<void()>& f) {
        testing::internal::CaptureStdout();
        try {
            f();
        } catch (const fatal& e) {
            testing::internal::GetCapturedStdout();
            return e.what();
        }
        testing::internal::GetCapturedStdout();
        return "no error";
    }
    fs::path dir_;
    std::istringstream no_keys_;
};

TEST_F(InputGuard, FilesAreComparedByIdentityNotBySpelling) {
    put("g.cart", "grid\n");
    fs::create_symlink(dir_ / "g.cart", dir_ / "link.cart");
    EXPECT_TRUE(same_file(path("g.cart"), path("sub/../g.cart")));
    EXPECT_TRUE(same_file(path("g.cart"), path("link.cart")));
    EXPECT_FALSE(same_file(path("g.cart"), path("new.txt")));  // not there: no input
    EXPECT_FALSE(same_file("", path("g.cart")));
}

TEST_F(InputGuard, LogNamedAfterAnInputOrAnInputNamedAfterTheLogEndsTheRunAndLeavesItUnchanged) {
    put("c.qecards", "GRID_FILE g.cart\n");
    put("g.cart", "grid\n");
    input_guard_add(path("c.qecards"), "card file");
    EXPECT_EQ(fatal_of([&] { input_guard_set_log(path("sub/../c.qecards")); }),
              "ERROR: The diagnostic file would overwrite an input of the run: " + path("sub/../c.qecards") +
                  "\n  It is the card file: " + path("c.qecards"));
    EXPECT_EQ(diag_file(), path("QEL_DIAG.txt"));  // the log is not moved
    EXPECT_EQ(read_all(dir_ / "c.qecards"), "GRID_FILE g.cart\n");

    // A log named first, the input after it: the log goes back to the one
    // before, which receives the error.
    input_guard_set_log(path("g.cart"));
    EXPECT_EQ(fatal_of([&] { input_guard_add(path("g.cart"), "grid file"); }),
              "ERROR: The diagnostic file is an input of the run: " + path("g.cart") +
                  "\n  It is also the grid file: " + path("g.cart") +
                  "\n  Name another file on the DIAGNOSTIC_FILE card");
    EXPECT_EQ(diag_file(), path("QEL_DIAG.txt"));
    EXPECT_EQ(read_all(dir_ / "g.cart"), "grid\n");
    EXPECT_NE(read_all(dir_ / "QEL_DIAG.txt").find("  It is also the grid file: " + path("g.cart")),
              std::string::npos);

    // A new output file is no input.
    input_guard_check_output(path("out.h5"), "output file");
}

TEST_F(InputGuard, OutputsOfTwoKindsOnOneFileAreRefusedWhetherOrNotTheFileIsThere) {
    // The output groups of one model-data file share it.
    input_guard_check_output(path("c_sol.h5"), "output file");
    input_guard_check_output(path("sub/../c_sol.h5"), "output file");
    // Another kind of output on it, spelled otherwise, before the file is there.
    EXPECT_EQ(fatal_of([&] { input_guard_check_output(path("sub/../c_sol.h5"), "hot start file"); }),
              "ERROR: The hot start file would overwrite another output of the run: " +
                  path("sub/../c_sol.h5") + "\n  It is also the output file: " + path("c_sol.h5"));
    EXPECT_FALSE(fs::exists(dir_ / "c_sol.h5"));
    input_guard_check_output(path("hs.h5"), "hot start file");
}

TEST_F(InputGuard, DefaultLogThatIsAnInputIsNeverOpenedAndTheErrorGoesToTheConsole) {
    put("QEL_DIAG.txt", "depths\n");
    input_guard_log_hint("Give that input another name");
    // Before the log is the run's for good, an input of its name is taken
    // without a word: nothing has been written to it.
    input_guard_add(path("QEL_DIAG.txt"), "wave DEP input");
    diag_message("a line for the log");  // an input: kept from it
    EXPECT_EQ(fatal_of([] { input_guard_log_final(); }),
              "ERROR: The diagnostic file is an input of the run: " + path("QEL_DIAG.txt") +
                  "\n  It is also the wave DEP input: " + path("QEL_DIAG.txt") +
                  "\n  Give that input another name");
    EXPECT_EQ(read_all(dir_ / "QEL_DIAG.txt"), "depths\n");
    EXPECT_EQ(diag_file(), "");
    EXPECT_EQ(std::distance(fs::directory_iterator(dir_), fs::directory_iterator()), 2);  // sub and the input
}

TEST_F(InputGuard, TextFileProblemsAndNonRegularFilesAreNamed) {
    put("empty.txt", "");
    put("blank.txt", "  \n\t\n");
    put("utf16.txt", std::string("\xFF\xFEG\0R\0\n\0", 8));
    put("mac.txt", "GRID_FILE g.cart\rHYDRO_TIMESTEP 60\r");
    put("dos.txt", "GRID_FILE g.cart\r\nHYDRO_TIMESTEP 60\r\n");
    put("one_line_cr.txt", "END_PARAMETERS\r");
    EXPECT_EQ(text_file_problem(dir_ / "empty.txt"), "It is empty");
    EXPECT_EQ(text_file_problem(dir_ / "blank.txt"), "It holds no text but blanks");
    EXPECT_EQ(text_file_problem(dir_ / "utf16.txt"),
              "It is not a text file (it holds NUL bytes: binary, or UTF-16 text)");
    EXPECT_EQ(text_file_problem(dir_ / "mac.txt"),
              "Its lines end in carriage returns only: save it with LF or CR LF line ends");
    EXPECT_EQ(text_file_problem(dir_ / "dos.txt"), "");
    EXPECT_EQ(text_file_problem(dir_ / "one_line_cr.txt"), "");  // one line: read as it is

    // A pipe is refused before it is opened (opening it would wait for a
    // writer), and so is a folder.
    ASSERT_EQ(::mkfifo(path("pipe").c_str(), 0600), 0);
    EXPECT_THROW(line_reader(dir_ / "pipe"), io_error);
    EXPECT_THROW(line_reader(dir_ / "sub"), io_error);
}

TEST_F(InputGuard, NotRegularKindNamesWhatStandsThereAndLeavesFilesAndMissingNamesAlone) {
    put("a.txt", "x");
    fs::create_symlink(path("a.txt"), path("link.txt"));
    ASSERT_EQ(::mkfifo(path("pipe").c_str(), 0600), 0);
    const struct {
        std::string name, kind;
    } cases[] = {
        {path("a.txt"), ""},
        {path("link.txt"), ""},
        {path("missing.txt"), ""},
        {path("sub"), "a folder"},
        {path("pipe"), "a named pipe"},
        {"/dev/null", "a device"},
        {"", ""},
    };
    for (const auto& c : cases) EXPECT_EQ(not_regular_kind(c.name), c.kind) << c.name;
}

}  // namespace
}  // namespace qel
