#pragma once
// Helpers shared by the input-reader tests: a temporary folder per test, text
// files written into it, the message a call ended the run with, and the
// lines the diagnostic log gained.
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "support/test_files.hpp"

namespace qel::iotest {

using testfiles::fatal_text;
using testfiles::temp_dir;

// The lines written to the diagnostic log while f ran.
std::vector<std::string> logged_lines(const std::function<void()>& f);

// Splits a text into its lines.
std::vector<std::string> lines_of(const std::string& text);

}  // namespace qel::iotest
