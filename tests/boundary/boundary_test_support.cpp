#include "boundary_test_support.hpp"

#include <gtest/gtest.h>

#include <fstream>

#include "control/fatal.hpp"
#include "control/messages.hpp"
#include "support/test_grids.hpp"

namespace qel::bndtest {

namespace {

// Every test of this executable writes its diagnostic log into one temporary
// folder, never into the source tree or the working folder.
class diag_log_environment : public ::testing::Environment {
public:
    void SetUp() override {
        dir_ = testgrid::fresh_temp_dir("boundary_diag");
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

}  // namespace

temp_dir::temp_dir() : dir_(testgrid::fresh_temp_dir("boundary")) {}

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

}  // namespace qel::bndtest
