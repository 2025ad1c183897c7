// Fixed-length string datasets.
#include <cstring>
#include <new>

#include "kolf/kolf_attributes.hpp"
#include "kolf/kolf_create_params.hpp"
#include "kolf/kolf_handle.hpp"
#include "kolf/kolf_storage.hpp"

namespace qel {

namespace {

// A zero-terminated C string type of `size` bytes.
hid_t string_type(std::size_t size) {
    // The handle closes the type on the early error returns; release passes it to the caller, who
    // must close it.
    kop_handle t(H5Tcopy(H5T_C_S1), H5Tclose);
    if (!t.ok()) return t.release();
    // The size counts the terminating zero, so callers pass the text length plus one.
    if (H5Tset_size(t.get(), size) < 0) return ko_failed;
    if (H5Tset_strpad(t.get(), H5T_STR_NULLTERM) < 0) return ko_failed;
    return t.release();
}

}  // namespace

// Reads a dataset holding exactly one string, of fixed or variable length. Text is assigned only
// after a successful read, so on failure the caller's old value remains.
int kopReadStringDataset(hid_t loc, const char* name, std::string& text) {
    kop_handle dset(H5Dopen2(loc, name, H5P_DEFAULT), H5Dclose);
    if (!dset.ok()) return kop_status(dset.get());
    kop_handle ftype(H5Dget_type(dset.get()), H5Tclose);
    if (!ftype.ok()) return kop_status(ftype.get());
    const std::size_t size = H5Tget_size(ftype.get());
    // H5Tget_size reports failure as 0, not as a negative status.
    if (size == 0) return ko_bad_class;
    kop_handle space(H5Dget_space(dset.get()), H5Sclose);
    // A scalar dataspace has rank 0 and passes, as does a one-dimensional one; the element count
    // is checked next.
    if (!space.ok() || H5Sis_simple(space.get()) <= 0 || H5Sget_simple_extent_ndims(space.get()) > 1)
        return ko_bad_dataspace;
    if (H5Sget_simple_extent_npoints(space.get()) != 1) return ko_out_of_range;
    // An element of a variable-length type is a reference to its text, so its size says nothing
    // about the text's length and the fixed-size buffer below would not fit it.
    if (H5Tget_class(ftype.get()) == H5T_STRING && H5Tis_variable_str(ftype.get()) > 0) {
        std::vector<std::string> texts;
        const int st = kopReadVarStrings(dset.get(), false, ftype.get(), 1, texts);
        if (st < 0) return st;
        text = texts.front();
        return st;
    }
    kop_handle mtype(string_type(size), H5Tclose);
    if (!mtype.ok()) return kop_status(mtype.get());
    std::vector<char> buf;
    try {
        buf.assign(size + 1, '\0');  // one byte spare keeps the text terminated
    } catch (const std::bad_alloc&) {
        return ko_memory;
    }
    herr_t st = H5Dread(dset.get(), mtype.get(), H5S_ALL, H5S_ALL, H5P_DEFAULT, buf.data());
    if (st < 0) return st;
    // Assigning from the char pointer stops at the first zero, which drops the padding after a
    // short text.
    text.assign(buf.data());
    return st;
}

// Stores the text as a one-element, one-dimensional dataset whose type is just large enough: "abc"
// gives a 4-byte type, and an empty text a 1-byte one. The dataset must not exist yet, since
// H5Dcreate2 fails on a name in use.
int kopWriteStringDataset(hid_t loc, const char* name, const char* text) {
    if (text == nullptr) return ko_failed;
    kop_handle type(string_type(std::strlen(text) + 1), H5Tclose);
    if (!type.ok()) return kop_status(type.get());
    hsize_t one = 1;
    kop_handle space(H5Screate_simple(1, &one, &one), H5Sclose);
    if (!space.ok()) return kop_status(space.get());
    kop_handle dset(H5Dcreate2(loc, name, type.get(), space.get(), H5P_DEFAULT, H5P_DEFAULT, H5P_DEFAULT),
                    H5Dclose);
    if (!dset.ok()) return kop_status(dset.get());
    return kop_write_closed(dset, H5Dwrite(dset.get(), type.get(), H5S_ALL, H5S_ALL, H5P_DEFAULT, text));
}

// Data is one block of count records of length + 1 bytes each, without pointers. With count 3 and
// length 7 that is 24 bytes, and record 2 starts at byte 16. Shorter texts must still fill their
// whole record.
int kopWriteStringArray(hid_t loc, const char* name, int count, int length, const char* data) {
    if (count <= 0 || length < 0 || data == nullptr) return ko_out_of_range;
    kop_handle type(string_type(static_cast<std::size_t>(length) + 1), H5Tclose);
    if (!type.ok()) return kop_status(type.get());
    KopCreateParams params;
    int st = kopInitCreateParams(params, 1, true, 9);
    if (st < 0) return st;
    const hsize_t n = static_cast<hsize_t>(count);
    st = kopSetCreateDim(params, 0, n, n, n);
    if (st < 0) return st;
    hid_t id = H5I_INVALID_HID;
    hid_t created = kopCreateDataset(loc, name, params, type.get(), id);
    if (created < 0) return kop_status(created);
    // kopCreateDataset leaves closing to its caller, so the handle takes the identifier over at
    // once.
    kop_handle dset(id, H5Dclose);
    return kop_write_closed(dset, H5Dwrite(dset.get(), type.get(), H5S_ALL, H5S_ALL, H5P_DEFAULT, data));
}

}  // namespace qel
