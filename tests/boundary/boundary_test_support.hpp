#pragma once
// Helpers of the boundary tests: a temporary folder per test with text files
// written into it, and the message a call ended the run with.
#include <filesystem>
#include <functional>
#include <string>

#include "support/test_files.hpp"

namespace qel::bndtest {

using testfiles::fatal_text;
using testfiles::temp_dir;

}  // namespace qel::bndtest
