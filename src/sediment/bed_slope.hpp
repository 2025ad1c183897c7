#pragma once
// Effects of the bed slope on the transport: the Dey correction of the
// critical stress (through varsigma), the Bailard correction of the capacity,
// and the slope term Sb, a diffusion of the bed driven by the bed-load rate.
//
// The slopes of an active cell with speed U = uv above 1e-4 m/s:
//   along the flow   Ss = (dzb/dx u + dzb/dy v)/U, positive where the bed rises ahead,
//   across the flow  St = (u dzb/dy - v dzb/dx)/U.
// Slower cells keep their values.
#include "numerics/interp_state.hpp"
#include "sediment/cell_stage.hpp"
#include "sediment/sed_flow_env.hpp"
#include "sediment/sed_params.hpp"
#include "sediment/sed_state.hpp"

namespace qel {

// varsigma(i,k) *= (1 + Ss/a)^0.75 (1 - |St|/a)^0.37, a the tangent of the
// angle of repose. At or beyond the angle of repose a base counts as 0; the
// corrected factor stays within [hidexp_min, hidexp_max].
void bedslopecor_dey(const sed_flow_env& e, const sed_params& sp, sed_state& ss);
sed_cell_stage dey_stage(const sed_flow_env& e, const sed_params& sp, sed_state& ss);

// Where CtstarP >= 1e-5: the bed-load part times (1 - cb Ss), the suspended
// part times (1 - ub cs Ss/ws), ub the effective near-bed speed; rsk the
// suspended share of the new total. A factor below 0 counts as 0, so the
// capacity stays at or above 0 and rsk within [0, 1].
void bedslopecor_bailard(const sed_flow_env& e, const sed_params& sp, sed_state& ss);
sed_cell_stage bailard_stage(const sed_flow_env& e, const sed_params& sp, sed_state& ss);

// qb = h U (1 - rs) C, the bed-load rate of a class (kg/m/s), hu = h U.
inline float bedload_rate(float hu, float rs, float c) {
    return hu * (1.0f - rs) * c;
}

// The slope term of every class:
//   qbk(i,k) = h U (1 - rsk) Ctk                      (bed-load rate, kg/m/s)
//   Sb(i,k)  = c sum_faces a_f (zb1(nb) - zb1(i)) / areap(i),
//   a_f      = wet_i wet_nb ds/dn q_f, q_f the distance-weighted harmonic mean
//              of the two cells' rates (0 where either is 1e-10 or less).
// Each face is formed once by its owner and mirrored, so the term only moves
// bed between cells. Faces to ghost cells (open boundaries and walls) carry
// nothing, whatever the ghost holds; a hard-bottom cell
// whose bed has reached the hard bottom gives nothing to a lower neighbour
// or to a neighbour also at its hard bottom. acoef (nmaxfaces x
// ncells_total) is working storage; it holds the last class's coefficients
// afterwards.
void bedslope(const sed_flow_env& e, const interp_state& ip, const sed_params& sp, sed_state& ss,
              mat1<float>& acoef);

}  // namespace qel
