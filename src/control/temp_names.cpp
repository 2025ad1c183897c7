#include "control/temp_names.hpp"

#include <sys/stat.h>
#include <sys/types.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <map>
#include <mutex>
#include <system_error>
#include <vector>

#include "control/file_claims.hpp"
#include "control/input_guard.hpp"
#include "control/messages.hpp"

namespace qel {

namespace fs = std::filesystem;

namespace {

// Whether a run still going holds the claim on `name`.
bool claimed_by_another_run(const std::string& name) {
    switch (file_claim_take(name)) {
        case claim_answer::taken:
            file_claim_drop(name);
            return false;
        case claim_answer::other_run:
            return true;
        case claim_answer::not_claimed:
            return false;
    }
    return false;
}

// The names chosen, kept while the files the run knows and its log stay
// as they are (a file is given one each time it is written: each record
// takes its room under a probe).
struct chosen_names {
    std::mutex mutex;
    unsigned long changes = 0;
    std::string log;
    std::map<std::string, std::string> names;
};

chosen_names& chosen() {
    static chosen_names c;
    return c;
}

std::string free_temp_name(const std::string& file, std::string_view kind);
bool held_here(const std::string& name);
bool is_temp_kind(std::string_view kind);

// The file each temporary name of this process was chosen for.
struct temp_targets {
    std::mutex mutex;
    std::map<std::string, std::string> of;
};

temp_targets& targets() {
    static temp_targets t;
    return t;
}

}  // namespace

std::string temp_name_beside(const std::string& file, std::string_view kind) {
    chosen_names& c = chosen();
    const std::string key = file + '\n' + std::string(kind);
    const unsigned long changes = input_guard_changes();
    {
        std::lock_guard lock(c.mutex);
        if (c.changes != changes || c.log != diag_file()) {
            c.names.clear();
            c.changes = changes;
            c.log = diag_file();
        }
        if (const auto it = c.names.find(key); it != c.names.end()) return it->second;
    }
    // The leftovers of the file, of every kind, go before the run writes it
    // (or takes its room) for the first time under a name of its own.
    remove_stale_temps(file);
    if (!is_temp_kind(kind)) remove_stale_temps(file, kind);
    std::string name = free_temp_name(file, kind);
    {
        temp_targets& t = targets();
        std::lock_guard lock(t.mutex);
        t.of[name] = file;
    }
    std::lock_guard lock(c.mutex);
    if (c.changes == changes) c.names[key] = name;
    return name;
}

namespace {

std::string free_temp_name(const std::string& file, std::string_view kind) {
    const std::string pid = std::to_string(static_cast<long long>(::getpid()));
    // The first of "<file>.<id>.<kind>", "<file>.<id>-1.<kind>", ... that is
    // no file the run reads or writes, no other run's temporary file and no
    // file that is there (a leftover has gone already: what is left is not
    // this run's to write over).
    for (int n = 0;; ++n) {
        std::string out = file;
        out += '.';
        out += pid;
        if (n > 0) out += '-' + std::to_string(n);
        out += '.';
        out += kind;
        if (n >= 1000) return out;
        if (input_guard_in_use(out) || claimed_by_another_run(out)) continue;
        struct stat st {};
        if (::lstat(out.c_str(), &st) == 0 && !held_here(out)) continue;
        return out;
    }
}

}  // namespace

fs::path temp_name_beside(const fs::path& file, std::string_view kind) {
    return fs::path(temp_name_beside(file.string(), kind));
}

namespace {

// The process id a temporary name of `stem` ("<stem>.<id>.<kind>", the id
// being the process id, or "<process id>-<n>" where that name was taken)
// carries, or 0 when the name is not one.
long long temp_owner(const std::string& name, const std::string& stem, std::string_view kind) {
    if (name.size() <= stem.size() + kind.size() + 2 || name.compare(0, stem.size(), stem) != 0 ||
        name[stem.size()] != '.' || !name.ends_with(kind) || name[name.size() - kind.size() - 1] != '.')
        return 0;
    const std::string id = name.substr(stem.size() + 1, name.size() - stem.size() - kind.size() - 2);
    if (id.empty() || id.size() > 24) return 0;
    long long pid = 0;
    bool counter = false;
    if (id.find('-') == std::string::npos ? id.size() > 18 : id.find('-') > 18) return 0;
    for (std::size_t k = 0; k < id.size(); ++k) {
        const char c = id[k];
        if (c == '-' && !counter && k > 0 && k + 1 < id.size()) {
            counter = true;
            continue;
        }
        if (c < '0' || c > '9') return 0;
        if (!counter) pid = 10 * pid + (c - '0');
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
    // The name is the run's while the file is written: no other run takes it
    // for a leftover of a stopped run.
    claimed_ = file_claim_take(name) == claim_answer::taken;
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
    if (claimed_) file_claim_drop(name_);
    claimed_ = false;
    slot_ = -1;
    name_.clear();
}

namespace {

// Whether the name is that of a temporary file this process writes now.
bool held_here(const std::string& name) {
    held_files& h = held();
    for (int k = 0; k < held_slots; ++k)
        if (h.state[k].load() == 2 && name == h.name[k]) return true;
    return false;
}

}  // namespace

void temp_files_remove_held() {
    held_files& h = held();
    for (int k = 0; k < held_slots; ++k)
        if (h.state[k].load() == 2) ::unlink(h.name[k]);
}

namespace {

// The kinds of temporary file a file is written under, and the room probe.
constexpr std::string_view temp_kinds[] = {"tmp", "writing", "part", "compacting", "room"};

bool is_temp_kind(std::string_view kind) {
    for (const std::string_view k : temp_kinds)
        if (k == kind) return true;
    return false;
}

// The process id that a temporary file of `stem` of one of `kinds` carries
// ("<stem>.<id>.<kind>"), or 0 when the name is none. Runs before this one
// also built temporary names on temporary names (the first write of a hot
// start, "<stem>.<id>.writing.<id>.part", and the room probes of those,
// "<stem>.<id>.writing.<id>.part.<id>.room"): such a name is one of the
// stem's too.
long long temp_owner_of_kinds(const std::string& name, const std::string& stem,
                              const std::vector<std::string_view>& kinds) {
    std::string inner = name;
    for (int depth = 0; depth < 4; ++depth) {
        for (const std::string_view kind : kinds)
            if (const long long pid = temp_owner(inner, stem, kind); pid > 0) return pid;
        // one temporary name taken off the end: "<inner>.<id>.<kind>"
        bool stripped = false;
        for (const std::string_view outer : temp_kinds) {
            if (inner.size() <= outer.size() + 1 || !inner.ends_with(outer) ||
                inner[inner.size() - outer.size() - 1] != '.')
                continue;
            const std::size_t id_dot = inner.rfind('.', inner.size() - outer.size() - 2);
            if (id_dot == std::string::npos || temp_owner(inner, inner.substr(0, id_dot), outer) <= 0)
                continue;
            inner.resize(id_dot);
            stripped = true;
            break;
        }
        if (!stripped) return 0;
    }
    return 0;
}

// Whether the temporary file `name` of a process `pid` is a leftover: no run
// still going holds its claim (taken here, then, until it is removed), or,
// where no claim can be made, its process is gone. `claimed` tells whether
// the claim was taken here.
bool left_over(const std::string& name, long long pid, bool& claimed) {
    claimed = false;
    switch (file_claim_take(name)) {
        case claim_answer::taken:
            claimed = true;
            return true;
        case claim_answer::other_run:
            return false;
        case claim_answer::not_claimed:
            break;
    }
    return pid == static_cast<long long>(::getpid()) || process_gone(pid);
}

void remove_stale(const std::string& file, const std::vector<std::string_view>& kinds,
                  std::string_view what = {}) {
    const fs::path target(file);
    const std::string stem = target.filename().string();
    if (stem.empty()) return;
    const fs::path folder = target.has_parent_path() ? target.parent_path() : fs::path(".");
    std::error_code ec;
    fs::directory_iterator it(folder, ec);
    if (ec) return;
    std::vector<fs::path> found;
    for (const fs::directory_entry& e : it)
        if (temp_owner_of_kinds(e.path().filename().string(), stem, kinds) > 0) found.push_back(e.path());
    for (const fs::path& p : found) {
        // (named as the run names its own temporary files: "x.7.tmp", not "./x.7.tmp")
        const std::string name = target.has_parent_path() ? p.string() : p.filename().string();
        // A temporary file this run writes now is no leftover; a file the
        // run reads or writes only looks like one: an input, an output or
        // the log named so keeps its name, whatever it is called.
        if (held_here(name) || input_guard_in_use(name)) continue;
        bool claimed = false;
        if (!left_over(name, temp_owner_of_kinds(p.filename().string(), stem, kinds), claimed)) continue;
        std::error_code rc;
        if (fs::remove(p, rc))
            diag_message("  Removed " + name + ": " +
                         (what.empty()
                              ? "the temporary file of " + file + " left by a run stopped while writing it"
                              : std::string(what)));
        if (claimed) file_claim_drop(name);
    }
}

}  // namespace

void remove_stale_temps(const std::string& file, std::string_view kind, std::string_view what) {
    remove_stale(file, {kind}, what);
}

void remove_stale_temps(const std::string& file) {
    remove_stale(file, {std::begin(temp_kinds), std::end(temp_kinds)});
}

std::string temp_file_target(const std::string& name) {
    temp_targets& t = targets();
    std::lock_guard lock(t.mutex);
    const auto it = t.of.find(name);
    return it == t.of.end() ? name : it->second;
}

std::string temp_file_shown(const std::string& name) {
    const std::string target = temp_file_target(name);
    return target == name ? name : target + " (written as " + name + ")";
}

}  // namespace qel
