#include "control/messages.hpp"

#include <unistd.h>

#include <cctype>
#include <fstream>
#include <iostream>
#include <mutex>

#include "control/file_claims.hpp"
#include "control/log_defer.hpp"
#include "control/stop_signal.hpp"
#include "control/temp_names.hpp"

namespace qel {

namespace {

// The log's name, the stream held open by the wave-only run and the console
// input of the key wait. Messages come from the single thread of control; the
// mutex only keeps a stray call from a parallel region from tearing a line.
struct diag_log {
    std::mutex mutex;
    std::string file = "QEL_DIAG.txt";
    std::ofstream held;
    std::string held_path;
    std::istream* key_input = nullptr;
    bool key_input_is_terminal = false;
    bool deferring = false;         // lines kept in memory until the log is known
    bool restart_deferred = false;  // the log is emptied when they are written
    std::vector<std::string> deferred_lines;
    bool (*is_input)(const std::string&) = nullptr;  // the log may not be opened: it is an input
    long warnings = 0;                               // warnings written since the log was restarted
    std::vector<diag_warning_title> titles;          // their first lines, each once
};

// A run may write a warning per cell; the end recalls only so many kinds.
constexpr std::size_t max_kept_titles = 50;

diag_log& log_state() {
    static diag_log log;
    return log;
}

// Where a pause reads its line, and whether that input is a terminal (the
// caller holds the log's mutex).
void console_key_input(const diag_log& log, std::istream*& in, bool& interactive) {
    in = log.key_input ? log.key_input : &std::cin;
    interactive = log.key_input ? log.key_input_is_terminal : ::isatty(STDIN_FILENO) != 0;
}

std::string trim_right(const std::string& s) {
    const auto end = s.find_last_not_of(' ');
    return end == std::string::npos ? std::string() : s.substr(0, end + 1);
}

// A log that cannot be opened or written ends the run. This cannot go through
// diag_error (which would try the same file again): the reason is written to
// the error stream here, since the main program prints nothing for qel::fatal.
[[noreturn]] void log_io_failure(const std::string& what, const std::string& path,
                                 const std::string& why = {}) {
    const std::string text = what + path;
    std::cout.flush();
    std::cerr << "ERROR: " << text << '\n';
    if (!why.empty()) std::cerr << "  " << why << '\n';
    std::cerr.flush();
    throw fatal(why.empty() ? text : text + "\n  " + why);
}

// The log is never opened through a link another user made where others may
// write (file_claims.hpp): one planted after the run's set-up checked the
// log ends the run instead.
void check_log_link(const diag_log& log) {
    claim_fault why;
    if (!file_link_followed(log.file, &why))
        log_io_failure("Could not open diagnostic file: ", log.file, why.cause);
}

void write_console(const std::vector<std::string>& out) {
    for (const auto& line : out) std::cout << line << '\n';
    std::cout.flush();
}

// The log can be written: it is named and is none of the run's inputs.
bool log_writable(const diag_log& log) {
    return !log.file.empty() && !(log.is_input && log.is_input(log.file));
}

bool held_is_current(const diag_log& log) {
    return log.held.is_open() && log.held_path == log.file;
}

// Appends the lines to the log: into the held stream when the named file is
// held open, else through a stream opened for appending and closed again.
void write_log(diag_log& log, const std::vector<std::string>& out) {
    if (log.deferring) {
        log.deferred_lines.insert(log.deferred_lines.end(), out.begin(), out.end());
        return;
    }
    if (!log_writable(log)) return;
    if (held_is_current(log)) {
        for (const auto& line : out) log.held << line << '\n';
        log.held.flush();
        if (!log.held) log_io_failure("Could not write diagnostic file: ", log.file);
        return;
    }
    check_log_link(log);
    std::ofstream f(log.file, std::ios::out | std::ios::app);
    if (!f.is_open()) log_io_failure("Could not open diagnostic file: ", log.file);
    for (const auto& line : out) f << line << '\n';
    f.close();
    if (!f) log_io_failure("Could not write diagnostic file: ", log.file);
}

// Writes what was deferred to the log now in force (the caller holds the mutex).
void write_deferred(diag_log& log) {
    if (!log.deferring) return;
    log.deferring = false;
    std::vector<std::string> lines;
    lines.swap(log.deferred_lines);
    if (log.restart_deferred && log_writable(log)) {
        log.restart_deferred = false;
        check_log_link(log);
        std::ofstream f(log.file, std::ios::out | std::ios::trunc);
        if (!f.is_open()) log_io_failure("Could not open diagnostic file: ", log.file);
        f.close();
        if (!f) log_io_failure("Could not write diagnostic file: ", log.file);
    }
    if (!lines.empty()) write_log(log, lines);
}

void write_both(const std::vector<std::string>& out) {
    auto& log = log_state();
    std::lock_guard lock(log.mutex);
    write_console(out);
    write_log(log, out);
}

std::vector<std::string> trimmed(const std::vector<std::string>& lines) {
    std::vector<std::string> out;
    out.reserve(lines.size());
    for (const auto& line : lines) out.push_back(trim_right(line));
    return out;
}

// A warning or error echoes what it found (a line of a file, a word of it):
// a line longer than any message needs (a line of a file without line ends,
// a comment of a megabyte) shows its beginning and its length.
constexpr std::size_t longest_message_line = 1024;
constexpr std::size_t shown_of_long_line = 256;

std::string fitted(std::string line) {
    if (line.size() <= longest_message_line) return line;
    const std::string length = std::to_string(line.size());
    line.resize(shown_of_long_line);
    return line + " ... (" + length + " characters in all)";
}

// "WARNING: " / "ERROR: " + the first line, then the other lines unchanged.
std::vector<std::string> titled(const char* title, const std::vector<std::string>& lines) {
    std::vector<std::string> out;
    out.reserve(lines.size() + 2);
    out.emplace_back();
    for (std::size_t i = 0; i < lines.size(); ++i) {
        out.push_back(fitted(trim_right(i == 0 ? title + lines[i] : lines[i])));
    }
    return out;
}

// What the end of the run recalls of a warning: its first line, and where
// that ends in a colon (a list follows) the list's first entry too, blanks
// closed up, and " ..." when more entries follow.
std::string warning_title(const std::vector<std::string>& lines) {
    std::string title = lines.empty() ? std::string() : fitted(trim_right(lines[0]));
    if (lines.size() > 1 && !title.empty() && title.back() == ':') {
        std::string next;
        for (const char c : lines[1])
            if (c != ' ' || (!next.empty() && next.back() != ' ')) next += c;
        next = fitted(trim_right(next));
        if (!next.empty()) title += ' ' + next;
        for (std::size_t k = 2; k < lines.size(); ++k)
            if (!trim_right(lines[k]).empty()) {
                title += " ...";
                break;
            }
    }
    return title;
}

}  // namespace

void diag_message_lines(const std::vector<std::string>& lines) {
    write_both(trimmed(lines));
}

void diag_warning_lines(const std::vector<std::string>& lines) {
    auto out = titled("WARNING: ", lines.empty() ? std::vector<std::string>{""} : lines);
    out.emplace_back();
    write_both(out);
    auto& log = log_state();
    std::lock_guard lock(log.mutex);
    ++log.warnings;
    const std::string title = warning_title(lines);
    for (diag_warning_title& t : log.titles)
        if (t.text == title && t.first.empty()) {
            ++t.count;
            return;
        }
    if (log.titles.size() < max_kept_titles) log.titles.push_back({title, 1, {}, {}, {}});
}

void diag_record_warning_lines(const std::string& record, const std::string& kind,
                               const std::vector<std::string>& lines) {
    std::vector<std::string> named = lines.empty() ? std::vector<std::string>{""} : lines;
    named[0] = record + ": " + named[0];
    auto out = titled("WARNING: ", named);
    out.emplace_back();
    write_both(out);
    auto& log = log_state();
    std::lock_guard lock(log.mutex);
    ++log.warnings;
    for (diag_warning_title& t : log.titles)
        if (t.text == kind && !t.first.empty()) {
            ++t.count;
            t.last = record;
            return;
        }
    if (log.titles.size() < max_kept_titles)
        log.titles.push_back({kind, 1, warning_title(named), record, record});
}

void diag_error_lines(const std::vector<std::string>& lines) {
    const auto& given = lines.empty() ? std::vector<std::string>{""} : lines;
    const auto out = titled("ERROR: ", given);
    std::istream* in = nullptr;
    bool interactive = false;
    {
        auto& log = log_state();
        std::lock_guard lock(log.mutex);
        write_console(out);
        // The log is closed whatever happens to the write, held or not.
        try {
            write_deferred(log);
            write_log(log, out);
        } catch (...) {
            if (log.held.is_open()) log.held.close();
            throw;
        }
        if (log.held.is_open()) log.held.close();
        console_key_input(log, in, interactive);
    }
    // Wait for the user only when someone can answer: a run fed from a pipe,
    // a file or a batch system ends at once.
    if (interactive) {
        std::cout << "   Press any key to continue.\n";
        std::cout.flush();
        std::string answer;
        std::getline(*in, answer);
    }
    std::string what;
    for (std::size_t i = 1; i < out.size(); ++i) {
        if (i > 1) what += '\n';
        what += out[i];
    }
    throw fatal(what);
}

void diag_set_file(const std::string& path) {
    auto& log = log_state();
    std::lock_guard lock(log.mutex);
    log.file = trim_right(path);
    stop_note_log_file(log.file);
}

const std::string& diag_file() {
    return log_state().file;
}

void diag_restart_file() {
    auto& log = log_state();
    std::lock_guard lock(log.mutex);
    log.warnings = 0;
    log.titles.clear();
    if (log.deferring) {
        log.deferred_lines.clear();
        log.restart_deferred = true;
        return;
    }
    if (!log_writable(log)) return;
    check_log_link(log);
    std::ofstream f(log.file, std::ios::out | std::ios::trunc);
    if (!f.is_open()) log_io_failure("Could not open diagnostic file: ", log.file);
    f.close();
    if (!f) log_io_failure("Could not write diagnostic file: ", log.file);
}

void diag_defer_log() {
    // (what the run takes from the records of stopped runs waits too)
    temp_records_defer();
    auto& log = log_state();
    std::lock_guard lock(log.mutex);
    log.deferring = true;
}

void diag_write_deferred_log() {
    {
        auto& log = log_state();
        std::lock_guard lock(log.mutex);
        write_deferred(log);
    }
    // the log made now is claimed as the file it is, under whatever name
    file_claims_settle();
    // the run holds its claims: what it takes from the records of stopped
    // runs is settled now (a run that stops before touches none of them)
    temp_records_settle();
}

bool diag_log_deferred() {
    auto& log = log_state();
    std::lock_guard lock(log.mutex);
    return log.deferring;
}

long diag_warning_count() {
    auto& log = log_state();
    std::lock_guard lock(log.mutex);
    return log.warnings;
}

std::vector<diag_warning_title> diag_warning_titles() {
    auto& log = log_state();
    std::lock_guard lock(log.mutex);
    return log.titles;
}

std::vector<std::string> diag_warning_summary(std::size_t max_titles) {
    const long n = diag_warning_count();
    const std::vector<diag_warning_title> titles = diag_warning_titles();
    const std::string file = diag_file();
    if (n == 0) return {" Warnings: none. Diagnostic log: " + file};
    std::vector<std::string> out{" Warnings: " + std::to_string(n) +
                                 ", each with its lines in the diagnostic log " + file + ":"};
    std::size_t shown = 0;
    long recalled = 0;
    for (const diag_warning_title& t : titles) {
        if (shown == max_titles) break;
        std::string line = "   " + (t.text.empty() ? std::string("(no text)") : t.text);
        if (!t.first.empty()) {
            // a kind of record warnings: the warning itself when it came once
            line = "   " + t.single;
            if (t.count > 1) {
                std::string kind = t.text;
                if (!kind.empty())
                    kind[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(kind[0])));
                line = "   " + kind + " (" + std::to_string(t.count) + " times; first " + t.first +
                       "; last " + t.last + ")";
            }
        } else if (t.count > 1) {
            line += " (" + std::to_string(t.count) + " times)";
        }
        out.push_back(trim_right(line));
        ++shown;
        recalled += t.count;
    }
    if (recalled < n) out.push_back("   and " + std::to_string(n - recalled) + " more");
    return out;
}

void diag_log_lines(const std::vector<std::string>& lines) {
    auto& log = log_state();
    std::lock_guard lock(log.mutex);
    write_log(log, trimmed(lines));
}

void diag_print_lines(const std::vector<std::string>& lines) {
    write_both(trimmed(lines));
}

void diag_set_log_guard(bool (*is_input)(const std::string&)) {
    auto& log = log_state();
    std::lock_guard lock(log.mutex);
    log.is_input = is_input;
}

void diag_hold_file() {
    auto& log = log_state();
    std::lock_guard lock(log.mutex);
    if (held_is_current(log) || !log_writable(log)) return;
    if (log.held.is_open()) log.held.close();
    log.held.clear();
    check_log_link(log);
    log.held.open(log.file, std::ios::out | std::ios::app);
    if (!log.held.is_open()) log_io_failure("Could not open diagnostic file: ", log.file);
    log.held_path = log.file;
}

void diag_release_file() {
    auto& log = log_state();
    std::lock_guard lock(log.mutex);
    if (!log.held.is_open()) return;
    log.held.close();
    if (!log.held) log_io_failure("Could not write diagnostic file: ", log.held_path);
}

void diag_drop_file() noexcept {
    try {
        auto& log = log_state();
        std::lock_guard lock(log.mutex);
        if (log.held.is_open()) log.held.close();
        log.held.clear();
    } catch (...) {
        // (nothing more can be said: the run is ending by its own error)
    }
}

bool diag_file_is_open() {
    auto& log = log_state();
    std::lock_guard lock(log.mutex);
    return held_is_current(log);
}

namespace {

// Reads one line of the console input when it is a terminal, after the
// prompt when one is given.
bool wait_at_terminal(const std::string_view* prompt) {
    std::istream* in = nullptr;
    bool interactive = false;
    {
        auto& log = log_state();
        std::lock_guard lock(log.mutex);
        console_key_input(log, in, interactive);
    }
    if (!interactive) return false;
    if (prompt) {
        std::cout << *prompt << '\n';
        std::cout.flush();
    }
    std::string answer;
    std::getline(*in, answer);
    return true;
}

}  // namespace

bool diag_wait_line() {
    return wait_at_terminal(nullptr);
}

bool diag_pause(std::string_view prompt) {
    return wait_at_terminal(&prompt);
}

void diag_set_console_input(std::istream* in, bool is_terminal) {
    auto& log = log_state();
    std::lock_guard lock(log.mutex);
    log.key_input = in;
    log.key_input_is_terminal = in != nullptr && is_terminal;
}

}  // namespace qel
