// Structured grid groups.
#include "kolf/kolf_grid.hpp"

#include <cstdint>

#include "kolf/kolf_attributes.hpp"
#include "kolf/kolf_create_params.hpp"
#include "kolf/kolf_mesh.hpp"
#include "kolf/kolf_storage.hpp"

namespace qel {

namespace {

constexpr const char* a_gridtype = "Gridtype";
constexpr const char* a_numdims = "Numdimensions";
constexpr const char* a_extrudetype = "Extrudetype";
constexpr const char* a_origin = "Origin";
constexpr const char* a_orientation = "Orientation";
constexpr const char* a_bearing = "Bearing";
constexpr const char* a_dip = "Dip";
constexpr const char* a_roll = "Roll";
constexpr const char* a_comp_origin = "CompOrigin";
constexpr const char* a_direction = "Direction";
constexpr const char* a_num_i = "NumI";
constexpr const char* a_num_j = "NumJ";
constexpr const char* a_num_k = "NumK";
constexpr const char* a_layers = "Extrudelayers";
constexpr const char* d_coords_i = "CoordsI";
constexpr const char* d_coords_j = "CoordsJ";
constexpr const char* d_coords_k = "CoordsK";
constexpr const char* d_extrude = "Extrudevals";

int set_int(hid_t grid, const char* name, int v) {
    return kopWriteIntAttribute(grid, name, 1, &v);
}
int get_int(hid_t grid, const char* name, int& v) {
    return kopReadIntAttribute(grid, name, 1, &v);
}
int set_double(hid_t grid, const char* name, double v) {
    return kopWriteDoubleAttribute(grid, name, 1, &v);
}
int get_double(hid_t grid, const char* name, double& v) {
    return kopReadDoubleAttribute(grid, name, 1, &v);
}
// The answer goes into d; the return is 1 whatever status the attribute check gives, so callers
// look at d.
int defined(hid_t grid, const char* name, bool& d) {
    (void)kopDoesAttributeExist(grid, name, d);
    return 1;
}

// A contiguous, uncompressed one-dimensional double dataset of n values.
int write_doubles(hid_t grid, const char* name, int n, const double* values) {
    // An empty dataset is allowed, and values may then be null. A negative n has to stop here,
    // before the cast to hsize_t turns it into a huge size.
    if (n < 0 || (n > 0 && values == nullptr)) return ko_out_of_range;
    KopCreateParams p;
    int st = kopInitCreateParams(p, 1, false, -1);
    if (st >= 0) st = kopSetCreateDim(p, 0, static_cast<hsize_t>(n), static_cast<hsize_t>(n), 0);
    if (st < 0) return st;
    return kopWriteDsetDouble(grid, name, p, values);
}

int read_doubles(hid_t grid, const char* name, int n, double* values) {
    if (n < 0) return ko_bad_dataset;
    return kopReadDset1DDouble(grid, name, static_cast<hsize_t>(n), values);
}

}  // namespace

int koSetGridType(hid_t grid, int type) {
    return type < 0 || type > 3 ? ko_grid_value : set_int(grid, a_gridtype, type);
}
int koSetNumDimensions(hid_t grid, int numDimensions) {
    return numDimensions != 2 && numDimensions != 3 ? ko_grid_dims : set_int(grid, a_numdims, numDimensions);
}
// Type 1 can be stored, but koWriteExtrudeLayerData takes layer data only for types 0, 2 and 3.
int koSetExtrusionType(hid_t grid, int type) {
    return type < 0 || type > 3 ? ko_grid_value : set_int(grid, a_extrudetype, type);
}
// One attribute holds all three coordinates, so the origin is defined as a whole or not at all.
int koSetOrigin(hid_t grid, double x, double y, double z) {
    const double v[3] = {x, y, z};
    return kopWriteDoubleAttribute(grid, a_origin, 3, v);
}
int koSetOrientation(hid_t grid, int orientation) {
    return orientation != 0 && orientation != 1 ? ko_grid_value : set_int(grid, a_orientation, orientation);
}
int koSetBearing(hid_t grid, double angle) {
    return set_double(grid, a_bearing, angle);
}
int koSetDip(hid_t grid, double angle) {
    return set_double(grid, a_dip, angle);
}
int koSetRoll(hid_t grid, double angle) {
    return set_double(grid, a_roll, angle);
}
// Stored as given, with no range test; the same goes for koSetUDirection and the cell counts.
int koSetComputationalOrigin(hid_t grid, int value) {
    return set_int(grid, a_comp_origin, value);
}
int koSetUDirection(hid_t grid, int value) {
    return set_int(grid, a_direction, value);
}
// This counts cells, and a direction has one node more than cells; koWriteExtrudeLayerData relies
// on that when it checks values per node.
int koSetNumCellsI(hid_t grid, int n) {
    return set_int(grid, a_num_i, n);
}
int koSetNumCellsJ(hid_t grid, int n) {
    return set_int(grid, a_num_j, n);
}
int koSetNumCellsK(hid_t grid, int n) {
    return set_int(grid, a_num_k, n);
}
int koSetGridCoordsI(hid_t grid, int n, const double* values) {
    return write_doubles(grid, d_coords_i, n, values);
}
int koSetGridCoordsJ(hid_t grid, int n, const double* values) {
    return write_doubles(grid, d_coords_j, n, values);
}
// Needs koSetNumDimensions first: if that attribute cannot be read, the status of the read is
// returned, and a stored 2 gives ko_grid_dims.
int koSetGridCoordsK(hid_t grid, int n, const double* values) {
    int dims = 0;
    int st = get_int(grid, a_numdims, dims);
    if (st < 0) return st;
    if (dims != 3) return ko_grid_dims;
    return write_doubles(grid, d_coords_k, n, values);
}

// The number of values must match the grid. With NumI = 4, NumJ = 3 and 2 layers, type 2 expects 5
// x 4 x 2 = 40 values, type 3 expects 4 x 3 x 2 = 24, and type 0 expects 2, one per layer.
int koWriteExtrudeLayerData(hid_t grid, int numLayers, int n, const double* values) {
    int type = 0;
    int st = get_int(grid, a_extrudetype, type);
    if (st < 0) return st;
    // Held in 64 bits because a plane can exceed an int: 50000 x 50000 cells make 2.5 billion.
    int64_t expected = 0;
    if (type == 2 || type == 3) {
        int ni = 0, nj = 0;
        if (get_int(grid, a_num_i, ni) < 0) ni = 0;
        st = get_int(grid, a_num_j, nj);
        if (st < 0) return st;
        // Per layer one value per node (type 2) or per cell (type 3) of the I x J plane.
        expected = type == 2 ? (int64_t{ni} + 1) * (int64_t{nj} + 1) : int64_t{ni} * int64_t{nj};
        expected *= numLayers;
    } else if (type == 0) {
        expected = numLayers;
    } else {
        return ko_grid_extrusion;
    }
    // Tested before anything is written, so a wrong count leaves the stored layers and values as
    // they were. n is widened rather than expected narrowed, so a large product cannot match by
    // wrapping.
    if (n < 0 || int64_t{n} != expected) return ko_grid_extrusion_count;
    st = set_int(grid, a_layers, numLayers);
    if (st < 0) return st;
    return write_doubles(grid, d_extrude, n, values);
}

int koGetGridType(hid_t grid, int& value) {
    return get_int(grid, a_gridtype, value);
}
int koGetExtrusionType(hid_t grid, int& value) {
    return get_int(grid, a_extrudetype, value);
}
int koGetNumDimensions(hid_t grid, int& value) {
    return get_int(grid, a_numdims, value);
}
int koGetOrientation(hid_t grid, int& value) {
    return get_int(grid, a_orientation, value);
}
int koGetComputationalOrigin(hid_t grid, int& value) {
    return get_int(grid, a_comp_origin, value);
}
int koGetUDirection(hid_t grid, int& value) {
    return get_int(grid, a_direction, value);
}
int koGetNumCellsI(hid_t grid, int& value) {
    return get_int(grid, a_num_i, value);
}
int koGetNumCellsJ(hid_t grid, int& value) {
    return get_int(grid, a_num_j, value);
}
int koGetNumCellsK(hid_t grid, int& value) {
    return get_int(grid, a_num_k, value);
}
// Reads the count that koWriteExtrudeLayerData stored along with the values; it has no setter of
// its own.
int koGetExtrudeNumLayers(hid_t grid, int& value) {
    return get_int(grid, a_layers, value);
}
int koGetOrigin(hid_t grid, double& x, double& y, double& z) {
    // Read into a local array first, so x, y and z keep their values when the attribute cannot be
    // read.
    double v[3] = {};
    int st = kopReadDoubleAttribute(grid, a_origin, 3, v);
    if (st < 0) return st;
    x = v[0];
    y = v[1];
    z = v[2];
    return st;
}
int koGetBearing(hid_t grid, double& angle) {
    return get_double(grid, a_bearing, angle);
}
int koGetDip(hid_t grid, double& angle) {
    return get_double(grid, a_dip, angle);
}
int koGetRoll(hid_t grid, double& angle) {
    return get_double(grid, a_roll, angle);
}
// The presence tests let a caller find out whether an optional value was set before asking the
// matching getter for it.
int koOriginDefined(hid_t grid, bool& d) {
    return defined(grid, a_origin, d);
}
int koBearingDefined(hid_t grid, bool& d) {
    return defined(grid, a_bearing, d);
}
int koDipDefined(hid_t grid, bool& d) {
    return defined(grid, a_dip, d);
}
int koRollDefined(hid_t grid, bool& d) {
    return defined(grid, a_roll, d);
}
int koCompOriginDefined(hid_t grid, bool& d) {
    return defined(grid, a_comp_origin, d);
}
int koUDirectionDefined(hid_t grid, bool& d) {
    return defined(grid, a_direction, d);
}
int koGetGridCoordsI(hid_t grid, int n, double* values) {
    return read_doubles(grid, d_coords_i, n, values);
}
int koGetGridCoordsJ(hid_t grid, int n, double* values) {
    return read_doubles(grid, d_coords_j, n, values);
}
int koGetGridCoordsK(hid_t grid, int n, double* values) {
    return read_doubles(grid, d_coords_k, n, values);
}
// n is the total over all layers, as given to koWriteExtrudeLayerData, not the number of layers.
int koGetExtrudeValues(hid_t grid, int n, double* values) {
    return read_doubles(grid, d_extrude, n, values);
}

hid_t koCreateGridPropGroup(hid_t grid, hid_t& group) {
    return kop_open_or_create_props(grid, "PROPERTIES", group);
}
// Makes the same call as koCreateGridPropGroup, so the two behave alike; the cell and node pairs
// below are built the same way.
hid_t koGetGridPropGroup(hid_t grid, hid_t& group) {
    return kop_open_or_create_props(grid, "PROPERTIES", group);
}
hid_t koCreateGridCellPropGrp(hid_t grid, hid_t& group) {
    return kop_open_or_create_props(grid, "GridCellProps", group);
}
hid_t koGetGridCellPropGroup(hid_t grid, hid_t& group) {
    return kop_open_or_create_props(grid, "GridCellProps", group);
}
hid_t koCreateGridNodePropGrp(hid_t grid, hid_t& group) {
    return kop_open_or_create_props(grid, "GridNodeProps", group);
}
hid_t koGetGridNodePropGroup(hid_t grid, hid_t& group) {
    return kop_open_or_create_props(grid, "GridNodeProps", group);
}

}  // namespace qel
