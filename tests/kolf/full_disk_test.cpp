// A time step that cannot reach the disk (a full disk, here the file-size
// limit of the process) is a failed write: the values of a step sit in the
// dataset's chunk cache until the dataset is closed, and the close that
// cannot write them out is reported by the write itself.
#include <gtest/gtest.h>
#include <sys/resource.h>

#include <csignal>
#include <vector>

#include "kolf/kolf_datasets.hpp"
#include "kolf_fixture.hpp"

namespace qel::test {
namespace {

// The file-size limit of the process lowered to `bytes` (SIGXFSZ ignored,
// so that a write past it fails with EFBIG) while the object lives.
class size_limit {
public:
    explicit size_limit(rlim_t bytes) {
        ::getrlimit(RLIMIT_FSIZE, &old_);
        old_signal_ = std::signal(SIGXFSZ, SIG_IGN);
        rlimit lower = old_;
        lower.rlim_cur = bytes;
        ok_ = ::setrlimit(RLIMIT_FSIZE, &lower) == 0;
    }
    ~size_limit() {
        ::setrlimit(RLIMIT_FSIZE, &old_);
        std::signal(SIGXFSZ, old_signal_);
    }
    bool ok() const { return ok_; }

private:
    rlimit old_{};
    void (*old_signal_)(int) = SIG_DFL;
    bool ok_ = false;
};

class kolf_full_disk : public kolf_file {};

TEST_F(kolf_full_disk, StepThatCannotBeWrittenOutFailsTheWrite) {
    // 100,000 values (400 KB, one chunk, inside the chunk cache) against a
    // limit of 64 KB; scalar and vector steps alike
    const int n = 100000;
    const std::vector<float> values(2 * n, 1.5f);
    hid_t s = -1, v = -1;
    ASSERT_GE(koCreateScalarDataset(file_, "S", "m", "Hours", 0, s), 0);
    ASSERT_GE(koCreateVectorDataset(file_, "V", "m/s", "Hours", 0, v), 0);
    reopen();  // the groups and the file's own records are on disk
    ASSERT_GE(s = H5Gopen2(file_, "S", H5P_DEFAULT), 0);
    ASSERT_GE(v = H5Gopen2(file_, "V", H5P_DEFAULT), 0);
    {
        const size_limit limit(64 * 1024);
        ASSERT_TRUE(limit.ok());
        EXPECT_LT(koWriteScalarTimestep(s, 1.0, n, values.data()), 0);
        EXPECT_LT(koWriteVectorTimestep(v, 1.0, n, 2, values.data()), 0);
    }
    H5Gclose(s);
    H5Gclose(v);
}

}  // namespace
}  // namespace qel::test
