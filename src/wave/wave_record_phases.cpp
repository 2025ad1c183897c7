/*
 * Prepares the solver's arrays for a wave pass, fills in results for passes that compute nothing,
 * and turns finished fields into output. Everything works in place on the one wave_model, so order
 * matters. A first pass's swell and sea are turned by a half turn and must survive the clearing
 * before the second pass, which combines with them. The write step runs after both passes but
 * holds back the final outputs until the last one.
 */
#include "wave/wave_record_phases.hpp"

#include <algorithm>
#include <utility>

#include "wave/field_prep.hpp"
#include "wave/kolf_out.hpp"
#include "wave/point_outputs.hpp"
#include "wave/setup_outputs.hpp"
#include "wave/text_outputs.hpp"
#include "wave/wave_model.hpp"

namespace qel {

void wave_pass_allocate(wave_model& wm) {
    wave_pass_data& p = wm.pass;
    // Sized by the longer side so the arrays still fit when quarter turns exchange ni and nj: a
    // 120 by 80 grid gives 122 marks and 121 boundary values, enough for indices counted from 1.
    const int nmax = std::max(wm.grid.ni, wm.grid.nj);
    p = wave_pass_data{};
    p.col_mark_a.assign(static_cast<std::size_t>(nmax + 2), 0);
    p.col_mark_b.assign(static_cast<std::size_t>(nmax + 2), 0);
    p.h_bnd.assign(static_cast<std::size_t>(nmax + 1), 0.0f);
    p.dir_bnd.assign(static_cast<std::size_t>(nmax + 1), 0.0f);
}

void wave_pass_clear(wave_model& wm) {
    wave_solver_state& sv = wm.solver;
    wave_pass_data& p = wm.pass;
    if (sv.cells_alloc == 0) return;
    std::fill(sv.col_min_depth.begin(), sv.col_min_depth.end(), 999.0f);
    p.first_struct_col = 10000;
    std::fill(p.mound_slope_flag.begin(), p.mound_slope_flag.end(), 0);
    wave_fields& f = sv.fields;
    for (auto* a : {&f.march_height, &f.wave_period, &f.wave_dir, &f.break_diss}) a->fill(0.0f);
    f.break_flag.fill(0);
    // On the second pass the swell and sea heights hold the first pass's turned results, so
    // clearing them here would lose that wave system.
    if (wm.state.npass != 2) {
        for (auto* a : {&sv.cell_u, &sv.cell_v, &sv.wind_u, &sv.wind_v, &f.swell_height, &f.sea_height})
            a->fill(0.0f);
    }
}
namespace {

// The solver's fields shaped for the grid of the pass as it stands.
bool shape_fields(wave_model& wm) {
    wave_solver_state& sv = wm.solver;
    if (sv.cells_alloc == 0) return false;
    // A quarter turn exchanges rows and columns, so the shape is compared on every call and
    // rebuilt only when it differs.
    if (sv.ncols_i != wm.grid.ni || sv.ncells_col != wm.grid.nj)
        wave_solver_shape(sv, wm.grid.ni, wm.grid.nj);
    return true;
}

}  // namespace

void wave_calm_fields(wave_model& wm) {
    if (!shape_fields(wm)) return;
    wave_fields& f = wm.solver.fields;
    f.march_height.fill(0.01f);
    f.wave_period.fill(1.0f);
    f.wave_dir.fill(0.0f);
    f.refl_height.fill(0.0f);
    f.refl_period.fill(1.0f);
    f.refl_dir.fill(0.0f);
    // no breaking and no forcing left over from an earlier record
    f.break_flag.fill(0);
    for (auto* a : {&f.break_diss, &f.rs_grad_x, &f.rs_grad_y, &f.march_setup}) a->fill(0.0f);
}

// Unlike the calm record, periods become 0 too, and the breaking and forcing fields keep their
// values.
void wave_zero_fields(wave_model& wm) {
    if (!shape_fields(wm)) return;
    wave_fields& f = wm.solver.fields;
    for (auto* a :
         {&f.march_height, &f.wave_period, &f.wave_dir, &f.refl_height, &f.refl_period, &f.refl_dir})
        a->fill(0.0f);
}
void wave_save_first_pass(wave_model& wm) {
    wave_fields& f = wm.solver.fields;
    const int ni = wm.grid.ni, nj = wm.grid.nj;
    // The swell and sea of the first pass, turned by a half turn: the second
    // pass, computed on the turned grid, combines with them cell by cell.
    for (auto* a : {&f.swell_height, &f.swell_period, &f.swell_dir, &f.sea_height, &f.sea_period, &f.sea_dir})
        for (int j = 1; j <= nj; ++j)
            for (int i = 1; i <= ni; ++i) {
                const int io = ni + 1 - i, jo = nj + 1 - j;
                // each pair once: cells before their opposite in storage order
                if (j < jo || (j == jo && i < io)) std::swap((*a)(i, j), (*a)(io, jo));
            }
}

// The turn is added in place, so a second call for the same pass would turn the directions again.
// With imod 3, a direction of 300 becomes 570.
void wave_adjust_directions(wave_model& wm) {
    wave_fields& f = wm.solver.fields;
    const int ni = wm.grid.ni, nj = wm.grid.nj, imod = wm.grid.imod;
    const bool parts = wm.opts.iwet == -1 || wm.opts.iwet == -3;
    // the computational frame turned back by imod quarter turns, no wrap
    const float turn = 90.0f * static_cast<float>(imod);
    for (int j = 1; j <= nj; ++j)
        for (int i = 1; i <= ni; ++i) {
            if (imod >= 1) {
                f.wave_dir(i, j) += turn;
                if (parts) {
                    f.swell_dir(i, j) += turn;
                    f.sea_dir(i, j) += turn;
                }
            }
            // The floor acts after the turn: with imod 1, -200 becomes -110 and is then raised to
            // -99.9.
            if (wm.opts.iview == 0)
                for (auto* a : {&f.wave_dir, &f.swell_dir, &f.sea_dir})
                    if ((*a)(i, j) < -99.9f) (*a)(i, j) = -99.9f;
        }
}

void wave_write_step(wave_model& wm) {
    ++wm.calls.write_step;
    if (shape_fields(wm)) {
        wave_write_nest_outputs(wm);
        wave_combine_fields(wm);
        wave_write_grid_points(wm);
        wave_uniform_columns(wm);
        wave_write_field_forcing(wm);
        wave_runup_step(wm);
        // nothing more is written after the first of two passes
        if (wm.state.npass != 1) {
            wave_adjust_directions(wm);
            wave_write_field_blocks(wm);
            wave_write_setup_blocks(wm);
            wave_write_point_outputs(wm);
        }
    }
    // The summary is stored even when no cells are allocated or the outputs were held back, so
    // passes has one entry per call.
    wave_pass_summary p;
    p.itms = wm.state.itms;
    p.npass = wm.state.npass;
    p.imod = wm.grid.imod;
    p.ni = wm.grid.ni;
    p.nj = wm.grid.nj;
    p.calm = wm.state.calm;
    p.hs0 = wm.spc.hs0;
    p.energy = spectrum_energy(wm.spc);
    p.wind_dir = wm.spc.wind_dir;
    wm.calls.passes.push_back(p);
}

void wave_write_kolf(wave_model& wm, int run_mode) {
    ++wm.calls.write_kolf;
    wave_kolf_write(wm, run_mode);
}

}  // namespace qel
