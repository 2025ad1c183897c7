#pragma once
// A shell command a test runs on its own files (h5dump, the program, a
// script), its output captured whole.
#include <sys/wait.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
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

#ifdef QEL_FIXTURES
// The small inlet mesh of the examples written to `file` by
// scripts/make_inlet_2dm.py; what the script printed, `code` its status.
inline std::string make_inlet_mesh(const std::filesystem::path& file, int& code) {
    const std::filesystem::path script =
        (std::filesystem::path(QEL_FIXTURES) / "../../scripts/make_inlet_2dm.py").lexically_normal();
    return run_command("python3 '" + script.string() + "' '" + file.string() + "' 2>&1", code);
}
#endif

// An environment variable set for the commands and child runs of one test,
// and put back as it was when the object ends.
class scoped_env {
public:
    scoped_env(const char* name, const char* value) : name_(name) {
        if (const char* old = std::getenv(name)) old_ = old, had_ = true;
        ::setenv(name, value, 1);
    }
    ~scoped_env() {
        if (had_)
            ::setenv(name_.c_str(), old_.c_str(), 1);
        else
            ::unsetenv(name_.c_str());
    }
    scoped_env(const scoped_env&) = delete;
    scoped_env& operator=(const scoped_env&) = delete;

private:
    std::string name_, old_;
    bool had_ = false;
};

}  // namespace qel::testfiles
