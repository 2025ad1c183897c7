#pragma once
// The dump of the solver fields written just before a flow, sediment or
// salinity solution stops the run: the flow fields (and sediment, wave and
// wind fields where they exist) as one time step of model-data datasets
// under "<label>_diag/" in the run's "_diag.h5", and on meshes with
// polygonal cells, with ASCII output on, a few of them as ASCII dataset
// files. Nothing is repaired: values that are not numbers are written as
// they stand. Each dataset write closes its file, so the dump is on disk
// before the fatal message.
//
// The water level of the flow state is recomputed as p / g on wet cells and
// -999 on dry cells before it is written (the field itself is changed).
#include "io/output_cards.hpp"
#include "io/output_sources.hpp"

namespace qel {

void write_debug_kolf(const output_ctl& oc, const output_sources& src, float timehrs);
void write_debug_ascii(const output_ctl& oc, const output_sources& src, float timehrs);

// Both, the ASCII part only on grids with polygonal cells and with ASCII output on.
void write_debug_fields(const output_ctl& oc, const output_sources& src, float timehrs);

}  // namespace qel
