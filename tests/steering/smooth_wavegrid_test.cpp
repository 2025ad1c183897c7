// Five-point smoothing of wave-grid fields and the NaN check.
#include "steering/smooth_wavegrid.hpp"

#include <gtest/gtest.h>
#include <omp.h>
#include <unistd.h>

#include <cmath>
#include <filesystem>
#include <limits>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "control/messages.hpp"

namespace qel {
namespace {

constexpr float hdry = 0.05f;

mat1<float> field(int ni, int nj, float v) {
    return mat1<float>(ni, nj, v);
}

TEST(SmoothWavegrid, UnitSpikeSpreadsBySixthsAndTwoPassesReadThePreviousPass) {
    mat1<float> a = field(7, 7, 0.0f);
    const mat1<float> htot = field(7, 7, 1.0f);
    a(4, 4) = 1.0f;
    wave_smooth_work w;
    smooth_wavegrid_scal(a, 1, 0, htot, hdry, w);
    EXPECT_FLOAT_EQ(a(4, 4), 1.0f / 3.0f);
    for (auto [i, j] : {std::pair{5, 4}, {3, 4}, {4, 5}, {4, 3}}) EXPECT_FLOAT_EQ(a(i, j), 1.0f / 6.0f);
    EXPECT_EQ(a(5, 5), 0.0f);
    smooth_wavegrid_scal(a, 1, 0, htot, hdry, w);
    // 2/6 of 1/3 from itself, 4 x 1/6 of 1/6 from its neighbours
    EXPECT_FLOAT_EQ(a(4, 4), 2.0f / 9.0f);
    // two passes in one call are the same as two calls
    mat1<float> b = field(7, 7, 0.0f);
    b(4, 4) = 1.0f;
    smooth_wavegrid_scal(b, 2, 0, htot, hdry, w);
    for (int j = 1; j <= 7; ++j)
        for (int i = 1; i <= 7; ++i) EXPECT_FLOAT_EQ(b(i, j), a(i, j));
}

TEST(SmoothWavegrid, UniformFieldStaysUniformUnderEveryOperatorAndMode) {
    mat1<float> htot = field(6, 5, 1.0f);
    for (int i = 1; i <= 6; ++i) htot(i, 2) = 1.0e-5f;  // a dry row
    for (int mode : {0, 1}) {
        mat1<float> a = field(6, 5, 2.75f);
        wave_smooth_work w;
        smooth_wavegrid_scal(a, 4, mode, htot, hdry, w);
        for (int j = 1; j <= 5; ++j)
            for (int i = 1; i <= 6; ++i) EXPECT_FLOAT_EQ(a(i, j), 2.75f) << "mode " << mode;
    }
    mat1<float> x = field(6, 5, -1.5f), y = field(6, 5, 0.25f);
    wave_smooth_work w;
    smooth_wavegrid_vec(x, y, 3, w);
    for (int j = 1; j <= 5; ++j)
        for (int i = 1; i <= 6; ++i) {
            EXPECT_FLOAT_EQ(x(i, j), -1.5f);
            EXPECT_FLOAT_EQ(y(i, j), 0.25f);
        }
}

TEST(SmoothWavegrid, NoPassesOrAnUnknownModeLeaveTheField) {
    const mat1<float> htot = field(4, 4, 1.0f);
    mat1<float> a = field(4, 4, 0.0f);
    a(2, 3) = 5.0f;
    wave_smooth_work w;
    for (auto [npass, mode] : {std::pair{0, 0}, {-3, 0}, {0, 1}, {2, 2}, {2, -1}}) {
        smooth_wavegrid_scal(a, npass, mode, htot, hdry, w);
        EXPECT_EQ(a(2, 3), 5.0f) << npass << " " << mode;
        EXPECT_EQ(a(2, 2), 0.0f) << npass << " " << mode;
    }
}

// One column: the i-neighbours are the cell itself, so
// a'(1,j) = (4 a(1,j) + a(1,j+1) + a(1,j-1)) / 6.
TEST(SmoothWavegrid, OneColumnSmoothsAlongJOnly) {
    mat1<float> a(1, 5);
    for (int j = 1; j <= 5; ++j) a(1, j) = static_cast<float>(j * j);
    const mat1<float> before = a;
    const mat1<float> htot = field(1, 5, 1.0f);
    wave_smooth_work w;
    smooth_wavegrid_scal(a, 1, 0, htot, hdry, w);
    for (int j = 1; j <= 5; ++j) {
        const float up = before(1, std::min(j + 1, 5)), dn = before(1, std::max(j - 1, 1));
        EXPECT_FLOAT_EQ(a(1, j), (4.0f * before(1, j) + up + dn) / 6.0f) << j;
    }
}

// Mode 1: a dry neighbour stands in by the cell's own value, so a wet cell
// amid dry ones keeps its value; dry cells are never written.
TEST(SmoothWavegrid, WetModeKeepsIsolatedAndDryCells) {
    mat1<float> htot = field(5, 5, 1.0e-5f);
    htot(3, 3) = 1.0f;                       // wet, four dry neighbours
    htot(1, 1) = htot(2, 1) = hdry + 0.01f;  // two wet cells side by side
    mat1<float> a(5, 5);
    for (int j = 1; j <= 5; ++j)
        for (int i = 1; i <= 5; ++i) a(i, j) = static_cast<float>(10 * i + j);
    const mat1<float> before = a;
    wave_smooth_work w;
    smooth_wavegrid_scal(a, 2, 1, htot, hdry, w);
    EXPECT_FLOAT_EQ(a(3, 3), before(3, 3));
    for (int j = 1; j <= 5; ++j)
        for (int i = 1; i <= 5; ++i)
            if (!(htot(i, j) > hdry)) {
                EXPECT_EQ(a(i, j), before(i, j)) << i << "," << j;
            }
    // (1,1): itself 1/3, (2,1) 1/6, the clamped i-1 and j-1 neighbours are
    // itself (wet), (1,2) is dry and stands in by itself
    const float one =
        before(1, 1) / 3.0f + (before(2, 1) + before(1, 1) + before(1, 1) + before(1, 1)) / 6.0f;
    const float two =
        before(2, 1) / 3.0f + (before(2, 1) + before(1, 1) + before(2, 1) + before(2, 1)) / 6.0f;
    // after the second pass from the first pass's values
    EXPECT_FLOAT_EQ(a(1, 1), one / 3.0f + (two + 3.0f * one) / 6.0f);
    // a depth exactly at hdry is dry
    mat1<float> b = field(3, 3, 0.0f);
    b(2, 2) = 1.0f;
    mat1<float> h = field(3, 3, hdry);
    smooth_wavegrid_scal(b, 1, 1, h, hdry, w);
    EXPECT_EQ(b(2, 2), 1.0f);
}

TEST(SmoothWavegrid, SameResultOnOneAndEightThreads) {
    const int ni = 120, nj = 90;
    mat1<float> a(ni, nj), htot(ni, nj);
    for (int j = 1; j <= nj; ++j)
        for (int i = 1; i <= ni; ++i) {
            a(i, j) = std::sin(0.3f * static_cast<float>(i)) * std::cos(0.7f * static_cast<float>(j));
            htot(i, j) = (i + j) % 5 == 0 ? 1.0e-5f : 2.0f;
        }
    const int t0 = omp_get_max_threads();
    for (int mode : {0, 1}) {
        mat1<float> a1 = a, a8 = a;
        wave_smooth_work w;
        omp_set_num_threads(1);
        smooth_wavegrid_scal(a1, 3, mode, htot, hdry, w);
        omp_set_num_threads(8);
        smooth_wavegrid_scal(a8, 3, mode, htot, hdry, w);
        for (std::size_t k = 0; k < a1.size(); ++k) ASSERT_EQ(a1.data()[k], a8.data()[k]) << mode << " " << k;
    }
    omp_set_num_threads(t0);
}

// Several fields smoothed together, each by its own pass count and kind,
// give what smoothing each by itself gives, to the bit: the passes of one
// field never read another's, whether a field's result ends in its own
// storage or in the work copy it swaps with. The dry-as-one kind is the
// indicator rule: before each pass the dry cells are set to 1, then one pass.
TEST(SmoothWavegrid, FieldsSmoothedTogetherMatchOneAtATime) {
    const int ni = 37, nj = 23;
    mat1<float> htot(ni, nj);
    for (int j = 1; j <= nj; ++j)
        for (int i = 1; i <= ni; ++i) htot(i, j) = (i * 7 + j * 3) % 11 == 0 || i == ni ? hdry : 2.0f;
    const auto start = [&](int k) {
        mat1<float> a(ni, nj);
        for (int j = 1; j <= nj; ++j)
            for (int i = 1; i <= ni; ++i)
                a(i, j) = std::sin(0.4f * static_cast<float>(i * (k + 1))) + 0.1f * static_cast<float>(j % 5);
        return a;
    };
    // the rule of each kind, one field alone
    const auto alone = [&](mat1<float> a, int npass, wave_smooth_kind kind) {
        wave_smooth_work w;
        if (kind == wave_smooth_kind::dry_as_one) {
            for (int p = 1; p <= npass; ++p) {
                for (std::size_t t = 0; t < a.size(); ++t)
                    if (htot.data()[t] <= hdry) a.data()[t] = 1.0f;
                smooth_wavegrid_scal(a, 1, 0, htot, hdry, w);
            }
        } else {
            smooth_wavegrid_scal(a, npass, kind == wave_smooth_kind::all ? 0 : 1, htot, hdry, w);
        }
        return a;
    };
    struct set_case {
        const char* what;
        std::vector<std::pair<int, wave_smooth_kind>> jobs;  // passes and kind of each field
    };
    const set_case cases[] = {
        {"the counts after a wave run",
         {{3, wave_smooth_kind::dry_as_one},
          {3, wave_smooth_kind::all},
          {1, wave_smooth_kind::all},
          {1, wave_smooth_kind::all},
          {4, wave_smooth_kind::all}}},
        {"no passes for some",
         {{0, wave_smooth_kind::dry_as_one},
          {2, wave_smooth_kind::wet},
          {0, wave_smooth_kind::all},
          {5, wave_smooth_kind::all}}},
        {"every kind, odd and even",
         {{1, wave_smooth_kind::wet},
          {2, wave_smooth_kind::dry_as_one},
          {3, wave_smooth_kind::all},
          {4, wave_smooth_kind::wet},
          {7, wave_smooth_kind::dry_as_one},
          {2, wave_smooth_kind::all},
          {1, wave_smooth_kind::all},
          {10, wave_smooth_kind::all}}},
    };
    const int t0 = omp_get_max_threads();
    for (const set_case& c : cases) {
        for (int threads : {1, 8}) {
            SCOPED_TRACE(std::string(c.what) + ", threads " + std::to_string(threads));
            omp_set_num_threads(threads);
            std::vector<mat1<float>> f;
            for (std::size_t k = 0; k < c.jobs.size(); ++k) f.push_back(start(static_cast<int>(k)));
            std::vector<wave_smooth_job> jobs;
            for (std::size_t k = 0; k < c.jobs.size(); ++k)
                jobs.push_back({&f[k], c.jobs[k].first, c.jobs[k].second});
            wave_smooth_work w;
            smooth_wavegrid_jobs(jobs, htot, hdry, w);
            // twice with the same work copies: sizes and storage stay sound
            std::vector<mat1<float>> g;
            for (std::size_t k = 0; k < c.jobs.size(); ++k) g.push_back(f[k]);
            for (std::size_t k = 0; k < c.jobs.size(); ++k) jobs[k].a = &g[k];
            smooth_wavegrid_jobs(jobs, htot, hdry, w);
            for (std::size_t k = 0; k < c.jobs.size(); ++k) {
                const mat1<float> once = alone(start(static_cast<int>(k)), c.jobs[k].first, c.jobs[k].second);
                const mat1<float> twice = alone(once, c.jobs[k].first, c.jobs[k].second);
                ASSERT_EQ(f[k].size1(), static_cast<std::size_t>(ni));
                ASSERT_EQ(f[k].size2(), static_cast<std::size_t>(nj));
                for (std::size_t t = 0; t < once.size(); ++t) {
                    ASSERT_EQ(f[k].data()[t], once.data()[t]) << "field " << k << " cell " << t;
                    ASSERT_EQ(g[k].data()[t], twice.data()[t]) << "field " << k << " cell " << t;
                }
            }
        }
    }
    omp_set_num_threads(t0);
}

TEST(SmoothWavegrid, FieldsOfAnotherShapeAreRefused) {
    mat1<float> a = field(6, 5, 1.0f), b = field(5, 6, 1.0f);
    const mat1<float> htot = field(6, 5, 1.0f), h2 = field(6, 4, 1.0f);
    wave_smooth_work w;
    const wave_smooth_job two[] = {{&a, 1, wave_smooth_kind::all}, {&b, 1, wave_smooth_kind::all}};
    EXPECT_THROW(smooth_wavegrid_jobs(two, htot, hdry, w), std::logic_error);
    const wave_smooth_job wet[] = {{&a, 1, wave_smooth_kind::wet}};
    EXPECT_THROW(smooth_wavegrid_jobs(wet, h2, hdry, w), std::logic_error);
    // a field without passes is not looked at
    const wave_smooth_job idle[] = {{&a, 1, wave_smooth_kind::all}, {&b, 0, wave_smooth_kind::all}};
    EXPECT_NO_THROW(smooth_wavegrid_jobs(idle, htot, hdry, w));
}

TEST(WavegridNanCheck, ZeroesAndReportsEveryNaN) {
    const std::string log =
        (std::filesystem::temp_directory_path() / ("qel_nan_check_" + std::to_string(::getpid()) + ".txt"))
            .string();
    diag_set_file(log);
    mat1<float> a = field(4, 3, 1.5f);
    EXPECT_FALSE(wavegrid_nan_check(a, "whgt_wg"));
    EXPECT_EQ(a(2, 2), 1.5f);
    a(2, 2) = std::numeric_limits<float>::quiet_NaN();
    a(4, 3) = std::numeric_limits<float>::quiet_NaN();
    testing::internal::CaptureStdout();
    EXPECT_TRUE(wavegrid_nan_check(a, "whgt_wg"));
    const std::string out = testing::internal::GetCapturedStdout();
    EXPECT_EQ(a(2, 2), 0.0f);
    EXPECT_EQ(a(4, 3), 0.0f);
    EXPECT_EQ(a(1, 1), 1.5f);
    EXPECT_NE(out.find("whgt_wg     2     2"), std::string::npos) << out;
    EXPECT_NE(out.find("whgt_wg     4     3"), std::string::npos) << out;
    std::filesystem::remove(log);
}

}  // namespace
}  // namespace qel
