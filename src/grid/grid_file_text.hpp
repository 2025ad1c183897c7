#pragma once
// Small pieces shared by the text grid readers: opening a grid file,
// turning I/O failures into messages that name the file, and naming the
// values a line holds beyond those it should.
#include <string>
#include <string_view>
#include <vector>

#include "control/line_reader.hpp"

namespace qel {

// Opens a text grid file; a file that cannot be opened ends the run with
// what + the file name.
line_reader open_grid_text(const std::string& file, const std::string& what);

// Reads the next line; false at the end of the file. A read error ends the
// run naming the file.
bool next_grid_line(line_reader& in);

// True when the text a read left on its line (free_reader::rest_of_line) is
// empty or a remark: text starting with "!" or "#".
bool grid_line_done(std::string_view rest);

// The message lines that name values left over on a line that should hold
// `should` (such as "one value"):
//   "  The line holds more than one value: "7.0" is left over"
// and, when the line writes a decimal comma between two digits (3,20), a
// second line saying that a comma separates two values.
std::vector<std::string> left_over_lines(std::string_view line, std::string_view should,
                                         std::string_view rest);

}  // namespace qel
