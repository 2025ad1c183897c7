#pragma once
// Convection coefficient functions and normalised-variable weights of the
// transport equations.
//
// A coefficient function turns the diffusion conductance D (>= 0) and the
// convective flux F (positive out of the cell whose equation is assembled)
// of one face into the neighbour coefficient a_N of the linear cell
// equation; max(0, -F) is its upwind part. A weight function turns the
// normalised variable x of a face into the fraction w by which a deferred
// correction moves the face value from the upwind value toward the linear
// one (w = 0 upwind, w = 1 linear).
//
// All are pure single-precision functions without state, called from
// inside parallel loops.
#include <cmath>

namespace qel {

using conv_fn = float (*)(float d, float f);
using nvd_fn = float (*)(float x);

// ---- coefficient functions -----------------------------------------------------
// With c = |F| / max(D, |F|, 1e-6), the Peclet magnitude capped at 1:
float conv_none(float d, float f);         // 0: no coupling at all
float conv_upwind(float d, float f);       // D + max(0, -F)
float conv_hybrid(float d, float f);       // max(0, -F) + D max(0, 1 - 0.5 |F| / max(D, 1e-6))
float conv_powerlaw(float d, float f);     // D (1 - c^5) + max(0, -F)
float conv_exponential(float d, float f);  // max(0, -F) + D c / max(e^c - 1, 1e-6)

// ---- the part seen alike from both cells of a face ------------------------------
// Every coefficient function but conv_none is max(0, -F) + S(D, |F|). The
// two cells of a face see the same D and opposite F, so S is the same from
// both sides and a loop over faces may form it once.
inline float conv_inflow(float f) {
    return 0.0f > -f ? 0.0f : -f;
}
inline float conv_upwind_part(float d, float /*af*/) {
    return d;
}
inline float conv_hybrid_part(float d, float af) {
    const float ratio = af / (d > 1.0e-6f ? d : 1.0e-6f);
    const float r = 1.0f - 0.5f * ratio;
    return d * (0.0f > r ? 0.0f : r);
}
// c = |F| / max(D, |F|, 1e-6).
inline float conv_peclet_capped(float d, float af) {
    const float m = d > af ? d : af;
    return af / (m > 1.0e-6f ? m : 1.0e-6f);
}
inline float conv_powerlaw_part(float d, float af) {
    const float c = conv_peclet_capped(d, af);
    const float c5 = (c * c) * (c * c) * c;
    return d * (1.0f - c5);
}
// D c / max(e^c - 1, 1e-6); inline, so that the face loops of the momentum
// coefficients call only the exponential.
inline float conv_exponential_part(float d, float af) {
    const float c = conv_peclet_capped(d, af);
    const float e = std::exp(c) - 1.0f;
    return d * c / (e > 1.0e-6f ? e : 1.0e-6f);
}

// Coefficient function of the momentum equations for an advection scheme
// index: 0 none, 2 hybrid, 3 power law, 4 exponential, any other upwind
// (the higher-order schemes add their part by deferred correction).
conv_fn conv_for_momentum(int advection_scheme);

// Coefficient function of the sediment and salinity equations: 2 hybrid,
// 3 power law, 4 exponential, any other (0 included) upwind.
conv_fn conv_for_transport(int advection_scheme);

// ---- normalised-variable weights ------------------------------------------------
// Intervals are open below and closed above; x outside (0, 1] gives 0.
float nvd_gamma(float x);     // 2x to 0.5, then 1
float nvd_cubista(float x);   // 1.5x/(1-x) to 0.375, (3-2x)/(4-4x) to 0.75, then 1.5
float nvd_alvsmart(float x);  // 2.5x/(1-x) to 0.25, (3-2x)/(4-4x) to 0.75, then 1.5
float nvd_hoab(float x);      // 5x/(1-x) to 0.1667, 1 to 0.5, 0.5/(1-x) to 0.75, then 2

// Weight function of the bounded schemes 6..9 (GAMMA, CUBISTA, ALVSMART,
// HOAB); nullptr for any other index.
nvd_fn nvd_for_scheme(int advection_scheme);

// ---- TVD limiters psi(r) and slope averages -------------------------------------
// The family of limiters of the scheme table; no scheme of the flow model
// calls them at present.
float tvd_superbee(float r);
float tvd_minmod(float r);
float tvd_clamp2(float r);
float tvd_vanleer(float r);
float tvd_charm(float r);
float tvd_hcus(float r);
float tvd_hquick(float r);
float tvd_ospre(float r);
float tvd_koren(float r);
float tvd_vanalbada(float r);
float tvd_smart(float r);

float avg_minmod(float a, float b);
float avg_mean(float a, float b);
float avg_harmonic(float a, float b);
float avg_vanalbada(float a, float b);
float avg_mc(float a, float b);

}  // namespace qel
