// The final fields of a pass, formed before its outputs: the forward height
// combined with the backward-reflected field or with the first pass of a
// two-pass record, block cells of the first column set dry, and the fields of
// the alongshore-uniform columns copied from their middle row.
#include "wave/field_prep.hpp"

#include <algorithm>
#include <cmath>
#include <cstddef>

#include "control/math_constants.hpp"
#include "wave/wave_model.hpp"

namespace qel {

void wave_combine_fields(wave_model& wm) {
    wave_fields& f = wm.solver.fields;
    const wave_options& o = wm.opts;
    const wave_pass_data& p = wm.pass;
    const int ni = wm.grid.ni, nj = wm.grid.nj;
    const bool bref = wm.state.bref_on == 1;
    const bool second = o.iview >= 1 && wm.state.npass == 2;

    // 1. H = sqrt(F^2 + B^2) with the backward-reflected sea (one pass),
    //    H = sqrt(F^2 + P^2) over the opposite cell of the first pass: two
    //    seas add their energies; directions summed as vectors of length H.
    for (int j = 1; j <= nj; ++j)
        for (int i = 1; i <= ni; ++i) {
            const float F = f.march_height(i, j);
            if (bref) {
                const float df = f.wave_dir(i, j) * deg2rad_f, B = f.refl_height(i, j);
                const float db = f.refl_dir(i, j) * deg2rad_f;
                f.wave_dir(i, j) =
                    std::atan2(F * std::sin(df) + B * std::sin(db), F * std::cos(df) + B * std::cos(db)) /
                    deg2rad_f;
            }
            if (o.iview == 0) {
                const float B = f.refl_height(i, j);
                f.wave_height(i, j) = std::sqrt(F * F + B * B);
            } else if (second) {
                const int io = ni + 1 - i, jo = nj + 1 - j;
                const float P = f.kept_height(io, jo), TP = f.kept_period(io, jo);
                const float dP = f.kept_dir(io, jo), df = f.wave_dir(i, j) * deg2rad_f;
                f.wave_height(i, j) = std::sqrt(F * F + P * P);
                f.wave_dir(i, j) = std::atan2(F * std::sin(df) + P * std::sin(dP + pi_f),
                                              F * std::cos(df) + P * std::cos(dP + pi_f)) /
                                   deg2rad_f;
                // T = (T_F F^2 + T_P P^2) / (F^2 + P^2)
                f.wave_period(i, j) =
                    (f.wave_period(i, j) * F * F + TP * P * P) / (F * F + 0.0000000001f + P * P);
            } else {
                f.wave_height(i, j) = F;
            }
        }

    // The breaking of a two-pass record is that of both passes: the first
    // pass keeps its breaking flag and dissipation, and the second joins them
    // over the opposite cells, as it does the heights (and as the set-up
    // joins the forcing of the two passes). Without it the second pass's
    // breaking alone would mark where the forcing of both acts.
    if (o.iview >= 1 && wm.state.npass == 1) {
        for (int j = 1; j <= nj; ++j)
            for (int i = 1; i <= ni; ++i) {
                f.kept_flag(i, j) = f.break_flag(i, j);
                f.kept_diss(i, j) = f.break_diss(i, j);
            }
    } else if (second) {
        for (int j = 1; j <= nj; ++j)
            for (int i = 1; i <= ni; ++i) {
                const int io = ni + 1 - i, jo = nj + 1 - j;
                f.break_flag(i, j) = std::max(f.break_flag(i, j), f.kept_flag(io, jo));
                f.break_diss(i, j) += f.kept_diss(io, jo);
            }
    }

    // 2. Block cells of the first column carry no waves.
    if (p.block_on == 1)
        for (const auto& [a, b] : p.block_ij)
            if (a == 1 && b >= 1 && b <= nj) f.wave_height(1, b) = 0.0f;
}

void wave_uniform_columns(wave_model& wm) {
    wave_fields& f = wm.solver.fields;
    const wave_options& o = wm.opts;
    const wave_pass_data& p = wm.pass;
    const int ni = wm.grid.ni, nj = wm.grid.nj;
    const bool bref = wm.state.bref_on == 1;
    // 3. Columns whose depth does not vary along j take the middle row's values.
    const bool uniform =
        o.icur < 1 && wm.spc.wind_dir == 0.0f && !bref && p.block_on == 0 && wm.structs.features.empty();
    if (!uniform) return;
    const int jm = nj / 2;
    if (jm < 1) return;
    for (int i = 1; i <= ni - 1; ++i) {
        if (p.col_mark_a[static_cast<std::size_t>(i)] == 1) break;
        for (int j = 1; j <= nj; ++j) {
            f.wave_height(i, j) = f.wave_height(i, jm);
            f.wave_period(i, j) = f.wave_period(i, jm);
            f.wave_dir(i, j) = f.wave_dir(i, jm);
            if (o.ibre == 1) f.break_flag(i, j) = f.break_flag(i, jm);
            if (o.ibre >= 2) f.break_diss(i, j) = f.break_diss(i, jm);
        }
        if (o.irs >= 1 && (i + 2 > ni || p.col_mark_b[static_cast<std::size_t>(i)] != 1))
            for (int j = 1; j <= nj; ++j) {
                f.rs_grad_x(i, j) = f.rs_grad_x(i, jm);
                f.rs_grad_y(i, j) = f.rs_grad_y(i, jm);
            }
    }
}

void wave_prepare_fields(wave_model& wm) {
    wave_combine_fields(wm);
    wave_uniform_columns(wm);
}

}  // namespace qel
