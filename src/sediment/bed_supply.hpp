#pragma once
// A cell's bed gives the flow no more sand than it holds.
//
// A graded bed holds the sand of its layers, a bed above a hard bottom the
// sand above it; a single-size bed without a hard bottom holds sand without
// end. At the start of every step bed_sand_held finds what each cell holds
// (sand_held) and of each class (class_held); the concentration equations
// then take no more of a class from a cell in the step than it holds (the
// capacity is lowered where the step would take more, sed_supply_cap of
// sed_conc_eq.hpp), the mixing layer of a graded bed is what is left where
// the sand beneath it runs out (mixing_layer_bottom, bed_layers.hpp), and
// the bed change of the step is kept within what the cell holds
// (bed_supply_limit). A cell whose bed runs out is named once: the first in
// a warning, all of them counted at the end of the run.
#include <vector>

#include "grid/grid_geom.hpp"
#include "hydro/flow_state.hpp"
#include "hydro/hydro_settings.hpp"
#include "sediment/sed_params.hpp"
#include "sediment/sed_state.hpp"
#include "structures/struct_state.hpp"

namespace qel {

// sand_held(i) and class_held(i, k) of the start of the step, sized at the
// first call where the sand is limited (a graded bed, or cells with a hard
// bottom; nothing otherwise): the layers from the top down, the mixing
// layer with its fractions pbk1, layer l with db1 + db_low and pbk(l), no
// deeper than the hard bottom, zb1 - zhb below the bed, where one is given.
// A single-size bed holds the sand above its hard bottom, without limit
// elsewhere. Clears the step's sand_short flags.
void bed_sand_held(const grid_geom& g, const sed_params& sp, sed_state& ss);

// The step's bed change within what each cell holds: every class's erosion
// -dzbk (dzb of a single size) at most class_held, after the structures'
// rule. The concentrations of the last solves took what the capacities
// allowed; where one changed after its capacity was lowered the bed may
// owe more than it has: that part, in m^3 of solid sediment per class
// (entry 0 all), is added to `owed` (sized nsed + 1 when not), as the
// sediment the beds could not give. `st` may be null.
void bed_supply_limit(const grid_geom& g, const sed_params& sp, const struct_state* st, sed_state& ss,
                      std::vector<double>& owed);

// After a step: the cells whose sand_short flag is raised and that have not
// run out before are counted; the first of the run is named in a warning
// ("A cell's bed has run out of sand: ..."), with the time.
void sand_out_note(const grid_geom& g, float hours, sed_state& ss);

// The end of the run's count of the cells whose bed ran out of sand, with
// the first and the last (empty when none did).
std::vector<std::string> sand_out_summary(const grid_geom& g, const sed_state& ss);

}  // namespace qel
