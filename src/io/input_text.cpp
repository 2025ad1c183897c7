/*
 * Catches io_error around the opening of a file and around the caller's reading, and ends the run
 * with a message naming the file.
 */
#include "io/input_text.hpp"

#include <filesystem>
#include <system_error>

#include "control/fixed_format.hpp"
#include "control/input_guard.hpp"
#include "control/io_error.hpp"
#include "control/messages.hpp"
#include "control/text_utils.hpp"

namespace qel {

std::string input_name(std::string_view file) {
    return std::string(text_trimmed(file));
}

void require_input_file(const std::string& file) {
    refuse_not_regular(file, "input file");
    std::error_code ec;
    // The error_code overload yields false instead of throwing, so a failed status query also
    // counts as not found.
    if (file.empty() || !std::filesystem::is_regular_file(file, ec)) {
        diag_error(free_line("Could not find file: ", file));
    }
}

line_reader open_input(const std::string& file) {
    // No file the run writes may be this one.
    input_guard_add(file, "input file");
    try {
        return line_reader(file);
    } catch (const io_error&) {
        diag_error("Could not open file: ", file);
    }
}

void with_input_errors(const std::string& file, const std::function<void()>& body) {
    // Only io_error is translated; another exception type from body passes through.
    try {
        body();
    } catch (const io_error& e) {
        diag_error("Could not read file: ", file, "  " + e.detail());
    }
}

}  // namespace qel
