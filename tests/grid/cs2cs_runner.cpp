/*
 * Runs the installed cs2cs program as a child process and hands its answers back to the tests. The
 * points go out through a text file and the results come back through another, both in a temporary
 * directory that is removed once the program has ended. An empty optional covers a missing
 * program, a failed run and an incomplete result alike.
 */
#include "cs2cs_runner.hpp"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "grid_test_support.hpp"

extern char** environ;

namespace qel::test {

namespace fs = std::filesystem;

std::string cs2cs_path() {
    const char* path = std::getenv("PATH");
    if (path == nullptr) return {};
    std::stringstream ss(path);
    std::string dir;
    while (std::getline(ss, dir, ':')) {
        if (dir.empty()) continue;
        const fs::path p = fs::path(dir) / "cs2cs";
        std::error_code ec;
        if (fs::is_regular_file(p, ec) && access(p.c_str(), X_OK) == 0) return p.string();
    }
    return {};
}

std::optional<std::vector<std::array<double, 2>>> cs2cs_convert(
    const std::string& src, const std::string& dst, const std::vector<std::array<double, 2>>& pts) {
    const std::string exe = cs2cs_path();
    if (exe.empty()) return std::nullopt;
    const fs::path dir = fresh_temp_dir("cs2cs");
    const fs::path in = dir / "in.txt", out = dir / "out.txt";
    {
        std::ofstream f(in);
        // Seventeen significant digits carry a double through text without loss.
        f.precision(17);
        for (const auto& p : pts) f << p[0] << ' ' << p[1] << '\n';
    }
    // cs2cs -f %.10f <src> +to <dst>, reading in.txt, writing out.txt
    std::vector<std::string> args = {exe, "-f", "%.10f"};
    // With no shell to split the definitions, each word becomes an argument here: "+proj=utm
    // +zone=33" gives two.
    std::istringstream s1(src), s2(dst);
    for (std::string w; s1 >> w;) args.push_back(w);
    args.push_back("+to");
    for (std::string w; s2 >> w;) args.push_back(w);
    // argv points into the strings of args, so args must not change from here until the spawn; the
    // null pointer ends the list.
    std::vector<char*> argv;
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t fa;
    posix_spawn_file_actions_init(&fa);
    posix_spawn_file_actions_addopen(&fa, 0, in.c_str(), O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&fa, 1, out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    pid_t pid = 0;
    const int rc = posix_spawn(&pid, exe.c_str(), &fa, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&fa);
    std::optional<std::vector<std::array<double, 2>>> result;
    int wstatus = 0;
    if (rc == 0 && waitpid(pid, &wstatus, 0) == pid && WIFEXITED(wstatus) && WEXITSTATUS(wstatus) == 0) {
        std::ifstream f(out);
        std::vector<std::array<double, 2>> r;
        std::string line;
        while (std::getline(f, line)) {
            std::istringstream ls(line);
            std::array<double, 2> v{};
            // A line that does not start with two numbers is dropped, which makes the count below
            // fall short and the result empty.
            if (ls >> v[0] >> v[1]) r.push_back(v);
        }
        if (r.size() == pts.size()) result = r;
    }
    std::error_code ec;
    fs::remove_all(dir, ec);
    return result;
}

}  // namespace qel::test
