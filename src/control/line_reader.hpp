#pragma once
// Sequential reading of a text file line by line, with the two moves the
// model's readers rely on: stepping back one line to read it again
// (backspace, used by every card routine to re-read its card line) and going
// back to the start (rewind).
//
//   line_reader in("case.qecards");
//   while (in.next()) { ... in.line() ... }   // false at end of file
//   in.backspace();                           // the next next() returns the same line again
//
// Lines may end in LF or CRLF; the CR is removed, as is a UTF-8 byte-order
// mark at the very start of the file. Files and lines may be of any length.
// Reaching the end of the file is reported by next() returning false and is
// not a line: a backspace after it steps back over the last line, which the
// next call returns again. Backspacing at the start of the file does nothing.
// Up to history_depth lines can be stepped back in a row; one is all the model
// needs. A failure to open or read throws io_error.
#include <array>
#include <filesystem>
#include <iosfwd>
#include <memory>
#include <string>

namespace qel {

// Why a file cannot be read as lines of text, judged from its first 64 KiB:
// "It is empty", "It holds no text but blanks", "It is not a text file
// (it holds NUL bytes: binary, or UTF-16 text)", "Its lines end in carriage
// returns only: save it with LF or CR LF line ends". Empty when it reads as
// text (a file that cannot be opened is left to the reader that opens it).
std::string text_file_problem(const std::filesystem::path& file);

class line_reader {
public:
    static constexpr int history_depth = 8;

    // Opens the file for reading; throws io_error(cannot_open) when it cannot.
    explicit line_reader(const std::filesystem::path& file);
    // Reads from a stream owned by the caller (for example standard input);
    // `name` is used in messages. Rewind works only if the stream can seek.
    line_reader(std::istream& in, std::string name);
    // Reads from text held in memory (one line per newline).
    static line_reader from_text(std::string text, std::string name);

    line_reader(line_reader&&) noexcept;
    line_reader& operator=(line_reader&&) noexcept;
    ~line_reader();

    // Reads the next line. Returns false at the end of the file (nothing is
    // changed then); throws io_error(read_failed) on a read error.
    bool next();
    bool next(std::string& text) {
        if (!next()) return false;
        text = line();
        return true;
    }

    // The line returned by the last successful next() (empty before the first).
    const std::string& line() const;
    // Its number in the file, counting from 1 (0 before the first line).
    long line_number() const { return last_; }

    // Steps back one line: the next call of next() returns the line before
    // the current position again. Throws std::logic_error when asked to step
    // back further than history_depth lines.
    void backspace();
    // Goes back to the start of the file; throws io_error(cannot_seek) if the
    // stream cannot be repositioned.
    void rewind();

    const std::string& name() const { return name_; }

private:
    std::string& slot(long number) { return ring_[static_cast<std::size_t>((number - 1) % history_depth)]; }
    const std::string& slot(long number) const {
        return ring_[static_cast<std::size_t>((number - 1) % history_depth)];
    }

    std::unique_ptr<std::istream> owned_;
    std::istream* in_ = nullptr;
    std::string name_;
    std::array<std::string, history_depth> ring_;
    std::string scratch_;
    long read_ = 0;  // lines taken from the stream so far
    long back_ = 0;  // lines stepped back (0 = the stream position is current)
    long last_ = 0;  // number of the line last returned by next()
};

}  // namespace qel
