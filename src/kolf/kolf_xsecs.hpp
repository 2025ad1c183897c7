#pragma once
// Cross sections: a subtree below a group of type "XSECS" holding per
// section an identifier, names, station, types, link and note (group
// "XSECS"), a geometry, line and point properties per section (numbered
// groups "CrossSectionGeometry" i, "LineProperties" i, "PointProperties" i,
// i from 0), the shared line-property definitions with one enumeration list
// each ("Material Enums" k below "LineProperties"), the point-property
// definitions, and the names and descriptions of the profiles ("Profiles").
//
// Each dataset is written once (a second write fails and keeps the first).
// Integers are int32, reals double, strings count slots of length + 1
// characters. A read opens the holding group (its failing status is
// returned, nothing changed), fills count (and the stored string size) when
// the dataset exists and then reads into the caller's buffer; a buffer too
// small for what is stored gives -4301 with the counts filled and the buffer
// untouched. Otherwise reads return 1, also when the dataset is missing
// (the out arguments are then left as they were).
#include <hdf5.h>

#include <span>

#include "kolf/kolf_types.hpp"

namespace qel {

// ---- set-up and counts ----
// The "XSECS" group at name below parent with its five subgroups; the
// group (also in group, left open) or -1.
[[nodiscard]] hid_t koCreateXsecsGroup(hid_t parent, const char* name, hid_t& group);
// Stores the number of sections n and creates the numbered groups 0 .. n-1
// of the geometry, line and point properties. 1, the first failing status,
// or -4301 for a negative n.
[[nodiscard]] int koCreateXsecsSubgroups(hid_t xs, int n, int compression);
[[nodiscard]] int koGetNumCrossSections(hid_t xs, int& n);
// Stores the number of line-property definitions m and creates "Material
// Enums" 0 .. m-1; the status of the count's write (-4301 for a negative m).
[[nodiscard]] int koWriteNumLineProps(hid_t xs, int m, int compression);
[[nodiscard]] int koReadNumLineProps(hid_t xs, int& m);
[[nodiscard]] int koWriteNumLinePropEnums(hid_t xs, int k, int number, int compression);
[[nodiscard]] int koReadNumLinePropEnums(hid_t xs, int k, int& number);
// 1 when the group has "PointProperties", else the failing open status.
[[nodiscard]] int koHasPointProps(hid_t xs);

// ---- the datasets: writer, reader and, for strings, the size query ----
[[nodiscard]] int koWriteCsIds(hid_t xs, int count, const int* values, int compression);
[[nodiscard]] int koReadCsIds(hid_t xs, int& count, std::span<int> values);
[[nodiscard]] int koWriteCsNames(hid_t xs, int count, int length, const char* texts);
[[nodiscard]] int koReadCsNames(hid_t xs, int& count, int& size, std::span<char> texts);
[[nodiscard]] int koGetCsNamesSize(hid_t xs, int& count, int& size);
[[nodiscard]] int koWriteReachNames(hid_t xs, int count, int length, const char* texts);
[[nodiscard]] int koReadReachNames(hid_t xs, int& count, int& size, std::span<char> texts);
[[nodiscard]] int koGetReachNamesSize(hid_t xs, int& count, int& size);
[[nodiscard]] int koWriteTopoIds(hid_t xs, int count, int length, const char* texts);
[[nodiscard]] int koReadTopoIds(hid_t xs, int& count, int& size, std::span<char> texts);
[[nodiscard]] int koGetTopoIdsSize(hid_t xs, int& count, int& size);
[[nodiscard]] int koWriteStations(hid_t xs, int count, const double* values, int compression);
[[nodiscard]] int koReadStations(hid_t xs, int& count, std::span<double> values);
[[nodiscard]] int koWriteTypes(hid_t xs, int count, const int* values, int compression);
[[nodiscard]] int koReadTypes(hid_t xs, int& count, std::span<int> values);
[[nodiscard]] int koWritePTypes(hid_t xs, int count, const int* values, int compression);
[[nodiscard]] int koReadPTypes(hid_t xs, int& count, std::span<int> values);
[[nodiscard]] int koWriteCsdbLinks(hid_t xs, int count, const int* values, int compression);
[[nodiscard]] int koReadCsdbLinks(hid_t xs, int& count, std::span<int> values);
[[nodiscard]] int koWriteNotes(hid_t xs, int count, int length, const char* texts);
[[nodiscard]] int koReadNotes(hid_t xs, int& count, int& size, std::span<char> texts);
[[nodiscard]] int koGetNotesSize(hid_t xs, int& count, int& size);
[[nodiscard]] int koWriteXsecGeomX(hid_t xs, int index, int count, const double* values, int compression);
[[nodiscard]] int koReadXsecGeomX(hid_t xs, int index, int& count, std::span<double> values);
[[nodiscard]] int koWriteXsecGeomY(hid_t xs, int index, int count, const double* values, int compression);
[[nodiscard]] int koReadXsecGeomY(hid_t xs, int index, int& count, std::span<double> values);
[[nodiscard]] int koWriteXsecGeomD(hid_t xs, int index, int count, const double* values, int compression);
[[nodiscard]] int koReadXsecGeomD(hid_t xs, int index, int& count, std::span<double> values);
[[nodiscard]] int koWriteXsecGeomZ(hid_t xs, int index, int count, const double* values, int compression);
[[nodiscard]] int koReadXsecGeomZ(hid_t xs, int index, int& count, std::span<double> values);
[[nodiscard]] int koWriteLinePropFrom(hid_t xs, int index, int count, const double* values, int compression);
[[nodiscard]] int koReadLinePropFrom(hid_t xs, int index, int& count, std::span<double> values);
[[nodiscard]] int koWriteLinePropTo(hid_t xs, int index, int count, const double* values, int compression);
[[nodiscard]] int koReadLinePropTo(hid_t xs, int index, int& count, std::span<double> values);
[[nodiscard]] int koWriteLinePropType(hid_t xs, int index, int count, const int* values, int compression);
[[nodiscard]] int koReadLinePropType(hid_t xs, int index, int& count, std::span<int> values);
[[nodiscard]] int koWriteLinePropIValue(hid_t xs, int index, int count, const int* values, int compression);
[[nodiscard]] int koReadLinePropIValue(hid_t xs, int index, int& count, std::span<int> values);
[[nodiscard]] int koWriteLinePropFValue(hid_t xs, int index, int count, const double* values,
                                        int compression);
[[nodiscard]] int koReadLinePropFValue(hid_t xs, int index, int& count, std::span<double> values);
[[nodiscard]] int koWriteLinePropId(hid_t xs, int count, const int* values, int compression);
[[nodiscard]] int koReadLinePropId(hid_t xs, int& count, std::span<int> values);
[[nodiscard]] int koWriteLinePropName(hid_t xs, int count, int length, const char* texts);
[[nodiscard]] int koReadLinePropName(hid_t xs, int& count, int& size, std::span<char> texts);
[[nodiscard]] int koGetLinePropNameSize(hid_t xs, int& count, int& size);
[[nodiscard]] int koWriteLinePropDesc(hid_t xs, int count, int length, const char* texts);
[[nodiscard]] int koReadLinePropDesc(hid_t xs, int& count, int& size, std::span<char> texts);
[[nodiscard]] int koGetLinePropDescSize(hid_t xs, int& count, int& size);
[[nodiscard]] int koWriteLinePropCategory(hid_t xs, int count, const int* values, int compression);
[[nodiscard]] int koReadLinePropCategory(hid_t xs, int& count, std::span<int> values);
[[nodiscard]] int koWriteLinePropFDefault(hid_t xs, int count, const double* values, int compression);
[[nodiscard]] int koReadLinePropFDefault(hid_t xs, int& count, std::span<double> values);
[[nodiscard]] int koWriteLinePropExclusive(hid_t xs, int count, const int* values, int compression);
[[nodiscard]] int koReadLinePropExclusive(hid_t xs, int& count, std::span<int> values);
[[nodiscard]] int koWriteEnumLinePropId(hid_t xs, int index, int count, const int* values, int compression);
[[nodiscard]] int koReadEnumLinePropId(hid_t xs, int index, int& count, std::span<int> values);
[[nodiscard]] int koWriteEnumLinePropEnum(hid_t xs, int index, int count, const int* values, int compression);
[[nodiscard]] int koReadEnumLinePropEnum(hid_t xs, int index, int& count, std::span<int> values);
[[nodiscard]] int koWriteEnumLinePropName(hid_t xs, int index, int count, int length, const char* texts);
[[nodiscard]] int koReadEnumLinePropName(hid_t xs, int index, int& count, int& size, std::span<char> texts);
[[nodiscard]] int koGetEnLinePropNameSize(hid_t xs, int index, int& count, int& size);
[[nodiscard]] int koWritePointPropMeasure(hid_t xs, int index, int count, const double* values,
                                          int compression);
[[nodiscard]] int koReadPointPropMeasure(hid_t xs, int index, int& count, std::span<double> values);
[[nodiscard]] int koWritePointPropType(hid_t xs, int index, int count, const int* values, int compression);
[[nodiscard]] int koReadPointPropType(hid_t xs, int index, int& count, std::span<int> values);
[[nodiscard]] int koWritePointPropId(hid_t xs, int count, const int* values, int compression);
[[nodiscard]] int koReadPointPropId(hid_t xs, int& count, std::span<int> values);
[[nodiscard]] int koWritePointPropName(hid_t xs, int count, int length, const char* texts);
[[nodiscard]] int koReadPointPropName(hid_t xs, int& count, int& size, std::span<char> texts);
[[nodiscard]] int koGetPointPropNameSize(hid_t xs, int& count, int& size);
[[nodiscard]] int koWritePointPropDesc(hid_t xs, int count, int length, const char* texts);
[[nodiscard]] int koReadPointPropDesc(hid_t xs, int& count, int& size, std::span<char> texts);
[[nodiscard]] int koGetPointPropDescSize(hid_t xs, int& count, int& size);
[[nodiscard]] int koWritePointPropExcl(hid_t xs, int count, const int* values, int compression);
[[nodiscard]] int koWriteTopoNames(hid_t xs, int count, int length, const char* texts);
[[nodiscard]] int koReadTopoNames(hid_t xs, int& count, int& size, std::span<char> texts);
[[nodiscard]] int koGetTopoNamesSize(hid_t xs, int& count, int& size);
[[nodiscard]] int koWriteTopoDescs(hid_t xs, int count, int length, const char* texts);
[[nodiscard]] int koReadTopoDescs(hid_t xs, int& count, int& size, std::span<char> texts);
[[nodiscard]] int koGetTopoDescsSize(hid_t xs, int& count, int& size);

}  // namespace qel
