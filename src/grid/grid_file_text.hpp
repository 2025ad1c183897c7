#pragma once
// Small pieces shared by the text grid readers: opening a grid file and
// turning I/O failures into messages that name the file.
#include <string>

#include "control/line_reader.hpp"

namespace qel {

// Opens a text grid file; a file that cannot be opened ends the run with
// what + the file name.
line_reader open_grid_text(const std::string& file, const std::string& what);

// Reads the next line; false at the end of the file. A read error ends the
// run naming the file.
bool next_grid_line(line_reader& in);

}  // namespace qel
