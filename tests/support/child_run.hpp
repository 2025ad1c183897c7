#pragma once
// A child process that plays another run: it does `work` (takes files as a
// run takes them), says so, and stays as a run still going until the object
// goes, when it is stopped with SIGKILL as kill -9 stops a run.
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <functional>

namespace qel::testsupport {

class child_run {
public:
    explicit child_run(const std::function<void()>& work) {
        int p[2];
        if (::pipe(p) != 0) return;
        pid_ = ::fork();
        if (pid_ == 0) {
            ::close(p[0]);
            work();
            (void)::write(p[1], "!", 1);
            for (;;) ::pause();
        }
        ::close(p[1]);
        char c = 0;
        (void)::read(p[0], &c, 1);
        ::close(p[0]);
    }
    ~child_run() {
        if (pid_ <= 0) return;
        ::kill(pid_, SIGKILL);
        int st = 0;
        ::waitpid(pid_, &st, 0);
    }
    child_run(const child_run&) = delete;
    child_run& operator=(const child_run&) = delete;

private:
    pid_t pid_ = -1;
};

}  // namespace qel::testsupport
