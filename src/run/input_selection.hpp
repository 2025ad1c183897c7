#pragma once
// Selection of the input files and the run mode, from the command line or,
// when the program is started without arguments, from questions on the
// console.
//
//   qel case.qecards                      flow (or flow with waves, when steering cards say so)
//   qel case.sim                          wave model only
//   qel case.qecards case.sim [h [wl [vel [bed]]]]   flow coupled with the wave model
//
// Arguments 3 to 6 (steering interval in hours and the flow-to-wave water
// level, current and bed methods) are used only when both files are given.
#include <iosfwd>
#include <string>
#include <vector>

#include "run/model.hpp"

namespace qel {

// Where questions go and answers come from. Questions are asked only when
// `interactive` is true (standard input is a terminal); otherwise a value
// that would have to be asked for ends the run with a message.
struct console_io {
    std::istream& in;
    std::ostream& out;
    bool interactive = false;
};

// Fills run_control (file names, folders, run mode, steering interval and
// flow-to-wave methods, diagnostic file) and the grid and telescoping file
// names of grid_geom, reading the steering cards of the card file on the way.
// `args` are the command-line arguments after the program name. A bad or
// missing file, an unreadable number or a missing answer writes its lines to
// the console and ends the run (throws qel::fatal); the diagnostic file is
// named at the end, once the folder of the input files is known.
void select_input_files(model& m, const std::vector<std::string>& args, console_io& con);

// Whether an argument asks for the usage (`--help` or `-h`): then the usage
// line is written to `out`, and the run has nothing more to do.
bool usage_asked(const std::vector<std::string>& args, std::ostream& out);

}  // namespace qel
