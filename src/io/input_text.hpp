#pragma once
// What the text-file readers of this folder share: finding the file,
// opening it, and turning a failure of the I/O layer into a message that
// names the file.
#include <functional>
#include <string>
#include <string_view>

#include "control/line_reader.hpp"

namespace qel {

// The file name without trailing blanks.
std::string input_name(std::string_view file);

// Ends the run with " Could not find file: " and the name when no file of
// that name exists.
void require_input_file(const std::string& file);

// Opens the file for reading; a file that cannot be opened ends the run with
// "Could not open file: " and the name.
line_reader open_input(const std::string& file);

// Runs `body`; an error of the I/O layer while it reads (the operating system
// failing a read) ends the run with "Could not read file: ", the name and the
// layer's account.
void with_input_errors(const std::string& file, const std::function<void()>& body);

}  // namespace qel
