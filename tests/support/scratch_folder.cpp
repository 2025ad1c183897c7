// Linked into every test program: each test runs in a fresh scratch folder
// of its own, made before the test starts and removed after it ends. Program
// code writes files into the working folder (the diagnostic log, the
// flow-to-wave coefficients of a mesh, outputs named without a folder);
// tests run many at a time from one folder, and two of them writing the same
// file there would take each other's files. A test that changes the working
// folder itself leaves it to the next test only until its own end.
#include <gtest/gtest.h>

#include <filesystem>
#include <random>
#include <string>
#include <system_error>

namespace {

namespace fs = std::filesystem;

class scratch_folder : public ::testing::EmptyTestEventListener {
public:
    void OnTestStart(const ::testing::TestInfo&) override {
        std::error_code ec;
        home_ = fs::current_path(ec);
        std::random_device rd;
        for (int tries = 0; tries < 100; ++tries) {
            const fs::path p = fs::temp_directory_path() / ("qel_scratch_" + std::to_string(rd()));
            if (fs::create_directory(p, ec)) {
                dir_ = p;
                break;
            }
        }
        if (dir_.empty()) {
            ADD_FAILURE() << "cannot make a scratch folder for the test under " << fs::temp_directory_path();
            return;
        }
        fs::current_path(dir_, ec);
        if (ec) ADD_FAILURE() << "cannot enter the scratch folder " << dir_ << ": " << ec.message();
    }
    void OnTestEnd(const ::testing::TestInfo&) override {
        std::error_code ec;
        if (!home_.empty()) fs::current_path(home_, ec);
        if (!dir_.empty()) fs::remove_all(dir_, ec);
        dir_.clear();
    }

private:
    fs::path home_, dir_;
};

const bool registered = [] {
    ::testing::UnitTest::GetInstance()->listeners().Append(new scratch_folder);
    return true;
}();

}  // namespace
