#include "sediment/sed_step.hpp"

#include <omp.h>

#include <algorithm>
#include <cmath>
#include <iostream>
#include <limits>
#include <string>
#include <vector>

#include "control/fixed_format.hpp"
#include "control/gravity.hpp"
#include "control/messages.hpp"
#include "control/team_region.hpp"
#include "control/team_size.hpp"
#include "flow/conv_functions.hpp"
#include "flow/debug_checks.hpp"
#include "flow/offset_correction.hpp"
#include "flow/water_balance.hpp"
#include "numerics/der_eval.hpp"
#include "numerics/interp_face.hpp"
#include "numerics/team_sums.hpp"
#include "sediment/adaptation.hpp"
#include "sediment/avalanche.hpp"
#include "sediment/bed_change.hpp"
#include "sediment/bed_composition.hpp"
#include "sediment/bed_layers.hpp"
#include "sediment/bed_slope.hpp"
#include "sediment/bed_supply.hpp"
#include "sediment/bnd_open_faces.hpp"
#include "sediment/capacity_formulas.hpp"
#include "sediment/capacity_lundvarl.hpp"
#include "sediment/capacity_sequence.hpp"
#include "sediment/const_waves.hpp"
#include "sediment/drying_deposit.hpp"
#include "sediment/hiding.hpp"
#include "sediment/mixing_layer.hpp"
#include "sediment/sed_balance_log.hpp"
#include "sediment/sed_boundary_inflow.hpp"
#include "sediment/sed_cell_dump.hpp"
#include "sediment/sed_conc_eq.hpp"
#include "sediment/sed_stats.hpp"
#include "sediment/sed_wave_transport.hpp"
#include "sediment/total_load_corr.hpp"
#include "sediment/vertical_mixing.hpp"
#include "structures/struct_transport.hpp"
#include "transport/field_solve.hpp"

namespace qel {

namespace {

enum : int { scheme_hlpa = 5, scheme_gamma = 6, scheme_hoab = 9 };

void size_scratch(const grid_geom& g, int nsed, sed_state& ss) {
    const int nt = g.ncells_total;
    solver_work_size(ss.step_phi, nt);
    solver_work_size(ss.step_gx, nt);
    solver_work_size(ss.step_gy, nt);
    const std::size_t ns = static_cast<std::size_t>(nsed);
    if (ss.ilu.size() != ns) ss.ilu.assign(ns, {});
    // The class systems are factored in the two-part order: below the
    // size worth a team, a solve takes two threads of the step's team (its
    // operations, and so its result, the same on one).
    for (ilu_kept& k : ss.ilu) k.two_part = true;
    if (ss.class_scale.size() != ns) ss.class_scale.assign(ns, 0.0f);
    if (ss.class_low.size() != ns) ss.class_low.assign(ns, {});
    // a step starts from the stored concentrations alone
    for (field_low& l : ss.class_low) l.fill_zero();
    if (ss.sys.size() != ns) ss.sys.assign(ns, {});
    if (ss.clip_bed.size1() != static_cast<std::size_t>(nt) || ss.clip_bed.size2() != ns)
        ss.clip_bed.resize(static_cast<std::size_t>(nt), ns, 0.0f);
    solver_work_size(ss.clip_entry, nt);
    for (sed_state::class_system& c : ss.sys) {
        const std::size_t nf = static_cast<std::size_t>(g.nmaxfaces), ntt = static_cast<std::size_t>(nt);
        if (c.acoef.size1() != nf || c.acoef.size2() != ntt) c.acoef.resize(nf, ntt, 0.0f);
        solver_work_size(c.su, nt);
        solver_work_size(c.sp, nt);
    }
}

// d[0..n-1] = c[0..n-1]: a plain copy, shared by a team only on grids
// large enough for a copy to pay for it.
void copy_floats(const float* c, int n, float* d) {
    each_cell(0, n - 1, work_kind::copy_values, [&](int i) { d[i] = c[i]; });
}

// v(i) = a(i, k), i = 1..n.
void column_to(const mat1<float>& a, int k, int n, vec1<float>& v) {
    copy_floats(&a(1, k), n, v.data());
}

// a(i, k) = v(i), i = 1..n.
void column_from(const vec1<float>& v, int n, int k, mat1<float>& a) {
    copy_floats(v.data(), n, &a(1, k));
}

// Deferred correction of class ks on the iterate phi with its gradients.
void deferred(sed_step_env& e, const vec1<float>& phi, const vec1<float>& gx, const vec1<float>& gy) {
    const grid_geom& g = e.g;
    const int s = e.ctrl.advection_scheme;
    const nvd_fn w = nvd_for_scheme(s);
    vec1<float>& su = e.fs.su;
    if (g.ncells_regular >= g.ncells) {
        if (s == scheme_hlpa)
            defcorhlpa(g, e.fs, e.defcor, phi, su);
        else if (s >= scheme_gamma && s <= scheme_hoab)
            defcorgamma(g, e.interp, e.fs, e.defcor, w, phi, su);
        return;
    }
    if (s == scheme_hlpa)
        defcorhlpagrad(g, e.fs, e.defcor, phi, gx, gy, su);
    else if (s >= scheme_gamma && s <= scheme_hoab)
        defcorgammagrad(g, e.interp, e.fs, e.defcor, w, phi, gx, gy, su);
    else if (e.ctrl.skewcor)
        defcorparagrad(g, e.fs, e.defcor, gx, gy, su);
}

// A deferred correction is added for the grid and scheme (it reads the
// flow's acoef).
bool deferred_runs(const grid_geom& g, const flow_ctrl& ctrl) {
    const int s = ctrl.advection_scheme;
    const bool limited = s == scheme_hlpa || (s >= scheme_gamma && s <= scheme_hoab);
    return limited || (g.ncells_regular < g.ncells && ctrl.skewcor);
}

// Open boundaries of class ks on its assembled system: at an inflow face
// the ghost holds p1 CtstarP of the ghost and its coupling moves into the
// sources; otherwise the ghost copies the cell (zero gradient). Cells that
// are dry are left alone.
void open_boundaries(sed_step_env& e, int ks, sed_state& ss, vec1<float>& phi) {
    const grid_geom& g = e.g;
    flow_state& fs = e.fs;
    mat1<float>& p1 = ss.pbk.front();
    for (int b = 1; b <= e.bnd.nbndstr; ++b) {
        const bnd_ghost& r = e.bnd.bndstr(b);
        for (int j = 1; j <= r.nbcells; ++j) {
            const int c = r.bcells(j), k = r.bfaces(j);
            if (c < 1 || c > g.ncells || k < 1 || k > g.ncface(c) || fs.iwet(c) == 0) continue;
            const int gh = g.cell2cell(k, c);
            const float a = fs.acoef(k, c);
            if (fs.flux(k, c) < 0.0f) {
                ss.Ctk(gh, ks) = p1(c, ks) * ss.CtstarP(gh, ks);
                fs.sp(c) -= a;
                fs.su(c) += a * ss.Ctk(gh, ks);
            } else {
                ss.Ctk(gh, ks) = ss.Ctk(c, ks);
                p1(gh, ks) = p1(c, ks);
            }
            phi(gh) = ss.Ctk(gh, ks);
            fs.acoef(k, c) = 0.0f;
        }
    }
}

// C := min(max(C, 0), cap_max) over the active cells, a value that is not a
// number becoming 0, into phi and column ks of Ctk; rsc := min(rsc, residual),
// rsc taken as 0 for the first class of an iteration; the low part lo of C
// (may be null) is 0 where C was bounded. Returns the cells that were not a
// number, the first of them and the largest bounded C.
struct nan_count {
    int cells = 0;
    int first = 0;
    float cmax = 0.0f;
};
nan_count bound_class(int n, float cap_max, const vec1<float>& res, bool first_class, vec1<float>& phi,
                      vec1<float>& rsc, mat1<float>& ctk, int ks, float* lo) {
    const nan_count none{0, n + 1, 0.0f};
    nan_count bad = reduce_cells(
        1, n, work_kind::solver_rows, none,
        [&](nan_count& a, int i) {
            float c = phi(i);
            if (std::isnan(c)) {
                c = 0.0f;
                ++a.cells;
                a.first = a.first < i ? a.first : i;
            }
            const float b = c < 0.0f ? 0.0f : (c > cap_max ? cap_max : c);
            if (lo != nullptr && !(b == phi(i))) lo[i - 1] = 0.0f;
            c = b;
            phi(i) = c;
            ctk(i, ks) = c;
            a.cmax = c > a.cmax ? c : a.cmax;
            const float r = first_class ? 0.0f : rsc(i);
            rsc(i) = res(i) < r ? res(i) : r;
        },
        [](nan_count& all, const nan_count& a) {
            add_into(all.cells, a.cells);
            min_into(all.first, a.first);
            max_into(all.cmax, a.cmax);
        });
    if (bad.cells == 0) bad.first = 0;
    return bad;
}

// The load the bounds 0 <= C <= cap_max give class ks in the wet cells of
// its solve (kg), before they act on the solved C (phi) that the solve
// started from C0 (ss.clip_entry): in the water A c1 h/beta (b - C), as
// the time term holds the water's load (c1 = 1 with two levels), and in
// the bed's exchange A alpha ws dt (b - C), as the bed change takes the
// bounded b; and, in every wet cell, the relaxation term of the solve as a
// source of its own: the solved equation
//   ap/r C = sum_k a_k C_k + su + (1 - r)/r ap C0
// is the cell's conservative one, ap C = sum_k a_k C_k + su, plus
// (1 - r)/r ap (C0 - C), which vanishes only where the iteration comes to
// rest: not where the bounds move every iterate (the undershoots of a
// deferred correction), nor where the iteration stops before a graded bed's
// sorting has settled. That source, times dt, is made with the bounds.
// The cell's bed gives back what they made, or takes what they removed:
// clip_bed(i, ks), the amount the bed change of the iteration takes off
// (bed_terms); none where a tide gate or weir holds the bed, whose change
// is 0 whatever it is given. A bed gives no more than it holds of the class
// (class_held, bed_supply.hpp); before the morphology the fixed bed takes
// every exchange. Returns what the beds could not give back (kg).
double bounds_to_bed(const sed_step_env& e, const sed_params& sp, int ks, const mat1<float>& acoef,
                     const vec1<float>& phi, sed_state& ss) {
    const grid_geom& g = e.g;
    const flow_state& fs = e.fs;
    const int n = g.ncells;
    const float ws = ss.wsfall(ks), dt = e.ctrl.dtime;
    const double rr = (1.0 - static_cast<double>(e.ctrl.relax(var_sed))) / e.ctrl.relax(var_sed);
    // c1 of the time term (sed_three_levels), 1 with two levels
    const bool three = sed_three_levels(e.ctrl);
    const auto t_new_of = [&](int i) {
        return three ? static_cast<double>(cell_time_weights(e.ctrl, fs, i).t0) : 1.0;
    };
    const bool limited = sp.morph_now && ss.class_held.size1() >= static_cast<std::size_t>(n) &&
                         ss.supply_cap.size1() >= static_cast<std::size_t>(n);
    const auto capped = [&](int i) { return limited && ss.supply_cap(i, ks) >= 0.0f; };
    // the load (kg) the bounds make in wet cell i
    const auto made_in = [&](int i) {
        const float c = phi(i), c0 = ss.clip_entry(i);
        double made = 0.0;
        if (rr != 0.0 && c != c0) {
            // ap = sum_k a_k - sp, as the solve formed it
            double sa = -static_cast<double>(fs.sp(i));
            for (int k = 1; k <= g.ncface(i); ++k) sa += acoef(k, i);
            made += rr * sa * (static_cast<double>(c0) - c) * dt;
        }
        if (c < 0.0f || c > sp.cap_max) {
            const float b = c < 0.0f ? 0.0f : sp.cap_max;
            // a cell whose exchange is what its bed holds has none in C
            const double aw = capped(i) ? 0.0 : static_cast<double>(ss.alphat(i)) * ws;
            made += static_cast<double>(g.areap(i)) * (b - c) *
                    (t_new_of(i) * static_cast<double>(fs.h(i)) / ss.btk(i, ks) + aw * dt);
        }
        return made;
    };
    // the cells whose bed a structure holds (struct_sed_fixed_bed)
    const bool any_held = ss.bed_fixed.size() >= static_cast<std::size_t>(n);
    const auto held = [&](int i) { return any_held && ss.bed_fixed(i) != 0; };
    // kg of the water's load per m of the cell's bed over its area
    const double per_m = static_cast<double>(sp.rhosed) * sp.solid_frac / std::max(sp.morfac, 1.0e-6f);
    // clip_bed(i, ks) of wet cell i; returns what its bed could not give
    // back (kg)
    const auto settle = [&](int i) {
        ss.clip_bed(i, ks) = 0.0f;
        if (fs.iwet(i) == 0) return 0.0;
        const double made = made_in(i);
        if (made == 0.0 || std::isnan(made)) return 0.0;  // nothing, or not a number
        // the bed of a tide gate or weir neither gives nor takes
        if (held(i)) return made;
        double taken = made;
        if (made > 0.0 && limited && ss.sand_held(i) < std::numeric_limits<float>::infinity()) {
            // what the bed holds of the class (kg of load) less what the
            // exchange of this solve takes, A dt (alpha ws (C* - b) - Sb) of
            // the bounded C b, or A dt (e - Sb) where that is all it holds
            const double b =
                std::min(std::max(static_cast<double>(phi(i)), 0.0), static_cast<double>(sp.cap_max));
            const double ex = capped(i) ? static_cast<double>(ss.alphat(i)) * ws * ss.supply_cap(i, ks)
                                        : static_cast<double>(ss.alphat(i)) * ws * (ss.Ctkstar(i, ks) - b);
            const double held = g.areap(i) * (per_m * ss.class_held(i, ks) -
                                              dt * std::max(ex - static_cast<double>(ss.Sb(i, ks)), 0.0));
            taken = std::min(made, std::max(held, 0.0));
        }
        ss.clip_bed(i, ks) = static_cast<float>(taken);
        return made - static_cast<double>(ss.clip_bed(i, ks));
    };
    if (!sp.balance_on) {
        each_cell(1, n, work_kind::solver_rows, [&](int i) { settle(i); });
        return 0.0;
    }
    // with the balance, in the cells' order, for a sum that does not depend
    // on the threads
    double rest = 0.0;
    for (int i = 1; i <= n; ++i) rest += settle(i);
    return rest;
}

// Sb(i, k) -= clip_bed(i, k) / (A dt): the bed change of the iteration
// gives up the load the bounds made in the water and the exchange.
void bounds_on_bed(const grid_geom& g, float dt, int nsed, sed_state& ss) {
    each_cell(1, g.ncells, work_kind::light_cells, [&](int i) {
        const float r = 1.0f / (g.areap(i) * dt);
        for (int k = 1; k <= nsed; ++k)
            if (ss.clip_bed(i, k) != 0.0f) ss.Sb(i, k) -= ss.clip_bed(i, k) * r;
    });
}

// dCtkx, dCtky of class ks from its concentration phi (wet cells, the
// flow's limiter); gx, gy hold the class's gradients so far on entry.
void class_gradients(sed_step_env& e, int ks, const vec1<float>& phi, vec1<float>& gx, vec1<float>& gy,
                     sed_state& ss) {
    const int nt = e.g.ncells_total;
    der_grad_eval(e.ders, e.ders.grad_op_wet, e.g, e.slope_limiter, phi, gx, gy);
    column_from(gx, nt, ks, ss.dCtkx);
    column_from(gy, nt, ks, ss.dCtky);
}

std::string hours_text(float t) {
    return format_f(t, 12, 4);
}

}  // namespace

std::string sed_iter_header(bool two_columns) {
    return two_columns ? " Sediment: iter      Ctk_res       errpbk" : " Sediment: iter      Ctk_res";
}

std::string sed_iter_line(int it, float ctk_res, bool two_columns, float errpbk) {
    std::string line = "     " + format_i(it, 9) + " " + format_es(ctk_res, 13, 4) + " ";
    if (two_columns) line += format_es(errpbk, 13, 4) + " ";
    return line;
}

bool sed_iter_stop(int it, sed_params& sp) {
    const int maxiter = std::max(sp.sed_maxiter, 5);
    if (!(it >= maxiter / 2 || sp.Ctk_res < 1.0e-13f)) return false;
    if (sp.single_size) {
        if (sp.Ctk_res <= sp.ctk_tol) return true;
        const float d = std::fabs(sp.Ctk_res - sp.Ctk_res_prev);
        if (d <= 1.0e-8f || d / std::max(sp.Ctk_res_prev, sp.ctk_tol) <= 0.01f) return true;
        sp.Ctk_res_prev = sp.Ctk_res;
        return false;
    }
    if (sp.Ctk_res <= sp.ctk_tol && sp.errpbk <= sp.pbk_tol) return true;
    sp.Ctk_res_prev = sp.Ctk_res;
    sp.errpbk_prev = sp.errpbk;
    return false;
}

void sed_capacity_eval(const q3d_env& q, const sed_params& sp, sed_state& ss) {
    sed_capacity_sequence(q, sp, ss, sed_capacity_stages(sp));
}

void sed_imp(sed_step_env& e, sed_params& sp, sed_state& ss) {
    if (!sp.sed_on) return;
    const double t_start = omp_get_wtime();
    ss.step_team = omp_get_max_threads();
    grid_geom& g = e.g;
    flow_state& fs = e.fs;
    const int n = g.ncells, nt = g.ncells_total, nsed = sp.nsed;
    size_scratch(g, nsed, ss);

    // Constant waves follow the depths of the completed flow step.
    if (e.rc.run_mode == 5 && sp.const_wave_on) const_wave_fields(fs.h, n, sp, e.waves);

    // Before the iteration, once per step: the capacities with their
    // corrections, the adaptation coefficient and the total-load correction
    // (cell by cell; the inflow below writes ghost cells only).
    const sed_flow_env fe{g, e.hp, fs, e.fr, e.waves, e.rc.run_mode};
    sed_capacity_sequence(q3d_env{fe, e.met, e.rol}, sp, ss, sed_step_stages(sp));
    if (e.structs != nullptr) struct_sed_fixed_bed(*e.structs, ss.alphat, ss.bed_fixed);

    // Face diffusivity of the sediment: K_k = nu_t,k / Sc + K_const
    {
        const float rsc = 1.0f / sp.schmidt, kc = sp.constmix;
        each_cell(1, n, work_kind::solver_rows, [&](int i) {
            for (int k = 1; k <= g.ncface(i); ++k) fs.visk(k, i) = e.visk_flow(k, i) * rsc + kc;
        });
    }

    sed_inflow_dist(e, sp, ss);

    // A cell that has dried holds the load of its last wet step, A h1
    // C1/beta1 (with three levels that of the time term), which settles on
    // its bed after the iteration.
    drying_load(g, e.ctrl, fs, nsed, ss);

    sp.morph_now = e.ctrl.timehrs >= sp.morph_start && sp.morfac >= 1.0e-6f;
    const bool bed_comp_now = sp.calc_bed_comp && e.ctrl.timehrs >= sp.bed_comp_start;

    if (nsed > 1) mixing_layer(g, sp, e.waves, e.rc.run_mode, ss);
    // What each cell's bed holds, which the step takes no more of: none
    // before the morphology starts, where the fixed bed takes every exchange.
    if (sp.morph_now)
        bed_sand_held(g, sp, ss);
    else
        ss.sand_held.clear();

    const bool two = nsed > 1 && sp.sed_coupling;
    const std::string header = sed_iter_header(two);
    std::cout << header << '\n';
    sp.Ctk_res_prev = 0.0f;
    sp.errpbk_prev = 0.0f;

    const conv_fn cf = conv_for_transport(e.ctrl.advection_scheme);
    const sed_conc_inputs in{g,
                             e.ctrl,
                             fs,
                             e.interp.fintp,
                             e.fr.ustar,
                             e.sm.fail_dump
                                 ? std::function<void(int)>([&e](int c) { e.sm.fail_dump(c, var_sed); })
                                 : std::function<void(int)>(),
                             e.structs != nullptr && (e.structs->tg.ntidegate > 0 || e.structs->wr.nweir > 0 ||
                                                      e.structs->cv.nculvert > 0),
                             e.structs != nullptr ? &e.structs->rm : nullptr};
    const int maxiter = std::max(sp.sed_maxiter, 5);
    std::vector<bool> nan_told(static_cast<std::size_t>(nsed), false);
    vec1<float>& phi = ss.step_phi;
    vec1<float>& gx = ss.step_gx;
    vec1<float>& gy = ss.step_gy;

    // Face coefficients, time terms and the implicit exchange of every
    // class stay as they are over the iterations: assembled once here.
    for (int ks = 1; ks <= nsed; ++ks) {
        sed_state::class_system& c = ss.sys[static_cast<std::size_t>(ks - 1)];
        sed_class_prepare(in, cf, ks, sp, ss, c.acoef, c.su, c.sp);
    }
    // The deferred correction, the open-boundary rule, the structures and
    // the debug scan work on the flow's acoef; otherwise the solve takes the
    // class's own.
    const bool on_flow_acoef =
        deferred_runs(g, e.ctrl) || e.bnd.nbndstr > 0 || e.rc.debug_mode ||
        (e.structs != nullptr && (e.structs->tg.ntidegate > 0 || e.structs->wr.nweir > 0));
    // On grids of regular cells the gradients are read by no part of the
    // iteration (the deferred corrections there take none) and depend on
    // the concentrations alone: they are evaluated once, after it. Elsewhere
    // they follow every solve, as the correction of joint and polygon cells
    // starts from the previous ones.
    const bool grad_each_solve = g.ncells_regular < g.ncells;
    // The bed terms of an iteration: Sb, the bed change dzb (and for a
    // graded bed the active-layer fractions and errpbk), as the
    // concentrations of the iteration give them.
    const auto bed_terms = [&] {
        // The bed source Sb holds this iteration's terms only: bedslope
        // writes it afresh in every active cell, else it starts from 0.
        const double t_bed = omp_get_wtime();
        if (sp.slope_diff_on)
            bedslope(fe, e.interp, sp, ss, fs.acoef);
        else
            ss.Sb.fill(0.0f);
        if (sp.wave_sed_on) sed_wave_transport(e, sp, ss);
        bounds_on_bed(g, e.ctrl.dtime, nsed, ss);
        if (sp.single_size)
            bedchange(g, e.ctrl, sp, ss);
        else
            bedchangesort(g, fs, e.ctrl, sp, ss);
        if (e.structs != nullptr) struct_sed_zero(*e.structs, nsed, ss.dzb, ss.dzbk);
        hardbottom_limit(sp, ss);
        ss.bed_seconds += omp_get_wtime() - t_bed;
    };
    // The next iteration reads the bed terms where the bed is graded (the
    // active-layer fractions enter the sources, errpbk the stopping rule)
    // or has hard-bottom cells (Sb and dzb bound the capacities there).
    // Otherwise every iteration writes them afresh from its concentrations
    // and no iteration reads them: they are formed once, from the
    // concentrations of the last iteration, with the same values as the
    // last iteration would give them.
    const bool bed_each_iteration = !sp.single_size || ss.hb_cells.size() > 0;
    const double t_iter = omp_get_wtime();
    ss.setup_seconds += t_iter - t_start;
    int it = 0;
    // rsc of the active cells starts from 0 at the first class of every
    // iteration (bound_class); nothing else writes the ghosts' entries.
    std::fill(ss.rsc.data() + n, ss.rsc.data() + ss.rsc.size(), 0.0f);
    // Where the sand a bed holds is limited (a graded bed, a hard bottom),
    // the solves of the last iteration the limit allows are not relaxed:
    // the relaxed equation ap/r C = sum_k a_k C_k + su + (1 - r)/r ap C0 holds
    // a source of its own, (1 - r)/r ap (C0 - C), which vanishes only where
    // the iteration has come to rest, and where it has not, the
    // concentrations the step ends with would carry it, which the bed can
    // give only as far as it holds the class (a bed without limit gives it).
    // With r = 1 they keep their sediment with the capacities they were
    // solved with; no later iteration is damped by the relaxation.
    const float relax = e.ctrl.relax(var_sed);
    const bool last_unrelaxed = ss.sand_held.size() >= static_cast<std::size_t>(n);
    for (it = 1; it <= maxiter; ++it) {
        sp.Ctk_res = 0.0f;
        sp.errpbk = 0.0f;
        if (it == maxiter && last_unrelaxed) e.ctrl.relax(var_sed) = 1.0f;
        for (int ks = 1; ks <= nsed; ++ks) {
            const sed_state::class_system& sys = ss.sys[static_cast<std::size_t>(ks - 1)];
            // the solve starts from the class's concentrations, ghosts included
            sed_class_sources(in, ks, sp, ss, sys.su, sys.sp, fs.su, fs.sp, &phi);
            std::copy(&ss.Ctk(n, ks) + 1, &ss.Ctk(n, ks) + 1 + (nt - n), phi.data() + n);
            if (on_flow_acoef)
                std::copy(sys.acoef.data(), sys.acoef.data() + sys.acoef.size(), fs.acoef.data());
            const mat1<float>& acoef = on_flow_acoef ? fs.acoef : sys.acoef;
            if (grad_each_solve) {
                column_to(ss.dCtkx, ks, nt, gx);
                column_to(ss.dCtky, ks, nt, gy);
            }
            const double t_defcor = omp_get_wtime();
            deferred(e, phi, gx, gy);
            ss.defcor_seconds += omp_get_wtime() - t_defcor;
            open_boundaries(e, ks, ss, phi);
            if (e.structs != nullptr) struct_sed(g, *e.structs, ks, ss.Ctk, ss.rsk, fs.acoef, fs.su, fs.sp);
            if (e.rc.debug_mode) linsys_nan_check(g, fs, e.sm, e.dump, var_sed);

            std::copy(phi.data(), phi.data() + n, ss.clip_entry.data());
            const double t_solve = omp_get_wtime();
            const std::size_t kc = static_cast<std::size_t>(ks - 1);
            transport_solve(g, e.ctrl, fs, e.rc, e.sm, acoef, fs.su, fs.sp, ss.rsctk, phi, var_sed,
                            ss.ilu[kc], {sp.ctk_tol, ss.class_scale[kc]}, ss.refine, &ss.class_low[kc]);
            ss.solve_seconds += omp_get_wtime() - t_solve;
            ++ss.class_solves;
            if (e.sm.solver_status == 0) {
                if (e.dump) e.dump();
                diag_error("The solver of the sediment transport equation failed",
                           "  Size class: " + std::to_string(ks), "  Iteration:  " + std::to_string(it),
                           "  Time (hrs): " + hours_text(e.ctrl.timehrs));
            }
            sp.Ctk_res = std::max(sp.Ctk_res, e.ctrl.resnorm(var_sed));

            // What the bounds below make, given back by the cells' beds;
            // the rest, for the balance.
            {
                const double rest = bounds_to_bed(e, sp, ks, acoef, phi, ss) / sp.rhosed;
                if (sp.balance_on) {
                    ss.clip_step.resize(static_cast<std::size_t>(nsed) + 1, 0.0);
                    ss.clip_step[static_cast<std::size_t>(ks)] = rest;
                }
            }
            field_low& low = ss.class_low[kc];
            const nan_count bad = bound_class(n, sp.cap_max, ss.rsctk, ks == 1, phi, ss.rsc, ss.Ctk, ks,
                                              low.live ? low.v.data() : nullptr);
            ss.class_scale[kc] = bad.cmax;
            sed_supply_capped(n, ks, ss);
            if (bad.cells > 0 && !nan_told[static_cast<std::size_t>(ks - 1)]) {
                nan_told[static_cast<std::size_t>(ks - 1)] = true;
                diag_warning(
                    "Sediment concentration not a number after the solve, set to 0",
                    "  Size class: " + std::to_string(ks) + ", iteration " + std::to_string(it),
                    "  First cell: " + std::to_string(bad.first) + ", cells: " + std::to_string(bad.cells),
                    "  Time (hrs): " + hours_text(e.ctrl.timehrs));
            }
            if (grad_each_solve) {
                const double t_grad = omp_get_wtime();
                class_gradients(e, ks, phi, gx, gy, ss);
                ss.grad_seconds += omp_get_wtime() - t_grad;
            }
        }

        e.ctrl.relax(var_sed) = relax;
        if (bed_each_iteration) bed_terms();

        if (it == 1 || it % 10 == 0) std::cout << sed_iter_line(it, sp.Ctk_res, two, sp.errpbk) << '\n';
        if (sed_iter_stop(it, sp)) break;
    }
    if (!bed_each_iteration) bed_terms();
    // A graded bed takes the exchange of the classes' last solves.
    if (!sp.single_size) {
        bedchange_exchange(g, fs, e.ctrl, sp, ss);
        if (e.structs != nullptr) struct_sed_zero(*e.structs, nsed, ss.dzb, ss.dzbk);
    }
    // A graded bed's change, dzb_k of the last iteration, against the
    // exchange the classes' last solves had with the bed, with their C*
    // and the bounded C: A_b (1 - n) dzb_k / morfac - A dt (alpha ws (C - C*)
    // + Sb) / rhos, for the balance, A_b the part of the area the bed change
    // fills (the pores of a rubble mound, whose bed change is divided by
    // their share).
    ss.sort_step.assign(static_cast<std::size_t>(nsed) + 1, 0.0);
    if (sp.balance_on && sp.morph_now && !sp.single_size &&
        ss.dzbk.size() >= static_cast<std::size_t>(nt) * static_cast<std::size_t>(nsed)) {
        const double mf = std::max(static_cast<double>(sp.morfac), 1.0);
        const double dt = e.ctrl.dtime;
        for (int k = 1; k <= nsed; ++k) {
            const double ws = ss.wsfall(k);
            double v = 0.0;
            for (int i = 1; i <= n; ++i) {
                if (fs.iwet(i) == 0) continue;
                const double a = g.areap(i);
                v += sed_bed_area(g, e.structs, i) * ss.dzbk(i, k) * sp.solid_frac / mf -
                     a * dt * (ss.alphat(i) * ws * (static_cast<double>(ss.Ctk(i, k)) - ss.Ctkstar(i, k)) + ss.Sb(i, k)) /
                         sp.rhosed;
            }
            ss.sort_step[static_cast<std::size_t>(k)] = v;
            ss.sort_step[0] += v;
        }
    }
    // A bed gives no more than it holds: what the last solves took beyond
    // that, the beds could not give, and the balance books it with the
    // bounded concentrations.
    if (sp.morph_now) {
        std::vector<double> owed;
        bed_supply_limit(g, sp, e.structs, ss, owed);
        if (sp.balance_on) {
            ss.clip_step.resize(static_cast<std::size_t>(nsed) + 1, 0.0);
            for (int k = 1; k <= nsed; ++k)
                ss.clip_step[static_cast<std::size_t>(k)] += owed[static_cast<std::size_t>(k)];
        }
    }
    // A graded bed's mixing layer holds what the bed change leaves in it.
    if (!sp.single_size) mixing_layer_content(g, fs, sp, ss);
    // The load of the cells that dried, and of the water dry cells drew,
    // settles on their beds.
    drawn_load(g, e.ctrl, fs, nsed, ss);
    drying_deposit(g, sp, e.structs, ss);
    // A ghost behind an outflow face takes the concentration its cell has
    // after the last solve, the one the face carried out.
    // Where water enters, the face also carried (a_k + F)(C - C_ghost), the
    // diffusion against the inflow, for the balance.
    ss.inflow_diff_step.assign(static_cast<std::size_t>(nsed) + 1, 0.0);
    each_open_face(g, e.bnd, [&](int c, int k, int gh) {
        if (gh < 1 || fs.iwet(c) == 0) return;
        if (fs.flux(k, c) < 0.0f) {
            const double dt = e.ctrl.dtime;
            for (int ks = 1; ks <= nsed; ++ks) {
                const double a = ss.sys[static_cast<std::size_t>(ks - 1)].acoef(k, c);
                const double v = (a + fs.flux(k, c)) * (static_cast<double>(ss.Ctk(c, ks)) - ss.Ctk(gh, ks)) *
                                 dt / sp.rhosed;
                ss.inflow_diff_step[static_cast<std::size_t>(ks)] += v;
                ss.inflow_diff_step[0] += v;
            }
            return;
        }
        for (int ks = 1; ks <= nsed; ++ks) ss.Ctk(gh, ks) = ss.Ctk(c, ks);
    });
    if (!grad_each_solve) {
        const double t_grad = omp_get_wtime();
        for (int ks = 1; ks <= nsed; ++ks) {
            column_to(ss.Ctk, ks, nt, phi);
            column_to(ss.dCtkx, ks, nt, gx);
            column_to(ss.dCtky, ks, nt, gy);
            class_gradients(e, ks, phi, gx, gy, ss);
        }
        ss.grad_seconds += omp_get_wtime() - t_grad;
    }
    ss.iter_seconds += omp_get_wtime() - t_iter;
    const int last = std::min(it, maxiter);
    ss.step_iters = last;
    e.ctrl.resnorm(var_sed) = sp.Ctk_res;

    if (!sp.single_size && bed_comp_now) bedgrad(g, fs, sp, ss);

    const std::string closing = sed_iter_line(last, sp.Ctk_res, two, sp.errpbk);
    diag_log_lines({header, closing});
    if (last % 10 != 0 && last < maxiter - 1) std::cout << closing << '\n';

    if (!sp.single_size && ss.diamlim.size() > 0) {
        sedpercentile(50, nsed, ss.diamlim, ss.lndiamlim, n, ss.pbk.front(), ss.d50);
        sedpercentile(90, nsed, ss.diamlim, ss.lndiamlim, n, ss.pbk.front(), ss.d90);
    }

    if (sp.morph_now) {
        // A wet cell whose bed moves by more than half its depth is
        // reported, with the state it had before; then zb = zb1 + dzb.
        for (int i = 1; i <= n; ++i) {
            if (fs.iwet(i) == 1 && std::fabs(ss.dzb(i)) > 0.5f * fs.h(i)) {
                diag_warning("Large bed change");
                sed_cell_dump(e, sp, ss, i, 1);
            }
        }
        // The bed before the update, for the water its change displaces.
        ss.zb_before.resize(static_cast<std::size_t>(n));
        for (int i = 1; i <= n; ++i) ss.zb_before[static_cast<std::size_t>(i) - 1] = g.zb(i);
        // The balance's first step: the bed its Net row counts from is the
        // bed as kept before the step's change (a hot start's bed where the
        // balance begins with the continued run).
        if (sp.balance_on && ss.bal_start.size() != static_cast<std::size_t>(nsed) + 1) {
            ss.bal_bed0.resize(static_cast<std::size_t>(n));
            for (int i = 1; i <= n; ++i) ss.bal_bed0[static_cast<std::size_t>(i) - 1] = bed_kept(g, ss, i);
        }
        bed_update(g, ss);
        if (sp.aval_on) avalanche(g, sp, ss);
        der_grad_eval(e.ders, e.ders.grad_op_all, g, 0, g.zb, g.dzbx, g.dzby);
        interp_scal_cell2face(g, e.interp, fs.iwet, e.ctrl.skewcor, g.zb, face_interp_linear, g.zbk, &g.dzbx,
                              &g.dzby);

        // A wet cell keeps its level, h = max(hdry, p/g - zb), and its
        // suspended load h C, C := C h_old / h, however shallow it is (the
        // bed change alters the depth, not the load). A dry cell's level is
        // not its water (it follows the wet neighbours): the cell keeps the
        // water it holds, its depth (with three time levels below hdry where
        // its storage owed water), and the level of that water, zb + h,
        // moves with the bed.
        const float hdry = e.hp.hdry;
        const auto update = [&](int i) {
            if (fs.iwet(i) == 0) return;
            const float h_old = fs.h(i);
            const float h = std::max(hdry, fs.p(i) * flow_grav_inv - g.zb(i));
            fs.h(i) = h;
            if (h != h_old)
                for (int k = 1; k <= nsed; ++k) ss.Ctk(i, k) = ss.Ctk(i, k) * h_old / h;
        };
        // The water the cells hold, sum A s V with V = t0 h (the part of the
        // storage term the new depth carries; t0 = 1 with two levels) and s
        // the share of a structure cell that stores water.
        const bool three_water = e.ctrl.time_levels == 2;
        const auto t_new_of = [&](int i) {
            return three_water ? static_cast<double>(cell_time_weights(e.ctrl, fs, i).t0) : 1.0;
        };
        const std::vector<float>* stores =
            e.structs != nullptr && e.structs->storage_share.size() == static_cast<std::size_t>(n)
                ? &e.structs->storage_share
                : nullptr;
        const auto share = [&](int i) {
            return stores != nullptr ? (*stores)[static_cast<std::size_t>(i) - 1] : 1.0f;
        };
        const auto water_held = [&] {
            double v = 0.0;
            for (int i = 1; i <= n; ++i)
                v += t_new_of(i) * static_cast<double>(g.areap(i)) * fs.h(i) * share(i);
            return v;
        };
        const double held_before = water_held();
        ss.shallow_step.assign(static_cast<std::size_t>(nsed) + 1, 0.0);
        if (!sp.balance_on) {
            each_cell(1, n, work_kind::solver_rows, update);
        } else {
            // What the rescaling of a wet cell's C gains its water,
            // A (h C - h_old C_old)/beta / rhos (its rounding), for the
            // balance; with three levels the load the time term keeps,
            // c1 m - c3 m1, gains c1 times that.
            const bool three_sed = sed_three_levels(e.ctrl);
            std::vector<double> before(static_cast<std::size_t>(nsed) + 1, 0.0);
            for (int i = 1; i <= n; ++i) {
                const bool wet = fs.iwet(i) != 0;
                const double c_new = three_sed ? cell_time_weights(e.ctrl, fs, i).t0 : 1.0;
                const double a = c_new * g.areap(i) / sp.rhosed;
                if (wet)
                    for (int k = 1; k <= nsed; ++k)
                        before[static_cast<std::size_t>(k)] = a * fs.h(i) * static_cast<double>(ss.Ctk(i, k));
                update(i);
                if (!wet) continue;
                for (int k = 1; k <= nsed; ++k) {
                    const double v = (a * fs.h(i) * static_cast<double>(ss.Ctk(i, k)) -
                                      before[static_cast<std::size_t>(k)]) /
                                     ss.btk(i, k);
                    ss.shallow_step[static_cast<std::size_t>(k)] += v;
                    ss.shallow_step[0] += v;
                }
            }
        }
        // The water the bed change displaces, -t0 sum A s dzb over the cells
        // that keep their level (the wet ones), dzb the change of the bed
        // the flow reads; a dry cell keeps its water. Where a wet cell's
        // level lies within hdry of its bed it keeps hdry: the floor adds
        // t0 A s (e_new - e_old), e = max(0, hdry - (p/g - zb)) the depth
        // it holds beyond its level, after and before the bed's change.
        // Each cell's part of both is kept for the salt that water holds.
        double displaced = 0.0, floor = 0.0;
        const auto excess = [&](int i, float zb) {
            const float above = hdry - (fs.p(i) * flow_grav_inv - zb);
            return above > 0.0f ? static_cast<double>(above) : 0.0;
        };
        if (fs.bed_water.size() != static_cast<std::size_t>(n)) {
            fs.bed_water.assign(static_cast<std::size_t>(n), 0.0f);
            fs.floor_water.assign(static_cast<std::size_t>(n), 0.0f);
        }
        for (int i = 1; i <= n; ++i) {
            fs.bed_water(i) = fs.floor_water(i) = 0.0f;
            if (fs.iwet(i) == 0) continue;
            const float zb_old = ss.zb_before[static_cast<std::size_t>(i) - 1];
            const double as = static_cast<double>(g.areap(i)) * share(i);
            const double t_new = t_new_of(i);
            const double d = -as * (g.zb(i) - zb_old), f = as * (excess(i, g.zb(i)) - excess(i, zb_old));
            displaced += t_new * d;
            floor += t_new * f;
            fs.bed_water(i) = static_cast<float>(t_new * d);
            fs.floor_water(i) = static_cast<float>(t_new * f);
        }
        fs.bed_step = true;
        wb_bed_change(fs, displaced, floor, water_held() - held_before, e.hp.water_balance);
    } else {
        ss.dzb.fill(0.0f);
        if (nsed >= 2 && ss.dzbk.size() > 0) ss.dzbk.fill(0.0f);
        fs.bed_step = false;
    }

    sed_total(g, fs, &e.waves, sp, ss);
    sed_step_stat(g, fs.iwet, sp, ss);
    if (sp.morph_now) sand_out_note(g, e.ctrl.timehrs, ss);
    if (sp.balance_on && sp.morph_now) sed_balance_log(e, sp, ss);
    sed_bnd_bedchange(e, sp, ss);
    ss.step_seconds += omp_get_wtime() - t_start;
}

}  // namespace qel
