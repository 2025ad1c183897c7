// Cross sections: the subtree, its counts and the shared list operations.
#include "kolf/kolf_xsecs.hpp"

#include <string>
#include <type_traits>

#include "kolf/kolf_groups.hpp"
#include "kolf/kolf_handle.hpp"
#include "kolf/kolf_layout.hpp"
#include "kolf/kolf_properties.hpp"
#include "kolf/kolf_xsecs_core.hpp"

namespace qel {

namespace {

// Lays out the cross-section subtree and reads and writes its datasets. koCreateXsecsGroup makes
// the fixed family groups, which must exist before koCreateXsecsSubgroups and koWriteNumLineProps
// can add numbered groups below them. The list operations take a kop_xs_place (kind, family and
// dataset name); open_holder turns it and an index into the open group that holds the dataset, and
// the property routines do the transfer. A dataset that is absent on reading is not an error: the
// call gives 1 and leaves the caller's values as they were.
constexpr const char* f_xsecs = "XSECS";
constexpr const char* f_geometry = "CrossSectionGeometry";
constexpr const char* f_lines = "LineProperties";
constexpr const char* f_points = "PointProperties";
constexpr const char* f_profiles = "Profiles";
constexpr const char* f_enums = "Material Enums";

// The group that holds a dataset, open in holder; 1 or the failing open status.
int open_holder(hid_t xs, const kop_xs_place& at, int index, kop_handle& holder) {
    // Enum groups have no family group of their own: they lie below "LineProperties", so enum 2 is
    // "LineProperties/Material Enums2". Other numbered groups repeat the family name, as in
    // "PointProperties/PointProperties2".
    const char* parentName = at.kind == xs_enum ? f_lines : at.family;
    kop_handle parent(H5Gopen2(xs, parentName, H5P_DEFAULT), H5Gclose);
    if (!parent.ok()) return kop_status(parent.get());
    // A list dataset lies directly in the family group, so the index is not used and the parent
    // itself becomes the holder.
    if (at.kind == xs_list) {
        holder = std::move(parent);
        return 1;
    }
    const std::string name = kop_xs_numbered_name(at.family, index);
    holder = kop_handle(H5Gopen2(parent.get(), name.c_str(), H5P_DEFAULT), H5Gclose);
    if (!holder.ok()) return kop_status(holder.get());
    return 1;
}

// The numbered group must already exist, since open_holder only opens. T selects the property
// routine at compile time: int goes to the integer one, anything else to the double one.
template <class T>
int write_numbers(hid_t xs, const kop_xs_place& at, int index, int count, const T* values, int compression) {
    kop_handle holder;
    int st = open_holder(xs, at, index, holder);
    if (st < 0) return st;
    if constexpr (std::is_same_v<T, int>)
        return koWritePropertyInt(holder.get(), at.dataset, count, values, compression);
    else
        return koWritePropertyDouble(holder.get(), at.dataset, count, values, compression);
}

// A return of 1 does not prove that values were read: count changes only if the dataset exists and
// its size can be determined, so the caller should set it beforehand.
template <class T>
int read_numbers(hid_t xs, const kop_xs_place& at, int index, int& count, std::span<T> values) {
    kop_handle holder;
    int st = open_holder(xs, at, index, holder);
    if (st < 0) return st;
    bool exists = false;
    if (koDoesPropertyExist(holder.get(), at.dataset, exists) < 0 || !exists) return 1;
    int n = 0;
    if (koGetPropertyNumber(holder.get(), at.dataset, n) < 0) return 1;
    // Set before the size check, so the caller learns the size it needs. With 12 stored values and
    // room for 10, count becomes 12, the result is -4301 and nothing is copied.
    count = n;
    if (static_cast<std::size_t>(n) > values.size()) return ko_out_of_range;
    if constexpr (std::is_same_v<T, int>)
        (void)koReadPropertyInt(holder.get(), at.dataset, n, values.data());
    else
        (void)koReadPropertyDouble(holder.get(), at.dataset, n, values.data());
    return 1;
}

// One integer dataset holding a count.
int write_count(hid_t holder, const char* name, int n, int compression) {
    return koWritePropertyInt(holder, name, 1, &n, compression);
}

// Returns 1 in every case. A missing or unreadable count leaves n as the caller set it, so n needs
// a starting value.
int read_count(hid_t holder, const char* name, int& n) {
    bool exists = false;
    if (koDoesPropertyExist(holder, name, exists) >= 0 && exists) {
        // Read into a local first, so that a failed read cannot disturb n.
        int v = 0;
        if (koReadPropertyInt(holder, name, 1, &v) >= 0) n = v;
    }
    return 1;
}

// Creates (or opens) the numbered groups 0 .. n-1 below family.
int make_numbered(hid_t xs, const char* family, const char* prefix, const char* type, int n) {
    // The family group must exist already. The prefix is passed separately because enum groups
    // carry another name than their parent.
    kop_handle parent(H5Gopen2(xs, family, H5P_DEFAULT), H5Gclose);
    if (!parent.ok()) return kop_status(parent.get());
    // Stops at the first failure and leaves the groups made so far in place. An n of 0 creates
    // nothing, and a smaller n than before removes nothing.
    for (int i = 0; i < n; ++i) {
        const std::string name = kop_xs_numbered_name(prefix, i);
        kop_handle g(kopCreateGroupPath(parent.get(), name.c_str(), type), H5Gclose);
        if (!g.ok()) return kop_status(g.get());
    }
    return 1;
}

}  // namespace

// Appends the plain decimal index without separator or padding: "LineProperties" and 12 give
// "LineProperties12".
std::string kop_xs_numbered_name(const char* family, int index) {
    return std::string(family) + std::to_string(index);
}

int kop_xs_write(hid_t xs, const kop_xs_place& at, int index, int count, const int* values, int compression) {
    return write_numbers(xs, at, index, count, values, compression);
}
int kop_xs_write(hid_t xs, const kop_xs_place& at, int index, int count, const double* values,
                 int compression) {
    return write_numbers(xs, at, index, count, values, compression);
}
int kop_xs_read(hid_t xs, const kop_xs_place& at, int index, int& count, std::span<int> values) {
    return read_numbers(xs, at, index, count, values);
}
int kop_xs_read(hid_t xs, const kop_xs_place& at, int index, int& count, std::span<double> values) {
    return read_numbers(xs, at, index, count, values);
}

int kop_xs_write_strings(hid_t xs, const kop_xs_place& at, int index, int count, int length,
                         const char* texts) {
    kop_handle holder;
    int st = open_holder(xs, at, index, holder);
    if (st < 0) return st;
    return koWritePropertyString(holder.get(), at.dataset, count, length, texts);
}

// Meant for two calls: with texts null it only reports count and size, from which the caller can
// allocate count * size bytes for the second call.
int kop_xs_read_strings(hid_t xs, const kop_xs_place& at, int index, int& count, int& size,
                        std::span<char>* texts) {
    kop_handle holder;
    int st = open_holder(xs, at, index, holder);
    if (st < 0) return st;
    bool exists = false;
    if (koDoesPropertyExist(holder.get(), at.dataset, exists) < 0 || !exists) return 1;
    int n = 0, s = 0;
    if (koGetPropStringLength(holder.get(), at.dataset, n, s) < 0) return 1;
    count = n;
    size = s;
    if (texts == nullptr) return 1;
    std::size_t bytes = 0;
    // Both count and size are already set at this point, so a caller whose buffer was too small
    // can use them to allocate a larger one.
    if (!kop_mul(static_cast<std::size_t>(n), static_cast<std::size_t>(s), bytes) || bytes > texts->size())
        return ko_out_of_range;
    (void)koReadPropertyString(holder.get(), at.dataset, n, s, texts->data());
    return 1;
}

// Failures give the general code -1 instead of HDF5's status, and group stays invalid. Groups
// created before the failure remain in the file.
hid_t koCreateXsecsGroup(hid_t parent, const char* name, hid_t& group) {
    group = H5I_INVALID_HID;
    kop_handle xs(kopCreateGroupPath(parent, name, ko_type_xsecs), H5Gclose);
    if (!xs.ok()) return ko_failed;
    static const char* const subs[][2] = {
        {f_geometry, ko_type_geom_group},     {f_lines, ko_type_line_group},  {f_points, ko_type_point_group},
        {f_profiles, ko_type_profiles_group}, {f_xsecs, ko_type_xsecs_group},
    };
    for (const auto& s : subs) {
        kop_handle g(kopCreateGroupPath(xs.get(), s[0], s[1]), H5Gclose);
        if (!g.ok()) return ko_failed;
    }
    // Handed over only after all subgroups exist; the caller must close it.
    group = xs.release();
    return group;
}

// Stores n in the dataset "XSECS" of the group with the same name, then makes n numbered groups in
// each of three families. With n = 2 these are 0 and 1 below geometry, line and point properties.
int koCreateXsecsSubgroups(hid_t xs, int n, int compression) {
    if (n < 0) return ko_out_of_range;
    {
        kop_handle g(H5Gopen2(xs, f_xsecs, H5P_DEFAULT), H5Gclose);
        if (!g.ok()) return kop_status(g.get());
        int st = write_count(g.get(), f_xsecs, n, compression);
        if (st < 0) return st;
    }
    int st = make_numbered(xs, f_geometry, f_geometry, ko_type_geom_group, n);
    // Each family is attempted only if the one before succeeded, so st keeps the first failure.
    if (st >= 0) st = make_numbered(xs, f_lines, f_lines, ko_type_line_group, n);
    if (st >= 0) st = make_numbered(xs, f_points, f_points, ko_type_point_group, n);
    return st;
}

int koGetNumCrossSections(hid_t xs, int& n) {
    kop_handle g(H5Gopen2(xs, f_xsecs, H5P_DEFAULT), H5Gclose);
    if (!g.ok()) return kop_status(g.get());
    return read_count(g.get(), f_xsecs, n);
}

// Stores m, then creates enum groups 0 to m - 1 below "LineProperties", beside the numbered
// line-property groups. On success the status of the count's write is returned.
int koWriteNumLineProps(hid_t xs, int m, int compression) {
    if (m < 0) return ko_out_of_range;
    kop_handle g(H5Gopen2(xs, f_lines, H5P_DEFAULT), H5Gclose);
    if (!g.ok()) return kop_status(g.get());
    int st = write_count(g.get(), "Line Prop. Number", m, compression);
    if (st < 0) return st;
    int made = make_numbered(xs, f_lines, f_enums, ko_type_line_group, m);
    return made < 0 ? made : st;
}

int koReadNumLineProps(hid_t xs, int& m) {
    kop_handle g(H5Gopen2(xs, f_lines, H5P_DEFAULT), H5Gclose);
    if (!g.ok()) return kop_status(g.get());
    return read_count(g.get(), "Line Prop. Number", m);
}

// Enum group k must exist, which koWriteNumLineProps ensures for k below its m. open_holder uses
// only the kind and the family of the place; the dataset name is given again to write_count.
int koWriteNumLinePropEnums(hid_t xs, int k, int number, int compression) {
    kop_handle holder;
    int st = open_holder(xs, {xs_enum, f_enums, "Number of Enums"}, k, holder);
    if (st < 0) return st;
    return write_count(holder.get(), "Number of Enums", number, compression);
}

int koReadNumLinePropEnums(hid_t xs, int k, int& number) {
    kop_handle holder;
    int st = open_holder(xs, {xs_enum, f_enums, "Number of Enums"}, k, holder);
    if (st < 0) return st;
    return read_count(holder.get(), "Number of Enums", number);
}

// Tests only whether the "PointProperties" group can be opened, not whether it holds anything. If
// it cannot, the result is the status of the failed open.
int koHasPointProps(hid_t xs) {
    kop_handle g(H5Gopen2(xs, f_points, H5P_DEFAULT), H5Gclose);
    return g.ok() ? 1 : kop_status(g.get());
}

}  // namespace qel
