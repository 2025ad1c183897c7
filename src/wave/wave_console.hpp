#pragma once
// Console lines of the wave model. Every line goes to standard output
// without its trailing blanks; in a coupled run (run mode 3) the lines the
// model also keeps in the diagnostic log are appended to it as well.
//
//   wave_print({...})                 console only
//   wave_print_coupled({...}, mode3)  console, and the log in run mode 3
//   wave_print_logged({...})          console and log in every run mode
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

template <class... Items>
std::string wave_line(const Items&... items) {
    return free_line(items...).substr(1);
}

// A line of n asterisks.
inline std::string wave_stars(int n) {
    return std::string(static_cast<std::size_t>(n), '*');
}

}  // namespace qel
