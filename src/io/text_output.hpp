#pragma once
// Whole-file writes of the text outputs. A file that is replaced is written
// under a temporary name beside it and renamed over it when complete, so a
// failure never leaves a half-written file in place of a good one. Every
// failure ends the run through diag_error naming the file.
#include <string>
#include <string_view>

namespace qel {

// Replaces (or creates) the file with `text`.
void text_file_replace(const std::string& file, std::string_view text);

// Appends `text` to the file, creating it when missing.
void text_file_append(const std::string& file, std::string_view text);

}  // namespace qel
