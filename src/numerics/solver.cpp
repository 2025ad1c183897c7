// Solver defaults, storage set-up and the solve dispatcher (see solver.hpp).
#include "numerics/solver.hpp"

#include <omp.h>

#include <algorithm>
#include <cmath>
#include <iostream>
#include <optional>
#include <string>
#include <utility>

#include "control/messages.hpp"
#include "control/stopwatch.hpp"
#include "control/team_region.hpp"
#include "control/team_size.hpp"
#include "numerics/ilu.hpp"
#include "numerics/team_sums.hpp"
#include "numerics/vector_kernels.hpp"

namespace qel {

void solver_default(solver_ctrl& ctrl, solver_mod& sm) {
    for (std::size_t i = 0; i < solver_name_table.size(); ++i) sm.solver_names[i] = solver_name_table[i];
    ctrl.isolver = solver_gmres;
    sm.ilut_droptol = 0.001f;
    sm.ilut_permtol = 0.5f;
    sm.ilut_lfil = 8;
    sm.solver_status = 1;
}

bool five_point_layout(const grid_geom& g) {
    const int n = g.ncells;
    if (g.nmaxfaces < 4 || static_cast<int>(g.ncface.size()) < n) return false;
    const bool have_sides = g.face_dir.size2() >= static_cast<std::size_t>(n) && g.face_dir.size1() >= 4;
    // Without side codes only a Cartesian grid tells the side by the face
    // number; mesh faces have no sides.
    if (!have_sides && g.grid_type != 0) return false;
    for (int i = 1; i <= n; ++i) {
        if (g.ncface(i) != 4) return false;
        for (int k = 1; k <= 4; ++k) {
            if (have_sides && g.face_dir(k, i) != k) return false;
            const int nb = g.cell2cell(k, i);
            if (nb < 1 || nb > g.ncells_total || nb == i) return false;
            if (nb <= n) {
                if ((k >= 3 && nb > i) || (k <= 2 && nb < i)) return false;
            }
        }
    }
    return true;
}

namespace {

bool is_five_point_solver(int s) {
    return s == solver_sip || s == solver_iccg || s == solver_iccgstab;
}
bool is_krylov_solver(int s) {
    return s == solver_bicgstab || s == solver_gmres || s == solver_hybrid;
}

// Makes the current matrix solver runnable on this grid: replaces a
// five-point solver on a grid without the five-point layout, and builds the
// compressed-row copy that the Krylov solvers need when it is missing.
// Cheap once done, so solve calls it every time.
void solver_prepare(const grid_geom& g, solver_ctrl& ctrl, solver_mod& sm) {
    if (is_five_point_solver(ctrl.isolver)) {
        if (sm.five_point < 0) sm.five_point = five_point_layout(g) ? 1 : 0;
        if (sm.five_point == 0) {
            const std::string name = solver_name_table[static_cast<std::size_t>(ctrl.isolver)];
            diag_warning("Matrix solver " + name + " needs four faces per cell, one on each side,",
                         "  on every active cell of the grid. Matrix solver GMRES is used instead.");
            ctrl.isolver = solver_gmres;
        }
    }
    if (is_krylov_solver(ctrl.isolver)) {
        if (sm.csr.n != g.ncells || sm.csr.nmaxfaces != g.nmaxfaces) {
            csr_init(g, sm.csr);
            ilu_keep_reset(sm);
            sm.ilut_lfil = ctrl.isolver == solver_gmres ? 8 : 35;
        }
    }
}

}  // namespace

void ilu_keep_reset(solver_mod& sm) {
    for (ilu_kept& k : sm.ilu_keep) {
        k.valid = false;
        k.rebuild = true;
        k.fresh_iters = 0;
    }
    ++sm.ilu_pattern;  // the fields' own sets as well
}

namespace {

void exchange(csr_mat& csr, ilu_kept& k) {
    std::swap(csr.ilu_val, k.val);
    std::swap(csr.ilu_idx, k.idx);
    std::swap(csr.ilu_ustart, k.ustart);
    std::swap(csr.ilu_perm, k.perm);
    std::swap(csr.ilu_permuted, k.permuted);
    std::swap(csr.ilu_order, k.order);
    std::swap(csr.ilu_nd, k.nd);
    std::swap(csr.ilu_blocks, k.blocks);
    std::swap(csr.ilu_own, k.own);
    std::swap(csr.ilu_lo, k.lo);
    std::swap(csr.ilu_hi, k.hi);
}

}  // namespace

bool krylov_factors::take_kept() {
    if (w_.pair) return false;
    const int set = sm_.ilu_set;
    if (sm_.ilu_reuse && sm_.ilu_field != nullptr) {
        kept_ = sm_.ilu_field;
        if (kept_->pattern != sm_.ilu_pattern) {
            kept_->valid = false;
            kept_->pattern = sm_.ilu_pattern;
        }
        exchange(sm_.csr, *kept_);
        if (kept_->valid && !kept_->rebuild) return false;
    } else if (sm_.ilu_reuse && set >= 0 && set < static_cast<int>(sm_.ilu_keep.size())) {
        kept_ = &sm_.ilu_keep[static_cast<std::size_t>(set)];
        exchange(sm_.csr, *kept_);
        if (kept_->valid && !kept_->rebuild) return false;
    }
    if (kept_ != nullptr && kept_ == sm_.ilu_field) {
        sm_.csr.ilu_two_part = kept_->two_part;
    } else {
        sm_.csr.ilu_two_part = set >= 0 && set < static_cast<int>(sm_.ilu_split.size()) &&
                               sm_.ilu_split[static_cast<std::size_t>(set)];
    }
    return true;
}

void krylov_factors::made() {
    fresh_ = true;
    if (kept_ != nullptr) {
        ++kept_->builds;
        kept_->valid = true;
        kept_->rebuild = false;
        kept_->made_of = sm_.csr.csr_vals;
        kept_->made_two_part = sm_.csr.ilu_two_part;
    }
}

void ilu_kept_remake(solver_mod& sm, ilu_kept& k, int n) {
    if (!k.valid || n < 1 || k.made_of.size() != sm.csr.csr_vals.size()) {
        k.valid = false;
        k.rebuild = true;
        return;
    }
    exchange(sm.csr, k);
    std::swap(sm.csr.csr_vals, k.made_of);
    const bool two_part = sm.csr.ilu_two_part;
    sm.csr.ilu_two_part = k.made_two_part;
    int ierr = 0;
    ilutp(n, sm.ilut_droptol, sm.ilut_permtol, sm.ilut_lfil, sm.csr, ierr);
    sm.csr.ilu_two_part = two_part;
    std::swap(sm.csr.csr_vals, k.made_of);
    exchange(sm.csr, k);
    k.pattern = sm.ilu_pattern;
}

void krylov_factors::prepare() {
    if (!take_kept()) return;
    if (serial_copy_) {
        coef2csr_serial(acoef_, ap_, sm_.csr);
    } else {
        coef2csr(acoef_, ap_, sm_.csr);
    }
    int ierr = 0;
    ilutp(n_, sm_.ilut_droptol, sm_.ilut_permtol, sm_.ilut_lfil, sm_.csr, ierr);
    made();
}

void krylov_factors::take_team() {
    build_ = take_kept();
}

void krylov_factors::build_team() {
    if (!build_) return;
    // The copy's rows are those of the factorisation's blocks: its barrier
    // ends it.
    coef2csr_team(acoef_, ap_, sm_.csr);
    ilutp_team(n_, sm_.ilut_droptol, sm_.ilut_permtol, sm_.ilut_lfil, sm_.csr);
    team_single([&] { made(); });
}

void krylov_factors::finish(int iters, bool at_limit) {
    if (w_.pair) {
        w_.pair_ran = true;
        w_.pair_iters = iters;
        w_.pair_at_limit = at_limit;
        return;
    }
    if (kept_ == nullptr) return;
    ++kept_->solves;
    kept_->cycles += iters;
    if (kept_ != sm_.ilu_field) {
        const auto set = static_cast<std::size_t>(kept_ - sm_.ilu_keep.data());
        ++sm_.set_solves[set];
        sm_.set_cycles[set] += iters;
    }
    if (fresh_) {
        kept_->fresh_iters = iters;
    } else {
        judge(iters, at_limit);
    }
}

void krylov_factors::judge(int iters, bool at_limit) {
    if (kept_ == nullptr) return;
    if (at_limit || iters > 2 * std::max(kept_->fresh_iters, 1)) kept_->rebuild = true;
}

krylov_factors::~krylov_factors() {
    if (kept_ != nullptr) exchange(sm_.csr, *kept_);
}

void solver_alloc(const grid_geom& g, solver_ctrl& ctrl, solver_mod& sm) {
    ilu_keep_reset(sm);
    sm.five_point = -1;  // the grid may be new: check it again
    solver_prepare(g, ctrl, sm);
    if (is_krylov_solver(ctrl.isolver)) sm.ilut_lfil = ctrl.isolver == solver_gmres ? 8 : 35;
}

namespace {

// Relaxed diagonal into w.ap, relaxation term into su, the normalised
// residual of the entering phi into res and its norm into
// ctrl.resnorm(ivar), in one pass over the rows. For GMRES the residual
// itself is kept for it in w (r0, r0_sum, r0_ready) rather than formed
// again. The rows go in fixed chunks, each summed on its own, so the
// results do not depend on which thread takes which chunk; a caller inside
// a region shares the chunks over its own team (rows, then finish after a
// barrier).
class residual_pass {
public:
    residual_pass(const grid_geom& g, solver_ctrl& ctrl, const vec1<int>& iwet, solver_work& w,
                  const mat1<float>& acoef, vec1<float>& su, const vec1<float>& sp, vec1<float>& res,
                  const vec1<float>& phi, int ivar)
        : g_(g),
          ctrl_(ctrl),
          iwet_(iwet),
          w_(w),
          acoef_(acoef),
          su_(su),
          sp_(sp),
          res_(res),
          phi_(phi),
          ivar_(ivar),
          n_(g.ncells),
          nch_(row_chunks(g.ncells)),
          rrelax_(1.0f / ctrl.relax(ivar)),
          keep_(1.0f - ctrl.relax(ivar)),
          r0_parts_(row_chunks(g.ncells)) {
        solver_work_size(w.ap, n_);
        // The residual of every cell, wet or dry, also tells whether phi
        // already solves the equations exactly.
        if (ctrl.isolver == solver_gmres) {
            solver_work_size(w.r0, n_);
            r0_ = w.r0.data();
        }
    }

    int chunks() const { return nch_; }

    // The rows of chunk ch (0-based).
    void rows(int ch) {
        vec1<float>& ap = w_.ap;
        float r0_part = 0.0f;
        bool nz = false, rnz = false;
        for (int p = chunk_first(ch), e = chunk_last(ch, n_); p <= e; ++p) {
            const int nf = g_.ncface(p);
            // sum_k a_k and sum_k a_k phi_k, each in face order, in one pass.
            const float* ac = acoef_.column(p);
            const int* nbr = g_.cell2cell.column(p);
            float sa = 0.0f, s = 0.0f;
            for (int k = 0; k < nf; ++k) {
                const float a = ac[k];
                sa += a;
                s += a * phi_(nbr[k]);
            }
            // ap = (sum a_k - sp) / relax, su += (1 - relax) ap phi,
            // r = sum a_k phi_k + su - ap phi.
            const float app = (sa - sp_(p)) * rrelax_;
            ap(p) = app;
            const float sup = su_(p) + keep_ * phi_(p) * app;
            su_(p) = sup;
            const float r = s + sup - app * phi_(p);
            res_(p) = static_cast<float>(iwet_(p)) * r / app;
            if (r0_ != nullptr) {
                r0_[p - 1] = r;
                r0_part += r * r;
            }
            nz = nz || r != 0.0f;
            rnz = rnz || res_(p) != 0.0f;  // a NaN counts as nonzero
        }
        r0_parts_.put(ch, r0_part);
        if (nz) nonzero_.raise();
        if (rnz) res_nonzero_.raise();
    }

    // Once every chunk is done: the hand-over to GMRES. False when phi
    // already solves the equations exactly (every residual exactly zero, as
    // in still water, where every coefficient and source leaves zero): then
    // no solver has anything to do.
    bool settle() {
        w_.r0_ready = false;
        if (!nonzero_.raised()) return false;
        w_.r0_sum = r0_parts_.total();
        w_.r0_ready = r0_ != nullptr;
        return true;
    }

    // Once every chunk is done: the norm of the normalised residual.
    void norm() {
        // A residual of exact zeros has the norm 0 without summing it.
        ctrl_.resnorm(ivar_) = n_ > 0 && res_nonzero_.raised()
                                   ? std::sqrt(adak(n_, res_.data()) / static_cast<float>(n_))
                                   : 0.0f;
    }

    bool finish() {
        norm();
        return settle();
    }

private:
    const grid_geom& g_;
    solver_ctrl& ctrl_;
    const vec1<int>& iwet_;
    solver_work& w_;
    const mat1<float>& acoef_;
    vec1<float>& su_;
    const vec1<float>& sp_;
    vec1<float>& res_;
    const vec1<float>& phi_;
    int ivar_;
    int n_;
    int nch_;
    float rrelax_;
    float keep_;
    float* r0_ = nullptr;
    chunk_parts r0_parts_;
    team_flag nonzero_;
    team_flag res_nonzero_;
};

// The residual pass of one equation on its own: a cell loop like those of
// the step's assembly, on the caller's threads (work_kind::row_chunks).
bool solve_residual(const grid_geom& g, solver_ctrl& ctrl, const vec1<int>& iwet, solver_work& w,
                    const mat1<float>& acoef, vec1<float>& su, const vec1<float>& sp, vec1<float>& res,
                    const vec1<float>& phi, int ivar) {
    residual_pass rp(g, ctrl, iwet, w, acoef, su, sp, res, phi, ivar);
    each_cell(0, rp.chunks() - 1, work_kind::row_chunks, [&](int ch) { rp.rows(ch); });
    return rp.finish();
}

// Debug mode: a NaN in the solution is reported (and its cell dumped), and
// the solve has failed.
bool solve_nan_found(const grid_geom& g, const run_control& rc, const solver_mod& sm, const vec1<float>& phi,
                     int ivar) {
    if (!rc.debug_mode) return false;
    for (int p = 1; p <= g.ncells; ++p) {
        if (isnan_r4(phi(p))) {
            std::cout << "isnan(phi(i))" << std::endl;
            if (sm.fail_dump) sm.fail_dump(p, ivar);
            return true;
        }
    }
    return false;
}

// Names the kept incomplete-LU factors of equation ivar for the Krylov
// solver while it lives: one set for the pressure correction, one for the
// two momentum equations, a transported field's own.
class kept_set_named {
public:
    kept_set_named(solver_mod& sm, int ivar, ilu_kept* field) : sm_(sm) {
        sm.ilu_set = ivar == 1 ? 0 : (ivar == 2 || ivar == 3 ? 1 : -1);
        sm.ilu_field = field;
    }
    ~kept_set_named() {
        sm_.ilu_set = -1;
        sm_.ilu_field = nullptr;
    }
    kept_set_named(const kept_set_named&) = delete;
    kept_set_named& operator=(const kept_set_named&) = delete;

private:
    solver_mod& sm_;
};

// A GMRES solve of a system worth a team, called outside any region: the
// residual pass, the zero-residual skip, the factors (kept, or made by the
// team when due) and the cycles in one parallel region. The operations are
// those of the residual pass and pgmres on the same team, so are the
// results. False when there was nothing to solve.
bool solve_gmres_region(const grid_geom& g, solver_ctrl& ctrl, const vec1<int>& iwet, solver_mod& sm,
                        const mat1<float>& acoef, vec1<float>& su, const vec1<float>& sp, vec1<float>& res,
                        vec1<float>& phi, int ivar, ilu_kept* field, int team) {
    solver_work& w = sm.work;
    residual_pass rp(g, ctrl, iwet, w, acoef, su, sp, res, phi, ivar);
    gmres_storage(g, w);
    const kept_set_named named(sm, ivar, field);
    krylov_factors factors(sm, w, acoef, w.ap, g.ncells, false);
    const int nsweep = ctrl.nsweep(ivar);
    const int nch = rp.chunks();
    gmres_outcome out{nsweep, false};
    bool due = false, solving = false;
    team_region(team, [&] {
        team_for(0, nch - 1, [&](int ch) { rp.rows(ch); });
        team_single([&] {
            // The hand-over, and the kept factors put in place when there
            // is something to solve.
            due = rp.settle();
            solving = due && nsweep >= 1;
            if (solving) factors.take_team();
        });
        team_single_nowait([&] { rp.norm(); });  // read by no solver
        if (solving) {
            factors.build_team();
            pgmres_team(g, sm, w, nsweep, acoef, w.ap, su, phi, out);
        }
    });
    w.r0_ready = false;
    if (solving) factors.finish(out.cycles, !out.converged);
    return due;
}

void solve_on(const grid_geom& g, solver_ctrl& ctrl, const vec1<int>& iwet, const run_control& rc,
              solver_mod& sm, const mat1<float>& acoef, vec1<float>& su, const vec1<float>& sp,
              vec1<float>& res, vec1<float>& phi, int ivar, ilu_kept* field) {
    const scoped_wall_time timer{ivar == 1 ? &sm.set_seconds[0] : nullptr};
    solver_prepare(g, ctrl, sm);
    sm.solver_status = 1;
    const int team = team_size(g.ncells, work_kind::solver_rows);
    // Transported fields take their GMRES solve in one region; the flow's
    // pressure correction keeps the residual pass and the cycles in regions
    // of their own, which on the 250,000-cell basin at 8 threads was a few
    // per cent faster.
    if (ctrl.isolver == solver_gmres && field != nullptr && team > 1 && omp_get_level() == 0 &&
        g.ncells > 0) {
        if (solve_gmres_region(g, ctrl, iwet, sm, acoef, su, sp, res, phi, ivar, field, team) &&
            solve_nan_found(g, rc, sm, phi, ivar))
            sm.solver_status = 0;
        return;
    }
    // GMRES reads nothing of the residual's norm: it is taken aside, while
    // the cycles run (pgmres). The other solvers have it first.
    residual_pass rp(g, ctrl, iwet, sm.work, acoef, su, sp, res, phi, ivar);
    each_cell(0, rp.chunks() - 1, work_kind::row_chunks, [&](int ch) { rp.rows(ch); });
    if (ctrl.isolver != solver_gmres) rp.norm();
    if (!rp.settle()) {
        if (ctrl.isolver == solver_gmres) rp.norm();
        return;
    }
    if (ctrl.isolver == solver_gmres) sm.work.aside = [&rp] { rp.norm(); };
    const vec1<float>& ap = sm.work.ap;
    const float norm = ctrl.resnorm(ivar);
    const kept_set_named named(sm, ivar, field);
    const int ns = ctrl.nsweep(ivar);
    switch (ctrl.isolver) {
        case solver_adi:
            // No line solver is offered for ADI; its sweeps are run as
            // Gauss-Seidel sweeps so that the equation is still solved.
            gauss_seidel(g, sm, ns, acoef, ap, su, phi);
            break;
        case solver_gauss_seidel:
            gauss_seidel(g, sm, ns, acoef, ap, su, phi);
            break;
        case solver_gs_sor:
            if (ivar == 1 && norm < 0.001f) {
                solv_ssor(g, sm, ns, ctrl.sor_const, acoef, ap, su, phi);
            } else {
                solv_sgs(g, sm, ns, acoef, ap, su, phi);
            }
            break;
        case solver_bicgstab:
            pbicgstab(g, sm, ns, acoef, ap, su, phi);
            break;
        case solver_gmres:
            pgmres(g, sm, ns, acoef, ap, su, phi);
            break;
        case solver_hybrid:
            if (ivar == 1 && norm > 1.0e-4f) {
                pbicgstab(g, sm, ns, acoef, ap, su, phi);
            } else {
                ctrl.nsweep(1) = 4 * ctrl.nsweep0(1);
                ctrl.nsweep(2) = 4 * ctrl.nsweep0(2);
                ctrl.nsweep(3) = 4 * ctrl.nsweep0(3);
                ctrl.nsweep(4) = 3 * ctrl.nsweep0(2);
                ctrl.nsweep(5) = 3 * ctrl.nsweep0(3);
                if (ivar == 1 && norm < 0.001f) {
                    gauss_seidel_sor(g, sm, ctrl.nsweep(ivar), ctrl.sor_const, acoef, ap, su, phi);
                } else {
                    gauss_seidel(g, sm, ctrl.nsweep(ivar), acoef, ap, su, phi);
                }
                for (int k = 1; k <= 3; ++k) ctrl.nsweep(k) = ctrl.nsweep0(k);
            }
            break;
        case solver_sip:
            sip5(g, sm, ns, acoef, ap, su, phi);
            break;
        case solver_iccg:
            if (ivar == 1) {
                iccg5(g, sm, ns, acoef, ap, su, phi, &iwet);
            } else {
                sip5(g, sm, ns, acoef, ap, su, phi);
            }
            break;
        case solver_iccgstab:
            if (ivar == 1) {
                iccg5(g, sm, ns, acoef, ap, su, phi, &iwet);
            } else {
                iccgstab5(g, sm, ns, acoef, ap, su, phi);
            }
            break;
        default:
            break;
    }

    sm.work.r0_ready = false;
    if (sm.work.aside) {
        sm.work.aside();
        sm.work.aside = nullptr;
    }
    if (solve_nan_found(g, rc, sm, phi, ivar)) sm.solver_status = 0;
}

}  // namespace

void solve(const grid_geom& g, solver_ctrl& ctrl, const vec1<int>& iwet, const run_control& rc,
           solver_mod& sm, const mat1<float>& acoef, vec1<float>& su, const vec1<float>& sp, vec1<float>& res,
           vec1<float>& phi, int ivar) {
    solve_on(g, ctrl, iwet, rc, sm, acoef, su, sp, res, phi, ivar, nullptr);
}

void solve_field(const grid_geom& g, solver_ctrl& ctrl, const vec1<int>& iwet, const run_control& rc,
                 solver_mod& sm, const mat1<float>& acoef, vec1<float>& su, const vec1<float>& sp,
                 vec1<float>& res, vec1<float>& phi, int ivar, ilu_kept& keep) {
    solve_on(g, ctrl, iwet, rc, sm, acoef, su, sp, res, phi, ivar, &keep);
}

void solve_uv(const grid_geom& g, solver_ctrl& ctrl, const vec1<int>& iwet, const run_control& rc,
              solver_mod& sm, const mat1<float>& acoef, const uv_equation& u, const uv_equation& v) {
    const scoped_wall_time timer{&sm.set_seconds[1]};
    solver_prepare(g, ctrl, sm);
    const bool gmres = ctrl.isolver == solver_gmres;
    if (!sm.ilu_reuse || !(gmres || ctrl.isolver == solver_bicgstab)) {
        solve(g, ctrl, iwet, rc, sm, acoef, u.su, u.sp, u.res, u.phi, var_u);
        if (sm.solver_status == 0) return;
        solve(g, ctrl, iwet, rc, sm, acoef, v.su, v.sp, v.res, v.phi, var_v);
        return;
    }

    const int n = g.ncells;
    const uv_equation* eq[2] = {&u, &v};
    solver_work* work[2] = {&sm.work, &sm.work_v};
    const int var[2] = {var_u, var_v};
    sm.solver_status = 1;
    bool due[2] = {false, false};
    const auto residual = [&](int e) {
        due[e] = solve_residual(g, ctrl, iwet, *work[e], acoef, eq[e]->su, eq[e]->sp, eq[e]->res, eq[e]->phi,
                                var[e]);
    };

    // One set of factors for both solves, from the matrix of the first
    // equation with something to solve when the set is missing or called
    // for; the solves only read it.
    std::optional<krylov_factors> factors;
    const auto prepare = [&] {
        if (!due[0] && !due[1]) return;
        const int first = due[0] ? 0 : 1;
        sm.ilu_set = 1;
        factors.emplace(sm, *work[first], acoef, work[first]->ap, n, !gmres);
        factors->prepare();
        sm.ilu_set = -1;
    };
    const auto run = [&](int e) {
        if (!due[e]) return;
        solver_work& w = *work[e];
        w.pair = true;
        w.pair_ran = false;
        const int ns = ctrl.nsweep(var[e]);
        if (gmres) {
            pgmres(g, sm, w, ns, acoef, w.ap, eq[e]->su, eq[e]->phi);
        } else {
            pbicgstab(g, sm, w, ns, acoef, w.ap, eq[e]->su, eq[e]->phi);
        }
        w.pair = false;
        w.r0_ready = false;
    };

    // Each solve of a small system runs on one thread (work_kind::solver_rows):
    // a team of two or more takes u and v at the same time. The region has the
    // whole team: its threads first share the two residual passes (a static
    // loop over u's chunks, then v's: on a team of four u's fall to the
    // first half and v's to the second), then two of them solve. The two are
    // the team's first and middle threads, as in the pressure correction's
    // crew (crew_of_two), so that each solves rows its half of the team has
    // just written: on the benchmark mesh the pair took a tenth to a quarter
    // less time than on threads 0 and 1.
    // Systems this small are never factored in blocks (whose solves would
    // share the blocks' scratch).
    const int team = omp_get_max_threads();
    const bool together = team >= 2 && !team_pays(n, work_kind::solver_rows) && n < sm.csr.ilu_block_rows;
    if (together) {
        std::optional<residual_pass> pass[2];
        for (int e = 0; e < 2; ++e)
            pass[e].emplace(g, ctrl, iwet, *work[e], acoef, eq[e]->su, eq[e]->sp, eq[e]->res, eq[e]->phi,
                            var[e]);
        const int nch = pass[0]->chunks();
        bool crews = false;
        std::optional<crew_handoff> handoff[2];
        team_region(team, [&] {
            team_for(0, 2 * nch - 1, [&](int k) { pass[k / nch]->rows(k % nch); });
            team_single([&] {
                due[0] = pass[0]->settle();
                due[1] = pass[1]->settle();
                prepare();
                // On a team of four or more, GMRES on factors solved in two
                // parts takes two threads for each of u and v.
                crews = gmres && omp_get_num_threads() >= 4 && sm.split_pairs && lusol_two_parts(n, sm.csr);
                if (crews) {
                    solve_crew proto;
                    proto.loops = sm.split_loops ? 2 : 1;
                    proto.split_chunk = sm.csr.ilu_parts.split_chunk;
                    for (auto& h : handoff) h.emplace(proto);
                }
            });
            const int nth = omp_get_num_threads();
            const int t = omp_get_thread_num();
            if (crews) {
                // u led by the first thread with the one a quarter into the
                // team, v by the middle one with the one at three quarters:
                // each pair solves the rows its threads have just written.
                // The norm of each residual (read by no solver) is taken by
                // the thread after the pair's second where the team has
                // one to spare (eight or more), else by the leader first.
                const bool spare = nth >= 8;
                for (int e = 0; e < 2; ++e) {
                    if (spare && t == e * (nth / 2) + nth / 4 + 1) pass[e]->norm();
                    if (t == e * (nth / 2)) {
                        if (!spare) pass[e]->norm();
                        work[e]->crew = &*handoff[e];
                        run(e);
                        work[e]->crew = nullptr;
                        handoff[e]->close();
                    } else if (t == e * (nth / 2) + nth / 4) {
                        handoff[e]->serve();
                    }
                }
            } else {
                // u on the first thread, v on the middle one, each taking
                // the norm of its residual first; both on the one thread
                // should the runtime give the region no more.
                const int me = nth < 2 ? -1 : crew_member(t, nth);
                for (int e = 0; e < 2; ++e) {
                    if (me < 0 || me == e) {
                        pass[e]->norm();
                        run(e);
                    }
                }
            }
        });
    } else {
        residual(0);
        residual(1);
        prepare();
        run(0);
        run(1);
    }
    if (!factors) return;

    // The rebuild rule over the pair: fresh factors take their count from
    // the first solve that ran on them; every other solve is judged by it.
    bool reference = factors->fresh();
    for (int e = 0; e < 2; ++e) {
        const solver_work& w = *work[e];
        if (!due[e] || !w.pair_ran) continue;
        if (reference) {
            factors->finish(w.pair_iters, w.pair_at_limit);  // counts the solve
            reference = false;
        } else {
            ++sm.set_solves[1];
            sm.set_cycles[1] += w.pair_iters;
            factors->judge(w.pair_iters, w.pair_at_limit);
        }
    }

    for (int e = 0; e < 2; ++e) {
        if (due[e] && solve_nan_found(g, rc, sm, eq[e]->phi, var[e])) {
            sm.solver_status = 0;
            return;
        }
    }
}

}  // namespace qel
