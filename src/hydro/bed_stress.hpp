#pragma once
// Bed shear stress: drag coefficients, roughness lengths and Manning
// coefficients by the roughness method, the bed shear stress and friction
// velocity of every cell with or without waves, and the wave-current mean
// stress models (QUAD, DATA2, DATA13 and the parametric fits HT91, F84,
// DSK88, GM79 of Soulsby et al.). Single precision throughout; kappa = 0.4,
// g the flow model's gravity (control/gravity.hpp).
//
// The single-cell routines are pure functions of their arguments (and of the
// read-only friction settings), safe to call from parallel loops.
#include <array>

#include "grid/grid_geom.hpp"
#include "hydro/flow_state.hpp"
#include "hydro/friction_settings.hpp"
#include "hydro/hydro_settings.hpp"
#include "hydro/wave_forcing.hpp"

namespace qel {

inline constexpr float fric_kappa = 0.4f;  // von Karman constant of the friction formulas

// ---- conversion formulas --------------------------------------------------

// Log-law drag coefficient at distance d from a wall of roughness length z0:
// (kappa / ln(d/z))^2, z = max(z0, 1e-6). The distance is kept at least e
// times the roughness length (the logarithm at least 1), so a distance at or
// below the roughness, zero or negative gives the finite limit kappa^2.
float cd_log_law(float d, float z0);
// Depth-averaged log-law drag coefficient (kappa / (ln(h/z) - 1))^2,
// z = max(min(z0, 0.5 h), 1e-5).
float cd_from_rough(float z0, float h);
// Roughness length of a drag coefficient: max(h / exp(1 + kappa/sqrt(cd)), 1e-6).
float rough_from_cd(float cd, float h);
// Drag coefficient of a Manning coefficient: g n^2 / d^0.3333,
// d = max(min(h, hcap), 0.1 n).
float cd_from_manning(float n, float h, float hcap);
// Manning coefficient of a drag coefficient: sqrt(cd min(h, hcap)^0.3333 / g).
float manning_from_cd(float cd, float h, float hcap);
// Apparent roughness length relative to the depth, from the effective speed
// ue, the current speed U and the drag coefficient:
// min(exp(-1 - kappa/sqrt(c)), 0.01), c = max(cd ue / max(U, 1e-6), 1e-5).
float z0_rel_from_cd(float ue, float U, float cd);
// -2 log10(x).
float neg2_log10(float x);
// Velocity relative to the wave transport velocity and a vector of length c
// along it: du = u - us, dv = v - vs, m = max(|(du, dv)|, 1e-8),
// cx = c du/m, cy = c dv/m.
void rel_vel_dir(float c, float u, float v, float us, float vs, float& du, float& dv, float& m, float& cx,
                 float& cy);
// Wave bottom-boundary-layer streaming stress 0.0637 rhow fs uw^3 L / T,
// fs = 3.6147 (1.25e-5 / (max(uw, 1e-6) T))^0.52, from the representative
// orbital velocity uw, the period T and the wave length L (z0 is not used).
float bbl_streaming_stress(float rhow, float z0, float uw, float T, float L);

// ---- quadratic stress ---------------------------------------------------------

// Current only: speed = |(u, v)|, tau = rho cd speed^2, ue = speed,
// ustar = sqrt(tau/rho + 1e-15).
void bedstress_quad(float rho, float cd, float u, float v, float& speed, float& ue, float& tau, float& ustar);
// Waves by the QUAD model: speed = |(u - us, v - vs)|,
// ue = sqrt(fw uw^2 + speed^2), tau = rho cd speed ue.
void bedstress_quad_wave(float wave_fric_coef, float rho, float cd, float u, float v, float us, float vs,
                         float uw, float& speed, float& ue, float& tau, float& ustar);

// ---- parametric wave-current models ------------------------------------------

// Coefficients of one parametric model.
struct wc_coef_table {
    float coef_i = 0.0f, coef_j = 0.0f;
    std::array<float, 4> a{}, m{}, n{}, b{}, p{}, q{};
    std::array<float, 4> lnfw{};  // ln fw at log10(A/z0) = 2..5
    std::array<float, 4> lncd{};  // ln cd at log10(h/z0) = 2..5 (HT91)
};

// The fixed coefficients of a model (wc_model 3..7); zeros for any other.
const wc_coef_table& wc_coefs_of(int wc_model);

// Loads the coefficient tables of fp.wc_model into fp (models 3..7; any
// other model changes nothing).
void wcstress_coefs(fric_params& fp);

// Look-ups of the tables at X = log10(A/z0) (wave friction factor, capped at
// 0.3) and Y = log10(h/z0) (HT91 drag coefficient), linear in the logarithm
// between the tabulated decades and extrapolated beyond them.
float fw_table_lookup(const std::array<float, 4>& lnfw, float uw, float T, float z0);
float cd_table_lookup(const std::array<float, 4>& lncd, float h, float z0);

// Mean-stress factor Yf of the models 3..7 for a current stress tauc and a
// wave stress tauw at angle phi between waves and current (1 when
// tauc < 1e-15).
float wc_ymean_factor(const wc_coef_table& t, float tauc, float tauw, float fw, float cd, float phi);

// The parametric models 2..7 (wc_data2 .. wc_gm79) for one cell. rho water
// density, cd_or_h the drag coefficient (HT91: the depth instead), z0
// roughness length, (u, v) current, (us, vs) wave transport velocity, uw
// representative orbital velocity, T period, thw wave direction (radians,
// grid frame; DATA2 does not use it). Outputs: speed of the current
// relative to the waves, effective near-bed speed ue, mean bed shear stress
// tau. The models differ only in their table (wc_coefs_of).
void wcstress_param(int model, float rho, float cd_or_h, float z0, float u, float v, float us, float vs,
                    float uw, float T, float thw, float& speed, float& ue, float& tau);

// cd * ue of one cell by the model fp.wc_model (QUAD with uw, the others
// with uw_rep); used by the boundary conditions.
float wcstress_mean(const fric_params& fp, float rho, float h, float cd, float z0, float u, float v, float us,
                    float vs, float uw, float uw_rep, float T, float thw);

// ---- every cell ---------------------------------------------------------------

// Drag coefficient, roughness length and Manning coefficient by the roughness
// method, the bed-slope factor (when on and morph_now), and the bed shear
// stress, effective speed, friction velocity and speed uv of every active
// cell. Waves take part when run_mode >= 3 and wf holds fields for every
// active cell.
void fric_eval(const grid_geom& g, const hydro_params& hp, const fric_params& fp, int run_mode,
               bool morph_now, const wave_forcing& wf, flow_state& fs, fric_state& fr);

// The cell loops of fric_eval in a team_region body: team_for_nowait over
// the cells 1..ncells.
void fric_eval_cells(const grid_geom& g, const hydro_params& hp, const fric_params& fp, int run_mode,
                     bool morph_now, const wave_forcing& wf, flow_state& fs, fric_state& fr);

}  // namespace qel
