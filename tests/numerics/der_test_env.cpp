// The gradient and interpolation tests write their diagnostic log into one
// temporary folder, never into the source tree or the working folder.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "control/messages.hpp"
#include "der_test_grids.hpp"

namespace {

class der_log_environment : public ::testing::Environment {
public:
    void SetUp() override {
        dir_ = qel::dertest::fresh_dir("der_diag");
        qel::diag_set_file((dir_ / "QEL_DIAG.txt").string());
    }
    void TearDown() override {
        std::error_code ec;
        std::filesystem::remove_all(dir_, ec);
    }

private:
    std::filesystem::path dir_;
};

const auto* const der_env = ::testing::AddGlobalTestEnvironment(new der_log_environment);

}  // namespace
