#pragma once
// Extremes of a time step over the wet cells: water level (as pressure),
// velocity components and Courant number, each with its cell.
#include <string>

#include "grid/grid_geom.hpp"
#include "hydro/flow_state.hpp"
#include "hydro/hydro_settings.hpp"

namespace qel {

// Results of the last flow_step_stat; read by the convergence test.
struct step_stats {
    float stat_p = 0.0f;  // signed p at the wet cell of largest |p| (m^2/s^2)
    int stat_ip = 1;
    float stat_u = 0.0f;  // signed u at the wet cell of largest |u| (m/s)
    int stat_iu = 1;
    float stat_v = 0.0f;  // signed v at the wet cell of largest |v| (m/s)
    int stat_iv = 1;
    float stat_cr = 0.0f;  // largest Courant number
    int stat_icr = 1;
};

// Finds the extremes over the wet active cells (cells reported by their
// input-grid id where that map exists). When print is not 0 the progress
// line step_stat_line is written to the console and the diagnostic log.
void flow_step_stat(const grid_geom& g, const flow_ctrl& fc, const flow_state& fs, step_stats& st,
                    int print);

// The progress line: "  WSE(cell)=level, U(cell)=u, V(cell)=v", with
// ", CR(cell)=courant" added for the explicit and semi-implicit schemes.
std::string step_stat_line(const step_stats& st, int solution_scheme);

}  // namespace qel
