#pragma once
// Structured grid groups ("GRID"): kind, dimensions, extrusion, origin and
// orientation as attributes of the group, coordinates along each axis and
// extrusion values as datasets, and property groups for the grid, its cells
// and its nodes. Codes are stored as given; only their ranges are tested.
// No operation tests the group's "Grouptype".
#include <hdf5.h>

#include "kolf/kolf_types.hpp"

namespace qel {

// ---- writing ----
// -4601 unless 0 <= type <= 3.
[[nodiscard]] int koSetGridType(hid_t grid, int type);
// -4602 unless 2 or 3.
[[nodiscard]] int koSetNumDimensions(hid_t grid, int numDimensions);
[[nodiscard]] int koSetExtrusionType(hid_t grid, int type);
// The double attributes are only created: a second call fails.
[[nodiscard]] int koSetOrigin(hid_t grid, double x, double y, double z);
// -4601 unless 0 or 1.
[[nodiscard]] int koSetOrientation(hid_t grid, int orientation);
[[nodiscard]] int koSetBearing(hid_t grid, double angle);
[[nodiscard]] int koSetDip(hid_t grid, double angle);
[[nodiscard]] int koSetRoll(hid_t grid, double angle);
[[nodiscard]] int koSetComputationalOrigin(hid_t grid, int value);
[[nodiscard]] int koSetUDirection(hid_t grid, int value);
[[nodiscard]] int koSetNumCellsI(hid_t grid, int n);
[[nodiscard]] int koSetNumCellsJ(hid_t grid, int n);
[[nodiscard]] int koSetNumCellsK(hid_t grid, int n);
[[nodiscard]] int koSetGridCoordsI(hid_t grid, int n, const double* values);
[[nodiscard]] int koSetGridCoordsJ(hid_t grid, int n, const double* values);
// -4602 unless "Numdimensions" is 3 (the read's status when it cannot be read).
[[nodiscard]] int koSetGridCoordsK(hid_t grid, int n, const double* values);
// numLayers layers of values: per layer 1 (extrusion type 0), one per node
// (2) or one per cell (3) of the I x J plane; -4603 for type 1 or another
// type, -4604 for another count.
[[nodiscard]] int koWriteExtrudeLayerData(hid_t grid, int numLayers, int n, const double* values);

// ---- reading ----
[[nodiscard]] int koGetGridType(hid_t grid, int& value);
[[nodiscard]] int koGetExtrusionType(hid_t grid, int& value);
[[nodiscard]] int koGetNumDimensions(hid_t grid, int& value);
[[nodiscard]] int koGetOrientation(hid_t grid, int& value);
[[nodiscard]] int koGetComputationalOrigin(hid_t grid, int& value);
[[nodiscard]] int koGetUDirection(hid_t grid, int& value);
[[nodiscard]] int koGetNumCellsI(hid_t grid, int& value);
[[nodiscard]] int koGetNumCellsJ(hid_t grid, int& value);
[[nodiscard]] int koGetNumCellsK(hid_t grid, int& value);
[[nodiscard]] int koGetExtrudeNumLayers(hid_t grid, int& value);
[[nodiscard]] int koGetOrigin(hid_t grid, double& x, double& y, double& z);
[[nodiscard]] int koGetBearing(hid_t grid, double& angle);
[[nodiscard]] int koGetDip(hid_t grid, double& angle);
[[nodiscard]] int koGetRoll(hid_t grid, double& angle);
// Whether the attribute exists, asked quietly; 1.
[[nodiscard]] int koOriginDefined(hid_t grid, bool& defined);
[[nodiscard]] int koBearingDefined(hid_t grid, bool& defined);
[[nodiscard]] int koDipDefined(hid_t grid, bool& defined);
[[nodiscard]] int koRollDefined(hid_t grid, bool& defined);
[[nodiscard]] int koCompOriginDefined(hid_t grid, bool& defined);
[[nodiscard]] int koUDirectionDefined(hid_t grid, bool& defined);
// Exactly n stored values, else -4304.
[[nodiscard]] int koGetGridCoordsI(hid_t grid, int n, double* values);
[[nodiscard]] int koGetGridCoordsJ(hid_t grid, int n, double* values);
[[nodiscard]] int koGetGridCoordsK(hid_t grid, int n, double* values);
[[nodiscard]] int koGetExtrudeValues(hid_t grid, int n, double* values);

// ---- property groups (the caller closes them) ----
[[nodiscard]] hid_t koCreateGridPropGroup(hid_t grid, hid_t& group);
[[nodiscard]] hid_t koGetGridPropGroup(hid_t grid, hid_t& group);
[[nodiscard]] hid_t koCreateGridCellPropGrp(hid_t grid, hid_t& group);
[[nodiscard]] hid_t koGetGridCellPropGroup(hid_t grid, hid_t& group);
[[nodiscard]] hid_t koCreateGridNodePropGrp(hid_t grid, hid_t& group);
[[nodiscard]] hid_t koGetGridNodePropGroup(hid_t grid, hid_t& group);

}  // namespace qel
