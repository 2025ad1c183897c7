/*
 * Saves the caller's list of arrays in an HDF5 group with a time attribute, and later copies
 * matching arrays back into the buffers of a similar list. Both directions take element types from
 * one mapping and find each array by name, so names must stay the same between the writing and the
 * reading run. Writing ends the run on failure, while reading skips what does not fit and reports
 * it.
 */
#include "io/hotstart_state.hpp"

#include <hdf5.h>

#include <cmath>

#include "control/file_room.hpp"
#include "control/messages.hpp"
#include "control/temp_names.hpp"
#include "kolf/kolf_errors.hpp"
#include "kolf/kolf_handle.hpp"

namespace qel {

namespace {

hid_t memory_type(state_array::kind k) {
    switch (k) {
        case state_array::kind::i32:
            return H5T_NATIVE_INT;
        case state_array::kind::f64:
            return H5T_NATIVE_DOUBLE;
        case state_array::kind::f32:
            break;
    }
    return H5T_NATIVE_FLOAT;
}

}  // namespace

void write_restart_state(const std::string& file, double time, const state_list& arrays) {
    auto fail = [&file](const std::string& what) {
        diag_error("Could not write the running state into hot start file: " + temp_file_shown(file),
                   "  " + what);
    };
    // the room of every array and of the group's records first: a file cut
    // off by a full disk or the file-size limit would not open
    std::uintmax_t bytes = 16384;
    // Eight bytes is the widest element kind, so float and int arrays are overestimated: 1000
    // floats ask for 8512 bytes though their data takes 4000.
    for (const state_array& a : arrays.items()) bytes += a.count * 8 + 512;
    if (const std::string why = file_room_take(file, bytes); !why.empty()) fail("no room for it: " + why);
    kop_handle f(H5Fopen(file.c_str(), H5F_ACC_RDWR, H5P_DEFAULT), H5Fclose);
    if (!f.ok()) fail("cannot open the file");
    // Creation fails if the group already exists, so a file can take the state only once.
    kop_handle g(H5Gcreate2(f.get(), restart_group, H5P_DEFAULT, H5P_DEFAULT, H5P_DEFAULT), H5Gclose);
    if (!g.ok()) fail("cannot create the group Restart");
    {
        const kop_handle s(H5Screate(H5S_SCALAR), H5Sclose);
        const kop_handle a(H5Acreate2(g.get(), "Time", H5T_NATIVE_DOUBLE, s.get(), H5P_DEFAULT, H5P_DEFAULT),
                           H5Aclose);
        if (!a.ok() || H5Awrite(a.get(), H5T_NATIVE_DOUBLE, &time) < 0) fail("cannot write its time");
    }
    for (const state_array& a : arrays.items()) {
        const hsize_t n = a.count;
        const kop_handle s(H5Screate_simple(1, &n, nullptr), H5Sclose);
        const hid_t type = memory_type(a.type);
        const kop_handle d(
            H5Dcreate2(g.get(), a.name.c_str(), type, s.get(), H5P_DEFAULT, H5P_DEFAULT, H5P_DEFAULT),
            H5Dclose);
        if (!d.ok() || H5Dwrite(d.get(), type, H5S_ALL, H5S_ALL, H5P_DEFAULT, a.data) < 0)
            fail("cannot write the array " + a.name);
    }
    // HDF5 by default keeps a file open while objects in it are open, so the group must go before
    // the close whose result is tested.
    g.reset();
    // (the arrays reach the file as it closes)
    if (H5Fclose(f.release()) < 0) fail("cannot close the file");
}

int read_restart_state(const std::string& file, double time, const state_list& arrays,
                       std::vector<bool>* read, restart_report* report) {
    const kop_quiet_errors quiet;
    restart_report own;
    restart_report& r = report != nullptr ? *report : own;
    r = restart_report{};
    // Sized and cleared ahead of the early returns, so the caller gets one false per array even
    // when nothing is read.
    if (read != nullptr) read->assign(arrays.items().size(), false);
    const kop_handle f(H5Fopen(file.c_str(), H5F_ACC_RDONLY, H5P_DEFAULT), H5Fclose);
    if (!f.ok() || H5Lexists(f.get(), restart_group, H5P_DEFAULT) <= 0) return 0;
    r.group = true;
    const kop_handle g(H5Gopen2(f.get(), restart_group, H5P_DEFAULT), H5Gclose);
    if (!g.ok()) return 0;
    double t = -1.0e30;
    {
        const kop_handle a(H5Aopen(g.get(), "Time", H5P_DEFAULT), H5Aclose);
        if (!a.ok() || H5Aread(a.get(), H5T_NATIVE_DOUBLE, &t) < 0) return 0;
    }
    r.time_read = true;
    r.time = t;
    // The state of another instant than the datasets' is not this state.
    if (!(std::fabs(t - time) <= 1.0e-6)) return 0;
    int nread = 0;
    for (std::size_t k = 0; k < arrays.items().size(); ++k) {
        const state_array& a = arrays.items()[k];
        const auto skip = [&](const std::string& why) { r.skipped.push_back(a.name + ": " + why); };
        if (H5Lexists(g.get(), a.name.c_str(), H5P_DEFAULT) <= 0) {
            r.missing.push_back(a.name + ": not in the file");
            continue;
        }
        const kop_handle d(H5Dopen2(g.get(), a.name.c_str(), H5P_DEFAULT), H5Dclose);
        if (!d.ok()) {
            skip("not an array that can be opened");
            continue;
        }
        const kop_handle s(H5Dget_space(d.get()), H5Sclose);
        const int rank = s.ok() ? H5Sget_simple_extent_ndims(s.get()) : -1;
        // The extent query below fills one value per dimension and n has room for one, so other
        // ranks must leave here; -1 means the dataspace could not be had.
        if (rank != 1) {
            skip("of " + std::to_string(rank) + " dimensions, not a list of values");
            continue;
        }
        hsize_t n = 0;
        H5Sget_simple_extent_dims(s.get(), &n, nullptr);
        // The read transfers the whole dataset, so only an equal count keeps it within the
        // caller's buffer.
        if (n != a.count) {
            skip(std::to_string(n) + " values, the run has " + std::to_string(a.count));
            continue;
        }
        // HDF5 converts stored numbers to the buffer's type, so a dataset of doubles can fill a
        // float array.
        if (H5Dread(d.get(), memory_type(a.type), H5S_ALL, H5S_ALL, H5P_DEFAULT, a.data) < 0) {
            skip("its values cannot be read as numbers");
            continue;
        }
        ++nread;
        if (read != nullptr) (*read)[k] = true;
    }
    return nread;
}

}  // namespace qel
