#include "control/core_share.hpp"

#include <dirent.h>
#include <fcntl.h>
#include <omp.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace qel {

namespace {

// The whole of a small /proc file into buf (terminated); false when it
// cannot be read.
bool read_small(const char* path, char* buf, std::size_t size) {
    const int fd = ::open(path, O_RDONLY | O_CLOEXEC);
    if (fd < 0) return false;
    const ssize_t got = ::read(fd, buf, size - 1);
    ::close(fd);
    if (got <= 0) return false;
    buf[got] = '\0';
    return true;
}

// This program's threads in the running state (R in /proc/self/task/*/stat,
// the field after the command in parentheses); -1 when unknown.
int own_running_threads() {
    DIR* dir = ::opendir("/proc/self/task");
    if (dir == nullptr) return -1;
    int running = 0;
    char path[64];
    char buf[512];
    while (const dirent* e = ::readdir(dir)) {
        if (e->d_name[0] < '0' || e->d_name[0] > '9') continue;
        std::snprintf(path, sizeof path, "/proc/self/task/%.20s/stat", e->d_name);
        if (!read_small(path, buf, sizeof buf)) continue;
        const char* close = std::strrchr(buf, ')');
        if (close != nullptr && close[1] == ' ' && close[2] == 'R') ++running;
    }
    ::closedir(dir);
    return running;
}

}  // namespace

int runnable_from_loadavg(const char* text) {
    // The fourth field: running/total.
    const char* p = text;
    for (int field = 0; field < 3; ++field) {
        while (*p == ' ') ++p;
        while (*p != '\0' && *p != ' ') ++p;
    }
    while (*p == ' ') ++p;
    if (*p < '0' || *p > '9') return -1;
    char* end = nullptr;
    const long n = std::strtol(p, &end, 10);
    if (end == p || *end != '/' || n < 0 || n > 1000000) return -1;
    return static_cast<int>(n);
}

int others_running_now() {
    char buf[256];
    if (!read_small("/proc/loadavg", buf, sizeof buf)) return -1;
    const int all = runnable_from_loadavg(buf);
    const int own = own_running_threads();
    if (all < 0 || own < 0) return -1;
    // The two readings are not taken at one instant.
    return all > own ? all - own : 0;
}

int others_estimate(int last, int now) {
    if (now < 0) return last;
    if (now >= last) return now;
    return last - 1;
}

int team_beside_others(int wanted, int cores, int others) {
    const int left = cores - others;
    if (left < 1) return 1;
    return left < wanted ? left : wanted;
}

int team_for_step(int wanted, core_share& share) {
    share.team = wanted;
    if (!share.on || wanted <= 1) return wanted;
    share.others = others_estimate(share.others, others_running_now());
    share.team = team_beside_others(wanted, omp_get_num_procs(), share.others);
    return share.team;
}

}  // namespace qel
