#pragma once
// The meteorological module's initialisation and its calls in the flow step.
//
// Per step, before the outer iterations and after the boundary update:
// curves (wind, then pressure), gridded fields, stations. In every outer
// iteration of the Lagrangian frame the per-cell stress coefficient.
#include <string>
#include <vector>

#include "control/run_control.hpp"
#include "forcing/met_curves.hpp"
#include "forcing/met_state.hpp"
#include "grid/grid_geom.hpp"
#include "hydro/flow_state.hpp"
#include "hydro/hydro_settings.hpp"

namespace qel {

struct output_ctl;
struct der_state;

// The time frame of the flow control record.
met_clock met_clock_of(const flow_ctrl& fc);

// Allocates the per-cell fields of the sources switched on, reads the
// curves and stations and evaluates them at the start time. `out`, when
// given, loses its wind-velocity and wind-magnitude outputs for a stress file.
// With gridded wind or pressure it sets up the wind grid, its coefficients
// and files and evaluates the fields at the start; `ders` (the gradient
// operators) gives the pressure gradient.
void wind_init(const grid_geom& g, const flow_ctrl& fc, const run_control& rc, float rhow, met_state& ms,
               output_ctl* out = nullptr, der_state* ders = nullptr);
// With no card file behind it: start of the run, no folder.
void wind_init(const grid_geom& g, met_state& ms);

// The evaluations of one step at the step's time: wind curve, pressure
// curve (its inverse-barometer rise is left in ib_offset for the water-level
// boundaries), stations.
void met_step_eval(const grid_geom& g, const flow_ctrl& fc, float rhow, met_state& ms);
// The gridded wind and pressure of the step's time (nothing without them).
void met_field_step(const grid_geom& g, const flow_ctrl& fc, der_state& ders, met_state& ms,
                    const vec1<int>* iwet = nullptr);

// The fields of a run continued from a hot start, at the hot start time
// (the flow clock's seconds, with the ramp of that time): every source is
// evaluated there, its files read forward to it, so that the output written
// at that time holds the fields of that time and not of the run's start.
void met_restart_eval(const grid_geom& g, const flow_ctrl& fc, float rhow, der_state& ders, met_state& ms,
                      const vec1<int>* iwet);

// Lagrangian wind-stress coefficient of every active cell:
//   c = ramp (rho_a/rho_w) |Wr| Cd(|Wr|) A,  Wr = W - u + us
// W from the curves, else the gridded or station field; nothing without wind.
void wind_lagrangian_update(const grid_geom& g, const flow_ctrl& fc, const flow_state& fs, met_state& ms);

// The settings summary, line by line, and its writer (console and log).
std::vector<std::string> wind_summary_lines(const met_state& ms);
void wind_summary(const met_state& ms);

}  // namespace qel
