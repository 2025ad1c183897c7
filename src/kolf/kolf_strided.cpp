// Strided gather and scatter copies.
#include "kolf/kolf_strided.hpp"

#include <cstring>
#include <new>

#include "kolf/kolf_handle.hpp"
#include "kolf/kolf_types.hpp"

namespace qel {

namespace {

// Works in bytes because gapBytes need not be a multiple of the element size. For doubles with
// rowLength 3, gapBytes 4 and first 1, a row is 24 bytes, the stride 28 and the start 8, so row 1
// covers bytes 36 to 59 and source must hold at least 8 values.
template <class T>
int gather(std::span<const T> source, int rows, std::size_t gapBytes, int rowLength, std::size_t first,
           std::vector<T>& out) {
    if (rows < 0 || rowLength < 0) return ko_out_of_range;
    const std::size_t nr = static_cast<std::size_t>(rows), nl = static_cast<std::size_t>(rowLength);
    std::size_t total = 0, row_bytes = 0, stride = 0, begin = 0;
    if (!kop_mul(nr, nl, total) || !kop_mul(nl, sizeof(T), row_bytes) ||
        !kop_add(row_bytes, gapBytes, stride) || !kop_mul(first, sizeof(T), begin))
        return ko_memory;
    try {
        out.assign(total, T{});
    } catch (const std::bad_alloc&) {
        return ko_memory;
    }
    const auto* bytes = reinterpret_cast<const unsigned char*>(source.data());
    for (std::size_t r = 0; r < nr; ++r) {
        // The end of the row is computed with overflow checks before any byte of it is read, so a
        // wrapped offset cannot pass the bounds test below.
        std::size_t off = 0, end = 0;
        if (!kop_mul(r, stride, off) || !kop_add(off, begin, off) || !kop_add(off, row_bytes, end))
            return ko_memory;
        if (end > source.size_bytes()) {
            // Rows before this one are already copied, so out is emptied rather than left partly
            // filled.
            out.clear();
            return ko_out_of_range;
        }
        // memcpy also copes with rows that start at an address not aligned for T, as in the
        // 36-byte case above.
        std::memcpy(out.data() + r * nl, bytes + off, row_bytes);
    }
    return 0;
}

// The inverse of gather, but with the gap counted in elements. Gap elements of destination keep
// their values. With rows 2, rowLength 3, gapElements 1 and first 2 the stride is 4, so the rows
// land at elements 2 to 4 and 6 to 8, and destination needs 9 elements.
template <class T>
int scatter(std::span<const T> source, std::span<T> destination, int rows, std::size_t gapElements,
            int rowLength, std::size_t first) {
    if (rows < 0 || rowLength < 0) return ko_out_of_range;
    const std::size_t nr = static_cast<std::size_t>(rows), nl = static_cast<std::size_t>(rowLength);
    std::size_t total = 0, stride = 0;
    if (!kop_mul(nr, nl, total) || !kop_add(nl, gapElements, stride)) return ko_memory;
    if (total > source.size()) return ko_out_of_range;
    // The last row must fit before anything is copied.
    if (nr > 0) {
        // Row offsets only grow with r, so a last row that fits proves that the earlier ones fit
        // and that the unchecked products in the copy loop cannot overflow.
        std::size_t last = 0, end = 0;
        if (!kop_mul(nr - 1, stride, last) || !kop_add(last, first, last) || !kop_add(last, nl, end))
            return ko_memory;
        if (end > destination.size()) return ko_out_of_range;
    }
    for (std::size_t r = 0; r < nr; ++r)
        std::memcpy(destination.data() + first + r * stride, source.data() + r * nl, nl * sizeof(T));
    return 0;
}

}  // namespace

int kopGatherStridedDouble(std::span<const double> source, int rows, std::size_t gapBytes, int rowLength,
                           std::size_t first, std::vector<double>& out) {
    return gather(source, rows, gapBytes, rowLength, first, out);
}

int kopGatherStridedFloat(std::span<const float> source, int rows, std::size_t gapBytes, int rowLength,
                          std::size_t first, std::vector<float>& out) {
    return gather(source, rows, gapBytes, rowLength, first, out);
}

int kopScatterStridedDouble(std::span<const double> source, std::span<double> destination, int rows,
                            std::size_t gapElements, int rowLength, std::size_t first) {
    return scatter(source, destination, rows, gapElements, rowLength, first);
}

int kopScatterStridedFloat(std::span<const float> source, std::span<float> destination, int rows,
                           std::size_t gapElements, int rowLength, std::size_t first) {
    return scatter(source, destination, rows, gapElements, rowLength, first);
}

}  // namespace qel
