#pragma once
// Standard output to /dev/null while the object lives: the wave model's
// console lines would drown the benchmark's table.
#include <fcntl.h>
#include <unistd.h>

#include <cstdio>

struct quiet_stdout {
    int saved = -1;
    quiet_stdout() {
        std::fflush(stdout);
        saved = ::dup(1);
        const int null = ::open("/dev/null", O_WRONLY);
        ::dup2(null, 1);
        ::close(null);
    }
    ~quiet_stdout() {
        std::fflush(stdout);
        ::dup2(saved, 1);
        ::close(saved);
    }
    quiet_stdout(const quiet_stdout&) = delete;
    quiet_stdout& operator=(const quiet_stdout&) = delete;
};
