#pragma once
// The example blocks of docs/CARDS.md, for the tests that run them.
#include <filesystem>
#include <fstream>
#include <string>

namespace qel::doctest {

inline const std::filesystem::path project_root =
    std::filesystem::path(QEL_FIXTURES).parent_path().parent_path();

// The indented lines of code block `nth` (from 1) after the first line of
// docs/CARDS.md that starts with `heading`; empty when there is no such block.
inline std::string code_after(const std::string& heading, int nth = 1) {
    std::ifstream in(project_root / "docs" / "CARDS.md");
    std::string line, code;
    bool seen = false;
    int block = 0;
    while (std::getline(in, line)) {
        if (!seen && line.starts_with(heading)) seen = true;
        if (!seen) continue;
        if (line.starts_with("    ")) {
            if (code.empty()) ++block;
            code += line.substr(4) + "\n";
        } else if (!code.empty()) {
            if (block == nth) break;
            code.clear();
        }
    }
    return block == nth ? code : std::string();
}

}  // namespace qel::doctest
