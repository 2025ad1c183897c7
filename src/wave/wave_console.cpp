/*
 * Sends the wave model's lines to standard output or, while a process-wide atomic flag is set, to
 * the diagnostic log instead. The guard object sets the flag, and the two logging variants check
 * it after wave_print has run.
 */
#include "wave/wave_console.hpp"

#include <atomic>
#include <iostream>

#include "control/messages.hpp"
#include "control/text_utils.hpp"

namespace qel {

namespace {

std::atomic<bool> log_only{false};

}  // namespace

wave_console_log_only::wave_console_log_only(bool on) : before_(log_only.load()) {
    log_only.store(on);
}

wave_console_log_only::~wave_console_log_only() {
    // Restoring the earlier value, not false, lets guards nest.
    log_only.store(before_);
}

bool wave_console_is_log_only() {
    return log_only.load();
}

void wave_print(const std::vector<std::string>& lines) {
    if (log_only.load()) {
        diag_log_lines(lines);
        return;
    }
    for (const auto& l : lines) std::cout << text_trimmed(l) << '\n';
    std::cout.flush();
}

void wave_print_coupled(const std::vector<std::string>& lines, bool coupled) {
    wave_print(lines);
    if (coupled && !log_only.load()) diag_log_lines(lines);
}

void wave_print_logged(const std::vector<std::string>& lines) {
    wave_print(lines);
    if (!log_only.load()) diag_log_lines(lines);
}

}  // namespace qel
