// Storage rules of property arrays and of the time-step datasets.
#include "kolf/kolf_layout.hpp"

#include <algorithm>

#include "kolf/kolf_types.hpp"

namespace qel {

int kop_property_params(hsize_t n, int level, KopCreateParams& params) {
    // Level 0 stays chunked below 50 values: with n = 49, level 0 is chunked while level 5 is
    // contiguous and unfiltered.
    const bool chunked = level >= 0 && !(level > 0 && n < 50);
    int st = kopInitCreateParams(params, 1, chunked, chunked ? level : -1);
    if (st < 0) return st;
    hsize_t chunk = 0;
    if (chunked) {
        // n = 5000 gives chunks of 50; n = 4 is raised to 10, then cut back to 4, since a chunk
        // may not exceed a fixed extent.
        const hsize_t b = std::clamp<hsize_t>(n / 100, 10, 1000);
        chunk = std::max<hsize_t>(std::min(b, n), 1);  // an empty array still needs a chunk of 1
    }
    return kopSetCreateDim(params, 0, n, n, chunk);
}

int kop_series_params(int level, KopCreateParams& params) {
    int st = kopInitCreateParams(params, 1, true, level);
    if (st < 0) return st;
    return kopSetCreateDim(params, 0, 1, H5S_UNLIMITED, ko_series_chunk);
}

int kop_values_params(hsize_t n, int nc, bool extendible, int level, KopCreateParams& params) {
    if (n == 0 || nc < 0) return ko_no_values;
    const int rank = nc > 0 ? 3 : 2;
    int st = kopInitCreateParams(params, rank, true, level);
    if (st < 0) return st;
    // One step per chunk, so steps never share a chunk.
    st = kopSetCreateDim(params, 0, 1, H5S_UNLIMITED, 1);
    if (st < 0) return st;
    // For vectors extendible has no effect: only the time dimension can grow.
    if (nc > 0) {
        st = kopSetCreateDim(params, 1, n, n, n);
        if (st < 0) return st;
        const hsize_t c = static_cast<hsize_t>(nc);
        return kopSetCreateDim(params, 2, c, c, c);
    }
    // With n = 120 a step spans three chunks of 50 columns.
    if (extendible) return kopSetCreateDim(params, 1, n, H5S_UNLIMITED, std::min(n, ko_extend_chunk_cols));
    return kopSetCreateDim(params, 1, n, n, n);
}

}  // namespace qel
