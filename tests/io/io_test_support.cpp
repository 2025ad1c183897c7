#include "io_test_support.hpp"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "control/fatal.hpp"
#include "control/messages.hpp"
#include "support/test_grids.hpp"

namespace qel::iotest {

namespace {

// Every test of this executable writes its diagnostic log into one temporary
// folder, never into the source tree or the working folder.
class diag_log_environment : public ::testing::Environment {
public:
    void SetUp() override {
        dir_ = testgrid::fresh_temp_dir("io_diag");
        diag_set_file((dir_ / "QEL_DIAG.txt").string());
    }
    void TearDown() override {
        std::error_code ec;
        std::filesystem::remove_all(dir_, ec);
    }

private:
    std::filesystem::path dir_;
};

const auto* const diag_env = ::testing::AddGlobalTestEnvironment(new diag_log_environment);

std::string read_all(const std::string& file) {
    std::ifstream in(file);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

}  // namespace

temp_dir::temp_dir() : dir_(testgrid::fresh_temp_dir("io")) {}

temp_dir::~temp_dir() {
    std::error_code ec;
    std::filesystem::remove_all(dir_, ec);
}

std::string temp_dir::write(const std::string& name, const std::string& text) const {
    const auto p = dir_ / name;
    std::ofstream f(p, std::ios::binary);
    f << text;
    return p.string();
}

std::string fatal_text(const std::function<void()>& f) {
    try {
        f();
    } catch (const fatal& e) {
        return e.what();
    }
    return "no error";
}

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
    return lines_of(after.substr(before.size()));
}

}  // namespace qel::iotest
