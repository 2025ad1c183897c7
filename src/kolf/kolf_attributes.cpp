// String, integer and real attributes.
#include "kolf/kolf_attributes.hpp"

#include <cstring>
#include <new>

#include "kolf/kolf_errors.hpp"
#include "kolf/kolf_handle.hpp"
#include "kolf/kolf_settings.hpp"

namespace qel {

// The return value tells only whether the probe worked: an absent attribute also gives 1, so
// callers must look at exists as well.
int kopDoesAttributeExist(hid_t loc, const char* name, bool& exists) {
    exists = false;
    kop_quiet_errors quiet;
    htri_t st = H5Aexists(loc, name);
    if (st < 0) return st;
    exists = st > 0;
    return 1;
}

int kopReadStringAttribute(hid_t loc, const char* name, int count, std::vector<std::string>& texts) {
    kop_handle attr;
    {
        kop_quiet_errors quiet;
        // Error reporting is quieted for the open alone; the block ends before the later calls,
        // whose failures are reported as usual.
        attr = kop_handle(H5Aopen(loc, name, H5P_DEFAULT), H5Aclose);
    }
    if (!attr.ok()) return kop_status(attr.get());
    kop_handle ftype(H5Aget_type(attr.get()), H5Tclose);
    if (!ftype.ok()) return kop_status(ftype.get());
    if (H5Tget_class(ftype.get()) != H5T_STRING) return ko_bad_class;
    const bool variable = H5Tis_variable_str(ftype.get()) > 0;
    std::size_t slot = 0;
    // The slot in memory is one byte wider than the stored string, so text that fills its stored
    // size with no terminator still arrives whole. A stored size of 8 gives slots of 9 bytes.
    if (!kop_add(H5Tget_size(ftype.get()), 1, slot)) return ko_memory;

    kop_handle space(H5Aget_space(attr.get()), H5Sclose);
    if (!space.ok() || H5Sis_simple(space.get()) <= 0) return ko_bad_dataspace;
    const int rank = H5Sget_simple_extent_ndims(space.get());
    if (rank < 0) return ko_bad_dataspace;
    if (rank == 0) {
        if (count != 1) return ko_out_of_range;
    } else if (rank == 1) {
        hsize_t dim = 0;
        if (H5Sget_simple_extent_dims(space.get(), &dim, nullptr) < 0) return ko_bad_dataspace;
        // A negative count is refused before the cast, which would otherwise turn it into a huge
        // unsigned number.
        if (count < 0 || dim != static_cast<hsize_t>(count)) return ko_out_of_range;
    } else {
        return ko_out_of_range;
    }
    // A variable-length read delivers pointers, not characters, so it cannot use the fixed slots
    // below. The count has already been matched to the extent, which kopReadVarStrings relies on.
    if (variable) return kopReadVarStrings(attr.get(), true, ftype.get(), count, texts);

    kop_handle mtype(H5Tcopy(H5T_C_S1), H5Tclose);
    if (!mtype.ok()) return kop_status(mtype.get());
    if (H5Tset_size(mtype.get(), slot) < 0 || H5Tset_strpad(mtype.get(), H5T_STR_NULLTERM) < 0)
        return ko_failed;
    std::size_t total = 0;
    if (!kop_mul(slot, static_cast<std::size_t>(count), total)) return ko_memory;
    std::vector<char> buf;
    try {
        buf.assign(total, '\0');
    } catch (const std::bad_alloc&) {
        return ko_memory;
    }
    herr_t st = H5Aread(attr.get(), mtype.get(), buf.data());
    if (st < 0) return st;
    try {
        // The caller's texts are replaced only once the read has succeeded; the earlier failures
        // on this path leave them as they were.
        texts.assign(static_cast<std::size_t>(count), std::string());
        for (int i = 0; i < count; ++i) {
            const char* s = buf.data() + static_cast<std::size_t>(i) * slot;
            // strnlen stops at the slot's end even if there is no zero byte in it. String i starts
            // at byte i * slot, so with 9-byte slots the third one starts at 18.
            texts[i].assign(s, strnlen(s, slot));
        }
    } catch (const std::bad_alloc&) {
        return ko_memory;
    }
    return st;
}

int kopReadVarStrings(hid_t obj, bool attr, hid_t ftype, int count, std::vector<std::string>& texts) {
    if (count < 0) return ko_out_of_range;
    kop_handle mtype(H5Tcopy(H5T_C_S1), H5Tclose);
    if (!mtype.ok()) return kop_status(mtype.get());
    // The memory type takes over the character set of the file type, so the strings are read in
    // the set they were stored in.
    if (H5Tset_size(mtype.get(), H5T_VARIABLE) < 0 || H5Tset_cset(mtype.get(), H5Tget_cset(ftype)) < 0)
        return ko_failed;
    // The read fills one pointer per stored element, so count must equal the number of elements;
    // this function does not compare the two itself.
    std::vector<char*> ptrs(static_cast<std::size_t>(count), nullptr);
    const herr_t st = attr ? H5Aread(obj, mtype.get(), ptrs.data())
                           : H5Dread(obj, mtype.get(), H5S_ALL, H5S_ALL, H5P_DEFAULT, ptrs.data());
    if (st < 0) return st;
    // From here on the library's strings must be released on every path. Running out of memory
    // while copying therefore only changes the result and does not return early.
    int out = st;
    try {
        texts.assign(ptrs.size(), std::string());
        // A null pointer stands for a string without data and leaves the entry empty.
        for (std::size_t i = 0; i < ptrs.size(); ++i)
            if (ptrs[i] != nullptr) texts[i].assign(ptrs[i]);
    } catch (const std::bad_alloc&) {
        out = ko_memory;
    }
    // HDF5 allocated these strings, so they go back through its own release function.
    for (char* p : ptrs)
        if (p != nullptr) H5free_memory(p);
    return out;
}

namespace {

// The numeric attribute read: class, one-dimensional shape and count tested
// before anything is read into the caller's buffer.
int read_numeric(hid_t loc, const char* name, int count, H5T_class_t cls, hid_t memType, void* values) {
    kop_handle attr(H5Aopen(loc, name, H5P_DEFAULT), H5Aclose);
    if (!attr.ok()) return kop_status(attr.get());
    kop_handle type(H5Aget_type(attr.get()), H5Tclose);
    if (!type.ok()) return kop_status(type.get());
    if (H5Tget_class(type.get()) != cls) return ko_bad_class;
    kop_handle space(H5Aget_space(attr.get()), H5Sclose);
    // A scalar attribute is refused here even for a count of 1, unlike in kopReadStringAttribute.
    if (!space.ok() || H5Sis_simple(space.get()) <= 0 || H5Sget_simple_extent_ndims(space.get()) != 1)
        return ko_bad_dataspace;
    hsize_t dim = 0;
    if (H5Sget_simple_extent_dims(space.get(), &dim, nullptr) < 0) return ko_bad_dataspace;
    if (count < 0 || dim != static_cast<hsize_t>(count)) return ko_out_of_range;
    // The class has been matched but the width may differ; HDF5 converts the stored values to
    // memType.
    return H5Aread(attr.get(), memType, values);
}

// A new attribute of count values of fileType, written from memType.
int create_numeric(hid_t loc, const char* name, int count, hid_t fileType, hid_t memType,
                   const void* values) {
    if (count <= 0) return ko_out_of_range;
    const hsize_t n = static_cast<hsize_t>(count);
    // Maximum and current size are the same, so the attribute has a fixed length.
    kop_handle space(H5Screate_simple(1, &n, &n), H5Sclose);
    if (!space.ok()) return kop_status(space.get());
    kop_handle attr(H5Acreate2(loc, name, fileType, space.get(), H5P_DEFAULT, H5P_DEFAULT), H5Aclose);
    if (!attr.ok()) return kop_status(attr.get());
    return H5Awrite(attr.get(), memType, values);
}

}  // namespace

int kopReadIntAttribute(hid_t loc, const char* name, int count, int* values) {
    return read_numeric(loc, name, count, H5T_INTEGER, H5T_NATIVE_INT, values);
}

int kopReadFloatAttribute(hid_t loc, const char* name, int count, float* values) {
    bool exists = false;
    // The quiet probe comes first because read_numeric opens the attribute with error reporting
    // on.
    int st = kopDoesAttributeExist(loc, name, exists);
    if (st < 0) return st;
    if (!exists) return ko_failed;
    return read_numeric(loc, name, count, H5T_FLOAT, H5T_NATIVE_FLOAT, values);
}

int kopReadDoubleAttribute(hid_t loc, const char* name, int count, double* values) {
    return read_numeric(loc, name, count, H5T_FLOAT, H5T_NATIVE_DOUBLE, values);
}

int kopWriteStringAttribute(hid_t loc, const char* name, const char* text) {
    if (text == nullptr) return ko_failed;
    kop_handle type(H5Tcopy(H5T_C_S1), H5Tclose);
    if (!type.ok()) return kop_status(type.get());
    // The terminating zero is counted, so an empty text gets size 1; HDF5 does not accept a string
    // type of size 0.
    herr_t st = H5Tset_size(type.get(), std::strlen(text) + 1);
    if (st < 0) return st;
    st = H5Tset_strpad(type.get(), H5T_STR_NULLTERM);
    if (st < 0) return st;
    hsize_t one = 1;
    kop_handle space(H5Screate_simple(1, &one, &one), H5Sclose);
    if (!space.ok()) return kop_status(space.get());
    // Creation fails if the name is already taken, so a second write does not replace the first
    // text.
    kop_handle attr(H5Acreate2(loc, name, type.get(), space.get(), H5P_DEFAULT, H5P_DEFAULT), H5Aclose);
    if (!attr.ok()) return kop_status(attr.get());
    return H5Awrite(attr.get(), type.get(), text);
}

int kopWriteIntAttribute(hid_t loc, const char* name, int count, const int* values) {
    if (count <= 0) return ko_out_of_range;
    bool exists = false;
    int st = kopDoesAttributeExist(loc, name, exists);
    if (st < 0) return st;
    if (!exists) return create_numeric(loc, name, count, H5T_NATIVE_INT, H5T_NATIVE_INT, values);
    kop_handle attr(H5Aopen(loc, name, H5P_DEFAULT), H5Aclose);
    if (!attr.ok()) return kop_status(attr.get());
    // A write covers the whole attribute: it must hold exactly count values,
    // or the write would read past the caller's array.
    kop_handle space(H5Aget_space(attr.get()), H5Sclose);
    if (!space.ok()) return kop_status(space.get());
    // The total number of elements is compared, not the shape, so a scalar attribute can be
    // rewritten with a count of 1.
    if (H5Sget_simple_extent_npoints(space.get()) != static_cast<hssize_t>(count)) return ko_out_of_range;
    // The existing attribute keeps its stored type, and the values are converted to it.
    return H5Awrite(attr.get(), H5T_NATIVE_INT, values);
}

int kopWriteFloatAttribute(hid_t loc, const char* name, int count, const float* values) {
    // The stored type comes from the library's setting, while the values are handed over as native
    // floats; HDF5 converts if the two differ.
    return create_numeric(loc, name, count, kopGetFloatFileType(), H5T_NATIVE_FLOAT, values);
}

int kopWriteDoubleAttribute(hid_t loc, const char* name, int count, const double* values) {
    return create_numeric(loc, name, count, kopGetDoubleFileType(), H5T_NATIVE_DOUBLE, values);
}

}  // namespace qel
