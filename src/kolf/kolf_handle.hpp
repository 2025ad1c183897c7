#pragma once
// Scoped HDF5 identifiers and checked size arithmetic for the library's
// own routines. Every HDF5 object a routine opens is held in a kop_handle so
// that it is closed on every return path; an identifier handed to the caller
// is taken out with release().
#include <hdf5.h>

#include <cstddef>
#include <cstdint>
#include <limits>
#include <span>

namespace qel {

class kop_handle {
public:
    using closer = herr_t (*)(hid_t);

    kop_handle() = default;
    kop_handle(hid_t id, closer close) : id_(id), close_(close) {}
    kop_handle(const kop_handle&) = delete;
    kop_handle& operator=(const kop_handle&) = delete;
    kop_handle(kop_handle&& o) noexcept : id_(o.id_), close_(o.close_) { o.id_ = H5I_INVALID_HID; }
    kop_handle& operator=(kop_handle&& o) noexcept {
        if (this != &o) {
            reset();
            id_ = o.id_;
            close_ = o.close_;
            o.id_ = H5I_INVALID_HID;
        }
        return *this;
    }
    ~kop_handle() { reset(); }

    hid_t get() const { return id_; }
    bool ok() const { return id_ >= 0; }
    hid_t release() {
        hid_t id = id_;
        id_ = H5I_INVALID_HID;
        return id;
    }
    // Closes now; the close status (0 when nothing was held).
    herr_t reset() {
        herr_t st = 0;
        if (id_ >= 0 && close_) st = close_(id_);
        id_ = H5I_INVALID_HID;
        return st;
    }

private:
    hid_t id_ = H5I_INVALID_HID;
    closer close_ = nullptr;
};

// The status of a write into the dataset `dset` holds, with its close: the
// values of a chunked dataset reach the file only when it is closed (its
// chunk cache is written out then), so a close that fails, on a full disk
// or past the file-size limit, is a write that failed. Closes `dset`.
inline herr_t kop_write_closed(kop_handle& dset, herr_t written) {
    const herr_t closed = dset.reset();
    if (written < 0) return written;
    return closed < 0 ? closed : written;
}

// Products and sums of sizes taken from a file: false on overflow.
inline bool kop_mul(std::size_t a, std::size_t b, std::size_t& out) {
    if (a != 0 && b > std::numeric_limits<std::size_t>::max() / a) return false;
    out = a * b;
    return true;
}
inline bool kop_add(std::size_t a, std::size_t b, std::size_t& out) {
    if (b > std::numeric_limits<std::size_t>::max() - a) return false;
    out = a + b;
    return true;
}
// Number of elements of a shape; false on overflow.
inline bool kop_count(std::span<const hsize_t> dims, std::size_t& out) {
    std::size_t n = 1;
    for (hsize_t d : dims) {
        if (d > std::numeric_limits<std::size_t>::max()) return false;
        if (!kop_mul(n, static_cast<std::size_t>(d), n)) return false;
    }
    out = n;
    return true;
}
// A status narrowed from an HDF5 result that may be 64-bit.
inline int kop_status(int64_t st) {
    if (st >= 0) return st > INT32_MAX ? INT32_MAX : static_cast<int>(st);
    return st < INT32_MIN ? -1 : static_cast<int>(st);
}

}  // namespace qel
