#pragma once
// The sediment block of the settings summary: switches and options, the
// grain size or size-class table, adaptation, hard bottom, avalanching,
// scaling, bed slope, hiding, mixing, the mixing layer and bed layers with
// the statistics of the initial composition, and the numerical methods.
// Written to the console and then to the log.
#include <string>
#include <vector>

#include "sediment/sed_params.hpp"
#include "sediment/sed_state.hpp"

namespace qel {

struct grid_geom;
struct flow_ctrl;
struct der_settings;

struct sed_summary_env {
    const grid_geom& g;
    const flow_ctrl& fc;        // dtime, time_levels, weighting, isolver, advection_scheme
    const der_settings& der;    // der_scheme
};

std::vector<std::string> sed_summary_lines(const sed_summary_env& env, const sed_params& sp, const sed_state& ss);
void sed_summary(const sed_summary_env& env, const sed_params& sp, const sed_state& ss);

}  // namespace qel
