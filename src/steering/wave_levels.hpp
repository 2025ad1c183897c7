#pragma once
// The two steering levels of the wave forcing on the flow grid and the
// level in force at the flow time (wave_forcing). Eight fields are held at
// three levels: height, period, dissipation, breaking indicator, the two
// forcing components and the two components of the unit wave direction.
//
// At every flow step of a run with waves the current level is the blend of
// the level at T1 and the level at T2,
//   F(t) = F1 + (F2 - F1) w,   w = (t - T1) / (T2 - T1)
// (w held at 0 when the blend in time is off; F1 before T1, F2 after T2),
// the direction vector renormalised to unit length, and then the ramp:
//   H = s H,  F_x = r F_x,  F_y = r F_y,  s = sqrt(r),
// with the period floored at 1 s. The two steering levels are never ramped.
#include "control/array1.hpp"
#include "hydro/wave_forcing.hpp"

namespace qel {

// The fields of one level, in a fixed order: height, period, dissipation,
// indicator, forcing x, forcing y, unit x, unit y. Level 0 is the current
// level, 1 the level at T1, 2 the level at T2.
inline constexpr int wave_nfields = 8;
enum wave_field_id { wf_hgt, wf_per, wf_diss, wf_brk, wf_strx, wf_stry, wf_unitx, wf_unity };
struct wave_level {
    vec1<float>* f[wave_nfields];
    vec1<float>& operator[](int k) const { return *f[k]; }
};
wave_level wave_level_of(wave_forcing& wf, int level);

// The older level takes the newer one (T1 := T2 moves with it), n cells.
void wave_shift_levels(wave_forcing& wf, int n);
// The newer level takes the older one.
void wave_copy_old_to_new(wave_forcing& wf, int n);

// The current level from one steering level (1 or 2) as the initial
// coupling step sets it: height times sqrt(ramp), dissipation and forcing
// times ramp, the rest as it stands; n cells.
void wave_current_from_level(wave_forcing& wf, int level, float ramp, int n);

// The blend in time of the two levels into the current level at flow time
// t (single precision, as the steering times are compared), the direction
// vector renormalised (a vanishing vector stays zero) and wang set to its
// angle in radians; n cells.
void wave_blend(float t, float t1, float t2, bool temporal_interp, wave_forcing& wf, int n);

// The ramp of the current level on the active cells: period at least 1 s,
// forcing times ramp, height times sqrt(ramp) (0 for a ramp below 1e-10),
// and the roller energy times ramp when `roller_energy` is set.
void wave_ramp(float ramp, bool roller_energy, wave_forcing& wf, int ncells);

}  // namespace qel
