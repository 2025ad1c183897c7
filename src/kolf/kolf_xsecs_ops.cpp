// Cross-section datasets, one line each over the shared list operations.
#include "kolf/kolf_xsecs.hpp"
#include "kolf/kolf_xsecs_core.hpp"

namespace qel {

// The const int* argument selects the int32 overload of kop_xs_write, so the parameter type here
// decides the stored type. The place is a temporary that lives until the call returns, and its
// names are string literals. The 0 only fills the index slot: an xs_list place names its group by
// family alone.
int koWriteCsIds(hid_t xs, int count, const int* values, int compression) {
    return kop_xs_write(xs, {xs_list, "XSECS", "CS ID"}, 0, count, values, compression);
}
// A missing dataset also gives 1 and leaves count as it was, so a caller that must tell it from a
// stored list presets count, for example to -1, and checks it afterwards.
int koReadCsIds(hid_t xs, int& count, std::span<int> values) {
    return kop_xs_read(xs, {xs_list, "XSECS", "CS ID"}, 0, count, values);
}
// Strings go in as one block of fixed slots: 3 names of length 9 take 3 * (9 + 1) = 30 characters.
// The string writers take no compression argument, unlike the numeric ones.
int koWriteCsNames(hid_t xs, int count, int length, const char* texts) {
    return kop_xs_write_strings(xs, {xs_list, "XSECS", "CS Name"}, 0, count, length, texts);
}
// texts is this function's own copy of the span, so its address stays valid for the whole call;
// the non-null pointer is what asks for the characters as well as count and size.
int koReadCsNames(hid_t xs, int& count, int& size, std::span<char> texts) {
    return kop_xs_read_strings(xs, {xs_list, "XSECS", "CS Name"}, 0, count, size, &texts);
}
// The null pointer turns the same read into a query of count and size, from which the caller
// dimensions the buffer for koReadCsNames. Both must name the same group and dataset; a dataset
// name changed in one alone would look like a missing dataset, which returns 1.
int koGetCsNamesSize(hid_t xs, int& count, int& size) {
    return kop_xs_read_strings(xs, {xs_list, "XSECS", "CS Name"}, 0, count, size, nullptr);
}
int koWriteReachNames(hid_t xs, int count, int length, const char* texts) {
    return kop_xs_write_strings(xs, {xs_list, "XSECS", "Reach Name"}, 0, count, length, texts);
}
int koReadReachNames(hid_t xs, int& count, int& size, std::span<char> texts) {
    return kop_xs_read_strings(xs, {xs_list, "XSECS", "Reach Name"}, 0, count, size, &texts);
}
int koGetReachNamesSize(hid_t xs, int& count, int& size) {
    return kop_xs_read_strings(xs, {xs_list, "XSECS", "Reach Name"}, 0, count, size, nullptr);
}
int koWriteTopoIds(hid_t xs, int count, int length, const char* texts) {
    return kop_xs_write_strings(xs, {xs_list, "XSECS", "Topo ID"}, 0, count, length, texts);
}
int koReadTopoIds(hid_t xs, int& count, int& size, std::span<char> texts) {
    return kop_xs_read_strings(xs, {xs_list, "XSECS", "Topo ID"}, 0, count, size, &texts);
}
int koGetTopoIdsSize(hid_t xs, int& count, int& size) {
    return kop_xs_read_strings(xs, {xs_list, "XSECS", "Topo ID"}, 0, count, size, nullptr);
}
// The const double* argument selects the double overload, and koReadStations matches it with a
// span<double>. Changing one of the two types alone would have writer and reader use different
// element types.
int koWriteStations(hid_t xs, int count, const double* values, int compression) {
    return kop_xs_write(xs, {xs_list, "XSECS", "Station"}, 0, count, values, compression);
}
int koReadStations(hid_t xs, int& count, std::span<double> values) {
    return kop_xs_read(xs, {xs_list, "XSECS", "Station"}, 0, count, values);
}
int koWriteTypes(hid_t xs, int count, const int* values, int compression) {
    return kop_xs_write(xs, {xs_list, "XSECS", "Type"}, 0, count, values, compression);
}
int koReadTypes(hid_t xs, int& count, std::span<int> values) {
    return kop_xs_read(xs, {xs_list, "XSECS", "Type"}, 0, count, values);
}
// "pType" and "Type" are two datasets of the same group; HDF5 link names are case-sensitive, so
// the small p must stay as it is.
int koWritePTypes(hid_t xs, int count, const int* values, int compression) {
    return kop_xs_write(xs, {xs_list, "XSECS", "pType"}, 0, count, values, compression);
}
int koReadPTypes(hid_t xs, int& count, std::span<int> values) {
    return kop_xs_read(xs, {xs_list, "XSECS", "pType"}, 0, count, values);
}
// The spelling "CSDBlink" is part of the stored layout: a file written under one spelling and read
// under another gives 1 with count unchanged, as for a missing dataset.
int koWriteCsdbLinks(hid_t xs, int count, const int* values, int compression) {
    return kop_xs_write(xs, {xs_list, "XSECS", "CSDBlink"}, 0, count, values, compression);
}
int koReadCsdbLinks(hid_t xs, int& count, std::span<int> values) {
    return kop_xs_read(xs, {xs_list, "XSECS", "CSDBlink"}, 0, count, values);
}
int koWriteNotes(hid_t xs, int count, int length, const char* texts) {
    return kop_xs_write_strings(xs, {xs_list, "XSECS", "Note"}, 0, count, length, texts);
}
int koReadNotes(hid_t xs, int& count, int& size, std::span<char> texts) {
    return kop_xs_read_strings(xs, {xs_list, "XSECS", "Note"}, 0, count, size, &texts);
}
// Ask for the size before koReadNotes, or start from its -4301: a buffer that is too small still
// gets count and size filled, so the caller can enlarge it and read again.
int koGetNotesSize(hid_t xs, int& count, int& size) {
    return kop_xs_read_strings(xs, {xs_list, "XSECS", "Note"}, 0, count, size, nullptr);
}
// xs_numbered makes the group name from the family and the decimal index, so index 3 addresses the
// fourth section's group, "CrossSectionGeometry" followed by 3. koCreateXsecsSubgroups creates
// these groups beforehand; with n = 4 the valid indices are 0 to 3.
int koWriteXsecGeomX(hid_t xs, int index, int count, const double* values, int compression) {
    return kop_xs_write(xs, {xs_numbered, "CrossSectionGeometry", "Geometry X"}, index, count, values,
                        compression);
}
int koReadXsecGeomX(hid_t xs, int index, int& count, std::span<double> values) {
    return kop_xs_read(xs, {xs_numbered, "CrossSectionGeometry", "Geometry X"}, index, count, values);
}
// This list is a dataset of its own with its own count; nothing here compares it with that of
// koWriteXsecGeomX for the same index, so any agreement between them rests with the caller.
int koWriteXsecGeomY(hid_t xs, int index, int count, const double* values, int compression) {
    return kop_xs_write(xs, {xs_numbered, "CrossSectionGeometry", "Geometry Y"}, index, count, values,
                        compression);
}
int koReadXsecGeomY(hid_t xs, int index, int& count, std::span<double> values) {
    return kop_xs_read(xs, {xs_numbered, "CrossSectionGeometry", "Geometry Y"}, index, count, values);
}
int koWriteXsecGeomD(hid_t xs, int index, int count, const double* values, int compression) {
    return kop_xs_write(xs, {xs_numbered, "CrossSectionGeometry", "Geometry D"}, index, count, values,
                        compression);
}
int koReadXsecGeomD(hid_t xs, int index, int& count, std::span<double> values) {
    return kop_xs_read(xs, {xs_numbered, "CrossSectionGeometry", "Geometry D"}, index, count, values);
}
int koWriteXsecGeomZ(hid_t xs, int index, int count, const double* values, int compression) {
    return kop_xs_write(xs, {xs_numbered, "CrossSectionGeometry", "Geometry Z"}, index, count, values,
                        compression);
}
// A failing open status means that the group of this index could not be opened; a group that
// exists without "Geometry Z" gives 1 with count unchanged, so the two cases can be told apart.
int koReadXsecGeomZ(hid_t xs, int index, int& count, std::span<double> values) {
    return kop_xs_read(xs, {xs_numbered, "CrossSectionGeometry", "Geometry Z"}, index, count, values);
}
// With xs_numbered, "LineProperties" is only a prefix: index 2 leads to the group "LineProperties"
// followed by 2, not to "LineProperties" itself, where the shared definitions lie.
int koWriteLinePropFrom(hid_t xs, int index, int count, const double* values, int compression) {
    return kop_xs_write(xs, {xs_numbered, "LineProperties", "Line Prop. From"}, index, count, values,
                        compression);
}
int koReadLinePropFrom(hid_t xs, int index, int& count, std::span<double> values) {
    return kop_xs_read(xs, {xs_numbered, "LineProperties", "Line Prop. From"}, index, count, values);
}
int koWriteLinePropTo(hid_t xs, int index, int count, const double* values, int compression) {
    return kop_xs_write(xs, {xs_numbered, "LineProperties", "Line Prop. To"}, index, count, values,
                        compression);
}
int koReadLinePropTo(hid_t xs, int index, int& count, std::span<double> values) {
    return kop_xs_read(xs, {xs_numbered, "LineProperties", "Line Prop. To"}, index, count, values);
}
int koWriteLinePropType(hid_t xs, int index, int count, const int* values, int compression) {
    return kop_xs_write(xs, {xs_numbered, "LineProperties", "Line Prop. Type"}, index, count, values,
                        compression);
}
int koReadLinePropType(hid_t xs, int index, int& count, std::span<int> values) {
    return kop_xs_read(xs, {xs_numbered, "LineProperties", "Line Prop. Type"}, index, count, values);
}
// "Line Prop. I-Value" is stored as int32 and "Line Prop. F-Value" as double, in two datasets of
// the same numbered group; the pointer type picks the overload in each case.
int koWriteLinePropIValue(hid_t xs, int index, int count, const int* values, int compression) {
    return kop_xs_write(xs, {xs_numbered, "LineProperties", "Line Prop. I-Value"}, index, count, values,
                        compression);
}
int koReadLinePropIValue(hid_t xs, int index, int& count, std::span<int> values) {
    return kop_xs_read(xs, {xs_numbered, "LineProperties", "Line Prop. I-Value"}, index, count, values);
}
int koWriteLinePropFValue(hid_t xs, int index, int count, const double* values, int compression) {
    return kop_xs_write(xs, {xs_numbered, "LineProperties", "Line Prop. F-Value"}, index, count, values,
                        compression);
}
int koReadLinePropFValue(hid_t xs, int index, int& count, std::span<double> values) {
    return kop_xs_read(xs, {xs_numbered, "LineProperties", "Line Prop. F-Value"}, index, count, values);
}
// The kind is now xs_list, so the family "LineProperties" is the holding group itself: one list
// for the whole cross-section group, not one per section, which is why there is no index
// parameter.
int koWriteLinePropId(hid_t xs, int count, const int* values, int compression) {
    return kop_xs_write(xs, {xs_list, "LineProperties", "Line Prop. ID"}, 0, count, values, compression);
}
int koReadLinePropId(hid_t xs, int& count, std::span<int> values) {
    return kop_xs_read(xs, {xs_list, "LineProperties", "Line Prop. ID"}, 0, count, values);
}
int koWriteLinePropName(hid_t xs, int count, int length, const char* texts) {
    return kop_xs_write_strings(xs, {xs_list, "LineProperties", "Line Prop. Name"}, 0, count, length, texts);
}
int koReadLinePropName(hid_t xs, int& count, int& size, std::span<char> texts) {
    return kop_xs_read_strings(xs, {xs_list, "LineProperties", "Line Prop. Name"}, 0, count, size, &texts);
}
int koGetLinePropNameSize(hid_t xs, int& count, int& size) {
    return kop_xs_read_strings(xs, {xs_list, "LineProperties", "Line Prop. Name"}, 0, count, size, nullptr);
}
// The stored name has the full word "Description" while the point properties use "Desc"; the two
// spellings must not be made alike, or files already written would read as if the dataset were
// missing.
int koWriteLinePropDesc(hid_t xs, int count, int length, const char* texts) {
    return kop_xs_write_strings(xs, {xs_list, "LineProperties", "Line Prop. Description"}, 0, count, length,
                                texts);
}
int koReadLinePropDesc(hid_t xs, int& count, int& size, std::span<char> texts) {
    return kop_xs_read_strings(xs, {xs_list, "LineProperties", "Line Prop. Description"}, 0, count, size,
                               &texts);
}
int koGetLinePropDescSize(hid_t xs, int& count, int& size) {
    return kop_xs_read_strings(xs, {xs_list, "LineProperties", "Line Prop. Description"}, 0, count, size,
                               nullptr);
}
int koWriteLinePropCategory(hid_t xs, int count, const int* values, int compression) {
    return kop_xs_write(xs, {xs_list, "LineProperties", "Line Prop. Category"}, 0, count, values,
                        compression);
}
int koReadLinePropCategory(hid_t xs, int& count, std::span<int> values) {
    return kop_xs_read(xs, {xs_list, "LineProperties", "Line Prop. Category"}, 0, count, values);
}
// Goes through the double overload, unlike the ID, category and exclusive lists beside it in the
// same group, which are int32.
int koWriteLinePropFDefault(hid_t xs, int count, const double* values, int compression) {
    return kop_xs_write(xs, {xs_list, "LineProperties", "Line Prop. F-Default"}, 0, count, values,
                        compression);
}
int koReadLinePropFDefault(hid_t xs, int& count, std::span<double> values) {
    return kop_xs_read(xs, {xs_list, "LineProperties", "Line Prop. F-Default"}, 0, count, values);
}
int koWriteLinePropExclusive(hid_t xs, int count, const int* values, int compression) {
    return kop_xs_write(xs, {xs_list, "LineProperties", "Line Prop. Exclusive"}, 0, count, values,
                        compression);
}
int koReadLinePropExclusive(hid_t xs, int& count, std::span<int> values) {
    return kop_xs_read(xs, {xs_list, "LineProperties", "Line Prop. Exclusive"}, 0, count, values);
}
// xs_enum places the numbered group below "LineProperties" and not directly below xs. index counts
// line-property definitions, not sections: after koWriteNumLineProps with m = 5 the groups 0 to 4
// are there. The name "Line Prop. ID" also occurs among the definitions; only kind and family keep
// the two apart.
int koWriteEnumLinePropId(hid_t xs, int index, int count, const int* values, int compression) {
    return kop_xs_write(xs, {xs_enum, "Material Enums", "Line Prop. ID"}, index, count, values, compression);
}
int koReadEnumLinePropId(hid_t xs, int index, int& count, std::span<int> values) {
    return kop_xs_read(xs, {xs_enum, "Material Enums", "Line Prop. ID"}, index, count, values);
}
int koWriteEnumLinePropEnum(hid_t xs, int index, int count, const int* values, int compression) {
    return kop_xs_write(xs, {xs_enum, "Material Enums", "Line Prop. Enum"}, index, count, values,
                        compression);
}
int koReadEnumLinePropEnum(hid_t xs, int index, int& count, std::span<int> values) {
    return kop_xs_read(xs, {xs_enum, "Material Enums", "Line Prop. Enum"}, index, count, values);
}
int koWriteEnumLinePropName(hid_t xs, int index, int count, int length, const char* texts) {
    return kop_xs_write_strings(xs, {xs_enum, "Material Enums", "Line Prop. Name"}, index, count, length,
                                texts);
}
int koReadEnumLinePropName(hid_t xs, int index, int& count, int& size, std::span<char> texts) {
    return kop_xs_read_strings(xs, {xs_enum, "Material Enums", "Line Prop. Name"}, index, count, size,
                               &texts);
}
// Must be asked anew for each index, as every enumeration list has its own dataset with its own
// count and string size.
int koGetEnLinePropNameSize(hid_t xs, int index, int& count, int& size) {
    return kop_xs_read_strings(xs, {xs_enum, "Material Enums", "Line Prop. Name"}, index, count, size,
                               nullptr);
}
// Belongs to one section, in the group "PointProperties" followed by the index; the same family
// with xs_list, as in koWritePointPropId, names the group of the shared definitions instead.
int koWritePointPropMeasure(hid_t xs, int index, int count, const double* values, int compression) {
    return kop_xs_write(xs, {xs_numbered, "PointProperties", "Point Prop. Measure"}, index, count, values,
                        compression);
}
int koReadPointPropMeasure(hid_t xs, int index, int& count, std::span<double> values) {
    return kop_xs_read(xs, {xs_numbered, "PointProperties", "Point Prop. Measure"}, index, count, values);
}
int koWritePointPropType(hid_t xs, int index, int count, const int* values, int compression) {
    return kop_xs_write(xs, {xs_numbered, "PointProperties", "Point Prop. Type"}, index, count, values,
                        compression);
}
int koReadPointPropType(hid_t xs, int index, int& count, std::span<int> values) {
    return kop_xs_read(xs, {xs_numbered, "PointProperties", "Point Prop. Type"}, index, count, values);
}
int koWritePointPropId(hid_t xs, int count, const int* values, int compression) {
    return kop_xs_write(xs, {xs_list, "PointProperties", "Point Prop. ID"}, 0, count, values, compression);
}
// Opens "PointProperties" itself, so in a file without that group this returns the failing open
// status and not 1; koHasPointProps tests for the group beforehand.
int koReadPointPropId(hid_t xs, int& count, std::span<int> values) {
    return kop_xs_read(xs, {xs_list, "PointProperties", "Point Prop. ID"}, 0, count, values);
}
int koWritePointPropName(hid_t xs, int count, int length, const char* texts) {
    return kop_xs_write_strings(xs, {xs_list, "PointProperties", "Point Prop. Name"}, 0, count, length,
                                texts);
}
int koReadPointPropName(hid_t xs, int& count, int& size, std::span<char> texts) {
    return kop_xs_read_strings(xs, {xs_list, "PointProperties", "Point Prop. Name"}, 0, count, size, &texts);
}
int koGetPointPropNameSize(hid_t xs, int& count, int& size) {
    return kop_xs_read_strings(xs, {xs_list, "PointProperties", "Point Prop. Name"}, 0, count, size, nullptr);
}
int koWritePointPropDesc(hid_t xs, int count, int length, const char* texts) {
    return kop_xs_write_strings(xs, {xs_list, "PointProperties", "Point Prop. Desc"}, 0, count, length,
                                texts);
}
int koReadPointPropDesc(hid_t xs, int& count, int& size, std::span<char> texts) {
    return kop_xs_read_strings(xs, {xs_list, "PointProperties", "Point Prop. Desc"}, 0, count, size, &texts);
}
int koGetPointPropDescSize(hid_t xs, int& count, int& size) {
    return kop_xs_read_strings(xs, {xs_list, "PointProperties", "Point Prop. Desc"}, 0, count, size, nullptr);
}
int koWritePointPropExcl(hid_t xs, int count, const int* values, int compression) {
    return kop_xs_write(xs, {xs_list, "PointProperties", "Point Prop. Exclusive"}, 0, count, values,
                        compression);
}
// Holds one slot per profile, not per section, so count need not match that of koWriteTopoIds.
int koWriteTopoNames(hid_t xs, int count, int length, const char* texts) {
    return kop_xs_write_strings(xs, {xs_list, "Profiles", "Topo Name"}, 0, count, length, texts);
}
int koReadTopoNames(hid_t xs, int& count, int& size, std::span<char> texts) {
    return kop_xs_read_strings(xs, {xs_list, "Profiles", "Topo Name"}, 0, count, size, &texts);
}
int koGetTopoNamesSize(hid_t xs, int& count, int& size) {
    return kop_xs_read_strings(xs, {xs_list, "Profiles", "Topo Name"}, 0, count, size, nullptr);
}
int koWriteTopoDescs(hid_t xs, int count, int length, const char* texts) {
    return kop_xs_write_strings(xs, {xs_list, "Profiles", "Topo Desc"}, 0, count, length, texts);
}
int koReadTopoDescs(hid_t xs, int& count, int& size, std::span<char> texts) {
    return kop_xs_read_strings(xs, {xs_list, "Profiles", "Topo Desc"}, 0, count, size, &texts);
}
// Names and descriptions have separate slot lengths, so a buffer sized by koGetTopoNamesSize may
// be too small for koReadTopoDescs, which then gives -4301 and leaves the buffer untouched.
int koGetTopoDescsSize(hid_t xs, int& count, int& size) {
    return kop_xs_read_strings(xs, {xs_list, "Profiles", "Topo Desc"}, 0, count, size, nullptr);
}

}  // namespace qel
