#pragma once
// Fixture of the wave model's tests: a scratch folder per test that is also
// the working folder (the model looks for "std.dat" and "struct.dat"
// there), the diagnostic log inside it, the console captured.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "control/fatal.hpp"
#include "control/messages.hpp"
#include "control/run_control.hpp"
#include "support/test_files.hpp"
#include "wave/wave_model.hpp"

namespace qel::wavetest {

namespace fs = std::filesystem;

using qel::testfiles::split_lines;

// A depth file of ni x nj cells of size dx, every cell `depth` deep.
inline std::string flat_depth(int ni, int nj, float dx, float depth, const std::string& dy = "") {
    std::ostringstream t;
    t << ni << ' ' << nj << ' ' << dx << (dy.empty() ? "" : " " + dy) << '\n';
    for (int j = nj; j >= 1; --j) {
        for (int i = 1; i <= ni; ++i) t << depth << (i < ni ? " " : "\n");
    }
    return t.str();
}

class wave_fixture : public ::testing::Test {
protected:
    void SetUp() override {
        old_ = fs::current_path();
        dir_ = fs::temp_directory_path() / ("qel_wave_" + std::to_string(::getpid()) + "_" +
                                            ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(dir_);
        fs::create_directories(dir_);
        fs::current_path(dir_);
        old_diag_ = diag_file();
        diag_set_file((dir_ / "QEL_DIAG.txt").string());
        static std::istringstream no_keys;
        diag_set_console_input(&no_keys, false);
        rc_.run_mode = 1;
        rc_.wave_path = "";
        rc_.sim_file = "case.sim";
    }
    void TearDown() override {
        diag_set_file(old_diag_);  // later tests must not write into the removed folder
        fs::current_path(old_);
        fs::remove_all(dir_);
    }

    void write(const std::string& name, const std::string& text) {
        if (fs::path(name).has_parent_path()) fs::create_directories(fs::path(name).parent_path());
        std::ofstream(name) << text;
    }
    static std::string read(const std::string& name) {
        std::ifstream f(name);
        std::ostringstream t;
        t << f.rdbuf();
        return t.str();
    }
    std::vector<std::string> file_lines(const std::string& name) const {
        std::ifstream f(name);
        std::vector<std::string> out;
        for (std::string l; std::getline(f, l);) out.push_back(l);
        return out;
    }
    std::vector<std::string> log() const { return file_lines((dir_ / "QEL_DIAG.txt").string()); }

    // A minimal case: simulation file case.sim naming case.opt, case.dep and
    // case.spc (and case.str when `structures` is given).
    void write_case(const std::string& options, const std::string& depth,
                    const std::string& structures = "") {
        std::string sim = "QEL       0.0 0.0 0.0\nOPTS  case.opt\nDEP   case.dep\nSPEC  case.spc\n";
        if (!structures.empty()) {
            sim += "STRUC case.str\n";
            write("case.str", structures);
        }
        write("case.sim", sim);
        write("case.opt", options);
        write("case.dep", depth);
        write("case.spc", "1 1\n0.1\n");  // a spectrum file without records
    }

    // Runs `f` with the console captured; returns the console's lines.
    std::vector<std::string> console(const std::function<void()>& f) {
        ::testing::internal::CaptureStdout();
        try {
            f();
        } catch (...) {
            last_out_ = ::testing::internal::GetCapturedStdout();
            throw;
        }
        last_out_ = ::testing::internal::GetCapturedStdout();
        return split_lines(last_out_);
    }
    // Runs `f`, which must end the run; returns the console's lines.
    std::vector<std::string> fatal_console(const std::function<void()>& f) {
        bool ended = false;
        try {
            console(f);
        } catch (const fatal&) {
            ended = true;
        }
        EXPECT_TRUE(ended) << "the run did not end";
        return split_lines(last_out_);
    }
    // Runs the wave model's set-up on case.sim.
    std::vector<std::string> setup() {
        return console([&] { wave_model_run(rc_, wm_); });
    }
    std::vector<std::string> setup_fatal() {
        return fatal_console([&] { wave_model_run(rc_, wm_); });
    }

    static bool has(const std::vector<std::string>& lines, const std::string& line) {
        for (const auto& l : lines)
            if (l == line) return true;
        return false;
    }
    // The first line that begins with `start`, or "" when none.
    static std::string starting(const std::vector<std::string>& lines, const std::string& start) {
        for (const auto& l : lines)
            if (l.starts_with(start)) return l;
        return "";
    }
    // The lines from the first equal to `first`, `n` of them.
    static std::vector<std::string> block(const std::vector<std::string>& lines, const std::string& first,
                                          std::size_t n) {
        for (std::size_t k = 0; k < lines.size(); ++k)
            if (lines[k] == first) return {lines.begin() + k, lines.begin() + std::min(lines.size(), k + n)};
        return {};
    }

    fs::path old_, dir_;
    std::string old_diag_;
    run_control rc_;
    wave_model wm_;
    std::string last_out_;
};

}  // namespace qel::wavetest
