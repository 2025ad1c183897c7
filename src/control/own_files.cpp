#include "control/own_files.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <map>
#include <mutex>
#include <system_error>

#include "control/file_claims.hpp"
#include "control/messages.hpp"
#include "control/temp_names.hpp"

namespace qel {

namespace {

namespace fs = std::filesystem;

// The file a name was noted for.
struct noted_file {
    dev_t dev = 0;
    ino_t ino = 0;
    bool link = false;  // the name was a link (of the run's user) when noted
};

struct own_state {
    std::mutex mutex;
    std::map<std::string, noted_file> files;      // by the name made absolute
    std::map<std::string, std::string> refusals;  // why the last open of a name was refused
};

own_state& state() {
    static own_state s;
    return s;
}

std::string key_of(const std::string& file) {
    std::error_code ec;
    const fs::path p = fs::absolute(file, ec);
    return ec ? file : p.lexically_normal().string();
}

// Names the run opens as its own: while claims are on, and not the
// temporary files, which the run makes anew under the same name (their
// layer, temp_names.hpp, sees to them).
bool noting(const std::string& file) {
    return file_claims_are_on() && !file.empty() && temp_file_target(file) == file;
}

std::string mode_text(mode_t mode) {
    char text[8];
    std::snprintf(text, sizeof text, "%04o", static_cast<unsigned>(mode & 07777));
    return text;
}

// What the name names now, that is not the noted file.
std::string now_is(const std::string& file) {
    const std::string head = "It is no longer the file this run writes: ";
    struct stat ls {};
    if (::lstat(file.c_str(), &ls) != 0) return head + "it is not there any more (removed or moved away)";
    if (S_ISLNK(ls.st_mode)) {
        std::error_code ec;
        const fs::path to = fs::read_symlink(file, ec);
        return head + "a link" + (ec ? std::string() : " to " + to.string()) + " that user " +
               std::to_string(ls.st_uid) + " made was put in its place";
    }
    if (S_ISDIR(ls.st_mode)) return head + "a folder was put in its place";
    if (!S_ISREG(ls.st_mode)) return head + "something that is not a regular file was put in its place";
    return head + "another file (owner " + std::to_string(ls.st_uid) + ", mode " + mode_text(ls.st_mode) +
           ") was put in its place";
}

void set_refusal(const std::string& key, const std::string& why) {
    auto& s = state();
    std::lock_guard lock(s.mutex);
    if (why.empty())
        s.refusals.erase(key);
    else
        s.refusals[key] = why;
}

void note(const std::string& key, const struct stat& st, bool link) {
    auto& s = state();
    std::lock_guard lock(s.mutex);
    s.files[key] = {st.st_dev, st.st_ino, link};
}

bool is_link(const std::string& file) {
    struct stat ls {};
    return ::lstat(file.c_str(), &ls) == 0 && S_ISLNK(ls.st_mode);
}

// The descriptor without O_NONBLOCK (opened so, that a named pipe put in
// the file's place cannot hold the run).
int blocking(int fd) {
    const int fl = ::fcntl(fd, F_GETFL);
    if (fl >= 0 && (fl & O_NONBLOCK) != 0) (void)::fcntl(fd, F_SETFL, fl & ~O_NONBLOCK);
    return fd;
}

int refuse(int fd, const std::string& key, const std::string& why) {
    if (fd >= 0) ::close(fd);
    set_refusal(key, why);
    errno = EPERM;
    return -1;
}

}  // namespace

void own_file_becomes(const std::string& file, const std::string& made) {
    if (!noting(file)) return;
    struct stat st {};
    if (::lstat(made.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return;
    note(key_of(file), st, false);
}

int own_file_try_open(const std::string& file, int flags, std::string* refused) {
    if (refused != nullptr) refused->clear();
    constexpr int always = O_CLOEXEC | O_NOCTTY | O_NONBLOCK;
    if (!noting(file)) return blocking(::open(file.c_str(), flags | always, 0666));
    const std::string key = key_of(file);
    noted_file had{};
    bool known = false;
    {
        auto& s = state();
        std::lock_guard lock(s.mutex);
        if (const auto it = s.files.find(key); it != s.files.end()) {
            had = it->second;
            known = true;
        }
    }
    auto refuse_now = [&](int fd, const std::string& why) {
        if (refused != nullptr) *refused = why;
        return refuse(fd, key, why);
    };
    if (!known) {
        // taken up by the run now: checked as the log is
        claim_fault why;
        if (!file_link_followed(file, &why)) return refuse_now(-1, why.cause);
        const int fd = ::open(file.c_str(), flags | always, 0666);
        if (fd < 0) return -1;
        struct stat st {};
        if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode)) note(key, st, is_link(file));
        set_refusal(key, {});
        return blocking(fd);
    }
    // The noted file, never cut before it is known to be the run's, and
    // reached through no link that was not there; or, where the name names
    // nothing any more (the file removed), a file made new under it.
    struct stat gone {};
    const bool remake = (flags & O_CREAT) != 0 && ::lstat(file.c_str(), &gone) != 0 && errno == ENOENT;
    const int open_flags =
        remake ? (flags & ~O_TRUNC) | always | O_EXCL | O_NOFOLLOW
               : (flags & ~(O_CREAT | O_EXCL | O_TRUNC)) | always | (had.link ? 0 : O_NOFOLLOW);
    const int fd = ::open(file.c_str(), open_flags, 0666);
    if (fd >= 0 && remake) {
        struct stat st {};
        if (::fstat(fd, &st) == 0) note(key, st, false);
        set_refusal(key, {});
        return blocking(fd);
    }
    if (fd < 0) {
        const int e = errno;
        struct stat st {};
        const bool same = ::stat(file.c_str(), &st) == 0 && st.st_dev == had.dev && st.st_ino == had.ino &&
                          (had.link || !is_link(file));
        if (!same) return refuse_now(-1, now_is(file));
        errno = e;
        return -1;
    }
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || st.st_dev != had.dev || st.st_ino != had.ino)
        return refuse_now(fd, now_is(file));
    if ((flags & O_TRUNC) != 0 && ::ftruncate(fd, 0) != 0) {
        const int e = errno;
        ::close(fd);
        errno = e;
        return -1;
    }
    set_refusal(key, {});
    return blocking(fd);
}

int own_file_open(const std::string& file, int flags) {
    std::string why;
    const int fd = own_file_try_open(file, flags, &why);
    if (fd < 0 && !why.empty()) own_file_refused_stop(file);
    return fd;
}

void own_file_check(const std::string& file) {
    const int fd = own_file_open(file, O_RDONLY);
    if (fd >= 0) ::close(fd);
}

std::string own_file_refusal(const std::string& file) {
    auto& s = state();
    std::lock_guard lock(s.mutex);
    const auto it = s.refusals.find(key_of(file));
    return it == s.refusals.end() ? std::string() : it->second;
}

void own_file_refused_stop(const std::string& file) {
    const std::string why = own_file_refusal(file);
    if (why.empty()) return;
    diag_error("Could not write file: " + file, "  " + why,
               "  Nothing was written through it; the run stops");
}

void own_files_clear() {
    auto& s = state();
    std::lock_guard lock(s.mutex);
    s.files.clear();
    s.refusals.clear();
}

}  // namespace qel
