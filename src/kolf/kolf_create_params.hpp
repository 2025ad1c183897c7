#pragma once
// The dataset-creation descriptor: shape, maximum shape, chunking, filters
// and fill value of a dataset to be created, turned into an HDF5 dataspace
// and dataset-creation property list.
#include <hdf5.h>

#include <vector>

namespace qel {

inline constexpr int kop_filter_szip = 1;         // bit 0 of the filter flags
inline constexpr int kop_filter_shuffle = 2;      // bit 1 of the filter flags
inline constexpr unsigned kop_szip_options = 33;  // nearest-neighbour coding, K13 allowed
inline constexpr unsigned kop_szip_pixels = 16;   // pixels per block

struct KopCreateParams {
    int rank = 0;
    std::vector<hsize_t> dims;     // initial size of each dimension
    std::vector<hsize_t> maxDims;  // maximum size; H5S_UNLIMITED = unlimited
    bool chunked = false;
    std::vector<hsize_t> chunkDims;  // present only when chunked
    int deflateLevel = -1;           // -1: no deflate filter
    int filterFlags = 0;             // kop_filter_szip | kop_filter_shuffle
    bool fillSet = false;
    hid_t fillType = 0;               // memory type of the fill value
    const void* fillValue = nullptr;  // owned by the caller until creation
};

// Sets up a descriptor of the given rank (0 to H5S_MAX_RANK, else -4301);
// every dimension entry starts as H5S_UNLIMITED, which is valid only as a
// maximum: each dimension must be set with kopSetCreateDim. Returns 1.
[[nodiscard]] int kopInitCreateParams(KopCreateParams& params, int rank, bool chunked, int deflateLevel);
// Reuses a descriptor: a new rank resets every dimension entry, a new
// chunking flag resets the chunk sizes; the fill value is cleared and the
// deflate level replaced; the filter flags stay. Returns 1 or -4301.
[[nodiscard]] int kopReinitCreateParams(KopCreateParams& params, int rank, bool chunked, int deflateLevel);
void kopFreeCreateParams(KopCreateParams& params);
// Dimension index (0-based): -4301 when not below the rank, else 1.
[[nodiscard]] int kopSetCreateDim(KopCreateParams& params, int index, hsize_t size, hsize_t maxSize,
                                  hsize_t chunkSize);
int kopSetCreateFillValue(KopCreateParams& params, hid_t type, const void* value);
int kopSetCreateSzip(KopCreateParams& params, bool on);
int kopSetCreateShuffle(KopCreateParams& params, bool on);
// The dataspace of the descriptor (the caller closes it), or a negative status.
[[nodiscard]] hid_t kopCreateSpaceFromParams(const KopCreateParams& params);
// The dataset-creation property list: chunking, then shuffle (only together
// with deflate or szip), deflate, the fill value and szip (only when the
// szip coder is present). The caller closes it; a negative status on failure.
[[nodiscard]] hid_t kopCreatePlistFromParams(const KopCreateParams& params);

}  // namespace qel
