/*
 * Prints the version banner, adding the usage text when no argument is given, and returns 0 either
 * way; a fatal or standard exception caught here gives 1.
 */
#include "control/run/main_program.hpp"

#include <exception>
#include <iostream>

#include "control/fatal.hpp"

namespace qel {

int main_program(int argc, char** /*argv*/) {
    try {
        std::cout << "           QEL2D, Version  4.10.00 RELEASE\n";
        if (argc < 2) {
            std::cout << " Usage: qel <card file (.qecards)> | <wave simulation file (.sim)>\n";
        }
        return 0;
    } catch (const fatal&) {
        return 1;
    } catch (const std::exception& e) {
        std::cerr << "ERROR: " << e.what() << '\n';
        return 1;
    }
}

}  // namespace qel
