#pragma once
// Group paths and group types. Every group the library makes carries a
// string attribute "Grouptype" naming what it holds; these routines create
// groups along a path and stamp or test their type, find the groups of one
// type below a file or group, and empty a group.
#include <hdf5.h>

#include <string>

#include "kolf/kolf_types.hpp"

namespace qel {

// Opens or creates each "/"-separated component of path below loc (a doubled
// "/" ends the path, a trailing one is ignored). When the call created a
// group, the last one gets "Grouptype" = groupType; an existing last group
// must already carry that type. Returns the last group, open (the caller
// closes it), or a negative status: -1 for an empty path or one that begins
// with "/", and for an existing group of another type; the failing status of
// a component that cannot be opened or created or of an unreadable type.
[[nodiscard]] hid_t kopCreateGroupPath(hid_t loc, const char* path, const char* groupType);
// type := the group's "Grouptype", read quietly. The read status.
[[nodiscard]] int kopGetGroupType(hid_t id, std::string& type);
// True when "Grouptype" can be read and equals type exactly.
bool kopIsGroupOfType(hid_t id, const char* type);
// The object's full path without its leading "/"; 0, or -1 for the root
// group or a file (a path of fewer than 2 characters).
[[nodiscard]] int kopGetObjectPath(hid_t id, std::string& path);

// The state of one search for groups of a type.
struct KopGroupSearch {
    std::string groupType;
    bool countMode = true;      // count, or fill a list
    bool searchAll = false;     // descend into every group, not only untyped and "Generic" ones
    int countOrSlots = 0;       // count mode: matches; list mode: slots in the buffer
    int longestOrSlotSize = 0;  // count mode: longest path + 1; list mode: size of one slot
    int filled = 0;             // list mode: slots filled
    char* buffer = nullptr;     // list mode: slots x slot size characters, the caller's
    bool incomplete = false;    // list mode: a path did not fit or the slots ran out
};

// One level of the search below id (a file or group): 0, -1 for an id that
// is neither, -9901 when a path does not fit its slot or the slots run out at
// this level, or the failing status of the member iteration.
[[nodiscard]] int kopRecurseCountGroups(hid_t id, KopGroupSearch& search);
// Number of groups of the type below id and the longest path including its
// terminating zero. 1, or -1 for an id that is neither a file nor a group.
[[nodiscard]] int kopCountGroupsOfType(hid_t id, const char* groupType, int& count, int& longest,
                                       bool searchAll);
// Fills up to `slots` slots of slotSize characters with the paths (relative
// to id when id is a group), in name order. 1 when every path was listed;
// -9901 when a path did not fit its slot or the slots ran out (the slots
// filled so far stay); -1 for an id that is neither a file nor a group.
[[nodiscard]] int kopListGroupsOfType(hid_t id, const char* groupType, int slots, int slotSize, char* buffer,
                                      bool searchAll);
// Unlinks every member of the group. 1, or the failing status.
[[nodiscard]] int kopUnlinkGroupMembers(hid_t group);

}  // namespace qel
