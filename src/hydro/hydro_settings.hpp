#pragma once
// Hydrodynamic settings: hydro_params (water properties, wetting and
// drying, turbulence, Coriolis) and flow_ctrl (time stepping, schemes,
// iteration and solver controls). Plain records: this header has no
// out-of-line code, so the numerical libraries below the hydrodynamic
// module may read them without linking to it.
#include <array>

#include "control/array1.hpp"
#include "control/card_place.hpp"
#include "numerics/solver_ctrl.hpp"

namespace qel {

// Names of the turbulence models, indexed by turb_model from 0.
inline constexpr std::array<const char*, 6> turb_model_names = {
    "CONSTANT", "FALCONER", "PARABOLIC", "SUBGRID-WU", "MIXING-LENGTH", "SUBGRID"};

// Members of visc_coefs.
enum visc_coef_index : int {
    visc_constant = 0,   // constant eddy viscosity (m^2/s)
    visc_bottom = 1,     // current bottom shear
    visc_horiz = 2,      // current horizontal shear
    visc_wave = 3,       // wave bottom shear
    visc_breaking = 4,   // wave breaking
    visc_max = 5,        // maximum eddy viscosity (m^2/s)
};

struct hydro_params {
    int dens_method = 2;         // 0 given, 1 Eckart, 2 UNESCO, 3 UNESCO second form
    float rhow = 1025.0f;        // water density (kg/m^3)
    float tempw = 15.0f;         // water temperature (deg C)
    int visc_method = 2;         // 0 given, 1 fresh water of T, 2 sea water of T and S
    float viscos = 1.1812e-6f;   // kinematic viscosity (m^2/s)
    float salw = 35.0f;          // salinity (ppt)
    bool waterponding = false;   // ponds not linked to a boundary may stay wet
    bool narrowchannels = false; // one-cell-wide channels may stay wet
    float hmin = 0.05f;          // depth kept in dry cells (m)
    float hdry = 0.05f;          // drying depth (m)
    float hdry1cell = 0.25f;     // one-cell drying depth (m)
    float hdry2cell = 0.1f;      // two-cell drying depth (m)
    bool wave_flux = false;      // wave mass flux in the flow equations
    bool vol_corr = false;       // volume-conservation correction switch (stored only)
    bool water_balance = false;  // water-volume balance of the implicit step
    bool cross_diff = false;     // eddy-viscosity cross diffusion (stored only)
    int turb_model = 5;          // index into turb_model_names
    std::array<float, 6> visc_coefs{1.0e-6f, 0.0667f, 0.2f, 0.5f, 0.1f, 20.0f};
    float sgs_l4 = 0.0f;         // sgs_l2 squared (m^4)
    float sgs_l2 = 0.0f;         // squared subgrid mixing length (m^2)
    int coriolis_plane = 1;      // 1 f-plane, 2 beta-plane
    float fcor0 = 0.0f;          // Coriolis parameter at the average latitude (1/s)
    float fcor_beta = 0.0f;      // beta-plane gradient (1/(m s))
    vec1<float> fcor;            // Coriolis parameter per cell, ghosts included (1/s)
    // The cards whose values the set-up replaces or settles against other
    // cards, kept for its warnings (hydro_init).
    bool mixing_off = false;     // USE_MIXING_TERMS OFF: no eddy viscosity whatever the other cards
    card_place mixing_off_card, turb_card, eddy_const_card, eddy_horiz_card;
    card_place min_depth_card, dry1_card, dry2_card, narrow_card;
    card_place salinity_card;    // WATER_SALINITY (read by the salinity module)
    card_place roller_flux_card;  // ROLLER_MASS_FLUX: acts with the roller and WAVE_FLUX only
};

// Names of the advection schemes, indexed by advection_scheme from 0.
inline constexpr std::array<const char*, 19> advection_scheme_names = {
    "NONE",   "UPWIND", "HYBRID", "POWERLAW", "EXPONENTIAL", "HLPA",  "GAMMA",
    "CUBISTA", "ALVSMART", "HOAB", "MINMOD", "MUSCL", "CHARM", "HCUS",
    "HQUICK", "OSPRE", "KOREN", "VAN_ALBADA", "SMART"};

// Riemann solvers of the explicit schemes, indexed by riemann from 1.
inline constexpr std::array<const char*, 3> riemann_names = {"ROE", "HLL", "HLLC"};

// Residual thresholds of the outer-iteration convergence test.
struct res_tolerances {
    float p_max = 0.001f;
    float p_min = 1.0e-8f;
    float p_target = 1.0e-4f;
    float v_max = 0.01f;
    float v_min = 1.0e-7f;
    float v_target = 0.001f;
    // Residuals at or below the targets whose least over the last
    // stall_iters iterations is no lower than stall_drop times their least
    // over the stall_iters before have reached what the state's precision
    // resolves: the step has converged (0: off); so have residuals at or
    // below stall_ulps rounding units of their field's largest value. Off
    // unless a card turns it on: once every step keeps its water it saves
    // no time (steps it ends early are repeated more often) and it moves
    // the tide.
    int stall_iters = 0;
    float stall_drop = 0.5f;
    float stall_ulps = 4.0f;
};

// The flow step's controls; the solver's own (solver, inner iterations,
// relaxation, residual norms) come from solver_ctrl.
struct flow_ctrl : solver_ctrl {
    int nstep = 0;                // time steps taken
    int nstep_before = 0;         // time steps the run had taken before the hot start it began from
    int ramp_steps = 0;           // time steps in the ramp
    int spinup_iter = 0;          // stored only
    int nprint = 20;              // steps between progress lines
    float dtime = 0.0f;           // time step in force (s); no default: set by card
    float dtime_prev = 0.0f;      // time step of the previous step (s)
    double dtime_base = 0.0;      // base time step (s)
    float time_start = 0.0f;      // start time (s)
    float timesecs = 0.0f;        // simulation time (s)
    double dtime_dbl = 0.0;       // double copy of dtime
    double timesecs_dbl = 0.0;    // master copy of the simulation time (s)
    float timehrs = 0.0f;         // simulation time (h)
    float time_end = 0.0f;        // end time (s)
    float run_duration = 0.0f;    // simulation duration (h)
    float ramp = 0.0f;            // ramp factor 0..1
    float ramp_duration = 0.0f;   // ramp duration (h)
    std::array<int, 6> start_date{};  // year, month, day, hour, minute, second
    double start_jday = 0.0;      // days since 1899-12-30 with the time of day
    double start_jhrs = 0.0;      // start_jday * 24
    double start_hrs_of_year = 0.0;  // hours from 1 January 00:00 of the start year
    bool skewcor = true;          // joint-cell skewness correction
    int solution_scheme = 0;      // 0 IMPLICIT, 1 EXPLICIT, 2 SEMI_IMPLICIT
    bool pred_corr = false;       // predictor-corrector switch
    bool autodt = true;           // automatic time-step reduction
    int time_levels = 1;          // 1 two-level, 2 three-level
    int advection_scheme = 4;     // index into advection_scheme_names
    int iter = 0;                 // current outer iteration
    int iprint = 10;              // outer iterations between residual lines
    int maxit = 0;                // outer iterations per step; 0 = solver default
    int maxit0 = 0;               // baseline of maxit
    int nstep_same_dt = 0;        // steps since the last change of dtime
    int ndt_halvings = 0;         // halvings of dtime_base in force
    float tcoef_new = 0.0f;       // three-level coefficient of the new level
    float tcoef_old = 0.0f;       // ... of the previous level
    float tcoef_older = 0.0f;     // ... of the second previous level
    // Whether the step in hand (levels_kept) and the last completed step
    // (levels_before) are three-level steps of a three-level run (2) or
    // two-level ones (1): the run's first step is two-level, every later one
    // three-level (step_time_levels).
    int levels_kept = 1;
    int levels_before = 1;
    float weighting = -1.0f;      // three-level weighting; -1 = two-level scheme
    res_tolerances res_tol;       // convergence thresholds
    float res_rel_p = 0.5f;       // required reduction of the pressure residual
    float res_rel_v = 1.0f;       // required reduction of the velocity residuals
    vec1<float> resnorm0{0.0f, 0.0f, 0.0f, 0.0f, 0.0f};  // normalisers of the convergence test
    float pres_corr_fac = 0.2f;   // pressure-correction factor with the minimum depth
    float p_limit = 196.2f;       // pressure limit of the divergence guard (m^2/s^2)
    float vel_limit = 10.0f;      // velocity limit of the divergence guard (m/s)
    int expl_order = 1;           // order of the explicit schemes (printed only)
    int riemann = 2;              // index into riemann_names from 1 (printed only)
    int nthreads = 1;             // threads of the flow model's parallel loops
    int max_threads = 0;          // thread maximum when the thread card was read
    int threads_asked = 0;        // the thread card's value (0 without the card)
    // The cards the set-up settles against other cards, whatever their
    // order, kept for its warnings (hydro_init).
    bool advection_off = false;   // USE_ADVECTION_TERMS OFF: no advection whatever ADVECTION_SCHEME says
    int temporal_word = -1;       // TEMPORAL_SCHEME: -1 not given, 0 TWO-LEVEL, 1 THREE-LEVEL
    float weight_given = -1.0f;   // IMPLICIT_WEIGHTING_FACTOR as used (cut to 0 to 1); -1 not given
    card_place advection_off_card, advection_card, temporal_card, weight_card, solver_card, ramp_card;
    card_place vel_limit_card, p_limit_card;  // VELOCITY_MAX, WSE_MAX: act under DEBUG_MODE only
};

// The three-level change of a cell's depth (or of any field of the three
// levels), t0 x - t1 x1 + t2 x2, in double. Each product of a float weight
// and a float value is exact in double and their sum rounds far below the
// unit of x: the change of a still basin 3 m deep is then 0, where in
// single precision 1.5 x alone rounds at the unit of 4.5 m (4.8e-7 m), and a
// cell's continuity closed on that rounding makes or loses water.
inline double three_level_change(const flow_ctrl& fc, float x, float x1, float x2) {
    return static_cast<double>(fc.tcoef_new) * x - static_cast<double>(fc.tcoef_old) * x1 +
           static_cast<double>(fc.tcoef_older) * x2;
}

}  // namespace qel
