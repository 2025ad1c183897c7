#pragma once
// Interface fluxes of the shallow-water equations (HLL, HLLC, Roe) through
// one face, from the water depth and velocity on each side and the unit
// normal of the face pointing from the left state to the right one. The
// result is the flux of mass h u.n (m^2/s) and of momentum
// h u (u.n) + g h^2/2 n (m^3/s^2), per unit face length, out of the left
// side. A side whose depth is at most the dry-side threshold counts as dry
// (no water, no velocity); two dry sides exchange nothing.
//
// Pure single-precision functions without state, safe to call from inside
// parallel loops. No scheme of the flow step uses them at present.

namespace qel {

// Water depth (m) and velocity components (m/s) on one side of a face.
struct swe_side {
    float h = 0.0f, u = 0.0f, v = 0.0f;
};

// Flux of mass and of x and y momentum through a face.
struct swe_flux {
    float mass = 0.0f, momx = 0.0f, momy = 0.0f;
};

// HLL flux with wave speeds from the two-rarefaction estimate of the star
// region (dry-bed speeds where one side is dry); hdry is the drying depth.
swe_flux flux_hll(const swe_side& left, const swe_side& right, float nx, float ny, float hdry);

// HLLC flux: HLL wave speeds plus the contact wave, which carries the
// tangential velocity of the upwind side; hmin is the dry-side threshold.
swe_flux flux_hllc(const swe_side& left, const swe_side& right, float nx, float ny, float hmin);

// Roe flux: velocities averaged with the square roots of the depths as
// weights, celerity sqrt(g (hL + hR)/2); hdry is the dry-side threshold.
swe_flux flux_roe(const swe_side& left, const swe_side& right, float nx, float ny, float hdry);

}  // namespace qel
