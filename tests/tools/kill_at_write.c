/* A probe loaded with LD_PRELOAD into a program under test: it counts the
 * write(), pwrite() and writev() calls that go to the file whose name
 * (the last part of its path) QEL_KILL_FILE gives, and raises SIGKILL just
 * before the QEL_KILL_AT-th of them, so that the program stops exactly as a
 * kill -9 at that instant stops it: the writes before it are in the file,
 * that one and those after it are not. With QEL_KILL_AT unset or 0 nothing
 * is killed; QEL_KILL_COUNT names a file that receives the number of writes
 * counted when the program ends of itself (to choose N from). A name
 * ending in '*' counts the writes to every file whose name begins with the
 * rest (a file and its temporary names, "hs.h5*"). */
#define _GNU_SOURCE
#include <dlfcn.h>
#include <signal.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/types.h>
#include <sys/uio.h>
#include <unistd.h>

static long counted = 0;

static int is_target(int fd) {
    const char* want = getenv("QEL_KILL_FILE");
    if (want == NULL || *want == '\0') return 0;
    char link[64], path[4096];
    snprintf(link, sizeof link, "/proc/self/fd/%d", fd);
    const ssize_t n = readlink(link, path, sizeof path - 1);
    if (n <= 0) return 0;
    path[n] = '\0';
    const char* base = strrchr(path, '/');
    base = base ? base + 1 : path;
    const size_t n_want = strlen(want);
    if (want[n_want - 1] == '*') return strncmp(base, want, n_want - 1) == 0;
    return strcmp(base, want) == 0;
}

static void count(int fd) {
    if (!is_target(fd)) return;
    const long n = __atomic_add_fetch(&counted, 1, __ATOMIC_SEQ_CST);
    const char* at = getenv("QEL_KILL_AT");
    if (at != NULL && n == atol(at) && n > 0) {
        kill(getpid(), SIGKILL);
        for (;;) pause();
    }
}

typedef ssize_t (*write_fn)(int, const void*, size_t);
typedef ssize_t (*pwrite_fn)(int, const void*, size_t, off_t);
typedef ssize_t (*writev_fn)(int, const struct iovec*, int);

ssize_t write(int fd, const void* buf, size_t n) {
    static write_fn next = NULL;
    if (next == NULL) next = (write_fn)dlsym(RTLD_NEXT, "write");
    count(fd);
    return next(fd, buf, n);
}

ssize_t pwrite(int fd, const void* buf, size_t n, off_t at) {
    static pwrite_fn next = NULL;
    if (next == NULL) next = (pwrite_fn)dlsym(RTLD_NEXT, "pwrite");
    count(fd);
    return next(fd, buf, n, at);
}

ssize_t pwrite64(int fd, const void* buf, size_t n, off_t at) {
    static pwrite_fn next = NULL;
    if (next == NULL) next = (pwrite_fn)dlsym(RTLD_NEXT, "pwrite64");
    count(fd);
    return next(fd, buf, n, at);
}

ssize_t writev(int fd, const struct iovec* v, int n) {
    static writev_fn next = NULL;
    if (next == NULL) next = (writev_fn)dlsym(RTLD_NEXT, "writev");
    count(fd);
    return next(fd, v, n);
}

__attribute__((destructor)) static void report(void) {
    const char* out = getenv("QEL_KILL_COUNT");
    if (out == NULL || *out == '\0') return;
    FILE* f = fopen(out, "w");
    if (f == NULL) return;
    fprintf(f, "%ld\n", __atomic_load_n(&counted, __ATOMIC_SEQ_CST));
    fclose(f);
}
