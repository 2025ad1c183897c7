#include "hydro/hydro_cards.hpp"

#include <omp.h>

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdio>
#include <initializer_list>
#include <string>

#include "control/card_no_unit.hpp"
#include "control/card_place.hpp"
#include "control/card_readers.hpp"
#include "control/fixed_format.hpp"
#include "control/free_reader.hpp"
#include "control/gravity.hpp"
#include "control/input_guard.hpp"
#include "control/line_reader.hpp"
#include "control/messages.hpp"
#include "control/text_utils.hpp"
#include "control/time_calendar.hpp"
#include "hydro/water_properties.hpp"
#include "numerics/solver.hpp"

namespace qel {

namespace {

constexpr std::size_t word_width = 37;        // option words
constexpr std::size_t jdate_word_width = 12;  // STARTING_JDATE word
// Ceiling of the iteration cards: far above any useful count, low enough
// that a step always ends.
constexpr int max_iterations_card = 1000;

bool is(std::string_view name, std::initializer_list<std::string_view> cards) {
    return std::find(cards.begin(), cards.end(), name) != cards.end();
}

// One value after the card name; the cards read so take no unit word.
float card_real(line_reader& cards) {
    const float v = card_line_value<float>(cards, "a number");
    card_refuse_unit_word(cards);
    return v;
}
int card_int(line_reader& cards) {
    const int n = card_line_value<int>(cards, "an integer");
    card_refuse_unit_word(cards);
    return n;
}

std::string option_word(line_reader& cards, std::size_t width = word_width) {
    std::string w = card_line_value<std::string>(cards, "text");
    if (w.size() > width) w.resize(width);
    return std::string(text_trimmed(w));
}

// The option words of the cards, compared as written unless a card says
// otherwise; a word a card does not take ends the run, except where the card
// has a default for it.
constexpr auto turb_model_words = card_words_of(turb_model_names);
constexpr auto riemann_words = card_words_of(riemann_names, 1);
constexpr auto solver_words = card_words_of(solver_name_table);
constexpr auto advection_words = card_words_of(advection_scheme_names);
// The first letter decides, in any letter case; any other word is the f plane.
constexpr card_word coriolis_words[] = {{"F-PLANE", 1, 1}, {"BETA-PLANE", 2, 1}};
// The first three characters decide.
constexpr card_word solution_words[] = {{"IMPLICIT", 0, 3}, {"EXPLICIT", 1, 3}, {"SEMI_IMPLICIT", 2, 3}};
// THREE-LEVEL as written; any other word is the two-level scheme.
constexpr card_word temporal_words[] = {{"TWO-LEVEL", 0}, {"THREE-LEVEL", 1}};
// Advection and mixing are switched off by a word beginning "OFF"; ON keeps them.
constexpr card_word term_words[] = {{"ON", 1}, {"OFF", 0, 3}};

// The day number, hours and hours of the year of the start date.
void derive_start_fields(flow_ctrl& fc) {
    const auto& d = fc.start_date;
    fc.start_jday = julian_date(d[0], d[1], d[2], d[3], d[4], d[5]);
    fc.start_jhrs = 24.0 * fc.start_jday;
    fc.start_hrs_of_year = fc.start_jhrs - 24.0 * julian_day(d[0], 1, 1);
}

// STARTING_JDATE yyddd: two digits of the year, three of the day of the year.
void read_start_jdate(line_reader& cards, flow_ctrl& fc) {
    const std::string word = option_word(cards, jdate_word_width);
    const bool digits = word.size() >= 5 && std::all_of(word.begin(), word.begin() + 5,
                                                        [](char c) { return c >= '0' && c <= '9'; });
    if (!digits)
        card_value_error(cards, cards.line(),
                         "  Could not read a year and day of the year (yyddd) from \"" + word + "\"");
    int year = std::stoi(word.substr(0, 2));
    const int day_of_year = std::stoi(word.substr(2, 3));
    year += year <= 20 ? 2000 : 1900;
    // Leap years as the calendar routines count them: every fourth year.
    card_check_range(cards, "STARTING_JDATE day of the year", day_of_year,
                     card_range{-1.0e300, year % 4 == 0 ? 366.0 : 365.0});
    const calendar_date md = check_year_day(year, day_of_year);
    fc.start_date[0] = year;
    fc.start_date[1] = md.month;
    fc.start_date[2] = md.day;
    // With the hour in force (0, or that of an hour card before this one):
    // the start is the same whichever of the two cards comes first.
    derive_start_fields(fc);
}

bool file_cards(std::string_view name, line_reader& cards, run_control& rc) {
    if (name == "PARAMS_FILE") {
        const std::string file = card_line_value<std::string>(cards, "a file name");
        rc.mp_file = split_path(file).folder.empty() ? rc.flow_path + file : file;
        input_guard_add(rc.mp_file, "model-parameters file");
    } else if (name == "2D_MODE") {
        // accepted for older card files; there is no other mode
    } else {
        return false;
    }
    return true;
}

bool water_cards(std::string_view name, line_reader& cards, hydro_params& hp) {
    if (name == "WATER_DENSITY") {
        card_read_real(cards, "kg/m^3", "kg/m^3", hp.rhow);
        // Fresh water to dense brine and fluid mud, with room to spare.
        card_check_range(cards, name, hp.rhow, card_range::positive());
        card_check_range(cards, name, hp.rhow, card_range::at_most(2000.0));
        hp.dens_method = 0;
    } else if (name == "WATER_TEMPERATURE") {
        card_read_real(cards, "C", "C", hp.tempw);
        // The range of the sea-water density and viscosity formulas (from
        // sea water at its freezing point to 40 C).
        card_check_range(cards, name, hp.tempw,
                         card_range::between(water_temperature_min, water_temperature_max));
    } else if (is(name, {"WATER_VISCOSITY_KINEMATIC", "WATER_KINMATIC_VISCOSITY"})) {
        hp.viscos = card_real(cards);
        card_check_range(cards, name, hp.viscos, card_range::positive());
        hp.visc_method = 0;
    } else if (is(name, {"MIN_DEPTH", "MINIMUM_DEPTH", "MINIMUM_WATER_DEPTH"})) {
        card_read_real(cards, "m", "m", hp.hmin);
        card_check_range(cards, name, hp.hmin, card_range::at_least(0.0));
        hp.min_depth_card = card_place_of(cards, name);
    } else if (name == "DRYING_DEPTH") {
        card_read_real(cards, "m", "m", hp.hdry);
        // Cells are wet above the drying depth: a depth of zero leaves no
        // dry state and divides by the water depth of dry cells.
        card_check_range(cards, name, hp.hdry, card_range::positive());
        // Ten metres is no longer a drying depth but a dry model.
        card_check_range(cards, name, hp.hdry, card_range::at_most(10.0));
    } else if (is(name, {"DRYING_DEPTH_ONE_CELL", "ONE_CELL_DRYING_DEPTH"})) {
        card_read_real(cards, "m", "m", hp.hdry1cell);
        hp.dry1_card = card_place_of(cards, name);
    } else if (is(name, {"DRYING_DEPTH_TWO_CELL", "TWO_CELL_DRYING_DEPTH"})) {
        card_read_real(cards, "m", "m", hp.hdry2cell);
        hp.dry2_card = card_place_of(cards, name);
    } else if (name == "WATER_PONDING") {
        card_read_onoff(cards, hp.waterponding);
    } else if (is(name, {"ONE_CELL_WIDE_CHANNELS", "ONE-CELL-WIDE_CHANNELS", "NARROW_CHANNELS"})) {
        card_read_onoff(cards, hp.narrowchannels);
        hp.narrow_card = card_place_of(cards, name);
    } else if (is(name, {"CORIOLIS_APPROXIMATION", "CORIOLIS_PLANE"})) {
        hp.coriolis_plane = card_read_word_or(cards, name, coriolis_words, {.any_case = true}, 1);
    } else {
        return false;
    }
    return true;
}

bool time_cards(std::string_view name, line_reader& cards, flow_ctrl& fc, run_control& rc) {
    if (name == "HYDRO_TIMESTEP") {
        float value = card_missing_value;
        card_read_real(cards, "sec", "sec", value);
        fc.dtime = value;
        fc.dtime_prev = value;
        fc.dtime_dbl = static_cast<double>(value);
        fc.dtime_base = fc.dtime_dbl;
        if (!(value >= 1.0e-6f)) {
            rc.msg_lines[1] = free_line(value);
            diag_error("Invalid time step: ", rc.msg_lines[1],
                       "  HYDRO_TIMESTEP must be at least 1e-06 sec: " + number_text(value),
                       "  Card: " + std::string(text_trimmed(cards.line())), card_location(cards));
        }
        card_check_range(cards, name, value, card_range::positive());
    } else if (is(name, {"VARIABLE_TIMESTEP", "ADAPTATIVE_TIMESTEP"})) {
        card_read_onoff(cards, fc.autodt);
    } else if (name == "STARTING_DATE_TIME") {
        auto& d = fc.start_date;
        card_read_date(cards, d[0], d[1], d[2], d[3], d[4], d[5]);
        derive_start_fields(fc);
    } else if (name == "STARTING_JDATE") {
        read_start_jdate(cards, fc);
    } else if (name == "STARTING_JDATE_HOUR") {
        const int hour = card_int(cards);
        card_check_range(cards, name, hour, card_range::between(0, 23));
        fc.start_date[3] = hour;
        fc.start_date[4] = 0;
        fc.start_date[5] = 0;
        derive_start_fields(fc);
    } else if (is(name, {"DURATION_RUN", "SIMULATION_DURATION"})) {
        card_read_real(cards, "hrs", "hrs", fc.run_duration);
        // 3600 times the duration, the end time in seconds, must stay a
        // finite single-precision number.
        card_check_range(cards, name, fc.run_duration, card_range{0.0, 9.0e34, true, false});
        fc.time_end = 3600.0f * fc.run_duration;
    } else if (is(name, {"DURATION_RAMP", "RAMP_DURATION"})) {
        card_read_real(cards, "days", "hrs", fc.ramp_duration);
        card_check_range(cards, name, fc.ramp_duration, card_range::at_least(0.0));
        fc.ramp_card = card_place_of(cards, name);
    } else if (is(name, {"SPIN_UP_ITERATIONS", "SPINUP_ITERATIONS"})) {
        const int n = card_int(cards);
        fc.spinup_iter = std::max(n, 0);
        if (n != 0) card_not_used(cards, name, "The run makes no spin-up iterations (as with 0)");
    } else {
        return false;
    }
    return true;
}

// The words of a card whose values only the explicit schemes would use.
constexpr std::string_view implicit_steps = "Every step is computed by the implicit scheme";

// An inner iteration count: at least one sweep, at most the ceiling (cut to
// it with a warning).
int card_iterations(line_reader& cards, std::string_view name) {
    const int n = card_int(cards);
    card_check_range(cards, name, n, card_range::at_least(1.0));
    return card_clamp_count(cards, name, n, 1, max_iterations_card);
}

// A divergence limit is a magnitude: a negative value is taken as its size,
// with a warning.
float card_magnitude(const line_reader& cards, std::string_view name, float v) {
    card_check_range(cards, name, v, card_range::any());
    if (v >= 0.0f) return v;
    const float used = std::fabs(v);
    diag_warning(std::string(name) + " " + number_text(v) + " is below its limit of 0",
                 "  Using " + number_text(used) + ", its size", card_location(cards));
    return used;
}

// Advection and mixing can be switched off only with a word beginning "OFF".
bool switched_off(line_reader& cards, std::string_view name) {
    return card_read_word(cards, name, term_words) == 0;
}

bool term_cards(std::string_view name, line_reader& cards, hydro_params& hp, flow_ctrl& fc,
                bool* roller_flux) {
    auto& coef = hp.visc_coefs;
    if (is(name, {"PREDICTOR_CORRECTOR_SCHEME", "PREDICTOR_CORRECTOR"})) {
        card_read_onoff(cards, fc.pred_corr);
    } else if (name == "USE_ADVECTION_TERMS") {
        if (switched_off(cards, name)) {
            fc.advection_scheme = 0;
            fc.advection_off = true;
            fc.advection_off_card = card_place_of(cards, name);
            diag_warning("Turning off advection", "  Only recomended for testing or idealized cases");
        }
    } else if (name == "USE_MIXING_TERMS") {
        if (switched_off(cards, name)) {
            hp.turb_model = 0;
            coef[visc_constant] = 0.0f;
            hp.mixing_off = true;
            hp.mixing_off_card = card_place_of(cards, name);
            diag_warning("Turning off diffusion", "  Only recomended for testing or idealized cases");
        }
    } else if (name == "TURBULENCE_MODEL") {
        hp.turb_model = card_read_word(cards, name, turb_model_words);
        hp.turb_card = card_place_of(cards, name);
    } else if (name == "EDDY_VISCOSITY_CONSTANT") {
        // Eddy viscosities and their coefficients: a negative one would
        // turn mixing into its opposite.
        coef[visc_constant] = card_real(cards);
        card_check_range(cards, name, coef[visc_constant], card_range::at_least(0.0));
        hp.eddy_const_card = card_place_of(cards, name);
    } else if (name == "EDDY_VISCOSITY_BOTTOM") {
        coef[visc_bottom] = card_real(cards);
        card_check_range(cards, name, coef[visc_bottom], card_range::at_least(0.0));
    } else if (is(name, {"EDDY_VISCOSITY_HORIZONTAL", "EDDY_VISCOSITY_HORIZ"})) {
        coef[visc_horiz] = card_real(cards);
        card_check_range(cards, name, coef[visc_horiz], card_range::at_least(0.0));
        hp.eddy_horiz_card = card_place_of(cards, name);
    } else if (name == "EDDY_VISCOSITY_WAVE") {
        coef[visc_wave] = card_real(cards);
        card_check_range(cards, name, coef[visc_wave], card_range::at_least(0.0));
    } else if (is(name, {"EDDY_VISCOSITY_BREAKING", "VISCOSITY_COEF_WAVE_BREAKING"})) {
        coef[visc_breaking] = card_real(cards);
        card_check_range(cards, name, coef[visc_breaking], card_range::at_least(0.0));
    } else if (is(name, {"EDDY_VISCOSITY_MAX_LIMIT", "EDDY_VISCOSITY_MAX", "EDDY_VISCOSITY_MAXIMUM"})) {
        coef[visc_max] = card_real(cards);
        card_check_range(cards, name, coef[visc_max], card_range::at_least(0.0));
    } else if (is(name, {"EDDY_VISCOSITY_CROSS_DIFFUSION", "CROSS_DIFFUSION"})) {
        card_read_onoff(cards, hp.cross_diff);
        if (hp.cross_diff)
            card_not_used(cards, name, "The momentum equations take no cross-diffusion terms (as with OFF)");
    } else if (is(name, {"WAVE_FLUX", "WAVE_MASS_FLUX", "STOKES_VELOCITY", "STOKES_VELOCITIES",
                         "WAVE_VOLUME_FLUX", "WAVE_TRANSPORT_VELOCITY"})) {
        card_read_onoff(cards, hp.wave_flux);
    } else if (roller_flux && is(name, {"ROLLER_MASS_FLUX", "ROLLER_VOLUME_FLUX", "ROLLER_FLUX_VELOCITY"})) {
        card_read_onoff(cards, *roller_flux);
        hp.roller_flux_card = card_place_of(cards, name);
    } else {
        return false;
    }
    return true;
}

// Schemes and the controls of the outer and inner iterations.
bool scheme_cards(std::string_view name, line_reader& cards, flow_ctrl& fc) {
    if (name == "SOLUTION_SCHEME") {
        fc.solution_scheme = card_read_word(cards, name, solution_words);
        if (fc.solution_scheme != 0) card_not_used(cards, name, implicit_steps);
    } else if (name == "RIEMANN_SOLVER") {
        fc.riemann = card_read_word(cards, name, riemann_words);
        if (fc.riemann != flow_ctrl{}.riemann) card_not_used(cards, name, implicit_steps);
    } else if (is(name, {"EXPLICIT_ORDER", "EXPLICIT_SOLUTION_ORDER"})) {
        const int order = card_int(cards);
        fc.expl_order = card_clamp_count(cards, name, order, 1, 2);
        if (fc.expl_order != flow_ctrl{}.expl_order) card_not_used(cards, name, implicit_steps);
    } else if (is(name, {"HYDRO_MAX_ITERATIONS", "HYDRO_MAX_ITER", "SOLVER_MAX_ITER"})) {
        const int n0 = card_int(cards);
        // Every time step solves the equations at least once.
        if (n0 < 1)
            card_value_error(cards, cards.line(),
                             "  The maximum number of outer iterations must be at least 1");
        const int n = card_clamp_count(cards, name, n0, 1, max_iterations_card);
        fc.maxit = n;
        fc.maxit0 = n;
    } else if (is(name, {"MATRIX_SOLVER", "SOLVER_TYPE"})) {
        fc.isolver = card_read_word(cards, name, solver_words);
        fc.solver_card = card_place_of(cards, name);
    } else if (is(name, {"PRESSURE_CORRECTION_FACTOR", "PRES_CORR_FAC", "PRES_COR_FAC"})) {
        fc.pres_corr_fac = card_real(cards);
    } else if (is(name, {"PRESSURE_RELAXATION", "PRESSURE_RELAX", "PRES_RELAX"})) {
        // The level takes this share of the pressure correction: an
        // under-relaxation, as of the velocities.
        fc.relax(var_p_update) = card_real(cards);
        card_check_range(cards, name, fc.relax(var_p_update), card_range{0.0, 1.0, true, false});
    } else if (is(name, {"VELOCITY_RELAXATION", "VELOCITY_RELAX", "VEL_RELAX"})) {
        const float r = card_real(cards);
        // The momentum equations are divided by the relaxation factor.
        if (!(r > 0.0f && r <= 1.0f))
            card_value_error(cards, cards.line(),
                             "  The velocity relaxation must be greater than 0 and at most 1");
        fc.relax(var_u) = r;
        fc.relax(var_v) = r;
    } else if (is(name, {"SUCCESSIVE_OVER_RELAXATION_CONSTANT", "SOR_CONSTANT"})) {
        // Successive over-relaxation converges for factors between 0 and 2.
        fc.sor_const = card_real(cards);
        card_check_range(cards, name, fc.sor_const, card_range{0.0, 2.0, true, true});
    } else if (is(name, {"PRESSURE_ITERATIONS", "PRESSURE_ITER", "PRES_ITER", "PRESS_ITER"})) {
        const int n = card_iterations(cards, name);
        fc.nsweep(var_pp) = n;
        fc.nsweep0(var_pp) = n;
    } else if (is(name, {"VELOCITY_ITERATIONS", "VELOCITY_ITER", "VEL_ITER"})) {
        const int n = card_iterations(cards, name);
        fc.nsweep(var_u) = fc.nsweep(var_v) = n;
        fc.nsweep0(var_u) = fc.nsweep0(var_v) = n;
    } else {
        return false;
    }
    return true;
}

bool limit_cards(std::string_view name, line_reader& cards, flow_ctrl& fc, int* make_flow_1d) {
    res_tolerances& tol = fc.res_tol;
    if (is(name, {"PRESSURE_MAX_RESIDUAL", "PRES_MAX_RES"})) {
        tol.p_max = card_real(cards);
    } else if (is(name, {"PRESSURE_TARGET_RESIDUAL", "PRES_TARGET_RES"})) {
        tol.p_target = card_real(cards);
    } else if (is(name, {"PRESSURE_MIN_RESIDUAL", "PRES_MIN_RES"})) {
        tol.p_min = card_real(cards);
    } else if (is(name, {"VELOCITY_MAX_RESIDUAL", "VEL_MAX_RES"})) {
        tol.v_max = card_real(cards);
    } else if (is(name, {"VELOCITY_TARGET_RESIDUAL", "VEL_TARGET_RES"})) {
        tol.v_target = card_real(cards);
    } else if (is(name, {"VELOCITY_MIN_RESIDUAL", "VEL_MIN_RES"})) {
        tol.v_min = card_real(cards);
    } else if (name == "RESIDUAL_STALL_ITERATIONS") {
        // 0 turns the stall test off; the window holds at most eight.
        tol.stall_iters = card_clamp_count(cards, name, card_int(cards), 0, 8);
    } else if (name == "RESIDUAL_STALL_DROP") {
        tol.stall_drop = card_real(cards);
        card_check_range(cards, name, tol.stall_drop, card_range::between(0.0, 1.0));
    } else if (name == "RESIDUAL_STALL_ULPS") {
        tol.stall_ulps = card_real(cards);
        card_check_range(cards, name, tol.stall_ulps, card_range::at_least(0.0));
    } else if (is(name, {"VELOCITY_MAX", "VELOCITY_MAXIMUM"})) {
        float v = card_missing_value;
        card_read_real(cards, "m/s", "m/s", v);
        fc.vel_limit = card_magnitude(cards, name, v);
        fc.vel_limit_card = card_place_of(cards, name);
    } else if (is(name,
                  {"WSE_MAX", "WATER_SURFACE_ELEVATION_MAXIMUM", "WATER_LEVEL_MAX", "WATER_LEVEL_MAXIMUM"})) {
        float v = card_missing_value;
        card_read_real(cards, "m", "m", v);
        fc.p_limit = flow_grav * card_magnitude(cards, name, v);  // held as a pressure
        fc.p_limit_card = card_place_of(cards, name);
    } else if (name == "ADVECTION_SCHEME") {
        fc.advection_scheme = card_read_word(cards, name, advection_words);
        fc.advection_card = card_place_of(cards, name);
    } else if (is(name, {"TEMPORAL_SCHEME", "IMPLICIT_SCHEME"})) {
        fc.temporal_word = card_read_word_or(cards, name, temporal_words, {}, 0);
        fc.weighting = fc.temporal_word == 1 ? 1.0f : 0.0f;
        fc.temporal_card = card_place_of(cards, name);
    } else if (name == "IMPLICIT_WEIGHTING_FACTOR") {
        const float w = card_real(cards);
        card_check_range(cards, name, w, card_range::any());
        fc.weighting = std::clamp(w, 0.0f, 1.0f);
        if (fc.weighting != w)
            diag_warning(std::string(name) + " " + free_number(w) + " is outside 0 to 1",
                         "  Using " + free_number(fc.weighting), card_location(cards));
        fc.weight_given = fc.weighting;
        fc.weight_card = card_place_of(cards, name);
    } else if (is(name, {"NUM_THREADS", "OPENMP_THREADS"})) {
        const int n = card_int(cards);
        fc.threads_asked = n;
        fc.max_threads = std::max(omp_get_max_threads(), 1);
        fc.nthreads = std::min(n, fc.max_threads);
        // A count below one would leave the thread count of the run time
        // (every core) in force while the summary shows the card's value.
        if (fc.nthreads < 1) {
            diag_warning(std::string(name) + " " + std::to_string(n) + " is not a number of threads",
                         "  Using 1 thread", card_location(cards));
            fc.nthreads = 1;
        }
    } else if (name == "SKEWNESS_CORRECTION") {
        card_read_onoff(cards, fc.skewcor);
    } else if (make_flow_1d && name == "MAKE_FLOW_1D") {
        *make_flow_1d = card_int(cards);
    } else {
        return false;
    }
    return true;
}

bool balance_cards(std::string_view name, line_reader& cards, hydro_params& hp) {
    if (is(name, {"VOLUME_CONSERVATION_CORRECTION", "VOLUME_CORRECTION", "WATER_VOLUME_CORRECTION"})) {
        card_read_onoff(cards, hp.vol_corr);
        if (hp.vol_corr) card_not_used(cards, name, "The run makes no volume correction (as with OFF)");
    } else if (is(name, {"WATER_BALANCE", "WATER_VOLUME_BALANCE"})) {
        card_read_onoff(cards, hp.water_balance);
    } else {
        return false;
    }
    return true;
}

bool any_hydro_card(std::string_view name, line_reader& cards, hydro_params& hp, flow_ctrl& fc,
                    run_control& rc, bool* roller_flux, int* make_flow_1d) {
    return file_cards(name, cards, rc) || water_cards(name, cards, hp) || time_cards(name, cards, fc, rc) ||
           term_cards(name, cards, hp, fc, roller_flux) || scheme_cards(name, cards, fc) ||
           limit_cards(name, cards, fc, make_flow_1d) || balance_cards(name, cards, hp);
}

}  // namespace

bool hydro_cards(std::string_view name, line_reader& cards, hydro_params& hp, flow_ctrl& fc, run_control& rc,
                 bool& roller_flux, int& make_flow_1d) {
    return any_hydro_card(text_trimmed(name), cards, hp, fc, rc, &roller_flux, &make_flow_1d);
}


void hydro_check_run_time(const flow_ctrl& fc, const std::string& card_file) {
    const std::string in_file = "  Card file: " + card_file;
    // A card with a bad value has ended the run where it was read: a step
    // still unset means the card file has none.
    if (!(fc.dtime >= 1.0e-6f))
        diag_error("Invalid time step: ", free_line(fc.dtime), "  No HYDRO_TIMESTEP card", in_file);
    if (!(fc.run_duration > 0.0f) || !(fc.time_end > 0.0f))
        diag_error("No run duration: the run needs a DURATION_RUN card with a value above 0", in_file);
    if (fc.dtime_dbl > static_cast<double>(fc.time_end))
        diag_error("Time step longer than the run", "  HYDRO_TIMESTEP: " + number_text(fc.dtime) + " sec",
                   "  DURATION_RUN:   " + number_text(fc.run_duration) + " hrs", in_file);
    // Steps are counted in an int; keep well clear of its end.
    const double steps = static_cast<double>(fc.time_end) / fc.dtime_dbl;
    if (!(steps < 1.0e9))
        diag_error("Too many time steps: DURATION_RUN / HYDRO_TIMESTEP is " + number_text(steps),
                   "  At most 1000000000 steps can be counted", in_file);
}

}  // namespace qel
