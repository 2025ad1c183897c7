#pragma once
// How a run starts the model-data output files it writes into (the
// solution file and the files of the output groups, the statistics file):
// a run that starts cold begins each file afresh, a hot-started run keeps
// the records of the run it continues that lie before its start time and
// writes those from it on again. An existing file is never changed in
// place: the new one is made under a temporary name beside it and renamed
// over it, so that a run stopped meanwhile leaves the old file whole.
#include <string>
#include <vector>

namespace qel {

// Replaces an existing `file` by a model-data file without datasets; a file
// that is not there is left to the first write. A folder, or a file that
// cannot be replaced, ends the run naming it. compressed: the file's
// datasets are to be compressed (ko_create_file).
void output_file_afresh(const std::string& file, bool compressed = false);

// The groups at the top of a model-data file that hold datasets (the
// simulation labels of the runs that wrote it); none for a file that is not
// there or is no model-data file.
std::vector<std::string> model_data_labels(const std::string& file);

// How the steps of a dataset are kept: one by one, or in pairs (the
// statistics file holds each window as the two steps of its start and
// end, and a window is kept whole or not at all: whole when it ended by
// the hot-start time, at it included).
enum class kept_steps { single, pairs };

// Drops from every dataset of an existing model-data `file` the time steps
// at `hrs` (hours) or later, and those less than `tol_hrs` before it (an
// output of the step at hrs may be stamped with a listed time a little
// before it), or, kept in pairs, the windows that end after `hrs`; a
// dataset left without steps goes. A file that is not there is
// left alone; one that is not a model-data file, or whose datasets cannot be
// cut, ends the run naming it. compressed: the datasets the run goes on
// writing are compressed (as for output_file_afresh). *last_kept, when
// asked, takes the time (h) of the last record kept in any of its datasets:
// -infinity when none is kept, NaN when the file is not there.
void output_file_continue(const std::string& file, float hrs, float tol_hrs,
                          kept_steps keep = kept_steps::single, bool compressed = false,
                          double* last_kept = nullptr);

// The text time series a hot-started run goes on writing: each existing file
// is cut before its first record at `hrs` or later (or less than `tol_hrs`
// before it), through a temporary copy renamed over it; the lines before it
// (headers and earlier records) stay. A file that is not there is left
// alone; one whose records cannot be told apart ends the run naming it.
//   observation-cell files: header lines "% time(hrs) ...", a record a line
//     starting with the time (F10.4) and its continuation lines of values
//   save-point files: the header up to "SCALAR_TS_BEGIN" or
//     "VECTOR_TS_BEGIN", then records of the time and NUMBER_POINTS values
//     (pairs after VECTOR_TS_BEGIN), a fixed number of lines each
//   series files: one record a line, the time first (structure outputs,
//     whose records of the step that ends at hrs were written before the
//     hot start: only those after it go)
//   Tecplot history: zones from their " title=" line, stamped
//     "zone t=\"time\""
//   ASCII dataset files: "TS 0 time" steps, the file closed by "ENDDS"
// The run writes the records from hrs on again.
void obs_file_continue(const std::string& file, float hrs, float tol_hrs);
void savept_file_continue(const std::string& file, float hrs, float tol_hrs);
void series_file_continue(const std::string& file, float hrs, float tol_hrs);
void tecplot_history_continue(const std::string& file, float hrs, float tol_hrs);
void dat_file_continue(const std::string& file, float hrs, float tol_hrs);

}  // namespace qel
