// Solver defaults, storage set-up and the solve dispatcher (see solver.hpp).
#include "numerics/solver.hpp"

#include <algorithm>
#include <cmath>
#include <iostream>
#include <string>
#include <utility>

#include "control/messages.hpp"
#include "control/team_region.hpp"
#include "numerics/ilu.hpp"
#include "numerics/team_sums.hpp"
#include "numerics/vector_kernels.hpp"

namespace qel {

void solver_default(flow_ctrl& ctrl, solver_mod& sm) {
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
void solver_prepare(const grid_geom& g, flow_ctrl& ctrl, solver_mod& sm) {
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
}

namespace {

void exchange(csr_mat& csr, ilu_kept& k) {
    std::swap(csr.ilu_val, k.val);
    std::swap(csr.ilu_idx, k.idx);
    std::swap(csr.ilu_ustart, k.ustart);
    std::swap(csr.ilu_perm, k.perm);
    std::swap(csr.ilu_permuted, k.permuted);
    std::swap(csr.ilu_order, k.order);
    std::swap(csr.ilu_blocks, k.blocks);
    std::swap(csr.ilu_own, k.own);
    std::swap(csr.ilu_lo, k.lo);
    std::swap(csr.ilu_hi, k.hi);
}

}  // namespace

void krylov_factors::prepare() {
    const int set = sm_.ilu_set;
    if (sm_.ilu_reuse && set >= 0 && set < static_cast<int>(sm_.ilu_keep.size())) {
        kept_ = &sm_.ilu_keep[static_cast<std::size_t>(set)];
        exchange(sm_.csr, *kept_);
        if (kept_->valid && !kept_->rebuild) return;
    }
    if (serial_copy_) {
        coef2csr_serial(acoef_, ap_, sm_.csr);
    } else {
        coef2csr(acoef_, ap_, sm_.csr);
    }
    int ierr = 0;
    ilutp(n_, sm_.ilut_droptol, sm_.ilut_permtol, sm_.ilut_lfil, sm_.csr, ierr);
    fresh_ = true;
    if (kept_ != nullptr) {
        kept_->valid = true;
        kept_->rebuild = false;
    }
}

void krylov_factors::finish(int iters, bool at_limit) {
    if (kept_ == nullptr) return;
    if (fresh_) {
        kept_->fresh_iters = iters;
    } else if (at_limit || iters > 2 * std::max(kept_->fresh_iters, 1)) {
        kept_->rebuild = true;
    }
}

krylov_factors::~krylov_factors() {
    if (kept_ != nullptr) exchange(sm_.csr, *kept_);
}

void solver_alloc(const grid_geom& g, flow_ctrl& ctrl, solver_mod& sm) {
    ilu_keep_reset(sm);
    sm.five_point = -1;  // the grid may be new: check it again
    solver_prepare(g, ctrl, sm);
    if (is_krylov_solver(ctrl.isolver)) sm.ilut_lfil = ctrl.isolver == solver_gmres ? 8 : 35;
}

void solve(const grid_geom& g, flow_ctrl& ctrl, const flow_state& fs, const run_control& rc, solver_mod& sm,
           const mat1<float>& acoef, vec1<float>& su, const vec1<float>& sp, vec1<float>& res,
           vec1<float>& phi, int ivar) {
    solver_prepare(g, ctrl, sm);
    const int n = g.ncells;
    solver_work_size(sm.work.ap, n);
    vec1<float>& ap = sm.work.ap;

    // Relaxed diagonal, relaxation term and normalised residual, one pass.
    const float relax = ctrl.relax(ivar);
    const float rrelax = 1.0f / relax;
    const float keep = 1.0f - relax;
    // The residual of every cell, wet or dry, also tells whether phi already
    // solves the equations exactly (as in still water, where every
    // coefficient and source leaves zero): then no solver has anything to do.
    // GMRES starts from this residual too: it is kept for it (r0) with its
    // sum of squares rather than formed again.
    const bool hand_over = ctrl.isolver == solver_gmres;
    if (hand_over) solver_work_size(sm.work.r0, n);
    float* r0 = hand_over ? sm.work.r0.data() : nullptr;
    int nonzero = 0, res_nonzero = 0;
    const int nch = row_chunks(n);
    chunk_parts r0_parts(nch);
    team_region(solver_team(n), [&] {
#pragma omp for schedule(static) reduction(max : nonzero, res_nonzero)
        for (int ch = 0; ch < nch; ++ch) {
            float r0_part = 0.0f;
            for (int p = chunk_first(ch), e = chunk_last(ch, n); p <= e; ++p) {
                const int nf = g.ncface(p);
                // sum_k a_k and sum_k a_k phi_k, each in face order, in one pass.
                const float* ac = acoef.column(p);
                const int* nbr = g.cell2cell.column(p);
                float sa = 0.0f, s = 0.0f;
                for (int k = 0; k < nf; ++k) {
                    const float a = ac[k];
                    sa += a;
                    s += a * phi(nbr[k]);
                }
                const float app = (sa - sp(p)) * rrelax;
                ap(p) = app;
                const float sup = su(p) + keep * phi(p) * app;
                su(p) = sup;
                const float r = s + sup - app * phi(p);
                res(p) = static_cast<float>(fs.iwet(p)) * r / app;
                if (r0 != nullptr) {
                    r0[p - 1] = r;
                    r0_part += r * r;
                }
                if (r != 0.0f) nonzero = 1;
                if (res(p) != 0.0f) res_nonzero = 1;  // a NaN counts as nonzero
            }
            r0_parts.put(ch, r0_part);
        }
    });
    const float r0_sum = r0_parts.total();
    // A residual of exact zeros has the norm 0 without summing it.
    ctrl.resnorm(ivar) =
        n > 0 && res_nonzero != 0 ? std::sqrt(adak(n, res.data()) / static_cast<float>(n)) : 0.0f;
    const float norm = ctrl.resnorm(ivar);

    sm.solver_status = 1;
    sm.work.r0_ready = false;
    if (nonzero == 0) return;
    sm.work.r0_sum = r0_sum;
    sm.work.r0_ready = hand_over;

    // Kept incomplete-LU factors: one set for the pressure correction, one
    // for the two momentum equations.
    sm.ilu_set = ivar == 1 ? 0 : (ivar == 2 || ivar == 3 ? 1 : -1);
    struct set_reset {
        int& set;
        ~set_reset() { set = -1; }
    } reset_set{sm.ilu_set};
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
                iccg5(g, sm, ns, acoef, ap, su, phi);
            } else {
                sip5(g, sm, ns, acoef, ap, su, phi);
            }
            break;
        case solver_iccgstab:
            if (ivar == 1) {
                iccg5(g, sm, ns, acoef, ap, su, phi);
            } else {
                iccgstab5(g, sm, ns, acoef, ap, su, phi);
            }
            break;
        default:
            break;
    }

    sm.work.r0_ready = false;
    if (rc.debug_mode) {
        for (int p = 1; p <= n; ++p) {
            if (isnan_r4(phi(p))) {
                std::cout << "isnan(phi(i))" << std::endl;
                if (sm.fail_dump) sm.fail_dump(p, ivar);
                sm.solver_status = 0;
                return;
            }
        }
    }
}

}  // namespace qel
