#pragma once
// The files a run reads, kept so that no file the run writes is one of them.
//
// Every input is registered when its name becomes known (the card file, the
// grid, the telescoping file, datasets and boundary files named on cards).
// A file the run writes (the diagnostic log first of all) is checked against
// them before it is opened. Files are compared by identity on disk
// (std::filesystem::equivalent), so "./g.cart", "g.cart" and a link to it
// are one file; a file that does not exist yet is no input.
//
//   input_guard_add(grid_file, "grid file");
//   input_guard_check_output(name, "diagnostic file", &cards);
#include <string>
#include <string_view>
#include <vector>

namespace qel {

class line_reader;

// True when both names exist and are the same file.
bool same_file(const std::string& a, const std::string& b);

// What a name stands for when it is there but is no regular file: "a folder",
// "a named pipe", "a device", "a socket" or "not a regular file"; empty for a
// regular file (through links) and for a name that is not there. A reader
// refuses such a file by name instead of blocking on it or reporting it as
// missing.
std::string not_regular_kind(const std::string& file);

// Ends the run when `file` is there but is no regular file:
//   "The <what> is not a regular file: <file>" / "  It is <kind>"
// A name that is not there passes: the reader reports it as missing.
void refuse_not_regular(const std::string& file, std::string_view what);

// Registers a file the run reads. When the diagnostic log is that file, the
// run ends: "The diagnostic file is an input of the run: <log>" /
// "  It is also the <what>: <file>", then the DIAGNOSTIC_FILE card or the
// hint of input_guard_log_hint. The error goes to the log in force before
// the card when that is no input, else to the console only: nothing is
// written into an input. The log counts once it is named on a card or
// input_guard_log_final has been called; the default log is not compared
// before (nothing is written to it until then).
void input_guard_add(const std::string& file, std::string_view what);

// Whether `file` is a registered input (a file of an earlier run's name
// that the run would remove is left alone when it is one).
bool input_guard_is_input(const std::string& file);

// Whether `file` is one the run reads or writes: a registered input, an
// output of any kind named so far, or the diagnostic log in force. A file
// named like an old temporary file of an output is removed only when it is
// none of them.
bool input_guard_in_use(const std::string& file);

// Ends the run when `file` is a registered input:
//   "The <what> would overwrite an input of the run: <file>"
//   "  It is the <input's what>: <input>"
//   and, with a card, the card line and its place in the file;
// or when it is an output of another kind (outputs of one kind may share a
// file, as the output groups of one model-data file do):
//   "The <what> would overwrite another output of the run: <file>"
//   "  It is also the <other's what>: <other>".
// or when a run still going writes the file (its claim, file_claims.hpp, is
// another run's):
//   "The <what> is in use by another run: <file>";
// the claim is taken here and held to the end of the run.
// The output is remembered, so that an input registered after it (a module
// set up later, a card further down) is checked against it the same way:
// whichever of the two is named first, the clash ends the run before the
// output is written. Every writer checks its name here before it opens it.
void input_guard_check_output(const std::string& file, std::string_view what,
                              const line_reader* cards = nullptr);
// The same with the card's lines kept from when it was read (card_naming);
// `kind` (what, when empty) tells which outputs may share a file, when what
// names more than the kind (the wave outputs of each simulation file).
void input_guard_check_output(const std::string& file, std::string_view what,
                              const std::vector<std::string>& card, std::string_view kind = {});

// The check of a file that only saves later runs some work (an
// interpolation cache) under a name that runs of other card files in the
// folder share: as input_guard_check_output, except that where a run still
// going holds the file the answer is false and nothing is claimed, so that
// the caller goes on without writing it rather than ending the run.
bool input_guard_claim_shared(const std::string& file, std::string_view what);

// The check of a writer that knows no more than the name it writes (a
// binary record file): against the inputs only, the owner of the name
// having checked it against the other outputs; an input registered later is
// checked against it as against any output.
void input_guard_check_written(const std::string& file, std::string_view what);

// "  Card: <its line>" and its place in the card file, kept to name the card
// of an output that is checked after the card loop.
std::vector<std::string> card_naming(const line_reader& cards);

// Names the diagnostic log after checking it against the inputs; the log in
// force before is kept to fall back on.
void input_guard_set_log(const std::string& file, const line_reader* cards = nullptr);

// How the user names another log, for the default log's message (the
// DIAGNOSTIC_FILE card of a flow run; a wave-only run has none), and what the
// user does when another run still writes the default log.
void input_guard_log_hint(std::string_view hint, std::string_view busy_hint = {});

// Claims the log in force (file_claims.hpp) before anything is written to
// it; when a run still going writes it, the run ends, the error on the
// console only: "The diagnostic file is in use by another run: <log>", then
// the DIAGNOSTIC_FILE card or the hint of input_guard_log_hint. A log
// another run holds is never written, whatever ends the run.
void input_guard_log_claim();

// Ends the run at its set-up when no claim could be taken in the folder
// `file` is written in (a file of the run's own that no card names, such as
// the copy of the initial-condition file a continued run reads): the claim
// file of that folder cannot be used, the run may not write the folder, or
// a link on the way is one another user made (file_claims.hpp). Nothing is
// written or removed then, the log included.
void input_guard_check_folder(const std::string& file, std::string_view what);

// The log in force is the run's for good: it is checked against every input
// and output known now (every input is known before anything is written to
// the log), and an input registered later is checked against it.
void input_guard_log_final();

// A count that changes whenever an input or an output becomes known or the
// log named on a card changes (an answer of input_guard_in_use for a name
// holds while the count and diag_file stay as they are).
unsigned long input_guard_changes();

// Forgets the inputs and gives back the claims (a new run in the same
// process).
void input_guard_clear();

}  // namespace qel
