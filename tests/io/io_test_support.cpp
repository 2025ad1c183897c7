/*
 * Gives the tests the lines a call adds to the diagnostic log, by reading the whole log before and
 * after the call and splitting what is new.
 */
#include "io_test_support.hpp"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "control/fatal.hpp"
#include "control/messages.hpp"
#include "support/test_files.hpp"
#include "support/test_grids.hpp"

namespace qel::iotest {

namespace {

// Registered while statics are initialised, before the tests run; GoogleTest owns the object and
// deletes it.
const auto* const diag_env = ::testing::AddGlobalTestEnvironment(new testfiles::diag_log_environment("io"));

std::string read_all(const std::string& file) {
    std::ifstream in(file);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

}  // namespace

std::vector<std::string> lines_of(const std::string& text) {
    std::vector<std::string> out;
    std::stringstream s(text);
    std::string line;
    while (std::getline(s, line)) out.push_back(line);
    return out;
}

std::vector<std::string> logged_lines(const std::function<void()>& f) {
    const std::string before = read_all(diag_file());
    f();
    const std::string after = read_all(diag_file());
    // This holds only while the log grows: if f shortened it, substr would throw.
    return lines_of(after.substr(before.size()));
}

}  // namespace qel::iotest
