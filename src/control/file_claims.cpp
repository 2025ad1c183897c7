#include "control/file_claims.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <map>
#include <memory>
#include <mutex>
#include <system_error>
#include <vector>

namespace qel {

namespace {

namespace fs = std::filesystem;

constexpr const char* claim_file_name = ".qel_runs.lock";

// The byte a name is claimed at: its FNV-1a hash, cut to 53 bits (far below
// the largest offset a lock may take on any file system).
off_t claim_offset(const std::string& name) {
    std::uint64_t h = 14695981039346656037ull;
    for (const unsigned char c : name) {
        h ^= c;
        h *= 1099511628211ull;
    }
    return static_cast<off_t>(h & ((std::uint64_t{1} << 53) - 1));
}

// The folder and name a file is written to: its folders resolved, and a link
// followed to where it points, also when nothing is there yet.
bool claim_place(const std::string& file, fs::path& folder, std::string& name) {
    std::error_code ec;
    fs::path p = fs::absolute(file, ec);
    if (ec || p.filename().empty()) return false;
    for (int hops = 0; hops < 40 && fs::is_symlink(fs::symlink_status(p, ec)); ++hops) {
        const fs::path to = fs::read_symlink(p, ec);
        if (ec) break;
        p = to.is_absolute() ? to : p.parent_path() / to;
    }
    p = fs::weakly_canonical(p, ec);
    if (ec || p.filename().empty()) return false;
    folder = p.parent_path();
    name = p.filename().string();
    return fs::is_directory(folder, ec);
}

bool lock_range(int fd, short type, off_t start, off_t len) {
    struct flock fl {};
    fl.l_type = type;
    fl.l_whence = SEEK_SET;
    fl.l_start = start;
    fl.l_len = len;
    fl.l_pid = 0;
    return ::fcntl(fd, F_OFD_SETLK, &fl) == 0;
}

// Whether `fd` is still the file the folder's claim file names (a run that
// left may have removed it after this run opened it).
bool still_named(int fd, const char* path) {
    struct stat a = {};
    struct stat b = {};
    return ::fstat(fd, &a) == 0 && ::stat(path, &b) == 0 && a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

// Removes the claim file when no other run holds a claim in it, and closes it.
void leave_claim_file(int fd, const char* path) {
    if (lock_range(fd, F_WRLCK, 0, 0) && still_named(fd, path)) ::unlink(path);
    ::close(fd);
}

// The claim files open now, read by the handler of a stop signal: a path is
// written before its descriptor is published.
constexpr int signal_slots = 64;
constexpr std::size_t slot_path_size = 4096;
struct signal_slot {
    char path[slot_path_size] = {};
    std::atomic<int> fd{-1};
};
signal_slot signal_slots_table[signal_slots];

struct folder_claims {
    std::string path;  // of the claim file
    int fd = -1;
    int slot = -1;
    std::map<std::string, int> held;  // name -> takes not yet given back
};

struct claims_state {
    std::mutex mutex;
    bool on = false;
    std::vector<std::unique_ptr<folder_claims>> folders;
};

claims_state& state() {
    static claims_state s;
    return s;
}

void publish(folder_claims& f) {
    if (f.path.size() >= slot_path_size) return;
    for (int k = 0; k < signal_slots; ++k) {
        signal_slot& s = signal_slots_table[k];
        if (s.fd.load() >= 0) continue;
        std::memcpy(s.path, f.path.c_str(), f.path.size() + 1);
        s.fd.store(f.fd);
        f.slot = k;
        return;
    }
}

void unpublish(folder_claims& f) {
    if (f.slot >= 0) signal_slots_table[f.slot].fd.store(-1);
    f.slot = -1;
}

// Opens the folder's claim file (the caller holds the mutex); null when none
// can be opened or made.
folder_claims* open_folder(const fs::path& folder) {
    const std::string path = (folder / claim_file_name).string();
    auto& s = state();
    for (auto& f : s.folders)
        if (f->path == path) return f.get();
    const int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
    if (fd < 0) return nullptr;
    auto f = std::make_unique<folder_claims>();
    f->path = path;
    f->fd = fd;
    publish(*f);
    s.folders.push_back(std::move(f));
    return s.folders.back().get();
}

// Opens the claim file anew after a run that left removed the one open here
// (none of this run's claims stood in it then).
bool reopen(folder_claims& f) {
    unpublish(f);
    ::close(f.fd);
    f.fd = ::open(f.path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
    if (f.fd < 0) return false;
    publish(f);
    return true;
}

}  // namespace

void file_claims_on(bool on) {
    auto& s = state();
    std::lock_guard lock(s.mutex);
    s.on = on;
}

claim_answer file_claim_take(const std::string& file) {
    auto& s = state();
    std::lock_guard lock(s.mutex);
    if (!s.on) return claim_answer::not_claimed;
    fs::path folder;
    std::string name;
    if (!claim_place(file, folder, name)) return claim_answer::not_claimed;
    folder_claims* f = open_folder(folder);
    if (f == nullptr) return claim_answer::not_claimed;
    if (auto it = f->held.find(name); it != f->held.end() && it->second > 0) {
        ++it->second;
        return claim_answer::taken;
    }
    const off_t at = claim_offset(name);
    for (int attempt = 0; attempt < 8; ++attempt) {
        if (f->fd < 0 && !reopen(*f)) return claim_answer::not_claimed;
        if (!lock_range(f->fd, F_WRLCK, at, 1)) {
            if (errno == EAGAIN || errno == EACCES) return claim_answer::other_run;
            return claim_answer::not_claimed;
        }
        if (still_named(f->fd, f->path.c_str())) {
            ++f->held[name];
            return claim_answer::taken;
        }
        lock_range(f->fd, F_UNLCK, at, 1);
        if (!reopen(*f)) return claim_answer::not_claimed;
    }
    return claim_answer::not_claimed;
}

void file_claim_drop(const std::string& file) {
    auto& s = state();
    std::lock_guard lock(s.mutex);
    if (!s.on) return;
    fs::path folder;
    std::string name;
    if (!claim_place(file, folder, name)) return;
    const std::string path = (folder / claim_file_name).string();
    for (auto& f : s.folders) {
        if (f->path != path) continue;
        const auto it = f->held.find(name);
        if (it == f->held.end()) return;
        if (--it->second <= 0) {
            f->held.erase(it);
            if (f->fd >= 0) lock_range(f->fd, F_UNLCK, claim_offset(name), 1);
        }
        return;
    }
}

void file_claims_drop_all() {
    auto& s = state();
    std::lock_guard lock(s.mutex);
    for (auto& f : s.folders) {
        unpublish(*f);
        if (f->fd >= 0) leave_claim_file(f->fd, f->path.c_str());
    }
    s.folders.clear();
}

void file_claims_after_fork() {
    auto& s = state();
    std::lock_guard lock(s.mutex);
    for (auto& f : s.folders) {
        unpublish(*f);
        // closing the child's copy leaves the locks of the parent's
        if (f->fd >= 0) ::close(f->fd);
        f->fd = -1;
    }
    s.folders.clear();
}

void file_claims_drop_all_on_signal() {
    for (signal_slot& s : signal_slots_table) {
        const int fd = s.fd.exchange(-1);
        if (fd >= 0) leave_claim_file(fd, s.path);
    }
}

}  // namespace qel
