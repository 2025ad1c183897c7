#include "control/stop_signal.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstring>

#include "control/file_claims.hpp"
#include "control/messages.hpp"
#include "control/temp_names.hpp"

namespace qel {

namespace {

// The handler reads only what is set here before it is published: a file's
// name is written once, before the count that makes it visible grows, and
// every number is a lock-free atomic, so a signal arriving at any moment
// finds each value whole.
static_assert(std::atomic<double>::is_always_lock_free && std::atomic<int>::is_always_lock_free);

constexpr std::size_t name_size = 512;
constexpr int max_files = 64;
constexpr std::size_t log_slots = 2;

struct file_record {
    char name[name_size];
    std::atomic<double> stamp{0.0};
    std::atomic<int> kind{0};
};

struct stop_state {
    file_record files[max_files];
    std::atomic<int> nfiles{0};
    std::atomic<bool> more_files{false};  // files beyond max_files are left out of the line
    std::atomic<double> model_hours{0.0};
    std::atomic<bool> model_time_known{false};
    char log_path[log_slots][name_size] = {};
    std::atomic<int> log_slot{-1};
};

stop_state& state() {
    static stop_state s;
    return s;
}

// ---- the line, formed without library calls that are unsafe in a handler ----

struct line_buffer {
    char* text;
    std::size_t size;
    std::size_t n = 0;

    void add(const char* s) {
        while (*s != '\0' && n + 1 < size) text[n++] = *s++;
    }
    // A fixed-point number with four decimals, rounded.
    void add_fixed(double v) {
        if (!(v == v)) {
            add("NaN");
            return;
        }
        if (v < 0.0) {
            add("-");
            v = -v;
        }
        if (v >= 1.0e14) {
            add("(large)");
            return;
        }
        const unsigned long long scaled = static_cast<unsigned long long>(v * 10000.0 + 0.5);
        add_unsigned(scaled / 10000);
        add(".");
        const unsigned long long frac = scaled % 10000;
        char d[5] = {static_cast<char>('0' + frac / 1000), static_cast<char>('0' + frac / 100 % 10),
                     static_cast<char>('0' + frac / 10 % 10), static_cast<char>('0' + frac % 10), '\0'};
        add(d);
    }
    void add_unsigned(unsigned long long v) {
        char d[24];
        int k = 0;
        do {
            d[k++] = static_cast<char>('0' + v % 10);
            v /= 10;
        } while (v > 0);
        char out[24];
        for (int j = 0; j < k; ++j) out[j] = d[k - 1 - j];
        out[k] = '\0';
        add(out);
    }
};

const char* signal_name(int sig) {
    switch (sig) {
        case SIGINT:
            return "SIGINT (interrupt)";
        case SIGTERM:
            return "SIGTERM (termination request)";
        default:
            return "(another signal)";
    }
}

std::size_t form_line(int sig, char* text, std::size_t size) {
    const stop_state& s = state();
    line_buffer b{text, size};
    b.add(" \n*** Run stopped by signal ");
    b.add(signal_name(sig));
    if (s.model_time_known.load()) {
        b.add(" at model time ");
        b.add_fixed(s.model_hours.load());
        b.add(" hrs");
    }
    b.add("; last records written:");
    const int n = s.nfiles.load(std::memory_order_acquire);
    if (n == 0) b.add(" none");
    for (int k = 0; k < n; ++k) {
        const file_record& f = s.files[k];
        b.add(k == 0 ? " " : ", ");
        b.add(f.name);
        if (f.kind.load() == static_cast<int>(record_stamp::record_number)) {
            b.add(" record ");
            const double r = f.stamp.load();
            b.add_unsigned(r > 0.0 && r < 1.0e15 ? static_cast<unsigned long long>(r + 0.5) : 0);
        } else {
            b.add(" at ");
            b.add_fixed(f.stamp.load());
            b.add(" hrs");
        }
    }
    if (s.more_files.load()) b.add(", and more files");
    b.add(" ***\n");
    text[b.n] = '\0';
    return b.n;
}

void write_all(int fd, const char* text, std::size_t n) {
    while (n > 0) {
        const ssize_t w = ::write(fd, text, n);
        if (w < 0 && errno == EINTR) continue;
        if (w <= 0) return;
        text += w;
        n -= static_cast<std::size_t>(w);
    }
}

extern "C" void on_stop_signal(int sig) {
    const int saved_errno = errno;
    char text[16384];
    const std::size_t n = form_line(sig, text, sizeof text);
    write_all(STDOUT_FILENO, text, n);
    const int slot = state().log_slot.load();
    if (slot >= 0) {
        const int fd = ::open(state().log_path[slot], O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0644);
        if (fd >= 0) {
            write_all(fd, text, n);
            ::close(fd);
        }
    }
    // the temporary files of writes the stop cuts short (where one is being
    // made on another thread, that thread ends the program when it is done)
    if (!temp_files_remove_held(sig)) {
        errno = saved_errno;
        return;
    }
    // and the claims of the run, with the claim files no other run holds
    file_claims_drop_all_on_signal();
    errno = saved_errno;
    // The handler was reset to the default on entry (SA_RESETHAND); the
    // signal raised again is delivered when the handler returns and ends
    // the program with the signal's own status.
    ::raise(sig);
}

void install(int sig) {
    struct sigaction old {};
    if (::sigaction(sig, nullptr, &old) == 0 && old.sa_handler == SIG_IGN) return;
    struct sigaction sa {};
    sa.sa_handler = on_stop_signal;
    sigemptyset(&sa.sa_mask);
    sigaddset(&sa.sa_mask, SIGINT);
    sigaddset(&sa.sa_mask, SIGTERM);
    sa.sa_flags = SA_RESETHAND | SA_RESTART;
    ::sigaction(sig, &sa, nullptr);
}

}  // namespace

void stop_signals_install() {
    stop_note_log_file(diag_file());
    install(SIGINT);
    install(SIGTERM);
    // A write past the file-size limit fails with its error (EFBIG) and is
    // reported by its writer naming the file, instead of ending the
    // program without a word.
    ::signal(SIGXFSZ, SIG_IGN);
}

void stop_note_log_file(const std::string& path) {
    stop_state& s = state();
    // written into the slot the handler does not read, then made current
    const int next = s.log_slot.load() == 0 ? 1 : 0;
    const std::size_t n = std::min(path.size(), name_size - 1);
    std::memcpy(s.log_path[next], path.data(), n);
    s.log_path[next][n] = '\0';
    s.log_slot.store(next);
}

void stop_note_model_time(double hours) {
    stop_state& s = state();
    s.model_hours.store(hours);
    s.model_time_known.store(true);
}

void stop_note_record(std::string_view file, double stamp, record_stamp kind) {
    stop_state& s = state();
    const std::size_t len = std::min(file.size(), name_size - 1);
    const int n = s.nfiles.load(std::memory_order_relaxed);
    int k = 0;
    while (k < n &&
           !(std::strlen(s.files[k].name) == len && std::memcmp(s.files[k].name, file.data(), len) == 0))
        ++k;
    if (k == n) {
        if (n == max_files) {
            s.more_files.store(true);
            return;
        }
        std::memcpy(s.files[k].name, file.data(), len);
        s.files[k].name[len] = '\0';
    }
    s.files[k].kind.store(static_cast<int>(kind));
    s.files[k].stamp.store(stamp);
    if (k == n) s.nfiles.store(n + 1, std::memory_order_release);
}

}  // namespace qel
