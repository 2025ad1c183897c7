// The final fields of a pass: combination of the forward field with the
// backward-reflected field or the first pass, block cells of column 1, and
// the copy over alongshore-uniform columns.
#include "wave/field_prep.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>

#include "record_pass_fixture.hpp"

namespace qel::wavetest {
namespace {

class field_prep_test : public record_pass_fixture {
protected:
    void SetUp() override {
        record_pass_fixture::SetUp();
        make_grid(4, 3, [](int I, int) { return 10.0f - static_cast<float>(I); });
        wm_.spc.wind_dir = 1.0f;  // no uniform-column copy unless a test asks for it
        wave_fields& f = wm_.solver.fields;
        for (int j = 1; j <= 3; ++j)
            for (int i = 1; i <= 4; ++i) {
                f.march_height(i, j) = 0.1f * static_cast<float>(i) + 0.01f * static_cast<float>(j);
                f.wave_period(i, j) = 8.0f;
                f.wave_dir(i, j) = 10.0f;
            }
    }
    wave_fields& f() { return wm_.solver.fields; }
};

TEST_F(field_prep_test, one_pass_without_reflection_keeps_the_forward_field) {
    wm_.opts.iview = 0;
    wm_.state.bref_on = 0;
    wave_prepare_fields(wm_);
    for (int j = 1; j <= 3; ++j)
        for (int i = 1; i <= 4; ++i) {
            EXPECT_EQ(f().wave_height(i, j), f().march_height(i, j));
            EXPECT_EQ(f().wave_dir(i, j), 10.0f);
        }
}

TEST_F(field_prep_test, backward_reflection_adds_energies_and_sums_directions_as_vectors) {
    wm_.opts.iview = 0;
    wm_.state.bref_on = 1;
    f().march_height(2, 2) = 1.0f;
    f().wave_dir(2, 2) = 0.0f;
    f().refl_height(2, 2) = 1.0f;
    f().refl_dir(2, 2) = 90.0f;
    wave_prepare_fields(wm_);
    EXPECT_FLOAT_EQ(f().wave_height(2, 2), std::sqrt(2.0f));
    EXPECT_NEAR(f().wave_dir(2, 2), 45.0f, 1e-4);
}

TEST_F(field_prep_test, second_pass_combines_with_the_opposite_cell_of_the_first) {
    wm_.opts.iview = 1;
    wm_.state.npass = 2;
    // first pass at its cell (1, 1) = second pass cell (4, 3): 4 m travelling along +i
    f().kept_height(1, 1) = 4.0f;
    f().kept_period(1, 1) = 12.0f;
    f().kept_dir(1, 1) = 0.0f;
    f().march_height(4, 3) = 3.0f;
    f().wave_period(4, 3) = 6.0f;
    f().wave_dir(4, 3) = 180.0f;
    // both passes without waves
    f().march_height(2, 2) = 0.0f;
    f().kept_height(3, 2) = 0.0f;
    f().kept_period(3, 2) = 9.0f;
    wave_prepare_fields(wm_);
    EXPECT_FLOAT_EQ(f().wave_height(4, 3), 5.0f);
    EXPECT_NEAR(f().wave_period(4, 3), (6.0f * 9.0f + 12.0f * 16.0f) / 25.0f, 1e-4);
    // the first pass turned by a half turn runs along -i of the second, as the second's own waves
    EXPECT_NEAR(std::fabs(f().wave_dir(4, 3)), 180.0f, 1e-3);
    EXPECT_EQ(f().wave_height(2, 2), 0.0f);
    EXPECT_EQ(f().wave_period(2, 2), 0.0f);
    EXPECT_EQ(f().wave_dir(2, 2), 0.0f);
}

TEST_F(field_prep_test, first_of_two_passes_keeps_the_forward_height) {
    wm_.opts.iview = 1;
    wm_.state.npass = 1;
    f().refl_height.fill(5.0f);
    wave_prepare_fields(wm_);
    EXPECT_EQ(f().wave_height(3, 2), f().march_height(3, 2));
}

TEST_F(field_prep_test, only_block_cells_of_the_first_column_lose_their_height) {
    make_grid(4, 8, [](int I, int) { return 10.0f - static_cast<float>(I); });
    f().march_height.fill(1.0f);
    wm_.pass.block_on = 1;
    wm_.pass.block_ij = {{3, 7}, {1, 7}};
    wave_prepare_fields(wm_);
    EXPECT_EQ(f().wave_height(1, 7), 0.0f);
    EXPECT_EQ(f().wave_height(3, 7), 1.0f);
    EXPECT_EQ(f().wave_height(1, 6), 1.0f);
}

TEST_F(field_prep_test, uniform_columns_take_their_middle_row_up_to_the_first_marked_column) {
    wm_.spc.wind_dir = 0.0f;
    wm_.opts.ibre = 1;
    wm_.opts.irs = 1;
    wm_.pass.col_mark_a[3] = 1;
    wm_.pass.col_mark_b[1] = 1;  // column 1's forcing stays as it is
    for (int j = 1; j <= 3; ++j) {
        f().break_flag(2, j) = j == 1 ? 1 : 0;
        f().rs_grad_x(1, j) = static_cast<float>(j);
        f().rs_grad_x(2, j) = static_cast<float>(j);
    }
    wave_prepare_fields(wm_);
    for (int j = 1; j <= 3; ++j) {
        EXPECT_EQ(f().wave_height(1, j), f().march_height(1, 1)) << j;
        EXPECT_EQ(f().wave_height(2, j), f().march_height(2, 1)) << j;
        EXPECT_EQ(f().wave_height(3, j), f().march_height(3, j)) << j;
        EXPECT_EQ(f().break_flag(2, j), 1) << j;
        EXPECT_EQ(f().rs_grad_x(1, j), static_cast<float>(j)) << j;
        EXPECT_EQ(f().rs_grad_x(2, j), 1.0f) << j;
    }
}

// Every row is marched with its own inputs, and keeps what the march gave
// it where they differ: the middle row stands for the others only in the
// columns 1 .. i whose rows see the same current, wind, friction and mud up
// to column i + 1 (the solve of column i reads the corners of i + 1), and
// nowhere when the boundary spectra differ from row to row. The log names
// what stopped the copy.
TEST_F(field_prep_test, rows_marched_with_inputs_that_vary_along_j_keep_their_values) {
    struct row {
        const char* what;
        std::function<void(wave_model&)> set;
        int copied;        // columns 1 .. copied take the middle row's values
        const char* line;  // the log's line
    };
    const row rows[] = {
        {"nothing varies", [](wave_model&) {}, 3,
         "Wave rows: columns 1 to 3 uniform along j, row 1 copied to every row"},
        {"a current of 0.1 mm/s", [](wave_model& m) { m.solver.cell_u(2, 2) = 1.0e-4f; }, 3,
         "Wave rows: columns 1 to 3 uniform along j, row 1 copied to every row"},
        {"the current in column 3", [](wave_model& m) { m.solver.cell_v(3, 2) = 0.2f; }, 1,
         "Wave rows: columns 1 to 1 uniform along j, row 1 copied to every row; every row marched from "
         "column 2 (the currents vary along j from column 3)"},
        {"the current in column 1", [](wave_model& m) { m.solver.cell_u(1, 3) = -0.5f; }, 0,
         "Wave rows: every row marched (the currents vary along j from column 1)"},
        {"the friction in column 2", [](wave_model& m) { m.solver.fric_field(2, 1) = 0.05f; }, 0,
         "Wave rows: every row marched (the bottom friction varies along j from column 2)"},
        {"the wind field in column 4",
         [](wave_model& m) {
             m.solver.wind_field_on = 1;
             m.solver.wind_u(4, 2) = 8.0f;
         },
         2,
         "Wave rows: columns 1 to 2 uniform along j, row 1 copied to every row; every row marched from "
         "column 3 (the wind varies along j from column 4)"},
        {"the mud in column 3",
         [](wave_model& m) {
             m.fields.mud_on = true;
             m.opts.imud = 0;
             m.solver.mud_field(3, 1) = 0.3f;
         },
         1,
         "Wave rows: columns 1 to 1 uniform along j, row 1 copied to every row; every row marched from "
         "column 2 (the mud varies along j from column 3)"},
        {"the boundary spectra",
         [](wave_model& m) {
             spectrum_allocate(m.spc);
             m.spc.bnd_weight[3] = 1.5f;
         },
         0, "Wave rows: every row marched (the boundary spectra vary along j)"},
        {"the depth from column 2 on", [](wave_model& m) { m.pass.col_mark_a[2] = m.pass.col_mark_a[3] = 1; },
         1,
         "Wave rows: columns 1 to 1 uniform along j, row 1 copied to every row; every row marched from "
         "column 2 (the depth varies along j from column 2)"},
    };
    for (const row& r : rows) {
        wave_solver_state& s = wm_.solver;
        for (auto* a : {&s.cell_u, &s.cell_v, &s.wind_u, &s.wind_v, &s.mud_field}) a->fill(0.0f);
        s.fric_field.fill(0.001f);
        s.wind_field_on = 0;
        wm_.fields.mud_on = false;
        wm_.opts.imud = 1;
        std::fill(wm_.spc.bnd_weight.begin(), wm_.spc.bnd_weight.end(), 1.0f);
        std::fill(wm_.pass.col_mark_a.begin(), wm_.pass.col_mark_a.end(), 0);
        wm_.spc.wind_dir = 0.0f;
        r.set(wm_);
        const auto out = console([&] { wave_prepare_fields(wm_); });
        EXPECT_NE(std::find(out.begin(), out.end(), r.line), out.end()) << r.what;
        for (int j = 1; j <= 3; ++j)
            for (int i = 1; i <= 4; ++i)
                EXPECT_EQ(f().wave_height(i, j), f().march_height(i, i <= r.copied ? 1 : j))
                    << r.what << ": cell (" << i << ", " << j << ")";
    }
}

TEST_F(field_prep_test, a_first_column_already_marked_copies_nothing) {
    wm_.spc.wind_dir = 0.0f;
    wm_.pass.col_mark_a[1] = 1;
    wave_prepare_fields(wm_);
    for (int j = 1; j <= 3; ++j)
        for (int i = 1; i <= 4; ++i) EXPECT_EQ(f().wave_height(i, j), f().march_height(i, j));
}

}  // namespace
}  // namespace qel::wavetest
