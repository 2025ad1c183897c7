#include "control/file_claims.hpp"

#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <map>
#include <memory>
#include <mutex>
#include <system_error>
#include <utility>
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

// A path as the user names it: relative to the working folder when inside it.
std::string shown(const fs::path& p) {
    std::error_code ec;
    const fs::path cwd = fs::current_path(ec);
    if (!ec) {
        const fs::path rel = p.lexically_relative(cwd);
        if (!rel.empty() && *rel.begin() != "..") return rel.string();
    }
    return p.string();
}

std::string mode_text(mode_t mode) {
    char text[8];
    std::snprintf(text, sizeof text, "%04o", static_cast<unsigned>(mode & 07777));
    return text;
}

// Whether a run follows the link `ls`, lying in the folder `in`, to write:
// when the run's user or root made it, or when the folder is its maker's
// alone (no other user can have planted it there). A link another user
// made where others may write (a shared folder of mode 1777 or 0777, a
// group's folder) could lead the run to write, cut or open to every user a
// file of its user that the link's maker may not touch.
bool link_followed(const struct stat& ls, const struct stat& in) {
    if (ls.st_uid == ::geteuid() || ls.st_uid == 0) return true;
    return in.st_uid == ls.st_uid && (in.st_mode & (S_IWGRP | S_IWOTH)) == 0;
}

// "a link to <where> that user <n> made, in a folder of user <m> (mode <mode>)"
std::string link_refused_text(const fs::path& link, const struct stat& ls, const struct stat& in) {
    std::error_code ec;
    const fs::path to = fs::read_symlink(link, ec);
    return "a link" + (ec ? std::string() : " to " + to.string()) + " that user " +
           std::to_string(ls.st_uid) + " made, in a folder of user " + std::to_string(in.st_uid) + " (mode " +
           mode_text(in.st_mode) + ")";
}

// The folder and name a file is written to: its folders resolved, and a link
// followed to where it points, also when nothing is there yet. A link the
// run does not follow (link_followed) on the way ends the walk: false, and
// *fault names it.
bool claim_place(const std::string& file, fs::path& folder, std::string& name, claim_fault* fault = nullptr) {
    std::error_code ec;
    const fs::path p = fs::absolute(file, ec);
    if (ec || p.filename().empty()) return false;
    // the parts still to walk, the next one last
    std::vector<std::string> todo;
    const auto push = [&todo](const fs::path& rel) {
        std::vector<std::string> parts;
        for (const fs::path& c : rel) parts.push_back(c.string());
        todo.insert(todo.end(), parts.rbegin(), parts.rend());
    };
    push(p.relative_path());
    fs::path at = p.root_path();
    // (a loop of links ends the walk where the file system's own limit would)
    int hops = 0;
    while (!todo.empty()) {
        const std::string c = std::move(todo.back());
        todo.pop_back();
        if (c.empty() || c == ".") continue;
        if (c == "..") {
            at = at.parent_path();
            continue;
        }
        const fs::path next = at / c;
        struct stat ls {};
        if (::lstat(next.c_str(), &ls) != 0 || !S_ISLNK(ls.st_mode)) {
            at = next;
            continue;
        }
        struct stat in {};
        if (++hops > 40 || ::stat(at.c_str(), &in) != 0) return false;
        if (!link_followed(ls, in)) {
            if (fault != nullptr)
                *fault = {shown(next), shown(next) + " is " + link_refused_text(next, ls, in),
                          "Remove the link, or name the file it leads to", claim_fault_kind::link};
            return false;
        }
        const fs::path to = fs::read_symlink(next, ec);
        if (ec) return false;
        if (to.is_absolute()) at = to.root_path();
        push(to.relative_path());
    }
    if (at.filename().empty()) return false;
    folder = at.parent_path();
    name = at.filename().string();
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

// Whether an open file description other than `fd`'s holds a lock on the
// byte at `start` (fd may be open for reading only).
bool locked_elsewhere(int fd, off_t start) {
    struct flock fl {};
    fl.l_type = F_WRLCK;
    fl.l_whence = SEEK_SET;
    fl.l_start = start;
    fl.l_len = 1;
    fl.l_pid = 0;
    return ::fcntl(fd, F_OFD_GETLK, &fl) == 0 && fl.l_type != F_UNLCK;
}

// The byte of a file itself that is locked while a run claims it, under
// whatever name: one byte past any size an output reaches, so that no
// program reading the file meets it.
constexpr off_t file_claim_at = (off_t{1} << 53) - 2;

std::string error_text(int e) {
    return std::error_code(e, std::generic_category()).message();
}

// What a file that is there but is no regular file is.
std::string kind_of(const struct stat& st) {
    if (S_ISDIR(st.st_mode)) return "a folder";
    if (S_ISFIFO(st.st_mode)) return "a named pipe";
    if (S_ISCHR(st.st_mode) || S_ISBLK(st.st_mode)) return "a device";
    if (S_ISSOCK(st.st_mode)) return "a socket";
    return "not a regular file";
}

void set_fault(claim_fault* fault, const std::string& file, std::string cause, std::string remedy,
               claim_fault_kind kind = claim_fault_kind::claim_file) {
    if (fault != nullptr) *fault = {file, std::move(cause), std::move(remedy), kind};
}

// Why the claim file that is there cannot be opened for writing.
void open_fault(int e, const std::string& path, const std::string& name, claim_fault* fault) {
    const std::string anyone =
        "Make it a file every run in this folder may write, or remove it when no run in "
        "the folder is going: a run makes it anew";
    if (e == EROFS) {
        set_fault(fault, name, "The folder lies on a read-only file system",
                  "Run in a folder that can be written");
        return;
    }
    if (e == EACCES) {
        struct stat st {};
        std::string whose;
        if (::stat(path.c_str(), &st) == 0)
            whose = " (owner " + std::to_string(st.st_uid) + ", mode " + mode_text(st.st_mode) + ")";
        set_fault(fault, name, "This run may not write it" + whose,
                  "Let every user who runs in this folder write it (chmod a+rw " + name +
                      ", by its owner), or remove it when no run in the folder is going: a run makes it anew "
                      "so");
        return;
    }
    if (e == EPERM) {
        int flags = 0;
        const int ro = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
        const bool known = ro >= 0 && ::ioctl(ro, FS_IOC_GETFLAGS, &flags) == 0;
        if (ro >= 0) ::close(ro);
        if (known && (flags & FS_IMMUTABLE_FL) != 0) {
            set_fault(fault, name, "It is immutable (chattr +i): no run may write it",
                      "Let runs write it again: chattr -i " + name);
            return;
        }
        if (known && (flags & FS_APPEND_FL) != 0) {
            set_fault(fault, name, "It is append-only (chattr +a): no run may write it",
                      "Let runs write it again: chattr -a " + name);
            return;
        }
    }
    set_fault(fault, name, "It cannot be opened for writing: " + error_text(e), anyone);
}

// Opens the claim file `path` for reading and writing, making it when it is
// not there, readable and writable by every user; -1 (and *fault) when it
// cannot be used: a folder or another kind of file, a link to nowhere or
// one another user made (link_followed), a file this run may not write, or
// none can be made. A claim file is never made through a link, and the mode
// of one the run did not make is left as it is.
int open_claim_file(const std::string& path, claim_fault* fault) {
    const std::string name = shown(path);
    const std::string remove_link =
        "Remove the link: runs keep the claims on the files of its folder in a file of that name, and a run "
        "makes it anew";
    for (int attempt = 0; attempt < 8; ++attempt) {
        struct stat ls {};
        if (::lstat(path.c_str(), &ls) != 0) {
            const int e = errno;
            if (e != ENOENT) {
                set_fault(fault, name, "It cannot be reached: " + error_text(e),
                          "Run in a folder this run may write");
                return -1;
            }
            // O_EXCL: never made through a link that appeared meanwhile
            const int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC | O_NOCTTY, 0666);
            if (fd >= 0) {
                // whatever the umask: the runs of every user who may write the folder claim in it
                (void)::fchmod(fd, 0666);
                return fd;
            }
            const int c = errno;
            if (c == EEXIST) continue;
            if (c == EROFS)
                set_fault(fault, name, "The folder lies on a read-only file system",
                          "Run in a folder that can be written");
            else if (c == EACCES || c == EPERM)
                set_fault(fault, name, "It cannot be made: this run may not write the folder",
                          "Run in a folder this run may write");
            else
                set_fault(fault, name, "It cannot be made: " + error_text(c),
                          c == ENOSPC || c == EDQUOT ? "Make room on the disk"
                                                     : "Run in a folder this run may write");
            return -1;
        }
        const bool link = S_ISLNK(ls.st_mode);
        if (link) {
            struct stat in {};
            const fs::path folder = fs::path(path).parent_path();
            if (::stat(folder.c_str(), &in) == 0 && !link_followed(ls, in)) {
                set_fault(fault, name,
                          "It is " + link_refused_text(path, ls, in) + ": a run follows no such link",
                          remove_link);
                return -1;
            }
        }
        struct stat st {};
        if (::stat(path.c_str(), &st) != 0) {
            const int e = errno;
            if (link && (e == ENOENT || e == ELOOP)) {
                std::error_code ec;
                const fs::path to = fs::read_symlink(path, ec);
                set_fault(fault, name,
                          "It is a link to nowhere" + (ec ? std::string() : " (" + to.string() + ")"),
                          remove_link);
                return -1;
            }
            if (e == ENOENT) continue;  // removed meanwhile
            set_fault(fault, name, "It cannot be reached: " + error_text(e),
                      "Run in a folder this run may write");
            return -1;
        }
        if (!S_ISREG(st.st_mode)) {
            set_fault(fault, name, "It is " + kind_of(st),
                      "Remove it: runs keep the claims on the files of its folder in a file of that name, "
                      "and a run makes it anew");
            return -1;
        }
        // (a claim file that is no link is opened as such: one that became a link meanwhile is looked at
        // again)
        const int fd = ::open(path.c_str(), O_RDWR | O_CLOEXEC | O_NOCTTY | (link ? 0 : O_NOFOLLOW));
        if (fd < 0) {
            if (errno == ENOENT || errno == ELOOP) continue;  // removed or replaced meanwhile
            open_fault(errno, path, name, fault);
            return -1;
        }
        // the file looked at, under the name (or the link) looked at
        struct stat at {};
        struct stat again {};
        if (::fstat(fd, &at) != 0 || !S_ISREG(at.st_mode) || at.st_dev != st.st_dev ||
            at.st_ino != st.st_ino || ::lstat(path.c_str(), &again) != 0 || again.st_dev != ls.st_dev ||
            again.st_ino != ls.st_ino) {
            ::close(fd);
            continue;  // replaced meanwhile
        }
        return fd;
    }
    set_fault(fault, name, "It was replaced again and again while the run opened it",
              "Start the run again once no other program changes it");
    return -1;
}

// Whether `fd` is still the file the folder's claim file names (a run that
// left may have removed it after this run opened it).
bool still_named(int fd, const char* path) {
    struct stat a = {};
    struct stat b = {};
    return ::fstat(fd, &a) == 0 && ::stat(path, &b) == 0 && a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

// Removes the claim file when no other run holds a claim in it, and closes
// it: the file itself, never a link to it (nor the file the link leads to).
// (async-signal-safe)
void leave_claim_file(int fd, const char* path) {
    if (lock_range(fd, F_WRLCK, 0, 0)) {
        struct stat a = {};
        struct stat b = {};
        if (::fstat(fd, &a) == 0 && ::fstatat(AT_FDCWD, path, &b, AT_SYMLINK_NOFOLLOW) == 0 &&
            S_ISREG(b.st_mode) && a.st_dev == b.st_dev && a.st_ino == b.st_ino)
            ::unlink(path);
    }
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

// A file claimed under one or more names of this run: its lock is held on
// one descriptor open on it, and let go when no name of the run names it.
struct file_lock {
    int fd = -1;
    int names = 0;
};
using file_id = std::pair<dev_t, ino_t>;

// A name claimed, and the file it named when last looked at (none while no
// file is there, or where the file could not be locked).
struct held_name {
    int takes = 0;
    bool has_file = false;
    file_id file{};
};

struct folder_claims {
    std::string path;  // of the claim file
    fs::path folder;   // resolved
    int fd = -1;
    int slot = -1;
    std::map<std::string, held_name> held;  // name -> takes not yet given back
};

struct claims_state {
    std::mutex mutex;
    bool on = false;
    std::vector<std::unique_ptr<folder_claims>> folders;
    std::map<file_id, file_lock> files;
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
// can be opened or made (*fault says why).
folder_claims* open_folder(const fs::path& folder, claim_fault* fault) {
    const std::string path = (folder / claim_file_name).string();
    auto& s = state();
    for (auto& f : s.folders)
        if (f->path == path) return f.get();
    // Every file is written under a temporary name beside it and renamed
    // over its name: a folder the run may not make or rename files in is
    // refused as a claim file it cannot use, before the run writes anything
    // (its log included, which it could write in place).
    if (::faccessat(AT_FDCWD, folder.c_str(), W_OK | X_OK, AT_EACCESS) != 0 &&
        (errno == EACCES || errno == EPERM)) {
        struct stat in {};
        std::string whose;
        if (::stat(folder.c_str(), &in) == 0)
            whose = " (owner " + std::to_string(in.st_uid) + ", mode " + mode_text(in.st_mode) + ")";
        set_fault(fault, shown(folder), "This run may not make or rename files in it" + whose,
                  "Run in a folder this run may write, or let its owner open it to this run's user (chmod)",
                  claim_fault_kind::folder);
        return nullptr;
    }
    const int fd = open_claim_file(path, fault);
    if (fd < 0) return nullptr;
    auto f = std::make_unique<folder_claims>();
    f->path = path;
    f->folder = folder;
    f->fd = fd;
    publish(*f);
    s.folders.push_back(std::move(f));
    return s.folders.back().get();
}

// Opens the claim file anew after a run that left removed the one open here
// (none of this run's claims stood in it then).
bool reopen(folder_claims& f, claim_fault* fault) {
    unpublish(f);
    ::close(f.fd);
    f.fd = open_claim_file(f.path, fault);
    if (f.fd < 0) return false;
    publish(f);
    return true;
}

// The name no longer names the file it claimed: the file's lock goes with
// the last name of the run that names it.
void let_file_go(held_name& h) {
    if (!h.has_file) return;
    h.has_file = false;
    auto& files = state().files;
    const auto it = files.find(h.file);
    if (it == files.end() || --it->second.names > 0) return;
    ::close(it->second.fd);  // the lock goes with the descriptor
    files.erase(it);
}

// Claims the file that `path` (the held name `h`) names now, under whatever
// other name another run reaches it: other_run when another run holds it
// (h is left as it was). A name with no regular file behind it claims none.
claim_answer claim_named_file(held_name& h, const std::string& path) {
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) {
        let_file_go(h);
        return claim_answer::taken;
    }
    const file_id id{st.st_dev, st.st_ino};
    if (h.has_file && h.file == id) return claim_answer::taken;
    auto& files = state().files;
    if (const auto it = files.find(id); it != files.end()) {
        // another name of the run holds it already
        ++it->second.names;
        let_file_go(h);
        h.has_file = true;
        h.file = id;
        return claim_answer::taken;
    }
    // Each file claimed holds a descriptor: a run of very many outputs holds
    // no more than a quarter of its descriptors so, leaving the rest to its
    // writers; past them it only sees whether another run holds a file.
    struct rlimit fds {};
    const bool spare = ::getrlimit(RLIMIT_NOFILE, &fds) != 0 || fds.rlim_cur == RLIM_INFINITY ||
                       files.size() < fds.rlim_cur / 4;
    const int fd = spare ? ::open(path.c_str(), O_RDWR | O_CLOEXEC | O_NOCTTY | O_NONBLOCK) : -1;
    if (fd < 0) {
        // a file this run may not write in place (it can only replace it
        // under its name, which leaves the file to its other names)
        const int ro = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
        const bool other = ro >= 0 && locked_elsewhere(ro, file_claim_at);
        if (ro >= 0) ::close(ro);
        if (other) return claim_answer::other_run;
        let_file_go(h);
        return claim_answer::taken;
    }
    struct stat at {};
    if (::fstat(fd, &at) != 0 || file_id{at.st_dev, at.st_ino} != id) {
        // replaced meanwhile: claimed when next looked at
        ::close(fd);
        let_file_go(h);
        return claim_answer::taken;
    }
    if (!lock_range(fd, F_WRLCK, file_claim_at, 1)) {
        const int e = errno;
        ::close(fd);
        if (e == EAGAIN || e == EACCES) return claim_answer::other_run;
        let_file_go(h);
        return claim_answer::taken;
    }
    let_file_go(h);
    files[id] = {fd, 1};
    h.has_file = true;
    h.file = id;
    return claim_answer::taken;
}

// Each name of the folder claims the file it names now. (A file another
// run claimed since under another name stays that run's: this run learns
// of it at its next claim.)
void settle(folder_claims& f) {
    for (auto& [name, h] : f.held) (void)claim_named_file(h, (f.folder / name).string());
}

void drop_name(folder_claims& f, std::map<std::string, held_name>::iterator it) {
    let_file_go(it->second);
    if (f.fd >= 0) lock_range(f.fd, F_UNLCK, claim_offset(it->first), 1);
    f.held.erase(it);
}

}  // namespace

void file_claims_on(bool on) {
    auto& s = state();
    std::lock_guard lock(s.mutex);
    s.on = on;
}

bool file_claims_are_on() {
    auto& s = state();
    std::lock_guard lock(s.mutex);
    return s.on;
}

claim_answer file_claim_take(const std::string& file, claim_fault* fault) {
    auto& s = state();
    std::lock_guard lock(s.mutex);
    if (!s.on) return claim_answer::not_claimed;
    fs::path folder;
    std::string name;
    if (!claim_place(file, folder, name, fault)) return claim_answer::not_claimed;
    folder_claims* f = open_folder(folder, fault);
    if (f == nullptr) return claim_answer::not_claimed;
    if (auto it = f->held.find(name); it != f->held.end() && it->second.takes > 0) {
        ++it->second.takes;
        settle(*f);
        return claim_answer::taken;
    }
    const off_t at = claim_offset(name);
    for (int attempt = 0; attempt < 8; ++attempt) {
        if (f->fd < 0 && !reopen(*f, fault)) return claim_answer::not_claimed;
        if (!lock_range(f->fd, F_WRLCK, at, 1)) {
            const int e = errno;
            if (e == EAGAIN || e == EACCES) return claim_answer::other_run;
            set_fault(fault, shown(f->path), "Its file system takes no locks: " + error_text(e),
                      "Run in a folder on a file system that takes locks (a local disk)");
            return claim_answer::not_claimed;
        }
        if (still_named(f->fd, f->path.c_str())) {
            const auto it = f->held.try_emplace(name).first;
            it->second.takes = 1;
            // the file itself, under whatever other name another run writes it
            if (claim_named_file(it->second, (folder / name).string()) == claim_answer::other_run) {
                drop_name(*f, it);
                return claim_answer::other_run;
            }
            settle(*f);
            return claim_answer::taken;
        }
        lock_range(f->fd, F_UNLCK, at, 1);
        if (!reopen(*f, fault)) return claim_answer::not_claimed;
    }
    return claim_answer::not_claimed;
}

bool file_link_followed(const std::string& file, claim_fault* fault) {
    fs::path folder;
    std::string name;
    claim_fault why;
    (void)claim_place(file, folder, name, &why);
    if (why.kind != claim_fault_kind::link || why.claim_file.empty()) return true;
    if (fault != nullptr) *fault = why;
    return false;
}

claim_answer file_claims_folder_check(const std::string& file, claim_fault* fault) {
    auto& s = state();
    std::lock_guard lock(s.mutex);
    if (!s.on) return claim_answer::not_claimed;
    fs::path folder;
    std::string name;
    if (!claim_place(file, folder, name, fault)) return claim_answer::not_claimed;
    return open_folder(folder, fault) == nullptr ? claim_answer::not_claimed : claim_answer::taken;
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
        if (--it->second.takes <= 0) drop_name(*f, it);
        settle(*f);
        return;
    }
}

void file_claims_settle() {
    auto& s = state();
    std::lock_guard lock(s.mutex);
    for (auto& f : s.folders) settle(*f);
}

void file_claims_drop_all() {
    auto& s = state();
    std::lock_guard lock(s.mutex);
    for (auto& [id, l] : s.files) ::close(l.fd);
    s.files.clear();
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
    for (auto& [id, l] : s.files) ::close(l.fd);
    s.files.clear();
}

void file_claims_drop_all_on_signal() {
    for (signal_slot& s : signal_slots_table) {
        const int fd = s.fd.exchange(-1);
        if (fd >= 0) leave_claim_file(fd, s.path);
    }
}

}  // namespace qel
