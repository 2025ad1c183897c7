/*
 * Reads and writes binary files made of records, each framed by a 4-byte length marker before and
 * after its bytes, in either byte order. The reader keeps its place in pos_ and takes bytes
 * through a window that refill loads from that place; next checks both markers before it hands a
 * record over. record_out swaps values as they are appended, so the writer has only the markers
 * left to convert. The writer fills a temporary file, and the target is replaced only by a
 * successful close.
 */
#include "control/binary_records.hpp"

#include <algorithm>
#include <atomic>
#include <bit>
#include <cstring>
#include <limits>
#include <system_error>

#include "control/input_guard.hpp"
#include "control/temp_names.hpp"

namespace qel {

namespace detail {

bool host_is_little() {
    return std::endian::native == std::endian::little;
}

// Swapping is done in dst after the copy, so src stays as it was and neither side needs to be
// aligned. The ranges must not overlap. The early return also keeps null pointers of empty arrays
// away from memcpy.
void copy_items(void* dst, const void* src, std::size_t n, std::size_t sz, bool swap) {
    if (n == 0) return;
    std::memcpy(dst, src, n * sz);
    if (!swap || sz == 1) return;
    auto* b = static_cast<unsigned char*>(dst);
    for (std::size_t i = 0; i < n; ++i, b += sz) std::reverse(b, b + sz);
}

}  // namespace detail

namespace {

bool needs_swap(byte_order order) {
    // Whatever is not big counts as little, detect included, so a reader has to settle detect
    // before it asks.
    const bool little = order != byte_order::big;
    return little != detail::host_is_little();
}

std::int32_t marker_value(const unsigned char* b, bool swap) {
    std::uint32_t u;
    // Copied rather than cast, since a marker can start at any address in the window. Example on a
    // little-endian host: the bytes 00 00 00 10 load as 0x10000000 and swap to 16.
    std::memcpy(&u, b, 4);
    if (swap) u = (u >> 24) | ((u >> 8) & 0xff00u) | ((u << 8) & 0xff0000u) | (u << 24);
    return static_cast<std::int32_t>(u);
}

// Readers are numbered from 1, so that a record can tell whether the reader
// that fills it is the one that filled it last.
std::uint64_t next_reader_id() {
    // Atomic, so that readers opened in different threads get different numbers.
    static std::atomic<std::uint64_t> last{0};
    return ++last;
}

// Size of the pieces in which a reader takes its file.
constexpr std::uint64_t window_piece = 4u << 20;

std::string record_text(long number) {
    return "record " + std::to_string(number);
}

}  // namespace

// ---------------------------------------------------------------- record_out

record_out::record_out(byte_order order)
    : order_(order == byte_order::big ? byte_order::big : byte_order::little), swap_(needs_swap(order_)) {}

record_out& record_out::put_raw(const void* p, std::size_t n, std::size_t sz) {
    // An offset and not a pointer, because resize may move the buffer.
    const std::size_t at = bytes_.size();
    bytes_.resize(at + n * sz);
    detail::copy_items(bytes_.data() + at, p, n, sz, swap_);
    return *this;
}

// ----------------------------------------------------------------- record_in

void record_in::take_checked(void* dst, std::size_t n, std::size_t sz) {
    // Dividing avoids an overflow of n * sz: with 10 bytes left and sz = 4, two items pass and
    // three throw. On a throw pos_ has not moved and dst is untouched.
    if (n > remaining() / sz)
        throw io_error(io_error::kind::short_record, file_,
                       record_text(number_) + " holds " + std::to_string(size_) + " bytes, " +
                           std::to_string(pos_ + n * sz) + " were asked for");
    detail::copy_items(dst, bytes_.data() + pos_, n, sz, swap_);
    pos_ += n * sz;
}

// ------------------------------------------------------- binary_record_reader

binary_record_reader::binary_record_reader(const std::filesystem::path& file, byte_order order)
    : in_(file, std::ios::in | std::ios::binary), name_(file.string()), id_(next_reader_id()), order_(order) {
    if (!in_.is_open()) throw io_error(io_error::kind::cannot_open, name_, "Could not open file");
    std::error_code ec;
    // The size is taken once, here, and every later check for the end of the file relies on it.
    size_ = std::filesystem::file_size(file, ec);
    if (ec) throw io_error(io_error::kind::read_failed, name_, "Could not determine the size of file");
    if (order_ == byte_order::detect) {
        order_ = byte_order::little;
        unsigned char b[4];
        if (size_ >= 8 && in_.read(reinterpret_cast<char*>(b), 4)) {
            // Tells whether the first record makes sense under one byte order: its length must fit
            // in the file and the same number must stand behind its bytes. A length of 16 read in
            // the wrong order becomes 268435456, which a small file cannot hold.
            auto fits = [&](bool swap) {
                const std::int32_t n = marker_value(b, swap);
                if (n < 0 || static_cast<std::uint64_t>(n) + 8 > size_) return false;
                unsigned char t[4];
                in_.seekg(4 + static_cast<std::streamoff>(n));
                if (!in_.read(reinterpret_cast<char*>(t), 4)) return false;
                return marker_value(t, swap) == n;
            };
            const bool host_little = detail::host_is_little();
            // Little-endian is tried first, and it stands when both orders fit, as with an empty
            // first record, or when neither does.
            if (!fits(!host_little)) {
                // A failed read leaves the stream in a state in which seekg does nothing, so the
                // state is cleared before the next attempt.
                in_.clear();
                if (fits(host_little)) order_ = byte_order::big;
            }
        }
        in_.clear();
        in_.seekg(0);
    }
    swap_ = needs_swap(order_);
}

// Callers must have checked that n bytes are left from pos_ on; otherwise the read comes up short
// and throws. The window is larger than one piece only when n is: a record of exactly 4 MiB needs
// 8 bytes more for its markers.
void binary_record_reader::refill(std::size_t n, long rec) {
    // a new window from pos_, of one piece or what is left of the file
    const auto len =
        static_cast<std::size_t>(std::max<std::uint64_t>(n, std::min(window_piece, size_ - pos_)));
    // The buffer only grows, so it is reused by later windows. A refill may replace it, and
    // pointers into the old window are then invalid.
    if (win_size_ < len) {
        win_.reset(new unsigned char[len]);
        win_size_ = len;
    }
    // Declared empty until the read has succeeded, so that an exception leaves no half-filled
    // window that looks valid.
    win_len_ = 0;
    in_.clear();
    in_.seekg(static_cast<std::streamoff>(pos_));
    if (!in_.read(reinterpret_cast<char*>(win_.get()), static_cast<std::streamsize>(len)))
        throw io_error(io_error::kind::read_failed, name_, "Error while reading " + record_text(rec));
    win_pos_ = pos_;
    win_len_ = len;
}

bool binary_record_reader::read_marker(std::int32_t& n, bool at_start) {
    // Ending exactly between two records is the normal end of the file. Behind the bytes of a
    // record (at_start false) it is an error.
    if (at_start && pos_ == size_) return false;
    // A leading marker belongs to a record that next has not counted yet, hence the + 1.
    const long rec = at_start ? number_ + 1 : number_;
    if (size_ - pos_ < 4)
        throw io_error(io_error::kind::truncated, name_,
                       "File ends inside the length marker of " + record_text(rec));
    n = marker_value(fetch(4, rec), swap_);
    pos_ += 4;
    return true;
}

bool binary_record_reader::next(record_in& rec) {
    // The common case: a sound record that fits in a window piece, taken with
    // its two markers in one go. Anything else goes the careful way below,
    // from the same position, which says what is wrong.
    const std::uint64_t left = size_ - pos_;
    // Eight bytes are the smallest record: two markers with nothing between them.
    if (left >= 8) {
        const unsigned char* b = fetch(4, number_ + 1);
        const std::int32_t n = marker_value(b, swap_);
        const auto len = static_cast<std::uint64_t>(n);
        // A negative n would turn into a huge len, so its sign is tested first.
        if (n >= 0 && len <= window_piece && len + 8 <= left) {
            // Fetched again with the whole record in view; b has to be set anew because the window
            // may have been replaced.
            b = fetch(static_cast<std::size_t>(len) + 8, number_ + 1);
            if (marker_value(b + 4 + len, swap_) == n) {
                ++number_;
                const auto* p = reinterpret_cast<const std::byte*>(b + 4);
                // short records, the most common, are moved in one block of
                // fixed size where the window holds it
                constexpr std::size_t block = 32;
                // At least 32 bytes are reserved so that the fixed-size copy has room, then size_
                // is set to the true length. A record of 12 bytes is copied with 20 bytes of
                // whatever follows it, which size_ leaves out.
                std::byte* to = rec.resize(std::max<std::size_t>(static_cast<std::size_t>(len), block));
                rec.size_ = static_cast<std::size_t>(len);
                // The fixed-size copy reads past a short record, so the window must reach that
                // far; near its end only len bytes are copied.
                if (len <= block && pos_ + 4 + block <= win_pos_ + win_len_)
                    std::memcpy(to, p, block);
                else
                    std::memcpy(to, p, static_cast<std::size_t>(len));
                pos_ += len + 8;
                hand_over(rec);
                return true;
            }
        }
    }
    std::int32_t n = 0;
    if (!read_marker(n, true)) return false;
    ++number_;
    if (n < 0)
        throw io_error(io_error::kind::bad_marker, name_,
                       "Invalid length " + std::to_string(n) + " of " + record_text(number_));
    const std::uint64_t len = static_cast<std::uint64_t>(n);
    // Checked before any memory is reserved, so a damaged marker cannot ask for up to 2 GiB that
    // the file does not hold.
    if (len > size_ - pos_)
        throw io_error(io_error::kind::truncated, name_,
                       "File ends inside " + record_text(number_) + " (" + std::to_string(len) + " bytes, " +
                           std::to_string(size_ - pos_) + " left)");
    if (len > window_piece) {
        // a long record goes straight from the file into the record
        rec.resize(len);
        // The read below bypasses the window and moves the stream; refill copes with that by
        // seeking to pos_ itself.
        win_len_ = 0;
        in_.clear();
        in_.seekg(static_cast<std::streamoff>(pos_));
        if (!in_.read(reinterpret_cast<char*>(rec.bytes_.data()), static_cast<std::streamsize>(len)))
            throw io_error(io_error::kind::read_failed, name_, "Error while reading " + record_text(number_));
    } else {
        const auto* b = reinterpret_cast<const std::byte*>(fetch(static_cast<std::size_t>(len), number_));
        // An empty record copies nothing and only has its size set to 0.
        if (len > 0) std::memcpy(rec.resize(len), b, len);
        rec.size_ = len;
    }
    pos_ += len;
    std::int32_t n2 = 0;
    read_marker(n2, false);
    // By now rec holds the new bytes and pos_ is behind the trailing marker, so after this
    // exception the contents of rec must not be used.
    if (n2 != n)
        throw io_error(io_error::kind::bad_marker, name_,
                       "Length markers of " + record_text(number_) + " disagree (" + std::to_string(n) +
                           " and " + std::to_string(n2) + ")");
    hand_over(rec);
    return true;
}

// For callers that know another record must follow: the normal end of the file becomes an error
// here. number_ still counts the last record read, so the absent one is number_ + 1.
record_in& binary_record_reader::require(record_in& rec) {
    if (!next(rec))
        throw io_error(io_error::kind::end_of_file, name_, "File ends before " + record_text(number_ + 1));
    return rec;
}

// Byte order and window are kept, as the file is the same; the next record is number 1 again.
void binary_record_reader::rewind() {
    in_.clear();
    in_.seekg(0);
    if (!in_) throw io_error(io_error::kind::cannot_seek, name_, "Could not rewind file");
    pos_ = 0;
    number_ = 0;
}

// ------------------------------------------------------- binary_record_writer

binary_record_writer::binary_record_writer(const std::filesystem::path& file, byte_order order)
    : target_(file),
      temp_(temp_file_made(file)),
      order_(order == byte_order::big ? byte_order::big : byte_order::little),
      swap_(needs_swap(order_)) {
    // The guard gets the final name, since that is the file close will replace, and it runs before
    // out_.open creates or empties anything.
    input_guard_check_written(file.string(), "output file");
    held_ = std::make_unique<temp_file_held>(temp_.string());
    out_.open(temp_file_path(temp_.string()), std::ios::out | std::ios::binary | std::ios::trunc);
    if (!out_.is_open()) throw io_error(io_error::kind::cannot_open, temp_.string(), "Could not create file");
    open_ = true;
}

// Without a close the output is dropped: the temporary file goes and an existing target stays as
// it was. The error code form of remove is used because a destructor must not throw.
binary_record_writer::~binary_record_writer() {
    if (!open_) return;
    out_.close();
    std::error_code ec;
    std::filesystem::remove(temp_, ec);
}

void binary_record_writer::write(const record_out& rec) {
    if (!open_) throw io_error(io_error::kind::write_failed, target_.string(), "Write after close of file");
    // The bytes of rec are already in its own order, so a mismatch would put markers of one order
    // around values of the other.
    if (rec.order() != order_)
        throw io_error(io_error::kind::write_failed, target_.string(),
                       "Record of the wrong byte order for file");
    const std::size_t len = rec.bytes().size();
    if (len > static_cast<std::size_t>(std::numeric_limits<std::int32_t>::max()))
        throw io_error(io_error::kind::write_failed, target_.string(),
                       "Record too long for a 32-bit length marker");
    const std::int32_t n = static_cast<std::int32_t>(len);
    unsigned char m[4];
    // The same four bytes serve as both markers, so a record of 24 bytes takes 32 in the file.
    detail::copy_items(m, &n, 1, 4, swap_);
    out_.write(reinterpret_cast<const char*>(m), 4);
    out_.write(reinterpret_cast<const char*>(rec.bytes().data()), static_cast<std::streamsize>(len));
    out_.write(reinterpret_cast<const char*>(m), 4);
    // One test covers all three writes, because a stream that has failed stays failed. Bytes still
    // buffered may fail later, which close checks.
    if (!out_) throw io_error(io_error::kind::write_failed, target_.string(), "Could not write to file");
}

void binary_record_writer::close() {
    if (!open_) return;
    // Flushed first so that an error in the last buffered bytes shows in good; closing can still
    // fail by itself and is tested separately.
    out_.flush();
    const bool good = static_cast<bool>(out_);
    out_.close();
    // Cleared before anything can throw, so that the destructor does not clean up a second time
    // and another close does nothing.
    open_ = false;
    std::error_code ec;
    if (!good || out_.fail()) {
        std::filesystem::remove(temp_, ec);
        throw io_error(io_error::kind::write_failed, target_.string(), "Could not write to file");
    }
    // Replaces an existing target by name, so the target never holds a partly written file.
    std::filesystem::rename(temp_, target_, ec);
    if (ec) {
        std::error_code ec2;
        std::filesystem::remove(temp_, ec2);
        throw io_error(io_error::kind::write_failed, target_.string(), "Could not replace file");
    }
    // Reached only once the rename has succeeded.
    held_->release();
}

}  // namespace qel
