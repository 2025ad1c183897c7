#pragma once
// The one exception of the text and binary I/O layer (line_reader,
// binary_records). It says what went wrong, in which file and where, so that
// the reader that called the layer can turn it into a diag_error message
// naming the file and the value. The free-form value reader does not throw:
// it returns a read_status (see free_reader.hpp).
#include <stdexcept>
#include <string>

namespace qel {

class io_error : public std::runtime_error {
public:
    enum class kind {
        cannot_open,   // the file could not be opened (missing, no permission)
        read_failed,   // the operating system reported a read error
        write_failed,  // a write, flush or the final rename failed
        cannot_seek,   // rewind of a stream that cannot be repositioned
        end_of_file,   // a clean end of file where data was required
        truncated,     // the file ends inside a record or its length markers
        bad_marker,    // a record's length markers disagree or are impossible
        short_record,  // more data was asked of a record than it holds
    };

    io_error(kind k, std::string file, const std::string& detail)
        : std::runtime_error(detail + (file.empty() ? std::string() : ": " + file)),
          kind_(k),
          file_(std::move(file)),
          detail_(detail) {}

    kind what_kind() const { return kind_; }
    const std::string& file() const { return file_; }
    // The description without the file name.
    const std::string& detail() const { return detail_; }

private:
    kind kind_;
    std::string file_;
    std::string detail_;
};

}  // namespace qel
