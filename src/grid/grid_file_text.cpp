/*
 * Opens text grid files and steps through them for the readers, turning a failure into a message
 * that names the file, and words the complaint about surplus values on a line.
 */
#include "grid/grid_file_text.hpp"

#include "control/free_reader.hpp"
#include "control/io_error.hpp"
#include "control/messages.hpp"

namespace qel {

line_reader open_grid_text(const std::string& file, const std::string& what) {
    // An empty file is left to the reader, which says what it expected.
    if (const std::string problem = text_file_problem(file); !problem.empty() && problem != "It is empty")
        diag_error("Could not read grid file: " + file, "  " + problem);
    // The file can still fail to open after passing the check above, so the exception is caught
    // too.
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

// Emptiness is tested first because front() needs at least one character.
bool grid_line_done(std::string_view rest) {
    return rest.empty() || rest.front() == '!' || rest.front() == '#';
}

std::vector<std::string> left_over_lines(std::string_view line, std::string_view should,
                                         std::string_view rest) {
    std::vector<std::string> out{"  The line holds more than " + std::string(should) + ": \"" +
                                 std::string(rest) + "\" is left over"};
    // A decimal comma (3,20) is the likeliest cause: name the number.
    if (const std::string written = decimal_comma_token(line); !written.empty()) {
        // Works on a copy, since the message quotes both forms: 3,20 as written and 3.20 as meant.
        std::string meant = written;
        meant[meant.find(',')] = '.';
        out.push_back("  A comma separates two values: a decimal number is written with a point (" + meant +
                      ", not " + written + ")");
    }
    return out;
}

}  // namespace qel
