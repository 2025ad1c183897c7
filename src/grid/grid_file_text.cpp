#include "grid/grid_file_text.hpp"

#include "control/io_error.hpp"
#include "control/messages.hpp"

namespace qel {

line_reader open_grid_text(const std::string& file, const std::string& what) {
    // An empty file is left to the reader, which says what it expected.
    if (const std::string problem = text_file_problem(file); !problem.empty() && problem != "It is empty")
        diag_error("Could not read grid file: " + file, "  " + problem);
    try {
        return line_reader(file);
    } catch (const io_error&) {
        diag_error(what + file);
    }
}

bool next_grid_line(line_reader& in) {
    try {
        return in.next();
    } catch (const io_error& e) {
        diag_error("Could not read file: " + in.name(), "  " + std::string(e.detail()));
    }
}

}  // namespace qel
