#pragma once
// The sediment volume balance of a morphology step, written to the console
// and the log. In m^3 of solid sediment (mass / rhos), per size class and
// for all classes together (entry 0):
//   storage    change of sum a h C/beta over the step (a = wet A / rhos);
//              the net entry holds the present amount
//   bedvol     sum (1 - n) A dzb, split into erosion (<= 0) and deposition;
//              the net entry (all classes only) the bed against the start
//   efflux     sum over the open boundary faces of F C_ghost dt / rhos, F
//              the face volume flux the concentration equation used
//   balance    bedvol / max(morfac, 1) + efflux + storage, 0 when the
//              sediment is conserved; the net entry takes the cumulative
//              efflux
//   errpct     100 balance / max((deposition - erosion) + |storage| + |efflux|, 1e-25)
// bal_step holds the step, bal_cum the run so far (its sums grow by the
// step's), bal_net the present state against the start.
#include <string>
#include <vector>

#include "sediment/sed_step.hpp"

namespace qel {

void sed_balance_log(sed_step_env& e, const sed_params& sp, sed_state& ss);

// The table of the present entries: the title, the header, the current
// row (and one per class when there are several), the cumulative row (and
// one per class) and the net row.
std::vector<std::string> sed_balance_table(const sed_state& ss, int nsed);

}  // namespace qel
