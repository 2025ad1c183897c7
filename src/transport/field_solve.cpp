#include "transport/field_solve.hpp"

#include "control/team_region.hpp"

namespace qel {

void transport_solve(const grid_geom& g, flow_ctrl& ctrl, const flow_state& fs, const run_control& rc,
                     solver_mod& sm, const mat1<float>& acoef, vec1<float>& su, const vec1<float>& sp,
                     vec1<float>& res, vec1<float>& phi, int ivar, ilu_kept& keep, const field_accuracy& acc,
                     field_refine& w, field_low* low) {
    if (!field_needs_refinement(acc)) {
        solve_field(g, ctrl, fs.iwet, rc, sm, acoef, su, sp, res, phi, ivar, keep);
        if (low != nullptr) low->fill_zero();
        return;
    }

    // The sources and the iterate as they enter, for the residual of the
    // relaxed system in double.
    const int n = g.ncells, nt = g.ncells_total;
    solver_work_size(w.rhs, nt);
    solver_work_size(w.delta, nt);
    solver_work_size(w.res, nt);
    solver_work_size(w.su0, n);
    solver_work_size(w.phi0, n);
    each_cell(1, n, work_kind::solver_rows, [&](int p) {
        w.su0(p) = su(p);
        w.phi0(p) = phi(p);
    });
    solve_field(g, ctrl, fs.iwet, rc, sm, acoef, su, sp, res, phi, ivar, keep);
    if (sm.solver_status == 0) return;

    const float* lo = nullptr;
    if (low != nullptr && low->live) lo = low->v.data();
    const double relax = ctrl.relax(ivar);
    const bool rest = w.rest && w.su_rest.size() >= static_cast<std::size_t>(n) &&
                      w.sp_rest.size() >= static_cast<std::size_t>(n);
    team_flag nonzero;  // some r is not 0
    team_region(team_size(n, work_kind::solver_rows), [&] {
        // ap = (sum_k a_k - sp) / relax,
        // r = sum_k a_k phi_k + su + (1 - relax) ap phi_old - ap phi, in double
        bool mine = false;
        team_for_nowait(1, n, [&](int p) {
            const float* ac = acoef.column(p);
            const int* nb = g.cell2cell.column(p);
            double sa = 0.0, r = w.su0(p);
            for (int k = 0; k < g.ncface(p); ++k) {
                sa += ac[k];
                r += static_cast<double>(ac[k]) * phi(nb[k]);
            }
            const double ap = (sa - sp(p)) / relax;
            double old = w.phi0(p);
            if (lo != nullptr) old += lo[p - 1];
            r += (1.0 - relax) * ap * old - ap * phi(p);
            if (rest) r += static_cast<double>(w.su_rest(p)) + static_cast<double>(w.sp_rest(p)) * phi(p);
            w.rhs(p) = static_cast<float>(r);
            mine = mine || r != 0.0;
        });
        if (mine) nonzero.raise();
        team_for_nowait(1, nt, [&](int p) { w.delta(p) = 0.0f; });
    });
    if (!nonzero.raised()) {
        if (low != nullptr) low->fill_zero();
        return;
    }
    ++w.refinements;

    // ap delta = sum_k a_k delta_k + r on the same factors; the caller's
    // residual norm stays that of the entering iterate.
    const float norm = ctrl.resnorm(ivar);
    solve_field(g, ctrl, fs.iwet, rc, sm, acoef, w.rhs, sp, w.res, w.delta, ivar, keep);
    ctrl.resnorm(ivar) = norm;
    if (sm.solver_status == 0) return;
    if (low != nullptr) {
        solver_work_size(low->v, nt);
        low->live = true;
    }
    float* out = low != nullptr ? low->v.data() : nullptr;
    // phi + delta = s + e exactly (two-sum): phi := s, low := e
    each_cell(1, n, work_kind::solver_rows, [&](int p) {
        const float a = phi(p), d = w.delta(p);
        const float s = a + d;
        if (out != nullptr) {
            const float bv = s - a;
            out[p - 1] = (a - (s - bv)) + (d - bv);
        }
        phi(p) = s;
    });
}

}  // namespace qel
