#pragma once
// Bedform roughness of the dynamic roughness method: the bed roughness
// length of a cell from its grain roughness, ripples, megaripples, dunes and
// transport (sheet-flow) roughness, each scaled by its factor of
// fric_params and summed: rough_len = (sum of the heights) / 30.
//
// Lengths in metres. Powers of a base that can turn negative outside the
// predictors' range (an orbital velocity above 0.5 m/s in the megaripple
// height, a grain density below the water density) take the base as zero,
// so a predictor gives zero rather than NaN there.
#include "control/array1.hpp"
#include "grid/grid_geom.hpp"
#include "hydro/flow_state.hpp"
#include "hydro/friction_settings.hpp"
#include "hydro/hydro_settings.hpp"
#include "hydro/wave_forcing.hpp"

namespace qel {

// Height and length of a bedform (m).
struct bedform_dims {
    float height = 0.0f;
    float length = 0.0f;
};

// Heights and lengths of the ripples, megaripples and dunes of every cell
// (ncells_total), kept by bedform_rough_a between calls.
struct bedform_state {
    vec1<float> ripple_hgt, ripple_len;
    vec1<float> mega_hgt, mega_len;
    vec1<float> dune_hgt, dune_len;
};

// ---- predictors ---------------------------------------------------------------

// Grain roughness height 3 d90.
float grain_rough(float d90);
// Van Rijn dunes: height max(0.11 h (d50/h)^0.3 (1 - exp(-0.5 Ts)) (25 - Ts), 0),
// length 7.3 h, from the transport stage Ts.
bedform_dims dune_vanrijn(float h, float d50, float ts);
// Dune roughness height 1.1 eta (1 - exp(-25 eta/lambda)).
float dune_rough(float eta, float lambda);
// Ripple roughness height 8.01 eta^2 / max(lambda, eta, 1e-4).
float ripple_rough(float eta, float lambda);
// Megaripples from depth, current speed U and orbital velocity uw.
bedform_dims megaripple_dims(float h, float U, float uw);
// Current ripples of Soulsby (length 1000 d50, height length/7) and
// Raudkivi (length 2.7489 d50^0.35, height 0.0129 length d50^-0.253).
bedform_dims ripple_soulsby(float d50);
bedform_dims ripple_raudkivi(float d50);
// Transport roughness: 170 d50 sqrt(theta - theta_cr) above the critical
// Shields number, else 0; and the transport-stage form (never negative).
float transport_rough_a(float d50, float theta, float theta_cr);
float transport_rough_b(float d50, float ts);
// Critical Shields number of Soulsby for the dimensionless grain size D*.
float shields_crit_bedform(float dstar);

// Inputs of the time-dependent wave and current ripples of one cell.
struct ripple_inputs {
    float d50 = 2.0e-4f;           // median grain size (m)
    float h = 1.0f;                // depth (m)
    float U = 0.0f;                // current speed (m/s)
    float uw = 0.0f;               // representative orbital velocity (m/s)
    float T = 0.0f;                // wave period (s)
    float s = 2.65f;               // relative density of the grains
    float dstar = 1.0f;            // dimensionless grain size
    float theta_cr = 0.05f;        // critical Shields number
    float dt = 0.0f;               // time step (s); 0 or less gives the equilibrium at once
    float time_scale = 180000.0f;  // ripple time scale (s)
};

// Equilibrium wave or current ripples (Soulsby and Whitehouse), relaxed
// over the time step from the stored height and length; nothing changes
// when neither the waves nor the current move the grains.
void wave_ripple_sw(const ripple_inputs& in, float& eta, float& lambda);

// ---- one cell and every cell -------------------------------------------------

// One cell's inputs and the five roughness heights it gives.
struct bedform_cell {
    float h = 1.0f, uv = 0.0f, d50 = 2.0e-4f, d90 = 3.0e-4f;
    float uw = 0.0f, T = 0.0f;  // representative orbital velocity and period
    float area = 1.0f;          // cell area (m^2)
};
struct bedform_rough {
    float grain = 0.0f, ripple = 0.0f, megaripple = 0.0f, dune = 0.0f, transport = 0.0f;
    float sum() const { return transport + grain + dune + megaripple + ripple; }
};

// The five roughness heights of one cell; the ripple, megaripple and dune
// dimensions are updated in place (ripples from their stored values when
// time-dependent).
bedform_rough bedform_rough_b(const fric_params& fp, float rhow, float viscos, float rhosed, float dtime,
                              const bedform_cell& c, bedform_dims& ripple, bedform_dims& mega,
                              bedform_dims& dune);

// Every active cell: the five roughness arrays of fr and rough_len, and the
// bedform dimensions of bs (allocated on first use). Waves count when
// run_mode >= 3 and wf holds fields.
void bedform_rough_a(const grid_geom& g, const hydro_params& hp, const fric_params& fp, float rhosed,
                     float dtime, int run_mode, const wave_forcing& wf, const flow_state& fs,
                     const vec1<float>& d50, const vec1<float>& d90, fric_state& fr, bedform_state& bs);

}  // namespace qel
