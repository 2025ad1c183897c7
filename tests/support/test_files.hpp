#pragma once
// Test helpers shared by the fixtures of several subsystems: the diagnostic
// log of a test executable kept in a temporary folder, a fresh folder per
// test with text files written into it, and the message a call ended the
// run with.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <system_error>
#include <vector>

#include "control/fatal.hpp"
#include "control/messages.hpp"
#include "support/test_grids.hpp"

namespace qel::testfiles {

// Every test of an executable writes its diagnostic log into one temporary
// folder, never into the source tree or the working folder. With
// close_stdin, standard input reads from /dev/null: no reader may wait.
class diag_log_environment : public ::testing::Environment {
public:
    explicit diag_log_environment(std::string tag, bool close_stdin = false)
        : tag_(std::move(tag)), close_stdin_(close_stdin) {}
    void SetUp() override {
        dir_ = testgrid::fresh_temp_dir(tag_ + "_diag");
        diag_set_file((dir_ / "QEL_DIAG.txt").string());
        if (close_stdin_ && std::freopen("/dev/null", "r", stdin) == nullptr)
            FAIL() << "cannot close standard input";
    }
    void TearDown() override {
        std::error_code ec;
        std::filesystem::remove_all(dir_, ec);
    }

private:
    std::string tag_;
    bool close_stdin_;
    std::filesystem::path dir_;
};

// The current test's name as the name of one folder: the name of a
// parameterised test ("Runs/0") holds a "/", which would make a folder in a
// folder and leave the outer one behind when the inner one is removed.
inline std::string test_folder_name() {
    const ::testing::TestInfo* info = ::testing::UnitTest::GetInstance()->current_test_info();
    std::string name = info != nullptr ? info->name() : "outside_a_test";
    std::replace(name.begin(), name.end(), '/', '_');
    return name;
}

// A fresh folder, removed when the object goes.
class temp_dir {
public:
    explicit temp_dir(const std::string& tag = "test") : dir_(testgrid::fresh_temp_dir(tag)) {}
    ~temp_dir() {
        std::error_code ec;
        std::filesystem::remove_all(dir_, ec);
    }
    temp_dir(const temp_dir&) = delete;
    temp_dir& operator=(const temp_dir&) = delete;
    const std::filesystem::path& path() const { return dir_; }
    // Writes text to a file of that name in the folder; returns its path.
    std::string write(const std::string& name, const std::string& text) const {
        const auto p = dir_ / name;
        std::ofstream f(p, std::ios::binary);
        f << text;
        return p.string();
    }
    std::string file(const std::string& name) const { return (dir_ / name).string(); }

private:
    std::filesystem::path dir_;
};

// The whole text of a file, as its bytes stand (empty when it cannot be read).
inline std::string file_text(const std::filesystem::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

// The lines of a text file (none when it cannot be read).
inline std::vector<std::string> text_lines(const std::filesystem::path& p) {
    std::ifstream in(p);
    std::vector<std::string> out;
    for (std::string l; std::getline(in, l);) out.push_back(l);
    return out;
}

// The lines of a text (a captured console, a message).
inline std::vector<std::string> split_lines(const std::string& text) {
    std::istringstream in(text);
    std::vector<std::string> out;
    for (std::string l; std::getline(in, l);) out.push_back(l);
    return out;
}

// True when `all` holds `lines` one after another.
inline bool holds_run(const std::vector<std::string>& all, const std::vector<std::string>& lines) {
    for (std::size_t i = 0; i + lines.size() <= all.size(); ++i)
        if (std::equal(lines.begin(), lines.end(), all.begin() + static_cast<std::ptrdiff_t>(i))) return true;
    return false;
}

// The message lines a call ended the run with ("ERROR: ..." lines joined by
// newlines), or "no error" when it returned.
inline std::string fatal_text(const std::function<void()>& f) {
    try {
        f();
    } catch (const fatal& e) {
        return e.what();
    }
    return "no error";
}

}  // namespace qel::testfiles
