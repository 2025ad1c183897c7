#include "control/run/main_program.hpp"

int main(int argc, char** argv) { return qel::main_program(argc, argv); }
