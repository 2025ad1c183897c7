// Multi-dataset groups.
#include "kolf/kolf_multi.hpp"

#include <cstring>
#include <filesystem>
#include <string>

#include "kolf/kolf_attributes.hpp"
#include "kolf/kolf_errors.hpp"
#include "kolf/kolf_files.hpp"
#include "kolf/kolf_groups.hpp"
#include "kolf/kolf_handle.hpp"
#include "kolf/kolf_layout.hpp"
#include "kolf/kolf_properties.hpp"

namespace qel {

// Creates, checks and opens the groups that hold the datasets of one mesh or grid, tied to it by a
// stored Guid. File setup opens or creates the file, then the group, then an optional subgroup,
// and hands out handles only once all steps have succeeded. The mesh lookup instead works inside a
// group that is already open and copies the mesh's own Guid when it has one. Handles handed out
// are the caller's to close.
int koCreateMultiDsetsGroup(hid_t parent, const char* path, const char* guid, hid_t& group) {
    group = kopCreateGroupPath(parent, path, ko_type_multi_datasets);
    if (group < 0) return kop_status(group);
    // When this write fails, group is already open and stays set, which is why the callers below
    // close it on a negative result.
    return kopWriteStringDataset(group, ko_guid_name, guid == nullptr ? "" : guid);
}

int koGetGuid(hid_t group, char* text, std::size_t size) {
    char buf[ko_guid_size] = {};
    int st = koReadPropertyString(group, ko_guid_name, 1, ko_guid_size, buf);
    if (st < 0) return st;
    // Forces an end within the 37 characters, so strlen cannot run past the buffer.
    buf[ko_guid_size - 1] = '\0';
    const std::size_t len = std::strlen(buf);
    if (text == nullptr || size < len + 1) return ko_out_of_range;
    std::memcpy(text, buf, len + 1);
    return st;
}

int kopRebuildMultiDatasets(const char* fileName, const char* path, const char* subPath, const char* guid,
                            int mode, hid_t& file, hid_t& group, bool inCore) {
    file = H5I_INVALID_HID;
    group = H5I_INVALID_HID;
    if (fileName == nullptr || path == nullptr || guid == nullptr) return ko_failed;
    bool newFile = false;
    hid_t f = H5I_INVALID_HID;
    if (mode != 1) {
        std::error_code ec;
        // An error while testing for existence counts as existing, so a file that cannot be
        // examined is opened, not replaced. In-core files skip the disk test.
        const bool exists = !inCore && (std::filesystem::exists(fileName, ec) || ec);
        if (exists) {
            // A file that is there but does not open as a model-data file is
            // never replaced: that would destroy it.
            const hid_t st = koOpenFile(fileName, f, false);
            if (st < 0) return kop_status(st);
        }
    }
    // Reached with no open file for mode 1, for a missing file and for in-core use.
    if (f < 0) {
        const hid_t st = koCreateFileWithOptions(fileName, f, true, inCore);
        if (st < 0) return kop_status(st);
        newFile = true;
    }
    // Closes the file on every early return until release hands it over.
    kop_handle fh(f, H5Fclose);

    hid_t g = H5I_INVALID_HID;
    bool missing = newFile;
    if (!newFile) {
        kop_quiet_errors quiet;
        g = H5Gopen2(f, path, H5P_DEFAULT);
        missing = g <= 0;
    }
    kop_handle gh(g > 0 ? g : H5I_INVALID_HID, H5Gclose);
    bool newGroup = false;
    if (missing) {
        hid_t created = H5I_INVALID_HID;
        if (koCreateMultiDsetsGroup(f, path, guid, created) < 0) {
            if (created >= 0) H5Gclose(created);
            return ko_failed;
        }
        gh = kop_handle(created, H5Gclose);
        newGroup = true;
    } else {
        std::string stored;
        // Type and Guid must both match, or data of another mesh could be mixed in or emptied.
        if (!kopIsGroupOfType(gh.get(), ko_type_multi_datasets) ||
            kopReadStringDataset(gh.get(), ko_guid_name, stored) < 0 || stored != guid)
            return ko_failed;
    }

    if (subPath != nullptr && subPath[0] != '\0') {
        hid_t s = H5I_INVALID_HID;
        // A group created just now has no members, so there is nothing to look for.
        if (!newFile && !newGroup) {
            kop_quiet_errors quiet;
            s = H5Gopen2(gh.get(), subPath, H5P_DEFAULT);
        }
        kop_handle sh(s > 0 ? s : H5I_INVALID_HID, H5Gclose);
        if (!sh.ok()) {
            hid_t created = H5I_INVALID_HID;
            if (koCreateGenericGroup(gh.get(), subPath, created) < 0) return ko_failed;
            sh = kop_handle(created, H5Gclose);
        } else if (mode == 2) {
            int st = kopUnlinkGroupMembers(sh.get());
            if (st < 0) return st;
        }
        // The open subgroup handle stays valid after its parent group is closed.
        gh.reset();
        group = sh.release();
    } else {
        if (mode == 2 && !newGroup) {
            int st = kopUnlinkGroupMembers(gh.get());
            if (st < 0) return st;
            // Emptying the group removed its Guid too; without this rewrite the next setup would
            // reject the group.
            st = kopWriteStringDataset(gh.get(), ko_guid_name, guid);
            if (st < 0) return st;
        }
        group = gh.release();
    }
    file = fh.release();
    return 1;
}

int koSetupMultiDatasetGroup(const char* fileName, const char* path, const char* subPath, const char* guid,
                             int mode, hid_t& file, hid_t& group) {
    return kopRebuildMultiDatasets(fileName, path, subPath, guid, mode, file, group, false);
}

// On success the result and group are the same handle, so close it once.
hid_t koFindDsetGroupForMesh(hid_t meshOrGrid, hid_t& group) {
    group = H5I_INVALID_HID;
    if (!kopIsGroupOfType(meshOrGrid, ko_type_mesh) && !kopIsGroupOfType(meshOrGrid, ko_type_grid))
        return ko_failed;
    {
        kop_quiet_errors quiet;
        hid_t g = H5Gopen2(meshOrGrid, ko_datasets_group, H5P_DEFAULT);
        if (g > 0) {
            group = g;
            return g;
        }
    }
    char guid[ko_guid_size] = {};
    int st = -1;
    {
        kop_quiet_errors quiet;
        kop_handle props(H5Gopen2(meshOrGrid, ko_member_properties, H5P_DEFAULT), H5Gclose);
        if (props.ok()) st = koReadPropertyString(props.get(), ko_guid_name, 1, ko_guid_size, guid);
    }
    if (st < 0) {
        // Without a Guid on the mesh, the group is created without one.
        group = kopCreateGroupPath(meshOrGrid, ko_datasets_group, ko_type_multi_datasets);
        return group;
    }
    guid[ko_guid_size - 1] = '\0';
    hid_t created = H5I_INVALID_HID;
    st = koCreateMultiDsetsGroup(meshOrGrid, ko_datasets_group, guid, created);
    if (st < 0) {
        if (created >= 0) H5Gclose(created);
        return st;
    }
    group = created;
    return created;
}

}  // namespace qel
