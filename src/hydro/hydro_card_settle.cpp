/*
 * Reconciles flow settings that contradict each other, the grid or the time step, after the cards
 * have filled them in. The routines overwrite the losing setting in hydro_params or flow_ctrl and
 * cite the card concerned in a warning; a setting whose card was not given is changed without one.
 * Two routines only warn and change nothing. hydro_settle_switches has to run before
 * hydro_settle_schemes, because the zero viscosity left by switched-off mixing is one of the
 * conditions on which the latter replaces an advection scheme.
 */
#include "hydro/hydro_card_settle.hpp"

#include <cmath>
#include <string>

#include "control/fixed_format.hpp"
#include "control/messages.hpp"
#include "control/time_calendar.hpp"
#include "numerics/solver.hpp"

namespace qel {

namespace {

// Falls back to the bare number when k lies outside the table, so an unexpected code still gives a
// readable message instead of an out-of-range read.
std::string name_of(const auto& table, int k) {
    return k >= 0 && k < static_cast<int>(table.size()) ? std::string(table[static_cast<std::size_t>(k)])
                                                        : std::to_string(k);
}

// "<card> is read and not used" / `instead` / its place.
void not_used(const card_place& c, const std::string& instead) {
    diag_warning(c.card + " is read and not used", "  " + instead, c.where);
}

std::string metres(float v) {
    return number_text(v) + " m";
}

// A depth the card gave that differs from the one the run uses by more than
// the rounding of the product (0.15 against 5 x 0.03 is the same depth).
bool other_depth(float given, float used) {
    // The tolerance is relative to the depth used: for 0.15 m it is 1.5e-7 m, some ten float
    // steps. With a used depth of 0 any other given depth counts as different.
    return std::fabs(given - used) > 1.0e-6f * std::fabs(used);
}

}  // namespace

// Applies the two OFF switches, then settles the time weighting from temporal_word (negative: no
// card, 0: two levels, 1: three levels) and the weighting factor. A factor of 1e-4 or less counts
// as 0 when the cards are compared.
void hydro_settle_switches(hydro_params& hp, flow_ctrl& fc) {
    if (hp.mixing_off) {
        // Both cards lose their effect together, so each one given gets its own warning.
        for (const card_place* c : {&hp.turb_card, &hp.eddy_const_card}) {
            if (!c->given()) continue;
            diag_warning(c->card + " is not used: USE_MIXING_TERMS OFF turns the mixing off",
                         "  Using CONSTANT with an eddy viscosity of 0 (" + hp.mixing_off_card.cited() + ")",
                         c->where);
        }
        // Mixing off is expressed as the constant model with zero viscosity, not as a separate
        // state. hydro_settle_schemes recognises exactly this pair.
        hp.turb_model = 0;
        hp.visc_coefs[visc_constant] = 0.0f;
    }
    if (fc.advection_off) {
        if (fc.advection_card.given())
            diag_warning("ADVECTION_SCHEME is not used: USE_ADVECTION_TERMS OFF turns advection off",
                         "  Using NONE (" + fc.advection_off_card.cited() + ")", fc.advection_card.where);
        // Scheme 0 lies outside the ranges hydro_settle_schemes replaces (2 to 4, and 10 upwards),
        // so advection stays off there.
        fc.advection_scheme = 0;
    }
    // The scheme's word and the weighting factor give one weighting: the
    // factor with THREE-LEVEL (no factor: 1), none with TWO-LEVEL. Without
    // TEMPORAL_SCHEME the factor chooses the scheme as well: above 0 three
    // levels of its weight, 0 two levels; the log says which.
    const bool factor = fc.weight_card.given();
    // This branch only logs; without TEMPORAL_SCHEME fc.weighting keeps the value it came in with.
    if (fc.temporal_word < 0 && factor)
        diag_message(" " + fc.weight_card.line + " without TEMPORAL_SCHEME: " +
                         (fc.weight_given > 1.0e-4f
                              ? "three time levels of the weight " + free_number(fc.weight_given) +
                                    ", as with TEMPORAL_SCHEME THREE-LEVEL"
                              : std::string("two time levels, as with TEMPORAL_SCHEME TWO-LEVEL")),
                     fc.weight_card.where);
    if (fc.temporal_word == 0) {
        if (factor && fc.weight_given > 1.0e-4f)
            diag_warning("IMPLICIT_WEIGHTING_FACTOR is not used: " + fc.temporal_card.card +
                             " TWO-LEVEL asks for two time levels",
                         "  Using TWO-LEVEL (" + fc.temporal_card.cited() + ")", fc.weight_card.where);
        fc.weighting = 0.0f;
    } else if (fc.temporal_word == 1) {
        if (factor && !(fc.weight_given > 1.0e-4f))
            diag_warning(fc.temporal_card.card +
                             " THREE-LEVEL is not used: IMPLICIT_WEIGHTING_FACTOR 0 gives two time levels",
                         "  Using TWO-LEVEL (" + fc.weight_card.cited() + ")", fc.temporal_card.where);
        // THREE-LEVEL alone gives a weight of 1, with a factor of 0.5 it gives 0.5, and with a
        // factor of 0 it gives 0, which is two levels.
        fc.weighting = factor ? fc.weight_given : 1.0f;
    }
}

// Keeps the ramp at least one time step long and reports a ramp that the run is too short to
// finish. Durations are in hours, dtime in seconds.
void hydro_settle_ramp(flow_ctrl& fc) {
    const float step_hrs = fc.dtime / 3600.0f;
    // With dtime = 900 s the step is 0.25 hrs, so a ramp of 0.1 hrs becomes 0.25. A ramp of 0 is
    // raised too, but without a warning, since it asked for no ramp.
    if (fc.ramp_duration < step_hrs) {
        // A ramp of one step is no ramp: the forcing is whole from the first step.
        if (fc.ramp_duration > 0.0f && fc.ramp_card.given())
            diag_warning(fc.ramp_card.card + " " + number_text(fc.ramp_duration) +
                             " hrs is shorter than one time step",
                         "  Using " + number_text(step_hrs) +
                             " hrs, one step: the forcing is at full strength from the first step",
                         fc.ramp_card.where);
        fc.ramp_duration = step_hrs;
    }
    // Tested after the raise above, so the length compared is the one the run uses. A run duration
    // of 0 is left out.
    if (fc.ramp_card.given() && fc.ramp_duration > fc.run_duration && fc.run_duration > 0.0f) {
        const double share = 100.0 * ramp_cosine(fc.run_duration, fc.ramp_duration);
        diag_warning(fc.ramp_card.card + " " + number_text(fc.ramp_duration) +
                         " hrs is longer than the run (" + number_text(fc.run_duration) + " hrs)",
                     "  The forcing reaches " + number_text(share, 3) +
                         " % of its full strength by the end of the run",
                     fc.ramp_card.where);
    }
}

// Settles narrowchannels first, since it decides whether the one-cell and two-cell drying depths
// are derived from hdry or go unused.
void hydro_settle_drying(const grid_geom& g, hydro_params& hp) {
    if (g.ncells_poly > 0) {
        if (!hp.narrowchannels && hp.narrow_card.given())
            diag_warning(hp.narrow_card.card + " OFF is not used: the grid has polygonal cells", "  Using ON",
                         hp.narrow_card.where);
        hp.narrowchannels = true;
    }
    if (!hp.narrowchannels) {
        // A drying depth of 0.05 m gives 0.25 m and 0.1 m, whatever the cards said.
        const float one = 5.0f * hp.hdry, two = 2.0f * hp.hdry;
        if (hp.dry1_card.given() && other_depth(hp.hdry1cell, one))
            diag_warning(hp.dry1_card.card + " " + metres(hp.hdry1cell) +
                             " is replaced: with narrow channels off it is 5 times the drying depth",
                         "  Using " + metres(one), hp.dry1_card.where);
        if (hp.dry2_card.given() && other_depth(hp.hdry2cell, two))
            diag_warning(hp.dry2_card.card + " " + metres(hp.hdry2cell) +
                             " is replaced: with narrow channels off it is 2 times the drying depth",
                         "  Using " + metres(two), hp.dry2_card.where);
        hp.hdry1cell = one;
        hp.hdry2cell = two;
    } else {
        for (const card_place* c : {&hp.dry1_card, &hp.dry2_card})
            if (c->given()) not_used(*c, "With narrow channels on, no drying rule takes it");
    }
    if (hp.min_depth_card.given() && other_depth(hp.hmin, hp.hdry))
        diag_warning(hp.min_depth_card.card + " " + metres(hp.hmin) + " is replaced by the drying depth",
                     "  Using " + metres(hp.hdry), hp.min_depth_card.where);
    // Holds with narrow channels on or off. The comparison above must come first, as the given
    // depth is lost here.
    hp.hmin = hp.hdry;
}

// Leaves the limits as they were given; only the warning depends on debug_mode.
void hydro_warn_debug_limits(const flow_ctrl& fc, bool debug_mode) {
    if (debug_mode) return;
    for (const card_place* c : {&fc.vel_limit_card, &fc.p_limit_card})
        if (c->given()) not_used(*c, "It bounds the divergence check of DEBUG_MODE ON only");
}

// The message quotes hp.salw as the salinity in use, so it must already hold the value belonging
// to rhow when this is called.
void hydro_warn_salinity_replaced(const hydro_params& hp) {
    if (hp.dens_method != 0 || !hp.salinity_card.given()) return;
    diag_warning(hp.salinity_card.card + " does not set the water's density: WATER_DENSITY " +
                     number_text(hp.rhow) + " kg/m^3 does",
                 "  Using " + number_text(hp.salw, 4) +
                     " ppt, the salinity of that density, for the density and viscosity",
                 hp.salinity_card.where);
}

// Replaces turbulence, advection and solver choices that the coefficients or the grid cannot
// support. An ADI solver card only draws a warning; isolver stays 0.
void hydro_settle_schemes(const grid_geom& g, hydro_params& hp, flow_ctrl& fc) {
    const float ch = hp.visc_coefs[visc_horiz];
    if (hp.turb_model >= 3 && ch < 1.0e-6f) {
        // Blames the model's card if there is one, otherwise the card of the coefficient. With
        // neither given the model changes silently.
        const card_place& c = hp.turb_card.given() ? hp.turb_card : hp.eddy_horiz_card;
        if (c.given())
            diag_warning("TURBULENCE_MODEL " + name_of(turb_model_names, hp.turb_model) +
                             " needs a horizontal shear coefficient above 0: EDDY_VISCOSITY_HORIZONTAL is " +
                             number_text(ch),
                         "  Using PARABOLIC", c.where);
        hp.turb_model = 2;
    }
    // Schemes 2 to 4 fall back to upwind when the constant model has practically no viscosity. The
    // parabolic fallback above sets model 2, so it never leads here.
    if (hp.turb_model == 0 && hp.visc_coefs[visc_constant] < 1.0e-6f && fc.advection_scheme >= 2 &&
        fc.advection_scheme <= 4) {
        if (fc.advection_card.given())
            diag_warning("ADVECTION_SCHEME " + name_of(advection_scheme_names, fc.advection_scheme) +
                             " needs an eddy viscosity: the run has none",
                         "  Using UPWIND", fc.advection_card.where);
        fc.advection_scheme = 1;
    }
    // The limiter schemes (MINMOD to SMART) have no advection terms of their
    // own: momentum, sediment and salinity take them as upwind on every grid.
    if (fc.advection_scheme >= 10) {
        if (fc.advection_card.given())
            diag_warning("ADVECTION_SCHEME " + name_of(advection_scheme_names, fc.advection_scheme) +
                             " has no advection terms of its own: it runs as first-order upwind",
                         "  Using UPWIND", fc.advection_card.where);
        fc.advection_scheme = 1;
    }
    // ADI has no line solver: its sweeps are Gauss-Seidel sweeps.
    if (fc.isolver == 0 && fc.solver_card.given())
        diag_warning(fc.solver_card.card + " ADI has no solver of its own: its sweeps run as GAUSS-SEIDEL",
                     "  Using GAUSS-SEIDEL sweeps, as many as ADI's inner iterations", fc.solver_card.where);
    // Joint cells break the five-point pattern that solvers 6 and 7 need, so GMRES (4) takes over.
    if (g.ncells_joint > 0 && (fc.isolver == 6 || fc.isolver == 7)) {
        if (fc.solver_card.given())
            diag_warning(fc.solver_card.card + " " + name_of(solver_name_table, fc.isolver) +
                             " needs five-point systems: the grid has joint cells",
                         "  Using GMRES", fc.solver_card.where);
        fc.isolver = 4;
    }
}

}  // namespace qel
