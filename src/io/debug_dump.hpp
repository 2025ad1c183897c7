#pragma once
// The dump of the solver fields written just before a flow, sediment or
// salinity solution stops the run: the flow fields (and sediment, wave and
// wind fields where they exist) as one time step of model-data datasets
// under "<label>_diag/" in the run's "_diag.h5" only (the step that failed
// is repeated with a shorter one: the files of the output, the ASCII
// datasets among them, hold the accepted steps). Nothing is repaired:
// values that are not numbers are written as they stand. Each dataset
// write closes its file, so the dump is on disk before the fatal message.
//
// The water level of the flow state is recomputed as p / g on wet cells and
// -999 on dry cells before it is written (the field itself is changed).
#include "io/output_cards.hpp"
#include "io/output_sources.hpp"

namespace qel {

void write_debug_kolf(const output_ctl& oc, const output_sources& src, float timehrs);

// The dump, where the run has an output file set.
void write_debug_fields(const output_ctl& oc, const output_sources& src, float timehrs);

}  // namespace qel
