// Metadata as tagged text.
#include "kolf/kolf_metadata.hpp"

#include <cstdio>
#include <vector>

#include "kolf/kolf_coords.hpp"
#include "kolf/kolf_files.hpp"
#include "kolf/kolf_handle.hpp"
#include "kolf/kolf_properties.hpp"

namespace qel {

namespace {

// All strings of a string property, each cut at its zero byte; none when it
// is missing or not a string array.
std::vector<std::string> read_strings(hid_t group, const char* name) {
    std::vector<std::string> out;
    bool exists = false;
    // A failed lookup and an absent property both end in an empty list, so callers need no error
    // path for optional members.
    if (koDoesPropertyExist(group, name, exists) < 0 || !exists) return out;
    int count = 0, size = 0;
    std::vector<char> buffer;
    // The strings come back in one buffer of count slots, size bytes apiece.
    if (koAllocReadPropString(group, name, count, size, buffer) < 0 || count <= 0 || size <= 0) return out;
    for (std::size_t i = 0; i < static_cast<std::size_t>(count); ++i) {
        // String i starts at i * size: with size 8, the third string starts at byte 16.
        const char* s = buffer.data() + i * static_cast<std::size_t>(size);
        std::size_t len = 0;
        while (len < static_cast<std::size_t>(size) && s[len] != '\0') ++len;
        // A string that fills its slot has no zero byte, so the length is bounded by size and
        // passed explicitly.
        out.emplace_back(s, len);
    }
    return out;
}

// A missing property and a stored empty string look the same to the caller.
std::string first_string(hid_t group, const char* name) {
    std::vector<std::string> s = read_strings(group, name);
    return s.empty() ? std::string() : s.front();
}

// One double value; false when missing or not a single real.
bool read_double(hid_t group, const char* name, double& value) {
    bool exists = false;
    if (koDoesPropertyExist(group, name, exists) < 0 || !exists) return false;
    // value may be relied on only when the result is true; callers set their own default.
    return koReadPropertyDouble(group, name, 1, &value) >= 0;
}

// The tag pair is written even for an empty value, which is how missing members still show up in
// the text.
void item(std::string& text, const char* tag, const std::string& value) {
    text += "<";
    text += tag;
    text += ">";
    text += value;
    text += "</";
    text += tag;
    text += ">";
}

}  // namespace

int koReadMetadataText(hid_t loc, std::string& text) {
    hid_t id = H5I_INVALID_HID;
    const hid_t opened = koOpenGroup(loc, "Metadata", id);
    if (opened < 0) return kop_status(opened);
    // The handle takes over the open group, so it is closed on every way out of the function.
    kop_handle meta(id, H5Gclose);

    const std::string abstract = first_string(meta.get(), "Abstract");
    const std::string purpose = first_string(meta.get(), "Purpose");
    const std::string title = first_string(meta.get(), "Title");
    const std::vector<std::string> comments = read_strings(meta.get(), "Generic Comments");
    const std::vector<std::string> topics = read_strings(meta.get(), "Generic Topics");
    double start = 0.0;
    // Puts the start back to 0 after a failed read, so the date below is always computed from a
    // defined number.
    if (!read_double(meta.get(), "Start Date", start)) start = 0.0;
    // The statuses of the three section readers are dropped on purpose: a missing subgroup leaves
    // its string empty, and the whole section is then absent from the text instead of appearing
    // with empty tags.
    std::string profile, source, spatial;
    (void)koReadProfileText(meta.get(), profile);
    (void)koReadSourceText(meta.get(), source);
    (void)koReadSpatialText(meta.get(), spatial);
    // All reading is done; what follows works on the copies.
    meta.reset();

    bool era = true;
    int year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0;
    (void)koJulianToCalendar(era, year, month, day, hour, minute, second, start);
    char date[48];
    // Day and month are padded with blanks, not zeros: March 7, 2021 becomes " 3/ 7/2021". The era
    // and the time of day are not printed.
    std::snprintf(date, sizeof date, "%2d/%2d/%4d", month, day, year);

    std::string t = "<metadata>";
    item(t, "title", title);
    item(t, "abstract", abstract);
    item(t, "purpose", purpose);
    item(t, "startdate", date);
    // One item for each stored string, in stored order; an empty list adds no tag at all.
    for (const std::string& s : topics) item(t, "generictopic", s);
    for (const std::string& s : comments) item(t, "genericcomment", s);
    t += profile;
    t += source;
    t += spatial;
    t += "</metadata>";
    // The caller's text is assigned as the last step, so an early return leaves it as it was.
    text = std::move(t);
    return 1;
}

int koReadProfileText(hid_t metadata, std::string& text) {
    hid_t id = H5I_INVALID_HID;
    const hid_t opened = koOpenGroup(metadata, "Profile", id);
    if (opened < 0) return kop_status(opened);
    kop_handle g(id, H5Gclose);
    // Pairs of stored property name and output tag; the order here is the order in the text.
    static const char* const names[][2] = {
        {"Address", "address"},
        {"Address Type", "addresstype"},
        {"Contact Person", "contactperson"},
        {"Contact Position", "contactposition"},
        {"Email", "email"},
        {"Fax", "fax"},
        {"Organization", "organization"},
        {"Phone", "phone"},
    };
    std::string t = "<profile>";
    for (const auto& n : names) item(t, n[1], first_string(g.get(), n[0]));
    t += "</profile>";
    text = std::move(t);
    return 1;
}

int koReadSourceText(hid_t metadata, std::string& text) {
    hid_t id = H5I_INVALID_HID;
    const hid_t opened = koOpenGroup(metadata, "Source", id);
    if (opened < 0) return kop_status(opened);
    kop_handle g(id, H5Gclose);
    std::string t = "<source>";
    // May give several items or none, unlike the user-defined entry below, which appears exactly
    // once.
    for (const std::string& s : read_strings(g.get(), "VUK Generated")) item(t, "vukgenerated", s);
    item(t, "userdefined", first_string(g.get(), "User Defined"));
    t += "</source>";
    text = std::move(t);
    return 1;
}

int koReadSpatialText(hid_t metadata, std::string& text) {
    hid_t id = H5I_INVALID_HID;
    const hid_t opened = koOpenGroup(metadata, "Spatial", id);
    if (opened < 0) return kop_status(opened);
    kop_handle g(id, H5Gclose);
    static const char* const names[][2] = {
        {"Bottom Bound", "bottombound"},
        {"Left Bound", "leftbound"},
        {"Right Bound", "rightbound"},
        {"Top Bound", "topbound"},
    };
    std::string t = "<spatial>";
    for (const auto& n : names) {
        double v = 0.0;
        // Stays empty when the bound cannot be read, so a missing bound differs from a stored 0,
        // which gives "0.000000".
        std::string s;
        if (read_double(g.get(), n[0], v)) {
            // In fixed notation the largest double has 309 digits before the point; with sign,
            // point, six decimals and the closing zero that is 318 bytes, so 400 hold any value.
            char buf[400];
            std::snprintf(buf, sizeof buf, "%.6f", v);
            s = buf;
        }
        item(t, n[1], s);
    }
    t += "</spatial>";
    text = std::move(t);
    return 1;
}

}  // namespace qel
