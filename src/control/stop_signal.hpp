#pragma once
// A run ended by an interrupt (SIGINT) or a termination request (SIGTERM)
// says so: one line on the console and in the diagnostic log naming the
// signal, the model time reached and the last record written to each
// model-data output file; then the program ends as the signal ends it (a
// shell shows 128 plus the signal's number). Nothing is written to the output
// files at the stop: they hold the records finished before it.
//
// The line is put together in the handler itself, with write(2) only, from
// values kept ready here by the run; it does not wait for a step to end, so
// the stop is as prompt as without the line.
#include <string>
#include <string_view>

namespace qel {

// Installs the handlers of SIGINT and SIGTERM; a signal that the program was
// started ignoring stays ignored.
void stop_signals_install();

// The diagnostic log the line goes to.
void stop_note_log_file(const std::string& path);

// The model time reached, in hours.
void stop_note_model_time(double hours);

// A record complete in a file: its time (hours) or, for files of wave
// records, its record number.
enum class record_stamp { hours, record_number };
void stop_note_record(std::string_view file, double stamp, record_stamp kind = record_stamp::hours);

}  // namespace qel
