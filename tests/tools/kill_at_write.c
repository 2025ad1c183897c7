/* A probe loaded with LD_PRELOAD into a program under test: it counts the
 * write(), pwrite() and writev() calls that go to the file whose name
 * (the last part of its path) QEL_KILL_FILE gives, and raises SIGKILL just
 * before the QEL_KILL_AT-th of them, so that the program stops exactly as a
 * kill -9 at that instant stops it: the writes before it are in the file,
 * that one and those after it are not. With QEL_KILL_AT unset or 0 nothing
 * is killed; QEL_KILL_COUNT names a file that receives the number of writes
 * counted when the program ends of itself (to choose N from). The name is
 * a shell pattern: "hs.h5*" counts the writes to a file and its temporary
 * names, "basin_wse.h5.*.part" those to its new-file temporaries.
 * QEL_KILL_RENAME=n raises SIGKILL just before the n-th rename of a file whose
 * name the pattern matches (the rename is not made).
 * QEL_KILL_SIGNAL=TERM (or INT) sends that signal instead of SIGKILL, and the
 * write or rename goes on as the program's handler lets it: a stop by kill
 * at that instant. QEL_KILL_COMMAND=<shell command> runs the command instead
 * (with /bin/sh, without LD_PRELOAD) and waits for it, and the write or
 * rename goes on: a file planted or removed by someone else at that instant.
 * QEL_KILL_TEXT=<text> counts only the write() calls whose bytes hold the
 * text (a line of the log, say). */
#define _GNU_SOURCE
#include <dlfcn.h>
#include <fnmatch.h>
#include <signal.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/types.h>
#include <sys/uio.h>
#include <sys/wait.h>
#include <unistd.h>

static long counted = 0;
static long renamed = 0;

static int name_wanted(const char* path) {
    const char* want = getenv("QEL_KILL_FILE");
    if (want == NULL || *want == '\0') return 0;
    const char* base = strrchr(path, '/');
    base = base ? base + 1 : path;
    return fnmatch(want, base, 0) == 0;
}

extern char** environ;

/* The command of QEL_KILL_COMMAND, run by /bin/sh without this probe. */
static void run_command(const char* cmd) {
    static char* env[256];
    int n = 0;
    for (char** e = environ; *e != NULL && n < 255; ++e)
        if (strncmp(*e, "LD_PRELOAD=", 11) != 0) env[n++] = *e;
    env[n] = NULL;
    const pid_t pid = fork();
    if (pid == 0) {
        char* argv[] = {"sh", "-c", (char*)cmd, NULL};
        execve("/bin/sh", argv, env);
        _exit(127);
    }
    int st = 0;
    if (pid > 0) waitpid(pid, &st, 0);
}

/* What is done at the chosen write or rename. */
static void stop_here(void) {
    const char* cmd = getenv("QEL_KILL_COMMAND");
    if (cmd != NULL && *cmd != '\0') {
        run_command(cmd);
        return;
    }
    const char* sig = getenv("QEL_KILL_SIGNAL");
    if (sig != NULL && (strcmp(sig, "TERM") == 0 || strcmp(sig, "INT") == 0)) {
        kill(getpid(), strcmp(sig, "TERM") == 0 ? SIGTERM : SIGINT);
        return;
    }
    kill(getpid(), SIGKILL);
    for (;;) pause();
}

static int is_target(int fd) {
    char link[64], path[4096];
    snprintf(link, sizeof link, "/proc/self/fd/%d", fd);
    const ssize_t n = readlink(link, path, sizeof path - 1);
    if (n <= 0) return 0;
    path[n] = '\0';
    return name_wanted(path);
}

static void count_text(int fd, const void* buf, size_t n);

static void count(int fd) {
    const char* text = getenv("QEL_KILL_TEXT");
    if (text != NULL && *text != '\0') return; /* (write() counts by its bytes) */
    if (!is_target(fd)) return;
    const long n = __atomic_add_fetch(&counted, 1, __ATOMIC_SEQ_CST);
    const char* at = getenv("QEL_KILL_AT");
    if (at != NULL && n == atol(at) && n > 0) stop_here();
}

static void before_rename(const char* from) {
    const char* at = getenv("QEL_KILL_RENAME");
    if (at == NULL || atol(at) <= 0 || !name_wanted(from)) return;
    if (__atomic_add_fetch(&renamed, 1, __ATOMIC_SEQ_CST) == atol(at)) stop_here();
}

static void count_text(int fd, const void* buf, size_t n) {
    const char* text = getenv("QEL_KILL_TEXT");
    if (text == NULL || *text == '\0' || !is_target(fd) || memmem(buf, n, text, strlen(text)) == NULL) return;
    const long k = __atomic_add_fetch(&counted, 1, __ATOMIC_SEQ_CST);
    const char* at = getenv("QEL_KILL_AT");
    if (at != NULL && k == atol(at) && k > 0) stop_here();
}

typedef ssize_t (*write_fn)(int, const void*, size_t);
typedef ssize_t (*pwrite_fn)(int, const void*, size_t, off_t);
typedef ssize_t (*writev_fn)(int, const struct iovec*, int);

ssize_t write(int fd, const void* buf, size_t n) {
    static write_fn next = NULL;
    if (next == NULL) next = (write_fn)dlsym(RTLD_NEXT, "write");
    count(fd);
    count_text(fd, buf, n);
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

typedef int (*rename_fn)(const char*, const char*);
typedef int (*renameat_fn)(int, const char*, int, const char*);

int rename(const char* from, const char* to) {
    static rename_fn next = NULL;
    if (next == NULL) next = (rename_fn)dlsym(RTLD_NEXT, "rename");
    before_rename(from);
    return next(from, to);
}

int renameat(int from_dir, const char* from, int to_dir, const char* to) {
    static renameat_fn next = NULL;
    if (next == NULL) next = (renameat_fn)dlsym(RTLD_NEXT, "renameat");
    before_rename(from);
    return next(from_dir, from, to_dir, to);
}

__attribute__((destructor)) static void report(void) {
    const char* out = getenv("QEL_KILL_COUNT");
    if (out == NULL || *out == '\0') return;
    /* a wrapper that runs the program (timeout) ends after it: its count of
     * none leaves the program's standing */
    const long n = __atomic_load_n(&counted, __ATOMIC_SEQ_CST);
    if (n == 0 && access(out, F_OK) == 0) return;
    FILE* f = fopen(out, "w");
    if (f == NULL) return;
    fprintf(f, "%ld\n", n);
    fclose(f);
}
