#pragma once

namespace qel {

// The program: selects the input files from the command line, prints the
// banner and runs the wave model or the flow model. Returns the process exit
// status (0 after a normal end, 1 after a fatal error).
int main_program(int argc, char** argv);

}  // namespace qel
