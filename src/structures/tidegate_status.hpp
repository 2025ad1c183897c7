#pragma once
// Tide-gate operation and the wet/dry state of tide-gate and weir cells, and
// the structures' part in the ponding search; both run inside every
// wetting-and-drying pass.
#include "grid/grid_geom.hpp"
#include "hydro/flow_state.hpp"
#include "hydro/hydro_settings.hpp"
#include "hydro/wetting_drying.hpp"
#include "structures/struct_state.hpp"

namespace qel {

// Whether gate g is open at time t (hours) by its operation type: 1 a
// regular schedule, 2 designated windows, 3 the water levels (open when the
// mean level on the side opposite the ORIENTATION face is the higher), 4
// always.
bool tidegate_is_open(const grid_geom& g, const tidegate& tg, int gate, double t, const flow_state& fs);

// Sets tg_open of every gate cell, then iwet of every gate and weir cell:
// dry, unless the structure uses the open-channel method (METH 2), its gate
// is open and a wet neighbour stands more than hmin above the cell's bed.
void tidegate_status(const grid_geom& g, float hmin, double t, struct_state& ss, flow_state& fs);

// Copies the flags of structure cells and of their wet neighbours (src) into
// the ponding marks (dst), so that water joined only through a structure is
// no pond.
void struct_wetdry(const grid_geom& g, const struct_state& ss, const vec1<int>& src, vec1<int>& dst);

// Points the wetting-and-drying hooks at the two routines above and at
// struct_feed_dry when there are structures; the records must outlive the
// links.
void struct_link_wetdry(const grid_geom& g, const hydro_params& hp, const flow_ctrl& fc, struct_state& ss,
                        wetdry_links& links);

}  // namespace qel
