#pragma once
// A shell command a test runs on its own files (h5dump, the program, a
// script), its output captured whole.
#include <sys/wait.h>

#include <cstdio>
#include <string>

namespace qel::testfiles {

// Everything `command` printed on standard output; `code` takes its exit
// status, -1 when it could not run or did not exit normally.
inline std::string run_command(const std::string& command, int& code) {
    std::string out;
    FILE* p = ::popen(command.c_str(), "r");
    if (!p) {
        code = -1;
        return out;
    }
    char buf[4096];
    for (std::size_t n; (n = std::fread(buf, 1, sizeof buf, p)) > 0;) out.append(buf, n);
    const int st = ::pclose(p);
    code = WIFEXITED(st) ? WEXITSTATUS(st) : -1;
    return out;
}

}  // namespace qel::testfiles
