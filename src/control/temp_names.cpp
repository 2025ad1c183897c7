#include "control/temp_names.hpp"

#include <sys/types.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <system_error>
#include <vector>

#include "control/input_guard.hpp"
#include "control/messages.hpp"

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

namespace {

// The names of the temporary files held, read by a signal handler: a name
// is written into a free slot before the slot is marked taken, and a slot
// is marked free before it is used again.
constexpr int held_slots = 64;
constexpr std::size_t held_name_size = 1024;

struct held_files {
    char name[held_slots][held_name_size] = {};
    std::atomic<int> state[held_slots] = {};  // 0 free, 1 being filled, 2 held
};

held_files& held() {
    static held_files h;
    return h;
}

}  // namespace

temp_file_held::temp_file_held(const std::string& name) {
    // (a name too long for a slot, or more files than slots at once, is
    // only removed by the object)
    held_files& h = held();
    if (name.size() < held_name_size)
        for (int k = 0; k < held_slots && slot_ < 0; ++k) {
            int free = 0;
            if (h.state[k].compare_exchange_strong(free, 1)) {
                std::memcpy(h.name[k], name.c_str(), name.size() + 1);
                h.state[k].store(2);
                slot_ = k;
            }
        }
    name_ = name;
}

temp_file_held::~temp_file_held() {
    if (name_.empty()) return;
    std::error_code ignored;
    std::filesystem::remove(name_, ignored);
    release();
}

void temp_file_held::release() {
    if (slot_ >= 0) held().state[slot_].store(0);
    slot_ = -1;
    name_.clear();
}

void temp_files_remove_held() {
    held_files& h = held();
    for (int k = 0; k < held_slots; ++k)
        if (h.state[k].load() == 2) ::unlink(h.name[k]);
}

void remove_stale_temps(const std::string& file, std::string_view kind) {
    const fs::path target(file);
    const std::string stem = target.filename().string();
    if (stem.empty()) return;
    const fs::path folder = target.has_parent_path() ? target.parent_path() : fs::path(".");
    const long long self = static_cast<long long>(::getpid());
    std::error_code ec;
    fs::directory_iterator it(folder, ec);
    if (ec) return;
    std::vector<fs::path> stale;
    for (const fs::directory_entry& e : it) {
        const long long pid = temp_owner(e.path().filename().string(), stem, kind);
        if (pid <= 0 || (pid != self && !process_gone(pid))) continue;
        // A file the run reads or writes only looks like one: an input, an
        // output or the log named so keeps its name, whatever it is called.
        if (input_guard_in_use(e.path().string())) continue;
        stale.push_back(e.path());
    }
    for (const fs::path& p : stale) {
        std::error_code ec;
        if (fs::remove(p, ec))
            diag_message("  Removed " + (target.has_parent_path() ? p.string() : p.filename().string()) +
                         ": the temporary file of " + file + " left by a run stopped while writing it");
    }
}

}  // namespace qel
