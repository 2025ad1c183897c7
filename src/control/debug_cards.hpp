#pragma once
// The debug settings of run_control and their cards:
//   DEBUG_MODE / DIAGNOSTIC_MODE  ON|OFF   extra checks and listings
//   DIAGNOSTIC_FILE <name>                 the diagnostic log from here on
//   DIAGNOSTIC_LEVEL <integer>             stored only
#include <string_view>

#include "control/run_control.hpp"

namespace qel {

class line_reader;

// Debug mode off and the eight shared message lines blank.
void debug_defaults(run_control& rc);

// Offered the card name of the line just read from the card file `cards`.
// Returns true, after reading the card's value from that line, for a debug
// card; false, reading nothing, for any other name.
// A DIAGNOSTIC_FILE card names the log as written (no folder is added, so a
// relative name is taken from the working directory); later messages go
// there. A DIAGNOSTIC_FILE or DIAGNOSTIC_LEVEL card without a value changes
// nothing; a DIAGNOSTIC_LEVEL value that is not an integer ends the run.
// The log is never a file the run reads: a DIAGNOSTIC_FILE naming an input
// known so far, or an existing file named anywhere else on the card file,
// ends the run ("The diagnostic file would overwrite an input of the run: ").
bool debug_cards(std::string_view name, line_reader& cards, run_control& rc);

// Writes "Debug Mode: ... ON" to console and log when the debug mode is on;
// nothing otherwise.
void debug_summary(const run_control& rc);

}  // namespace qel
