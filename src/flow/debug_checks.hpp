#pragma once
// Debug-mode scans of an assembled linear system for NaN values and for
// coupling through dry faces. They report every hit, dump the cell and leave
// solver_status at 0 when anything was found; they never stop the run.
#include <functional>

#include "grid/grid_geom.hpp"
#include "hydro/flow_state.hpp"
#include "numerics/solver.hpp"

namespace qel {

// Writes the current solver fields for inspection (the output module's
// debug dump). Skipped when empty.
using debug_fields_writer = std::function<void()>;

// The momentum systems (su, sv, spu, spv, acoef) after their boundary
// conditions: a NaN in any of them, or a face touching a dry cell that
// still carries a flux above 1e-15 or a coefficient of 1e-15 or more, is
// reported through diag_warning and sm.fail_dump (cell, 2 or 3). The field
// dump is written once, after the scan, when anything was found.
void flow_nan_diag(const grid_geom& g, const flow_state& fs, solver_mod& sm, const debug_fields_writer& dump);

// One assembled system (su, sp, acoef) of equation ieq: every NaN gives the
// console line " su(i)=NaN", " sp(i)=NaN" or " acoef(k,i)=NaN" and
// sm.fail_dump (cell, ieq); the field dump is written once, after the first
// cell with a hit.
void linsys_nan_check(const grid_geom& g, const flow_state& fs, solver_mod& sm,
                      const debug_fields_writer& dump, int ieq);

}  // namespace qel
