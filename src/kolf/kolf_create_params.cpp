// The dataset-creation descriptor.
#include "kolf/kolf_create_params.hpp"

#include "kolf/kolf_errors.hpp"
#include "kolf/kolf_handle.hpp"
#include "kolf/kolf_types.hpp"

namespace qel {

namespace {

bool valid_rank(int rank) {
    // Rank 0 is allowed and stands for a scalar dataset.
    return rank >= 0 && rank <= H5S_MAX_RANK;
}

void reset_dims(std::vector<hsize_t>& v, int rank) {
    // H5S_UNLIMITED marks a size not yet set. HDF5 refuses it as a current size, so a dimension
    // that kopSetCreateDim never filled makes the dataspace creation fail.
    v.assign(static_cast<std::size_t>(rank), H5S_UNLIMITED);
}

bool szip_encoder_present() {
    if (H5Zfilter_avail(H5Z_FILTER_SZIP) <= 0) return false;
    unsigned config = 0;
    if (H5Zget_filter_info(H5Z_FILTER_SZIP, &config) < 0) return false;
    // The filter can be present for decoding only, so its availability alone does not show that
    // data can be written with it.
    return (config & H5Z_FILTER_CONFIG_ENCODE_ENABLED) != 0;
}

}  // namespace

int kopInitCreateParams(KopCreateParams& params, int rank, bool chunked, int deflateLevel) {
    if (!valid_rank(rank)) return ko_out_of_range;
    // Everything from an earlier use is dropped here, but only after the rank check, so a bad rank
    // leaves params unchanged.
    params = KopCreateParams{};
    params.rank = rank;
    params.chunked = chunked;
    reset_dims(params.dims, rank);
    reset_dims(params.maxDims, rank);
    if (chunked) reset_dims(params.chunkDims, rank);
    params.deflateLevel = deflateLevel;
    params.filterFlags = 0;
    return 1;
}

int kopReinitCreateParams(KopCreateParams& params, int rank, bool chunked, int deflateLevel) {
    if (!valid_rank(rank)) return ko_out_of_range;
    // With the same rank, the sizes and maximum sizes already set are kept; if only chunked
    // changes, only the chunk sizes are rebuilt. The fill value is dropped in either case, while
    // the filter flags stay, unlike in kopInitCreateParams.
    if (rank != params.rank) {
        params.rank = rank;
        reset_dims(params.dims, rank);
        reset_dims(params.maxDims, rank);
        params.chunked = chunked;
        if (chunked)
            reset_dims(params.chunkDims, rank);
        else
            params.chunkDims.clear();
    } else if (chunked != params.chunked) {
        params.chunked = chunked;
        if (chunked)
            reset_dims(params.chunkDims, rank);
        else
            params.chunkDims.clear();
    }
    params.fillSet = false;
    params.fillType = 0;
    params.fillValue = nullptr;
    params.deflateLevel = deflateLevel;
    return 1;
}

void kopFreeCreateParams(KopCreateParams& params) {
    // The rank is left as it was. For a rank above 0 it no longer matches the empty vectors, so
    // kopSetCreateDim and kopCreateSpaceFromParams refuse the descriptor until it is initialised
    // again.
    params.dims = {};
    params.maxDims = {};
    params.chunkDims = {};
}

int kopSetCreateDim(KopCreateParams& params, int index, hsize_t size, hsize_t maxSize, hsize_t chunkSize) {
    if (index < 0 || index >= params.rank || static_cast<std::size_t>(index) >= params.dims.size())
        return ko_out_of_range;
    params.dims[index] = size;
    params.maxDims[index] = maxSize;
    // Without chunking chunkDims is empty and chunkSize is ignored.
    if (static_cast<std::size_t>(index) < params.chunkDims.size()) params.chunkDims[index] = chunkSize;
    return 1;
}

int kopSetCreateFillValue(KopCreateParams& params, hid_t type, const void* value) {
    params.fillSet = true;
    params.fillType = type;
    // Only the pointer and the type id are kept. Both must stay valid until
    // kopCreatePlistFromParams has used them.
    params.fillValue = value;
    return 1;
}

int kopSetCreateSzip(KopCreateParams& params, bool on) {
    params.filterFlags =
        on ? (params.filterFlags | kop_filter_szip) : (params.filterFlags & ~kop_filter_szip);
    return 1;
}

int kopSetCreateShuffle(KopCreateParams& params, bool on) {
    params.filterFlags =
        on ? (params.filterFlags | kop_filter_shuffle) : (params.filterFlags & ~kop_filter_shuffle);
    return 1;
}

hid_t kopCreateSpaceFromParams(const KopCreateParams& params) {
    if (!valid_rank(params.rank) || params.dims.size() != static_cast<std::size_t>(params.rank) ||
        params.maxDims.size() != params.dims.size())
        return ko_out_of_range;
    if (params.rank == 0) return H5Screate(H5S_SCALAR);
    return H5Screate_simple(params.rank, params.dims.data(), params.maxDims.data());
}

hid_t kopCreatePlistFromParams(const KopCreateParams& params) {
    kop_handle plist(H5Pcreate(H5P_DATASET_CREATE), H5Pclose);
    if (plist.get() <= 0) return plist.release();
    if (params.chunked) {
        // An early return here lets the handle close the property list.
        if (params.chunkDims.size() != static_cast<std::size_t>(params.rank)) return ko_out_of_range;
        herr_t st = H5Pset_chunk(plist.get(), params.rank, params.chunkDims.data());
        if (st < 0) return st;
    }
    const bool szip = (params.filterFlags & kop_filter_szip) != 0;
    const bool shuffle = (params.filterFlags & kop_filter_shuffle) != 0;
    // Failures of the filter steps are not fatal to the creation: the dataset
    // is then written without that filter and the failure is in the error list.
    if (shuffle && (params.deflateLevel != -1 || szip)) H5Pset_shuffle(plist.get());
    // A level of -1 means no deflate. HDF5 runs filters in the order they are added, so shuffle
    // has to come before the compressor it helps; with neither deflate nor szip requested it is
    // left out, as it only reorders bytes.
    if (params.deflateLevel != -1) H5Pset_deflate(plist.get(), static_cast<unsigned>(params.deflateLevel));
    if (params.fillSet) H5Pset_fill_value(plist.get(), params.fillType, params.fillValue);
    if (szip) {
        if (szip_encoder_present())
            H5Pset_szip(plist.get(), kop_szip_options, kop_szip_pixels);
        else
            kopAddError("The szip filter is not available; the dataset is written without it.");
    }
    // The list passes to the caller, who must close it.
    return plist.release();
}

}  // namespace qel
