#pragma once
// Messages to the user: every line goes to the console and is appended to the
// diagnostic log ("QEL_DIAG.txt" unless a card names another file).
//
//   diag_message(line1, ... up to line8)   information
//   diag_warning(line1, ... up to line8)   "WARNING: " + line1, framed by empty lines; the run goes on
//   diag_error(line1, ... up to line9)     "ERROR: " + line1, then ends the run (throws qel::fatal)
//
// Trailing blanks of each line are removed before writing; a line that is
// present but blank writes an empty line; lines not passed write nothing.

#include <iosfwd>
#include <string>
#include <string_view>
#include <vector>

#include "control/fatal.hpp"

namespace qel {

// Implementations taking the lines as a list (1 to 8 lines, 9 for errors).
void diag_message_lines(const std::vector<std::string>& lines);
void diag_warning_lines(const std::vector<std::string>& lines);
[[noreturn]] void diag_error_lines(const std::vector<std::string>& lines);

template <class... L>
void diag_message(std::string_view line1, const L&... more) {
    static_assert(sizeof...(L) <= 7, "at most eight message lines");
    diag_message_lines({std::string(line1), std::string(std::string_view(more))...});
}

template <class... L>
void diag_warning(std::string_view line1, const L&... more) {
    static_assert(sizeof...(L) <= 7, "at most eight warning lines");
    diag_warning_lines({std::string(line1), std::string(std::string_view(more))...});
}

// A warning of one record (a wave run, a spectrum record, ...) of a kind
// that may come again from record to record or run to run: written as
// diag_warning writes `record + ": " + line1` and the other lines, and
// recalled at the end of the run as one kind, `kind`, with its count and its
// first and last record (see diag_warning_summary).
void diag_record_warning_lines(const std::string& record, const std::string& kind,
                               const std::vector<std::string>& lines);

template <class... L>
void diag_record_warning(std::string_view record, std::string_view kind, std::string_view line1,
                         const L&... more) {
    static_assert(sizeof...(L) <= 7, "at most eight warning lines");
    diag_record_warning_lines(std::string(record), std::string(kind),
                              {std::string(line1), std::string(std::string_view(more))...});
}

template <class... L>
[[noreturn]] void diag_error(std::string_view line1, const L&... more) {
    static_assert(sizeof...(L) <= 8, "at most nine error lines");
    diag_error_lines({std::string(line1), std::string(std::string_view(more))...});
}

// The diagnostic log. diag_set_file names the file later messages go to
// (the banner sets the default; the DIAGNOSTIC_FILE card may change it).
// diag_restart_file empties it (the banner starts each run's log afresh).
// An empty name writes to the console only.
void diag_set_file(const std::string& path);
// Names the test that keeps the log out of the run's inputs: a log for
// which it holds is never opened (its lines go to the console only).
void diag_set_log_guard(bool (*is_input)(const std::string&));
const std::string& diag_file();
void diag_restart_file();

// The warnings of the run, so that its end can recall them: their number and
// the first line of each (without "WARNING: "; where it ends in a colon,
// with the first entry of the list it announces), the same first line
// counted once with the number of times it came. diag_restart_file starts the count
// afresh. diag_warning_summary gives the closing lines of a run: the number
// of warnings and the log that holds them, then up to `max_titles` first
// lines in the order they first came, each with its count when above 1. A
// kind of record warnings (diag_record_warning) is one entry: its first
// line when it came once, else the kind with its count and the first and
// last record it came in.
//   " Warnings: none. Diagnostic log: QEL_DIAG.txt"
//   " Warnings: 3, each with its lines in the diagnostic log QEL_DIAG.txt:"
//   "   Cards not recognised:"
//   "   SED_OUT_TIMES_LIST 1: the run has no sediment transport (2 times)"
//   "   The growth of the wind sea was held at the model's limits (73 times; first Wave run 1, spectrum
//        record 1 (id 1); last Wave run 73, spectrum record 1 (id 1))"   (one line)
struct diag_warning_title {
    std::string text;  // the first line, or the kind of record warnings
    long count = 0;
    // Record warnings only: the first line of the first, and the first and
    // last record.
    std::string single, first, last;
};
long diag_warning_count();
std::vector<diag_warning_title> diag_warning_titles();
std::vector<std::string> diag_warning_summary(std::size_t max_titles = 10);

// Writes lines to the log only / to console and log without a message frame
// (settings summaries, residual and progress lines).
void diag_log_lines(const std::vector<std::string>& lines);
void diag_print_lines(const std::vector<std::string>& lines);

// The wave-only run keeps the log open while the wave model runs:
// diag_hold_file opens it for appending and keeps it open, so messages write
// into it without opening or closing it; diag_release_file closes it.
// diag_error closes it in any case. diag_file_is_open tells whether the file
// now named by diag_file is held open. diag_drop_file closes it without a
// word and never throws: the run is ending by an error already said (a write
// to the log that failed among them).
void diag_hold_file();
void diag_release_file();
void diag_drop_file() noexcept;
bool diag_file_is_open();

// Holds the diagnostic file open for a scope. release() closes it at the
// scope's normal end and ends the run when the close fails; a scope left by
// an exception (the log full, a fatal error) has it dropped, so that the
// destructor never throws while that exception is on its way.
class diag_file_held {
public:
    diag_file_held() { diag_hold_file(); }
    ~diag_file_held() {
        if (held_) diag_drop_file();
    }
    void release() {
        held_ = false;
        diag_release_file();
    }
    diag_file_held(const diag_file_held&) = delete;
    diag_file_held& operator=(const diag_file_held&) = delete;

private:
    bool held_ = true;
};

// Where diag_error waits for the key press. By default it reads one line of
// std::cin, and only when standard input is a terminal. A test may pass its
// own stream and say whether it counts as a terminal; nullptr restores the
// default.
void diag_set_console_input(std::istream* in, bool is_terminal);

// Reads one line of that console input when it is a terminal (a pause for
// the user); otherwise returns at once. True when it waited.
bool diag_wait_line();

// A pause for the user: writes the prompt line and reads one line, both only
// when the console input is a terminal. True when it waited.
bool diag_pause(std::string_view prompt);

}  // namespace qel
