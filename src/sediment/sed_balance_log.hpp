#pragma once
// The sediment volume balance of a morphology step, written to the console
// and the log. In m^3 of solid sediment (mass / rhos), per size class and
// for all classes together (entry 0):
//   storage    change of the load in the water over the step: a h C/beta
//              of a wet cell (a = A / rhos), the load L/rhos a dry cell
//              keeps (it kept the load of its last wet step and hands it
//              back when it wets); the net entry holds the present amount
//              less that at the start of the first balance step
//              (bal_start)
//   bedvol     sum (1 - n) A dzb, split into erosion (<= 0) and deposition;
//              the net entry (all classes only) the bed against the start,
//              zb + zb_low - zb0
//   efflux     sum over the open boundary faces of F C_ghost dt / rhos, F
//              the face volume flux the concentration equation used, the
//              ghost holding the concentration the face carried, and
//              where water enters the diffusion against the inflow,
//              (a_k + F)(C - C_ghost) dt / rhos of the solved C; with
//              wave-induced transport, also what it carried out through
//              those faces, Qws dt / rhos
//   balance    bedvol / max(morfac, 1) + efflux + storage - unscaled, 0
//              when the sediment is conserved; the net entry takes the
//              cumulative efflux. unscaled: the load the water of cells at
//              most twice the drying depth deep gained because a bed change
//              altered their depth while their concentration stayed
//              (shallow_step, shallow_cum), shown in a row of its own
//   errpct     100 balance / max(errnorm, 1e-25), errnorm = (deposition -
//              erosion) / max(morfac, 1) + |storage| + |efflux|: the error
//              against the exchange the water column had, with the bed as
//              with the boundaries
// bal_step holds the step, bal_cum the run so far (its sums grow by the
// step's), bal_net the present state against the start: the net and the
// cumulative rows hold the same sediment, counted from the state and from
// the steps. The table's values are written with seven digits (ES13.6).
#include <string>
#include <vector>

#include "sediment/sed_step.hpp"

namespace qel {

void sed_balance_log(sed_step_env& e, const sed_params& sp, sed_state& ss);

// The part of cell i's area the bed change fills (m^2): in a rubble mound
// the sediment settles into the pores, the bed change having been divided
// by the porosity p, so it holds p A dzb; elsewhere A. `st` may be null.
double sed_bed_area(const grid_geom& g, const struct_state* st, int i);

// The table of the present entries: the title, the header, the current
// row (and one per class when there are several), the cumulative row (and
// one per class), the net row and, once shallow cells have gained a load
// that way, the row " Unscaled Load " (that load as its storage and its
// balance, against the cumulative exchange).
std::vector<std::string> sed_balance_table(const sed_state& ss, int nsed);

// The share of the cumulative exchange (%) beyond which the Cumulative
// row's balance or a row after Net (Unscaled Load, Bounded Conc., Bed
// Sorting) is warned at the end of the run: each reads 0 within rounding
// where the method keeps its sediment.
inline constexpr double sed_row_warn_percent = 0.01;

// The end of a run with sediment: the count of the cells whose bed ran out
// of sand, and with the balance a warning where the Cumulative row's
// balance, or the cumulative amount of a row after Net, lies beyond
// sed_row_warn_percent of the exchange.
void sed_run_summary(const grid_geom& g, const sed_params& sp, const sed_state& ss);

}  // namespace qel
