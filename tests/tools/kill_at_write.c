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
 *
 * QEL_SWAP_FILE (a pattern as above) and QEL_SWAP_AT=n put another file in
 * the place of that file just before the n-th write to it (counted apart
 * from the kills): the file is moved to "<its name>.moved" (the write in
 * hand, through the descriptor already open, goes there) and its name made
 * a link to QEL_SWAP_TO (QEL_SWAP_KIND "link", the default; owned by user
 * QEL_SWAP_UID when given and the program runs as root, as a link another
 * user planted) or a hard link of that file ("hard": another regular file
 * in its place). QEL_SWAP_NAME swaps the file of that name in the same
 * folder instead (the statistics file, whose copy is what is written).
 *
 * QEL_KILL_CUT makes the kill fall inside the chosen write instead, as a
 * kill that comes while the kernel copies a write page by page leaves it:
 * the write lays down its first K bytes (QEL_KILL_CUT=K; a write of K bytes
 * or fewer goes whole) and then SIGKILL is raised. QEL_KILL_CUT=page<n>
 * cuts it at the n-th page boundary (4,096 bytes) of the file that it
 * crosses, where such cuts fall; a write that crosses fewer goes whole.
 *
 * QEL_KILL_SIGNAL=TERM (or INT) sends that signal instead of SIGKILL, and the
 * write or rename goes on as the program's handler lets it: a stop by kill
 * at that instant. QEL_KILL_COMMAND=<shell command> runs the command instead
 * (with /bin/sh, without LD_PRELOAD) and waits for it, and the write or
 * rename goes on: a file planted or removed by someone else at that instant.
 * QEL_KILL_TEXT=<text> counts only the write() calls whose bytes hold the
 * text (a line of the log, say). */
#define _GNU_SOURCE
#include <dlfcn.h>
#include <fcntl.h>
#include <fnmatch.h>
#include <signal.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <sys/uio.h>
#include <sys/wait.h>
#include <unistd.h>

static long counted = 0;
static long renamed = 0;
static long swap_counted = 0;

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

static void die(void) {
    kill(getpid(), SIGKILL);
    for (;;) pause();
}

/* The write is the chosen one: 1 when it is to be cut (then *keep holds
 * how many of its n bytes, written at file offset `at`, go first); or what
 * QEL_KILL_COMMAND or QEL_KILL_SIGNAL ask is done before anything of it is
 * written (SIGKILL without them). */
static int chosen(int fd, const void* buf, size_t n, off_t at, size_t* keep) {
    if (!is_target(fd)) return 0;
    /* with QEL_KILL_TEXT only the write() calls whose bytes hold it count */
    const char* text = getenv("QEL_KILL_TEXT");
    if (text != NULL && *text != '\0' && (buf == NULL || memmem(buf, n, text, strlen(text)) == NULL)) return 0;
    const long k = __atomic_add_fetch(&counted, 1, __ATOMIC_SEQ_CST);
    const char* when = getenv("QEL_KILL_AT");
    if (when == NULL || k != atol(when) || k <= 0) return 0;
    const char* cut = getenv("QEL_KILL_CUT");
    if (cut == NULL || *cut == '\0') {
        stop_here();
        return 0;
    }
    if (strncmp(cut, "page", 4) == 0) {
        const long pages = atol(cut + 4) > 0 ? atol(cut + 4) : 1;
        if (at < 0) { /* write(): at the descriptor's offset, or the end */
            struct stat st;
            at = lseek(fd, 0, SEEK_CUR);
            if ((fcntl(fd, F_GETFL) & O_APPEND) && fstat(fd, &st) == 0) at = st.st_size;
        }
        const off_t boundary = (at / 4096 + pages) * 4096;
        *keep = (off_t)n > boundary - at ? (size_t)(boundary - at) : n;
    } else {
        *keep = (size_t)atol(cut) < n ? (size_t)atol(cut) : n;
    }
    return 1;
}

static void swap_before(int fd) {
    const char* want = getenv("QEL_SWAP_FILE");
    const char* at = getenv("QEL_SWAP_AT");
    const char* to = getenv("QEL_SWAP_TO");
    if (want == NULL || *want == '\0' || at == NULL || atol(at) <= 0 || to == NULL) return;
    char proc[64], path[4096], moved[4200];
    snprintf(proc, sizeof proc, "/proc/self/fd/%d", fd);
    const ssize_t n = readlink(proc, path, sizeof path - 1);
    if (n <= 0) return;
    path[n] = '\0';
    const char* base = strrchr(path, '/');
    if (fnmatch(want, base ? base + 1 : path, 0) != 0) return;
    if (__atomic_add_fetch(&swap_counted, 1, __ATOMIC_SEQ_CST) != atol(at)) return;
    const char* other = getenv("QEL_SWAP_NAME");
    if (other != NULL && *other != '\0') {
        char* slash = strrchr(path, '/');
        if (slash == NULL || (size_t)(slash + 1 - path) + strlen(other) >= sizeof path) return;
        strcpy(slash + 1, other);
    }
    snprintf(moved, sizeof moved, "%s.moved", path);
    if (rename(path, moved) != 0) return;
    const char* kind = getenv("QEL_SWAP_KIND");
    if (kind != NULL && strcmp(kind, "hard") == 0) {
        (void)link(to, path);
        return;
    }
    if (symlink(to, path) != 0) return;
    const char* uid = getenv("QEL_SWAP_UID");
    if (uid != NULL && *uid != '\0' && geteuid() == 0) (void)lchown(path, (uid_t)atol(uid), (gid_t)atol(uid));
}

static void before_rename(const char* from) {
    const char* at = getenv("QEL_KILL_RENAME");
    if (at == NULL || atol(at) <= 0 || !name_wanted(from)) return;
    if (__atomic_add_fetch(&renamed, 1, __ATOMIC_SEQ_CST) == atol(at)) stop_here();
}

typedef ssize_t (*write_fn)(int, const void*, size_t);
typedef ssize_t (*pwrite_fn)(int, const void*, size_t, off_t);
typedef ssize_t (*writev_fn)(int, const struct iovec*, int);

ssize_t write(int fd, const void* buf, size_t n) {
    static write_fn next = NULL;
    if (next == NULL) next = (write_fn)dlsym(RTLD_NEXT, "write");
    size_t keep = 0;
    if (chosen(fd, buf, n, -1, &keep)) {
        for (size_t done = 0; done < keep;) {
            const ssize_t w = next(fd, (const char*)buf + done, keep - done);
            if (w <= 0) break;
            done += (size_t)w;
        }
        die();
    }
    swap_before(fd);
    return next(fd, buf, n);
}

/* pwrite() and pwrite64() alike, through `next`. */
static ssize_t positioned(pwrite_fn next, int fd, const void* buf, size_t n, off_t at) {
    size_t keep = 0;
    if (chosen(fd, NULL, n, at, &keep)) {
        for (size_t done = 0; done < keep;) {
            const ssize_t w = next(fd, (const char*)buf + done, keep - done, at + (off_t)done);
            if (w <= 0) break;
            done += (size_t)w;
        }
        die();
    }
    swap_before(fd);
    return next(fd, buf, n, at);
}

ssize_t pwrite(int fd, const void* buf, size_t n, off_t at) {
    static pwrite_fn next = NULL;
    if (next == NULL) next = (pwrite_fn)dlsym(RTLD_NEXT, "pwrite");
    return positioned(next, fd, buf, n, at);
}

ssize_t pwrite64(int fd, const void* buf, size_t n, off_t at) {
    static pwrite_fn next = NULL;
    if (next == NULL) next = (pwrite_fn)dlsym(RTLD_NEXT, "pwrite64");
    return positioned(next, fd, buf, n, at);
}

ssize_t writev(int fd, const struct iovec* v, int n) {
    static writev_fn next = NULL;
    if (next == NULL) next = (writev_fn)dlsym(RTLD_NEXT, "writev");
    size_t total = 0, keep = 0;
    for (int k = 0; k < n; ++k) total += v[k].iov_len;
    if (chosen(fd, NULL, total, -1, &keep)) {
        /* the first `keep` bytes of the pieces, one piece after another */
        for (int k = 0; k < n && keep > 0; ++k) {
            const size_t part = v[k].iov_len < keep ? v[k].iov_len : keep;
            if (write(fd, v[k].iov_base, part) != (ssize_t)part) break;
            keep -= part;
        }
        die();
    }
    swap_before(fd);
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
