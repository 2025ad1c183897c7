/*
 * Turns the settled hydrodynamic settings into report text and sends it to the message module. One
 * helper per block appends to a shared vector of lines, so the order of the calls is the order on
 * the page, and printing starts only once the list is complete. The records are read and not
 * changed, so the text shows whatever they hold at the call. It belongs after hydro_init, which
 * replaces values such as density, viscosity, the iteration limits and the time levels.
 */
#include "hydro/hydro_summary.hpp"

#include <array>
#include <string_view>

#include "control/fixed_format.hpp"
#include "control/gravity.hpp"
#include "control/messages.hpp"
#include "hydro/hydro_init.hpp"
#include "numerics/solver.hpp"

namespace qel {

namespace {

// Short names of the gradient schemes, indexed by der_scheme from 1.
constexpr std::array<std::string_view, 8> gradient_scheme_names = {"CBGG", "CBGGCR",  "CBGGFR",  "CBGGLR",
                                                                   "NBGG", "CBWLSFS", "CBWLSNS", "CBFD"};

// The entry of a name table at a position counted from `base`; empty when
// the position lies outside the table.
template <class Table>
std::string name_at(const Table& table, int index, int base = 0) {
    // Tables differ in where their index starts: riemann counts from 1, so 2 with base 1 gives k =
    // 1, "HLL", while turb_model counts from 0 and needs no shift.
    const int k = index - base;
    // The test for a negative k must come before the cast to size_t below, which would turn -1
    // into a huge position. A bad index leaves the label with a blank value instead of stopping
    // the run.
    if (k < 0 || k >= static_cast<int>(table.size())) return {};
    return std::string(std::string_view(table[static_cast<std::size_t>(k)]));
}

std::string on_off(bool on) {
    return on ? "ON" : "OFF";
}

// The threads asked for and those a flow step takes on this grid. Without
// a thread card the maximum shows 0 and the run takes one thread. The card's
// count is cut to the threads the machine offers, and a grid of fewer than
// flow_cells_per_thread active cells per thread runs on fewer.
void thread_lines(std::vector<std::string>& out, const flow_ctrl& fc, int ncells) {
    if (fc.max_threads <= 0) {
        out.push_back("    Maximum Number of Threads:  " + format_i(0, 3) + " (no NUM_THREADS card)");
    } else {
        // The number is the count after the cut; the card's own value follows only where the two
        // differ. With 16 asked and 8 granted, the line shows 8 and then (NUM_THREADS 16).
        out.push_back("    Maximum Number of Threads:  " + format_i(fc.nthreads, 3) +
                      (fc.threads_asked != fc.nthreads
                           ? " (NUM_THREADS " + std::to_string(fc.threads_asked) + ")"
                           : std::string()));
    }
    // Same function and arguments as the set_run_threads call in hydro_init, so the count shown is
    // the count set. A change to one must be made in the other.
    const int used = fc.max_threads > 0 ? flow_step_threads(ncells, fc.nthreads) : 1;
    std::string line = "    Number of Threads used:     " + format_i(used, 3);
    // The reason is added only when the grid size lowered the count. Without a card nthreads keeps
    // its default of 1, equal to used, and nothing is added.
    if (used < fc.nthreads)
        line += " (one per " + std::to_string(flow_cells_per_thread) + " active cells; the grid has " +
                std::to_string(ncells) + ")";
    out.push_back(line);
}

// Start date as yyyy-mm-dd hh:mm:ss.
std::string start_date_text(const std::array<int, 6>& d) {
    return format_i(d[0], 4) + "-" + format_i(d[1], 2, 2) + "-" + format_i(d[2], 2, 2) + " " +
           format_i(d[3], 2, 2) + ":" + format_i(d[4], 2, 2) + ":" + format_i(d[5], 2, 2);
}

void water_lines(std::vector<std::string>& out, const hydro_params& hp) {
    out.emplace_back("  Water Properties:");
    out.push_back("    Temperature:             " + format_f(hp.tempw, 8, 2) + " deg C");
    // Salinity is shown where density or viscosity is computed from it. With a given density
    // (dens_method 0) hydro_init has overwritten salw with the salinity that yields rhow, so
    // combined with visc_method 2 the line shows that derived value, not a card's.
    if (hp.dens_method > 0 || hp.visc_method == 2) {
        out.push_back("    Salinity:                " + format_f(hp.salw, 8, 2) + " ppt");
        out.emplace_back("      Note: Used for constant viscosity and density if not specified");
    }
    out.push_back("    Density:                  " + format_f(hp.rhow, 9, 2) + " kg/m^3");
    // Scientific format, because a value near 1.2e-6 would print as zero with a few fixed
    // decimals.
    out.push_back("    Kinematic Viscosity:      " + format_es(hp.viscos, 11, 3) + " m^2/s");
}

void timing_lines(std::vector<std::string>& out, const flow_ctrl& fc) {
    out.emplace_back("  Timing");
    out.push_back("    Simulation Start Time:      " + start_date_text(fc.start_date) + " UTC");
    out.push_back("    Hydrodynamic time step:    " + format_f(fc.dtime, 9, 3) + " sec");
    out.push_back(free_line("        Note: Same time step for sediment, morphology change and salinity"));
    out.push_back("    Simulation Duration:    " + format_f(fc.run_duration, 11, 3) + " hours");
    out.push_back("    Ramp Duration:          " + format_f(fc.ramp_duration, 10, 3) + " hours");
}

void wetdry_lines(std::vector<std::string>& out, const hydro_params& hp) {
    out.emplace_back("  Wetting and Drying");
    out.push_back("    Drying Depth:            " + format_f(hp.hdry, 8, 3) + " m");
    // The depths the set-up puts in place of a card's: shown when a card gave one.
    if (hp.min_depth_card.given())
        out.push_back("    Minimum Depth:           " + format_f(hp.hmin, 8, 3) + " m");
    out.push_back("    Water Ponding:              " + on_off(hp.waterponding));
    out.push_back("    Narrow Channels:            " + on_off(hp.narrowchannels));
    // The one- and two-cell depths act only with narrow channels off; with
    // them on a depth a card gave is shown as not used.
    if (!hp.narrowchannels) {
        // With narrow channels off both depths act, so one card is enough to show both, the other
        // with the value the settings hold. In the branch below neither acts, so each is tied to
        // its own card.
        if (hp.dry1_card.given() || hp.dry2_card.given()) {
            out.push_back("    One-cell Drying Depth: " + format_f(hp.hdry1cell, 8, 3) + " m");
            out.push_back("    Two-cell Drying Depth: " + format_f(hp.hdry2cell, 8, 3) + " m");
        }
    } else {
        if (hp.dry1_card.given())
            out.push_back("    One-cell Drying Depth: " + format_f(hp.hdry1cell, 8, 3) + " m (not used)");
        if (hp.dry2_card.given())
            out.push_back("    Two-cell Drying Depth: " + format_f(hp.hdry2cell, 8, 3) + " m (not used)");
    }
}

void coriolis_lines(std::vector<std::string>& out, const hydro_params& hp, float avg_lat) {
    const bool f_plane = hp.coriolis_plane == 1;
    out.push_back(std::string("  Coriolis Approximation:       ") + (f_plane ? "F-PLANE" : "BETA-PLANE"));
    // The caller supplies the latitude, and must take it from the grid after hydro_init, which may
    // have replaced it by the mean of the cell latitudes.
    out.push_back("    Average Latitude:         " + format_f(avg_lat, 8, 3) + " deg");
    // On the f-plane fcor0 holds in every cell. On the beta-plane it is the value at the mean y of
    // the active cells, and the others differ by fcor_beta times their distance from it.
    if (f_plane)
        out.push_back("    Constant Value:           " + format_es(hp.fcor0, 11, 3) + " 1/s");
    else
        out.push_back("    Central Value:            " + format_es(hp.fcor0, 12, 3) + " 1/s");
}

void turbulence_lines(std::vector<std::string>& out, const hydro_params& hp, int run_mode) {
    const auto& c = hp.visc_coefs;
    out.push_back("  Turbulence Model:             " + name_at(turb_model_names, hp.turb_model));
    out.emplace_back("    Coefficients");
    out.push_back("    Constant:                  " + format_es(c[visc_constant], 10, 3));
    // These thresholds rely on the order of turb_model_names: CONSTANT and FALCONER list the
    // constant alone, PARABOLIC (2) adds bottom shear, and SUBGRID-WU (3) and later add horizontal
    // shear too. A model inserted into the table shifts them.
    if (hp.turb_model >= 2) out.push_back("    Current Bottom Shear:      " + format_f(c[visc_bottom], 6, 3));
    if (hp.turb_model >= 3) out.push_back("    Current Horizontal Shear:  " + format_f(c[visc_horiz], 6, 3));
    if (run_mode >= 3) {
        out.push_back("    Wave Bottom Shear:         " + format_f(c[visc_wave], 6, 3));
        out.push_back("    Wave Breaking:             " + format_f(c[visc_breaking], 6, 3));
    }
}

void implicit_lines(std::vector<std::string>& out, const flow_ctrl& fc, const der_settings& der,
                    bool debug_mode) {
    const res_tolerances& tol = fc.res_tol;
    out.emplace_back("    Solution Scheme:            IMPLICIT");
    // Only a notice within the summary: the run goes on. A step of exactly 1 s does not trigger
    // it.
    if (fc.dtime < 1.0f) {
        out.emplace_back("");
        out.push_back(free_line("WARNING: Extremely small time step for implicit scheme"));
    }
    // The weighting is left out for two levels, where it may still be the marker -1. hydro_init
    // picks three levels only for a weighting above 1.0e-4.
    if (fc.time_levels == 1) {
        out.emplace_back("    Temporal Scheme:            TWO-LEVEL");
    } else {
        out.emplace_back("    Temporal Scheme:            THREE-LEVEL");
        out.push_back("    Implicit Weighting Factor: " + format_f(fc.weighting, 6, 3));
    }
    out.push_back("    Advection Scheme:           " + name_at(advection_scheme_names, fc.advection_scheme));
    out.push_back("    Matrix Solver:              " + name_at(solver_name_table, fc.isolver));
    if (fc.isolver == solver_gs_sor || fc.isolver == solver_hybrid)
        out.push_back("    SOR Constant:           " + format_f(fc.sor_const, 9, 3));
    // With no baseline set, hydro_init has filled in the solver's default: for isolver 1 and 50000
    // cells, 50000 / 5000 + 30 = 40.
    out.push_back("    Maximum Solver Iterations:  " + format_i_grow(fc.maxit, 3));
    out.push_back("    Pressure Iterations:        " + format_i_grow(fc.nsweep(var_pp), 3));
    // The u entry stands for both velocity components; the defaults in sweep_table are equal for u
    // and v.
    out.push_back("    Velocity Iterations:        " + format_i_grow(fc.nsweep(var_u), 3));
    out.push_back("    Pressure Relaxation:        " + format_f(fc.relax(var_p_update), 6, 3));
    out.push_back("    Velocity Relaxation:        " + format_f(fc.relax(var_u), 6, 3));
    out.push_back("    Pressure Max Residual:      " + format_es(tol.p_max, 9, 2));
    out.push_back("    Pressure Target Residual:   " + format_es(tol.p_target, 9, 2));
    out.push_back("    Pressure Min Residual:      " + format_es(tol.p_min, 9, 2));
    out.push_back("    Velocity Max Residual:      " + format_es(tol.v_max, 9, 2));
    out.push_back("    Velocity Target Residual:   " + format_es(tol.v_target, 9, 2));
    out.push_back("    Velocity Min Residual:      " + format_es(tol.v_min, 9, 2));
    // The limit is stored as pressure over density, so dividing by gravity gives a height: the
    // default 196.2 m^2/s^2 is about 20 m.
    const float wl_max = fc.p_limit * flow_grav_inv;  // pressure back to metres
    // Limits of the divergence check of debug mode: not used without it.
    const std::string limit_use = debug_mode ? "" : " (not used)";
    out.push_back("    Water Level Max:            " + format_f_grow(wl_max, 7, 3) + " m" + limit_use);
    out.push_back("    Velocity Max:               " + format_f_grow(fc.vel_limit, 7, 3) + " m/s" +
                  limit_use);
    out.push_back("    Skewness Correction:        " + on_off(fc.skewcor));
    out.push_back("    Slope Limiter:              " + name_at(slope_limiter_names, der.slope_limiter));
    // der_scheme counts from 1 and slope_limiter from 0, hence the base here and none above.
    out.push_back("    Spatial Derivative Scheme:  " + name_at(gradient_scheme_names, der.der_scheme, 1));
}

void explicit_lines(std::vector<std::string>& out, const flow_ctrl& fc, const der_settings& der) {
    // Called for a nonzero scheme only, so whatever is not 1 is labelled SEMI_IMPLICIT.
    out.emplace_back(fc.solution_scheme == 1 ? "   Solution Scheme:             EXPLICIT"
                                             : "   Solution Scheme:             SEMI_IMPLICIT");
    out.push_back("    Order Accuracy:            " + format_i(fc.expl_order, 3));
    out.push_back("    Riemann Solver:             " + name_at(riemann_names, fc.riemann, 1));
    out.push_back("    Spatial Derivative Scheme:  " + name_at(gradient_scheme_names, der.der_scheme, 1));
    out.push_back("    Slope Limiter:              " + name_at(slope_limiter_names, der.slope_limiter));
}

}  // namespace

std::vector<std::string> hydro_summary_lines(const hydro_params& hp, const flow_ctrl& fc,
                                             const der_settings& der, const hydro_summary_extras& extras) {
    std::vector<std::string> out;
    out.emplace_back("");
    out.emplace_back("Hydrodynamics");
    water_lines(out, hp);
    timing_lines(out, fc);
    wetdry_lines(out, hp);
    // Wave lines need run mode 3 or more, the same threshold as the wave coefficients in
    // turbulence_lines. The roller line is nested because its flux acts only together with the
    // wave flux.
    if (extras.run_mode >= 3) {
        out.push_back("  Wave Mass Flux:               " + on_off(hp.wave_flux));
        if (hp.wave_flux) out.push_back("    Roller Mass Flux:           " + on_off(extras.roller_flux));
    }
    coriolis_lines(out, hp, extras.avg_lat);
    turbulence_lines(out, hp, extras.run_mode);
    out.emplace_back("  Numerical Methods");
    if (fc.solution_scheme == 0)
        implicit_lines(out, fc, der, extras.debug_mode);
    else
        explicit_lines(out, fc, der);
    thread_lines(out, fc, extras.ncells);
    return out;
}

void hydro_print(const hydro_params& hp, const flow_ctrl& fc, const der_settings& der,
                 const hydro_summary_extras& extras) {
    diag_print_lines(hydro_summary_lines(hp, fc, der, extras));
}

}  // namespace qel
