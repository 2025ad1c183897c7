#include "control/temp_names.hpp"

#include <sys/types.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <system_error>

namespace qel {

namespace fs = std::filesystem;

std::string temp_name_beside(const std::string& file, std::string_view kind) {
    std::string out = file;
    out += '.';
    out += std::to_string(static_cast<long long>(::getpid()));
    out += '.';
    out += kind;
    return out;
}

fs::path temp_name_beside(const fs::path& file, std::string_view kind) {
    return fs::path(temp_name_beside(file.string(), kind));
}

namespace {

// The process id a temporary name of `stem` ("<stem>.<id>.<kind>") carries,
// or 0 when the name is not one.
long long temp_owner(const std::string& name, const std::string& stem, std::string_view kind) {
    if (name.size() <= stem.size() + kind.size() + 2 || name.compare(0, stem.size(), stem) != 0 ||
        name[stem.size()] != '.' || !name.ends_with(kind) || name[name.size() - kind.size() - 1] != '.')
        return 0;
    const std::string id = name.substr(stem.size() + 1, name.size() - stem.size() - kind.size() - 2);
    if (id.empty() || id.size() > 18) return 0;
    long long pid = 0;
    for (const char c : id) {
        if (c < '0' || c > '9') return 0;
        pid = 10 * pid + (c - '0');
    }
    return pid;
}

bool process_gone(long long pid) {
    return ::kill(static_cast<pid_t>(pid), 0) != 0 && errno == ESRCH;
}

}  // namespace

void remove_stale_temps(const std::string& file, std::string_view kind) {
    const fs::path target(file);
    const std::string stem = target.filename().string();
    if (stem.empty()) return;
    const fs::path folder = target.has_parent_path() ? target.parent_path() : fs::path(".");
    const long long self = static_cast<long long>(::getpid());
    std::error_code ec;
    fs::directory_iterator it(folder, ec);
    if (ec) return;
    for (const fs::directory_entry& e : it) {
        const long long pid = temp_owner(e.path().filename().string(), stem, kind);
        if (pid <= 0 || (pid != self && !process_gone(pid))) continue;
        std::error_code ignored;
        fs::remove(e.path(), ignored);
    }
}

}  // namespace qel
