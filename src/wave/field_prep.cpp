// The final fields of a pass, formed before its outputs: the forward height
// combined with the backward-reflected field or with the first pass of a
// two-pass record, block cells of the first column set dry, and the fields of
// the alongshore-uniform columns copied from their middle row.
#include "wave/field_prep.hpp"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <string>

#include "control/math_constants.hpp"
#include "wave/wave_console.hpp"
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

namespace {

// Values of one field that the rows of a column share: every cell within tol
// of the column's first, which the middle row's march then stands for.
bool column_uniform(const wave_array<float>& a, int i, int nj, float tol) {
    if (a.empty() || i > a.n1() || nj > a.n2()) return true;  // a field the pass does not have
    const float v1 = a(i, 1);
    for (int j = 2; j <= nj; ++j)
        if (!(std::fabs(a(i, j) - v1) <= tol)) return false;
    return true;
}

// Tolerances of a field "the same in every row": a current of 1 mm/s or a
// wind of 1 cm/s changes the waves by a few parts in 10^4 at most, far less
// than the lateral edges change the rows next to them; coefficients to a
// millionth of their size, boundary weights and shifts to 1e-5.
constexpr float current_tol = 0.001f;    // m/s
constexpr float wind_tol = 0.01f;        // m/s
constexpr float coef_tol_rel = 1.0e-6f;  // of the coefficient's size
constexpr float bnd_tol = 1.0e-5f;       // relative energy, direction bins

float coef_tol(const wave_array<float>& a, int i) {
    if (a.empty() || i > a.n1()) return 0.0f;
    return coef_tol_rel * std::fmax(std::fabs(a(i, 1)), 1.0e-3f);
}

}  // namespace

wave_row_variation wave_first_varying_column(const wave_model& wm) {
    const wave_solver_state& s = wm.solver;
    const wave_pass_data& p = wm.pass;
    const int ni = wm.grid.ni, nj = wm.grid.nj;
    // What changes every row of the pass.
    if (wm.state.bref_on == 1) return {1, "backward reflection is on", true};
    if (p.block_on == 1) return {1, "block cells are given", true};
    if (!wm.structs.features.empty()) return {1, "the structure file gives feature cells", true};
    if (wm.spc.wind_dir != 0.0f) return {1, "the wind direction is not along i", true};
    for (int j = 2; j <= nj; ++j) {
        const auto jj = static_cast<std::size_t>(j);
        if (jj >= wm.spc.bnd_weight.size()) break;
        if (!(std::fabs(wm.spc.bnd_weight[jj] - wm.spc.bnd_weight[1]) <= bnd_tol) ||
            !(std::fabs(wm.spc.bnd_dir_shift[jj] - wm.spc.bnd_dir_shift[1]) <= bnd_tol))
            return {1, "the boundary spectra vary along j", true};
    }
    // The first column whose own inputs vary along j (its bed and levels
    // are the column marks' part).
    const bool mud = wm.fields.mud_on && wm.opts.imud <= 0 && !s.mud_field.empty();
    const bool wind = s.wind_field_on > 0 && !s.wind_u.empty();
    int fref_col = ni + 1;
    if (s.fref_on == 1)
        for (const wave_fref_entry& e : s.fref_cells.list) fref_col = std::min(fref_col, e.i);
    for (int i = 1; i <= ni; ++i) {
        if (i >= fref_col) return {i, "forward reflection acts"};
        if (!column_uniform(s.cell_u, i, nj, current_tol) || !column_uniform(s.cell_v, i, nj, current_tol))
            return {i, "the currents vary along j"};
        if (wind &&
            (!column_uniform(s.wind_u, i, nj, wind_tol) || !column_uniform(s.wind_v, i, nj, wind_tol)))
            return {i, "the wind varies along j"};
        if (!column_uniform(s.fric_field, i, nj, coef_tol(s.fric_field, i)))
            return {i, "the bottom friction varies along j"};
        if (mud && !column_uniform(s.mud_field, i, nj, coef_tol(s.mud_field, i)))
            return {i, "the mud varies along j"};
    }
    return {ni + 1, ""};
}

void wave_uniform_columns(wave_model& wm) {
    wave_fields& f = wm.solver.fields;
    const wave_options& o = wm.opts;
    const wave_pass_data& p = wm.pass;
    const int ni = wm.grid.ni, nj = wm.grid.nj;
    // 3. Columns whose rows are marched with the same bed, levels, currents,
    //    wind, friction, mud, boundary spectrum, structures and reflection
    //    take the middle row's values, which the lateral edges would
    //    otherwise disturb. Column i holds the same values in every row when
    //    the columns 1 .. i + 1 do (its solve reads the corners of i + 1);
    //    its wave forcing also reads column i + 2.
    const int jm = nj / 2;
    if (jm < 1 || ni < 1) return;
    const wave_row_variation v = wave_first_varying_column(wm);
    int bed = ni;  // the first column marked by its bed (or a structure)
    for (int i = 1; i <= ni - 1; ++i)
        if (p.col_mark_a[static_cast<std::size_t>(i)] == 1) {
            bed = i;
            break;
        }
    // copied: columns 1 .. last
    const int last = std::min(bed - 1, v.col - 2);
    for (int i = 1; i <= last; ++i) {
        for (int j = 1; j <= nj; ++j) {
            f.wave_height(i, j) = f.wave_height(i, jm);
            f.wave_period(i, j) = f.wave_period(i, jm);
            f.wave_dir(i, j) = f.wave_dir(i, jm);
            if (o.ibre == 1) f.break_flag(i, j) = f.break_flag(i, jm);
            if (o.ibre >= 2) f.break_diss(i, j) = f.break_diss(i, jm);
        }
        if (o.irs >= 1 && (i + 2 > ni || (p.col_mark_b[static_cast<std::size_t>(i)] != 1 && i + 2 < v.col)))
            for (int j = 1; j <= nj; ++j) {
                f.rs_grad_x(i, j) = f.rs_grad_x(i, jm);
                f.rs_grad_y(i, j) = f.rs_grad_y(i, jm);
            }
    }
    // Which one ran, in the log.
    const bool by_bed = bed - 1 <= v.col - 2;
    const bool stopped =
        by_bed ? bed <= ni - 1 && p.col_mark_a[static_cast<std::size_t>(bed)] == 1 : v.col <= ni;
    std::string why;
    if (stopped && by_bed) {
        why = std::string(bed + 1 >= p.first_struct_col ? "a structure lies ahead"
                                                        : "the depth varies along j") +
              " from column " + std::to_string(bed);
    } else if (stopped) {
        why = v.what + (v.every_column ? std::string() : " from column " + std::to_string(v.col));
    }
    std::string line;
    if (last < 1) {
        line = "Wave rows: every row marched" + (stopped ? " (" + why + ")" : std::string());
    } else {
        line = "Wave rows: columns 1 to " + std::to_string(last) + " uniform along j, row " +
               std::to_string(jm) + " copied to every row";
        if (stopped) line += "; every row marched from column " + std::to_string(last + 1) + " (" + why + ")";
    }
    wave_print_logged({line});
}

void wave_prepare_fields(wave_model& wm) {
    wave_combine_fields(wm);
    wave_uniform_columns(wm);
}

}  // namespace qel
