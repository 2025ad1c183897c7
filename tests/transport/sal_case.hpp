#pragma once
// The salinity case of the salinity tests and benchmark: a grid with a flow
// state of given depth and face fluxes, closed walls (ghost cells dry), the
// solver set up, and the salinity records. Free of the test framework, so
// the benchmark builds it too.
#include <utility>
#include <vector>

#include "control/run_control.hpp"
#include "flow/deferred_correction.hpp"
#include "hydro/flow_state.hpp"
#include "hydro/hydro_settings.hpp"
#include "numerics/der_op.hpp"
#include "numerics/interp_state.hpp"
#include "numerics/solver.hpp"
#include "transport/sal_step.hpp"

namespace qel::saltest {

// A salinity case on grid g: every active cell wet at depth h, ghost cells
// dry (closed walls), no flow, face eddy viscosity 0, time step dt, upwind
// advection, the GMRES solver.
struct sal_case {
    grid_geom g;
    flow_ctrl ctrl;
    flow_state fs;
    mat1<float> visk;
    run_control rc;
    solver_mod sm;
    deferred_state defcor;
    interp_state interp;
    der_state ders;
    sal_params sp;
    sal_state ss;

    sal_case(grid_geom grid, float h, float dt) : g(std::move(grid)) {
        const std::size_t nt = static_cast<std::size_t>(g.ncells_total);
        const std::size_t nf = static_cast<std::size_t>(g.nmaxfaces);
        solver_default(ctrl, sm);
        ctrl.isolver = solver_gmres;
        ctrl.nsweep(var_sal) = 3;
        ctrl.advection_scheme = 1;
        ctrl.time_levels = 1;
        ctrl.dtime = dt;
        solver_alloc(g, ctrl, sm);
        fs.iwet.assign(nt, 0);
        for (int i = 1; i <= g.ncells; ++i) fs.iwet(i) = 1;
        fs.h.assign(nt, h);
        fs.h1.assign(nt, h);
        fs.hk.resize(nf, nt, h);
        fs.flux.resize(nf, nt, 0.0f);
        fs.acoef.resize(nf, nt, 0.0f);
        fs.su.assign(nt, 0.0f);
        fs.sp.assign(nt, 0.0f);
        visk.resize(nf, nt, 0.0f);
        deferred_alloc(g, defcor);
        sal_default(sp);
        sp.calc_sal = true;
        ss.sal.assign(nt, 0.0f);
        ss.sal1.assign(nt, 0.0f);
        ss.dsalx.assign(nt, 0.0f);
        ss.dsaly.assign(nt, 0.0f);
        ss.susal.assign(nt, 0.0f);
        ss.rssal.assign(nt, 0.0f);
    }

    sal_step_env env() {
        return sal_step_env{g, ctrl, fs, visk, rc, sm, defcor, interp, ders, 0, nullptr, {}};
    }

    // Uniform face flux of a current (u, v) at depth h on every face of an
    // active cell (outward positive), ghost faces included.
    void uniform_current(float u, float v) {
        for (int i = 1; i <= g.ncells; ++i)
            for (int k = 1; k <= g.ncface(i); ++k)
                fs.flux(k, i) = (u * g.fnx(k, i) + v * g.fny(k, i)) * fs.hk(k, i) * g.ds(k, i);
    }

    // Salinity to every cell (ghosts included) and to the previous level.
    void fill(float s) {
        ss.sal.fill(s);
        ss.sal1.fill(s);
    }

    // One salinity step at time t (h), as the time loop runs it: the new
    // level becomes the previous one afterwards.
    void step() {
        sal_step_env e = env();
        sal_imp(e, sp, ss);
        ss.sal1 = ss.sal;
    }

    // A salinity boundary on the cells of one side (1 north .. 4 west).
    void side_boundary(int side, float salval, float sal0) {
        std::vector<int> cells;
        for (int i = 1; i <= g.ncells; ++i)
            for (int k = 1; k <= g.ncface(i); ++k)
                if (g.face_dir(k, i) == side && g.cell2cell(k, i) > g.ncells) cells.push_back(i);
        sal_bnd_grow(sp);
        sal_bnd& b = sp.salbnd(sp.nsalbnd);
        b.nbcells = static_cast<int>(cells.size());
        b.bcells.assign(cells.size(), 0);
        b.bfaces.assign(cells.size(), 0);
        b.sal0.assign(cells.size(), sal0);
        for (std::size_t j = 0; j < cells.size(); ++j) {
            const int c = cells[j];
            b.bcells(static_cast<std::ptrdiff_t>(j) + 1) = c;
            for (int k = 1; k <= g.ncface(c); ++k)
                if (g.face_dir(k, c) == side && g.cell2cell(k, c) > g.ncells) {
                    b.bfaces(static_cast<std::ptrdiff_t>(j) + 1) = k;
                    fs.iwet(g.cell2cell(k, c)) = 1;  // open water beyond the boundary
                }
        }
        b.salval = salval;
    }
};

}  // namespace qel::saltest
