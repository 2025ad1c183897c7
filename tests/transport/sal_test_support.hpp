#pragma once
// Fixtures of the salinity tests: a Cartesian grid built by the grid
// library with a flow state of given depth and face fluxes, closed walls
// (ghost cells dry), the solver set up, and the salinity records; the
// console captured; the diagnostic log read back.
#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

#include "control/messages.hpp"
#include "control/run_control.hpp"
#include "hydro/flow_state.hpp"
#include "hydro/hydro_settings.hpp"
#include "hydro/implicit/deferred_correction.hpp"
#include "kolf/kolf_model.hpp"
#include "numerics/der_op.hpp"
#include "numerics/der_test_grids.hpp"
#include "numerics/interp_state.hpp"
#include "numerics/solver.hpp"
#include "support/test_files.hpp"
#include "transport/sal_step.hpp"

namespace qel::saltest {

// Lines of a text file.
inline std::vector<std::string> file_lines(const std::string& file) {
    std::ifstream in(file);
    std::vector<std::string> out;
    for (std::string l; std::getline(in, l);) out.push_back(l);
    return out;
}

inline std::vector<std::string> split_lines(const std::string& text) {
    std::vector<std::string> out;
    std::istringstream in(text);
    for (std::string l; std::getline(in, l);) out.push_back(l);
    return out;
}

// Standard output captured while the object lives.
class console_capture {
public:
    console_capture() : saved_(std::cout.rdbuf(buf_.rdbuf())) {}
    ~console_capture() { std::cout.rdbuf(saved_); }
    console_capture(const console_capture&) = delete;
    console_capture& operator=(const console_capture&) = delete;
    std::vector<std::string> lines() const { return split_lines(buf_.str()); }

private:
    std::ostringstream buf_;
    std::streambuf* saved_;
};

// The diagnostic log of one test in its own folder.
class diag_scope {
public:
    diag_scope() : dir_("sal_diag") { diag_set_file(dir_.file("QEL_DIAG.txt")); }
    ~diag_scope() { diag_set_file("QEL_DIAG.txt"); }
    std::vector<std::string> lines() const { return file_lines(dir_.file("QEL_DIAG.txt")); }
    const testfiles::temp_dir& dir() const { return dir_; }

private:
    testfiles::temp_dir dir_;
};

// One string group of a model-data boundary-ID file with its salinity
// series (a property left empty is not written).
struct series {
    std::string group;
    std::vector<float> times, values;
};

// Writes a model-data boundary-ID file holding the groups; returns its name.
inline std::string bid_file(const testfiles::temp_dir& d, const std::string& name,
                            const std::vector<series>& groups) {
    const std::string file = d.file(name);
    int st = 0;
    ko_initialize(st);
    hid_t f = -1;
    ko_create_file(file, 1, f, st);
    for (const series& s : groups) {
        hid_t g = -1;
        ko_create_generic_group(f, s.group, g, st);
        if (!s.times.empty())
            ko_write_property_float(g, "Sal_Times", static_cast<int>(s.times.size()), s.times, -1, st);
        if (!s.values.empty())
            ko_write_property_float(g, "Salinity", static_cast<int>(s.values.size()), s.values, -1, st);
        ko_close_group(g, st);
    }
    ko_close_file(f, st);
    return file;
}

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
