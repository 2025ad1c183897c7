// The frequency bins of a column spread over a thread team: each bin is
// solved on one thread with buffers of its own, so the energies are the
// same bit for bit on one thread and on eight, for every solver, with and
// without wind.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "column_fixture.hpp"

namespace {

using namespace qel;
using qel::wavetest::column_case;

// The column spectra and energies of columns 1..5 of a sloping, sheared
// beach of 14 cells x 35 bins x 6 frequency bins, the bins solved by a team
// of `threads`.
std::vector<float> march_on(int threads, int isolv, float wind) {
    column_case c(5, 14, 6, 35, 12.0f, 20.0f);
    c.o.isolv = isolv;
    c.wind_speed = wind;
    c.w.bin_threads = threads;
    c.depths([](int i) { return 12.0f - 1.5f * static_cast<float>(i); });
    c.current([](int i) { return 0.05f * static_cast<float>(i); });
    for (int i = 1; i <= 5; ++i)
        for (int j = 1; j <= 14; ++j) c.sc.depth_wl(i, j) += 0.1f * std::sin(0.7f * static_cast<float>(j));
    c.s().col_spectrum.fill(0.0f);
    for (int j = 1; j <= 14; ++j)
        for (int f = 1; f <= 6; ++f)
            for (int k = 8; k <= 28; ++k) {
                const float df = static_cast<float>(f - 3), dk = static_cast<float>(k - 16) / 4.0f;
                c.s().col_spectrum(j, f, k) = 0.004f * std::exp(-0.5f * df * df - dk * dk);
            }
    std::vector<float> out;
    c.march(5, [&](int) {
        for (int j = 1; j <= 14; ++j) {
            out.push_back(c.s().col_energy[j]);
            for (int f = 1; f <= 6; ++f)
                for (int k = 1; k <= 35; ++k) out.push_back(c.s().col_spectrum(j, f, k));
        }
    });
    return out;
}

TEST(ColumnThreads, BinsSpreadOverOneAndEightThreadsGiveIdenticalEnergies) {
    for (int isolv : {0, 1, 2})
        for (float wind : {0.0f, 12.0f}) {
            const std::vector<float> one = march_on(1, isolv, wind);
            const std::vector<float> eight = march_on(8, isolv, wind);
            ASSERT_EQ(one.size(), eight.size());
            std::size_t differ = 0;
            float emax = 0.0f;
            for (std::size_t n = 0; n < one.size(); ++n) {
                if (one[n] != eight[n]) ++differ;  // bit for bit, NaN included
                emax = std::max(emax, one[n]);
            }
            EXPECT_EQ(differ, 0u) << "isolv " << isolv << " wind " << wind;
            EXPECT_GT(emax, 1.0e-3f);  // the column carries energy
        }
}

}  // namespace
