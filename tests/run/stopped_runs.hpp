// Temporary files as runs of the program leave them: a run stopped by
// kill -9 while it wrote them, and a run still going that writes them. Each
// is a process that takes and records the files as a run does
// (temp_file_held), writes the given text into them, and is killed (at
// once, or as the object goes).
#pragma once

#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <filesystem>
#include <fstream>
#include <string>
#include <utility>
#include <vector>

#include "control/file_claims.hpp"
#include "control/temp_names.hpp"
#include "support/child_run.hpp"

namespace qel::runtest {

using named_texts = std::vector<std::pair<std::string, std::string>>;

namespace stopped_detail {

// In the child: takes each file as a temporary file of a run and writes it.
inline void take_and_write(const std::filesystem::path& dir, const named_texts& files) {
    file_claims_after_fork();
    file_claims_on();
    temp_records_on();
    for (const auto& [name, text] : files) {
        const std::string path = (dir / name).string();
        new temp_file_held(path);  // (never released: the run is killed holding it)
        std::ofstream(path, std::ios::binary) << text;
    }
}

}  // namespace stopped_detail

// Leaves the files in `dir` as a run killed while writing them leaves them.
inline void leave_as_killed_run(const std::filesystem::path& dir, const named_texts& files) {
    const pid_t pid = ::fork();
    if (pid == 0) {
        stopped_detail::take_and_write(dir, files);
        ::kill(::getpid(), SIGKILL);
        ::_exit(1);
    }
    int st = 0;
    ::waitpid(pid, &st, 0);
}

// A run still going that writes the files in `dir`; killed as the object goes.
class run_still_going : public testsupport::child_run {
public:
    run_still_going(const std::filesystem::path& dir, const named_texts& files)
        : child_run([&] { stopped_detail::take_and_write(dir, files); }) {}
};

}  // namespace qel::runtest
