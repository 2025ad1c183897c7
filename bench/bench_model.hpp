#pragma once
// The model the whole-step benchmarks start from: every setting at its
// default, a closed basin on the grid they build, and the flow state set up
// as a run's first step finds it.
#include <omp.h>

#include <ostream>
#include <sstream>

#include "boundary/boundary_hooks.hpp"
#include "control/debug_cards.hpp"
#include "flow/deferred_correction.hpp"
#include "flow/imp_state.hpp"
#include "forcing/met_cards.hpp"
#include "hydro/bed_stress.hpp"
#include "hydro/hydro_defaults.hpp"
#include "hydro/hydro_init.hpp"
#include "hydro/wetting_drying.hpp"
#include "numerics/der_setup.hpp"
#include "numerics/interp_face.hpp"
#include "numerics/solver.hpp"
#include "run/flow_setup.hpp"
#include "run/input_selection.hpp"
#include "run/model.hpp"
#include "sediment/sed_params.hpp"

namespace qel::bench {

// The model of the card file `cards` in the working folder, read and set
// up as a run of the program does it (its console lines go to sink, no
// question waits for an answer), then `threads` threads for what follows.
inline void card_file_model(model& m, const char* cards, std::ostream& sink, int threads) {
    std::istringstream no_answers;
    console_io con{no_answers, sink, false};
    select_input_files(m, {cards}, con);
    flow_setup(m);
    omp_set_num_threads(threads);
}

// Default settings of every record, run mode 2 (flow only), time step dt.
inline void model_defaults(model& m, float dt) {
    m.run.run_mode = 2;
    debug_defaults(m.run);
    hydro_default(m.hydro, m.ctrl);
    solver_default(m.ctrl, m.solver);
    fric_default(m.fric);
    der_default(m.der);
    wind_default(m.met);
    m.ctrl.dtime = dt;
    m.ctrl.dtime_dbl = dt;
    m.ctrl.dtime_base = dt;
    m.ctrl.time_end = 1.0e9f;
}

// Walls on every outer face of m.grid, the solver, the flow state and the
// implicit step's arrays.
inline void closed_basin_init(model& m) {
    grid_geom& g = m.grid;
    bnd_init_closed(g, m.bnd);
    m.wd_links.wallcells = m.bnd.wallcells;
    m.wd_links.wallfaces = m.bnd.wallfaces;
    solver_alloc(g, m.ctrl, m.solver);
    hydro_init(g, m.hydro, m.ctrl, m.flow, m.wd_links, m.wd_work, {});
    solver_alloc(g, m.ctrl, m.solver);
    imp_alloc(g, m.imp);
    deferred_alloc(g, m.defcor);
}

// Wet and dry cells of the levels in m.flow (the closed basin is one pond),
// the interpolation and gradient operators, and the friction set-up.
inline void flow_operators_init(model& m) {
    grid_geom& g = m.grid;
    flow_state& fs = m.flow;
    m.hydro.waterponding = true;
    flow_wetdry(g, m.hydro, m.wd_links, fs, m.wd_work, 0);
    node_interp_setup(g, m.interp);
    der_coef_init(m.der, g, m.ctrl.skewcor, wet_flags{fs.iwet, fs.iwet1}, m.interp, m.ders);
    fric_init(g, m.fric, m.fricst, {}, false, m.sedst.d50, m.sedst.d90);
}

// Sediment on: three size classes (0.15, 0.3 and 0.8 mm) in nlayers bed
// layers of one composition (30, 40 and 30 %), the graded bed of the
// sediment benchmarks.
inline void three_class_bed(sed_params& sp, int nlayers) {
    sed_defaults(sp);
    sp.sed_on = true;
    sp.nsed = 3;
    sed_class_resize(sp);
    const float d[3] = {0.15f, 0.3f, 0.8f};
    for (int k = 1; k <= 3; ++k) {
        sp.cls(k).diameter = d[k - 1];
        sp.cls(k).diam_mode = 1;
    }
    sp.single_size = false;
    sp.nlayers = nlayers;
    bed_layer_resize(sp);
    for (int l = 1; l <= sp.nlayers; ++l) {
        sp.layer(l).specified = true;
        sp.layer(l).comp_mode = 4;
        sp.layer(l).fractions = {0.3f, 0.4f, 0.3f};
    }
}

}  // namespace qel::bench
