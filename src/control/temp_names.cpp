#include "control/temp_names.hpp"

#include <fcntl.h>
#include <pthread.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/types.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <map>
#include <mutex>
#include <sstream>
#include <system_error>
#include <utility>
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

}  // namespace

namespace {

// The names of the temporary files held, read by a signal handler: a name
// is written into a free slot before the slot is marked taken, and a slot
// is marked free before it is used again.
constexpr int held_slots = 64;
constexpr std::size_t held_name_size = 1024;

struct held_files {
    char name[held_slots][held_name_size] = {};
    dev_t dev[held_slots] = {};  // the file made under the name
    ino_t ino[held_slots] = {};
    std::atomic<int> state[held_slots] = {};  // 0 free, 1 being filled, 2 held
};

held_files& held() {
    static held_files h;
    return h;
}

// ------------------------------------------------------------ stop spans
//
// What a run does to make, record and give up a temporary file (the file
// made, its line in the records, its slot for the handler of a stop signal)
// is one span that a stop signal does not cut: the signals are blocked on
// the thread in the span, and a handler that runs on another thread while a
// span is open leaves the removal to the span's end, which then removes
// what the run holds, drops its claims and ends the program with the
// signal. A span begun once a stop is under way waits for the end of the
// program instead.
std::atomic<int> spans_open{0};
std::atomic<bool> stopping{false};
std::atomic<bool> stop_finished{false};
std::atomic<int> stop_signal_number{0};
static_assert(std::atomic<int>::is_always_lock_free && std::atomic<bool>::is_always_lock_free);

void remove_held_now();

// (async-signal-safe) Removes what the run holds and ends the program with
// the stop signal, on the thread whose span was the last one open.
[[noreturn]] void finish_stop(const sigset_t& mask) {
    if (!stop_finished.exchange(true)) {
        remove_held_now();
        file_claims_drop_all_on_signal();
        ::pthread_sigmask(SIG_SETMASK, &mask, nullptr);
        ::raise(stop_signal_number.load());  // (the handler was reset to the default)
    }
    ::pthread_sigmask(SIG_SETMASK, &mask, nullptr);
    for (;;) ::pause();
}

class stop_span {
public:
    stop_span() {
        sigset_t stops;
        sigemptyset(&stops);
        sigaddset(&stops, SIGINT);
        sigaddset(&stops, SIGTERM);
        ::pthread_sigmask(SIG_BLOCK, &stops, &old_);
        spans_open.fetch_add(1);
        if (stopping.load()) {
            if (spans_open.fetch_sub(1) == 1) finish_stop(old_);
            ::pthread_sigmask(SIG_SETMASK, &old_, nullptr);
            for (;;) ::pause();  // (the stop ends the program)
        }
    }
    ~stop_span() {
        if (spans_open.fetch_sub(1) == 1 && stopping.load()) finish_stop(old_);
        ::pthread_sigmask(SIG_SETMASK, &old_, nullptr);
    }
    stop_span(const stop_span&) = delete;
    stop_span& operator=(const stop_span&) = delete;

private:
    sigset_t old_{};
};

}  // namespace

namespace {

// ------------------------------------------------------ records of temporaries
//
// A run's records of the temporary files it makes in one folder: the file
// ".qel_temps.<process id>[-<n>]" there, locked (an open-file-description
// lock on the whole file, which the kernel drops however the run ends) from
// when it is made to the end of the run, when it goes. Its lines:
//   QEL temporary files                    (the first line)
//   + <device> <inode> <birth s> <birth ns> <name>   a file made under the name
//   - <name>                               renamed or removed: no longer a temporary file
//   x <name>                               a later run writes a file of that name itself
// A record file nobody holds locked is that of a run that has gone: a file
// one of its open lines names, and that is still that very file, is what
// that run left.

constexpr std::string_view record_prefix = ".qel_temps.";
constexpr std::string_view record_header = "QEL temporary files\n";

struct file_identity {
    unsigned long long dev = 0;
    unsigned long long ino = 0;
    long long birth_s = 0;  // 0 0 where the file system keeps no birth time
    long long birth_ns = 0;
    unsigned owner = 0;  // (the user the file belongs to, not recorded)
};

// The identity of the regular file `path` names (no link followed).
bool identity_of(const std::string& path, file_identity& id) {
    struct statx sx {};
    if (::statx(AT_FDCWD, path.c_str(), AT_SYMLINK_NOFOLLOW, STATX_TYPE | STATX_INO | STATX_UID | STATX_BTIME,
                &sx) != 0 ||
        !S_ISREG(sx.stx_mode))
        return false;
    id.dev = makedev(sx.stx_dev_major, sx.stx_dev_minor);
    id.ino = sx.stx_ino;
    id.owner = sx.stx_uid;
    id.birth_s = (sx.stx_mask & STATX_BTIME) != 0 ? static_cast<long long>(sx.stx_btime.tv_sec) : 0;
    id.birth_ns = (sx.stx_mask & STATX_BTIME) != 0 ? static_cast<long long>(sx.stx_btime.tv_nsec) : 0;
    return true;
}

// Whether the file is the one recorded: the same inode of the same device,
// born when it was (an inode freed and given to a file made since is
// another file).
bool same_identity(const file_identity& recorded, const file_identity& now) {
    if (recorded.dev != now.dev || recorded.ino != now.ino) return false;
    if (recorded.birth_s == 0 && recorded.birth_ns == 0) return true;
    return recorded.birth_s == now.birth_s && recorded.birth_ns == now.birth_ns;
}

bool write_line(int fd, const std::string& line) {
    return ::write(fd, line.data(), line.size()) == static_cast<ssize_t>(line.size());
}

fs::path folder_of(const std::string& name) {
    std::error_code ec;
    const fs::path p = fs::absolute(fs::path(name), ec);
    if (ec) return {};
    return p.parent_path().lexically_normal();
}

// This run's record files, and their paths for the handler of a stop signal.
constexpr int record_slots = 32;
constexpr std::size_t record_path_size = 4096;

struct record_slot_table {
    char path[record_slots][record_path_size] = {};
    pid_t owner[record_slots] = {};             // the process that made it
    std::atomic<int> state[record_slots] = {};  // 0 free, 1 being filled, 2 in use
};

record_slot_table& record_slot_paths() {
    static record_slot_table t;
    return t;
}

struct own_record {
    fs::path folder;
    std::string path;
    int fd = -1;
    int lock_fd = -1;  // the file as it was made, holding the lock (where fd was opened by the name since)
    int slot = -1;
    std::map<std::string, int> open;  // name in the folder -> files made under it and not yet closed
    long lines = 0;                   // written since the file was last emptied
};

struct records_state {
    std::mutex mutex;
    bool on = false;
    pid_t pid = 0;
    std::vector<own_record> files;
};

records_state& records() {
    static records_state r;
    return r;
}

// Held files whose name no slot took (the handler of a stop signal cannot
// remove them, so it leaves the records that name them).
std::atomic<int> held_without_slot{0};

// (the caller holds the mutex) A child process made by fork forgets the
// record files of its parent: it records in files of its own.
void forget_parent_records(records_state& r) {
    if (r.pid == ::getpid()) return;
    for (own_record& o : r.files) {
        if (o.slot >= 0) record_slot_paths().state[o.slot].store(0);
        if (o.fd >= 0) ::close(o.fd);  // (the parent's lock stays with the parent's descriptor)
        if (o.lock_fd >= 0) ::close(o.lock_fd);
    }
    r.files.clear();
    r.pid = ::getpid();
}

// (the caller holds the mutex) This run's record file of `folder`, made the
// first time; null where none can be made (the temporary file is then not
// recorded, and stays where a stop leaves it).
own_record* own_record_of(records_state& r, const fs::path& folder) {
    forget_parent_records(r);
    for (own_record& o : r.files)
        if (o.folder == folder) return o.fd >= 0 ? &o : nullptr;
    own_record o;
    o.folder = folder;
    const std::string base =
        (folder / record_prefix).string() + std::to_string(static_cast<long long>(::getpid()));
    // Made whole before it takes its name: a file with no name, locked and
    // given its first line, then linked under the first free name. A run
    // stopped on the way leaves no record file; where the file system makes
    // no such file the record file is made under its name and locked there.
    if (const int fd = ::open(folder.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0644); fd >= 0) {
        struct flock fl {};
        fl.l_type = F_WRLCK;
        fl.l_whence = SEEK_SET;
        const std::string self = "/proc/self/fd/" + std::to_string(fd);
        bool ok = ::fchmod(fd, 0644) == 0 && ::fcntl(fd, F_OFD_SETLK, &fl) == 0 &&
                  ::fcntl(fd, F_SETFL, O_APPEND) == 0 && write_line(fd, std::string(record_header));
        for (int n = 0; ok && n < 100 && o.fd < 0; ++n) {
            const std::string path = n == 0 ? base : base + "-" + std::to_string(n);
            if (::linkat(AT_FDCWD, self.c_str(), AT_FDCWD, path.c_str(), AT_SYMLINK_FOLLOW) == 0) {
                // written from now on through its name (the lock stays with
                // the file as it was made)
                o.fd = fd;
                o.path = path;
                struct stat a {};
                struct stat b {};
                const int named = ::open(path.c_str(), O_RDWR | O_APPEND | O_NOFOLLOW | O_CLOEXEC);
                if (named >= 0 && ::fstat(named, &a) == 0 && ::fstat(fd, &b) == 0 && a.st_dev == b.st_dev &&
                    a.st_ino == b.st_ino) {
                    o.fd = named;
                    o.lock_fd = fd;
                } else if (named >= 0) {
                    ::close(named);
                }
            } else if (errno != EEXIST) {
                ok = false;
            }
        }
        if (o.fd < 0) ::close(fd);
    }
    for (int n = 0; n < 100 && o.fd < 0; ++n) {
        const std::string path = n == 0 ? base : base + "-" + std::to_string(n);
        const int fd =
            ::open(path.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC | O_APPEND, 0644);
        if (fd < 0) {
            if (errno == EEXIST) continue;
            break;
        }
        // (a run that looks at the new file before it is locked finds no
        // first line in it and leaves it alone)
        struct flock fl {};
        fl.l_type = F_WRLCK;
        fl.l_whence = SEEK_SET;
        if (::fcntl(fd, F_OFD_SETLKW, &fl) != 0 || !write_line(fd, std::string(record_header))) {
            ::unlink(path.c_str());
            ::close(fd);
            break;
        }
        o.fd = fd;
        o.path = path;
    }
    if (o.fd >= 0 && o.path.size() < record_path_size) {
        record_slot_table& t = record_slot_paths();
        for (int k = 0; k < record_slots && o.slot < 0; ++k) {
            int free = 0;
            if (t.state[k].compare_exchange_strong(free, 1)) {
                std::memcpy(t.path[k], o.path.c_str(), o.path.size() + 1);
                t.owner[k] = ::getpid();
                t.state[k].store(2);
                o.slot = k;
            }
        }
    }
    r.files.push_back(std::move(o));
    return r.files.back().fd >= 0 ? &r.files.back() : nullptr;
}

// Records the temporary file `name` that the run has just made (`fd`);
// false when it is not recorded.
bool record_made(const std::string& name, int fd) {
    records_state& r = records();
    std::lock_guard lock(r.mutex);
    if (!r.on || name.find('\n') != std::string::npos) return false;
    const fs::path folder = folder_of(name);
    const std::string base = fs::path(name).filename().string();
    if (folder.empty() || base.empty()) return false;
    own_record* o = own_record_of(r, folder);
    if (o == nullptr) return false;
    struct statx sx {};
    if (::statx(fd, "", AT_EMPTY_PATH, STATX_INO | STATX_BTIME, &sx) != 0) return false;
    file_identity id;
    id.dev = makedev(sx.stx_dev_major, sx.stx_dev_minor);
    id.ino = sx.stx_ino;
    id.birth_s = (sx.stx_mask & STATX_BTIME) != 0 ? static_cast<long long>(sx.stx_btime.tv_sec) : 0;
    id.birth_ns = (sx.stx_mask & STATX_BTIME) != 0 ? static_cast<long long>(sx.stx_btime.tv_nsec) : 0;
    std::ostringstream line;
    line << "+ " << id.dev << ' ' << id.ino << ' ' << id.birth_s << ' ' << id.birth_ns << ' ' << base << '\n';
    if (!write_line(o->fd, line.str())) return false;
    ++o->open[base];
    return true;
}

void record_closed(const std::string& name) {
    records_state& r = records();
    std::lock_guard lock(r.mutex);
    if (r.pid != ::getpid()) return;  // (a record of the parent's)
    const fs::path folder = folder_of(name);
    const std::string base = fs::path(name).filename().string();
    for (own_record& o : r.files) {
        if (o.folder != folder || o.fd < 0) continue;
        const auto it = o.open.find(base);
        if (it == o.open.end()) return;
        (void)write_line(o.fd, "- " + base + "\n");
        if (--it->second <= 0) o.open.erase(it);
        // a long run's records, none of them open, begin again (no other run
        // reads them while this one holds them)
        if ((o.lines += 2) > 20000 && o.open.empty() &&
            ::ftruncate(o.fd, static_cast<off_t>(record_header.size())) == 0)
            o.lines = 0;
        return;
    }
}

// The record file of a run that has gone, locked here while it is looked at.
struct gone_record {
    std::string path;
    int fd = -1;
    bool writable = false;
    unsigned owner = 0;                         // the user of the run that wrote it
    std::map<std::string, file_identity> open;  // name -> the file made under it, not closed

    gone_record() = default;
    gone_record(const gone_record&) = delete;
    gone_record& operator=(const gone_record&) = delete;
    gone_record(gone_record&& o) noexcept
        : path(std::move(o.path)),
          fd(std::exchange(o.fd, -1)),
          writable(o.writable),
          owner(o.owner),
          open(std::move(o.open)) {}
    ~gone_record() {
        if (fd >= 0) ::close(fd);
    }

    void close_name(const std::string& name, char why) {
        if (open.erase(name) > 0 && writable) (void)write_line(fd, std::string(1, why) + " " + name + "\n");
    }
};

void parse_records(const std::string& text, gone_record& g) {
    std::size_t at = record_header.size();
    while (at < text.size()) {
        const std::size_t end = text.find('\n', at);
        if (end == std::string::npos) break;  // (a line cut short by the stop)
        const std::string line = text.substr(at, end - at);
        at = end + 1;
        if (line.size() < 3 || line[1] != ' ') continue;
        if (line[0] == '-' || line[0] == 'x') {
            g.open.erase(line.substr(2));
            continue;
        }
        if (line[0] != '+') continue;
        std::istringstream in(line.substr(2));
        file_identity id;
        if (!(in >> id.dev >> id.ino >> id.birth_s >> id.birth_ns) || in.get() != ' ') continue;
        std::string name;
        std::getline(in, name);
        if (!name.empty()) g.open[name] = id;
    }
}

// The record files in `folder` of runs that have gone, each locked here.
std::vector<gone_record> gone_records_in(const fs::path& folder) {
    std::vector<gone_record> out;
    std::error_code ec;
    fs::directory_iterator it(folder, ec);
    if (ec) return out;
    std::vector<std::string> paths;
    for (const fs::directory_entry& e : it) {
        const std::string n = e.path().filename().string();
        if (n.size() > record_prefix.size() && n.starts_with(record_prefix))
            paths.push_back(e.path().string());
    }
    for (const std::string& path : paths) {
        struct stat ls {};
        if (::lstat(path.c_str(), &ls) != 0 || !S_ISREG(ls.st_mode)) continue;
        gone_record g;
        g.path = path;
        g.fd = ::open(path.c_str(), O_RDWR | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK | O_APPEND);
        g.writable = g.fd >= 0;
        if (g.fd < 0) g.fd = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK);
        struct stat st {};
        if (g.fd < 0 || ::fstat(g.fd, &st) != 0 || st.st_dev != ls.st_dev || st.st_ino != ls.st_ino) continue;
        // held by a run still going (this one's own included)
        struct flock fl {};
        fl.l_type = g.writable ? F_WRLCK : F_RDLCK;
        fl.l_whence = SEEK_SET;
        if (::fcntl(g.fd, F_OFD_SETLK, &fl) != 0) continue;
        if (st.st_size > (off_t{64} << 20)) continue;
        std::string text(static_cast<std::size_t>(st.st_size), '\0');
        std::size_t got = 0;
        while (got < text.size()) {
            const ssize_t n = ::pread(g.fd, text.data() + got, text.size() - got, static_cast<off_t>(got));
            if (n <= 0) break;
            got += static_cast<std::size_t>(n);
        }
        text.resize(got);
        if (!text.starts_with(record_header)) continue;  // none, or one being made
        g.owner = st.st_uid;
        parse_records(text, g);
        out.push_back(std::move(g));
    }
    return out;
}

// A gone run's record file goes once no file it names as a temporary is
// left (as that very file).
void settle_gone(gone_record& g) {
    const fs::path folder = fs::path(g.path).parent_path();
    for (const auto& [name, id] : g.open) {
        file_identity now;
        if (identity_of((folder / name).string(), now) && same_identity(id, now)) return;
    }
    struct stat a {};
    struct stat b {};
    if (g.writable && ::fstat(g.fd, &a) == 0 && ::lstat(g.path.c_str(), &b) == 0 && a.st_dev == b.st_dev &&
        a.st_ino == b.st_ino)
        ::unlink(g.path.c_str());
}

bool records_on() {
    records_state& r = records();
    std::lock_guard lock(r.mutex);
    return r.on;
}

}  // namespace

namespace {

// The temporary files this process has made and not yet given up.
struct made_file {
    int fd = -1;            // the file made, open while it is held
    int slot = -1;          // its slot in held(), for the handler of a stop signal
    bool recorded = false;  // a line of the run's records names it
    bool claimed = false;   // the run holds the claim on its name
    bool proc = false;      // /proc/self/fd/<fd> reopens it
    bool adopted = false;   // a temp_file_held holds it
    dev_t dev = 0;
    ino_t ino = 0;
};

struct made_table {
    std::mutex mutex;
    std::map<std::string, made_file> of;
};

made_table& made() {
    static made_table t;
    return t;
}

std::string fd_path(int fd) {
    return "/proc/self/fd/" + std::to_string(fd);
}

// Makes the temporary file `name`, new (no file or link of that name may be
// there), claims and records it and gives it a slot for the handler of a
// stop signal, all in one span a stop does not cut; 0, or the error of the
// open (EEXIST: the name is in use).
int make_temp(const std::string& name) {
    made_file m;
    {
        const stop_span span;
        // Made without a name, recorded, then linked under the name (which
        // fails where a file or link holds it): a run killed at any instant
        // leaves no file its records do not name. Where the file system
        // makes no such file, it is made under the name and recorded after.
        const fs::path folder = folder_of(name);
        int made_fd = folder.empty() ? -1 : ::open(folder.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0666);
        if (made_fd < 0 && errno != EOPNOTSUPP && errno != EISDIR && errno != EINVAL) return errno;
        if (made_fd >= 0) {
            m.recorded = record_made(name, made_fd);
            if (::linkat(AT_FDCWD, fd_path(made_fd).c_str(), AT_FDCWD, name.c_str(), AT_SYMLINK_FOLLOW) !=
                0) {
                const int err = errno;
                if (m.recorded) record_closed(name);
                ::close(made_fd);
                return err;
            }
            // written through its name from now on where that is the file
            // made (so it shows under its name), else through the file made
            struct stat a {};
            struct stat b {};
            const int named = ::open(name.c_str(), O_RDWR | O_NOFOLLOW | O_CLOEXEC);
            if (named >= 0 && ::fstat(named, &a) == 0 && ::fstat(made_fd, &b) == 0 && a.st_dev == b.st_dev &&
                a.st_ino == b.st_ino) {
                ::close(made_fd);
                made_fd = named;
            } else if (named >= 0) {
                ::close(named);
            }
            m.fd = made_fd;
        } else {
            m.fd = ::open(name.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
            if (m.fd < 0) return errno;
            m.recorded = record_made(name, m.fd);
        }
        struct stat st {};
        if (::fstat(m.fd, &st) == 0) {
            m.dev = st.st_dev;
            m.ino = st.st_ino;
        }
        // (a name too long for a slot, or more files than slots at once, is
        // only removed by the object)
        held_files& h = held();
        if (name.size() < held_name_size)
            for (int k = 0; k < held_slots && m.slot < 0; ++k) {
                int free = 0;
                if (h.state[k].compare_exchange_strong(free, 1)) {
                    std::memcpy(h.name[k], name.c_str(), name.size() + 1);
                    h.dev[k] = m.dev;
                    h.ino[k] = m.ino;
                    h.state[k].store(2);
                    m.slot = k;
                }
            }
        // The name is the run's while the file is written: no other run
        // takes it for a leftover of a stopped run.
        m.claimed = file_claim_take(name) == claim_answer::taken;
        if (m.slot < 0 && m.recorded) ++held_without_slot;
    }
    struct stat ps {};
    m.proc = ::stat(fd_path(m.fd).c_str(), &ps) == 0 && ps.st_dev == m.dev && ps.st_ino == m.ino;
    made_table& t = made();
    std::lock_guard lock(t.mutex);
    t.of[name] = m;
    return 0;
}

// Gives up the temporary file `name` this process made: removed first when
// `remove` and its name still leads to it.
void give_up_made(const std::string& name, bool remove) {
    made_file m;
    {
        made_table& t = made();
        std::lock_guard lock(t.mutex);
        const auto it = t.of.find(name);
        if (it == t.of.end()) return;
        m = it->second;
        t.of.erase(it);
    }
    const stop_span span;
    struct stat st {};
    if (remove && ::lstat(name.c_str(), &st) == 0 && st.st_dev == m.dev && st.st_ino == m.ino)
        ::unlink(name.c_str());
    if (m.recorded) {
        record_closed(name);
        if (m.slot < 0) --held_without_slot;
    }
    if (m.slot >= 0) held().state[m.slot].store(0);
    if (m.claimed) file_claim_drop(name);
    ::close(m.fd);
}

}  // namespace

namespace {

// The files temp_records_forget named while the log was deferred.
struct forget_pending {
    std::mutex mutex;
    std::vector<std::string> files;
};

std::atomic<bool> forgets_deferred{false};

forget_pending& pending_forgets() {
    static forget_pending p;
    return p;
}

void forget_now(const std::string& file) {
    const fs::path folder = folder_of(file);
    const std::string base = fs::path(file).filename().string();
    if (folder.empty() || base.empty()) return;
    for (gone_record& g : gone_records_in(folder)) {
        g.close_name(base, 'x');
        settle_gone(g);
    }
}

}  // namespace

void temp_records_on(bool on) {
    records_state& r = records();
    std::lock_guard lock(r.mutex);
    r.on = on;
}

void temp_records_close() {
    // a temporary file made and never held (an error between the two) goes
    std::vector<std::string> unheld;
    {
        made_table& t = made();
        std::lock_guard lock(t.mutex);
        for (const auto& [name, m] : t.of)
            if (!m.adopted) unheld.push_back(name);
    }
    for (const std::string& name : unheld) give_up_made(name, true);
    {
        forget_pending& p = pending_forgets();
        std::lock_guard lock(p.mutex);
        p.files.clear();
    }
    records_state& r = records();
    std::lock_guard lock(r.mutex);
    if (r.pid != ::getpid()) {
        forget_parent_records(r);
        return;
    }
    for (own_record& o : r.files) {
        if (o.slot >= 0) record_slot_paths().state[o.slot].store(0);
        if (o.fd < 0) continue;
        // (a file still held keeps the record that names it)
        if (o.open.empty()) ::unlink(o.path.c_str());
        ::close(o.fd);
        if (o.lock_fd >= 0) ::close(o.lock_fd);
    }
    r.files.clear();
}

void temp_records_forget(const std::string& file) {
    if (!records_on()) return;
    if (forgets_deferred.load()) {
        forget_pending& p = pending_forgets();
        std::lock_guard lock(p.mutex);
        p.files.push_back(file);
        return;
    }
    forget_now(file);
}

void temp_records_defer() {
    forgets_deferred.store(true);
}

void temp_records_settle() {
    forgets_deferred.store(false);
    std::vector<std::string> files;
    {
        forget_pending& p = pending_forgets();
        std::lock_guard lock(p.mutex);
        files.swap(p.files);
    }
    if (!records_on()) return;
    for (const std::string& f : files) forget_now(f);
}

std::string temp_file_made(const std::string& file, std::string_view kind) {
    const std::string name = temp_name_beside(file, kind);
    const int err = make_temp(name);
    if (err != EEXIST) return name;  // (made, or a folder that takes no file: the writer says why)
    // A file or link is there, made since the name was chosen, by whoever:
    // it is not this run's to write, and the next free name is taken.
    const std::string pid = std::to_string(static_cast<long long>(::getpid()));
    for (int n = 1; n < 1000; ++n) {
        const std::string out = file + '.' + pid + '-' + std::to_string(n) + '.' + std::string(kind);
        if (input_guard_in_use(out) || claimed_by_another_run(out)) continue;
        const int e = make_temp(out);
        if (e == EEXIST) continue;
        temp_targets& t = targets();
        std::lock_guard lock(t.mutex);
        t.of[out] = file;
        return out;
    }
    return name;
}

fs::path temp_file_made(const fs::path& file, std::string_view kind) {
    return fs::path(temp_file_made(file.string(), kind));
}

std::string temp_file_path(const std::string& name) {
    made_table& t = made();
    std::lock_guard lock(t.mutex);
    const auto it = t.of.find(name);
    return it == t.of.end() || !it->second.proc ? name : fd_path(it->second.fd);
}

int temp_file_open(const std::string& name, int flags) {
    const std::string path = temp_file_path(name);
    if (path == name) return ::open(name.c_str(), flags | O_NOFOLLOW | O_CLOEXEC, 0666);
    return ::open(path.c_str(), (flags & ~(O_CREAT | O_EXCL | O_NOFOLLOW)) | O_CLOEXEC);
}

temp_file_held::temp_file_held(const std::string& name) {
    // made by temp_file_made, or made here; a name that is there already is
    // no file of this run, and nothing is held
    {
        made_table& t = made();
        std::lock_guard lock(t.mutex);
        const auto it = t.of.find(name);
        if (it != t.of.end()) {
            if (it->second.adopted) return;
            it->second.adopted = true;
            name_ = name;
            return;
        }
    }
    if (make_temp(name) != 0) return;
    made_table& t = made();
    std::lock_guard lock(t.mutex);
    t.of[name].adopted = true;
    name_ = name;
}

temp_file_held::~temp_file_held() {
    if (name_.empty()) return;
    give_up_made(name_, true);
}

void temp_file_held::release() {
    if (!name_.empty()) give_up_made(name_, false);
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

bool temp_files_remove_held(int sig) {
    stop_signal_number.store(sig);
    stopping.store(true);
    // a span open on another thread finishes the stop as it ends
    if (spans_open.load() > 0 || stop_finished.exchange(true)) return false;
    remove_held_now();
    return true;
}

namespace {

void remove_held_now() {
    held_files& h = held();
    for (int k = 0; k < held_slots; ++k) {
        struct stat st {};
        // (only the file made: not one put under its name since)
        if (h.state[k].load() == 2 && ::lstat(h.name[k], &st) == 0 && st.st_dev == h.dev[k] &&
            st.st_ino == h.ino[k])
            ::unlink(h.name[k]);
    }
    // every file the records name has gone with them (a record file made by
    // the parent of a child process stays: its descriptor is shared)
    if (held_without_slot.load() > 0) return;
    record_slot_table& t = record_slot_paths();
    const pid_t self = ::getpid();
    for (int k = 0; k < record_slots; ++k)
        if (t.state[k].load() == 2 && t.owner[k] == self) ::unlink(t.path[k]);
}

}  // namespace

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

// Whether no run still going holds the claim on the temporary file `name`
// of a run that has gone (a run in another process namespace that took over
// the name since): the claim is taken here then, until the file is removed
// (`claimed`).
bool unclaimed(const std::string& name, bool& claimed) {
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
    return true;
}

void remove_stale(const std::string& file, const std::vector<std::string_view>& kinds,
                  std::string_view what = {}) {
    const fs::path target(file);
    const std::string stem = target.filename().string();
    if (stem.empty() || !records_on()) return;
    const fs::path folder = target.has_parent_path() ? target.parent_path() : fs::path(".");
    std::error_code ec;
    fs::directory_iterator it(folder, ec);
    if (ec) return;
    std::vector<fs::path> found;
    bool records_here = false;  // (those of a run stopped with none of its files open go too)
    for (const fs::directory_entry& e : it) {
        const std::string n = e.path().filename().string();
        if (temp_owner_of_kinds(n, stem, kinds) > 0) found.push_back(e.path());
        records_here = records_here || n.starts_with(record_prefix);
    }
    if (found.empty() && !records_here) return;
    // A name alone tells nothing: the file is a leftover only when the
    // records of a run that has gone name it, and it is that very file.
    std::vector<gone_record> gone = gone_records_in(folder_of(file));
    for (const fs::path& p : found) {
        // (named as the run names its own temporary files: "x.7.tmp", not "./x.7.tmp")
        const std::string name = target.has_parent_path() ? p.string() : p.filename().string();
        // A temporary file this run writes now is no leftover; a file the
        // run reads or writes only looks like one: an input, an output or
        // the log named so keeps its name, whatever it is called.
        if (held_here(name) || input_guard_in_use(name)) continue;
        const std::string base = p.filename().string();
        file_identity now;
        if (!identity_of(p.string(), now)) continue;
        gone_record* by = nullptr;
        for (gone_record& g : gone)
            // (a run records only the files it makes itself: a record file of
            // another user names none of this user's files)
            if (const auto r = g.open.find(base);
                r != g.open.end() && same_identity(r->second, now) && g.owner == now.owner)
                by = &g;
        if (by == nullptr) continue;
        bool claimed = false;
        if (!unclaimed(name, claimed)) continue;
        file_identity still;
        std::error_code rc;
        if (identity_of(p.string(), still) && same_identity(now, still) && fs::remove(p, rc)) {
            by->close_name(base, '-');
            diag_message("  Removed " + name + ": " +
                         (what.empty()
                              ? "the temporary file of " + file + " left by a run stopped while writing it"
                              : std::string(what)));
        }
        if (claimed) file_claim_drop(name);
    }
    for (gone_record& g : gone) settle_gone(g);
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
