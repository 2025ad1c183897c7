#pragma once
// A whole flow model set up in memory on a grid built by the grid library
// (no card or grid file): defaults, a closed basin, the initial water level
// and bed of the test, the same initialisation as the flow set-up, and a
// time loop of the same three calls as the flow driver.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iostream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "boundary/bnd_ghost.hpp"
#include "boundary/boundary_hooks.hpp"
#include "control/debug_cards.hpp"
#include "control/gravity.hpp"
#include "control/messages.hpp"
#include "flow/deferred_correction.hpp"
#include "flow/face_values.hpp"
#include "flow/imp_state.hpp"
#include "forcing/met_cards.hpp"
#include "hydro/bed_stress.hpp"
#include "hydro/face_flux_init.hpp"
#include "hydro/hydro_defaults.hpp"
#include "hydro/hydro_init.hpp"
#include "hydro/wetting_drying.hpp"
#include "numerics/der_eval.hpp"
#include "numerics/der_setup.hpp"
#include "numerics/interp_face.hpp"
#include "numerics/solver.hpp"
#include "run/flow_imp.hpp"
#include "run/flow_update.hpp"
#include "run/model.hpp"
#include "run/time_step_control.hpp"
#include "support/test_grids.hpp"

namespace qel::runtest {

using field_fn = std::function<float(float x, float y)>;

// Settings of a test model, applied after the defaults.
struct flow_model_opts {
    float dt = 10.0f;                  // time step (s)
    bool frictionless = true;          // drag coefficient 0, no wall friction
    float cd = 0.0f;                   // drag coefficient when not frictionless
    bool constant_viscosity = true;    // eddy viscosity 1e-6 m^2/s (else the default model)
    std::function<void(model&)> tune;  // further settings before the initialisation
    // Adds the open-boundary records on the built grid (their cells and
    // per-cell arrays); without it the basin is closed.
    std::function<void(model&)> boundaries;
    // Adds the hydraulic structures on the built grid and bed, before the
    // first wetting and drying.
    std::function<void(model&)> structures;
};

// Builds the model on grid g with bed zb(x, y) (every cell, ghosts
// included) and water level eta(x, y) at rest.
inline std::unique_ptr<model> make_flow_model(grid_geom g, const field_fn& zb, const field_fn& eta,
                                              const flow_model_opts& o) {
    auto mp = std::make_unique<model>();
    model& m = *mp;
    m.run.run_mode = 2;
    debug_defaults(m.run);
    hydro_default(m.hydro, m.ctrl);
    solver_default(m.ctrl, m.solver);
    fric_default(m.fric);
    der_default(m.der);
    wind_default(m.met);
    m.ctrl.dtime = o.dt;
    m.ctrl.dtime_dbl = o.dt;
    m.ctrl.dtime_base = o.dt;
    m.ctrl.time_end = 1.0e9f;
    if (o.frictionless || o.cd > 0.0f) {
        m.fric.fric_method = fric_drag_coef;
        m.fric.fric_is_const = true;
        m.fric.fric_value = o.frictionless ? 0.0f : o.cd;
        m.fric.wall_fric = !o.frictionless;
    }
    if (o.constant_viscosity) {
        m.hydro.turb_model = 0;
        m.hydro.visc_coefs[visc_constant] = 1.0e-6f;
    }
    if (o.tune) o.tune(m);

    m.grid = std::move(g);
    grid_geom& gg = m.grid;
    for (int i = 1; i <= gg.ncells_total; ++i) gg.zb(i) = zb(gg.x(i), gg.y(i));
    if (o.boundaries) {
        o.boundaries(m);
        bnd_ghost_lists(gg, m.bnd);
    } else {
        bnd_init_closed(gg, m.bnd);
    }
    if (o.structures) o.structures(m);
    m.wd_links.wallcells = m.bnd.wallcells;
    m.wd_links.wallfaces = m.bnd.wallfaces;
    {
        std::vector<int> cells, faces;
        for (int s = 1; s <= m.bnd.nbndstr; ++s) {
            const bnd_ghost& str = m.bnd.bndstr(s);
            for (int j = 1; j <= str.nbcells; ++j) {
                cells.push_back(str.bcells(j));
                faces.push_back(str.bfaces(j));
            }
        }
        m.wd_links.obcells.assign(cells.size(), 0);
        m.wd_links.obfaces.assign(faces.size(), 0);
        std::copy(cells.begin(), cells.end(), m.wd_links.obcells.begin());
        std::copy(faces.begin(), faces.end(), m.wd_links.obfaces.begin());
    }
    m.ev_links.obcells = m.wd_links.obcells;
    m.ev_links.obfaces = m.wd_links.obfaces;
    solver_alloc(gg, m.ctrl, m.solver);
    hydro_init(gg, m.hydro, m.ctrl, m.flow, m.wd_links, m.wd_work, {});
    if (m.ctrl.maxit < 1) m.ctrl.maxit = m.ctrl.maxit0 = 30;
    solver_alloc(gg, m.ctrl, m.solver);
    imp_check_settings(m.ctrl);
    imp_alloc(gg, m.imp);
    deferred_alloc(gg, m.defcor);

    flow_state& fs = m.flow;
    for (int i = 1; i <= gg.ncells_total; ++i) fs.p(i) = 9.81f * eta(gg.x(i), gg.y(i));
    flow_wetdry(gg, m.hydro, m.wd_links, fs, m.wd_work, 0);
    // A closed basin is one pond: it stays wet only with ponding allowed, as
    // the flow set-up decides when the first wetting leaves every cell dry.
    bool all_dry = true;
    for (int i = 1; i <= gg.ncells && all_dry; ++i) all_dry = fs.iwet(i) == 0;
    if (all_dry) {
        m.hydro.waterponding = true;
        flow_wetdry(gg, m.hydro, m.wd_links, fs, m.wd_work, 0);
    }
    node_interp_setup(gg, m.interp);
    der_coef_init(m.der, gg, m.ctrl.skewcor, wet_flags{fs.iwet, fs.iwet1}, m.interp, m.ders);
    fric_init(gg, m.fric, m.fricst, {}, false, m.sedst.d50, m.sedst.d90);
    for (int i = 1; i <= gg.ncells_total; ++i) {
        fs.iwet1(i) = fs.iwet(i);
        fs.eta(i) = fs.iwet(i) == 1 ? fs.p(i) * flow_grav_inv : -999.0f;
    }
    der_grad_eval(m.ders, m.ders.grad_op_all, gg, 0, gg.zb, gg.dzbx, gg.dzby);
    interp_scal_cell2face(gg, m.interp, fs.iwet, m.ctrl.skewcor, gg.zb, face_interp_linear, gg.zbk, &gg.dzbx,
                          &gg.dzby);
    flow_grad_interp(gg, m.hydro, m.ctrl, m.interp, m.ders, m.der, fs);
    flow_convflux(gg, m.interp.fintp, fs);
    fric_eval(gg, m.hydro, m.fric, m.run.run_mode, false, m.waves, fs, m.fricst);
    flow_eddyvis(gg, m.hydro, m.fricst, m.waves, m.run.run_mode, m.interp, m.ev_links, fs, m.ev_work);
    // The initial state is the previous time level of the first step.
    for (int i = 1; i <= gg.ncells_total; ++i) {
        fs.p1(i) = fs.p(i);
        fs.h1(i) = fs.h(i);
        fs.u1(i) = fs.u(i);
        fs.v1(i) = fs.v(i);
    }
    if (m.ctrl.time_levels == 2) {
        fs.p2 = fs.p1;
        fs.h2 = fs.h1;
        fs.u2 = fs.u1;
        fs.v2 = fs.v1;
    }
    m.solver.solver_status = 1;
    return mp;
}

// One step as the flow driver takes it; `after` sees the completed step
// before its levels are copied.
inline void flow_model_step(model& m, const std::function<void(model&)>& after = {}) {
    time_step_control(m.ctrl, m.run, m.progress, m.solver.solver_status);
    flow_imp(m);
    if (after) after(m);
    flow_update(m.grid, m.ctrl, m.flow, m.sed, m.sedst, m.sal, m.salst);
}

// Water volume of the active cells (m^3), summed in double precision.
inline double water_volume(const model& m) {
    double v = 0.0;
    for (int i = 1; i <= m.grid.ncells; ++i)
        v += static_cast<double>(m.flow.h(i)) * static_cast<double>(m.grid.areap(i));
    return v;
}

// Fixture of the runs of an in-memory model: every test writes its
// diagnostic log into its own scratch folder (named after `tag`) and keeps
// the console quiet; what the run printed is in console_.
class quiet_run_fixture : public ::testing::Test {
protected:
    explicit quiet_run_fixture(std::string tag) : tag_(std::move(tag)) {}

    void SetUp() override {
        dir_ = testgrid::fresh_temp_dir(tag_);
        diag_set_file((dir_ / "QEL_DIAG.txt").string());
        saved_ = std::cout.rdbuf(console_.rdbuf());
    }
    void TearDown() override {
        std::cout.rdbuf(saved_);
        diag_set_file("QEL_DIAG.txt");
        std::filesystem::remove_all(dir_);
    }
    // Writes text to a file of that name in the scratch folder; returns its path.
    std::string write(const std::string& name, const std::string& text) const {
        std::ofstream(dir_ / name) << text;
        return (dir_ / name).string();
    }
    std::vector<std::string> log_lines() const {
        std::ifstream f(dir_ / "QEL_DIAG.txt");
        std::vector<std::string> out;
        for (std::string l; std::getline(f, l);) out.push_back(l);
        return out;
    }

    std::string tag_;
    std::filesystem::path dir_;
    std::ostringstream console_;
    std::streambuf* saved_ = nullptr;
};

// The console and the diagnostic log of one run, in a fresh folder named
// after `tag`, for as long as the object lives.
class quiet_run {
public:
    explicit quiet_run(const std::string& tag) : dir_(testgrid::fresh_temp_dir(tag)), saved_(std::cout.rdbuf()) {
        diag_set_file((dir_ / "QEL_DIAG.txt").string());
        std::cout.rdbuf(console_.rdbuf());
    }
    ~quiet_run() {
        std::cout.rdbuf(saved_);
        diag_set_file("QEL_DIAG.txt");
        std::filesystem::remove_all(dir_);
    }
    quiet_run(const quiet_run&) = delete;
    quiet_run& operator=(const quiet_run&) = delete;
    std::string console() const { return console_.str(); }
    // The diagnostic log written so far, whole.
    std::string log() const {
        std::ifstream f(dir_ / "QEL_DIAG.txt");
        std::stringstream s;
        s << f.rdbuf();
        return s.str();
    }

private:
    std::filesystem::path dir_;
    std::ostringstream console_;
    std::streambuf* saved_;
};

}  // namespace qel::runtest
