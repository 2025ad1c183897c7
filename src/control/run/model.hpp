#pragma once
// The whole model: one of each state record. The main program owns the one
// instance; drivers (input selection, flow set-up, flow run) take model&,
// kernels take only the records they read or write.
#include "control/run_control.hpp"
#include "grid/grid_geom.hpp"
#include "hydro/flow_state.hpp"
#include "hydro/hydro_settings.hpp"
#include "steering/steering.hpp"

namespace qel {

struct model {
    run_control run;     // run mode, file names, version data, log
    grid_geom grid;      // the flow grid
    hydro_params hydro;  // water properties, wetting and drying, turbulence
    flow_ctrl ctrl;      // time stepping and solver controls of the flow model
    flow_state flow;     // the flow solution
    steer_ctrl steer;    // flow-wave coupling settings and state
};

}  // namespace qel
