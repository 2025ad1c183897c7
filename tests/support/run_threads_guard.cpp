// Linked into every test program: a test that sets the run's thread count
// (a flow set-up from its "NUM_THREADS" card, a wave-only run from its
// option iproc, a test that compares thread counts) leaves it to the next
// test only by accident. After each test the count the program started with
// is put back, so that every test starts from the same count whether it runs
// alone or after the others in one process.
#include <gtest/gtest.h>

#include "control/run_threads.hpp"

namespace {

class run_threads_guard : public ::testing::EmptyTestEventListener {
public:
    void OnTestEnd(const ::testing::TestInfo&) override {
        if (qel::run_threads() != start_) qel::set_run_threads(start_);
    }

private:
    int start_ = qel::run_threads();
};

const bool registered = [] {
    ::testing::UnitTest::GetInstance()->listeners().Append(new run_threads_guard);
    return true;
}();

}  // namespace
