/*
 * Calls the bounded-waits restart first, then returns the main program's status.
 */
#include "run/bounded_waits.hpp"
#include "run/main_program.hpp"

int main(int argc, char** argv) {
    qel::restart_with_bounded_waits(argv);
    return qel::main_program(argc, argv);
}
