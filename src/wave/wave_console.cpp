#include "wave/wave_console.hpp"

#include <iostream>

#include "control/messages.hpp"
#include "control/text_utils.hpp"

namespace qel {

void wave_print(const std::vector<std::string>& lines) {
    for (const auto& l : lines) std::cout << text_trimmed(l) << '\n';
    std::cout.flush();
}

void wave_print_coupled(const std::vector<std::string>& lines, bool coupled) {
    wave_print(lines);
    if (coupled) diag_log_lines(lines);
}

void wave_print_logged(const std::vector<std::string>& lines) {
    wave_print(lines);
    diag_log_lines(lines);
}

}  // namespace qel
