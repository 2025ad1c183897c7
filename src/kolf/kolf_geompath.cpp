// Geometric paths.
#include "kolf/kolf_geompath.hpp"

#include <limits>
#include <new>
#include <vector>

#include "kolf/kolf_attributes.hpp"
#include "kolf/kolf_create_params.hpp"
#include "kolf/kolf_errors.hpp"
#include "kolf/kolf_groups.hpp"
#include "kolf/kolf_handle.hpp"
#include "kolf/kolf_layout.hpp"
#include "kolf/kolf_settings.hpp"
#include "kolf/kolf_storage.hpp"

namespace qel {

namespace {

// Stores the tracks of moving points in one group, time by time, and reads them back by time, by
// path or by a list of paths. A save checks its input against the stored T x P x d locations, adds
// the time and a layer of positions, then folds those positions into the running minimum and
// maximum. The first save creates both datasets from the compression and null value kept on the
// group, so the group has to be set up first. Readers take d from the stored locations and turn
// 1-based numbers into 0-based offsets.
constexpr const char* g_guid = "Guid";
constexpr const char* g_compression = "GeompathCompression";
constexpr const char* g_null = "GeompathNullvalue";
constexpr const char* g_times = "Times";
constexpr const char* g_locations = "Locations";
constexpr const char* g_mins = "GeompathMins";
constexpr const char* g_maxs = "GeompathMaxs";
// Paths per chunk of "Locations". A chunk covers one time, 20 paths and all d coordinates, so a
// save of 45 paths touches three chunks.
constexpr hsize_t g_path_chunk = 20;

int fail(const char* message, int status) {
    kopAddError(message);
    return status;
}

// Tests by opening, since a missing dataset is a normal answer here. quiet is declared before d
// and so outlives it, covering both the open and the close.
bool dataset_exists(hid_t group, const char* name) {
    kop_quiet_errors quiet;
    kop_handle d(H5Dopen2(group, name, H5P_DEFAULT), H5Dclose);
    return d.ok();
}

bool attribute_exists(hid_t group, const char* name) {
    bool e = false;
    (void)kopDoesAttributeExist(group, name, e);
    return e;
}

// Rank and dimensions of a dataset: 1, -4101 for a dataspace that is not
// simple, -1 when its shape cannot be had, HDF5's status when it cannot be opened.
int shape_of(hid_t group, const char* name, int& rank, std::vector<hsize_t>& dims) {
    kop_handle d(H5Dopen2(group, name, H5P_DEFAULT), H5Dclose);
    if (!d.ok()) return kop_status(d.get());
    kop_handle space(H5Dget_space(d.get()), H5Sclose);
    if (!space.ok()) return ko_failed;
    if (H5Sis_simple(space.get()) <= 0) return ko_bad_dataspace;
    std::vector<hsize_t> maxDims;
    if (kopGetDataspaceDims(space.get(), rank, dims, maxDims) < 1) return ko_failed;
    return 1;
}

// Rewrites an existing attribute of as many values as v holds.
int write_attr_doubles(hid_t group, const char* name, const double* v) {
    // H5Awrite takes no count: it reads as many doubles from v as the attribute's dataspace holds,
    // so v must be at least that long.
    kop_handle a(H5Aopen(group, name, H5P_DEFAULT), H5Aclose);
    if (!a.ok()) return kop_status(a.get());
    return H5Awrite(a.get(), H5T_NATIVE_DOUBLE, v);
}

}  // namespace

// group is assigned before the other writes, so it holds an open identifier even when one of them
// fails. A null guid is stored as an empty text. The compression and null value are only recorded
// here; the first koWriteParticleTimestep reads them back to create its datasets.
int koCreateGeomPathGroup(hid_t loc, const char* path, const char* guid, int compression, hid_t& group,
                          double nullValue) {
    group = kopCreateGroupPath(loc, path, ko_type_geom_paths);
    if (group < 0) return fail("Failure creating Geometric Path Group", kop_status(group));
    int st = kopWriteStringDataset(group, g_guid, guid == nullptr ? "" : guid);
    if (st < 0) return fail("Failure writing GUID for Geometric Path Group", st);
    st = kopWriteIntAttribute(group, g_compression, 1, &compression);
    if (st < 0) return fail("Failure writing compression type for Geometric Path Group", st);
    st = kopWriteDoubleAttribute(group, g_null, 1, &nullValue);
    if (st < 0) return fail("Failure writing NULLVALUE for Geometric Path Group", st);
    return st;
}

// Each dataset is created when missing and appended to otherwise, judged by its own presence in
// the group. On success the status of the "Locations" write is returned, not that of the attribute
// updates after it.
int koWriteParticleTimestep(hid_t group, int dimension, double time, int numPaths, const double* locations) {
    if (numPaths < 1) return fail("Error-Trying to save a timestep with 0 Geometric Paths", ko_failed);
    if (dimension < 1 || locations == nullptr)
        return fail("Error-Can't get Geometric Paths data info", ko_failed);
    const bool haveLocations = dataset_exists(group, g_locations);
    const bool haveTimes = dataset_exists(group, g_times);
    int compression = -1;
    int st = kopReadIntAttribute(group, g_compression, 1, &compression);
    if (st < 0) return st;
    const hsize_t P = static_cast<hsize_t>(numPaths), d = static_cast<hsize_t>(dimension);

    // The stored locations are checked before anything is written, so that a
    // refused save leaves "Times" and "Locations" in step.
    std::vector<hsize_t> ldims;
    if (haveLocations) {
        int rank = 0;
        st = shape_of(group, g_locations, rank, ldims);
        if (st == ko_bad_dataspace) return fail("Error-Geometric Paths data is not simple", ko_failed);
        // The first save fixes the number of coordinates; a layer of another width would not fit
        // the stored T x P x d block.
        if (st < 0 || rank != 3 || ldims[2] != d)
            return fail("Error-Can't get Geometric Paths data info", ko_failed);
        if (P < ldims[1]) return fail("Error-Can't reduce the number of Geometric Paths", ko_failed);
    }

    if (!haveTimes) {
        KopCreateParams p;
        st = kop_series_params(compression, p);
        if (st >= 0) st = kopWriteDsetDouble(group, g_times, p, &time);
        if (st < 0) return fail("Error-Unable to write Geometric Path times", st);
    } else {
        st = kopAppendDset1DDouble(group, g_times, 1, &time);
        if (st < 0) return st;
    }

    if (!haveLocations) {
        double nullValue = 0.0;
        // The null value becomes the fill value of the new dataset, which later supplies the
        // earlier positions of paths that join after the first save.
        st = kopReadDoubleAttribute(group, g_null, 1, &nullValue);
        if (st < 0) return fail("Error-Unable to read Geometric Path NullValue", st);
        KopCreateParams p;
        st = kopInitCreateParams(p, 3, true, compression);
        // Times and paths are unlimited so that later saves can extend them, while the coordinate
        // dimension is capped at d. The starting shape is 1 x P x d.
        if (st >= 0) st = kopSetCreateDim(p, 0, 1, H5S_UNLIMITED, 1);
        if (st >= 0) st = kopSetCreateDim(p, 1, P, H5S_UNLIMITED, g_path_chunk);
        if (st >= 0) st = kopSetCreateDim(p, 2, d, d, d);
        if (st >= 0) st = kopSetCreateFillValue(p, H5T_NATIVE_DOUBLE, &nullValue);
        if (st >= 0) st = kopWriteDsetDouble(group, g_locations, p, locations);
        if (st < 0) return st;
    } else {
        if (P > ldims[1]) {
            // New paths hold the null value (the fill value) at every earlier time.
            kop_handle ds(H5Dopen2(group, g_locations, H5P_DEFAULT), H5Dclose);
            // Only the path dimension grows here; the append below adds the time. With 3 times of
            // 10 paths and P = 12, the dataset goes from 3 x 10 x d to 3 x 12 x d, then to 4 x 12
            // x d.
            const hsize_t extent[3] = {ldims[0], P, ldims[2]};
            if (!ds.ok() || H5Dset_extent(ds.get(), extent) < 0)
                return fail("Error-Can't extend the space of the Geometric Paths", ko_failed);
        }
        st = kopAppendDset3DDouble(group, g_locations, 1, P, d, locations);
        if (st < 0) return st;
    }
    const int result = st;

    // Running minimum and maximum of each coordinate.
    const bool haveMins = attribute_exists(group, g_mins), haveMaxs = attribute_exists(group, g_maxs);
    // The limits start reversed, so that the first finite value of a coordinate settles both.
    std::vector<double> mins(d, std::numeric_limits<double>::max());
    std::vector<double> maxs(d, -std::numeric_limits<double>::max());
    if (!haveMins && !haveMaxs) {
        const int n = static_cast<int>(d);
        // These starting values only create the attributes at length d, because write_attr_doubles
        // below can rewrite an attribute but not create one.
        if (kopWriteDoubleAttribute(group, g_mins, n, mins.data()) < 0 ||
            kopWriteDoubleAttribute(group, g_maxs, n, maxs.data()) < 0)
            return fail("Error-Can't setup mins and maxes of Geometric Paths", ko_failed);
    } else if (haveMins != haveMaxs) {
        return fail("Error-Inconsistend mins and maxes of Geometric Paths", ko_failed);
    } else {
        st = kopReadDoubleAttribute(group, g_mins, static_cast<int>(d), mins.data());
        if (st >= 0) st = kopReadDoubleAttribute(group, g_maxs, static_cast<int>(d), maxs.data());
        if (st < 0) return st;
    }
    const std::size_t total = static_cast<std::size_t>(P) * static_cast<std::size_t>(d);
    for (std::size_t k = 0; k < total; ++k) {
        const double v = locations[k];
        // Positions come path by path, so the remainder is the coordinate: with d = 3, k = 7 is
        // the second coordinate of the third path.
        const std::size_t c = k % static_cast<std::size_t>(d);
        // NaN compares false both ways and so replaces neither.
        if (v < mins[c]) mins[c] = v;
        if (v > maxs[c]) maxs[c] = v;
    }
    st = write_attr_doubles(group, g_mins, mins.data());
    if (st >= 0) st = write_attr_doubles(group, g_maxs, maxs.data());
    if (st < 0) return st;
    return result;
}

int koGetGeomPathNullValue(hid_t group, double& value) {
    return kopReadDoubleAttribute(group, g_null, 1, &value);
}

namespace {

// which is the 0-based place in T x P x d: 1 gives the paths, 2 the coordinates. value is left
// alone on failure.
int location_dim(hid_t group, int which, int& value) {
    int rank = 0;
    std::vector<hsize_t> dims;
    int st = shape_of(group, g_locations, rank, dims);
    if (st < 0) return st;
    if (rank != 3) return ko_failed;
    value = kop_status(static_cast<int64_t>(dims[static_cast<std::size_t>(which)]));
    return 1;
}

}  // namespace

int koGetNumParticles(hid_t group, int& numPaths) {
    return location_dim(group, 1, numPaths);
}

int koGetParticleDimension(hid_t group, int& dimension) {
    return location_dim(group, 2, dimension);
}

int koGetNumGeomPathTimes(hid_t group, int& numTimes) {
    int rank = 0;
    std::vector<hsize_t> dims;
    int st = shape_of(group, g_times, rank, dims);
    if (st < 0) return st;
    if (rank != 1) return ko_failed;
    numTimes = kop_status(static_cast<int64_t>(dims[0]));
    return 1;
}

int koReadGeomPathTimes(hid_t group, int numTimes, double* times) {
    // A negative count would turn into a huge hsize_t in the cast below.
    if (numTimes < 0) return ko_bad_dataset;
    return kopReadDset1DDouble(group, g_times, static_cast<hsize_t>(numTimes), times);
}

int koReadParticleLocsAtTime(hid_t group, int timeIndex, int firstPath, int count, double* buffer) {
    int d = 0;
    if (koGetParticleDimension(group, d) < 0)
        return fail("Error-Unable to get particle dimensionality", ko_failed);
    if (timeIndex < 1 || firstPath < 1 || count < 1) return ko_out_of_range;
    // The pairs are start and count for time, path and coordinate. timeIndex 4, firstPath 11 and
    // count 5 with d = 3 select start (3, 10, 0) and count (1, 5, 3), which is 15 values.
    return kopReadDset3DDoublePortion(group, g_locations, static_cast<hsize_t>(timeIndex - 1), 1,
                                      static_cast<hsize_t>(firstPath - 1), static_cast<hsize_t>(count), 0,
                                      static_cast<hsize_t>(d), buffer);
}

int koReadPartLocsAtIndex(hid_t group, int pathIndex, int firstTime, int count, double* buffer) {
    int d = 0;
    if (koGetParticleDimension(group, d) < 0)
        return fail("Error-Unable to get particle dimensionality", ko_failed);
    if (pathIndex < 1 || firstTime < 1 || count < 1) return ko_out_of_range;
    // Here the run is over times and the path is single: pathIndex 2, firstTime 3 and count 4
    // select start (2, 1, 0) and count (4, 1, d).
    return kopReadDset3DDoublePortion(group, g_locations, static_cast<hsize_t>(firstTime - 1),
                                      static_cast<hsize_t>(count), static_cast<hsize_t>(pathIndex - 1), 1, 0,
                                      static_cast<hsize_t>(d), buffer);
}

int koReadParticleLocsAtIdx(hid_t group, int n, const int* pathIndices, int firstTime, int count,
                            double* buffer) {
    int d = 0;
    if (koGetParticleDimension(group, d) < 0)
        return fail("Error-Unable to get particle dimensionality", ko_failed);
    if (n < 1 || pathIndices == nullptr || firstTime < 1 || count < 1) return ko_out_of_range;
    // One block per listed path, with s for starts, c for counts and the digit for the dimension.
    // Paths {5, 2} from firstTime 1 with count 2 and d = 3 give path starts 4 and 1, and 2 x 2 x 3
    // = 12 values in all.
    std::vector<hsize_t> s0, c0, s1, c1, s2, c2;
    try {
        const std::size_t m = static_cast<std::size_t>(n);
        s0.assign(m, static_cast<hsize_t>(firstTime - 1));
        c0.assign(m, static_cast<hsize_t>(count));
        s1.resize(m);
        c1.assign(m, 1);
        s2.assign(m, 0);
        c2.assign(m, static_cast<hsize_t>(d));
    } catch (const std::bad_alloc&) {
        return ko_failed;
    }
    for (int k = 0; k < n; ++k) {
        // Every index is checked before the read starts, so a bad one leaves buffer untouched.
        if (pathIndices[k] < 1) return ko_out_of_range;
        s1[static_cast<std::size_t>(k)] = static_cast<hsize_t>(pathIndices[k] - 1);
    }
    return kopReadDset3DDoubleMulti(group, g_locations, n, s0.data(), c0.data(), s1.data(), c1.data(),
                                    s2.data(), c2.data(), buffer);
}

}  // namespace qel
