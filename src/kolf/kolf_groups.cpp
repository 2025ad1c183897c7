// Group paths, group types, searches for groups of a type, emptying a group.
#include "kolf/kolf_groups.hpp"

#include <cstring>
#include <new>
#include <vector>

#include "kolf/kolf_attributes.hpp"
#include "kolf/kolf_errors.hpp"
#include "kolf/kolf_handle.hpp"

namespace qel {

hid_t kopCreateGroupPath(hid_t loc, const char* path, const char* groupType) {
    // A path without a first component would hand back (or, on a type
    // mismatch, close) the caller's own location: refused.
    if (path == nullptr || path[0] == '\0' || path[0] == '/' || groupType == nullptr) {
        kopAddError("Error in kopCreateGroupPath. The group path is empty or begins with \"/\".");
        return ko_failed;
    }
    kop_handle current;  // the group reached so far; loc itself is never held
    bool created = false;
    const char* p = path;
    while (*p != '\0' && *p != '/') {
        const char* end = std::strchr(p, '/');
        std::string component = end ? std::string(p, end) : std::string(p);
        hid_t parent = current.ok() ? current.get() : loc;
        hid_t g;
        {
            kop_quiet_errors quiet;  // a missing group is no error: it is created
            g = H5Gopen2(parent, component.c_str(), H5P_DEFAULT);
        }
        if (g < 0) {
            g = H5Gcreate2(parent, component.c_str(), H5P_DEFAULT, H5P_DEFAULT, H5P_DEFAULT);
            created = true;
        }
        current = kop_handle(g, H5Gclose);  // closes the previous group
        if (!current.ok()) return g;
        if (end == nullptr) break;
        p = end + 1;
    }
    if (!current.ok()) return ko_failed;
    if (created) {
        int st = kopWriteStringAttribute(current.get(), ko_grouptype_attr, groupType);
        if (st < 0) return st;
        return current.release();
    }
    std::vector<std::string> type;
    int st = kopReadStringAttribute(current.get(), ko_grouptype_attr, 1, type);
    if (st < 0) return st;
    if (type[0] != groupType) {
        kopAddError("Error in kopCreateGroupPath. The group exists with another Grouptype.");
        return ko_failed;
    }
    return current.release();
}

int kopGetGroupType(hid_t id, std::string& type) {
    kop_quiet_errors quiet;
    std::vector<std::string> t;
    int st = kopReadStringAttribute(id, ko_grouptype_attr, 1, t);
    if (st >= 0) type = t[0];
    return st;
}

bool kopIsGroupOfType(hid_t id, const char* type) {
    std::string t;
    return type != nullptr && kopGetGroupType(id, t) >= 0 && t == type;
}

int kopGetObjectPath(hid_t id, std::string& path) {
    ssize_t len = H5Iget_name(id, nullptr, 0);
    if (len < 2) return ko_failed;
    std::vector<char> buf;
    try {
        buf.assign(static_cast<std::size_t>(len) + 1, '\0');
    } catch (const std::bad_alloc&) {
        return ko_memory;
    }
    if (H5Iget_name(id, buf.data(), buf.size()) < 0) return ko_failed;
    const char* s = buf.data();
    if (*s == '/') ++s;
    path.assign(s);
    return 0;
}

namespace {

// Names of the member groups reached by hard links, in name order. Soft and
// external links are not followed.
herr_t collect_group(hid_t g, const char* name, const H5L_info_t* info, void* data) {
    if (info->type != H5L_TYPE_HARD) return 0;
    H5O_info_t oi;
    if (H5Oget_info_by_name2(g, name, &oi, H5O_INFO_BASIC, H5P_DEFAULT) < 0) return 0;
    if (oi.type == H5O_TYPE_GROUP) static_cast<std::vector<std::string>*>(data)->emplace_back(name);
    return 0;
}

bool object_address(hid_t id, haddr_t& addr) {
    H5O_info_t oi;
    if (H5Oget_info2(id, &oi, H5O_INFO_BASIC) < 0) return false;
    addr = oi.addr;
    return true;
}

// `visited` holds the addresses of the groups on the way down, so that a file
// whose groups link back to an ancestor cannot make the search run forever.
int recurse(hid_t id, KopGroupSearch& s, std::vector<haddr_t>& visited) {
    kop_handle root;
    hid_t g = id;
    const H5I_type_t kind = H5Iget_type(id);
    if (kind == H5I_FILE) {
        root = kop_handle(H5Gopen2(id, "/", H5P_DEFAULT), H5Gclose);
        if (!root.ok()) return kop_status(root.get());
        g = root.get();
    } else if (kind != H5I_GROUP) {
        return ko_failed;
    }
    // This group stays on the way down until the call returns.
    struct on_path {
        std::vector<haddr_t>& v;
        std::size_t n;
        ~on_path() { v.resize(n); }
    } keep{visited, visited.size()};
    haddr_t here = 0;
    if (object_address(g, here)) visited.push_back(here);
    std::vector<std::string> names;
    try {
        hsize_t idx = 0;
        herr_t st = H5Literate(g, H5_INDEX_NAME, H5_ITER_INC, &idx, collect_group, &names);
        if (st < 0) return st;
    } catch (const std::bad_alloc&) {
        return ko_memory;
    }
    for (const std::string& name : names) {
        kop_handle child(H5Gopen2(g, name.c_str(), H5P_DEFAULT), H5Gclose);
        if (!child.ok()) continue;
        haddr_t addr = 0;
        if (object_address(child.get(), addr)) {
            bool seen = false;
            for (haddr_t a : visited) seen = seen || a == addr;
            if (seen) continue;
        }
        std::string type;
        if (kopGetGroupType(child.get(), type) < 0) {
            (void)recurse(child.get(), s, visited);  // an untyped group is searched, its result not passed up
            continue;
        }
        std::string path;
        if (type == s.groupType && kopGetObjectPath(child.get(), path) == 0) {
            const int need = static_cast<int>(path.size() + 1);
            if (s.countMode) {
                ++s.countOrSlots;
                if (need > s.longestOrSlotSize) s.longestOrSlotSize = need;
            } else {
                if (s.longestOrSlotSize < need || s.filled >= s.countOrSlots || s.buffer == nullptr) {
                    s.incomplete = true;
                    return ko_memory;
                }
                std::memcpy(s.buffer + static_cast<std::size_t>(s.filled) * s.longestOrSlotSize, path.c_str(),
                            path.size() + 1);
                ++s.filled;
            }
        }
        if (s.searchAll || type == "Generic") (void)recurse(child.get(), s, visited);
    }
    return 0;
}

}  // namespace

int kopRecurseCountGroups(hid_t id, KopGroupSearch& search) {
    std::vector<haddr_t> visited;
    return recurse(id, search, visited);
}

int kopCountGroupsOfType(hid_t id, const char* groupType, int& count, int& longest, bool searchAll) {
    KopGroupSearch s;
    s.groupType = groupType ? groupType : "";
    s.countMode = true;
    s.searchAll = searchAll;
    int st = kopRecurseCountGroups(id, s);
    count = s.countOrSlots;
    longest = s.longestOrSlotSize;
    return st == ko_failed ? st : 1;
}

int kopListGroupsOfType(hid_t id, const char* groupType, int slots, int slotSize, char* buffer,
                        bool searchAll) {
    KopGroupSearch s;
    s.groupType = groupType ? groupType : "";
    s.countMode = false;
    s.searchAll = searchAll;
    s.countOrSlots = slots < 0 ? 0 : slots;
    s.longestOrSlotSize = slotSize < 0 ? 0 : slotSize;
    s.buffer = buffer;
    int st = kopRecurseCountGroups(id, s);
    if (st == ko_failed) return st;
    // Paths relative to a starting group: its own path and the "/" after it go.
    std::string own;
    if (kopGetObjectPath(id, own) == 0) {
        own += '/';
        for (int i = 0; i < s.filled; ++i) {
            char* slot = buffer + static_cast<std::size_t>(i) * s.longestOrSlotSize;
            if (std::strncmp(slot, own.c_str(), own.size()) == 0)
                std::memmove(slot, slot + own.size(), std::strlen(slot + own.size()) + 1);
        }
    }
    return s.incomplete ? ko_memory : 1;
}

int kopUnlinkGroupMembers(hid_t group) {
    H5G_info_t info;
    herr_t st = H5Gget_info(group, &info);
    if (st < 0) return st;
    // Always the first member by name, as many times as there were members:
    // a member that cannot be unlinked ends the call instead of looping.
    for (hsize_t i = 0; i < info.nlinks; ++i) {
        ssize_t len = H5Lget_name_by_idx(group, ".", H5_INDEX_NAME, H5_ITER_INC, 0, nullptr, 0, H5P_DEFAULT);
        if (len < 0) return kop_status(len);
        std::vector<char> name(static_cast<std::size_t>(len) + 1, '\0');
        len = H5Lget_name_by_idx(group, ".", H5_INDEX_NAME, H5_ITER_INC, 0, name.data(), name.size(),
                                 H5P_DEFAULT);
        if (len < 0) return kop_status(len);
        st = H5Ldelete(group, name.data(), H5P_DEFAULT);
        if (st < 0) return st;
    }
    return 1;
}

}  // namespace qel
