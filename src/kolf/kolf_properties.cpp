// Property arrays.
#include "kolf/kolf_properties.hpp"

#include <new>

#include "kolf/kolf_attributes.hpp"
#include "kolf/kolf_errors.hpp"
#include "kolf/kolf_groups.hpp"
#include "kolf/kolf_handle.hpp"
#include "kolf/kolf_layout.hpp"
#include "kolf/kolf_settings.hpp"
#include "kolf/kolf_storage.hpp"

namespace qel {

// Stores named arrays as datasets of a property group and reads them back. The numeric writers
// share write_numeric and the numeric readers share read_numeric; they differ only in the types
// they pass. Reading takes two steps: a query gives the element count, and for strings the size,
// then the caller provides a buffer and passes that count to the reader. koAllocReadPropString
// does both for strings. The size queries go through open_property, which gathers the handles, the
// extent and a status.
hid_t koCreatePropertyGroup(hid_t parent, hid_t& group) {
    group = kopCreateGroupPath(parent, ko_member_properties, ko_type_properties);
    return group;
}

// The identifier comes back both as result and in group; it is negative when the group cannot be
// opened, and otherwise the caller has to close it.
hid_t koOpenPropertyGroup(hid_t loc, hid_t& group) {
    group = H5Gopen2(loc, ko_member_properties, H5P_DEFAULT);
    return group;
}

int koWritePropertyString(hid_t group, const char* name, int count, int length, const char* strings) {
    return kopWriteStringArray(group, name, count, length, strings);
}

namespace {

// fileType is what the dataset stores and memType what values points to; HDF5 converts between
// them during the write.
int write_numeric(hid_t group, const char* name, int count, int compression, hid_t fileType, hid_t memType,
                  const void* values) {
    // A negative count would become a huge extent in the cast below. A null pointer is accepted
    // only when there is nothing to write.
    if (count < 0 || (count > 0 && values == nullptr)) return ko_out_of_range;
    KopCreateParams params;
    int st = kop_property_params(static_cast<hsize_t>(count), compression, params);
    if (st < 0) return st;
    hid_t id = H5I_INVALID_HID;
    hid_t created = kopCreateDataset(group, name, params, fileType, id);
    if (created < 0) return kop_status(created);
    kop_handle dset(id, H5Dclose);
    // An empty property still exists as a dataset of extent 0, so it can be found and counted
    // later; only the write is skipped.
    if (count == 0) return 0;
    return kop_write_closed(dset, H5Dwrite(dset.get(), memType, H5S_ALL, H5S_ALL, H5P_DEFAULT, values));
}

// The dataset, its type and its one-dimensional extent.
struct opened_property {
    // The handles live as long as the struct, so a caller can go on using the type. After a
    // failure they may be open in part.
    kop_handle dset, type;
    hsize_t extent = 0;
    // 1 when everything was read, negative at the first failure; the 0 is only the starting value.
    int status = 0;
};

// needRank1 refuses anything but a one-dimensional dataset. Without it higher ranks pass, and
// extent is the first dimension: 10 for a 10 x 3 dataset.
opened_property open_property(hid_t group, const char* name, bool needRank1) {
    opened_property p;
    p.dset = kop_handle(H5Dopen2(group, name, H5P_DEFAULT), H5Dclose);
    if (!p.dset.ok()) {
        p.status = kop_status(p.dset.get());
        return p;
    }
    // The type is opened before the dataspace is examined, because koGetPropStringLength looks at
    // it even when the shape turns out wrong.
    p.type = kop_handle(H5Dget_type(p.dset.get()), H5Tclose);
    if (!p.type.ok()) {
        p.status = kop_status(p.type.get());
        return p;
    }
    kop_handle space(H5Dget_space(p.dset.get()), H5Sclose);
    if (!space.ok() || H5Sis_simple(space.get()) <= 0) {
        p.status = ko_bad_dataspace;
        return p;
    }
    const int rank = H5Sget_simple_extent_ndims(space.get());
    // A scalar dataset has rank 0 and thus no dims[0], so it is refused in both modes; a failed
    // query is negative and ends here as well.
    if (rank < 1 || (needRank1 && rank != 1)) {
        p.status = ko_bad_dataspace;
        return p;
    }
    std::vector<hsize_t> dims(static_cast<std::size_t>(rank));
    if (H5Sget_simple_extent_dims(space.get(), dims.data(), nullptr) < 0) {
        p.status = ko_bad_dataspace;
        return p;
    }
    p.extent = dims[0];
    p.status = 1;
    return p;
}

// HDF5 extents are 64-bit. 2147483647 still fits, while 2147483648 would turn negative as an int
// and is refused with count left alone; the callers have set it to 0 before.
int as_count(hsize_t n, int& count) {
    if (n > static_cast<hsize_t>(INT32_MAX)) return ko_bad_dataspace;
    count = static_cast<int>(n);
    return 1;
}

}  // namespace

int koWritePropertyInt(hid_t group, const char* name, int count, const int* values, int compression) {
    return write_numeric(group, name, count, compression, H5T_NATIVE_INT, H5T_NATIVE_INT, values);
}

int koWritePropertyUInt(hid_t group, const char* name, int count, const unsigned* values, int compression) {
    return write_numeric(group, name, count, compression, H5T_NATIVE_UINT, H5T_NATIVE_UINT, values);
}

int koWritePropertyFloat(hid_t group, const char* name, int count, const float* values, int compression) {
    return write_numeric(group, name, count, compression, H5T_NATIVE_FLOAT, H5T_NATIVE_FLOAT, values);
}

int koWritePropertyDouble(hid_t group, const char* name, int count, const double* values, int compression) {
    // Unlike the other numeric writers, the stored type is asked for rather than fixed, so it need
    // not be the type in memory.
    return write_numeric(group, name, count, compression, kopGetDoubleFileType(), H5T_NATIVE_DOUBLE, values);
}

// The answer is in exists, and the result is 1 either way. Any failure to open counts as absent,
// so a subgroup of that name gives false too.
int koDoesPropertyExist(hid_t group, const char* name, bool& exists) {
    kop_quiet_errors quiet;
    kop_handle dset(H5Dopen2(group, name, H5P_DEFAULT), H5Dclose);
    exists = dset.ok();
    return 1;
}

int koGetPropertyNumber(hid_t group, const char* name, int& count) {
    count = 0;
    opened_property p = open_property(group, name, false);
    if (p.status < 0) return p.status;
    return as_count(p.extent, count);
}

int koGetPropStringLength(hid_t group, const char* name, int& count, int& size) {
    count = 0;
    size = 0;
    opened_property p = open_property(group, name, true);
    if (p.status < 0) {
        // A wrong class is reported before a wrong shape when both apply.
        if (p.type.ok() && H5Tget_class(p.type.get()) != H5T_STRING) return ko_bad_class;
        return p.status;
    }
    if (H5Tget_class(p.type.get()) != H5T_STRING) return ko_bad_class;
    // HDF5 reports a failed size query as 0, which is why 0 is an error here and not an empty
    // string.
    const std::size_t s = H5Tget_size(p.type.get());
    if (s == 0 || s > static_cast<std::size_t>(INT32_MAX)) return ko_bad_class;
    int st = as_count(p.extent, count);
    if (st < 0) return st;
    size = static_cast<int>(s);
    return 1;
}

int koGetPropertyType(hid_t group, const char* name, int& type) {
    // Set first, so type is defined even when the dataset cannot be opened.
    type = ko_prop_other;
    kop_handle dset(H5Dopen2(group, name, H5P_DEFAULT), H5Dclose);
    if (!dset.ok()) return kop_status(dset.get());
    kop_handle t(H5Dget_type(dset.get()), H5Tclose);
    if (!t.ok()) return kop_status(t.get());
    const std::size_t size = H5Tget_size(t.get());
    switch (H5Tget_class(t.get())) {
        case H5T_INTEGER: {
            const H5T_sign_t sign = H5Tget_sign(t.get());
            // Integers are told apart by sign alone; their width plays no part, so a signed 64-bit
            // dataset is reported as ko_prop_int.
            type = sign == H5T_SGN_2 ? ko_prop_int : sign == H5T_SGN_NONE ? ko_prop_uint : ko_prop_other;
            break;
        }
        case H5T_FLOAT:
            // a half-precision value is read as a 32-bit real
            type = (size == 2 || size == 4) ? ko_prop_float : size == 8 ? ko_prop_double : ko_prop_other;
            break;
        case H5T_STRING:
            type = ko_prop_string;
            break;
        default:
            type = ko_prop_other;
    }
    return 1;
}

namespace {

int read_numeric(hid_t group, const char* name, int count, H5T_class_t cls, hid_t memType, void* values) {
    // The count is checked before the cast to an unsigned extent, and a null buffer is allowed
    // only for a count of 0.
    if (count < 0 || (count > 0 && values == nullptr)) return ko_bad_dataset;
    return kopReadDset1D(group, name, static_cast<hsize_t>(count), cls, memType, values);
}

}  // namespace

int koReadPropertyInt(hid_t group, const char* name, int count, int* values) {
    return read_numeric(group, name, count, H5T_INTEGER, H5T_NATIVE_INT, values);
}

int koReadPropertyUInt(hid_t group, const char* name, int count, unsigned* values) {
    // The class is the same as for the signed reader; only the memory type differs.
    return read_numeric(group, name, count, H5T_INTEGER, H5T_NATIVE_UINT, values);
}

int koReadPropertyFloat(hid_t group, const char* name, int count, float* values) {
    return read_numeric(group, name, count, H5T_FLOAT, H5T_NATIVE_FLOAT, values);
}

int koReadPropertyDouble(hid_t group, const char* name, int count, double* values) {
    return read_numeric(group, name, count, H5T_FLOAT, H5T_NATIVE_DOUBLE, values);
}

// count must match the stored extent exactly, while length is an upper limit for the stored string
// size: size 8 passes with length 10 and fails with length 5. The strings land one stored size
// apart, not length apart, so for size 8 they begin at 0, 8 and 16.
int koReadPropertyString(hid_t group, const char* name, int count, int length, char* buffer) {
    kop_handle dset(H5Dopen2(group, name, H5P_DEFAULT), H5Dclose);
    if (!dset.ok()) return kop_status(dset.get());
    kop_handle ftype(H5Dget_type(dset.get()), H5Tclose);
    if (!ftype.ok()) return kop_status(ftype.get());
    // A variable-length string would be delivered as a pointer instead of characters, so only
    // fixed sizes are read.
    if (H5Tget_class(ftype.get()) != H5T_STRING || H5Tis_variable_str(ftype.get()) > 0) return ko_bad_class;
    const std::size_t size = H5Tget_size(ftype.get());
    if (length < 0 || size == 0 || size > static_cast<std::size_t>(length)) return ko_bad_dataset;
    kop_handle space(H5Dget_space(dset.get()), H5Sclose);
    if (!space.ok() || H5Sis_simple(space.get()) <= 0 || H5Sget_simple_extent_ndims(space.get()) != 1)
        return ko_bad_dataset;
    // One variable is enough because the rank was just shown to be 1; HDF5 writes one entry per
    // dimension.
    hsize_t dim = 0;
    if (H5Sget_simple_extent_dims(space.get(), &dim, nullptr) < 0) return ko_bad_dataset;
    if (count < 0 || dim != static_cast<hsize_t>(count)) return ko_bad_dataset;
    // Comes before the buffer test, so an empty property can be read with a null buffer.
    if (count == 0) return 0;
    if (buffer == nullptr) return ko_bad_dataset;
    // H5T_C_S1 is a predefined, locked type of one character, so a copy is needed to give it the
    // stored size.
    kop_handle mtype(H5Tcopy(H5T_C_S1), H5Tclose);
    if (!mtype.ok()) return kop_status(mtype.get());
    if (H5Tset_size(mtype.get(), size) < 0 || H5Tset_strpad(mtype.get(), H5T_STR_NULLTERM) < 0)
        return ko_failed;
    return H5Dread(dset.get(), mtype.get(), H5S_ALL, H5S_ALL, H5P_DEFAULT, buffer);
}

int koAllocReadPropString(hid_t group, const char* name, int& count, int& size, std::vector<char>& buffer) {
    buffer.clear();
    int st = koGetPropStringLength(group, name, count, size);
    if (st < 0) return st;
    // An empty property is a success with an empty buffer.
    if (count <= 0 || size <= 0) return 1;
    std::size_t bytes = 0;
    // One byte more per string than is read: size 8 and count 3 give 27 bytes, of which the read
    // fills 24. The strings still begin 8 bytes apart, and the zeros behind them end the last one
    // even if it uses its full size.
    if (!kop_mul(static_cast<std::size_t>(size) + 1, static_cast<std::size_t>(count), bytes))
        return ko_memory;
    try {
        buffer.assign(bytes, '\0');
    } catch (const std::bad_alloc&) {
        return ko_memory;
    }
    return koReadPropertyString(group, name, count, size, buffer.data());
}

}  // namespace qel
