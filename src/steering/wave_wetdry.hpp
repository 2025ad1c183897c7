#pragma once
// The wave parameters of a flow step on the flow grid, made consistent with
// the step's depths and wet/dry state (the current level of wave_forcing,
// already blended and ramped for the step's time):
//   - the height limited to 0.88 h, height and wave forcing cleared on dry
//     cells;
//   - wave number, wave length and the two bottom orbital velocities from
//     the cell's depth and full current;
//   - with the wave mass flux on, the mass-flux velocity us, vs of the flow
//     state, U = (g H^2/16 [+ E_r/rho_w]) / (h c) along the wave direction,
//     the roller's energy E_r counting only with its mass-flux card;
//   - the wet mark raised on wet cells, with or without sediment transport:
//     a cell wetted by the set-up or the tide after the start of the run
//     then counts as wet when the flow hands its level to the wave grid.
// Only the active cells 1..ncells are read or written.
//
// wave_forcing_nan_check recomputes the forcing from linear theory as a
// diagnostic; no step of the run calls it.
#include <iosfwd>

#include "grid/grid_geom.hpp"
#include "hydro/flow_state.hpp"
#include "hydro/hydro_settings.hpp"
#include "numerics/der_op.hpp"
#include "steering/roller.hpp"
#include "hydro/wave_forcing.hpp"

namespace qel {

void wave_wetdry(const grid_geom& g, const hydro_params& hp, const roller_ctrl& rc, flow_state& fs,
                 wave_forcing& wf);

// Per-cell work of the diagnostic, sized at the first call and reused.
struct wave_nan_check_work {
    vec1<float> sxx, sxy, syy;     // radiation stresses per unit density of linear theory
    vec1<float> wavstrx, wavstry;  // the forcing they give
};

// For every active cell: S from linear theory (kh capped at 10), the forcing
// -(dSxx/dx + dSxy/dy), -(dSxy/dx + dSyy/dy) through the wet-cell gradient
// operator, and a report of the cell's values on `out` where either
// component is NaN or larger than 10 in magnitude. The report waits for one
// line of standard input only when it is a terminal. The step's forcing is
// not changed. Returns the number of cells reported.
int wave_forcing_nan_check(const grid_geom& g, const flow_state& fs, const wave_forcing& wf,
                           const der_state& ders, wave_nan_check_work& w, std::ostream& out);

}  // namespace qel
