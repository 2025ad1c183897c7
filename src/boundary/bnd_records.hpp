#pragma once
// Appending boundary records. Each append grows its list by exactly one
// record, leaves the records before it untouched (with the arrays they hold)
// and gives the new last record the start values of its kind; the caller
// then fills it as element `count` of the list.
#include "boundary/bnd_state.hpp"

namespace qel {

void bnd_flux_add(bnd_state& bs);
void bnd_tide_add(bnd_state& bs);
void bnd_wse_add(bnd_state& bs);
void bnd_mwse_add(bnd_state& bs);
void bnd_mwsevel_add(bnd_state& bs);
void bnd_xshore_add(bnd_state& bs);
void bnd_nestwse_add(bnd_state& bs);
void bnd_nestwsevel_add(bnd_state& bs);
void bnd_tdbwse_add(bnd_state& bs);
void bnd_tdbwsevel_add(bnd_state& bs);
void parent_sim_add(bnd_state& bs);

}  // namespace qel
