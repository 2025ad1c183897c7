// Reading dataset groups: sizes, units, attributes, times, minima, maxima, flags.
#include "kolf/kolf_dataset_read.hpp"

#include <algorithm>
#include <cstring>
#include <new>
#include <string>
#include <vector>

#include "kolf/kolf_attributes.hpp"
#include "kolf/kolf_errors.hpp"
#include "kolf/kolf_groups.hpp"
#include "kolf/kolf_handle.hpp"
#include "kolf/kolf_layout.hpp"
#include "kolf/kolf_properties.hpp"
#include "kolf/kolf_settings.hpp"
#include "kolf/kolf_storage.hpp"
#include "kolf/kolf_timestep.hpp"

namespace qel {

// Answers questions about an HDF5 group holding a scalar or vector dataset: its extents, unit
// texts, attributes, times, minima, maxima and activity flags. Readers that depend on the kind of
// group ask kop_is_dataset_group first, which is also false when the type text cannot be read; the
// attribute, layout and filter queries go without that test. The int size getters take extents
// from stored_dims and narrow them with to_int. A caller normally fetches a count first and passes
// it back as n to size the later reads. Steps and indices arrive 1-based and become 0-based here.
bool kop_is_dataset_group(hid_t group, bool scalar, bool vector) {
    std::string type;
    if (kopGetGroupType(group, type) < 0) return false;
    return (scalar && type == ko_type_scalar) || (vector && type == ko_type_vector);
}

namespace {

// Stored rank and dimensions of a member; false when it is missing or its
// dataspace is not simple.
bool stored_dims(hid_t group, const char* name, int& rank, std::vector<hsize_t>& dims) {
    // Declared before both handles, so it is destroyed after them and covers the opens, the
    // queries and the closing. A member that does not exist is an ordinary answer here, reported
    // as false.
    kop_quiet_errors quiet;
    kop_handle dset(H5Dopen2(group, name, H5P_DEFAULT), H5Dclose);
    if (!dset.ok()) return false;
    kop_handle space(H5Dget_space(dset.get()), H5Sclose);
    if (!space.ok() || H5Sis_simple(space.get()) <= 0) return false;
    std::vector<hsize_t> maxDims;
    return kopGetDataspaceDims(space.get(), rank, dims, maxDims) >= 0;
}

// Refuses an extent above 2147483647 instead of wrapping it. out is then left alone, so a caller's
// n keeps the 0 set at its start.
int to_int(hsize_t v, int& out) {
    if (v > static_cast<hsize_t>(INT32_MAX)) return ko_bad_dataset;
    out = static_cast<int>(v);
    return 1;
}

// Copies one string attribute into the caller's field. The length must pass two limits: maxLength
// counts characters without the terminator, size includes it. A text of 25 characters under a
// limit of 25 therefore needs a field of at least 26. Nothing is written to text on failure.
int read_units(hid_t group, const char* attr, int maxLength, char* text, std::size_t size) {
    if (!kop_is_dataset_group(group, true, true)) return ko_bad_dataset;
    std::vector<std::string> t;
    if (kopReadStringAttribute(group, attr, 1, t) < 0) return ko_bad_dataset;
    const std::size_t len = t[0].size();
    if (len > static_cast<std::size_t>(maxLength) || text == nullptr || len + 1 > size) return ko_bad_dataset;
    std::memcpy(text, t[0].c_str(), len + 1);
    return 1;
}

}  // namespace

int koGetDatasetNumTimes(hid_t group, int& n) {
    n = 0;
    if (!kop_is_dataset_group(group, true, true)) return ko_bad_dataset;
    int rank = 0;
    std::vector<hsize_t> dims;
    if (!stored_dims(group, ko_member_times, rank, dims) || rank != 1) return ko_bad_dataset;
    // The -1 stands for no usable count: the status is ignored, and if the value stays negative
    // the extent of the times decides. With 10 stored steps, a count of 7 gives 7, 12 gives 10 and
    // 0 gives 0.
    int numTimes = -1;
    (void)kotGetNumTimes(group, numTimes);
    // "NumTimes" never counts more steps than are stored.
    if (numTimes >= 0) dims[0] = std::min<hsize_t>(dims[0], static_cast<hsize_t>(numTimes));
    return to_int(dims[0], n);
}

int koGetDatasetNumValues(hid_t group, int& n) {
    n = 0;
    // Kept for later, because the kind of group fixes the expected rank (2 for scalar, 3 for
    // vector) and whether the index table is looked at.
    const bool scalar = kop_is_dataset_group(group, true, false);
    if (!scalar && !kop_is_dataset_group(group, false, true)) return ko_bad_dataset;
    int rank = 0;
    std::vector<hsize_t> dims;
    if (!stored_dims(group, ko_member_values, rank, dims) || rank != (scalar ? 2 : 3)) return ko_bad_dataset;
    int irank = 0;
    std::vector<hsize_t> idims;
    // A vector group, or a scalar one without an index table, has one value per stored column.
    if (!scalar || !stored_dims(group, ko_member_indices, irank, idims)) return to_int(dims[1], n);
    if (irank != 2 || idims[0] == 0) return ko_bad_dataset;
    // Entries of the first row of "Indices" that name a value.
    const hsize_t m = dims[1];
    // At least 1, since a block of 0 would leave s where it is and the loop would not end.
    const hsize_t block = std::max<std::uint64_t>(kopGetReadBlockSize(), 1);
    std::vector<int> idx;
    int st = ko_failed;
    hsize_t count = 0;
    for (hsize_t s = 0; s < m; s += block) {
        const hsize_t len = std::min(block, m - s);
        try {
            idx.resize(static_cast<std::size_t>(len));
        } catch (const std::bad_alloc&) {
            return ko_memory;
        }
        st = kotReadDset2DIntPortion(group, ko_member_indices, 0, 1, s, len, idx.data());
        if (st < 0) return st;
        // Entries of -1 mark unused columns. For a first row of 1 2 -1 3 -1 4 and a block of 4,
        // the first pass adds 3 and the second, only 2 long, adds 1, so n becomes 4.
        count += static_cast<hsize_t>(std::count_if(idx.begin(), idx.end(), [](int e) { return e != -1; }));
    }
    int c = to_int(count, n);
    // A count too large for int takes precedence; otherwise the status of the last block read is
    // passed on.
    return c < 0 ? c : st;
}

int koGetValuesLayout(hid_t group, std::string& type, std::vector<long long>& dims, int& valueType) {
    type.clear();
    dims.clear();
    valueType = ko_prop_other;
    // A group without a readable type is still described, with an empty type; only the values
    // themselves are required.
    if (kopGetGroupType(group, type) < 0) type.clear();
    int rank = 0;
    std::vector<hsize_t> d;
    if (!stored_dims(group, ko_member_values, rank, d)) return ko_bad_dataset;
    for (int k = 0; k < rank; ++k) dims.push_back(static_cast<long long>(d[static_cast<std::size_t>(k)]));
    return koGetPropertyType(group, ko_member_values, valueType);
}

// Walks the filter pipeline in the creation property list and stops at the first filter the
// library does not have. Both outcomes return 1, so the caller must look at the text to tell them
// apart.
int koGetValuesMissingFilter(hid_t group, std::string& filter) {
    filter.clear();
    const kop_quiet_errors quiet;
    const kop_handle d(H5Dopen2(group, ko_member_values, H5P_DEFAULT), H5Dclose);
    if (!d.ok()) return kop_status(d.get());
    const kop_handle plist(H5Dget_create_plist(d.get()), H5Pclose);
    if (!plist.ok()) return kop_status(plist.get());
    const int n = H5Pget_nfilters(plist.get());
    for (int k = 0; k < n; ++k) {
        unsigned flags = 0, config = 0;
        std::size_t nvalues = 0;
        char name[80] = {};
        const H5Z_filter_t id = H5Pget_filter2(plist.get(), static_cast<unsigned>(k), &flags, &nvalues,
                                               nullptr, sizeof name, name, &config);
        if (id < 0 || H5Zfilter_avail(id) > 0) continue;
        // HDF5 may leave a name that fills the buffer without a terminator, so the last byte is
        // set before the name is used as a C string.
        name[sizeof name - 1] = '\0';
        filter = (name[0] != '\0' ? std::string(name) : std::string("unnamed")) + " (filter " +
                 std::to_string(id) + ")";
        return 1;
    }
    return 1;
}

int koGetDatasetNumActive(hid_t group, int& n) {
    n = 0;
    if (!kop_is_dataset_group(group, true, true)) return ko_bad_dataset;
    int rank = 0;
    std::vector<hsize_t> dims;
    // A missing activity member is no error: the result is 1 with n at 0, meaning no flags are
    // stored.
    if (!stored_dims(group, ko_member_active, rank, dims)) return 1;
    if (rank != 2) return ko_bad_dataset;
    return to_int(dims[1], n);
}

int koGetVecDsetNumComps(hid_t group, int& nc) {
    nc = 0;
    if (!kop_is_dataset_group(group, false, true)) return ko_bad_dataset;
    int rank = 0;
    std::vector<hsize_t> dims;
    if (!stored_dims(group, ko_member_values, rank, dims) || rank != 3) return ko_bad_dataset;
    return to_int(dims[2], nc);
}

int koGetDatasetTimeUnits(hid_t group, char* text, std::size_t size) {
    return read_units(group, ko_attr_time_units, ko_time_units_max, text, size);
}

int koGetDatasetUnits(hid_t group, char* text, std::size_t size) {
    return read_units(group, ko_attr_dataset_units, ko_dataset_units_max, text, size);
}

int koReftimeDefined(hid_t group, bool& defined) {
    int st = kopDoesAttributeExist(group, ko_attr_reftime, defined);
    // Folds any non-negative status into 1, so existence is told by defined and not by the return
    // value.
    return st < 0 ? st : 1;
}

int koReadReftime(hid_t group, double& reftime) {
    return kopReadDoubleAttribute(group, ko_attr_reftime, 1, &reftime);
}

int koGroupReftimeDefined(hid_t group, bool& defined) {
    return koReftimeDefined(group, defined);
}

int koReadGroupReftime(hid_t group, double& reftime) {
    return koReadReftime(group, reftime);
}

int koReadDatasetLocation(hid_t group, int& code) {
    return kopReadIntAttribute(group, ko_attr_location, 1, &code);
}

int koReadDatasetLocationIJ(hid_t group, int& i, int& j) {
    // Read in order, stopping at the first failure, so i may already hold a new value when j
    // fails.
    int st = kopReadIntAttribute(group, ko_attr_location_i, 1, &i);
    if (st < 0) return st;
    return kopReadIntAttribute(group, ko_attr_location_j, 1, &j);
}

int koReadDatasetLocationIJK(hid_t group, int& i, int& j, int& k) {
    int st = koReadDatasetLocationIJ(group, i, j);
    if (st < 0) return st;
    return kopReadIntAttribute(group, ko_attr_location_k, 1, &k);
}

hid_t koOpenScalarDataset(hid_t loc) {
    return H5Gopen2(loc, ko_type_scalar, H5P_DEFAULT);
}

hid_t koOpenVectorDataset(hid_t loc) {
    return H5Gopen2(loc, ko_type_vector, H5P_DEFAULT);
}

int koReadDatasetTimes(hid_t group, int n, double* times) {
    if (!kop_is_dataset_group(group, true, true) || n < 0) return ko_bad_dataset;
    return kotReadDset1DDouble(group, ko_member_times, static_cast<hsize_t>(n), times);
}

namespace {

template <class T>
int read_series(hid_t group, const char* name, int n, T* values) {
    if (!kop_is_dataset_group(group, true, true) || n < 0) return ko_bad_dataset;
    // Must be chosen at compile time: in an ordinary if, both calls would be compiled and the
    // pointer type would not fit one of them.
    if constexpr (sizeof(T) == sizeof(float))
        return kotReadDset1DFloat(group, name, static_cast<hsize_t>(n), values);
    else
        return kotReadDset1DDouble(group, name, static_cast<hsize_t>(n), values);
}

}  // namespace

int koReadDatasetMinsFloat(hid_t group, int n, float* values) {
    return read_series(group, ko_member_mins, n, values);
}
int koReadDatasetMaxsFloat(hid_t group, int n, float* values) {
    return read_series(group, ko_member_maxs, n, values);
}
int koReadDatasetMinsDouble(hid_t group, int n, double* values) {
    return read_series(group, ko_member_mins, n, values);
}
int koReadDatasetMaxsDouble(hid_t group, int n, double* values) {
    return read_series(group, ko_member_maxs, n, values);
}

int koReadActivityTimestep(hid_t group, int step, int n, unsigned char* flags) {
    if (!kop_is_dataset_group(group, true, true)) return ko_bad_dataset;
    // Checked before the subtraction, because step 0 would turn into a huge unsigned row.
    if (step < 1 || n < 1) return ko_out_of_range;
    return kotReadDset2DCharPortion(group, ko_member_active, static_cast<hsize_t>(step - 1), 1, 0,
                                    static_cast<hsize_t>(n), flags);
}

int koReadActiveValsAtIndex(hid_t group, int index, int firstStep, int nSteps, unsigned char* flags) {
    if (!kop_is_dataset_group(group, true, true)) return ko_bad_dataset;
    if (index < 1 || firstStep < 1 || nSteps < 1) return ko_out_of_range;
    // Selects a single column over nSteps rows: index 4 from step 2 over 3 steps reads rows 1 to 3
    // of column 3.
    return kotReadDset2DCharPortion(group, ko_member_active, static_cast<hsize_t>(firstStep - 1),
                                    static_cast<hsize_t>(nSteps), static_cast<hsize_t>(index - 1), 1, flags);
}

std::uint64_t koGetMaxReadBlockSize() {
    return kopGetReadBlockSize();
}

void koSetMaxReadBlockSize(std::uint64_t count) {
    // The block loops raise the value they read back to at least 1, so a count of 0 cannot stall
    // them.
    kopSetReadBlockSize(count);
}

}  // namespace qel
