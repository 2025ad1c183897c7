#pragma once
// Console lines of the wave model. Every line goes to standard output
// without its trailing blanks; in a coupled run (run mode 3) the lines the
// model also keeps in the diagnostic log are appended to it as well.
//
//   wave_print({...})                 console only
//   wave_print_coupled({...}, mode3)  console, and the log in run mode 3
//   wave_print_logged({...})          console and log in every run mode
//
// In a coupled run the flow's console is the run's display: there the wave
// model's lines (its option table, record and column lines) go to the log
// only, while a wave_console_log_only object lives (the steering holds one
// around each wave run unless the run is in debug mode). The lines that go
// to the log anyway are not written twice.
//
// wave_line joins texts and numbers as the free-form lines of the model do
// (one blank before a number, texts joined as they are), without the leading
// blank of a list-directed line: wave_line("Constant dx=", 5.0f) gives
// "Constant dx= 5.0".
#include <string>
#include <vector>

#include "control/fixed_format.hpp"

namespace qel {

void wave_print(const std::vector<std::string>& lines);
void wave_print_coupled(const std::vector<std::string>& lines, bool coupled);
void wave_print_logged(const std::vector<std::string>& lines);

class wave_console_log_only {
public:
    explicit wave_console_log_only(bool on);
    ~wave_console_log_only();
    wave_console_log_only(const wave_console_log_only&) = delete;
    wave_console_log_only& operator=(const wave_console_log_only&) = delete;

private:
    bool before_;
};

// True while the wave model's lines go to the log only.
bool wave_console_is_log_only();

template <class... Items>
std::string wave_line(const Items&... items) {
    return free_line(items...).substr(1);
}

// A line of n asterisks.
inline std::string wave_stars(int n) {
    return std::string(static_cast<std::size_t>(n), '*');
}

}  // namespace qel
