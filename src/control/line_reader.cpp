#include "control/line_reader.hpp"

#include <fstream>
#include <istream>
#include <sstream>
#include <stdexcept>

#include "control/io_error.hpp"

namespace qel {

std::string text_file_problem(const std::filesystem::path& file) {
    std::ifstream f(file, std::ios::in | std::ios::binary);
    if (!f.is_open()) return {};
    std::string head(64 * 1024, '\0');
    f.read(head.data(), static_cast<std::streamsize>(head.size()));
    head.resize(static_cast<std::size_t>(f.gcount()));
    const bool more = f.peek() != std::char_traits<char>::eof();
    if (head.empty()) return "It is empty";
    if (head.find('\0') != std::string::npos)
        return "It is not a text file (it holds NUL bytes: binary, or UTF-16 text)";
    const std::size_t cr = head.find('\r');
    if (cr != std::string::npos && head.find('\n') == std::string::npos && (more || cr + 1 < head.size()))
        return "Its lines end in carriage returns only: save it with LF or CR LF line ends";
    if (!more && head.find_first_not_of(" \t\r\n\f\v") == std::string::npos)
        return "It holds no text but blanks";
    return {};
}

line_reader::line_reader(const std::filesystem::path& file) : name_(file.string()) {
    // A pipe, device or folder is no input file: opening a pipe would wait
    // for a writer forever.
    std::error_code ec;
    const auto st = std::filesystem::status(file, ec);
    if (!ec && std::filesystem::exists(st) && !std::filesystem::is_regular_file(st))
        throw io_error(io_error::kind::cannot_open, name_, "Not a regular file");
    auto f = std::make_unique<std::ifstream>(file, std::ios::in | std::ios::binary);
    if (!f->is_open()) throw io_error(io_error::kind::cannot_open, name_, "Could not open file");
    in_ = f.get();
    owned_ = std::move(f);
}

line_reader::line_reader(std::istream& in, std::string name) : in_(&in), name_(std::move(name)) {}

line_reader line_reader::from_text(std::string text, std::string name) {
    auto s = std::make_unique<std::istringstream>(std::move(text));
    line_reader r(*s, std::move(name));
    r.owned_ = std::move(s);
    return r;
}

line_reader::line_reader(line_reader&&) noexcept = default;
line_reader& line_reader::operator=(line_reader&&) noexcept = default;
line_reader::~line_reader() = default;

bool line_reader::next() {
    if (back_ > 0) {
        --back_;
        last_ = read_ - back_;
        return true;
    }
    // Read into a scratch string first: the ring slot still holds the oldest
    // line that a backspace may return to.
    std::string& s = scratch_;
    if (!std::getline(*in_, s)) {
        if (in_->bad()) throw io_error(io_error::kind::read_failed, name_, "Error while reading file");
        // Clean end of file: nothing was read. Clear the flags so that a
        // backspace after it can go on reading from the ring.
        in_->clear(in_->rdstate() & ~std::ios::failbit);
        return false;
    }
    if (!s.empty() && s.back() == '\r') s.pop_back();
    if (read_ == 0 && s.size() >= 3 && s.compare(0, 3, "\xEF\xBB\xBF") == 0) s.erase(0, 3);
    ++read_;
    slot(read_).swap(s);
    last_ = read_;
    return true;
}

const std::string& line_reader::line() const {
    static const std::string empty;
    return last_ > 0 ? slot(last_) : empty;
}

void line_reader::backspace() {
    if (read_ - back_ == 0) return;  // at the start of the file
    if (back_ >= history_depth) throw std::logic_error("line_reader: cannot step back that far in " + name_);
    ++back_;
}

void line_reader::rewind() {
    in_->clear();
    in_->seekg(0, std::ios::beg);
    if (in_->fail()) {
        in_->clear();
        throw io_error(io_error::kind::cannot_seek, name_, "Could not rewind file");
    }
    read_ = back_ = last_ = 0;
}

}  // namespace qel
