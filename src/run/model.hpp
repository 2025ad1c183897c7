#pragma once
// The whole model: one of each state record. The main program owns the one
// instance; drivers (input selection, flow set-up, flow run, flow step) take
// model&, kernels take only the records they read or write.
#include <vector>

#include "boundary/bnd_state.hpp"
#include "control/run_control.hpp"
#include "flow/convergence_test.hpp"
#include "flow/deferred_correction.hpp"
#include "flow/imp_state.hpp"
#include "flow/step_timing.hpp"
#include "forcing/met_state.hpp"
#include "grid/grid_geom.hpp"
#include "grid/mesh_reader.hpp"
#include "hydro/eddy_viscosity.hpp"
#include "hydro/flow_state.hpp"
#include "hydro/friction_settings.hpp"
#include "hydro/hydro_settings.hpp"
#include "hydro/step_stats.hpp"
#include "hydro/wall_distance.hpp"
#include "hydro/wave_forcing.hpp"
#include "hydro/wetting_drying.hpp"
#include "io/hotstart_cards.hpp"
#include "io/output_cards.hpp"
#include "io/statistics_cards.hpp"
#include "numerics/der_op.hpp"
#include "numerics/der_settings.hpp"
#include "numerics/interp_state.hpp"
#include "numerics/solver.hpp"
#include "sediment/sed_state.hpp"
#include "sediment/sediment_cards.hpp"
#include "steering/roller.hpp"
#include "steering/steer_records.hpp"
#include "steering/steering.hpp"
#include "structures/struct_state.hpp"
#include "transport/sal_state.hpp"
#include "transport/salinity_cards.hpp"
#include "wave/wave_model.hpp"

namespace qel {

// Where the last progress report left off: the flow time it reported (s).
struct progress_mark {
    float t_last_print = 0.0f;
};

struct model {
    run_control run;     // run mode, file names, version data, log
    grid_geom grid;      // the flow grid
    hydro_params hydro;  // water properties, wetting and drying, turbulence
    flow_ctrl ctrl;      // time stepping and solver controls of the flow model
    flow_state flow;     // the flow solution
    steer_ctrl steer;    // flow-wave coupling settings and state
    progress_mark progress;  // last progress report of the time loop

    solver_mod solver;       // linear solvers and the status of the last step
    der_settings der;        // gradient scheme settings
    der_state ders;          // gradient operators
    interp_state interp;     // cell-to-face factors and node weights
    fric_params fric;        // bottom friction settings
    fric_state fricst;       // bottom friction per cell
    wetdry_links wd_links;   // what wetting and drying reads of boundaries and structures
    wetdry_work wd_work;     // scratch of wetting and drying
    eddy_links ev_links;     // what the eddy viscosity reads of boundaries and structures
    eddy_work ev_work;       // scratch of the eddy viscosity
    wall_work wall;          // dry cells of the wall distance (MIXING-LENGTH)
    step_stats stats;        // extremes of the last step
    imp_state imp;           // face eddy viscosity and scratch of the implicit step
    deferred_state defcor;   // scratch of the deferred convection corrections
    conv_state conv;         // residual history of the outer iterations of a step
    imp_timing imp_time;     // time spent in the implicit step

    bnd_state bnd;                  // boundary strings and closed edges
    std::vector<node_str> nodestr;  // node strings of a mesh grid file
    struct_state structs;           // hydraulic structures
    met_state met;                  // wind, pressure, precipitation
    hotstart_ctl hotstart;          // initial condition and hot-start output
    output_ctl output;              // output groups and listings
    stat_ctl stat;                  // statistics groups
    sed_params sed;                 // sediment settings
    sed_state sedst;                // sediment per cell
    sal_params sal;                 // salinity settings
    sal_state salst;                // salinity per cell
    roller_ctrl roller;             // surface roller settings
    wave_forcing waves;             // wave fields on the flow grid
    wave_wgrid wgrid;               // steering arrays on the wave grid (run mode 3)
    wave_model wave;                // the wave model (run modes 1 and 3)
};

}  // namespace qel
