// Evaluators between the flow grid and the wave grid: renormalised weights
// over the sources that count, the extrapolation modes, entries left alone,
// and vector transfers.
#include "numerics/interp_grid_eval.hpp"

#include <gtest/gtest.h>

namespace qel {
namespace {

// Applies hand-written coefficient sets to tiny fields and checks the values that come out, in
// both directions. On the way to the wave grid, slot 0 of an entry is the number of sources, 0 for
// a tapered extrapolation, or -1 for a cell outside; on the way back the signs of an (i, j) pair
// make that choice. The helpers to_wave and to_flow prefill the output with a previous value, so a
// test can tell a computed result, the missing value and an untouched cell apart.
constexpr float missing = -999.0f;

// Flow field of 6 cells with values 10, 20, ... 60, all wet.
struct flow_side {
    vec1<float> value{10, 20, 30, 40, 50, 60};
    vec1<float> other{-1, -2, -3, -4, -5, -6};
    vec1<int> mask{1, 1, 1, 1, 1, 1};
};

// One wave cell (1 x 1 grid) whose entry is (code, sources, weights).
intp_coef one_entry(int width, int code, std::initializer_list<int> src, std::initializer_list<float> wt) {
    intp_coef s;
    s.allocate(width, 1);
    s.intp_idx(0, 1) = code;
    // Slot 0 of the indices holds the code, so sources and weights both count from 1 and stay
    // paired.
    int k = 1;
    for (int c : src) s.intp_idx(k++, 1) = c;
    k = 1;
    for (float w : wt) s.intp_wt(k++, 1) = w;
    return s;
}

// Returns previous itself when the evaluator leaves the cell alone, so callers pick a previous
// value that differs from the result they expect.
float to_wave(const flow_side& f, const intp_coef& s, float previous, int mode) {
    mat1<float> out(1, 1, previous);
    interp_scal_tel2cart(6, f.value, f.mask, 1, 1, s, out, missing, mode);
    return out(1, 1);
}

TEST(interp_scal_tel2cart, DrySourcesDropOutAndTheRestAreRenormalised) {
    flow_side f;
    const intp_coef s = one_entry(4, 4, {1, 2, 3, 4}, {0.25f, 0.25f, 0.25f, 0.25f});
    EXPECT_FLOAT_EQ(to_wave(f, s, 0.0f, 1), 25.0f);
    // Without cell 4 the wet sources give 0.25 * (10 + 20 + 30) = 15 with a weight sum of 0.75,
    // and 15 / 0.75 = 20.
    f.mask(4) = 0;
    EXPECT_FLOAT_EQ(to_wave(f, s, 0.0f, 1), 20.0f);
    f.mask(1) = f.mask(2) = f.mask(3) = 0;
    EXPECT_EQ(to_wave(f, s, 0.0f, 1), missing);
}

TEST(interp_scal_tel2cart, ExtrapolatedEntryFollowsTheMode) {
    const intp_coef s = one_entry(4, 0, {3}, {0.5f});
    struct mode_case {
        int mode;
        float wet, dry;  // result from a previous value of 8 with the source wet, dry
    };
    // The source is cell 3 with value 30 and taper 0.5. Mode 1 gives 0.5 * 30 = 15, mode 2 blends
    // in the previous value, 15 + 0.5 * 8 = 19, and mode 3 takes 30 without the taper. Modes 4 and
    // 7 keep 8 while the source is wet but still write missing when it is dry, whereas modes -1
    // and 0 leave the cell alone in both cases.
    for (const mode_case& c : {mode_case{-1, 8, 8}, mode_case{0, 8, 8}, mode_case{1, 15, missing},
                               mode_case{2, 19, missing}, mode_case{3, 30, missing}, mode_case{4, 8, missing},
                               mode_case{7, 8, missing}}) {
        flow_side f;
        EXPECT_FLOAT_EQ(to_wave(f, s, 8.0f, c.mode), c.wet) << "mode " << c.mode;
        f.mask(3) = 0;
        EXPECT_FLOAT_EQ(to_wave(f, s, 8.0f, c.mode), c.dry) << "mode " << c.mode << ", dry";
    }
}

TEST(interp_scal_tel2cart, OutsideEntryKeepsItsValueInEveryMode) {
    const flow_side f;
    // The entry carries a wet source and a weight on purpose: the code -1 alone must stop the
    // evaluator from using them.
    const intp_coef s = one_entry(4, -1, {5}, {0.9f});
    for (int mode = -1; mode <= 5; ++mode) EXPECT_EQ(to_wave(f, s, 8.0f, mode), 8.0f) << mode;
}

TEST(interp_scal_tel2cart, WideSetIsReadWithItsWidth) {
    const flow_side f;
    // a mesh set of width 8 over a 2 x 1 wave grid: a polygon of 5 cells, then a matching cell
    intp_coef s;
    s.allocate(8, 2);
    s.intp_idx(0, 1) = 5;
    // Five equal weights of 0.2 over 10 to 50 give 30. Five sources would not fit an entry of
    // width 4, and the second entry is found only if the stride is the set's own width.
    for (int k = 1; k <= 5; ++k) s.intp_idx(k, 1) = k, s.intp_wt(k, 1) = 0.2f;
    s.intp_idx(0, 2) = 1, s.intp_idx(1, 2) = 6, s.intp_wt(1, 2) = 1.0f;
    mat1<float> out(2, 1, 0.0f);
    interp_scal_tel2cart(6, f.value, f.mask, 2, 1, s, out, missing, 1);
    EXPECT_FLOAT_EQ(out(1, 1), 30.0f);
    EXPECT_FLOAT_EQ(out(2, 1), 60.0f);
}

TEST(interp_vec_tel2cart, BothComponentsShareWeightsAndMissing) {
    flow_side f;
    const intp_coef s = one_entry(4, 3, {1, 2, 3}, {0.5f, 0.25f, 0.25f});
    mat1<float> u(1, 1, 0.0f), v(1, 1, 0.0f);
    interp_vec_tel2cart(6, f.value, f.other, f.mask, 1, 1, s, u, v, missing, 1);
    // 0.5 * 10 + 0.25 * 20 + 0.25 * 30 = 17.5; the second field is minus a tenth of the first,
    // hence -1.75.
    EXPECT_FLOAT_EQ(u(1, 1), 17.5f);
    EXPECT_FLOAT_EQ(v(1, 1), -1.75f);
    f.mask(1) = f.mask(2) = f.mask(3) = 0;
    interp_vec_tel2cart(6, f.value, f.other, f.mask, 1, 1, s, u, v, missing, 1);
    EXPECT_EQ(u(1, 1), missing);
    EXPECT_EQ(v(1, 1), missing);
}

// Wave field of 3 x 2 cells: value(i, j) = 10 i + j.
struct wave_side {
    mat1<float> value{3, 2}, other{3, 2};
    // The third number is the fill value, so all 3 x 2 cells start as active.
    mat1<int> mask{3, 2, 1};
    wave_side() {
        for (int j = 1; j <= 2; ++j)
            for (int i = 1; i <= 3; ++i) value(i, j) = 10.0f * i + j, other(i, j) = -value(i, j);
    }
};

// The weights are given in corner order (i, j), (i+1, j), (i+1, j+1), (i, j+1). For a negative
// pair the first one is the taper.
float to_flow(const wave_side& w, int i, int j, std::initializer_list<float> wt, float previous, int mode) {
    intp_coef_ij s;
    s.allocate(1);
    s.intp_ij(1, 1) = i;
    s.intp_ij(2, 1) = j;
    int k = 1;
    for (float v : wt) s.intp_wt(k++, 1) = v;
    vec1<float> out(1, previous);
    interp_scal_cart2tel(3, 2, w.value, w.mask, s, 1, 1, out, missing, mode);
    return out(1);
}

TEST(interp_scal_cart2tel, BilinearCornersAndMaskedCorners) {
    wave_side w;
    // corners (1,1) (2,1) (2,2) (1,2) = 11 21 22 12
    EXPECT_FLOAT_EQ(to_flow(w, 1, 1, {0.25f, 0.25f, 0.25f, 0.25f}, 0.0f, 1), 16.5f);
    // The remaining corners are renormalised by their weight sum of 0.75, which amounts to their
    // plain mean, 44 / 3.
    w.mask(2, 2) = 0;
    EXPECT_FLOAT_EQ(to_flow(w, 1, 1, {0.25f, 0.25f, 0.25f, 0.25f}, 0.0f, 1), (11.0f + 21.0f + 12.0f) / 3);
}

TEST(interp_scal_cart2tel, LastCellReadsItsClampedCornersWithZeroWeight) {
    wave_side w;
    // Cell (3, 2) is the last in both directions, so its corners at i+1 and j+1 would lie off the
    // grid; the value must come from the cell itself.
    EXPECT_FLOAT_EQ(to_flow(w, 3, 2, {1, 0, 0, 0}, 0.0f, 1), 32.0f);
    w.mask(3, 2) = 0;
    EXPECT_EQ(to_flow(w, 3, 2, {1, 0, 0, 0}, 0.0f, 1), missing);
    // a single-cell entry is missing when its cell is masked, whatever the neighbours
    w.mask(3, 2) = 1;
    w.mask(1, 1) = 0;
    EXPECT_EQ(to_flow(w, 1, 1, {1, 0, 0, 0}, 0.0f, 1), missing);
}

TEST(interp_scal_cart2tel, ExtrapolatedFromAnEdgeCellFollowsTheMode) {
    wave_side w;
    // entry (-3, -1): wave cell (3, 1) = 31, taper 0.5
    EXPECT_FLOAT_EQ(to_flow(w, -3, -1, {0.5f, 0, 0, 0}, 7.0f, 0), 7.0f);
    EXPECT_FLOAT_EQ(to_flow(w, -3, -1, {0.5f, 0, 0, 0}, 7.0f, 1), 15.5f);
    // Mode 2 adds the faded previous value: 0.5 * 31 + 0.5 * 7 = 19.
    EXPECT_FLOAT_EQ(to_flow(w, -3, -1, {0.5f, 0, 0, 0}, 7.0f, 2), 19.0f);
    EXPECT_FLOAT_EQ(to_flow(w, -3, -1, {0.5f, 0, 0, 0}, 7.0f, 3), 31.0f);
    EXPECT_FLOAT_EQ(to_flow(w, -3, -1, {0.5f, 0, 0, 0}, 7.0f, 4), 7.0f);
    w.mask(3, 1) = 0;
    EXPECT_EQ(to_flow(w, -3, -1, {0.5f, 0, 0, 0}, 7.0f, 2), missing);
    // Mode 0 never touches an extrapolated cell, so a masked source does not turn it into missing.
    EXPECT_EQ(to_flow(w, -3, -1, {0.5f, 0, 0, 0}, 7.0f, 0), 7.0f);
}

TEST(interp_scal_cart2tel, EmptyAndMixedSignEntriesAreLeftAlone) {
    const wave_side w;
    EXPECT_EQ(to_flow(w, 0, 0, {1, 0, 0, 0}, 7.0f, 3), 7.0f);
    // A pair counts as a box when both indices are positive and as an edge cell when both are
    // negative; one of each is neither.
    EXPECT_EQ(to_flow(w, 2, -1, {1, 0, 0, 0}, 7.0f, 3), 7.0f);
}

TEST(interp_vec_cart2tel, BothComponentsMissingTogether) {
    wave_side w;
    intp_coef_ij s;
    s.allocate(2);
    s.intp_ij(1, 1) = 2, s.intp_ij(2, 1) = 1;
    s.intp_wt(1, 1) = 0.5f, s.intp_wt(2, 1) = 0.5f;
    s.intp_ij(1, 2) = 1, s.intp_ij(2, 2) = 2, s.intp_wt(1, 2) = 1.0f;
    // Masks the single source of flow cell 2. Flow cell 1 draws on (2, 1) and (3, 1), so it keeps
    // (21 + 31) / 2 = 26.
    w.mask(1, 2) = 0;
    vec1<float> u(2, 0.0f), v(2, 0.0f);
    interp_vec_cart2tel(3, 2, w.value, w.other, w.mask, s, 2, 2, u, v, missing, 1);
    EXPECT_FLOAT_EQ(u(1), 26.0f);
    EXPECT_FLOAT_EQ(v(1), -26.0f);
    EXPECT_EQ(u(2), missing);
    EXPECT_EQ(v(2), missing);
}

}  // namespace
}  // namespace qel
