#pragma once
// The one exception that ends a run. diag_error writes its lines to the
// console and the diagnostic log and then throws qel::fatal; the main program
// catches it and the process exits with status 1. Nothing else ends the run.
#include <stdexcept>
#include <string>

namespace qel {

struct fatal : std::runtime_error {
    explicit fatal(const std::string& what) : std::runtime_error(what) {}
};

}  // namespace qel
