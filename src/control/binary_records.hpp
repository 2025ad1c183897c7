#pragma once
// Sequential binary files of records, as the model's cache files and some
// forcing files are laid out: every record is its payload framed by the
// payload length in bytes, a 32-bit integer written once before and once
// after it. Items inside a record (32-bit integers, 32-bit and 64-bit IEEE
// reals) follow each other without padding. The byte order of the markers
// and items is little-endian unless told otherwise; a reader can also detect
// it from the first record.
//
//   binary_record_writer out(path);             // writes path's temporary twin
//   out.write(record_out(byte_order::little).put(7));
//   out.close();                                // renames it over path
//
//   binary_record_reader in(path);
//   record_in rec;
//   while (in.next(rec)) { std::int32_t n = rec.get<std::int32_t>(); ... }
//
// Every failure throws io_error: a file that ends inside a record or its
// markers (truncated), markers that disagree or exceed the file (bad_marker),
// a read past the end of a record's payload (short_record). A clean end of
// file at a record boundary is not an error: next() returns false.
// Records of 2^31 bytes or more are not supported (the marker is a signed
// 32-bit count; such files mark continuation records with negative counts).
#include <concepts>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <span>
#include <string>
#include <type_traits>
#include <vector>

#include "control/array1.hpp"
#include "control/io_error.hpp"

namespace qel {

class temp_file_held;

enum class byte_order { little, big, detect };

template <class T>
concept record_item = std::same_as<T, std::int32_t> || std::same_as<T, std::uint32_t> ||
    std::same_as<T, std::int64_t> || std::same_as<T, float> || std::same_as<T, double>;

namespace detail {
// Copies n items of size sz from src to dst, reversing the bytes of each
// item when swap is true.
void copy_items(void* dst, const void* src, std::size_t n, std::size_t sz, bool swap);
bool host_is_little();
}  // namespace detail

// A record being composed for writing.
class record_out {
public:
    explicit record_out(byte_order order = byte_order::little);

    template <record_item T>
    record_out& put(T v) {
        return put_raw(&v, 1, sizeof(T));
    }
    template <class T, std::size_t E>
    requires record_item<std::remove_const_t<T>> record_out& put(std::span<T, E> v) {
        return put_raw(v.data(), v.size(), sizeof(T));
    }
    template <record_item T>
    record_out& put(const vec1<T>& v) {
        return put_raw(v.data(), v.size(), sizeof(T));
    }

    const std::vector<std::byte>& bytes() const { return bytes_; }
    byte_order order() const { return order_; }
    void clear() { bytes_.clear(); }

private:
    record_out& put_raw(const void* p, std::size_t n, std::size_t sz);

    byte_order order_;
    bool swap_;
    std::vector<std::byte> bytes_;
};

// A record that was read; items are taken from it in order.
class record_in {
public:
    std::size_t size_bytes() const { return size_; }
    std::size_t remaining() const { return size_ - pos_; }

    template <record_item T>
    T get() {
        T v{};
        get(std::span<T>(&v, 1));
        return v;
    }
    template <class T, std::size_t E>
    requires record_item<T>
    void get(std::span<T, E> v) { take(v.data(), v.size(), sizeof(T)); }
    template <record_item T>
    void get(vec1<T>& v) {
        take(v.data(), v.size(), sizeof(T));
    }
    // The record's number in its file, from 1.
    long number() const { return number_; }

private:
    friend class binary_record_reader;
    void take(void* dst, std::size_t n, std::size_t sz) {
        if (swap_ || n > remaining() / sz) return take_checked(dst, n, sz);
        std::memcpy(dst, bytes_.data() + pos_, n * sz);
        pos_ += n * sz;
    }
    // The same with the byte swap and the report of a short record.
    void take_checked(void* dst, std::size_t n, std::size_t sz);

    // Sets the record to n bytes, the buffer only ever growing; returns where
    // they go.
    std::byte* resize(std::size_t n) {
        if (bytes_.size() < n) bytes_.resize(n);
        size_ = n;
        return bytes_.data();
    }

    std::vector<std::byte> bytes_;  // the record is the first size_ bytes
    std::size_t size_ = 0;
    std::size_t pos_ = 0;
    bool swap_ = false;
    std::string file_;
    std::uint64_t reader_ = 0;  // the reader that set file_
    long number_ = 0;
};

class binary_record_reader {
public:
    // Opens the file (io_error cannot_open). With byte_order::detect the order
    // is the one under which the first record's two markers agree and fit the
    // file (little-endian when both or neither do, or the file is empty).
    explicit binary_record_reader(const std::filesystem::path& file, byte_order order = byte_order::detect);

    // Reads the next record into rec; false at a clean end of file.
    bool next(record_in& rec);
    // Reads the next record where one must be; a clean end of file throws
    // io_error(end_of_file).
    record_in& require(record_in& rec);
    void rewind();

    byte_order order() const { return order_; }
    // Number of the record last read, from 1.
    long record_number() const { return number_; }
    const std::string& name() const { return name_; }

private:
    bool read_marker(std::int32_t& n, bool at_start);
    // The n bytes of the file from pos_ on, read into the window if they are
    // not there yet; the caller has checked that the file holds them.
    const unsigned char* fetch(std::size_t n, long rec) {
        if (pos_ < win_pos_ || pos_ + n > win_pos_ + win_len_) refill(n, rec);
        return win_.get() + (pos_ - win_pos_);
    }
    void refill(std::size_t n, long rec);
    // Sets what a record that was read knows of its file.
    void hand_over(record_in& rec) const {
        rec.pos_ = 0;
        rec.swap_ = swap_;
        if (rec.reader_ != id_) {
            rec.file_ = name_;
            rec.reader_ = id_;
        }
        rec.number_ = number_;
    }

    std::ifstream in_;
    std::string name_;
    std::uint64_t size_ = 0;
    std::uint64_t pos_ = 0;
    // Records are taken from a window of the file read in large pieces: one
    // stream read serves many small records.
    std::unique_ptr<unsigned char[]> win_;
    std::size_t win_size_ = 0;
    std::uint64_t win_pos_ = 0;  // file offset of win_[0]
    std::size_t win_len_ = 0;    // bytes of win_ that hold file data
    std::uint64_t id_;           // distinct for every reader of the program's run
    byte_order order_;
    bool swap_ = false;
    long number_ = 0;
};

class binary_record_writer {
public:
    // Creates a temporary file beside `file`; close() renames it to `file`,
    // so an earlier file of that name stays whole until the new one is
    // complete. Destroyed without close(), the temporary file is removed.
    explicit binary_record_writer(const std::filesystem::path& file, byte_order order = byte_order::little);
    ~binary_record_writer();
    binary_record_writer(const binary_record_writer&) = delete;
    binary_record_writer& operator=(const binary_record_writer&) = delete;

    // Writes one record; its byte order must be the writer's.
    void write(const record_out& rec);
    // Composes and writes a record of the given items (scalars or spans).
    template <class... Items>
    void write_items(const Items&... items) {
        record_out r(order_);
        (r.put(items), ...);
        write(r);
    }
    void close();

    byte_order order() const { return order_; }

private:
    std::filesystem::path target_;
    std::filesystem::path temp_;
    std::unique_ptr<temp_file_held> held_;  // (no other run takes it for a leftover)
    std::ofstream out_;
    byte_order order_;
    bool swap_;
    bool open_ = false;
};

}  // namespace qel
