// Loaded into qel by a test (LD_PRELOAD) to stop it with SIGKILL at a chosen
// instant, as kill -9 would: just before the n-th write to, or the n-th
// rename of, a file whose name (without its folder) begins with
// QEL_KILL_PREFIX and ends with QEL_KILL_SUFFIX. QEL_KILL_WRITE=n counts the
// writes (write, pwrite, writev), QEL_KILL_RENAME=n the renames of such a
// file to another name. Without them the probe does nothing.
#ifndef _GNU_SOURCE
#define _GNU_SOURCE
#endif
#include <dlfcn.h>
#include <fcntl.h>
#include <sys/types.h>
#include <sys/uio.h>
#include <unistd.h>

#include <atomic>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

std::atomic<long> writes{0};
std::atomic<long> renames{0};

long wanted(const char* var) {
    const char* v = std::getenv(var);
    return v == nullptr ? 0 : std::atol(v);
}

bool name_matches(const char* path) {
    const char* prefix = std::getenv("QEL_KILL_PREFIX");
    const char* suffix = std::getenv("QEL_KILL_SUFFIX");
    const char* slash = std::strrchr(path, '/');
    const char* base = slash == nullptr ? path : slash + 1;
    const std::size_t n = std::strlen(base);
    if (prefix != nullptr && std::strncmp(base, prefix, std::strlen(prefix)) != 0) return false;
    if (suffix != nullptr) {
        const std::size_t s = std::strlen(suffix);
        if (s > n || std::strcmp(base + n - s, suffix) != 0) return false;
    }
    return true;
}

void before_write(int fd) {
    const long n = wanted("QEL_KILL_WRITE");
    if (n <= 0) return;
    char link[64];
    char path[4096];
    std::snprintf(link, sizeof link, "/proc/self/fd/%d", fd);
    const ssize_t len = ::readlink(link, path, sizeof path - 1);
    if (len <= 0) return;
    path[len] = '\0';
    if (name_matches(path) && writes.fetch_add(1) + 1 == n) ::kill(::getpid(), SIGKILL);
}

void before_rename(const char* from) {
    const long n = wanted("QEL_KILL_RENAME");
    if (n > 0 && name_matches(from) && renames.fetch_add(1) + 1 == n) ::kill(::getpid(), SIGKILL);
}

template <class F>
F next(const char* name) {
    return reinterpret_cast<F>(::dlsym(RTLD_NEXT, name));
}

}  // namespace

extern "C" {

ssize_t write(int fd, const void* buf, size_t count) {
    static const auto real = next<ssize_t (*)(int, const void*, size_t)>("write");
    before_write(fd);
    return real(fd, buf, count);
}

ssize_t pwrite(int fd, const void* buf, size_t count, off_t at) {
    static const auto real = next<ssize_t (*)(int, const void*, size_t, off_t)>("pwrite");
    before_write(fd);
    return real(fd, buf, count, at);
}

ssize_t pwrite64(int fd, const void* buf, size_t count, off64_t at) {
    static const auto real = next<ssize_t (*)(int, const void*, size_t, off64_t)>("pwrite64");
    before_write(fd);
    return real(fd, buf, count, at);
}

ssize_t writev(int fd, const struct iovec* iov, int n) {
    static const auto real = next<ssize_t (*)(int, const struct iovec*, int)>("writev");
    before_write(fd);
    return real(fd, iov, n);
}

int rename(const char* from, const char* to) {
    static const auto real = next<int (*)(const char*, const char*)>("rename");
    before_rename(from);
    return real(from, to);
}

int renameat(int fromdir, const char* from, int todir, const char* to) {
    static const auto real = next<int (*)(int, const char*, int, const char*)>("renameat");
    before_rename(from);
    return real(fromdir, from, todir, to);
}

}  // extern "C"
