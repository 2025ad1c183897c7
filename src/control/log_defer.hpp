#pragma once
// Deferring the diagnostic log. A flow run does not know its log until the
// card loop has read DIAGNOSTIC_FILE, so its first lines (the banner, the
// card loop's messages) are kept in memory and no file is touched: a run
// that names another log leaves the default one beside its card file as it
// was. diag_write_deferred_log writes them to the log in force then (emptied
// first when the run restarted it meanwhile). An error while deferred
// writes them first, so that the error and what came before it are in the
// file the run names.
namespace qel {

void diag_defer_log();
void diag_write_deferred_log();

// Whether the log is still deferred: nothing has been written to it yet.
bool diag_log_deferred();

}  // namespace qel
