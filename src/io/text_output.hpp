#pragma once
// Whole-file writes of the text outputs. A file that is replaced is written
// under a temporary name beside it and renamed over it when complete, so a
// failure never leaves a half-written file in place of a good one. Every
// failure ends the run through diag_error naming the file.
#include <string>
#include <string_view>

namespace qel {

// Replaces (or creates) the file with `text`.
void text_file_replace(const std::string& file, std::string_view text);

// Appends `text` to the file, creating it when missing. The file is the
// one the run wrote before under that name, or one it takes up now
// (own_files.hpp): a file put in its place since ends the run.
void text_file_append(const std::string& file, std::string_view text);

// A text output held open from its first record on (opened for appending
// as text_file_append opens it), each record written with one call.
class text_file_appender {
public:
    text_file_appender() = default;
    explicit text_file_appender(const std::string& file);
    text_file_appender(text_file_appender&& o) noexcept : fd_(o.fd_) { o.fd_ = -1; }
    text_file_appender& operator=(text_file_appender&& o) noexcept;
    ~text_file_appender() { close(); }
    text_file_appender(const text_file_appender&) = delete;
    text_file_appender& operator=(const text_file_appender&) = delete;
    bool is_open() const { return fd_ >= 0; }
    // False when the record could not be written whole.
    bool write(std::string_view text);
    void close();

private:
    int fd_ = -1;
};

}  // namespace qel
