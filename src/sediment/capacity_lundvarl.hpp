#pragma once
// Transport capacity by the LUND-VARL formula (Camenen and Larson): bed load
// and suspended load of combined waves and current, on bed shear stresses
// that account for ripples, transport-related roughness and the angle
// between waves and current; a reference concentration with an exponential
// concentration profile for the suspended load; with waves, the potential
// wave-induced transport (undertow, onshore roller transport and wave
// asymmetry).
//
// The pieces are pure single-precision functions; sedcapac_lundvarl runs
// them over the cells. Units: stresses in Pa, transport rates volumetric per
// unit width (m^2/s), diffusivities in m^2/s; g the flow model's gravity, kappa = 0.4.
#include "sediment/cell_stage.hpp"
#include "sediment/sed_flow_env.hpp"
#include "sediment/sed_params.hpp"
#include "sediment/sed_state.hpp"

namespace qel {

// Stress state of one wet cell, shared by all its classes. The primed values
// leave out the ripple roughness (grain + transport roughness only).
struct lv_stress {
    float fc = 0.0f, fw = 0.0f;              // current and wave friction factors, total roughness
    float fcp = 0.0f, fwp = 0.0f;            // the same without ripples
    float tauc = 0.0f, taucp = 0.0f;         // current bed shear stress 1/2 rhow f U^2 with fc, fc'
    float tauw = 0.0f;                       // maximum wave bed shear stress 1/2 rhow fw Uw^2
    float taucwm = 0.0f, taucwmax = 0.0f;    // combined mean and maximum stress with fc, fw
    float taucwmp = 0.0f, taucwmaxp = 0.0f;  // the same with fc', fw'
    float ustc = 0.0f, ustw = 0.0f;          // friction velocities sqrt(fc/2) U and sqrt(fw/2) Uw
    float ustcp = 0.0f;                      // sqrt(tau_c'/rhow)
    float sfc = 0.0f, sfw = 0.0f;            // sqrt(fc/2), sqrt(fw/2)
    float xc = 0.0f;                         // tau_c/(tau_c + tau_w) where both are above 0, else 0
    float rustc = 0.0f, rustw = 0.0f;        // 1/u*c and 1/u*w (0 where the velocity is 0)
    // The current and wave parts (kappa/6)^3 tau_c u*c/rhow and (kappa/9.42)^3 tau_w u*w/rhow
    // of the mixing scale's cube
    float mixc3 = 0.0f, mixw3 = 0.0f;
    float rrhow = 0.0f;  // 1/rhow
    // Mixing scale ((kappa/6)^3 tau_c u*c + (kappa/9.42)^3 tau_w u*w)/rhow)^(1/3): the
    // diffusivity over h sigma when the waves dissipate nothing (0 unless asked for)
    float mix = 0.0f;
};

// The stress state of a cell of depth h, current speed u, orbital velocity
// uw, period t, angle phi (rad) between waves and current, median diameter
// d50 and relative density s = rhos/rhow; with the mixing scale if with_mix.
lv_stress lundvarl_stress(float h, float u, float uw, float t, float phi, float d50, float s, float rhow,
                          bool with_mix = true);
// The same of c = |cos phi|.
lv_stress lundvarl_stress_cos(float h, float u, float uw, float t, float c, float d50, float s, float rhow,
                              bool with_mix = true);

// Grain of one class as the formula reads it.
struct lv_grain {
    float d = 0.0f;        // diameter (m)
    float ws = 0.0f;       // fall velocity (m/s)
    float taucr = 0.0f;    // critical shear stress (Pa)
    float delta = 0.0f;    // (rhos - rhow) g d: the stress of Shields number 1 (Pa)
    float cr_fac = 0.0f;   // 0.0035 exp(-0.3 D*)
    float rws = 0.0f;      // 1/ws (0 without fall velocity)
    float rdelta = 0.0f;   // 1/delta
    float taucr45 = 0.0f;  // -4.5 taucr: the exponent of the bed-load stresses times their stress
    float rsgd = 0.0f;     // 1/((rhos - rhow) g)
};
lv_grain lv_grain_of(float d, float ws, float dstar, float taucr, float rhos, float rhow);

// Suspended load of one class: diffusivity eps, reference volumetric
// concentration cref and the rate qs (m^2/s).
struct lv_susp {
    float eps = 0.0f;
    float cref = 0.0f;
    float qs = 0.0f;
    float decay = 0.0f;  // exp(-ws h/eps): the profile at the surface over cR (0 without fall velocity)
    float ed = 0.0f;     // eps/ws (0 without fall velocity)
};

// Suspended load at depth h, current speed u and wave dissipation diss
// (W/m^2) under the stress state st.
lv_susp lundvarl_suspload(const lv_stress& st, const lv_grain& gr, float h, float u, float diss, float rhow);
// The same in three steps, so that a cell's classes can take each in turn:
// the mixing m of a class (sigma without dissipation, else the cube
// (eps/h)^3), the diffusivity eps of m, and the load of eps.
float lundvarl_mixing(const lv_stress& st, const lv_grain& gr, float diss);
float lundvarl_eps(const lv_stress& st, float h, float m, float diss);
lv_susp lundvarl_susp_of(const lv_stress& st, const lv_grain& gr, float h, float u, float eps);

// The stress part of the bed loads of a class of critical stress taucr:
// tau_cw,m' exp(-4.5 taucr/tau_cw,max') / ((rhos - rhow) g)
float lundvarl_bed_term(const lv_stress& st, float taucr, float rhos, float rhow);
float lundvarl_bed_term(const lv_stress& st, const lv_grain& gr);

// Bed load qb (m^2/s) of a class of critical stress taucr and bed term bt.
float lundvarl_bedload(const lv_stress& st, float taucr, float bt);

// Fraction of breaking waves of a Rayleigh distribution under the
// depth-limited height Hmax = (0.88/k) tanh(gamma k h/0.88), k = 2 pi/L.
float break_frac_hmax(float h, float hrms, float wlen, float gamma);

// Undertow suspended load, onshore suspended load in the layer between
// trough and crest, and undertow bed load (m^2/s) of one class.
struct lv_undertow {
    float qs_u = 0.0f;
    float qs_on = 0.0f;
    float qb_u = 0.0f;
};

// Undertow velocity of a wave of rms height hrms, phase speed c = L/T and
// breaking fraction qb at depth h: the mass flux of the waves and of the
// roller returned below the trough level t = h - hrms/2.
float lundvarl_undertow_vel(float h, float hrms, float c, float qb);

// The undertow of a cell, shared by its classes: trough level t, undertow
// velocity Uu, onshore velocity Uon = Uu t/Hrms between trough and crest,
// and the class-free factor 12 sqrt(fc/2) Uu of the undertow bed load.
// Uu is 0 (no undertow or onshore term) without a layer below the trough
// or slower than 1e-4 m/s.
struct lv_undertow_cell {
    float hrms = 0.0f;
    float t = 0.0f;
    float uu = 0.0f;
    float uon = 0.0f;
    float qbu_fac = 0.0f;
};
lv_undertow_cell lundvarl_undertow_cell(const lv_stress& st, float h, float hrms, float c, float qb);

// The undertow loads of a class of suspended load su and bed term bt.
lv_undertow lundvarl_undertow(const lv_undertow_cell& uc, const lv_grain& gr, const lv_susp& su, float bt);
lv_undertow lundvarl_undertow(const lv_stress& st, const lv_grain& gr, const lv_susp& su, float bt, float h,
                              float hrms, float c, float qb);

// Velocity asymmetry r of the near-bed orbital velocity as a function of the
// Ursell number: fitted polynomials below 290 and below 2000, 0.21 above.
float lundvarl_asym_r(float ursell);

// Asymmetry bed load (m^2/s) of a class of bed term bt at depth h, of waves
// of rms height hrms, period t and representative orbital velocity urep:
// the class-free factor of the cell times bt.
float lundvarl_asym_fac(const lv_stress& st, float h, float hrms, float t, float urep);
float lundvarl_asym_bedload(const lv_stress& st, float bt, float h, float hrms, float t, float urep);

// Capacity of every active cell and class: CtstarP (at most cap_max) and
// rsk, the diffusivity epsvk and the reference concentration (in lvwork);
// with waves and wave-induced transport on, the potential wave-induced
// transport QwsP (kg/m/s, positive in the direction of wave travel) as if
// the bed were all of the class, 0 where the wave height is at most 2 hmin
// or the depth at most 3 hmin. Dry cells get CtstarP 0, rsk 1 and QwsP 0.
void sedcapac_lundvarl(const sed_flow_env& e, const sed_params& sp, sed_state& ss);
// sedcapac_lundvarl as a stage of the step's cell-local sequence.
sed_cell_stage lundvarl_stage(const sed_flow_env& e, const sed_params& sp, sed_state& ss);

}  // namespace qel
