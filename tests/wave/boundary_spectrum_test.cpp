// Boundary spectrum of the first column: weights, the nested turning by
// whole and fractional bins, and the start values of the march.
#include "wave/boundary_spectrum.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <numeric>
#include <vector>

#include "solver_fixture.hpp"

namespace {

using namespace qel;
using qel::wavetest::solver_case;

// Element 0 is padding, so that an index equals a bin number; the call turns bins 1 to 5 in place.
// The five bins sum to 15, the total the energy checks start from.
std::vector<float> turned(float shift) {
    std::vector<float> S = {0.0f, 1.0f, 2.0f, 3.0f, 4.0f, 5.0f};  // bins 1..5
    wave_turn_line(S.data(), 1, 5, shift);
    return S;
}
// Skips the padding element 0.
float sum(const std::vector<float>& S) {
    return std::accumulate(S.begin() + 1, S.end(), 0.0f);
}

TEST(TurnLine, WholeAndFractionalShifts) {
    struct row {
        float shift;
        std::vector<float> want;  // bins 1..5
        float lost;               // energy leaving the window
    };
    // A shift is applied in two parts, whole bins and then the remaining fraction. For 2.3, two
    // whole bins give {0, 0, 1, 2, 12}, since energy pushed past the end piles up in bin 5. The
    // fraction then keeps 0.7 of each bin and takes 0.3 from the one below: bin 4 is 0.7 * 2 + 0.3
    // * 1 = 1.7, bin 5 is 8.4 + 0.6 = 9.0, and 0.3 * 12 = 3.6 leaves the window. A negative shift
    // mirrors this: -1.7 is one bin down, then 0.7 of a bin.
    const std::vector<row> rows = {
        {1.0f, {0, 1, 2, 3, 9}, 0.0f},    // the last bin collects
        {0.005f, {1, 2, 3, 4, 5}, 0.0f},  // below 0.01: no change
        {-0.005f, {1, 2, 3, 4, 5}, 0.0f},
        {-0.5f, {1.5f, 2.5f, 3.5f, 4.5f, 2.5f}, 0.5f},  // half the first bin lost
        {2.3f, {0, 0, 0.7f, 1.7f, 9.0f}, 3.6f},         // two bins clamped, then 0.3 of the end bin lost
        {-2.0f, {6, 4, 5, 0, 0}, 0.0f},
        {-1.7f, {3.0f, 3.7f, 4.7f, 1.5f, 0}, 2.1f},
        {7.0f, {0, 0, 0, 0, 15}, 0.0f},
    };
    for (const row& r : rows) {
        const std::vector<float> S = turned(r.shift);
        for (int k = 1; k <= 5; ++k)
            EXPECT_NEAR(S[k], r.want[k - 1], 1e-5f) << "shift " << r.shift << " bin " << k;
        EXPECT_NEAR(sum(S), 15.0f - r.lost, 1e-5f) << "shift " << r.shift;
    }
    // whole-bin shifts keep the energy exactly
    for (float s : {1.0f, -1.0f, 3.0f, -4.0f}) EXPECT_EQ(sum(turned(s)), 15.0f) << s;
}

class BoundarySpectrum : public ::testing::Test {
protected:
    // The record is stored by frequency with a stride of 50, the stride handed to
    // wave_bnd_spectrum, although only 5 direction bins are filled.
    BoundarySpectrum() : c_(3, 4, 3, 5, 10.0f, 25.0f), spec_(50 * 50, 0.0f) {
        // Each frequency and bin pair gets its own value, 0.11 to 0.35, so a swapped index shows
        // up as a wrong number.
        for (int f = 1; f <= 3; ++f)
            for (int k = 1; k <= 5; ++k) spec_[(f - 1) * 50 + (k - 1)] = 0.1f * f + 0.01f * k;
        c_.s.hs_in = 2.0f;
        c_.s.peak_dir = 0.3f;
        for (int j = 1; j <= 4; ++j) c_.s.bnd_weight[j] = 1.0f;
        // Rows 1 and 3 keep full weight, row 2 takes half and row 4 nothing.
        c_.s.bnd_weight[2] = 0.5f;
        c_.s.bnd_weight[4] = 0.0f;
    }
    float in(int f, int k) const { return spec_[(f - 1) * 50 + (k - 1)]; }
    solver_case c_;
    std::vector<float> spec_;
};

TEST_F(BoundarySpectrum, EveryCellCarriesTheWeightedRecordAndTheStartValues) {
    wave_bnd_spectrum(c_.s, 0, 25.0f, spec_.data(), 50);
    for (int j = 1; j <= 4; ++j) {
        for (int f = 1; f <= 3; ++f)
            for (int k = 1; k <= 5; ++k) {
                EXPECT_EQ(c_.s.col_spectrum(j, f, k), c_.s.bnd_weight[j] * in(f, k));
                EXPECT_EQ(c_.s.prev_spectrum(j, f, k), c_.s.col_spectrum(j, f, k));
            }
        // Height and direction come unweighted from the record, even in row 4, whose spectrum is
        // zero.
        EXPECT_EQ(c_.s.last_col_height[j], 2.0f);
        EXPECT_EQ(c_.s.cell_dir[j], 0.3f);
        // the record's m0 whatever the weight
        EXPECT_EQ(c_.s.prev_energy[j], 0.25f);
    }
    EXPECT_EQ(c_.s.step_dx, 25.0f);
}

TEST_F(BoundarySpectrum, NestedCellsTurnByTheirOwnShift) {
    // Element 0 is unused. Rows 1 to 4 cover a whole bin, a shift too small to act, a fraction,
    // and a whole bin count plus a fraction.
    const float shifts[5] = {0.0f, 1.0f, 0.005f, -0.5f, 2.3f};
    for (int j = 1; j <= 4; ++j) {
        c_.s.nest_shift[j] = shifts[j];
        c_.s.bnd_weight[j] = 1.0f;
    }
    wave_bnd_spectrum(c_.s, 2, 25.0f, spec_.data(), 50);
    for (int j = 1; j <= 4; ++j)
        for (int f = 1; f <= 3; ++f) {
            float line[52];
            for (int k = 1; k <= 5; ++k) line[k] = in(f, k);
            // The expected line comes from the same turning routine, hence the exact comparison.
            wave_turn_line(line, 1, 5, shifts[j]);
            for (int k = 1; k <= 5; ++k) {
                EXPECT_EQ(c_.s.col_spectrum(j, f, k), line[k]) << j << " " << f << " " << k;
                EXPECT_EQ(c_.s.prev_spectrum(j, f, k), line[k]);
            }
        }
    EXPECT_EQ(c_.s.col_spectrum(1, 2, 1), 0.0f);  // +1 empties the first bin
    // Still (2 / 4)^2 from the record's height, not a sum over the turned bins.
    EXPECT_EQ(c_.s.prev_energy[1], 0.25f);
    // other modes ignore the shifts
    wave_bnd_spectrum(c_.s, 0, 25.0f, spec_.data(), 50);
    EXPECT_EQ(c_.s.col_spectrum(1, 2, 1), in(2, 1));
}

TEST(BoundarySpectrumLarge, ThreadedFillMatchesTheLine) {
    solver_case c(2, 3000, 10, 12, 10.0f);
    std::vector<float> spec(50 * 50, 0.0f);
    for (int f = 1; f <= 10; ++f)
        for (int k = 1; k <= 12; ++k) spec[(f - 1) * 50 + (k - 1)] = 1.0f + f + 0.1f * k;
    c.s.hs_in = 1.0f;
    for (int j = 1; j <= 3000; ++j) {
        c.s.bnd_weight[j] = 1.0f;
        // Shifts run from about -1.5 to 1.5 bins, so the rows sampled below are turned down, left
        // alone (row 1500, near zero) and turned up.
        c.s.nest_shift[j] = 0.001f * j - 1.5f;
    }
    wave_bnd_spectrum(c.s, 2, 10.0f, spec.data(), 50);
    for (int j : {1, 777, 1500, 2999}) {
        float line[52];
        for (int k = 1; k <= 12; ++k) line[k] = spec[(7 - 1) * 50 + (k - 1)];
        wave_turn_line(line, 1, 12, c.s.nest_shift[j]);
        for (int k = 1; k <= 12; ++k) EXPECT_EQ(c.s.col_spectrum(j, 7, k), line[k]);
    }
}

TEST(SolverState, SizedFromTheGridAndShapedPerPass) {
    wave_solver_state s;
    // The larger grid side, 30, sizes the column arrays, so either side can serve as the column in
    // a turned pass.
    wave_solver_allocate(s, 30, 12, 20, 16, 7, 3);
    EXPECT_EQ(s.ncells_max, 30);
    EXPECT_EQ(s.col_spectrum.n1(), 30);
    EXPECT_EQ(s.col_spectrum.n2(), 20);
    EXPECT_EQ(s.kwav.n1(), 31);
    EXPECT_EQ(s.bref_spectra.n1(), 7);
    EXPECT_EQ(s.obs_spectra.n1(), 3);
    EXPECT_EQ(s.fields.march_height.n1(), 30);
    EXPECT_EQ(s.fields.rs_xx.n2(), 13);
    // every value starts at zero
    EXPECT_EQ(s.col_spectrum(30, 20, 50), 0.0f);
    EXPECT_EQ(s.fields.break_flag(30, 12), 0);
    // a turned pass
    wave_solver_shape(s, 12, 30);
    EXPECT_EQ(s.fields.march_height.n1(), 12);
    EXPECT_EQ(s.fields.march_height.n2(), 30);
    // Node arrays have one more entry than cells in each direction.
    EXPECT_EQ(s.node_depth.n1(), 13);
    EXPECT_EQ(s.node_depth.n2(), 31);
    // 31 exceeds the 30 cells allocated for a side, and shaping refuses it rather than growing the
    // arrays.
    EXPECT_THROW(wave_solver_shape(s, 31, 12), std::logic_error);
    EXPECT_THROW(wave_solver_allocate(s, 10, 10, 54, 10, 0, 0), std::logic_error);
}

}  // namespace
