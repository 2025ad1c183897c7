#pragma once
// Model-data files and container groups: creating a file with its root
// objects, opening it with the file-type check, closing it, versions and
// byte order, the collected error messages, container groups of each type,
// opening and closing groups, their path names, and counting and listing
// the groups of one type below a file or group.
//
// Identifiers are HDF5's 64-bit hid_t; every operation returns a 32-bit
// status (negative on failure) or, when it opens or creates, the identifier.
#include <hdf5.h>

#include <string>

#include "kolf/kolf_types.hpp"

namespace qel {

inline constexpr float ko_library_version = 2.0f;

// ---- the library ----
// The program cleans HDF5 up itself: ko_library_start, before any other
// call, keeps HDF5 from closing what is still open when the program exits
// (after a close that failed for want of room, HDF5's own clean-up at exit
// crashes on the file it could not close); ko_library_end closes the
// library at the end of a run that succeeded. Every file is closed by its
// writer before either.
void ko_library_start();
void ko_library_end();

// ---- files ----
// Creates name with "File Type" = "Kolf" and "File Version" = 2.0. overwrite
// replaces an existing file; without it an existing file makes the call fail
// and stays untouched. inCore keeps the file in memory only. Empties the
// error list and installs the error collector first.
[[nodiscard]] hid_t koCreateFileWithOptions(const char* name, hid_t& file, bool overwrite, bool inCore);
[[nodiscard]] hid_t koCreateFile(const char* name, hid_t& file, bool overwrite);
// koCreateFile for a file whose datasets are compressed: the file never uses
// again the room an object gives up (a compressed chunk rewritten at another
// size moves; its old room stays unused), so that what a later write lays
// down never lands where the file on disk still points (see
// kolf_record_driver.hpp). Readable by HDF5 1.10 and later.
[[nodiscard]] hid_t koCreateFileKeepingFreedRoom(const char* name, hid_t& file, bool overwrite);
[[nodiscard]] hid_t koCreateInCoreFile(const char* name, hid_t& file);
// Opens an existing model-data file: -4001 when name is not a readable HDF5
// file (a missing file among them), -4002 when it cannot be opened in the
// mode asked for or its "File Type" is not exactly "Kolf". Never creates.
// Opened for writing, a file that other programs hold open for reading is
// written all the same, without HDF5's file lock.
[[nodiscard]] hid_t koOpenFile(const char* name, hid_t& file, bool readOnly);
// Why a file that koOpenFile refused for reading is not a model-data file,
// for messages: "The file does not exist", "The file is not an HDF5 file",
// "The file has no \"File Type\"" or "The file's \"File Type\" is \"<t>\", not \"Kolf\"";
// "The file cannot be opened as a model-data file" otherwise.
std::string koOpenFailure(const char* name);
// Closes the file and, with it, every object still open in it.
[[nodiscard]] int koCloseFile(hid_t file);
[[nodiscard]] int koGetLibraryVersion(float& version);
[[nodiscard]] int koGetFileVersion(hid_t file, float& version);
hid_t koGetFloatFileType();
hid_t koGetDoubleFileType();
void koSetFloatByteOrder(bool bigEndian);

// ---- errors ----
[[nodiscard]] int koGetNumErrorMessages(int& count);
// Copies message i into texts[i] (256 characters each) for every non-null
// slot; 1, or -1 when count differs from the number held.
[[nodiscard]] int koGetErrorMessages(int count, char* const* texts);

// ---- groups ----
// Create (or open, when it exists with the same type) the group along path
// below parent; the identifier (also in group) or kopCreateGroupPath's status.
[[nodiscard]] hid_t koCreateGenericGroup(hid_t parent, const char* path, hid_t& group);
[[nodiscard]] hid_t koCreateMaterialSimGroup(hid_t parent, const char* path, hid_t& group);
[[nodiscard]] hid_t koCreateGridGroup(hid_t parent, const char* path, hid_t& group);
[[nodiscard]] hid_t koCreateStationGroup(hid_t parent, const char* path, hid_t& group);
// The existing group at path below loc (no type test), or HDF5's status.
[[nodiscard]] hid_t koOpenGroup(hid_t loc, const char* path, hid_t& group);
[[nodiscard]] int koCloseGroup(hid_t group);
// length := characters of the object's full path name without the zero.
[[nodiscard]] int koGetGroupPathSize(hid_t object, int& length);
// The path without its leading "/" into buffer of length characters
// (including the zero, cut to fit); 0, or -1 when length < 2.
[[nodiscard]] int koGetGroupPath(hid_t object, int length, char* buffer);

// ---- counting and listing groups of one type ----
// Count: the matching groups below id and the longest path with its zero; 1.
// List: count slots of slotSize characters; 1, or -9901 when they do not suffice.
[[nodiscard]] int koGetNumMeshGroups(hid_t id, int& count, int& longest);
[[nodiscard]] int koGetMeshGroupPaths(hid_t id, int count, int slotSize, char* buffer);
[[nodiscard]] int koGetNumGridGroups(hid_t id, int& count, int& longest);
[[nodiscard]] int koGetGridGroupPaths(hid_t id, int count, int slotSize, char* buffer);
[[nodiscard]] int koGetNumXsecsGroups(hid_t id, int& count, int& longest);
[[nodiscard]] int koGetXsecsGroupPaths(hid_t id, int count, int slotSize, char* buffer);
[[nodiscard]] int koGetNumGeomPathGroups(hid_t id, int& count, int& longest);
[[nodiscard]] int koGetGeomPathGroupPaths(hid_t id, int count, int slotSize, char* buffer);
[[nodiscard]] int koGetNumScalarDatasets(hid_t id, int& count, int& longest);
[[nodiscard]] int koGetScalarDatasetPaths(hid_t id, int count, int slotSize, char* buffer);
[[nodiscard]] int koGetNumVectorDatasets(hid_t id, int& count, int& longest);
[[nodiscard]] int koGetVectorDatasetPaths(hid_t id, int count, int slotSize, char* buffer);
[[nodiscard]] int koGetNumStations(hid_t id, int& count, int& longest);
[[nodiscard]] int koGetStationPaths(hid_t id, int count, int slotSize, char* buffer);
[[nodiscard]] int koGetNumMultiDatasets(hid_t id, int& count, int& longest);
[[nodiscard]] int koGetMultiDatasetsPaths(hid_t id, int count, int slotSize, char* buffer);

}  // namespace qel
