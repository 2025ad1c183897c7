#pragma once
// The program-wide run record: run mode, input and output file names,
// debug switches. Filled by the input selection before the banner and
// changed afterwards only by cards.
#include <string>

namespace qel {

struct run_control {
    int debug_mode = 0;
    // Further fields are added by the main program and the card modules.
};

}  // namespace qel
