#pragma once
// How a run starts the model-data output files it writes into (the
// solution file and the files of the output groups, the statistics file):
// a run that starts cold begins each file afresh, a hot-started run keeps
// the records of the run it continues that lie before its start time and
// writes those from it on again. An existing file is never changed in
// place: the new one is made under a temporary name beside it and renamed
// over it, so that a run stopped meanwhile leaves the old file whole.
#include <string>

namespace qel {

// Replaces an existing `file` by a model-data file without datasets; a file
// that is not there is left to the first write. A folder, or a file that
// cannot be replaced, ends the run naming it.
void output_file_afresh(const std::string& file);

// How the steps of a dataset are kept: one by one, or in pairs (the
// statistics file holds each window as the two steps of its start and
// end, and a window is kept whole or not at all).
enum class kept_steps { single, pairs };

// Drops from every dataset of an existing model-data `file` the time steps
// at `hrs` (hours) or later, and those less than `tol_hrs` before it (an
// output of the step at hrs may be stamped with a listed time a little
// before it); a dataset left without steps goes. A file that is not there is
// left alone; one that is not a model-data file, or whose datasets cannot be
// cut, ends the run naming it.
void output_file_continue(const std::string& file, float hrs, float tol_hrs,
                          kept_steps keep = kept_steps::single);

}  // namespace qel
