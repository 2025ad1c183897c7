// Model-data files and container groups.
#include "kolf/kolf_files.hpp"

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <string>

#include "kolf/kolf_attributes.hpp"
#include "kolf/kolf_errors.hpp"
#include "kolf/kolf_groups.hpp"
#include "kolf/kolf_handle.hpp"
#include "kolf/kolf_layout.hpp"
#include "kolf/kolf_properties.hpp"
#include "kolf/kolf_record_driver.hpp"
#include "kolf/kolf_settings.hpp"

namespace qel {

namespace {

// Every open and create starts the same way: default file types when none
// are set, an empty error list, HDF5's reports going into the list.
void start_file_operation() {
    if (!kopIsInitialized()) kopSetDefaultFileTypes();
    kopClearErrors();
    (void)kopInstallErrorHandler();  // a failure here only loses messages
}

// File access with the strong close degree: closing the file closes every
// object still open in it.
hid_t strong_close_access() {
    kop_handle fapl(H5Pcreate(H5P_FILE_ACCESS), H5Pclose);
    if (!fapl.ok()) return fapl.release();
    herr_t st = H5Pset_fclose_degree(fapl.get(), H5F_CLOSE_STRONG);
    if (st < 0) return st;
    return fapl.release();
}

// Opens name for writing. HDF5's lock is taken when it can be had, so that a
// reader opening the file while a record is written is refused rather than
// shown half a record. A program that holds the file open for reading holds
// a shared lock on it; the write then goes on without the lock. Only the
// writer ever changes the file and a reader never writes, so the file stays
// whole; the reader sees the new records when it opens the file again.
hid_t open_for_writing(const char* name, hid_t fapl) {
    if (kop_set_record_driver(fapl) < 0) return ko_failed;
    {
        kop_quiet_errors quiet;
        const hid_t f = H5Fopen(name, H5F_ACC_RDWR, fapl);
        if (f >= 0) return f;
    }
    kop_handle unlocked(H5Pcopy(fapl), H5Pclose);
    if (!unlocked.ok() || H5Pset_file_locking(unlocked.get(), false, true) < 0) return ko_failed;
    return H5Fopen(name, H5F_ACC_RDWR, unlocked.get());
}

// Creates name. keepFreedRoom: the file never uses again the room an object
// gives up; no free-space tracking and no aggregation blocks, every new
// object at the end of the file (HDF5's "none" file-space strategy, stored
// in the file).
hid_t create_file(const char* name, hid_t& file, bool overwrite, bool inCore, bool keepFreedRoom) {
    file = H5I_INVALID_HID;
    start_file_operation();
    if (name == nullptr) return ko_failed;
    kop_handle fcpl(H5Pcreate(H5P_FILE_CREATE), H5Pclose);
    if (!fcpl.ok()) return fcpl.release();
    if (keepFreedRoom && H5Pset_file_space_strategy(fcpl.get(), H5F_FSPACE_STRATEGY_NONE, false, 1) < 0)
        return ko_failed;
    kop_handle fapl(strong_close_access(), H5Pclose);
    if (!fapl.ok()) return fapl.release();
    if (inCore) {
        herr_t st = H5Pset_fapl_core(fapl.get(), 10000, false);
        if (st < 0) return st;
    } else if (kop_set_record_driver(fapl.get()) < 0) {
        return ko_failed;
    }
    hid_t f = H5Fcreate(name, overwrite ? H5F_ACC_TRUNC : H5F_ACC_EXCL, fcpl.get(), fapl.get());
    if (f < 0) return f;
    int st = kopWriteStringDataset(f, ko_file_type_name, ko_file_type_value);
    if (st >= 0) st = koWritePropertyFloat(f, ko_file_version_name, 1, &ko_file_version, -1);
    if (st < 0) {
        H5Fclose(f);
        return st;
    }
    file = f;
    return f;
}

}  // namespace

hid_t koCreateFileWithOptions(const char* name, hid_t& file, bool overwrite, bool inCore) {
    return create_file(name, file, overwrite, inCore, false);
}

hid_t koCreateFileKeepingFreedRoom(const char* name, hid_t& file, bool overwrite) {
    return create_file(name, file, overwrite, false, true);
}

void ko_library_start() {
    (void)H5dont_atexit();
}

void ko_library_end() {
    (void)H5close();
}

hid_t koCreateFile(const char* name, hid_t& file, bool overwrite) {
    return koCreateFileWithOptions(name, file, overwrite, false);
}

hid_t koCreateInCoreFile(const char* name, hid_t& file) {
    return koCreateFileWithOptions(name, file, true, true);
}

hid_t koOpenFile(const char* name, hid_t& file, bool readOnly) {
    file = H5I_INVALID_HID;
    start_file_operation();
    if (name == nullptr) return ko_not_hdf5;
    {
        // A missing or unreadable file is answered by the status; its probe
        // leaves nothing in the error list.
        kop_quiet_errors quiet;
        if (H5Fis_hdf5(name) <= 0) return ko_not_hdf5;
    }
    kop_handle fapl(strong_close_access(), H5Pclose);
    if (!fapl.ok()) return ko_not_kolf;
    kop_handle f(readOnly ? H5Fopen(name, H5F_ACC_RDONLY, fapl.get()) : open_for_writing(name, fapl.get()),
                 H5Fclose);
    if (!f.ok()) return ko_not_kolf;
    std::string type;
    if (kopReadStringDataset(f.get(), ko_file_type_name, type) < 0 || type != ko_file_type_value)
        return ko_not_kolf;
    file = f.release();
    return file;
}

std::string koOpenFailure(const char* name) {
    if (name == nullptr) return "The file has no name";
    const kop_quiet_errors quiet;
    std::error_code ec;
    if (!std::filesystem::exists(name, ec)) return "The file does not exist";
    if (H5Fis_hdf5(name) <= 0) return "The file is not an HDF5 file";
    kop_handle f(H5Fopen(name, H5F_ACC_RDONLY, H5P_DEFAULT), H5Fclose);
    if (!f.ok()) return "The file cannot be opened as an HDF5 file";
    if (H5Lexists(f.get(), ko_file_type_name, H5P_DEFAULT) <= 0)
        return std::string("The file has no \"") + ko_file_type_name + "\" (a model-data file holds \"" +
               ko_file_type_value + "\")";
    std::string type;
    if (kopReadStringDataset(f.get(), ko_file_type_name, type) < 0)
        return std::string("The file's \"") + ko_file_type_name + "\" cannot be read as a text";
    if (type != ko_file_type_value)
        return std::string("The file's \"") + ko_file_type_name + "\" is \"" + type + "\", not \"" +
               ko_file_type_value + "\"";
    return "The file cannot be opened as a model-data file";
}

int koCloseFile(hid_t file) {
    return H5Fclose(file);
}

int koGetLibraryVersion(float& version) {
    version = ko_library_version;
    return 1;
}

int koGetFileVersion(hid_t file, float& version) {
    return koReadPropertyFloat(file, ko_file_version_name, 1, &version);
}

hid_t koGetFloatFileType() {
    return kopGetFloatFileType();
}

hid_t koGetDoubleFileType() {
    return kopGetDoubleFileType();
}

void koSetFloatByteOrder(bool bigEndian) {
    kopSetFileByteOrder(bigEndian);
}

int koGetNumErrorMessages(int& count) {
    count = kopGetNumErrors();
    return count;
}

int koGetErrorMessages(int count, char* const* texts) {
    return kopGetErrors(count, texts);
}

namespace {

hid_t create_typed(hid_t parent, const char* path, const char* type, hid_t& group) {
    group = kopCreateGroupPath(parent, path, type);
    return group;
}

}  // namespace

hid_t koCreateGenericGroup(hid_t parent, const char* path, hid_t& group) {
    return create_typed(parent, path, ko_type_generic, group);
}

hid_t koCreateMaterialSimGroup(hid_t parent, const char* path, hid_t& group) {
    return create_typed(parent, path, ko_type_material_sim, group);
}

hid_t koCreateGridGroup(hid_t parent, const char* path, hid_t& group) {
    return create_typed(parent, path, ko_type_grid, group);
}

hid_t koCreateStationGroup(hid_t parent, const char* path, hid_t& group) {
    return create_typed(parent, path, ko_type_station, group);
}

hid_t koOpenGroup(hid_t loc, const char* path, hid_t& group) {
    group = H5Gopen2(loc, path, H5P_DEFAULT);
    return group;
}

int koCloseGroup(hid_t group) {
    return H5Gclose(group);
}

int koGetGroupPathSize(hid_t object, int& length) {
    ssize_t n = H5Iget_name(object, nullptr, 0);
    if (n < 0) {
        length = 0;
        return kop_status(n);
    }
    length = kop_status(n);
    return length;
}

int koGetGroupPath(hid_t object, int length, char* buffer) {
    if (length < 2 || buffer == nullptr) return ko_failed;
    std::string path;
    int st = kopGetObjectPath(object, path);
    if (st < 0) return st;
    const std::size_t n = std::min(path.size(), static_cast<std::size_t>(length) - 1);
    std::memcpy(buffer, path.data(), n);
    buffer[n] = '\0';
    return 0;
}

namespace {

int count_of(hid_t id, const char* type, int& count, int& longest) {
    count = 0;
    longest = 0;
    return kopCountGroupsOfType(id, type, count, longest, false);
}

int list_of(hid_t id, const char* type, int count, int slotSize, char* buffer) {
    return kopListGroupsOfType(id, type, count, slotSize, buffer, false);
}

}  // namespace

int koGetNumMeshGroups(hid_t id, int& count, int& longest) {
    return count_of(id, ko_type_mesh, count, longest);
}
int koGetMeshGroupPaths(hid_t id, int count, int slotSize, char* buffer) {
    return list_of(id, ko_type_mesh, count, slotSize, buffer);
}
int koGetNumGridGroups(hid_t id, int& count, int& longest) {
    return count_of(id, ko_type_grid, count, longest);
}
int koGetGridGroupPaths(hid_t id, int count, int slotSize, char* buffer) {
    return list_of(id, ko_type_grid, count, slotSize, buffer);
}
int koGetNumXsecsGroups(hid_t id, int& count, int& longest) {
    return count_of(id, ko_type_xsecs, count, longest);
}
int koGetXsecsGroupPaths(hid_t id, int count, int slotSize, char* buffer) {
    return list_of(id, ko_type_xsecs, count, slotSize, buffer);
}
int koGetNumGeomPathGroups(hid_t id, int& count, int& longest) {
    return count_of(id, ko_type_geom_paths, count, longest);
}
int koGetGeomPathGroupPaths(hid_t id, int count, int slotSize, char* buffer) {
    return list_of(id, ko_type_geom_paths, count, slotSize, buffer);
}
int koGetNumScalarDatasets(hid_t id, int& count, int& longest) {
    return count_of(id, ko_type_scalar, count, longest);
}
int koGetScalarDatasetPaths(hid_t id, int count, int slotSize, char* buffer) {
    return list_of(id, ko_type_scalar, count, slotSize, buffer);
}
int koGetNumVectorDatasets(hid_t id, int& count, int& longest) {
    return count_of(id, ko_type_vector, count, longest);
}
int koGetVectorDatasetPaths(hid_t id, int count, int slotSize, char* buffer) {
    return list_of(id, ko_type_vector, count, slotSize, buffer);
}
int koGetNumStations(hid_t id, int& count, int& longest) {
    return count_of(id, ko_type_station, count, longest);
}
int koGetStationPaths(hid_t id, int count, int slotSize, char* buffer) {
    return list_of(id, ko_type_station, count, slotSize, buffer);
}
int koGetNumMultiDatasets(hid_t id, int& count, int& longest) {
    return count_of(id, ko_type_multi_datasets, count, longest);
}
int koGetMultiDatasetsPaths(hid_t id, int count, int slotSize, char* buffer) {
    return list_of(id, ko_type_multi_datasets, count, slotSize, buffer);
}

}  // namespace qel
