// Open-object tracking of a file.
#include "kolf/kolf_open_objects.hpp"

#include <new>

#include "kolf/kolf_errors.hpp"
#include "kolf/kolf_handle.hpp"

namespace qel {

// Counts, lists and closes the HDF5 identifiers still open in one file. The count comes first, and
// the listing then takes it as an expectation: it counts again and gives up when the number
// differs, so the records describe one state of the file. Closing runs the count, then the
// listing, then the close call that fits the kind in each record, and empties the error list last.
// A count beyond the int range is refused rather than cut.
int koGetNumOpenIdentifiers(hid_t file, int& count) {
    ssize_t n = H5Fget_obj_count(file, H5F_OBJ_ALL);
    if (n < 0) {
        count = 0;
        return kop_status(n);
    }
    if (n > INT32_MAX) return ko_open_count_changed;
    count = static_cast<int>(n);
    return count;
}

// The expected count sizes both arrays, so it is checked twice: against a fresh count before the
// allocation, and against the number of identifiers HDF5 hands back.
int koGetOpenIdentifiersInfo(hid_t file, int count, std::vector<KoOpenObjectInfo>& records) {
    int now = 0;
    if (koGetNumOpenIdentifiers(file, now) < 0 || now != count) return ko_open_count_changed;
    if (count <= 0) {
        records.clear();
        return 1;
    }
    std::vector<hid_t> ids;
    try {
        ids.resize(static_cast<std::size_t>(count));
        records.assign(static_cast<std::size_t>(count), KoOpenObjectInfo{});
    } catch (const std::bad_alloc&) {
        return ko_memory;
    }
    ssize_t got = H5Fget_obj_ids(file, H5F_OBJ_ALL, static_cast<std::size_t>(count), ids.data());
    if (got < 0) return kop_status(got);
    if (got != count) return ko_open_count_changed;
    for (int i = 0; i < count; ++i) {
        KoOpenObjectInfo& r = records[i];
        r.id = ids[i];
        // HDF5 returns the full length of the name even when the buffer is shorter, so a path of
        // 600 characters passes this test and is stored as its first 511. Only a negative length
        // is a failure.
        ssize_t len = H5Iget_name(ids[i], r.name, sizeof r.name);
        if (len < 0) return kop_status(len);
        r.kind = static_cast<int>(H5Iget_type(ids[i]));
        if (r.kind == static_cast<int>(H5I_BADID)) return ko_open_kind_unknown;
    }
    return 1;
}

int kopCloseAllObjects(hid_t file) {
    int count = 0;
    if (koGetNumOpenIdentifiers(file, count) < 0) return ko_open_count_changed;
    if (count > 0) {
        std::vector<KoOpenObjectInfo> records;
        int st = koGetOpenIdentifiersInfo(file, count, records);
        if (st < 0) return st;
        // Closing the file first may already close the rest (strong close
        // degree): those closes then fail quietly.
        kop_quiet_errors quiet;
        for (const KoOpenObjectInfo& r : records) {
            switch (static_cast<H5I_type_t>(r.kind)) {
                case H5I_FILE:
                    H5Fclose(r.id);
                    break;
                case H5I_GROUP:
                    H5Gclose(r.id);
                    break;
                case H5I_DATATYPE:
                    H5Tclose(r.id);
                    break;
                case H5I_DATASPACE:
                    H5Sclose(r.id);
                    break;
                case H5I_DATASET:
                    H5Dclose(r.id);
                    break;
                case H5I_ATTR:
                    H5Aclose(r.id);
                    break;
                default:
                    break;
            }
        }
    }
    // This runs for a file with nothing open as well, so success leaves an empty error list either
    // way.
    kopClearErrors();
    return 1;
}

}  // namespace qel
